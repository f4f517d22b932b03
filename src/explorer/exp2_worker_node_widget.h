#pragma once

#include <QWidget>
#include <memory>

class Ui_ExplorerNodeForm;

// The Cloud Worker row at the top of a source page: connection icon and description, worker drop-down and help
// button. Stays visible; choosing a worker is not in this build yet, so the row only holds its form.
class Exp2WorkerNodeWidget : public QWidget {
  Q_OBJECT

 public:
  explicit Exp2WorkerNodeWidget(QWidget* parent);
  ~Exp2WorkerNodeWidget() override;

  std::unique_ptr<Ui_ExplorerNodeForm> ui;
};
