#include "tavrixcore/engine/csv_scan.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tavrixcore/engine/csv_value_forms.h"

namespace tavrixcore::engine {

using namespace value_forms;

namespace {

// The bytes of a block of at most 64 (`n`) that the quoting rule must see: the separator, the quote and the line
// ends, as the bits of a mask (bit j: byte j).
inline quint64 marks_of(const char* p, qint64 n, char delim, char quote) {
  quint64 m = 0;
  qint64 j = 0;
#if defined(__SSE2__)
  const __m128i d = _mm_set1_epi8(delim), q = _mm_set1_epi8(quote), lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
  for (; j + 16 <= n; j += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, d), _mm_cmpeq_epi8(v, q)),
                                     _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
    m |= static_cast<quint64>(static_cast<unsigned>(_mm_movemask_epi8(hit))) << j;
  }
#endif
  for (; j < n; ++j) {
    const char c = p[j];
    if (c == delim || c == quote || c == '\n' || c == '\r') m |= quint64(1) << j;
  }
  return m;
}

// The quoting rule's state over a stream of bytes.
class QuoteRule {
 public:
  // `columns`: where the kinds of the fields' values are counted (none: not counted).
  QuoteRule(char delim, char quote, QuoteScan& scan, bool in_quotes = false, const QByteArray& line = {},
            std::vector<ColumnValues>* columns = nullptr)
      : delim_(delim),
        quote_(quote),
        scan_(scan),
        line_(line),
        state_(in_quotes ? QUOTED : FIELD_START),
        first_open_(in_quotes),
        began_in_quotes_(in_quotes),
        columns_(columns) {
    has_text_ = in_quotes;
    match_ = line_.isEmpty() || in_quotes ? -1 : 0;
  }

  // Whether byte c (at `i` of the chunk begun last) ends a record.
  bool feed(char c, qint64 i = 0) {
    if (c == '\n') ++line_ends_;
    if (state_ == COMMENT && c != '\n' && c != '\r') return false;
    if (c == quote_) ++scan_.quotes;
    if (match_ >= 0 && c != '\n' && c != '\r') match_ = match_ < line_.size() && c == line_[match_] ? match_ + 1 : -1;
    switch (state_) {
      case QUOTED:
        if (c == quote_)
          state_ = QUOTE_IN_QUOTED;
        else if (c == '\n')
          ++scan_.quoted_line_ends;
        return false;
      case QUOTE_IN_QUOTED:
        if (c == quote_) {
          state_ = QUOTED;
          return false;
        }
        ++scan_.quoted_fields;
        state_ = AFTER_CLOSE;
        break;
      default:
        break;
    }
    // A comment mark outside quotes: the field ends at it, and the line's text after it is left out (a line of a
    // comment alone is no record).
    if (c == comment_ && comment_ != 0 && state_ != COMMENT) {
      if (columns_ && has_text_ && (!first_open_ || first_counted_)) end_field(i);
      state_ = COMMENT;
      return false;
    }
    if (c == '\n' || c == '\r') {
      const bool ended = state_ == COMMENT;  // the last field ended at a comment mark
      if (first_open_) {
        // A record begun before this part: its fields are joined to those of its beginning.
        if (columns_ && first_counted_ && !ended) end_field(i);
        first_fields_ = fields_;
        first_open_ = false;
      } else if (has_text_) {
        count_record(fields_);
        if (columns_ && !ended) end_field(i);
      }
      if (match_ == line_.size() && !line_.isEmpty()) scan_.lines_like << record_line_;
      match_ = line_.isEmpty() ? -1 : 0;
      record_line_ = line_ends_ + (c == '\n' ? 1 : 0);
      fields_ = 1;
      has_text_ = false;
      state_ = FIELD_START;
      quoted_field_ = false;
      return true;
    }
    has_text_ = true;
    if (c == delim_) {
      if (columns_ && (!first_open_ || first_counted_)) end_field(i);
      ++fields_;
      state_ = FIELD_START;
      quoted_field_ = false;
    } else if (state_ == FIELD_START) {
      state_ = c == quote_ ? QUOTED : UNQUOTED;
      quoted_field_ = c == quote_;
      quoted_in_chunk_ = quoted_field_;
      field_begin_ = i;
    } else if (state_ == AFTER_CLOSE || c == quote_) {
      ++scan_.breaks;
      state_ = UNQUOTED;
    }
    return false;
  }

