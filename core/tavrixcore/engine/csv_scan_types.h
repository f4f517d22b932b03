#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/csv_dialect.h"
#include "tavrixcore/engine/db_connection.h"
#include "tavrixcore/util/number_text.h"

// Column types settled from the whole file's scan: the kinds of every value of a column, counted in one pass over
// the bytes, decide a date, time, number or true/false column before the engine reads it.
namespace tavrixcore::engine::delimited {

// A column's values outside the kinds its type reads, by the scan.
struct OddValues {
  QList<qint64> missing_lines, other_lines;  // the first of each (ColumnValues::FIRST_LINES), ascending
  qint64 missing = 0, others = 0;            // all of them
  QStringList missing_words;                 // as written, in the order met
  QStringList other_values;                  // the first three other texts, as written
  qint64 own_kind = 0;                       // the values of the column's own kind
  QList<qint64> own_lines;                   // the first of their lines (not where other values are counted out)
  // A date column's dates with a time of day (ISO dates only), and the first of their lines.
  qint64 stamps = 0;
  QList<qint64> stamp_lines;
};

// The odd values of a date, time or timestamp column read as `type` ("DATE", "TIME", "TIMESTAMP...") with the
// engine's `format` (empty: the engine's own form): words for a missing value, dates with a time of day in a column
// of ISO dates, and other text (any value the scan does not count as the column's kind, whatever a lenient cast
// makes of it). None where the scan cannot tell: a value of a form the format may read or not, a value it does not
// hold whole. A column read as instants ("TIMESTAMP WITH TIME ZONE") that holds local dates or times too: those are
// its own kind, the instants (a UTC offset) its other text; none where it holds instants alone.
std::optional<OddValues> time_values_by_scan(DbConnection& con, const CsvDialect& d, int c, const QString& type,
                                             const QString& format);

// The date format that reads every value of the text column `c` (day and month, or month and day, then the year),
// where every value but words for a missing value is such a date and only one order reads them all; none elsewhere.
// `beside_others`: every value but those of no kind the scan tells ("31/02/2024", a word).
std::optional<QString> date_format_by_scan(const CsvDialect& d, int c, bool beside_others = false);
// The same rule over the Form bits of a column's dates (ColumnValues::Form): one separator, the year last, and an
// order that reads them all.
std::optional<QString> year_last_date_format(unsigned forms);
// The same rule for `stamps` timestamps of such dates ("%d/%m/%Y %H:%M:%S"): of one form of time (after a blank or a
// 'T', hours and minutes with seconds or, `minute_stamps` of them, without alike, no fraction of a second).
std::optional<QString> year_last_stamp_format(unsigned forms, qint64 stamps, qint64 minute_stamps);
// Dates of day and month (or month and day) then the year beside such dates with a time of day, by the Form bits of
// both and the counts of `stamps` timestamps, `minute_stamps` of them of hours and minutes alone: the format of each in
// the one order that reads them all (the day first where both do), the dates read at midnight; none where no one order
// reads them. `one_form`: whether one format reads every time of day (not seconds in some alone, a fraction, a 'T'
// beside a blank); where not, the values are kept as text.
struct StampsBesideDates {
  QString date, stamp;
  bool one_form = false;
};
std::optional<StampsBesideDates> stamps_beside_dates_formats(unsigned forms, qint64 stamps, qint64 minute_stamps);
// Whether dates of the Form bits `forms` read in both orders and some read as another day in the other: the order
// chosen is named (either_order_note).
bool either_order_reads(unsigned forms);

// The timestamp format that reads every value of the text column `c` ("%d/%m/%Y %H:%M": day and month, or month and
// day, then the year, and hours and minutes alone), where every value is such a timestamp and only one order reads them
// all. Where the column's timestamps are of one form but some have seconds and some do not, no format: of the form
// the column's first value is not, the first three texts, the lines of the first and how many there are.
struct StampFormat {
  std::optional<QString> format;
  QStringList other_values;
  QList<qint64> other_lines;
  qint64 others = 0;
};
StampFormat stamp_format_by_scan(const CsvDialect& d, int c);

// The date format of day and month in the other order ("%m/%d/%Y" for "%d/%m/%Y") where every value of the date
// columns `dates` reads in it and some do not read in `format` (the first rows left the order open); else `format`.
// `stamps`: the same of timestamp columns and their format ("%d/%m/%Y %H:%M:%S").
QString date_order_by_scan(const CsvDialect& d, const QList<int>& dates, const QString& format, bool stamps = false);

// The values of a true/false column that are neither (a word for a missing value among them); none where the scan
// cannot tell.
std::optional<OddValues> true_false_values_by_scan(const CsvDialect& d, int c);

// What the odd values of a number column are, besides the rule's tally.
struct NumberOdds {
  bool texts = false;          // a value is of none of the scan's number kinds
  bool codes_only = false;     // every value that is no number is a code ("0x1F", "0b101")
  QString first_beyond;        // the first value beyond a float's range
  QList<qint64> beyond_lines;  // the lines of such values among the texts kept, ascending
  QList<qint64> wide_lines;    // the same of whole numbers beyond 64 bits
  // The values that are no number: how many, the lines of the first (ColumnValues::FIRST_LINES) and the first three
  // texts as written; texts_counted is false where the scan cannot count or name them all.
  qint64 text_count = 0;
  QList<qint64> text_lines;
  QStringList text_values;
  bool texts_counted = true;
  // Words for a missing value (blanks alone among them, as " "), as written in the order met: read as missing, as in
  // a date column ("nan" is a float's NaN in a column of fractions).
  QStringList missing_words;
  qint64 missing_count = 0;
  QList<qint64> missing_lines;
  QString leading_zero;        // the first whole number written with a leading zero ("007")
  QString leading_zero_lines;  // the lines of such numbers, as a note names them (empty where not told)
};
// The number rule over every value of column `c` by the scan's counts and the texts of its odd values, words for a
// missing value left out; none where the scan cannot tell (a value it does not hold whole, more other values than it
// keeps). `dump_nulls`: "\N" is missing.
std::optional<NumberTally> number_tally_by_scan(const CsvDialect& d, int c, bool dump_nulls, NumberOdds& odds);
// Whether column `c` holds more numbers than other texts by the scan's counts, yet the scan cannot tell them all (a
// value of a row the quoting broke, which it does not hold whole): the number rule over every row decides it.
bool numbers_past_the_scan(const CsvDialect& d, int c);

// How many values of `kind` (a ColumnValues::Kind) column `c` holds on the lines the read keeps as rows; none where the
// scan cannot tell.
std::optional<qint64> count_on_rows(const CsvDialect& d, int c, int kind);
// The same, with the lines of the first of them (ColumnValues::FIRST_LINES) and their texts where the scan keeps them.
struct KindOnRows {
  qint64 count = 0;
  QList<qint64> lines;
  QList<QByteArray> texts;
};
std::optional<KindOnRows> kind_on_rows(const CsvDialect& d, int c, int kind);
// The words for a missing value of column `c` on the rows read, [0] those no number and [1] those spelled as one
// ("nan"), each counted with its first lines (and texts where the scan keeps them all); none where it cannot tell.
std::optional<std::array<KindOnRows, 2>> missing_words_on_rows(const CsvDialect& d, int c);

// "lines 5, 9" of `count` values whose first lines the scan kept (`first`, ascending), of them those on the lines the
// read keeps as rows; empty where it cannot tell them all.
QString lines_on_rows_text(const CsvDialect& d, const QList<qint64>& first, qint64 count);

// Whether an engine error is about the values or the records of the file (not its encoding, a line's length, or the
// engine's resources).
bool fault_of_the_reader(const QString& engine_message);
// A read the whole file's scan settled failed all the same: the reader's own fault, named with the engine's line.
Error reader_fault(const Error& e);

// A word for a missing value as the load record keeps it and a note names it: a field of blanks alone (tabs among
// them) is one blank, which stands for every such field; any other word as written.
QString missing_word_kept(const QString& word);
// A column read as text and turned to its values by `value` (SQL over the quoted name `q`), each of `words` (as
// written; any case, blanks around) missing: "CASE WHEN lower(trim(q)) IN (...) THEN NULL ELSE value END".
QString missing_words_expr(const QString& q, const QStringList& words, const QString& value);
// The words for a missing value as a note names them: "NA", "-", " ".
QString missing_words_named(const QStringList& words);

// "the column "x" holds date values and other text ("12/25") and was kept as text: line 4"; `lines` may be empty.
QString kept_as_text_note(const QString& name, const QString& kind, const QStringList& values, const QString& lines);
// Values of a year with a sign or five digits (value_forms::far_year_time), `far_years` of them: where they are every
// one of a column's `others` values of no kind and its dates and times (if any) are of the engine's own form (their
// Form bits `forms`), the column is text as written, named by far_years_note.
bool far_years_keep_text(qint64 far_years, qint64 others, unsigned forms);
// "the column "x" holds dates outside the range a datetime column holds (1677-09-22 to 2262-04-11) and was kept as
// text: "-0044-03-15" at line 3", of the first such value and `where` (the lines or records of all).
QString far_years_note(const QString& name, const QString& first, const QString& where);
// Whether `note` is kept_as_text_note's of the column `name`.
bool is_kept_as_text_note(const QString& note, const QString& name);
// The note of a file whose values "\N" (a dump's mark) were read as missing, in every column; `columns` the names of
// those holding them, each with its lines ("line 5"; empty where not known), where known.
QString dump_nulls_note(const QList<std::pair<QString, QString>>& columns = {});
// "the date column "x" holds dates with a time of day too and was read as dates and times: line 502", or where the
// dates alone are the fewer, their lines.
QString times_beside_dates_note(const QString& name, bool dates_fewer, const QString& lines);
// "the dates in "x" read as day/month or month/day alike; they were read as day/month (31/12/2024): lines 2, 3", of a
// column read with the date or timestamp `format` ("%d/%m/%Y", "%m-%d-%Y %H:%M") whose every date reads in both orders.
QString either_order_note(const QString& name, const QString& format, const QString& lines);

}  // namespace tavrixcore::engine::delimited
