/*
 * Pivots the worksheet's current frame and leaves two results on the thread object: the frame and
 * a short text about it. The method text is turned into an aggregation code first, so an unknown
 * method throws before the worksheet is read. The pivot comes next, then the renaming of the value
 * column when there is no column key, and the summary is written last. A run that throws therefore
 * leaves the summary as it was.
 */
#include "worksheet/quick_pivot_thread.h"

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/frame/pivot_spec.h"

QuickPivotThread::QuickPivotThread(QObject* parent, tavrixcore::WorksheetManagerPtr wsm_in,
                                   const QString& value_column_in, const QStringList& arr_index_col_name_in,
                                   const std::optional<QString>& column_name_in, const QString& summary_method_in,
                                   const QString& success_msg, const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg),
      wsm(std::move(wsm_in)),
      value_column(value_column_in),
      arr_index_col_name(arr_index_col_name_in),
      column_name(column_name_in),
      summary_method(summary_method_in) {}

// The text is lower-cased and compared with each prefix in turn, so "Variance" gives "var" and
// "Minimum" gives "min".
QString QuickPivotThread::aggregation_of(const QString& summary_method) {
  static const QList<QPair<QString, QString>> prefixes{{"average", "mean"}, {"sum", "sum"},  {"median", "median"},
                                                       {"min", "min"},      {"max", "max"},  {"std", "std"},
                                                       {"var", "var"},      {"prod", "prod"}};
  const QString lower = summary_method.toLower();
  for (const auto& [prefix, code] : prefixes)
    if (lower.startsWith(prefix)) return code;
  throw tavrixcore::InvalidInputError(QStringLiteral("Unknown Aggregation function for quick pivot: ") +
                                      summary_method);
}

QString QuickPivotThread::list_text(const QStringList& names) {
  QStringList parts;
  for (const QString& name : names) {
    // Single quotes are the default. A name with a single quote and no double quote is put in
    // double quotes, so O'Neil becomes "O'Neil" with nothing to escape. With both kinds present,
    // single quotes are used and the inner single ones get a backslash.
    const bool double_quoted = name.contains('\'') && !name.contains('"');
    const QChar quote = double_quoted ? QChar('"') : QChar('\'');
    QString body;
    for (const QChar c : name) {
      if (c == '\\')
        body += QStringLiteral("\\\\");
      else if (c == '\n')
        body += QStringLiteral("\\n");
      else if (c == '\r')
        body += QStringLiteral("\\r");
      else if (c == '\t')
        body += QStringLiteral("\\t");
      else if (c == quote)
        body += QStringLiteral("\\") + c;
      else
        body += c;
    }
    parts << quote + body + quote;
  }
  return QStringLiteral("[") + parts.join(QStringLiteral(", ")) + QStringLiteral("]");
}

void QuickPivotThread::_run() {
  using namespace tavrixcore;
  const QString aggfunc = aggregation_of(summary_method);
  const auto ws = wsm->ws();
  const auto df = ws ? ws->df() : nullptr;
  if (!df) throw InvalidInputError(QStringLiteral("The worksheet holds no data"));

  // The result has the index columns first, then the aggregated ones named by the column key's text.
  auto pivot = df->pivot_table(PivotSpec{value_column, arr_index_col_name, column_name, aggfunc});
  // With a column key this is the final frame; without one it is replaced below.
  quick_pivot_df = pivot;
  if (!column_name) {
    std::vector<Column> columns;
    // Columns before arr_index_col_name.size() are group columns and keep their names, even when
    // one is called the same as the value column. With two group columns, 0 and 1 are skipped and
    // column 2 may become "Average of Sales".
    for (int c = 0; c < pivot->column_count(); ++c) {
      Column column = pivot->column(c);
      if (c >= arr_index_col_name.size() && column.name() == value_column)
        column.set_name(summary_method + QStringLiteral(" of ") + value_column);
      columns.push_back(std::move(column));
    }
    // The renaming was done on copies of the columns, so a new frame is built from them with the
    // pivot's own index.
    quick_pivot_df = DataFrame::from_columns(std::move(columns), pivot->index());
  }

  quick_pivot_summary = QStringLiteral("Quick pivot summary: \nColumn: ") +
                        column_name.value_or(QStringLiteral("None")) + QStringLiteral(" \nCells: ") + summary_method +
                        QStringLiteral(" of ") + value_column + QStringLiteral(" \nGroup by: ") +
                        list_text(arr_index_col_name) + QStringLiteral(" ");
}

// Compiled here, after the core metatype declarations this class relies on.
#include "moc_quick_pivot_thread.cpp"
