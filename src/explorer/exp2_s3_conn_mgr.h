#pragma once

#include "explorer/exp2_object_storage_conn_mgr.h"

// The page of an S3-compatible object storage connection, read through a Cloud Worker. Browsing it is not in this build
// yet: its panel says so.
class Exp2S3ConnMgr : public Exp2ObjectStorageConnMgr {
 public:
  Exp2S3ConnMgr(DefinedConnectionPtr conn, const Explore2Task& explore2_task, QWidget* conn_holder_widget,
                NodePtr node = nullptr);

  void on_display() override {}
  void refresh() override {}
  std::optional<QString> get_selected_key() override { return std::nullopt; }
  void on_new_folder() override {}
  void on_nav_tree_item_delete_request() override {}

  inline static const QString SOURCE = QStringLiteral("Browsing S3 storage");

 protected:
  void create_conn_widget() override;
  void _un_register_events() override {}
};
