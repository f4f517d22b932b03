#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "tavrixcore/core_def/op_result.h"

namespace tavrixcore {
class APIManager;
class Request;
class Response;
class WebsClient;
class WebsClientManager;
}  // namespace tavrixcore

// The worker calls of the navigation jobs: the client manager's and the API manager's. A job copies
// current() when it is built, so tests install a fake before they start one and restore standard() after.
struct NavigationJobApi {
  using Client = std::shared_ptr<tavrixcore::WebsClient>;

  std::function<std::pair<Client, tavrixcore::OPResult>(tavrixcore::WebsClientManager&)> get_webs_client;
  std::function<std::shared_ptr<tavrixcore::Response>(tavrixcore::APIManager&, const tavrixcore::Request&,
                                                      const Client&)>
      get_response;
  std::function<tavrixcore::OPResult(tavrixcore::APIManager&, const tavrixcore::Request&, const Client&)> get_op_result;

  static NavigationJobApi standard();
  static NavigationJobApi& current();
};
