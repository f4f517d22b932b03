#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "tavrixcore/util/storage_meta_children_load_status.h"

namespace tavrixcore {

// One entry of a file or object listing. Worker folder keys end with "/"; local keys are native paths.
struct ObjectStorageMeta {
  QString name;
  QString key;
  QString prefix;
  std::optional<qint64> size;
  bool is_folder = false;
  std::optional<QDateTime> last_modified;
  StorageMetaChildrenLoadStatus children_loaded = StorageMetaChildrenLoadStatus::NOT_LOADED;
  QList<ObjectStorageMeta> children;

  bool operator==(const ObjectStorageMeta&) const = default;
};

}  // namespace tavrixcore
