#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <utility>

#include "tavrixcore/api_def/model_config.h"
#include "tavrixcore/api_k8s/model_version_info.h"
#include "tavrixcore/core_def/op_result.h"

namespace tavrixcore {

// Client of the model host (bearer model tokens). Background jobs only.
class ModelHostClient {
 public:
  ModelHostClient() = default;

  // (the model version's configuration, result); no version means the registry's default one (production,
  // else latest).
  std::pair<std::shared_ptr<ModelConfig>, OPResult> get_model_config(
      const QString& host_url, const QString& token, const QString& prefix, const QString& model_name,
      const std::optional<ModelVersionInfo>& version_info);
  // Uploads the model's known files of model_dir (model.json, model.pkl and the build's known companions)
  // to version "v<version>" with an upload token; (the model's URL, result).
  std::pair<std::optional<QString>, OPResult> model_upload_files(const QString& host_url, const QString& deployment_key,
                                                                 const QString& token, const QString& prefix,
                                                                 qint64 model_id, const QString& model_name,
                                                                 const QString& version, const QString& model_dir);

  // The files of a model folder that an upload sends, in upload order.
  static QStringList known_model_files();
};

}  // namespace tavrixcore
