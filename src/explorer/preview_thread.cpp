/*
 * Requests a preview from a Cloud Worker and keeps the answer for the starter. The constructor
 * completes the starter's configuration and then clones it; the job works from the clone alone.
 * The job gets a client, sends the request and takes over the outcome, and preview_response is set
 * only if the worker sent a real preview answer.
 */
#include "explorer/preview_thread.h"

#include "tavrixcore/api_base/conn_conf.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/api_manager/preview_request.h"
#include "tavrixcore/api_manager/preview_response.h"
#include "tavrixcore/api_manager/webs_client_manager.h"
#include "tavrixcore/core_def/errors.h"

PreviewThread::PreviewThread(QObject* parent, std::shared_ptr<tavrixcore::WebsClientManager> webs_client_mgr_in,
                             tavrixcore::ConnConfPtr conn_conf_in, std::optional<QString> key_in, bool popup_error_in,
                             const QString& success_msg, const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg),
      api_manager(&tavrixcore::api_manager_glbl()),
      webs_client_mgr(std::move(webs_client_mgr_in)),
      conn_conf(std::move(conn_conf_in)),
      key(std::move(key_in)),
      popup_error(popup_error_in) {
  // Checked first, since the lines below dereference it; a missing configuration therefore fails
  // at the starter and not inside the job.
  if (!conn_conf) throw tavrixcore::InvalidInputError(QStringLiteral("A preview needs a connection configuration"));
  // Tests whether a value is present, not what it is: an unset size becomes 1000, while a size of
  // 0 stays 0.
  if (!conn_conf->sample_size) conn_conf->sample_size = DEFAULT_PREVIEW_SIZE;
  if (!conn_conf->sampling_method) conn_conf->sampling_method = DEFAULT_PREVIEW_METHOD;
  // Must follow the defaults, or the request would go out without them. Later changes to conn_conf
  // do not reach the request.
  _request_conn_conf = conn_conf->clone();
}

PreviewThread::~PreviewThread() = default;

void PreviewThread::_run() {
  auto [client, result] = _get_webs_client();
  op_result = result;
  // op_result already holds the reason, so the job ends without sending a request.
  if (!op_result.success) return;
  const tavrixcore::PreviewRequest request(_request_conn_conf);
  std::shared_ptr<tavrixcore::Response> response = _get_response(request, client);
  // Checked before typed_reply, so that no answer at all ends in an error of its own.
  if (!response) throw tavrixcore::Error(QStringLiteral("The Cloud Worker sent no preview"));
  const auto answer = tavrixcore::typed_reply(request, response);
  // Replaces the client lookup's success with the worker's verdict, which may be a failure even
  // though an answer arrived.
  op_result = answer->op_result;
  // A failure that came as the generic answer carries no preview.
  if (answer == response) preview_response = answer;
}

std::pair<std::shared_ptr<tavrixcore::WebsClient>, tavrixcore::OPResult> PreviewThread::_get_webs_client() {
  // A missing manager becomes an ordinary failed result, which _run hands on like any other
  // failure to get a client.
  if (!webs_client_mgr) return {nullptr, tavrixcore::OPResult::fail(QStringLiteral("No Cloud Worker is chosen"))};
  return webs_client_mgr->get_webs_client();
}

std::shared_ptr<tavrixcore::Response> PreviewThread::_get_response(
    const tavrixcore::PreviewRequest& request, const std::shared_ptr<tavrixcore::WebsClient>& client) {
  return api_manager->get_response(request, client);
}
