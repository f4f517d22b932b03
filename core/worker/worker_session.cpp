/*
 * Answers the application's requests about the one worksheet this process holds, and about files,
 * scripts and code tests beside it. A handler parses the body, maps worker paths to real ones
 * under home_, and replies through send_; long work moves to threads started by spawn. Handlers
 * that need a worksheet answer NOT_FOUND until load_ws has set wsm_. The busy_ flag admits one
 * start_async or run_answered job at a time; the first kind leaves its failures in issues_ for
 * ws_state to collect, the second sends its result as the final reply.
 */
#include "worker_session.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <condition_variable>
#include <thread>

#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/api_base/relational_conn_conf.h"
#include "tavrixcore/api_base/s3_conn_conf.h"
#include "tavrixcore/api_manager/create_profile_request.h"
#include "tavrixcore/api_manager/download_files_request.h"
#include "tavrixcore/api_manager/export_data_request.h"
#include "tavrixcore/api_manager/generate_code_request.h"
#include "tavrixcore/api_manager/generate_code_response.h"
#include "tavrixcore/api_manager/get_df_request.h"
#include "tavrixcore/api_manager/get_df_response.h"
#include "tavrixcore/api_manager/get_file_status_request.h"
#include "tavrixcore/api_manager/get_file_status_response.h"
#include "tavrixcore/api_manager/get_ws_state_response.h"
#include "tavrixcore/api_manager/load_ws_request.h"
#include "tavrixcore/api_manager/load_ws_response.h"
#include "tavrixcore/api_manager/run_script_request.h"
#include "tavrixcore/api_manager/run_script_response.h"
#include "tavrixcore/api_manager/run_steps_request.h"
#include "tavrixcore/api_manager/save_ws_request.h"
#include "tavrixcore/api_manager/stream_parts.h"
#include "tavrixcore/api_manager/test_code_request.h"
#include "tavrixcore/api_manager/test_code_response.h"
#include "tavrixcore/api_manager/upload_file_request.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/dataprep/data_prep_c.h"
#include "tavrixcore/dataprep/predict_api_step.h"
#include "tavrixcore/python/child_process.h"
#include "tavrixcore/python/model_files.h"
#include "tavrixcore/python/python_bridge.h"
#include "tavrixcore/python/tvxf.h"
#include "tavrixcore/sim/node_paths.h"
#include "tavrixcore/steps/step.h"
#include "tavrixcore/util/safe_write.h"
#include "tavrixcore/ws/worksheet.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "tavrixcore/wsm/ws_file.h"
#include "worker_code_export.h"
#include "worker_models.h"
#include "worker_profile.h"

using namespace tavrixcore;

