#pragma once

#include <QStringList>
#include <memory>
#include <optional>

#include "foundation/tvx_thread.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/wsm/worksheet_manager.h"

// A pivot table of one value column grouped by up to five columns (optionally spread over a column-label
// column) and a short summary of it, for a new in-memory worksheet; records no step.
class QuickPivotThread : public TVXThread {
  Q_OBJECT

 public:
  QuickPivotThread(QObject* parent, tavrixcore::WorksheetManagerPtr wsm, const QString& value_column,
                   const QStringList& arr_index_col_name, const std::optional<QString>& column_name,
                   const QString& summary_method, const QString& success_msg = {}, const QString& error_msg = {});

  // The aggregation code of a method text, by the first matching prefix ("Average" -> "mean",
  // "Std. Dev." -> "std"); throws InvalidInputError for any other text.
  static QString aggregation_of(const QString& summary_method);
  // A list of names as Python writes it: ['Region', 'Year'].
  static QString list_text(const QStringList& names);

  tavrixcore::WorksheetManagerPtr wsm;
  QString value_column;
  QStringList arr_index_col_name;
  std::optional<QString> column_name;
  QString summary_method;
  std::shared_ptr<const tavrixcore::DataFrame> quick_pivot_df;
  std::optional<QString> quick_pivot_summary;

 protected:
  void _run() override;
};
