#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "foundation/tvx_thread.h"
#include "tavrixcore/api_def/model_config.h"
#include "tavrixcore/api_k8s/k8s_console_client.h"
#include "tavrixcore/api_k8s/model_host_client.h"

namespace tavrixcore {
class K8sRegion;
struct ModelMeta;
struct ModelVersionInfo;
}  // namespace tavrixcore

// Fetches a hosted model's access token, then the configuration of the chosen (or default) version. The token stays in
// memory only and is never logged.
class GetModelConfigThread : public TVXThread {
  Q_OBJECT

 public:
  // Throws tavrixcore::InvalidInputError without a region or a model. An empty error_msg takes DEFAULT_ERROR_MSG.
  GetModelConfigThread(QObject* parent, std::shared_ptr<tavrixcore::K8sRegion> region,
                       std::shared_ptr<tavrixcore::ModelMeta> model_meta,
                       std::shared_ptr<tavrixcore::ModelVersionInfo> version_info = nullptr,
                       const QString& success_msg = {}, const QString& error_msg = {});
  ~GetModelConfigThread() override;

  std::shared_ptr<tavrixcore::K8sRegion> region;
  std::shared_ptr<tavrixcore::ModelMeta> model_meta;
  std::shared_ptr<tavrixcore::ModelVersionInfo> version_info;
  std::unique_ptr<tavrixcore::K8sConsoleClient> console_client;
  std::unique_ptr<tavrixcore::ModelHostClient> model_client;
  std::shared_ptr<tavrixcore::ModelConfig> model_conf;
  std::optional<QString> token;

  inline static const QString DEFAULT_ERROR_MSG = QStringLiteral("Could not load the model's configuration");

 protected:
  void _run() override;
};
