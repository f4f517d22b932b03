/*
 * Fills five column and order rows, preselects the given columns and, on OK, reads the rows back
 * into two parallel lists. _rows fixes the row order for both directions, so it also decides the
 * order of the result.
 */
#include "dialogs/sort_dialog.h"

#include "foundation/icon_manager.h"

namespace {

const QString SELECT_COLUMN = QStringLiteral("Select column");
const QString SORT_ASC = QStringLiteral("Sort A to Z");
const QString SORT_DESC = QStringLiteral("Sort Z to A");

}  // namespace

SortDialog::SortDialog(QWidget* parent, const QStringList& arr_all_column_names,
                       const QStringList& arr_selected_col_name)
    : TVXDialog(parent) {
  ui.setupUi(this);
  setWindowIcon(icons().sort_column_icon());
  connect(ui.buttonBox, &QDialogButtonBox::accepted, this, &SortDialog::_on_ok);
  this->arr_all_column_names = arr_all_column_names;
  this->arr_selected_col_name = arr_selected_col_name;
  const auto rows = _rows();
  // The combos are filled first because preselection by text needs the entry to exist. Selected
  // names beyond the fifth get no row.
  for (const auto& row : rows) populate_column_combo(row.first);
  for (int i = 0; i < arr_selected_col_name.size() && i < rows.size(); ++i)
    pre_populate_combo(rows[i].first, arr_selected_col_name[i], rows[i].second);
}

QList<std::pair<QComboBox*, QComboBox*>> SortDialog::_rows() const {
  return {{ui.columnComboBox_1, ui.sortOrderComboBox_1},
          {ui.columnComboBox_2, ui.sortOrderComboBox_2},
          {ui.columnComboBox_3, ui.sortOrderComboBox_3},
          {ui.columnComboBox_4, ui.sortOrderComboBox_4},
          {ui.columnComboBox_5, ui.sortOrderComboBox_5}};
}

void SortDialog::populate_column_combo(QComboBox* column_combo) {
  column_combo->addItem(SELECT_COLUMN);
  column_combo->addItems(arr_all_column_names);
}

void SortDialog::pre_populate_combo(QComboBox* column_combo, const QString& selected_col_name,
                                    QComboBox* sort_order_combo) {
  column_combo->setCurrentText(selected_col_name);
  // The constructor receives no orders, so each preselected column starts ascending.
  sort_order_combo->setCurrentText(SORT_ASC);
}

void SortDialog::handle_column_combo(const QComboBox* column_combo, const QComboBox* sort_order_combo) {
  if (column_combo->currentText() == SELECT_COLUMN) return;
  // Both lists grow together, keeping index i of one matched to index i of the other. A column
  // picked in two rows is listed twice.
  arr_selected_col_name << column_combo->currentText();
  arr_asc << (sort_order_combo->currentText() != SORT_DESC);
}

void SortDialog::_on_ok() {
  // The list still holds the constructor's preselection; without clearing, those names would
  // precede the chosen ones and shift them against arr_asc.
  arr_selected_col_name.clear();
  arr_asc.clear();
  for (const auto& row : _rows()) handle_column_combo(row.first, row.second);
}
