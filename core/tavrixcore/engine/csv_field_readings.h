#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

// The readings of a line whose quotes break the quoting: its fields as a repair rewrites them.

namespace tavrixcore::engine {

// More fields than the record holds: a quote opening a field that no quote closes takes in the separators
// after it, as many as the surplus, its text kept without that quote (and without a quote ending it).
QList<QByteArray> absorbed_split(const QByteArray& line, const QByteArray& delim, char q, int record_fields);

// A line's fields as the lenient split reads them; when that split does not give the record's fields, the
// first other reading of the broken quote that does (-1: any count).
QList<QByteArray> repaired_fields(const QByteArray& line, const QByteArray& delim, char q, int record_fields);

// Whether the engine, reading `line` with no quote, refuses it for a width other than `fields`: fewer fields, or more
// with one beyond `fields` not empty (it takes `1,2,3,,` for a record of three).
bool plain_width_refused(const QByteArray& line, const QByteArray& delim, int fields);

// Whether a quoted field of `line` has text after its closing quote (`"x"y`), which the engine runs on into the
// lines below.
bool text_after_closing_quote(const QByteArray& line, const QByteArray& delim, char q);

// Of the lines below the first `above` of a file read under the quote `q` (doubled inside a value), the lines that each
// read alone break the quoting (a quote left open at the line's end, or text after a closing quote) and the others
// that hold a value. None where a record of more lines than one follows the quoting: there a quote wraps a value over
// lines. Throws where the file cannot be read.
std::optional<std::pair<qint64, qint64>> lone_line_quoting(const QString& path, char delim, char q, qint64 above);

// A line (without its line end) rewritten with its fields as the lenient split reads them, each quoted.
QByteArray requoted(const QByteArray& line, const QByteArray& delim, char q, int record_fields);

// `line` without its line end, which `ending` gets.
QByteArray without_line_end(QByteArray line, QByteArray* ending);

// A line (its line end kept) written so that, read with the quote `q`, it gives the fields it gives read with none:
// split at every separator, each field that holds `q` quoted, its quotes doubled. A line without `q` is as it was.
QByteArray quotes_as_text(const QByteArray& line, const QByteArray& delim, char q);

// The lines of a file the engine rejects for breaking the quoting, each a record of one line: below the first `above`
// lines, each line with a quoted field whose closing quote (`q`, doubled inside it) has more text after it, by its
// offset and its text without the line end; `good` gets the other records of at most `fields` fields, the rows the
// engine reads. A quoted field may run over lines; none where a record of more lines than one breaks the quoting (the
// engine's next row is not known) or the file ends inside a quoted field. Throws where the file cannot be read.
std::optional<QList<std::pair<qint64, QByteArray>>> quoting_breaks_of_lines(const QString& read_path, char delim,
                                                                            char q, qint64 above, qsizetype fields,
                                                                            qint64& good);

}  // namespace tavrixcore::engine
