/*
 * Keeps a region's connections as JSON entries in a file named from the region's hash key.
 * Creating, updating and deleting pass a small change function to edit_store, which locks, reads,
 * applies it, protects secrets and writes the whole file back. Reading goes through read_store,
 * and from_entry turns entries into objects. The local files connection and the file connections
 * of worker nodes are not in the file: they are made on request, and the nodes come from a source
 * that has to be installed first.
 */
#include "tavrixcore/cloud_def/local_store_connection_provider.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QRegularExpression>
#include <QUuid>
#include <chrono>
#include <mutex>

#include "tavrixcore/api_base/conn_conf.h"
#include "tavrixcore/api_base/conn_conf_factory.h"
#include "tavrixcore/cloud_def/local_file_connection.h"
#include "tavrixcore/cloud_def/node_file_connection.h"
#include "tavrixcore/core_conf/secret_store.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/util/safe_write.h"

namespace tavrixcore {

namespace {

// Applies to each of the two locks in turn, so a change can wait about 6 seconds before it reports
// BUSY.
constexpr int kLockTimeoutMs = 3000;

std::mutex& source_mutex() {
  static std::mutex m;
  return m;
}

LocalStoreConnectionProvider::NodeListSource& node_list_source() {
  static LocalStoreConnectionProvider::NodeListSource source;
  return source;
}

QString damaged(const QString& path) {
  return QStringLiteral("The stored connections file %1 cannot be read; it is left as it is").arg(path);
}

// user_error is set for INVALID_INPUT only; a missing connection is reported with NOT_FOUND and
// without it.
OPResult user_fail(const QString& msg, OPResultErrorCode code = OPResultErrorCode::INVALID_INPUT) {
  return OPResult(
      {.success = false, .msg = msg, .error_code = code, .user_error = code == OPResultErrorCode::INVALID_INPUT});
}

// conn_conf must not be null, which callers ensure by running check_input first. A missing tree
// path is written as JSON null, which from_entry reads back as no path.
QJsonObject make_entry(const QString& uuid, const QString& name, const ConnConfPtr& conn_conf,
                       const std::optional<QString>& tree_path, bool can_write) {
  return QJsonObject{{QStringLiteral("uuid"), uuid},
                     {QStringLiteral("name"), name},
                     {QStringLiteral("tree_path"), tree_path ? QJsonValue(*tree_path) : QJsonValue(QJsonValue::Null)},
                     {QStringLiteral("can_write"), can_write},
                     {QStringLiteral("conn_conf"), conn_conf->to_json()}};
}

}  // namespace

LocalStoreConnectionProvider::LocalStoreConnectionProvider(std::shared_ptr<CloudRegion> region)
    : DefinedConnectionProvider(std::move(region)) {}

QString LocalStoreConnectionProvider::store_path() const {
  const QString key = region()->hash_key();
  QString file = key;
  // The key "local" gives connections/local.json; characters outside the set, such as ":" or "/",
  // become "_" so that the key stays a single file name.
  file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
  return QDir(CoreDef::CONFIG_HOME()).filePath(QStringLiteral("connections/") + file + QStringLiteral(".json"));
}

void LocalStoreConnectionProvider::set_node_list_source(NodeListSource source) {
  std::lock_guard g(source_mutex());
  node_list_source() = std::move(source);
}

std::pair<QJsonArray, OPResult> LocalStoreConnectionProvider::read_store() const {
  const QString path = store_path();
  QFile f(path);
  // A missing file has its own code, because callers treat it as an empty store, while unreadable
  // content is an error to them.
  if (!f.exists()) return {QJsonArray(), OPResult::fail(QString(), {}, OPResultErrorCode::NOT_FOUND)};
  if (!f.open(QIODevice::ReadOnly)) return {QJsonArray(), OPResult::fail(damaged(path), f.errorString())};
  QJsonParseError err;
  const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
  if (err.error != QJsonParseError::NoError) return {QJsonArray(), OPResult::fail(damaged(path), err.errorString())};
  const QJsonValue list = doc.object().value(QStringLiteral("connections"));
  if (!doc.isObject() || !list.isArray())
    return {QJsonArray(), OPResult::fail(damaged(path), QStringLiteral("No list of connections"))};
  const QJsonArray entries = list.toArray();
  // One entry without a uuid rejects the whole file; were it skipped, the next change would write
  // the list back without it.
  for (const QJsonValue& e : entries)
    if (!e.isObject() || !e.toObject().value(QStringLiteral("uuid")).isString())
      return {QJsonArray(), OPResult::fail(damaged(path), QStringLiteral("An entry without a uuid"))};
  return {entries, OPResult::ok()};
}

OPResult LocalStoreConnectionProvider::edit_store(const std::function<OPResult(QJsonArray&)>& change) {
  const QString path = store_path();
  const QString dir = QFileInfo(path).path();
  if (!QDir().mkpath(dir)) return OPResult::fail(QStringLiteral("Could not create folder %1").arg(dir));
  // Owner-only access to the folder, set at every change and so also for a folder that already
  // existed.
  QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  // A file lock, so that two jobs (or two application windows) never lose each other's change; the mutex
  // orders this process's threads, which the lock file alone does not.
  static std::timed_mutex in_process;
  // The mutex is shared by the stores of all regions, so changes to different files also wait for
  // one another.
  std::unique_lock<std::timed_mutex> guard(in_process, std::chrono::milliseconds(kLockTimeoutMs));
  if (!guard.owns_lock())
    return OPResult::fail(QStringLiteral("The stored connections file %1 is busy; try again").arg(path), {},
                          OPResultErrorCode::BUSY);
  QLockFile lock(path + QStringLiteral(".lock"));
  if (!lock.tryLock(kLockTimeoutMs))
    return OPResult::fail(QStringLiteral("The stored connections file %1 is busy; try again").arg(path), {},
                          OPResultErrorCode::BUSY);
  // Read only after both locks are held, so that the change applies to the newest list. A missing
  // file goes on with an empty list, which is how the first connection gets stored; a damaged file
  // ends here and is not overwritten.
  auto [entries, read] = read_store();
  if (!read.success && read.error_code != OPResultErrorCode::NOT_FOUND) return read;
  OPResult r = change(entries);
  // A refused change, such as one for an unknown uuid, leaves the file untouched.
  if (!r.success) return r;
  // Secrets stored in clear by earlier versions are protected the first time the store is written again.
  for (qsizetype i = 0; i < entries.size(); ++i) {
    QJsonObject entry = entries.at(i).toObject();
    const QJsonObject conf = entry.value(QStringLiteral("conn_conf")).toObject();
    const QJsonObject protected_conf = SecretJsonListCodec::protect_fields(conf);
    if (protected_conf == conf) continue;
    entry.insert(QStringLiteral("conn_conf"), protected_conf);
    entries.replace(i, entry);
  }
  try {
    SafeWrite::File out(path);
    out.open(0600);
    out.write(QJsonDocument(QJsonObject{{QStringLiteral("connections"), entries}}).toJson());
    out.commit(0600);
  } catch (const Error& e) {
    // Only Error becomes a result here; other exceptions go on to create, update or delete_conn,
    // which catch them all.
    return OPResult::fail(e.message());
  }
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  return r;
}

std::shared_ptr<DefinedConnection> LocalStoreConnectionProvider::from_entry(const QJsonObject& e) const {
  auto c = std::make_shared<DefinedConnection>();
  c->uuid = e.value(QStringLiteral("uuid")).toString();
  c->name = e.value(QStringLiteral("name")).toString();
  const QJsonValue tp = e.value(QStringLiteral("tree_path"));
  // JSON null and a missing value both mean no path. The key is not stored but derived from path
  // and name at each load, and a missing can_write counts as true.
  if (tp.isString()) c->tree_path = tp.toString();
  c->key = DefinedConnection::make_key(c->tree_path, c->name);
  c->can_write = e.value(QStringLiteral("can_write")).toBool(true);
  c->region = region();
  c->conn_conf = ConnConfFactory::from_json(e.value(QStringLiteral("conn_conf")).toObject(),
                                            QStringLiteral("connection '%1'").arg(c->name));
  return c;
}

QList<std::shared_ptr<DefinedConnection>> LocalStoreConnectionProvider::get_conn_list(DefinedConnectionType type) {
  QList<std::shared_ptr<DefinedConnection>> out;
  if (type == DefinedConnectionType::WN_FILE) {
    if (region()->is_local()) return out;
    NodeListSource source;
    {
      std::lock_guard g(source_mutex());
      // Copied so that the source, which may be slow, runs without the mutex.
      source = node_list_source();
    }
    if (!source) return out;
    for (const auto& node : source(region()))
      if (node && node->is_active()) out << std::make_shared<NodeFileConnection>(node);
    return out;
  }
  // Models, workflows and experiments are not kept in this store, so those kinds give an empty
  // list.
  if (type != DefinedConnectionType::DATA_CONNECTION) return out;
  if (region()->is_local()) out << std::make_shared<LocalFileConnection>();
  const auto [entries, r] = read_store();
  // The local files connection is already in the list, so the local region returns it even before
  // anything was stored; a damaged store throws instead and gives no partial list.
  if (!r.success && r.error_code == OPResultErrorCode::NOT_FOUND) return out;
  if (!r.success) throw OperationError(r);
  try {
    // One entry whose settings throw fails the whole list rather than silently going missing from
    // it.
    for (const auto& e : entries) out << from_entry(e.toObject());
  } catch (...) {
    throw OperationError(OPResult({.msg = damaged(store_path()), .exc_info = true}));
  }
  return out;
}

std::pair<QString, OPResult> LocalStoreConnectionProvider::create(const QString& name, ConnConfPtr conn_conf,
                                                                  std::optional<QString> tree_path, bool can_write) {
  OPResult r = check_input(name, conn_conf, tree_path);
  if (!r.success) return {QString(), r};
  // Made before the change runs, so that it can be both stored and returned. Names are not
  // compared: two connections may share one and differ by uuid.
  const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
  try {
    r = edit_store([&](QJsonArray& entries) {
      entries.append(make_entry(uuid, name, conn_conf, tree_path, can_write));
      return OPResult::ok(QStringLiteral("Created connection %1").arg(name));
    });
  } catch (...) {
    r = OPResult({.msg = QStringLiteral("Could not store connection %1").arg(name), .exc_info = true});
  }
  return {r.success ? uuid : QString(), r};
}

OPResult LocalStoreConnectionProvider::update(const QString& conn_uuid, const QString& name, ConnConfPtr conn_conf,
                                              std::optional<QString> tree_path, bool can_write) {
  // This connection has no entry in the file, so testing for it first gives the real reason
  // instead of NOT_FOUND.
  if (conn_uuid == LocalFileConnection::UUID)
    return user_fail(QStringLiteral("The local files connection cannot be changed"));
  OPResult r = check_input(name, conn_conf, tree_path);
  if (!r.success) return r;
  try {
    return edit_store([&](QJsonArray& entries) {
      for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries.at(i).toObject().value(QStringLiteral("uuid")).toString() != conn_uuid) continue;
        // The whole entry is replaced at its position, so the uuid and the list order stay the
        // same.
        entries.replace(i, make_entry(conn_uuid, name, conn_conf, tree_path, can_write));
        return OPResult::ok(QStringLiteral("Updated connection %1").arg(name));
      }
      return user_fail(QStringLiteral("No stored connection %1").arg(conn_uuid), OPResultErrorCode::NOT_FOUND);
    });
  } catch (...) {
    return OPResult({.msg = QStringLiteral("Could not store connection %1").arg(name), .exc_info = true});
  }
}

