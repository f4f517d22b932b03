#pragma once

#include <memory>
#include <mutex>
#include <utility>

#include "tavrixcore/api_manager/webs_client.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/core_def/op_result.h"

namespace tavrixcore {

// One worker process of a Cloud Worker for a page that needs one (explorer pages, previews): created on first
// use and again after it was killed or died.
class WebsClientManager {
 public:
  explicit WebsClientManager(std::shared_ptr<CloudNode> node) : node_(std::move(node)) {}
  ~WebsClientManager();
  std::shared_ptr<CloudNode> node() const { return node_; }
  std::pair<std::shared_ptr<WebsClient>, OPResult> get_webs_client();
  void delete_();       // kills the worker process and closes the client
  void delete_async();  // the same in the background; returns at once

 private:
  std::shared_ptr<CloudNode> node_;
  std::mutex mutex_;
  std::shared_ptr<WebsClient> client_;
};

}  // namespace tavrixcore
