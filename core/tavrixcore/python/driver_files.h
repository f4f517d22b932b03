#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace tavrixcore {

// The Python driver as the library bundles it: the entry script and the modules of the package it loads from
// a folder beside itself.
class DriverFiles {
 public:
  using File = QPair<QString, QByteArray>;  // name (relative to the package folder) and contents
  // The package's modules, sorted by name; throws Error when the library has none.
  static const QList<File>& modules();
  // "driver-" and a digest of the modules: the folder of this build's modules, never one of another build.
  static QString versioned_folder();
  // The entry script loading the package from `folder` (relative to the script's own folder).
  static QByteArray entry(const QString& folder);
  // Writes dir/entry_name and dir/folder/<module>, each only where its contents differ. Each write is a new
  // file renamed over the old one: a reader, or another process writing the same files, sees whole files.
  // Throws Error naming a file that cannot be written.
  static void write(const QString& dir, const QString& entry_name, const QString& folder);
};

}  // namespace tavrixcore
