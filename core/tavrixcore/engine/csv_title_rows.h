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

// Who weighs a title block's header: BESIDE_SNIFF, a check of the engine's sniff (empty rows such as `,,` are blank
// lines too, and a row of names below the header stands where the block holds no line of names as wide);
// LINES_ALONE, the first lines with no sniff (empty lines alone are blank, and a row of names below the header or a
// line of names as wide in the block leaves the doubt).
enum class TitleBlockCheck { BESIDE_SNIFF, LINES_ALONE };

// The line of names below a title block among the first `n` of `lines` (-1: none): at most ten lines, none of them a
// comment, then blank lines, then a full line of `width` names over a row as wide that holds a field without a letter
// (or, over a row of names, a block without a line of names as wide), as `check` weighs them.
int header_below_title_block(const QList<QByteArray>& lines, const QByteArray& delim, char q, int n, int width,
                             TitleBlockCheck check);

// The engine's sniff of a file whose table begins below a few lines of another width (titles, '#' comments, blank
// lines), from its first lines alone: the lines above are skipped and the table's header and rows typed as
// sniff_of_first_lines types them. None where no line of two fields or more, with the next two as wide, begins the
// table among the first lines, where a line above it is as wide, holds the quote or is blanks alone, or where the
// table's first lines leave any doubt.
std::optional<CsvSniff> sniff_below_title_lines(const QString& path, char delim, char quote, bool latin1);

// The records of the whole file's scan a table's rows leave: the first `skip` lines of `path` and, below the rows, a
// footer of lines of `footer_widths` fields under `footer_blanks` blank lines.
struct LinesApart {
  qint64 skip = 0;
  QList<qint64> footer_widths;
  qint64 footer_blanks = 0;
};
struct RowsWidth {
  qint64 width = 0;
  bool lines_whole = false;  // every line end of the file ends a record or a blank line set apart (the last may not)
};
// The one width of the scan's records (under `delim`) left once the lines set apart are taken out (a skipped blank
// line is none, a UTF-8 mark no part of the first); none where they leave more widths than one or fewer, where a
// skipped line is blanks alone or of a width the scan counts too few of, or where the scan did not count every record
// as one line.
std::optional<RowsWidth> scan_rows_width(const QuoteScan& scan, const QString& path, char delim,
                                         const LinesApart& apart);

// Whether the whole file's scan under the same separator and quote keeps that sniff true: every record below the
// skipped lines as wide as its header, each ending at a line end of its own.
bool scan_keeps_title_rows(const QuoteScan& scan, const QString& path, const CsvSniff& s);

}  // namespace tavrixcore::engine
