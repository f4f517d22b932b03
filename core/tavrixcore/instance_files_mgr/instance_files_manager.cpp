#include "tavrixcore/instance_files_mgr/instance_files_manager.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/sim/sim_env.h"
#include "tavrixcore/util/safe_write.h"

namespace tavrixcore {

namespace {

void write_private(const QString& path, const QByteArray& bytes, QFileDevice::Permissions perms) {
  // Created for the owner only, so that no one else reads it while it is written.
  SafeWrite::File f(path);
  f.open(0600);
  f.write(bytes);
  f.commit(0600);
  QFile::setPermissions(path, perms);
}

// A shell word that stays one argument whatever the text holds.
QString single_quoted(const QString& text) {
  QString q = text;
  q.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
  return QLatin1Char('\'') + q + QLatin1Char('\'');
}

}  // namespace

QString InstanceFilesManager::instance_dir(const QString& uuid) {
  static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_.-]{1,128}$"));
  if (!safe.match(uuid).hasMatch() || uuid.startsWith(QLatin1Char('.')))
    throw InvalidInputError(QStringLiteral("Invalid Cloud Worker id %1").arg(uuid));
  const QString dir = CorePaths::config_home() + QStringLiteral("/instances/") + uuid;
  if (!CorePaths::make_private_dir(dir)) throw Error(QStringLiteral("Could not create the folder %1").arg(dir));
  return dir;
}

void InstanceFilesManager::save_certificates(const QString& uuid, const QString& srv_root_ca_pem,
                                             const QString& app_user_pem, const QString& key_pair_full_path) {
  const QString dir = instance_dir(uuid);
  const auto perms = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
  write_private(dir + QStringLiteral("/srv_rootCA.pem"), srv_root_ca_pem.toUtf8(), perms);
  write_private(dir + QStringLiteral("/app_user.pem"), app_user_pem.toUtf8(), perms);
  if (!key_pair_full_path.isEmpty()) {
    QFile key(key_pair_full_path);
    if (!key.open(QIODevice::ReadOnly)) throw Error(QStringLiteral("Could not read %1").arg(key_pair_full_path));
    write_private(dir + QStringLiteral("/key_pair.pem"), key.readAll(), perms);
  }
}

QString InstanceFilesManager::save_ssh_connection_file(const QString& uuid, const QString& dns,
                                                       bool is_local_container) {
  QString home;
  QDirIterator it(SimEnv::root(), {QStringLiteral("node.json")}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (SimEnv::read_json(path).value("uuid").toString() == uuid)
      home = QFileInfo(path).absolutePath() + QStringLiteral("/home");
  }
  if (home.isEmpty() || !QFileInfo(home).isDir())
    throw Error(
        QStringLiteral("The Cloud Worker %1 has no home folder on this machine").arg(dns.isEmpty() ? uuid : dns));
  const QString script = instance_dir(uuid) + QStringLiteral("/connect.sh");
  const QString text =
      QStringLiteral(
          "#!/bin/sh\n# Opens a shell in the home folder of %1 Cloud Worker %2 (simulated on this machine).\n"
          "cd %3 || exit 1\nexec \"${SHELL:-/bin/sh}\"\n")
          .arg(is_local_container ? QStringLiteral("local-container") : QStringLiteral("AWS"))
          .arg(QString(dns).remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.:-]"))))
          .arg(single_quoted(home));
  write_private(script, text.toUtf8(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  return script;
}

}  // namespace tavrixcore
