#pragma once

#include <QString>

namespace tavrixcore {

class FilePathUtil {
 public:
  // The last path segment has a "." followed by 1-10 characters, and is not just a leading-dot name
  // (".bashrc").
  static bool has_extension(const QString& path);
};

}  // namespace tavrixcore
