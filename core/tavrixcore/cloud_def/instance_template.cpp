/*
 * Builds the fixed list of worker images, with a local helper that fills in the fields the entries
 * share and those that differ. The list is made anew at each call, so a caller may change its
 * copy.
 */
#include "tavrixcore/cloud_def/instance_template.h"

namespace tavrixcore {

QList<InstanceTemplate> InstanceTemplate::catalogue() {
  // One fixed UTC time for all entries keeps them equal from call to call, since operator==
  // compares created_date too.
  const QDateTime created(QDate(2024, 1, 15), QTime(0, 0), Qt::UTC);
  auto make = [&](const QString& id, const QString& version, const QString& friendly, std::optional<int> order,
                  bool gpu, const QString& extension, const QString& min_version) {
    InstanceTemplate t;
    t.instance_template_id = id;
    t.version = version;
    t.friendly_name = friendly;
    t.order = order;
    t.is_gpu = gpu;
    t.extension = extension;
    t.min_app_version = min_version;
    // The recommended version is the image's own, so "24.2.0" for the fifth entry. startup_script
    // is not set here and stays empty.
    t.rec_app_version = version;
    t.created_date = created;
    return t;
  };
  const QString reg = QStringLiteral("registry.sim.local/tavrix/");
  return {
      make(reg + QStringLiteral("tavrix:24.1.0"), QStringLiteral("24.1.0"), QStringLiteral("Standard 24.1.0"), 1, false,
           {}, QStringLiteral("24.1.0")),
      make(reg + QStringLiteral("tavrix-gpu:24.1.0"), QStringLiteral("24.1.0"), QStringLiteral("GPU 24.1.0"), 2, true,
           {}, QStringLiteral("24.1.0")),
      make(reg + QStringLiteral("tavrix-geo-db:24.1.0"), QStringLiteral("24.1.0"), QStringLiteral("Geo DB 24.1.0"), 3,
           false, QStringLiteral("geo-db"), QStringLiteral("24.1.0")),
      make(reg + QStringLiteral("tavrix-oracle:24.1.0"), QStringLiteral("24.1.0"), QStringLiteral("Oracle 24.1.0"), 4,
           false, QStringLiteral("oracle"), QStringLiteral("24.1.0")),
      make(reg + QStringLiteral("tavrix:24.2.0"), QStringLiteral("24.2.0"), QStringLiteral("Standard 24.2.0"), 5, false,
           {}, QStringLiteral("24.2.0")),
  };
}

}  // namespace tavrixcore
