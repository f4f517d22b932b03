/*
 * Declares a TVXThread that is given a region at construction, runs one request in _run and keeps
 * the answer in public members for its owner to read.
 */
#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "foundation/tvx_thread.h"
#include "tavrixcore/api_k8s/k8s_console_client.h"
#include "tavrixcore/api_k8s/workflow_service.h"

namespace tavrixcore {
// A forward declaration is enough here, because a shared_ptr member does not need the complete
// type.
class K8sRegion;
}

// Lists the workflow services of one Kubernetes-hosted region.
class GetWorkflowServicesThread : public TVXThread {
  Q_OBJECT

 public:
  // Throws tavrixcore::InvalidInputError without a region. An empty error_msg takes DEFAULT_ERROR_MSG.
  GetWorkflowServicesThread(QObject* parent, std::shared_ptr<tavrixcore::K8sRegion> region,
                            const QString& success_msg = {}, const QString& error_msg = {});
  ~GetWorkflowServicesThread() override;

  std::shared_ptr<tavrixcore::K8sRegion> region;
  // Created in the constructor from region and used by _run.
  std::unique_ptr<tavrixcore::K8sConsoleClient> client;
  std::optional<QList<tavrixcore::WorkflowService>> workflow_services;

  inline static const QString DEFAULT_ERROR_MSG = QStringLiteral("Could not list the region's workflow services");

 protected:
  void _run() override;
};
