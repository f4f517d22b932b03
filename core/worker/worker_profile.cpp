/*
 * Builds a standalone HTML page that profiles a data frame, optionally beside the data as first
 * loaded. For each column the values are scanned once into a set of figures, which are then
 * written as a table cell with a small SVG histogram and a list of the most frequent values. Every
 * step takes its input as arguments and returns text or figures, so no state is kept between
 * calls. Text taken from the data is HTML-escaped at the point where it is put into the page.
 */
#include "worker_profile.h"

#include <QMap>
#include <algorithm>
#include <cmath>

#include "tavrixcore/frame/value_text.h"
#include "tavrixcore/frame/value_type.h"

using namespace tavrixcore;

namespace tavrixworker {

namespace {

// When numeric is false, min, max and hist stay empty and mean stays 0, so readers test numeric
// before they use them.
struct ColumnFigures {
  QString dtype;
  qint64 missing = 0;
  qint64 distinct = 0;
  bool numeric = false;
  qint64 infinite = 0;
  // The least and greatest values as the sheet writes them (an exact decimal's or a wide integer's every digit).
  QString min, max;
  double mean = 0;
  QList<qint64> hist;
  QList<QPair<QString, qint64>> top;
};

// Whether the value at row `a` lies below the one at row `b`, every digit counted.
bool exact_less(const DataFrame& df, const ValueType& type, int col, qint64 a, qint64 b) {
  // Decimals that cannot be compared count as equal, so neither lies below the other.
  if (type.decimal) return exact_decimal_compare(df.value_text(a, col), df.value_text(b, col)).value_or(0) < 0;
  // Integers are compared as integers because doubles merge large ones: 9007199254740993 and
  // 9007199254740992 become the same double.
  if (dtype_is_unsigned(type.dtype)) return df.iat(a, col).toULongLong() < df.iat(b, col).toULongLong();
  if (dtype_is_integer(type.dtype)) return df.iat(a, col).toLongLong() < df.iat(b, col).toLongLong();
  return df.iat(a, col).toDouble() < df.iat(b, col).toDouble();
}

ColumnFigures figures(const DataFrame& df, int col) {
  ColumnFigures f;
  const ValueType type = value_type_of(df, col);
  f.dtype = type.label(df.column_tz(col));
  QMap<QString, qint64> counts;
  QList<double> nums;
  // Rows are remembered instead of values, so that the extremes can be compared and written with
  // all their digits; -1 means none yet.
  qint64 min_row = -1, max_row = -1;
  const qint64 n = df.row_count();
  for (qint64 r = 0; r < n; ++r) {
    if (df.is_null(r, col)) {
      ++f.missing;
      continue;
    }
    const QString text = df.value_text(r, col);
    // Counted before the numeric checks, so infinite and NaN values that are not null still appear
    // in the distinct count and the top list.
    counts[text] += 1;
    if (!type.is_number()) continue;
    // An exact decimal's histogram and mean are those of the doubles nearest its values.
    bool ok = false;
    const double d = type.decimal ? text.toDouble(&ok) : df.iat(r, col).toDouble(&ok);
    // Infinities are counted apart, since a single one would make the mean and the bin width
    // useless.
    if (ok && std::isinf(d) && !type.decimal) {
      ++f.infinite;
      continue;
    }
    if (!ok || std::isnan(d)) continue;
    nums.append(d);
    if (min_row < 0 || exact_less(df, type, col, r, min_row)) min_row = r;
    if (max_row < 0 || exact_less(df, type, col, max_row, r)) max_row = r;
  }
  f.distinct = counts.size();
  f.numeric = !nums.isEmpty();
  if (f.numeric) {
    f.min = df.value_text(min_row, col);
    f.max = df.value_text(max_row, col);
    const auto [lo, hi] = std::minmax_element(nums.begin(), nums.end());
    double sum = 0;
    for (double d : nums) sum += d;
    f.mean = sum / nums.size();
    f.hist = QList<qint64>(10, 0);
    // Ten equal bins: for values from 0 to 100 the width is 10, so 37 falls in bin 3, and 100
    // would give 10 and is clamped to 9. If all values are equal the width is 0, and they go to
    // bin 5 without a division.
    const double w = (*hi - *lo) / 10.0;
    for (double d : nums) {
      int b = w > 0 ? static_cast<int>((d - *lo) / w) : 5;
      f.hist[std::clamp(b, 0, 9)] += 1;
    }
  }
  QList<QPair<QString, qint64>> all;
  for (auto it = counts.begin(); it != counts.end(); ++it) all.append({it.key(), it.value()});
  // The map hands over its entries sorted by text, and the stable sort keeps that order among
  // equal counts.
  std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  f.top = all.mid(0, 10);
  return f;
}

QString svg_hist(const QList<qint64>& hist) {
  if (hist.isEmpty()) return {};
  // At least 1, so that the division below is never by zero.
  const qint64 top = std::max<qint64>(1, *std::max_element(hist.begin(), hist.end()));
  QString s = QStringLiteral("<svg width=\"220\" height=\"60\" role=\"img\">");
  for (int i = 0; i < hist.size(); ++i) {
    // The fullest bin is 55 high and bars stand on y = 58. A bin of 3 against a top of 12 gives
    // 13.75, cut to 13, and starts at y = 45. Ten bars at steps of 22 end at 218, inside the width
    // of 220.
    const int h = static_cast<int>(55.0 * hist[i] / top);
    s += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"20\" height=\"%3\" fill=\"#4a7bb7\"/>")
             .arg(i * 22)
             .arg(58 - h)
             .arg(h);
  }
  return s + QStringLiteral("</svg>");
}

QString column_cells(const DataFrame& df, int col) {
  const ColumnFigures f = figures(df, col);
  QString s = QStringLiteral("<td>Type: %1<br>Distinct: %2<br>Missing: %3")
                  .arg(f.dtype.toHtmlEscaped())
                  .arg(f.distinct)
                  .arg(f.missing);
  // The mean to 15 significant digits: all a double's figure holds for sure.
  if (f.numeric)
    s += QStringLiteral("<br>Min: %1<br>Max: %2<br>Mean: %3")
             .arg(f.min.toHtmlEscaped(), f.max.toHtmlEscaped(), QString::number(f.mean, 'g', 15));
  // Stands outside the numeric test, so a column holding nothing but infinities still gets its
  // note.
  if (f.infinite > 0) s += QStringLiteral("<br>") + finite_figures_note(f.infinite).toHtmlEscaped();
  s += QStringLiteral("<br>") + svg_hist(f.hist) + QStringLiteral("<ol>");
  for (const auto& [value, count] : f.top)
    s += QStringLiteral("<li>%1 (%2)</li>").arg(value.toHtmlEscaped()).arg(count);
  return s + QStringLiteral("</ol></td>");
}

QString overview(const DataFrame& df) {
  qint64 missing = 0;
  // Visits every cell, so the cost grows with rows times columns.
  for (int c = 0; c < df.columns().size(); ++c)
    for (qint64 r = 0; r < df.row_count(); ++r) missing += df.is_null(r, c) ? 1 : 0;
  return QStringLiteral("<td>Rows: %1<br>Columns: %2<br>Missing cells: %3<br>Memory: %4 bytes</td>")
      .arg(df.row_count())
      .arg(df.columns().size())
      .arg(missing)
      .arg(df.memory_bytes());
}

}  // namespace

