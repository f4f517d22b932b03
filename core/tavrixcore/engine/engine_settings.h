#pragma once

#include <QString>

namespace tavrixcore::engine {

// Settings the engine opens its database with.
struct EngineSettings {
  QString spill_dir;
  QString home_dir;       // DuckDB's home folder (never the process's home, which may be missing)
  QString extension_dir;  // where DuckDB would look for extensions
  QString memory_limit;   // DuckDB size text ("4GB"); empty = DuckDB's default
  int threads = 0;        // 0 = DuckDB's default

  static EngineSettings current();
  // "60%" of the machine's memory as a DuckDB size text; other texts unchanged.
  static QString resolve_memory_limit(const QString& text);
};

}  // namespace tavrixcore::engine
