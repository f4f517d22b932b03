#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "foundation/explore2_result_base.h"

// The Explore tab's one event: a pick the user confirmed in the explorer, for the tab manager to open.
class Exp2TabEvents : public QObject {
  Q_OBJECT

 public:
  using ResultPtr = std::shared_ptr<Explore2ResultBase>;

  Exp2TabEvents() = default;

  QMetaObject::Connection connect_explore2_ok(std::function<void(const ResultPtr&)> handler);
  void on_explore2_ok(const ResultPtr& explore2_result);

 signals:
  void _on_explore2_ok(const Exp2TabEvents::ResultPtr& explore2_result);
};
