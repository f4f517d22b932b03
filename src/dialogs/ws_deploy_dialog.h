#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QToolButton>
#include <functional>
#include <memory>
#include <optional>

#include "forms/deploy_forms.h"
#include "foundation/thread_manager.h"
#include "tavrixcore/api_k8s/workflow_service.h"
#include "tavrixcore/core_def/tvx_eng.h"
#include "widgets/tvx_dialog.h"

class GetWorkflowServicesThread;

namespace tavrixcore {
class K8sRegion;
class WorksheetManager;
}  // namespace tavrixcore

// How a worksheet's steps are exported: a scheduled workflow (with schedule, Kubernetes region and workflow service),
// a notebook or a code library, with the data engine and two options. It only collects choices; after exec() the
// worksheet tab reads them and starts the export. The one background job is the workflow-service search of the chosen
// region; only the answer for the region still chosen is taken.
class WSDeployDialog : public TVXDialog {
  Q_OBJECT

 public:
  inline static const QString AIRFLOW = QStringLiteral("AIRFLOW");
  inline static const QString JUPYTER = QStringLiteral("JUPYTER");
  inline static const QString PYTHON_LIB = QStringLiteral("PYTHON_LIB");
  inline static const QString SELECT_INTERVAL = QStringLiteral("Please select interval");
  inline static const QString CUSTOM_INTERVAL = QStringLiteral("@custom");
  inline static const QStringList SCHEDULE_INTERVALS = {
      QStringLiteral("@once"),    QStringLiteral("@hourly"), QStringLiteral("@daily"), QStringLiteral("@weekly"),
      QStringLiteral("@monthly"), QStringLiteral("@yearly"), CUSTOM_INTERVAL};
  inline static const QString SELECTED_MODEL_BTN_STYLE =
      QStringLiteral("border-width: 2px; border-style: solid; border-color: rgb(102, 153, 255);");
  inline static const QString SELECT_REGION = QStringLiteral("Please select a cloud region");
  inline static const QString LOADING = QStringLiteral("Loading..");
  inline static const QString NO_SERVICE = QStringLiteral("No workflow service found");
  inline static const QString NO_SERVICE_MSG = QStringLiteral(
      "There is no workflow service defined or you do not have the necessary permissions to use any.\nPlease contact "
      "your system administrator for assistance.");
  inline static const QString CUSTOM_EXAMPLE = QStringLiteral("0 2 * * THU");
  inline static const QString CUSTOM_QUESTION = QStringLiteral(
      "You can define a custom schedule interval using cron expressions.\n\nE.g. for a schedule like:\nAt 2 AM, every "
      "Thursday\nyou can type the cron expression\n0 2 * * THU\n\nWould you like to open a web page that can help you "
      "create your custom cron schedule expression?");
  // Topic of the cron help page among the application's documentation pages.
  inline static const QString CRON_HELP_TOPIC = QStringLiteral("cron");

  // The Kubernetes regions offered; empty: the core's region list. Replaceable for tests.
  using RegionLister = std::function<QList<std::shared_ptr<tavrixcore::K8sRegion>>()>;
  inline static RegionLister list_k8s_regions;
  // Builds the search job of a region; empty: GetWorkflowServicesThread. Replaceable for tests.
  using SearchFactory =
      std::function<GetWorkflowServicesThread*(QObject* parent, std::shared_ptr<tavrixcore::K8sRegion> region)>;
  inline static SearchFactory make_workflow_services_thread;

  WSDeployDialog(QWidget* parent, std::shared_ptr<tavrixcore::WorksheetManager> wsm, const QString& deployment_name,
                 tavrixcore::TVXEng default_engine = tavrixcore::TVXEng::PANDAS);

  // The chosen option, and the code library with a workflow.
  QStringList get_selected_template_list() const;
  bool advanced_options_on() const;
  // A preset's value; else the typed text as it stands, none for the placeholder or an empty text.
  std::optional<QString> get_selected_schedule_interval() const;
  // Seconds since 1970-01-01 UTC of the shown start, which is UTC; none without a date-time.
  std::optional<double> get_selected_schedule_start_date_ts() const;
  std::shared_ptr<tavrixcore::K8sRegion> selected_region() const;
  std::optional<QString> selected_workflow_service_key() const;
  // Auto is handed over as Pandas.
  tavrixcore::TVXEng selected_data_engine() const;
  // A workflow's interval must be a preset or pass the cron test; otherwise an error box and the dialog stays.
  void accept() override;

  Ui_WorksheetDeployForm ui;
  std::shared_ptr<tavrixcore::WorksheetManager> wsm;
  QString deployment_name;
  tavrixcore::TVXEng data_engine = tavrixcore::TVXEng::PANDAS;
  ThreadManager thread_manager;
  bool is_initial_workflow_service_search = true;
  QString current_deployment_option;

 private:
  friend struct WSDeployDialogTestAccess;

  void _event_handlers();
  void _help_button_event_handlers();
  void _create_ui();
  // Throws NotSupportedError "Unknown option <value>" for a value that is none of the three options.
  void _on_deploy_option_select(const QString& deploy_option);
  void _on_advanced_button();
  void _show_or_hide_workflow_params(bool visible);
  void _initialize_scheduling();
  void _initialize_schedule_interval_combo();
  void _initialize_region_combo();
  void _on_schedule_interval_combo_started_editing();
  void _schedule_interval_changed();
  void _on_region_combo_changed();
  void _start_get_workflow_services_thread(std::shared_ptr<tavrixcore::K8sRegion> region);
  void _get_workflow_services_thread_finished(GetWorkflowServicesThread* thread);
  void _populate_workflow_services_combo(const QList<tavrixcore::WorkflowService>& workflow_services);
  void _on_help_button(QToolButton* btn_clicked);
  void _open_cron_help_page();

  // The search whose answer is awaited; an answer of any other search is dropped.
  QPointer<GetWorkflowServicesThread> _pending_search;
};
