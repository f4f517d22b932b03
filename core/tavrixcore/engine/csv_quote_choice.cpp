#include <QHash>
#include <algorithm>
#include <cstring>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/csv_dialect.h"
#include "tavrixcore/engine/csv_field_readings.h"
#include "tavrixcore/engine/sql_quote.h"

// The quote of a delimited file chosen from its first lines, where the sniffer took none or another.

namespace tavrixcore::engine {

namespace {

// The number of fields most of the lines that follow the quoting hold (0 when none does).
int usual_fields(const QList<QByteArray>& lines, const QByteArray& delim, char q) {
  QHash<qsizetype, int> counts;
  for (const QByteArray& line : lines) {
    if (line.isEmpty()) continue;
    bool clean = false;
    const qsizetype n = split_fields(line, delim, q, &clean).size();
    if (clean) ++counts[n];
  }
  qsizetype best = 0;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it)
    if (it.value() > counts.value(best) || (it.value() == counts.value(best) && it.key() > best)) best = it.key();
  return static_cast<int>(best);
}

// Whether line `h` breaks the quoting with `q` and no line below closes it into a record that follows it.
bool header_breaks_quoting(const QList<QByteArray>& lines, int h, const QByteArray& delim, char q) {
  QByteArray record;
  for (int i = h; i < lines.size() && i < h + 64; ++i) {
    record += (i > h ? "\n" : "") + lines[i];
    bool clean = false;
    split_fields(record, delim, q, &clean);
    if (clean) return false;
    if (std::count(record.begin(), record.end(), q) % 2 == 0) return true;
  }
  return h < lines.size();
}

}  // namespace

QString unused_quote_note() {
  return QStringLiteral("quote marks were kept as part of the values: most rows do not follow the quoting");
}

bool CsvDialect::quote_unused_by_lines(const QList<QByteArray>& lines, char q) const {
  const QByteArray delim = sniff.delim.toUtf8();
  if (delim.size() != 1 || !sniff.comment.isEmpty() || left_out_.size() > 0 || repaired_ ||
      (scan_.follows_quoting() && scan_delim_ == delim && scan_quote_ == q))
    return false;
  const int from = static_cast<int>(std::min<qint64>(sniff.skip, lines.size()));
  if (std::any_of(lines.begin() + from, lines.end(), [&](const QByteArray& l) { return l.contains(delim[0]); }))
    return false;
  // Every record is one field under the separator: the repair's count, with the header's line above the rows or not
  // (the sniff under the quote may tell either), by a margin of more than that line.
  const qint64 above = sniff.skip + comment_lines_above_;
  try {
    qint64 good = 0;
    if (const auto bad = quoting_breaks_of_lines(read_path_, delim[0], q, above, 1, good))
      return bad->size() > good + 2;
    const auto lone = lone_line_quoting(read_path_, delim[0], q, above);
    return lone && lone->first > lone->second + 2;
  } catch (const Error&) {
    return false;
  }
}

// The quote is the character most fields are wrapped in: opened at a field's start and closed before a
// separator or the line's end. The strict sniffer drops a quote that one field breaks.
void CsvDialect::choose_quote(const QList<QByteArray>& lines) {
  const QByteArray delim = sniff.delim.toUtf8();
  if (delim.isEmpty()) return;
  const qsizetype d = delim.size();
  // The quote marks found by memchr and the separators beside them compared in place: the sniffed lines
  // can be 20,000.
  auto wrapped = [&](char q) {
    qint64 opens = 0, closes = 0;
    for (const QByteArray& line : lines) {
      const char* text = line.constData();
      const qsizetype n = line.size();
      for (const char* p = text; p < text + n; ++p) {
        p = static_cast<const char*>(memchr(p, q, static_cast<size_t>(text + n - p)));
        if (!p) break;
        const qsizetype i = p - text;
        if (i == 0 || (i >= d && memcmp(p - d, delim.constData(), static_cast<size_t>(d)) == 0)) ++opens;
        if (i + 1 == n || (i + 1 + d <= n && memcmp(p + 1, delim.constData(), static_cast<size_t>(d)) == 0)) ++closes;
      }
    }
    return std::min(opens, closes);
  };
  const qint64 dq = wrapped('"');
  const qint64 sq = wrapped('\'');
  char chosen = '\0';
  if (sq >= 2 && sq > dq)
    chosen = '\'';
  else if (dq >= 1)
    chosen = '"';
  const char current = sniff.quote.isEmpty() ? '\0' : sniff.quote.at(0).toLatin1();
  if (chosen == '\0' || chosen == current) return;
  record_fields_ = usual_fields(lines, delim, chosen);
  const CsvSniff strict = sniff;
  const QString q = quote_literal(QString(QLatin1Char(chosen)));
  const QString forced =
      QStringLiteral(", delim = %1, quote = %2, skip = %3").arg(quote_literal(sniff.delim), q).arg(sniff.skip);
  // A header line that breaks the quoting opens a value over the rows below it even in the lenient sniff.
  const bool header_rewritten =
      header_breaks_quoting(lines, static_cast<int>(std::min<qint64>(sniff.skip, lines.size())), delim, chosen) &&
      rewrite_broken_rows(chosen);
  // Most rows break the quote (values split at spaces, R's table under a header one name short): the quote marks are
  // kept as text, as the lenient sniff and the repair would find.
  if (!header_rewritten && chosen == '"' && quote_unused_by_lines(lines, chosen)) {
    quote_note_ = unused_quote_note();
    return;
  }
  bool lenient = false;
  if (!header_rewritten) {
    try {
      sniff = sniff_with(forced + QStringLiteral(", strict_mode = false"));
      lenient = true;
    } catch (const Error&) {
    }
  }
  if (!lenient) {
    // A stray quote beside a separator defeats even the lenient sniff: the rows that break the quoting are
    // rewritten first, so that they cost only themselves.
    if (!header_rewritten && !rewrite_broken_rows(chosen)) return;
    try {
      sniff = sniff_with(forced);
    } catch (const Error&) {
      // The rewritten rows are quoted: the copy is read with the quote all the same.
      sniff = strict;
    }
    sniff.quote = QString(QLatin1Char(chosen));
    sniff.escape = sniff.quote;
    return;
  }
  sniff.quote = QString(QLatin1Char(chosen));
  sniff.escape = sniff.quote;
  // Apostrophes the whole file's count shows to be the quote: a stray among the first lines costs its own row, which
  // is rewritten before the read like one further on.
  const ApostropheValues& counted = scan_.apostrophes;
  if (chosen == '\'' && !marks_.double_quote && scan_.read && !scan_stale_ && scan_delim_ == delim && counted.whole &&
      counted.counted_under(delim, scan_comment_) && counted.strays > 0 && counted.quote_likely()) {
    // Its note names the lines of the copy, as where the rows are rewritten here.
    note_rewritten_apostrophes_ = true;
    return;
  }
  if (!repair_quoting()) {
    if (repaired_lines_.isEmpty() && quote_note_.isEmpty()) {
      // Every row parses under the quote: the strict sniff with it gives the columns' types.
      try {
        CsvSniff clean = sniff_with(forced);
        if (!clean.quote.isEmpty()) sniff = std::move(clean);
      } catch (const Error&) {
        sniff = strict;
      }
    } else {
      sniff = strict;
    }
  }
  // Said once the copy a repair wrote is scanned, by the scan's count (settle's own note).
  if (chosen == '\'' && sniff.quote == QLatin1String("'")) {
    if (scan_stale_)
      quote_note_.clear();
    else
      quote_note_ = apostrophes_note();
  }
}

}  // namespace tavrixcore::engine
