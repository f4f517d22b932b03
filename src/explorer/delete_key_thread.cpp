/*
 * Runs one key deletion as a background job: it obtains a worker client, sends a DeleteKeysRequest
 * through it and leaves the outcome in op_result.
 */
#include "explorer/delete_key_thread.h"

#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/api_manager/delete_keys_request.h"
#include "tavrixcore/api_manager/webs_client_manager.h"

DeleteKeyThread::DeleteKeyThread(QObject* parent, tavrixcore::ConnConfPtr conn_conf, const QString& key,
                                 bool delete_sub_keys, std::shared_ptr<tavrixcore::WebsClientManager> webs_client_mgr,
                                 const QString& success_msg, const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg),
      conn_conf(std::move(conn_conf)),
      key(key),
      delete_sub_keys(delete_sub_keys),
      webs_client_mgr(std::move(webs_client_mgr)),
      api_manager(std::make_unique<tavrixcore::APIManager>()),
      api(NavigationJobApi::current()) {
  set_writes_data(true);
}

// Defined here because destroying the unique_ptr needs the full APIManager type, which the header
// only forward-declares.
DeleteKeyThread::~DeleteKeyThread() = default;

void DeleteKeyThread::_run() {
  auto [client, r] = api.get_webs_client(*webs_client_mgr);
  op_result = r;
  // Without a client nothing is sent, and the connection failure already stored stays as the job's
  // result.
  if (!op_result.success) return;
  op_result = api.get_op_result(*api_manager, tavrixcore::DeleteKeysRequest({key}, delete_sub_keys, conn_conf), client);
}
