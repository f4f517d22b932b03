#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "foundation/tvx_thread.h"

namespace tavrixcore {
class CloudNode;
class Request;
class Response;
class WebsClient;
class WebsClientManager;
}  // namespace tavrixcore

// Runs a script file that lies on a Cloud Worker, on the worker, and waits until it has ended. The worker
// process that served the request is ended afterwards, whatever happened, once a client was had.
class RunScriptThread : public TVXThread {
  Q_OBJECT

 public:
  // The worker calls of the job; the client manager's and the API manager's by default.
  struct Api {
    std::function<std::pair<std::shared_ptr<tavrixcore::WebsClient>, tavrixcore::OPResult>()> get_webs_client;
    std::function<std::shared_ptr<tavrixcore::Response>(const tavrixcore::Request&,
                                                        const std::shared_ptr<tavrixcore::WebsClient>&)>
        get_response;
    std::function<void(const std::shared_ptr<tavrixcore::CloudNode>&, int worker_id)> kill_worker;
  };

  inline static const QString SUCCESS_MSG = QStringLiteral("Run script finished");
  inline static const QString ERROR_MSG = QStringLiteral("Error occurred while running script");

  RunScriptThread(QObject* parent, std::shared_ptr<tavrixcore::WebsClientManager> webs_client_mgr,
                  const QString& script_path, bool run_as_sudo, const QString& success_msg = {},
                  const QString& error_msg = {});

  // "std err: ...\n\nstd out: ..." with None for an output the worker did not send.
  QString outcome_details() const;

  std::shared_ptr<tavrixcore::WebsClientManager> webs_client_mgr;
  QString script_path;
  bool run_as_sudo = false;
  std::optional<QString> script_std_out;
  std::optional<QString> script_std_err;
  // Replaced by tests before the job starts.
  Api api;

 protected:
  void _run() override;
};
