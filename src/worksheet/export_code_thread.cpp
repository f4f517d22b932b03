/*
 * Asks Cloud Workers to write code for a list of worksheets, one request per worksheet and engine,
 * and sums the answers up in a single result. _run walks the worksheets in order and _run_for_wsm
 * sends the requests. The two share result_file_list, notes, errors and has_success, from which
 * _run builds the closing message. Requests overwrite op_result along the way, so after a full
 * pass its final value is set at the end. An answer that reports existing files stops the job
 * early.
 */
#include "worksheet/export_code_thread.h"

#include <QSet>

#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/api_manager/generate_code_request.h"
#include "tavrixcore/api_manager/generate_code_response.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/ws/worksheet.h"

using namespace tavrixcore;

namespace {

// Checks the worksheet, its node and its connection in one place and throws when one is missing.
// Callers can therefore use the returned node, and _run_for_wsm the connection, without testing
// them again.
std::shared_ptr<CloudNode> node_of(const WorksheetManagerPtr& wsm) {
  if (!wsm) throw InvalidInputError(QStringLiteral("Code export needs a worksheet"));
  if (!wsm->node() || !wsm->webs_client())
    throw InvalidInputError(QStringLiteral("The worksheet %1 is not on a Cloud Worker").arg(wsm->tab_name()));
  return wsm->node();
}

// Generated code is deployed as a workflow of a Kubernetes-hosted service: other workers cannot take it.
std::shared_ptr<K8sRegion> k8s_region_of(const CloudNode& node) {
  auto region = std::dynamic_pointer_cast<K8sRegion>(node.region());
  if (!region || !region->k8s_config())
    throw NotSupportedError(
        QStringLiteral("Code export needs a Cloud Worker of a Kubernetes region; %1 is not one").arg(node.name()));
  return region;
}

}  // namespace

ExportCodeThread::ExportCodeThread(QObject* parent, QList<WorksheetManagerPtr> wsm_list_in, QStringList engine_list_in,
                                   QStringList template_list_in, const QString& export_name_in,
                                   std::optional<QString> dag_flow_in, std::optional<double> schedule_start_date_ts_in,
                                   std::optional<QString> schedule_interval_in,
                                   std::shared_ptr<K8sRegion> workflow_deployment_region_in,
                                   std::optional<QString> workflow_deployment_service_key_in,
                                   bool view_exported_code_after_complete_in, bool save_cloud_credentials_in,
                                   const QString& success_msg, const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg),
      wsm_list(std::move(wsm_list_in)),
      engine_list(std::move(engine_list_in)),
      template_list(std::move(template_list_in)),
      export_name(export_name_in),
      dag_flow(std::move(dag_flow_in)),
      schedule_start_date_ts(schedule_start_date_ts_in),
      schedule_interval(std::move(schedule_interval_in)),
      workflow_deployment_region(std::move(workflow_deployment_region_in)),
      workflow_deployment_service_key(std::move(workflow_deployment_service_key_in)),
      view_exported_code_after_complete(view_exported_code_after_complete_in),
      save_cloud_credentials(save_cloud_credentials_in) {
  set_writes_data(true);
}

QString ExportCodeThread::default_worker_image() {
  return QStringLiteral("registry.sim.local/%1:%2")
      .arg(CoreDef::WORKER_IMAGE_REPOSITORY, CoreDef::APP_VERSION_FOR_WORKERS);
}

