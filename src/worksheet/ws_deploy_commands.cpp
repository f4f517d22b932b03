// Deploy: the code export on the worksheet's Cloud Worker, the dependency flow of a workflow over the
// worksheets it joins, the exported files shown in Jupyter tabs, and the hand-over to a workflow service.
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSet>

#include "foundation/app_state.h"
#include "foundation/msg_box.h"
#include "foundation/notifier.h"
#include "foundation/signal_registry.h"
#include "shell/tab.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/util/os_helper.h"
#include "tavrixcore/util/python_module_name_validator.h"
#include "tavrixcore/ws/worksheet.h"
#include "worksheet/export_code_thread.h"
#include "worksheet/export_data_thread.h"
#include "worksheet/ext_svc_tab_request.h"
#include "worksheet/ws_deploy_commands.h"
#include "worksheet/ws_feature_host.h"
#include "worksheet/ws_tab_dialogs.h"

using namespace tavrixcore;

namespace {

// The template name that turns an export into a workflow export; it is looked for in the template
// list of the user's choice.
const QString AIRFLOW = QStringLiteral("AIRFLOW");
// The trailing slash is part of the prefix, so what remains of a worker path after removing it is
// relative to the home folder.
const QString NODE_HOME = QStringLiteral("/home/ubuntu/");
// A second stop for the recursion of _generate_dag_flow(), beside its check of the join path:
// calls numbered 0 to 500 pass, number 501 throws.
constexpr int MAX_DAG_DEPTH = 500;

// Gives an empty identifier for a null manager or one without a worksheet, so callers can compare
// identifiers without null checks.
QString ws_uuid_of(const WorksheetManagerPtr& wsm) {
  auto ws = wsm ? wsm->ws() : nullptr;
  return ws ? ws->ws_uuid() : QString();
}

}  // namespace

WSDeployCommands::WSDeployCommands(WSFeatureHost& host) : _host(host) {}

WSDeployCommands::~WSDeployCommands() = default;

// Each check ends the command before the dialog opens. A worksheet without a Cloud Worker is
// offered a move instead; the command then starts over on the replacing tab, reached through the
// host handed to the callback and not through this object.
void WSDeployCommands::on_ws_deploy() {
  if (!_host.ws_ready_check()) return;
  if (!CloudWorkerServices::get().verify_wn_is_active()) return;
  const auto offer_upload = [this] {
    _host.offer_move_to_worker([](WSFeatureHost& h) { h.deploy_commands().on_ws_deploy(); });
  };
  if (!_host.node()) {
    offer_upload();
    return;
  }
  // Without an engine on the worker the dialog starts from AUTO.
  const TVXEng default_engine = _host.node_eng_conf() ? _host.node_eng_conf()->eng_type : TVXEng::AUTO;
  const std::optional<DeployChoice> choice = WSDeployment::get().deploy(
      _host.dialog_parent(), _host.wsm(), _host.wsm()->get_code_friendly_ws_name(), default_engine);
  if (!choice) return;
  // The tab may have been closed or moved while the dialog was open.
  if (_host.is_closed()) return;
  _export_code(*choice);
}

