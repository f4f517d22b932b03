/*
 * Shows, hides and reads the key box of a page, tolerating a null widget in each of these calls.
 */
#include "explorer/exp2_selected_key_widget_mgr.h"

#include <QLineEdit>

#include "tavrixcore/core_conf/log_manager.h"
#include "ui_form_explorer_selected_key.h"

Exp2SelectedKeyWidgetMgr::Exp2SelectedKeyWidgetMgr(Exp2SelectedKeyWidget* selected_key_widget,
                                                   const Explore2Task& explore2_task)
    : logger(&tavrixcore::log_manager_glbl().get_logger()),
      selected_key_widget(selected_key_widget),
      explore2_task(explore2_task) {
  // A saving task needs the box at once, since a new key can be typed without selecting anything.
  if (explore2_task.can_write())
    show();
  else
    hide();
}

void Exp2SelectedKeyWidgetMgr::show(const std::optional<QString>& key) {
  if (!selected_key_widget) return;
  // Without a key the text already in the box stays.
  if (key) selected_key_widget->ui->selected_key_line_edit->setText(*key);
  selected_key_widget->setVisible(true);
}

void Exp2SelectedKeyWidgetMgr::hide() {
  if (selected_key_widget) selected_key_widget->setVisible(false);
}

QString Exp2SelectedKeyWidgetMgr::selected_key() const {
  return selected_key_widget ? selected_key_widget->ui->selected_key_line_edit->text() : QString();
}