namespace tavrixworker {

namespace {

// A missing worksheet gives an empty list, so callers can pass wsm_ without a check of their own.
QList<QJsonObject> step_dicts(const std::shared_ptr<WorksheetManager>& wsm) {
  QList<QJsonObject> out;
  if (!wsm || !wsm->ws()) return out;
  for (const Step& s : wsm->ws()->step_list()) out.append(WorksheetManager::step_wire_dict(s));
  return out;
}

}  // namespace

// The locator is registered through a static call and captures this, so it must not outlive the
// session; the destructor takes it back.
WorkerSession::WorkerSession(QString home, Sender send)
    : home_(std::move(home)), send_(std::move(send)), registry_(std::make_unique<ModelRegistry>(home_)) {
  WorksheetManager::set_runs_on_worker(true);
  ModelFiles::set_locator([this](const QString& conf_file, const QString& uri, QString* error) {
    return locate_model(conf_file, uri, error);
  });
}

// The order matters: closing_ is set first, because script jobs poll it to leave their loops, then
// running work is cancelled, and then the threads are joined, as they use this object's members.
WorkerSession::~WorkerSession() {
  closing_ = true;
  // What can be stopped is stopped, so that the joins below end soon: each stopped test answers as cancelled.
  {
    std::lock_guard<std::mutex> g(tests_mutex_);
    for (const CancelTokenPtr& c : std::as_const(running_tests_)) c->cancel();
  }
  if (build_) build_->cancel->cancel();
  if (wsm_) wsm_->cancel_running_code();
  // The list is moved out under the lock and joined outside it, so a job that needs jobs_mutex_
  // while it finishes is not blocked by this wait.
  std::list<Job> jobs;
  {
    std::lock_guard<std::mutex> g(jobs_mutex_);
    jobs.swap(jobs_);
  }
  for (Job& j : jobs)
    if (j.thread.joinable()) j.thread.join();
  // Cleared after the joins: a job still running until then may look up a model through it.
  ModelFiles::set_locator({});
}

// Runs work on a thread of its own and keeps the handle for the destructor to join. Finished jobs
// are cleared out at the next call, so the list does not grow with the number of requests. The
// work must catch its own exceptions, since one that leaves a std::thread function ends the
// process.
void WorkerSession::spawn(std::function<void()> work) {
  std::lock_guard<std::mutex> g(jobs_mutex_);
  jobs_.remove_if([](Job& j) {
    // The flag is the last thing a job sets, so the join below waits just for the thread to wind
    // up and does not hold the lock for long.
    if (!j.done->load()) return false;
    if (j.thread.joinable()) j.thread.join();
    return true;
  });
  Job& job = jobs_.emplace_back();
  try {
    job.thread = std::thread([work = std::move(work), done = job.done] {
      work();
      done->store(true);
    });
  } catch (...) {
    // Without a thread the entry's done flag would stay false and the clean-up above would keep it
    // for good. It is still the last entry, as the lock has been held since it was added.
    jobs_.pop_back();
    throw;
  }
}

// Fills the record's op_result before it is turned into JSON, so the caller's record is changed.
// It is separate from reply so that get_df can attach a payload before sending.
WireEnvelope WorkerSession::answer_envelope(qint64 id, const OPResult& r, Response& record) const {
  record.op_result = worker_view(r);
  WireEnvelope env;
  env.id = id;
  env.type = record.type_name();
  env.body = record.to_json();
  return env;
}

void WorkerSession::reply(qint64 id, const OPResult& r, Response& record) { send_(answer_envelope(id, r, record)); }

// Works on its own copy, so the caller's result keeps the real paths. The message list is
// rewritten as well as msg, because both are sent.
OPResult WorkerSession::worker_view(OPResult r) const {
  // The application shows what the worker says: paths of this machine never leave it.
  r.msg = NodePaths::to_node_text(home_, r.msg);
  r.details = NodePaths::to_node_text(home_, r.details);
  for (QString& m : r.msgs) m = NodePaths::to_node_text(home_, m);
  return r;
}

QString WorkerSession::map_path(const QString& node_path, QString* error) const {
  return NodePaths::map(home_, node_path, error);
}

// Gives a source the core can load from this machine, or null with *error set. Files get their
// real path under home_, while a database is read right here, on the calling thread, and comes
// back as rows in memory. The warning is filled by database reads alone.
ConnConfPtr WorkerSession::map_conf(const ConnConfPtr& conf, QString* error, QString* warning) const {
  if (auto nf = std::dynamic_pointer_cast<NodeFileConnConf>(conf)) {
    const QString real = map_path(nf->file_path, error);
    if (real.isEmpty()) return nullptr;
    // A new conf of another type is built, so just the path, the sampling and the worksheet id
    // carry over. Anything else the load should know must be copied here too.
    auto out = std::make_shared<LocalFileConnConf>(real, nf->sampling_method, nf->sample_size);
    out->ws_uuid = nf->ws_uuid;
    return out;
  }
  if (auto lf = std::dynamic_pointer_cast<LocalFileConnConf>(conf)) {
    const QString real = map_path(lf->file_path, error);
    if (real.isEmpty()) return nullptr;
    // The clone keeps the request's conf on its worker path, which load_ws later puts back into
    // the load step.
    auto out = std::dynamic_pointer_cast<LocalFileConnConf>(lf->clone());
    out->file_path = real;
    return out;
  }
  if (conf && is_relational(conf->conn_type)) return read_relational(conf, error, warning);
  if (auto s3 = std::dynamic_pointer_cast<S3ConnConf>(conf)) return map_s3_conf(*s3, error);
  if (error)
    *error = conf ? QStringLiteral("%1 sources are not available on this Cloud Worker yet").arg(conf->friendly_desc())
                  : QStringLiteral("No data source given");
  return nullptr;
}

// Issues are stored as finished JSON text with the paths already rewritten, since ws_state sends
// them on unchanged.
void WorkerSession::add_issue(const OPResult& r) {
  std::lock_guard<std::mutex> g(issues_mutex_);
  issues_.append(QString::fromUtf8(QJsonDocument(worker_view(r).to_json()).toJson(QJsonDocument::Compact)));
}

// Accepts work whose outcome the application learns by polling ws_state: the reply goes out before
// the work starts, so it says nothing of the result. False means the request was refused and
// already answered.
bool WorkerSession::start_async(qint64 id, const std::function<void()>& work) {
  bool expected = false;
  // Test and set are one atomic step; with a separate read and write, two requests could both find
  // the flag clear and run on the same worksheet together.
  if (!busy_.compare_exchange_strong(expected, true)) {
    reply(id, OPResult::fail(WorksheetManager::BUSY_MSG, {}, OPResultErrorCode::BUSY));
    return false;
  }
  reply(id, OPResult::ok(QStringLiteral("Accepted")));
  spawn([this, work] {
    try {
      work();
    } catch (...) {
      add_issue(OPResult({.exc_info = true}));
    }
    // Cleared after the last issue is added, so a ws_state that sees the worker free also finds
    // every issue of this job.
    busy_ = false;
  });
  return true;
}

// Takes the same busy_ slot as start_async, but the application waits for the result: progress
// parts under the request's id show that the work goes on, and the result of work is the final
// reply.
bool WorkerSession::run_answered(qint64 id, const std::function<OPResult()>& work) {
  bool expected = false;
  if (!busy_.compare_exchange_strong(expected, true)) {
    reply(id, OPResult::fail(WorksheetManager::BUSY_MSG, {}, OPResultErrorCode::BUSY));
    return false;
  }
  const auto progress = [this, id](const QString& msg) {
    Progress part;
    part.msg = msg;
    send_(part.envelope(id));
  };
  progress(QStringLiteral("Accepted"));
  spawn([this, id, work, progress] {
    // The ticker uses these locals by reference, so it has to be joined before this job returns.
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::thread ticker([&] {
      std::unique_lock<std::mutex> lock(m);
      // The wait ends at once when done is set and otherwise times out after an interval, which
      // sends a part. Work that takes two and a half intervals sends "Working" twice.
      while (!cv.wait_for(lock, std::chrono::milliseconds(PROGRESS_INTERVAL_MS), [&] { return done; }))
        progress(QStringLiteral("Working"));
    });
    OPResult res;
    try {
      res = work();
    } catch (...) {
      res = OPResult({.exc_info = true});
    }
    {
      // Set under the lock, or the notify could fall between the ticker's check and its wait and
      // the job would sit out a whole further interval.
      std::lock_guard<std::mutex> g(m);
      done = true;
    }
    cv.notify_all();
    // Joined before the reply, so that no progress part can follow the final answer.
    ticker.join();
    // Free before the answer, so that a request sent on it is not refused as busy.
    busy_ = false;
    reply(id, res);
  });
  return true;
}

// Builds the new worksheet aside and puts it in wsm_ once it has loaded, so a failed load leaves
// the earlier worksheet, its id and its issues in place. The load runs on the calling thread, and
// the answer carries the steps, columns and row count at once.
void WorkerSession::load_ws(const Asked<LoadWSRequest>& req) {
  const LoadWSRequest r = LoadWSRequest::from_json(req.body);
  QString err, read_warning;
  ConnConfPtr conf = map_conf(r.conn_conf, &err, &read_warning);
  if (!conf) return reply<LoadWSResponse>(req.id, OPResult::fail(err, {}, OPResultErrorCode::INVALID_INPUT));
  if (busy_)
    return reply<LoadWSResponse>(req.id, OPResult::fail(WorksheetManager::BUSY_MSG, {}, OPResultErrorCode::BUSY));
  // A worker reads all rows unless the request's settings name a size.
  auto wsm = WorksheetManager::create({}, r.sampling_settings);
  OPResult loaded = wsm->load(conf);
  if (!loaded.success) return reply<LoadWSResponse>(req.id, loaded);
  // A database read's own warning comes first, as a local read's would.
  if (!read_warning.isEmpty()) {
    // A load that has no warning of its own loses its message to the read's. With read warning "A"
    // and load warning "B" the text is "A B"; msgs is rebuilt so that both fields agree.
    loaded.msg = loaded.warning ? read_warning + QLatin1Char(' ') + loaded.msg : read_warning;
    loaded.msgs = QStringList{loaded.msg};
    loaded.warning = true;
  }
  // The worker's steps name the source as the application knows it (a worker path).
  QList<Step> steps = wsm->ws()->step_list();
  if (!steps.isEmpty() && steps.first().step_type == StepType::LOAD) {
    steps.first().step_params.insert(StepParam::CONN_CONF, QVariant::fromValue(r.conn_conf));
    // The stored columns and reads are handed back as they are, since the change of source name
    // does not alter what the steps produced.
    wsm->update_steps(steps, wsm->ws()->step_columns(), wsm->ws()->step_reads());
  }
  wsm_ = wsm;
  // A model build on this worksheet finds scikit-learn imported already.
  PythonBridge::prepare(QStringLiteral("model_build"));
  // The request's id is kept so that both sides name the worksheet alike; a new one is made when
  // it gave none.
  ws_uuid_ = r.ws_uuid.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : r.ws_uuid;
  {
    // Issues still waiting belong to the worksheet just replaced and would otherwise be reported
    // for the new one.
    std::lock_guard<std::mutex> g(issues_mutex_);
    issues_.clear();
  }
  LoadWSResponse answer;
  answer.ws_uuid = ws_uuid_;
  answer.step_dict_list = step_dicts(wsm_);
  answer.step_columns = wsm_->step_columns_json();
  answer.row_count = wsm_->ws() ? wsm_->ws()->row_count() : 0;
  reply(req.id, loaded, answer);
}

namespace {
OPResult no_worksheet() {
  return OPResult::fail(QStringLiteral("This worker process holds no worksheet"),
                        QStringLiteral("404 Not Found: no worksheet loaded"), OPResultErrorCode::NOT_FOUND);
}
}  // namespace

// Checks the whole list before accepting it: a step that does not parse or a source that does not
// map refuses the request, and none of its steps run. Failures after that point go to issues_ and
// not into the reply.
void WorkerSession::run_steps(const Asked<RunStepsRequest>& req) {
  if (!wsm_) return reply(req.id, no_worksheet());
  const RunStepsRequest r = RunStepsRequest::from_json(req.body);
  QList<Step> steps;
  try {
    steps = WorksheetManager::get_steps_from_dict(r.step_dict_list);
  } catch (...) {
    return reply(req.id, OPResult({.exc_info = true, .error_code = OPResultErrorCode::INVALID_INPUT}));
  }
  // A list that starts with a load reads its source inside the home, and so does a join its right-hand file.
  for (Step& s : steps) {
    // A step without this parameter gives a null conf. For a load, map_conf then answers that no
    // data source was given; other steps are passed over below.
    const ConnConfPtr conf = s.step_params.value_or(StepParam::CONN_CONF, QVariant()).value<ConnConfPtr>();
    const bool file =
        std::dynamic_pointer_cast<NodeFileConnConf>(conf) || std::dynamic_pointer_cast<LocalFileConnConf>(conf);
    // Steps other than a load keep their parameters as sent, and so does a join whose right-hand
    // side is not a file.
    if (s.step_type != StepType::LOAD && !(s.step_type == StepType::JOIN && file)) continue;
    QString err;
    ConnConfPtr mapped = map_conf(conf, &err);
    if (!mapped) return reply(req.id, OPResult::fail(err, {}, OPResultErrorCode::INVALID_INPUT));
    s.step_params.insert(StepParam::CONN_CONF, QVariant::fromValue(mapped));
  }
  // The job holds the worksheet it was accepted for through its own pointer and does not read wsm_
  // from another thread.
  auto wsm = wsm_;
  const bool reset = r.reset_steps;
  start_async(req.id, [this, wsm, steps, reset, hosts = r.model_service_hosts] {
    // Set inside the job, so a request refused as busy leaves the hosts of the running one alone.
    PredictApiStep::set_vouched_hosts(hosts);
    // a step that ran with a note (exact decimals taken in doubles, ...) is told as its failures are
    for (const OPResult& res : wsm->run_step_list(steps, reset)) {
      if (!res.success || res.warning) add_issue(res);
    }
  });
}

// The application polls this after start_async. While a job runs, the steps and columns are left
// out, as the job may be changing them, and the issues stay queued for a later poll.
void WorkerSession::ws_state(const Asked<GetWSStateRequest>& req) {
  if (!wsm_) return reply<GetWSStateResponse>(req.id, no_worksheet());
  // Read once, so that the whole answer rests on one state. A job that ends a moment later is
  // still reported as busy, and its issues come with the next poll.
  const bool busy = busy_.load();
  QStringList issues;
  if (!busy) {
    std::lock_guard<std::mutex> g(issues_mutex_);
    // The swap empties the queue, so an issue is told a single time.
    issues.swap(issues_);
  }
  GetWSStateResponse answer;
  answer.busy = busy;
  if (!busy) {
    answer.step_dict_list = step_dicts(wsm_);
    answer.step_columns = wsm_->step_columns_json();
  }
  answer.async_op_issues_json_list = issues;
  answer.row_count = wsm_->ws() ? wsm_->ws()->row_count() : 0;
  reply(req.id, OPResult::ok(), answer);
}

// Sends a sample of the current frame as a binary payload beside the JSON answer. Without a method
// and size in the request it takes the top DEFAULT_SAMPLE_SIZE_APP rows.
void WorkerSession::get_df(const Asked<GetDFRequest>& req) {
  if (!wsm_ || !wsm_->ws()) return reply<GetDFResponse>(req.id, no_worksheet());
  const GetDFRequest r = GetDFRequest::from_json(req.body);
  auto df = wsm_->ws()->df();
  if (!df) return reply<GetDFResponse>(req.id, no_worksheet());
  const qint64 size = r.sample_size_app.value_or(CoreDef::DEFAULT_SAMPLE_SIZE_APP);
  df = DataPrepC().sample(df, r.sampling_method.value_or(QStringLiteral("TOP")), size);
  // The folder gets a unique name, so samples do not overwrite one another, and it is removed with
  // its file when the function returns.
  QTemporaryDir dir(CorePaths::temp_folder() + QStringLiteral("/df-XXXXXX"));
  const QString path = dir.filePath(QStringLiteral("sample.tvxf"));
  Tvxf::write(*df, path);
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) throw Error(QStringLiteral("Could not read %1").arg(path));
  GetDFResponse sample;
  WireEnvelope env = answer_envelope(req.id, OPResult::ok(), sample);
  env.payload_kind = QStringLiteral("tvxf");
  env.payload = f.readAll();
  // Describes the payload as a single frame that fills it: a file of 1200 bytes gives one entry of
  // length 1200.
  env.frames = QJsonArray{QJsonObject{{"frame_id", "df"}, {"length", qint64(env.payload.size())}}};
  send_(env);
}