// Entered from the dialog, again when the user agrees to replace an earlier export, and on a
// rebuilt tab after a lost process. The worker is therefore checked here once more, and a
// workflow's dependencies are worked out anew from the worksheets open at that moment.
void WSDeployCommands::_export_code(const DeployChoice& choice, bool replace_existing) {
  const auto offer_upload = [this] {
    _host.offer_move_to_worker([](WSFeatureHost& h) { h.deploy_commands().on_ws_deploy(); });
  };
  const QString export_name = PythonModuleNameValidator::get_clean_module_name(choice.deployment_name);
  if (!_host.node()) {
    offer_upload();
    return;
  }
  // An export without the workflow template covers this worksheet alone; the branch below is what
  // widens the list and sets a flow.
  QList<WorksheetManagerPtr> wsm_list{_host.wsm()};
  std::optional<QString> dag_flow;
  if (choice.template_list.contains(AIRFLOW)) {
    if (!choice.workflow_service_key) {
      if (_host.alerts())
        _host.alerts()->error(QStringLiteral("You have not selected a workflow service"), {},
                              QStringLiteral("No Workflow Service"), std::nullopt, false, true);
      return;
    }
    // Dependencies are searched among open worksheets, so a joined worksheet whose tab is closed
    // is left out of the flow.
    const QList<WorksheetManagerPtr> open_worksheets = Tab::session_state().get_active_wsm_list();
    QString flow;
    // A join loop arrives here as an exception; it is logged, shown, and ends the export before a
    // job exists.
    try {
      flow = _generate_dag_flow(open_worksheets, ws_uuid_of(_host.wsm()));
    } catch (const std::exception& e) {
      const QString msg = QString::fromUtf8(e.what());
      Tab::logger().error(msg);
      if (_host.alerts()) _host.alerts()->error(msg);
      return;
    }
    Tab::logger().debug(QStringLiteral("Generated dependency graph with uuids: ") + flow);
    // Joins refer to worksheets by identifier, so the readable names go in only after the graph is
    // complete.
    auto [list, final_flow] = _get_final_dag_flow_details(open_worksheets, flow);
    Tab::logger().debug(QStringLiteral("Final dependency graph: ") + final_flow);
    // The worksheet running the command is open in this tab: it is always among them.
    if (!list.isEmpty()) wsm_list = list;
    dag_flow = final_flow;
  }
  auto* job =
      new ExportCodeThread(_host.dialog_parent(), wsm_list, {choice.data_engine}, choice.template_list, export_name,
                           dag_flow, choice.schedule_start_date_ts, choice.schedule_interval, choice.region,
                           choice.workflow_service_key, choice.view_exported_code, choice.save_cloud_credentials,
                           QStringLiteral("Code export completed."), QStringLiteral("Could not export code."));
  // Must be set before start_ws_job() hands the job over.
  job->replace_existing = replace_existing;
  // The guarded pointer covers commands destroyed before the job ends. The choice is captured by
  // value because the reference may belong to a caller that has returned by then.
  _host.start_ws_job(job, [self = QPointer<WSDeployCommands>(this), choice](TVXThread* t) {
    if (self) self->_on_export_code_finished(static_cast<ExportCodeThread*>(t), choice);
  });
}

// Walks the joins depth first and writes what a worksheet needs to the left of it. D joining B and
// C, which both join A, gives "[A >> B, A >> C] >> D". The path is passed by value, so each branch
// has its own copy: A on two branches is no loop, and only worksheets above on the same branch
// count for that check.
QString WSDeployCommands::_generate_dag_flow(const QList<WorksheetManagerPtr>& wsm_list, const QString& ws_uuid,
                                             bool parent, int iter_count, QStringList path) {
  if (iter_count > MAX_DAG_DEPTH) throw Error(INFINITE_LOOP_MSG);
  WorksheetManagerPtr found;
  for (const auto& m : wsm_list)
    if (ws_uuid_of(m) == ws_uuid) {
      found = m;
      break;
    }
  if (!found) return {};
  auto ws = found->ws();
  // Below the top, a worksheet without an export step is skipped together with all that lies
  // upstream of it. The empty result tells the caller to leave the branch out.
  if (!parent && !ws->export_data_step()) return {};
  // A worksheet met again on its own join path would be expanded without end.
  if (path.contains(ws_uuid)) throw Error(INFINITE_LOOP_MSG);
  path << ws_uuid;
  QString upstream;
  for (const Step& step : ws->step_list()) {
    if (step.step_type != StepType::JOIN || !step.step_params.contains(StepParam::RIGHT_WS_UUID)) continue;
    const QString child = _generate_dag_flow(wsm_list, step.step_params.value(StepParam::RIGHT_WS_UUID).toString(),
                                             false, iter_count + 1, path);
    if (child.isEmpty()) continue;
    upstream = upstream.isEmpty() ? child : upstream + QStringLiteral(", ") + child;
  }
  // The comma test also brackets a single upstream that has a list inside it: "[A, B] >> C"
  // feeding D becomes "[[A, B] >> C] >> D".
  if (upstream.contains(u',')) upstream = QStringLiteral("[") + upstream + QStringLiteral("]");
  return upstream.isEmpty() ? ws_uuid : upstream + QStringLiteral(" >> ") + ws_uuid;
}

