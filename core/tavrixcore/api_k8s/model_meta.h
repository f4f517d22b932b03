#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "tavrixcore/api_k8s/model_meta_version.h"
#include "tavrixcore/api_k8s/model_prefix.h"

namespace tavrixcore {

// A model of the registry with its versions.
struct ModelMeta {
  qint64 model_id = 0;
  QString name;
  ModelPrefix model_prefix;
  QList<ModelMetaVersion> model_versions;
  std::optional<ModelMetaVersion> production_version;
  std::optional<ModelMetaVersion> staging_version;
};

}  // namespace tavrixcore
