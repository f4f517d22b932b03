#include "tavrixcore/engine/engine_settings.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>

namespace tavrixcore::engine {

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
  QString home = qEnvironmentVariable("TAVRIX_HOME");
  if (home.isEmpty()) home = QDir::homePath();
  s.spill_dir = QStringLiteral("%1/.tavrix/engine_spill/%2").arg(home).arg(QCoreApplication::applicationPid());
  s.memory_limit = resolve_memory_limit(QStringLiteral("60%"));
  return s;
}

}  // namespace tavrixcore::engine
