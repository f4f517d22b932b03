#include <QFile>
#include <algorithm>
#include <optional>

#include "tavrixcore/engine/csv_dialect.h"
#include "tavrixcore/engine/file_reader_delimited.h"

// Apostrophes as the quote of a file without double quotes: taken where the whole file needs them, wherever the value
// that needs them stands, and nowhere else.

namespace tavrixcore::engine {

namespace {

// The records of another width than the usual one.
qint64 off_width_records(const QuoteScan& scan) {
  const qint64 usual = scan.usual_width();
  qint64 n = 0;
  for (auto it = scan.records_by_fields.cbegin(); it != scan.records_by_fields.cend(); ++it)
    if (it.key() != usual) n += it.value();
  return n;
}

// The 1-based lines whose values apostrophes wrap, and of those the lines of values holding the separator, a line end
// or a doubled apostrophe (the line a value begins on); the first of each and their counts. On the lines a repair
// rewrote (`rewritten`, ascending), each field quoted and its apostrophes doubled, a doubled one is the repair's: the
// note of the repair names those lines.
struct WrappedLines {
  QList<qint64> wrapped, holding;
  qint64 wrapped_count = 0, holding_count = 0;
};

// A file's bytes by their offset, read a chunk at a time; those from `keep` on stay at hand while a value is looked
// through.
class FileBytes {
 public:
  explicit FileBytes(QFile& f) : f_(f) {}
  // The byte at `at`, or -1 past the file's end.
  int at(qint64 at) {
    if (at - base_ < size_) return static_cast<unsigned char>(data_[at - base_]);
    while (at - base_ >= size_) {
      const QByteArray next = f_.read(1 << 20);
      if (next.isEmpty()) return -1;
      const qint64 drop = std::clamp<qint64>(keep - base_, 0, size_);
      buf_ = buf_.mid(drop) + next;
      base_ += drop;
      data_ = buf_.constData();
      size_ = buf_.size();
    }
    return static_cast<unsigned char>(data_[at - base_]);
  }
  qint64 keep = 0;

 private:
  QFile& f_;
  QByteArray buf_;
  const char* data_ = nullptr;
  qint64 base_ = 0, size_ = 0;
};

WrappedLines wrapped_lines(const QString& path, const QByteArray& delim, const QList<qint64>& rewritten, char comment) {
  constexpr int SHOWN = 10;
  WrappedLines out;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly) || delim.isEmpty()) return out;
  FileBytes bytes(f);
  const auto delim_at = [&](qint64 at) {
    if (bytes.at(at) != static_cast<unsigned char>(delim[0])) return false;
    for (qsizetype k = 1; k < delim.size(); ++k)
      if (bytes.at(at + k) != static_cast<unsigned char>(delim[k])) return false;
    return true;
  };
  // A value's line, once a line.
  const auto count = [&](QList<qint64>& lines, qint64& n, qint64& last, qint64 line) {
    if (line == last) return;
    last = line;
    if (lines.size() < SHOWN) lines << line;
    ++n;
  };
  const int delim0 = static_cast<unsigned char>(delim[0]);
  qint64 line = 1, last_wrapped = 0, last_holding = 0;
  bool field_start = true, record_start = true, in_comment = false;
  qint64 i = bytes.at(0) == 0xEF && bytes.at(1) == 0xBB && bytes.at(2) == 0xBF ? 3 : 0;
  for (;; ++i) {
    bytes.keep = i;
    const int c = bytes.at(i);
    if (c < 0) break;
    // The commonest: a byte of a field's text.
    if (c != '\n' && c != delim0 && c != '\'' && c != comment) {
      field_start = record_start = false;
      continue;
    }
    if (in_comment) {
      if (c == '\n') in_comment = false, ++line, field_start = record_start = true;
      continue;
    }
    if (c == '\n') {
      ++line;
      field_start = record_start = true;
      continue;
    }
    if (delim_at(i)) {
      i += delim.size() - 1;
      field_start = true;
      record_start = false;
      continue;
    }
    if (record_start && comment != 0 && c == comment) {
      in_comment = true;
      continue;
    }
    if (field_start && c == '\'') {
      // A value wraps from here to an apostrophe before a separator, a line end or the file's end; one whose closing
      // apostrophe has other text after it (or that none closes) is no value: the apostrophe is its word's
      // (`'90s hits`).
      bool holds = false, doubled = false, value = false;
      qint64 ends = 0, j = i + 1;
      for (; j - i <= delimited::MAX_LINE_BYTES; ++j) {
        const int d = bytes.at(j);
        if (d < 0) break;
        if (d == '\'') {
          const int next = bytes.at(j + 1);
          if (next == '\'') {
            doubled = true;
            ++j;
            continue;
          }
          value = next < 0 || next == '\n' || next == '\r' || (next == delim0 && delim_at(j + 1));
          break;
        }
        if (d == '\n') ++ends;
        if (d == '\n' || (d == delim0 && delim_at(j))) holds = true;
      }
      if (value) {
        count(out.wrapped, out.wrapped_count, last_wrapped, line);
        if (holds || (doubled && !std::binary_search(rewritten.begin(), rewritten.end(), line)))
          count(out.holding, out.holding_count, last_holding, line);
        line += ends;
        i = j;
      }
    }
    field_start = record_start = false;
  }
  return out;
}