std::pair<std::shared_ptr<DefinedConnection>, OPResult> LocalStoreConnectionProvider::get_conn(
    const QString& conn_uuid) {
  if (conn_uuid == LocalFileConnection::UUID && region()->is_local())
    return {std::make_shared<LocalFileConnection>(), OPResult::ok()};
  const auto [entries, r] = read_store();
  // A missing file passes with an empty list and ends in the NOT_FOUND answer at the bottom.
  if (!r.success && r.error_code != OPResultErrorCode::NOT_FOUND) return {nullptr, r};
  try {
    for (const auto& e : entries)
      if (e.toObject().value(QStringLiteral("uuid")).toString() == conn_uuid)
        return {from_entry(e.toObject()), OPResult::ok()};
  } catch (...) {
    return {nullptr, OPResult({.msg = damaged(store_path()), .exc_info = true})};
  }
  return {nullptr, user_fail(QStringLiteral("No stored connection %1").arg(conn_uuid), OPResultErrorCode::NOT_FOUND)};
}

OPResult LocalStoreConnectionProvider::delete_conn(const QString& conn_uuid) {
  if (conn_uuid == LocalFileConnection::UUID)
    return user_fail(QStringLiteral("The local files connection cannot be deleted"));
  try {
    return edit_store([&](QJsonArray& entries) {
      for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries.at(i).toObject().value(QStringLiteral("uuid")).toString() != conn_uuid) continue;
        // Removal shifts the later entries down by one, which does not matter because the loop
        // ends right after it.
        entries.removeAt(i);
        return OPResult::ok(QStringLiteral("Deleted connection"));
      }
      return user_fail(QStringLiteral("No stored connection %1").arg(conn_uuid), OPResultErrorCode::NOT_FOUND);
    });
  } catch (...) {
    return OPResult({.msg = QStringLiteral("Could not delete connection"), .exc_info = true});
  }
}

}  // namespace tavrixcore