  // Whether the bytes that marks_of leaves out only add text to the field, as skip finds; else every byte is fed.
  bool skips_plain_bytes() const {
    // With a comment mark, every byte outside quotes is fed.
    return match_ < 0 &&
           (state_ == QUOTED || state_ == COMMENT || (comment_ == 0 && (state_ == UNQUOTED || state_ == FIELD_START)));
  }
  // `mark`: the text after it outside quotes is a comment, to the line's end.
  void comment_with(char mark) { comment_ = mark; }
  // What feed does with a separator outside quotes (skips_plain_bytes holds): the field ends.
  void end_unquoted_field(qint64 i) {
    has_text_ = true;
    if (columns_ && (!first_open_ || first_counted_)) end_field(i);
    ++fields_;
    state_ = FIELD_START;
    quoted_field_ = false;
  }
  bool outside_quotes() const { return state_ == UNQUOTED || state_ == FIELD_START; }
  // A field's first byte, one that marks_of leaves out: what feed does with it.
  void begin_unquoted(qint64 i) {
    if (state_ != FIELD_START) return;
    has_text_ = true;
    state_ = UNQUOTED;
    quoted_field_ = false;
    field_begin_ = i;
  }

  // The chunk whose bytes feed sees next, and the end of it: an unquoted field that runs on keeps its first bytes.
  void begin_chunk(const char* p) {
    chunk_ = p;
    quoted_in_chunk_ = false;
  }
  // A quoted field that runs on keeps its bytes from its opening quote, where that is at hand.
  void end_chunk(qint64 n) {
    if (!columns_) return;
    const bool quoted =
        quoted_field_ && (state_ == QUOTED || state_ == QUOTE_IN_QUOTED) && (quoted_in_chunk_ || quoted_carry_);
    if (!quoted && (state_ != UNQUOTED || quoted_field_)) return;
    const qint64 room = ColumnValues::KEPT_TEXT + (quoted ? 2 : 0) - carry_.size();
    // A long value keeps its first bytes, the text kept of it.
    if (n - field_begin_ > room) carry_long_ = true;
    carry_.append(chunk_ + field_begin_, std::min(n - field_begin_, std::max<qint64>(room + 1, 0)));
    quoted_carry_ = quoted;
    field_begin_ = 0;
  }
  bool too_wide() const { return too_wide_; }
  // The records of one width in a row are counted here and added to the scan's map when another width comes, or
  // at the end.
  void flush_records() {
    if (run_records_ > 0) scan_.records_by_fields[run_fields_] += run_records_;
    run_records_ = 0;
  }

  bool in_quotes() const { return state_ == QUOTED; }
  // The values of the record begun before this part are counted too: the quoted one it begins inside as column
  // `column`, the record beginning at `line`.
  void count_first_record(qint64 column, qint64 line) {
    first_counted_ = first_open_;
    first_column_ = column;
    record_line_ = line;
    quoted_field_ = true;
  }
  // Whether every field of the part was counted.
  bool counted_every_field() const { return (!began_in_quotes_ || first_counted_) && !too_wide_; }
  qint64 open_line() const { return record_line_; }
  // The fields of the record a part began inside (0: it did not end in the part), and of the record still open.
  qint64 first_fields() const { return first_fields_; }
  bool first_open() const { return first_open_; }
  qint64 open_fields() const { return fields_; }
  qint64 line_ends() const { return line_ends_; }

 private:
  void count_record(qint64 fields) {
    if (fields != run_fields_) {
      flush_records();
      run_fields_ = fields;
    }
    ++run_records_;
  }

