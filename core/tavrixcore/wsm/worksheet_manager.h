#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantList>
#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

#include "tavrixcore/api_base/conn_conf.h"
#include "tavrixcore/api_base/eng_conf.h"
#include "tavrixcore/core_def/op_result.h"
#include "tavrixcore/core_def/timed_mutex.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/steps/step.h"
#include "tavrixcore/util/cancel_token.h"
#include "tavrixcore/ws/col_stats.h"
#include "tavrixcore/ws/sampling_settings.h"
#include "tavrixcore/ws/worksheet.h"
#include "tavrixcore/wsm/ws_file.h"

namespace tavrixcore {

class CloudNode;
class WebsClient;
class APIManager;
class LoadWSResponse;
class VersionCache;

namespace engine {
class TableHandle;
struct ReadOutcome;
}  // namespace engine

// Owns one worksheet's data in the engine (a table per version), runs its steps and answers the grid's
// questions about it. Held by Ptr: the tab and every job keep one. Local worksheets run in-process; a worksheet
// on a Cloud Worker lives in a worker process there, and this manager holds the sample it fetched.
class WorksheetManager : public std::enable_shared_from_this<WorksheetManager> {
 public:
  static std::shared_ptr<WorksheetManager> create(std::shared_ptr<CloudNode> node = {},
                                                  std::optional<SamplingSettings> sampling_settings = {});
  ~WorksheetManager();

  inline static const QString BUSY_MSG = QStringLiteral("Worksheet is busy with another operation");
  inline static const QString CLOSED_MSG = QStringLiteral("The worksheet was closed");
  inline static const QString UNTRUSTED_MSG = QStringLiteral(
      "This step runs code that came from outside this installation and has not been allowed. Allow it when the "
      "worksheet asks, or set code_from_files = always in the [security] section of core.conf.");

  // state, [any]
  std::shared_ptr<Worksheet> ws() const;
  std::shared_ptr<CloudNode> node() const { return node_; }
  QString tab_name() const;
  void set_tab_name(const QString& name);
  std::shared_ptr<WebsClient> webs_client() const;  // null without a worker process
  QString worker_uuid() const;                      // "" without a worker process
  APIManager& api_manager() const;                  // api_manager_glbl()
  bool has_others_comment_in_activities() const;
  bool is_closed() const { return closed_.load(); }

  // loading and steps, [job]
  // A worksheet file replays its steps after the load; the result's warning names the steps that failed.
  OPResult load(ConnConfPtr conn_conf, EngConfPtr node_eng_conf = {});
  // One result per step. reset_steps = true replays a recorded list from the load: a step that fails stays in
  // the list, marked (Step::failure), and the following ones still run. Otherwise the steps are new: a step
  // that fails is not recorded. Recent versions are kept: a replay starts from the kept version of its longest
  // unchanged start (undo, an edited step list), and new steps that give the same rows on every run take the
  // version they made before (redo).
  QList<OPResult> run_step_list(const QList<Step>& step_list, bool reset_steps);
  OPResult run_step_list_on_node(const QList<Step>& step_list, bool reset_steps);
  static bool has_node_only_step(const QList<Step>& step_list);
  // Set once by a Cloud Worker's own process: there the steps that need a worker run like the others.
  static void set_runs_on_worker(bool on);
  static bool runs_on_worker();
  // Steps from a peer: a dictionary may carry the failure mark of the step's last run ("failure"), which
  // step_wire_dict() adds and a stored dictionary never holds.
  static QList<Step> get_steps_from_dict(const QList<QJsonObject>& step_dict_list);
  static QJsonObject step_wire_dict(const Step& step);
  void update_df(std::shared_ptr<const DataFrame> df);
  // The columns of the steps' results become unknown unless given (one per step, the load first).
  void update_steps(const QList<Step>& new_step_list);
  void update_steps(const QList<Step>& new_step_list, const QList<engine::lang::StepColumns>& columns,
                    const QList<engine::StepRead>& reads = {});
  // With the columns as the worker sent them (step_columns_json()); a malformed list leaves them unknown.
  void update_steps_with_columns(const QList<Step>& new_step_list, const QList<QJsonObject>& step_columns);
  // The columns of each step's result as the worksheet stored them, with the files the steps read, one object
  // per step as a request carries them; none unless every step's columns are known.
  std::optional<QList<QJsonObject>> step_columns_json() const;
  // Column views follow the current columns; the new list is handed to the worksheet, which installs it whole
  // when the user-interface thread next reads it.
  void refresh_col_view_stat();  // [ui]
  void reset_col_view_stat_list();

