#pragma once

#include <QStringList>
#include <QVariant>

#include "ui_form_time_sample.h"
#include "widgets/tvx_dialog.h"

// Time-sampled summary choices: date column, numeric summary column (each pre-selected as the last selected
// column of its kind), aggregation method and resampling frequency. The properties read the live widgets.
class TimeSampleDialog : public TVXDialog {
  Q_OBJECT

 public:
  TimeSampleDialog(QWidget* parent, const QStringList& date_col_list, const QStringList& numeric_col_list,
                   const QStringList& selected_col_list, bool visualize_now_checked = true);

  QString date_column_name() const;
  QString summary_column_name() const;
  // The aggregation code ("mean", "var", ...).
  QString agg_method() const;
  // The frequency code ("D" for "Days"); invalid when the combo has no current item.
  QVariant frequency() const;

  Ui_TimeSampleDialog ui;

 protected:
  void _populate_resample_rule_combo();
};