  // The field that ends at `i` of the chunk, counted by the kind of its value.
  void end_field(qint64 i) {
    const qint64 k = fields_ - 1 + (first_open_ ? first_column_ : 0);
    if (k >= QuoteScan::MAX_COLUMNS) {
      too_wide_ = true;
      return;
    }
    if (columns_->size() <= static_cast<size_t>(k)) columns_->resize(static_cast<size_t>(k) + 1);
    ColumnValues& column = (*columns_)[static_cast<size_t>(k)];
    if (column.counted_no_further()) {
      if (!carry_.isEmpty()) carry_.clear();
      carry_long_ = quoted_carry_ = false;
      return;
    }
    ColumnValues::Kind kind = ColumnValues::OTHER;
    ColumnValues::Detail detail;
    const char* value = nullptr;  // the value's bytes, where they are at hand
    qsizetype size = 0;
    if (quoted_field_) {
      kind = ColumnValues::OTHER;
      // The field's bytes from its opening quote to `i`, in this chunk or carried from the chunks before; none where
      // it began before this part.
      const char* field = nullptr;
      qint64 length = 0;
      if (quoted_carry_ && !carry_long_) {
        carry_.append(chunk_ + field_begin_, i - field_begin_);
        field = carry_.constData();
        length = carry_.size();
      } else if (quoted_in_chunk_) {
        field = chunk_ + field_begin_;
        length = i - field_begin_;
      }
      // A value cut by the part's start is read by the engine but counted by no kind: its start lies in the part
      // before, as a line end's does.
      if (!field && !quoted_carry_ && first_open_ && fields_ == 1) {
        if (!carry_.isEmpty()) carry_.clear();
        carry_long_ = false;
        return;
      }
      // The value between its quotes: of the kind its text is, as an unquoted one (a doubled quote inside is other
      // text).
      const qint64 n = length - 2;
      const bool closed = field && n >= 0 && field[length - 1] == quote_;
      const bool known = closed && n <= ColumnValues::KEPT_TEXT;
      if (known && n > 0) {
        value = field + 1;
        size = n;
        kind = value_kind(value, size, detail);
      } else if (closed && n > 0) {
        // A long value: other text, its bytes at hand for the text kept of it.
        value = field + 1;
        size = n;
      }
      if (column.quoted_lines.size() < ColumnValues::FIRST_LINES) {
        column.quoted_texts << (known ? QByteArray(field + 1, n) : QByteArray());
        column.quoted_lines << record_line_;
      }
    } else if (state_ == FIELD_START) {
      kind = ColumnValues::EMPTY;
    } else if (carry_long_ || !carry_.isEmpty()) {
      if (!carry_long_ && carry_.size() + i - field_begin_ <= ColumnValues::KEPT_TEXT) {
        carry_.append(chunk_ + field_begin_, i - field_begin_);
        value = carry_.constData();
        size = carry_.size();
        kind = value_kind(value, size, detail);
      }
    } else {
      value = chunk_ + field_begin_;
      size = i - field_begin_;
      kind = value_kind(value, size, detail);
    }
    column.add(kind, record_line_);
    if (detail.fraction) ++column.fractions;
    if (detail.inexact) ++column.inexact_wholes;
    if (detail.leading_zero && ++column.leading_zeros == 1) column.first_leading_zero = QByteArray(value, size);
    // A DECIMAL is of a marked form only as a whole number with dots between thousands: three digits after its point.
    if ((kind == ColumnValues::OTHER || (kind == ColumnValues::DECIMAL && detail.scale == 3)) && value && size > 0) {
      const MarkForm m = mark_form(value, size);
      column.comma_decimals += m.form == 1;
      column.dotted_commas += m.form == 1 && m.groups > 0;
      column.exponent_wholes += m.form == 4;
      if (m.form == 2 || m.form == 3) {
        ++column.dotted_wholes;
        if (column.first_dotted_any.isEmpty()) column.first_dotted_any = QByteArray(value, size);
        if (column.first_dotted.isEmpty() && std::memcmp(value + size - 4, ".000", 4) != 0)
          column.first_dotted = QByteArray(value, size);
      }
      column.multi_dotted += m.form == 3;
      column.long_marked += m.form > 0 && m.significant > 15;
      if (m.form > 0 && (m.padded || m.form >= 5)) count_padded(column, m);
      if (m.form == 1) count_comma_digits(column, m, value, size);
      if ((m.form == 0 || m.form == 4) && kind == ColumnValues::OTHER && ColumnValues::long_number(value, size))
        column.long_numbers.add(NumberText::of(std::string_view(value, static_cast<size_t>(size))));
      if (m.form == 0 && column.unmarked_lines.size() < ColumnValues::FIRST_LINES) keep_unmarked(column, value, size);
    } else if (kind != ColumnValues::EMPTY && kind != ColumnValues::INTEGER && kind != ColumnValues::LONG_INTEGER &&
               kind != ColumnValues::MISSING_WORD && column.unmarked_lines.size() < ColumnValues::FIRST_LINES) {
      keep_unmarked(column, value, size);
    }
    column.forms |= detail.form;
    column.far_times += detail.far;
    column.whole_digits = std::max(column.whole_digits, detail.whole_digits);
    column.scale = std::max(column.scale, detail.scale);
    if (kind == ColumnValues::OTHER || kind == ColumnValues::MISSING_WORD) {
      // A long value the chunks cut: its first bytes, carried.
      if (!value && carry_long_ && carry_.size() > ColumnValues::KEPT_TEXT + (quoted_carry_ ? 1 : 0))
        keep_text(column, kind, carry_.constData() + (quoted_carry_ ? 1 : 0), carry_.size() - (quoted_carry_ ? 1 : 0));
      else
        keep_text(column, kind, value, size);
    }
    if (!carry_.isEmpty() || carry_long_) {
      carry_.clear();
      carry_long_ = false;
    }
    quoted_carry_ = false;
  }

