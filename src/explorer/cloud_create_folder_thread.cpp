/*
 * Runs one folder creation through a Cloud Worker client as a TVXThread job. The constructor
 * gathers everything the request needs, and _run() first obtains a client and then sends the
 * request. Either step leaves its outcome in op_result, which the owner reads afterwards.
 */
#include "explorer/cloud_create_folder_thread.h"

#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/api_manager/create_folder_request.h"
#include "tavrixcore/api_manager/webs_client_manager.h"

CloudCreateFolderThread::CloudCreateFolderThread(QObject* parent, tavrixcore::ConnConfPtr conn_conf,
                                                 const QString& path, const QString& root_path,
                                                 std::shared_ptr<tavrixcore::WebsClientManager> webs_client_mgr,
                                                 const std::optional<QString>& root_element_uuid,
                                                 const QString& success_msg, const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg),
      conn_conf(std::move(conn_conf)),
      path(path),
      root_path(root_path),
      root_element_uuid(root_element_uuid),
      webs_client_mgr(std::move(webs_client_mgr)),
      api_manager(std::make_unique<tavrixcore::APIManager>()),
      api(NavigationJobApi::current()) {
  set_writes_data(true);
}

// Defined here because deleting the api_manager held by unique_ptr needs the complete APIManager
// type, which the header only declares.
CloudCreateFolderThread::~CloudCreateFolderThread() = default;

void CloudCreateFolderThread::_run() {
  auto [client, r] = api.get_webs_client(*webs_client_mgr);
  op_result = r;
  // Without a client nothing is sent, and op_result keeps the reason.
  if (!op_result.success) return;
  op_result = api.get_op_result(*api_manager, tavrixcore::CreateFolderRequest(path, conn_conf), client);
}
