/*
 * Judges whether a table column can serve as a model's objective before a build starts. refusal
 * scans the column once, counts its filled rows and distinct texts, and then tests the causes in a
 * fixed order, so the first match decides the message. sparse_classes_note counts the rows of each
 * class and returns a question rather than a refusal. Both compare values by their text form and
 * skip nulls.
 */
#include "model_objective.h"

#include <QHash>
#include <QSet>

#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/frame/dtype.h"
#include "tavrixcore/frame/value_type.h"

namespace tavrixcore::ModelObjective {

// Integer form of distinct / filled >= 0.9, free of rounding: 9 of 10 gives 90 >= 90, true; 8 of
// 10 gives 80, false. The filled > 0 test keeps an empty column from matching as 0 >= 0.
bool looks_like_identifier(qint64 distinct, qint64 filled) { return filled > 0 && distinct * 10 >= filled * 9; }

QString refusal(const DataFrame& df, ModelType type, const QString& target) {
  const int col = df.column_index(target);
  if (col < 0) return QStringLiteral("The objective column '%1' does not exist").arg(target);
  const ValueType type_of = value_type_of(df, col);
  const DType dtype = type_of.dtype;
  const bool numeric_needed = type == ModelType::REGRESSION || type == ModelType::TIME_SERIES;
  qint64 filled = 0;
  bool all_numbers = true;
  QSet<QString> distinct;
  for (qint64 r = 0; r < df.row_count(); ++r) {
    if (df.is_null(r, col)) continue;
    ++filled;
    const QString text = df.value_text(r, col);
    distinct.insert(text);
    bool number = type_of.is_number() || dtype == DType::BOOL;
    // Values of other types count as numbers when their text parses, so " 3.5 " passes. Dates and
    // durations skip the parse and stay non-numeric.
    if (!number && dtype != DType::DATETIME && dtype != DType::TIMEDELTA) text.trimmed().toDouble(&number);
    all_numbers = all_numbers && number;
    // Stops at the first bad value; the message counts rows from 1, nulls included.
    if (numeric_needed && !number)
      return QStringLiteral(
                 "The objective column '%1' is not numeric ('%2' in row %3): a %4 predicts numbers.\n\n"
                 "Choose Classification for a text objective, or another column.")
          .arg(target, text.left(80))
          .arg(r + 1)
          .arg(type == ModelType::REGRESSION ? QStringLiteral("regression") : QStringLiteral("forecast"));
  }
  if (filled == 0)
    return QStringLiteral("Too few rows to build a model: 0\n\nThe objective column '%1' holds no values.").arg(target);
  // Comes before the row count test, so three equal values are reported as one value only, not as
  // too few rows.
  if (distinct.size() == 1)
    return QStringLiteral(
               "The objective column '%1' holds one value only ('%2'): a model needs at least two "
               "different values to learn from.")
        .arg(target, *distinct.begin());
  if (filled < MIN_ROWS)
    return QStringLiteral(
               "Too few rows to build a model: %1\n\nThe objective column '%2' has a value in %1 rows; "
               "at least %3 are needed for a training part and a held-out test part.")
        .arg(filled)
        .arg(target)
        .arg(MIN_ROWS);
  // At least MIN_ROWS values are present here. With 12 filled rows, 11 distinct give 110 >= 108
  // and are refused; 10 give 100 and pass.
  if (type == ModelType::CLASSIFICATION && looks_like_identifier(distinct.size(), filled))
    return QStringLiteral(
               "The objective column '%1' looks like an identifier: %2 of its %3 values are distinct (90 % or "
               "more), so a classification has no classes to learn.\n\n%4")
        .arg(target)
        .arg(distinct.size())
        .arg(filled)
        .arg(all_numbers ? QStringLiteral("Choose Regression for a numeric objective, or another column.")
                         : QStringLiteral("Text that names each row is no objective: choose another column."));
  return {};
}

QString sparse_classes_note(const DataFrame& df, ModelType type, const QString& target) {
  const int col = df.column_index(target);
  if (type != ModelType::CLASSIFICATION || col < 0) return {};
  QHash<QString, qint64> counts;
  qint64 filled = 0;
  for (qint64 r = 0; r < df.row_count(); ++r) {
    if (df.is_null(r, col)) continue;
    ++filled;
    ++counts[df.value_text(r, col)];
  }
  qint64 single = 0;
  for (const qint64 n : std::as_const(counts)) single += n == 1;
  // A note needs more than half of the classes to be single: 3 of 5 gives 6 > 5 and a note, 2 of 4
  // gives 4 <= 4 and none.
  if (counts.size() < 2 || single * 2 <= counts.size()) return {};
  return QStringLiteral(
             "The objective column '%1' has %2 classes in %3 rows, and %4 of them have one row only. A class with "
             "one row is either learnt or tested, never both: the model can hardly predict those classes, and "
             "its accuracy may be near 0 %.\n\nBuild the model anyway?")
      .arg(target)
      .arg(counts.size())
      .arg(filled)
      .arg(single);
}

}  // namespace tavrixcore::ModelObjective
