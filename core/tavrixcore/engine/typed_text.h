#pragma once

#include <duckdb.h>

#include <QHash>
#include <QString>
#include <QStringList>

namespace tavrixcore::engine {

class DbConnection;

// Bytes, nested values and UUIDs reach a frame as text (base64, JSON, the UUID's text); their table keeps each such
// column's engine type (ColumnMeta::origin) so that an export to a format holding the type writes it again. Times of
// day reach it as text too (HH:MM:SS): their origin TIME tells the exported code to read a file's times in that
// form; exports write them as text.

// True for the engine types that are read as text and kept as a column's origin.
bool keeps_origin(duckdb_type t);
// The engine's names of the types of `columns` of `from` (a quoted table or a parenthesised query), by name.
QHash<QString, QString> engine_type_names(DbConnection& con, const QString& from, const QStringList& columns);
// An expression giving back the `origin` value of the quoted text column `q`: NULL where the text does not convert.
QString typed_from_text(const QString& q, const QString& origin);
// The columns of `origins` (name: origin) whose every text in `from` converts to its origin and back to the same
// text, in one scan; the others, and times of day, are written as text.
QStringList columns_typed_back(DbConnection& con, const QString& from, const QHash<QString, QString>& origins);

}  // namespace tavrixcore::engine
