#include "explorer/worker_file_exists_thread.h"

#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/api_manager/get_file_status_request.h"
#include "tavrixcore/api_manager/webs_client_manager.h"

WorkerFileExistsThread::WorkerFileExistsThread(QObject* parent, const QString& path_in,
                                               std::shared_ptr<tavrixcore::WebsClientManager> webs_client_mgr_in)
    : TVXThread(parent),
      path(path_in),
      webs_client_mgr(std::move(webs_client_mgr_in)),
      api_manager(std::make_unique<tavrixcore::APIManager>()),
      api(NavigationJobApi::current()) {}

WorkerFileExistsThread::~WorkerFileExistsThread() = default;

void WorkerFileExistsThread::_run() {
  auto [client, r] = api.get_webs_client(*webs_client_mgr);
  op_result = r;
  if (!op_result.success) return;
  const tavrixcore::GetFileStatusRequest request({path}, false);
  const auto status = tavrixcore::typed_reply(request, api.get_response(*api_manager, request, client));
  op_result = status->op_result;
  if (!op_result.success) return;
  // A folder is left out of a listing that does not go into it.
  for (const auto& f : status->file_status_list) exists = exists || f.file_path == path;
}
