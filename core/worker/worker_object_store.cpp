// Worker files and object storage: one-level listings, folders, deletions, and S3 sources read or written by
// the worksheet session.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_base/s3_conn_conf.h"
#include "tavrixcore/api_manager/create_folder_request.h"
#include "tavrixcore/api_manager/delete_keys_request.h"
#include "tavrixcore/api_manager/get_object_storage_meta_request.h"
#include "tavrixcore/api_manager/get_object_storage_meta_response.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/file_union.h"
#include "tavrixcore/object_store/object_store.h"
#include "tavrixcore/sim/node_paths.h"
#include "worker_session.h"

using namespace tavrixcore;

namespace tavrixworker {

namespace {

// A null conf is accepted and reads "No source is not a file or object storage source…", so
// callers need no check of their own first.
OPResult not_supported(const ConnConfPtr& conf) {
  return OPResult::fail(QStringLiteral("%1 is not a file or object storage source of this Cloud Worker")
                            .arg(conf ? to_string(conf->conn_type) : QStringLiteral("No source")),
                        {}, OPResultErrorCode::NOT_SUPPORTED);
}

// A request with no connection at all counts as the worker's own files, so the handlers below
// serve it from the home folder and don't reject it.
bool is_node_files(const ConnConfPtr& conf) { return !conf || conf->conn_type == TVXConn::NODE_FILE; }

// A null store means failure, and the second value then holds the reason to send back. A conf that
// is null or of another type fails the cast and ends in not_supported.
std::pair<std::shared_ptr<ObjectStore>, OPResult> open_store(const ConnConfPtr& conf) {
  auto s3 = std::dynamic_pointer_cast<S3ConnConf>(conf);
  if (!s3) return {nullptr, not_supported(conf)};
  return ObjectStore::open(*s3);
}

// Lets a child name be appended directly: "a" and "a/" both give "a/".
QString with_slash(const QString& p) { return p.endsWith(QLatin1Char('/')) ? p : p + QLatin1Char('/'); }

// The session's folder for S3 reads and exports, created on first use.
bool ensure_tmp(std::unique_ptr<QTemporaryDir>& tmp) {
  // The folder object is kept even when its creation failed, so later calls return false again and
  // don't try anew.
  if (!tmp) {
    // QTemporaryDir does not create missing parent folders, so the temp folder has to exist before
    // the next line.
    QDir().mkpath(CorePaths::temp_folder());
    // Qt replaces the XXXXXX with a unique suffix. By default the folder is removed with its
    // contents when the QTemporaryDir is destroyed, so paths handed out below it are valid no
    // longer than that.
    tmp = std::make_unique<QTemporaryDir>(CorePaths::temp_folder() + QStringLiteral("/s3-XXXXXX"));
  }
  return tmp->isValid();
}

// Stops at one character, so "a/b//" becomes "a/b" but "/" stays "/" and does not turn into an
// empty path.
QString trimmed_slashes(QString p) {
  while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
  return p;
}

}  // namespace

// Lists one page of a folder, from the worker's files or from a bucket. A failure still sends a
// full response: the page stays empty, the element uuid is echoed and res holds the reason.
void WorkerSession::object_storage_meta(const Asked<GetObjectStorageMetaRequest>& req) {
  const GetObjectStorageMetaRequest r = GetObjectStorageMetaRequest::from_json(req.body);
  GetObjectStorageMetaResponse resp;
  resp.element_uuid = r.element_uuid;
  OPResult res;
  ListingPage page;
  if (is_node_files(r.conn_conf)) {
    page = list_node_folder(r.prefix, r.max_size, r.starting_token, &res);
  } else {
    auto [store, opened] = open_store(r.conn_conf);
    res = opened;
    // The outcome of the listing replaces that of the opening in res.
    if (store) page = store->list_page(r.prefix, r.max_size, r.starting_token, &res);
  }
  resp.meta_list = page.entries;
  resp.next_token = page.next_token;
  reply(req.id, res, resp);
}

// Returns one page of the direct children of a folder. On failure the page is empty and r holds
// the error, so callers must look at r to tell that from an empty folder.
ListingPage WorkerSession::list_node_folder(const QString& prefix, int max_size,
                                            const std::optional<QString>& starting_token, OPResult* r) const {
  // A blank prefix lists the home folder.
  const QString folder = prefix.trimmed().isEmpty() ? CoreDef::NODE_HOME_PATH : prefix.trimmed();
  QString err;
  const QString real = map_path(folder, &err);
  if (real.isEmpty()) {
    *r = OPResult::fail(err, folder, OPResultErrorCode::INVALID_INPUT);
    return {};
  }
  const QFileInfo info(real);
  if (!info.exists()) {
    *r = OPResult::fail(QStringLiteral("No such folder on the Cloud Worker: %1").arg(folder), {},
                        OPResultErrorCode::NOT_FOUND);
    return {};
  }
  if (!info.isDir()) {
    *r = OPResult::fail(QStringLiteral("%1 is a file, not a folder").arg(folder), {}, OPResultErrorCode::INVALID_INPUT);
    return {};
  }
  // Keys are built from the node path, not the machine's real path, so clients get names in the
  // same form that the other handlers pass to map_path.
  const QString node_folder = with_slash(NodePaths::to_node_path(home_, real));
  // Resolved through links because it is compared with canonical entry paths; an unresolved home
  // that is itself reached by a link would match none of them.
  const QString real_home = QFileInfo(home_).canonicalFilePath();
  QList<ObjectStorageMeta> entries;
  // QDir::System makes Qt include dangling links, which the check below then drops. Hidden entries
  // are left out, as QDir::Hidden is not set.
  for (const QFileInfo& fi : QDir(real).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
    const QString canon = fi.canonicalFilePath();
    // The slash added to the home matters: without it a link to /home/ab would pass as lying
    // inside /home/a.
    if (canon.isEmpty() || (canon != real_home && !canon.startsWith(real_home + QLatin1Char('/'))))
      continue;  // a link that leaves the home, or a dangling one
    ObjectStorageMeta m;
    m.name = fi.fileName();
    m.is_folder = fi.isDir();
    // Folder keys end in a slash and file keys don't: in "x/", a folder "b" gets the key "x/b/"
    // and a file "c" gets "x/c".
    m.key = node_folder + m.name + (m.is_folder ? QStringLiteral("/") : QString());
    m.prefix = node_folder;
    if (!m.is_folder) m.size = fi.size();
    m.last_modified = fi.lastModified().toUTC();
    entries << m;
  }
  return ListingPager::page(entries, QStringLiteral("node:") + node_folder, max_size, starting_token, r);
}

// Creates a single folder level. A folder that already exists counts as success, so a repeated
// request does no harm.
void WorkerSession::create_folder(const Asked<CreateFolderRequest>& req) {
  const CreateFolderRequest r = CreateFolderRequest::from_json(req.body);
  if (!is_node_files(r.conn_conf)) {
    auto [store, opened] = open_store(r.conn_conf);
    return reply(req.id, store ? store->create_folder(r.full_path) : opened);
  }
  auto refuse = [&](const QString& why) { reply(req.id, OPResult::fail(why, {}, OPResultErrorCode::INVALID_INPUT)); };
  const QString path = trimmed_slashes(r.full_path.trimmed());
  // For "a/b" the cut is 1, giving the name "b" and the parent "a". Without a slash it is -1, so
  // mid(0) takes the whole path as the name.
  const qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
  const QString name = path.mid(cut + 1);
  // The name is empty for a blank path or a lone "/". A ".." is refused as a component anywhere in
  // the path, while a name such as "a..b" passes.
  if (name.isEmpty() || name == QLatin1String(".") || path.split(QLatin1Char('/')).contains(QStringLiteral("..")))
    return refuse(QStringLiteral("Invalid folder name: %1").arg(r.full_path));
  QString err;
  const QString real = map_path(path, &err);
  if (real.isEmpty()) return refuse(err + QStringLiteral(": ") + r.full_path);
  // A cut of 0 or -1, as for "/x" or "x", means the parent is the home folder.
  const QString parent = cut > 0 ? path.left(cut) : CoreDef::NODE_HOME_PATH;
  // An empty mapping result is not a directory either, so an unmappable parent is refused here
  // too.
  if (!QFileInfo(map_path(parent, &err)).isDir())
    return refuse(QStringLiteral("Cannot create the folder %1: the folder %2 does not exist").arg(r.full_path, parent));
  const QFileInfo fi(real);
  if (fi.isDir()) return reply(req.id, OPResult::ok(QStringLiteral("The folder %1 already exists").arg(path)));
  if (fi.exists()) return refuse(QStringLiteral("Cannot create the folder %1: a file of that name exists").arg(path));
  // mkdir, unlike mkpath, makes no missing parents, in line with the parent check above.
  if (!QDir().mkdir(real))
    return reply(req.id, OPResult::fail(QStringLiteral("Could not create the folder %1").arg(path)));
  reply(req.id, OPResult::ok(QStringLiteral("Created the folder %1").arg(path)));
}

// Works in two passes: the first turns keys into targets and returns at the first bad key with
// nothing removed, the second deletes. If a deletion fails in the second pass, it stops there and
// earlier targets stay deleted.
void WorkerSession::delete_keys(const Asked<DeleteKeysRequest>& req) {
  const DeleteKeysRequest r = DeleteKeysRequest::from_json(req.body);
  if (!is_node_files(r.conn_conf)) {
    auto [store, opened] = open_store(r.conn_conf);
    return reply(req.id, store ? store->delete_keys(r.keys, r.delete_sub_keys) : opened);
  }
  auto fail = [&](const QString& why, OPResultErrorCode code) { reply(req.id, OPResult::fail(why, {}, code)); };
  const QString real_home = QFileInfo(home_).canonicalFilePath();
  struct Target {
    QString path;
    bool folder;
  };
  QList<Target> targets;
  // Every key is checked before anything is deleted.
  for (const QString& key : r.keys) {
    const QString path = trimmed_slashes(key.trimmed());
    QString err;
    const QString real = map_path(path, &err);
    if (real.isEmpty()) return fail(err + QStringLiteral(": ") + key, OPResultErrorCode::INVALID_INPUT);
    if (real == real_home)
      return fail(QStringLiteral("The Cloud Worker's home folder cannot be deleted"), OPResultErrorCode::INVALID_INPUT);
    // A link inside the home is removed itself, not what it points to.
    const qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
    const QString parent_real = map_path(cut > 0 ? path.left(cut) : CoreDef::NODE_HOME_PATH, &err);
    // Only the parent is mapped and the last component is appended as written, so that the link
    // itself can be seen. For "d/link" this is the real path of "d" plus "/link".
    const QString lexical = parent_real.isEmpty() ? QString() : parent_real + QLatin1Char('/') + path.mid(cut + 1);
    if (!lexical.isEmpty() && QFileInfo(lexical).isSymLink()) {
      // Marked as no folder even when the link points to one, so QFile::remove takes away the link
      // and removeRecursively never enters its target.
      targets << Target{lexical, false};
      continue;
    }
    const QFileInfo fi(real);
    if (!fi.exists())
      return fail(QStringLiteral("No such file on the Cloud Worker: %1").arg(key), OPResultErrorCode::NOT_FOUND);
    if (fi.isDir() && !r.delete_sub_keys)
      return fail(QStringLiteral("%1 is a folder: it is deleted only with everything under it").arg(key),
                  OPResultErrorCode::INVALID_INPUT);
    targets << Target{real, fi.isDir()};
  }
  for (const Target& t : targets) {
    const bool done = t.folder ? QDir(t.path).removeRecursively() : QFile::remove(t.path);
    if (!done)
      return fail(QStringLiteral("Could not delete %1").arg(NodePaths::to_node_path(home_, t.path)),
                  OPResultErrorCode::NONE);
  }
  reply(req.id, OPResult::ok(QStringLiteral("Deleted %1 items").arg(targets.size())));
}

// Turns an S3 source into a local file source that the session can read. One key gives the file's
// resolved path directly; several are merged into one parquet file in the session's temporary
// folder. Returns null on failure, with the reason in error if that is given.
ConnConfPtr WorkerSession::map_s3_conf(const S3ConnConf& conf, QString* error) const {
  auto refuse = [&](const OPResult& r) {
    if (error) *error = r.details.isEmpty() ? r.msg : r.msg + QStringLiteral(" (") + r.details + QLatin1Char(')');
    return ConnConfPtr();
  };
  auto [store, opened] = ObjectStore::open(conf);
  if (!store) return refuse(opened);
  OPResult listed;
  const QStringList keys = store->source_keys(conf, &listed);
  if (keys.isEmpty()) return refuse(listed);
  QStringList paths;
  for (const QString& k : keys) {
    QString err;
    const QString p = store->resolve(k, &err);
    if (p.isEmpty()) return refuse(OPResult::fail(err));
    paths << p;
  }
  const QString what = QStringLiteral("s3://%1/%2")
                           .arg(store->bucket(), conf.s3_keys.isEmpty() ? conf.default_prefix.value_or(QString())
                                                                        : conf.s3_keys.join(QStringLiteral(", ")));
  // With several files this path is a placeholder until the merged file replaces it at the end;
  // the sampling settings carry over in both cases.
  auto out = std::make_shared<LocalFileConnConf>(paths.first(), conf.sampling_method, conf.sample_size);
  out->ws_uuid = conf.ws_uuid;
  if (paths.size() == 1) return out;

  // Several files are read together (columns matched by name) when they share one format.
  using engine::FileUnion;
  const QString format = FileUnion::format_of(paths.first());
  // Starts at 0, not 1, so that an unsupported first file is reported as such and its empty format
  // is never taken as the one to share.
  for (int i = 0; i < paths.size(); ++i) {
    const QString f = FileUnion::format_of(paths[i]);
    if (f.isEmpty())
      return refuse(OPResult::fail(QStringLiteral("Cannot read s3://%1/%2: unsupported file type '%3'")
                                       .arg(store->bucket(), keys[i], QFileInfo(paths[i]).suffix())));
    if (f != format)
      return refuse(
          OPResult::fail(QStringLiteral("The files of %1 do not share one format (%2 and %3)").arg(what, format, f)));
  }
  if (!ensure_tmp(s3_tmp_)) return refuse(OPResult::fail(QStringLiteral("Could not create a temporary folder")));
  // Parallel to paths, entry by entry: the S3 names that go with the local paths in the merge.
  QStringList shown;
  for (const QString& k : keys) shown << QStringLiteral("s3://%1/%2").arg(store->bucket(), k);
  // A fresh name for each merge keeps one source from overwriting the file another is still using.
  const QString target = s3_tmp_->filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + ".parquet");
  try {
    engine::FileUnion::write_parquet(paths, shown, target);
  } catch (const Error& e) {
    return refuse(OPResult::fail(QStringLiteral("Cannot read %1 as one table").arg(what), e.message()));
  }
  out->file_path = target;
  return out;
}

