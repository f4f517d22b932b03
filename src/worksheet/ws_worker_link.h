#pragma once

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include "tavrixcore/api_base/conn_conf.h"
#include "tavrixcore/steps/step.h"
#include "tavrixcore/ws/sampling_settings.h"
#include "worksheet/cloud_worker_config_task.h"

class WSFeatureHost;
class NodeHeartBeatThread;
class ReconfigureWorksheetThread;
struct CloudWorkerConfigChoice;

namespace tavrixcore {
class CloudNode;
}  // namespace tavrixcore

// The worksheet's link with its Cloud Worker: the worker configuration dialog and what it hands back (a reload
// or a reconfiguration that replaces the tab), the commands carried over to the replacing tab, the heartbeat
// with the worker and its statistics, and the rebuild on a new worker process when the worker lost the
// worksheet's. Owned by its tab, whose entry points reach it.
class WSWorkerLink : public QObject {
  Q_OBJECT

 public:
  explicit WSWorkerLink(WSFeatureHost& host);
  ~WSWorkerLink() override;

  // A command to carry out on the worksheet's tab once it has moved to a worker.
  using CommandAfterMove = std::function<void(WSFeatureHost& host)>;

  static constexpr int HEART_BEAT_SEC = 30;
  static constexpr int HEART_BEAT_WARN_AFTER_FAILURE_COUNT = 3;
  inline static const QString NO_UPLOAD_WORKER_MSG =
      QStringLiteral("Please choose a Cloud Worker to upload the worksheet's data to.");
  // Title of the question offering the file's stopped worker (%1: its name).
  inline static const QString RESUME_SAVED_WORKER_TITLE = QStringLiteral("Resume %1?");
  static constexpr int SAVED_WORKER_WATCH_MSEC = 1000;
  inline static const QString NO_CACHED_DATA_QUESTION = QStringLiteral(
      "The saved worksheet file holds its steps but no data, and its data source is read on a Cloud Worker.\n\n"
      "Would you like to load the data from the below data source and re-apply steps?");
  inline static const QString WORKER_PROCESS_GONE_TITLE = QStringLiteral("Worker process ended");
  inline static const QString REPLAY_REFUSED_TITLE = QStringLiteral("Steps not applied again");

  // Observes each reconfiguration request before its job starts (tests).
  using ReconfigureObserver = std::function<void(
      const tavrixcore::ConnConfPtr& conn_conf, const tavrixcore::SamplingSettings& sampling_settings,
      const std::shared_ptr<tavrixcore::CloudNode>& node, const QList<tavrixcore::Step>& steps)>;
  inline static ReconfigureObserver reconfigure_observer_for_tests;
  // The pause between heartbeats (tests shorten it) and an observer of each heartbeat sent (tests).
  inline static int heart_beat_msec_for_tests = 0;
  inline static std::function<void(WSFeatureHost*)> heart_beat_observer_for_tests;

  // Heartbeat with the worksheet's Cloud Worker: consecutive failures, and whether "Working offline" was shown.
  int heart_beat_concurrent_failures = 0;
  bool heart_beat_warned_user = false;

  // derived values
  // The source of the worksheet's load step; the tab's own source when there is none.
  tavrixcore::ConnConfPtr _original_conn_conf() const;
  // The tab shows data cached in a worksheet file whose original source a worker can read again.
  bool _has_loadable_original_conn_conf() const;
  // The load result without its note that the source could not be read here, when the question about the
  // original source follows and says so itself.
  tavrixcore::OPResult _without_worker_source_warning(const tavrixcore::OPResult& result) const;

  // the dialog
  void on_cloud_worker_config_clicked();
  // Opens the worker configuration dialog for the task; what it hands back reloads or reconfigures the tab. When
  // the worksheet moves to a worker, the tab that replaces this one carries out then after its load.
  void start_cloud_worker_config_task(CloudWorkerConfigTask task, CommandAfterMove then = {});
  void on_cloud_reload();
  // After a load: a worksheet file saved from a running worker reopens there; one whose original source a worker
  // can read again offers to load it.
  void _check_to_load_from_original_source();

