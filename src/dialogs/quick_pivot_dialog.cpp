/*
 * Fills the pivot choices from the worksheet's column lists when the dialog is built, and checks
 * at OK that the two required ones are made. The constructor hands out the selected columns by
 * position, and accept() judges only the texts the combos show.
 */
#include "dialogs/quick_pivot_dialog.h"

#include "foundation/icon_manager.h"
#include "worksheet/step_builders.h"

QuickPivotDialog::QuickPivotDialog(QWidget* parent, const QStringList& arr_all_columns,
                                   const QStringList& arr_numeric_columns, const QStringList& arr_selected_columns)
    : TVXDialog(parent) {
  ui.setupUi(this);
  setWindowIcon(icons().quick_pivot_icon());
  const qsizetype n = arr_selected_columns.size();
  // Level k (1-based) takes the k-th selected column while at least one more follows it; level 1 always.
  const QList<QComboBox*> levels{ui.groupByL1ComboBox, ui.groupByL2ComboBox, ui.groupByL3ComboBox, ui.groupByL4ComboBox,
                                 ui.groupByL5ComboBox};
  for (int k = 0; k < levels.size(); ++k) {
    levels[k]->addItems(arr_all_columns);
    // Levels 2 to 5 need 3, 4, 5 and 6 selected columns. With A, B, C, D selected, levels 1 to 3
    // take A, B and C, and D is left for the summary.
    const qsizetype needed = k == 0 ? 1 : k + 2;
    if (n >= needed) levels[k]->setCurrentText(arr_selected_columns[k]);
  }
  ui.columnLabelComboBox->addItems(arr_all_columns);
  if (n >= 7) ui.columnLabelComboBox->setCurrentText(arr_selected_columns[5]);
  ui.summaryColumnComboBox->addItems(arr_numeric_columns);
  if (n >= 2 && arr_numeric_columns.contains(arr_selected_columns.last()))
    ui.summaryColumnComboBox->setCurrentText(arr_selected_columns.last());
}

void QuickPivotDialog::accept() {
  // The summary column is tested first, so with both missing only its message appears.
  const QString missing = ws_steps::shows_placeholder(ui.summaryColumnComboBox->currentText()) ? NO_SUMMARY_COLUMN
                          : ws_steps::shows_placeholder(ui.groupByL1ComboBox->currentText())   ? NO_GROUP_BY
                                                                                               : QString();
  if (!missing.isEmpty()) {
    alert_box.error(missing, {}, {}, std::nullopt, false, true);
    return;
  }
  TVXDialog::accept();
}
