#pragma once

#include <optional>

#include <QString>

#include "tavrixcore/engine/csv_dialect.h"
#include "tavrixcore/engine/csv_scan.h"

// The sniff a clean delimited file needs, made from its first lines and the whole file's scan instead of the
// engine's sniffer: the engine then reads the file with every option given and detects nothing.
namespace tavrixcore::engine {

// What the engine's sniffer reports for `path` under `delim` and `quote` ('\0': none), from the first lines it
// samples: a header of names, then records of its width (a line end inside a quoted value is its text) whose values are
// whole numbers, decimals, true/false, ISO dates, timestamps and times, empty, or text no type of the engine reads
// (whole numbers between blanks, not-a-number, and t, f, yes and no, it reads as numbers and as true and false).
// A number with a leading plus or an unsigned leading zero ("007") is text to it; an empty name is "column" and the
// column's index, a name met before (in any case) is numbered. None where the lines leave any doubt (a value of another
// form, a word for a missing value, a record of another width, a blank line, bytes that are not UTF-8 unless `latin1`:
// the engine reads the text as Latin-1). Blank lines ending the file it reads past, and in one column below its header
// a blank line is an empty value. In a semicolon file a number written with a decimal comma is text to the
// engine, as it sniffs it. `no_numbers`: for each column, whether the sniffer's rows hold a text that is no number, or
// no value at all (what the number rule would ask of them is answered). `skip`: lines above the header, left unread as
// the engine's skip leaves them (none may hold the quote). `blanks`: empty lines below the header (lines a copy leaves
// out) are passed over, as the engine passes over them; a few only, lest the rows the engine samples end elsewhere.
// `with_header`: false where the engine is told the first line below `skip` is a row, as every other one.
// `comment`: the mark the engine is told comments with, in a file of no quote and no skipped line: a line that begins
// with it is passed over (a few only), and a line's text from it on is left out of its values.
// `doubts_as_text`: a column whose values leave the sniffer's type in doubt (values in doubt, text or words for a
// missing value beside dates and times) is given as text, for the whole file's scan to settle, not the engine's
// sniffer; so are values of another type at the sample's end (the sample's type is given), and a first line of names
// no type reads over such columns beside text is the header.
// `null_word`: a value the engine is told is missing ("\\N" of a dump), typed as an empty one.
// `escape`: the mark the engine is told escapes the quote inside quoted values (a backslash: `"say \"hi\""`), other
// than the quote ('\0': the quote itself); a doubled quote or the mark before any other byte leaves the doubt.
// `spaced`: the separator is `delim` with a space after it (", "), as every line writes it; a value holding `delim`
// without the space, or beginning with a space, leaves a doubt; so does a file of more lines than the sniffer samples,
// or one that doubles a double quote. The sniff then names no escape.
std::optional<CsvSniff> sniff_of_first_lines(const QString& path, char delim, char quote,
                                             QList<bool>* no_numbers = nullptr, bool latin1 = false, qint64 skip = 0,
                                             bool blanks = false, bool with_header = true, char comment = '\0',
                                             bool doubts_as_text = false, const QByteArray& null_word = {},
                                             char escape = '\0', bool spaced = false);

// The same of a file that holds no double quote, whose sample wraps a value in apostrophes: the engine's sniffer then
// takes the apostrophe for the quote, its escape an apostrophe only where a quoted value of the sample doubles one.
// A sample of no apostrophe is sniffed as one of no quote. None where apostrophes stand in the sample but wrap no field
// (the sniffer's quote is its own choice) or one breaks the rule (`'90s hits`, `O'Brien`).
std::optional<CsvSniff> sniff_of_apostrophe_lines(const QString& path, char delim, QList<bool>* no_numbers = nullptr,
                                                  bool latin1 = false);

// Whether the sniffer reads `v` as text of no other type: it begins with a letter and is no word of a type (true,
// nan, today...).
bool sniffer_text(const QByteArray& v, bool latin1 = false);

// Whether the whole file's scan under the same separator and quote keeps the sniff of the first lines true for the
// whole file: every record of the header's width ending at a line end of its own (line ends inside quoted values are
// its text), every quote by the quoting rule, and the
// columns of a type other than text holding only values of their kinds. `blank_end`: the blank lines that end the
// file (blank_lines_at_end), past which the sniffer reads nothing.
bool scan_keeps_first_lines(const QuoteScan& scan, const CsvSniff& s, qint64 blank_end = 0);

// The blank lines after a file's last record, each a line end as the record's own ("\n" or "\r\n"); none where the
// file ends otherwise, its last line ends differ, or it holds nothing but line ends.
qint64 blank_lines_at_end(const QString& path);

}  // namespace tavrixcore::engine
