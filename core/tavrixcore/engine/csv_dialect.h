#pragma once

#include <algorithm>
#include <optional>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "tavrixcore/engine/csv_scan.h"
#include "tavrixcore/engine/db_connection.h"
#include "tavrixcore/engine/text_input.h"

class QTemporaryFile;

namespace tavrixcore::engine {

class TableHandle;

// A delimited file's dialect as the engine's sniffer reports it (short rows allowed, so that a ragged file
// keeps its real dialect), possibly corrected for a messy file.
struct CsvSniff {
  QString delim, quote, escape, new_line, comment, date_format, timestamp_format;
  QString null_word;  // a value read as missing besides the empty one ("" for none)
  qint64 skip = 0;
  // A first comment line behind a UTF-8 byte-order mark, whose mark the engine's read does not see: it skips the
  // line by count (the rows and their lines are as with skip alone).
  bool skip_marked_comment = false;
  bool header = true;
  QStringList names;
  QStringList types;
  bool operator==(const CsvSniff&) const = default;
};

// The same separator, quote, skipped lines, header and column names: the layout of the columns a read gives.
inline bool same_columns(const CsvSniff& a, const CsvSniff& b) {
  return a.delim == b.delim && a.quote == b.quote && a.skip == b.skip && a.header == b.header && a.names == b.names;
}

// The engine's tables of one read's rejected lines (`rejects_table`, `rejects_scan`), dropped when it ends.
class RejectTables {
 public:
  explicit RejectTables(DbConnection& con);
  ~RejectTables();
  RejectTables(const RejectTables&) = delete;
  RejectTables& operator=(const RejectTables&) = delete;
  const QString rejects;
  const QString scans;

