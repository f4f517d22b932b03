// The Model command of a worksheet on simulated Cloud Workers: the model configuration it builds from the
// build-model dialog's answers, its checks before the dialog, the status dialog of a running build, and the
// poll handler that follows a build to its end (driven with jobs whose results the test sets, each next check
// started by moving the core's clock on), then builds run for real on the worker.
#include <unistd.h>

#include <csignal>

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QScopeGuard>
#include <QStatusBar>
#include <QtTest>

#include "common/worker_fixture.h"
#include "common/ws_tab_driver.h"
#include "feature_services.h"
#include "foundation/app_conf.h"
#include "foundation/app_def.h"
#include "foundation/app_state.h"
#include "foundation/msg_box.h"
#include "foundation/signal_registry.h"
#include "shell/app_starter.h"
#include "shell/main_win.h"
#include "shell/tab_kind_registry.h"
#include "shell/tab_manager.h"
#include "support/box_recorder.h"
#include "support/fake_feature_services.h"
#include "support/moved_clock.h"
#include "support/tab_requests.h"
#include "support/test_support.h"
#include "support/ws_tab_test_access.h"
#include "tab_kinds.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_def/model_objective.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/sim/sim_node_launcher.h"
#include "tavrixcore/ws/worksheet.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "widgets/tvx_status_bar.h"
#include "worksheet/busy_notification_thread.h"
#include "worksheet/create_and_check_model_thread.h"
#include "worksheet/ws_model_commands.h"
#include "worksheet/ws_tab.h"
#include "worksheet/ws_tab_dialogs.h"
#include "worksheet/ws_tab_ui.h"

using namespace tavrixcore;

// Forwards to the underscore-named members of the tab and its model commands, so a case can enter
// the command at one chosen stage: the command itself, the handler of a finished job, or a build
// start without the dialog and its checks.
struct WSTabModelTestAccess {
  static void on_model(WSTab& tab, std::optional<ModelOption> option = std::nullopt,
                       const std::optional<QStringList>& columns = std::nullopt) {
    // The pointer refers to this function's own parameter, so it is valid until the call returns
    // and the command must not keep it. No option gives a null pointer, as when the user names no
    // model kind beforehand.
    tab._on_model(option ? &*option : nullptr, columns);
  }
  // Hands the handler a job whose result fields the case has filled in, without a thread having
  // run. The cases here keep ownership and delete the job after the call.
  static void finished(WSTab& tab, CreateAndCheckModelThread* job) {
    tab.model_commands()._on_create_and_check_model_thread_finished(job);
  }
  // Gives the frequency of the worksheet's time-sample steps for one date column, or nothing when
  // no step supplies it.
  static std::optional<QString> frequency(const WSTab& tab, const QString& col) {
    return tab.model_commands()._get_time_frequency_from_steps(col);
  }
  static void pause_heart_beat(WSTab& tab) { tab.starting_long_running_node_task(); }
  static void open_model_dir(WSTab& tab, bool show_notebook) {
    tab.model_commands()._open_model_dir_in_jupyter(show_notebook);
  }
  // A build started on the worker as the command would, past the command's own checks.
  static void start_build(WSTab& tab, const std::shared_ptr<ModelConfig>& config) {
    // The heartbeat is paused before the build is started, the same state the command leaves the
    // tab in. Without it, a later check that the heartbeat runs again after the build would pass
    // without proving anything.
    tab.starting_long_running_node_task();
    tab.model_commands()._start_model_build(config);
  }
  // Frees a tab from its build state when the start job was captured by the test and so will not
  // report an end of its own.
  static void end_build(WSTab& tab) { tab.model_commands()._end_model_build(); }
};

namespace {

// The build dialogs as the test answers them.
// Closes the result dialog of a completed build without a follow-up.
struct NoFollowUps final : WSModelFollowUpDialogs {
  std::optional<ModelResultChoice> model_result(QWidget*, const ModelConfig&, qint64) override { return std::nullopt; }
};

// Stands in for both build dialogs: it counts each opening, keeps what the command passed in, and
// answers from fields the case has set. It is installed once by address, and init() assigns a
// fresh value into the same object, so the installed pointer stays good while counters, hooks and
// answers start over.
class ModelDialogsDouble final : public WSModelBuildDialogs {
 public:
  int build_dialogs = 0;
  // Runs between the opening of the dialog and its answer, so a case can change the world
  // meanwhile, for example delete the tab or wait until the sheet is rebuilt.
  std::function<void()> while_build_open;
  std::optional<ModelOption> last_option;
  std::optional<QStringList> last_columns;
  BuildModelChoice answer;

  int status_dialogs = 0;
  ModelStatusView::Answer status_answer;
  std::function<void()> while_status_open;
  // The summary line first and the build log second, as the command's status handler returned
  // them.
  std::pair<QString, QString> status_shown;

  BuildModelChoice build_model(QWidget*, const std::shared_ptr<WorksheetManager>&, const QString&,
                               std::optional<ModelOption> initial_model_option,
                               const std::optional<QStringList>& selected_column_list,
                               const std::optional<QList<ExperimentService>>&) override {
    ++build_dialogs;
    // The hook runs before the answer is copied out, so a hook may wait for seconds in its own
    // event loop and the command still gets its reply only afterwards, as with a real modal
    // dialog.
    if (while_build_open) while_build_open();
    last_option = initial_model_option;
    last_columns = selected_column_list;
    return answer;
  }

  // A status dialog without a window. It points back to its owner, which is a member of the test
  // object, and holds its own copy of the handler, so it does not depend on the reference passed
  // to model_status.
  class View final : public ModelStatusView {
   public:
    View(ModelDialogsDouble* owner, ModelBuildStatusHandler handler) : _owner(owner), _handler(std::move(handler)) {}
    // Asks the handler once, on opening, then lets the hook act, then answers. The order matters
    // for a build that ends while the dialog is up: the status shown is from before the end, and
    // the command reads the answer after it.
    Answer exec() override {
      _owner->status_shown = _handler();
      if (_owner->while_status_open) _owner->while_status_open();
      return _owner->status_answer;
    }
    bool saving_logs() const override { return false; }
    // There is no window to close, and exec() returns by itself, so a request to close the dialog
    // has nothing to do.
    void reject() override {}

   private:
    ModelDialogsDouble* _owner;
    ModelBuildStatusHandler _handler;
  };

  std::shared_ptr<ModelStatusView> model_status(QWidget*, const ModelBuildStatusHandler& handler) override {
    ++status_dialogs;
    return std::make_shared<View>(this, handler);
  }
};

// A supervised build over the shop data, as the dialog answers with its defaults.
BuildModelChoice choice_of(ModelType type) {
  // The date column, cluster count and spreadsheet rows are filled in whatever the type. A
  // regression configuration that comes out without clusters or a time feature therefore shows
  // that the command left them out, not that the dialog gave none.
  BuildModelChoice c;
  c.accepted = true;
  c.model_type = type;
  c.target_column = QStringLiteral("bought");
  c.date_column = QStringLiteral("day");
  c.num_clusters = 4;
  c.training_samples_text = QStringLiteral("1000");
  c.excel_rows_text = QStringLiteral("100");
  c.experiment_service_key = AppDef::CLOUD_WORKER_INTERNAL_EXP_SVC;
  return c;
}

// `bought` is a boolean column (true/false), which a regression and a forecast take as 0 and 1.
QByteArray shop_csv() {
  // The objective follows from the price alone: it is true for prices 21 to 49, which are 29 of
  // every 50 rows. The 400 rows hold eight such rounds, so 232 are true and 168 false, and a
  // simple model finds the rule quickly.
  QByteArray csv = "price,kind,bought\n";
  for (int i = 0; i < 400; ++i)
    csv += QStringLiteral("%1,%2,%3\n")
               .arg(i % 50)
               .arg(i % 3 == 0 ? "book" : "toy")
               .arg(i % 50 > 20 ? "true" : "false")
               .toUtf8();
  return csv;
}

// Objectives that make no model: one value, no value, every value distinct; a numeric input beside them.
QByteArray objectives_csv(int rows) {
  // Row 0 reads "0,a,,C0,no" and row 1 "1,a,,C1,yes". The `code` column has as many distinct
  // values as rows, `blank` has none, and `label` is a good objective that fails on a small row
  // count alone.
  QByteArray csv = "x,same,blank,code,label\n";
  for (int i = 0; i < rows; ++i)
    csv += QStringLiteral("%1,a,,C%2,%3\n").arg(i % 13).arg(i).arg(i % 2 ? "yes" : "no").toUtf8();
  return csv;
}

// An objective with a chosen count of distinct values among the rows ("a" where they run out).
QByteArray distinct_csv(int distinct, int rows) {
  // The first distinct - 1 rows get a value of their own and the rest share "a", which is the last
  // distinct value. With 13 of 15, rows 0 to 11 hold C0 to C11 and the other three hold "a". The
  // count comes out right as long as rows is not below distinct.
  QByteArray csv = "x,code\n";
  for (int i = 0; i < rows; ++i)
    csv += QStringLiteral("%1,%2\n").arg(i % 7).arg(i < distinct - 1 ? QStringLiteral("C%1").arg(i) : "a").toUtf8();
  return csv;
}

// Many rows for a forest: a build that runs long enough to be aborted.
QByteArray long_build_csv() {
  // The class is the row number modulo 5, so each of the five classes has 12000 rows. The three
  // inputs run through different prime lengths, and the amount of data together with a forest
  // gives the cases time to kill, close or abort the build.
  QByteArray csv = "a,b,c,kind\n";
  for (int i = 0; i < 60000; ++i)
    csv += QStringLiteral("%1,%2,%3,%4\n").arg(i % 97).arg((i * 7) % 89).arg((i * 13) % 83).arg(i % 5).toUtf8();
  return csv;
}

// A driver process started ahead (a spare, or the model process whose forks run the builds) reads its pipe; a
// run reads nothing.
bool waits_for_a_run(const QString& pid, const QByteArray& cmd) {
  // The kernel separates the arguments in a command line with zero bytes, so the pattern matches a
  // whole argument and not a part of a path. The explicit lengths 7 and 8 are needed because a
  // plain string conversion would stop at the leading zero.
  if (!cmd.contains(QByteArray("\0spare\0", 7)) && !cmd.contains(QByteArray("\0zygote\0", 8))) return false;
  // The buffer is zeroed and one byte is held back because readlink writes no terminator. A failed
  // readlink gives -1, and the process then counts as one that runs something.
  char target[64] = {};
  const QByteArray link = QStringLiteral("/proc/%1/fd/0").arg(pid).toUtf8();
  return ::readlink(link.constData(), target, sizeof target - 1) > 0 && QByteArray(target).startsWith("pipe:");
}

// The simulated worker's Python processes of a home that run something (the trainer runs there).
QStringList python_under(const QString& home) {
  // Finds the processes by scanning /proc for command lines that hold both the bridge script and
  // the path of this home, so workers of other homes running at the same time are not counted.
  QStringList out;
  for (const QString& p : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    // Process directories have numeric names; entries such as "self" or "sys" are passed over.
    if (p.isEmpty() || !p[0].isDigit()) continue;
    QFile f(QStringLiteral("/proc/%1/cmdline").arg(p));
    // A process may end between the listing and this open, which is no error for the scan.
    if (!f.open(QIODevice::ReadOnly)) continue;
    const QByteArray cmd = f.readAll();
    if (cmd.contains("tavrix_bridge.py") && cmd.contains(home.toUtf8()) && !waits_for_a_run(p, cmd) &&
        !ws_fixture::gone(p.toLongLong()))
      out << p;
  }
  return out;
}

// Ctrl+M: the tab's Model command as the user gives it; false when the tab offers no enabled Model action.
bool press_model(WSTab& tab) {
  // Triggering the action runs the whole command before this returns, dialogs included, since the
  // doubles answer at once. The cases can therefore look at the dialog counters and captured jobs
  // right after the call.
  for (const auto& a : tab.tab_action_list)
    if (a->name == QStringLiteral("model") && a->popup_action && a->popup_action->isEnabled()) {
      a->popup_action->trigger();
      return true;
    }
  return false;
}

// Works on a copy of the node's data and hands it back through update(). No value removes the
// figures altogether, which differs from 0 free bytes; the total is fixed at 16 GiB because the
// cases vary the free part alone.
void set_free_memory(const std::shared_ptr<CloudNode>& node, std::optional<qint64> free_bytes) {
  CloudNodeData d = node->data();
  if (free_bytes)
    d.system_stat = NodeSystemStat{.free_mem_bytes = *free_bytes, .total_mem_bytes = 16LL << 30};
  else
    d.system_stat.reset();
  node->update(d);
}

}  // namespace

// The cases share one window and two worksheets, one on a container worker and one on a
// machine-image worker, and init() puts both back to idle before each case. The tab's jobs
// normally land in `jobs` unstarted, so a case plays the worker by filling in their results. Cases
// with real builds empty that hook for their duration and drive the checks by moving the clock.
// Notices, heartbeats, opened pages, hand-overs and boxes are recorded by hooks set in
// initTestCase().
class TestWSTabModel : public QObject {
  Q_OBJECT

