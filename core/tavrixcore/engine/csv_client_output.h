#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

#include "tavrixcore/engine/csv_dialect.h"

// A database client's result as text: sqlcmd's or psql's names, a rule of dashes under them, the rows, and the count
// of the rows below them ("(2 rows affected)", "(3 rows)").
namespace tavrixcore::engine {

// Whether a line is a count of the rows above it: sqlcmd's "(2 rows affected)" or "(1 row affected)", psql's
// "(2 rows)" or "(1 row)".
bool rows_affected_line(const QByteArray& line);

// A rule of dashes under `|`-separated names, a '+' under each '|' (` id | name ` over `----+------`).
bool psql_rule(const QByteArray& header, QByteArray rule, qsizetype fields);

// What the engine's sniffer reports for a client's result in `path` under `delim` with no quote: it reads the rule
// under the names and the count below the rows as rows of text (padded with empty values where they are one field),
// and passes over blank lines above the count and below it. Sniffed from the first lines of a copy that writes them
// so. None where the first lines show neither rule nor count, or any other line leaves a doubt (a blank line among
// the rows, a row of another width, text beside dates).
std::optional<CsvSniff> sniff_of_client_output(const QString& path, char delim, bool latin1);

}  // namespace tavrixcore::engine
