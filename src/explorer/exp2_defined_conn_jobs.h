#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "foundation/tvx_thread.h"
#include "tavrixcore/core_def/step_value_types.h"

namespace tavrixcore {
class CloudRegion;
class DefinedConnection;
}  // namespace tavrixcore

// The four jobs that change stored connections reach the region's provider through
// Exp2DefinedConnProviderSource. Each catches every failure of its work and records it as its own message.

// Stores a new defined connection in a region; created_conn_uuid is the provider's identifier for it.
class CreateNewDefinedConnThread : public TVXThread {
  Q_OBJECT

 public:
  using RegionPtr = std::shared_ptr<tavrixcore::CloudRegion>;

  CreateNewDefinedConnThread(QObject* parent, RegionPtr region, const QString& conn_name,
                             tavrixcore::ConnConfPtr conn_conf_to_create,
                             const std::optional<QString>& tree_path = std::nullopt, bool can_write = true,
                             const QString& success_msg = {}, const QString& error_msg = {});

  RegionPtr region;
  QString conn_name;
  tavrixcore::ConnConfPtr conn_conf_to_create;
  std::optional<QString> tree_path;
  bool can_write = true;
  std::optional<QString> created_conn_uuid;

 protected:
  void _run() override;
};

// Replaces name, configuration, tree path and write permission of a stored defined connection.
class UpdateDefinedConnThread : public TVXThread {
  Q_OBJECT

 public:
  using RegionPtr = std::shared_ptr<tavrixcore::CloudRegion>;

  UpdateDefinedConnThread(QObject* parent, RegionPtr region, const QString& conn_uuid, const QString& conn_name,
                          tavrixcore::ConnConfPtr conn_conf_to_create,
                          const std::optional<QString>& tree_path = std::nullopt, bool can_write = true,
                          const QString& success_msg = {}, const QString& error_msg = {});

  RegionPtr region;
  QString conn_uuid;
  QString conn_name;
  tavrixcore::ConnConfPtr conn_conf_to_create;
  std::optional<QString> tree_path;
  bool can_write = true;

 protected:
  void _run() override;
};

// Reads one stored defined connection for editing; conn stays null when the provider has none.
class GetEditableDefinedConnThread : public TVXThread {
  Q_OBJECT

 public:
  using RegionPtr = std::shared_ptr<tavrixcore::CloudRegion>;

  GetEditableDefinedConnThread(QObject* parent, RegionPtr region, const QString& conn_uuid,
                               const QString& success_msg = {}, const QString& error_msg = {});

  RegionPtr region;
  QString conn_uuid;
  std::shared_ptr<tavrixcore::DefinedConnection> conn;

 protected:
  void _run() override;
};

// Deletes a stored defined connection.
class DeleteDefinedConnThread : public TVXThread {
  Q_OBJECT

 public:
  using RegionPtr = std::shared_ptr<tavrixcore::CloudRegion>;

  DeleteDefinedConnThread(QObject* parent, RegionPtr region, const QString& conn_uuid, const QString& success_msg = {},
                          const QString& error_msg = {});

  RegionPtr region;
  QString conn_uuid;

 protected:
  void _run() override;
};
