#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "foundation/tvx_thread.h"
#include "tavrixcore/api_k8s/experiment_service.h"
#include "tavrixcore/api_k8s/k8s_console_client.h"

namespace tavrixcore {
class K8sRegion;
}

// Lists the experiment tracking services of one Kubernetes-hosted region.
class GetExperimentServicesThread : public TVXThread {
  Q_OBJECT

 public:
  // Throws tavrixcore::InvalidInputError without a region. An empty error_msg takes DEFAULT_ERROR_MSG.
  GetExperimentServicesThread(QObject* parent, std::shared_ptr<tavrixcore::K8sRegion> region,
                              const QString& success_msg = {}, const QString& error_msg = {});
  ~GetExperimentServicesThread() override;

  std::shared_ptr<tavrixcore::K8sRegion> region;
  std::unique_ptr<tavrixcore::K8sConsoleClient> client;
  // None until the listing has answered.
  std::optional<QList<tavrixcore::ExperimentService>> experiment_services;

  inline static const QString DEFAULT_ERROR_MSG = QStringLiteral("Could not list the region's experiment services");

 protected:
  void _run() override;
};
