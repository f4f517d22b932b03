/*
 * Copies one data frame column into plain arrays that charts can index by row. Text goes to the
 * text list with a null flag per row, and everything else becomes doubles in which NaN marks a
 * missing value. The type tests run in order, text, exact decimals, dates, then durations and
 * other numbers, and is_null() later looks at whichever array the kind says was filled.
 */
#include "tabs/plot/plot_column.h"

#include <QDateTime>
#include <QHash>
#include <cmath>
#include <limits>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/frame/value_type.h"

using tavrixcore::DType;

// A NaN that was stored as a value counts as missing too. The index is not checked, so it must lie
// within size().
bool PlotColumn::is_null(qint64 i) const {
  if (kind == Kind::TEXT) return text_null[static_cast<size_t>(i)] != 0;
  return std::isnan(num[static_cast<size_t>(i)]);
}

PlotColumn PlotColumn::read(const tavrixcore::DataFrame& df, const QString& name) {
  const int index = df.column_index(name);
  if (index < 0)
    throw tavrixcore::InvalidInputError(QStringLiteral("Column '%1' is not in the worksheet's data").arg(name));
  const tavrixcore::Column& column = df.column(index);
  PlotColumn out;
  out.name = name;
  const qint64 n = column.size();
  const DType dtype = column.dtype();
  if (tavrixcore::value_type_of(column).is_text()) {
    out.kind = Kind::TEXT;
    out.text.reserve(n);
    out.text_null.assign(static_cast<size_t>(n), 0);
    for (qint64 i = 0; i < n; ++i) {
      if (column.is_null(i)) {
        out.text.append(QString());
        out.text_null[static_cast<size_t>(i)] = 1;
      } else {
        const std::string_view v = column.text_view(i);
        out.text.append(QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size())));
      }
    }
    return out;
  }
  out.num.resize(static_cast<size_t>(n));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  if (column.exact_decimal()) {
    // A chart shows an exact decimal as the double nearest it.
    for (qint64 i = 0; i < n; ++i) out.num[static_cast<size_t>(i)] = column.is_null(i) ? nan : column.double_at(i);
    return out;
  }
  if (dtype == DType::DATETIME) {
    out.kind = Kind::DATETIME;
    // The date axis shows local clock time: a stored wall-clock time is shifted by the local offset of its day,
    // so that it reads as stored.
    QHash<qint64, qint64> offset_of_day;
    for (qint64 i = 0; i < n; ++i) {
      if (column.is_null(i)) {
        out.num[static_cast<size_t>(i)] = nan;
        continue;
      }
      // Stored times count nanoseconds, while the chart axis works in milliseconds.
      const qint64 ms = column.int_at(i) / 1000000;
      // Rounds down for times before the epoch as well: -1 ms gives day -1, where plain division
      // would give 0 and mix it with the first day after the epoch.
      const qint64 day = ms >= 0 ? ms / 86400000 : (ms - 86399999) / 86400000;
      auto it = offset_of_day.constFind(day);
      // The time zone lookup runs once per day of data, not once per row; the first value met on a
      // day supplies the offset. With an offset of two hours, a stored 12:00 becomes 10:00 UTC,
      // which the axis shows as 12:00.
      if (it == offset_of_day.constEnd())
        it = offset_of_day.insert(day, QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc() * qint64(1000));
      out.num[static_cast<size_t>(i)] = static_cast<double>(ms - *it);
    }
    return out;
  }
  // Durations chart as seconds.
  const double scale = dtype == DType::TIMEDELTA ? 1e-9 : 1.0;
  for (qint64 i = 0; i < n; ++i) {
    if (column.is_null(i)) {
      out.num[static_cast<size_t>(i)] = nan;
    } else if (dtype == DType::TIMEDELTA) {
      // The stored count is in nanoseconds: 1500000000 becomes 1.5.
      out.num[static_cast<size_t>(i)] = static_cast<double>(column.int_at(i)) * scale;
    } else {
      out.num[static_cast<size_t>(i)] = column.double_at(i);
    }
  }
  return out;
}