  // reading
  QVariantList get_unique_values(const QString& col_name, int rows_to_return) const;  // [ui] throws
  qint64 get_unique_values_count(const QString& col_name) const;                      // [ui] throws
  std::shared_ptr<ColStats> get_col_stats(const QString& col_name) const;             // [job] throws

  // saving and exporting: failures are returned (save_ws_to_local_path, the autosave, throws)
  // col_views: the column views as the user-interface thread read them, for a save run by a job; without
  // them the save reads the live list and runs on the user-interface thread.
  OPResult save_ws(ConnConfPtr conn_conf, bool include_data,
                   std::optional<QList<ColViewStat>> col_views = std::nullopt);
  // autosave_of: the autosave's record of the worksheet file it continues (WsFileContent::autosave_of).
  void save_ws_to_local_path(const QString& file_path, bool include_data = false, const QJsonObject& autosave_of = {});
  OPResult export_to_xl(const QString& export_file_path, const QString& sampling_method = QStringLiteral("ALL"),
                        qint64 sample_size = 50000, bool for_xl_prep = false);
  OPResult export_to_csv(const QString& path);
  // An array of records; for a .jsonl or .ndjson path, a record a line (JSON lines, which reopen as JSON).
  OPResult export_to_json(const QString& path);
  static bool json_export_path(const QString& path);  // .json, .jsonl or .ndjson, any case
  OPResult export_to_parquet(const QString& path);
  std::tuple<QString, QString, OPResult> import_from_xl(const QString& import_file_path);
  static std::pair<QList<Step>, QString> process_dp_commands(const QString& commands);
  OPResult create_profile(std::shared_ptr<WebsClient> webs_client, const QString& profile_uuid,
                          const QString& profile_title, bool compare_to_original = false);
  QString get_code_friendly_ws_name() const;

  // activity
  void add_sys_log_success(const QString& text);
  void add_sys_log_err(const QString& text);
  // Lines of one moment, in order: each text, and whether it tells of a failure.
  void add_sys_logs(const QList<std::pair<QString, bool>>& lines);
  void add_comment(const QString& text);
  void delete_();
  // Ends the Python code a step of this worksheet is running (its step fails as cancelled); for closing.
  void cancel_running_code();

  // code from outside
  QList<Step> untrusted_code_steps() const;
  void trust_code_steps();
  static void trust_code_steps(QList<Step>& steps);

  // Whether the loaded rows are those a worksheet file stores (not its source read again).
  bool rows_from_file() const;
  // The Cloud Worker the opened worksheet file was saved from; none for other loads and older files.
  std::optional<WsFileWorker> saved_worker() const;
  // The record of replaced sorts the worksheet's files carry: the opened file's, and what the next save writes.
  QList<WsFileReplacedSort> replaced_sorts() const;
  void set_replaced_sorts(const QList<WsFileReplacedSort>& sorts);
  // For tests and the engine side: the table of the current data (null before a load or after delete_()).
  std::shared_ptr<engine::TableHandle> current_table() const;
  // The history's budget (VersionCache says what it holds): how many recent versions besides the current one are
  // kept, and how large they may be together, and the checkpoints besides them (times the cells of the larger of
  // the load and the current data). By default 2 and 2.5.
  void set_version_budget(int max_versions, double size_factor);
  // A version `checkpoint_every` steps past the nearest checkpoint before it stays as a checkpoint besides them,
  // at most `max_checkpoints` (within 2.5 times that size): a replay far back runs from the nearest one. By
  // default 10 and 3.
  void set_checkpoints(int checkpoint_every, int max_checkpoints);
  // For tests: how many versions and checkpoints are kept, the current one included.
  std::pair<qsizetype, qsizetype> kept_versions() const;
  // The cells of the engine tables the history holds besides the load and the current data.
  qint64 history_cells() const;
  // For tests: how many leading steps of the last run took a kept version instead of running.
  qsizetype last_reused_steps() const { return last_reused_steps_.load(); }
  // For tests: the texts of the activity lines this worksheet's last save wrote.
  const WsFileActivityTexts& activity_texts() const { return activity_texts_; }

