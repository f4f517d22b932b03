/*
 * Runs the explorer's slow connection work in background jobs: one releases a removed page's
 * worker client, the other reads a region's defined connections and filters them for one tree
 * branch. The reading job takes its provider from a process-wide source whose getter can be
 * replaced under a mutex. Results stay in the job's conn_list for whoever started it.
 */
#include "explorer/exp2_widget_mgr_jobs.h"

#include <QMutex>
#include <exception>

#include "explorer/exp2_conn_mgr.h"
#include "tavrixcore/cloud_def/cloud_region.h"
#include "tavrixcore/cloud_def/defined_connection.h"
#include "tavrixcore/cloud_def/defined_connection_provider.h"
#include "tavrixcore/cloud_def/defined_connection_provider_factory.h"
#include "tavrixcore/cloud_def/defined_connection_type.h"
#include "tavrixcore/core_conf/log_manager.h"

using tavrixcore::DefinedConnectionType;
using tavrixcore::OPResult;

namespace {

QMutex& getter_mutex() {
  static QMutex mutex;
  return mutex;
}

// Returns a reference to the shared getter itself, so callers must hold getter_mutex for as long
// as they use it.
Exp2DefinedConnProviderSource::Getter& getter() {
  static Exp2DefinedConnProviderSource::Getter g;
  return g;
}

}  // namespace

Exp2DefinedConnProviderSource::ProviderPtr Exp2DefinedConnProviderSource::get_defined_conn_provider(
    const RegionPtr& region) {
  // The getter is copied under the lock and called after it is released. A slow getter then blocks
  // nobody, and one that calls set_getter does not deadlock on the non-recursive mutex.
  Getter g;
  {
    QMutexLocker locker(&getter_mutex());
    g = getter();
  }
  if (g) return g(region);
  return tavrixcore::DefinedConnectionProviderFactory::get_defined_conn_provider(region);
}

void Exp2DefinedConnProviderSource::set_getter(Getter g) {
  QMutexLocker locker(&getter_mutex());
  getter() = std::move(g);
}

DeleteConnMgrThread::DeleteConnMgrThread(QObject* parent, std::shared_ptr<Exp2ConnMgr> conn_mgr_in,
                                         const QString& success_msg, const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg), conn_mgr(std::move(conn_mgr_in)) {}

// The job's shared pointer keeps the page object alive during the release, even if the coordinator
// has already let go of it.
void DeleteConnMgrThread::_run() { conn_mgr->release_worker_client(); }

GetDefinedConnListThread::GetDefinedConnListThread(QObject* parent, std::shared_ptr<tavrixcore::CloudRegion> region_in,
                                                   Exp2Tree exp2_tree_type_in, bool can_write_in,
                                                   std::optional<QStringList> allowed_node_instance_ids_in,
                                                   const QString& success_msg, const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg),
      region(std::move(region_in)),
      exp2_tree_type(exp2_tree_type_in),
      can_write(can_write_in),
      allowed_node_instance_ids(std::move(allowed_node_instance_ids_in)) {}

void GetDefinedConnListThread::_run() {
  // A null region is tolerated only in this message text; the provider source still receives it as
  // it is.
  const QString failed = ERROR_PREFIX + (region ? region->to_string() : QStringLiteral("None"));
  run_logging_failure(failed, [&] {
    const auto provider = Exp2DefinedConnProviderSource::get_defined_conn_provider(region);
    switch (exp2_tree_type) {
      case Exp2Tree::DATA_CONNECTION: {
        const auto read = provider->get_conn_list(DefinedConnectionType::DATA_CONNECTION);
        if (!can_write) {
          conn_list = read;
          break;
        }
        // Filtering goes into a local list and conn_list is assigned once at the end, so a failure
        // midway leaves no partial result.
        QList<DefinedConnectionPtr> kept;
        for (const auto& conn : read)
          if (conn->can_write) kept << conn;
        conn_list = kept;
        break;
      }
      case Exp2Tree::WN_FILE: {
        const auto read = provider->get_conn_list(DefinedConnectionType::WN_FILE);
        // An unset list and an empty one both mean no restriction. With only "i-1" allowed,
        // connections naming "i-1" or no worker stay, and one naming "i-2" is dropped.
        if (!allowed_node_instance_ids || allowed_node_instance_ids->isEmpty()) {
          conn_list = read;
          break;
        }
        QList<DefinedConnectionPtr> kept;
        for (const auto& conn : read)
          if (!conn->node_instance_id || allowed_node_instance_ids->contains(*conn->node_instance_id)) kept << conn;
        conn_list = kept;
        break;
      }
      case Exp2Tree::MODEL:
        conn_list = provider->get_conn_list(DefinedConnectionType::MODEL);
        break;
      case Exp2Tree::WORKFLOW:
        conn_list = provider->get_conn_list(DefinedConnectionType::WORKFLOW);
        break;
      case Exp2Tree::EXPERIMENT:
        conn_list = provider->get_conn_list(DefinedConnectionType::EXPERIMENT);
        break;
      default:
        break;
    }
  });
}
