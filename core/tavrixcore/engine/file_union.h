#pragma once

#include <QString>
#include <QStringList>

namespace tavrixcore::engine {

// Several files of one format read as one table: each through FileReader, columns matched by name (a column
// missing from a file is null there), rows in file order.
class FileUnion {
 public:
  // The reader format of a file by its name ("CSV", "TSV", "JSON", "PARQUET", "XLSX"), "" when none reads it.
  static QString format_of(const QString& path);
  // Writes the union of `paths` to a Parquet file. Throws Error; messages name each file by its entry of
  // `shown_names` (same order as `paths`) instead of its real path.
  static void write_parquet(const QStringList& paths, const QStringList& shown_names, const QString& target);
};

}  // namespace tavrixcore::engine
