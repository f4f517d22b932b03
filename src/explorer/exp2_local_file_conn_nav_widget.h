#pragma once

#include <memory>

#include "explorer/exp2_conn_nav_base_widget.h"

class Exp2TreeNavWidget;
class Ui_LocalFileNavForm;

// The local files page's navigation: its form holding the file tree of this machine.
class Exp2LocalFileConnNavWidget : public Exp2ConnNavBaseWidget {
  Q_OBJECT

 public:
  Exp2LocalFileConnNavWidget(QWidget* parent, const Explore2Task& explore2_task);
  ~Exp2LocalFileConnNavWidget() override;

  std::unique_ptr<Ui_LocalFileNavForm> ui;
  Exp2TreeNavWidget* tree_nav_widget = nullptr;
};
