#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "tavrixcore/engine/csv_dialect.h"
#include "tavrixcore/engine/file_reader.h"
#include "tavrixcore/util/number_text.h"

// How a delimited file's number-like columns are read: integers checked as text, decimal commas, dots between
// thousands, whole floats, numbers beyond what a type holds.
namespace tavrixcore::engine::delimited {

// How the number-like columns are read, and why when not as the sniffer typed them.
struct NumberPlan {
  QStringList types;          // read_csv type of every column
  QList<bool> decimal_comma;  // read as text and converted from decimal-comma notation
  QList<bool> thousands;      // read as text and converted from whole numbers with dots between thousands
  QList<bool> float_text;     // a DOUBLE column read as text and checked for what a float does not hold
  QStringList too_big, decimal_comma_names, kept_text, thousands_names;
  QHash<QString, QString> too_big_lines;  // of the columns in too_big, the lines of their numbers beyond 64 bits
  QStringList thousands_doubt;  // notes on columns whose dots could separate thousands, read as decimal points
  QStringList times_text;       // dates or times beyond what a frame holds, kept as written
  QStringList long_digits;      // more digits than a float keeps that no exact decimal holds, kept as written
  QStringList beyond_float;     // notes on columns of numbers beyond a float's range, kept as written
  // Decimal-comma and thousands columns the whole file's counts settled: the expression that reads each from its text,
  // with no check of its values; of those, the columns the engine's own float read with a decimal comma keeps.
  QHash<int, QString> marks_by_scan;
  QList<int> engine_commas;
  QHash<int, QStringList> marks_missing;  // the words such a column reads as missing, as written
  QStringList marks_notes;                // what is said of their words for a missing value, and of codes
  QList<int> marks_open;                  // columns whose decimal marks the counts leave to the rule over every row
  // Thousands columns whose marks are commas ("1,234,567"; a decimal point or none), each by the type it is read as.
  QHash<int, QString> comma_groups;
  QStringList comma_group_names;