  tavrix_test::FakeWSServices fakes;
  ModelDialogsDouble dialogs;
  NoFollowUps follow_ups;
  std::unique_ptr<AppStarter> starter;
  std::unique_ptr<MainWin> win;
  tavrix_test::BoxRecorder recorder{QMessageBox::Ok};
  // The core's clock, moved on to make the next check of a build due at once.
  MovedClock clock;
  QString dir;
  std::shared_ptr<CloudNode> container, ami;
  // These two tabs live through the whole run. A case that would damage its tab, or needs other
  // data, opens its own and deletes it at the end.
  WSTab* container_tab = nullptr;
  WSTab* ami_tab = nullptr;
  QList<CreateAndCheckModelThread*> jobs;  // started by the tab, taken by the test
  QStringList notices;
  // Heartbeats counted by tab id, so the beats of the other open worksheets do not disturb a case.
  QHash<int, int> heart_beats;
  // A completed build as it was handed over. The configuration is copied, so later changes to the
  // tab's shared one do not show here.
  struct HandOver {
    ModelConfig config;
    qint64 duration = 0;
    ModelType type = ModelType::CLASSIFICATION;
    // The boxes recorded up to the moment of the hand-over, which separates the build's own
    // messages from whatever comes after it.
    QStringList boxes_before;
  };
  QList<HandOver> hand_overs;
  QList<CloudWorkerConfigTask> worker_config_tasks;
  QList<std::shared_ptr<CloudNode>> reconfigured;
  // The path part of each web page the application asked to open; the other arguments of the
  // signal are dropped.
  QStringList pages;

  // Opens the data as a local worksheet, has the tab moved to the worker as a user would, and
  // returns the new tab once it is usable. Null means the file did not open or no such tab came
  // within 30 seconds, so each caller verifies the result. Because the recorder is cleared at the
  // end, answers and boxes belong after this call.
  WSTab* moved_to_worker(const std::shared_ptr<CloudNode>& worker, const QString& name,
                         const QByteArray& bytes = shop_csv()) {
    const QString csv = tavrix_test::write_file(dir, name, bytes);
    WSTab* local = ws_fixture::open_file(*win, csv);
    if (!local) return nullptr;
    // Taken after the local tab is opened, so that tab's id is in the set too and cannot be
    // mistaken for the moved one.
    QSet<int> before;
    for (Tab* t : win->tab_registry->tab_list) before << t->tab_id;
    local->start_reconfigure_worksheet(std::make_shared<LocalFileConnConf>(csv),
                                       std::make_shared<const SamplingSettings>(), worker, true);
    // The new tab on the worker, not one opened there before.
    WSTab* moved = nullptr;
    tavrix_test::wait_until(
        [&] {
          for (Tab* t : win->tab_registry->tab_list) {
            auto* ws = qobject_cast<WSTab*>(t);
            // A tab appears in the registry before it can be used. It counts once it is ready, has
            // its worksheet, and no longer carries the id of the tab it is replacing, which is
            // when the exchange of the two tabs is over.
            if (ws && !before.contains(ws->tab_id) && ws->state() != TabState::DELETED && ws->wsm()->node() == worker &&
                ws->ready() && ws->wsm()->ws() && !ws->replacing_current_tab_id)
              moved = ws;
          }
          return moved != nullptr;
        },
        30000);
    if (moved) ws_fixture::settle(*win, moved);
    // Gives events still queued by the move time to run, so that a late box is raised before the
    // recorder is emptied and not in the middle of the case.
    QTest::qWait(200);
    // The move's own boxes are not the test's.
    recorder.clear();
    return moved;
  }

  // The captured jobs belong to the test and were not started by the hook, so they can be deleted
  // without waiting for a thread.
  void drop_jobs() {
    qDeleteAll(jobs);
    jobs.clear();
  }

  // Moves the core's clock on to the next check's time: the check the tab's watch then starts is taken (null
  // when none starts; a few ticks of the watch's timer tell when none is expected).
  CreateAndCheckModelThread* next_check(bool expected = true) {
    // The count is taken before the clock moves, because the new job may arrive as soon as events
    // run. When no check is expected, the wait is four ticks of the watch, and a job that comes
    // all the same ends the wait early and is returned, which makes the caller's comparison fail.
    // The caller owns the job returned.
    const qsizetype before = jobs.size();
    clock.move_on(AppDef::CHECK_IF_MODEL_COMPLETED_SEC);
    const int wait_ms = expected ? 5000 : 4 * ModelBuildWatch::TICK_MSEC;
    if (!QTest::qWaitFor([&] { return jobs.size() > before; }, wait_ms)) return nullptr;
    return jobs.takeLast();
  }

  // Waits for done while the core's clock runs ahead: each check of a real build is due as soon as the previous
  // one answered.
  bool with_checks_until(const std::function<bool()>& done, int timeout_ms) {
    // The limit is measured in real time, while the core's clock jumps by one check interval on
    // each round. The condition is tested before the time, so a state reached during the last wait
    // still counts. The wait also runs the event loop, without which the answers of the job
    // threads would not be delivered.
    QElapsedTimer t;
    t.start();
    while (!done()) {
      if (t.elapsed() > timeout_ms) return false;
      clock.move_on(AppDef::CHECK_IF_MODEL_COMPLETED_SEC);
      QTest::qWait(ModelBuildWatch::TICK_MSEC);
    }
    return true;
  }

  // The tab as it is while a build of it runs: busy, its heartbeat paused.
  void set_building(WSTab* tab, bool building_model, std::optional<QDateTime> start) {
    // Puts the state in by hand, without a job, so a case can start in the middle of a build.
    // Leaving out the start time is allowed and stands for a build whose duration cannot be told;
    // its hand-over then reports 0 seconds.
    tab->model_commands().building_model = building_model;
    tab->model_commands().build_watch.start_time = start;
    tab->set_ws_ready(false);
    // As a started build does: pressing Model during the build opens its status.
    if (building_model) tab->set_action_enabled(QStringLiteral("model"), true);
    tab->ui->progress_bar->setVisible(building_model);
    WSTabModelTestAccess::pause_heart_beat(*tab);
  }

  // Whether the tab sends heartbeats again: several heartbeat pauses pass.
  bool heart_beat_resumed(WSTab* tab) {
    // Beats counted earlier are dropped first, so that only those of this wait decide. The
    // interval is set to 30 ms for the tests, so a running heartbeat has about thirteen chances in
    // 400 ms and a paused one leaves the missing entry at 0.
    heart_beats.remove(tab->tab_id);
    QTest::qWait(400);
    return heart_beats.value(tab->tab_id) > 0;
  }

  // The worksheet's log in its own order. It grows from case to case on the shared tabs, so cases
  // look at the last line or at what was added since a remembered length.
  static QStringList activity(WSTab* tab) {
    QStringList out;
    for (const auto& a : tab->wsm()->ws()->activity_log_list()) out << a.activity_text;
    return out;
  }

  // Builds a job that looks as if a check had just succeeded. It is not started: the case changes
  // the result fields and passes it to the handler. The configuration is shared with the caller,
  // so changes made through either are seen by both.
  CreateAndCheckModelThread* poll_job(WSTab* tab, std::shared_ptr<ModelConfig> config) {
    auto* job = new CreateAndCheckModelThread(win.get(), tab->wsm(), std::move(config), true, "Started building model",
                                              "Could not build model");
    job->op_result = OPResult::ok();
    job->build_generation = tab->model_commands().build_watch.generation;  // a check of the tab's current build
    return job;
  }

 private slots:
  // The order matters: the simulation, services, dialogs and hooks are in place before the workers
  // and the window exist, and the window before the two worksheets, which are opened in it. A
  // failure here makes Qt Test skip the cases, so they may rely on both tabs.
  void initTestCase() {
    tavrix_test::fast_simulation();
    AppStarter::print_line = [](const QString&) {};
    register_tab_kinds(tab_kinds_glbl());
    install_feature_services();
    fakes.install();
    // Installed by address: the double has to outlive its use, which is why cleanupTestCase()
    // takes it out again.
    WSModelBuildDialogs::install(&dialogs);
    // The hand-over is observed; its result dialog is closed at once.
    WSModelFollowUpDialogs::install(&follow_ups);
    BusyNotificationThread::set_wait_msec_for_tests(50);
    fakes.on.verify_wn_is_active = [] { return true; };
    // Refreshing through this service leaves the node alone, so the figures written by
    // set_free_memory are still there when the command compares them with its limits.
    fakes.on.refresh_node_system_stat = [](const std::shared_ptr<CloudNode>&) {};
    // Records what the user would be asked to configure and does not call the callback, so the
    // command stops there and no second worker or upload comes into play.
    fakes.on.cloud_worker_config = [this](QWidget*, int, ConnConfPtr, std::shared_ptr<SamplingSettings>,
                                          CloudWorkerConfigTask task, std::shared_ptr<CloudNode>, std::optional<int>,
                                          const std::function<void(const CloudWorkerConfigChoice&)>&) {
      worker_config_tasks << task;
    };
    // Keeps the job instead of starting its thread. The command goes on as if the build were on
    // its way, and the case decides when and how it answers.
    WSModelCommands::model_job_starter_for_tests = [this](CreateAndCheckModelThread* job) { jobs << job; };
    WSModelCommands::model_build_completed_observer_for_tests = [this](const ModelConfig& c, qint64 d, ModelType t) {
      // The list of boxes is read at this moment, before anything that follows the hand-over can
      // add to it.
      hand_overs << HandOver{c, d, t, recorder.texts()};
    };
    // Short enough that a few hundred milliseconds tell a running heartbeat from a paused one.
    WSWorkerLink::heart_beat_msec_for_tests = 30;
    WSWorkerLink::heart_beat_observer_for_tests = [this](WSFeatureHost* tab) { ++heart_beats[tab->ws_tab_id()]; };
    WSWorkerLink::reconfigure_observer_for_tests = [this](const ConnConfPtr&, const SamplingSettings&,
                                                          const std::shared_ptr<CloudNode>& n,
                                                          const QList<Step>&) { reconfigured << n; };
    dir = tavrix_test::temp_dir(QStringLiteral("ws_model"));
    container = ws_fixture::launch_worker(false);
    ami = ws_fixture::launch_worker(true);
    QVERIFY(container && ami);
    QVERIFY(ws_fixture::start_window(starter, win));
    // The status bar also reports its own clearing, with an empty text, which is not a notice.
    // init() clears the bar before each case and would otherwise leave an entry.
    connect(win->statusbar, &QStatusBar::messageChanged, this, [this](const QString& m) {
      if (!m.isEmpty()) notices << m;
    });
    connect_to_on_open_ext_svc_web_page(
        *session_state_glbl().signal_hub,
        [this](QString, QString, SignalRegistry::K8sRegionPtr, SignalRegistry::CloudNodePtr, QString,
               QString url_suffix, QString, int) { pages << url_suffix; });
    container_tab = moved_to_worker(container, QStringLiteral("shop.csv"));
    ami_tab = moved_to_worker(ami, QStringLiteral("shop_ami.csv"));
    QVERIFY(container_tab && ami_tab);
  }

  void cleanupTestCase() {
    // These hooks are static and hold this object, so they are emptied before the window closes
    // and before the object goes. A job or heartbeat during the shutdown would otherwise call into
    // a list that is being torn down.
    WSModelCommands::model_job_starter_for_tests = {};
    WSModelCommands::model_build_completed_observer_for_tests = {};
    WSWorkerLink::heart_beat_observer_for_tests = {};
    WSWorkerLink::reconfigure_observer_for_tests = {};
    WSWorkerLink::heart_beat_msec_for_tests = 0;
    // Done while the window still exists. Jobs are looked up as children of the window further
    // down, and a window destroyed first would delete its children and leave dangling pointers in
    // the list.
    drop_jobs();
    ws_fixture::close_window(starter, win);
    // Taken out after the window is closed, so that a tab still open during the closing finds
    // dialogs installed. The pointers refer to members of this object and must not remain behind
    // it.
    WSModelBuildDialogs::install(nullptr);
    WSModelFollowUpDialogs::install(nullptr);
    QVERIFY(ws_fixture::stop_all_workers());
  }

  // Qt Test calls this before each function and before each data row. It therefore undoes what a
  // failed row left on the shared tabs as well, since a failed check returns at once and skips the
  // rest of its case.
  void init() {
    recorder.clear();
    recorder.answers.clear();
    notices.clear();
    // A notice equal to the one shown would not be shown again.
    if (win) win->statusbar->clearMessage();
    hand_overs.clear();
    worker_config_tasks.clear();
    reconfigured.clear();
    pages.clear();
    drop_jobs();
    // Assignment, not a new object: the address installed in initTestCase() stays the same while
    // counters, hooks and answers go back to their defaults.
    dialogs = ModelDialogsDouble();
    for (WSTab* tab : {container_tab, ami_tab}) {
      if (!tab) continue;
      tab->model_commands().building_model = false;
      // No check of an earlier case's build is due.
      ModelBuildWatch& watch = tab->model_commands().build_watch;
      watch.stop(true);
      watch.start_time.reset();
      watch.build_log.clear();
      watch.log_byte = 0;
      watch.webs_errors = 0;
      watch.notified_user = false;
      // Comes after the build flag and the watch are reset, so the tab turns usable with no build
      // left to take into account.
      tab->set_ws_ready(true);
      tab->ui->progress_bar->hide();
    }
    // Without figures the command does not ask about low memory, so no unexpected question gets
    // between the press and the dialog in the cases that are about something else.
    set_free_memory(container, std::nullopt);
    set_free_memory(ami, std::nullopt);
  }

  // ---- the model configuration

