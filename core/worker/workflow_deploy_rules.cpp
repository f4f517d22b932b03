#include "workflow_deploy_rules.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using namespace tavrixcore;

namespace tavrixworker {

OPResult WorkflowDeployRules::check_destination(const QString& destination, const QString& own_user) {
  auto refuse = [&](const QString& why) {
    return OPResult::fail(QStringLiteral("Workflow destination \"%1\" is not valid: %2").arg(destination, why), {},
                          OPResultErrorCode::INVALID_INPUT);
  };
  if (own_user.isEmpty()) return refuse(QStringLiteral("the Cloud Worker does not know its user"));
  const QStringList parts = destination.split(QLatin1Char('/'));
  if (parts.size() != 2) return refuse(QStringLiteral("it must be \"%1/<workflow key>\"").arg(own_user));
  if (parts.at(0) != own_user) return refuse(QStringLiteral("it must lie in the folder \"%1\"").arg(own_user));
  static const QRegularExpression key_re(QStringLiteral("^[A-Za-z0-9_.-]+$"));
  const QString& key = parts.at(1);
  if (!key_re.match(key).hasMatch() || key == QLatin1String(".") || key == QLatin1String(".."))
    return refuse(QStringLiteral("the workflow key may hold only letters, digits, \"_\", \".\" and \"-\""));
  return OPResult::ok();
}

OPResult WorkflowDeployRules::stage_regular_files(const QString& folder, const QString& stage, QStringList* skipped) {
  const QFileInfo top(folder);
  if (top.isSymLink() || !top.isDir())
    return OPResult::fail(QStringLiteral("%1 is not a folder").arg(folder), {}, OPResultErrorCode::INVALID_INPUT);
  const QDir root(top.absoluteFilePath());
  // Folders are walked one level at a time so that a link to a folder is listed but never followed.
  QStringList pending{root.path()};
  int copied = 0;
  while (!pending.isEmpty()) {
    const QString dir = pending.takeFirst();
    QDirIterator entries(dir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
    while (entries.hasNext()) {
      const QFileInfo fi(entries.next());
      const QString rel = root.relativeFilePath(fi.filePath());
      if (fi.isSymLink() || (!fi.isDir() && !fi.isFile())) {
        if (skipped) skipped->append(rel);
        continue;
      }
      if (fi.isDir()) {
        pending.append(fi.filePath());
        continue;
      }
      const QString dest = QDir(stage).filePath(rel);
      if (!QDir().mkpath(QFileInfo(dest).absolutePath()) || !QFile::copy(fi.filePath(), dest))
        return OPResult::fail(QStringLiteral("Could not copy %1 for the deployment").arg(rel));
      ++copied;
    }
  }
  if (copied == 0)
    return OPResult::fail(QStringLiteral("%1 holds no files to deploy").arg(folder), {},
                          OPResultErrorCode::INVALID_INPUT);
  return OPResult::ok();
}

}  // namespace tavrixworker
