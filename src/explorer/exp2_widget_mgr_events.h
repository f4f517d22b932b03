#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "foundation/explore2_result_base.h"

// The coordinator's outcome: ok with the confirmed result (an Explore2Result or an Explore2ModelResult), or
// cancel after the page on which the user cancelled was removed.
class Exp2WidgetMgrEvents : public QObject {
  Q_OBJECT

 public:
  using ResultPtr = std::shared_ptr<Explore2ResultBase>;

  Exp2WidgetMgrEvents() = default;

  // The handler runs as long as context lives (null: as long as this object).
  QMetaObject::Connection connect_ok(const QObject* context, std::function<void(const ResultPtr&)> handler);
  void on_ok(const ResultPtr& explore2_result);
  QMetaObject::Connection connect_cancel(const QObject* context, std::function<void()> handler);
  void on_cancel();
  // Drops every subscriber of both events.
  void disconnect_all();

 signals:
  void _on_ok(const Exp2WidgetMgrEvents::ResultPtr& explore2_result);
  void _on_cancel();
};
