/*
 * Splits the text at blanks and checks each part against the field at its position, working down
 * from the whole expression to comma items, then steps and ranges, then single numbers or names.
 * The first failure ends the check with false. Nothing is kept between calls except the compiled
 * patterns.
 */
#include "dialogs/cron_validator.h"

#include <QRegularExpression>
#include <QStringList>
#include <array>

namespace {

// The position gives the value: _value adds the index to the field's min, so "MAR" is 1 + 2 = 3.
// Reordering the names would change their meaning.
constexpr std::array<const char*, 12> MONTHS{"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                             "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
constexpr std::array<const char*, 7> DAYS{"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};

}  // namespace

bool CronValidator::is_valid(const QString& expression) {
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  const QStringList parts = expression.trimmed().split(blanks, Qt::SkipEmptyParts);
  if (parts.size() != 5 && parts.size() != 6) return false;
  // Indexed by the position of the part, so seconds must stay last: with five parts that entry is
  // not reached.
  const Field fields[] = {
      {0, 59, false, nullptr, 0},                                      // minute
      {0, 23, false, nullptr, 0},                                      // hour
      {1, 31, true, nullptr, 0},                                       // day of month
      {1, 12, false, MONTHS.data(), static_cast<int>(MONTHS.size())},  // month
      {0, 7, true, DAYS.data(), static_cast<int>(DAYS.size())},        // day of week
      {0, 59, false, nullptr, 0},                                      // seconds
  };
  for (qsizetype i = 0; i < parts.size(); ++i)
    if (!_field_valid(parts[i], fields[i])) return false;
  return true;
}

bool CronValidator::_field_valid(const QString& text, const Field& field) {
  if (text == QLatin1String("?")) return field.question_mark_allowed;
  // Empty items are kept by split, so "1,,2" or a trailing comma fails in _value.
  const QStringList items = text.split(QLatin1Char(','));
  for (const QString& item : items)
    if (!_item_valid(item, field)) return false;
  return true;
}

bool CronValidator::_item_valid(const QString& item, const Field& field) {
  QString range = item;
  // "10-30/5" gives step 5 and range "10-30". Only the first slash splits, so "1/2/3" fails on the
  // step "2/3".
  const qsizetype slash = item.indexOf(QLatin1Char('/'));
  if (slash >= 0) {
    bool ok = false;
    const int step = item.mid(slash + 1).toInt(&ok);
    // toInt takes a sign; a step is plain digits.
    if (!ok || step < 1 || item.mid(slash + 1).contains(QRegularExpression(QStringLiteral("\\D")))) return false;
    range = item.left(slash);
  }
  if (range == QLatin1String("*")) return true;
  const qsizetype dash = range.indexOf(QLatin1Char('-'));
  int lo = 0;
  if (dash < 0) return _value(range, field, lo);
  int hi = 0;
  // A range does not wrap: "FRI-MON" is 5 to 1 and is refused, while "FRI-7" passes.
  return _value(range.left(dash), field, lo) && _value(range.mid(dash + 1), field, hi) && lo <= hi;
}

bool CronValidator::_value(const QString& text, const Field& field, int& value) {
  if (text.isEmpty()) return false;
  static const QRegularExpression digits(QStringLiteral("^\\d+$"));
  if (digits.match(text).hasMatch()) {
    bool ok = false;
    value = text.toInt(&ok);
    // A number too large for int clears ok and is refused as well.
    return ok && value >= field.min && value <= field.max;
  }
  for (int i = 0; i < field.name_count; ++i) {
    if (text.compare(QLatin1String(field.names[i]), Qt::CaseInsensitive) == 0) {
      value = field.min + i;
      return true;
    }
  }
  return false;
}
