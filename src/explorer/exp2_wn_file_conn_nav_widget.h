#pragma once

#include <memory>

#include "explorer/exp2_conn_nav_base_widget.h"

class Exp2TreeNavWidget;
class Ui_NodeFileNavForm;

// The worker files page's navigation: its form holding the file tree of one Cloud Worker.
class Exp2WnFileConnNavWidget : public Exp2ConnNavBaseWidget {
  Q_OBJECT

 public:
  Exp2WnFileConnNavWidget(QWidget* parent, const Explore2Task& explore2_task,
                          std::shared_ptr<tavrixcore::WebsClientManager> webs_client_mgr = nullptr);
  ~Exp2WnFileConnNavWidget() override;

  std::unique_ptr<Ui_NodeFileNavForm> ui;
  Exp2TreeNavWidget* tree_nav_widget = nullptr;
};
