#pragma once

#include "tavrixcore/cloud_def/defined_connection.h"

namespace tavrixcore {

class LocalFileConnConf;

// This machine's files; always the first data connection of the local region.
class LocalFileConnection : public DefinedConnection {
 public:
  explicit LocalFileConnection(std::shared_ptr<LocalFileConnConf> conn_conf = {});
  bool is_local_files() const override { return true; }

  inline static const QString UUID = QStringLiteral("local-files");
};

}  // namespace tavrixcore
