#pragma once

#include <QString>
#include <memory>

#include "foundation/tab_opening.h"

namespace tavrixcore {
class ConnConf;
}

// A data source shown in a worksheet tab, as the shell asks for one itself (a file it was given, the clipboard's
// table); the worksheet's own payload extends it with where it runs.
struct DataSourceTabPayload : TabPayload {
  std::shared_ptr<tavrixcore::ConnConf> conn_conf;
  // A line the tab records in its activity once it has loaded.
  QString activity_log;
};

// A worksheet tab of a data source; a file is named after itself unless tab_name is given, and removed once loaded
// with delete_after_open.
TabOpening data_source_tab_opening(std::shared_ptr<tavrixcore::ConnConf> conn_conf, const QString& tab_name,
                                   const QString& activity_log = QString());
TabOpening local_file_tab_opening(const QString& file_path, const QString& tab_name = QString(),
                                  bool delete_after_open = false);

// The Cloud Workers tab, brought forward when it is open; with also_start_launch its launch dialog opens too.
TabOpening cloud_workers_tab_opening(bool also_start_launch = false);
