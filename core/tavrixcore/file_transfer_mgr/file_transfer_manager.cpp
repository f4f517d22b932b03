/*
 * Runs one file transfer in two phases: get_ready() checks the paths and lists the source files
 * with size and time, then transfer() picks a route by direction and moves the bytes. Local copies
 * run in this process, the other routes go through worker clients, and two distinct nodes are
 * bridged package by package. Both phases claim the object through begin(), so a second call
 * during a run is refused. The source list in handler_ drives local copies, uploads and relays,
 * and each route rebuilds the target list. One listing serves one transfer() run.
 */
#include "tavrixcore/file_transfer_mgr/file_transfer_manager.h"

#include <algorithm>

#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/api_manager/copy_objects_request.h"
#include "tavrixcore/api_manager/copy_objects_response.h"
#include "tavrixcore/api_manager/delete_keys_request.h"
#include "tavrixcore/api_manager/download_files_request.h"
#include "tavrixcore/api_manager/get_file_status_request.h"
#include "tavrixcore/api_manager/get_file_status_response.h"
#include "tavrixcore/api_manager/stream_parts.h"
#include "tavrixcore/api_manager/upload_file_request.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include "tavrixcore/api_base/conn_conf.h"
#include "tavrixcore/api_base/s3_conn_conf.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/util/safe_write.h"