// The lines of the scan's own count, where it read the file under `delim` and `mark` as one pass does. On the lines
// a repair rewrote, every doubled apostrophe is the repair's: the count tells them where each line of a value holding
// one alone is such a line.
std::optional<WrappedLines> counted_lines(const ApostropheValues& counted, const QByteArray& delim, char mark,
                                          const QList<qint64>& rewritten) {
  if (!counted.whole || !counted.counted_under(delim, mark)) return std::nullopt;
  if (rewritten.isEmpty())
    return WrappedLines{counted.wrapped_lines, counted.holding_lines, counted.wrapped_count, counted.holding_count};
  if (counted.doubled_count > counted.doubled_lines.size() ||
      !std::all_of(counted.doubled_lines.begin(), counted.doubled_lines.end(),
                   [&](qint64 l) { return std::binary_search(rewritten.begin(), rewritten.end(), l); }))
    return std::nullopt;
  return WrappedLines{counted.wrapped_lines, counted.separator_lines, counted.wrapped_count, counted.separator_count};
}

}  // namespace

QString CsvDialect::apostrophes_note() const {
  const QString note = QStringLiteral("the values are quoted with apostrophes (')");
  const QByteArray delim = sniff.delim.toUtf8();
  const QByteArray comment = sniff.comment.toUtf8();
  const char mark = scan_comment_ ? scan_comment_ : comment.size() == 1 ? comment[0] : '\0';
  const std::optional<WrappedLines> counted =
      scan_.read && !scan_stale_ ? counted_lines(scan_.apostrophes, delim, mark, repaired_lines_) : std::nullopt;
  const WrappedLines lines = counted ? *counted : wrapped_lines(read_path_, delim, repaired_lines_, mark);
  if (lines.holding_count > 0)
    return note + QStringLiteral(", which keep the separator, a line end or a doubled apostrophe inside a value: ") +
           lines_text(lines.holding, lines.holding_count);
  if (lines.wrapped_count > 0) return note + QStringLiteral(": ") + lines_text(lines.wrapped, lines.wrapped_count);
  return note;
}

bool CsvDialect::apostrophes_needed(const QuoteScan& under, const QuoteScan& plain) {
  // A quoted separator, line end or doubled apostrophe, or a column quoted in half its texts, or in one in ten of
  // them where those are ten or more: few wrapped values are text as written.
  return under.quoted_line_ends > 0 || under.quotes - under.quotes_in_fields > 2 * under.quoted_fields ||
         under.records_by_fields != plain.records_by_fields || !under.columns_whole ||
         std::any_of(under.columns.begin(), under.columns.end(), [](const ColumnValues& v) {
           const qint64 texts = v.count[ColumnValues::OTHER];
           return v.quoted > 0 && (2 * v.quoted >= texts || (v.quoted >= 10 && 10 * v.quoted >= texts));
         });
}

