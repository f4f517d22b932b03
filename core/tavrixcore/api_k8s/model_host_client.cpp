#include "tavrixcore/api_k8s/model_host_client.h"

namespace tavrixcore {

std::pair<std::shared_ptr<ModelConfig>, OPResult> ModelHostClient::get_model_config(
    const QString&, const QString&, const QString&, const QString&, const std::optional<ModelVersionInfo>&) {
  return {nullptr, OPResult::fail(QStringLiteral("The model host is not available in this build yet"), {},
                                  OPResultErrorCode::NOT_SUPPORTED)};
}

}  // namespace tavrixcore
