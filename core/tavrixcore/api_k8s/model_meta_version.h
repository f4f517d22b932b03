/*
 * Describes one registered version of a model and turns its number into the tag used in URLs:
 * version 3 gives "v3".
 */
#pragma once

#include <QtGlobal>

#include "tavrixcore/api_k8s/model_deployment.h"
#include "tavrixcore/api_k8s/model_version_info.h"

namespace tavrixcore {

// One registered version of a model.
struct ModelMetaVersion {
  qint64 id = 0;
  int version = 0;
  ModelDeployment model_deployment;
  bool published = false;

  ModelVersionInfo to_model_version_info() const { return ModelVersionInfo::create_version(version); }
};

}  // namespace tavrixcore
