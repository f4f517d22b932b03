/*
 * Fills a model tree in two stages from a registry lister. The first stage lists the prefixes and
 * turns their paths into a forest, in which new prefix elements carry a loading placeholder. When
 * the tree asks for a prefix's content, the second stage lists its models and binds them under the
 * asking element, matched by its uuid. Both listings block the caller until the lister returns.
 */
#include "explorer/models_tree_nav_widget_mgr.h"

#include "explorer/exp2_models_tree_nav_widget.h"
#include "foundation/notifier.h"
#include "tavrixcore/api_k8s/k8s_console_client.h"
#include "tavrixcore/api_k8s/model_meta.h"
#include "tavrixcore/api_k8s/model_prefix.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"

using namespace tavrixcore;

namespace {

using Element = ModelLocationTreeElement;

// The loading child makes the element expandable before its models are known. The record is
// copied, so the element does not depend on the caller's list.
Element::Ptr prefix_element(const QString& name, const ModelPrefix& record) {
  auto e = std::make_shared<Element>(name, std::make_shared<ModelPrefix>(record));
  e->add_sub_element(Element::create_loading_element());
  return e;
}

// Turns an element that is already in the forest into a prefix without replacing it, so children
// placed under it earlier stay. This happens when "a/b" comes before "a".
void make_prefix(Element& e, const ModelPrefix& record) {
  e.model_prefix = std::make_shared<ModelPrefix>(record);
  e.element_type = ModelLocationTreeElementType::PREFIX;
}

// Names are compared exactly, case included; null means that no element on this level has the
// name.
Element::Ptr first_named(const QList<Element::Ptr>& list, const QString& name) {
  for (const Element::Ptr& e : list)
    if (e->name == name) return e;
  return nullptr;
}

// Keeps one console client for the lister's whole life and passes both listings straight to it.
class ConsoleRegistryLister : public ModelRegistryLister {
 public:
  explicit ConsoleRegistryLister(const std::shared_ptr<K8sRegion>& region) : client(region) {}
  std::pair<QList<ModelPrefix>, OPResult> get_model_prefixes(bool only_write) override {
    return client.get_model_prefixes(only_write);
  }
  std::pair<QList<ModelMeta>, OPResult> get_models(const QString& prefix_key) override {
    return client.get_models(prefix_key);
  }
  K8sConsoleClient client;
};

}  // namespace

QList<Element::Ptr> ModelPrefixTreeElementConverter::convert(const QList<ModelPrefix>& model_prefix_list) {
  // Assigning a new list detaches from the one returned last time; the elements are built anew as
  // well, so earlier callers keep their forest unchanged.
  root_elements = {};
  for (const ModelPrefix& p : model_prefix_list) _insert_tree(p);
  return root_elements;
}

// Walks down the path and creates the missing folders. For "a/b/c" in an empty forest, "a" becomes
// a plain root folder, the loop adds "b" below it, and "c" is added as a prefix element. A
// following "a/b/d" finds "a" and "b" and adds only "d".
void ModelPrefixTreeElementConverter::_insert_tree(const ModelPrefix& model_prefix) {
  // Splitting gives at least one part even for an empty string, so first() and last() are valid
  // below.
  const QStringList parts = model_prefix.prefix.split(QLatin1Char('/'));
  Element::Ptr current = first_named(root_elements, parts.first());
  if (!current) {
    if (parts.size() == 1) {
      root_elements << prefix_element(parts.first(), model_prefix);
      return;
    }
    current = std::make_shared<Element>(parts.first());
    root_elements << current;
  } else if (parts.size() == 1) {
    // A one-part path whose root exists already, as a folder of a deeper prefix or as the same
    // prefix given twice, updates that root instead of adding a second one.
    make_prefix(*current, model_prefix);
    return;
  }
  // Covers only the parts between the first and the last: none for "a/b", just "b" for "a/b/c".
  for (int i = 1; i < parts.size() - 1; ++i) {
    Element::Ptr next = first_named(current->sub_elements, parts[i]);
    if (!next) {
      next = std::make_shared<Element>(parts[i]);
      current->add_sub_element(next);
    }
    current = next;
  }
  bool found = false;
  // A last part that exists already takes over the record, so a repeated prefix does not show up
  // twice.
  for (const Element::Ptr& e : current->sub_elements)
    if (e->name == parts.last()) {
      make_prefix(*e, model_prefix);
      found = true;
    }
  if (!found) current->add_sub_element(prefix_element(parts.last(), model_prefix));
}

QList<Element::Ptr> ModelMetaTreeElementConverter::convert(const QList<ModelMeta>& model_list) const {
  QList<Element::Ptr> out;
  for (const ModelMeta& m : model_list)
    out << std::make_shared<Element>(std::nullopt, nullptr, std::make_shared<ModelMeta>(m));
  return out;
}

std::shared_ptr<ModelRegistryLister> ModelRegistryLister::for_region(const std::shared_ptr<K8sRegion>& region) {
  return std::make_shared<ConsoleRegistryLister>(region);
}

ModelsTreeNavWidgetMgr::ModelsTreeNavWidgetMgr(Exp2ModelsTreeNavWidget* models_tree_nav_widget_in,
                                               const std::shared_ptr<K8sRegion>& region,
                                               const Explore2Task& explore2_task_in,
                                               std::shared_ptr<ModelRegistryLister> lister)
    : models_tree_nav_widget(models_tree_nav_widget_in), explore2_task(explore2_task_in) {
  Q_ASSERT(region || lister);
  // A lister that was passed in wins over the region, which is then not used at all.
  _lister = lister ? std::move(lister) : ModelRegistryLister::for_region(region);
  models_tree_nav_widget->events->connect_load_elements(
      [this](const QString& key, const QString& uuid) { _on_load_elements(key, uuid); });
}

void ModelsTreeNavWidgetMgr::initialize() {
  auto [prefixes, result] = _lister->get_model_prefixes(explore2_task.only_with_model_write_access);
  if (!result.success) {
    // Returning before the bind keeps the tree that is shown; an empty but successful list does
    // get bound and clears it.
    notifier_glbl().notify_op_result(&result);
    return;
  }
  Logger& log = log_manager_glbl().get_logger();
  for (const ModelPrefix& p : prefixes)
    log.debug(QStringLiteral("ModelPrefix : key : ") + p.key + QStringLiteral(" , prefix : ") + p.prefix);
  models_tree_nav_widget->bind_models_tree(model_prefix_converter.convert(prefixes));
}

void ModelsTreeNavWidgetMgr::_on_load_elements(const QString& prefix_key, const QString& element_uuid) {
  log_manager_glbl().get_logger().debug(QStringLiteral("Loading for prefix_key : ") + prefix_key);
  auto [models, result] = _lister->get_models(prefix_key);
  if (!result.success) {
    log_manager_glbl().get_logger().warning(QStringLiteral("Could not list the models of ") + prefix_key +
                                            QStringLiteral(": ") + result.msg);
    notifier_glbl().show_status_bar_warning(result.msg, {}, false);
    return;
  }
  try {
    // The uuid limits the bind to the element that asked; without it the models would be bound as
    // the whole tree.
    models_tree_nav_widget->bind_models_tree(model_meta_converter.convert(models), element_uuid);
  } catch (const Error&) {
    // The tree was rebound while the models were listed: nothing to put them under.
  }
}