  // Numbers with blanks around them, and infinities: apart from the per-field path, as few values are so written.
  static void count_padded(ColumnValues& column, const MarkForm& m) {
    column.padded_marked += m.padded;
    column.padded_dotted += m.padded && m.form == 2;
    column.padded_wholes += m.form == 6;
    column.infinities += m.form == 5;
  }

  // A decimal comma's digits, and the text of one of more than a float may keep.
  static void count_comma_digits(ColumnValues& column, const MarkForm& m, const char* value, qsizetype size) {
    column.comma_whole_digits = std::max(column.comma_whole_digits, m.whole_digits);
    column.comma_scale = std::max(column.comma_scale, m.scale);
    if (m.significant > 15 && column.long_marked_texts.size() < ColumnValues::FIRST_LINES)
      column.long_marked_texts << QByteArray(value, size);
  }

  // A value of no marked form: its line, and its text where at hand.
  void keep_unmarked(ColumnValues& column, const char* value, qsizetype size) const {
    column.unmarked_lines << record_line_;
    column.unmarked_texts << (value && size <= ColumnValues::KEPT_TEXT ? QByteArray(value, size) : QByteArray());
  }

  // The text of an odd value among the first kept, and a missing value's spelling.
  static void keep_text(ColumnValues& column, ColumnValues::Kind kind, const char* value, qsizetype size) {
    const bool known = value && size <= ColumnValues::KEPT_TEXT;
    if (column.count[kind] <= ColumnValues::FIRST_LINES)
      column.first_texts[kind] << (known ? QByteArray(value, size) : long_text(value, size));
    if (kind == ColumnValues::MISSING_WORD && column.missing_words.size() < ColumnValues::FIRST_LINES) {
      const QByteArray word(value, size);
      if (!column.missing_words.contains(word)) column.missing_words << word;
    }
  }

  // A long value's first bytes where one is no number's (it is text whatever follows); else, or not at hand, empty.
  static QByteArray long_text(const char* value, qsizetype size) {
    if (!value || size <= ColumnValues::KEPT_TEXT) return {};
    const bool number_bytes =
        std::string_view(value, ColumnValues::KEPT_TEXT).find_first_not_of("0123456789+-.,eE \t") ==
        std::string_view::npos;
    return number_bytes ? QByteArray() : QByteArray(value, ColumnValues::KEPT_TEXT);
  }

