/*
 * Fills in the built-in connection to this machine's files, which has a fixed uuid and is not
 * editable.
 */
#include "tavrixcore/cloud_def/local_file_connection.h"

#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/cloud_def/cloud_regions.h"

namespace tavrixcore {

LocalFileConnection::LocalFileConnection(std::shared_ptr<LocalFileConnConf> local_conn_conf) {
  uuid = UUID;
  name = QStringLiteral("Local Files");
  key = name;
  region = CloudRegions::get_local_region();
  // Null settings are replaced by default ones, so conn_conf is set in either case.
  conn_conf = local_conn_conf ? local_conn_conf : std::make_shared<LocalFileConnConf>();
  editable = false;
}

}  // namespace tavrixcore
