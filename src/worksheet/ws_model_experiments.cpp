// Experiment services: their listing for a worker of a Kubernetes region, the experiment pages of a build and
// the worker's models page, the registration result and the end of a spreadsheet model download.

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "foundation/msg_box.h"
#include "foundation/notifier.h"
#include "foundation/signal_registry.h"
#include "shell/tab.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/util/os_helper.h"
#include "worksheet/download_files_thread.h"
#include "worksheet/ext_svc_tab_request.h"
#include "worksheet/get_experiment_services_thread.h"
#include "worksheet/register_model_thread.h"
#include "worksheet/ws_feature_host.h"
#include "worksheet/ws_model_commands.h"

using namespace tavrixcore;

namespace {

// Keeps the list of experiment services fetched for the worker's Kubernetes region and uses it to
// open MLflow pages; it also handles the end of two model jobs, registration and spreadsheet
// download. The list is filled by a background job, so finding a service by its key depends on
// that job having finished. A build's page opens at the service its config names or, without a
// key, at the worker's own MLflow. The job callback holds a QPointer, so a result that arrives
// after this object is gone is dropped.
std::shared_ptr<K8sRegion> k8s_region_of(const std::shared_ptr<CloudNode>& node) {
  return node ? std::dynamic_pointer_cast<K8sRegion>(node->region()) : nullptr;
}

}  // namespace

// Without a worker, or when its region is not a K8sRegion, nothing is started and the stored list
// stays as it is.
void WSModelCommands::_start_get_experiment_services() {
  const auto region = k8s_region_of(_host.node());
  if (!region) return;
  auto* job = new GetExperimentServicesThread(_host.dialog_parent(), region);
  _host.start_job(job, [self = QPointer<WSModelCommands>(this)](TVXThread* t) {
    if (self) self->_get_experiment_services_thread_finished(static_cast<GetExperimentServicesThread*>(t));
  });
}

// After a failure the notice is forced to the status bar, and the stored list is still overwritten
// with whatever the thread holds.
void WSModelCommands::_get_experiment_services_thread_finished(GetExperimentServicesThread* thread) {
  if (!thread->success()) Tab::notifier().notify_thread_result(thread, {.force_status_bar = true});
  experiment_services = thread->experiment_services;
}

// An empty result means either that no list is stored or that no key matches; with duplicate keys
// the first entry wins.
std::optional<ExperimentService> WSModelCommands::_get_experiment_service(const QString& service_key) const {
  if (!experiment_services) return std::nullopt;
  for (const ExperimentService& svc : *experiment_services)
    if (svc.key == service_key) return svc;
  return std::nullopt;
}

// Builds the part of the address that follows the service's base. Without an experiment id it is
// empty. Id 12 with parent run ab starts with "#/experiments/12?" and ends with
// "&runsExpanded[ab]=true".
QString WSModelCommands::_get_mlflow_exp_view_url(const std::optional<QString>& exp_id,
                                                  const std::optional<QString>& parent_run_id) {
  if (!exp_id) return {};
  // The parts are joined with + because QString::arg would take %60, the percent-encoded backtick,
  // for a place marker.
  QString url = QStringLiteral("#/experiments/") + *exp_id +
                QStringLiteral("?searchFilter=&orderByKey=attributes.start_time&orderByAsc=false&startTime=") +
                QStringLiteral("LAST_7_DAYS") +
                QStringLiteral(
                    "&selectedColumns=attributes.%60User%60,metrics.%60MAE%60,metrics.%60MAPE%60,metrics.%60MSE%60,"
                    "metrics.%60R2%60,metrics.%60RMSE%60,metrics.%60RMSLE%60,metrics.%60TT%60");
  if (parent_run_id && !parent_run_id->isEmpty())
    url += QStringLiteral("&runsExpanded[") + *parent_run_id + QStringLiteral("]=true");
  return url;
}

