/*
 * Computes descriptive statistics of the current frame, then scans its float columns for infinite
 * values. Each column that has some adds a text to a list, from which the note is made. With an
 * empty list the note is left untouched.
 */
#include "worksheet/quick_stat_thread.h"

#include <cmath>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/frame/value_text.h"

QuickStatThread::QuickStatThread(QObject* parent, tavrixcore::WorksheetManagerPtr wsm_in, const QString& success_msg,
                                 const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg), wsm(std::move(wsm_in)) {}

void QuickStatThread::_run() {
  const auto ws = wsm->ws();
  const auto df = ws ? ws->df() : nullptr;
  if (!df) throw tavrixcore::InvalidInputError(QStringLiteral("The worksheet holds no data"));
  quick_stat_df = df->describe();
  QStringList left_out;
  for (int c = 0; c < df->column_count(); ++c) {
    // Infinity is a floating-point value, so the scan over the rows is spent on float columns
    // alone.
    if (!tavrixcore::dtype_is_float(df->dtype(c))) continue;
    const tavrixcore::Column& col = df->column(c);
    qint64 infinite = 0;
    // Validity is tested first, so a missing cell is not read as a double.
    for (qint64 r = 0; r < col.size(); ++r) infinite += col.is_valid(r) && std::isinf(col.double_at(r)) ? 1 : 0;
    if (infinite > 0) left_out << tavrixcore::infinite_left_out(infinite, df->column_name(c));
  }
  if (!left_out.isEmpty()) note = tavrixcore::finite_figures_note(left_out);
}

// Compiled here, after the core metatype declarations this class relies on.
#include "moc_quick_stat_thread.cpp"
