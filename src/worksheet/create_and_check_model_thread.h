#pragma once

#include <QDateTime>

#include "foundation/tvx_thread.h"
#include "tavrixcore/api_def/model_config.h"
#include "tavrixcore/wsm/worksheet_manager.h"

// One request of a model build on the worksheet's Cloud Worker: the start (status_check false) or one check
// on it. The worksheet chains checks, handing each the previous job's counters before it starts.
class CreateAndCheckModelThread : public TVXThread {
  Q_OBJECT

 public:
  CreateAndCheckModelThread(QObject* parent, tavrixcore::WorksheetManagerPtr wsm,
                            std::shared_ptr<tavrixcore::ModelConfig> model_config, bool status_check = false,
                            const QString& success_msg = {}, const QString& error_msg = {});

  // The last summary line without its leading "HH:MM:SS - " tag; "Starting to build AI model" without one.
  QString get_last_summary_log_msg() const;
  // "Cloud Worker <name> is no longer active. The model build cannot be followed."
  static QString inactive_message(const QString& node_name);

  tavrixcore::WorksheetManagerPtr wsm;
  std::shared_ptr<tavrixcore::ModelConfig> model_config;
  bool status_check = false;
  QDateTime build_start_time;
  bool notified_user_on_start = false;  // carried from the previous job by the worksheet
  bool node_is_active = true;
  int subsequent_webs_error_count = 0;  // carried from the previous job; web-socket errors in a row
  QString build_log;
  qint64 last_reported_log_byte = 0;  // carried from the previous job: the log is asked from there
  bool abort = false;                 // ends the running build on the worker instead
  int build_generation = 0;           // the tab's build this job follows; an aborted build's jobs are stale

 protected:
  void _run() override;
};
