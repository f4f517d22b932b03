#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <algorithm>
#include <array>
#include <bit>
#include <functional>
#include <optional>
#include <vector>

#include "tavrixcore/engine/csv_apostrophe_values.h"
#include "tavrixcore/util/number_text.h"

namespace tavrixcore::engine {

// What one pass over every byte of a delimited file finds under one separator (one byte) and one quote mark, read
// as the engine reads it: a quote at a field's start opens a quoted field, a doubled quote inside it is one quote,
// and a quote followed by a separator or a line end closes it. A line end inside a quoted field belongs to it.
// The kinds of the values of one column, over every record of the file. A field's own bytes are read (no blanks
// around), inside its quotes as outside; a quoted value the scan does not hold whole (one a chunk cuts, a long one,
// an empty one), or one of another form, is OTHER.
struct ColumnValues {
  enum Kind : unsigned char {
    EMPTY,         // no byte
    INTEGER,       // [+-]?[0-9]+ of at most 15 significant digits (a float holds it as written)
    LONG_INTEGER,  // [+-]?[0-9]+ of 16 to 18 digits (a 64-bit integer holds it)
    DECIMAL,       // [+-]?[0-9]+.[0-9]+ of at most 15 significant digits, no exponent
    TRUE_FALSE,    // true, True, TRUE, false, False, FALSE
    DUMP_NULL,     // \N, a database dump's missing value
    DATE,          // a day of the calendar: 2024-01-31, 31/01/2024, 01.31.2024 (see Form)
    TIMESTAMP,     // a date, 'T' or a blank, and a time
    TIME,          // 9:05:00, 23:59:59.125
    MISSING_WORD,  // a word files write for a missing value (value_forms::missing_words, any case)
    OTHER,
    KINDS
  };
  // How the dates and times of a column are written (the bits of every such value, or'ed).
  enum Form : unsigned {
    DASH = 1U << 0,  // the date's separator
    SLASH = 1U << 1,
    DOT = 1U << 2,
    YEAR_FIRST = 1U << 3,       // year, month, day
    YEAR_LAST = 1U << 4,        // day and month, or month and day, then the year
    NOT_DAY_FIRST = 1U << 5,    // year last, and no day-month-year date
    NOT_MONTH_FIRST = 1U << 6,  // year last, and no month-day-year date
    T_BETWEEN = 1U << 7,        // a timestamp's date and time apart by 'T'
    BLANK_BETWEEN = 1U << 8,    // by a blank
    SECOND_FRACTION = 1U << 9,  // a time with a fraction of a second
    NO_SECONDS = 1U << 10,      // a time of hours and minutes alone
    ORDER_TELLS = 1U << 11,     // year last, read as another day in the other order ("02/06/2024", not "06/06/2024")
  };
  // The lines (and texts) kept of each kind: one more than a note names (lines_text), as the header's name is one of
  // them in its column.
  static constexpr int FIRST_LINES = 11;
  static constexpr qsizetype KEPT_TEXT = 200;  // longer texts are not kept (an empty text stands for them)
  std::array<qint64, KINDS> count{};
  qint64 fractions = 0;  // DECIMAL values with a digit other than 0 after the point
  unsigned forms = 0;    // Form bits of the DATE, TIMESTAMP and TIME values
  qint64 far_times = 0;  // DATE and TIMESTAMP values beyond the times a frame holds (see value_forms::far_day)
  // TIMESTAMP values of hours and minutes alone ("31/12/2024 10:30"); of those with seconds [0] and without [1], the
  // 1-based lines and the texts of the first FIRST_LINES.
  qint64 minute_stamps = 0;
  std::array<QList<qint64>, 2> stamp_lines;
  std::array<QList<QByteArray>, 2> stamp_texts;
  // TIMESTAMP values with 'T' [0] and with a blank [1] between date and time: the 1-based line and the text of the
  // first of each (0: none).
  std::array<qint64, 2> mark_lines{};
  std::array<QByteArray, 2> mark_texts;
  // OTHER values that are dates or timestamps but for a year of a sign or five digits (value_forms::far_year_time).
  qint64 far_years = 0;
  // The most digits of INTEGER, LONG_INTEGER and DECIMAL values before the point (leading zeros not counted) and
  // after it.
  int whole_digits = 0, scale = 0;
  // LONG_INTEGER values a double does not hold as written ("12345678901234567").
  qint64 inexact_wholes = 0;
  // INTEGER and LONG_INTEGER values written with a leading zero ("007"; not "0" itself), the first of them, and the
  // 1-based lines of the first FIRST_LINES.
  qint64 leading_zeros = 0;
  QByteArray first_leading_zero;
  QList<qint64> leading_zero_lines;
  // OTHER values that are numbers written with a decimal comma ("2,5", "1.234,5", "1,1e-05"), those with dots between
  // thousands apart, and whole numbers with dots between thousands (DECIMAL "1.234", OTHER "1.234.567"), those of two
  // dots or more apart; OTHER whole numbers with an exponent ("3e-05"); and those of all these forms of more than 15
  // significant digits (a float may not hold them). See MarkForm.
  qint64 comma_decimals = 0, dotted_commas = 0, dotted_wholes = 0, multi_dotted = 0, exponent_wholes = 0,
         long_marked = 0;
  // Decimal commas whose comma could as well separate thousands (comma_could_group), and the first of them whose last
  // group is not "000" ("12,500"), and the first of all; the lines of the first FIRST_LINES.
  qint64 grouped_commas = 0;
  QByteArray first_grouped, first_grouped_any;
  QList<qint64> grouped_lines;
  // OTHER numbers with commas between thousands (MarkForm 7: "1,234,567", "12,345.67"), those with a decimal point
  // apart; and the first decimal comma whose comma could not separate thousands ("12,3456"), with its line.
  qint64 comma_grouped = 0, comma_grouped_points = 0;
  QByteArray first_comma_grouped;     // the first of them
  QList<qint64> comma_grouped_lines;  // the lines of the first FIRST_LINES of them
  QByteArray first_ungrouped;
  qint64 first_ungrouped_line = 0;
  // Of those, the ones of more than 15 significant digits, and the wide ones of more digits than a float keeps and
  // than 38 (NumberText LONG); the first of each, with its line. Every such number by the number rule, the commas
  // left out.
  NumberTally comma_grouped_numbers;
  qint64 comma_grouped_long = 0, comma_grouped_wide = 0;
  QByteArray first_comma_long, first_comma_wide;
  qint64 first_comma_long_line = 0, first_comma_wide_line = 0;
  // OTHER values of those forms with blanks around them (of them, whole numbers with one dot between thousands apart),
  // whole numbers with blanks around them, and infinities ("inf", "-Infinity").
  qint64 padded_marked = 0, padded_dotted = 0, padded_wholes = 0, infinities = 0;
  int padded_whole_digits = 0;     // the most significant digits of those whole numbers
  NumberTally padded_long_wholes;  // those of more than 15 significant digits, by the number rule
  // The most digits of decimal commas before the comma (leading zeros not counted) and after it; the texts of the first
  // FIRST_LINES values of more than 15 significant digits.
  int comma_whole_digits = 0, comma_scale = 0;
  QList<QByteArray> long_marked_texts;
  // The first FIRST_LINES values of no form above that are no whole number nor a missing value's word: OTHER values of
  // no marked form, DECIMAL values that are no whole number with dots between thousands ("1.5"), dates, times, true
  // and false, "\N"; their 1-based lines and texts (empty where not at hand).
  QList<qint64> unmarked_lines;
  QList<QByteArray> unmarked_texts;
  // OTHER values that are numbers of more digits than the kinds above take or with an exponent (see long_number), by
  // the number rule: floats, exact decimals, whole numbers beyond 64 bits, longer ones, beyond a float's range.
  NumberTally long_numbers;
  // The first whole number with dots between thousands whose last group is not "000" ("2.500"), and the first of all;
  // the lines of the first FIRST_LINES of them.
  QByteArray first_dotted, first_dotted_any;
  QList<qint64> dotted_lines;
  // The 1-based lines of the records of the first FIRST_LINES values of each kind.
  std::array<QList<qint64>, KINDS> first_lines;
  // The texts of those values of the kinds OTHER and MISSING_WORD: a value longer than KEPT_TEXT by its first
  // KEPT_TEXT bytes where they hold a byte no number is written with (the value is text whatever follows), else empty;
  // empty too where the scan does not hold the value whole.
  std::array<QList<QByteArray>, KINDS> first_texts;
  // The spellings of the column's MISSING_WORD values, in the order met.
  QList<QByteArray> missing_words;
  // MISSING_WORD values spelled as a number ("nan", any case: a float's NaN beside fractions), and the 1-based lines of
  // the first FIRST_LINES of the others [0] and of those [1].
  qint64 nan_words = 0;
  std::array<QList<qint64>, 2> word_lines;
  // The texts inside the quotes of the first FIRST_LINES quoted values (a doubled quote as written; a long one's, or
  // one a read's chunk cut, empty), and the 1-based lines of their records.
  QList<QByteArray> quoted_texts;
  QList<qint64> quoted_lines;
  qint64 quoted = 0;        // the quoted values
  qint64 quoted_empty = 0;  // of them, the empty ones ("")
  // MISSING_WORD values of a letter or a mark (not blanks alone) written without quotes, and the 1-based lines of the
  // first FIRST_LINES.
  qint64 bare_words = 0;
  QList<qint64> bare_word_lines;

