#pragma once

#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <optional>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/csv_column_kinds.h"
#include "tavrixcore/engine/csv_dialect.h"
#include "tavrixcore/engine/csv_numbers.h"
#include "tavrixcore/engine/csv_scan_types.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/file_reader_delimited.h"

// The parts of one delimited read, shared by the files that implement it.
namespace tavrixcore::engine::delimited {

// A column name the sniffer made up for a field without a header.
inline bool generated_name(const QString& name, int index) {
  static const QRegularExpression re(QStringLiteral("^column0*(\\d+)$"));
  const auto m = re.match(name);
  return m.hasMatch() && m.captured(1).toInt() == index;
}

inline bool time_type(const QString& type) {
  return type == QLatin1String("DATE") || type == QLatin1String("TIME") || type.startsWith(QLatin1String("TIMESTAMP"));
}

// The kinds of values the whole file's scan may find in a column that its type reads as written.
constexpr unsigned WHOLE_NUMBERS =
    1U << ColumnValues::EMPTY | 1U << ColumnValues::INTEGER | 1U << ColumnValues::LONG_INTEGER;
constexpr unsigned TRUE_FALSE_WORDS = 1U << ColumnValues::EMPTY | 1U << ColumnValues::TRUE_FALSE;
constexpr unsigned SHORT_NUMBERS =
    1U << ColumnValues::EMPTY | 1U << ColumnValues::INTEGER | 1U << ColumnValues::DECIMAL;

inline QString rows_text(qint64 n) { return n == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(n); }

// Rows with more or fewer fields than the header, counted by a scan that only splits fields.
struct RaggedRows {
  qint64 short_rows = 0;
  qint64 long_rows = 0;
  int max_fields = 0;
  QList<qint64> short_lines, long_lines;  // the first of them
};
RaggedRows count_ragged_rows(DbConnection& con, const QString& path, const CsvSniff& s, int header_fields,
                             const QString& enc, std::optional<qint64> line_limit, bool serial);
// The same by the whole file's scan: its records on the lines the read keeps as rows (at most `line_limit`). None where
// the scan's records are not the engine's, where a repair of quotes may rewrite uneven rows, where the lines the scan
// keeps of a width do not tell how many of its records the read keeps, or where the engine may take a long row for
// one of the header's (its fields beyond the header empty).
std::optional<RaggedRows> ragged_rows_by_scan(const CsvDialect& d, int header_fields, std::optional<qint64> line_limit);
// The name of column `c`, a field beyond the header, apart from the other `names`: "Unnamed: c".
QString added_column_name(const QStringList& names, int c);

// A CSV or TSV file read whole: the sniffed dialect in one typed pass. Only files that need it pay more:
// ragged rows (short rows padded with nulls, extra fields in added columns) and typed columns that meet
// other values beyond the sniffed rows are read again.
// One delimited read: the plan of how each column is read, tightened on each failure the engine reports.
class DelimitedRead {
 public:
  DelimitedRead(DbConnection& con, const QString& path, const QString& read_path, bool tsv, const QString& encoding,
                bool long_lines, QuoteMarks marks, QStringList input_notes, const QString& table_name,
                const SampleSpec& spec);
  ReadOutcome run();

