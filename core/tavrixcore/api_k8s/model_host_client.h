#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <utility>

#include "tavrixcore/api_def/model_config.h"
#include "tavrixcore/api_k8s/model_version_info.h"
#include "tavrixcore/core_def/op_result.h"

namespace tavrixcore {

// Client of the model host. The host is not reachable in this build yet: every request answers a
// NOT_SUPPORTED failure. Background jobs only.
class ModelHostClient {
 public:
  ModelHostClient() = default;

  // (the model version's configuration, result); no version means the registry's default one.
  std::pair<std::shared_ptr<ModelConfig>, OPResult> get_model_config(
      const QString& host_url, const QString& token, const QString& prefix, const QString& model_name,
      const std::optional<ModelVersionInfo>& version_info);
};

}  // namespace tavrixcore
