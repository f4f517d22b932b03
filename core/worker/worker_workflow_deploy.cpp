// DeployWorkflowRequest sent to the worker itself. The application sends the folders of Kubernetes service
// workers with its own sign-in (APIManager); a worker that reaches its service directly (its node credential in
// .tavrix/service_node.json) sends the folder as its owner, where the service accepts that credential. Any
// other worker answers NOT_SUPPORTED.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include "tavrixcore/api_manager/deploy_workflow_request.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/sim/service_http.h"
#include "worker_session.h"
#include "workflow_deploy_rules.h"

using namespace tavrixcore;

namespace tavrixworker {

namespace {

// What the service wrote into the home of a worker it runs; empty fields on other workers.
struct ServiceNodeAccess {
  QString host_url, instance_id, node_service_token, owner;
  bool valid() const { return !host_url.isEmpty() && !instance_id.isEmpty() && !node_service_token.isEmpty(); }

  static ServiceNodeAccess read(const QString& home) {
    ServiceNodeAccess a;
    QFile f(QDir(home).filePath(QStringLiteral(".tavrix/service_node.json")));
    if (!f.open(QIODevice::ReadOnly)) return a;
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    a.host_url = o.value(QStringLiteral("host_url")).toString();
    a.instance_id = o.value(QStringLiteral("instance_id")).toString();
    a.node_service_token = o.value(QStringLiteral("node_service_token")).toString();
    a.owner = o.value(QStringLiteral("owner")).toString();
    if (!a.node_service_token.isEmpty()) log_manager_glbl().add_redaction(a.node_service_token);
    return a;
  }
};

OPResult send_staged(const ServiceNodeAccess& access, const DeployWorkflowRequest& r, const QString& stage) {
  QJsonArray files;
  QDirIterator it(stage, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  const QDir root(stage);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return OPResult::fail(QStringLiteral("Could not read %1").arg(path));
    files.append(QJsonObject{{"path", root.relativeFilePath(path)},
                             {"content_base64", QString::fromLatin1(f.readAll().toBase64())}});
  }
  ServiceRequest req;
  req.method = "POST";
  req.url = ServiceHttp::api_url(access.host_url,
                                 QStringLiteral("/api/workflow_services/%1/deploy")
                                     .arg(QString::fromUtf8(QUrl::toPercentEncoding(r.workflow_service_key))));
  req.bearer = access.node_service_token.toUtf8();
  req.headers.append({QByteArrayLiteral("X-Tavrix-Node"), access.instance_id.toUtf8()});
  req.body = QJsonDocument(QJsonObject{{"destination", r.destination_dir_path}, {"files", files}})
                 .toJson(QJsonDocument::Compact);
  req.timeout_ms = 120000;
  // A worker never starts a service of its own.
  const ServiceAnswer a = ServiceHttp::send_once(req);
  if (!a.ok()) return a.to_op_result(QStringLiteral("Deploying workflow %1").arg(r.destination_dir_path));
  return OPResult::ok(QStringLiteral("Deployed %1 files to %2")
                          .arg(a.json.value(QStringLiteral("files")).toInt(int(files.size())))
                          .arg(r.destination_dir_path));
}

}  // namespace

void WorkerSession::deploy_workflow(const Asked<DeployWorkflowRequest>& req) {
  const DeployWorkflowRequest r = DeployWorkflowRequest::from_json(req.body);
  const ServiceNodeAccess access = ServiceNodeAccess::read(home_);
  if (!access.valid())
    return reply(req.id, OPResult::fail(WorkflowDeployRules::NEEDS_K8S_WORKER, {}, OPResultErrorCode::NOT_SUPPORTED));
  // Without its owner's name the worker checks the form; the service checks the owner.
  const QString own = access.owner.isEmpty() ? r.destination_dir_path.section(QLatin1Char('/'), 0, 0) : access.owner;
  const OPResult dest = WorkflowDeployRules::check_destination(r.destination_dir_path, own);
  if (!dest.success) return reply(req.id, dest);
  QString err;
  const QString folder = map_path(r.files_dir_path, &err);
  if (folder.isEmpty()) return reply(req.id, OPResult::fail(err, r.files_dir_path, OPResultErrorCode::INVALID_INPUT));
  const auto id = req.id;
  // The upload runs off the message loop, so that state requests are answered meanwhile.
  spawn([this, access, r, folder, id] {
    try {
      QTemporaryDir stage(CorePaths::temp_folder() + QStringLiteral("/deploy-XXXXXX"));
      QStringList skipped;
      OPResult res = WorkflowDeployRules::stage_regular_files(folder, stage.path(), &skipped);
      if (res.success) res = send_staged(access, r, stage.path());
      if (res.success && !skipped.isEmpty()) {
        const QString note = QStringLiteral("Skipped what is not a regular file inside the folder: %1")
                                 .arg(skipped.join(QStringLiteral(", ")));
        log_manager_glbl().get_logger().warning(note);
        res.msgs.append(note);
      }
      reply(id, worker_view(res));
    } catch (...) {
      reply(id, OPResult({.exc_info = true}));
    }
  });
}

}  // namespace tavrixworker
