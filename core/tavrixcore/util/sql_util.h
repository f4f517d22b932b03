#pragma once

#include <QString>

namespace tavrixcore {

class SQLUtil {
 public:
  // Replaces every internal table or view name of the data engine in a text (an error message) by
  // table_name. Internal names are "w_<8 hex>_v<n>" (worksheet table versions) and
  // "w_<8 hex>_t<n>" (temporary views), optionally quoted or qualified by a schema.
  static QString replace_table_name(const QString& text, const QString& table_name);
  static bool is_internal_table_name(const QString& name);
  // What a user may read of an error text holding a data engine error: the lines up to the engine's own reason
  // line ("Binder Error: ..."), without the query, file lines or hints after it, and never a quoted query
  // ("LINE 1: ..."); the application's temporary files read as `file` ("a temporary file" when empty), a folder
  // inside its temporary folder as that folder.
  static QString engine_reason(const QString& text, const QString& file = {});
};

}  // namespace tavrixcore
