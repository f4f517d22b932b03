#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "foundation/explore2_result_base.h"

namespace tavrixcore {
class CloudRegion;
}

// The explorer coordinator's announcements to its host: ok with the confirmed result (an Explore2Result or an
// Explore2ModelResult, the very object the page produced), cancel after the cancelled page was removed, another
// page became current, and a new connection was asked for in a region. Emitted on the user-interface thread.
class Exp2WidgetMgrEvents : public QObject {
  Q_OBJECT

 public:
  using ResultPtr = std::shared_ptr<Explore2ResultBase>;
  using RegionPtr = std::shared_ptr<tavrixcore::CloudRegion>;

  Exp2WidgetMgrEvents() = default;

  // The handler runs as long as context lives (null: as long as this object).
  QMetaObject::Connection connect_ok(const QObject* context, std::function<void(const ResultPtr&)> handler);
  void on_ok(const ResultPtr& explore2_result);
  QMetaObject::Connection connect_cancel(const QObject* context, std::function<void()> handler);
  void on_cancel();
  QMetaObject::Connection connect_current_connection_mgr_changed(const QObject* context, std::function<void()> handler);
  void on_current_connection_mgr_changed();
  QMetaObject::Connection connect_new_connection_request(const QObject* context,
                                                         std::function<void(const RegionPtr&)> handler);
  void on_new_connection_request(const RegionPtr& region);
  // Drops every subscriber of every event.
  void disconnect_all();

 signals:
  void _on_ok(const Exp2WidgetMgrEvents::ResultPtr& explore2_result);
  void _on_cancel();
  void _on_current_connection_mgr_changed();
  void _on_new_connection_request(const Exp2WidgetMgrEvents::RegionPtr& region);
};
