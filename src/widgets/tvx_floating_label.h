#pragma once

#include <QLabel>

// The status bar's label over the main window's bottom right corner; a click hides it, keeping its text.
class TVXFloatingLabel : public QLabel {
  Q_OBJECT

 public:
  using QLabel::QLabel;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};
