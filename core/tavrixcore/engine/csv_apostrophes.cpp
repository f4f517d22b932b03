#include <algorithm>

#include "tavrixcore/engine/csv_dialect.h"

// Apostrophes as the quote of a file without double quotes: taken where the whole file needs them, wherever the value
// that needs them stands, and nowhere else.

namespace tavrixcore::engine {

QString CsvDialect::apostrophes_note() { return QStringLiteral("the values are quoted with apostrophes (')"); }

bool CsvDialect::apostrophes_needed(const QuoteScan& under, const QuoteScan& plain) {
  // A quoted separator, line end or doubled apostrophe, or a column mostly quoted.
  return under.quoted_line_ends > 0 || under.quotes > 2 * under.quoted_fields ||
         under.records_by_fields != plain.records_by_fields || !under.columns_whole ||
         std::any_of(under.columns.begin(), under.columns.end(), [](const ColumnValues& v) {
           return v.quoted > 0 && 2 * v.quoted >= v.count[ColumnValues::OTHER];
         });
}

void CsvDialect::scan_under_apostrophes() {
  const QByteArray delim = sniff.delim.toUtf8();
  if (sniff.quote != QLatin1String("'") || marks_.double_quote || !scan_.read || delim != scan_delim_ || scan_stale_ ||
      !left_out_.isEmpty() || repaired_)
    return;
  QuoteScan under = scan_quoting(read_path_, delim[0], '\'', scan_line_);
  if (!under.follows_quoting()) return;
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

}  // namespace tavrixcore::engine