  // OTHER values that are not plain text (value_forms::plain_text: a number or a word some rule reads, a value not
  // held whole), and which of the first FIRST_LINES OTHER values were not (bit j: the j-th of first_texts[OTHER]).
  qint64 odd_others = 0;
  unsigned first_odd = 0;

  // More other values than lines kept: no kind but other can settle the column.
  bool counted_out() const { return count[OTHER] > FIRST_LINES; }
  // Whether the OTHER values beyond the texts kept are all plain text: no number, true/false nor missing value's word.
  bool others_beyond_kept_plain() const { return odd_others == std::popcount(first_odd); }
  // Whether an OTHER value is a number no kind above takes: digits, a sign or not, a point between digits or not, of
  // more than 15 significant digits or with an exponent ("1.5e-05"); the scan gives it to the number rule.
  static bool long_number(const char* p, qsizetype n) {
    qsizetype i = n > 0 && (p[0] == '-' || p[0] == '+') ? 1 : 0;
    const qsizetype begin = i;
    int significant = 0;
    bool point = false;
    for (; i < n && p[i] != 'e' && p[i] != 'E'; ++i) {
      if (p[i] >= '0' && p[i] <= '9')
        significant += significant > 0 || p[i] != '0';
      else if (p[i] != '.' || point || i == begin || i + 1 == n || p[i + 1] < '0' || p[i + 1] > '9')
        return false;
      else
        point = true;
    }
    if (i == begin) return false;
    if (i == n) return significant > 15;
    if (++i < n && (p[i] == '+' || p[i] == '-')) ++i;
    if (i == n) return false;
    for (; i < n; ++i)
      if (p[i] < '0' || p[i] > '9') return false;
    return true;
  }
  void add(Kind k, qint64 line) {
    if (++count[k] <= FIRST_LINES && k != EMPTY) first_lines[k] << line;
  }
  // What the kind of a value tells of it besides the kind.
  struct Detail {
    bool fraction = false;      // a DECIMAL's digit other than 0 after the point
    bool leading_zero = false;  // a whole number's leading zero
    bool inexact = false;       // a LONG_INTEGER a double does not hold
    unsigned form = 0;          // a DATE's, TIMESTAMP's or TIME's Form bits
    bool far = false;           // a DATE or TIMESTAMP beyond the times a frame holds
    int whole_digits = 0, scale = 0;
  };
  static Kind kind_of(const char* p, qsizetype n, bool* fraction = nullptr);
  static Kind kind_of(const char* p, qsizetype n, Detail& detail);
  // Whether `value`, blanks around it or not, is of the kind MISSING_WORD.
  static bool missing_word(const QByteArray& value);
  // Adds a later part's counts, whose lines follow `lines_before` lines of the file.
  void add_part(const ColumnValues& from, qint64 lines_before);
};

// The lengths of a part's records, by the bytes at which they end: the bytes before its first record end (-1: none
// ends in it), its longest record between two of its record ends, and where the record after the last one began.
struct RecordBytes {
  qint64 first_end = -1, longest = 0, last_began = 0;
  void end_at(qint64 at) {
    if (first_end < 0)
      first_end = at;
    else
      longest = std::max(longest, at - last_began);
    last_began = at + 1;
  }
};

struct QuoteScan {
  bool read = false;  // the file was read
  // Quotes outside that rule: one inside an unquoted field, or text after a closing quote; of them, the texts after a
  // closing quote that begin with a blank (as a comment after a value may).
  qint64 breaks = 0, blanks_after_close = 0;
  // Of the breaks, the quote marks inside an unquoted field (`12" pipe`), which the engine reads as the field's text.
  qint64 quotes_in_fields = 0;
  // Under a comma-space separator: commas outside quotes with no space after them (the text of their field).
  qint64 lone_separators = 0;
  bool open_at_end = false;  // the file ends inside a quoted field
  char escape = 0;           // the escape the scan followed, other than the quote (none: 0)
  qint64 quoted_fields = 0;
  qint64 quotes = 0;  // the quote marks of the file, wherever they stand
  qint64 quoted_line_ends = 0;
  qint64 line_ends = 0;                    // every line end ('\n') of the file
  qint64 longest_record = 0;               // the bytes of the longest record, its line end not counted
  QMap<qint64, qint64> records_by_fields;  // blank lines left out
  // The 1-based lines the first ColumnValues::FIRST_LINES records of each number of fields begin at, ascending.
  QMap<qint64, QList<qint64>> first_lines_by_fields;
  QList<qint64> lines_like;  // the 1-based lines of the records equal to the line looked for
  // Under a comment mark: the 1-based lines (the first FIRST_LINES) and the count of the comments alone on their line,
  // and of those after a record's values.
  struct Lines {
    QList<qint64> first;
    qint64 count = 0;
  };
  Lines comment_lines, commented;
  // Under a comment mark: blanks between a closing quote and the mark, which the engine leaves out of the field; the
  // record (0-based, over the file's records), the field (0-based) and the blanks of each. Placed: every such record
  // begins in the part that holds its blanks.
  struct BlankClose {
    qint64 record = 0, field = 0, blanks = 0, line = 0;
  };
  QList<BlankClose> blank_closes;
  bool blank_closes_placed = true;
  // Under a comment mark: the marks right after a closing quote (pandas reads them as the field's text).
  qint64 marks_after_close = 0;
  // The kinds of every column's values; whole: every field of every record was counted (a record of more than
  // MAX_COLUMNS fields is not). A quoted value a part begins inside is counted once, as in one pass.
  std::vector<ColumnValues> columns;
  bool columns_whole = false;
  static constexpr qint64 MAX_COLUMNS = 65536;
  // Where the columns' values were counted: the values apostrophes wrap, under the separator and the comment mark,
  // whatever the quote.
  ApostropheValues apostrophes;

