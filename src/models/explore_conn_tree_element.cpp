/*
 * Creates the items of the connection tree and settles each one's type, icon, identifier and
 * disabled state at that moment. The create functions all go through the one constructor, so its
 * rule for worker connections covers them as well as direct construction. They return items with
 * empty sub_elements; fill that list before an ExploreConnTreeNode is made for the item, because
 * the node builds its children in its constructor.
 */
#include "models/explore_conn_tree_element.h"

#include "foundation/icon_manager.h"
#include "tavrixcore/api_base/conn_conf.h"
#include "tavrixcore/cloud_def/cloud_region.h"
#include "tavrixcore/cloud_def/defined_connection.h"
#include "tavrixcore/core_def/errors.h"

QString to_string(ExploreConnTreeElementType t) {
  switch (t) {
    case ExploreConnTreeElementType::WORKER_CONNECTION:
      return QStringLiteral("WORKER_CONNECTION");
    case ExploreConnTreeElementType::LOCAL_FILES_CONNECTION:
      return QStringLiteral("LOCAL_FILES_CONNECTION");
    case ExploreConnTreeElementType::REGION:
      return QStringLiteral("REGION");
    case ExploreConnTreeElementType::LAUNCH_NEW:
      return QStringLiteral("LAUNCH_NEW");
    case ExploreConnTreeElementType::DIRECTORY:
      return QStringLiteral("DIRECTORY");
    case ExploreConnTreeElementType::STANDARD_CONNECTION:
      return QStringLiteral("STANDARD_CONNECTION");
    case ExploreConnTreeElementType::EXTERNAL_SERVICE:
      return QStringLiteral("EXTERNAL_SERVICE");
    case ExploreConnTreeElementType::MODELS:
      return QStringLiteral("MODELS");
  }
  // Reached only for a value outside the enumerators, which gives a null string.
  return {};
}

ExploreConnTreeElement::ExploreConnTreeElement(QString name, RegionPtr region, ExploreConnTreeElementType element_type,
                                               std::optional<QString> uuid, std::optional<QString> node_instance_id,
                                               QList<Ptr> sub_elements, std::optional<QIcon> icon, bool disabled)
    : TreeElement(std::move(uuid), disabled),
      name(std::move(name)),
      region(std::move(region)),
      element_type(element_type),
      node_instance_id(std::move(node_instance_id)),
      sub_elements(std::move(sub_elements)),
      icon(std::move(icon)) {
  // Reads the members, as the parameters of the same names have been moved from. Only presence is
  // tested, so an empty string passes as an id.
  if (is_worker_connection() && !this->node_instance_id) {
    throw tavrixcore::InvalidInputError(QStringLiteral("node_instance_id must be provided for worker connection"));
  }
}

// A region with uuid "r1" gives the identifier "LAUNCH_NEW:r1". A null region is accepted, unlike
// in create_region_element, and gives the bare prefix.
ExploreConnTreeElement::Ptr ExploreConnTreeElement::create_launch_new_element(const RegionPtr& region) {
  // One per region: a shared identifier would make every look-up land on the first region's item.
  const QString uuid = region ? LAUNCH_NEW_UUID + QLatin1Char(':') + region->uuid : LAUNCH_NEW_UUID;
  return std::make_shared<ExploreConnTreeElement>(QStringLiteral("New Worker"), region,
                                                  ExploreConnTreeElementType::LAUNCH_NEW, uuid, std::nullopt,
                                                  QList<Ptr>(), icons_glbl().launch_icon());
}

ExploreConnTreeElement::Ptr ExploreConnTreeElement::create_region_element(const RegionPtr& region) {
  // Must come first, since the region is dereferenced for its name and uuid right after.
  if (!region) throw tavrixcore::InvalidInputError(QStringLiteral("A region item needs a region"));
  return std::make_shared<ExploreConnTreeElement>(region->long_name, region, ExploreConnTreeElementType::REGION,
                                                  region->uuid, std::nullopt, QList<Ptr>(),
                                                  icons_glbl().get_icon_by_region(region));
}

// Starts from a standard connection and lets later checks replace the type and icon. A worker node
// that is not ready becomes a disabled WORKER_CONNECTION, and the constructor throws if it has no
// node_instance_id.
ExploreConnTreeElement::Ptr ExploreConnTreeElement::create_from_defined_connection(
    const QString& name, const tavrixcore::DefinedConnection& conn) {
  auto& icons = icons_glbl();
  ExploreConnTreeElementType type = ExploreConnTreeElementType::STANDARD_CONNECTION;
  bool disabled = false;
  std::optional<QIcon> icon;
  if (conn.is_worker_node) {
    type = ExploreConnTreeElementType::WORKER_CONNECTION;
    disabled = !conn.ready;
  }
  // The default icon, which the model, workflow and experiment branches below replace. A
  // connection without conn_conf that matches none of them gets no icon.
  if (conn.conn_conf) icon = icons.get_icon_by_conn_type(conn.conn_conf->conn_type);
  // The first matching branch wins and overrides the worker type set above, but leaves the
  // disabled flag alone.
  if (conn.is_model_connection()) {
    icon = icons.model_icon();
    type = ExploreConnTreeElementType::MODELS;
  } else if (conn.is_workflow_connection()) {
    icon = icons.airflow_icon();
    type = ExploreConnTreeElementType::EXTERNAL_SERVICE;
  } else if (conn.is_experiment_connection()) {
    icon = icons.mlflow_icon();
    type = ExploreConnTreeElementType::EXTERNAL_SERVICE;
  } else if (conn.is_local_files()) {
    // Changes the type only, so the icon chosen by connection type stays.
    type = ExploreConnTreeElementType::LOCAL_FILES_CONNECTION;
  }
  return std::make_shared<ExploreConnTreeElement>(name, conn.region, type, conn.uuid, conn.node_instance_id,
                                                  QList<Ptr>(), icon, disabled);
}
