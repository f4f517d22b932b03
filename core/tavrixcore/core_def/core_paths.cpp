/*
 * Works out the home and configuration folders once and derives the other paths from them. Each
 * getter goes through resolved(), whose first call reads TAVRIX_HOME and creates the private
 * folders; later calls only join names. Most getters just return a path, while keys_dir() and
 * engine_spill_dir() also touch the disk on each call.
 */
#include "tavrixcore/core_def/core_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace tavrixcore {

namespace {

struct Resolved {
  QString home;
  QString config_home;
};

const Resolved& resolved() {
  // Concurrent first callers wait until this initialiser has finished. It must not call a getter
  // such as temp_folder(), since that would enter resolved() again during its own initialisation,
  // which is undefined behaviour.
  static const Resolved r = [] {
    Resolved out;
    out.home = CorePaths::resolve_home(qEnvironmentVariable("TAVRIX_HOME"));
    out.config_home = QDir(out.home).filePath(QStringLiteral(".tavrix"));
    // Needs its own call before the sub-folders: make_private_dir() restricts only the last folder
    // of a path.
    CorePaths::make_private_dir(out.config_home);
    // Temporary data and the log may hold user data and secrets: the owner's only.
    CorePaths::make_private_dir(QDir(out.config_home).filePath(QStringLiteral("temp")));
    CorePaths::make_private_dir(QDir(out.config_home).filePath(QStringLiteral("logs")));
    return out;
  }();
  return r;
}

QString under_config(const QString& rel) { return QDir(resolved().config_home).filePath(rel); }

}  // namespace

QString CorePaths::resolve_home(const QString& tavrix_home_env) {
  const QString trimmed = tavrix_home_env.trimmed();
  if (trimmed.isEmpty()) return QDir::cleanPath(QDir::homePath());
  // A relative value is fixed against the current folder: "data/../x" started in /srv gives
  // "/srv/x".
  return QDir::cleanPath(QDir(trimmed).absolutePath());
}

bool CorePaths::make_private_dir(const QString& path) {
  if (!QDir().mkpath(path)) return false;
  // Also tightens a folder that already existed, as mkpath() succeeds for it. The execute bit lets
  // the owner enter the folder.
  return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QString CorePaths::home() { return resolved().home; }
QString CorePaths::config_home() { return resolved().config_home; }
QString CorePaths::working_dir() { return QDir(resolved().home).filePath(QStringLiteral("tavrix")); }
QString CorePaths::temp_folder() { return under_config(QStringLiteral("temp")); }
QString CorePaths::autosave_path() { return under_config(QStringLiteral("autosave")); }
QString CorePaths::logs_dir() { return under_config(QStringLiteral("logs")); }
QString CorePaths::log_path() { return under_config(QStringLiteral("logs/tavrix.log")); }
QString CorePaths::docs_dir() { return under_config(QStringLiteral("docs")); }
QString CorePaths::python_dir() { return under_config(QStringLiteral("python")); }
QString CorePaths::sim_root() { return under_config(QStringLiteral("sim")); }

QString CorePaths::keys_dir() {
  const QString path = under_config(QStringLiteral("keys"));
  make_private_dir(path);
  return path;
}

QString CorePaths::engine_spill_dir() {
  make_private_dir(under_config(QStringLiteral("engine_spill")));
  // The process id keeps concurrent processes apart; this last folder is only named here, not
  // created.
  return under_config(QStringLiteral("engine_spill/%1").arg(QCoreApplication::applicationPid()));
}

}  // namespace tavrixcore
