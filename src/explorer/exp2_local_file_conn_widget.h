#pragma once

#include "explorer/exp2_conn_base_widget.h"

// The local files page's panel: the common layout with the file tree above the preview. This machine's files
// need no Cloud Worker, so the worker row stays hidden.
class Exp2LocalFileConnWidget : public Exp2ConnBaseWidget {
  Q_OBJECT
  friend class Exp2ConnBaseWidget;

 protected:
  Exp2LocalFileConnWidget(QWidget* parent, const Explore2Task& explore2_task);

  void create_widgets() override;
  void create_navigation_widgets(QWidget* parent) override;
};
