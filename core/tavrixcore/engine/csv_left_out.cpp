// The lines left out of the read since the whole file's scan (titles, comments, footers, a line of dashes): what
// they take from the scan's counts of the rows.
#include <algorithm>

#include "tavrixcore/engine/csv_dialect.h"

namespace tavrixcore::engine {

std::optional<QList<std::pair<qint64, QByteArray>>> CsvDialect::left_out_values(int c) const {
  if (c < 0 || static_cast<size_t>(c) >= scan_.columns.size() || scan_delim_.size() != 1) return std::nullopt;
  QList<std::pair<qint64, QByteArray>> out;
  for (const qint64 line : left_out_) {
    if (!scanned_left_out(line)) continue;
    const auto text = left_out_text_.constFind(line);
    // A quote may join the line to others in the scan's records.
    if (text == left_out_text_.cend() || text->contains(scan_quote_)) return std::nullopt;
    const QList<QByteArray> fields = text->split(scan_delim_[0]);
    if (c < fields.size()) out << std::pair{line, fields[c]};
  }
  return out;
}

std::optional<QList<std::pair<qint64, qint64>>> CsvDialect::left_out_widths() const {
  if (scan_delim_.size() != 1) return std::nullopt;
  QList<std::pair<qint64, qint64>> out;
  for (const qint64 line : left_out_) {
    if (!scanned_left_out(line)) continue;
    const auto text = left_out_text_.constFind(line);
    if (text == left_out_text_.cend() || text->contains(scan_quote_)) return std::nullopt;
    // The text after a comment mark is no field; a line of a comment alone is no record.
    const qsizetype comment = scan_comment_ ? text->indexOf(scan_comment_) : -1;
    const QByteArray fields = comment >= 0 ? text->first(comment) : *text;
    if (!fields.isEmpty()) out << std::pair{line, fields.count(scan_delim_[0]) + 1};
  }
  return out;
}

std::optional<qint64> CsvDialect::left_out_of_kind(int c, int kind) const {
  const std::optional<QList<std::pair<qint64, QByteArray>>> values = left_out_values(c);
  if (kind < 0 || kind >= ColumnValues::KINDS || !values) return std::nullopt;
  const ColumnValues& v = scan_.columns[static_cast<size_t>(c)];
  qint64 n = 0;
  for (const auto& [line, f] : *values) {
    // Counted among the first lines of the kind.
    if (v.first_lines[kind].contains(line)) continue;
    if ((f.isEmpty() ? ColumnValues::EMPTY : ColumnValues::kind_of(f.constData(), f.size())) == kind) ++n;
  }
  return n;
}

bool CsvDialect::row_line(qint64 line) const {
  return line > lines_above_rows() && !std::binary_search(left_out_.begin(), left_out_.end(), line);
}

bool CsvDialect::column_has_fraction(int c) const {
  // A line left out may hold the fraction.
  return scan_describes_read() && c >= 0 && static_cast<size_t>(c) < scan_.columns.size() &&
         scan_.columns[static_cast<size_t>(c)].fractions >
             left_out_.size() - left_out_unscanned_.size() + sniff.skip + 1;
}

std::optional<CsvSniff> CsvDialect::resniff_above_footer(qint64 skip, std::optional<bool> header) {
  std::optional<CsvSniff> other = resniff(skip, header);
  if (other) return other;
  // Given lines to skip, the sniffer refuses a file any of whose rows is wider than the first one it reads: a wider
  // footer (`Total;;1234,5`) is left out first, the rows taken to begin below line `skip` + 1, and the sniff asked
  // again.
  const qsizetype left = left_out_.size();
  skip_footer_lines(skip + 1);
  if (left_out_.size() == left) return std::nullopt;
  return resniff(skip, header);
}

bool CsvDialect::uneven_records() const {
  if (!scan_counts_columns()) return false;
  qint64 uneven = 0;
  for (auto it = scan_.records_by_fields.cbegin(); it != scan_.records_by_fields.cend(); ++it)
    if (it.key() != sniff.names.size()) uneven += it.value();
  // The lines left out may be the uneven ones: those whose text splits into the columns' width are not.
  const QByteArray delim = sniff.delim.toUtf8();
  const char q = sniff.quote.isEmpty() ? '\0' : sniff.quote.at(0).toLatin1();
  qint64 left_uneven = 0;
  for (const qint64 line : left_out_) {
    if (!scanned_left_out(line)) continue;
    const auto text = left_out_text_.constFind(line);
    if (text == left_out_text_.cend() || split_fields(*text, delim, q).size() != sniff.names.size()) ++left_uneven;
  }
  return uneven > left_uneven + sniff.skip;
}

}  // namespace tavrixcore::engine