// The path is checked before the request is accepted, so a bad one is answered at once; writing
// and reading back happen in the job.
void WorkerSession::save_ws(const Asked<SaveWSRequest>& req) {
  if (!wsm_) return reply(req.id, no_worksheet());
  const SaveWSRequest r = SaveWSRequest::from_json(req.body);
  QString err;
  const QString real = map_path(r.file_path, &err);
  if (real.isEmpty()) return reply(req.id, OPResult::fail(err, r.file_path, OPResultErrorCode::INVALID_INPUT));
  auto wsm = wsm_;
  run_answered(req.id, [wsm, r, real]() -> OPResult {
    QDir().mkpath(QFileInfo(real).absolutePath());
    auto dest = std::make_shared<LocalFileConnConf>(real, r.sampling_method, r.sample_size);
    const OPResult res = wsm->save_ws(dest, r.include_data);
    if (!res.success) {
      // The writer's first line names the file and the cause.
      OPResult failed = res;
      if (!failed.msg.startsWith(QStringLiteral("Cannot save"))) {
        // The writer's own text goes into details, so the cause is not lost. It is taken from res,
        // because failed.msg is already overwritten by then. The real path in the message becomes
        // a worker path when worker_view prepares the reply.
        failed.msg = QStringLiteral("Could not save the worksheet to %1").arg(real);
        failed.msgs = QStringList{failed.msg};
        failed.details = res.msgs_text() + QLatin1Char('\n') + res.details;
      }
      return failed;
    }
    // Done only once the file reads back as the worksheet just written.
    try {
      const WsFile::ReadResult back = WsFile::read(real, QString(), false);
      // Just the number of steps is compared: with five steps in the worksheet, a file that reads
      // back with four is a failure even though it could be read.
      const qsizetype expected_steps = wsm->ws() ? wsm->ws()->step_list().size() : 0;
      if (back.content.steps.size() != expected_steps)
        return OPResult::fail(QStringLiteral("Cannot save to %1: the file read back holds %2 steps, not %3.")
                                  .arg(real)
                                  .arg(back.content.steps.size())
                                  .arg(expected_steps),
                              {}, OPResultErrorCode::INTERNAL);
    } catch (const Error& e) {
      return OPResult::fail(QStringLiteral("Cannot save to %1: the file written does not read back.").arg(real),
                            e.message(), OPResultErrorCode::INTERNAL);
    }
    return OPResult::ok(QStringLiteral("Saved worksheet to %1 on the Cloud Worker").arg(r.file_path));
  });
}

