/*
 * Unpacks the Python driver from the library's Qt resources to disk. write() fills a package
 * folder with the modules, then writes an entry script whose placeholder is replaced by that
 * folder's name; versioned_folder() derives such a name from the modules' contents. Module list,
 * folder name and script template are kept in function statics after the first successful load.
 */
#include "tavrixcore/python/driver_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/util/local_file.h"

namespace tavrixcore {

namespace {

const QString RESOURCE_DIR = QStringLiteral(":/tavrixcore/python/");
const QString PACKAGE_DIR = QStringLiteral("driver");

QByteArray resource(const QString& name) {
  return LocalFile::bundled(RESOURCE_DIR + name,
                            QStringLiteral("The Python bridge script %1 is missing from the library").arg(name));
}

// Sizes are compared first, so a file of another length is not read. A missing or unreadable file
// counts as different. If the write fails, the QSaveFile goes without a commit and the old file
// stays.
void write_if_different(const QString& path, const QByteArray& bytes) {
  QFile cur(path);
  if (cur.open(QIODevice::ReadOnly) && cur.size() == bytes.size() && cur.readAll() == bytes) return;
  cur.close();
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
    throw Error(QStringLiteral("Could not write %1: %2").arg(path, out.errorString()));
}

}  // namespace

const QList<DriverFiles::File>& DriverFiles::modules() {
  static const QList<File> files = [] {
    QList<File> out;
    const QStringList names =
        QDir(RESOURCE_DIR + PACKAGE_DIR).entryList({QStringLiteral("*.py")}, QDir::Files, QDir::Name);
    for (const QString& name : names) out.append({name, resource(PACKAGE_DIR + QLatin1Char('/') + name)});
    return out;
  }();
  // An empty list is cached too, so this check sits outside the initializer and throws on later
  // calls as well.
  if (files.isEmpty()) throw Error(QStringLiteral("The Python driver's modules are missing from the library"));
  return files;
}

QString DriverFiles::versioned_folder() {
  static const QString folder = [] {
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const auto& [name, bytes] : modules()) {
      // Name and size, with their zero bytes, fix where a module starts and ends; bytes moved from
      // one module to its neighbour therefore change the digest.
      h.addData(name.toUtf8() + '\0' + QByteArray::number(bytes.size()) + '\0');
      h.addData(bytes);
    }
    return QStringLiteral("driver-") + QString::fromLatin1(h.result().toHex().left(16));
  }();
  return folder;
}

QByteArray DriverFiles::entry(const QString& folder) {
  static const QByteArray text = resource(QStringLiteral("tavrix_bridge.py"));
  // replace() edits in place: the copy keeps the placeholder in the cached template for the next
  // folder.
  QByteArray out = text;
  return out.replace("@DRIVER_DIR@", folder.toUtf8());
}

void DriverFiles::write(const QString& dir, const QString& entry_name, const QString& folder) {
  const QString package = QDir(dir).filePath(folder);
  if (!CorePaths::make_private_dir(package)) throw Error(QStringLiteral("Could not make the folder %1").arg(package));
  // The modules first: an entry never names a folder that is still being written.
  for (const auto& [name, bytes] : modules()) write_if_different(QDir(package).filePath(name), bytes);
  write_if_different(QDir(dir).filePath(entry_name), entry(folder));
}

}  // namespace tavrixcore
