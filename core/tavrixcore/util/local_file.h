#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "tavrixcore/core_def/op_result.h"
#include "tavrixcore/util/file_read_stats.h"

namespace tavrixcore {

// Operations on files of this computer.
class LocalFile {
 public:
  // An existing file whose lower-cased suffix is one the application reads (the worksheet suffix
  // compared as written).
  static bool can_app_open(const QString& path);
  // The file starts with the ZIP signature "PK\x03\x04".
  static bool is_zip_file(const QString& path);
  // Creates the folder and its parents. Throws InvalidInputError for an empty path or one with ".."
  // segments, Error when it cannot be created.
  static OPResult create_folder(const QString& path);
  // Deletes files; folders only with delete_sub_keys (with everything below; a link is removed, never
  // followed). Throws on the first failure: InvalidInputError for an empty key, a ".." segment, a
  // folder without delete_sub_keys or a file-system root; Error for a missing key or a failed delete.
  static OPResult delete_keys(const QStringList& keys, bool delete_sub_keys);
  // A bounded look at a file for previews: tabular kinds give their first PREVIEW_ROWS rows as a frame
  // (reading at most PREVIEW_MAX_BYTES of delimited or JSON text); other files up to 64 KB of UTF-8 text,
  // binary files nothing. estimated_rows is exact for Parquet, xlsx and files read whole, else the file
  // size divided by the average bytes per row read. Throws Error naming the file when it cannot be read.
  static FileReadStats get_file_read_stats(const QString& path);
  // A file built into the library (":/..."); throws Error(missing) when this build lacks it.
  static QByteArray bundled(const QString& resource_path, const QString& missing);
};

}  // namespace tavrixcore
