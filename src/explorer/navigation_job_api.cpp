/*
 * Supplies the worker calls that navigation jobs use as replaceable functions. The standard set
 * forwards straight to the managers passed in and keeps no state; one shared instance of it serves
 * as the current set for the whole process.
 */
#include "explorer/navigation_job_api.h"

#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/api_manager/webs_client_manager.h"

NavigationJobApi NavigationJobApi::standard() {
  NavigationJobApi a;
  a.get_webs_client = [](tavrixcore::WebsClientManager& mgr) { return mgr.get_webs_client(); };
  a.get_response = [](tavrixcore::APIManager& api, const tavrixcore::Request& request, const Client& client) {
    return api.get_response(request, client);
  };
  a.get_op_result = [](tavrixcore::APIManager& api, const tavrixcore::Request& request, const Client& client) {
    return api.get_op_result(request, client);
  };
  return a;
}

// Built at the first call and returned by reference, so assigning to it changes what jobs built
// afterwards will copy.
NavigationJobApi& NavigationJobApi::current() {
  static NavigationJobApi api = standard();
  return api;
}