  // The lines of the values of `column` of a kind outside `kinds` (a mask of 1 << Kind, OTHER not among them); none
  // when they are more than the lines kept, or the values were not all counted.
  std::optional<QList<qint64>> lines_outside(qsizetype column, unsigned kinds) const;

  // Adds what a later part's scan found of comments, the part following `lines_before` lines (and the records counted
  // so far); `in_quotes`: it begins inside a record of the parts before, which ends before its own records.
  void add_comments(const QuoteScan& part, qint64 lines_before, bool in_quotes);

  // Keeps `line` among the first lines of the records of `fields` fields, whichever order the lines come in.
  void keep_first_line(qint64 fields, qint64 line) {
    QList<qint64>& lines = first_lines_by_fields[fields];
    if (lines.size() >= ColumnValues::FIRST_LINES && line >= lines.last()) return;
    lines.insert(std::lower_bound(lines.cbegin(), lines.cend(), line) - lines.cbegin(), line);
    if (lines.size() > ColumnValues::FIRST_LINES) lines.removeLast();
  }
  // Every quote of the file opens and closes by the rule above.
  bool follows_quoting() const { return read && breaks == 0 && !open_at_end; }
  // Every quote of the file opens and closes by the rule or stands inside an unquoted field: the engine reads the
  // records as the scan splits them.
  bool engine_follows_quoting() const { return read && breaks == quotes_in_fields && !open_at_end; }
  // The number of fields of at least nine in ten records (0: none such, or fewer than two).
  qint64 usual_width() const {
    qint64 all = 0;
    for (const qint64 n : records_by_fields) all += n;
    for (auto it = records_by_fields.cbegin(); it != records_by_fields.cend(); ++it)
      if (it.key() >= 2 && it.value() * 10 >= all * 9) return it.key();
    return 0;
  }
};

// The bytes of a UTF-8 byte-order mark at the start of a file's `head` (0 or 3): no part of its first record, as
// the engine skips them too.
inline qsizetype utf8_mark_bytes(const QByteArray& head) { return head.startsWith("\xEF\xBB\xBF") ? 3 : 0; }

// Whether the file at `path` begins with a UTF-8 byte-order mark.
bool marked_first_line(const QString& path);

// `line`: a line (without its line end) whose copies among the records are looked for; `comment`: a mark whose text
// outside quotes, to the line's end, is a comment (none: 0); `escape`: a mark other than the quote after which, inside
// quotes, the quote or the mark itself is a value's text (none: 0).
QuoteScan scan_quoting(const QString& path, char delim, char quote, const QByteArray& line = {}, char comment = 0,
                       char escape = 0);
// The same under the separator `delim` and a space (", " unless told; as the engine reads it).
QuoteScan scan_comma_space(const QString& path, char quote, const QByteArray& line = {}, char comment = 0,
                           char delim = ',');
// The same under each of `delims`, in one reading of the file; without `kinds`, the quoting and the records alone
// (no column's values counted).
QList<QuoteScan> scan_quoting(const QString& path, const QByteArray& delims, char quote, const QByteArray& line = {},
                              bool kinds = true, char comment = 0);
// The same in parts of at least `part_bytes` (up to four per thread) on at most `threads` threads, each thread taking
// the next part when done with one; the parts are joined in the file's order.
// `sink`: told the parts' bounds (their starts, then the file's size), then handed each chunk of the first
// separator's first reading of each part, in order within the part (the parts side by side).
struct PartsSink {
  std::function<void(const QList<qint64>& bounds)> parts;
  std::function<void(qsizetype part, qint64 offset, const char* bytes, qint64 n)> chunk;
};
QList<QuoteScan> scan_quoting_in_parts(const QString& path, const QByteArray& delims, char quote,
                                       const QByteArray& line, qint64 part_bytes, qint64 threads, bool kinds = true,
                                       char comment = 0, bool space_after = false, const PartsSink* sink = nullptr,
                                       char escape = 0);
// The scan under `delim` (as scan_quoting) whose reading of the file also feeds `sink`.
QuoteScan scan_quoting_with(const QString& path, char delim, char quote, const QByteArray& line, const PartsSink& sink);

// The scan of a text in memory as one part of a file, read `chunk` bytes at a time; `every_byte`: each byte fed to the
// rule one by one, the check of the scan that skips the bytes between the marks; `space_after`: the separator is
// `delim` and a space.
QuoteScan scan_text(const QByteArray& text, char delim, char quote, const QByteArray& line, bool every_byte,
                    qint64 chunk, bool space_after = false);

// The records of a text (at most `max`) split at the line ends outside quoted fields by the rule above, without
// their line ends (a line end inside a field kept as "\n"). A last record cut by the text's end is left out unless
// `whole`.
QList<QByteArray> records_of(const QByteArray& text, char delim, char quote, int max, bool whole);

}  // namespace tavrixcore::engine
