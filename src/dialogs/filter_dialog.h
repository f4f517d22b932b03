#pragma once

#include <QDateTime>
#include <QStringList>
#include <QVariant>
#include <optional>

#include "dialogs/pick_unique_value_dialog.h"
#include "ui_form_filter.h"
#include "widgets/tvx_dialog.h"

class ExpressionMessageLabel;

// Builds a filter expression term by term: a column, a condition for its type and a value (typed, picked from
// the column's distinct values or, for dates, from the date-time edit). Column names and quoted values are
// written in the filter language's escaped forms, and a picked missing value as the keyword BLANK. OK checks the
// expression against the columns first and stays open with the reason when it does not compile. The caller
// reads ui.filterTextEdit's plain text after an accepted run.
class FilterDialog : public TVXDialog {
  Q_OBJECT

 public:
  using Provider = PickUniqueValueDialog::Provider;

  FilterDialog(QWidget* parent, const Provider& unique_value_provider, const QString& selected_column,
               const QVariant& cell_value, const QStringList& column_list, const QStringList& col_type_list);

  static inline const QString SELECT_COLUMN = QStringLiteral("Select column");
  static inline const QString TIP_TEXT = QStringLiteral(
      "Filter Tips:\nYou can use the top section to add filters\n\nOr, you can manually type in the filter box  "
      "\n\nComplex filters can be created with\n( ) and or not * / - +   such as:\n\n(col[A] > col[B] or col[C] == "
      "1) and col[D] < 2 \n\n2 * col[A] < col[B] / 3\n\nnot col[A] < 1\n\n");

  Ui_FilterForm ui;
  Provider unique_value_provider;
  QStringList arr_column;
  QStringList arr_type;
  QString selected_column;
  QString selected_column_type;
  QVariant selected_cell_value;
  ExpressionMessageLabel* message_label = nullptr;

  // Opened again after the step failed: the user's text back in the filter box, with why it failed.
  void set_retry(const QString& filter_text, const QString& message);

 protected:
  void _on_ok();

 private:
  bool _is_text_or_date() const;
  // The fields of a cell's date and time as the grid shows them; none for a value that is no date-time.
  static std::optional<QDateTime> _cell_date_time(const QVariant& value);
  void _on_tip_button();
  void _on_column_name_changed();
  void _on_filter_condition_changed();
  void _on_pick_value();
  void _on_add();

  // What the last pick wrote into the value line edit, and the ready value part it stands for.
  QString _picked_text;
  QString _picked_value_part;
};
