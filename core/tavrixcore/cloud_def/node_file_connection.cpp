#include "tavrixcore/cloud_def/node_file_connection.h"

#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/cloud_def/cloud_node.h"

namespace tavrixcore {

NodeFileConnection::NodeFileConnection(std::shared_ptr<CloudNode> worker) : node(std::move(worker)) {
  is_worker_node = true;
  editable = false;
  conn_conf = std::make_shared<NodeFileConnConf>();
  if (node) {
    name = node->name();
    key = QStringLiteral("Cloud Workers/") + name;
    region = node->region();
    node_instance_id = node->instance_id();
    ready = node->ready();
  }
}

}  // namespace tavrixcore
