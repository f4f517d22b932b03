/*
 * Carries the application's requests to Cloud Workers along two paths. Requests about a node, such
 * as creating or ending worker processes, open a short-lived connection to its control channel;
 * requests to one worker process go through its WebsClient. Both take address and token from the
 * one shared CloudManager. create_worker enters a new process in the client pool and in the node's
 * id list, and the kill calls take it out of both. Failures mostly come back as an OPResult, but
 * download_files, start_node and stop_node throw OperationError.
 */
#include "tavrixcore/api_manager/api_manager.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <future>
#include <thread>

#include "tavrixcore/api_k8s/k8s_console_client.h"
#include "tavrixcore/api_k8s/workflow_deploy_mgr.h"
#include "tavrixcore/api_manager/create_worker_request.h"
#include "tavrixcore/api_manager/create_worker_response.h"
#include "tavrixcore/api_manager/deploy_workflow_request.h"
#include "tavrixcore/api_manager/download_files_request.h"
#include "tavrixcore/api_manager/get_df_response.h"
#include "tavrixcore/api_manager/kill_worker_request.h"
#include "tavrixcore/api_manager/node_stat_request.h"
#include "tavrixcore/api_manager/node_stat_response.h"
#include "tavrixcore/api_manager/replicate_to_request.h"
#include "tavrixcore/api_manager/response_factory.h"
#include "tavrixcore/api_manager/restart_service_request.h"
#include "tavrixcore/api_manager/start_service_request.h"
#include "tavrixcore/api_manager/start_service_response.h"
#include "tavrixcore/api_manager/stream_parts.h"
#include "tavrixcore/api_manager/view_logs_request.h"
#include "tavrixcore/api_manager/view_logs_response.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/cloud_node/cloud_manager.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/python/tvxf.h"
#include "tavrixcore/sim/sim_env.h"
#include "tavrixcore/sim/sim_node_launcher.h"
#include "tavrixcore/util/safe_write.h"

