#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

#include "tavrixcore/api_manager/record_types.h"
#include "tavrixcore/api_manager/response.h"
#include "tavrixcore/api_manager/wire_codec.h"
#include "tavrixcore/core_def/sampling_technique.h"
#include "tavrixcore/core_def/step_value_types.h"
#include "tavrixcore/core_def/tvx_conn.h"
#include "tavrixcore/object_store/listing_page.h"
#include "tavrixcore/util/cancel_token.h"

class QFile;
class QTemporaryDir;

namespace tavrixcore {
class DataFrame;
class ModelConfig;
class RelationalConnConf;
class S3ConnConf;
class WorksheetManager;
}  // namespace tavrixcore

namespace tavrixworker {

struct ModelBuild;
class ModelRegistry;

// A request's id that knows the record its answer must be: WorkerSession::reply takes no other record for it.
template <class Rep>
struct ReplyTo {
  qint64 value = 0;
  operator qint64() const { return value; }
};

// A request of type Req as its handler gets it; its id is typed by the request's Reply.
template <class Req>
struct Asked : tavrixcore::WireEnvelope {
  explicit Asked(const tavrixcore::WireEnvelope& env) : WireEnvelope(env), id{env.id} {}
  ReplyTo<typename Req::Reply> id;
};

// Everything one worker process answers: its worksheet session (load, steps run in the background, state,
// samples, saves, exports, profiles) and the files and scripts of the Cloud Worker's home. Answers go through
// the sender, which may be called from background threads. Background work runs on threads the session owns:
// its destructor stops what can be stopped (code tests, model builds, Python steps, waited scripts) and joins
// every one, so that no answer comes from a session that has gone.
class WorkerSession {
 public:
  using Sender = std::function<void(const tavrixcore::WireEnvelope&)>;
  using Handler = std::function<void(WorkerSession&, const tavrixcore::WireEnvelope&)>;

  WorkerSession(QString home, Sender send);
  ~WorkerSession();
  void handle(const tavrixcore::WireEnvelope& req);

  static constexpr qint64 SCRIPT_OUTPUT_CAP = 1 << 20;
  inline static const QString SUDO_NOTE =
      QStringLiteral("run_as_sudo is not honoured on this Cloud Worker: the script ran without elevation");

 private:
  // The handler of each request type (worker_dispatch.cpp); each takes its request as Asked<Req>.
  static const QHash<QString, Handler>& handlers();
  void heart_beat(const Asked<tavrixcore::HeartBeatRequest>& req);

  // Answers with the record under its type name, its result set to r as the worker shows it.
  void reply(qint64 id, const tavrixcore::OPResult& r, tavrixcore::Response& record);
  tavrixcore::WireEnvelope answer_envelope(qint64 id, const tavrixcore::OPResult& r,
                                           tavrixcore::Response& record) const;
  void reply(qint64 id, const tavrixcore::OPResult& r, tavrixcore::Response&& record) { reply(id, r, record); }
  // A generic Response, or a record R with its fields left empty (a failure).
  void reply(qint64 id, const tavrixcore::OPResult& r) { reply(id, r, tavrixcore::Response()); }
  template <class R>
  void reply(qint64 id, const tavrixcore::OPResult& r) {
    reply(id, r, R());
  }
  // The answer to an Asked request: its own Reply record only (the generic Response stays for failures).
  template <class Rep, class X>
  void reply(ReplyTo<Rep> id, const tavrixcore::OPResult& r, X&& record) {
    static_assert(std::is_same_v<std::decay_t<X>, Rep>, "a request is answered with its Reply record");
    tavrixcore::Response& base = record;
    reply(id.value, r, base);
  }
  template <class X, class Rep>
  void reply(ReplyTo<Rep> id, const tavrixcore::OPResult& r) {
    static_assert(std::is_same_v<X, Rep>, "a request is answered with its Reply record");
    reply(id.value, r, X());
  }
  // A worker file configuration mapped to the real file inside the home; null and *error when outside. A
  // database's rows are read here, and the read's warning (columns kept as text, say) goes to *warning.
  tavrixcore::ConnConfPtr map_conf(const tavrixcore::ConnConfPtr& conf, QString* error,
                                   QString* warning = nullptr) const;
  // The result with every path of this machine written as the worker sees it.
  tavrixcore::OPResult worker_view(tavrixcore::OPResult r) const;
  QString map_path(const QString& node_path, QString* error) const;
  void add_issue(const tavrixcore::OPResult& r);
  bool start_async(qint64 id, const std::function<void()>& work);
  // Like start_async, but the answer is work's result, sent once it has ended: a write is reported when the
  // file is complete (or why it is not). Meanwhile "Progress" parts keep the caller's silence limit from
  // counting a long write as a stalled worker.
  bool run_answered(qint64 id, const std::function<tavrixcore::OPResult()>& work);
  static constexpr int PROGRESS_INTERVAL_MS = 2000;
  // Runs work on a thread of this session (never detached); threads that ended are joined here first.
  void spawn(std::function<void()> work);
  bool closing() const { return closing_.load(); }