 private:
  DbConnection& con_;
};

// Rows the sniffer reads, and the rows that decide how number columns are read.
constexpr int SNIFF_ROWS = 20480;
// The read buffer of the sniffer and of narrow files' reads. The engine's default is many megabytes, whose
// filling costs more than the rows the sniffer samples, and whose parts leave cores idle on a file of some
// hundred megabytes; two megabytes still hold any line the engine reads under its default line limit.
constexpr qint64 SMALL_BUFFER_BYTES = 2 * 1024 * 1024;

CsvSniff sniff_csv(DbConnection& con, const QString& lit, const QString& options);
// read_csv options that repeat the sniffed dialect without detecting anything again.
QString dialect_options(const CsvSniff& s, bool header);
// A missing-value word that holds the escape (`\N` beside a backslash escape): the engine takes no such null string,
// so the word is read as text and made missing over the read (csv_read_source).
bool null_word_holds_escape(const CsvSniff& s);
// A line of a table whose columns blanks pad (psql's aligned table) without the blanks around each field.
QByteArray unpadded_line(const QByteArray& line);
// The engine's read of the file's columns as `types`, the missing-value word read as missing in every column; with
// `ordinal`, each row's number past the columns under that name.
QString csv_read_source(const QString& lit, const CsvSniff& s, const QStringList& names, const QStringList& types,
                        const QString& rest, const QString& ordinal = QString());
QString columns_option(const QStringList& names, const QStringList& types);

// The quote marks that open a field of a file no field of which a quote opens and closes.
struct LoneQuotes {
  static constexpr qsizetype KEPT_LINES = 10;
  QList<qint64> lines;  // the first lines (1-based) of such fields
  qint64 count = 0;     // all of them
  qint64 fields = 0;    // the fields of their lines, split with no quote
  bool one_width = true;
};
// The file's quote marks under `delim` with no quoting (none where a field opens and closes with `quote`).
// Of the whole lines of its first `max_bytes` bytes alone where that is not -1.
std::optional<LoneQuotes> lone_quotes_of(const QString& path, char delim, char quote, qint64 max_bytes = -1);

// A dump's escapes: whether a line (without its line end) ends in a backslash that escapes the line end, and a record
// split into fields, a separator a backslash escapes kept as text in its value, and one inside a value `wrap` opens
// and closes.
bool escaped_end(const QByteArray& line);
QList<QByteArray> dump_fields(const QByteArray& record, char delim, char wrap = '\0');

// "line 4" / "lines 33, 57, 90" (the first ten, then how many more of `total`; -1: the list is all).
QString lines_text(const QList<qint64>& lines, qint64 total = -1);

// The note of a file whose quote marks are kept as text: most rows break the quoting.
QString unused_quote_note();
// The 1-based line numbers (counting every line end of the file) of the given byte offsets.
QList<qint64> lines_at(const QString& path, QList<qint64> offsets);
// Where the rows of a read stand in its file: the lines above them, whether a blank line is a row (a file of one
// column), the comment mark, whether the read keeps a line below them as a row, and the rows (1-based, in the read's
// order) whose values hold line ends, with how many; rows past `placed_to` (-1: none) are not placed.
struct RowPlaces {
  QString path;
  qint64 above = 0;
  bool blank_rows = false;
  char comment = '\0';
  std::function<bool(qint64)> kept;
  QMap<qint64, qint64> line_ends;
  qint64 placed_to = -1;
  // Where a quoted value may hold a line end: the SQL of a row's line ends inside its values (line_ends counted by it).
  QString line_ends_sql;
};
// The first lines (counting every line end of the file) of the given rows, ascending; a row not placed has none.
QList<qint64> lines_of_rows(const RowPlaces& places, QList<qint64> rows);

// An engine's reason for refusing a delimited file in the user's words: advice about reader options
// (parallel=false, null_padding, strict_mode, ...) never reaches the user; known causes are named plainly.
QString csv_reason_in_user_words(const QString& engine_reason);

// One line split into fields the lenient way: a quote opens a field only at its start and closes it only
// before a separator or the line's end; a doubled quote inside is one quote; any other quote is text.
// `clean` becomes false when the line breaks the quoting rules. With `unclosed_as_text`, a quoted field left
// open at the line's end that runs over a separator (`"be"ta,5,x`) is text up to that separator, its quotes
// included, so that the fields after it keep their places.
QList<QByteArray> split_fields(const QByteArray& line, const QByteArray& delim, char quote, bool* clean = nullptr,
                               bool unclosed_as_text = false);

// The records of a text every quote mark of which follows the quoting rule with `quote` (at most `max`), split at the
// line ends outside quoted values and without their line ends, as records_of splits them; a last record cut by the
// text's end is left out unless `whole`.
QList<QByteArray> records_of_quoted_text(const QByteArray& text, char quote, int max, bool whole);

// Whether a field holds a letter (a byte of a character beyond ASCII counts as one).
bool holds_letter(const QByteArray& value);
// Whether a line's fields could be column names: two or more, each empty or holding a letter.
bool names_line(const QList<QByteArray>& fields);
// The first '#' of a line outside values quoted by `q` (-1: none).
qsizetype comment_mark(const QByteArray& line, char q);
// Whether a line is a comment of its own: blanks at most before its comment_mark.
bool comment_alone(const QByteArray& line, char q);
// Whether a line is blank or holds separators alone, unquoted, with blanks at most beside them (`,,`, `;;`, a CR
// after them): the empty row a worksheet writes is a blank line to the title and footer rules and at the file's end.
bool empty_row(const QByteArray& line, const QByteArray& delim);
// Gives each of a file's first `count` lines, without its line end, to `take`; false where the file does not open, a
// line has no line end (the file ends first, or the line runs past 1 MB) or `take` refuses one.
bool take_first_lines(const QString& path, qint64 count, const std::function<bool(const QByteArray&)>& take);

// Whether a field is a word files write for a missing value ("n/a", "NA", "-", "null", ...; blanks around allowed).
bool missing_marker(const QByteArray& value);
// The words missing_marker takes, in lower case.
const QStringList& missing_markers();

// The header's fields as the file writes them (after `skip` lines), split with the sniffed dialect.
QStringList raw_header(const QString& path, const CsvSniff& s, bool latin1);
// Header fields left empty are named "Unnamed: N" by their 0-based place, as pandas names them (".1" and on where
// another column holds that name); the engine's own names for them ("column0") are replaced.
void name_empty_header_fields(const QStringList& raw, QStringList& names, int header_fields);
// Sentences naming the header fields the engine named itself: repeated names and empty ones.
QStringList renamed_header_notes(const QStringList& raw, const QStringList& names, int header_fields);

// A field's value where the number rule reads it as a number, with a decimal point or else a decimal comma (dots
// between thousands before it allowed); none for other text.
std::optional<double> field_number(const QByteArray& field);
// Whether a field reads as a number so.
bool looks_numeric(const QByteArray& field);

// The separator under which more of the first lines (at most 2,000) than under any other split into one number of
// fields of two or more: the rows decide, not a comment, title or footer line that holds another separator. Empty on a
// tie.
QString separator_of_rows(const QList<QByteArray>& lines);
// A file of one column of numbers written with commas between thousands (`v` / `1,234,567` / `-2,000,000` / `15`,
// `12,345` / `2,000`) or with decimal commas (`v` / `0,1` / `2,5` / `1.234,5`): no line holds another separator or a
// quote, and every line holding a comma is such a number, the first too where it is no line of names. The separator
// none of its lines holds (";"), under which the column's counts read the commas; or empty, as for a file of no line
// of names whose every line is two whole numbers (`1,2` / `3,4`) unless each comma stands before three digits.
QByteArray separator_of_comma_numbers(const QList<QByteArray>& lines);
// The separator options the sniff is given for a file without quoted fields, from its first records.
QString delimiter_options(const QList<QByteArray>& lines, bool tsv);

// The first lines of a delimited file that the dialect's choices read (at most a megabyte, SNIFF_ROWS lines).
QList<QByteArray> first_lines_of(const QString& path);
// The separator and the line (the first that is no comment) the dialect's first whole-file scan is asked under, as
// the first lines settle them; no scan is asked for without a one-byte separator. `fields`: the number of fields
// the separator splits most of those lines into.
// The separator most of the first lines (at most 200) whose quotes pair up agree on, of `candidates`; `fields` gets
// the number of fields it splits them into. Empty when none splits them.
QByteArray separator_of_closed_lines(const QList<QByteArray>& lines, const QList<QByteArray>& candidates, char q,
                                     int& fields);
struct FirstScan {
  static constexpr char QUOTE = '"';
  QByteArray delim, line;
  int fields = 0;
};
FirstScan first_scan_of(const QList<QByteArray>& lines, bool tsv);

// The dialect of a delimited file, sniffed so that a few bad rows cannot decide it: the quote is the one
// most fields are wrapped in, title lines above the header are skipped, a second header line is joined to
// the first, a comma followed by a space everywhere or spaces alone are the separator, and header names
// lose their control characters. Rows that do not parse under the quoting are rewritten into a copy of the
// file (read_path then names it) with their fields as a lenient reading splits them.
class CsvDialect {
 public:
  // marks: the quote marks that occur anywhere in the text. Without any the sniff tries none; with double
  // quotes only beyond the first lines the file is read with them, as quotes.
  // `long_options`: what every read of the file adds to `options` where the whole file's scan finds a record longer
  // than `line_limit` bytes (0: not asked).
  CsvDialect(DbConnection& con, const QString& read_path, const QString& options, bool tsv, QuoteMarks marks,
             qint64 line_limit = 0, const QString& long_options = {});
  ~CsvDialect();
  CsvDialect(const CsvDialect&) = delete;
  CsvDialect& operator=(const CsvDialect&) = delete;

