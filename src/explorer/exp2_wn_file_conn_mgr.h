#pragma once

#include "explorer/exp2_object_storage_conn_mgr.h"

// The page of a Cloud Worker's files, working through node. Browsing it is not in this build yet: its panel says so.
class Exp2WnFileConnMgr : public Exp2ObjectStorageConnMgr {
 public:
  Exp2WnFileConnMgr(DefinedConnectionPtr conn, const Explore2Task& explore2_task, QWidget* conn_holder_widget,
                    NodePtr node = nullptr);

  void on_display() override {}
  void refresh() override {}
  std::optional<QString> get_selected_key() override { return std::nullopt; }
  void on_new_folder() override {}
  void on_nav_tree_item_delete_request() override {}

  inline static const QString SOURCE = QStringLiteral("Browsing a Cloud Worker's files");

 protected:
  void create_conn_widget() override;
  void _un_register_events() override {}
};