  void load_ws(const Asked<tavrixcore::LoadWSRequest>& req);
  void run_steps(const Asked<tavrixcore::RunStepsRequest>& req);
  void ws_state(const Asked<tavrixcore::GetWSStateRequest>& req);
  void get_df(const Asked<tavrixcore::GetDFRequest>& req);
  void save_ws(const Asked<tavrixcore::SaveWSRequest>& req);
  void export_data(const Asked<tavrixcore::ExportDataRequest>& req);
  void create_profile(const Asked<tavrixcore::CreateProfileRequest>& req);
  void file_status(const Asked<tavrixcore::GetFileStatusRequest>& req);
  void download_files(const Asked<tavrixcore::DownloadFilesRequest>& req);
  // Streams one open file as "FileChunk" messages of the request (the last one marked), shown under node_path.
  void send_file_chunks(qint64 id, QFile& file, const QString& rel, const QString& node_path, double mtime);
  void upload_file(const Asked<tavrixcore::UploadFileRequest>& req);
  void run_script(const Asked<tavrixcore::RunScriptRequest>& req);
  void test_code(const Asked<tavrixcore::TestCodeRequest>& req);
  // Cancels the running code tests: their Python ends and each answers that it was cancelled.
  void stop_test_code(const Asked<tavrixcore::StopTestCodeRequest>& req);
  void generate_code(const Asked<tavrixcore::GenerateCodeRequest>& req);
  // Only on a worker run by a Kubernetes-hosted service (worker_workflow_deploy.cpp).
  void deploy_workflow(const Asked<tavrixcore::DeployWorkflowRequest>& req);
  void preview(const Asked<tavrixcore::PreviewRequest>& req);
  void copy_objects(const Asked<tavrixcore::CopyObjectsRequest>& req);
  void download_objects(const Asked<tavrixcore::DownloadFilesRequest>& req);
  // The real path to write an object key to (its folders created); "" and *err when refused.
  QString object_write_path(const tavrixcore::ConnConfPtr& conf, const QString& key, QString* err) const;

  // Models (worker_models.cpp).
  void create_model(const Asked<tavrixcore::CreateModelRequest>& req);
  void abort_model(qint64 request_id);
  void run_build(const std::shared_ptr<ModelBuild>& build, const std::shared_ptr<const tavrixcore::DataFrame>& df,
                 const std::shared_ptr<tavrixcore::WorksheetManager>& wsm);
  // Logs a finished build's run (to its experiment service on a Kubernetes worker, else to this worker's
  // store): (experiment id, run id).
  std::pair<QString, QString> log_run(const QString& real_dir, const tavrixcore::ModelConfig& c,
                                      const QJsonObject& timing);
  void register_model(const Asked<tavrixcore::RegisterModelRequest>& req);
  void search_models(const Asked<tavrixcore::SearchModelsRequest>& req);
  void model_meta(const Asked<tavrixcore::GetModelMetaRequest>& req);
  void upload_model_files(const Asked<tavrixcore::UploadModelFilesRequest>& req);
  // model.json's real path for a prediction step's model file or URI; "" and *error when unknown or outside.
  QString locate_model(const QString& conf_file, const QString& uri, QString* error) const;

