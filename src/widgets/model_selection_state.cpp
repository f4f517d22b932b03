/*
 * Holds the parts of a model selection and turns them into a URL on request. The constructor
 * insists on a region but accepts a selection without a model; model_url reads the members at the
 * time of the call, so changing one affects the next URL.
 */
#include "widgets/model_selection_state.h"

#include "tavrixcore/api_k8s/model_host_url_resolver.h"
#include "tavrixcore/api_k8s/model_meta.h"
#include "tavrixcore/api_k8s/model_prefix.h"
#include "tavrixcore/api_k8s/model_version_info.h"
#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/core_def/errors.h"

ModelSelectionState::ModelSelectionState(std::shared_ptr<tavrixcore::K8sRegion> region,
                                         std::shared_ptr<tavrixcore::ModelPrefix> model_prefix,
                                         std::shared_ptr<tavrixcore::ModelMeta> model_meta,
                                         std::shared_ptr<tavrixcore::ModelVersionInfo> version_info)
    : region(std::move(region)),
      model_prefix(std::move(model_prefix)),
      model_meta(std::move(model_meta)),
      version_info(std::move(version_info)),
      _url_resolver(std::make_unique<tavrixcore::ModelHostUrlResolver>()) {
  // Tests the member because the parameter has been moved from.
  if (!this->region) throw tavrixcore::InvalidInputError(QStringLiteral("A model selection needs a region"));
}

ModelSelectionState::~ModelSelectionState() = default;

QString ModelSelectionState::model_url() const {
  if (!model_meta) throw tavrixcore::InvalidInputError(QStringLiteral("No model is selected"));
  // Checked again although the constructor did so, since region is a public member and can be
  // reset later.
  if (!region) throw tavrixcore::InvalidInputError(QStringLiteral("A model selection needs a region"));
  // No version is passed on as an empty optional, not as a null pointer.
  const std::optional<tavrixcore::ModelVersionInfo> version =
      version_info ? std::optional<tavrixcore::ModelVersionInfo>(*version_info) : std::nullopt;
  return _url_resolver->resolve_model_url(region->k8s_config()->host_url(), model_meta->model_prefix.prefix,
                                          model_meta->name, version);
}
