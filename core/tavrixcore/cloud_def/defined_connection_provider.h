#pragma once

#include <QList>
#include <memory>
#include <utility>

#include "tavrixcore/cloud_def/defined_connection.h"
#include "tavrixcore/cloud_def/defined_connection_type.h"
#include "tavrixcore/core_def/op_result.h"

namespace tavrixcore {

// Stored connections of one region. Every operation is slow (files or a service): background jobs only.
class DefinedConnectionProvider {
 public:
  explicit DefinedConnectionProvider(std::shared_ptr<CloudRegion> region);
  virtual ~DefinedConnectionProvider();

  std::shared_ptr<CloudRegion> region() const { return region_; }

  // Throws OperationError on failure.
  virtual QList<std::shared_ptr<DefinedConnection>> get_conn_list(DefinedConnectionType type);
  virtual std::pair<QString, OPResult> create(const QString& name, ConnConfPtr conn_conf,
                                              std::optional<QString> tree_path, bool can_write);
  virtual OPResult update(const QString& conn_uuid, const QString& name, ConnConfPtr conn_conf,
                          std::optional<QString> tree_path, bool can_write);
  virtual std::pair<std::shared_ptr<DefinedConnection>, OPResult> get_conn(const QString& conn_uuid);
  virtual OPResult delete_conn(const QString& conn_uuid);

 protected:
  OPResult not_available() const;
  // What every store refuses: no name, no settings, in-memory data, settings the validator rejects.
  static OPResult check_input(const QString& name, const ConnConfPtr& conn_conf,
                              const std::optional<QString>& tree_path = std::nullopt);

 private:
  std::shared_ptr<CloudRegion> region_;
};

}  // namespace tavrixcore
