/*
 * Gathers the engine's folders, memory limit and thread count from the application's paths and
 * configuration, turning a percentage limit into an amount first.
 */
#include "tavrixcore/engine/engine_settings.h"

#include <unistd.h>

#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_def/core_paths.h"

namespace tavrixcore::engine {

// A percentage that is no number or lies outside (0, 100], or an unknown memory size, gives an
// empty text, so DuckDB's default applies. With 16 GiB of memory, "50%" gives "8192MB".
QString EngineSettings::resolve_memory_limit(const QString& text) {
  const QString t = text.trimmed();
  if (!t.endsWith(QLatin1Char('%'))) return t;
  bool ok = false;
  const double pct = t.chopped(1).toDouble(&ok);
  if (!ok || pct <= 0 || pct > 100) return {};
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page_size <= 0) return {};
  const double mb = static_cast<double>(pages) * static_cast<double>(page_size) * pct / 100.0 / (1024.0 * 1024.0);
  return QStringLiteral("%1MB").arg(static_cast<qint64>(mb));
}

EngineSettings EngineSettings::current() {
  EngineSettings s;
  s.spill_dir = CorePaths::engine_spill_dir();
  s.home_dir = CorePaths::config_home() + QStringLiteral("/engine");
  s.extension_dir = s.home_dir + QStringLiteral("/extensions");
  s.memory_limit = resolve_memory_limit(core_conf_glbl().engine__memory_limit.get());
  s.threads = core_conf_glbl().engine__threads.get();
  return s;
}

}  // namespace tavrixcore::engine
