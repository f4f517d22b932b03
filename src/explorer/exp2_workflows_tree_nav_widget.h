#pragma once

#include <QList>
#include <QModelIndex>
#include <QObject>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "models/workflow_tree_element.h"

class TVXTreeView;
class Ui_TreeViewNavForm;
class WorkflowTreeModel;
namespace tavrixcore {
class Logger;
}

// The DAG tree's events: it reports nothing (the tree is for looking only).
class Exp2WorkflowsTreeNavWidgetEvents : public QObject {
  Q_OBJECT
};

// A workflow service's DAGs in a two-column tree (Key, Name). Clicks, double-clicks and expands are only
// logged; nothing is selected or loaded from here.
class Exp2WorkflowsTreeNavWidget : public QWidget {
  Q_OBJECT

 public:
  explicit Exp2WorkflowsTreeNavWidget(QWidget* parent);
  ~Exp2WorkflowsTreeNavWidget() override;

  // Without a parent uuid (or an empty one) the elements become a new model in place of the previous one; with
  // one the current model stays (nothing binds children here). The columns fit their contents either way.
  void bind_workflows_tree(const QList<WorkflowTreeElement::Ptr>& elements,
                           const std::optional<QString>& parent_element_uuid = std::nullopt);
  WorkflowTreeModel* model() const;

  inline static const QString CLICK_LOG = QStringLiteral("_on_tree_view_item_click not implemented");
  inline static const QString DOUBLE_CLICK_LOG = QStringLiteral("_on_tree_view_item_double_click not implemented");
  inline static const QString EXPAND_LOG = QStringLiteral("_on_tree_view_expand not implemented");

  tavrixcore::Logger* logger = nullptr;
  std::unique_ptr<Ui_TreeViewNavForm> ui;
  TVXTreeView* navigate_tree_view = nullptr;
  std::unique_ptr<Exp2WorkflowsTreeNavWidgetEvents> events;

 private:
  void _create_tree_view();
  void _create_event_handlers();
  void _resize_columns_to_navigate_tree_view_contents();
  void _on_tree_view_item_click(const QModelIndex& index);
  void _on_tree_view_item_double_click(const QModelIndex& index);
  void _on_tree_view_expand(const QModelIndex& index);
};