  // Relational sources (worker_relational.cpp).
 public:
  // The first PREVIEW_ROWS rows of a database query as CSV; fetching stops there.
  void preview_relational(const Asked<tavrixcore::PreviewRequest>& req);

 private:
  // The rows of a database configuration as an in-memory configuration for the worksheet to load; null and
  // *error (naming the database) when the read fails.
  tavrixcore::ConnConfPtr read_relational(const tavrixcore::ConnConfPtr& conf, QString* error, QString* warning) const;
  // The sampled rows of a database configuration, the read's warning to *warning when given; throws Error
  // naming the database.
  std::shared_ptr<const tavrixcore::DataFrame> read_relational_frame(const tavrixcore::RelationalConnConf& conf,
                                                                     tavrixcore::SamplingTechnique technique,
                                                                     std::optional<qint64> sample_size,
                                                                     std::optional<qint64>* total_rows,
                                                                     QString* warning = nullptr) const;
  // Writes the worksheet's rows into the destination's target table (created or appended to).
  tavrixcore::OPResult export_relational(const std::shared_ptr<tavrixcore::WorksheetManager>& target,
                                         const tavrixcore::RelationalConnConf& dest) const;
  // The real path of a file database inside the home ("" for server kinds, and with *error when refused).
  QString relational_file(const tavrixcore::RelationalConnConf& conf, QString* error) const;
  // What an extension kind answers: no driver yet, or no server once its driver is installed.
  QString extension_failure(tavrixcore::TVXConn kind) const;
  // Worker files (the home) and object storage (worker_object_store.cpp).
  void object_storage_meta(const Asked<tavrixcore::GetObjectStorageMetaRequest>& req);
  void create_folder(const Asked<tavrixcore::CreateFolderRequest>& req);
  void delete_keys(const Asked<tavrixcore::DeleteKeysRequest>& req);
  tavrixcore::ListingPage list_node_folder(const QString& prefix, int max_size,
                                           const std::optional<QString>& starting_token, tavrixcore::OPResult* r) const;
  // An S3 source as a file the readers take: its one key, or its keys read together into one Parquet file.
  tavrixcore::ConnConfPtr map_s3_conf(const tavrixcore::S3ConnConf& conf, QString* error) const;
  // Where an export to an S3 key is written first (*real), and the text naming the key (*shown).
  tavrixcore::OPResult s3_export_target(const tavrixcore::S3ConnConf& conf, QString* real, QString* shown) const;
  // Moves a written export into the bucket.
  tavrixcore::OPResult s3_export_finish(const tavrixcore::S3ConnConf& conf, const QString& real) const;

  QString home_;
  Sender send_;
  std::shared_ptr<tavrixcore::WorksheetManager> wsm_;
  QString ws_uuid_;
  std::atomic<bool> busy_{false};
  std::mutex issues_mutex_;
  QStringList issues_;
  std::mutex tests_mutex_;
  QList<tavrixcore::CancelTokenPtr> running_tests_;  // one token per code test that runs
  mutable std::unique_ptr<QTemporaryDir> s3_tmp_;
  std::shared_ptr<ModelBuild> build_;
  std::unique_ptr<ModelRegistry> registry_;  // union reads and exports of S3 sources

  struct Job {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
  };
  std::atomic<bool> closing_{false};  // set by the destructor: waits and loops of the threads end
  std::mutex jobs_mutex_;
  std::list<Job> jobs_;
};

}  // namespace tavrixworker
