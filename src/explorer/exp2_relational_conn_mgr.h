#pragma once

#include "explorer/exp2_conn_mgr.h"

// The page of a relational database connection, queried through a Cloud Worker. Browsing it is not in this build yet:
// its panel says so.
class Exp2RelationalConnMgr : public Exp2ConnMgr {
 public:
  Exp2RelationalConnMgr(DefinedConnectionPtr conn, const Explore2Task& explore2_task, QWidget* conn_holder_widget,
                        NodePtr node = nullptr);

  void on_display() override {}
  void refresh() override {}

  inline static const QString SOURCE = QStringLiteral("Browsing relational databases");

 protected:
  void create_conn_widget() override;
  void _un_register_events() override {}
};
