// Transfers with object storage on a worker: copies between the home and buckets or inside buckets
// (CopyObjectsRequest), and keys streamed to or from the application (DownloadFilesRequest and
// UploadFileRequest carrying an object-storage configuration).
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <algorithm>
#include <functional>

#include "tavrixcore/api_base/s3_conn_conf.h"
#include "tavrixcore/api_manager/copy_objects_request.h"
#include "tavrixcore/api_manager/copy_objects_response.h"
#include "tavrixcore/api_manager/download_files_request.h"
#include "tavrixcore/api_manager/stream_parts.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/object_store/object_store.h"
#include "tavrixcore/sim/node_paths.h"
#include "tavrixcore/util/safe_write.h"
#include "worker_session.h"

using namespace tavrixcore;

namespace tavrixworker {

namespace {

// One file to copy or send. The listing functions fill it once, and the later steps work from
// these three names without looking at the request's paths again.
struct TransferFile {
  QString shown;  // key or worker path, as the application names it
  QString real;
  QString rel;  // the part recreated under the target
};

// Drops every trailing slash, so "logs//" becomes "logs" and "/" becomes an empty string. Callers
// rely on that to treat "/" and "" alike, as the whole bucket or as no cut.
QString strip_slashes(QString p) {
  while (p.endsWith(QLatin1Char('/'))) p.chop(1);
  return p;
}

// The part of a file's name recreated under the target: below the cut, else below the parent of the source
// entry the file was found under.
QString rel_of(const QString& shown, const QString& entry, const QString& cut) {
  // For "data/2024/a.csv" found under the entry "data/2024", a cut of "data/2024" gives "a.csv".
  // With no cut the parent "data/" is removed and "2024/a.csv" is left, so the chosen folder's own
  // name is kept.
  const QString p = strip_slashes(QDir::cleanPath(shown));
  const QString c = strip_slashes(QDir::cleanPath(cut));
  // The slash after the cut makes it match whole path segments only: a cut of "data" leaves
  // "database/a.csv" alone.
  if (!c.isEmpty() && c != QLatin1String(".") && p.startsWith(c + QLatin1Char('/'))) return p.mid(c.size() + 1);
  const QString e = strip_slashes(QDir::cleanPath(entry));
  const qsizetype slash = e.lastIndexOf(QLatin1Char('/'));
  // An entry without a parent, such as a top-level key or the empty entry of a whole bucket, keeps
  // the full name.
  if (slash < 0) return p;
  const QString parent = e.left(slash + 1);
  return p.startsWith(parent) ? p.mid(parent.size()) : QFileInfo(p).fileName();
}

std::pair<std::shared_ptr<ObjectStore>, OPResult> open_store(const ConnConfPtr& conf) {
  auto s3 = std::dynamic_pointer_cast<S3ConnConf>(conf);
  // The cast of a null conf is null too, so a missing configuration and one of another kind both
  // end here, with a null store and the reason beside it. Callers test the store before they use
  // it.
  if (!s3)
    return {
        nullptr,
        OPResult::fail(
            QStringLiteral("%1 is not object storage").arg(conf ? conf->friendly_desc() : QStringLiteral("Nothing")),
            {}, OPResultErrorCode::INVALID_INPUT)};
  return ObjectStore::open(*s3);
}

// The files object keys name: a key ending with "/" (or naming a folder, or empty for the whole bucket) stands
// for every file under it.
OPResult object_files(const ObjectStore& store, const QStringList& keys, const QString& cut, QList<TransferFile>* out) {
  for (const QString& key : keys) {
    // An empty key is never passed to resolve. It goes straight to the listing below with an empty
    // prefix.
    const bool whole_bucket = strip_slashes(key).isEmpty();
    QString real;
    if (!whole_bucket) {
      QString err;
      real = store.resolve(key, &err);
      if (real.isEmpty()) return OPResult::fail(err, key, OPResultErrorCode::INVALID_INPUT);
      if (!QFileInfo::exists(real))
        return OPResult::fail(QStringLiteral("No such key in s3://%1: %2").arg(store.bucket(), key), {},
                              OPResultErrorCode::NOT_FOUND);
    }
    if (whole_bucket || QFileInfo(real).isDir()) {
      // The prefix ends in exactly one slash, so that "logs" stands for "logs/a" and not for
      // "logs-old/a".
      const QString prefix = whole_bucket ? QString() : strip_slashes(key) + QLatin1Char('/');
      OPResult listed = OPResult::ok();
      const QStringList under = store.list_keys(prefix, &listed);
      if (!listed.success) return listed;
      for (const QString& k : under) {
        // Each listed key is resolved on its own, and one that cannot be resolved fails the whole
        // request instead of being left out.
        QString err;
        const QString r = store.resolve(k, &err);
        if (r.isEmpty()) return OPResult::fail(err, k, OPResultErrorCode::INVALID_INPUT);
        *out << TransferFile{k, r, rel_of(k, strip_slashes(key), cut)};
      }
    } else {
      *out << TransferFile{key, real, rel_of(key, key, cut)};
    }
  }
  return OPResult::ok();
}

QString join_key(const QString& dir, const QString& rel) {
  // Slashes are removed at both ends of the folder, since a key does not start with one: "/out/"
  // and "a.csv" give "out/a.csv", and an empty folder or "/" gives "a.csv".
  QString d = strip_slashes(dir);
  while (d.startsWith(QLatin1Char('/'))) d.remove(0, 1);
  return d.isEmpty() ? rel : d + QLatin1Char('/') + rel;
}

FileStatus status_of(const QString& shown, const QString& real) {
  const QFileInfo fi(real);
  // Times go out as seconds with a fraction: 1700000000500 ms becomes 1700000000.5.
  return FileStatus{shown, fi.size(), fi.lastModified().toMSecsSinceEpoch() / 1000.0};
}

// The files worker paths name, folders by every file under them.
OPResult node_files(const QString& home, const QStringList& node_paths, const QString& cut, QList<TransferFile>* out) {
  for (const QString& p : node_paths) {
    QString err;
    // Everything on disk is done with the mapped path, while messages and answers keep the worker
    // path. An empty result means the path was refused, with the reason in err.
    const QString real = NodePaths::map(home, p, &err);
    if (real.isEmpty()) return OPResult::fail(err, p, OPResultErrorCode::INVALID_INPUT);
    const QFileInfo fi(real);
    if (!fi.exists())
      return OPResult::fail(QStringLiteral("No such file on the Cloud Worker: %1").arg(p), {},
                            OPResultErrorCode::NOT_FOUND);
    // The entry is turned back from the real path, so it has the same form as the names of the
    // files found below it. rel_of compares the two as text and would miss the common parent if
    // they were spelled differently.
    const QString entry = NodePaths::to_node_path(home, real);
    if (fi.isDir()) {
      QStringList found;
      // Symbolic links are left out and hidden files are taken in.
      QDirIterator it(real, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
      while (it.hasNext()) found << it.next();
      // The iterator promises no order; sorting gives the same order of files for the same folder.
      found.sort();
      for (const QString& f : found) {
        const QString shown = NodePaths::to_node_path(home, f);
        *out << TransferFile{shown, f, rel_of(shown, entry, cut)};
      }
    } else {
      // Named as given, as the worker's file listing names it.
      *out << TransferFile{p, real, rel_of(entry, entry, cut)};
    }
  }
  return OPResult::ok();
}

// Where each file goes (its name as the application sees it, and its real path), checked before anything is
// written: under the target key prefix of target_store, else under the worker folder target_dir.
OPResult transfer_targets(const QList<TransferFile>& files, const QString& home, const ObjectStore* target_store,
                          const QString& target_dir, QStringList* names, QStringList* reals) {
  // Adds one name and one real path per file, in the order of files. copy_objects reads the three
  // lists by the same index, so no file may be passed over here without failing the call.
  for (const TransferFile& f : files) {
    QString err;
    QString name;
    QString real;
    if (target_store) {
      name = join_key(target_dir, f.rel);
      real = target_store->resolve(name, &err);
    } else {
      // The slash is always added after stripping, so a target folder of "/" gives "/a.csv" and
      // not "//a.csv".
      name = strip_slashes(target_dir) + QLatin1Char('/') + f.rel;
      real = NodePaths::map(home, name, &err);
    }
    if (real.isEmpty()) return OPResult::fail(err, name, OPResultErrorCode::INVALID_INPUT);
    const QString src = QFileInfo(f.real).canonicalFilePath();
    // Equal paths are caught directly. The canonical comparison also catches a target that reaches
    // the source through a link; it needs the target to exist, because a missing file has an empty
    // canonical path.
    if (real == f.real || (QFileInfo::exists(real) && QFileInfo(real).canonicalFilePath() == src))
      return OPResult::fail(QStringLiteral("The target of %1 is the file itself").arg(f.shown), {},
                            OPResultErrorCode::INVALID_INPUT);
    *names << name;
    *reals << real;
  }
  return OPResult::ok();
}

// Copies one file to real (shown as name) through a part file beside it, keeping its modification time;
// progress gets the length of each chunk written.
OPResult copy_file(const TransferFile& f, const QString& real, const QString& name,
                   const std::function<void(qint64)>& progress) {
  QFile in(f.real);
  if (!in.open(QIODevice::ReadOnly))
    return OPResult::fail(QStringLiteral("Could not read %1").arg(f.shown), in.errorString());
  // An earlier file at the target stays as it is until the copy is whole.
  SafeWrite::File out(real, real + QStringLiteral(".tvx-part"));
  try {
    out.open();
    // An empty source skips the loop, so it is committed as an empty file and reports no progress.
    while (!in.atEnd()) {
      const QByteArray chunk = in.read(wire::CHUNK_BYTES);
      // Nothing read before the end of the file means a read error. Without this return the loop
      // would never end, and the target is left uncommitted.
      if (chunk.isEmpty()) return OPResult::fail(QStringLiteral("Could not read %1").arg(f.shown), in.errorString());
      out.write(chunk);
      progress(chunk.size());
    }
    // The source's time is put on before the commit. A later copy with skip_unmodified_files
    // compares against it to tell that the target is current.
    out.set_modified(QFileInfo(f.real).lastModified().toMSecsSinceEpoch());
    out.commit();
  } catch (const tavrixcore::Error& e) {
    // The message may hold the real path, so it is replaced by the name the application knows.
    return OPResult::fail(QString(e.message()).replace(real, name));
  }
  return OPResult::ok();
}

}  // namespace

// Returns an empty path on failure; err may be null if the caller does not want the reason.
QString WorkerSession::object_write_path(const ConnConfPtr& conf, const QString& key, QString* err) const {
  auto [store, opened] = open_store(conf);
  if (!store) {
    if (err) *err = opened.msg;
    return {};
  }
  return store->writable_path(key, err);
}

// Works in stages: list the sources, answer at once if only a list was asked for, check all
// targets, then copy one file after another. Any failure ends the request with a single failed
// reply.
void WorkerSession::copy_objects(const Asked<CopyObjectsRequest>& req) {
  const CopyObjectsRequest r = CopyObjectsRequest::from_json(req.body);
  auto fail = [&](const OPResult& res) { reply<CopyObjectsResponse>(req.id, res); };
  // Any connection that is not S3, or none, means that the paths are on the worker.
  const bool from_store = r.source_conn_conf && r.source_conn_conf->conn_type == TVXConn::S3;
  QList<TransferFile> files;
  std::shared_ptr<ObjectStore> source_store;
  if (from_store) {
    auto [store, opened] = open_store(r.source_conn_conf);
    if (!store) return fail(opened);
    source_store = store;
    const OPResult listed = object_files(*store, r.source_path_list, r.source_path_to_cut, &files);
    if (!listed.success) return fail(listed);
  } else {
    const OPResult listed = node_files(home_, r.source_path_list, r.source_path_to_cut, &files);
    if (!listed.success) return fail(listed);
  }
  CopyObjectsResponse answer;
  // Sources are all reported, including those skipped later; the target list holds only files
  // really copied.
  for (const TransferFile& f : files) answer.source_file_status_list << status_of(f.shown, f.real);
  // Returns before the target is looked at, so a listing needs no valid target.
  if (r.list_only) {
    return reply(req.id, OPResult::ok(QStringLiteral("%1 files to transfer").arg(files.size())), answer);
  }

  // Every target is worked out and checked before anything is written.
  const bool to_store = r.target_conn_conf && r.target_conn_conf->conn_type == TVXConn::S3;
  std::shared_ptr<ObjectStore> target_store;
  if (to_store) {
    auto [store, opened] = open_store(r.target_conn_conf);
    if (!store) return fail(opened);
    target_store = store;
  }
  QStringList target_names;
  QStringList target_reals;
  const OPResult targets =
      transfer_targets(files, home_, target_store.get(), r.target_dir_path, &target_names, &target_reals);
  if (!targets.success) return fail(targets);

  auto progress = [&](const QString& shown, qint64 length, bool skipped) {
    CopyProgress part;
    part.path = shown;
    part.length = length;
    part.skipped = skipped;
    send_(part.envelope(req.id));
  };
  for (int i = 0; i < files.size(); ++i) {
    const TransferFile& f = files.at(i);
    const QFileInfo src(f.real);
    QString real = target_reals.at(i);
    const QFileInfo existing(real);
    // Times are compared in whole seconds, so a target stamped 10.2 s counts as current for a
    // source stamped 10.9 s if the sizes match. A newer target of the same size is skipped too.
    if (r.skip_unmodified_files && existing.exists() && existing.size() == src.size() &&
        existing.lastModified().toSecsSinceEpoch() >= src.lastModified().toSecsSinceEpoch()) {
      // A skipped file reports its full length in one message, so that the lengths still add up to
      // the total size of the sources.
      if (src.size() > 0) progress(f.shown, src.size(), true);
      continue;
    }
    QString err;
    if (to_store) {
      // The path from the check is replaced by the one the store gives for writing. This comes
      // after the skip test, so skipped files do not ask for one.
      real = target_store->writable_path(target_names.at(i), &err);
      if (real.isEmpty()) return fail(OPResult::fail(err, target_names.at(i), OPResultErrorCode::INVALID_INPUT));
    } else if (!QDir().mkpath(QFileInfo(real).absolutePath())) {
      return fail(OPResult::fail(QStringLiteral("Could not create the folder of %1").arg(target_names.at(i))));
    }
    const OPResult copied =
        copy_file(f, real, target_names.at(i), [&](qint64 length) { progress(f.shown, length, false); });
    // Files copied before a failure stay at their targets, and the failed reply does not list
    // them.
    if (!copied.success) return fail(copied);
    answer.target_file_status_list << status_of(target_names.at(i), real);
  }
  reply(req.id, OPResult::ok(QStringLiteral("Transferred %1 files").arg(answer.target_file_status_list.size())),
        answer);
}

void WorkerSession::download_objects(const Asked<DownloadFilesRequest>& req) {
  const DownloadFilesRequest r = DownloadFilesRequest::from_json(req.body);
  auto [store, opened] = open_store(r.conn_conf);
  if (!store) return reply(req.id, opened);
  QList<TransferFile> files;
  const OPResult listed = object_files(*store, r.node_path_list, r.node_path_to_cut, &files);
  if (!listed.success) return reply(req.id, listed);
  // Counts only files really streamed; those the application already holds are left out.
  int sent = 0;
  for (const TransferFile& f : files) {
    const QFileInfo fi(f.real);
    const double mtime = fi.lastModified().toMSecsSinceEpoch() / 1000.0;
    // The known time is in whole seconds, so the fraction is cut off first: 1700000000.9 matches
    // 1700000000. The contains test keeps an unknown file from matching through a default value of
    // 0.
    if (r.known_mtimes.contains(f.rel) && r.known_mtimes.value(f.rel) == static_cast<qint64>(mtime)) continue;
    QFile file(f.real);
    // Chunks of earlier files may already have gone out when this fails; the failed reply then
    // closes the request.
    if (!file.open(QIODevice::ReadOnly))
      return reply(req.id, OPResult::fail(QStringLiteral("Could not read %1").arg(f.shown), file.errorString()));
    send_file_chunks(req.id, file, f.rel, f.shown, mtime);
    ++sent;
  }
  reply(req.id, OPResult::ok(QStringLiteral("Sent %1 files").arg(sent)));
}

}  // namespace tavrixworker