// Writes the session's data, or another source run through the given steps, to a file, a database
// table or S3. Destination, source and steps are resolved before the job is accepted, so mistakes
// in them are answered directly. An S3 export is first written to a local file and handed to
// s3_export_finish afterwards.
void WorkerSession::export_data(const Asked<ExportDataRequest>& req) {
  if (!wsm_) return reply(req.id, no_worksheet());
  const ExportDataRequest r = ExportDataRequest::from_json(req.body);
  QString err;
  auto nf = std::dynamic_pointer_cast<NodeFileConnConf>(r.conn_conf);
  auto lf = std::dynamic_pointer_cast<LocalFileConnConf>(r.conn_conf);
  auto rel = std::dynamic_pointer_cast<RelationalConnConf>(r.conn_conf);
  auto s3 = std::dynamic_pointer_cast<S3ConnConf>(r.conn_conf);
  // This is the name used in messages; for a database it is the target table. S3 gets its name
  // from s3_export_target below.
  QString node_path = nf ? nf->file_path : lf ? lf->file_path : rel ? rel->target_table_name : QString();
  QString real;
  if (s3) {
    const OPResult target = s3_export_target(*s3, &real, &node_path);
    if (!target.success) return reply(req.id, target);
  } else {
    if (node_path.isEmpty())
      return reply(req.id,
                   OPResult::fail(QStringLiteral("Exports to %1 are not available on this Cloud Worker yet")
                                      .arg(r.conn_conf ? r.conn_conf->friendly_desc() : QStringLiteral("nothing")),
                                  {}, OPResultErrorCode::NOT_SUPPORTED));
    // A database leaves real empty here, since export_relational looks up its own file.
    if (!rel) real = map_path(node_path, &err);
    if (!rel && real.isEmpty()) return reply(req.id, OPResult::fail(err, node_path, OPResultErrorCode::INVALID_INPUT));
  }
  // Applying the steps to another source: that source is loaded in a worksheet of its own, the worksheet's
  // steps (its load aside) run on it and the result is written; the session's worksheet stays as it is.
  ConnConfPtr source;
  QList<Step> steps;
  if (r.source_conn_conf) {
    source = map_conf(r.source_conn_conf, &err);
    if (!source) return reply(req.id, OPResult::fail(err, {}, OPResultErrorCode::INVALID_INPUT));
    try {
      for (const Step& s : WorksheetManager::get_steps_from_dict(r.step_dict_list.value_or(QList<QJsonObject>())))
        if (s.step_type != StepType::LOAD) steps << s;
    } catch (...) {
      return reply(req.id, OPResult({.exc_info = true, .error_code = OPResultErrorCode::INVALID_INPUT}));
    }
  }
  auto wsm = wsm_;
  run_answered(req.id, [this, wsm, source, steps, real, node_path, rel, s3]() -> OPResult {
    const QString failed = QStringLiteral("Could not export the data to %1").arg(node_path);
    // Taken before anything is written, for the comparison at the end that tells a new file from
    // an earlier one left in place.
    const QByteArray before = SafeWrite::stamp(real);
    auto target = wsm;
    QStringList step_failures;
    if (source) {
      SamplingSettings all_rows;
      // The other source is exported in full, whatever sampling a new worksheet would start with.
      all_rows.change_with_sampling_technique(SamplingSettings::ALL);
      target = WorksheetManager::create({}, all_rows);
      const OPResult loaded = target->load(source);
      if (!loaded.success) {
        // The temporary worksheet has to be deleted on this early way out too; the other paths
        // reach the call after the write.
        target->delete_();
        return OPResult::fail(failed, loaded.msgs_text() + QLatin1Char('\n') + loaded.details, loaded.error_code);
      }
      // A failing step does not stop the export: the rows are still written and the failures are
      // added to the answer as a warning.
      for (const OPResult& res : target->run_step_list(steps, false))
        if (!res.success) step_failures << res.msgs_text();
    }
    OPResult res;
    try {
      if (rel) {
        res = export_relational(target, *rel);
      } else {
        QDir().mkpath(QFileInfo(real).absolutePath());
        // Lower-cased so that "OUT.XLSX" counts as xlsx. JSON is recognised by its own test first,
        // and any other suffix, or none, gives CSV.
        const QString ext = QFileInfo(real).suffix().toLower();
        if (WorksheetManager::json_export_path(real))
          res = target->export_to_json(real);
        else if (ext == QLatin1String("xlsx"))
          res = target->export_to_xl(real);
        else if (ext == QLatin1String("parquet"))
          res = target->export_to_parquet(real);
        else
          res = target->export_to_csv(real);
      }
    } catch (const std::exception& e) {
      res = OPResult::fail(QString::fromUtf8(e.what()));
    }
    // Runs after a good local write only, and its result replaces the earlier one, so a failed
    // hand-over counts as a failed export.
    if (res.success && s3) res = s3_export_finish(*s3, real);
    if (source) target->delete_();
    // A write the core reports as failed is a failure too, not only one it raises; the writer's first line
    // names the file and the cause.
    if (!res.success) {
      const QString first = res.msg.section(QLatin1Char('\n'), 0, 0);
      // With a database real is empty, and every string contains the empty string, so node_path is
      // tested in its place. A first line that names no target gets one: "disk full" becomes
      // "Could not export the data to /out/a.csv: disk full".
      const bool names_file = first.contains(real.isEmpty() ? node_path : real) || first.contains(node_path);
      return OPResult::fail(names_file ? first : failed + QStringLiteral(": ") + first,
                            res.msgs_text() + QLatin1Char('\n') + res.details, res.error_code);
    }
    // Complete only when the file there is the one just written, with its bytes: an earlier file of that name
    // left in place does not count.
    if (!rel && !s3 && (QFileInfo(real).size() <= 0 || SafeWrite::stamp(real) == before))
      return OPResult::fail(
          SafeWrite::failure(real, QFileInfo(real).size() <= 0
                                       ? QStringLiteral("the file is missing or empty after the write")
                                       : QStringLiteral("the earlier file was not replaced")),
          failed, OPResultErrorCode::INTERNAL);
    OPResult done = OPResult::ok(QStringLiteral("Exported data to %1").arg(node_path));
    if (!step_failures.isEmpty()) {
      done.warning = true;
      done.msgs << step_failures;
    }
    return done;
  });
}

