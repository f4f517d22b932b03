#pragma once

#include <QString>
#include <optional>

#include "tavrixcore/api_k8s/model_version_info.h"

namespace tavrixcore {

// The URL under which the model host serves a model. Pure; callable from any thread.
class ModelHostUrlResolver {
 public:
  // host (without a trailing "/") + "/models/" + each prefix segment percent-encoded + "/" + encoded model
  // name, then "/" + the version tag when one is given.
  QString resolve_model_url(const QString& original_host_url, const QString& prefix, const QString& model_name,
                            const std::optional<ModelVersionInfo>& version_info) const;
};

}  // namespace tavrixcore
