#pragma once

#include <QHBoxLayout>
#include <QWidget>

#include "foundation/explore2_task.h"

class Exp2Widget;

// The Explore tab's page: the explorer pane in its primary horizontal layout.
class Explore2TabWidget : public QWidget {
  Q_OBJECT

 public:
  Explore2TabWidget(QWidget* parent, const Explore2Task& explore2_task);

  QHBoxLayout* primary_h_layout = nullptr;
  Exp2Widget* explorer_widget = nullptr;
};