  enum State : unsigned char { FIELD_START, UNQUOTED, QUOTED, QUOTE_IN_QUOTED, AFTER_CLOSE, COMMENT };
  const char delim_, quote_;
  char comment_ = 0;
  QuoteScan& scan_;
  const QByteArray line_;  // a line whose copies are looked for (none: none)
  State state_;
  qsizetype match_ = -1;                    // the bytes of line_ the record matches so far (-1: it differs)
  qint64 line_ends_ = 0, record_line_ = 1;  // record_line_: the 1-based line the record begins at
  qint64 fields_ = 1;
  bool has_text_ = false;
  bool first_open_ = false;
  const bool began_in_quotes_;
  bool first_counted_ = false;  // the values of the record begun before the part are counted
  qint64 first_column_ = 0;     // as columns from this one on
  qint64 first_fields_ = 0;
  std::vector<ColumnValues>* columns_ = nullptr;
  const char* chunk_ = nullptr;
  qint64 field_begin_ = 0;        // where the unquoted field began in the chunk
  bool quoted_field_ = false;     // the field began with a quote
  bool quoted_in_chunk_ = false;  // and began in the chunk, at field_begin_
  QByteArray carry_;              // a field's bytes in the chunks before (a quoted one's from its quote)
  bool quoted_carry_ = false;     // carry_ holds a quoted field's
  bool carry_long_ = false;       // more of them than a text kept holds
  bool too_wide_ = false;
  qint64 run_fields_ = 0, run_records_ = 0;  // records of run_fields_ fields not yet in the scan's map
};

// Feeds the rule a chunk's bytes that it must see, 64 bytes at a time: the bytes between the marks only add text to
// a field (or to a quoted one), and are fed one by one only where the rule needs each byte.
void feed_chunk(QuoteRule& rule, const char* p, qint64 n, char delim, char quote) {
  for (qint64 block = 0; block < n; block += 64) {
    const qint64 end = std::min<qint64>(block + 64, n);
    const quint64 marks = marks_of(p + block, end - block, delim, quote);
    for (qint64 i = block; i < end;) {
      if (!rule.skips_plain_bytes()) {
        rule.feed(p[i], i);
        ++i;
        continue;
      }
      const qint64 j = i - block;
      if (!(marks >> j & 1)) rule.begin_unquoted(i);
      const quint64 ahead = marks & (~quint64(0) << j);
      if (!ahead) break;
      i = block + std::countr_zero(ahead);
      if (p[i] == delim && rule.outside_quotes())
        rule.end_unquoted_field(i);
      else
        rule.feed(p[i], i);
      ++i;
    }
  }
}

// One part of a file, [begin, end), scanned from its start outside quotes or inside a quoted field.
struct PartScan {
  QuoteScan scan;
  bool ends_in_quotes = false;
  bool first_open = false;  // the record it began inside runs past its end
  qint64 first_fields = 0;  // that record's fields within the part, once it ended
  qint64 open_fields = 0;   // the fields of a record open at its end
  qint64 open_line = 0;     // and the line it begins at
  qint64 line_ends = 0;
};

// The end of a part's scan: `last`, the part ends the file, whose last record may have no line end.
void finish_part(QuoteRule& rule, PartScan& out, bool last) {
  out.line_ends = rule.line_ends();
  if (last && !rule.in_quotes()) rule.feed('\n');
  rule.flush_records();
  out.ends_in_quotes = rule.in_quotes();
  out.first_open = rule.first_open();
  out.first_fields = rule.first_fields();
  out.open_fields = rule.open_fields();
  out.open_line = rule.open_line();
  out.scan.read = true;
  out.scan.columns_whole = rule.counted_every_field();
}

