/*
 * Loads several files into engine tables and writes their rows as one Parquet file. Each file goes
 * through FileReader on the calling thread's connection and becomes a SELECT tagged with the
 * file's index and its row position. One COPY joins these SELECTs by column name, sorts on the two
 * tags and leaves them out of the output. Errors are thrown again with the real paths replaced by
 * the shown names.
 */
#include "tavrixcore/engine/file_union.h"

#include <vector>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/file_reader.h"
#include "tavrixcore/engine/sql_quote.h"

namespace tavrixcore::engine {

QString FileUnion::format_of(const QString& path) {
  switch (FileReader::kind_of(path)) {
    case FileReader::Kind::CSV:
      return QStringLiteral("CSV");
    case FileReader::Kind::TSV:
      return QStringLiteral("TSV");
    case FileReader::Kind::JSON:
      return QStringLiteral("JSON");
    case FileReader::Kind::PARQUET:
      return QStringLiteral("PARQUET");
    case FileReader::Kind::XLSX:
      return QStringLiteral("XLSX");
    case FileReader::Kind::UNKNOWN:
      break;
  }
  return {};
}

void FileUnion::write_parquet(const QStringList& paths, const QStringList& shown_names, const QString& target) {
  auto shown = [&](QString text) {
    for (int i = 0; i < paths.size() && i < shown_names.size(); ++i) text.replace(paths[i], shown_names[i]);
    return text;
  };
  try {
    auto& eng = Engine::instance();
    auto& con = eng.thread_connection();
    std::vector<TableHandlePtr> tables;  // dropped when the union is written
    QStringList selects;
    for (int i = 0; i < paths.size(); ++i) {
      auto t = FileReader::read(con, paths[i], eng.new_table_name(QStringLiteral("fu")), {}).table;
      QString cols;
      for (const QString& c : t->column_names()) cols += quote_identifier(c) + QStringLiteral(", ");
      // The file's index is a constant in its SELECT: the rows of paths[1] carry 1 and sort after
      // those of paths[0], keeping their own order through __tvx_pos.
      selects << QStringLiteral("SELECT %1%2 AS __tvx_file, __tvx_pos AS __tvx_row FROM %3")
                     .arg(cols)
                     .arg(i)
                     .arg(t->quoted_name());
      tables.push_back(t);
    }
    con.execute(QStringLiteral("COPY (SELECT * EXCLUDE (__tvx_file, __tvx_row) FROM (%1) ORDER BY __tvx_file, "
                               "__tvx_row) TO %2 (FORMAT parquet)")
                    .arg(selects.join(QStringLiteral(" UNION ALL BY NAME ")), quote_literal(target)));
  } catch (const InvalidInputError& e) {
    // A handler per type keeps the error's type through the rethrow, which a single handler for
    // Error would lose.
    throw InvalidInputError(shown(e.message()), shown(e.details()));
  } catch (const NotSupportedError& e) {
    throw NotSupportedError(shown(e.message()), shown(e.details()));
  } catch (const Error& e) {
    throw Error(shown(e.message()), shown(e.details()));
  }
}

}  // namespace tavrixcore::engine