// Writes the profile as an HTML file and answers before it exists; a failure while building it
// turns up in ws_state. The id becomes the file name, so an empty one, a slash or ".." is refused
// to keep the file in the profiles folder.
void WorkerSession::create_profile(const Asked<CreateProfileRequest>& req) {
  if (!wsm_ || !wsm_->ws()) return reply(req.id, no_worksheet());
  const CreateProfileRequest r = CreateProfileRequest::from_json(req.body);
  if (r.profile_uuid.isEmpty() || r.profile_uuid.contains(QLatin1Char('/')) ||
      r.profile_uuid.contains(QLatin1String("..")))
    return reply(req.id, OPResult::fail(QStringLiteral("Invalid profile id %1").arg(r.profile_uuid), {},
                                        OPResultErrorCode::INVALID_INPUT));
  // The frames are picked up now, so the page shows the data as it was at the request. A null
  // original gives a page without the comparison.
  auto df = wsm_->ws()->df();
  auto original = r.compare_to_original ? wsm_->ws()->original_df() : nullptr;
  const QString dir = home_ + QStringLiteral("/.tavrix/profiles");
  start_async(req.id, [this, df, original, r, dir] {
    QDir().mkpath(dir);
    SafeWrite::write_file(dir + QLatin1Char('/') + r.profile_uuid + QStringLiteral(".html"),
                          WorkerProfile::html(r.profile_title, df, original).toUtf8());
  });
}

