#include "tavrixcore/engine/csv_first_lines.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

#include "tavrixcore/util/number_text.h"

namespace tavrixcore::engine {

namespace {

using K = ColumnValues;

constexpr unsigned bit(K::Kind k) { return 1U << k; }
constexpr unsigned NUMBER_KINDS = bit(K::INTEGER) | bit(K::LONG_INTEGER) | bit(K::DECIMAL);
constexpr unsigned TIME_KINDS = bit(K::DATE) | bit(K::TIMESTAMP) | bit(K::TIME);
constexpr unsigned ISO_DATE = K::DASH | K::YEAR_FIRST;
constexpr unsigned BETWEEN = K::T_BETWEEN | K::BLANK_BETWEEN | K::SECOND_FRACTION | K::NO_SECONDS;

// The lines of the sniffer's sample (the header among them), give or take MARGIN: a column's type must be the same
// at either end.
constexpr qint64 MARGIN = 64;
constexpr qint64 MAX_HEAD_BYTES = qint64(64) << 20;

// Whether `v` may read as a value of `type` (any type but text where empty) for the engine although it begins with
// a letter: words for true and false, infinity, not-a-number and the days the engine names.
bool word_of_a_type(const QByteArray& v, const QString& type) {
  const QByteArray w = v.trimmed().toLower();
  static const QSet<QByteArray> true_false{"true", "false", "t", "f", "y", "n", "yes", "no", "on", "off"};
  static const QSet<QByteArray> others{"nan", "inf",      "infinity",  "epoch",    "today",
                                       "now", "tomorrow", "yesterday", "allballs", "null"};
  return others.contains(w) || ((type.isEmpty() || type == QLatin1String("BOOLEAN")) && true_false.contains(w));
}

// The text of `v` as the engine reads it: Latin-1 or UTF-8.
QString decoded(const QByteArray& v, bool latin1) { return latin1 ? QString::fromLatin1(v) : QString::fromUtf8(v); }

// A value no type of the engine reads (`type` empty), or no value of `type`: it begins with a letter and is no word
// of a type (the engine's numbers, dates and times begin with a digit, a sign or a point).
bool engine_text(const QByteArray& v, const QString& type = {}, bool latin1 = false) {
  if (v.isEmpty()) return false;
  const char c = v[0];
  // A letter beyond ASCII (no blank the engine trims).
  if (static_cast<unsigned char>(c) >= 0x80) {
    const QString first = decoded(v.left(latin1 ? 1 : 4), latin1);
    return !first.isEmpty() && first.at(0).isLetter();
  }
  if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  if ((c == 'T' || c == 't') && v.size() > 1 && v[1] >= '0' && v[1] <= '9') return false;
  return !word_of_a_type(v, type);
}

// A number written with a leading zero ("007", "00.5"), signed or not.
bool leading_zero(const QByteArray& v) {
  const qsizetype i = v.startsWith('-') ? 1 : 0;
  return v.size() > i + 1 && v[i] == '0' && v[i + 1] >= '0' && v[i + 1] <= '9';
}

// Digits parted by commas, with a sign and one point at most ("1,234", "-2,5", "1,234.5"): no type of the engine reads
// them.
bool comma_digits(const QByteArray& v) {
  const qsizetype from = v.startsWith('-') || v.startsWith('+') ? 1 : 0;
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (v.size() < from + 3 || !digit(v[from]) || !digit(v.back()) || !v.contains(',') || v.count('.') > 1) return false;
  return std::all_of(v.begin() + from, v.end(), [&](char c) { return digit(c) || c == ',' || c == '.'; });
}

// A number of many digits the sniffer reads as a double: a float with an exponent or of many digits ("3.5e-05"), or a
// whole number beyond 64 bits, of digits alone after a minus and no leading zero.
bool long_double(const QByteArray& v) {
  if (!K::long_number(v.constData(), v.size())) return false;
  const NumberText::Kind kind = NumberText::of(std::string_view(v.constData(), static_cast<size_t>(v.size()))).kind;
  if (kind == NumberText::Kind::FLOAT) return true;
  const qsizetype from = v.startsWith('-') ? 1 : 0;
  return (kind == NumberText::Kind::WIDE_WHOLE || kind == NumberText::Kind::LONG) && !leading_zero(v) &&
         std::all_of(v.begin() + from, v.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A whole number with two or more dots between thousands ("1.234.567"): no number, and no date, whose middle part of
// three digits no day or month reads.
bool dotted_thousands(const QByteArray& v) {
  const qsizetype from = v.startsWith('-') ? 1 : 0;
  const qsizetype first = v.indexOf('.', from);
  if (first <= from || first - from > 3 || v.count('.') < 2 || (v.size() - first) % 4 != 0) return false;
  for (qsizetype i = from; i < v.size(); ++i) {
    const bool dot = i >= first && (i - first) % 4 == 0;
    if (dot ? v[i] != '.' : (v[i] < '0' || v[i] > '9')) return false;
  }
  return true;
}

// A field of blanks or tabs alone, which no type of the sniffer's reads.
bool blanks_alone(const QByteArray& v) {
  return !v.isEmpty() && std::all_of(v.begin(), v.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// The kind the sniffer reads a value of no kind of the scan's (or a word for a missing value) as, where it leaves no
// doubt: a whole number between blanks or tabs, a decimal after them, t, f, yes or no in any case for true and false,
// and not-a-number for a decimal. OTHER where in doubt.
K::Kind engine_kind_in_doubt(const QByteArray& v) {
  static const QSet<QByteArray> words{"t", "f", "yes", "no"};
  if (v.size() <= 3 && words.contains(v.toLower())) return K::TRUE_FALSE;
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  qsizetype from = 0, to = v.size();
  while (from < to && blank(v[from])) ++from;
  while (to > from && blank(v[to - 1])) --to;
  if (to - from <= 4) {
    const QByteArray w = v.mid(from, to - from).toLower();
    if (w == "nan" || w == "-nan") return K::DECIMAL;
  }
  if ((from == 0 && to == v.size()) || from == to) return K::OTHER;
  const QByteArray t = v.mid(from, to - from);
  if (leading_zero(t) || t.startsWith('+')) return K::OTHER;
  K::Detail detail;
  const K::Kind k = K::kind_of(t.constData(), t.size(), detail);
  // A decimal before a blank is text to the sniffer.
  return k == K::INTEGER || (k == K::DECIMAL && to == v.size()) ? k : K::OTHER;
}

// What the values of one column seen so far tell of its type.
struct Seen {
  bool latin1 = false;         // the engine reads the text as Latin-1
  bool comma_numbers = false;  // a number with a decimal comma is text to the engine (a semicolon file)
  unsigned kinds = 0;
  unsigned forms = 0;
  bool text = false;       // a value no type reads
  bool comma = false;      // a number of commas, of dots between thousands or with a plus: text to the engine
  bool unsure = false;     // a value the sniffer may read one way or another
  bool missing = false;    // a word for a missing value no type reads ("NA", "-"): text to the sniffer
  bool blank = false;      // a field of blanks alone: text to the sniffer, though no text to the number rule
  bool dump_null = false;  // a dump's "\N", which the dialect reads from the first lines themselves
  bool zoned = false;      // a value in doubt of a clock's colon: a time or a timestamp with a zone to the sniffer
  qint64 times = 0;        // dates, timestamps and times
  qint64 odd = 0;          // values in doubt and values no type reads

  void add(const QByteArray& v) {
    if (blanks_alone(v)) {
      blank = true;
      return;
    }
    K::Detail detail;
    const K::Kind k = K::kind_of(v.constData(), v.size(), detail);
    switch (k) {
      case K::INTEGER:
      case K::LONG_INTEGER:
      case K::DECIMAL:
        // A leading plus or an unsigned leading zero ("007", "00.5") makes the number text to the sniffer, as digits
        // parted by commas do; after a minus ("-007") it is a number still.
        if (v.startsWith('+') || (v[0] == '0' && leading_zero(v))) {
          comma = true;
          return;
        }
        break;
      case K::DATE:
      case K::TIMESTAMP:
      case K::TIME:
        forms |= detail.form;
        ++times;
        break;
      case K::OTHER:
        if (long_double(v)) {
          kinds |= bit(K::DECIMAL);
          return;
        }
        if (comma_numbers && v.contains(',') &&
            NumberText::of(std::string_view(v.constData(), static_cast<size_t>(v.size())), ',').is_number()) {
          comma = true;
          return;
        }
        if (comma_digits(v) || dotted_thousands(v)) {
          comma = true;
          return;
        }
        if (const K::Kind read_as = engine_kind_in_doubt(v); read_as != K::OTHER) {
          kinds |= bit(read_as);
          return;
        }
        if (!engine_text(v, {}, latin1) && v.contains(':')) zoned = true;
        (engine_text(v, {}, latin1) ? text : unsure) = true;
        ++odd;
        return;
      case K::MISSING_WORD:
        if (const K::Kind read_as = engine_kind_in_doubt(v); read_as != K::OTHER) {
          kinds |= bit(read_as);
          return;
        }
        // A word the sniffer may read as a value of a type ("null").
        (word_of_a_type(v, QString()) ? unsure : missing) = true;
        return;
      case K::DUMP_NULL:
        dump_null = true;
        return;
      default:
        break;
    }
    kinds |= bit(k);
  }

  // The sniffer's type of the column, where the values leave no doubt.
  std::optional<QString> type() const {
    if (dump_null) return std::nullopt;
    // A value no type reads leaves the sniffer only text, whatever the values in doubt beside it.
    if (unsure && !((text || missing || comma || blank) && (kinds & TIME_KINDS) == 0)) return std::nullopt;
    // A word for a missing value makes a column text, but for dates and times, which the sniffer may keep beside it.
    if (missing) return (kinds & TIME_KINDS) ? std::nullopt : std::optional<QString>(QStringLiteral("VARCHAR"));
    // Dates beside text: whether the sniffer keeps a date format for them is its own choice.
    if (text || comma || blank)
      return (kinds & TIME_KINDS) ? std::nullopt : std::optional<QString>(QStringLiteral("VARCHAR"));
    const unsigned k = kinds & ~bit(K::EMPTY);
    if (k == 0) return QStringLiteral("VARCHAR");
    if ((k & ~(bit(K::INTEGER) | bit(K::LONG_INTEGER))) == 0) return QStringLiteral("BIGINT");
    if ((k & ~NUMBER_KINDS) == 0) return QStringLiteral("DOUBLE");
    if (k == bit(K::TRUE_FALSE)) return QStringLiteral("BOOLEAN");
    if (k == bit(K::DATE) && forms == ISO_DATE) return QStringLiteral("DATE");
    if (k == bit(K::TIMESTAMP) && (forms & ~BETWEEN) == ISO_DATE) return QStringLiteral("TIMESTAMP");
    if (k == bit(K::TIME) && (forms & ~(K::SECOND_FRACTION | K::NO_SECONDS)) == 0) return QStringLiteral("TIME");
    return std::nullopt;
  }

  // Dates, timestamps or times alone whose type and format the sniffer chooses itself (day and month in either order,
  // several formats, dates beside dates and times): read as text, the whole file's counts give each its format.
  bool open_times() const {
    return times > 0 && !text && !missing && !comma && !blank && !unsure && !type() &&
           (kinds & ~(TIME_KINDS | bit(K::EMPTY))) == 0;
  }

  // Whether the sniffer's type is left open by the values themselves: values in doubt, or text or words for a missing
  // value beside dates and times. Read as text, the whole file's scan settles the column.
  bool in_doubt() const {
    if (dump_null || zoned) return false;
    if (open_times()) return true;
    // Dates no more than the odd values beside them: the scan reads a text column, where the sniffer's type of the
    // few rows is what names the odd values.
    if (times > 0 && times <= odd) return false;
    if (unsure && !((text || missing || comma || blank) && (kinds & TIME_KINDS) == 0)) return true;
    return (text || missing || comma || blank) && (kinds & TIME_KINDS) != 0;
  }
};

// The fields of a line that follows the quoting rule, unquoted; none where it breaks the rule.
// `escape`: a mark other than the quote after which, inside quotes, the quote or the mark itself is the value's text
// (none: '\0'); a doubled quote, or the mark before any other byte, is left to the sniffer.
// `spaced`: the separator is `delim` and one space after it (", "); a value beginning with a space, or `delim` with
// no space after it outside quotes, leaves a doubt.
std::optional<QList<QByteArray>> fields_of(const QByteArray& line, char delim, char quote, char escape = '\0',
                                           bool spaced = false) {
  QList<QByteArray> out;
  const char* p = line.constData();
  const qsizetype n = line.size();
  qsizetype i = 0;
  while (true) {
    QByteArray field;
    if (quote != '\0' && i < n && p[i] == quote) {
      ++i;
      while (true) {
        if (i >= n) return std::nullopt;
        if (escape != '\0' && p[i] == escape) {
          if (i + 1 >= n || (p[i + 1] != quote && p[i + 1] != escape)) return std::nullopt;
          field += p[i + 1];
          i += 2;
          continue;
        }
        if (p[i] == quote) {
          if (escape == '\0' && i + 1 < n && p[i + 1] == quote) {
            field += quote;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += p[i++];
      }
      if (i < n && p[i] != delim) return std::nullopt;
    } else {
      const void* end = std::memchr(p + i, delim, static_cast<size_t>(n - i));
      const qsizetype e = end ? static_cast<const char*>(end) - p : n;
      field = QByteArray(p + i, e - i);
      if (quote != '\0' && field.contains(quote)) return std::nullopt;
      i = e;
    }
    if (spaced && field.startsWith(' ')) return std::nullopt;
    out << field;
    if (i >= n) return out;
    ++i;  // the separator
    if (spaced && (i >= n || p[i] != ' ')) return std::nullopt;
    if (spaced) ++i;
  }
}

// The first `records` records of a file (fewer at its end or past MAX_HEAD_BYTES), a line end inside a value quoted
// with `quote` ('\0': none) within its record, or after `escape` inside a quoted value; `whole`: the file ends among
// them.
QByteArray head_of(const QString& path, qint64 records, char quote, bool& whole, char escape = '\0') {
  QFile f(path);
  whole = false;
  if (!f.open(QIODevice::ReadOnly)) return {};
  QByteArray head;
  qint64 ends = 0;
  bool inside = false;   // after an odd number of quotes: inside a quoted value, where a record goes on
  bool escaped = false;  // after the escape inside a quoted value: the next byte is text
  while (head.size() < MAX_HEAD_BYTES) {
    const QByteArray chunk = f.read(1 << 20);
    if (chunk.isEmpty()) {
      whole = true;
      return head;
    }
    const qsizetype from = head.size();
    head += chunk;
    for (qsizetype i = from; i < head.size(); ++i) {
      if (escaped) {
        escaped = false;
        continue;
      }
      if (inside && escape != '\0' && head[i] == escape)
        escaped = true;
      else if (quote != '\0' && head[i] == quote)
        inside = !inside;
      if (head[i] != '\n' || inside || ++ends < records) continue;
      whole = i + 1 == head.size() && f.atEnd();
      head.truncate(i + 1);
      return head;
    }
  }
  return {};
}

// The blank lines that end `tail` after its last record's line end (see blank_lines_at_end), and the bytes of one's
// line end.
std::pair<qint64, qsizetype> blank_end_of(const QByteArray& tail) {
  const QByteArray end = tail.endsWith("\r\n") ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
  qsizetype n = tail.size();
  qint64 ends = 0;
  while (n >= end.size() && QByteArrayView(tail).sliced(n - end.size(), end.size()) == end) {
    n -= end.size();
    ++ends;
  }
  // Nothing but line ends, or an LF run after a CR ("\r\n\n"): the engine's to weigh.
  if (n == 0 || (end.size() == 1 && tail[n - 1] == '\r')) return {0, end.size()};
  return {std::max<qint64>(ends - 1, 0), end.size()};
}

}  // namespace

qint64 blank_lines_at_end(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return 0;
  // A few kilobytes hold any run of blank lines worth sparing the sniffer for; a longer one is none.
  constexpr qint64 TAIL_BYTES = 4096;
  if (!f.seek(std::max<qint64>(f.size() - TAIL_BYTES, 0))) return 0;
  const QByteArray tail = f.read(TAIL_BYTES);
  const auto [blank, end] = blank_end_of(tail);
  return blank * end + end < tail.size() ? blank : 0;
}

QList<QByteArray> records_of_quoted_text(const QByteArray& text, char quote, int max, bool whole) {
  QList<QByteArray> out;
  const char* p = text.constData();
  const qsizetype n = text.size();
  qsizetype start = 0, from = 0;
  bool inside = false;
  while (out.size() < max) {
    const void* lf = std::memchr(p + from, '\n', static_cast<size_t>(n - from));
    if (!lf) break;
    const qsizetype at = static_cast<const char*>(lf) - p;
    // A quote opens, a doubled one is text, the next closes: an odd count so far leaves the line end inside a value.
    inside ^= (std::count(p + from, p + at, quote) % 2) != 0;
    from = at + 1;
    if (inside) continue;
    const qsizetype end = at > start && p[at - 1] == '\r' ? at - 1 : at;
    out << QByteArray(p + start, end - start);
    start = from;
  }
  if (whole && start < n && out.size() < max) out << text.mid(start);
  return out;
}

std::optional<CsvSniff> sniff_of_first_lines(const QString& path, char delim, char quote, QList<bool>* no_numbers,
                                             bool latin1, qint64 skip, bool blanks, bool with_header, char comment,
                                             bool doubts_as_text, const QByteArray& null_word, char escape,
                                             bool spaced) {
  if (escape == quote) escape = '\0';
  if (delim == '\0' || (comment != '\0' && (quote != '\0' || skip > 0 || comment == delim))) return std::nullopt;
  if (escape != '\0' && (quote == '\0' || escape == delim || null_word.contains(escape))) return std::nullopt;
  bool whole = false;
  QByteArray head = head_of(path, skip + SNIFF_ROWS + MARGIN, quote, whole, escape);
  // Under a spaced separator the sniffer names no escape in a file of no more lines than it samples where no quote is
  // doubled; a doubled one, or a longer file (whose escape it may name), is left to it.
  if (spaced && (!whole || head.contains("\"\"") ||
                 head.count('\n') + (head.isEmpty() || head.endsWith('\n') ? 0 : 1) > SNIFF_ROWS))
    return std::nullopt;
  // The engine reads past a UTF-8 byte order mark: the first name is the text after it. Read as Latin-1, the mark is
  // text of that name: left to the sniffer.
  if (head.startsWith("\xEF\xBB\xBF")) {
    if (latin1) return std::nullopt;
    head.remove(0, 3);
  }
  // Blank lines ending the file the sniffer reads past: the records above them are its sample.
  if (whole && !spaced) {
    const auto [blank, end] = blank_end_of(head);
    head.chop(blank * end);
  }
  if (head.isEmpty()) return std::nullopt;
  // The head ends at a line end or the file's end: a character is never cut.
  if (!latin1) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(head);
    if (utf8.hasError()) return std::nullopt;
  }
  CsvSniff s;
  s.delim = QString(QLatin1Char(delim)) + (spaced ? QStringLiteral(" ") : QString());
  s.quote = quote == '\0' ? QString() : QString(QLatin1Char(quote));
  s.escape = escape == '\0' ? s.quote : QString(QLatin1Char(escape));
  QList<Seen> sample, beyond;  // the records up to SNIFF_ROWS - MARGIN, and all
  QList<QByteArray> header;
  bool row_names = false;  // the header's first name is written "" (R's name for its column of row names)
  std::optional<bool> cr;
  qint64 line = 0, blank = 0, commented = 0;
  for (qsizetype start = 0; start < head.size();) {
    // The record's end: the first line end after an even number of quotes (every quote by the rule, or fields_of
    // refuses the record).
    qsizetype end = head.indexOf('\n', start);
    bool inner_line_end = false;
    if (escape != '\0') {
      // Under an escape the quotes are counted byte by byte: an escaped one neither opens nor closes a value.
      bool inside = false, escaped = false;
      for (end = start; end < head.size(); ++end) {
        const char c = head[end];
        if (escaped)
          escaped = false;
        else if (inside && c == escape)
          escaped = true;
        else if (c == quote)
          inside = !inside;
        else if (c == '\n' && !inside)
          break;
        else if (c == '\n')
          inner_line_end = true;
      }
      if (end >= head.size()) end = -1;
    } else if (quote != '\0') {
      bool inside = false;
      for (qsizetype from = start; end >= 0; end = head.indexOf('\n', from)) {
        inside ^= std::count(head.constData() + from, head.constData() + end, quote) % 2 != 0;
        if (!inside) break;
        inner_line_end = true;
        from = end + 1;
      }
    }
    const bool ended = end >= 0;
    if (!ended) {
      if (!whole) break;
      end = head.size();
    }
    QByteArray text = head.mid(start, end - start);
    start = end + 1;
    ++line;
    const bool has_cr = text.endsWith('\r');
    if (has_cr) text.chop(1);
    if (ended) {
      if (cr && *cr != has_cr) return std::nullopt;
      cr = has_cr;
    }
    if (const qsizetype mark = comment == '\0' ? -1 : text.indexOf(comment); mark >= 0) {
      // A comment line, passed over as the engine passes over it; blanks alone before the mark leave a doubt.
      if (mark == 0) {
        if (++commented > MARGIN / 4) return std::nullopt;
        continue;
      }
      text.truncate(mark);
      if (std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; })) return std::nullopt;
    }
    if (line <= skip) {
      if (inner_line_end || text.contains('\r') || (quote != '\0' && text.contains(quote))) return std::nullopt;
      continue;
    }
    if (blanks && text.isEmpty() && line > skip + commented + 1) {
      if (++blank > MARGIN / 4) return std::nullopt;
      continue;
    }
    // A blank line of one column below its header is an empty value to the sniffer.
    if (text.isEmpty() && s.names.size() == 1 && with_header && line > skip + commented + 1) {
      beyond[0].add({});
      if (line - skip - commented <= SNIFF_ROWS - MARGIN) sample[0].add({});
      continue;
    }
    // A line end inside a value is LF, as the records' own are.
    if (text.isEmpty() || text.contains('\r') || (inner_line_end && has_cr)) return std::nullopt;
    const std::optional<QList<QByteArray>> fields = fields_of(text, delim, quote, escape, spaced);
    if (!fields) return std::nullopt;
    if (line == skip + commented + 1 && !with_header) {
      // The sniffer's names of a file without a header: "column" and the column's number, padded to the digits of
      // the last one's ("column00" .. "column10").
      if (fields->size() < 2) return std::nullopt;
      const int digits = static_cast<int>(QString::number(fields->size() - 1).size());
      for (qsizetype c = 0; c < fields->size(); ++c)
        s.names << QStringLiteral("column%1").arg(c, digits, 10, QLatin1Char('0'));
      sample.resize(fields->size(), Seen{latin1, delim == ';'});
      beyond.resize(fields->size(), Seen{latin1, delim == ';'});
    } else if (line == skip + commented + 1) {
      row_names = quote != '\0' && text.startsWith(QByteArray(2, quote) + delim);
      for (QByteArray f : *fields) {
        // The sniffer drops the spaces around a name; one name, over a typed column, no type reads (below).
        while (f.startsWith(' ')) f.remove(0, 1);
        while (f.endsWith(' ')) f.chop(1);
        QString name = decoded(f, latin1);
        if (name.trimmed() != name) return std::nullopt;
        header << f;
        for (const char c : f)
          if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
        // An empty name is the sniffer's "column" and the column's index, of as many digits as the last index.
        if (name.isEmpty()) {
          const int digits = static_cast<int>(QString::number(fields->size() - 1).size());
          name = QStringLiteral("column") + QString::number(s.names.size()).rightJustified(digits, QLatin1Char('0'));
        }
        s.names << name;
      }
      // A name met before, in any case, the sniffer numbers: "_1" for its first repeat, "_2" for its second, and so on
      // until the name is new (the ones it makes among them).
      QHash<QString, int> repeats;
      for (QString& name : s.names) {
        while (repeats.contains(name.toLower())) name += QStringLiteral("_%1").arg(++repeats[name.toLower()]);
        repeats.insert(name.toLower(), 0);
      }
      // A semicolon file may write decimal commas, which the engine reads as text.
      sample.resize(fields->size(), Seen{latin1, delim == ';'});
      beyond.resize(fields->size(), Seen{latin1, delim == ';'});
      continue;
    }
    if (fields->size() != s.names.size()) return std::nullopt;
    for (qsizetype c = 0; c < fields->size(); ++c) {
      const QByteArray& v = !null_word.isEmpty() && fields->at(c) == null_word ? QByteArray() : fields->at(c);
      beyond[c].add(v);
      if (line - skip - commented <= SNIFF_ROWS - MARGIN) sample[c].add(v);
    }
  }
  if (line - commented < skip + 2 || !cr) return std::nullopt;
  bool typed = false, text_alone = true;
  for (qsizetype c = 0; c < s.names.size(); ++c) {
    std::optional<QString> t = sample[c].type();
    // A column in doubt as text, where the rows past the sample leave it in doubt or text: no typed column, nor
    // one of text alone for the header's weighing.
    const bool doubt = !t && doubts_as_text && sample[c].in_doubt() &&
                       (beyond[c].in_doubt() || beyond[c].type() == QLatin1String("VARCHAR"));
    if (doubt) t = QStringLiteral("VARCHAR");
    if (!t) return std::nullopt;
    // Values past the sample of another type, with the whole file's scan to settle them: the sample's type, as
    // for values past the lines read here.
    if (!doubt && t != beyond[c].type() && !doubts_as_text) return std::nullopt;
    s.types << *t;
    if (*t != QLatin1String("VARCHAR") || doubt) text_alone = false;
    if (*t != QLatin1String("VARCHAR") && (!with_header || engine_text(header[c], *t, latin1))) typed = true;
    // A name no date reads above dates the sniffer types: a typed column for the header's weighing.
    if (doubt && sample[c].open_times() && (!with_header || engine_text(header[c], QStringLiteral("DATE"), latin1)))
      typed = true;
    // A quoted empty first name above whole numbers is R's header over its row names, which a data line's missing
    // value would not be written as.
    if (c == 0 && row_names && *t == QLatin1String("BIGINT")) typed = true;
    if (*t == QLatin1String("DATE")) s.date_format = QStringLiteral("%Y-%m-%d");
  }
  // A name no type reads above a typed column makes the first line a header for the sniffer, and so does any first
  // line over columns of text alone; a first line that reads as the types below it it weighs itself. Told there is
  // no header, it weighs nothing.
  // Columns in doubt beside text alone, with the whole file's scan to settle them: a first line of names no type
  // reads is the header either way.
  const bool named = doubts_as_text && std::all_of(header.begin(), header.end(),
                                                   [&](const QByteArray& f) { return engine_text(f, {}, latin1); });
  if (!typed && !text_alone && with_header && !named) return std::nullopt;
  s.new_line = *cr ? QStringLiteral("\\r\\n") : QStringLiteral("\\n");
  if (no_numbers) {
    no_numbers->clear();
    for (qsizetype c = 0; c < s.names.size(); ++c)
      *no_numbers << (sample[c].text ||
                      (!beyond[c].text && !beyond[c].comma && (beyond[c].kinds & ~bit(K::EMPTY)) == 0));
  }
  s.header = with_header;
  s.skip = skip;
  if (comment != '\0') s.comment = QString(QLatin1Char(comment));
  if (spaced) s.escape.clear();
  return s;
}

std::optional<CsvSniff> sniff_of_apostrophe_lines(const QString& path, char delim, QList<bool>* no_numbers,
                                                  bool latin1) {
  // A sample of no apostrophe: every quote the sniffer tries parses alike, and it answers none.
  bool whole = false;
  const QByteArray head = head_of(path, SNIFF_ROWS + MARGIN, '\'', whole);
  if (!head.isEmpty() && !head.contains('\''))
    return sniff_of_first_lines(path, delim, '\0', no_numbers, latin1, 0, false, true, '\0', true);
  std::optional<CsvSniff> s = sniff_of_first_lines(path, delim, '\'', no_numbers, latin1, 0, false, true, '\0', true);
  if (!s) return std::nullopt;
  // The sample's records (the header among them), each of which follows the rule: the first that wraps a field in
  // apostrophes, and the first whose quoted value doubles one. Near the sample's end, either leaves a doubt.
  const char* p = head.constData();
  const qsizetype n = head.size();
  constexpr qint64 none = std::numeric_limits<qint64>::max();
  qint64 record = 1, wrapped = none, doubled = none;
  bool inside = false, field_start = true;
  for (qsizetype i = 0; i < n; ++i) {
    const char c = p[i];
    if (inside) {
      if (c != '\'') continue;
      if (i + 1 < n && p[i + 1] == '\'') {
        doubled = std::min(doubled, record);
        ++i;
        continue;
      }
      inside = field_start = false;
      continue;
    }
    if (c == '\'' && field_start) {
      wrapped = std::min(wrapped, record);
      inside = true;
      continue;
    }
    if (c == '\n') ++record;
    field_start = c == delim || c == '\n';
  }
  const auto sampled = [](qint64 r) { return r <= SNIFF_ROWS - MARGIN; };
  if (!sampled(wrapped) || (doubled != none && !sampled(doubled))) return std::nullopt;
  // Without a doubled apostrophe the sniffer's escape is its own: none in a file of fewer line ends than one vector
  // of rows it reads first (2,048), the apostrophe in a longer one.
  constexpr qint64 VECTOR_ROWS = 2048;
  const qint64 line_ends = std::count(head.begin(), head.end(), '\n');
  if (doubled == none && std::abs(line_ends - VECTOR_ROWS) < 4) return std::nullopt;
  if (doubled == none && line_ends < VECTOR_ROWS) s->escape.clear();
  return s;
}

namespace {

// The lines of a column's values of no kind of the scan's, and of its words for a missing value, that the sniffer reads
// as none of `kinds`: the header's name, text. Floats the number rule takes ("3.5e-05", a double's 17 digits) and whole
// numbers beyond 64 bits are doubles to it where `floats` (all of them, when the column holds no other long number);
// nothing when the other values are not all among the ones the scan kept.
std::optional<QList<qint64>> lines_of_others(const ColumnValues& v, unsigned kinds, bool floats) {
  const qint64 longs = v.long_numbers.values();
  const qint64 doubles = v.long_numbers.count(NumberText::Kind::FLOAT) +
                         v.long_numbers.count(NumberText::Kind::WIDE_WHOLE) +
                         v.long_numbers.count(NumberText::Kind::LONG);
  const qint64 read = floats && doubles == longs ? longs : 0;
  QList<qint64> lines;
  for (const K::Kind k : {K::OTHER, K::MISSING_WORD}) {
    qint64 kept = 0;
    const QList<QByteArray>& texts = v.first_texts[k];
    for (qsizetype j = 0; j < texts.size(); ++j) {
      if (k == K::OTHER && read > 0 && ColumnValues::long_number(texts[j].constData(), texts[j].size())) continue;
      ++kept;
      if ((kinds & bit(engine_kind_in_doubt(texts[j]))) == 0) lines << v.first_lines[k].value(j, -1);
    }
    if (v.count[k] - (k == K::OTHER ? read : 0) != kept) return std::nullopt;
  }
  return lines;
}

// Whether the dates and times of a column are of one form over the whole file: one separator, the year at one end,
// day and month in an order every date reads in, one mark between a date and its time.
bool times_of_one_form(const ColumnValues& v) {
  const unsigned f = v.forms;
  if (v.count[K::DATE] + v.count[K::TIMESTAMP] == 0) return true;
  const int seps = !!(f & K::DASH) + !!(f & K::SLASH) + !!(f & K::DOT);
  return seps == 1 && !((f & K::YEAR_FIRST) && (f & K::YEAR_LAST)) &&
         !((f & K::NOT_DAY_FIRST) && (f & K::NOT_MONTH_FIRST)) && !((f & K::T_BETWEEN) && (f & K::BLANK_BETWEEN));
}

}  // namespace

bool scan_keeps_first_lines(const QuoteScan& scan, const CsvSniff& s, qint64 blank_end) {
  // Quote marks that stand only inside fields (`12" pipe`) are text, as the scan counted them.
  const bool quotes_as_text = scan.read && scan.quoted_fields == 0 && !scan.open_at_end;
  if (!(scan.follows_quoting() || quotes_as_text) || !scan.columns_whole || scan.records_by_fields.size() != 1 ||
      scan.records_by_fields.firstKey() != s.names.size() || scan.columns.size() < static_cast<size_t>(s.names.size()))
    return false;
  if (s.quote.isEmpty() && scan.quoted_fields > 0) return false;
  // No blank line but those ending the file: every line end a record's but those inside quoted values.
  const qint64 records = scan.records_by_fields.first() + scan.quoted_line_ends;
  // In one column a blank line anywhere is an empty value, which the type of any column reads.
  if (s.names.size() == 1 ? records > scan.line_ends + 1
                          : records + blank_end != scan.line_ends && (blank_end > 0 || records != scan.line_ends + 1))
    return false;
  // The lines of the first lines' sample, where every line is a record: values past them are the scan's to settle.
  const qint64 sampled = scan.quoted_line_ends == 0 ? SNIFF_ROWS - MARGIN : std::numeric_limits<qint64>::max();
  for (qsizetype c = 0; c < s.types.size(); ++c) {
    const QString& type = s.types[c];
    unsigned kinds = bit(K::EMPTY);
    if (type == QLatin1String("VARCHAR")) {
      // Dates and times alone (the header's name aside), read as text for the counts to type: of no one form, they are
      // the sniffer's to name.
      const std::optional<QList<qint64>> others = scan.lines_outside(c, kinds | TIME_KINDS);
      if (others && std::all_of(others->begin(), others->end(), [](qint64 l) { return l == 1; }) &&
          !times_of_one_form(scan.columns[static_cast<size_t>(c)]))
        return false;
      continue;
    }
    if (type == QLatin1String("BIGINT") || type == QLatin1String("DOUBLE"))
      kinds |= NUMBER_KINDS;
    else if (type == QLatin1String("BOOLEAN"))
      kinds |= bit(K::TRUE_FALSE);
    else if (type == QLatin1String("DATE"))
      kinds |= bit(K::DATE);
    else if (type == QLatin1String("TIMESTAMP"))
      kinds |= bit(K::TIMESTAMP);
    else if (type == QLatin1String("TIME"))
      kinds |= bit(K::TIME);
    else
      return false;
    // Values of other forms among the sampled lines (the header's name aside) are for the sniffer's reading of them.
    std::optional<QList<qint64>> others = scan.lines_outside(c, kinds);
    if (const auto beside =
            lines_of_others(scan.columns[static_cast<size_t>(c)], kinds, type == QLatin1String("DOUBLE")))
      if (const auto rest = scan.lines_outside(c, kinds | bit(K::OTHER) | bit(K::MISSING_WORD)))
        others = *beside + *rest;
    if (!others || std::any_of(others->begin(), others->end(), [&](qint64 l) { return l != 1 && l <= sampled; }))
      return false;
    const unsigned forms = scan.columns[static_cast<size_t>(c)].forms;
    if (type == QLatin1String("DATE") && forms != ISO_DATE) return false;
    if (type == QLatin1String("TIMESTAMP") && (forms & ~BETWEEN) != ISO_DATE) return false;
    if (type == QLatin1String("TIME") && (forms & ~(K::SECOND_FRACTION | K::NO_SECONDS)) != 0) return false;
  }
  return true;
}

bool CsvDialect::first_lines_hold_no_number(int c) const {
  if (!sniff_of_lines_ || c < 0 || c >= lines_no_numbers_.size()) return false;
  // The dialect and columns the first lines settled, unchanged since.
  const CsvSniff& s = lines_sniff_->second;
  return same_columns(sniff, s) && sniff.null_word.isEmpty() && read_path_ == path_ && lines_no_numbers_[c];
}

}  // namespace tavrixcore::engine

namespace tavrixcore::engine {

bool sniffer_text(const QByteArray& v, bool latin1) { return engine_text(v, {}, latin1); }

}  // namespace tavrixcore::engine
