#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "tavrixcore/engine/csv_dialect.h"
#include "tavrixcore/engine/csv_scan.h"

// The sniff beside the scan, asked under the double quote, taken where the constructor leaves the quote to the
// sniffer and the sniffer would pick that quote.

namespace tavrixcore::engine {

namespace {

// Whether the file holds two double quotes side by side anywhere (none where it cannot be read).
bool holds_doubled_quote(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return true;
  char last = 0;
  while (!f.atEnd()) {
    const QByteArray part = f.read(1 << 20);
    if (part.isEmpty()) break;
    if ((last == '"' && part.front() == '"') || part.contains("\"\"")) return true;
    last = part.back();
  }
  return false;
}

}  // namespace

std::optional<CsvSniff> CsvDialect::sniff_under_scanned_quote(const QString& extra) const {
  static const QRegularExpression delim_only(QStringLiteral("^, delim = '[^']'$"));
  if (!early_sniff_ || !marks_.double_quote || marks_.single_quote || !delim_only.match(extra).hasMatch())
    return std::nullopt;
  const QString quoted = extra + QStringLiteral(", quote = '\"', escape = '\"'");
  if (early_sniff_->first != path_ + QLatin1Char('\t') + sniff_options(quoted)) return std::nullopt;
  // A file the sniffer reads whole, with no doubled quote in it: the sniffer finds no escape, its answer otherwise the
  // quote's. A longer one it may answer with the quote as the escape: asked.
  if (early_sniff_->second.quote != QLatin1String("\"") || !scan_.read || scan_.line_ends >= SNIFF_ROWS ||
      QFileInfo(path_).size() >= SMALL_BUFFER_BYTES || holds_doubled_quote(path_))
    return std::nullopt;
  CsvSniff s = early_sniff_->second;
  s.escape.clear();
  return s;
}

}  // namespace tavrixcore::engine
