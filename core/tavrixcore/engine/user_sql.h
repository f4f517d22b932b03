#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace tavrixcore {
class DataFrame;
}

namespace tavrixcore::engine {

// Runs user SQL (a RUN_SQL step) over one frame in a database of its own: in memory, holding only that frame
// under `table_name`, with file access off and its configuration locked before the query is even checked.
// The query must be exactly one SELECT. Returns the result with labels 0..n-1; throws InvalidInputError for
// a refused text and Error with the engine's message when it fails.
class UserSql {
 public:
  // The engine's 128-bit integers (a sum of BIGINT) come back as 64-bit integers where they fit, else as exact
  // decimals of up to 38 digits; a column holding a wider one comes back as doubles, and `notes` (when given) says so.
  static std::shared_ptr<const DataFrame> run(const DataFrame& frame, const QString& table_name, const QString& sql,
                                              QStringList* notes = nullptr);
  // The query of a RUN_SQL step's CODE_BLOCK (Base64 of its UTF-8 text); throws InvalidInputError otherwise.
  static QString decode_code_block(const QVariant& code_block);
};

}  // namespace tavrixcore::engine
