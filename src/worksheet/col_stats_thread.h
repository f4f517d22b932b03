#pragma once

#include <memory>

#include "foundation/tvx_thread.h"
#include "tavrixcore/ws/col_stats.h"
#include "tavrixcore/wsm/worksheet_manager.h"

// Computes the statistics and histogram of one column. The manager reads a snapshot of the current data,
// so a step that replaces the data meanwhile does not disturb it. Statistics that cannot be computed are
// not an error: the job succeeds and col_stats stays null.
class ColStatsThread : public TVXThread {
  Q_OBJECT

 public:
  ColStatsThread(QObject* parent, tavrixcore::WorksheetManagerPtr wsm, const QString& col_name,
                 const QString& success_msg = {}, const QString& error_msg = {});

  tavrixcore::WorksheetManagerPtr wsm;
  QString col_name;
  std::shared_ptr<tavrixcore::ColStats> col_stats;

 protected:
  void _run() override;
};
