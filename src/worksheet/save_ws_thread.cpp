/*
 * Saves the worksheet through its manager and, when the target is a local file and the save
 * succeeded, records that file's stamp.
 */
#include "worksheet/save_ws_thread.h"

#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/util/safe_write.h"

SaveWsThread::SaveWsThread(QObject* parent, tavrixcore::WorksheetManagerPtr wsm_in, tavrixcore::ConnConfPtr target_in,
                           bool include_data_in, QList<tavrixcore::ColViewStat> col_views)
    : TVXThread(parent),
      wsm(std::move(wsm_in)),
      target(std::move(target_in)),
      include_data(include_data_in),
      _col_views(std::move(col_views)) {
  set_writes_data(true);
}

void SaveWsThread::_run() {
  op_result = wsm->save_ws(target, include_data, _col_views);
  // Other targets and failed saves leave saved_stamp as it was. Taking the stamp straight after
  // the save ties it to this write.
  if (auto local = std::dynamic_pointer_cast<tavrixcore::LocalFileConnConf>(target); local && op_result.success)
    saved_stamp = tavrixcore::SafeWrite::stamp(local->file_path);
}
