#pragma once

#include <optional>

#include <QString>

#include "tavrixcore/engine/csv_dialect.h"
#include "tavrixcore/engine/csv_scan.h"

namespace tavrixcore::engine {

// The fields of `fields` that hold more than blanks.
int filled_fields(const QList<QByteArray>& fields);

// Whether a line of `filled` fields above rows of `width` is a title: less than half filled, a '#' comment of one
// field at most, or one field with no separator `delim` at all.
bool title_line(const QByteArray& line, int filled, int width, const QByteArray& delim);

// The line of names below a title block among the first `n` of `lines` (-1: none): at most ten lines, none of them a
// comment, then blank lines (empty rows such as `,,` too where `empty_rows_blank`), then a full line of `width` names
// over a row as wide that holds a field without a letter (or, over a row of names, a block without a line of names as
// wide). `sure`: a row of names below leaves the doubt, and so does a line of names as wide in the block.
int header_below_title_block(const QList<QByteArray>& lines, const QByteArray& delim, char q, int n, int width,
                             bool empty_rows_blank, bool sure);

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
