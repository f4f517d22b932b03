#pragma once

#include <QList>
#include <QString>

#include "tavrixcore/util/object_storage_meta.h"

namespace tavrixcore {

// Lists the local file system one folder level at a time as ObjectStorageMeta entries (keys are native
// full paths). Cheap enough for the user-interface thread.
class LocalFileMetaTree {
 public:
  // max_level 0 lists one level; n > 0 also fills the children of listed folders n levels further.
  explicit LocalFileMetaTree(int max_level = 0, bool get_dates_in_utc = false);

  // Entries below `prefix`, folders first then files, each by name. "" gives the top level: the home folder
  // as one folder entry, then the file-system roots. An unreadable or missing folder gives an empty list
  // (warning logged), never an error.
  QList<ObjectStorageMeta> get_tree(const QString& prefix) const;

  int max_level() const { return max_level_; }
  bool get_dates_in_utc() const { return get_dates_in_utc_; }

 private:
  QList<ObjectStorageMeta> list_folder(const QString& path, int levels_left) const;
  ObjectStorageMeta folder_entry(const QString& path, const QString& name, const QString& prefix) const;

  int max_level_;
  bool get_dates_in_utc_;
};

}  // namespace tavrixcore
