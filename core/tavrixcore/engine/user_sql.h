#pragma once

#include <QString>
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
  static std::shared_ptr<const DataFrame> run(const DataFrame& frame, const QString& table_name, const QString& sql);
  // The query of a RUN_SQL step's CODE_BLOCK (Base64 of its UTF-8 text); throws InvalidInputError otherwise.
  static QString decode_code_block(const QVariant& code_block);
};

}  // namespace tavrixcore::engine
