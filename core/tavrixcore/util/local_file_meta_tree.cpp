/*
 * Lists folders of the local file system as entries, nested to a bounded depth. An empty prefix
 * gives the home folder and the roots as starting points; another prefix goes straight to the
 * recursive listing. Paths use '/' inside and turn native in the keys and prefixes handed out.
 * Folders at the depth limit are returned without a listing and without being marked LOADED.
 */
#include "tavrixcore/util/local_file_meta_tree.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_paths.h"

namespace tavrixcore {

LocalFileMetaTree::LocalFileMetaTree(int max_level, bool get_dates_in_utc)
    : max_level_(std::max(0, max_level)), get_dates_in_utc_(get_dates_in_utc) {}

ObjectStorageMeta LocalFileMetaTree::folder_entry(const QString& path, const QString& name,
                                                  const QString& prefix) const {
  ObjectStorageMeta m;
  m.name = name;
  m.key = QDir::toNativeSeparators(path);
  m.prefix = prefix;
  m.is_folder = true;
  const QFileInfo fi(path);
  if (fi.exists()) {
    const QDateTime t = fi.lastModified();
    m.last_modified = get_dates_in_utc_ ? t.toUTC() : t.toLocalTime();
  }
  return m;
}

QList<ObjectStorageMeta> LocalFileMetaTree::get_tree(const QString& prefix) const {
  if (!prefix.isEmpty()) return list_folder(QDir::fromNativeSeparators(prefix), max_level_);
  QList<ObjectStorageMeta> out;
  const QString home = QDir(CorePaths::home()).absolutePath();
  // The root folder has no file name, so a home of "/" is shown by its path.
  ObjectStorageMeta h =
      folder_entry(home, QFileInfo(home).fileName().isEmpty() ? home : QFileInfo(home).fileName(), QString());
  if (max_level_ > 0) {
    // The home entry itself uses up one level: with max_level 1 its direct entries are listed, but
    // their children are not.
    h.children = list_folder(home, max_level_ - 1);
    h.children_loaded = StorageMetaChildrenLoadStatus::LOADED;
  }
  out << h;
  for (const QFileInfo& root : QDir::drives()) {
    const QString p = root.absoluteFilePath();
    ObjectStorageMeta r = folder_entry(p, QDir::toNativeSeparators(p), QString());
    if (max_level_ > 0) {
      r.children = list_folder(p, max_level_ - 1);
      r.children_loaded = StorageMetaChildrenLoadStatus::LOADED;
    }
    out << r;
  }
  return out;
}

QList<ObjectStorageMeta> LocalFileMetaTree::list_folder(const QString& path, int levels_left) const {
  QList<ObjectStorageMeta> folders, files;
  const QFileInfo info(path);
  // An unreadable subfolder also ends here, so its entry has no children but is still marked
  // LOADED by the caller.
  if (!info.isDir() || !info.isReadable()) {
    log_manager_glbl().get_logger().warning(
        QStringLiteral("Cannot list folder %1").arg(QDir::toNativeSeparators(path)));
    return {};
  }
  const QDir dir(path);
  const QString prefix = QDir::toNativeSeparators(dir.absolutePath());
  // Without QDir::Hidden the filter leaves hidden entries out.
  for (const QFileInfo& fi : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
    if (fi.isSymLink() && !fi.exists()) continue;  // dangling link
    if (fi.isDir()) {
      ObjectStorageMeta m = folder_entry(fi.absoluteFilePath(), fi.fileName(), prefix);
      if (levels_left > 0) {
        // Links to folders are followed, and the falling level count ends a link cycle.
        m.children = list_folder(fi.absoluteFilePath(), levels_left - 1);
        m.children_loaded = StorageMetaChildrenLoadStatus::LOADED;
      }
      folders << m;
    } else {
      ObjectStorageMeta m;
      m.name = fi.fileName();
      m.key = QDir::toNativeSeparators(fi.absoluteFilePath());
      m.prefix = prefix;
      m.size = fi.size();
      const QDateTime t = fi.lastModified();
      m.last_modified = get_dates_in_utc_ ? t.toUTC() : t.toLocalTime();
      files << m;
    }
  }
  auto by_name = [](const ObjectStorageMeta& a, const ObjectStorageMeta& b) {
    const int c = QString::compare(a.name, b.name, Qt::CaseInsensitive);
    // Names that differ just in case, such as "A" and "a", fall back to an exact compare, because
    // std::sort gives equal items no fixed order.
    return c != 0 ? c < 0 : a.name < b.name;
  };
  std::sort(folders.begin(), folders.end(), by_name);
  std::sort(files.begin(), files.end(), by_name);
  return folders + files;
}

}  // namespace tavrixcore
