#pragma once

#include <QStringList>

#include "ui_form_quick_pivot.h"
#include "widgets/tvx_dialog.h"

// Quick pivot choices, pre-selected from the selected columns: the last of two or more is the summary column when
// it is numeric, the ones before it fill the group-by levels and then the column label. The command reads ui.
class QuickPivotDialog : public TVXDialog {
  Q_OBJECT

 public:
  QuickPivotDialog(QWidget* parent, const QStringList& arr_all_columns, const QStringList& arr_numeric_columns,
                   const QStringList& arr_selected_columns);

  inline static const QString NO_SUMMARY_COLUMN =
      QStringLiteral("Please select summary column to calculate the summary for");
  inline static const QString NO_GROUP_BY = QStringLiteral("Please select at least one column to group by");

  Ui_QuickPivotForm ui;

  // OK with a choice still missing says which and keeps the dialog open with the choices made.
  void accept() override;
};
