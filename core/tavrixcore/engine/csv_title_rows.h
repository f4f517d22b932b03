#pragma once

#include <optional>

#include <QString>

#include "tavrixcore/engine/csv_dialect.h"
#include "tavrixcore/engine/csv_scan.h"

namespace tavrixcore::engine {

// The engine's sniff of a file whose table begins below a few lines of another width (titles, '#' comments, blank
// lines), from its first lines alone: the lines above are skipped and the table's header and rows typed as
// sniff_of_first_lines types them. None where no line of two fields or more, with the next two as wide, begins the
// table among the first lines, where a line above it is as wide, holds the quote or is blanks alone, or where the
// table's first lines leave any doubt.
std::optional<CsvSniff> sniff_below_title_lines(const QString& path, char delim, char quote, bool latin1);

// Whether the whole file's scan under the same separator and quote keeps that sniff true: every record below the
// skipped lines as wide as its header, each ending at a line end of its own.
bool scan_keeps_title_rows(const QuoteScan& scan, const QString& path, const CsvSniff& s);

}  // namespace tavrixcore::engine
