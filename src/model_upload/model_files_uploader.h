#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "foundation/thread_manager.h"
#include "tavrixcore/api_k8s/model_meta.h"
#include "tavrixcore/api_k8s/model_meta_version.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/cloud_def/k8s_region.h"

class QWidget;
class UploadModelFilesThread;

// Uploads one model version's files and tells the user the model's address. It deletes itself once its upload job
// has handed back (or was dropped because the parent went away).
class ModelFilesUploader : public QObject {
  Q_OBJECT

 public:
  inline static const QString SUCCESS_MSG = QStringLiteral("Model deployment completed successfully.");
  inline static const QString NO_URL_MSG = QStringLiteral("\n\nNo model API URL was returned.");

  ModelFilesUploader(QWidget* parent, std::shared_ptr<tavrixcore::K8sRegion> region_to_upload,
                     tavrixcore::ModelMeta model_meta, tavrixcore::ModelMetaVersion model_meta_version,
                     QString model_conf_path, std::shared_ptr<tavrixcore::CloudNode> node = nullptr);
  ~ModelFilesUploader() override;

  void start_upload();
  // The success text for an address ("?get_meta=true" removed), or the one saying that none came back.
  static QString success_text(const std::optional<QString>& model_url);

  QPointer<QWidget> parent_widget;
  std::shared_ptr<tavrixcore::K8sRegion> region_to_upload;
  tavrixcore::ModelMeta model_meta;
  tavrixcore::ModelMetaVersion model_meta_version;
  bool model_created = false;  // the deploy registered the model itself: a failed upload removes it
  QString model_conf_path;
  std::shared_ptr<tavrixcore::CloudNode> node;
  ThreadManager thread_manager;

  // Builds the upload job (tests replace it).
  std::function<UploadModelFilesThread*(ModelFilesUploader&)> make_job;

  void _upload_finished(TVXThread* thread);
};

// The entry point of a model deployment: the upload dialog, then the upload.
class ModelFilesUploadWithDialog {
 public:
  ModelFilesUploadWithDialog(QWidget* parent, std::shared_ptr<tavrixcore::CloudNode> node = nullptr,
                             std::optional<QString> model_conf_path = {},
                             std::optional<QString> default_model_name = {});
  // Runs the dialog; when it ends with a model version, starts the uploader, which lives on until its upload ends.
  // Returns that uploader (null when nothing is uploaded).
  ModelFilesUploader* start();

  QPointer<QWidget> parent;
  std::shared_ptr<tavrixcore::CloudNode> node;
  std::optional<QString> model_conf_path;
  std::optional<QString> default_model_name;
};
