/*
 * Fills the form's list with checkable rows and reads the checked ones back from the widget, which
 * holds the only selection state.
 */
#include "widgets/pick_any_value_dialog.h"

#include <QListWidgetItem>

PickAnyValueDialog::PickAnyValueDialog(QWidget* parent, const QStringList& text_list,
                                       const std::optional<QString>& title)
    : TVXDialog(parent) {
  ui.setupUi(this);
  if (title && !title->isEmpty()) setWindowTitle(*title);
  ui.listWidget->clear();
  for (const QString& text : text_list) {
    auto* item = new QListWidgetItem(text);
    // Qt draws a check box only for an item that has a check state, so it must be set even for
    // unticked rows.
    item->setCheckState(Qt::Unchecked);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    ui.listWidget->addItem(item);
  }
}

QStringList PickAnyValueDialog::get_selected_items() const {
  QStringList picked;
  for (int row = 0; row < ui.listWidget->count(); ++row) {
    const QListWidgetItem* item = ui.listWidget->item(row);
    if (item->checkState() == Qt::Checked) picked << item->text();
  }
  return picked;
}
