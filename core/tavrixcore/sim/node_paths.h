#pragma once

#include <QString>

namespace tavrixcore {

// Worker paths ("/home/ubuntu/..." or relative to the home) mapped to the node's real home folder.
class NodePaths {
 public:
  static QString outside_message();  // "Path is outside the Cloud Worker's file system"
  // The real path, after ".." and symbolic links are resolved; "" (and *error) when it leaves the home.
  static QString map(const QString& home, const QString& node_path, QString* error = nullptr);
  // The worker's view of a real path inside the home.
  static QString to_node_path(const QString& home, const QString& real_path);
  // Text (a message, its details) with every real path inside the home written as the worker sees it.
  static QString to_node_text(const QString& home, QString text);
};

}  // namespace tavrixcore