// `first_column`, `first_line`: where a part begun inside a quoted field counts the values of the record it begins
// inside (see QuoteRule::count_first_record; none: not counted).
// `kinds`: the kinds of the values are counted (else the quoting alone: how the part ends).
PartScan scan_part(const QString& path, qint64 begin, qint64 end, char delim, char quote, bool in_quotes, bool last,
                   const QByteArray& line, qint64 first_column = -1, qint64 first_line = 0, bool kinds = true,
                   char comment = 0) {
  PartScan out;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly) || !f.seek(begin)) return out;
  QuoteRule rule(delim, quote, out.scan, in_quotes, line, kinds ? &out.scan.columns : nullptr);
  rule.comment_with(comment);
  if (in_quotes && first_column >= 0) rule.count_first_record(first_column, first_line);
  constexpr qint64 CHUNK = 512 << 10;  // stays in a core's cache between its read and the scan of it
  QByteArray buffer(CHUNK, Qt::Uninitialized);
  for (qint64 at = begin; at < end;) {
    const qint64 n = f.read(buffer.data(), std::min(CHUNK, end - at));
    if (n <= 0) break;
    at += n;
    const char* p = buffer.constData();
    rule.begin_chunk(p);
    feed_chunk(rule, p, n, delim, quote);
    rule.end_chunk(n);
  }
  finish_part(rule, out, last);
  return out;
}

// The first byte after the first line end at or after `from` (the file's size when none).
qint64 after_line_end(const QString& path, qint64 from, qint64 size) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly) || !f.seek(from)) return size;
  while (!f.atEnd()) {
    const QByteArray chunk = f.read(1 << 16);
    const qsizetype nl = chunk.indexOf('\n');
    if (nl >= 0) return from + nl + 1;
    from += chunk.size();
  }
  return size;
}

// Where a part had best begin at or after `at` (a line's start): the first of the next lines from which the quoting,
// read from outside quotes, meets no stray quote over a few kilobytes: most likely a record's start, so that the part
// is scanned once (a line that goes on a value of many lines meets its closing quote as a stray one). Else `at`.
qint64 likely_record_start(const QString& path, qint64 at, char delim, char quote) {
  constexpr qsizetype WINDOW = 64 << 10, READ_AHEAD = 8 << 10, LINES = 16;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly) || !f.seek(at)) return at;
  const QByteArray window = f.read(WINDOW);
  qsizetype line = 0;
  for (qsizetype tries = 0; tries < LINES && line < window.size(); ++tries) {
    QuoteScan scan;
    QuoteRule rule(delim, quote, scan);
    const qsizetype end = std::min(window.size(), line + READ_AHEAD);
    for (qsizetype i = line; i < end && scan.breaks == 0; ++i) rule.feed(window[i]);
    if (scan.breaks == 0) return at + line;
    const void* lf = memchr(window.constData() + line, '\n', static_cast<size_t>(window.size() - line));
    if (!lf) break;
    line = static_cast<const char*>(lf) - window.constData() + 1;
  }
  return at;
}

// Parts of at least this many bytes are scanned side by side, at most this many per thread: a file of 50 MB keeps
// every thread busy, and one of gigabytes is cut into no more parts than before.
constexpr qint64 PART_BYTES = 2LL << 20;
constexpr qint64 PARTS_PER_THREAD = 4;
// Each part holds its own counts of every column until the parts are joined: a file whose first line holds more
// separators than this takes one part per thread, so that the counts take no more memory than with one pass a thread.
constexpr qsizetype WIDE_FIRST_LINE = 256;

// The most separators of any of `delims` on the first line (its first megabyte).
qsizetype first_line_separators(const QString& path, const QByteArray& delims) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return 0;
  QByteArray head = f.read(1 << 20);
  if (const qsizetype nl = head.indexOf('\n'); nl >= 0) head.truncate(nl);
  qsizetype most = 0;
  for (const char d : delims) most = std::max(most, head.count(d));
  return most;
}

}  // namespace

QList<QuoteScan> scan_quoting(const QString& path, const QByteArray& delims, char quote, const QByteArray& line,
                              bool kinds, char comment) {
  return scan_quoting_in_parts(path, delims, quote, line, PART_BYTES, std::max(1U, std::thread::hardware_concurrency()),
                               kinds, comment);
}

