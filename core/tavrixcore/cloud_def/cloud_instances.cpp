#include "tavrixcore/cloud_def/cloud_instances.h"

#include <unistd.h>
#include <QThread>

#include "tavrixcore/core_def/errors.h"

namespace tavrixcore {

namespace {

struct Entry {
  CloudInstanceFamily family;
  CloudInstanceTypeDef def;
};

CloudInstanceTypeDef make(const QString& type, const QString& cloud, int cpu, double mem, double gpu = 0,
                          double ssd = 0, bool is_default = false, bool dev = false) {
  CloudInstanceTypeDef d;
  d.instance_type = type;
  d.cloud = cloud;
  d.cpu_cores = cpu;
  d.memory_gb = mem;
  d.gpu_cores = gpu;
  d.local_ssd = ssd;
  d.default_ = is_default;
  d.development_only = dev;
  d.power = cpu + gpu * 8;
  // Gigabits per second; "~" marks a burst ("up to") figure.
  d.network = cpu >= 16 ? QStringLiteral("25") : cpu >= 8 ? QStringLiteral("~10") : QStringLiteral("~5");
  return d;
}

double machine_memory_gb() {
#if defined(_SC_PHYS_PAGES) && defined(_SC_PAGESIZE)
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page = sysconf(_SC_PAGESIZE);
  if (pages > 0 && page > 0) return static_cast<double>(pages) * page / (1024.0 * 1024.0 * 1024.0);
#endif
  return 0;
}

const QList<Entry>& catalogue() {
  static const QList<Entry> entries = [] {
    const QString aws = QStringLiteral("AWS");
    const QString k8s = QStringLiteral("k8s");
    QList<Entry> e;
    using F = CloudInstanceFamily;
    e << Entry{F::GENERAL, make(QStringLiteral("t3.small"), aws, 2, 2)};
    e << Entry{F::GENERAL, make(QStringLiteral("t3.large"), aws, 2, 8)};
    e << Entry{F::GENERAL, make(QStringLiteral("m5.large"), aws, 2, 8, 0, 0, true)};
    e << Entry{F::GENERAL, make(QStringLiteral("m5.xlarge"), aws, 4, 16)};
    e << Entry{F::GENERAL, make(QStringLiteral("m5.2xlarge"), aws, 8, 32)};
    e << Entry{F::COMPUTE, make(QStringLiteral("c5.xlarge"), aws, 4, 8)};
    e << Entry{F::COMPUTE, make(QStringLiteral("c5.2xlarge"), aws, 8, 16)};
    e << Entry{F::MEMORY, make(QStringLiteral("r5.large"), aws, 2, 16)};
    e << Entry{F::MEMORY, make(QStringLiteral("r5.xlarge"), aws, 4, 32)};
    e << Entry{F::GPU, make(QStringLiteral("g4dn.xlarge"), aws, 4, 16, 1, 125)};
    e << Entry{F::GPU, make(QStringLiteral("g5.xlarge"), aws, 4, 16, 1, 250)};
    e << Entry{F::GENERAL, make(QStringLiteral("t3.micro"), aws, 2, 1, 0, 0, false, true)};
    e << Entry{F::GENERAL, make(QStringLiteral("small"), k8s, 2, 4)};
    e << Entry{F::GENERAL, make(QStringLiteral("medium"), k8s, 4, 16, 0, 0, true)};
    e << Entry{F::GENERAL, make(QStringLiteral("large"), k8s, 8, 32)};
    e << Entry{F::GPU, make(QStringLiteral("gpu-small"), k8s, 4, 16, 1)};
    e << Entry{F::GENERAL, make(QStringLiteral("local.container"), QStringLiteral("local"), QThread::idealThreadCount(),
                                machine_memory_gb(), 0, 0, true)};
    return e;
  }();
  return entries;
}

QString cloud_of_region(const QString& region_name) {
  if (region_name == QLatin1String("k8s")) return QStringLiteral("k8s");
  if (region_name == QLatin1String("local") || region_name == QLatin1String("local-container"))
    return QStringLiteral("local");
  return QStringLiteral("AWS");
}

}  // namespace

CloudInstanceTypeDef CloudInstances::find(const QString& cloud, const QString& instance_type) {
  for (const auto& e : catalogue()) {
    if (e.def.cloud.compare(cloud, Qt::CaseInsensitive) == 0 && e.def.instance_type == instance_type) return e.def;
  }
  throw InvalidInputError(QStringLiteral("Unknown worker size %1 of %2").arg(instance_type, cloud));
}

QList<CloudInstanceTypeDef> CloudInstances::filter(CloudInstanceFamily family, const QString& region_name,
                                                   bool include_development_instances) {
  const QString cloud = cloud_of_region(region_name);
  QList<CloudInstanceTypeDef> out;
  for (const auto& e : catalogue()) {
    if (e.family != family || e.def.cloud != cloud) continue;
    if (e.def.development_only && !include_development_instances) continue;
    out << e.def;
  }
  return out;
}

QList<CloudInstanceTypeDef> CloudInstances::all() {
  QList<CloudInstanceTypeDef> out;
  for (const auto& e : catalogue()) out << e.def;
  return out;
}

}  // namespace tavrixcore