// df must not be null; a null original leaves out the loaded-data column throughout.
QString WorkerProfile::html(const QString& title, const std::shared_ptr<const DataFrame>& df,
                            const std::shared_ptr<const DataFrame>& original) {
  QString s = QStringLiteral(
                  "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title>"
                  "<style>body{font-family:sans-serif}td{vertical-align:top;padding:4px 16px}</style></head><body>"
                  "<h1>%1</h1><h2>Overview</h2><table><tr><th>Current data</th>%2</tr><tr>")
                  .arg(title.toHtmlEscaped(), original ? QStringLiteral("<th>Loaded data</th>") : QString());
  s += overview(*df);
  if (original) s += overview(*original);
  s += QStringLiteral("</tr></table>");
  const QStringList cols = df->columns();
  // Follows the columns of the current data, so one found only in the loaded data gets no section,
  // though it counts in that table's overview.
  for (int c = 0; c < cols.size(); ++c) {
    s += QStringLiteral("<h2>%1</h2><table><tr>").arg(cols[c].toHtmlEscaped());
    s += column_cells(*df, c);
    if (original) {
      // Columns are paired by name, not position, so reordered columns still line up.
      const int oc = original->columns().indexOf(cols[c]);
      s += oc >= 0 ? column_cells(*original, oc) : QStringLiteral("<td>Not in the loaded data</td>");
    }
    s += QStringLiteral("</tr></table>");
  }
  return s + QStringLiteral("</body></html>\n");
}

}  // namespace tavrixworker
