#pragma once

#include <QModelIndex>
#include <QObject>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "models/model_location_tree_element.h"

class Ui_TreeViewNavForm;
class TVXTreeView;
class ModelLocationTreeModel;
namespace tavrixcore {
class Logger;
}

// What the model tree tells its page and its loader.
class Exp2ModelsTreeNavWidgetEvents : public QObject {
  Q_OBJECT

 public:
  using ElementHandler = std::function<void(const ModelLocationTreeElement::Ptr&)>;

  void connect_load_elements(const std::function<void(const QString&, const QString&)>& handler);
  void on_load_elements(const QString& prefix_key, const QString& element_uuid) {
    emit _on_load_elements(prefix_key, element_uuid);
  }
  QMetaObject::Connection connect_nav_element_selected(const ElementHandler& handler);
  void on_nav_element_selected(const ModelLocationTreeElement::Ptr& e) { emit _on_nav_element_selected(e); }
  QMetaObject::Connection connect_nav_element_double_clicked(const ElementHandler& handler);
  void on_nav_element_double_clicked(const ModelLocationTreeElement::Ptr& e) { emit _on_nav_element_double_clicked(e); }
  // A connection that is no longer there is ignored.
  static void disconnect_handler(QMetaObject::Connection& connection);

 signals:
  void _on_load_elements(const QString& prefix_key, const QString& element_uuid);
  void _on_nav_element_selected(const ModelLocationTreeElement::Ptr& element);
  void _on_nav_element_double_clicked(const ModelLocationTreeElement::Ptr& element);
};

// The lazy tree of a region's model registry: prefixes, the parts of their paths and, once a prefix is expanded,
// its models. It fetches nothing: a loader binds the elements. The current item is reported as selected however
// it moves (mouse or keyboard), so a details pane can follow it.
class Exp2ModelsTreeNavWidget : public QWidget {
  Q_OBJECT

 public:
  explicit Exp2ModelsTreeNavWidget(QWidget* parent);
  ~Exp2ModelsTreeNavWidget() override;

  // Without a parent uuid (or an empty one) the elements become a new tree; with one, the children of that
  // element: they replace a lone loading placeholder, else follow its children. Throws InvalidInputError for a
  // uuid not in the tree (nothing changes).
  void bind_models_tree(const QList<ModelLocationTreeElement::Ptr>& elements,
                        const std::optional<QString>& parent_element_uuid = std::nullopt);
  ModelLocationTreeElement::Ptr get_selected_element() const;
  ModelLocationTreeModel* model() const;

  tavrixcore::Logger* logger = nullptr;
  std::unique_ptr<Ui_TreeViewNavForm> ui;
  TVXTreeView* navigate_tree_view = nullptr;
  std::unique_ptr<Exp2ModelsTreeNavWidgetEvents> events;

 private:
  void _create_tree_view();
  void _create_event_handlers();
  void _on_current_changed(const QModelIndex& index);
  void _on_tree_view_item_double_click(const QModelIndex& index);
  void _on_tree_view_expand(const QModelIndex& index);
  void _load_elements(const QString& model_prefix_key, const QString& element_uuid);
};
