#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "foundation/tvx_thread.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/steps/ordered_map.h"
#include "tavrixcore/wsm/worksheet_manager.h"

// Has the Cloud Workers of one or more worksheets write code from their steps (a workflow, a notebook, a
// library), one request per worksheet and engine, and gathers the paths of the files written.
class ExportCodeThread : public TVXThread {
  Q_OBJECT

 public:
  ExportCodeThread(QObject* parent, QList<tavrixcore::WorksheetManagerPtr> wsm_list, QStringList engine_list,
                   QStringList template_list, const QString& export_name,
                   std::optional<QString> dag_flow = std::nullopt,
                   std::optional<double> schedule_start_date_ts = std::nullopt,
                   std::optional<QString> schedule_interval = std::nullopt,
                   std::shared_ptr<tavrixcore::K8sRegion> workflow_deployment_region = {},
                   std::optional<QString> workflow_deployment_service_key = std::nullopt,
                   bool view_exported_code_after_complete = true, bool save_cloud_credentials = false,
                   const QString& success_msg = {}, const QString& error_msg = {});

  // The image named when the main worksheet's worker has no instance template.
  static QString default_worker_image();

  bool has_airflow_export() const { return dag_flow.has_value(); }

  QList<tavrixcore::WorksheetManagerPtr> wsm_list;  // the last one is the main worksheet
  QStringList engine_list;
  QStringList template_list;
  QString export_name;
  std::optional<QString> dag_flow;
  std::optional<double> schedule_start_date_ts;
  std::optional<QString> schedule_interval;
  std::shared_ptr<tavrixcore::K8sRegion> workflow_deployment_region;
  std::optional<QString> workflow_deployment_service_key;
  bool view_exported_code_after_complete = true;
  bool save_cloud_credentials = false;

  // Whether an earlier export of the same name is replaced; when not, every worker is asked before its first
  // write, and the job stops at the first worker that holds one, listing its files in existing_file_list (nothing
  // written there).
  bool replace_existing = false;
  QStringList existing_file_list;

  QStringList result_file_list;
  bool has_success = false;
  QString errors;
  // What the workers said of the code beside its paths (the modules it needs, the exact decimal columns it
  // computes in floats), once each; the success message ends with them.
  QStringList notes;
  bool generated_code_on_multiple_nodes = false;
  // The first worksheet whose worker process was found gone, with that finding.
  tavrixcore::WorksheetManagerPtr lost_process_wsm;
  tavrixcore::OPResult lost_process;

 protected:
  void _run() override;
  // Settings of the main worksheet's worker for the generated workflow; none without a main worksheet.
  std::optional<tavrixcore::OrderedMap> _get_instance_settings() const;
  void _run_for_wsm(const tavrixcore::WorksheetManagerPtr& wsm);

 private:
  QSet<QString> asked_nodes_;  // the workers this job has asked for an earlier export
};