  CsvSniff sniff;
  // The file the engine reads (a repaired copy or the given path).
  const QString& read_path() const { return read_path_; }
  // Sentences about what was decided or repaired.
  QStringList notes() const;
  // Text columns whose values are dates or times apart from words for a missing value in the first lines: typed as
  // those dates or times (the read names the words).
  const QList<int>& times_with_missing_words() const { return times_with_missing_words_; }
  // Whether a record of the file spans lines (a line end inside a quoted value).
  bool records_span_lines() const { return scan_.quoted_line_ends > 0; }
  // Whether the reads take the long options (see the constructor).
  bool long_records() const { return long_records_; }
  // Whether the whole file's scan under the sniffed separator and quote met a quote mark that breaks the quoting or is
  // left open at the file's end.
  bool quoting_breaks() const {
    return scan_.read && !scan_.follows_quoting() && sniff.delim.toUtf8() == scan_delim_ &&
           sniff.quote == QString(QLatin1Char(scan_quote_));
  }
  // Whether every value the engine reads of column `c` is of `kinds` (a mask of 1 << ColumnValues::Kind), by the
  // whole file's scan (the lines the read leaves out not counted); false where the scan does not describe the read.
  bool column_only(int c, unsigned kinds) const;
  // Whether column `c` holds a decimal with a fraction on a line the read keeps, by the whole file's scan.
  bool column_has_fraction(int c) const;
  // Whether records of another number of fields than the columns' stand on lines the read keeps, by the whole file's
  // scan (false where its counts are not the columns' values: scan_counts_columns).
  bool uneven_records() const;
  // The rows the read gives by the whole file's scan: its records below the header, less those on lines the read leaves
  // out; none where the scan does not tell (it does not describe the read, the file has one column, or a line above
  // the header or left out may join others). `any_width`: a ragged read, one row a record of any width, where the
  // scan's records are the file's lines.
  std::optional<qint64> scanned_rows(bool any_width = false) const;
  // Whether the whole file's counts of each field's position are the values the engine reads of that column, in
  // records of the sniffed width or of others (a ragged read pads and adds columns by position).
  bool scan_counts_columns() const;
  // The whole file's counts of column `c`'s values, where they are the values the engine reads (else none).
  const ColumnValues* scanned_values(int c) const;
  // Whether the `count` texts of a one-column file at `lines` (1-based) are its first rows below the header, at most
  // three: the header may as well be one of them, which a note says.
  bool texts_only_first_rows(const QList<qint64>& lines, qint64 count) const;
  // Whether the read keeps `line` (1-based) as a row: below the header, not left out since the scan.
  bool row_line(qint64 line) const;
  // The values of kind `kind` (a ColumnValues::Kind) of column `c` on the lines the read leaves out beyond the first
  // lines the scan keeps of that kind; none where the scan's split of such a line is not known.
  std::optional<qint64> left_out_of_kind(int c, int kind) const;
  // The values of column `c` on the lines the read leaves out, with their lines (a line without the column has none);
  // none where the scan's split of such a line is not known.
  std::optional<QList<std::pair<qint64, QByteArray>>> left_out_values(int c) const;
  // Whether the whole file's scan splits the file into the records the engine reads, each of the fields it reads
  // (whether or not they are the sniffed columns).
  bool scan_describes_records() const;
  // The whole file's scan, where it describes the records the engine reads (else none).
  const QuoteScan* scan_of_records() const { return scan_describes_records() ? &scan_ : nullptr; }
  // The lines left out of the read since the scan that it counted as records, each with its number of fields; none
  // where the scan's split of such a line is not known.
  std::optional<QList<std::pair<qint64, qint64>>> left_out_widths() const;
  // Whether records of another width stay as the scan read them: no repair of their quotes rewrites them.
  bool uneven_rows_stay() const {
    return quoting_holds() || !marks_.double_quote || quotes_only_inside_fields() || scanned_without_quote();
  }
  // Whether the file is read with no quote, as the whole file's scan last read it: every quote mark is text to both.
  bool scanned_without_quote() const {
    return sniff.quote.isEmpty() && scan_quote_ == '\0' && scan_.read && !scan_stale_ &&
           sniff.delim.toUtf8() == scan_delim_;
  }
  // Whether the whole file's scan under the sniffed separator and quote (or with none, where no field opens with one)
  // broke the quoting only by quote marks inside unquoted fields (`c"` in a header, `12" pipe`), which the engine
  // reads as text: its records and their widths are the engine's, and no repair has a row to rewrite.
  bool quotes_only_inside_fields() const {
    return scan_.read && !scan_.follows_quoting() && scan_.engine_follows_quoting() && !scan_stale_ &&
           sniff.delim.toUtf8() == scan_delim_ &&
           (sniff.quote == QString(QLatin1Char(scan_quote_)) || (sniff.quote.isEmpty() && scan_.quoted_fields == 0));
  }
  // Whether the read leaves lines out since the scan (lines whose kinds were counted all the same).
  bool lines_left_out() const { return !left_out_.isEmpty(); }
  // Whether the whole file's scan describes the records and values the engine reads, of the sniffed columns.
  bool scan_describes_read() const;
  // Whether the sniff came from the first lines (sniff_of_first_lines) and their rows of column `c` hold a text that is
  // no number, or no value at all.
  bool first_lines_hold_no_number(int c) const;
  // Whether the first lines hold a second header line (joined to the names, the data starts below it).
  bool two_header_lines() const { return two_header_lines_; }
  // The file's lines above the rows: those skipped, the comment lines above the header the engine passes over
  // itself, and the header.
  qint64 lines_above_rows() const { return sniff.skip + comment_lines_above_ + (sniff.header ? 1 : 0); }
  // Whether lines whose end a backslash escapes were joined to the next into one record (a dump's line breaks in
  // values).
  bool escaped_line_ends() const { return escaped_line_ends_; }
  // Whether the values stand in blanks that pad the table's columns (psql's aligned table), which are no part of them.
  bool padded_table() const { return padded_table_; }
  // A value's blanks between its closing quote and a comment mark, which the engine leaves out: the row (0-based,
  // among the rows read), the column and the blanks.
  struct Blanks {
    qint64 row = 0;
    int column = 0;
    qint64 blanks = 0;
  };
  // Those of the file, where the scan places them among the rows read (none else: notes() then names their lines).
  std::optional<QList<Blanks>> placed_blanks() const;
  // Whether a value of column `c` has blanks before a comment: the engine reads it in no type but text (a number
  // column is read as text and converted).
  bool blanks_before_comment_in(int c) const;
  // Gives the text values of `read`, the table of the read, their blanks before comments (placed_blanks).
  void add_blanks_before_comments(const TableHandle& read) const;

