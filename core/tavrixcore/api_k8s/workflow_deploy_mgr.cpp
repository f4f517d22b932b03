/*
 * Uploads a local folder as a single JSON request. deploy_flow settles the user name, checks the
 * destination against it, walks the folder and posts what it gathered, with all file contents held
 * in memory until then. An entry that cannot be sent becomes a warning, while an unreadable file
 * or too large a total ends the call before anything is posted.
 */
#include "tavrixcore/api_k8s/workflow_deploy_mgr.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include "tavrixcore/api_k8s/k8s_console_client.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/sim/service_http.h"
#include "tavrixcore/sim/service_rules.h"

namespace tavrixcore {

namespace {
constexpr qint64 MAX_DEPLOY_BYTES = 48LL * 1024 * 1024;
}

WorkflowDeployMgr::WorkflowDeployMgr(K8sConsoleClient& client) : client_(client) {}

QString WorkflowDeployMgr::check_destination(const QString& destination, const QString& user_name) {
  return ServiceRules::check_deploy_destination(destination, user_name);
}

OPResult WorkflowDeployMgr::deploy_flow(const QString& workflow_service_key, const QString& destination_dir_path,
                                        const QString& files_dir_path) {
  QString user = client_.k8s_token_manager().username().value_or(client_.region()->username());
  // With no name from the token manager or the region, the service itself is asked, because the
  // destination check below needs one.
  if (user.isEmpty()) {
    const ServiceAnswer a = client_.call("GET", QStringLiteral("/api/cluster"));
    if (!a.ok()) return a.to_op_result(QStringLiteral("Deploying the workflow"));
    user = a.json.value("username").toString();
  }
  const QString bad = check_destination(destination_dir_path, user);
  if (!bad.isEmpty())
    return OPResult::fail(QStringLiteral("Cannot deploy to \"%1\": %2").arg(destination_dir_path, bad), {},
                          OPResultErrorCode::INVALID_INPUT);
  const QFileInfo root(files_dir_path);
  if (!root.isDir())
    return OPResult::fail(QStringLiteral("The folder %1 does not exist").arg(files_dir_path), {},
                          OPResultErrorCode::NOT_FOUND);
  // The folder given may itself be a link; walking its resolved path keeps the relative names
  // below one real root.
  const QString root_real = root.canonicalFilePath();
  QStringList warnings;
  QJsonArray files;
  qint64 total = 0;
  // QDir::System also lists broken links and special files, so they are named in a warning instead
  // of vanishing silently. Linked folders are not entered.
  QDirIterator it(root_real, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QFileInfo fi(path);
    const QString rel = QDir(root_real).relativeFilePath(path);
    // This test must come first: isDir and isFile follow links, so a linked folder would be passed
    // over without a warning and a linked file sent with its target's content.
    if (fi.isSymLink()) {
      warnings << QStringLiteral("Skipped the symbolic link %1").arg(rel);
      continue;
    }
    if (fi.isDir()) continue;
    if (!fi.isFile()) {
      warnings << QStringLiteral("Skipped %1: not a regular file").arg(rel);
      continue;
    }
    if (!ServiceRules::check_relative_file(rel).isEmpty()) {
      warnings << QStringLiteral("Skipped %1: the name holds characters a workflow service does not accept").arg(rel);
      continue;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
      return OPResult::fail(QStringLiteral("Could not read %1: %2").arg(path, f.errorString()));
    // The limit counts raw bytes and is tested before the file is read. Base64 adds a third, so 48
    // MB of files make about 64 MB of request.
    total += f.size();
    if (total > MAX_DEPLOY_BYTES)
      return OPResult::fail(QStringLiteral("The folder %1 holds more than 48 MB").arg(files_dir_path), {},
                            OPResultErrorCode::INVALID_INPUT);
    files.append(QJsonObject{{"path", rel}, {"content_base64", QString::fromLatin1(f.readAll().toBase64())}});
  }
  const ServiceAnswer a = client_.call("POST",
                                       QStringLiteral("/api/workflow_services/%1/deploy")
                                           .arg(QString::fromLatin1(QUrl::toPercentEncoding(workflow_service_key))),
                                       QJsonObject{{"destination", destination_dir_path}, {"files", files}});
  if (!a.ok()) return a.to_op_result(QStringLiteral("Deploying the workflow to %1").arg(destination_dir_path));
  OPResult r = OPResult::ok(a.json.value("message").toString());
  for (const QString& w : warnings) r.add_msg(w);
  r.warning = !warnings.isEmpty();
  return r;
}

std::shared_ptr<WorkflowDeployMgr> WorkflowDeployMgrFactory::create_with_console_client(K8sConsoleClient& client) {
  return std::make_shared<WorkflowDeployMgr>(client);
}

}  // namespace tavrixcore
