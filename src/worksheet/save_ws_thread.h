#pragma once

#include <QList>
#include <optional>

#include "foundation/tvx_thread.h"
#include "tavrixcore/wsm/worksheet_manager.h"

// Writes the worksheet file (with its rows when asked) off the user-interface thread. The file is written
// under a temporary name beside the target and renamed over it once complete.
class SaveWsThread : public TVXThread {
  Q_OBJECT

 public:
  // col_views: the column views read on the user-interface thread when the save was asked for.
  SaveWsThread(QObject* parent, tavrixcore::WorksheetManagerPtr wsm, tavrixcore::ConnConfPtr target, bool include_data,
               QList<tavrixcore::ColViewStat> col_views);

  tavrixcore::WorksheetManagerPtr wsm;
  tavrixcore::ConnConfPtr target;
  bool include_data;
  bool rename_after = false;  // Save As: the tab takes the file's name once written
  QByteArray saved_stamp;     // the local file's stamp (SafeWrite::stamp) right after this write

 protected:
  void _run() override;

 private:
  QList<tavrixcore::ColViewStat> _col_views;
};