  void model_config_from_the_dialog_data() {
    QTest::addColumn<bool>("on_ami");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");  // typed model name
    QTest::addColumn<QString>("exp_name");
    QTest::addColumn<QString>("desc");
    QTest::addColumn<bool>("gpu_checked");
    QTest::addColumn<bool>("excel");
    QTest::addColumn<QString>("service");      // chosen experiment service key
    QTest::addColumn<QString>("want_name");    // model name sent
    QTest::addColumn<QString>("want_exp");     // experiment name sent
    QTest::addColumn<QString>("want_target");  // "-" for none
    QTest::addColumn<bool>("want_gpu");
    QTest::addColumn<QString>("want_service");  // "-" for none
    const QString internal = AppDef::CLOUD_WORKER_INTERNAL_EXP_SVC;
    const int cls = int(ModelType::CLASSIFICATION), reg = int(ModelType::REGRESSION), ts = int(ModelType::TIME_SERIES),
              an = int(ModelType::ANOMALY), cl = int(ModelType::CLUSTERING);
    // An empty name is made from the objective, here `bought`, and the experiment takes the
    // model's name. The worker's own experiment service is not written to the configuration, which
    // the "-" stands for.
    QTest::newRow("classification, empty names, worker's own service")
        << false << cls << ""
        << ""
        << "" << false << false << internal << "bought prediction"
        << "bought prediction"
        << "bought" << false << "-";
    // The tick reaches the command but is dropped because the node is a container; the same tick
    // in the next row is kept. The service is an external one, so its key is sent.
    QTest::newRow("GPU on a container worker is off") << false << reg << "Price"
                                                      << "exp 1"
                                                      << "about" << true << false << "svc-1"
                                                      << "Price"
                                                      << "exp 1"
                                                      << "bought" << false << "svc-1";
    // The experiment name is left empty here while the model has a typed name, so "Price" serves
    // for both.
    QTest::newRow("GPU on a machine-image worker") << true << reg << "Price"
                                                   << ""
                                                   << "" << true << false << "svc-2"
                                                   << "Price"
                                                   << "Price"
                                                   << "bought" << true << "svc-2";
    QTest::newRow("time series") << false << ts << ""
                                 << ""
                                 << "" << false << false << internal << "bought prediction"
                                 << "bought prediction"
                                 << "bought" << false << "-";
    // An anomaly model has no objective, even though the dialog's answer still carries `bought`.
    // The default name therefore cannot be made from a column and is a fixed text.
    QTest::newRow("anomaly, empty names") << false << an << ""
                                          << ""
                                          << "" << false << false << internal << "Anomaly Detection"
                                          << "Anomaly Detection"
                                          << "-" << false << "-";
    QTest::newRow("clustering, spreadsheet model on") << true << cl << ""
                                                      << ""
                                                      << "" << false << true << internal << "Clustering"
                                                      << "Clustering"
                                                      << "-" << false << "-";
  }
  // Follows one press of Model from the dialog's answer to the job that would start the build. The
  // job is captured, so what is looked at is the state between the start being sent and its
  // answer.
  void model_config_from_the_dialog() {
    QFETCH(bool, on_ami);
    QFETCH(int, type);
    QFETCH(QString, name);
    QFETCH(QString, exp_name);
    QFETCH(QString, desc);
    QFETCH(bool, gpu_checked);
    QFETCH(bool, excel);
    QFETCH(QString, service);
    QFETCH(QString, want_name);
    QFETCH(QString, want_exp);
    QFETCH(QString, want_target);
    QFETCH(bool, want_gpu);
    QFETCH(QString, want_service);
    WSTab* tab = on_ami ? ami_tab : container_tab;
    const auto node = on_ami ? ami : container;
    const ModelType model_type = static_cast<ModelType>(type);
    BuildModelChoice c = choice_of(model_type);
    c.model_name = name;
    c.log_exp_name = exp_name;
    c.model_desc = desc;
    c.use_gpu_checked = gpu_checked;
    c.build_excel = excel;
    c.experiment_service_key = service;
    c.setup_params = QVariantMap{{"fold", 5}};
    dialogs.answer = c;
    // Kept for comparison: the build must leave the worksheet's own steps as they were.
    const QList<Step> steps_before = tab->wsm()->ws()->step_list();

    QVERIFY(press_model(*tab));

    QCOMPARE(dialogs.build_dialogs, 1);
    QCOMPARE(jobs.size(), 1);
    QVERIFY2(recorder.texts().isEmpty(), qPrintable(recorder.texts().join('|')));
    CreateAndCheckModelThread* job = jobs.first();
    // The first job of a build starts it; the later ones, made by the watch, are status checks.
    QVERIFY(!job->status_check);
    const ModelBuildWatch& watch = tab->model_commands().build_watch;
    QCOMPARE(job->build_generation, watch.generation);
    QCOMPARE(job->last_reported_log_byte, qint64(0));
    QCOMPARE(watch.webs_errors, 0);
    QVERIFY(!watch.notified_user);
    // No check before the start has answered.
    QVERIFY(!watch.check_is_due_later());
    const ModelConfig& m = *job->model_config;
    QCOMPARE(m.model_name, want_name);
    QCOMPARE(m.log_exp_name, want_exp);
    // An empty description is sent as none at all, not as an empty text.
    QCOMPARE(m.model_desc, desc.isEmpty() ? std::optional<QString>() : std::optional<QString>(desc));
    QCOMPARE(m.target.value_or("-"), want_target);
    QCOMPARE(m.problem_type, to_string(model_type));
    QCOMPARE(m.use_gpu, want_gpu);
    QCOMPARE(m.log_experiment_service_key.value_or("-"), want_service);
    // The preference remembers the key the user chose, the worker's own service included, although
    // the configuration names no service in that case. The next dialog can so offer the same
    // choice.
    QCOMPARE(tab->app_prefs.cloud__last_used_experiment_service_key(), service);
    // A build makes either the full model or the spreadsheet one. The answer carries "100"
    // spreadsheet rows in every row of this table, but the number is passed on only with the
    // spreadsheet model chosen.
    QCOMPARE(m.build_full_fledged, !excel);
    QCOMPARE(m.build_for_excel, excel);
    QCOMPARE(m.excel_rows_to_export, excel ? std::optional<qint64>(100) : std::nullopt);
    QCOMPARE(m.re_sample_size, std::optional<qint64>(1000));
    QCOMPARE(m.num_clusters, model_type == ModelType::CLUSTERING ? std::optional<int>(4) : std::nullopt);
    QCOMPARE(m.time_feature,
             model_type == ModelType::TIME_SERIES ? std::optional<QString>("day") : std::optional<QString>());
    QCOMPARE(m.node_name, std::optional<QString>(node->name()));
    QCOMPARE(m.node_instance_id, std::optional<QString>(node->instance_id()));
    QCOMPARE(m.setup_params, std::optional<QVariantMap>(QVariantMap{{"fold", 5}}));
    QVERIFY(!m.tune_params);
    // The build step holds the job's configuration, outside the step list.
    const auto step = tab->wsm()->ws()->build_model_step();
    QVERIFY(step);
    QCOMPARE(step->step_type, StepType::NODE_MODEL_BUILD);
    // Compares the pointers, not the contents: step, watch and job share one configuration, so
    // what a later check writes into it is seen through all three.
    QVERIFY(step->step_params.value(StepParam::MODEL_CONF).value<ModelConfigPtr>() == job->model_config);
    QCOMPARE(tab->wsm()->ws()->step_list().size(), steps_before.size());
    QVERIFY(watch.config == job->model_config);
    QCOMPARE(activity(tab).last(), QStringLiteral("Creating model"));
    // Busy, with only the model action of the build's own actions enabled, and no heartbeat.
    QVERIFY(!tab->ready());
    QVERIFY(watch.start_time);
    // The start has been sent but not answered. The start time is already set, while the building
    // flag waits for the worker's first answer.
    QVERIFY(!tab->model_commands().building_model);
    for (const auto& a : tab->tab_action_list)
      if (a->name == "model" || a->name == "sort") QCOMPARE(a->toolbar_action->isEnabled(), a->name == "model");
    // Checked last because it waits 400 ms; the tab must stay silent for as long as the build has
    // it.
    QVERIFY(!heart_beat_resumed(tab));
  }

  // The dialog's choice to the build configuration, without a tab: names, the fields of each model type, row
  // counts, GPU, experiment service. "-" and -1 stand for none.
  void model_config_init_from_choice_data() {
    QTest::addColumn<int>("type");  // -1: no type chosen
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("aws");
    QTest::addColumn<bool>("gpu_checked");
    QTest::addColumn<QString>("service");  // "-": none chosen
    QTest::addColumn<QString>("rows");
    QTest::addColumn<bool>("excel");
    QTest::addColumn<QString>("excel_rows");
    QTest::addColumn<QString>("want_name");
    QTest::addColumn<QString>("want_target");
    QTest::addColumn<QString>("want_time");  // time feature and frequency, "day/W"
    QTest::addColumn<int>("want_clusters");
    QTest::addColumn<bool>("want_gpu");
    QTest::addColumn<QString>("want_service");
    QTest::addColumn<qint64>("want_excel_rows");
    QTest::addColumn<QString>("error");  // the thrown message
    const QString internal = AppDef::CLOUD_WORKER_INTERNAL_EXP_SVC;
    const int cls = int(ModelType::CLASSIFICATION), reg = int(ModelType::REGRESSION), ts = int(ModelType::TIME_SERIES),
              an = int(ModelType::ANOMALY), cl = int(ModelType::CLUSTERING);
    // clang-format off
    QTest::newRow("classification: target, default name, own service")
        << cls << "" << false << false << internal << "1000" << false << "" << "bought prediction" << "bought" << "-"
        << -1 << false << "-" << qint64(-1) << "";
    // The row count is given as " 250 " and must come out as 250, since blanks around the number
    // are cut off. The spreadsheet count "x" is no number, but it is not read while the
    // spreadsheet model is off.
    QTest::newRow("regression: typed name, chosen service")
        << reg << "Price" << false << false << "svc-1" << " 250 " << false << "x" << "Price" << "bought" << "-" << -1
        << false << "svc-1" << qint64(-1) << "";
    // The frequency does not come from the dialog but from the site description, which carries
    // "W", and it is joined to the date column of the answer. No service chosen gives the same
    // result as the worker's own.
    QTest::newRow("time series: date column and its frequency")
        << ts << "" << false << false << "-" << "1000" << false << "" << "bought prediction" << "bought" << "day/W"
        << -1 << false << "-" << qint64(-1) << "";
    QTest::newRow("anomaly: no target") << an << "" << false << false << internal << "1000" << false << ""
        << "Anomaly Detection" << "-" << "-" << -1 << false << "-" << qint64(-1) << "";
    QTest::newRow("clustering: clusters, spreadsheet rows") << cl << "" << true << false << internal << "1000" << true
        << "100" << "Clustering" << "-" << "-" << 4 << false << "-" << qint64(100) << "";
    QTest::newRow("GPU ticked on a container") << reg << "P" << false << true << internal << "1000" << false << ""
        << "P" << "bought" << "-" << -1 << false << "-" << qint64(-1) << "";
    QTest::newRow("GPU ticked on a machine image") << reg << "P" << true << true << internal << "1000" << false << ""
        << "P" << "bought" << "-" << -1 << true << "-" << qint64(-1) << "";
    // In the rows that expect an error, the wanted values are fillers: the test returns once the
    // message has been compared.
    QTest::newRow("training rows not a number") << cls << "" << false << false << internal << "1k" << false << ""
        << "" << "" << "" << -1 << false << "" << qint64(-1) << "Training rows is not a whole number: '1k'";
    QTest::newRow("spreadsheet rows empty") << cls << "" << false << false << internal << "1000" << true << ""
        << "" << "" << "" << -1 << false << "" << qint64(-1) << "Spreadsheet model rows is not a whole number: ''";
    QTest::newRow("no model type") << -1 << "" << false << false << internal << "1000" << false << "" << "" << ""
        << "" << -1 << false << "" << qint64(-1) << "Model type is not implemented: none";
    // clang-format on
  }
  // Runs the conversion as a plain function, with a site description in place of a worker and a
  // tab. A failure in this test and not in the one above points to the conversion; the reverse
  // points to the command around it.
  void model_config_init_from_choice() {
    QFETCH(int, type);
    QFETCH(QString, name);
    QFETCH(bool, aws);
    QFETCH(bool, gpu_checked);
    QFETCH(QString, service);
    QFETCH(QString, rows);
    QFETCH(bool, excel);
    QFETCH(QString, excel_rows);
    QFETCH(QString, want_name);
    QFETCH(QString, want_target);
    QFETCH(QString, want_time);
    QFETCH(int, want_clusters);
    QFETCH(bool, want_gpu);
    QFETCH(QString, want_service);
    QFETCH(qint64, want_excel_rows);
    QFETCH(QString, error);
    BuildModelChoice c = choice_of(ModelType::CLASSIFICATION);
    if (type < 0)
      c.model_type.reset();
    else
      c.model_type = static_cast<ModelType>(type);
    c.model_name = name;
    c.use_gpu_checked = gpu_checked;
    c.experiment_service_key = service == "-" ? std::nullopt : std::optional<QString>(service);
    c.training_samples_text = rows;
    c.build_excel = excel;
    c.excel_rows_text = excel_rows;
    // In order: whether the worker is a machine image on AWS, its name, its instance id, the user,
    // and the frequency found for the date column.
    const ModelBuildSite site{aws, QStringLiteral("w1"), QStringLiteral("i-1"), QStringLiteral("ann"),
                              QStringLiteral("W")};
    ModelConfigInit init;
    try {
      init = ::model_config_init_from_choice(c, site);
    } catch (const Error& e) {
      // Also catches an error nobody expected: the wanted text is then empty and the comparison
      // fails with the message shown.
      QCOMPARE(e.message(), error);
      return;
    }
    // Reached without an exception, so a row that wants an error fails here instead of comparing
    // its filler values.
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const auto text = [](const std::optional<QString>& v) { return v.value_or(QStringLiteral("-")); };
    QCOMPARE(init.model_name, want_name);
    // The answer leaves the experiment name empty, so it has to follow the model name, typed or
    // made up.
    QCOMPARE(init.log_exp_name, want_name);
    QCOMPARE(init.problem_type, to_string(*c.model_type));
    QCOMPARE(text(init.target), want_target);
    QCOMPARE(init.time_feature ? *init.time_feature + "/" + text(init.time_frequency) : QStringLiteral("-"), want_time);
    QCOMPARE(init.num_clusters.value_or(-1), want_clusters);
    QCOMPARE(init.use_gpu, want_gpu);
    QCOMPARE(text(init.log_experiment_service_key), want_service);
    QCOMPARE(init.re_sample_size, std::optional<qint64>(rows.trimmed().toLongLong()));
    QCOMPARE(init.excel_rows_to_export.value_or(-1), want_excel_rows);
    QCOMPARE(init.build_for_excel, excel);
    QCOMPARE(init.build_full_fledged, !excel);
    QCOMPARE(init.node_name, std::optional<QString>("w1"));
    QCOMPARE(init.node_instance_id, std::optional<QString>("i-1"));
    QCOMPARE(init.user_name, QStringLiteral("ann"));
  }

