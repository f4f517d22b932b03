// Words for a missing value written without quote marks among quoted texts (R's write.csv writes a missing text as NA
// and the text "NA" as "NA"): the bare ones are missing, the quoted ones text.
#include <numeric>

#include "tavrixcore/engine/csv_column_kinds.h"
#include "tavrixcore/engine/csv_scan.h"
#include "tavrixcore/engine/csv_scan_types.h"

namespace tavrixcore::engine::delimited {

namespace {

using K = ColumnValues::Kind;

// Whether every value of a column but its bare words for a missing value (and its empty fields) is quoted.
bool quoted_but_bare_words(const ColumnValues& v) {
  const qint64 values = std::accumulate(v.count.begin(), v.count.end(), qint64(0)) - v.count[K::EMPTY];
  return v.bare_words > 0 && v.quoted - v.quoted_empty + v.bare_words == values;
}

// The quoted empty values of a column on the rows: those of the header (R's `""` over its row names) are none.
qint64 quoted_empty_rows(const CsvDialect& d, const ColumnValues& v) {
  qint64 above = 0;
  for (qsizetype j = 0; j < v.quoted_lines.size(); ++j)
    above += !d.row_line(v.quoted_lines[j]) && !v.quoted_texts[j].isNull() && v.quoted_texts[j].isEmpty();
  return v.quoted_empty - above;
}

}  // namespace

BareWords bare_words_missing(const CsvDialect& d, const QStringList& names, const std::function<bool(int)>& text) {
  BareWords out;
  const CsvSniff& s = d.sniff;
  if (!s.null_word.isEmpty() || s.quote != QLatin1String("\"") || !d.scan_describes_read()) return out;
  for (int c = 0; c < names.size(); ++c) {
    const ColumnValues* v = d.scanned_values(c);
    if (!v) return {};
    // A column of another kind reads its words as missing already, but a quoted empty value is none of its values.
    if (!text(c)) {
      if (quoted_empty_rows(d, *v) > 0) return {};
      continue;
    }
    if (v->bare_words == 0) continue;
    // Bare words in a text column of bare texts too are its texts, as everywhere in that column.
    if (!quoted_but_bare_words(*v)) return {};
    QList<qint64> lines;
    for (const qint64 line : v->bare_word_lines)
      if (d.row_line(line)) lines << line;
    const qint64 left_out = v->bare_word_lines.size() - lines.size();
    if (lines.isEmpty()) continue;
    QStringList words;
    for (const QByteArray& w : v->missing_words)
      if (!w.trimmed().isEmpty()) words << QString::fromUtf8(w);
    for (const QString& w : words)
      if (!out.words.contains(w)) out.words << w;
    out.columns << c;
    out.notes << QStringLiteral(
                     "the text column \"%1\" holds %2 without quote marks for a missing value, read as missing (within "
                     "quote marks it is text): %3")
                     .arg(names[c], missing_words_named(words), lines_text(lines, v->bare_words - left_out));
  }
  return out;
}

}  // namespace tavrixcore::engine::delimited
