#pragma once

#include <QString>
#include <QTimer>
#include <functional>
#include <utility>

#include "ui_form_model_status.h"
#include "widgets/tvx_dialog.h"

class QCloseEvent;

// Follows a running model build: its summary and log, refreshed every second from the worksheet's status
// callback. Abort, Show all logs in notebook and Save log; the worksheet reads the request flags after exec().
class ModelStatusDialog : public TVXDialog {
  Q_OBJECT

 public:
  using StatusHandler = std::function<std::pair<QString, QString>()>;

  ModelStatusDialog(QWidget* parent, StatusHandler get_current_model_build_status_handler);

  void stop_timer();

  Ui_model_status_dialog ui;
  StatusHandler get_current_model_build_status_handler;
  QString current_summary;
  QString current_details;
  bool saving_logs = false;
  bool abort_requested = false;
  bool open_log_folder_requested = false;

  // File choice and opening of the saved log, replaceable by tests.
  std::function<QString(QWidget*, const QString&, const QString&, const QString&)> get_save_file_name;
  std::function<void(const QString&)> open_file;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void done(int r) override;

  void _on_update_text_edits_timer();
  void _on_tab_holder_changed();
  void _on_abort_button();
  void _on_open_log_folder_button();
  void _on_save_logs_button();

  QTimer _update_text_edits_timer;
};