// Picks the local file an export is written to before s3_export_finish uploads it. The first key
// is the destination and further keys are ignored; real is set only on success, shown as soon as
// the store opens.
OPResult WorkerSession::s3_export_target(const S3ConnConf& conf, QString* real, QString* shown) const {
  auto [store, opened] = ObjectStore::open(conf);
  if (!store) return opened;
  const QString key = conf.s3_keys.isEmpty() ? QString() : conf.s3_keys.first();
  *shown = QStringLiteral("s3://%1/%2").arg(store->bucket(), key);
  QString err;
  // For an empty key or one ending in "/" the resolve call is skipped, so err stays empty and the
  // message about the missing key is used.
  if (key.isEmpty() || key.endsWith(QLatin1Char('/')) || store->resolve(key, &err).isEmpty())
    return OPResult::fail(err.isEmpty() ? QStringLiteral("No key given to export to in %1").arg(*shown) : err, {},
                          OPResultErrorCode::INVALID_INPUT);
  if (!ensure_tmp(s3_tmp_)) return OPResult::fail(QStringLiteral("Could not create a temporary folder"));
  // Written here first, then copied into the bucket under a temporary name and renamed.
  *real = s3_tmp_->filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral("/") +
                            QFileInfo(key).fileName());
  return OPResult::ok();
}

// Uploads the file and then deletes its whole parent folder, so real must be a path from
// s3_export_target, where each export has a folder of its own.
OPResult WorkerSession::s3_export_finish(const S3ConnConf& conf, const QString& real) const {
  auto [store, opened] = ObjectStore::open(conf);
  OPResult res = store ? store->put_file(real, conf.s3_keys.value(0)) : opened;
  // Runs after a failed upload as well, so the local file is gone either way and a retry has to
  // write it again.
  QDir(QFileInfo(real).absolutePath()).removeRecursively();
  return res;
}

}  // namespace tavrixworker
