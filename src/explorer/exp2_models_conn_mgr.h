#pragma once

#include "explorer/exp2_conn_mgr.h"

// The page of a Kubernetes-hosted region's model registry; it works without a Cloud Worker. Browsing models is
// not in this build yet: its panel says so.
class Exp2ModelsConnMgr : public Exp2ConnMgr {
 public:
  Exp2ModelsConnMgr(DefinedConnectionPtr conn, const Explore2Task& explore2_task, QWidget* conn_holder_widget);

  void on_display() override {}
  void refresh() override {}

  inline static const QString SOURCE = QStringLiteral("Browsing models");

 protected:
  void create_conn_widget() override;
  void _un_register_events() override {}
};
