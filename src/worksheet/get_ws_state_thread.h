#pragma once

#include <QList>
#include <optional>

#include "foundation/tvx_thread.h"
#include "tavrixcore/wsm/worksheet_manager.h"

// Asks the worksheet's Cloud Worker for its state, installs the worker's steps and gathers the issues of its
// asynchronous operations; with wait_until_free it asks once a second until the worker is no longer busy.
class GetWSStateThread : public TVXThread {
  Q_OBJECT

 public:
  GetWSStateThread(QObject* parent, tavrixcore::WorksheetManagerPtr wsm, bool wait_until_free = true,
                   std::optional<bool> prev_req_had_node_only_step = std::nullopt, bool refresh_df_when_ready = true,
                   const QString& success_msg = {}, const QString& error_msg = {});

  tavrixcore::WorksheetManagerPtr wsm;
  std::optional<bool> node_ws_is_busy;
  bool wait_until_free = true;
  QList<tavrixcore::OPResult> async_op_issue_list;
  std::optional<bool> prev_req_had_node_only_step;
  bool refresh_df_when_ready = true;

 protected:
  void _refresh_node_ws_state();
  void _run() override;
};