  // reconfiguration
  // steps: what the new tab applies after its load, in place of the recorded steps.
  void _reconfigure_worksheet(std::shared_ptr<tavrixcore::CloudNode> node,
                              const tavrixcore::SamplingSettings& sampling_settings,
                              tavrixcore::ConnConfPtr conn_conf = {}, bool requires_cloud_upload = false,
                              bool replicate = false, std::optional<QList<tavrixcore::Step>> steps = std::nullopt);
  void start_reconfigure_worksheet(tavrixcore::ConnConfPtr conn_conf,
                                   std::shared_ptr<const tavrixcore::SamplingSettings> sampling_settings,
                                   std::shared_ptr<tavrixcore::CloudNode> node, bool requires_cloud_upload,
                                   bool replicate);
  // Rebuilds the worksheet on a new data source and worker with the given steps, in a new tab.
  void _start_reconfigure_worksheet_thread(const tavrixcore::ConnConfPtr& conn_conf,
                                           const tavrixcore::SamplingSettings& sampling_settings,
                                           const std::shared_ptr<tavrixcore::CloudNode>& node = {},
                                           const std::optional<QList<tavrixcore::Step>>& existing_steps = std::nullopt,
                                           bool requires_cloud_upload = false, bool replicate = false);
  void _reconfigure_worksheet_thread_finished(ReconfigureWorksheetThread* reconfigure_worksheet_thread);
  // In the replacing tab once its load has ended: the command of the replaced tab, when the load succeeded,
  // once no dialog is open.
  void _run_command_after_replace(int replaced_tab_id, bool success);

  // heartbeat and worker statistics
  void _start_node_heart_beat_thread();
  void _heart_beat_thread_finished(NodeHeartBeatThread* node_heart_beat_thread = nullptr);
  void _start_refresh_node_memory_stat_thread();

  // lost worker processes
  // What a command that found the worksheet's process gone hands to the rebuild: carried out on the rebuilt tab
  // once it is free; note is added to the one message of the loss, which with ask asks whether to carry it out.
  struct AfterRebuild {
    CommandAfterMove then;
    QString note;
    bool ask = false;
  };
  void set_after_rebuild(AfterRebuild after);
  // The worker no longer runs the worksheet's process: the tab is rebuilt on the same worker with its steps.
  void _on_worker_process_gone();
  // A stopped step ended the worksheet's process: the tab is rebuilt on a new one with the steps before it.
  void _on_worker_steps_stopped();
  // The new worker process refused a step of the rebuilt worksheet's replay: the recorded list stays; the user
  // may retry it or change it in the steps dialog.
  void _on_replay_refused(const tavrixcore::OPResult& result);
  // Whether the tab of that id is being rebuilt on a new worker process (its replacement's load failure is then
  // handed back to it, silently).
  static bool is_rebuilding(int tab_id);
  // Rebuilds the worksheet on a new worker process of its Cloud Worker, in a new tab, replaying its whole step
  // list (the list of a rebuild still pending, if any) and the steps the lost process never took.
  void rebuild_on_new_worker_process();

 private:
  // True when the worksheet holds the rows of its load (read or cached), false for steps without data.
  bool _shows_cached_data() const;
  // The steps after the load step; none without a load step followed by others.
  std::optional<QList<tavrixcore::Step>> _get_existing_steps() const;
  void _on_cloud_worker_config_ok(const CloudWorkerConfigChoice& dialog);
  // A worksheet file saved from a Cloud Worker that is running again: reopened there with its steps. When that
  // worker exists but is stopped, stopped is set to it.
  bool _reopen_on_saved_worker(std::shared_ptr<tavrixcore::CloudNode>* stopped = nullptr);
  // Offers to resume the stopped worker of the file by name; true when it is being resumed.
  bool _ask_to_resume_saved_worker(const std::shared_ptr<tavrixcore::CloudNode>& worker);
  // Looks at the file's stopped worker until it is ready, then reopens the tab there; ends with the tab, when
  // the tab gets a worker or when the worker is gone.
  void _watch_saved_worker();
  QPointer<QTimer> _saved_worker_watch;
  static QSet<int>& _rebuilding_tabs();
  // The commands waiting for the tab that replaces theirs, by the replaced tab's id.
  static QHash<int, CommandAfterMove>& _commands_after_replace();
  void _carry_out_when_free(CommandAfterMove command, int waited_msec);
  // Hands the rebuild back here when the replacing worksheet fails to load.
  void _watch_rebuild();

  WSFeatureHost& _host;
  // The command handed to the reconfiguration started by the dialog's answer.
  CommandAfterMove _command_after_move;
  QMetaObject::Connection _rebuild_watch;
  int _failed_rebuilds = 0;
  AfterRebuild _after_rebuild;
  // This worksheet's "Working offline" box speaks for its worker until it is back online.
  bool _offline_notice_shown = false;
};
