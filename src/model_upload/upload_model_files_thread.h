#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <tuple>

#include "foundation/tvx_thread.h"
#include "tavrixcore/api_k8s/k8s_console_client.h"
#include "tavrixcore/api_k8s/model_host_client.h"
#include "tavrixcore/api_k8s/model_meta.h"
#include "tavrixcore/api_k8s/model_meta_version.h"
#include "tavrixcore/api_manager/upload_model_files_request.h"
#include "tavrixcore/api_manager/upload_model_files_response.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/cloud_def/k8s_region.h"

namespace tavrixcore {
class WebsClient;
}

// Uploads a registered model version's files to the region's model hosting, from this computer or through a worker
// process on the Cloud Worker that holds them, then publishes the version. The upload token lives only in the run.
// A deploy that fails leaves the registry as it was: the unpublished version (or the model it registered) goes.
class UploadModelFilesThread : public TVXThread {
  Q_OBJECT

 public:
  UploadModelFilesThread(QObject* parent, std::shared_ptr<tavrixcore::K8sRegion> region_to_upload,
                         tavrixcore::ModelMeta model_meta, tavrixcore::ModelMetaVersion model_meta_version,
                         QString model_conf_path, std::shared_ptr<tavrixcore::CloudNode> node = nullptr,
                         const QString& success_msg = {}, const QString& error_msg = {});
  ~UploadModelFilesThread() override;

  // The folder of the model's .json file by this computer's path rules; empty for a bare file name.
  static QString model_dir_of(const QString& model_conf_path);

  std::shared_ptr<tavrixcore::K8sRegion> region_to_upload;
  tavrixcore::ModelMeta model_meta;
  tavrixcore::ModelMetaVersion model_meta_version;
  QString model_conf_path;
  std::shared_ptr<tavrixcore::CloudNode> node;
  std::unique_ptr<tavrixcore::K8sConsoleClient> console_client;
  std::unique_ptr<tavrixcore::ModelHostClient> model_host_client;
  std::optional<QString> model_url;
  // The deploy registered the model itself (not only its version): a failure removes the model, else the version.
  bool model_created = false;

 protected:
  void _run() override;
  std::pair<std::optional<QString>, tavrixcore::OPResult> _model_upload_files_from_local(const QString& token);
  std::pair<std::optional<QString>, tavrixcore::OPResult> _model_upload_files_from_node(const QString& token);

  // The service and worker calls (seams for tests).
  virtual std::pair<QString, tavrixcore::OPResult> _get_model_token(qint64 model_id);
  virtual tavrixcore::OPResult _publish_model_meta_version(qint64 version_id);
  virtual std::pair<std::optional<QString>, tavrixcore::OPResult> _model_upload_files(
      const QString& host_url, const QString& deployment_key, const QString& token, const QString& prefix,
      qint64 model_id, const QString& model_name, const QString& version, const QString& model_dir);
  virtual std::tuple<std::shared_ptr<tavrixcore::WebsClient>, int, tavrixcore::OPResult> _create_worker();
  virtual std::shared_ptr<tavrixcore::Response> _get_response(const tavrixcore::UploadModelFilesRequest& request,
                                                              const std::shared_ptr<tavrixcore::WebsClient>& client);
  virtual void _kill_worker(int worker_id);
  virtual tavrixcore::OPResult _remove_unpublished();
};