  // Rewrites the rows that do not parse under the sniffed quoting (a quote error met while reading, beyond
  // the sniffed rows). Returns whether any row was rewritten.
  bool repair_quoting();
  // Rewrites the rows with more or fewer fields than `fields` that hold a quote mark where another reading of
  // it gives them `fields` (a separator missing before a quoted value, a quote left open). Returns whether any
  // row was rewritten.
  bool repair_uneven_quoted_rows(int fields);
  // Rewrites the rows that open a quoted field their record never closes (a stray quote anywhere in the file),
  // so that each costs only its own row. Returns whether any row was rewritten.
  bool repair_unclosed_quotes();

 private:
  // Rewrites every row of the file that breaks quoting with `quote` by the lenient split, when most rows
  // follow it. Returns whether any row was rewritten.
  bool rewrite_broken_rows(char quote);
  // Before the sniff: the whole file's quoting with double quotes, under the separator its first lines agree on (or
  // another under which the whole file follows the quoting in records of one width).
  // Records a stray quote leaves open anywhere in the file are rewritten first (each costs its own row); once every
  // quote of the file opens and closes by the quoting rule, `lines` become the first records (a line end inside a
  // quoted value kept in its record) and no repair of the quoting runs.
  void settle_quoting(QList<QByteArray>& lines, bool tsv);
  // The records above the header of another width than the columns (blank lines are none), by the first lines.
  qint64 records_above_header() const;
  // The whole file scanned again under the sniffed separator where the first lines left it to the rows.
  void scan_under_sniffed_separator();
  // Before the sniff, where the quoting breaks under `delim` by text after a closing quote that begins with a blank:
  // the file comments after its values where under the comment mark '#' every quote follows the quoting, in records
  // of one width, and blanks alone stand between a closing quote and a comment (`"x#3" # checked`; a mark right after
  // the quote is the value's text to pandas). Then the scan and the read follow the mark. Returns whether it does.
  bool settle_comments_after_quotes(char delim, char q);
  // Once the header is decided: the notes of the comments settle_comments_after_quotes found, where no comment line
  // above the header said them.
  void note_comments_after_quotes();
  // The note naming the lines of blanks before comments that placed_blanks does not place ("" for none).
  QString unplaced_blanks_note() const;
  // The first records (at most the first megabyte's) under the whole file's quoting when it holds, else the lines.
  QList<QByteArray> first_records() const;
  // Whether the whole file follows the quoting under the sniffed separator and quote.
  bool quoting_holds() const;
  // Where the quoting settled before the sniff (a rewritten copy, a file quoting no value) is told in full by the whole
  // file's scan, the sniff its first records settle under `extra`'s separator and quote: kept as lines_sniff_ under
  // `key`. Returns whether so.
  bool settle_sniff_of_scan(const QString& extra, const QString& key);
  // The engine's sniff of the first lines under `key` (the scan's separator), where lines_sniff_ holds it though the
  // whole file's scan finds values past them it does not keep (a date and time far down among dates): the sniffer reads
  // those lines alone. None where a column was left in doubt for the scan to settle, or the file read is not the one
  // scanned.
  std::optional<CsvSniff> sniff_of_sample_alone(const QString& key) const;
  // The sniff beside the scan, asked under `extra`'s separator and the double quote, where the constructor asks under
  // the separator alone (`extra`) and the sniffer would take that quote; none elsewhere.
  std::optional<CsvSniff> sniff_under_scanned_quote(const QString& extra) const;
  // Under `delim`, a file no field of which `q` opens and closes, whose records keep one width read with no quote:
  // the scan follows no quote, and its quote marks are text. Returns whether so.
  bool take_lone_quotes(const QByteArray& delim, char q);
  QString lone_quotes_note() const;
  // most_clean: only when at least two thirds of the lines keep their quoting.
  bool repair_unclosed_quotes_with(const QByteArray& delim, char q, int fields, bool most_clean = false);
  // Before the sniff: rows that break the quoting under `delim` and another reading of whose quotes gives them `fields`
  // (a separator missing before a quoted value that holds one) are rewritten so read, so that the whole file's
  // quoting holds and its scan counts them. Returns whether any row was rewritten.
  bool repair_rows_uneven_by_quotes(const QByteArray& delim, char q, int fields);
  // Reads from now on the repaired copy, whose rewritten lines are `lines`.
  void use_repaired(std::unique_ptr<QTemporaryFile> copy, const QList<qint64>& lines);
  // Where rows were rewritten since the whole file's scan: the copy scanned again under the sniffed separator and
  // quote, so that its counts describe what the engine reads (kept only where every quote of the copy follows them).
  void scan_repaired_copy();
  // Whether the scan counted `line`, a line left out.
  bool scanned_left_out(qint64 line) const {
    return !std::binary_search(left_out_unscanned_.begin(), left_out_unscanned_.end(), line);
  }
  // Where the whole file's scan under the sniffed separator and quote finds rows that break the quoting (beyond the
  // first lines, so the sniff kept the quote): they are rewritten before the read, as its retries would rewrite them,
  // and the copy scanned again, so that its counts type the columns.
  void repair_quotes_before_read();
  // A header of one name fewer than every row by the whole file's scan (R's row names): the header is given an empty
  // first field, so that the first column is the rows' names and the others keep their names.
  void name_row_names_column(QList<QByteArray>& lines);