// The settings come from the last worksheet in the list, whichever one is being exported. No value
// means there is nothing to send; _run_for_wsm then passes an empty map. A last worksheet that is
// not on a Cloud Worker makes node_of throw.
std::optional<OrderedMap> ExportCodeThread::_get_instance_settings() const {
  if (wsm_list.isEmpty() || !wsm_list.last()) return std::nullopt;
  const auto node = node_of(wsm_list.last());
  // Only a Kubernetes region's worker has settings for a workflow to start workers with.
  if (auto r = std::dynamic_pointer_cast<K8sRegion>(node->region()); !r || !r->k8s_config()) return std::nullopt;
  const auto region = k8s_region_of(*node);
  const auto config = node->instance_config();
  // The image named by the worker's own instance template comes first; the default is used when
  // there is no configuration, no template or an empty id.
  QString image = config && config->instance_template ? config->instance_template->instance_template_id : QString();
  if (image.isEmpty()) image = default_worker_image();
  const auto k8s = region->k8s_config();
  OrderedMap settings;
  settings.insert(QStringLiteral("host_url"), k8s->host_url());
  settings.insert(QStringLiteral("cloud_worker_size"), node->instance_type_def().instance_type);
  settings.insert(QStringLiteral("cloud_worker_image"), image);
  // The email and refresh_token keys are present either way. Their values stay null unless
  // save_cloud_credentials is set, so credentials enter the request only on that choice.
  settings.insert(QStringLiteral("email"), save_cloud_credentials ? QVariant(k8s->email()) : QVariant());
  const auto token = k8s->refresh_token();
  settings.insert(QStringLiteral("refresh_token"), save_cloud_credentials && token ? QVariant(*token) : QVariant());
  return settings;
}

// Exports one worksheet with the engines in turn. A refused engine adds to errors and the loop
// goes on, whereas an exception from the checks leaves the method and ends the whole job.
void ExportCodeThread::_run_for_wsm(const WorksheetManagerPtr& wsm) {
  const auto node = node_of(wsm);
  // Every kind of Cloud Worker writes the code; deploying it as a workflow needs a Kubernetes region's service.
  QString app_user_name;
  // The user name is known only for a Kubernetes region. For another region it stays empty, and
  // the else branch calls k8s_region_of just for its exception, when both a deployment region and
  // a service key were given.
  if (auto k8s = std::dynamic_pointer_cast<K8sRegion>(node->region()); k8s && k8s->k8s_config())
    app_user_name = k8s->username();
  else if (workflow_deployment_region && workflow_deployment_service_key)
    k8s_region_of(*node);
  const auto ws = wsm->ws();
  if (!ws) throw InvalidInputError(QStringLiteral("The worksheet %1 holds no data").arg(wsm->tab_name()));
  // Stays without a value when the worksheet has no such step, which keeps "no step" distinct from
  // an empty one in the request.
  std::optional<QJsonObject> export_data_step_dict;
  if (const auto step = ws->export_data_step()) export_data_step_dict = step->to_dict();
  std::optional<QJsonObject> build_model_step_dict;
  if (const auto step = ws->build_model_step()) build_model_step_dict = step->to_dict();
  // The columns of each step's result, which spare the worker a run of every step again.
  const std::optional<QList<QJsonObject>> step_columns = wsm->step_columns_json();
  for (const QString& engine : engine_list) {
    GenerateCodeRequest request(TVXEng_from_string(engine), template_list, wsm->get_code_friendly_ws_name(),
                                app_user_name, _get_instance_settings().value_or(OrderedMap()), export_name,
                                export_data_step_dict, build_model_step_dict, dag_flow, schedule_start_date_ts,
                                schedule_interval, save_cloud_credentials);
    request.step_columns = step_columns;
    // Each worker's first request of the job may find an earlier export there: the later ones write beside what
    // it wrote.
    const QString id = node->instance_id();
    // With replace_existing false and two worksheets on one worker with one engine, the first
    // request sends false and the second true. Without the set, the second could stop on files the
    // first had just written.
    request.replace_existing = replace_existing || asked_nodes_.contains(id);
    const auto code = wsm->api_manager().ask(request, wsm->webs_client());
    // Returns before the worker is added to asked_nodes_, so a worker that reported a conflict
    // does not count as written to. The filled existing_file_list is the signal on which _run
    // stops.
    if (code->existing_file_paths && !code->existing_file_paths->isEmpty()) {
      existing_file_list = *code->existing_file_paths;
      op_result = code->op_result;
      return;
    }
    asked_nodes_.insert(id);
    op_result = wsm->api_manager().explain_failure(code->op_result, wsm->webs_client());
    // Keeps the first lost process only; later losses leave the worksheet and its result as they
    // are.
    if (!lost_process_wsm && APIManager::is_worker_process_gone(op_result)) {
      lost_process_wsm = wsm;
      lost_process = op_result;
    }
    if (op_result.success) {
      const QStringList paths = code->generated_file_paths;
      result_file_list << paths;
      // The worker's lines after the first say what the code needs and computes otherwise than the sheet.
      const QString note = op_result.msg.section(QLatin1Char('\n'), 1).trimmed();
      if (!note.isEmpty() && !notes.contains(note)) notes << note;
      logger().debug(QStringLiteral("Response : ") + paths.join(QStringLiteral(", ")));
      has_success = true;
    } else {
      // Ends each failure with a newline, because _run later takes the first line of this text as
      // its message.
      errors += op_result.msgs_text() + QLatin1Char('\n');
    }
  }
}

