/*
 * Keeps one small JSON record on disk for each running write, so that a later start can clear up
 * after a killed process. An Entry writes the record when constructed and deletes it when
 * destroyed; only a process that ends in between leaves one behind. sweep() reads the leftovers,
 * asks AppInstance whether the recorded process is alive, and lets is_temp_of() decide whether the
 * named file may be deleted.
 */
#include "tavrixcore/util/write_journal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUuid>

#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/util/app_instance.h"

namespace tavrixcore {

QString WriteJournal::folder() { return CorePaths::config_home() + QStringLiteral("/writes"); }

WriteJournal::Entry::Entry(const QString& tmp, const QString& target) {
  const QString dir = folder();
  if (!QFileInfo::exists(dir) && !CorePaths::make_private_dir(dir)) return;
  const QString path =
      dir + QStringLiteral("/%1.%2.json").arg(AppInstance::id(), QUuid::createUuid().toString(QUuid::Id128));
  QFile f(path);
  // Absolute paths keep the record valid for a sweep run from another working directory.
  const QByteArray bytes = QJsonDocument(QJsonObject{{"app", AppInstance::id()},
                                                     {"tmp", QFileInfo(tmp).absoluteFilePath()},
                                                     {"target", QFileInfo(target).absoluteFilePath()}})
                               .toJson(QJsonDocument::Compact);
  // A partly written record is deleted at once, and record_ stays empty so the destructor has
  // nothing to remove.
  if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly) || f.write(bytes) != bytes.size() || !f.flush()) {
    f.close();
    QFile::remove(path);
    return;
  }
  record_ = path;
}

WriteJournal::Entry::~Entry() {
  if (!record_.isEmpty()) QFile::remove(record_);
}

bool WriteJournal::is_temp_of(const QString& tmp, const QString& target) {
  const QFileInfo t(tmp), f(target);
  // The folders are compared as cleaned text, without resolving links.
  if (f.fileName().isEmpty() || QDir::cleanPath(t.absolutePath()) != QDir::cleanPath(f.absolutePath())) return false;
  // Never destroyed: a write may run while the process's statics are being torn down.
  static const auto* tail = new QRegularExpression(QStringLiteral("^\\.[0-9a-f]{32}\\.tmp$"));
  const QString name = t.fileName();
  // For target "a.csv" the head is ".a.csv"; what follows it must match the tail in full.
  const QString head = QLatin1Char('.') + f.fileName();
  return name.startsWith(head) && tail->match(name.mid(head.size())).hasMatch();
}

QStringList WriteJournal::sweep() {
  QStringList removed;
  QDir dir(folder());
  if (!dir.exists()) return removed;
  for (const QFileInfo& rec : dir.entryInfoList({QStringLiteral("*.json")}, QDir::Files | QDir::Hidden)) {
    QFile f(rec.absoluteFilePath());
    if (!f.open(QIODevice::ReadOnly)) continue;
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    f.close();
    if (AppInstance::alive(o.value("app").toString())) continue;
    const QString tmp = o.value("tmp").toString();
    const QFileInfo t(tmp);
    // Only a plain file of the writers' own form: a link or anything else at that name stays.
    if (is_temp_of(tmp, o.value("target").toString()) && t.isFile() && !t.isSymLink() && QFile::remove(tmp))
      removed << tmp;
    // The record of an ended process goes even when its temporary was already gone or did not
    // qualify.
    QFile::remove(rec.absoluteFilePath());
  }
  return removed;
}

}  // namespace tavrixcore
