/*
 * Maps a defined connection to the page that can show it. The class of the connection is tested
 * first, and its configuration is looked at only when no class matched. Checks that can fail run
 * before the page is created, so an error leaves no half-built panel behind. The two helpers serve
 * the error text and the region requirement of service connections.
 */
#include "explorer/exp2_conn_mgr_factory.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "explorer/exp2_local_file_conn_mgr.h"
#include "explorer/exp2_models_conn_mgr.h"
#include "explorer/exp2_relational_conn_mgr.h"
#include "explorer/exp2_s3_conn_mgr.h"
#include "explorer/exp2_web_page_conn_mgr.h"
#include "explorer/exp2_wn_file_conn_mgr.h"
#include "tavrixcore/api_base/s3_conn_conf.h"
#include "tavrixcore/cloud_def/experiment_connection.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/cloud_def/local_file_connection.h"
#include "tavrixcore/cloud_def/models_connection.h"
#include "tavrixcore/cloud_def/node_file_connection.h"
#include "tavrixcore/cloud_def/workflows_connection.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/core_def/tvx_conn.h"

using namespace tavrixcore;

namespace {

// The connection's class without its namespace ("DefinedConnection").
QString class_name(const DefinedConnection& conn) {
  // conn is a reference to a polymorphic class, so typeid gives the class of the actual object,
  // not the declared one.
  const char* mangled = typeid(conn).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  // If demangling fails, the raw name is used, so the error message still names something.
  QString name = QString::fromUtf8(status == 0 && demangled ? demangled : mangled);
  // The demangled buffer is allocated with malloc and was copied into name above; free accepts
  // null after a failure.
  std::free(demangled);
  // "tavrixcore::DefinedConnection" has its last colon at 11, so the text from 12 on is kept.
  // Without a colon lastIndexOf gives -1 and the whole name stays.
  return name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
}

std::shared_ptr<K8sRegion> k8s_region_of(const DefinedConnection& conn) {
  auto region = std::dynamic_pointer_cast<K8sRegion>(conn.region);
  // The cast also gives null for a connection without a region, which the message reports as
  // "None".
  if (!region) {
    throw InvalidInputError(QStringLiteral("The service connection \"%1\" needs a Kubernetes-hosted region, not: %2")
                                .arg(conn.name, conn.region ? conn.region->to_string() : QStringLiteral("None")));
  }
  return region;
}

}  // namespace

std::unique_ptr<Exp2ConnMgr> Exp2ConnMgrFactory::create(const std::shared_ptr<DefinedConnection>& conn, QWidget* parent,
                                                        const Explore2Task& explore2_task,
                                                        const std::shared_ptr<CloudNode>& node) {
  if (!conn) throw InvalidInputError(QStringLiteral("Exp2ConnMgr needs a connection, none was given"));
  const DefinedConnection* c = conn.get();
  if (dynamic_cast<const ModelsConnection*>(c)) {
    return Exp2ConnMgr::create<Exp2ModelsConnMgr>(conn, explore2_task, parent);
  }
  if (dynamic_cast<const WorkflowsConnection*>(c)) {
    // Resolved before the page is created, so a wrong region throws with nothing built.
    auto region = k8s_region_of(*c);
    return Exp2ConnMgr::create<Exp2WebPageConnMgr>(conn, conn->url, explore2_task, parent, nullptr, region,
                                                   ExternalServiceType::AIRFLOW);
  }
  if (dynamic_cast<const ExperimentConnection*>(c)) {
    auto region = k8s_region_of(*c);
    return Exp2ConnMgr::create<Exp2WebPageConnMgr>(conn, conn->url, explore2_task, parent, nullptr, region,
                                                   ExternalServiceType::MLFLOW);
  }
  if (dynamic_cast<const LocalFileConnection*>(c)) {
    return Exp2ConnMgr::create<Exp2LocalFileConnMgr>(conn, explore2_task, parent);
  }
  if (dynamic_cast<const NodeFileConnection*>(c)) {
    return Exp2ConnMgr::create<Exp2WnFileConnMgr>(conn, explore2_task, parent, node);
  }
  // The kinds above are recognized by class and may lack a configuration; everything below
  // dereferences it.
  if (!conn->conn_conf) {
    throw NotSupportedError(QStringLiteral("Exp2ConnMgr for connection class: %1 without a configuration is not "
                                           "supported (connection \"%2\")")
                                .arg(class_name(*c), conn->name));
  }
  // Tested by configuration class, ahead of the conn_type check, so an S3 configuration never
  // reaches the relational test.
  if (std::dynamic_pointer_cast<S3ConnConf>(conn->conn_conf)) {
    return Exp2ConnMgr::create<Exp2S3ConnMgr>(conn, explore2_task, parent, node);
  }
  if (is_relational(conn->conn_conf->conn_type)) {
    return Exp2ConnMgr::create<Exp2RelationalConnMgr>(conn, explore2_task, parent, node);
  }
  throw NotSupportedError(QStringLiteral("Exp2ConnMgr for type: ") + to_string(conn->conn_conf->conn_type) +
                          QStringLiteral(" is not supported"));
}