 private:
  WorksheetManager(std::shared_ptr<CloudNode> node, std::optional<SamplingSettings> sampling_settings);
  struct Snapshot {
    std::shared_ptr<engine::TableHandle> table;
    std::shared_ptr<const DataFrame> df;
  };
  Snapshot snapshot() const;  // throws Error(CLOSED) after delete_()
  // An export of the current rows by write: a failure is returned, with the writer's message first.
  OPResult export_with(const QString& path, void (*write)(const DataFrame&, const QString&));
  OPResult load_locked(ConnConfPtr conn_conf);
  // A table just read from the data source becomes the worksheet's start: its rows, a one-step list, no versions
  // or caches of the table before.
  // `every_row`: the table holds the source's every row, so its columns are those a new read gives.
  OPResult adopt_loaded(const ConnConfPtr& conn_conf, const engine::ReadOutcome& outcome, bool every_row);
  OPResult load_on_node(ConnConfPtr conn_conf, EngConfPtr eng_conf);  // run lock held
  OPResult adopt_node_loaded(const ConnConfPtr& conn_conf, const LoadWSResponse& resp,
                             std::shared_ptr<const DataFrame> df);
  OPResult save_ws_on_node(ConnConfPtr conn_conf, bool include_data);
  OPResult load_ws_file(const QString& path, ConnConfPtr conn_conf);
  bool install_ws_file(const WsFile::ReadResult& rr,
                       const std::shared_ptr<engine::TableHandle>& table);  // false: closed
  QStringList replay_ws_file_steps(const QList<Step>& steps);
  static OPResult closed_result();
  // The views of the given columns in their order (see the definition).
  static QList<ColViewStat> col_views_for(const QList<ColViewStat>& current, const QStringList& cols);
  void save_to_path(const QString& path, const WsFileData& data, std::optional<unsigned> new_mode = std::nullopt,
                    const std::optional<QList<ColViewStat>>& col_views = std::nullopt,
                    const QJsonObject& autosave_of = {});
  QList<OPResult> run_steps_locked(const QList<Step>& step_list, bool reset_steps);  // run lock held
  OPResult replay_load_locked(const Step& load_step);
  // Why a step may not run here (a worker-only step, code not allowed); a result without error otherwise.
  static OPResult refusal_of(const Step& step, const QString& code_setting);
  void install_run(const std::shared_ptr<Worksheet>& w, const std::shared_ptr<engine::TableHandle>& table,
                   const QList<Step>& recorded, const QList<engine::lang::StepColumns>& columns,
                   const QList<engine::StepRead>& reads,
                   const std::optional<QList<QByteArray>>& keys = std::nullopt);  // keys: of the recorded steps
  void add_activity(const QString& text, ActivityState state, bool is_comment);
  QString next_table_name();

  std::shared_ptr<CloudNode> node_;
  SamplingSettings initial_sampling_;
  QString table_prefix_;
  std::atomic<qint64> version_{0};
  std::atomic<bool> closed_{false};
  CancelTokenPtr code_cancel_ = std::make_shared<CancelToken>();  // stops Python runs of this worksheet's steps

  mutable TimedMutex state_mutex_{QStringLiteral("WorksheetManager.state")};
  TimedMutex run_mutex_{QStringLiteral("WorksheetManager.run")};
  std::shared_ptr<Worksheet> ws_;
  std::shared_ptr<WebsClient> webs_client_;  // kept after delete_() for the clean-up job
  QString tab_name_;
  std::shared_ptr<engine::TableHandle> load_table_;
  std::shared_ptr<engine::TableHandle> current_table_;
  std::unique_ptr<VersionCache> versions_;  // under state_mutex_; cleared with every new load table
  std::atomic<qsizetype> last_reused_steps_{0};
  bool rows_from_file_ = false;
  std::optional<WsFileWorker> saved_worker_;
  QList<WsFileReplacedSort> replaced_sorts_;
  WsFileActivityTexts activity_texts_;  // of this worksheet's saves, autosaves among them
  // The include-data choice of the worksheet file this worksheet came from (method, size).
  std::optional<std::pair<SamplingTechnique, std::optional<qint64>>> file_data_choice_;
  // unique values and counts per (table, column[, n])
  mutable std::map<QString, QVariantList> unique_values_cache_;
  mutable std::map<QString, qint64> unique_count_cache_;
};

using WorksheetManagerPtr = std::shared_ptr<WorksheetManager>;

}  // namespace tavrixcore
