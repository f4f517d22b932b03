/*
 * Runs a script through a Cloud Worker and records its outcome and output. The job gets a client,
 * sends one blocking request and copies the result and both output streams into its members, which
 * outcome_details turns into text. From the moment a client is held, a local guard ends the worker
 * process on every way out of the job, exceptions included. The calls go through the api member,
 * which has to be set up before the job starts.
 */
#include "explorer/run_script_thread.h"

#include <QJsonDocument>

#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/api_manager/run_script_request.h"
#include "tavrixcore/api_manager/run_script_response.h"
#include "tavrixcore/api_manager/webs_client_manager.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"

using namespace tavrixcore;

RunScriptThread::RunScriptThread(QObject* parent, std::shared_ptr<WebsClientManager> webs_client_mgr_in,
                                 const QString& script_path_in, bool run_as_sudo_in, const QString& success_msg,
                                 const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg),
      webs_client_mgr(std::move(webs_client_mgr_in)),
      script_path(script_path_in),
      run_as_sudo(run_as_sudo_in) {
  // The lambda holds its own share of the manager, so assigning webs_client_mgr later does not
  // change which manager the job uses.
  api.get_webs_client = [mgr = webs_client_mgr]() -> std::pair<std::shared_ptr<WebsClient>, OPResult> {
    // Thrown when the job runs, not at construction, so a job without a manager can still be built
    // and given other calls.
    if (!mgr) throw InvalidInputError(QStringLiteral("The page works through no Cloud Worker"));
    return mgr->get_webs_client();
  };
  api.get_response = [](const Request& r, const std::shared_ptr<WebsClient>& c) {
    return api_manager_glbl().get_response(r, c);
  };
  api.kill_worker = [](const std::shared_ptr<CloudNode>& n, int id) { api_manager_glbl().kill_worker(n, id); };
}

QString RunScriptThread::outcome_details() const {
  // Tells an output that is absent from one that is empty: the first reads "None", the second
  // leaves nothing after the label.
  const auto text = [](const std::optional<QString>& s) { return s ? *s : QStringLiteral("None"); };
  return QStringLiteral("std err: ") + text(script_std_err) + QStringLiteral("\n\nstd out: ") + text(script_std_out);
}

void RunScriptThread::_run() {
  logger().debug(QStringLiteral("Started running script"));
  auto [client, got] = api.get_webs_client();
  op_result = got;
  if (!op_result.success) return;

  // Its destructor does the work, so a return or an exception further down still ends the worker
  // process. It is declared after the client check, so a failed lookup ends nothing.
  struct KillWorker {
    RunScriptThread* job;
    std::shared_ptr<WebsClient> client;
    ~KillWorker() {
      if (!client) return;
      // A destructor must not let an exception out: it would terminate the program, also while
      // another exception is on its way. A failed kill is therefore only logged, and the script's
      // outcome stands.
      try {
        job->api.kill_worker(client->node(), client->worker_id());
      } catch (const std::exception& e) {
        job->logger().error(QStringLiteral("Could not end the script's worker process %1: %2")
                                .arg(client->worker_id())
                                .arg(QString::fromUtf8(e.what())));
      }
    }
  } kill{this, client};

  const RunScriptRequest request(script_path, run_as_sudo, true);
  const std::shared_ptr<Response> response = api.get_response(request, client);
  // Throwing leaves through the guard above, so the worker process is ended in this case too.
  if (!response) throw Error(QStringLiteral("The Cloud Worker sent no answer"));
  const auto script = typed_reply(request, response);
  op_result = script->op_result;
  // The worker's own message is replaced by the starter's text for the outcome; the other fields
  // of the result stay as sent.
  op_result.msg = op_result.success ? success_msg : error_msg;
  // Another answer (a failure of the generic kind) carries no output.
  if (script == response) {
    script_std_out = script->std_out;
    script_std_err = script->std_err;
  }
  // Logs the raw response and not the typed one, so a generic failure is recorded as it arrived.
  logger().debug(QStringLiteral("Run Script Response : ") +
                 QString::fromUtf8(QJsonDocument(response->to_json()).toJson(QJsonDocument::Compact)));
}
