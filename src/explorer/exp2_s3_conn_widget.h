#pragma once

#include <memory>

#include "explorer/exp2_conn_base_widget.h"
#include "explorer/exp2_conn_nav_base_widget.h"

class Exp2TreeNavWidget;
class Ui_ObjectStoreNavForm;

// The navigation of an S3 page: the bucket's key tree, with a "Loading..." label in its place until a listing
// has been bound.
class Exp2S3ConnNavWidget : public Exp2ConnNavBaseWidget {
  Q_OBJECT

 public:
  Exp2S3ConnNavWidget(QWidget* parent, const Explore2Task& explore2_task,
                      std::shared_ptr<tavrixcore::WebsClientManager> webs_client_mgr = nullptr);
  ~Exp2S3ConnNavWidget() override;

  // The loading label in place of the tree; the widget itself stays visible.
  void hide() override;
  // The tree in place of the loading label.
  void display() override;

  std::unique_ptr<Ui_ObjectStoreNavForm> ui;
  Exp2TreeNavWidget* tree_nav_widget = nullptr;

 private:
  void _register_events();
  void _on_load_completed();
};

// The panel of an S3 page: the common panel with the key tree as its navigation.
class Exp2S3ConnWidget : public Exp2ConnBaseWidget {
  Q_OBJECT
  friend class Exp2ConnBaseWidget;

 public:
  Exp2S3ConnNavWidget* s3_nav_widget() const;

 protected:
  using Exp2ConnBaseWidget::Exp2ConnBaseWidget;

  void create_navigation_widgets(QWidget* parent) override;
};