 private:
  void choose_quote(const QList<QByteArray>& lines);
  // Whether the quote `q` is one the file's lines, none of which holds the separator, tell it does not use: most rows
  // break it whatever the header, as the repair of the quoting would find (no sniff is asked then).
  bool quote_unused_by_lines(const QList<QByteArray>& lines, char q) const;
  // A file without double quotes whose values are quoted with apostrophes: the whole file scanned again under them,
  // so that its counts describe the read.
  void scan_under_apostrophes();
  // One without quotes read so far whose apostrophes are needed as the quote beyond the first lines (a separator, a
  // line end or a doubled apostrophe inside, or a column mostly wrapped in them): scanned again under them and read
  // so, as where the sniff saw them.
  void scan_for_needed_apostrophes();
  // The whole file scanned under apostrophes and `delim` where the scan's count of the values they wrap leaves them
  // in doubt, and taken as the quote where it or that scan shows them needed.
  bool take_needed_apostrophes(const QByteArray& delim);
  // Whether the scan under apostrophes shows them needed as the quote, beside `plain`, the scan with none.
  static bool apostrophes_needed(const QuoteScan& under, const QuoteScan& plain);
  // The note of a file read under apostrophes, naming the lines whose values they change.
  QString apostrophes_note() const;
  // A file read under apostrophes and a separator and a space: the scan follows them, and the note names their lines.
  void scan_apostrophes_after_space();
  // A file read with no quote whose scan followed double quotes (quote marks that wrap no field, most rows breaking
  // the quoting): the whole file scanned again with every quote mark as text, so that its counts describe the read.
  void scan_without_quote();
  // The whole file scanned again under the sniffed escape, where it is not the quote: kept where every quote follows.
  void scan_under_escape();
  // A file whose quoting `plain` (the scan without an escape) finds broken, where a backslash escapes every quote mark
  // `q` inside a value and none is doubled (`"say \"hi\""`): scanned again under that escape, kept where every quote
  // follows it, and named.
  bool settle_backslash_escape(const QuoteScan& plain, char delim, char q);
  // The note naming the lines where a backslash escapes a quote mark `q` inside a quoted value; empty where none does.
  QString backslash_quotes_note(char delim, char q) const;
  // Quote marks a backslash escapes on lines of a file that doubles them elsewhere, doubled in a copy.
  bool double_backslash_quotes(char delim, char q);
  void skip_title_lines(const QList<QByteArray>& lines);
  // A title of one field, blank lines, then a name over one column of values of a type: the title and blank lines are
  // skipped and said.
  void skip_title_over_one_column(const QList<QByteArray>& lines);
  void choose_separator(const QList<QByteArray>& lines);
  void join_second_header(const QList<QByteArray>& lines);
  void skip_blank_lines(const QList<QByteArray>& lines);
  void decide_text_header(const QList<QByteArray>& lines);
  void decide_digits_header(const QList<QByteArray>& lines);
  // A first line that holds a database dump's "\N" is data: no column is named so.
  void decide_dump_header(const QList<QByteArray>& lines);
  // Line `h` read as data where the file sniffed without a header has as many columns (`at_least`: no fewer), the
  // note giving `reason`.
  void first_line_as_data(qint64 h, bool at_least, const QString& reason);
  // A first line the sniffer read as data whose value over a column of numbers, dates or times is a name, the one
  // other text of the whole column (R's `"","height"` over `"1",150.5` / `"2",NA`): the header after all.
  void decide_names_header();
  // Notes the lines skipped above the first line read (said once the header is decided), at the note `at` (none: the
  // next).
  void skipped_note(int skipped, std::optional<qsizetype> at = std::nullopt);
  void insert_skipped_note(const QList<QByteArray>& lines);
  void skip_title_above_header(int skip);
  // A line of dashes under the header (`--,----`, as sqlcmd writes it; `----+----` under `|`, psql's aligned table) is
  // left out and named.
  void skip_rule_line(const QList<QByteArray>& lines);
  // psql's aligned table (` id | name ` over `----+------`, header line `h`): read from a copy whose fields lose the
  // blanks that pad the columns, its rule left out and named as a line of dashes; false where it is no such table.
  bool read_unpadded_table(const QList<QByteArray>& lines, int h);
  // Lines below the header that begin with '#' are comments when each of them is unlike the rows (another number
  // of fields): they are left out of a copy the engine reads (their line ends kept, so that lines keep their
  // numbers) and named. Where one is like the rows, every such line is data.
  void skip_comment_lines();
  // The whole file scanned again under the sniff's comment mark, where the scan followed the file's quoting; false
  // where it was not.
  bool scan_under_comments();
  // Lines below the table's last blank line (at most five) that are unlike its last rows (text where they hold numbers,
  // another number of fields), or one line alone below it that reads as a total, are a footer: left out and named; so
  // is a last line of another number of fields that begins with text where the rows hold none (`Total;;1234,5`).
  // `above_rows`: the file's line above the rows (none: the sniff's header line, or the lines it skips).
  void skip_footer_lines(std::optional<qint64> above_rows = std::nullopt);
  // Lines of separators alone at the file's end, below line `above_rows` (a worksheet's empty rows under its table),
  // are no rows: left out and named. Blank lines among them are passed over, as the read passes over them.
  void skip_empty_rows_at_end(qint64 above_rows);
  // Lines of separators alone among the rows, below the header and above the footer, stay rows of missing values:
  // named.
  void note_empty_rows_among_rows();
  // Before the sniff: lines equal to a first line of names (a paged export's repeated header) are left out like
  // comments, and counted; `lines` become the first records of the copy.
  void skip_repeated_headers(QList<QByteArray>& lines);
  // Before the sniff, in a file without double quotes: lines that end in a backslash escaping the line end (a dump's
  // line break inside a value) are joined into their records, each field quoted, in a copy the engine reads; `lines`
  // become its first records. Returns whether any was joined.
  bool join_escaped_line_ends(QList<QByteArray>& lines);
  // Reads from now on a copy of the file whose given lines (1-based, ascending) are empty, their line ends kept so that
  // lines keep their numbers; `note` says so. `sniffed`: the columns' types are sniffed again.
  void blank_lines(const QList<qint64>& lines, const QString& note, bool sniffed);
  // Rows of the first lines whose quote, after a missing separator, holds a separator of its own
  // (`Blue mug"Holds 300 ml, safe",next`): the engine splits them at it into as many fields as the record has, so
  // only the reading that takes every quote for quoting tells them. They are rewritten so read, and named.
  bool repair_missing_separators(const QList<QByteArray>& lines);
  void clean_names();
  void type_times_with_missing_words(const QList<QByteArray>& lines);
  // A database dump's "\N" for a missing value, as a whole field of the first records: read as missing.
  // `scan_only`: the whole file's scan alone is asked (the first lines hold none).
  void read_dump_nulls(const QList<QByteArray>& lines, bool scan_only = false);
  // The columns holding "\N" on the rows read, each with its lines, by the whole file's scan (none where it cannot
  // tell).
  QList<std::pair<QString, QString>> dump_null_columns() const;
  // In a file read as a database dump: names the dump's backslash escapes ("\\", "\t", "\n") its values keep as
  // written.
  void note_kept_dump_escapes();
  void number_repeated_names();
  CsvSniff sniff_with(const QString& extra) const;
  // `base`: the reader's options before the scan (none: as they are now).
  QString sniff_options(const QString& extra, const QString* base = nullptr) const;
  // The whole file's scan under `delim`, and beside it the sniff likely to follow it (early_sniff_).
  // `beside`: whether the engine's sniff runs beside the scan where the first lines do not settle it.
  void scan_beside_sniff(const QByteArray& delim, char q, const QByteArray& first, bool tsv, bool beside = true);
  // The columns' types sniffed again once lines are left out or rewritten: the first `fields` names, the header and the
  // quoting's escape kept. While the dialect is settled, asked once, when every line left out is known
  // (types_again_now).
  void sniff_types_again(qsizetype fields);
  void types_again_now(qsizetype fields);
  // The sniff of a dump's first lines under the sniffed dialect with "\\N" for a missing value; none where in doubt.
  std::optional<CsvSniff> dump_sniff_of_first_lines() const;
  // The types asked again, if lines were left out since the first sniff: once, below every line left out.
  void settle_types_again();
  // The sniff again with this file's separator and quote, the first `skip` lines skipped and the header as given
  // (none: as the sniffer decides); none when the engine refuses it.
  // `comment`: the mark of comments, the text after it on any line left out by the engine.
  // `of`: the sniff of another file than the one read (none: that one).
  std::optional<CsvSniff> resniff(qint64 skip, std::optional<bool> header, const QString& comment = {},
                                  const QString& of = {}) const;
  // The sniff the first lines below `skip` lines settle, with the header as they give it (none: the first of them a
  // row); none where in doubt, or (`doubts_too`) then with columns in doubt as text.
  std::optional<CsvSniff> sniff_of_lines_below(qint64 skip, bool header = true, bool doubts_too = false) const;
  // The sniff below the header as the first lines of the file read give it, where they settle it with lines left out
  // of it standing empty (the header's names taken as they are); else resniff's.
  std::optional<CsvSniff> resniff_past_blanks(qint64 skip, bool header);
  // As resniff; where the engine refuses it, asked again once the table's footer is left out.
  std::optional<CsvSniff> resniff_above_footer(qint64 skip, std::optional<bool> header);
  // The rows' sniff below `skip` lines the first lines settle; where a footer leaves them in doubt (rows of another
  // width, a total below a blank line), the footer is left out first and the copy's first lines settle it, a header
  // where the engine would see one (none: no footer left out, or the lines leave doubt).
  std::optional<CsvSniff> sniff_above_left_out_footer(qint64 skip, std::optional<bool> header);
  bool comments_wider_than_rows(const QList<QByteArray>& lines, int comments, qsizetype width) const;