void CsvDialect::scan_under_apostrophes() {
  const QByteArray delim = sniff.delim.toUtf8();
  // A copy with its escaped line ends joined keeps each apostrophe value as written: scanned as the file is.
  if (sniff.quote != QLatin1String("'") || marks_.double_quote || !scan_.read || delim != scan_delim_ || scan_stale_ ||
      !left_out_.isEmpty() || (repaired_ && !escaped_line_ends_))
    return;
  QuoteScan under = scan_quoting(read_path_, delim[0], '\'', scan_line_);
  if (!under.read) return;
  // An apostrophe inside a word ("O'Brien") is the word's, as the engine reads it. One opening no value (`'90s hits`)
  // breaks the quote the engine reads: the scan follows it, so that the rows it breaks are rewritten before the read.
  if (!under.engine_follows_quoting()) {
    // Unless a backslash escapes each apostrophe inside a value (`'say \'hi\''`): the file follows that escape.
    if (settle_backslash_escape(under, delim[0], '\'')) return void(sniff.escape = QStringLiteral("\\"));
    scan_ = std::move(under);
    scan_quote_ = '\'';
    sniff.escape = sniff.quote;
    return;
  }
  if (!apostrophes_needed(under, scan_)) {
    sniff.quote = sniff.escape = QString();
    quote_note_.clear();
    return;
  }
  scan_ = std::move(under);
  scan_quote_ = '\'';
  // A doubled apostrophe inside a quoted value is one, as the scan reads it.
  sniff.escape = sniff.quote;
}

bool CsvDialect::take_needed_apostrophes(const QByteArray& delim) {
  // The scan's count of the values apostrophes wrap tells first whether any field is one, and whether the separators,
  // line ends or doubled apostrophes inside them make them the quote, a stray among them costing only its row.
  const ApostropheValues& counted = scan_.apostrophes;
  const bool told = counted.whole && counted.counted_under(delim, scan_comment_);
  if (told && counted.values == 0) return false;
  const bool likely = told && counted.quote_likely();
  if (told && counted.strays > 0 && !likely) return false;
  QuoteScan under = delim.size() == 2 ? scan_comma_space(read_path_, '\'', scan_line_, scan_comment_, delim[0])
                                      : scan_quoting(read_path_, delim[0], '\'', scan_line_, scan_comment_);
  if (!under.read) return false;
  if (under.engine_follows_quoting()) {
    // Every one follows the quoting (an apostrophe inside a word, "O'Brien", is the word's): the records come out
    // evener (a separator or a line end inside), or as even with values wrapped in them, which the columns' counts
    // then judge as where the sniff saw them.
    const qint64 uneven = off_width_records(scan_);
    const bool evener = uneven > 0 && under.usual_width() == scan_.usual_width() && off_width_records(under) < uneven;
    const bool as_even = under.records_by_fields == scan_.records_by_fields && under.quoted_fields > 0;
    if ((!evener && !as_even) || !apostrophes_needed(under, scan_)) return false;
  } else if (!likely) {
    return false;
  }
  scan_ = std::move(under);
  scan_quote_ = '\'';
  sniff.quote = sniff.escape = QStringLiteral("'");
  return true;
}

void CsvDialect::scan_for_needed_apostrophes() {
  const QByteArray delim = sniff.delim.toUtf8();
  if (sniff.quote == QLatin1String("'") || marks_.double_quote || !marks_.single_quote || !scan_.read ||
      scan_quote_ != '"' || delim.size() != 1 || delim != scan_delim_ || scan_stale_ || !left_out_.isEmpty() ||
      repaired_)
    return;
  if (take_needed_apostrophes(delim)) quote_note_ = apostrophes_note();
}

void CsvDialect::scan_apostrophes_after_space() {
  const QByteArray delim = sniff.delim.toUtf8();
  if (delim.size() != 2 || marks_.double_quote || repaired_) return;
  const bool scanned = scan_.read && scan_quote_ != '\'' && delim == scan_delim_ && !scan_stale_ && left_out_.isEmpty();
  if (sniff.quote != QLatin1String("'")) {
    // No apostrophe the sniff saw quotes a value: one further on may need them all the same.
    if (!marks_.single_quote || !scanned || !take_needed_apostrophes(delim)) return;
  } else if (scanned) {
    QuoteScan under = scan_comma_space(read_path_, '\'', scan_line_, scan_comment_, delim[0]);
    if (under.engine_follows_quoting()) {
      scan_ = std::move(under);
      scan_quote_ = '\'';
      // A doubled apostrophe inside a quoted value is one, as the scan reads it.
      sniff.escape = sniff.quote;
    }
  }
  quote_note_ = apostrophes_note();
}

}  // namespace tavrixcore::engine