std::pair<QList<WorksheetManagerPtr>, QString> WSDeployCommands::_get_final_dag_flow_details(
    const QList<WorksheetManagerPtr>& active_wsm_list, const QString& dag_flow_with_uuids) {
  QString ids = dag_flow_with_uuids;
  // Reduces the flow to a plain list of identifiers: "[A, B] >> C" becomes "A,B,C".
  ids.remove(u'[').remove(u']').replace(QStringLiteral(">>"), QStringLiteral(",")).remove(u' ');
  QString flow = dag_flow_with_uuids;
  QList<WorksheetManagerPtr> list;
  for (QString id : ids.split(u',')) {
    id = id.trimmed();
    if (id.isEmpty()) continue;
    for (const auto& m : active_wsm_list) {
      if (ws_uuid_of(m) != id) continue;
      // Swaps all occurrences of the identifier at once. The containment test covers an identifier
      // that comes up again in the flow, so its manager is exported once.
      flow.replace(id, m->get_code_friendly_ws_name());
      if (!list.contains(m)) list << m;
    }
  }
  return {list, flow};
}

// The cases are tried in order: files already there, a lost worker process, then plain success or
// failure. The first returns whatever the reply, and a Yes starts a second export. The second
// returns only when a rebuild has taken over, so other failures fall through to the notification.
void WSDeployCommands::_on_export_code_finished(ExportCodeThread* export_code_thread, const DeployChoice& choice) {
  if (!export_code_thread->existing_file_list.isEmpty()) {
    // An earlier export of this name: replaced only when the user says so, as Export Data asks for a file.
    QString folder = QFileInfo(export_code_thread->existing_file_list.first()).path();
    // The slash in the test keeps out a sibling folder whose name merely begins with the home
    // path; the part before that slash is what the tilde replaces.
    if (folder.startsWith(CoreDef::NODE_HOME_PATH + u'/')) folder.replace(0, CoreDef::NODE_HOME_PATH.size(), u'~');
    // With no box to ask in, the reply has no value and the existing export stays.
    const auto reply =
        _host.alerts() ? _host.alerts()->question(
                             QStringLiteral("The code export %1 already exists in %2 on the Cloud Worker. Replace it?")
                                 .arg(export_code_thread->export_name, folder),
                             export_code_thread->existing_file_list.join(u'\n'), {}, {},
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                       : std::nullopt;
    if (reply == QMessageBox::Yes) _export_code(choice, true);
    return;
  }
  // The process must be that of this tab's worksheet. A workflow export can cover several
  // worksheets, and rebuilding this one would not bring back the process of another.
  if (!export_code_thread->success() && export_code_thread->lost_process_wsm == _host.wsm() &&
      _host.rebuild_after_lost_process(
          export_code_thread->lost_process,
          [choice](WSFeatureHost& rebuilt) { rebuilt.deploy_commands()._export_code(choice); },
          QStringLiteral("The code export starts there once the worksheet is back."), false))
    return;
  if (export_code_thread->success()) {
    _display_exported_code(export_code_thread);
    const auto& region = export_code_thread->workflow_deployment_region;
    const auto& service_key = export_code_thread->workflow_deployment_service_key;
    // A workflow is handed to its service only with a region, a service key and at least one
    // result file, whose folder is taken as the workflow's folder. Any other success is notified
    // like an ordinary export.
    if (export_code_thread->has_airflow_export() && region && service_key &&
        !export_code_thread->result_file_list.isEmpty()) {
      _start_workflow_deployment(region, *service_key, export_code_thread->export_name,
                                 QFileInfo(export_code_thread->result_file_list.first()).path());
      // The deployment reports itself; what the code computes otherwise than the sheet is said here.
      if (!export_code_thread->notes.isEmpty())
        Tab::notifier().show_status_bar(export_code_thread->notes.join(QLatin1Char(' ')));
    } else {
      NotifyOptions options;
      options.force_popup = true;
      Tab::notifier().notify_thread_result(export_code_thread, options);
    }
  } else {
    NotifyOptions options;
    options.force_popup = true;
    Tab::notifier().notify_thread_result(export_code_thread, options);
  }
  // Said in addition to the notification of success or failure above.
  if (export_code_thread->generated_code_on_multiple_nodes && _host.alerts()) _host.alerts()->error(MULTIPLE_NODES_MSG);
}

void WSDeployCommands::_display_exported_code(ExportCodeThread* export_code_thread) {
  if (!export_code_thread->view_exported_code_after_complete) return;
  const QStringList& files = export_code_thread->result_file_list;
  // The files and the notebook address are named in a box: the page may not open (no browser on this machine).
  if (_host.alerts() && !files.isEmpty()) {
    const auto node = _host.wsm() ? _host.wsm()->node() : nullptr;
    QStringList lines;
    for (const QString& f : files) {
      lines << QStringLiteral("File on the Cloud Worker: ") + f;
      if (f.endsWith(QLatin1String(".ipynb")) && node)
        lines << QStringLiteral("Notebook on %1: /%2")
                     .arg(node->name(), _notebook_url_suffix(f, true, node->is_local_container(), QDir::homePath(),
                                                             OSHelper::is_windows()));
    }
    _host.alerts()->information(lines.join(u'\n'), QString(), QStringLiteral("Exported Code"));
  }
  QSet<QString> opened_folders;
  // Runs from the last file back, so each folder gets one page, opened on its last listed file.
  for (qsizetype i = files.size() - 1; i >= 0; --i) {
    const QString& path = files[i];
    const QString folder = QFileInfo(path).path();
    if (opened_folders.contains(folder)) continue;
    opened_folders.insert(folder);
    // Files of this folder, not of a sibling folder whose name merely begins the same way.
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    // Files in subfolders count too. A file on its own opens in the simple view, one among several
    // in the lab view.
    qsizetype count = 0;
    for (const QString& f : files)
      if (f.startsWith(prefix)) ++count;
    _on_open_node_file_with_notebook(path, count <= 1);
  }
}

// Turns "/home/ubuntu/exports/a.ipynb" in simple mode into "doc/tree/exports/a.ipynb". For a local
// container the user's own home folder is stripped as well, and on Windows backslashes become
// slashes.
QString WSDeployCommands::_notebook_url_suffix(QString path, bool use_simple_mode, bool local_container,
                                               const QString& local_home, bool windows) {
  if (path.startsWith(NODE_HOME)) path = path.mid(NODE_HOME.size());
  if (local_container) {
    if (!local_home.isEmpty() && path.startsWith(local_home)) path = path.mid(local_home.size());
    if (windows) path.replace(u'\\', u'/');
  }
  return (use_simple_mode ? QStringLiteral("doc") : QStringLiteral("lab")) + QStringLiteral("/tree/") + path;
}

// Opens nothing when the worksheet has no worker or the application has no signal hub.
void WSDeployCommands::_on_open_node_file_with_notebook(const QString& path, bool use_simple_mode) {
  const auto node = _host.wsm()->node();
  if (!node) return;
  const QString suffix =
      _notebook_url_suffix(path, use_simple_mode, node->is_local_container(), QDir::homePath(), OSHelper::is_windows());
  if (auto* hub = _host.signal_hub())
    on_open_ext_svc_web_page(*hub, QStringLiteral("jupyter_lab"), node->name() + QStringLiteral(" notebook"), nullptr,
                             node, std::nullopt, suffix, QStringLiteral("jupyter notebook on ") + node->name());
}

// The caller passes the export name as the workflow key.
void WSDeployCommands::_start_workflow_deployment(const std::shared_ptr<K8sRegion>& region,
                                                  const QString& workflow_service_key, const QString& workflow_key,
                                                  const QString& workflow_files_dir_path) {
  WSDeployment::get().deploy_workflow_files(_host.page(), region, workflow_service_key, workflow_key,
                                            workflow_files_dir_path, _host.wsm()->node());
}
