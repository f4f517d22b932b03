#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "models/tvx_directory_tree_element.h"

// What the lazy file tree reports: a folder that needs its children, a clicked or double-clicked element,
// and a listing bound to the tree.
class Exp2TreeNavWidgetEvents : public QObject {
  Q_OBJECT

 public:
  using ElementPtr = TVXDirectoryTreeElement::Ptr;
  using LoadHandler = std::function<void(const QString& prefix, const QString& element_uuid)>;
  using ElementHandler = std::function<void(const ElementPtr&)>;

  Exp2TreeNavWidgetEvents() = default;

  // Each handler runs as long as context lives (null: as long as this object).
  QMetaObject::Connection connect_load_elements(const QObject* context, LoadHandler handler);
  void on_load_elements(const QString& prefix, const QString& element_uuid);
  // A connection that is not (or no longer) connected is ignored.
  void disconnect_nav_element_selected(const QMetaObject::Connection& connection);
  QMetaObject::Connection connect_nav_element_selected(const QObject* context, ElementHandler handler);
  void on_nav_element_selected(const ElementPtr& selected_element);
  void disconnect_nav_element_double_clicked(const QMetaObject::Connection& connection);
  QMetaObject::Connection connect_nav_element_double_clicked(const QObject* context, ElementHandler handler);
  void on_nav_element_double_clicked(const ElementPtr& selected_element);
  QMetaObject::Connection connect_load_completed(const QObject* context, std::function<void()> handler);
  void on_load_completed();

 signals:
  void _on_load_elements(const QString& prefix, const QString& element_uuid);
  void _on_nav_element_selected(const Exp2TreeNavWidgetEvents::ElementPtr& selected_element);
  void _on_nav_element_double_clicked(const Exp2TreeNavWidgetEvents::ElementPtr& selected_element);
  void _on_load_completed();
};
