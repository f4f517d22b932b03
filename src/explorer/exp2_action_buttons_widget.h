#pragma once

#include <QString>
#include <QWidget>
#include <memory>

#include "explorer/exp2_action_buttons_widget_events.h"

class Ui_ExplorerActionsForm;
namespace tavrixcore {
class Logger;
}

// The OK/Cancel row at the bottom of a source page. Starts hidden; its manager decides when it shows.
class Exp2ActionButtonsWidget : public QWidget {
  Q_OBJECT

 public:
  explicit Exp2ActionButtonsWidget(QWidget* parent);
  ~Exp2ActionButtonsWidget() override;

  // Relabels the OK button only; both buttons keep their roles.
  void set_ok_button_text(const QString& ok_button_text);

  tavrixcore::Logger* logger = nullptr;
  std::unique_ptr<Ui_ExplorerActionsForm> ui;
  std::unique_ptr<Exp2ActionButtonsWidgetEvents> events;

 private:
  void _create_event_handlers();
  void _on_ok();
  void _on_cancel();
};