// The service list must be loaded when the config carries a service key; without a key it is not
// consulted. A missing worker ends the call silently, while _open_mlflow_ui reports it.
void WSModelCommands::_view_experiment_result(const ModelConfig& model_config) {
  const auto node = _host.node();
  if (!node) return;
  int delay_sec = 0;
  if (model_config.explain || model_config.feature_selection_percent) {
    delay_sec = MLFLOW_PAGE_DELAY_SEC;
    Tab::logger().debug(QStringLiteral("Delaying to open mlflow page %1 seconds").arg(delay_sec));
  }
  const auto region = node->is_k8s() ? k8s_region_of(node) : nullptr;
  // Turns an empty string into no value, the form in which _get_mlflow_exp_view_url recognises a
  // missing experiment id.
  const auto opt = [](const QString& s) { return s.isEmpty() ? std::nullopt : std::optional<QString>(s); };
  const QString url_suffix =
      _get_mlflow_exp_view_url(opt(model_config.log_exp_id), opt(model_config.log_exp_full_parent_run_id));
  QString tab_title, service_url, tool_tip;
  const QString key = model_config.log_experiment_service_key.value_or(QString());
  if (!key.isEmpty()) {
    const auto svc = _get_experiment_service(key);
    // A key that cannot be resolved ends the call: falling back to the worker's own MLflow would
    // show a service that the build's config does not name.
    if (!svc) {
      Tab::logger().error(QStringLiteral("Could not locate experiment service ") + key);
      Tab::logger().error(QStringLiteral("Will not display experiment result in mlflow due to an error"));
      Tab::notifier().popup_error(QStringLiteral("Could not locate experiment service ") + key +
                                  QStringLiteral(". The experiment result cannot be displayed."));
      return;
    }
    const auto node_region = node->region();
    tab_title = svc->name;
    service_url = svc->url;
    tool_tip = svc->name + QStringLiteral(" service on ") + (node_region ? node_region->name : QString());
  } else {
    tab_title = node->name() + QStringLiteral(" MLflow");
    tool_tip = QStringLiteral("MLflow on Cloud Worker ") + node->name();
  }
  if (auto* hub = _host.signal_hub())
    on_open_ext_svc_web_page(*hub, MLFLOW_SVC_NAME, tab_title, region, node, service_url, url_suffix, tool_tip,
                             delay_sec);
}

// Passes no region and no service address, even for a worker in Kubernetes, and goes to the models
// page rather than to an experiment.
void WSModelCommands::_open_mlflow_ui() {
  const auto node = _host.node();
  if (!node) {
    Tab::notifier().popup_error(NEEDS_CLOUD_WORKER_MSG);
    return;
  }
  if (auto* hub = _host.signal_hub())
    on_open_ext_svc_web_page(*hub, MLFLOW_SVC_NAME, node->name() + QStringLiteral(" MLflow"), nullptr, node,
                             std::nullopt, QStringLiteral("#/models"), QStringLiteral("MLflow UI on ") + node->name());
}

// The success and failure texts were handed to the thread when _on_model_build_completed created
// it.
void WSModelCommands::_on_model_registered(RegisterModelThread* register_model_thread) {
  Tab::notifier().notify_thread_result(register_model_thread);
}

void WSModelCommands::_xl_model_download_finished(DownloadFilesThread* download_xl_files_thread) {
  // Cleared before any return below, because _download_xl_model refuses a new download for as long
  // as it is set.
  download_xl_files_thread_is_running = false;
  if (!download_xl_files_thread->success()) {
    Tab::notifier().notify_thread_result(download_xl_files_thread);
    return;
  }
  const QString downloaded = QDir(download_xl_files_thread->client_dir).filePath(CoreDef::XL_MODEL_FILE_NAME);
  try {
    // The target path travels with the thread under this key, put there by _download_xl_model.
    const QString dest = download_xl_files_thread->dynamic_args.value(QStringLiteral("local_xl_path")).toString();
    if (dest.isEmpty()) throw Error(QStringLiteral("No local path was given for the downloaded model."));
    const QFileInfo dest_info(dest);
    // mkpath also succeeds when the folder already exists, so an existing folder does not end the
    // export.
    if (!QDir().mkpath(dest_info.absolutePath()))
      throw Error(QStringLiteral("Could not create folder ") + dest_info.absolutePath());
    if (dest_info.exists()) {
      // The user's file goes only when the user says so; otherwise the download stays where it is.
      if (_host.alerts()->question(dest + QStringLiteral(" already exists.\n\nWould you like to replace it?"), {},
                                   QStringLiteral("Replace file"), {}, _host.alerts()->Yes | _host.alerts()->No,
                                   _host.alerts()->No) != _host.alerts()->Yes) {
        _host.alerts()->information(QStringLiteral("The downloaded model was kept at ") + downloaded);
        return;
      }
      // QFile::rename and QFile::copy do not overwrite an existing target, so the old file has to
      // be gone before the move.
      if (!QFile::remove(dest)) throw Error(QStringLiteral("Could not replace ") + dest);
    }
    if (!QFile::rename(downloaded, dest)) {
      // Another file system: copy, then drop the download.
      if (!QFile::copy(downloaded, dest)) throw Error(QStringLiteral("Could not move the model to ") + dest);
      QFile::remove(downloaded);
    }
    // The model is already in place at this point; any answer but Yes only skips opening it.
    if (_host.alerts()->question(QStringLiteral("Model export to ") + dest_info.fileName() +
                                     QStringLiteral(" is completed.\n\nWould you like to open the file in Excel?"),
                                 {}, QStringLiteral("Export completed"), {}, _host.alerts()->Yes | _host.alerts()->No,
                                 _host.alerts()->Yes) != _host.alerts()->Yes)
      return;
    OSHelper::open_file(dest);
  } catch (const std::exception&) {
    Tab::logger().error(XL_DOWNLOAD_FAILED_MSG, true);
    Tab::notifier().popup_error(XL_DOWNLOAD_FAILED_MSG, Err::get_err_traceback());
  }
}
