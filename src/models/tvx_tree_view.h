#pragma once

#include <QTreeView>

class DisabledElementsAreNotClickableDelegate;

// Tree view for the tree models: padded rows, columns sized to their contents, and presses on
// disabled elements ignored.
class TVXTreeView : public QTreeView {
  Q_OBJECT
 public:
  explicit TVXTreeView(QWidget* parent = nullptr);

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  DisabledElementsAreNotClickableDelegate* delegate_ = nullptr;
};
