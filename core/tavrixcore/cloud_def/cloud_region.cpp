#include "tavrixcore/cloud_def/cloud_region.h"

#include <QUuid>

namespace tavrixcore {

CloudRegion::CloudRegion(QString name, QString long_name, QString cloud)
    : name(std::move(name)),
      long_name(std::move(long_name)),
      uuid(QUuid::createUuid().toString(QUuid::WithoutBraces)),
      cloud(std::move(cloud)) {}

CloudRegion::~CloudRegion() = default;

QString CloudRegion::to_string() const {
  QString kind = cloud;
  if (is_local()) kind = QStringLiteral("local");
  if (is_local_container()) kind = QStringLiteral("local-container");
  return kind + QLatin1Char(':') + name;
}

}  // namespace tavrixcore