namespace tavrixcore {

namespace {

// The progress tag of a file left alone because the target already holds it.
const QString SKIPPED_TAG = QStringLiteral("skipped");

// A missing configuration counts as not being object storage, so callers may pass an unset one.
bool is_cloud(const ConnConfPtr& c) { return c && c->conn_type == TVXConn::S3; }

// Where a file lands under the target folder: a key (no leading "/") in object storage, else a path.
QString target_name(const QString& dir, const QString& rel, bool object) {
  // With "/data/out/" and "a/b.txt" the trailing slash goes first, which gives the path
  // "/data/out/a/b.txt", or the key "data/out/a/b.txt" once the leading slash is dropped too.
  QString base = dir;
  while (base.size() > 1 && base.endsWith(QLatin1Char('/'))) base.chop(1);
  if (!object) return base + QLatin1Char('/') + rel;
  while (base.startsWith(QLatin1Char('/'))) base.remove(0, 1);
  // An empty base stands for the bucket's root, where the key is the relative name alone: "/" with
  // "b.txt" gives "b.txt".
  return base.isEmpty() || base == QLatin1String("/") ? rel : base + QLatin1Char('/') + rel;
}

// Cleaned absolute form for comparisons; worker and object paths are POSIX paths.
QString norm(const QString& path, bool local) {
  // Local paths are resolved against the current directory. Others are cleaned as text alone,
  // because this machine's file system says nothing about them: "/data//x/../y/" becomes
  // "/data/y".
  if (local) return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  QString p = QDir::cleanPath(path);
  while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
  return p;
}

bool is_same_or_inside(const QString& target, const QString& source) {
  // The prefix has to end at a slash, so "/data" holds "/data/a" but not "/database". A source
  // that already ends in one, such as "/", gets no second slash.
  return target == source || target.startsWith(source.endsWith(QLatin1Char('/')) ? source : source + QLatin1Char('/'));
}

// The part of a path below the cut (or its name when it is not below it).
QString relative_to_cut(const QString& path, const QString& cut, bool local) {
  const QString p = norm(path, local);
  const QString c = cut.isEmpty() ? QString() : norm(cut, local);
  // "/in/run/a.txt" with the cut "/in" gives "run/a.txt". The extra 1 skips the separator, which
  // the cut "/" already contains. A path equal to the cut would leave nothing, so it falls through
  // to its own name.
  if (!c.isEmpty() && is_same_or_inside(p, c) && p != c) return p.mid(c.size() + (c.endsWith('/') ? 0 : 1));
  return QFileInfo(p).fileName();
}

// Reads the flag that requestInterruption() sets on the thread running the transfer. Nothing is
// stopped by force: a cancel takes effect at the next poll, between files or between packages.
bool interrupted() {
  QThread* t = QThread::currentThread();
  return t && t->isInterruptionRequested();
}

// The CANCELLED code matters beyond the message: transfer() uses it to end in the CANCELLED status
// instead of FAILED.
OPResult cancelled_result() {
  return OPResult(
      {.success = false, .msg = QStringLiteral("File transfer cancelled"), .error_code = OPResultErrorCode::CANCELLED});
}

// A target file of the same size and time as the source is left as it is.
bool unchanged_on_target(const QList<FileStatus>& existing, const QString& dest, const FileStatus& fs) {
  // Times are compared as whole seconds, so 100.2 and 100.9 count as equal. The list is scanned
  // once per source file, so the cost grows with the product of both list lengths.
  return std::any_of(existing.begin(), existing.end(), [&](const FileStatus& e) {
    return e.file_path == dest && e.file_size == fs.file_size &&
           static_cast<qint64>(e.file_epoch) == static_cast<qint64>(fs.file_epoch);
  });
}

}  // namespace

// The definition is shared, not copied: a change its owner makes between get_ready() and
// transfer() affects the paths and options used, while the file listing stays as get_ready() made
// it.
FileTransferManager::FileTransferManager(std::shared_ptr<FileTransferDef> def, ProgressCallback progress_callback)
    : def_(std::move(def)), progress_callback_(std::move(progress_callback)) {}

// Tests and sets running_ under one lock, so of two simultaneous callers one wins. A refused
// caller leaves the status of the active run untouched. Whoever gets true must set running_ back
// to false under the same mutex, or later calls stay refused.
bool FileTransferManager::begin(FileTransferStatus running_status, OPResult& refusal) {
  TimedLock lock(run_mutex_);
  if (running_) {
    refusal = OPResult({.success = false,
                        .msg = QStringLiteral("This file transfer is already running"),
                        .error_code = OPResultErrorCode::INVALID_INPUT,
                        .user_error = true});
    return false;
  }
  running_ = true;
  status_ = running_status;
  return true;
}

// Refuses a transfer that would write into its own source. Sides that cannot overlap return early,
// and the rest have the target compared with each source path. It changes nothing and reads no
// file contents.
OPResult FileTransferManager::check_paths() const {
  FileTransferType type;
  // An InvalidInputError from deriving the direction becomes a user error here. Uncaught, it would
  // pass through get_ready() and leave running_ set.
  try {
    type = def_->file_transfer_type();
  } catch (const InvalidInputError& e) {
    return OPResult(
        {.success = false, .msg = e.message(), .error_code = OPResultErrorCode::INVALID_INPUT, .user_error = true});
  }
  if (def_->source_path_list.isEmpty())
    return OPResult({.success = false,
                     .msg = QStringLiteral("No files were chosen to transfer"),
                     .error_code = OPResultErrorCode::INVALID_INPUT,
                     .user_error = true});
  bool same_place = false;
  if (type == FileTransferType::LOCAL_TO_LOCAL) same_place = true;
  if (type == FileTransferType::NODE_TO_NODE) {
    // A missing node counts as the same place, so in doubt the overlap check below is made rather
    // than skipped.
    same_place = !def_->source_node || !def_->target_node ||
                 def_->source_node->instance_id() == def_->target_node->instance_id();
  }
  if (type == FileTransferType::CLOUD_TO_CLOUD) {
    const auto* s = dynamic_cast<const S3ConnConf*>(def_->source_conn_conf.get());
    const auto* t = dynamic_cast<const S3ConnConf*>(def_->target_conn_conf.get());
    // Keys in differently named buckets cannot contain each other, so the overlap check needs
    // equal bucket names.
    same_place = s && t && s->s3_bucket == t->s3_bucket;
  }
  if (!same_place) return OPResult::ok();
  const bool local = type == FileTransferType::LOCAL_TO_LOCAL;
  const QString target = norm(def_->target_dir_path, local);
  const bool cloud = type == FileTransferType::CLOUD_TO_CLOUD;
  for (const QString& src : def_->source_path_list) {
    const QString source = norm(src, local);
    // A bucket's root (an empty key) holds every target in the bucket.
    const bool root = cloud && (source.isEmpty() || source == QLatin1String(".") || source == QLatin1String("/"));
    // The added "/" brings keys with and without a leading slash to one form: source "data" and
    // target "data/x" are compared as "/data" and "/data/x", and the transfer is refused.
    const bool inside = cloud ? is_same_or_inside(norm("/" + target, false), norm("/" + source, false))
                              : is_same_or_inside(target, source);
    if (root || inside) {
      return OPResult({.success = false,
                       .msg = QStringLiteral("The target folder %1 is the source or lies inside it: %2")
                                  .arg(def_->target_dir_path, src),
                       .error_code = OPResultErrorCode::INVALID_INPUT,
                       .user_error = true});
    }
  }
  return OPResult::ok();
}

// Expands the chosen paths into single files. One missing path ends the listing with NOT_FOUND, so
// nothing is transferred from an incomplete selection. Paths are kept as given, because progress
// reports use them to name the file.
OPResult FileTransferManager::list_local_sources() {
  handler_.source_file_status_list.clear();
  for (const QString& path : def_->source_path_list) {
    const QFileInfo info(path);
    if (!info.exists())
      return OPResult({.success = false,
                       .msg = QStringLiteral("File not found: %1").arg(path),
                       .error_code = OPResultErrorCode::NOT_FOUND});
    if (info.isDir()) {
      // Hidden files are included. Folders themselves are not listed, so an empty one leaves no
      // trace on the target.
      QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
      QStringList files;
      while (it.hasNext()) files << it.next();
      // The iterator promises no order; sorting makes the transfer order repeatable.
      files.sort();
      for (const QString& f : files) {
        const QFileInfo fi(f);
        // Times are kept in seconds with a millisecond fraction: 1500 ms becomes 1.5.
        handler_.source_file_status_list << FileStatus{f, fi.size(), fi.lastModified().toMSecsSinceEpoch() / 1000.0};
      }
    } else {
      handler_.source_file_status_list << FileStatus{path, info.size(),
                                                     info.lastModified().toMSecsSinceEpoch() / 1000.0};
    }
  }
  return OPResult::ok(QStringLiteral("%1 files to transfer").arg(handler_.source_file_status_list.size()));
}

// Leaves the source list filled and the object READY on success, or FAILED with the reason
// returned. Worker listings start and end their own worker, so no worker stays alive between this
// call and transfer().
OPResult FileTransferManager::get_ready() {
  OPResult refusal;
  if (!begin(FileTransferStatus::PREPARING, refusal)) return refusal;
  OPResult r = check_paths();
  if (r.success) {
    if (def_->source_conn_conf->conn_type == TVXConn::NODE_FILE) {
      r = list_node_sources();
    } else if (is_cloud(def_->source_conn_conf)) {
      r = list_cloud_sources();
    } else {
      r = list_local_sources();
    }
  }
  // The outcome is stored before running_ is released. The other way round, a run starting in
  // between could have its new status overwritten by this one.
  ready_ = r.success;
  status_ = r.success ? FileTransferStatus::READY : FileTransferStatus::FAILED;
  TimedLock lock(run_mutex_);
  running_ = false;
  return r;
}

OPResult FileTransferManager::copy_local_to_local() {
  handler_.target_file_status_list.clear();
  const QString cut = def_->source_path_to_cut.isEmpty() ? QString() : norm(def_->source_path_to_cut, true);
  for (const FileStatus& fs : handler_.source_file_status_list) {
    if (interrupted()) return cancelled_result();
    const QString src = norm(fs.file_path, true);
    QString rel = QFileInfo(src).fileName();
    // Below the cut the sub-path is kept. Without a cut, or outside it, the file lands directly in
    // the target folder under its bare name.
    if (!cut.isEmpty() && is_same_or_inside(src, cut) && src != cut)
      rel = src.mid(cut.size() + (cut.endsWith('/') ? 0 : 1));
    const QString dest = QDir(def_->target_dir_path).filePath(rel);
    const QFileInfo dest_info(dest);
    // This test is looser than unchanged_on_target(): with equal size, a target that is as new as
    // the source or newer is enough. Skipped files do not enter the target list, so the final
    // count covers just the files written.
    if (def_->skip_unmodified_files && dest_info.exists() && dest_info.size() == fs.file_size &&
        dest_info.lastModified().toMSecsSinceEpoch() / 1000.0 >= fs.file_epoch) {
      // Counted as done, so that progress shown per file still reaches its end.
      if (progress_callback_ && fs.file_size > 0) progress_callback_(fs.file_path, fs.file_size, {SKIPPED_TAG});
      continue;
    }
    if (!QDir().mkpath(dest_info.path()))
      return OPResult::fail(QStringLiteral("Could not create folder %1").arg(dest_info.path()));
    QFile in(src);
    if (!in.open(QIODevice::ReadOnly))
      return OPResult::fail(QStringLiteral("Could not read %1").arg(src), in.errorString());
    // The copy goes into a temporary beside the target: an earlier target stays whole until the copy is.
    SafeWrite::File out(dest);
    try {
      out.open();
      while (!in.atEnd()) {
        // At most one package is in memory at a time, and progress and cancellation are handled
        // once per package: a file of 2.5 MiB takes three rounds.
        const QByteArray chunk = in.read(PACKAGE_SIZE);
        // An empty read is not a failure in itself; the error state tells a broken read from the
        // end of the data.
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
          return OPResult::fail(QStringLiteral("Could not read %1").arg(src), in.errorString());
        out.write(chunk);
        if (progress_callback_) progress_callback_(fs.file_path, chunk.size(), {});
        // Returning here skips commit(), as the read failure above does.
        if (interrupted()) return cancelled_result();
      }
      // Set before commit(), so that the finished file carries the source's time, which a later
      // run with skip_unmodified_files compares.
      out.set_modified(QFileInfo(src).lastModified().toMSecsSinceEpoch());
      out.commit();
    } catch (const Error& e) {
      return OPResult::fail(e.message());
    }
    // A fresh QFileInfo is needed because dest_info may still hold what it cached about the file
    // before the copy.
    const QFileInfo written(dest);
    handler_.target_file_status_list << FileStatus{dest, written.size(),
                                                   written.lastModified().toMSecsSinceEpoch() / 1000.0};
  }
  return OPResult::ok(QStringLiteral("Transferred %1 files").arg(handler_.target_file_status_list.size()));
}

// Streams one source file into `dest` on the target worker, package by package; a file that fails part way is
// removed from the target. On success the target's status list gains it.
OPResult FileTransferManager::relay_file(const FileStatus& fs, const QString& dest) {
  // These locals are shared with on_part by reference. The callback cannot return a result, so it
  // leaves the first failure here for the code after send() to read.
  OPResult failure = OPResult::ok();
  bool started = false;
  bool written = false;
  qint64 size = 0;
  auto on_part = [&](const WireEnvelope& env) {
    // Packages that still arrive after a failure are dropped, which keeps the first failure as the
    // one reported and writes nothing more.
    if (!failure.success) return;
    const std::optional<FileChunk> chunk = FileChunk::from(env);
    if (!chunk) return;
    if (interrupted()) {
      failure = cancelled_result();
    } else {
      // This is the size of the whole file, sent along with each package; the package's own length
      // is the payload's size.
      size = chunk->size;
      UploadFileRequest part(dest, chunk->offset, size, chunk->mtime, chunk->last);
      started = true;
      // The target's answer is awaited before the next package is handled, so writes keep the
      // source's order with one outstanding at a time.
      const auto resp =
          target_client_->send(part, WireConnection::DEFAULT_TIMEOUT_MS, env.payload, QStringLiteral("bytes"));
      if (!resp->op_result.success) {
        failure = resp->op_result;
      } else {
        if (progress_callback_ && !env.payload.isEmpty()) progress_callback_(fs.file_path, env.payload.size(), {});
        // Set once the target has accepted the package marked as last, not when the source has
        // merely sent it.
        written = written || chunk->last;
        return;
      }
    }
    // Ends the source's stream: the rest of the file is not read.
    client_->close();
  };
  const QString parent = QFileInfo(norm(fs.file_path, false)).path();
  const auto answer = client_->send(DownloadFilesRequest({fs.file_path}, parent, false, {}),
                                    APIManager::DOWNLOAD_IDLE_TIMEOUT_MS, {}, {}, nullptr, on_part);
  // A failure noted by on_part takes precedence. It closes the source's connection, which may make
  // this answer fail too, and that error would hide the real cause.
  if (failure.success && !answer->op_result.success) failure = answer->op_result;
  // The source may answer with success although its last package did not come through; without
  // this check a truncated file would count as transferred. An empty file also needs its one last
  // package.
  if (failure.success && !written)
    failure = OPResult::fail(QStringLiteral("The Cloud Worker did not send all of %1").arg(fs.file_path), {},
                             OPResultErrorCode::WEBS_ERROR);
  // Cleanup is sent just when a package went out before. Its own result is not looked at, so the
  // caller gets the failure that caused it.
  if (!failure.success) {
    // A file cut short is never left on the target, under its name or its temporary one.
    if (started) target_client_->send(DeleteKeysRequest({dest + QStringLiteral(".tvx-part")}, false, nullptr));
    return failure;
  }
  handler_.target_file_status_list << FileStatus{dest, size, fs.file_epoch};
  return OPResult::ok();
}

OPResult FileTransferManager::transfer() {
  // A direct call prepares itself, while one after get_ready() reuses that listing. get_ready()
  // has released its claim by then, so begin() below decides anew who may run.
  if (!ready_) {
    const OPResult r = get_ready();
    if (!r.success) return r;
  }
  OPResult refusal;
  if (!begin(FileTransferStatus::IN_PROGRESS, refusal)) return refusal;
  OPResult r;
  // Exceptions are turned into results here so that the steps below still run: ending the workers,
  // setting the final status and releasing running_.
  try {
    const FileTransferType type = def_->file_transfer_type();
    if (type == FileTransferType::LOCAL_TO_LOCAL) {
      r = copy_local_to_local();
    } else if (type == FileTransferType::LOCAL_TO_NODE) {
      r = upload_local_to_node();
    } else if (type == FileTransferType::NODE_TO_LOCAL) {
      r = download_node_to_local();
    } else if (type == FileTransferType::LOCAL_TO_CLOUD) {
      // Object storage uses the same worker routes as a node's own files; the connection passed
      // along makes the difference.
      r = upload_local_to_node(def_->target_conn_conf);
    } else if (type == FileTransferType::CLOUD_TO_LOCAL) {
      r = download_node_to_local(def_->source_conn_conf);
    } else if (type == FileTransferType::NODE_TO_NODE && is_between_two_nodes()) {
      // This case must be tested before the general NODE_TO_NODE case below, which serves
      // transfers where one worker can do the copy alone.
      r = relay_node_to_node();
    } else if (type == FileTransferType::NODE_TO_NODE || type == FileTransferType::NODE_TO_CLOUD) {
      r = copy_on_worker(def_->source_node);
    } else if (type == FileTransferType::CLOUD_TO_NODE) {
      r = copy_on_worker(def_->target_node);
    } else {
      // What remains is CLOUD_TO_CLOUD, copied by the worker that reaches the object storage.
      r = copy_on_worker(object_storage_node());
    }
  } catch (const OperationError& e) {
    // The exception brings a complete result, so its error code survives, and a cancellation still
    // ends as CANCELLED.
    r = e.op_result();
  } catch (...) {
    r = OPResult({.msg = QStringLiteral("File transfer failed"), .exc_info = true});
  }
  // Routes return early on failure without ending their workers; this one call covers both the
  // success and the failure paths.
  end_worker_client();
  if (r.success) {
    status_ = FileTransferStatus::COMPLETED;
  } else {
    status_ = r.error_code == OPResultErrorCode::CANCELLED ? FileTransferStatus::CANCELLED : FileTransferStatus::FAILED;
  }
  // Cleared after a failure too, so a retry checks and lists the sources again. As in get_ready(),
  // this comes before running_ is released.
  ready_ = false;
  TimedLock lock(run_mutex_);
  running_ = false;
  return r;
}

// Creates the worker on first use and hands out the same client afterwards, whatever node is
// passed then. To change nodes, end_worker_client() has to run first. A null node gives
// INVALID_INPUT, so callers can pass an unset node without checking it.
std::pair<std::shared_ptr<WebsClient>, OPResult> FileTransferManager::worker_client(
    const std::shared_ptr<CloudNode>& node) {
  if (client_) return {client_, OPResult::ok()};
  if (!node)
    return {nullptr, OPResult::fail(QStringLiteral("No Cloud Worker given for the transfer"), {},
                                    OPResultErrorCode::INVALID_INPUT)};
  auto [client, id, r] = api_manager_glbl().create_worker(node);
  if (!r.success) return {nullptr, r};
  client_ = client;
  return {client_, r};
}

void FileTransferManager::end_worker_client() {
  for (std::shared_ptr<WebsClient>* slot : {&client_, &target_client_}) {
    if (!*slot) continue;
    // Moving the pointer out empties the slot before the worker is ended, so a repeated call finds
    // nothing to do, while the local copy keeps the client alive for the calls below.
    auto c = std::move(*slot);
    api_manager_glbl().kill_worker(c->node(), c->worker_id(), c->worker_uuid());
  }
}

// False when a node is unset or both share one instance id. transfer() then lets the source's
// worker copy by itself instead of relaying.
bool FileTransferManager::is_between_two_nodes() const {
  return def_->source_node && def_->target_node && def_->source_node->instance_id() != def_->target_node->instance_id();
}

OPResult FileTransferManager::relay_node_to_node() {
  handler_.target_file_status_list.clear();
  // Each worker is reached only through this machine's authenticated channel, so every package read from the
  // source's worker process is written to the target's as it arrives; neither worker learns the other's token.
  auto [source, sr] = worker_client(def_->source_node);
  if (!sr.success) return sr;
  {
    // Created directly, because worker_client() would return the source's cached client. The
    // separate slot lets end_worker_client() end both.
    auto [target, id, tr] = api_manager_glbl().create_worker(def_->target_node);
    if (!tr.success) return tr;
    target_client_ = target;
  }
  QString cut = def_->source_path_to_cut;
  // The first source's parent serves as the default cut: source "/home/u/run" gives "/home/u", so
  // its files land under "run/". Files outside that parent land under their bare names.
  if (cut.isEmpty() && !def_->source_path_list.isEmpty())
    cut = QFileInfo(norm(def_->source_path_list.first(), false)).path();
  QStringList targets;
  // Built in the order of the source list, since the loop below pairs both lists by index.
  for (const FileStatus& fs : handler_.source_file_status_list)
    targets << target_name(def_->target_dir_path, relative_to_cut(fs.file_path, cut, false), false);
  QList<FileStatus> existing;
  if (def_->skip_unmodified_files) {
    // The status query just saves work. If it fails, the list stays empty and all files are sent.
    const auto st = target_client_->ask(GetFileStatusRequest(targets, false));
    if (st->op_result.success) existing = st->file_status_list;
  }
  const OPResult cancelled = cancelled_result();
  for (int i = 0; i < handler_.source_file_status_list.size(); ++i) {
    const FileStatus& fs = handler_.source_file_status_list.at(i);
    const QString& dest = targets.at(i);
    if (interrupted()) return cancelled;
    if (unchanged_on_target(existing, dest, fs)) {
      if (progress_callback_ && fs.file_size > 0) progress_callback_(fs.file_path, fs.file_size, {SKIPPED_TAG});
      continue;
    }
    const OPResult relayed = relay_file(fs, dest);
    // The first failing file ends the relay. Files finished before it stay on the target and in
    // the target list.
    if (!relayed.success) return relayed;
  }
  return OPResult::ok(QStringLiteral("Transferred %1 files").arg(handler_.target_file_status_list.size()));
}

OPResult FileTransferManager::list_node_sources() {
  handler_.source_file_status_list.clear();
  auto [client, r] = worker_client(def_->source_node);
  if (!r.success) return r;
  const auto resp = client->ask(GetFileStatusRequest(def_->source_path_list, true));
  // Ended before the answer is examined, so that no return below leaves the worker running. It
  // also clears client_, and transfer() then starts a worker of its own.
  end_worker_client();
  if (!resp->op_result.success) return resp->op_result;
  handler_.source_file_status_list = resp->file_status_list;
  // A successful answer without files is treated as a wrong path, unlike in list_cloud_sources(),
  // which accepts an empty listing.
  if (handler_.source_file_status_list.isEmpty())
    return OPResult(
        {.success = false,
         .msg = QStringLiteral("File not found on the Cloud Worker: %1").arg(def_->source_path_list.join(", ")),
         .error_code = OPResultErrorCode::NOT_FOUND});
  return OPResult::ok(QStringLiteral("%1 files to transfer").arg(handler_.source_file_status_list.size()));
}

// Sends local files to a worker, which stores them in its home or, with object_store set, in that
// object storage. The choice affects the worker used, the form of the target names and how
// existing files are found.
OPResult FileTransferManager::upload_local_to_node(const ConnConfPtr& object_store) {
  handler_.target_file_status_list.clear();
  auto [client, r] = worker_client(object_store ? object_storage_node() : def_->target_node);
  if (!r.success) return r;
  QStringList targets;
  for (const FileStatus& fs : handler_.source_file_status_list)
    targets << target_name(def_->target_dir_path, relative_to_cut(fs.file_path, def_->source_path_to_cut, true),
                           object_store != nullptr);
  QList<FileStatus> existing;
  if (object_store) {
    // The listing of the target prefix also checks the bucket's access before anything is sent.
    CopyObjectsRequest listing;
    // The target is passed in the request's source fields because it is what gets listed; hence
    // the answer is read from source_file_status_list.
    listing.source_conn_conf = object_store;
    listing.source_path_list = {def_->target_dir_path};
    listing.list_only = true;
    const auto st = client->ask(listing);
    // NOT_FOUND is accepted, since a new target prefix holds nothing yet. Other errors stop the
    // upload before a file is sent.
    if (!st->op_result.success && st->op_result.error_code != OPResultErrorCode::NOT_FOUND) return st->op_result;
    if (st->op_result.success && def_->skip_unmodified_files) existing = st->source_file_status_list;
  } else if (def_->skip_unmodified_files) {
    const auto st = client->ask(GetFileStatusRequest(targets, false));
    if (st->op_result.success) existing = st->file_status_list;
  }
  for (int i = 0; i < handler_.source_file_status_list.size(); ++i) {
    const FileStatus& fs = handler_.source_file_status_list.at(i);
    const QString& dest = targets.at(i);
    if (interrupted()) return cancelled_result();
    if (unchanged_on_target(existing, dest, fs)) {
      if (progress_callback_ && fs.file_size > 0) progress_callback_(fs.file_path, fs.file_size, {SKIPPED_TAG});
      continue;
    }
    QFile in(fs.file_path);
    if (!in.open(QIODevice::ReadOnly))
      return OPResult::fail(QStringLiteral("Could not read %1").arg(fs.file_path), in.errorString());
    const qint64 size = in.size();
    qint64 offset = 0;
    // The body runs at least once, so that an empty file still sends one package, marked as last,
    // and appears on the target.
    do {
      const QByteArray chunk = in.read(PACKAGE_SIZE);
      // A file of 2.5 MiB goes out as packages at offsets 0, 1 MiB and 2 MiB; the third reaches
      // the size and is marked as last. For an empty file 0 + 0 >= 0 holds at once.
      const bool last = offset + chunk.size() >= size;
      UploadFileRequest part(dest, offset, size, fs.file_epoch, last);
      part.conn_conf = object_store;
      auto resp = client->send(part, WireConnection::DEFAULT_TIMEOUT_MS, chunk, QStringLiteral("bytes"));
      if (!resp->op_result.success) return resp->op_result;
      offset += chunk.size();
      if (progress_callback_ && !chunk.isEmpty()) progress_callback_(fs.file_path, chunk.size(), {});
      if (last) break;
    } while (true);
    // Records the source's time, the same one sent with the packages, without asking the worker
    // again.
    handler_.target_file_status_list << FileStatus{dest, size, fs.file_epoch};
  }
  return OPResult::ok(QStringLiteral("Transferred %1 files").arg(handler_.target_file_status_list.size()));
}

OPResult FileTransferManager::download_node_to_local(const ConnConfPtr& object_store) {
  handler_.target_file_status_list.clear();
  auto [client, r] = worker_client(object_store ? object_storage_node() : def_->source_node);
  if (!r.success) return r;
  QString cut = def_->source_path_to_cut;
  // Same default as in relay_node_to_node(), so that a chosen folder keeps its own name below the
  // target.
  if (cut.isEmpty() && !def_->source_path_list.isEmpty())
    cut = QFileInfo(norm(def_->source_path_list.first(), false)).path();
  QDir().mkpath(def_->target_dir_path);
  const OPResult done = api_manager_glbl().download_files(
      def_->source_path_list, def_->target_dir_path, cut, true, def_->skip_unmodified_files, client,
      [this](const QString& node_path, qint64 length) {
        if (progress_callback_ && length > 0) progress_callback_(node_path, length, {});
      },
      object_store);
  // Read from disk even when the download failed part way. A listed file that exists at its
  // destination is included, also one that was skipped. The names match just because the same cut
  // was given to download_files().
  for (const FileStatus& fs : handler_.source_file_status_list) {
    const QString dest = QDir(def_->target_dir_path).filePath(relative_to_cut(fs.file_path, cut, false));
    const QFileInfo fi(dest);
    if (fi.exists())
      handler_.target_file_status_list << FileStatus{dest, fi.size(), fi.lastModified().toMSecsSinceEpoch() / 1000.0};
  }
  return done;
}

// Prefers the node set on the object storage side, source before target, and otherwise takes
// whichever node exists. The result may be null, which worker_client() turns into INVALID_INPUT.
std::shared_ptr<CloudNode> FileTransferManager::object_storage_node() const {
  if (is_cloud(def_->source_conn_conf) && def_->source_node) return def_->source_node;
  if (is_cloud(def_->target_conn_conf) && def_->target_node) return def_->target_node;
  return def_->source_node ? def_->source_node : def_->target_node;
}

OPResult FileTransferManager::list_cloud_sources() {
  handler_.source_file_status_list.clear();
  auto [client, r] = worker_client(object_storage_node());
  if (!r.success) return r;
  CopyObjectsRequest listing;
  listing.source_conn_conf = def_->source_conn_conf;
  listing.source_path_list = def_->source_path_list;
  listing.source_path_to_cut = def_->source_path_to_cut;
  listing.list_only = true;
  const auto resp = client->ask(listing);
  // The worker serves this one request and is ended before the result is checked, as in
  // list_node_sources().
  end_worker_client();
  if (!resp->op_result.success) return resp->op_result;
  handler_.source_file_status_list = resp->source_file_status_list;
  return OPResult::ok(QStringLiteral("%1 files to transfer").arg(handler_.source_file_status_list.size()));
}

// Hands the whole job to one worker in a single request; no file bytes pass through this process.
// The request carries the chosen paths, not the list made by get_ready().
OPResult FileTransferManager::copy_on_worker(const std::shared_ptr<CloudNode>& node) {
  handler_.target_file_status_list.clear();
  auto [client, r] = worker_client(node);
  if (!r.success) return r;
  CopyObjectsRequest copy;
  copy.source_conn_conf = def_->source_conn_conf;
  copy.source_path_list = def_->source_path_list;
  copy.source_path_to_cut = def_->source_path_to_cut;
  copy.target_conn_conf = def_->target_conn_conf;
  copy.target_dir_path = def_->target_dir_path;
  copy.skip_unmodified_files = def_->skip_unmodified_files;
  auto on_part = [this](const WireEnvelope& env) {
    const std::optional<CopyProgress> part = CopyProgress::from(env);
    // Messages that are not progress reports are passed over here; the final answer comes back
    // through resp.
    if (!part || !progress_callback_) return;
    progress_callback_(part->path, part->length, part->skipped ? QVariantList{SKIPPED_TAG} : QVariantList());
  };
  const auto resp = client->ask(copy, APIManager::DOWNLOAD_IDLE_TIMEOUT_MS, {}, {}, nullptr, on_part);
  if (!resp->op_result.success) return resp->op_result;
  // Reached on success alone, so after a failure the target list stays empty, even if the worker
  // had copied some files.
  handler_.target_file_status_list = resp->target_file_status_list;
  return resp->op_result;
}

}  // namespace tavrixcore
