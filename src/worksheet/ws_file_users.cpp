/*
 * Keeps a shared JSON list of which application has which worksheet file open in which tab, so
 * that one application can find out about the others. Opening and closing a tab both go through
 * one rewrite of the list, which also drops the records of ended applications. Queries read the
 * list without changing it and test for living applications themselves. Paths are brought to one
 * form on writing and on asking, since they are compared as text.
 */
#include "worksheet/ws_file_users.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <functional>

#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/util/app_instance.h"
#include "tavrixcore/util/safe_write.h"

using tavrixcore::AppInstance;

namespace {

QString registry_path() { return tavrixcore::CorePaths::config_home() + QStringLiteral("/open_worksheets.json"); }

// Resolves symbolic links, so two routes to one file compare equal. A file that does not exist has
// no canonical path and falls back to its cleaned absolute one.
QString same_form(const QString& path) {
  const QFileInfo fi(path);
  const QString canonical = fi.canonicalFilePath();
  return canonical.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : canonical;
}

// A missing, unreadable or malformed list reads as empty.
QJsonArray read_records() {
  QFile f(registry_path());
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("open")).toArray();
}

// Rewrites the records under the lock: the living ones that `keep` keeps, then `add` when set.
void update(const std::function<bool(const QJsonObject&)>& keep, const QJsonObject& add = {}) {
  QLockFile lock(registry_path() + QStringLiteral(".lock"));
  lock.setStaleLockTime(10000);
  const bool locked = lock.tryLock(3000);
  QJsonArray kept;
  for (const QJsonValue& v : read_records()) {
    const QJsonObject o = v.toObject();
    if (AppInstance::alive(o.value(QStringLiteral("app")).toString()) && keep(o)) kept << o;
  }
  if (!add.isEmpty()) kept << add;
  // A record that cannot be written only keeps another application from hearing of this one.
  (void)tavrixcore::SafeWrite::try_write_file(
      registry_path(), QJsonDocument(QJsonObject{{QStringLiteral("open"), kept}}).toJson(QJsonDocument::Compact), 0600);
  if (locked) lock.unlock();
}

}  // namespace

void WsFileUsers::note_open(const QString& path, const QString& app, const QString& tab) {
  // Dropping the tab's old record first keeps one record per tab, even when it now shows another
  // file.
  update([&](const QJsonObject& o) { return o.value(QStringLiteral("tab")).toString() != tab; },
         QJsonObject{
             {QStringLiteral("path"), same_form(path)}, {QStringLiteral("app"), app}, {QStringLiteral("tab"), tab}});
}

void WsFileUsers::note_closed(const QString& tab) {
  update([&](const QJsonObject& o) { return o.value(QStringLiteral("tab")).toString() != tab; });
}

QStringList WsFileUsers::other_apps_with(const QString& path, const QString& self) {
  const QString wanted = same_form(path);
  QStringList out;
  for (const QJsonValue& v : read_records()) {
    const QJsonObject o = v.toObject();
    const QString app = o.value(QStringLiteral("app")).toString();
    // An application with the file open in two tabs is listed once.
    if (o.value(QStringLiteral("path")).toString() == wanted && app != self && !out.contains(app) &&
        AppInstance::alive(app))
      out << app;
  }
  return out;
}
