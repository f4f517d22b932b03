#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "foundation/exp2_tree.h"
#include "foundation/tvx_thread.h"

class Exp2ConnMgr;
namespace tavrixcore {
class CloudRegion;
class DefinedConnection;
class DefinedConnectionProvider;
}  // namespace tavrixcore

// Where the explorer's jobs get a region's defined-connection provider: the core library's factory, or the
// getter a test put in its place. Safe from any thread.
class Exp2DefinedConnProviderSource {
 public:
  using ProviderPtr = std::shared_ptr<tavrixcore::DefinedConnectionProvider>;
  using RegionPtr = std::shared_ptr<tavrixcore::CloudRegion>;
  using Getter = std::function<ProviderPtr(const RegionPtr& region)>;

  Exp2DefinedConnProviderSource() = delete;

  static ProviderPtr get_defined_conn_provider(const RegionPtr& region);
  // An empty getter restores the core library's factory.
  static void set_getter(Getter getter);
};

// Ends a removed page's worker connection. The page's Qt teardown has already run on the user-interface thread;
// a failure escapes to the base, which records error_msg.
class DeleteConnMgrThread : public TVXThread {
  Q_OBJECT

 public:
  DeleteConnMgrThread(QObject* parent, std::shared_ptr<Exp2ConnMgr> conn_mgr, const QString& success_msg = {},
                      const QString& error_msg = {});

  std::shared_ptr<Exp2ConnMgr> conn_mgr;

 protected:
  void _run() override;
};

// Reads the defined connections of one region for one branch kind of the connection tree. Data connections are
// kept only when writable if can_write is set; worker-file connections only when they name no worker or an
// allowed one if allowed_node_instance_ids holds any. Other kinds than the five listed ones read nothing.
class GetDefinedConnListThread : public TVXThread {
  Q_OBJECT

 public:
  using DefinedConnectionPtr = std::shared_ptr<tavrixcore::DefinedConnection>;

  inline static const QString ERROR_PREFIX = QStringLiteral("Couldn't get defined connections for region : ");

  GetDefinedConnListThread(QObject* parent, std::shared_ptr<tavrixcore::CloudRegion> region, Exp2Tree exp2_tree_type,
                           bool can_write = false, std::optional<QStringList> allowed_node_instance_ids = std::nullopt,
                           const QString& success_msg = {}, const QString& error_msg = {});

  std::shared_ptr<tavrixcore::CloudRegion> region;
  Exp2Tree exp2_tree_type;
  bool can_write = false;
  std::optional<QStringList> allowed_node_instance_ids;
  QList<DefinedConnectionPtr> conn_list;

 protected:
  void _run() override;
};