 private:
  void read_ragged();
  QString query() const;
  // Whether the read meets the records the whole file's scan counted: parts of a file whose records span lines can
  // lose the records' starts, so such a file is read in one part or in parts checked against the scan (rows_checked_).
  bool scanned_records() const { return serial_ || rows_checked_ || !dialect_->records_span_lines(); }
  // Whether every value of column c the read meets is of `kinds`, by the whole file's scan.
  bool settled(int c, unsigned kinds) const {
    // A dump's \N is read as missing.
    if (dialect_->sniff.null_word == QLatin1String("\\N")) kinds |= 1U << ColumnValues::DUMP_NULL;
    return !ragged_ && scanned_records() && names_.size() == dialect_->sniff.names.size() &&
           dialect_->column_only(c, kinds);
  }
  bool in_checked_parts() const { return rows_checked_ && !serial_ && !ragged_; }
  // The rows the read gives, by the whole file's scan where its records are those rows (else none: the read counts
  // them where it needs to). A ragged read pads and widens each record to one row, and adds no column but for them.
  std::optional<qint64> rows_by_scan() const {
    if (!scanned_records() || (!ragged_ && names_.size() != dialect_->sniff.names.size())) return std::nullopt;
    return dialect_->scanned_rows(ragged_);
  }
  void settle_by_scan();
  // A column whose values the whole file's scan counted as numbers (beside words for a missing value), typed by
  // those counts; false where they do not settle it.
  bool settle_number_column(int c);
  // Reads the true/false column `c` whose other values are words for a missing value alone (`odd`) as true/false, the
  // words missing and named.
  void read_true_false_with_missing(int c, const OddValues& odd);
  // Whether the whole file's scan settled how every column is read, so that the engine meets no value of another
  // kind.
  bool read_settled() const;
  // Whether the read can go again after `e`: one column read more loosely, the rows as ragged, or the quoting
  // repaired.
  bool loosened_after(const Error& e);
  void widen_number_column(int c, const QString& value);
  // Column c was kept as text for `value`, met by the read: the note names the value and, where the whole file's scan
  // kept it, its lines.
  void name_kept_text(int c, const QString& value);
  void read_float_column(int c, char mark);
  QString text_query() const;
  // The read_csv call of text_query.
  QString text_read() const;
  // `read` (a read_csv call of the columns `names`) with each row's number (1-based, in the file's order) in a column
  // named apart from them (`row_column`), and where its rows stand in the file (`places`), so that notes name lines.
  // The file read with every column as text, each row numbered in `row_column`; `rest`: the read's options past the
  // columns.
  QString numbered_rows(const QString& rest, const QStringList& names, QString& row_column, RowPlaces& places) const;
  QString text_rest() const;
  void read_time_column(int c);
  // Whether the whole file's scan met a date or time in column c beyond the times a frame holds.
  bool far_by_scan(int c) const;
  // A date or time column the scan met such values in is read as text, as written, with the note; `true` if so.
  bool keep_far_times(int c);
  // A text column of dates and times of a year with a sign or five digits, every other value beside them of the
  // engine's own form or missing: kept as text, named with the first of them; `true` if so.
  bool name_far_years(int c);
  // `scanned`: the lines are the scan's, where each record begins.
  void settle_time_column(int c, const OddValues& odd, bool scanned);
  // Text columns of timestamps of hours and minutes alone, by the whole file's scan.
  void settle_minute_stamps();
  // The format of column c's timestamps of day and month in one order, then the year and a time ("%d/%m/%Y %H:%M",
  // "%m/%d/%Y %H:%M:%S"), by the scan, beside words for a missing value and values of no kind the scan tells
  // ("31/02/2024 10:00", a word); none where other kinds stand beside them or the forms leave it open.
  std::optional<QString> stamp_format_beside_others(int c) const;
  bool settle_stamps_beside_dates(int c);
  // Timestamp columns of day and month read in the other order where every timestamp needs it (a day past 12 beyond
  // the rows the sniffer read).
  void settle_stamp_order();
  // Column c of dates (`type` "DATE") or dates and times ("TIMESTAMP") in `format` ("": ISO), which the file's format
  // of them does not read (day first beside month first, day and month beside ISO dates): read as text and converted
  // by that format; false where the scan cannot tell its values.
  bool read_in_own_order(int c, const QString& type, const QString& format);
  // Column c, which only rows past the sniffer's hold (a column added for longer rows), typed by the whole file's
  // counts as the columns the sniffer met: true/false, dates and dates and times, each in its own format; false where
  // the counts do not settle it.
  bool settle_added_column(int c);
  // The notes of the date and timestamp columns whose every date reads as day/month and as month/day: the order read.
  QStringList either_order_notes() const;

  DbConnection& con_;
  const QString file_name_;
  const QString table_name_;
  const SampleSpec& spec_;
  const QString text_path_;
  const bool latin1_;
  QString enc_;
  std::optional<CsvDialect> dialect_;
  QString lit_;
  int header_fields_ = 0;
  QStringList input_notes_;
  NumberPlan plan_;
  QStringList names_;
  QStringList ragged_notes_;
  bool ragged_ = false;
  bool quoting_repaired_ = false;
  bool unclosed_repaired_ = false;
  QString small_buffer_;  // the small buffer's option while enc_ holds it
  bool serial_ = false;   // read in one part: records span lines, or the engine's parts met one they could not join
  bool rows_checked_ = false;  // records span lines: read in parts, their rows checked against the scan's records
  bool decimal_comma_file_ = false;
  QList<int> scan_typed_;  // columns whose type the whole file's scan decided
  // Columns read as text and converted by their expression: dates, times and numbers beside words for a missing
  // value, dates beside dates and times, numbers of forms a typed read does not take.
  QHash<int, QString> missing_times_;
  QHash<int, QStringList> missing_words_;  // the words each column reads as missing, as written
  QList<int> stamps_beside_dates_;         // date columns read as dates and times in the engine's own form
  QHash<int, QString> own_formats_;        // date or timestamp columns read in an order of their own, by its format
  QStringList time_notes_;
  BareWords bare_;  // words missing where bare among quoted texts, as the read in hand decides them
};

}  // namespace tavrixcore::engine::delimited
