#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

#include "foundation/tvx_thread.h"
#include "tavrixcore/cloud_def/cloud_instance_config.h"
#include "tavrixcore/cloud_def/cloud_instance_type_def.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/cloud_def/cloud_region.h"
#include "tavrixcore/cloud_def/instance_template.h"

// Launches a worker container on a Kubernetes service region or on the local container engine; node stays
// null until the launch answered. A launch that answers success without a worker is a failure.
class LaunchTvxContainerThread : public TVXThread {
  Q_OBJECT

 public:
  static inline const QString NO_WORKER_DETAILS = QStringLiteral("The launch answered without a Cloud Worker.");

  LaunchTvxContainerThread(QObject* parent, std::shared_ptr<tavrixcore::CloudRegion> region,
                           std::shared_ptr<tavrixcore::CloudInstanceConfig> instance_config,
                           tavrixcore::CloudInstanceTypeDef instance_type_def,
                           const std::optional<QString>& startup_script = {}, const QString& success_msg = {},
                           const QString& error_msg = {});

  std::shared_ptr<tavrixcore::CloudRegion> region;
  std::shared_ptr<tavrixcore::CloudInstanceConfig> instance_config;
  tavrixcore::CloudInstanceTypeDef instance_type_def;
  std::shared_ptr<tavrixcore::CloudNode> node;
  std::optional<QString> startup_script;
  // The launch settings as passed to the launch (set by the run).
  QVariantMap additional_params;

 protected:
  void _run() override;
};

// What a local-container launch needs to know first: whether the region already holds its one worker and,
// when it does not, the pulled worker images. A failed image listing is the job's failure; a failed worker
// listing counts as no worker.
class GetLocalContainerLaunchOptionsThread : public TVXThread {
  Q_OBJECT

 public:
  GetLocalContainerLaunchOptionsThread(QObject* parent, std::shared_ptr<tavrixcore::CloudRegion> region,
                                       const QString& success_msg = {}, const QString& error_msg = {});

  std::shared_ptr<tavrixcore::CloudRegion> region;
  // Workers running the region's container; stopped and terminated ones and launches that never ran do not
  // count.
  int worker_count = 0;
  // Stopped (or stopping) workers: they hold the container without running it.
  int stopped_worker_count = 0;
  // Listed only when no worker holds the region.
  QList<tavrixcore::InstanceTemplate> instance_templates;
  // Says that the launch starts a simulated worker, and why; set with the templates.
  QString workers_note;

 protected:
  void _run() override;
};
