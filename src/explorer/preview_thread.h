#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <utility>

#include "foundation/tvx_thread.h"
#include "tavrixcore/core_def/step_value_types.h"

namespace tavrixcore {
class APIManager;
class PreviewRequest;
class PreviewResponse;
class Response;
class WebsClient;
class WebsClientManager;
}  // namespace tavrixcore

// Asks a Cloud Worker for the preview of one object (a storage key, a worker file, a query's result). The
// starter's configuration gets the preview defaults at construction, on the user-interface thread; the job
// sends a copy taken then, so the starter's object is never read on the job's thread.
class PreviewThread : public TVXThread {
  Q_OBJECT

 public:
  static constexpr qint64 DEFAULT_PREVIEW_SIZE = 1000;
  inline static const QString DEFAULT_PREVIEW_METHOD = QStringLiteral("TOP");

  // parent must not be null. A sample size or method already set (also 0 or "") is kept.
  PreviewThread(QObject* parent, std::shared_ptr<tavrixcore::WebsClientManager> webs_client_mgr,
                tavrixcore::ConnConfPtr conn_conf, std::optional<QString> key = std::nullopt, bool popup_error = false,
                const QString& success_msg = {}, const QString& error_msg = {});
  ~PreviewThread() override;

  tavrixcore::APIManager* api_manager = nullptr;
  std::shared_ptr<tavrixcore::WebsClientManager> webs_client_mgr;
  // The starter's configuration, completed with the defaults; read by the starter after hand-back.
  tavrixcore::ConnConfPtr conn_conf;
  std::optional<QString> key;
  bool popup_error = false;
  // None until the worker answered with a preview.
  std::shared_ptr<tavrixcore::PreviewResponse> preview_response;
  // The starter's number of this request; the starter shows only its latest.
  quint64 request_number = 0;
  // What the request sends: the copy of conn_conf taken at construction.
  tavrixcore::ConnConfPtr request_conn_conf() const { return _request_conn_conf; }

 protected:
  void _run() override;
  // The worker's client and the answer; tests replace them.
  virtual std::pair<std::shared_ptr<tavrixcore::WebsClient>, tavrixcore::OPResult> _get_webs_client();
  virtual std::shared_ptr<tavrixcore::Response> _get_response(const tavrixcore::PreviewRequest& request,
                                                              const std::shared_ptr<tavrixcore::WebsClient>& client);

 private:
  tavrixcore::ConnConfPtr _request_conn_conf;
};