void ExportCodeThread::_run() {
  QString first_node_instance_id;
  for (const WorksheetManagerPtr& wsm : wsm_list) {
    // Interruption is looked at between worksheets, so the requests of a worksheet already begun
    // are finished first. The summary is skipped then, and op_result stays as the last request
    // left it.
    if (interruption_requested()) return;
    _run_for_wsm(wsm);
    // Replaces the worker's answer with an error that lists the files in its details. Worksheets
    // further down the list are not asked.
    if (!existing_file_list.isEmpty()) {
      op_result =
          OPResult({.error = true,
                    .msg = QStringLiteral("The code export %1 already exists on the Cloud Worker").arg(export_name),
                    .details = existing_file_list.join(QLatin1Char('\n'))});
      return;
    }
    // The node was checked by node_of during the export above. The first id is remembered and
    // compared with the later ones: ids A, A, B set the flag at the third worksheet.
    const QString id = wsm->node()->instance_id();
    if (first_node_instance_id.isEmpty())
      first_node_instance_id = id;
    else if (first_node_instance_id != id)
      generated_code_on_multiple_nodes = true;
  }
  // Drops repeated paths but keeps the order of first appearance: a, b, a becomes a, b. The set
  // answers the lookup and the list holds the order, which a QSet does not keep.
  QStringList distinct;
  QSet<QString> seen;
  for (const QString& path : result_file_list)
    if (!seen.contains(path)) {
      seen.insert(path);
      distinct << path;
    }
  QString location;
  // Each path is a copy, so shortening the home folder to "~" changes the displayed text and
  // leaves result_file_list with full paths. Only the first occurrence in a path is replaced.
  for (QString path : distinct) {
    const qsizetype at = path.indexOf(CoreDef::NODE_HOME_PATH);
    if (at >= 0) path.replace(at, CoreDef::NODE_HOME_PATH.size(), QStringLiteral("~"));
    location += path + QLatin1Char('\n');
  }
  // An empty worksheet or engine list also ends here, with errors empty, and gets the general
  // message. One successful request is enough to avoid this branch; the failures then travel in
  // the details of a successful result.
  if (!has_success) {
    // The worker's first line names the cause (the step without a form, the engine refused).
    const QString first = errors.trimmed().section(QLatin1Char('\n'), 0, 0);
    op_result = OPResult(
        {.error = true, .msg = first.isEmpty() ? QStringLiteral("Could not export code.") : first, .details = errors});
  } else if (!errors.isEmpty())
    op_result = OPResult({.success = true,
                          .msg = QStringLiteral("Code location Cloud Worker:\nSome parts of code export failed, please "
                                                "view in logs\n") +
                                 location + QLatin1Char('\n'),
                          .details = errors});
  else
    op_result = OPResult({.success = true, .msg = QStringLiteral("Code location in Cloud Worker:\n") + location});
  // Comes after the result is chosen, so the notes follow the location text for both full and
  // partial success.
  if (has_success && !notes.isEmpty()) op_result.msg += QLatin1Char('\n') + notes.join(QLatin1Char('\n'));
}

// Compiled here, after the core metatype declarations this class relies on.
#include "moc_export_code_thread.cpp"