namespace tavrixcore {

namespace {

// The one set of region back ends, shared by every APIManager.
CloudManager& back_ends() {
  // Built on first use; the language guarantees a single construction even when several threads
  // arrive at once.
  static CloudManager m;
  return m;
}

// One request on a node's control channel.
std::pair<WireEnvelope, OPResult> control(const std::shared_ptr<CloudNode>& node, const Request& req,
                                          int timeout_ms = WireConnection::DEFAULT_TIMEOUT_MS,
                                          int connect_timeout_ms = WireConnection::CONNECT_TIMEOUT_MS) {
  // The endpoint is asked for on every call and not kept, so each request uses the address and
  // token current at that moment. Without one, the caller gets an empty envelope and the reason.
  auto [ep, r] = back_ends().endpoint(node);
  if (!r.success) return {WireEnvelope(), r};
  WireConnection conn(ep.control_url, ep.token, ep.token_source);
  // Opening and answering have separate bounds, so a call may take up to about the sum of the two.
  const OPResult opened = conn.open(connect_timeout_ms);
  if (!opened.success) return {WireEnvelope(), opened};
  auto answer = conn.request(req.type_name(), req.to_json(), {}, {}, timeout_ms);
  conn.close();
  return answer;
}

// An answer envelope as the request's Reply record; a failure without an answer comes back in that record.
template <class Req>
std::shared_ptr<typename Req::Reply> reply_of(const Req& req, const WireEnvelope& env, const OPResult& r) {
  // Starts as a record that holds only the transport result, which is what the caller gets when
  // the envelope has no type. A readable answer replaces the whole record, its op_result included.
  std::shared_ptr<Response> got = std::make_shared<Response>();
  got->op_result = r;
  if (!env.type.isEmpty()) {
    try {
      got = ResponseFactory::from_json(env.type, env.body);
    } catch (const std::exception& e) {
      // The assignment did not happen, so got is still the first record. Its result is overwritten
      // because r may say success although the body could not be read.
      got->op_result = OPResult::fail(QStringLiteral("The Cloud Worker sent an unreadable answer"),
                                      QString::fromUtf8(e.what()), OPResultErrorCode::INTERNAL);
    }
  }
  return typed_reply(req, got);
}

// One request on a node's control channel, its answer as the request's Reply record.
template <class Req>
std::shared_ptr<typename Req::Reply> control_ask(const std::shared_ptr<CloudNode>& node, const Req& req,
                                                 int timeout_ms = WireConnection::DEFAULT_TIMEOUT_MS) {
  auto [env, r] = control(node, req, timeout_ms);
  return reply_of(req, env, r);
}

}  // namespace

APIManager& api_manager_glbl() {
  static APIManager m;
  return m;
}

CloudManager& APIManager::cloud_manager() { return back_ends(); }

std::shared_ptr<Response> APIManager::get_response(const Request& request,
                                                   const std::shared_ptr<WebsClient>& webs_client) {
  // A missing client is answered with a Response and not a null pointer, since get_op_result reads
  // op_result without a check.
  if (!webs_client) {
    auto r = std::make_shared<Response>();
    r->op_result = wire::connection_failure(QStringLiteral("no worker process"));
    return r;
  }
  // Only a deployment from a Kubernetes worker is handled on this side; the same request for
  // another node goes to the worker like any other.
  if (const auto* deploy = dynamic_cast<const DeployWorkflowRequest*>(&request);
      deploy && webs_client->node() && webs_client->node()->is_k8s()) {
    auto r = std::make_shared<Response>();
    r->op_result = deploy_from_service_worker(*deploy, webs_client);
    return r;
  }
  return webs_client->send(request);
}

OPResult APIManager::deploy_from_service_worker(const DeployWorkflowRequest& request,
                                                const std::shared_ptr<WebsClient>& webs_client) {
  // The workflow service takes files only from its signed-in user: the worker's folder (its regular files) comes
  // here first and goes to the service with the region's sign-in.
  auto region = std::dynamic_pointer_cast<K8sRegion>(webs_client->node()->region());
  // The cast gives null for a region of another type as well as for no region.
  if (!region)
    return OPResult::fail(QStringLiteral("Workflow deployment needs a Cloud Worker of a Kubernetes service region"), {},
                          OPResultErrorCode::NOT_SUPPORTED);
  // Checked before the download so that a refused destination costs no transfer. deploy_flow
  // checks again with the user name it settles on.
  const QString bad = WorkflowDeployMgr::check_destination(request.destination_dir_path, region->username());
  if (!bad.isEmpty()) return OPResult::fail(bad, request.destination_dir_path, OPResultErrorCode::INVALID_INPUT);
  // The folder and its contents are deleted when dir leaves scope, on every return path, so the
  // upload has to finish inside this function.
  QTemporaryDir dir(CorePaths::temp_folder() + QStringLiteral("/deploy-XXXXXX"));
  if (!dir.isValid())
    return OPResult::fail(QStringLiteral("Could not create a folder under %1").arg(CorePaths::temp_folder()));
  // What the worker leaves out (symbolic links, special files) is named in the result, as for a local folder.
  QStringList left_out;
  try {
    // Skipping of unmodified files is off: the folder was just made and holds nothing to compare
    // with.
    download_files({request.files_dir_path}, dir.path(), request.files_dir_path, true, false, webs_client, {}, nullptr,
                   &left_out);
  } catch (const OperationError& e) {
    // download_files reports failure by throwing; here it becomes a plain result again, as callers
    // of get_response expect no exception for it.
    return e.op_result();
  }
  K8sConsoleClient client(region);
  OPResult r = WorkflowDeployMgrFactory::create_with_console_client(client)->deploy_flow(
      request.workflow_service_key, request.destination_dir_path, dir.path());
  // A failed deployment goes back unchanged, without the notes on left-out files.
  if (!r.success || left_out.isEmpty()) return r;
  for (const QString& note : left_out) {
    log_manager_glbl().get_logger().warning(note);
    r.add_msg(note);
  }
  r.warning = true;
  return r;
}

OPResult APIManager::get_op_result(const Request& request, const std::shared_ptr<WebsClient>& webs_client) {
  return get_response(request, webs_client)->op_result;
}

OPResult APIManager::refresh_node(const std::shared_ptr<CloudNode>& node) {
  if (!back_ends().knows(node))
    return OPResult::fail(QStringLiteral("Unknown Cloud Worker"), {}, OPResultErrorCode::NOT_FOUND);
  // Figures only: the worker's state and readiness stay as the application and the list refresh left them (a
  // stop under way keeps its not-ready mark).
  auto [ep, r] = back_ends().endpoint(node);
  if (!r.success) return r;
  WireConnection conn(ep.control_url, ep.token, ep.token_source);
  const OPResult opened = conn.open();
  if (!opened.success) return opened;
  const NodeStatRequest req;
  auto [env, res] = conn.request(req.type_name(), req.to_json(), {}, {}, 30000);
  conn.close();
  // The first test covers the transport, the second below the worker's own verdict, which may be a
  // failure in an answer that arrived intact.
  if (!res.success) return res;
  const auto resp = reply_of(req, env, res);
  if (!resp->op_result.success) return resp->op_result;
  // Works on a copy and writes it back whole, so fields not set here keep the values read at this
  // point.
  CloudNodeData d = node->data();
  d.system_stat = resp->stat;
  d.disk_total = resp->disk_total;
  d.disk_free = resp->disk_free;
  // A worker that reports 0 leaves the earlier limit in place.
  if (resp->max_workers > 0) d.max_workers = resp->max_workers;
  node->update(d, true);
  return OPResult::ok();
}

OPResult APIManager::check_worker_process(const std::shared_ptr<WebsClient>& webs_client) {
  if (!webs_client || !webs_client->node()) return wire::connection_failure(QStringLiteral("no worker process"));
  const std::shared_ptr<CloudNode> node = webs_client->node();
  auto [ep, r] = back_ends().endpoint(node);
  if (!r.success) return r;
  // Only a service that is ready again can say what it runs.
  if (!back_ends().is_ready_now(node)) return wire::connection_failure(QStringLiteral("the Cloud Worker is not ready"));
  const int id = webs_client->worker_id();
  // A service restarted since the client connected runs none of the processes it had.
  if (!webs_client->same_endpoint(ep.worker_url(id), ep.token))
    return wire::connection_failure(QStringLiteral("the Cloud Worker's service was restarted"), true);
  // The checks above need no statistics, so they come first. This call has to precede
  // get_worker_stat, which reads the figures it stores in the node.
  const OPResult refreshed = refresh_node(node);
  if (!refreshed.success) return refreshed;
  // The figures are fresh, so an id without an entry means that the process has ended. As with the
  // restarted service above, true is passed here; the unreachable and not-ready cases leave it
  // out.
  if (!node->get_worker_stat(id).first)
    return wire::connection_failure(QStringLiteral("no worker process %1").arg(id), true);
  return OPResult::ok();
}

OPResult APIManager::explain_failure(const OPResult& result, const std::shared_ptr<WebsClient>& webs_client) {
  // Successes and errors of other kinds go back at once, without the network traffic of a check.
  if (result.success || !is_webs_error(result) || !webs_client) return result;
  const OPResult checked = check_worker_process(webs_client);
  // The first error is replaced only when the check shows that the process is gone. If the check
  // succeeds or fails for another reason, the original says more and is kept.
  return is_worker_process_gone(checked) ? checked : result;
}

QList<int> APIManager::flush_webs_client_pool(const QString& node_uuid) { return WebsClientPool::flush(node_uuid); }

std::pair<std::shared_ptr<const DataFrame>, OPResult> APIManager::get_df(const std::shared_ptr<WebsClient>& webs_client,
                                                                         const GetDFRequest& request) {
  if (!webs_client) return {nullptr, wire::connection_failure(QStringLiteral("no worker process"))};
  QByteArray payload;
  // The table arrives as raw bytes in payload; resp carries only the outcome.
  auto resp = webs_client->send(request, WireConnection::DEFAULT_TIMEOUT_MS, {}, {}, &payload);
  if (!resp->op_result.success) return {nullptr, resp->op_result};
  // Success without bytes counts as a failure, so the reader below is never given an empty file.
  if (payload.isEmpty())
    return {nullptr, OPResult::fail(QStringLiteral("The Cloud Worker sent no data"), {}, OPResultErrorCode::INTERNAL)};
  // The reader takes a path, so the bytes pass through a file in a folder that is deleted on
  // return.
  QTemporaryDir dir(CorePaths::temp_folder() + QStringLiteral("/df-XXXXXX"));
  const QString path = dir.filePath(QStringLiteral("sample.tvxf"));
  try {
    SafeWrite::write_temp(path, payload);
  } catch (const Error& e) {
    return {nullptr, OPResult::fail(e.message())};
  }
  try {
    // Kept apart from the write above so that a local disk error shows its own message, while
    // bytes that cannot be parsed are blamed on the answer.
    return {Tvxf::read(path), resp->op_result};
  } catch (const std::exception& e) {
    return {nullptr, OPResult::fail(QStringLiteral("The Cloud Worker sent unreadable data"),
                                    QString::fromUtf8(e.what()), OPResultErrorCode::INTERNAL)};
  }
}

std::tuple<std::shared_ptr<WebsClient>, int, OPResult> APIManager::create_worker(
    const std::shared_ptr<CloudNode>& node) {
  // Fetched here although control_ask looks it up too, because the client built below needs the
  // worker URL and the token.
  auto [ep, r] = back_ends().endpoint(node);
  if (!r.success) return {nullptr, 0, r};
  // The node ends the process when this application ends without ending it (killed, say).
  const auto created = control_ask(node, CreateWorkerRequest::of_this_application());
  if (!created->op_result.success) return {nullptr, 0, created->op_result};
  const int id = created->worker_id;
  auto client =
      std::make_shared<WebsClient>(node, id, created->worker_uuid, ep.worker_url(id), ep.token, ep.token_source);
  // The heartbeat proves that the process answers before its client enters the pool. If it fails,
  // the id is still returned with a null client, since the process was created and the caller may
  // want to end it.
  const OPResult opened = client->send(HeartBeatRequest(), HEARTBEAT_TIMEOUT_MS)->op_result;
  if (!opened.success) return {nullptr, id, opened};
  WebsClientPool::add(client);
  // The id may already be on the node's list, so it is added only when absent: [1, 2] with id 2
  // stays [1, 2].
  QList<int> ids = node->worker_id_list();
  if (!ids.contains(id)) ids.append(id);
  node->set_worker_id_list(ids);
  return {client, id, OPResult::ok()};
}

namespace {

// Closes the worker process's pooled clients and drops its id from the node. A restarted service numbers its
// processes from 1 again: with a uuid, a client of another process under the same id is left alone.
void forget_worker(const std::shared_ptr<CloudNode>& node, int worker_id, const QString& worker_uuid = {}) {
  // Set when the pool shows that another process now bears the id. Say process 1 with uuid "a" is
  // to be forgotten and the pool has a client for 1 with uuid "b": that client stays open and 1
  // stays on the node's list.
  bool id_reused = false;
  for (const auto& c : WebsClientPool::clients(node ? node->uuid() : QString())) {
    if (c->worker_id() != worker_id) continue;
    // Two processes count as different only when both uuids are known; if either is missing, the
    // id alone decides.
    if (!worker_uuid.isEmpty() && !c->worker_uuid().isEmpty() && c->worker_uuid() != worker_uuid) {
      id_reused = true;
      continue;
    }
    c->close();
    WebsClientPool::remove(c.get());
  }
  if (node && !id_reused) {
    QList<int> ids = node->worker_id_list();
    ids.removeAll(worker_id);
    node->set_worker_id_list(ids);
  }
}

// Forgets the worker process and asks the node to end it.
OPResult kill_one_worker(const std::shared_ptr<CloudNode>& node, int worker_id, const QString& worker_uuid,
                         int timeout_ms) {
  // Done before the request so that nobody takes a pooled client of a process about to end. It
  // stands even when the request then fails.
  forget_worker(node, worker_id, worker_uuid);
  // Opening may not take longer than the whole bound the caller gave, even where the usual connect
  // limit is higher.
  auto [env, r] = control(node, KillWorkerRequest(worker_id, worker_uuid), timeout_ms,
                          std::min(timeout_ms, WireConnection::CONNECT_TIMEOUT_MS));
  return r;
}

}  // namespace

OPResult APIManager::kill_worker(const std::shared_ptr<CloudNode>& node, int worker_id, const QString& worker_uuid) {
  return kill_one_worker(node, worker_id, worker_uuid, 30000);
}

OPResult APIManager::kill_workers(const std::shared_ptr<CloudNode>& node, const QList<int>& worker_id_list,
                                  bool kill_async) {
  // The thread owns copies of the node pointer and the list, so the caller may go on at once. It
  // ends the processes one after another and drops their results; the ok below says only that the
  // work was started.
  if (kill_async) {
    std::thread([node, worker_id_list] {
      for (int id : worker_id_list) api_manager_glbl().kill_worker(node, id);
    }).detach();
    return OPResult::ok();
  }
  // Every process is asked at once and the answers are awaited together under one bound: a process slow to
  // end holds up neither its siblings nor the application's exit.
  const QDeadlineTimer deadline(KILL_WORKERS_TIMEOUT_MS);
  // All ids are forgotten before the first request goes out. No uuid is passed, so every pooled
  // client under these ids is closed.
  for (int id : worker_id_list) forget_worker(node, id);
  std::vector<std::future<OPResult>> asked;
  asked.reserve(worker_id_list.size());
  for (int id : worker_id_list) {
    // The async policy forces a thread per id; without it the tasks could run one by one inside
    // get. Each task holds a copy of the deadline, and all copies expire at the same moment.
    asked.push_back(std::async(std::launch::async, [node, id, deadline] {
      auto [ep, r] = back_ends().endpoint(node);
      if (!r.success) return r;
      WireConnection conn(ep.control_url, ep.token, ep.token_source);
      // remainingTime is 0 once the deadline has passed, hence the floor of 1 ms. The request
      // below gets what the opening left over: after 400 ms spent here its wait is 400 ms shorter.
      const OPResult opened = conn.open(std::max<int>(1, int(deadline.remainingTime())));
      if (!opened.success) return opened;
      const KillWorkerRequest req(id, {});
      return conn.request(req.type_name(), req.to_json(), {}, {}, std::max<int>(1, int(deadline.remainingTime())))
          .second;
    }));
  }
  OPResult last = OPResult::ok();
  bool timed_out = false;
  // The answers are collected in list order, but the tasks run side by side, so the loop lasts as
  // long as the slowest and not the sum.
  for (auto& answer : asked) {
    const OPResult r = answer.get();
    // A process the node no longer knows has reached the wanted state, so NOT_FOUND is no failure
    // here.
    if (r.success || r.error_code == OPResultErrorCode::NOT_FOUND) continue;
    last = r;
    // Any failure seen after the deadline counts as a timeout whatever its code, since a wait cut
    // down to its last milliseconds can fail in other ways.
    timed_out = timed_out || r.error_code == OPResultErrorCode::TIMEOUT || deadline.hasExpired();
  }
  if (timed_out)
    return OPResult::fail(
        QStringLiteral("Worker processes did not end within %1 s").arg(KILL_WORKERS_TIMEOUT_MS / 1000), {},
        OPResultErrorCode::TIMEOUT);
  // With several failures only the last in list order is reported; an empty list gives ok.
  return last;
}

OPResult APIManager::download_files(const QStringList& node_path_list, const QString& client_dir_path,
                                    const QString& node_path_to_cut, bool recursive, bool skip_unmodified_files,
                                    const std::shared_ptr<WebsClient>& webs_client) {
  // The seventh argument selects the longer overload, so this does not call itself. It stands for
  // an empty progress callback.
  return download_files(node_path_list, client_dir_path, node_path_to_cut, recursive, skip_unmodified_files,
                        webs_client, {});
}

namespace {

// Modification times of the files under a folder, by path relative to it.
QMap<QString, qint64> file_times(const QString& dir_path) {
  QMap<QString, qint64> known;
  const QDir dir(dir_path);
  // Hidden files are included and links left out; a folder that does not exist gives an empty map.
  QDirIterator it(dir_path, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    // Times are cut to whole seconds, so 12.9 s is recorded as 12.
    known.insert(dir.relativeFilePath(path), QFileInfo(path).lastModified().toSecsSinceEpoch());
  }
  return known;
}

// Writes the chunks of a download into a target folder: each file under a temporary name until its last chunk,
// then renamed and given the sender's modification time. The first failure stops all further writing.
class DownloadWriter {
 public:
  explicit DownloadWriter(const QString& dir_path)
      : target_(dir_path),
        // Test hook: a slow disk here, each chunk's write held this long.
        slow_write_ms_(SimEnv::faults().value("slow_download_writes_ms").toInt(0)) {}

