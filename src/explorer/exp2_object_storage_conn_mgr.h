#pragma once

#include <QString>
#include <optional>

#include "explorer/exp2_conn_mgr.h"

// A file-like page: its key (path) can be read, and folders made and items deleted on it.
class Exp2ObjectStorageConnMgr : public Exp2ConnMgr {
 public:
  // The key selected or typed on the page; none when there is none.
  virtual std::optional<QString> get_selected_key() = 0;
  // Where an upload goes: the selected key here; a page that knows a file is selected names its folder.
  virtual std::optional<QString> get_selected_folder() { return get_selected_key(); }
  virtual void on_new_folder() = 0;
  virtual void on_nav_tree_item_delete_request() = 0;

 protected:
  using Exp2ConnMgr::Exp2ConnMgr;
};
