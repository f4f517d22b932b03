#pragma once

#include <QByteArray>
#include <QList>

// The readings of a line whose quotes break the quoting: its fields as a repair rewrites them.

namespace tavrixcore::engine {

// More fields than the record holds: a quote opening a field that no quote closes takes in the separators
// after it, as many as the surplus, its text kept without that quote (and without a quote ending it).
QList<QByteArray> absorbed_split(const QByteArray& line, const QByteArray& delim, char q, int record_fields);

// A line's fields as the lenient split reads them; when that split does not give the record's fields, the
// first other reading of the broken quote that does (-1: any count).
QList<QByteArray> repaired_fields(const QByteArray& line, const QByteArray& delim, char q, int record_fields);

// A line (without its line end) rewritten with its fields as the lenient split reads them, each quoted.
QByteArray requoted(const QByteArray& line, const QByteArray& delim, char q, int record_fields);

}  // namespace tavrixcore::engine
