#pragma once

#include "explorer/exp2_conn_base_widget.h"

// The worker files page's panel: the common layout with the worker's file tree above the preview.
class Exp2WnFileConnWidget : public Exp2ConnBaseWidget {
  Q_OBJECT
  friend class Exp2ConnBaseWidget;

 protected:
  Exp2WnFileConnWidget(QWidget* parent, const Explore2Task& explore2_task,
                       std::shared_ptr<tavrixcore::WebsClientManager> webs_client_mgr);

  void create_navigation_widgets(QWidget* parent) override;
};