QList<QuoteScan> scan_quoting_in_parts(const QString& path, const QByteArray& delims, char quote,
                                       const QByteArray& line, qint64 part_bytes, qint64 threads, bool kinds,
                                       char comment) {
  QList<QuoteScan> out(delims.size());
  const qint64 size = QFileInfo(path).size();
  if (!QFileInfo(path).isReadable()) return out;
  // Parts that begin after a line end: there a record either begins or goes on inside a quoted field. Each part is
  // scanned from outside quotes side by side; a part that in truth begins inside a quoted field is scanned again so.
  // More parts than threads, taken in turn as each thread is done: a thread slowed by others on a busy machine holds
  // up the scan by one small part, not by a share of the file.
  QList<qint64> starts{0};
  threads = std::max<qint64>(1, threads);
  const qint64 per_thread =
      size / std::max<qint64>(1, part_bytes) > threads && first_line_separators(path, delims) > WIDE_FIRST_LINE
          ? 1
          : PARTS_PER_THREAD;
  const qint64 parts = std::clamp<qint64>(size / std::max<qint64>(1, part_bytes), 1, per_thread * threads);
  for (qint64 k = 1; k < parts; ++k) {
    qint64 at = after_line_end(path, std::max(starts.last(), size * k / parts), size);
    if (at >= size) break;
    if (!delims.isEmpty()) at = std::min(likely_record_start(path, at, delims[0], quote), size);
    if (at >= size) break;
    if (at > starts.last()) starts << at;
  }
  starts << size;
  const qsizetype n = starts.size() - 1;
  // Runs task(k) for each of `count` parts side by side, each thread taking the next part when done with one.
  auto side_by_side = [threads](qsizetype count, const auto& task) {
    std::atomic<qsizetype> next{0};
    auto work = [&] {
      for (qsizetype k = next++; k < count; k = next++) task(k);
    };
    std::vector<std::thread> workers;
    for (qint64 t = 1; t < std::min<qint64>(threads, count); ++t) workers.emplace_back(work);
    work();
    for (std::thread& t : workers) t.join();
  };
  for (qsizetype d = 0; d < delims.size(); ++d) {
    const auto at = [](auto& v, qsizetype k) -> auto& { return v[static_cast<size_t>(k)]; };
    std::vector<PartScan> outside(static_cast<size_t>(n));
    side_by_side(n, [&](qsizetype k) {
      at(outside, k) =
          scan_part(path, starts[k], starts[k + 1], delims[d], quote, false, k + 1 == n, line, -1, 0, kinds, comment);
    });
    // The parts that in truth begin inside a quoted field (a record over lines cut at a part's start) are scanned
    // again so, side by side: how each part ends when begun inside quotes (by its quoting alone) tells first where
    // every part begins and with which record open.
    std::vector<PartScan> inside(static_cast<size_t>(n));
    std::vector<char> begins_inside(static_cast<size_t>(n), 0);
    {
      std::vector<PartScan> ends;
      std::vector<std::pair<qint64, qint64>> first(static_cast<size_t>(n));  // each one's first column and line
      qint64 carried = 0, lines_before = 0, open_line = 0;
      bool in_quotes = false;
      for (qsizetype k = 0; k < n; ++k) {
        const PartScan* part = &at(outside, k);
        const qint64 part_lines_before = lines_before;
        if (in_quotes) {
          if (ends.empty()) {
            ends.resize(static_cast<size_t>(n));
            side_by_side(n - k, [&](qsizetype j) {
              at(ends, k + j) = scan_part(path, starts[k + j], starts[k + j + 1], delims[d], quote, true,
                                          k + j + 1 == n, line, -1, 0, false, comment);
            });
          }
          at(begins_inside, k) = 1;
          at(first, k) = {carried - 1, open_line - lines_before};
          part = &at(ends, k);
          if (!part->scan.read) return QList<QuoteScan>(delims.size());
        }
        lines_before += at(outside, k).line_ends;
        if (in_quotes && part->first_open) {
          carried += part->open_fields - 1;
          in_quotes = part->ends_in_quotes;
          continue;
        }
        in_quotes = part->ends_in_quotes;
        carried = part->open_fields;
        open_line = part_lines_before + part->open_line;
      }
      QList<qsizetype> again;
      for (qsizetype k = 0; k < n; ++k)
        if (at(begins_inside, k)) again << k;
      side_by_side(again.size(), [&](qsizetype j) {
        const qsizetype k = again[j];
        at(inside, k) = scan_part(path, starts[k], starts[k + 1], delims[d], quote, true, k + 1 == n, line,
                                  at(first, k).first, at(first, k).second, kinds, comment);
      });
    }
    QuoteScan& total = out[d];
    total.columns_whole = true;
    qint64 carried = 0;  // the fields of a record open at the end of the part before
    qint64 lines_before = 0;
    qint64 open_line = 0;  // the line the record open at the end of the part before begins at
    bool in_quotes = false;
    for (qsizetype k = 0; k < n; ++k) {
      // A part begun inside a quoted field counts the record it begins inside from that field on.
      PartScan part = in_quotes != static_cast<bool>(at(begins_inside, k))
                          ? scan_part(path, starts[k], starts[k + 1], delims[d], quote, in_quotes, k + 1 == n, line,
                                      carried - 1, open_line - lines_before, kinds, comment)
                      : in_quotes ? std::move(at(inside, k))
                                  : std::move(at(outside, k));
      const qint64 part_lines_before = lines_before;
      if (!part.scan.read) return QList<QuoteScan>(delims.size());
      total.breaks += part.scan.breaks;
      total.quotes += part.scan.quotes;
      total.quoted_fields += part.scan.quoted_fields;
      total.quoted_line_ends += part.scan.quoted_line_ends;
      for (auto it = part.scan.records_by_fields.cbegin(); it != part.scan.records_by_fields.cend(); ++it)
        total.records_by_fields[it.key()] += it.value();
      for (const qint64 l : part.scan.lines_like) total.lines_like << lines_before + l;
      if (!part.scan.columns_whole) total.columns_whole = false;
      if (total.columns.size() < part.scan.columns.size()) total.columns.resize(part.scan.columns.size());
      for (size_t c = 0; c < part.scan.columns.size(); ++c)
        total.columns[c].add_part(part.scan.columns[c], lines_before);
      lines_before += part.line_ends;
      total.line_ends += part.line_ends;
      if (in_quotes) {
        if (part.first_open) {
          carried += part.open_fields - 1;
          in_quotes = part.ends_in_quotes;
          continue;
        }
        ++total.records_by_fields[carried + part.first_fields - 1];
      }
      in_quotes = part.ends_in_quotes;
      carried = part.open_fields;
      open_line = part_lines_before + part.open_line;
    }
    if (in_quotes) total.open_at_end = true;
    total.read = true;
  }
  return out;
}

