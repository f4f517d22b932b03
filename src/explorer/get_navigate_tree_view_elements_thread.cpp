/*
 * Fetches one listing through a worker client on behalf of a navigation tree. The constructor
 * fixes the inputs and copies the current set of worker calls; the job first gets a client, then
 * sends one request and keeps the typed answer for the starter to read.
 */
#include "explorer/get_navigate_tree_view_elements_thread.h"

#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/api_manager/get_object_storage_meta_request.h"
#include "tavrixcore/api_manager/get_object_storage_meta_response.h"
#include "tavrixcore/api_manager/webs_client_manager.h"

// The worker calls are copied here, so replacing the current set later does not reach a job that
// is already built.
GetNavigateTreeViewElementsThread::GetNavigateTreeViewElementsThread(
    QObject* parent, std::shared_ptr<tavrixcore::WebsClientManager> webs_client_mgr, tavrixcore::ConnConfPtr conn_conf,
    const QString& prefix, const std::optional<QString>& element_uuid, const QString& success_msg,
    const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg),
      webs_client_mgr(std::move(webs_client_mgr)),
      api_manager(&tavrixcore::api_manager_glbl()),
      conn_conf(std::move(conn_conf)),
      prefix(prefix),
      element_uuid(element_uuid),
      api(NavigationJobApi::current()) {}

std::shared_ptr<tavrixcore::GetObjectStorageMetaResponse> GetNavigateTreeViewElementsThread::listing() const {
  return response;
}

void GetNavigateTreeViewElementsThread::_run() {
  auto [client, r] = api.get_webs_client(*webs_client_mgr);
  op_result = r;
  // Without a client nothing is sent: op_result carries the reason and response stays null, which
  // is what listing() then returns.
  if (!op_result.success) return;
  const tavrixcore::GetObjectStorageMetaRequest request(conn_conf, prefix, MAX_SIZE, std::nullopt, element_uuid);
  response = tavrixcore::typed_reply(request, api.get_response(*api_manager, request, client));
}
