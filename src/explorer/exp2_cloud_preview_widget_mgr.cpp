/*
 * Fetches previews in background jobs and turns each answer into a pane update. Each start_preview
 * call numbers a PreviewThread and hands it to the thread manager, whose finish handler drops
 * outdated answers, reports failures, or converts the response into a PreviewResult. The request
 * number ties the two halves together: it decides whether an answer may still touch the pane.
 */
#include "explorer/exp2_cloud_preview_widget_mgr.h"

#include "cloud/cloud_app_manager.h"
#include "cloud/cloud_app_manager_factory.h"
#include "explorer/exp2_preview_widget.h"
#include "explorer/preview_thread.h"
#include "foundation/msg_box.h"
#include "foundation/notifier.h"
#include "tavrixcore/api_base/conn_conf.h"
#include "tavrixcore/api_manager/preview_response.h"
#include "tavrixcore/api_manager/webs_client_manager.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/tvx_conn.h"

Exp2CloudPreviewWidgetMgr::Exp2CloudPreviewWidgetMgr(Exp2PreviewWidget* preview_widget_in,
                                                     std::shared_ptr<tavrixcore::WebsClientManager> webs_client_mgr_in,
                                                     CloudAppManager* cloud_node_mgr_in)
    : Exp2PreviewWidgetMgr(preview_widget_in),
      cloud_node_mgr(cloud_node_mgr_in ? cloud_node_mgr_in : CloudAppManagerFactory::get_singleton()),
      webs_client_mgr(std::move(webs_client_mgr_in)),
      notifier(&notifier_glbl()) {}

Exp2CloudPreviewWidgetMgr::~Exp2CloudPreviewWidgetMgr() = default;

bool Exp2CloudPreviewWidgetMgr::start_preview(const tavrixcore::ConnConfPtr& conn_conf,
                                              const std::optional<QString>& key) {
  // The short form does not ask for an error popup; a failure still reaches the pane through the
  // finish handler.
  return start_preview(conn_conf, key, false, DEFAULT_ERROR_MSG);
}

bool Exp2CloudPreviewWidgetMgr::start_preview(const tavrixcore::ConnConfPtr& conn_conf,
                                              const std::optional<QString>& key, bool popup_error,
                                              const QString& error_msg) {
  auto* job = new PreviewThread(preview_widget.data(), webs_client_mgr, conn_conf, key, popup_error, {}, error_msg);
  // Has to be set before the job starts, because the finish handler compares it with the latest
  // number to recognise an outdated answer.
  job->request_number = _next_request_number();
  _start_job(job);
  return true;
}

void Exp2CloudPreviewWidgetMgr::_start_job(PreviewThread* preview_thread) {
  // The cast back to PreviewThread holds because this callback is registered only for the job
  // passed in here.
  thread_manager.start_thread(preview_thread,
                              [this](TVXThread* t) { _on_api_get_preview_data(static_cast<PreviewThread*>(t)); });
}

void Exp2CloudPreviewWidgetMgr::_on_api_get_preview_data(PreviewThread* job) {
  // A later selection owns the pane and the sampling figures.
  if (job->request_number != _latest_request_number) {
    logger->debug(QStringLiteral("Dropping a preview of an earlier selection: ") + job->key.value_or(QString()));
    if (job->success()) _refresh_node_figures(job);
    return;
  }
  std::optional<QString> file_path;
  if (job->conn_conf && job->conn_conf->has_field(QStringLiteral("file_path")))
    file_path = job->conn_conf->field(QStringLiteral("file_path")).toString();

  if (!job->success()) {
    const QString msgs = job->op_result.msgs_text();
    // Only an error reaches the status bar; a warning is just logged. Both go on to show their
    // messages in the pane.
    if (job->op_result.error) {
      logger->error(QStringLiteral("Explore preview error: ") + msgs);
      notifier->show_status_bar(STATUS_BAR_ERROR_MSG);
    } else if (job->op_result.warning) {
      logger->warning(QStringLiteral("Explore preview warning: ") + msgs);
    }
    disable();
    // Stays without a value when the job failed without messages, which keeps "no text" distinct
    // from an empty text.
    std::optional<QString> preview_text;
    if (!job->op_result.msgs.isEmpty()) preview_text = msgs;
    _on_preview_result({.key = job->key, .preview_text = preview_text, .file_path = file_path});
    _display_extension_error_if_required(job);
    return;
  }
  if (!preview_widget) {
    logger->warning(QStringLiteral("Exp2CloudPreviewWidgetMgr preview_widget is None"));
    return;
  }
  // A job can succeed without a response; the pane is then left as it is and the figures are not
  // refreshed.
  if (!job->preview_response) return;
  const tavrixcore::PreviewResponse& response = *job->preview_response;
  const bool has_data = response.csv_str.size() > 3 || !response.preview_text.isEmpty();
  if (has_data) {
    // CSV text that cannot be parsed throws. Catching it here hides the pane and lets the figures
    // still be refreshed below, rather than sending the exception into the event loop.
    try {
      tavrixcore::DataFramePtr df;
      // A response with text alone leaves df null, so the result then carries only preview_text.
      if (!response.csv_str.isEmpty()) df = tavrixcore::DataFrame::read_csv_text(response.csv_str);
      PreviewResult result{.key = job->key, .preview_text = response.preview_text, .df = df, .file_path = file_path};
      if (response.selection_stats) {
        const tavrixcore::SelectionStats& stats = *response.selection_stats;
        result.sample_rows = stats.sample_rows;
        // A database that was not read to the end does not know its row count.
        if (stats.total_rows >= 0) result.total_rows = stats.total_rows;
        result.total_size_in_bytes = stats.total_size_in_bytes;
      }
      _on_preview_result(result);
    } catch (...) {
      logger->warning(QStringLiteral("Preview error"), true);
      preview_widget->hide();
    }
  } else {
    logger->debug(QStringLiteral("There is no preview data for key : ") + job->key.value_or(QString()));
    preview_widget->hide();
  }
  // Reached whether the response was shown, was empty or could not be read, since the worker did
  // the work in each case.
  _refresh_node_figures(job);
}

void Exp2CloudPreviewWidgetMgr::_refresh_node_figures(PreviewThread* job) {
  if (job->webs_client_mgr && job->webs_client_mgr->node() && cloud_node_mgr)
    cloud_node_mgr->refresh_node_system_stat(job->webs_client_mgr->node());
}

void Exp2CloudPreviewWidgetMgr::_display_extension_error_if_required(PreviewThread* job) {
  if (!job->conn_conf) return;
  const tavrixcore::TVXConn kind = job->conn_conf->conn_type;
  if (!tavrixcore::is_extension(kind)) return;
  const QString msgs = job->op_result.msgs_text();
  // A missing driver is recognised by the Python or SQLAlchemy exception name in the worker's
  // messages. Other failures of an extension kind bring no box.
  if (!msgs.contains(QLatin1String("ModuleNotFoundError")) && !msgs.contains(QLatin1String("NoSuchModuleError")))
    return;
  QString msg = QStringLiteral("The Cloud Worker you are using does not have the necessary driver installed for ") +
                tavrixcore::TVXConnNames::get_name(kind);
  if (tavrixcore::is_relational(kind)) msg += QStringLiteral(" database");
  msg += QStringLiteral(
      ".\n\nPlease install the driver by clicking 'Install Driver' at the top, or use a cloud option with the "
      "required driver already installed.");
  alert_box->information(msg, {}, {}, std::nullopt, tavrixcore::TVXConnIcons::get_icon_path(kind));
}
