#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "tavrixcore/engine/csv_dialect.h"
#include "tavrixcore/engine/csv_scan.h"

namespace tavrixcore::engine {

// A table's sniff with the footer below its rows set aside: the sniff and what the footer took from the file.
struct SniffAboveFooter {
  CsvSniff sniff;
  QList<qint64> footer_widths;  // the fields of each footer line
  qint64 blanks = 0;            // the blank line above the footer, left out with it (0 or 1)
};

// The engine's sniff of a small file (the whole of it within the sniffer's sample) as of the same file without the
// footer the reader leaves out: a last line of another width than the rows that reads as a total (`Total,,60` below
// rows named by text that leaves their column of numbers empty, a named line below dates), or up to five lines of
// other widths below a blank line under rows holding numbers. The table above it, with any title lines, is typed
// from its lines as sniff_of_first_lines and sniff_below_title_lines type it. None where no such footer stands, or
// the lines above it leave any doubt.
std::optional<SniffAboveFooter> sniff_above_footer_lines(const QString& path, char delim, char quote, bool latin1);

// Whether the whole file's scan under the same separator and quote keeps that sniff true: every record between the
// skipped lines and the footer as wide as the header, each ending at a line end of its own.
bool scan_keeps_rows_above_footer(const QuoteScan& scan, const QString& path, const SniffAboveFooter& f);

}  // namespace tavrixcore::engine