// Paths that do not exist are left out of the answer, so the application sees a missing file by
// its absence. A path that cannot be mapped fails the whole request. Folders add their files only
// when recursive is set.
void WorkerSession::file_status(const Asked<GetFileStatusRequest>& req) {
  const GetFileStatusRequest r = GetFileStatusRequest::from_json(req.body);
  QList<FileStatus> out;
  for (const QString& p : r.node_path_list) {
    QString err;
    const QString real = map_path(p, &err);
    if (real.isEmpty())
      return reply<GetFileStatusResponse>(req.id, OPResult::fail(err, p, OPResultErrorCode::INVALID_INPUT));
    const QFileInfo fi(real);
    if (!fi.exists()) continue;
    if (fi.isDir()) {
      if (!r.recursive) continue;
      QDirIterator it(real, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
      while (it.hasNext()) {
        const QFileInfo f(it.next());
        // Times are sent in seconds with a fraction: 1500 ms becomes 1.5.
        out.append(FileStatus{NodePaths::to_node_path(home_, f.absoluteFilePath()), f.size(),
                              f.lastModified().toMSecsSinceEpoch() / 1000.0});
      }
    } else {
      // The path goes back as it was asked for, so the application can match it to its request.
      out.append(FileStatus{p, fi.size(), fi.lastModified().toMSecsSinceEpoch() / 1000.0});
    }
  }
  GetFileStatusResponse answer;
  answer.file_status_list = out;
  reply(req.id, OPResult::ok(), answer);
}

// Gathers the complete file list first, so an unknown or missing path is refused before any chunk
// has gone out. The chunks then travel under the request's id, and the closing reply gives the
// number of files sent and names what was skipped.
void WorkerSession::download_files(const Asked<DownloadFilesRequest>& req) {
  const DownloadFilesRequest r = DownloadFilesRequest::from_json(req.body);
  if (r.conn_conf) return download_objects(req);
  QStringList files, links, others;
  for (const QString& p : r.node_path_list) {
    QString err;
    const QString real = map_path(p, &err);
    if (real.isEmpty()) return reply(req.id, OPResult::fail(err, p, OPResultErrorCode::INVALID_INPUT));
    const QFileInfo fi(real);
    if (!fi.exists())
      return reply(req.id, OPResult::fail(QStringLiteral("No such file on the Cloud Worker: %1").arg(p), {},
                                          OPResultErrorCode::NOT_FOUND));
    if (fi.isDir()) {
      // Links (and what lies behind them) and special files stay here; the answer names them.
      QDirIterator it(real, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      r.recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
      while (it.hasNext()) {
        const QFileInfo entry(it.next());
        // Links are tested first because isFile and isDir look at the link's target and would let
        // one through as an ordinary file.
        if (entry.isSymLink())
          links << entry.filePath();
        else if (entry.isFile())
          files << entry.filePath();
        else if (!entry.isDir())
          others << entry.filePath();
      }
    } else {
      files << real;
    }
  }
  const auto relative = [&](const QString& real) {
    // With "/data" to cut, "/data/in/a.csv" becomes "/in/a.csv" and then, without its leading
    // slash, "in/a.csv". The same form is the key in known_mtimes.
    QString rel = NodePaths::to_node_path(home_, real);
    if (!r.node_path_to_cut.isEmpty() && rel.startsWith(r.node_path_to_cut)) rel = rel.mid(r.node_path_to_cut.size());
    while (rel.startsWith(QLatin1Char('/'))) rel.remove(0, 1);
    return rel;
  };
  files.sort();
  int sent = 0;
  for (const QString& real : files) {
    const QString node_path = NodePaths::to_node_path(home_, real);
    const QString rel = relative(real);
    const QFileInfo fi(real);
    const double mtime = fi.lastModified().toMSecsSinceEpoch() / 1000.0;
    // Compared in whole seconds: a file changed at 1700.9 counts as unchanged for a known time of
    // 1700 and is not sent again.
    if (r.known_mtimes.contains(rel) && r.known_mtimes.value(rel) == static_cast<qint64>(mtime)) continue;
    QFile f(real);
    if (!f.open(QIODevice::ReadOnly)) continue;
    send_file_chunks(req.id, f, rel, node_path, mtime);
    ++sent;
  }
  OPResult done = OPResult::ok(QStringLiteral("Sent %1 files").arg(sent));
  links.sort();
  others.sort();
  for (const QString& real : links) done.msgs << QStringLiteral("Skipped the symbolic link %1").arg(relative(real));
  for (const QString& real : others) done.msgs << QStringLiteral("Skipped %1: not a regular file").arg(relative(real));
  done.warning = !done.msgs.isEmpty();
  reply(req.id, done);
}

void WorkerSession::send_file_chunks(qint64 id, QFile& file, const QString& rel, const QString& node_path,
                                     double mtime) {
  // The size is read once, so all chunks of a file state the same total.
  const qint64 size = file.size();
  qint64 offset = 0;
  // The body runs before any test, so an empty file still sends one chunk, with last set as 0 + 0
  // >= 0. A file of two and a half CHUNK_BYTES sends three, the third marked last.
  do {
    FileChunk chunk;
    chunk.path = rel;
    chunk.node_path = node_path;
    chunk.offset = offset;
    chunk.size = size;
    chunk.mtime = mtime;
    const QByteArray bytes = file.read(wire::CHUNK_BYTES);
    chunk.last = offset + bytes.size() >= size;
    send_(chunk.envelope(id, bytes, QStringLiteral("bytes")));
    offset += bytes.size();
    if (chunk.last) break;
  } while (true);
}

// Takes one chunk per request and keeps nothing in memory between them: the part file holds what
// has arrived, and the offset in the request says where the bytes go.
void WorkerSession::upload_file(const Asked<UploadFileRequest>& req) {
  const UploadFileRequest r = UploadFileRequest::from_json(req.body);
  QString err;
  const QString path = r.conn_conf ? object_write_path(r.conn_conf, r.node_path, &err) : map_path(r.node_path, &err);
  if (path.isEmpty()) return reply(req.id, OPResult::fail(err, r.node_path, OPResultErrorCode::INVALID_INPUT));
  // For a size of 10 and an offset of 8, two bytes fit, three are refused, and a single byte is
  // refused if it claims to be the last chunk.
  if (r.offset < 0 || r.offset + req.payload.size() > r.size || (r.last && r.offset + req.payload.size() != r.size))
    return reply(req.id, OPResult::fail(QStringLiteral("The chunk does not fit the size of %1").arg(r.node_path), {},
                                        OPResultErrorCode::INVALID_INPUT));
  // The part file lies beside its target, so the closing rename stays within one folder.
  const QString part = path + QStringLiteral(".tvx-part");
  QDir().mkpath(QFileInfo(path).absolutePath());
  try {
    // The earlier file stays as it is until the last chunk is in the part file and that is renamed onto it.
    SafeWrite::write_part(part, path, r.offset, req.payload);
    if (r.last) SafeWrite::commit(part, path);
  } catch (const Error& e) {
    return reply(req.id, OPResult::fail(QString(e.message()).replace(path, r.node_path)));
  }
  // A time of zero or less leaves the time of writing. The file is opened because setFileTime
  // works on an open file, and the upload still counts as done if that fails.
  if (r.last && r.mtime > 0) {
    QFile done(path);
    if (done.open(QIODevice::ReadWrite))
      done.setFileTime(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(r.mtime * 1000)),
                       QFileDevice::FileModificationTime);
  }
  reply(req.id, OPResult::ok());
}

// The suffix alone picks the interpreter: ".py" goes to Python and everything else to the shell.
// Without wait_for_end the reply goes out at once; otherwise it follows from the job when the
// script has ended.
void WorkerSession::run_script(const Asked<RunScriptRequest>& req) {
  const RunScriptRequest r = RunScriptRequest::from_json(req.body);
  QString err;
  const QString path = map_path(r.script_path, &err);
  if (path.isEmpty())
    return reply<RunScriptResponse>(req.id, OPResult::fail(err, r.script_path, OPResultErrorCode::INVALID_INPUT));
  if (!QFileInfo(path).isFile())
    return reply<RunScriptResponse>(
        req.id, OPResult::fail(QStringLiteral("No such script on the Cloud Worker: %1").arg(r.script_path), {},
                               OPResultErrorCode::NOT_FOUND));
  ChildProcess::Options o;
  // Never elevated: an argument list with a minimal environment, run as this process's user.
  if (path.endsWith(QLatin1String(".py"))) {
    o.program = QStringLiteral("/usr/bin/python3");
    if (!QFileInfo(o.program).isExecutable()) o.program = QStandardPaths::findExecutable(QStringLiteral("python3"));
  } else {
    o.program = QStringLiteral("/bin/sh");
  }
  o.args = QStringList{path};
  o.working_dir = home_;
  o.inherit_env = false;
  o.env_set = QStringList{QStringLiteral("PATH=/usr/local/bin:/usr/bin:/bin"), QStringLiteral("HOME=") + home_,
                          QStringLiteral("LANG=C.UTF-8")};
  o.output_cap = SCRIPT_OUTPUT_CAP;
  // A request for elevation does not fail; the script runs without it, and this note leads the
  // error output in both kinds of reply.
  const QString sudo_note = r.run_as_sudo ? SUDO_NOTE + QLatin1Char('\n') : QString();
  if (r.run_as_sudo)
    log_manager_glbl().get_logger().info(QStringLiteral("%1 asked for elevation: not honoured").arg(r.script_path));
  // Shared, because the job's function object must be copyable and has to keep the process alive
  // after this handler returns.
  auto proc = std::make_shared<ChildProcess>(o);
  if (!r.wait_for_end) {
    // This reply carries no output but the note, and what the script prints later is not sent.
    RunScriptResponse started;
    started.std_err = sudo_note;
    reply(req.id, OPResult::ok(QStringLiteral("Started %1").arg(r.script_path)), started);
    // Left running until it ends or the worker process does.
    spawn([this, proc] {
      while (!proc->finished() && !closing()) proc->pump(200);
    });
    return;
  }
  // Waited for off the message loop, so that heartbeats and state requests are answered meanwhile.
  const auto id = req.id;
  spawn([this, proc, r, sudo_note, id] {
    while (!proc->finished() && !closing()) proc->pump(200);
    // The loop also ends when the session closes, so the state is asked again; a script that
    // finished at that moment is still reported with its output.
    if (!proc->finished()) {
      proc->kill_group();
      return reply<RunScriptResponse>(
          id, OPResult::fail(QStringLiteral("The script %1 was stopped: the worker process ends").arg(r.script_path),
                             {}, OPResultErrorCode::CANCELLED));
    }
    QString out = QString::fromUtf8(proc->stdout_data());
    QString errs = sudo_note + QString::fromUtf8(proc->stderr_data());
    if (proc->stdout_truncated()) out += QStringLiteral("\n[output cut at 1 MB]");
    if (proc->stderr_truncated()) errs += QStringLiteral("\n[output cut at 1 MB]");
    const bool ok = proc->exited_normally();
    const OPResult res = ok ? OPResult::ok(QStringLiteral("Ran %1").arg(r.script_path))
                            : OPResult::fail(QStringLiteral("The script %1 failed").arg(r.script_path), errs);
    // Sent for a failed script as well, so its output up to the failure reaches the application.
    RunScriptResponse answer;
    answer.std_out = out;
    answer.std_err = errs;
    reply(id, res, answer);
  });
}

// Tries a code block on a sample and sends the result as CSV, leaving the worksheet unchanged. It
// does not take busy_, so tests can run beside each other and beside a job.
void WorkerSession::test_code(const Asked<TestCodeRequest>& req) {
  if (!wsm_ || !wsm_->ws()) return reply<TestCodeResponse>(req.id, no_worksheet());
  const TestCodeRequest r = TestCodeRequest::from_json(req.body);
  const QString code = QString::fromUtf8(QByteArray::fromBase64(r.code_block_encoded.toLatin1()));
  // The request's flag decides if it is given; otherwise code in which no function name is found
  // is taken for SQL.
  const bool is_sql = r.is_sql.value_or(Step::get_method_name_in_code(code).isEmpty());
  if (is_sql && r.sql_table_name.value_or(QString()).trimmed().isEmpty())
    return reply<TestCodeResponse>(req.id, OPResult::fail(QStringLiteral("No SQL table name given for the test query"),
                                                          {}, OPResultErrorCode::INVALID_INPUT));
  auto df = wsm_->ws()->df();
  const auto id = req.id;
  auto cancel = std::make_shared<CancelToken>();
  {
    // Registered before the thread starts, so a stop that arrives straight after the request
    // already finds this test.
    std::lock_guard<std::mutex> g(tests_mutex_);
    running_tests_.append(cancel);
  }
  // Python and SQL run off the message loop, so that state requests (and a stop) are answered meanwhile.
  spawn([this, df, r, id, is_sql, cancel] {
    // Takes the token off the list on every way out of the job, early returns and exceptions
    // included, so that stop_test_code counts just the tests under way.
    const auto done = qScopeGuard([this, cancel] {
      std::lock_guard<std::mutex> g(tests_mutex_);
      running_tests_.removeAll(cancel);
    });
    const PythonCancelScope cancel_scope(cancel);
    try {
      DataPrepC dp;
      auto sample = dp.sample(df, r.sampling_method.isEmpty() ? QStringLiteral("TOP") : r.sampling_method,
                              r.sample_size.value_or(CoreDef::DEFAULT_SAMPLE_SIZE_APP));
      // Both kinds pass the block on still encoded. The table name can be read without a check,
      // because an SQL test without one was refused above.
      const Step step = is_sql ? Step(StepType::RUN_SQL, StepParams{{StepParam::CODE_BLOCK, r.code_block_encoded},
                                                                    {StepParam::TABLE_NAME, *r.sql_table_name}})
                               : Step(StepType::RUN_CODE, StepParams{{StepParam::CODE_BLOCK, r.code_block_encoded},
                                                                     {StepParam::CODE_BLOCK_IS_ENCODED, true}});
      const StepRunOutput out = dp.run_step(sample, step);
      if (!out.df)
        return reply<TestCodeResponse>(
            id, OPResult::fail(
                    QStringLiteral("The function returned a value, not a data frame: %1").arg(out.value_text.left(200)),
                    out.console_output.trimmed()));
      QString console = out.console_output;
      // The returned value goes on a line of its own after the printed text: output "hi" and value
      // "3" give "hi", a line break and "3".
      if (!out.value_text.isEmpty()) console += (console.isEmpty() ? QString() : QStringLiteral("\n")) + out.value_text;
      const QString csv = out.df ? out.df->to_csv() : QString();
      TestCodeResponse answer;
      // Base64 is plain ASCII, so the Latin-1 conversion loses nothing of the UTF-8 text.
      answer.test_result_csv_b = QString::fromLatin1(csv.toUtf8().toBase64());
      reply(id, OPResult::ok(console), answer);
    } catch (const PythonError& e) {
      // The user's error reads as in the application: its type, its text and its line.
      reply<TestCodeResponse>(id, cancel->is_cancelled()
                                      ? OPResult::fail(QStringLiteral("Test stopped"), {}, OPResultErrorCode::CANCELLED)
                                      : OPResult({.msg = PythonBridge::error_report(e), .exc_info = true}));
    } catch (...) {
      // A stop can surface as some other exception than PythonError, so the token is asked here
      // too before the error is reported as the user's.
      if (cancel->is_cancelled())
        return reply<TestCodeResponse>(
            id, OPResult::fail(QStringLiteral("Test stopped"), {}, OPResultErrorCode::CANCELLED));
      reply<TestCodeResponse>(id, OPResult({.exc_info = true}));
    }
  });
}

// Asks all running tests to stop and does not wait for them: they send their own cancelled answers
// and leave the list afterwards. The count is taken under the same lock as the cancelling, so it
// matches the tests reached.
void WorkerSession::stop_test_code(const Asked<StopTestCodeRequest>& req) {
  std::lock_guard<std::mutex> g(tests_mutex_);
  for (const CancelTokenPtr& c : std::as_const(running_tests_)) c->cancel();
  reply(req.id, OPResult::ok(QStringLiteral("Stopped %1 code test(s)").arg(running_tests_.size())));
}

// Runs on the calling thread and answers with the paths of the files written.
void WorkerSession::generate_code(const Asked<GenerateCodeRequest>& req) {
  if (!wsm_ || !wsm_->ws()) return reply<GenerateCodeResponse>(req.id, no_worksheet());
  const GenerateCodeRequest r = GenerateCodeRequest::from_json(req.body);
  // Made before the check, since a refusal also carries the paths of the existing files in this
  // record.
  GenerateCodeResponse answer;
  // An earlier export of the name is named, and kept, unless the request replaces it.
  if ((answer.existing_file_paths = WorkerCodeExport::kept_files(home_, r)))
    return reply(req.id,
                 OPResult::fail(QStringLiteral("The code export %1 already exists").arg(r.export_name),
                                answer.existing_file_paths->join(u'\n'), OPResultErrorCode::INVALID_INPUT),
                 answer);
  // Filled by generate when it has something to tell, and then shown on a second line below the
  // file count.
  QString note;
  // The shapes come from the columns the request carries, else from those this worksheet stored; the steps
  // run again only when neither knows every step's.
  const QStringList paths = WorkerCodeExport::generate(home_, r, wsm_->ws()->step_list(), &note,
                                                       wsm_->ws()->step_columns(), wsm_->ws()->step_reads());
  answer.generated_file_paths = paths;
  reply(req.id,
        OPResult::ok(QStringLiteral("Generated %1 files").arg(paths.size()) +
                     (note.isEmpty() ? QString() : QStringLiteral("\n") + note)),
        answer);
}

}  // namespace tavrixworker
