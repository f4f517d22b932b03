#pragma once

#include <QWidget>
#include <memory>

class Ui_ExplorerSelectedKeyForm;
namespace tavrixcore {
class Logger;
}

// The one-line box of a file-like page holding the selected or typed key. Starts hidden and reports nothing:
// its text is read when needed.
class Exp2SelectedKeyWidget : public QWidget {
  Q_OBJECT

 public:
  explicit Exp2SelectedKeyWidget(QWidget* parent);
  ~Exp2SelectedKeyWidget() override;

  tavrixcore::Logger* logger = nullptr;
  std::unique_ptr<Ui_ExplorerSelectedKeyForm> ui;

 private:
  void _create_event_handlers() {}
};
