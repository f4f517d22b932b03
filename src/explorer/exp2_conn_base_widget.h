#pragma once

#include <QWidget>

// The Qt widget base of every source page's panel, made by the page with the explorer's right pane as parent.
class Exp2ConnBaseWidget : public QWidget {
  Q_OBJECT

 public:
  explicit Exp2ConnBaseWidget(QWidget* parent) : QWidget(parent) {}
};