  // `on_package` hears of every chunk written, with the node path it came from.
  void write(const WireEnvelope& part, const std::function<void(const QString&, qint64)>& on_package) {
    // Chunks keep arriving after a failure and are dropped here; download_files looks at the
    // failure once send has returned.
    if (!failure_.success) return;
    const std::optional<FileChunk> chunk = FileChunk::from(part);
    // An envelope that is no file chunk is passed over without an error.
    if (!chunk) return;
    // Cleaning first resolves inner dots, so that the prefix test sees where the path really
    // leads: "a/../../b" becomes "../b" and is refused, "a/./b" becomes "a/b".
    const QString rel = QDir::cleanPath(chunk->path);
    if (rel.isEmpty() || rel.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(rel)) {
      failure_ = OPResult::fail(QStringLiteral("The Cloud Worker sent a file outside the target folder: %1").arg(rel));
      return;
    }
    const QString dest = target_.filePath(rel);
    try {
      // A file begins at offset 0 or when the target changes. The offset is not used to seek, so
      // the chunks of one file must come in order and not mixed with those of another.
      if (chunk->offset == 0 || dest != current_dest_) {
        QDir().mkpath(QFileInfo(dest).absolutePath());
        // The earlier file of that name stays as it is until the new one is whole.
        current_ = std::make_unique<SafeWrite::File>(dest, dest + QStringLiteral(".tvx-part"));
        current_dest_ = dest;
        current_->open();
      }
      current_->write(part.payload);
    } catch (const Error& e) {
      failure_ = OPResult::fail(e.message());
      return;
    }
    if (slow_write_ms_ > 0) QThread::msleep(static_cast<unsigned long>(slow_write_ms_));
    // Called once the chunk is written but before the file is committed, so the bytes reported can
    // include a file that fails in finish.
    if (on_package) on_package(chunk->node_path, part.payload.size());
    // An empty file needs one chunk that is both first and last: it is opened above and committed
    // here.
    if (chunk->last) finish(chunk->mtime);
  }

