#pragma once

#include <QComboBox>
#include <QList>
#include <QStringList>

#include "ui_form_sort.h"
#include "widgets/tvx_dialog.h"

// Up to five sort rows, each a column and an order. On OK the rows that name a column become the result, top
// to bottom: arr_selected_col_name with arr_asc beside it (false only for "Sort Z to A").
class SortDialog : public TVXDialog {
  Q_OBJECT

 public:
  SortDialog(QWidget* parent, const QStringList& arr_all_column_names, const QStringList& arr_selected_col_name);

  void populate_column_combo(QComboBox* column_combo);
  static void pre_populate_combo(QComboBox* column_combo, const QString& selected_col_name,
                                 QComboBox* sort_order_combo);
  void handle_column_combo(const QComboBox* column_combo, const QComboBox* sort_order_combo);

  Ui_SortForm ui;
  QStringList arr_all_column_names;
  QStringList arr_selected_col_name;
  QList<bool> arr_asc;

 private:
  QList<std::pair<QComboBox*, QComboBox*>> _rows() const;
  void _on_ok();
};
