/*
 * Carries the explorer's model pick back to the requester as shared pointers, held behind the
 * common result base.
 */
#pragma once

#include <memory>

#include "foundation/explore2_result_base.h"

namespace tavrixcore {
// Forward declarations are enough here, because a shared_ptr member does not need the complete
// type.
class K8sRegion;
struct ModelPrefix;
struct ModelMeta;
struct ModelVersionInfo;
}  // namespace tavrixcore

// A chosen model, or only a model prefix, of a Kubernetes-hosted region's registry.
class Explore2ModelResult : public Explore2ResultBase {
 public:
  // Only the region has to be passed; whatever the pick leaves out stays null. In each initialiser
  // the outer name is the field and the inner one the parameter, which is empty after the move.
  explicit Explore2ModelResult(std::shared_ptr<tavrixcore::K8sRegion> region,
                               std::shared_ptr<tavrixcore::ModelPrefix> model_prefix = nullptr,
                               std::shared_ptr<tavrixcore::ModelMeta> model_meta = nullptr,
                               std::shared_ptr<tavrixcore::ModelVersionInfo> version_info = nullptr)
      : region(std::move(region)),
        model_prefix(std::move(model_prefix)),
        model_meta(std::move(model_meta)),
        version_info(std::move(version_info)) {}

  std::shared_ptr<tavrixcore::K8sRegion> region;
  // This and the two fields below may be null, so test each one before use.
  std::shared_ptr<tavrixcore::ModelPrefix> model_prefix;
  std::shared_ptr<tavrixcore::ModelMeta> model_meta;
  std::shared_ptr<tavrixcore::ModelVersionInfo> version_info;
};
