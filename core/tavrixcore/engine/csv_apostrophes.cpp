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

}  // namespace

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

void CsvDialect::scan_for_needed_apostrophes() {
  const QByteArray delim = sniff.delim.toUtf8();
  if (sniff.quote == QLatin1String("'") || marks_.double_quote || !marks_.single_quote || !scan_.read ||
      scan_quote_ != '"' || delim.size() != 1 || delim != scan_delim_ || scan_stale_ || !left_out_.isEmpty() ||
      repaired_)
    return;
  // The records alone under apostrophes, without counting the values, tell whether they can be the quote: every one
  // follows the quoting, and the records come out evener (a separator or a line end inside), or as even with a
  // doubled apostrophe or a line end inside.
  const QuoteScan records = scan_quoting(read_path_, delim, '\'', {}, false, scan_comment_).value(0);
  if (!records.follows_quoting()) return;
  const qint64 uneven = off_width_records(scan_);
  const bool evener = uneven > 0 && records.usual_width() == scan_.usual_width() && off_width_records(records) < uneven;
  const bool as_even = records.records_by_fields == scan_.records_by_fields &&
                       (records.quoted_line_ends > 0 || records.quotes > 2 * records.quoted_fields);
  if (!evener && !as_even) return;
  QuoteScan under = scan_quoting(read_path_, delim[0], '\'', scan_line_, scan_comment_);
  if (!under.follows_quoting() || !apostrophes_needed(under, scan_)) return;
  scan_ = std::move(under);
  scan_quote_ = '\'';
  sniff.quote = sniff.escape = QStringLiteral("'");
  quote_note_ = apostrophes_note();
}

}  // namespace tavrixcore::engine
