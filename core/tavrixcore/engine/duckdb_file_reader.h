#pragma once

#include <QString>

#include "tavrixcore/engine/db_connection.h"
#include "tavrixcore/engine/file_reader.h"

namespace tavrixcore::engine {

// Runs `query` on the DuckDB file `db_file`, opened read-only in a database of its own that reaches no other
// file, and samples its rows into `table_name` as a source's read. Date and time columns beyond what a frame
// holds come as text, with a word, as from the other sources. Failures throw Error, led by `who`.
ReadOutcome read_duckdb_file(DbConnection& con, const QString& db_file, const QString& query, const QString& table_name,
                             const SampleSpec& spec, const QString& who);

}  // namespace tavrixcore::engine
