#include <QFile>
#include <algorithm>

#include "tavrixcore/engine/csv_dialect.h"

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
// or a doubled apostrophe (the line a value begins on); the first of each and their counts.
struct WrappedLines {
  QList<qint64> wrapped, holding;
  qint64 wrapped_count = 0, holding_count = 0;
};

WrappedLines wrapped_lines(const QString& path, char delim, char comment) {
  constexpr int SHOWN = 10;
  WrappedLines out;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return out;
  qint64 line = 1, value_line = 0, last_wrapped = 0, last_holding = 0;
  bool field_start = true, record_start = true, in_comment = false, in_quotes = false, after_quote = false;
  bool holds = false, first_chunk = true;
  const auto close = [&] {
    if (value_line != last_wrapped) {
      last_wrapped = value_line;
      if (out.wrapped.size() < SHOWN) out.wrapped << value_line;
      ++out.wrapped_count;
    }
    if (holds && value_line != last_holding) {
      last_holding = value_line;
      if (out.holding.size() < SHOWN) out.holding << value_line;
      ++out.holding_count;
    }
    in_quotes = after_quote = holds = false;
  };
  for (;;) {
    QByteArray chunk = f.read(1 << 20);
    if (chunk.isEmpty()) break;
    qsizetype i = 0;
    if (first_chunk && chunk.startsWith("\xEF\xBB\xBF")) i = 3;
    first_chunk = false;
    for (; i < chunk.size(); ++i) {
      const char c = chunk[i];
      if (in_quotes) {
        if (after_quote) {
          after_quote = false;
          if (c == '\'') {
            holds = true;  // a doubled apostrophe
            continue;
          }
          close();
        } else {
          if (c == '\'')
            after_quote = true;
          else if (c == delim)
            holds = true;
          else if (c == '\n')
            holds = true, ++line;
          continue;
        }
      }
      if (in_comment) {
        if (c == '\n') in_comment = false, ++line, field_start = record_start = true;
        continue;
      }
      if (c == '\n') {
        ++line;
        field_start = record_start = true;
      } else if (c == delim) {
        field_start = true;
        record_start = false;
      } else if (record_start && comment != 0 && c == comment) {
        in_comment = true;
      } else {
        if (field_start && c == '\'') {
          in_quotes = true;
          value_line = line;
        }
        field_start = record_start = false;
      }
    }
  }
  if (after_quote) close();
  return out;
}

}  // namespace

QString CsvDialect::apostrophes_note() const {
  const QString note = QStringLiteral("the values are quoted with apostrophes (')");
  const QByteArray delim = sniff.delim.toUtf8();
  const QByteArray comment = sniff.comment.toUtf8();
  if (delim.size() != 1) return note;
  const WrappedLines lines = wrapped_lines(read_path_, delim[0],
                                           scan_comment_         ? scan_comment_
                                           : comment.size() == 1 ? comment[0]
                                                                 : '\0');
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
  if (sniff.quote != QLatin1String("'") || marks_.double_quote || !scan_.read || delim != scan_delim_ || scan_stale_ ||
      !left_out_.isEmpty() || repaired_)
    return;
  QuoteScan under = scan_quoting(read_path_, delim[0], '\'', scan_line_);
  // An apostrophe inside a word ("O'Brien") is the word's, as the engine reads it.
  if (!under.engine_follows_quoting()) return;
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

void CsvDialect::scan_for_needed_apostrophes() {
  const QByteArray delim = sniff.delim.toUtf8();
  if (sniff.quote == QLatin1String("'") || marks_.double_quote || !marks_.single_quote || !scan_.read ||
      scan_quote_ != '"' || delim.size() != 1 || delim != scan_delim_ || scan_stale_ || !left_out_.isEmpty() ||
      repaired_)
    return;
  // The records alone under apostrophes, without counting the values, tell whether they can be the quote: every one
  // follows the quoting (an apostrophe inside a word, "O'Brien", is the word's), and the records come out evener (a
  // separator or a line end inside), or as even with values wrapped in them, which the columns' counts then judge
  // as where the sniff saw them.
  const QuoteScan records = scan_quoting(read_path_, delim, '\'', {}, false, scan_comment_).value(0);
  if (!records.engine_follows_quoting()) return;
  const qint64 uneven = off_width_records(scan_);
  const bool evener = uneven > 0 && records.usual_width() == scan_.usual_width() && off_width_records(records) < uneven;
  const bool as_even = records.records_by_fields == scan_.records_by_fields && records.quoted_fields > 0;
  if (!evener && !as_even) return;
  QuoteScan under = scan_quoting(read_path_, delim[0], '\'', scan_line_, scan_comment_);
  if (!under.engine_follows_quoting() || !apostrophes_needed(under, scan_)) return;
  scan_ = std::move(under);
  scan_quote_ = '\'';
  sniff.quote = sniff.escape = QStringLiteral("'");
  quote_note_ = apostrophes_note();
}

}  // namespace tavrixcore::engine
