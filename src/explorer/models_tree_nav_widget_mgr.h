#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <utility>

#include "foundation/explore2_task.h"
#include "models/model_location_tree_element.h"
#include "tavrixcore/core_def/op_result.h"

class Exp2ModelsTreeNavWidget;
namespace tavrixcore {
class K8sConsoleClient;
class K8sRegion;
struct ModelMeta;
struct ModelPrefix;
}  // namespace tavrixcore

// Places "/"-separated prefix paths into a forest of path-part folders and prefix elements.
class ModelPrefixTreeElementConverter {
 public:
  // A new forest every time: a list handed out before is never changed.
  QList<ModelLocationTreeElement::Ptr> convert(const QList<tavrixcore::ModelPrefix>& model_prefix_list);

  QList<ModelLocationTreeElement::Ptr> root_elements;

 private:
  void _insert_tree(const tavrixcore::ModelPrefix& model_prefix);
};

// One model element per model, in the order given.
class ModelMetaTreeElementConverter {
 public:
  QList<ModelLocationTreeElement::Ptr> convert(const QList<tavrixcore::ModelMeta>& model_list) const;
};

// The registry listings the model tree needs; tests put fakes in their place.
class ModelRegistryLister {
 public:
  virtual ~ModelRegistryLister() = default;
  virtual std::pair<QList<tavrixcore::ModelPrefix>, tavrixcore::OPResult> get_model_prefixes(bool only_write) = 0;
  virtual std::pair<QList<tavrixcore::ModelMeta>, tavrixcore::OPResult> get_models(const QString& prefix_key) = 0;
  // Over the region's console client.
  static std::shared_ptr<ModelRegistryLister> for_region(const std::shared_ptr<tavrixcore::K8sRegion>& region);
};

// Feeds a model tree: the prefix list at initialize/refresh, a prefix's models when the tree asks. The listings
// run on the user-interface thread, bounded by the client's time-out; a failed prefix list is shown and leaves
// the tree as it was, a failed model list leaves the prefix's placeholder (the next expand asks again).
class ModelsTreeNavWidgetMgr {
 public:
  ModelsTreeNavWidgetMgr(Exp2ModelsTreeNavWidget* models_tree_nav_widget,
                         const std::shared_ptr<tavrixcore::K8sRegion>& region, const Explore2Task& explore2_task,
                         std::shared_ptr<ModelRegistryLister> lister = nullptr);

  void initialize();
  void refresh() { initialize(); }

  Exp2ModelsTreeNavWidget* models_tree_nav_widget;
  Explore2Task explore2_task;
  ModelPrefixTreeElementConverter model_prefix_converter;
  ModelMetaTreeElementConverter model_meta_converter;

 private:
  void _on_load_elements(const QString& prefix_key, const QString& element_uuid);

  std::shared_ptr<ModelRegistryLister> _lister;
};