  QStringList notes() const {
    QStringList out;
    // Each column whose lines are known is named with them, the others together; more than ten such columns (a wide
    // file's) are named together.
    const bool placed = too_big.size() <= 10;
    QStringList unplaced;
    for (const QString& name : too_big)
      if (!placed || !too_big_lines.contains(name)) unplaced << name;
    const QString one = QStringLiteral(
        "holds whole numbers beyond the 64-bit range and was kept as text so that every value stays exact");
    if (!unplaced.isEmpty())
      out << FileReader::columns_note(unplaced, one,
                                      QStringLiteral("hold whole numbers beyond the 64-bit range and were kept as "
                                                     "text so that every value stays exact"));
    for (const QString& name : too_big)
      if (placed && too_big_lines.contains(name))
        out << FileReader::columns_note({name}, one + QStringLiteral(": ") + too_big_lines.value(name), {});
    if (!decimal_comma_names.isEmpty())
      out << FileReader::columns_note(decimal_comma_names,
                                      QStringLiteral("was read as numbers written with a decimal comma"),
                                      QStringLiteral("were read as numbers written with a decimal comma"));
    if (!thousands_names.isEmpty())
      out << FileReader::columns_note(thousands_names,
                                      QStringLiteral("was read as whole numbers with a dot between thousands"),
                                      QStringLiteral("were read as whole numbers with dots between thousands"));
    if (!comma_group_names.isEmpty())
      out << FileReader::columns_note(comma_group_names,
                                      QStringLiteral("was read as numbers with a comma between thousands"),
                                      QStringLiteral("were read as numbers with commas between thousands"));
    out << thousands_doubt;
    if (!kept_text.isEmpty())
      out << FileReader::columns_note(
          kept_text, QStringLiteral("holds numbers in the first rows and text further on and was kept as text"),
          QStringLiteral("hold numbers in the first rows and text further on and were kept as text"));
    if (!times_text.isEmpty()) out << FileReader::times_as_text_note(times_text);
    if (!long_digits.isEmpty()) out << FileReader::long_digits_note(long_digits);
    out << beyond_float << marks_notes;
    return out;
  }
  void to_text(int c, const QString& name, QStringList& reason) {
    types[c] = QStringLiteral("VARCHAR");
    marks_by_scan.remove(c);
    engine_commas.removeAll(c);
    if (decimal_comma[c]) {
      decimal_comma[c] = false;
      decimal_comma_names.removeAll(name);
    }
    if (thousands[c]) {
      thousands[c] = false;
      thousands_names.removeAll(name);
      if (comma_groups.remove(c) > 0) comma_group_names.removeAll(name);
    }
    if (!reason.contains(name)) reason << name;
  }
};

extern const QString WHOLE_NUMBER;
extern const QString DECIMAL_COMMA_NUMBER;
extern const QString THOUSANDS_NUMBER;

// From this many integer columns, their checks are one expression over a list of them: thousands of expressions take
// the engine seconds to plan.
constexpr int WIDE_CHECK_COLUMNS = 64;

// The NumberText kind of the text `v` (an SQL expression) with the decimal mark `mark`.
QString number_kind_expr(const QString& v, char mark);
// A float column's value read as text: a value the number rule does not take for a float (an exact decimal, a
// number beyond a float's range, text that is no number) stops the read, which names the column and the value.
QString float_expr(const QString& quoted, int index);
// A column's number text as the exact decimal `type` ("DECIMAL(p,s)"), whatever its written form.
QString exact_decimal_expr(const QString& quoted, const QString& type, char mark);
// The number rule over every value of `column` of `from` (a query reading the file with every column as text).
NumberTally tally_column(DbConnection& con, const QString& from, const QString& column, char mark);
// The first value of `column` of `from` of that kind, trimmed; "" when there is none.
QString first_of_kind(DbConnection& con, const QString& from, const QString& column, char mark, NumberText::Kind kind);

// A column that a float (or a decimal comma's float) does not hold as written, typed by the number rule over every
// value of it in `from` (a query reading the file with every column as text): an exact decimal, an integer, or
// text with a word (whole numbers beyond 64 bits, more than 38 digits, a number beyond a float's range).
// With `places`, `from` gives each row's number in the column `row_column` (as type_undescribed's), and the note on
// numbers beyond a float's range names their lines.
void type_by_rule(DbConnection& con, const QString& from, NumberPlan& plan, int c, const QString& name, char mark,
                  std::optional<RowPlaces> places = std::nullopt, const QString& row_column = {});
// Whether a column of `kind` holds numbers no type holds as written (beyond a float's range, more digits than a
// decimal holds, whole numbers beyond 64 bits): text, with the word type_by_tally gives.
constexpr bool held_by_no_type(NumberTally::Column kind) {
  using Column = NumberTally::Column;
  return kind == Column::BEYOND || kind == Column::LONG || kind == Column::WIDE_INTEGER;
}
// The same from the rule's tally of every value of the column; `first_beyond` gives its first value beyond a float's
// range; `kept_lines`, where known, names the lines of the numbers that keep the column as text (beyond a float's
// range, or whole numbers beyond 64 bits).
void type_by_tally(NumberPlan& plan, int c, const QString& name, const NumberTally& t,
                   const std::function<QString()>& first_beyond, char mark = '.', const QString& kept_lines = {});

// The kind column `c` of `plan` is read as: "integer", "float", "decimal", "date", "timestamp", "time", "boolean" or
// "text"; decimal commas and dots between thousands are read from the column's text as the numbers they write.
QString column_kind(const NumberPlan& plan, int c);
// What is said of each float column holding "nan" (any case) on its rows: read as a float's NaN, not as missing,
// with its lines where the scan tells them all. `missing`: the words read as missing, by column.
QStringList nan_notes(const CsvDialect& d, const NumberPlan& plan, const QStringList& names,
                      const QHash<int, QStringList>& missing);

// The word on a column of numbers whose every mark stands before three digits ("12.500", "12,500"), read with `mark`
// as the decimal mark though it could as well separate thousands: "the column "x" holds numbers such as "12,500"
// whose comma could separate thousands; it was read as a decimal comma: lines 4, 9"; `lines` may be empty.
QString mark_doubt_note(const QString& name, const QString& example, char mark, const QString& lines);
// The note on a column whose commas, each alone before three digits, were read as separating thousands.
QString comma_doubt_note(const QString& name, const QString& example, const QString& lines);
// The word on a column of whole numbers kept as text for a leading zero ("007"): codes, as written; `lines` (of
// those numbers) may be empty.
QString leading_zero_note(const QString& name, const QString& example, const QString& lines);
// A decimal-comma column's value as a number; any other text stops the read (the column then stays text).
QString decimal_comma_expr(const QString& quoted, int index);
// A column of whole numbers with dots between thousands, as a number; any other text stops the read.
QString thousands_expr(const QString& quoted, int index);
// An integer column's value read as text: anything but a whole number stops the read (see the definition).
QString whole_number_expr(const QString& quoted, int index);
// A boolean column's value read as text: only "true" and "false" (any case, blanks around) are booleans.
QString true_false_expr(const QString& quoted, int index);
// The check of many integer columns read as text as one condition on each row.
QString whole_numbers_check(const QString& values, const QString& indexes);

// Columns no scan describes, typed by the number rule over every value of `text_read` (the whole file read with every
// column as text): `rule_columns`, text columns of numbers with a point or an exponent, read as floats or exact
// decimals; `mark_columns` (a semicolon file), text columns of decimal commas and float columns whose dots separate
// thousands. Where the read cannot take the file's rows as they stand, the columns stay as they are. With `places`,
// `text_read` gives each row's number (1-based, in the file's order) in the column `row_column`, and the notes name
// the lines of the values they name.
void type_undescribed(DbConnection& con, const QString& text_read, const QStringList& names, NumberPlan& plan,
                      const QList<int>& rule_columns, const QList<int>& mark_columns,
                      std::optional<RowPlaces> places = std::nullopt, const QString& row_column = {});

// The select item of the decimal-comma or thousands column `c` (`q` quoted) and the type the read gives its text;
// `engine_commas`: the engine reads the decimal commas the counts allow itself (decimal_separator).
QString marks_item(const NumberPlan& plan, int c, const QString& q, bool engine_commas, QString& read_type);
// Whether the engine may read decimal commas itself: some column the counts settled allows it, and no other column is
// read as floats by the engine (`engine_float(c)`), whose decimal point the option would no longer take.
bool engine_reads_commas(const NumberPlan& plan, int columns, const std::function<bool(int)>& engine_float);

}  // namespace tavrixcore::engine::delimited
