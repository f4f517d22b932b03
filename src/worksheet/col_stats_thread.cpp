/*
 * Fetches one column's statistics from the worksheet manager and turns an exception into a null
 * result instead of a failed job.
 */
#include "worksheet/col_stats_thread.h"

#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_def.h"

ColStatsThread::ColStatsThread(QObject* parent, tavrixcore::WorksheetManagerPtr wsm_in, const QString& col_name_in,
                               const QString& success_msg, const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg), wsm(std::move(wsm_in)), col_name(col_name_in) {}

void ColStatsThread::_run() {
  try {
    col_stats = wsm->get_col_stats(col_name);
  } catch (...) {
    // Clears what an earlier run may have left, since the failed call assigned nothing.
    col_stats.reset();
    if (tavrixcore::CoreDef::DEBUG) logger().debug(QStringLiteral("Could not create col stats"), true);
  }
}

// Compiled here, after the core metatype declarations this class relies on.
#include "moc_col_stats_thread.cpp"