  // What ends the command before any build starts: nothing is sent and nothing recorded.
  void refused_answers_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("error");  // the box or the thrown message; empty for nothing
    QTest::addColumn<bool>("pref_set");  // the experiment service was remembered before the refusal
    QTest::newRow("no target") << "no target"
                               << "Please select target column." << false;
    QTest::newRow("training rows not a number") << "rows"
                                                << "Training rows is not a whole number: '1k'" << false;
    QTest::newRow("spreadsheet rows empty") << "excel rows"
                                            << "Spreadsheet model rows is not a whole number: ''" << false;
    // This refusal comes later than the others: the chosen service has already been stored as the
    // last used one by then, which the last column records. The numbers in the rows above are
    // refused before that.
    QTest::newRow("setup parameters do not parse") << "setup"
                                                   << "Could not parse setup" << true;
    QTest::newRow("cancelled") << "cancelled" << QString() << false;
  }
  void refused_answers() {
    QFETCH(QString, what);
    QFETCH(QString, error);
    QFETCH(bool, pref_set);
    // A marker value that no answer uses, so a key written by the command can be told from one
    // left over from an earlier case.
    container_tab->app_prefs.set_cloud__last_used_experiment_service_key(QStringLiteral("before"));
    // An earlier case may have left a build step on this shared worksheet; it is removed so that
    // the check for none below speaks of this command alone.
    container_tab->wsm()->ws()->set_build_model_step(std::nullopt);
    BuildModelChoice c = choice_of(ModelType::CLASSIFICATION);
    c.experiment_service_key = QStringLiteral("svc-9");
    if (what == "no target") c.target_column.reset();
    if (what == "rows") c.training_samples_text = QStringLiteral("1k");
    if (what == "excel rows") {
      c.build_excel = true;
      c.excel_rows_text.clear();
    }
    if (what == "setup") c.setup_params_error = QStringLiteral("Could not parse setup");
    if (what == "cancelled") c.accepted = false;
    dialogs.answer = c;
    QString thrown;
    // Called directly: an error the command raises must reach the test, never unwind through an action's signal.
    try {
      WSTabModelTestAccess::on_model(*container_tab);
    } catch (const Error& e) {
      thrown = e.message();
    }
    // A refusal may come as a box or as a thrown error. Both are put in one list, so the
    // comparison also fails if the same reason is given twice.
    QStringList said = recorder.texts();
    if (!thrown.isEmpty()) said << thrown;
    QCOMPARE(said, error.isEmpty() ? QStringList{} : QStringList{error});
    QVERIFY(jobs.isEmpty());
    QVERIFY(!container_tab->wsm()->ws()->build_model_step());
    QVERIFY(container_tab->ready());
    QCOMPARE(container_tab->app_prefs.cloud__last_used_experiment_service_key(),
             pref_set ? QStringLiteral("svc-9") : QStringLiteral("before"));
  }

  // ---- before the dialog

  void low_memory_question_data() {
    QTest::addColumn<bool>("on_ami");
    QTest::addColumn<qint64>("free");  // -1: no figures
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("asked");  // the number in the question; empty when not asked
    QTest::addColumn<bool>("dialog");
    // Figures equal to the limit ask nothing; the next row, one byte lower, asks. The limit
    // depends on the kind of worker: 1 GiB for a container and 4 GiB for a machine image.
    QTest::newRow("container, exactly 1 GiB") << false << AppDef::WARN_FOR_LOW_RAM_MODEL_CONTAINER << 0 << "" << true;
    QTest::newRow("container, a byte less, No")
        << false << AppDef::WARN_FOR_LOW_RAM_MODEL_CONTAINER - 1 << int(QMessageBox::No) << "1" << false;
    QTest::newRow("machine image, exactly 4 GiB") << true << AppDef::WARN_FOR_LOW_RAM_MODEL_AMI << 0 << "" << true;
    // 4294967295 is one byte below 4 GiB, and it needs more than 32 signed bits, so a value cut to
    // an int on the way would not give this result.
    QTest::newRow("machine image, 4294967295, Yes")
        << true << qint64(4294967295LL) << int(QMessageBox::Yes) << "4" << true;
    QTest::newRow("machine image, 2 GiB, No") << true << (qint64(2) << 30) << int(QMessageBox::No) << "4" << false;
    QTest::newRow("no figures") << true << qint64(-1) << 0 << "" << true;
    // Zero free bytes is treated like missing figures: no question, straight to the dialog.
    QTest::newRow("zero bytes") << false << qint64(0) << 0 << "" << true;
  }
  void low_memory_question() {
    QFETCH(bool, on_ami);
    QFETCH(qint64, free);
    QFETCH(int, answer);
    QFETCH(QString, asked);
    QFETCH(bool, dialog);
    set_free_memory(on_ami ? ami : container, free < 0 ? std::nullopt : std::optional<qint64>(free));
    // An answer of 0 in the table means that no question is expected, so none is queued.
    if (answer) recorder.answers << QMessageBox::StandardButton(answer);
    // The dialog is cancelled when it comes up, which keeps the case to the question in front of
    // it and starts no build.
    dialogs.answer.accepted = false;
    QVERIFY(press_model(on_ami ? *ami_tab : *container_tab));
    if (asked.isEmpty()) {
      QVERIFY2(recorder.texts().isEmpty(), qPrintable(recorder.texts().join('|')));
    } else {
      QCOMPARE(recorder.titles(), QStringList{"Low memory"});
      QCOMPARE(recorder.texts(),
               QStringList{"This Cloud Worker has less than " + asked +
                           "GB available RAM\n\nDepending on your data structure, model building might "
                           "require more memory\n\nWould you like to continue building the model?"});
    }
    QCOMPARE(dialogs.build_dialogs, dialog ? 1 : 0);
    QVERIFY(jobs.isEmpty());
  }

  // A worksheet without a worker never shows the build-model dialog; Yes offers to move its data.
  void without_a_worker_data() {
    QTest::addColumn<int>("answer");
    QTest::newRow("Yes") << int(QMessageBox::Yes);
    QTest::newRow("No") << int(QMessageBox::No);
  }
  // The question takes the place of the build dialog. Yes leads to the worker configuration with
  // the upload task, where the recording service ends the command; No ends it directly.
  void without_a_worker() {
    QFETCH(int, answer);
    WSTab* local = ws_fixture::open_file(*win, tavrix_test::write_file(dir, "local.csv", "a,b\n1,2\n"));
    QVERIFY(local);
    recorder.answers << QMessageBox::StandardButton(answer);
    QVERIFY(press_model(*local));
    QCOMPARE(recorder.texts(), QStringList{WSTab::UPLOAD_QUESTION});
    QCOMPARE(worker_config_tasks, answer == QMessageBox::Yes
                                      ? QList<CloudWorkerConfigTask>{CloudWorkerConfigTask::UPLOAD_TO_CLOUD}
                                      : QList<CloudWorkerConfigTask>{});
    QCOMPARE(dialogs.build_dialogs, 0);
    QVERIFY(jobs.isEmpty());
    win->tab_registry->delete_tab(local);
  }

  // Time summarisation first: the chosen date column is queued for a time-series build, which the deferred
  // action handling opens again with that kind and column.
  void time_sampling_detour() {
    BuildModelChoice c = choice_of(ModelType::TIME_SERIES);
    // The answer is not accepted and yet not a plain cancel: the request for time summarisation
    // has to be looked at as well, or the detour would be lost.
    c.accepted = false;
    c.time_sampling_requested = true;
    c.target_column.reset();  // only a date column chosen
    dialogs.answer = c;
    QVERIFY(press_model(*container_tab));
    QVERIFY(jobs.isEmpty());
    // The build is kept as one deferred action. It does not open the dialog again by itself; that
    // happens when the tab handles its deferred actions.
    QCOMPARE(WSTabTestAccess::future_action_count(*container_tab), 1);
    dialogs.answer = BuildModelChoice{};
    WSTabTestAccess::handle_future_actions(*container_tab);
    // The count covers both openings, the user's own and the one from the deferred action. The
    // recorded option and column are those of the second.
    QCOMPARE(dialogs.build_dialogs, 2);
    QCOMPARE(dialogs.last_option, std::optional<ModelOption>(ModelOption::TIME_SERIES));
    QCOMPARE(dialogs.last_columns, std::optional<QStringList>(QStringList{"day"}));
    QCOMPARE(WSTabTestAccess::future_action_count(*container_tab), 0);
  }

  // The earliest time-sample step over the date column gives the frequency; one without a frequency is skipped.
  void time_frequency_from_steps() {
    WSTab* local = ws_fixture::open_file(*win, tavrix_test::write_file(dir, "days.csv", "day,v\n2024-01-01,1\n"));
    QVERIFY(local);
    // Makes a time-sample step that differs in date column and frequency alone; without a
    // frequency the parameter is left out altogether and not set to an empty text.
    const auto sample = [](const QString& col, const std::optional<QString>& freq) {
      StepParams p{{StepParam::TIME_SAMPLE_DATE_COL, col},
                   {StepParam::TIME_SAMPLE_SUMMARY_COL, QStringLiteral("v")},
                   {StepParam::TIME_SAMPLE_AGG_METHOD, QStringLiteral("sum")}};
      if (freq) p.insert(StepParam::TIME_SAMPLE_FREQUENCY, *freq);
      return Step(StepType::TIME_SAMPLE, p);
    };
    QList<Step> steps = local->wsm()->ws()->step_list();
    // Looking for `day` passes over the step for `other`, then the `day` step without a frequency,
    // and takes "W" before it gets to "D". A search from the end would give "D".
    steps << sample("other", "M") << sample("day", std::nullopt) << sample("day", "W") << sample("day", "D");
    local->wsm()->update_steps(steps);
    QCOMPARE(WSTabModelTestAccess::frequency(*local, "day"), std::optional<QString>("W"));
    QCOMPARE(WSTabModelTestAccess::frequency(*local, "none"), std::nullopt);
    win->tab_registry->delete_tab(local);
  }

  // ---- the status dialog of a running build

  void status_dialog_while_building_data() {
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("abort");
    QTest::addColumn<bool>("open_log");
    QTest::addColumn<bool>("ends_meanwhile");
    QTest::addColumn<bool>("reconfigures");
    QTest::addColumn<QString>("page");
    // Abort and open log are both set here, but the dialog was not accepted, so neither may be
    // acted on.
    QTest::newRow("closed") << false << true << true << false << false << "";
    // The page is put together from the short model name and the version in the watch's
    // configuration, `shop` and `v1`.
    QTest::newRow("open the log") << true << false << true << false << false
                                  << "/lab/tree/models/shop/v1/experiment/build.log";
    // The build ends while the dialog is open, so when the abort arrives there is nothing left to
    // abort. The command has to look at the build flag again after the dialog returns.
    QTest::newRow("abort after the build ended") << true << true << false << true << false << "";
  }
  // The same Model command opens the status dialog instead of the build dialog when a build is
  // running. What it shows is taken from the watch, so a configuration and a log put there are
  // enough and no worker is involved.
  void status_dialog_while_building() {
    QFETCH(bool, accepted);
    QFETCH(bool, abort);
    QFETCH(bool, open_log);
    QFETCH(bool, ends_meanwhile);
    QFETCH(bool, reconfigures);
    QFETCH(QString, page);
    auto config = std::make_shared<ModelConfig>();
    config->summary = QStringLiteral("10:00 - Training");
    config->short_model_name = QStringLiteral("shop");
    config->version_name = QStringLiteral("v1");
    container_tab->model_commands().build_watch.config = config;
    container_tab->model_commands().build_watch.build_log = QStringLiteral("log text");
    set_building(container_tab, true, QDateTime::currentDateTime());
    dialogs.status_answer = {.accepted = accepted, .abort_requested = abort, .open_log_folder_requested = open_log};
    if (ends_meanwhile) dialogs.while_status_open = [this] { container_tab->model_commands().building_model = false; };
    QVERIFY(press_model(*container_tab));
    QCOMPARE(dialogs.status_dialogs, 1);
    QCOMPARE(dialogs.build_dialogs, 0);
    QCOMPARE(dialogs.status_shown, (std::pair<QString, QString>("10:00 - Training", "log text")));
    QVERIFY(container_tab->model_commands().model_build_status_dialogs_first);
    QCOMPARE(reconfigured.size(), reconfigures ? 1 : 0);
    QCOMPARE(pages, page.isEmpty() ? QStringList{} : QStringList{page});
    QVERIFY(jobs.isEmpty());
  }

  // The notebook page needs a configuration; with one it opens the model's notebook.
  void notebook_page() {
    // Without a configuration there is no model folder to open, and the request is dropped without
    // an error.
    container_tab->model_commands().build_watch.config.reset();
    WSTabModelTestAccess::open_model_dir(*container_tab, true);
    QVERIFY(pages.isEmpty());
    auto config = std::make_shared<ModelConfig>();
    config->short_model_name = QStringLiteral("shop");
    config->version_name = QStringLiteral("v2");
    container_tab->model_commands().build_watch.config = config;
    WSTabModelTestAccess::open_model_dir(*container_tab, true);
    // The notebook opens under "/doc/tree", while the build log above opens under "/lab/tree".
    QCOMPARE(pages, QStringList{"/doc/tree/models/shop/v2/model.ipynb"});
  }

  // ---- the poll handler

  void poll_handler_data() {
    QTest::addColumn<QString>("outcome");  // "ok", "webs", "fail", "gone"
    QTest::addColumn<int>("count");        // web-socket failures in a row before this answer
    QTest::addColumn<bool>("notified");
    QTest::addColumn<QString>("state");
    QTest::addColumn<double>("percent");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<double>("score");        // -1: none
    QTest::addColumn<double>("excel_score");  // -1: none
    QTest::addColumn<QString>("errors");
    QTest::addColumn<QString>("excel_errors");
    QTest::addColumn<bool>("has_start");
    // expected
    QTest::addColumn<int>("next_count");  // the failures in a row after it, with a next check; -1: none
    QTest::addColumn<int>("bar");         // progress value shown; -1: bar hidden
    QTest::addColumn<QString>("bar_text");
    QTest::addColumn<int>("notice_count");
    QTest::addColumn<QStringList>("boxes");  // parts of each box shown before any hand-over
    QTest::addColumn<bool>("building");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<bool>("heart_beat");
    QTest::addColumn<bool>("handed_over");
    const QString running = "running", done = CoreDef::MODEL_STATE_COMPLETED;
    const QString noerr;
    // A build at 0 percent is shown as 3, and an empty summary is replaced by a fixed text. The
    // notice in the status bar is given because the user has not been told yet.
    QTest::newRow("first answer: 0 shown as 3, the one notice")
        << "ok" << 0 << false << running << 0.0 << ""
        << "classification" << -1.0 << -1.0 << noerr << noerr << true << 0 << 3 << "Starting to build AI model" << 1
        << QStringList{} << true << false << false << false;
    // The bar shows the part of the summary after the " - ", so the time in front of it is left
    // out. The user was told before, so no second notice comes.
    QTest::newRow("progress, already told")
        << "ok" << 0 << true << running << 42.0 << "10:00:01 - Training models"
        << "classification" << -1.0 << -1.0 << noerr << noerr << true << 0 << 42 << "Training models" << 0
        << QStringList{} << true << false << false << false;
    QTest::newRow("a success resets the count") << "ok" << 7 << true << running << 50.0 << "a - b"
                                                << "classification" << -1.0 << -1.0 << noerr << noerr << true << 0 << 50
                                                << "b" << 0 << QStringList{} << true << false << false << false;
    // Nine failures came before, and this one makes ten, which is still accepted: the polling goes
    // on and the bar keeps showing the progress in the configuration.
    QTest::newRow("tenth web-socket failure goes on")
        << "webs" << 9 << true << running << 10.0 << ""
        << "classification" << -1.0 << -1.0 << noerr << noerr << true << 10 << 10 << "Starting to build AI model" << 0
        << QStringList{} << true << false << false << false;
    // With the eleventh failure in a row the tab stops following the build. The tab is released
    // and the user gets one box; the text speaks of the connection, since the state of the build
    // itself is not known.
    QTest::newRow("eleventh web-socket failure ends the build's state")
        << "webs" << 10 << true << running << 10.0 << ""
        << "classification" << -1.0 << -1.0 << noerr << noerr << true << -1 << -1 << "" << 0
        << QStringList{"Too many web socket connection errors occurred. The model build"} << false << true << true
        << false;
    // The bar stays at the 5 and "Before" set by the test: an ordinary failure does not show the
    // configuration's 10 percent. It also ends the checks at the first occurrence, unlike a
    // web-socket failure.
    QTest::newRow("other failure is reported")
        << "fail" << 0 << true << running << 10.0 << ""
        << "classification" << -1.0 << -1.0 << noerr << noerr << true << -1 << 5 << "Before" << 0
        << QStringList{"Could not build model"} << true << true << true << false;
    QTest::newRow("worker gone: reported, build over")
        << "gone" << 0 << true << running << 10.0 << ""
        << "classification" << -1.0 << -1.0 << noerr << noerr << true << -1 << -1 << "" << 0
        << QStringList{"is no longer active"} << false << true << true << false;
    QTest::newRow("completed with a score") << "ok" << 0 << true << done << 100.0 << "x - Done"
                                            << "classification" << 0.8 << -1.0 << noerr << noerr << true << -1 << -1
                                            << "" << 0 << QStringList{} << false << true << true << true;
    // The spreadsheet part failed, but there is a score and so a usable model: the errors are
    // shown first and the result is handed over after them.
    QTest::newRow("spreadsheet errors with a score still hand over")
        << "ok" << 0 << true << done << 100.0 << ""
        << "classification" << 0.8 << -1.0 << noerr << "xl bad" << true << -1 << -1 << "" << 0
        << QStringList{"AI Model build failed.."} << false << true << true << true;
    // Without any score the errors are the whole result, and nothing is handed over.
    QTest::newRow("errors without a score")
        << "ok" << 0 << true << done << 100.0 << ""
        << "regression" << -1.0 << -1.0 << "bad" << noerr << true << -1 << -1 << "" << 0
        << QStringList{"AI Model build failed.."} << false << true << true << false;
    QTest::newRow("no score, no explanation")
        << "ok" << 0 << true << done << 100.0 << ""
        << "regression" << -1.0 << -1.0 << noerr << noerr << true << -1 << -1 << "" << 0
        << QStringList{"AI Model build failed. Please try again later."} << false << true << true << false;
    // The score of the spreadsheet model is enough for a hand-over. This row also has no start
    // time, so the duration reported is 0.
    QTest::newRow("spreadsheet score alone") << "ok" << 0 << true << done << 100.0 << ""
                                             << "regression" << -1.0 << 0.5 << noerr << noerr << false << -1 << -1 << ""
                                             << 0 << QStringList{} << false << true << true << true;
    // Anomaly and clustering models have no objective to be scored against, so a completed build
    // without a score is a success for them. For a regression the same answer is a failure.
    QTest::newRow("anomaly without a score") << "ok" << 0 << true << done << 100.0 << ""
                                             << "anomaly" << -1.0 << -1.0 << noerr << noerr << true << -1 << -1 << ""
                                             << 0 << QStringList{} << false << true << true << true;
    QTest::newRow("clustering without a score") << "ok" << 0 << true << done << 100.0 << ""
                                                << "clustering" << -1.0 << -1.0 << noerr << noerr << true << -1 << -1
                                                << "" << 0 << QStringList{} << false << true << true << true;
  }
  // Each row sets up one running build, gives the handler one answer, and then looks at everything
  // it may have changed: the watch, the next check, the bar, notices and boxes, the tab's state,
  // the hand-over and the heartbeat.
  void poll_handler() {
    QFETCH(QString, outcome);
    QFETCH(int, count);
    QFETCH(bool, notified);
    QFETCH(QString, state);
    QFETCH(double, percent);
    QFETCH(QString, summary);
    QFETCH(QString, problem);
    QFETCH(double, score);
    QFETCH(double, excel_score);
    QFETCH(QString, errors);
    QFETCH(QString, excel_errors);
    QFETCH(bool, has_start);
    QFETCH(int, next_count);
    QFETCH(int, bar);
    QFETCH(QString, bar_text);
    QFETCH(int, notice_count);
    QFETCH(QStringList, boxes);
    QFETCH(bool, building);
    QFETCH(bool, ready);
    QFETCH(bool, heart_beat);
    QFETCH(bool, handed_over);
    WSTab* tab = container_tab;
    // Started before the build's start time is set, so the time it shows is an upper bound for
    // what the handler may add to the 65 seconds.
    QElapsedTimer since_start;
    since_start.start();
    set_building(tab, true,
                 has_start ? std::optional<QDateTime>(QDateTime::currentDateTime().addSecs(-65)) : std::nullopt);
    // A value and text that no answer in the table produces, so an untouched bar can be told from
    // an updated one.
    tab->update_progress_bar(5, QStringLiteral("Before"));
    auto config = std::make_shared<ModelConfig>();
    config->problem_type = problem;
    config->state = state;
    config->percent_complete = percent;
    config->summary = summary;
    // A score of -1 in the table leaves the field empty. An empty score and a score of 0 are
    // different answers, as 0 is a real result.
    if (score >= 0) config->score = score;
    if (excel_score >= 0) config->excel_score = excel_score;
    config->errors = errors;
    config->excel_errors = excel_errors;
    ModelBuildWatch& watch = tab->model_commands().build_watch;
    watch.webs_errors = count;
    watch.notified_user = notified;
    // Made after the watch has been set up, because the job copies the watch's generation and an
    // answer with another one would not belong to this build.
    CreateAndCheckModelThread* job = poll_job(tab, config);
    job->build_log = QStringLiteral("log so far");
    job->last_reported_log_byte = 77;
    if (outcome == "webs") job->op_result = OPResult::fail("socket closed", "peer gone", OPResultErrorCode::WEBS_ERROR);
    if (outcome == "fail") job->op_result = OPResult::fail("worker refused", {}, OPResultErrorCode::NONE);
    if (outcome == "gone") {
      job->node_is_active = false;
      job->op_result = OPResult::fail(CreateAndCheckModelThread::inactive_message(container->name()), {},
                                      OPResultErrorCode::NOT_FOUND);
    }
    // The shared worksheet's log already has lines from earlier cases, so only those added from
    // here on are compared.
    const int activity_before = activity(tab).size();

    WSTabModelTestAccess::finished(*tab, job);

    QVERIFY(watch.config == config);
    QCOMPARE(watch.build_log, QStringLiteral("log so far"));
    QCOMPARE(watch.log_byte, qint64(77));
    // The next check waits for its time on the core's clock, and starts once the clock is there.
    QVERIFY(jobs.isEmpty());
    // Asked before the clock is moved: a check must be planned, not started at once, or the worker
    // would be asked without a pause.
    QCOMPARE(watch.check_is_due_later(), next_count >= 0);
    // Owned here, so the check is deleted even when one of the comparisons below fails and leaves
    // the function.
    std::unique_ptr<CreateAndCheckModelThread> next(next_check(next_count >= 0));
    QCOMPARE(next != nullptr, next_count >= 0);
    if (next) {
      QVERIFY(next->status_check);
      QVERIFY(next->model_config == config);
      QCOMPARE(next->build_generation, watch.generation);
      QCOMPARE(watch.webs_errors, next_count);
      QVERIFY(watch.notified_user);
      // The next check asks for the log from where this answer ended, and starts with an empty
      // text, so what it brings is appended and not shown twice.
      QCOMPARE(next->last_reported_log_byte, qint64(77));
      QVERIFY(next->build_log.isEmpty());
    }
    QProgressBar* progress = tab->ui->progress_bar;
    // Looks at the bar's own hidden flag. Whether it is really visible would depend on the window
    // and on which tab is in front as well.
    QCOMPARE(!progress->isHidden(), bar >= 0);
    if (bar >= 0) {
      QCOMPARE(progress->value(), bar);
      QCOMPARE(progress->format(), bar_text);
    }
    QCOMPARE(int(notices.count(WSModelCommands::BUILDING_NOTICE)), notice_count);
    // With a hand-over, only the boxes shown before it count, because the steps after it may raise
    // their own.
    const QStringList shown = handed_over && !hand_overs.isEmpty() ? hand_overs.first().boxes_before : recorder.texts();
    QVERIFY2(shown.size() == boxes.size(), qPrintable(shown.join('|') + " // " + recorder.titles().join('|')));
    for (int i = 0; i < boxes.size(); ++i) QVERIFY2(shown[i].contains(boxes[i]), qPrintable(shown[i]));
    if (shown.size() == 1 && !errors.isEmpty()) QVERIFY(shown.first().contains("AI Model build failed.."));
    QCOMPARE(tab->model_commands().building_model, building);
    QCOMPARE(tab->ready(), ready);
    QCOMPARE(hand_overs.size(), handed_over ? 1 : 0);
    if (handed_over) {
      QCOMPARE(hand_overs.first().type, ModelType_get_from_str(problem));
      // Whole seconds since the start; a slow run may cross a second or more before the hand-over.
      const qint64 duration = hand_overs.first().duration;
      // The start lies 65 seconds back. If 2.3 seconds have passed since the test began, a
      // duration from 65 to 68 is accepted: 66 for the rounding to whole seconds, plus the 2 full
      // seconds elapsed.
      if (has_start)
        QVERIFY2(duration >= 65 && duration <= 66 + since_start.elapsed() / 1000,
                 qPrintable(QString::number(duration)));
      else
        QCOMPARE(duration, qint64(0));
    }
    if (state == CoreDef::MODEL_STATE_COMPLETED) {
      QCOMPARE(activity(tab).mid(activity_before), QStringList{"Completed creating model"});
      // The start time is cleared with the completed build, so that it cannot be counted into a
      // later one.
      QVERIFY(!watch.start_time);
    }
    QCOMPARE(heart_beat_resumed(tab), heart_beat);
    delete job;
  }

  // One build's polls in a row: one notice for the build, ten web-socket failures in a row tolerated after a
  // success, the eleventh ends the polling with one box and the tab usable again. Each check starts only once the
  // clock is moved on, and the log is asked from where the last answer left it.
  void a_build_polled_in_a_row() {
    // Unlike the single answers above, this build begins with the real command, so the counters
    // and log position pass from one check to the next through the watch and are not set by the
    // test.
    dialogs.answer = choice_of(ModelType::CLASSIFICATION);
    QVERIFY(press_model(*container_tab));
    QCOMPARE(jobs.size(), 1);
    const ModelBuildWatch& watch = container_tab->model_commands().build_watch;
    std::unique_ptr<CreateAndCheckModelThread> job(jobs.takeFirst());
    // The first answers: the build starts and goes on.
    for (int i = 0; i < 3; ++i) {
      // The job from the command starts the build; those that follow are checks.
      QCOMPARE(job->status_check, i > 0);
      // The three jobs ask from byte 0, 10 and 20, each from the position the previous answer
      // reported.
      QCOMPARE(job->last_reported_log_byte, qint64(10 * i));
      job->model_config->state = QStringLiteral("running");
      job->op_result = OPResult::ok();
      job->model_config->percent_complete = 10 * i;
      job->build_log = QStringLiteral("line %1\n").arg(i);
      job->last_reported_log_byte = 10 * (i + 1);
      WSTabModelTestAccess::finished(*container_tab, job.get());
      QVERIFY(jobs.isEmpty());
      // The next check is produced before the old job is deleted, as the argument is evaluated
      // first.
      job.reset(next_check());
      QVERIFY(job);
    }
    QCOMPARE(watch.build_log, QStringLiteral("line 0\nline 1\nline 2\n"));
    // Web-socket failures, counted by the watch.
    for (int i = 1; i <= AppDef::MAX_SUBSEQUENT_WEBS_ERRORS_ACCEPTED + 1; ++i) {
      QVERIFY(job);
      QCOMPARE(watch.webs_errors, i - 1);
      // A failed check brings no log: the next asks from the same byte.
      QCOMPARE(job->last_reported_log_byte, qint64(30));
      job->op_result = OPResult::fail("socket closed", {}, OPResultErrorCode::WEBS_ERROR);
      WSTabModelTestAccess::finished(*container_tab, job.get());
      QCOMPARE(watch.webs_errors, i);
      QCOMPARE(recorder.texts().size(), i <= AppDef::MAX_SUBSEQUENT_WEBS_ERRORS_ACCEPTED ? 0 : 1);
      job.reset(next_check(i <= AppDef::MAX_SUBSEQUENT_WEBS_ERRORS_ACCEPTED));
      QCOMPARE(job != nullptr, i <= AppDef::MAX_SUBSEQUENT_WEBS_ERRORS_ACCEPTED);
    }
    QCOMPARE(recorder.titles(), QStringList{"Connection error"});
    // One notice for the whole build, although thirteen or more answers would each have had the
    // chance to give one.
    QCOMPARE(int(notices.count(WSModelCommands::BUILDING_NOTICE)), 1);
    QVERIFY(container_tab->ready());
    QVERIFY(!container_tab->model_commands().building_model);
    QVERIFY(container_tab->ui->progress_bar->isHidden());
    QVERIFY(heart_beat_resumed(container_tab));
  }

  // While the build runs, the tab coming back to the front keeps its model action and progress bar.
  void focus_during_a_build() {
    set_building(container_tab, true, QDateTime::currentDateTime());
    // Hidden by hand, so that the bar can be back only because gaining the focus showed it.
    container_tab->ui->progress_bar->hide();
    container_tab->gained_focus();
    QVERIFY(!container_tab->ui->progress_bar->isHidden());
    for (const auto& a : container_tab->tab_action_list)
      if (a->name == "model") QVERIFY(a->toolbar_action->isEnabled());
    // The counterpart: with no build running, the same focus change must leave the bar hidden.
    container_tab->model_commands().building_model = false;
    container_tab->ui->progress_bar->hide();
    container_tab->gained_focus();
    QVERIFY(container_tab->ui->progress_bar->isHidden());
  }

  // A poll that ends after its tab was closed changes nothing and says nothing.
  void a_poll_after_the_tab_closed() {
    WSTab* local = ws_fixture::open_file(*win, tavrix_test::write_file(dir, "closed.csv", "a,b\n1,2\n"));
    QVERIFY(local);
    // Made while the tab is still open, since it takes the tab's worksheet manager and its current
    // build generation. Completed with a score, this answer would be handed over in an open tab.
    std::unique_ptr<CreateAndCheckModelThread> job(poll_job(local, std::make_shared<ModelConfig>()));
    job->model_config->state = CoreDef::MODEL_STATE_COMPLETED;
    job->model_config->score = 0.5;
    win->tab_registry->delete_tab(local);
    // The tab object can still be read after its deletion from the registry, and its state is what
    // tells a late answer that the tab is closed.
    QCOMPARE(local->state(), TabState::DELETED);
    WSTabModelTestAccess::finished(*local, job.get());
    QVERIFY(recorder.texts().isEmpty());
    QVERIFY(jobs.isEmpty());
    QVERIFY(hand_overs.isEmpty());
    QVERIFY(!notices.contains(WSModelCommands::BUILDING_NOTICE));
  }

  // ---- a build on the worker

  // The Model command on the simulated worker: the build is started, polled with the progress bar shown and one
  // notice, and handed over with its score once completed; the tab is usable and its heartbeat runs again.
  void a_build_on_the_worker() {
    // An empty hook lets the command start its job threads for real. The guard below puts the
    // capturing hook back on every way out, including the early return of a failed check.
    WSModelCommands::model_job_starter_for_tests = {};
    const auto restore = qScopeGuard([this] {
      WSModelCommands::model_job_starter_for_tests = [this](CreateAndCheckModelThread* job) { jobs << job; };
    });
    BuildModelChoice c = choice_of(ModelType::CLASSIFICATION);
    // Two quick model kinds keep the real training short.
    c.limit_to_models = QStringLiteral("lr,dt");
    dialogs.answer = c;
    bool bar_seen = false;
    QString bar_text;
    QTimer watch;
    // The bar is hidden again by the time the result is there, so it is sampled every 20 ms while
    // the build runs, together with the last text it showed.
    connect(&watch, &QTimer::timeout, this, [&] {
      if (!container_tab->ui->progress_bar->isHidden()) {
        bar_seen = true;
        bar_text = container_tab->ui->progress_bar->format();
      }
    });
    watch.start(20);
    QVERIFY(press_model(*container_tab));
    // The result is awaited as a hand-over, which comes after the final check has been handled. A
    // failed build brings none, and the wait then runs out after 90 seconds.
    QVERIFY(with_checks_until([&] { return !hand_overs.isEmpty(); }, 90000));
    watch.stop();
    QVERIFY(bar_seen);
    QVERIFY(!bar_text.isEmpty());
    QCOMPARE(int(notices.count(WSModelCommands::BUILDING_NOTICE)), 1);
    const HandOver& h = hand_overs.first();
    QCOMPARE(h.config.state, CoreDef::MODEL_STATE_COMPLETED);
    QVERIFY(h.config.score);
    QCOMPARE(h.type, ModelType::CLASSIFICATION);
    QVERIFY2(h.boxes_before.isEmpty(), qPrintable(h.boxes_before.join('|')));
    QVERIFY(!container_tab->model_commands().building_model);
    QVERIFY(container_tab->ready());
    QVERIFY(container_tab->ui->progress_bar->isHidden());
    QVERIFY(!container_tab->model_commands().build_watch.build_log.isEmpty());
    const QStringList lines = activity(container_tab);
    QVERIFY(lines.contains("Creating model"));
    QCOMPARE(lines.last(), QStringLiteral("Completed creating model"));
    QVERIFY(heart_beat_resumed(container_tab));
  }

  // ---- builds that end without a model

  void objective_refused_before_the_build_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("reason");
    QTest::newRow("one value") << "same" << int(ModelType::CLASSIFICATION) << 40 << "holds one value only ('a')";
    // All cells of the column are empty, so 0 rows have a value, and the reason names the row
    // count and not the single value.
    QTest::newRow("no value") << "blank" << int(ModelType::REGRESSION) << 40 << "Too few rows to build a model: 0";
    QTest::newRow("identifier-like") << "code" << int(ModelType::CLASSIFICATION) << 40 << "looks like an identifier";
    QTest::newRow("too few rows") << "label" << int(ModelType::CLASSIFICATION) << 6
                                  << "Too few rows to build a model: 6";
    // The first data row holds C0, and rows are counted from 1 in the message.
    QTest::newRow("regression on text") << "code" << int(ModelType::REGRESSION) << 40
                                        << "The objective column 'code' is not numeric ('C0' in row 1)";
  }
  // The command's own check refuses with the reason and sends nothing to the worker.
  void objective_refused_before_the_build() {
    QFETCH(QString, target);
    QFETCH(int, type);
    QFETCH(int, rows);
    QFETCH(QString, reason);
    // The row count is part of the file name, so the 6-row data does not overwrite the 40-row data
    // of the other rows.
    WSTab* tab = moved_to_worker(container, QStringLiteral("objectives_%1.csv").arg(rows), objectives_csv(rows));
    QVERIFY(tab);
    BuildModelChoice c = choice_of(ModelType(type));
    c.target_column = target;
    dialogs.answer = c;
    QVERIFY(press_model(*tab));
    QCOMPARE(dialogs.build_dialogs, 1);
    // The refusal comes after the dialog, when the objective is known, and before a job is made.
    // On failure the number of rows the tab really holds is printed.
    QVERIFY2(jobs.isEmpty(), qPrintable(QString::number(tab->wsm()->ws()->df()->row_count())));
    QCOMPARE(recorder.texts().size(), 1);
    // The reason must stand in the first line of the box; further lines may follow it.
    QVERIFY2(recorder.texts().first().section('\n', 0, 0).contains(reason), qPrintable(recorder.texts().first()));
    QVERIFY(!tab->model_commands().building_model);
    QVERIFY(tab->ready());
    win->tab_registry->delete_tab(tab);
  }

  void failed_build_ends_the_polling_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("reason");
    QTest::newRow("one value") << "same"
                               << "classification" << 40 << "one value only";
    QTest::newRow("no value") << "blank"
                              << "regression" << 40 << "Too few rows to build a model: 0";
    QTest::newRow("identifier-like") << "code"
                                     << "classification" << 40 << "looks like an identifier";
    QTest::newRow("too few rows") << "label"
                                  << "classification" << 6 << "Too few rows to build a model: 6";
    QTest::newRow("regression on text") << "code"
                                        << "regression" << 40
                                        << "The objective column 'code' is not numeric ('C0' in row 1)";
  }
  // The worker refuses such a build at its start in the application's own words: one box whose first line is
  // the reason, and the tab is free again.
  void failed_build_ends_the_polling() {
    QFETCH(QString, target);
    QFETCH(QString, type);
    QFETCH(int, rows);
    QFETCH(QString, reason);
    WSModelCommands::model_job_starter_for_tests = {};
    const auto restore = qScopeGuard([this] {
      WSModelCommands::model_job_starter_for_tests = [this](CreateAndCheckModelThread* job) { jobs << job; };
    });
    WSTab* tab = moved_to_worker(container, QStringLiteral("failing_%1.csv").arg(rows), objectives_csv(rows));
    QVERIFY(tab);
    // The configuration is built by hand and started directly, since the command would refuse
    // these objectives itself and the worker's own check would not be reached.
    ModelConfigInit init;
    init.model_name = QStringLiteral("failing");
    init.problem_type = type;
    init.target = target;
    init.re_sample_size = 1000;
    WSTabModelTestAccess::start_build(*tab, std::make_shared<ModelConfig>(init));
    QTRY_VERIFY_WITH_TIMEOUT(!recorder.texts().isEmpty(), 60000);
    QTest::qWait(300);  // no further poll, no second box
    QCOMPARE(recorder.texts().size(), 1);
    QCOMPARE(recorder.titles().first(), QStringLiteral("Could not build model"));
    QVERIFY2(recorder.texts().first().section('\n', 0, 0).contains(reason), qPrintable(recorder.texts().first()));
    // The application's reason for the same data, type and objective. The worker's text must begin
    // with it word for word, so a change of wording on one side alone fails here.
    const QString app_words = ModelObjective::refusal(*tab->wsm()->ws()->df(), ModelType_get_from_str(type), target);
    QVERIFY2(recorder.texts().first().startsWith(app_words), qPrintable(recorder.texts().first() + "|" + app_words));
    QVERIFY(!tab->model_commands().building_model);
    QVERIFY(tab->ready());
    QVERIFY(tab->ui->progress_bar->isHidden());
    QVERIFY(hand_overs.isEmpty());
    QVERIFY(heart_beat_resumed(tab));
    win->tab_registry->delete_tab(tab);
  }

  void identifier_rule_data() {
    QTest::addColumn<int>("distinct");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("refused");
    QTest::newRow("13 of 15 (86.7 %)") << 13 << 15 << false;
    // 89 of 100 is just below the limit and 90 of 100 is exactly on it, which is refused. The two
    // rows together pin both the number and the direction of the comparison.
    QTest::newRow("89 of 100") << 89 << 100 << false;
    QTest::newRow("90 of 100") << 90 << 100 << true;
    QTest::newRow("91 of 100") << 91 << 100 << true;
  }
  // A classification objective is an identifier at 90 % distinct values or more, not below.
  void identifier_rule() {
    QFETCH(int, distinct);
    QFETCH(int, rows);
    QFETCH(bool, refused);
    WSTab* tab = moved_to_worker(container, QStringLiteral("distinct_%1_%2.csv").arg(distinct).arg(rows),
                                 distinct_csv(distinct, rows));
    QVERIFY(tab);
    BuildModelChoice c = choice_of(ModelType::CLASSIFICATION);
    c.target_column = QStringLiteral("code");
    dialogs.answer = c;
    QVERIFY(press_model(*tab));
    // An accepted objective shows in the captured start job; the build itself is not needed to
    // test the rule.
    QCOMPARE(jobs.isEmpty(), refused);
    QCOMPARE(recorder.texts().size(), refused ? 1 : 0);
    if (refused)
      QVERIFY2(recorder.texts().first().startsWith(
                   QStringLiteral("The objective column 'code' looks like an identifier: %1 of its "
                                  "%2 values are distinct (90 % or more)")
                       .arg(distinct)
                       .arg(rows)),
               qPrintable(recorder.texts().first()));
    // In the accepted rows the tab is waiting for a start that will not answer. The job is deleted
    // and the build state ended first, so the tab is deleted as an idle one.
    drop_jobs();
    WSTabModelTestAccess::end_build(*tab);
    win->tab_registry->delete_tab(tab);
  }

  // The ready tab that replaced tab old_id under the same name; none after timeout_ms.
  WSTab* rebuilt_tab(int old_id, const QString& name, int timeout_ms = 60000) {
    // Looks for a higher tab id under the same name, because the rebuilt sheet is a new tab and
    // the old one may still be listed for a while. With a timeout of 0 the callers use it as a
    // single look, from within waits of their own.
    WSTab* found = nullptr;
    tavrix_test::wait_until(
        [&] {
          for (Tab* t : win->tab_registry->tab_list) {
            auto* ws = qobject_cast<WSTab*>(t);
            if (ws && ws->tab_id > old_id && ws->tab_name() == name && ws->state() != TabState::DELETED &&
                ws->ready() && ws->wsm()->ws() && !ws->replacing_current_tab_id)
              found = ws;
          }
          return found != nullptr;
        },
        timeout_ms);
    if (found) ws_fixture::settle(*win, found);
    return found;
  }

  void a_build_after_its_process_is_killed_data() {
    QTest::addColumn<bool>("on_ami");
    QTest::addColumn<bool>("build_again");
    QTest::newRow("local container, Model pressed again") << false << false;
    QTest::newRow("simulated AWS, Model pressed again") << true << false;
    QTest::newRow("local container, built again from the question") << false << true;
  }
  // The sheet's worker process killed during a build: the first check that finds it gone ends the build's state,
  // says so once (offering the build again) and rebuilds the sheet at once on a new process, in the same place;
  // the killed build's folder is marked aborted, and a build then completes there without leaving the tab.
  void a_build_after_its_process_is_killed() {
    // Three phases: a long build is started and its worker process killed; the checks are driven
    // until the sheet stands on a new process while the question is still open; then a short build
    // must complete on the rebuilt tab. With Yes to the question, the same build is started again
    // in between and aborted.
    QFETCH(bool, on_ami);
    QFETCH(bool, build_again);
    WSModelCommands::model_job_starter_for_tests = {};
    auto restore = qScopeGuard([this] {
      WSModelCommands::model_job_starter_for_tests = [this](CreateAndCheckModelThread* job) { jobs << job; };
    });
    const std::shared_ptr<CloudNode> worker = on_ami ? ami : container;
    WSTab* tab =
        moved_to_worker(worker, QStringLiteral("killed_%1_%2.csv").arg(on_ami).arg(build_again), long_build_csv());
    QVERIFY(tab);
    // Name and id are kept as values, because the tab they belong to is replaced in the course of
    // the test.
    const QString name = tab->tab_name();
    const int old_id = tab->tab_id;
    BuildModelChoice c = choice_of(ModelType::CLASSIFICATION);
    c.target_column = QStringLiteral("kind");
    c.training_samples_text = QStringLiteral("60000");
    c.limit_to_models = QStringLiteral("rf");
    dialogs.answer = c;
    QVERIFY(press_model(*tab));
    const QString node_dir = api_manager_glbl().cloud_manager().node_dir(worker);
    // Waits for both the build flag and a running trainer, so the kill hits a build in progress
    // and not its preparation.
    QTRY_VERIFY2_WITH_TIMEOUT(tab->model_commands().building_model && !python_under(node_dir).isEmpty(),
                              qPrintable(recorder.texts().join('|')), 30000);
    const QString model_dir = tab->model_commands().build_watch.config->model_dir;
    const QString model_name = tab->model_commands().build_watch.config->model_name;
    QVERIFY(!model_dir.isEmpty());
    // The node's figures are fetched anew, since the process id of this worksheet's worker is read
    // from them next.
    QVERIFY(api_manager_glbl().refresh_node(worker).success);
    const auto [pid, mem] = worker->get_worker_stat(tab->wsm()->webs_client()->worker_id());
    QVERIFY(pid.has_value());
    // Queued before the kill, as the question can come up as soon as checks run.
    recorder.answers << (build_again ? QMessageBox::Yes : QMessageBox::No);
    // The question is shown for real and stays while the sheet is rebuilt and its old tab goes: it is answered
    // only once the rebuilt tab is there.
    const auto keep_recorder = recorder.on_box;
    auto restore_box = qScopeGuard([&] { recorder.on_box = keep_recorder; });
    bool old_tab_gone_while_asked = false;
    // Replaces the recorder's own way of handling a box while one is up. Boxes with another title
    // are left at once; the question about the lost process is really shown and waited on.
    recorder.on_box = [&](QMessageBox& box) {
      if (box.windowTitle() != WSWorkerLink::WORKER_PROCESS_GONE_TITLE) return;
      // The box may be closed and destroyed while the loop below runs events, so it is followed by
      // a guarded pointer and not used without a look at it.
      const QPointer<QMessageBox> up(&box);
      box.show();
      (void)tavrix_test::wait_until(
          [&] {
            if (!up) return true;
            for (Tab* t : win->tab_registry->tab_list)
              if (t->tab_id == old_id && t->state() != TabState::DELETED) return false;
            return rebuilt_tab(old_id, name, 0) != nullptr;
          },
          60000);
      // One second more, so that a box taken down by the late clean-up of the old tab would be
      // noticed.
      QTest::qWait(1000);
      old_tab_gone_while_asked = up && rebuilt_tab(old_id, name, 0) != nullptr;
      if (up) QVERIFY(box.isVisible());
    };
    // A positive id kills this one process. The node's service stays up, which is what makes a new
    // worker process possible.
    QCOMPARE(::kill(pid_t(*pid), SIGKILL), 0);
    WSTab* rebuilt = nullptr;
    QVERIFY(with_checks_until(
        [&] {
          rebuilt = rebuilt_tab(old_id, name, 0);
          return rebuilt != nullptr;
        },
        60000));
    // The rebuilt sheet must be in front, as the old one was: the user stays where they were.
    QCOMPARE(win->tab_registry->get_current_tab(), static_cast<Tab*>(rebuilt));
    QCOMPARE(recorder.titles(), QStringList{WSWorkerLink::WORKER_PROCESS_GONE_TITLE});
    QVERIFY2(!recorder.boxes.first().closed_unanswered, "the question closed before it was answered");
    QVERIFY(old_tab_gone_while_asked);
    const QString box = recorder.texts().first();
    QVERIFY2(box.contains(name + " worksheet lost its worker process") &&
                 box.contains("\"" + model_name + "\" ended with it"),
             qPrintable(box));
    // The configuration has the folder as the worker sees it. Its home prefix is cut off and
    // replaced by the directory the simulated node uses for its home on this machine.
    const QString real_dir = ws_fixture::node_home(worker) + model_dir.mid(CoreDef::NODE_HOME_PATH.size());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(real_dir + "/" + CoreDef::MODEL_ABORTED_MARKER), 10000);
    // The model's configuration file must not be there, as with it the folder would look like a
    // finished model.
    QVERIFY(!QFileInfo::exists(real_dir + "/" + CoreDef::MODEL_CONF_JSON_FILE_NAME));
    if (build_again) {
      // The same build starts again on the rebuilt sheet; it is aborted here, as its trainer runs long.
      QTRY_VERIFY_WITH_TIMEOUT(rebuilt->model_commands().building_model, 30000);
      const auto again = rebuilt->model_commands().build_watch.config;
      QCOMPARE(again->limit_to_models.value_or(QString()), QStringLiteral("rf"));
      // A build started again gets a folder of its own and does not write into the one marked
      // aborted.
      QVERIFY(again->model_dir != model_dir);
      QTRY_VERIFY_WITH_TIMEOUT(!python_under(node_dir).isEmpty(), 30000);
      dialogs.status_answer = {.accepted = true, .abort_requested = true};
      QVERIFY(press_model(*rebuilt));
      QTRY_VERIFY_WITH_TIMEOUT(!rebuilt->model_commands().building_model, 30000);
      dialogs.status_answer = {};
    }
    QVERIFY(!rebuilt->model_commands().building_model);
    recorder.clear();
    // A linear model on 2000 rows ends quickly, where the forest on 60000 was meant to last.
    c.limit_to_models = QStringLiteral("lr");
    c.training_samples_text = QStringLiteral("2000");
    dialogs.answer = c;
    // The figures of this machine's memory, refreshed on the way, ask nothing of the next build.
    set_free_memory(worker, std::nullopt);
    QVERIFY(press_model(*rebuilt));
    QVERIFY2(with_checks_until([&] { return !hand_overs.isEmpty(); }, 90000),
             qPrintable(recorder.texts().join('|') + " building: " +
                        QString::number(rebuilt->model_commands().building_model) + " " + notices.join('|')));
    QCOMPARE(hand_overs.first().config.state, CoreDef::MODEL_STATE_COMPLETED);
    QVERIFY(hand_overs.first().config.model_dir != model_dir);
    QVERIFY2(recorder.texts().isEmpty(), qPrintable(recorder.texts().join('|')));
    QCOMPARE(win->tab_registry->get_current_tab(), static_cast<Tab*>(rebuilt));
    win->tab_registry->delete_tab(rebuilt);
  }

  // Closing a worksheet during its build asks first; No keeps it building, Yes aborts the build as Abort does:
  // the folder is marked and holds no model.
  void closing_during_a_build_asks_and_aborts() {
    WSModelCommands::model_job_starter_for_tests = {};
    auto restore = qScopeGuard([this] {
      WSModelCommands::model_job_starter_for_tests = [this](CreateAndCheckModelThread* job) { jobs << job; };
    });
    WSTab* tab = moved_to_worker(container, QStringLiteral("closed_while_building.csv"), long_build_csv());
    QVERIFY(tab);
    BuildModelChoice c = choice_of(ModelType::CLASSIFICATION);
    c.target_column = QStringLiteral("kind");
    c.training_samples_text = QStringLiteral("60000");
    c.limit_to_models = QStringLiteral("rf");
    dialogs.answer = c;
    QVERIFY(press_model(*tab));
    QTRY_VERIFY2_WITH_TIMEOUT(tab->model_commands().building_model, qPrintable(recorder.texts().join('|')), 20000);
    // A shared pointer of its own, because the folder's name is needed after the tab has been
    // closed.
    const auto config = tab->model_commands().build_watch.config;
    QVERIFY(config && !config->model_dir.isEmpty());
    recorder.clear();
    recorder.answers << QMessageBox::No;
    // With No the closing is given up as a whole: the tab is still open and its build still
    // followed, which the next two checks confirm.
    win->tab_registry->close_tab(tab, -1, -1, true);
    QCOMPARE(recorder.texts().size(), 1);
    QVERIFY2(recorder.texts().first().startsWith("A model build is running"), qPrintable(recorder.texts().first()));
    QVERIFY(tab->state() != TabState::DELETED);
    QVERIFY(tab->model_commands().building_model);
    recorder.answers << QMessageBox::Yes;
    win->tab_registry->close_tab(tab, -1, -1, true);
    QCOMPARE(recorder.texts().size(), 2);
    QCOMPARE(tab->state(), TabState::DELETED);
    const QString dir = api_manager_glbl().cloud_manager().node_dir(container) + QStringLiteral("/home") +
                        config->model_dir.mid(CoreDef::NODE_HOME_PATH.size());
    // The marker is waited for, since the tab is gone at once while the abort on the worker may
    // take a moment longer.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(dir + QLatin1Char('/') + CoreDef::MODEL_ABORTED_MARKER), 10000);
    QVERIFY(!QFileInfo::exists(dir + QStringLiteral("/model.pkl")));
  }

  // Closing a worksheet during its build when the abort cannot reach the worker (its service is gone): the user
  // is told that the build may still run there, and the tab goes.
  void closing_when_the_abort_fails() {
    WSModelCommands::model_job_starter_for_tests = {};
    auto restore = qScopeGuard([this] {
      WSModelCommands::model_job_starter_for_tests = [this](CreateAndCheckModelThread* job) { jobs << job; };
    });
    // A worker of its own, as its service is killed below and the shared container is still needed
    // by the cases that follow.
    const std::shared_ptr<CloudNode> worker = ws_fixture::launch_worker(false);
    QVERIFY(worker);
    WSTab* tab = moved_to_worker(worker, QStringLiteral("abort_fails.csv"), long_build_csv());
    QVERIFY(tab);
    BuildModelChoice c = choice_of(ModelType::CLASSIFICATION);
    c.target_column = QStringLiteral("kind");
    c.training_samples_text = QStringLiteral("60000");
    c.limit_to_models = QStringLiteral("rf");
    dialogs.answer = c;
    QVERIFY(press_model(*tab));
    QTRY_VERIFY_WITH_TIMEOUT(tab->model_commands().building_model, 20000);
    const QString name = tab->model_commands().build_watch.config->model_name;
    const qint64 pid = SimNodeLauncher::status(api_manager_glbl().cloud_manager().node_dir(worker)).pid;
    QVERIFY(pid > 0);
    // The negative id signals the whole process group, so the service and the processes it leads
    // in that group end together and nothing is left to answer the abort.
    QCOMPARE(::kill(-pid_t(pid), SIGKILL), 0);
    // The tab is closed only when the process has really gone; otherwise the abort could still get
    // through.
    QVERIFY(tavrix_test::wait_until([&] { return ws_fixture::gone(pid); }, 10000));
    recorder.clear();
    recorder.answers << QMessageBox::Yes;
    win->tab_registry->close_tab(tab, -1, -1, true);
    // The question about closing comes first. The report on the failed abort follows when the
    // attempt has ended, so it is waited for.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.texts().size(), 2, 20000);
    QVERIFY2(recorder.texts().first().startsWith("A model build is running"), qPrintable(recorder.texts().first()));
    QCOMPARE(recorder.titles().last(), QStringLiteral("Could not abort the model build"));
    QVERIFY2(recorder.texts().last().startsWith(QStringLiteral("Could not abort the model build \"%1\"").arg(name)),
             qPrintable(recorder.texts().last()));
    QVERIFY(recorder.texts().last().contains("may still run on the Cloud Worker"));
    QCOMPARE(tab->state(), TabState::DELETED);
    // The closed tab's clean-up meets the same gone service and says so, before the next case.
    QTRY_VERIFY_WITH_TIMEOUT(recorder.texts().join('|').contains("Could not clean up node"), 30000);
  }

  // A worksheet reopened (its worker process re-created) while the build dialog is open: OK says why nothing
  // was built.
  void worksheet_reopened_while_the_build_dialog_is_open() {
    WSTab* tab = moved_to_worker(container, QStringLiteral("reopened.csv"));
    QVERIFY(tab);
    dialogs.answer = choice_of(ModelType::CLASSIFICATION);
    // Deletes the tab from inside the open dialog. The command then comes back from the dialog
    // into a tab that is closed, with no sheet of that name put in its place.
    dialogs.while_build_open = [&] { win->tab_registry->delete_tab(tab); };
    QVERIFY(press_model(*tab));
    QVERIFY(jobs.isEmpty());
    // The user pressed OK and must learn that it had no effect; a silent return would look like a
    // build under way.
    QCOMPARE(recorder.texts().size(), 1);
    QVERIFY2(recorder.texts().first().startsWith("The model build was not started"),
             qPrintable(recorder.texts().first()));
  }

  // After a killed worker process the build dialog opened on the failed sheet is OKed while that sheet is rebuilt
  // on a new worker process: the build starts on the rebuilt sheet, as nothing else changed it.
  void build_dialog_open_while_the_sheet_is_rebuilt() {
    WSTab* tab = moved_to_worker(container, QStringLiteral("rebuilt.csv"));
    QVERIFY(tab);
    const QString name = tab->tab_name();
    // Ends the worksheet's process through the manager while no build runs, so it is the use of
    // the sheet by the Model command that meets the loss.
    QVERIFY(api_manager_glbl().kill_worker(container, tab->wsm()->webs_client()->worker_id()).success);
    dialogs.answer = choice_of(ModelType::CLASSIFICATION);
    WSTab* rebuilt = nullptr;
    // A wait that fails in here leaves just this function, not the test. The rebuilt tab then
    // stays null, and the check after the command reports it.
    dialogs.while_build_open = [&] {
      QTRY_VERIFY_WITH_TIMEOUT(tab->state() == TabState::DELETED, 30000);
      QTRY_VERIFY_WITH_TIMEOUT(
          [&] {
            for (Tab* t : win->tab_registry->tab_list) {
              auto* ws = qobject_cast<WSTab*>(t);
              if (ws && ws != tab && ws->state() != TabState::DELETED && ws->tab_name() == name && ws->ready() &&
                  ws->wsm()->ws() && !ws->replacing_current_tab_id)
                rebuilt = ws;
            }
            return rebuilt != nullptr;
          }(),
          30000);
    };
    QVERIFY(press_model(*tab));
    QVERIFY(rebuilt);
    for (const QString& t : recorder.texts()) QVERIFY2(!t.startsWith("The model build was not started"), qPrintable(t));
    // The capturing hook is active in this case, so the start on the rebuilt sheet is seen as one
    // job and no training runs.
    QCOMPARE(jobs.size(), 1);
  }

  // Abort of a build that has just ended on the worker (its folder holds the whole model, and no check has seen it
  // yet): nothing is aborted and nothing says so; the build's result is handed over as for any completed build.
  void abort_of_a_build_that_has_just_ended_hands_its_result_over() {
    WSModelCommands::model_job_starter_for_tests = {};
    const auto restore = qScopeGuard([this] {
      WSModelCommands::model_job_starter_for_tests = [this](CreateAndCheckModelThread* job) { jobs << job; };
    });
    WSTab* tab = moved_to_worker(container, QStringLiteral("ended_before_abort.csv"), long_build_csv());
    QVERIFY(tab);
    BuildModelChoice c = choice_of(ModelType::CLASSIFICATION);
    c.target_column = QStringLiteral("kind");
    c.training_samples_text = QStringLiteral("2000");
    c.limit_to_models = QStringLiteral("lr");
    dialogs.answer = c;
    QVERIFY(press_model(*tab));
    ModelBuildWatch& watch = tab->model_commands().build_watch;
    // The start must have been answered and the first check planned. Stopping the watch earlier
    // would be undone when that answer plans its check.
    QTRY_VERIFY_WITH_TIMEOUT(tab->model_commands().building_model && watch.check_is_due_later(), 30000);
    // No check comes until the abort: the build ends on the worker unseen.
    watch.stop();
    const QString model_dir = watch.config->model_dir;
    const QString real_dir = ws_fixture::node_home(container) + model_dir.mid(CoreDef::NODE_HOME_PATH.size());
    // The build is over on the worker when the model's configuration file is written and the
    // BUILDING file is gone; the first alone could still be seen during the last steps.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(real_dir + "/" + CoreDef::MODEL_CONF_JSON_FILE_NAME) &&
                                 !QFileInfo::exists(real_dir + "/BUILDING"),
                             90000);
    QVERIFY(hand_overs.isEmpty());
    recorder.clear();
    dialogs.status_answer = {.accepted = true, .abort_requested = true};
    // The tab still takes the build for a running one, as no check has told it otherwise, so the
    // press opens the status dialog and the abort goes out.
    QVERIFY(press_model(*tab));
    dialogs.status_answer = {};
    QVERIFY2(with_checks_until([&] { return !hand_overs.isEmpty(); }, 30000), qPrintable(recorder.texts().join('|')));
    QCOMPARE(hand_overs.first().config.state, CoreDef::MODEL_STATE_COMPLETED);
    // The same folder as before the abort, so the result handed over is that of this build and not
    // of a new one.
    QCOMPARE(hand_overs.first().config.model_dir, model_dir);
    for (const QString& t : recorder.texts()) QVERIFY2(!t.startsWith("Model build aborted"), qPrintable(t));
    QVERIFY(!activity(tab).contains("Model build aborted"));
    QVERIFY(!QFileInfo::exists(real_dir + "/" + CoreDef::MODEL_ABORTED_MARKER));
    QVERIFY(!tab->model_commands().building_model);
    win->tab_registry->delete_tab(tab);
  }

  // Abort ends the build on the worker: no trainer is left, the model folder is marked as aborted, the user is
  // told, and a new build starts at once on the same worksheet.
  void abort_ends_the_build_on_the_worker() {
    WSModelCommands::model_job_starter_for_tests = {};
    const auto restore = qScopeGuard([this] {
      WSModelCommands::model_job_starter_for_tests = [this](CreateAndCheckModelThread* job) { jobs << job; };
    });
    WSTab* tab = moved_to_worker(container, QStringLiteral("aborted.csv"), long_build_csv());
    QVERIFY(tab);
    const QString node_dir = api_manager_glbl().cloud_manager().node_dir(container);
    BuildModelChoice c = choice_of(ModelType::CLASSIFICATION);
    c.target_column = QStringLiteral("kind");
    c.training_samples_text = QStringLiteral("60000");
    c.limit_to_models = QStringLiteral("rf");
    dialogs.answer = c;
    QVERIFY(press_model(*tab));
    // A trainer process must be there before the abort, or the later check that none is left would
    // prove nothing.
    QTRY_VERIFY_WITH_TIMEOUT(tab->model_commands().building_model && !python_under(node_dir).isEmpty(), 30000);
    const QString model_dir = tab->model_commands().build_watch.config->model_dir;
    QVERIFY(!model_dir.isEmpty());
    dialogs.status_answer = {.accepted = true, .abort_requested = true};
    QVERIFY(press_model(*tab));
    // The abort is carried out after the press has returned, so its message is waited for. The
    // tab's state is then looked at without further waiting: it has to be free by the time the
    // user is told.
    QTRY_VERIFY_WITH_TIMEOUT(recorder.texts().contains("Model build aborted"), 20000);
    QVERIFY(!tab->model_commands().building_model);
    QVERIFY(tab->ready());
    QVERIFY(tab->ui->progress_bar->isHidden());
    QVERIFY(python_under(node_dir).isEmpty());
    const QString real_dir = ws_fixture::node_home(container) + model_dir.mid(CoreDef::NODE_HOME_PATH.size());
    QVERIFY2(QFileInfo::exists(real_dir + "/" + CoreDef::MODEL_ABORTED_MARKER), qPrintable(real_dir));
    QVERIFY(!QFileInfo::exists(real_dir + "/" + CoreDef::MODEL_CONF_JSON_FILE_NAME));
    QVERIFY(activity(tab).contains("Model build aborted"));
    // No check of the aborted build is due any more, and one still under way changes nothing.
    const ModelBuildWatch& watch = tab->model_commands().build_watch;
    QVERIFY(!watch.check_is_due_later());
    QVERIFY(!watch.check_in_flight());
    clock.move_on(AppDef::CHECK_IF_MODEL_COMPLETED_SEC);
    QTest::qWait(4 * ModelBuildWatch::TICK_MSEC);
    // Waits until each check thread still under the window has ended, since one that was on its
    // way when the build was aborted may answer late.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
          for (const auto* job : win->findChildren<CreateAndCheckModelThread*>())
            if (!job->isFinished()) return false;
          return true;
        }(),
        20000);
    // Delivers the end signals those threads have queued, so the handler has seen any late answer
    // before the messages are counted.
    QCoreApplication::processEvents();
    QCOMPARE(recorder.texts().count("Model build aborted"), 1);
    QVERIFY(hand_overs.isEmpty());
    // A new build starts at once.
    recorder.clear();
    c.limit_to_models = QStringLiteral("lr");
    c.training_samples_text = QStringLiteral("2000");
    dialogs.answer = c;
    // The same tab, without a pause or a reopening in between: the abort must have left neither
    // the worker nor the watch in a state that blocks a new build.
    QVERIFY(press_model(*tab));
    QVERIFY(with_checks_until([&] { return !hand_overs.isEmpty(); }, 90000));
    QVERIFY2(recorder.texts().isEmpty(), qPrintable(recorder.texts().join('|')));
    QCOMPARE(hand_overs.first().config.state, CoreDef::MODEL_STATE_COMPLETED);
  }
};

// Supplies a main function with an application object, which the window and its widgets need. The
// test class is declared in this source file, so its generated meta-object code is included after
// it.
QTEST_MAIN(TestWSTabModel)
#include "tst_ws_tab_model.moc"
