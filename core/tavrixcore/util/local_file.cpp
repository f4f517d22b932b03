/*
 * Checks, creates and deletes local files and folders, and reads files built into the library.
 * Paths to be created or deleted first pass a shared check that refuses blank names and parent
 * segments. Refusals and failures there are thrown, while the two file tests answer false instead.
 */
#include "tavrixcore/util/local_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"

namespace tavrixcore {

namespace {

bool has_parent_segment(const QString& path) {
  QString p = path;
  // Both separators count on every platform: "a\..\b" is refused, while "a..b" passes because a
  // whole segment has to match.
  p.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return p.split(QLatin1Char('/')).contains(QStringLiteral(".."));
}

void check_path(const QString& path, const QString& what) {
  if (path.trimmed().isEmpty()) throw InvalidInputError(QStringLiteral("The %1 name is empty").arg(what));
  if (has_parent_segment(path))
    throw InvalidInputError(QStringLiteral("The %1 name '%2' must not contain '..'").arg(what, path));
}

}  // namespace

bool LocalFile::can_app_open(const QString& path) {
  const QFileInfo info(path);
  if (path.isEmpty() || !info.isFile()) return false;
  const QString name = info.fileName();
  if (name.endsWith(CoreDef::APP_FILE_TYPE)) return true;
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return false;
  const QString suffix = name.mid(dot).toLower();
  // A suffix that equals APP_FILE_TYPE after lower-casing was written in another case; the exact
  // spelling has already returned above.
  return suffix != CoreDef::APP_FILE_TYPE && CoreDef::APP_READABLE_EXTENSIONS.contains(suffix);
}

bool LocalFile::is_zip_file(const QString& path) {
  QFile f(path);
  if (path.isEmpty() || !QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) return false;
  return f.read(4) == QByteArrayLiteral("PK\x03\x04");
}

OPResult LocalFile::create_folder(const QString& path) {
  check_path(path, QStringLiteral("folder"));
  const QFileInfo info(path);
  if (info.exists() && !info.isDir())
    throw Error(QStringLiteral("Could not create the folder %1: a file of that name exists").arg(path));
  if (!QDir().mkpath(path)) throw Error(QStringLiteral("Could not create the folder %1").arg(path));
  return OPResult::ok(QStringLiteral("Folder created"));
}

OPResult LocalFile::delete_keys(const QStringList& keys, bool delete_sub_keys) {
  // Every key is checked before the first deletion, so a bad path leaves the disk untouched.
  // Failures in the loop below do not undo earlier deletions, and a file listed twice fails the
  // second time as missing.
  for (const QString& key : keys) check_path(key, QStringLiteral("file"));
  int deleted = 0;
  for (const QString& key : keys) {
    const QFileInfo info(key);
    // This test comes first because exists() and isDir() look through a link: a dangling link
    // would seem missing, and a link to a folder would be treated as that folder.
    if (info.isSymLink()) {
      // The link itself goes; its target stays.
      if (!QFile::remove(key)) throw Error(QStringLiteral("Could not delete %1").arg(key));
    } else if (!info.exists()) {
      throw Error(QStringLiteral("Could not delete %1: it does not exist").arg(key));
    } else if (info.isDir()) {
      if (!delete_sub_keys)
        throw InvalidInputError(QStringLiteral("%1 is a folder; it is deleted only with its contents").arg(key));
      const QString abs = info.absoluteFilePath();
      // Tested on the absolute path, since "." names the root too when that is the current folder.
      if (QDir(abs).isRoot() || QDir::cleanPath(abs) == QDir::cleanPath(QDir::rootPath()))
        throw InvalidInputError(QStringLiteral("The file-system root %1 is never deleted").arg(abs));
      if (!QDir(abs).removeRecursively()) throw Error(QStringLiteral("Could not delete the folder %1").arg(key));
    } else {
      if (!QFile::remove(key)) throw Error(QStringLiteral("Could not delete %1").arg(key));
    }
    ++deleted;
  }
  return OPResult::ok(QStringLiteral("Deleted %1 item(s)").arg(deleted));
}

QByteArray LocalFile::bundled(const QString& resource_path, const QString& missing) {
  QFile f(resource_path);
  if (!f.open(QIODevice::ReadOnly)) throw Error(missing);
  return f.readAll();
}

}  // namespace tavrixcore
