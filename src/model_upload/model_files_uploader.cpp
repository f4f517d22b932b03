/*
 * Carries a model deployment from the dialog to the final message. The dialog wrapper blocks until
 * the user is done, copies the answers into a heap-allocated uploader and starts it; the uploader
 * then passes one background job to its thread manager. The job's callback reports the outcome and
 * schedules the uploader's deletion, so a pointer returned by start() must not be kept past the
 * hand-back. start_upload() copies model_created into the job, so the flag has to be set before
 * that call.
 */
#include "model_upload/model_files_uploader.h"

#include <QWidget>

#include "foundation/notifier.h"
#include "model_upload/upload_model_dialog.h"
#include "model_upload/upload_model_files_thread.h"

using namespace tavrixcore;

ModelFilesUploader::ModelFilesUploader(QWidget* parent, std::shared_ptr<K8sRegion> region_in, ModelMeta meta,
                                       ModelMetaVersion version, QString path, std::shared_ptr<CloudNode> node_in)
    : QObject(parent),
      parent_widget(parent),
      region_to_upload(std::move(region_in)),
      model_meta(std::move(meta)),
      model_meta_version(std::move(version)),
      model_conf_path(std::move(path)),
      node(std::move(node_in)) {}

// The finish callback captures this, so the manager is disconnected before the members go.
ModelFilesUploader::~ModelFilesUploader() { thread_manager.disconnect(); }

void ModelFilesUploader::start_upload() {
  // The job needs an owner to receive its result; when the parent widget is already gone, the
  // uploader itself takes that place.
  UploadModelFilesThread* job =
      make_job ? make_job(*this)
               : new UploadModelFilesThread(parent_widget ? static_cast<QObject*>(parent_widget.data()) : this,
                                            region_to_upload, model_meta, model_meta_version, model_conf_path, node,
                                            QStringLiteral("Uploading model files finished successfully"),
                                            QStringLiteral("An error occurred while uploading model files."));
  job->model_created = model_created;
  // A job the coordinator drops (its owner gone) never hands back: the uploader then goes with its parent.
  thread_manager.start_thread(job, [this](TVXThread* t) {
    // The report comes first. Deletion is deferred because thread_manager, a member of this
    // object, may still be running this very callback.
    _upload_finished(t);
    deleteLater();
  });
}

QString ModelFilesUploader::success_text(const std::optional<QString>& model_url) {
  // An absent address and an empty one end the same way: "host/m1?get_meta=true" is shown as
  // "host/m1", while "?get_meta=true" alone leaves nothing and gives the no-address text.
  QString url = model_url.value_or(QString());
  url.remove(QStringLiteral("?get_meta=true"));
  if (url.isEmpty()) return SUCCESS_MSG + NO_URL_MSG;
  return SUCCESS_MSG + QStringLiteral("\n\nModel API URL:\n") + url;
}

void ModelFilesUploader::_upload_finished(TVXThread* thread) {
  auto* job = qobject_cast<UploadModelFilesThread*>(thread);
  if (job && job->success()) {
    notifier_glbl().popup_success(success_text(job->model_url));
    return;
  }
  NotifyOptions options;
  options.force_popup = true;
  notifier_glbl().notify_thread_result(thread, options);
}

ModelFilesUploadWithDialog::ModelFilesUploadWithDialog(QWidget* parent_in, std::shared_ptr<CloudNode> node_in,
                                                       std::optional<QString> model_conf_path_in,
                                                       std::optional<QString> default_model_name_in)
    : parent(parent_in),
      node(std::move(node_in)),
      model_conf_path(std::move(model_conf_path_in)),
      default_model_name(std::move(default_model_name_in)) {}

ModelFilesUploader* ModelFilesUploadWithDialog::start() {
  UploadModelDialog dialog(parent, node, model_conf_path, default_model_name);
  if (!dialog.exec()) return nullptr;
  // Both values are dereferenced below, so an accepted dialog without them starts nothing.
  if (!dialog.model_meta || !dialog.model_meta_version) return nullptr;
  notifier_glbl().show_status_bar(QStringLiteral("Uploading model files..."));
  auto* uploader = new ModelFilesUploader(parent, dialog.region(), *dialog.model_meta, *dialog.model_meta_version,
                                          dialog.model_conf_path.value_or(QString()), dialog.node);
  uploader->model_created = dialog.model_created;
  uploader->start_upload();
  return uploader;
}

// Compiled here, after the core metatype declarations this class relies on.
#include "moc_model_files_uploader.cpp"
