#include "tavrixcore/cloud_def/cloud_regions.h"

#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_def/errors.h"

namespace tavrixcore {

namespace {

const QList<std::shared_ptr<AWSRegion>>& aws_catalogue() {
  static const QList<std::shared_ptr<AWSRegion>> regions = [] {
    const QList<QPair<QString, QString>> names = {
        {QStringLiteral("us-east-1"), QStringLiteral("US East (N. Virginia)")},
        {QStringLiteral("us-east-2"), QStringLiteral("US East (Ohio)")},
        {QStringLiteral("us-west-1"), QStringLiteral("US West (N. California)")},
        {QStringLiteral("us-west-2"), QStringLiteral("US West (Oregon)")},
        {QStringLiteral("ca-central-1"), QStringLiteral("Canada (Central)")},
        {QStringLiteral("eu-west-1"), QStringLiteral("Europe (Ireland)")},
        {QStringLiteral("eu-west-2"), QStringLiteral("Europe (London)")},
        {QStringLiteral("eu-central-1"), QStringLiteral("Europe (Frankfurt)")},
        {QStringLiteral("ap-south-1"), QStringLiteral("Asia Pacific (Mumbai)")},
        {QStringLiteral("ap-southeast-1"), QStringLiteral("Asia Pacific (Singapore)")},
        {QStringLiteral("ap-southeast-2"), QStringLiteral("Asia Pacific (Sydney)")},
        {QStringLiteral("ap-northeast-1"), QStringLiteral("Asia Pacific (Tokyo)")},
    };
    QList<std::shared_ptr<AWSRegion>> out;
    for (const auto& n : names) out << std::make_shared<AWSRegion>(n.first, n.second);
    return out;
  }();
  return regions;
}

std::shared_ptr<LocalContainerRegion> container_region_object() {
  static const auto region = std::make_shared<LocalContainerRegion>();
  return region;
}

}  // namespace

std::shared_ptr<LocalRegion> CloudRegions::get_local_region() {
  static const auto region = std::make_shared<LocalRegion>();
  return region;
}

std::shared_ptr<LocalContainerRegion> CloudRegions::get_local_container_region() {
  if (!core_conf_glbl().cloud__local_container_enabled.get()) return nullptr;
  return container_region_object();
}

QList<std::shared_ptr<AWSRegion>> CloudRegions::get_aws_regions() { return aws_catalogue(); }

QList<std::shared_ptr<CloudRegion>> CloudRegions::get_all_regions() {
  QList<std::shared_ptr<CloudRegion>> out;
  out << get_local_region();
  if (auto c = get_local_container_region()) out << c;
  for (const auto& r : aws_catalogue()) out << r;
  return out;
}

std::shared_ptr<CloudRegion> CloudRegions::find(const QString& cloud, const QString& name) {
  for (const auto& r : get_all_regions()) {
    if (r->cloud.compare(cloud, Qt::CaseInsensitive) == 0 && r->name == name) return r;
  }
  throw InvalidInputError(QStringLiteral("Unknown region %1 of %2").arg(name, cloud));
}

std::shared_ptr<CloudRegion> CloudRegions::find_with_hash_key(const QString& hash_key) {
  for (const auto& r : get_all_regions())
    if (r->hash_key() == hash_key) return r;
  return nullptr;
}

void CloudRegions::reset_region_list() {
  // The local and AWS regions are fixed; the container region follows the configuration at each read.
}

bool CloudRegions::are_region_lists_same(const QList<std::shared_ptr<CloudRegion>>& a,
                                         const QList<std::shared_ptr<CloudRegion>>& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    if (!a.at(i) || !b.at(i)) {
      if (a.at(i) != b.at(i)) return false;
      continue;
    }
    if (a.at(i)->hash_key() != b.at(i)->hash_key()) return false;
  }
  return true;
}

}  // namespace tavrixcore
