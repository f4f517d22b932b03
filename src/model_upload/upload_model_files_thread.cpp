/*
 * Obtains an upload token, sends the folder holding the model's .json file to the region's host
 * and publishes the version once that has succeeded. _run drives these steps in order and keeps
 * the latest outcome in op_result, which its roll-back guard reads when the run ends by a return
 * or an exception. With a node, the transfer goes through a worker process started for this one
 * request; without one, model_host_client sends the files from this process.
 */
#include "model_upload/upload_model_files_thread.h"

#include <QFileInfo>
#include <exception>

#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/core_conf/log_manager.h"

using namespace tavrixcore;

// console_client is built from the member region_to_upload, not from region_in, which has been
// moved from by then; this relies on region_to_upload being declared before console_client in the
// class. model_created is no parameter: set it before the run starts, or a failure removes just
// the version.
UploadModelFilesThread::UploadModelFilesThread(QObject* parent, std::shared_ptr<K8sRegion> region_in,
                                               ModelMeta model_meta_in, ModelMetaVersion model_meta_version_in,
                                               QString model_conf_path_in, std::shared_ptr<CloudNode> node_in,
                                               const QString& success_msg, const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg),
      region_to_upload(std::move(region_in)),
      model_meta(std::move(model_meta_in)),
      model_meta_version(std::move(model_meta_version_in)),
      model_conf_path(std::move(model_conf_path_in)),
      node(std::move(node_in)),
      console_client(std::make_unique<K8sConsoleClient>(region_to_upload)),
      model_host_client(std::make_unique<ModelHostClient>()) {
  set_writes_data(true);
}

UploadModelFilesThread::~UploadModelFilesThread() = default;

// Only '/' counts as a separator: "/a/b/m.json" gives "/a/b", "/m.json" gives "/" and "m.json"
// gives an empty string.
QString UploadModelFilesThread::model_dir_of(const QString& model_conf_path) {
  const qsizetype at = model_conf_path.lastIndexOf(QLatin1Char('/'));
  if (at < 0) return {};
  // Without this case left(0) would turn the root folder into an empty string, the result meant
  // for a bare file name.
  if (at == 0) return QStringLiteral("/");
  return model_conf_path.left(at);
}

std::pair<QString, OPResult> UploadModelFilesThread::_get_model_token(qint64 model_id) {
  return console_client->get_model_token(model_id, true);
}
OPResult UploadModelFilesThread::_publish_model_meta_version(qint64 version_id) {
  return console_client->publish_model_meta_version(version_id);
}
std::pair<std::optional<QString>, OPResult> UploadModelFilesThread::_model_upload_files(
    const QString& host_url, const QString& deployment_key, const QString& token, const QString& prefix,
    qint64 model_id, const QString& model_name, const QString& version, const QString& model_dir) {
  return model_host_client->model_upload_files(host_url, deployment_key, token, prefix, model_id, model_name, version,
                                               model_dir);
}
std::tuple<std::shared_ptr<WebsClient>, int, OPResult> UploadModelFilesThread::_create_worker() {
  return api_manager_glbl().create_worker(node);
}
std::shared_ptr<Response> UploadModelFilesThread::_get_response(const UploadModelFilesRequest& request,
                                                                const std::shared_ptr<WebsClient>& client) {
  return api_manager_glbl().get_response(request, client);
}
void UploadModelFilesThread::_kill_worker(int worker_id) { api_manager_glbl().kill_worker(node, worker_id); }

OPResult UploadModelFilesThread::_remove_unpublished() {
  return model_created ? console_client->delete_model(model_meta.model_id)
                       : console_client->delete_model_meta_version(model_meta_version.id);
}

// Each step overwrites op_result, and an early return leaves the failing step's result there. The
// guard is declared before the first step so that every way out passes through it.
void UploadModelFilesThread::_run() {
  // Whatever fails, the version registered for this deploy does not stay unpublished to block a retry.
  struct RollBack {
    UploadModelFilesThread* job;
    // The success flag alone can't reveal an exception: if the upload throws, op_result still
    // holds the token step's success. The count, say 0 here and 1 in the destructor, shows that
    // the scope is being left by an exception.
    int unwinding = std::uncaught_exceptions();
    ~RollBack() {
      if (job->op_result.success && std::uncaught_exceptions() == unwinding) return;
      // An exception leaving a destructor would end the program through std::terminate, so a
      // removal that throws is just logged.
      try {
        const OPResult removed = job->_remove_unpublished();
        if (removed.success) return;
        // A refused removal is added to the details, and the message of the step that failed first
        // stays as it was.
        job->op_result.details += (job->op_result.details.isEmpty() ? QString() : QStringLiteral("\n")) +
                                  QStringLiteral("The unpublished model version could not be removed: ") + removed.msg;
      } catch (...) {
        job->logger().error(QStringLiteral("Could not remove the unpublished model version of the failed deploy"));
      }
    }
  } roll_back{this};
  auto [token, token_result] = _get_model_token(model_meta.model_id);
  op_result = std::move(token_result);
  if (!op_result.success) return;
  auto [url, upload_result] = node ? _model_upload_files_from_node(token) : _model_upload_files_from_local(token);
  // Stored before the check, so it is set on failure too; it is empty when the worker did not
  // start.
  model_url = std::move(url);
  op_result = std::move(upload_result);
  if (!op_result.success) {
    logger().error(QStringLiteral("Error uploading message : op_result msg ") + op_result.msg);
    return;
  }
  // The publish result is the final one, so a failed publish also triggers the roll-back.
  op_result = _publish_model_meta_version(model_meta_version.id);
}

std::pair<std::optional<QString>, OPResult> UploadModelFilesThread::_model_upload_files_from_local(
    const QString& token) {
  return _model_upload_files(region_to_upload->k8s_config()->host_url(), model_meta_version.model_deployment.key, token,
                             model_meta.model_prefix.prefix, model_meta.model_id, model_meta.name,
                             QString::number(model_meta_version.version), model_dir_of(model_conf_path));
}

// Hands the request the same eight values as the local upload, but with the folder first instead
// of last. Here the folder is a path on the node, since the worker is the one that reads it.
std::pair<std::optional<QString>, OPResult> UploadModelFilesThread::_model_upload_files_from_node(
    const QString& token) {
  const UploadModelFilesRequest request(model_dir_of(model_conf_path), region_to_upload->k8s_config()->host_url(),
                                        model_meta_version.model_deployment.key, token, model_meta.model_prefix.prefix,
                                        model_meta.model_id, model_meta.name,
                                        QString::number(model_meta_version.version));
  auto [client, worker_id, started] = _create_worker();
  // Returns before the stop guard exists, so no kill is sent for a worker that did not start.
  if (!started.success) return {std::nullopt, started};
  // The worker process is stopped whatever the request's outcome, also when an exception passes.
  struct WorkerStop {
    UploadModelFilesThread* job;
    int id;
    ~WorkerStop() {
      try {
        job->_kill_worker(id);
      } catch (...) {
        job->logger().error(QStringLiteral("Could not stop the worker process of the model upload"));
      }
    }
  } stop{this, worker_id};
  // Another answer uploaded nothing: never a success, so no empty version is published.
  const auto upload = typed_reply(request, _get_response(request, client));
  // The returned pair is built before the guard's destructor runs, so stopping the worker cannot
  // change the reported result.
  return {upload->model_url, upload->op_result};
}

// Compiled here, after the core metatype declarations this class relies on.
#include "moc_upload_model_files_thread.cpp"