QuoteScan scan_quoting(const QString& path, char delim, char quote, const QByteArray& line, char comment) {
  return scan_quoting(path, QByteArray(1, delim), quote, line, true, comment).value(0);
}

QuoteScan scan_text(const QByteArray& text, char delim, char quote, const QByteArray& line, bool every_byte,
                    qint64 chunk) {
  PartScan out;
  QuoteRule rule(delim, quote, out.scan, false, line, &out.scan.columns);
  for (qint64 at = 0; at < text.size(); at += chunk) {
    const char* p = text.constData() + at;
    const qint64 n = std::min<qint64>(chunk, text.size() - at);
    rule.begin_chunk(p);
    if (every_byte)
      for (qint64 i = 0; i < n; ++i) rule.feed(p[i], i);
    else
      feed_chunk(rule, p, n, delim, quote);
    rule.end_chunk(n);
  }
  finish_part(rule, out, true);
  out.scan.line_ends = out.line_ends;
  out.scan.open_at_end = out.ends_in_quotes;
  return out.scan;
}

QList<QByteArray> records_of(const QByteArray& text, char delim, char quote, int max, bool whole) {
  QList<QByteArray> out;
  QuoteScan scan;
  QuoteRule rule(delim, quote, scan);
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size() && out.size() < max; ++i) {
    if (!rule.feed(text[i]) || text[i] != '\n') continue;
    QByteArray record = text.mid(start, i - start);
    if (record.endsWith('\r')) record.chop(1);
    out << record;
    start = i + 1;
  }
  if (whole && start < text.size() && out.size() < max) out << text.mid(start);
  return out;
}

}  // namespace tavrixcore::engine
