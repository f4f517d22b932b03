#pragma once

#include <QComboBox>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <utility>

#include "ui_form_group_by.h"
#include "widgets/tvx_dialog.h"

// Group-by-and-summarise choices: group-by columns in row order, and per summarised column its aggregation
// codes. A row is added below as soon as the bottom row names a column; rows are never removed.
class GroupByDialog : public TVXDialog {
  Q_OBJECT

 public:
  GroupByDialog(QWidget* parent, const QStringList& arr_all_columns, const QStringList& arr_numeric_columns);

  // (group-by columns, column -> aggregation codes in row order; columns in order of first naming).
  std::pair<QStringList, QList<std::pair<QString, QStringList>>> get_dialog_output() const;
  // OK without a column to group by or to summarize says so and keeps the dialog open with the choices.
  void accept() override;

  Ui_GroupByForm ui;
  QStringList arr_all_columns;
  QStringList arr_numeric_columns;
  int last_group_by_id = 1;
  QList<QPointer<QComboBox>> arr_group_by_combo;
  int last_summary_id = 1;
  QList<QPointer<QComboBox>> arr_summary_combo;
  QList<QPointer<QComboBox>> arr_summary_method_combo;

 private:
  // A row's first item is its placeholder: a column that merely starts with "select" is a column.
  static bool _on_placeholder(const QComboBox* combo) { return !combo || combo->currentIndex() <= 0; }
  QComboBox* _new_combo(QWidget* parent, const QString& name, const QString& tooltip);
  void _add_group_by_combo();
  void _add_summary_combos();
  void _on_group_by_combo_changed();
  void _on_summary_combo_changed();
};
