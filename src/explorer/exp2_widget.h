#pragma once

#include <QWidget>
#include <memory>

#include "foundation/explore2_task.h"

class Ui_ExplorerForm;

// The explorer pane: the connection tree on the left, the stacked connection pages (conn_container) on the
// right. Browsing connections is not in this build yet: the default page says so.
class Exp2Widget : public QWidget {
  Q_OBJECT

 public:
  Exp2Widget(QWidget* parent, const Explore2Task& explore2_task);
  ~Exp2Widget() override;

  Explore2Task explore2_task;
  std::unique_ptr<Ui_ExplorerForm> ui;

  inline static const QString NOT_AVAILABLE_TEXT =
      QStringLiteral("Exploring connections is not available in this build yet.");
};
