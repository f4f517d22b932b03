#include "dialogs/join_dialog.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include "foundation/app_conf.h"
#include "foundation/icon_manager.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/ws/worksheet.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "worksheet/ws_tab_dialogs.h"

namespace {

constexpr int DISPLAY_NAME_LEN = 20;
constexpr int IMG_SIZE = 32;

QPixmap scaled_pixmap(const QString& resource) {
  return QPixmap(resource).scaled(IMG_SIZE, IMG_SIZE, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QStringList column_names(const std::shared_ptr<const tavrixcore::DataFrame>& df) {
  return df ? df->columns() : QStringList();
}

}  // namespace

JoinDialog::JoinDialog(QWidget* parent, const QString& tab_name, const WsmList& wsm_list,
                       const std::optional<QString>& selected_col_name)
    : TVXDialog(parent) {
  ui.setupUi(this);
  setWindowIcon(icons().join_icon());
  this->wsm_list = wsm_list;
  this->tab_name = tab_name;
  tab_name_to_display = display_name(tab_name);
  setWindowTitle(QStringLiteral("Join ") + tab_name_to_display + QStringLiteral(" with another worksheet"));
  ui.left_ws_img_label->setPixmap(scaled_pixmap(QStringLiteral(":/rc/img/other/table.png")));
  ui.right_ws_img_label->setPixmap(scaled_pixmap(QStringLiteral(":/rc/img/other/table.png")));
  ui.join_technique_img_label->setPixmap(scaled_pixmap(QStringLiteral(":/rc/img/toolbar/join.png")));
  ui.left_ws_label->setText(tab_name_to_display);
  ui.left_col_combo->clear();
  ui.left_col_combo->addItem(PLEASE_SELECT);
  ui.right_ws_combo->clear();
  ui.right_ws_combo->addItem(PLEASE_SELECT);

  left_wsm_is_on_node = false;
  for (const auto& wsm : this->wsm_list) {
    if (!wsm) continue;
    if (wsm->tab_name() == tab_name) {
      if (wsm->node()) left_wsm_is_on_node = true;
      const auto ws = wsm->ws();
      for (const QString& name : column_names(ws ? ws->df() : nullptr)) ui.left_col_combo->addItem(name, name);
    } else {
      ui.right_ws_combo->addItem(wsm->tab_name(), wsm->tab_name());
    }
  }
  connect(ui.left_col_combo, &QComboBox::currentTextChanged, this, &JoinDialog::_on_left_column_changed);
  connect(ui.right_ws_combo, &QComboBox::currentTextChanged, this, &JoinDialog::_on_right_worksheet_changed);
  connect(ui.help_button, &QToolButton::clicked, this, &JoinDialog::_on_help_button);
  if (selected_col_name) ui.left_col_combo->setCurrentText(*selected_col_name);
  connect(ui.advanced_button, &QToolButton::clicked, this, &JoinDialog::_on_advanced_button);
  ui.advanced_options_widget->hide();
  ui.notes_widget->hide();
  ui.notes_label->setText(QString());
  change_font_size(ui.advanced_button, {.increment_size = 1});
  adjustSize();
}

QString JoinDialog::display_name(const QString& tab_name) {
  if (tab_name.size() >= DISPLAY_NAME_LEN) return tab_name.left(DISPLAY_NAME_LEN) + QStringLiteral("..");
  return tab_name;
}

void JoinDialog::accept() {
  if (const auto why = JoinChoice::from_form(ui).refusal()) {
    alert_box.error(*why, {}, {}, {}, false, true);
    return;
  }
  TVXDialog::accept();
}

bool JoinDialog::advanced_options_on() const { return ui.advanced_button->arrowType() == Qt::DownArrow; }

void JoinDialog::_on_advanced_button() {
  ui.advanced_button->setArrowType(advanced_options_on() ? Qt::RightArrow : Qt::DownArrow);
  ui.advanced_options_widget->setVisible(advanced_options_on());
  adjustSize();
}

void JoinDialog::_on_left_column_changed() {
  const QVariant left_key = ui.left_col_combo->currentData();
  const int count = ui.right_col_combo->count();
  for (int i = 0; i < count; ++i) {
    if (ui.right_col_combo->itemData(i) == left_key) {
      ui.right_col_combo->setCurrentIndex(i);
      return;
    }
  }
}

void JoinDialog::_on_right_worksheet_changed() {
  ui.right_col_combo->clear();
  ui.right_col_combo->addItem(PLEASE_SELECT);
  ui.notes_label->setText(QString());
  ui.notes_widget->hide();
  const QVariant selected_right_ws = ui.right_ws_combo->currentData();
  if (!selected_right_ws.isValid()) return;

  for (const auto& wsm : std::as_const(wsm_list)) {
    if (!wsm || wsm->tab_name() != selected_right_ws.toString()) continue;
    const QString right_ws_name = display_name(wsm->tab_name());
    const auto ws = wsm->ws();
    const bool changed = ws && ws->step_list().size() > 1;
    QString note;
    if (left_wsm_is_on_node) {
      if (ws && ws->export_data_step())
        note = QStringLiteral("The last data export location of ") + right_ws_name +
               QStringLiteral(" will be used for the join.\nPlease click the help button to learn more.");
      else if (changed)
        note = QStringLiteral("Please note: \n") + right_ws_name +
               QStringLiteral(
                   " has changes made but not saved.\nThe original data will be used for the join.\nIf you "
                   "prefer your changes to take effect, please export data for ") +
               right_ws_name + QStringLiteral(" before you join.\nPlease click the help button to learn more.");
    } else if (changed) {
      note = QStringLiteral("Please note: \n") + right_ws_name +
             QStringLiteral(
                 " has changes made.\nIts current data, with these changes, will be used for the join.\n"
                 "Please click the help button to learn more.");
    }
    if (!note.isEmpty()) {
      ui.notes_label->setText(note);
      ui.notes_widget->show();
    }

    // Local data joins as it stands now; a worker's worksheet is read again from its source.
    QStringList right_col_list;
    if (ws && !wsm->node()) {
      right_col_list = column_names(ws->df());
    } else if (ws && ws->original_df()) {
      right_col_list = column_names(ws->original_df());
    } else if (ws) {
      logger().warning(QStringLiteral("Joining to a ws in UI and original_df is None?"));
      right_col_list = column_names(ws->df());
    }
    for (const QString& name : std::as_const(right_col_list)) {
      ui.right_col_combo->addItem(name, name);
      if (ui.left_col_combo->currentText() == name) ui.right_col_combo->setCurrentText(name);
    }
  }
  adjustSize();
}

void JoinDialog::_on_help_button() {
  const QString msg =
      ui.help_button->toolTip() + QStringLiteral("\n\nWould you like to view the help page to learn more? ");
  const auto question_reply =
      alert_box.question(msg, {}, QStringLiteral("Join Help"), {}, alert_box.Yes | alert_box.No, alert_box.Yes);
  if (question_reply != alert_box.Yes) return;
  const QUrl page(app_prefs().help__docs_page(QStringLiteral("join")));
  // A browser would only show its own error for a page that is not there.
  if (page.isLocalFile() && !QFileInfo::exists(page.toLocalFile())) {
    alert_box.error(QStringLiteral("The help page ") + page.toLocalFile() + QStringLiteral(" was not found."));
    return;
  }
  if (!QDesktopServices::openUrl(page))
    alert_box.error(QStringLiteral("Could not open the help page ") +
                    (page.isLocalFile() ? page.toLocalFile() : page.toString()) +
                    QStringLiteral(": no web browser is set up to open it."));
}