  DbConnection& con_;
  QString path_, read_path_, options_;
  bool long_records_ = false;
  QuoteMarks marks_;
  std::unique_ptr<QTemporaryFile> repaired_;
  QList<qint64> repaired_lines_;
  QStringList notes_;
  QString quote_note_;
  bool two_header_lines_ = false;
  bool padded_table_ = false;
  bool escaped_line_ends_ = false;
  bool header_by_values_ = false;  // the first line was read as data because its values occur below
  int skipped_ = 0, skipped_note_at_ = 0;
  int record_fields_ = 0;  // the fields of most lines that follow the quoting (0: not counted)
  QuoteScan scan_;         // the whole file under scan_delim_ and double quotes
  QByteArray scan_delim_, scan_line_;
  char scan_quote_ = '"';           // the quote scan_ follows: apostrophes in a file the sniff quotes with them
  char scan_comment_ = 0;           // the comment mark scan_ follows (0: none)
  qint64 comment_lines_above_ = 0;  // comment lines above the header that sniff.skip does not count
  bool scan_stale_ = false;         // a line was rewritten since the scan
  bool note_rewritten_apostrophes_ = false;  // the apostrophes' note names the lines of the copy a repair writes
  QList<qint64> left_out_;                   // lines left out of the read since the scan (ascending)
  QHash<qint64, QByteArray> left_out_text_;  // their texts, without the line ends
  QList<qint64> left_out_unscanned_;  // of them, those blank in the copy the scan last read, which it does not count
  bool hold_types_again_ = false;     // a footer is left out before the rows are sniffed: no sniff of types on the way
  mutable std::optional<std::pair<qint64, qint64>> skip_records_;  // records_above_header's: the skip and its records
  QList<int> times_with_missing_words_;
  // A file that quotes no value: its quote marks, kept as written.
  std::optional<LoneQuotes> lone_quotes_;
  // A sniff run beside the scan: the file and options it was given (joined by a tab), and what it found.
  std::optional<std::pair<QString, CsvSniff>> early_sniff_;
  // The sniff the first lines settle (sniff_of_first_lines), for the same key as early_sniff_'s: taken in place of
  // the engine's once the whole file's scan keeps it.
  std::optional<std::pair<QString, CsvSniff>> lines_sniff_;
  // The first records of a text without double quotes and the separator options they gave beside the scan.
  std::optional<std::pair<QList<QByteArray>, QString>> early_delimiter_;
  QList<bool> lines_no_numbers_;
  bool sniff_of_lines_ = false;         // the sniff is lines_sniff_'s
  bool comments_above_ = false;         // '#' lines above the header were skipped as comments
  bool comments_after_quotes_ = false;  // settle_comments_after_quotes found the file commenting
  // While the dialect is settled, the types are asked again once, for the first `fields` names (types_pending_).
  bool types_deferred_ = true;
  std::optional<qsizetype> types_pending_;
};

}  // namespace tavrixcore::engine
