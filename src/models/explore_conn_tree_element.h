#pragma once

#include <QIcon>
#include <QList>
#include <optional>

#include "models/tree_element.h"

namespace tavrixcore {
class CloudRegion;
class DefinedConnection;
}  // namespace tavrixcore

enum class ExploreConnTreeElementType : int {
  WORKER_CONNECTION = 0,
  LOCAL_FILES_CONNECTION,
  REGION,
  LAUNCH_NEW,
  DIRECTORY,
  STANDARD_CONNECTION,
  EXTERNAL_SERVICE,
  MODELS,
};
QString to_string(ExploreConnTreeElementType t);

// An item of the explorer's connection tree: a region, its "New Worker" item, a folder of connection keys or a
// defined connection.
class ExploreConnTreeElement : public TreeElement {
 public:
  using Ptr = std::shared_ptr<ExploreConnTreeElement>;
  using RegionPtr = std::shared_ptr<tavrixcore::CloudRegion>;

  // Throws InvalidInputError for a worker connection without node_instance_id.
  ExploreConnTreeElement(QString name, RegionPtr region, ExploreConnTreeElementType element_type,
                         std::optional<QString> uuid = std::nullopt,
                         std::optional<QString> node_instance_id = std::nullopt, QList<Ptr> sub_elements = {},
                         std::optional<QIcon> icon = std::nullopt, bool disabled = false);

  // "New Worker" of a region; its identifier is unique to the region.
  static Ptr create_launch_new_element(const RegionPtr& region);
  static Ptr create_region_element(const RegionPtr& region);
  static Ptr create_from_defined_connection(const QString& name, const tavrixcore::DefinedConnection& conn);

  // Identifier prefix of every "New Worker" item.
  inline static const QString LAUNCH_NEW_UUID = QStringLiteral("LAUNCH_NEW");

  bool is_standard_connection() const { return element_type == ExploreConnTreeElementType::STANDARD_CONNECTION; }
  bool is_worker_connection() const { return element_type == ExploreConnTreeElementType::WORKER_CONNECTION; }
  bool is_local_files_connection() const { return element_type == ExploreConnTreeElementType::LOCAL_FILES_CONNECTION; }
  bool is_models() const { return element_type == ExploreConnTreeElementType::MODELS; }
  bool is_external_service() const { return element_type == ExploreConnTreeElementType::EXTERNAL_SERVICE; }
  bool is_launch_new() const { return element_type == ExploreConnTreeElementType::LAUNCH_NEW; }
  bool is_region() const { return element_type == ExploreConnTreeElementType::REGION; }

  QString name;
  RegionPtr region;
  ExploreConnTreeElementType element_type;
  std::optional<QString> node_instance_id;
  QList<Ptr> sub_elements;
  std::optional<QIcon> icon;
};
