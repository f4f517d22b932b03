// The address-space limit of the Python processes, from the [python] memory_limit setting.
#include <unistd.h>

#include <QList>
#include <utility>

#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/python/python_bridge.h"
#include "tavrixcore/sim/sim_env.h"

namespace tavrixcore {

// Matching is case-blind and ignores outer spaces. A result of 0 means no limit, which "none" and
// "0" ask for outright.
qint64 PythonBridge::memory_limit_bytes(const QString& setting) {
  const QString t = setting.trimmed().toUpper();
  if (t == QLatin1String("NONE") || t == QLatin1String("0")) return 0;
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGE_SIZE);
  // If the system reports no usable page figures, the machine counts as 0 bytes, so a share comes
  // out as 0, the value for no limit. Sizes given in units don't depend on it.
  const double machine = pages > 0 && page_size > 0 ? double(pages) * double(page_size) : 0;
  const auto share = [machine](double pct) { return static_cast<qint64>(machine * pct / 100.0); };
  bool ok = false;
  // With 16 GB of memory, "50%" gives 8589934592 bytes. A share that is not a number, or lies
  // outside 0 to 100, becomes 75% here and never reaches the warning below.
  if (t.endsWith(QLatin1Char('%'))) {
    const double pct = t.chopped(1).trimmed().toDouble(&ok);
    return ok && pct > 0 && pct <= 100 ? share(pct) : share(75);
  }
  // The order matters: every unit ends in "B", so the bare "B" must come last. Tried first, it
  // would turn "512 MB" into "512 M", which is not a number.
  static const QList<std::pair<QString, double>> units{{QStringLiteral("TB"), 1024.0 * 1024 * 1024 * 1024},
                                                       {QStringLiteral("GB"), 1024.0 * 1024 * 1024},
                                                       {QStringLiteral("MB"), 1024.0 * 1024},
                                                       {QStringLiteral("KB"), 1024.0},
                                                       {QStringLiteral("B"), 1.0}};
  // Text without a unit keeps factor 1 and counts as bytes. "1.5 gb" becomes 1.5 times 1073741824,
  // so 1610612736 bytes.
  double factor = 1;
  QString number = t;
  for (const auto& [unit, f] : units)
    if (t.endsWith(unit)) {
      number = t.chopped(unit.size()).trimmed();
      factor = f;
      break;
    }
  const double value = number.toDouble(&ok);
  if (!ok || value <= 0) {
    log_manager_glbl().get_logger().warning(
        QStringLiteral("The [python] memory_limit setting \"%1\" is not a share or a size: 75% is used").arg(setting));
    return share(75);
  }
  return static_cast<qint64>(value * factor);
}

QString PythonBridge::memory_limit_setting() {
  // A Cloud Worker daemon keeps to the setting of the application that started it.
  const QString passed = qEnvironmentVariable(SimEnv::PYTHON_MEMORY_LIMIT_ENV);
  return passed.isEmpty() ? core_conf_glbl().python__memory_limit.get() : passed;
}

qint64 PythonBridge::memory_limit_bytes() { return memory_limit_bytes(memory_limit_setting()); }

// Units are steps of 1024: 13421772800 bytes read "12.5 GB", and 536870912, below one GB, reads
// "512 MB".
QString PythonBridge::memory_size_text(qint64 bytes) {
  const double gb = double(bytes) / (1024.0 * 1024 * 1024);
  if (gb >= 1) return QStringLiteral("%1 GB").arg(QString::number(gb, 'f', 1));
  return QStringLiteral("%1 MB").arg(QString::number(double(bytes) / (1024.0 * 1024), 'f', 0));
}

}  // namespace tavrixcore