  // Removes the temporary file of a file not finished (after the download, whatever its outcome).
  void discard() { current_.reset(); }

  const OPResult& failure() const { return failure_; }
  int files() const { return files_; }

 private:
  void finish(double mtime_s) {
    try {
      // Seconds with a fraction become milliseconds, 1.5 giving 1500. The time is set before the
      // commit, so the file already bears it when it takes its final name.
      current_->set_modified(static_cast<qint64>(mtime_s * 1000));
      current_->commit();
    } catch (const Error& e) {
      failure_ = OPResult::fail(e.message());
      current_.reset();
      return;
    }
    current_.reset();
    // Without this, a further chunk for the same path at a later offset would not count as a new
    // file and would be written through the null current_.
    current_dest_.clear();
    ++files_;
  }

  const QDir target_;
  const int slow_write_ms_;
  OPResult failure_ = OPResult::ok();
  int files_ = 0;
  // The file being received; null before the first chunk, after finish and after discard.
  std::unique_ptr<SafeWrite::File> current_;
  QString current_dest_;
};

}  // namespace

OPResult APIManager::download_files(const QStringList& node_path_list, const QString& client_dir_path,
                                    const QString& node_path_to_cut, bool recursive, bool skip_unmodified_files,
                                    const std::shared_ptr<WebsClient>& webs_client,
                                    const std::function<void(const QString&, qint64)>& on_package,
                                    const ConnConfPtr& object_store, QStringList* worker_notes) {
  if (!webs_client) throw OperationError(wire::connection_failure(QStringLiteral("no worker process")));
  // The times are gathered only when skipping is wanted. They travel with the request, so the
  // comparison is left to the sender.
  const QMap<QString, qint64> known = skip_unmodified_files ? file_times(client_dir_path) : QMap<QString, qint64>();
  DownloadWriter writer(client_dir_path);
  DownloadFilesRequest request(node_path_list, node_path_to_cut, recursive, known);
  request.conn_conf = object_store;
  // The chunk callback refers to writer and on_package in this stack frame, so it must not be
  // called after send returns.
  auto resp = webs_client->send(request, DOWNLOAD_IDLE_TIMEOUT_MS, {}, {}, nullptr,
                                [&](const WireEnvelope& chunk) { writer.write(chunk, on_package); });
  // Comes before both throws, so that an unfinished temporary file is removed on failure too.
  writer.discard();
  // When both sides failed, the worker's error is the one reported.
  if (!resp->op_result.success) throw OperationError(resp->op_result);
  if (!writer.failure().success) throw OperationError(writer.failure());
  // The main message is left out and the others are appended, so entries the caller already has in
  // the list stay.
  if (worker_notes)
    for (const QString& m : resp->op_result.msgs)
      if (m != resp->op_result.msg) worker_notes->append(m);
  return OPResult::ok(QStringLiteral("Downloaded %1 files to %2").arg(writer.files()).arg(client_dir_path));
}

std::pair<std::shared_ptr<CloudNode>, OPResult> APIManager::launch_node(const LaunchNodeArgs& a) {
  if (!a.region)
    return {nullptr,
            OPResult::fail(QStringLiteral("No region given for the launch"), {}, OPResultErrorCode::INVALID_INPUT)};
  auto out = back_ends().launch_node(a);
  // The pause applies only when a node came back; a failed launch returns at once.
  if (out.first && a.wait_until_cloud_provider_ready) QThread::msleep(SimEnv::delay_ms());
  return out;
}

bool APIManager::wait_until_node_to_be_ready(const std::shared_ptr<CloudRegion>& region,
                                             const std::shared_ptr<CloudAuth>& auth, const QString& instance_id,
                                             const QString& username, std::optional<int> initial_wait_secs,
                                             bool wait_until_cloud_provider_ready) {
  // No wait for an absent, zero or negative value. Otherwise 30 means 30000 ms, or a token 10 ms
  // when the simulation runs fast.
  if (initial_wait_secs && *initial_wait_secs > 0)
    QThread::msleep(SimEnv::fast() ? 10 : static_cast<unsigned long>(*initial_wait_secs) * 1000);
  if (region && region->is_k8s()) return back_ends().wait_until_k8s_node_ready(region, instance_id);
  auto node = back_ends().find_node_by_instance_id(instance_id, region);
  // A node not yet in the list gets one refresh and a second lookup before the wait.
  if (!node) {
    back_ends().refresh_node_list(region, auth, username);
    node = back_ends().find_node_by_instance_id(instance_id, region);
  }
  const QString dir = back_ends().node_dir(node);
  if (dir.isEmpty()) return false;
  const bool ready = SimNodeLauncher::wait_until_ready(dir);
  // Refreshed even when the wait ran out, so that the list shows the node's state in either case.
  back_ends().refresh_node_list(region, auth, username);
  return ready;
}

void APIManager::start_node(const std::shared_ptr<CloudRegion>& region, const std::shared_ptr<CloudAuth>& auth,
                            const QString& instance_id, bool wait_until_cloud_provider_ready, bool reboot) {
  const OPResult r = back_ends().start_node(region, auth, instance_id, reboot);
  // There is no return value to carry a failure, so it is thrown.
  if (!r.success) throw OperationError(r);
  if (wait_until_cloud_provider_ready) QThread::msleep(SimEnv::delay_ms());
}

void APIManager::stop_node(const std::shared_ptr<CloudRegion>& region, const std::shared_ptr<CloudAuth>& auth,
                           const QString& instance_id) {
  const OPResult r = back_ends().stop_node(region, auth, instance_id);
  if (!r.success) throw OperationError(r);
}

OPResult APIManager::terminate_node(const std::shared_ptr<CloudRegion>& region, const std::shared_ptr<CloudAuth>& auth,
                                    const QString& instance_id, const QString& stop_reason) {
  // The reason goes into the log only and is written first, so it is on record even if the
  // termination fails.
  log_manager_glbl().get_logger().info(QStringLiteral("Terminating Cloud Worker %1: %2").arg(instance_id, stop_reason));
  return back_ends().terminate_node(region, auth, instance_id);
}

OPResult APIManager::replicate_node(const std::shared_ptr<CloudNode>& source,
                                    const std::shared_ptr<CloudNode>& target) {
  // A service copies between its own workers.
  if (source && source->is_k8s()) return back_ends().replicate_k8s_node(source, target);
  // The target is resolved first because its address and token go into the request, which is sent
  // to the source.
  auto [tep, tr] = back_ends().endpoint(target);
  if (!tr.success) return tr;
  auto [env, r] = control(source, ReplicateToRequest(tep.control_url.toString(), tep.token), 0);
  return r;
}

std::tuple<QString, QString, OPResult> APIManager::view_logs(const std::shared_ptr<CloudNode>& node, int worker_id) {
  const auto logs = control_ask(node, ViewLogsRequest(worker_id), 30000);
  if (!logs->op_result.success) return {QString(), QString(), logs->op_result};
  // The second string is empty on success and on failure; the log text is in the first.
  return {logs->log_text, QString(), logs->op_result};
}

std::tuple<int, std::optional<QString>, OPResult> APIManager::start_node_service(const std::shared_ptr<CloudNode>& node,
                                                                                 const QString& svc_name) {
  const auto started = control_ask(node, StartServiceRequest(svc_name), 30000);
  // On failure the port is 0 and the token is absent.
  if (!started->op_result.success) return {0, std::nullopt, started->op_result};
  return {started->port, started->token, started->op_result};
}

OPResult APIManager::restart_node_svc(const std::shared_ptr<CloudNode>& node, const QString& reason) {
  auto [env, r] = control(node, RestartServiceRequest(reason), RESTART_TIMEOUT_MS);
  // An accepted restart ends the processes the node had, so their ids are dropped and the node
  // counts as not ready. After a refused one the node stays as it was.
  if (r.success && node) {
    node->set_ready(false);
    node->set_worker_id_list({});
  }
  return r;
}

}  // namespace tavrixcore
