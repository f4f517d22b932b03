#pragma once

#include "foundation/tvx_thread.h"
#include "tavrixcore/api_def/model_config.h"
#include "tavrixcore/wsm/worksheet_manager.h"

// One request of a model build on the worksheet's Cloud Worker: the start (status_check false), one check on it,
// or its abort. It asks once and ends; the worksheet's build watch says when a check is due, hands it the byte the
// log is asked from, and takes its answer in.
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
  std::shared_ptr<tavrixcore::ModelConfig> model_config;  // the one sent, then the worker's answer
  bool status_check = false;
  bool node_is_active = true;
  QString build_log;                  // the log written since last_reported_log_byte, as the answer brought it
  qint64 last_reported_log_byte = 0;  // the log is asked from here; then where the answer's log ended
  bool abort = false;                 // ends the running build on the worker instead
  int build_generation = 0;           // the tab's build this job follows; an aborted build's jobs are stale

 protected:
  void _run() override;
};
