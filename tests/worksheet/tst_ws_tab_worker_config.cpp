// The worksheet's Cloud Worker set-up against a simulated worker: which task the Worker action opens, what the
// worker configuration dialog's answer leads to (nothing, a reload, a replacing tab or a replica), the upload,
// a failed reconfiguration leaving the worksheet as it was, where account keys go, the upload question, and
// the heartbeat with its offline and online messages and its end with the tab.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include "common/worker_fixture.h"
#include "common/ws_fixture.h"
#include "common/ws_tab_driver.h"
#include "dialogs/build_model_dialog.h"
#include "dialogs/cloud_worker_config_dialog.h"
#include "feature_services.h"
#include "foundation/app_state.h"
#include "foundation/msg_box.h"
#include "foundation/signal_registry.h"
#include "shell/app_starter.h"
#include "shell/main_win.h"
#include "shell/tab_kind_registry.h"
#include "shell/tab_manager.h"
#include "support/box_recorder.h"
#include "support/fake_feature_services.h"
#include "support/test_support.h"
#include "support/ws_tab_test_access.h"
#include "tab_kinds.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/api_base/s3_conn_conf.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/ws/worksheet.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "worksheet/busy_notification_thread.h"
#include "worksheet/node_heart_beat_thread.h"
#include "worksheet/ws_tab.h"
#include "worksheet/ws_tab_dialogs.h"

using namespace tavrixcore;

namespace {

// One call of the cloud_worker_config service, noted by the fake in init() before it answers. The
// pointers are kept as received, so a test can check whether the tab handed over its own record or
// a copy, and dialog_answer can build its choice from them.
struct Opened {
  CloudWorkerConfigTask task;
  ConnConfPtr conn_conf;
  std::shared_ptr<SamplingSettings> sampling_settings;
  std::shared_ptr<CloudNode> node;
  std::optional<int> worker_id;
};

// What the reconfigure observer was told. The sampling settings and the steps are held by value,
// so they still show the moment of the request after the tab has been replaced.
struct Reconfigured {
  ConnConfPtr conn_conf;
  SamplingSettings sampling_settings;
  std::shared_ptr<CloudNode> node;
  QList<Step> steps;
};

// A null record gives an empty object, so two records can be compared by content without checking
// the pointers first.
QJsonObject json(const ConnConfPtr& c) { return c ? c->to_json() : QJsonObject(); }

}  // namespace

// Each test gets a fresh window from init(), while the observers, the directory and the simulated
// worker are set up once and shared. A typical test opens a worksheet through one of the helpers,
// sets dialog_answer, starts a task, and then reads opened, reconfigured, the recorder and the
// list of tabs.
class TestWSTabWorkerConfig : public QObject {
  Q_OBJECT

  tavrix_test::FakeWSServices fakes;

  std::unique_ptr<AppStarter> starter;
  std::unique_ptr<MainWin> win;
  // Stands in for the user at message boxes and keeps their titles and texts. A test that needs a
  // particular reply must queue it in answers before the box comes up.
  tavrix_test::BoxRecorder recorder{QMessageBox::Ok};
  QString dir;
  // The one simulated worker, shared by the tests. They compare pointers with it to prove that a
  // tab or a request belongs to this worker.
  std::shared_ptr<CloudNode> node;
  // The service answers as they were before init() put its own in. Tests take single entries from
  // here to bring a real dialog back, and cleanup() restores the whole set.
  tavrix_test::WSServiceAnswers real_dialogs;
  QList<Opened> opened;
  // The fake dialog's answer, made from what it was opened with; none: Cancel.
  std::function<std::optional<CloudWorkerConfigChoice>(const Opened&)> dialog_answer;
  QList<Reconfigured> reconfigured;
  // Read with value(), which gives 0 for a tab that has sent nothing.
  QHash<int, int> heart_beats;  // per tab id
  // The fake service reads this each time it is asked, so a test may still set it after its
  // worksheet is open.
  std::optional<CloudConf> default_account;

  WSTab* open_file(const QString& path) { return ws_fixture::open_file(*win, path); }
  bool settle(WSTab* tab) { return ws_fixture::settle(*win, tab); }
  // The rows are deliberately not in age order: the file gives bob, ann, cid, a sort by age gives
  // ann, bob, cid. The order of the names therefore shows whether the sort step was applied.
  QString people() { return tavrix_test::write_file(dir, "people.csv", "name,age\nbob,31\nann,25\ncid,40\n"); }

  // people.csv after a sort by age.
  WSTab* local_tab() {
    // The helpers report failure as a null pointer for the caller to QVERIFY, because QVERIFY
    // itself returns without a value and cannot stand in a function that returns a tab.
    WSTab* tab = open_file(people());
    if (!tab || !WSTabTestAccess::run_step(*tab, ws_fixture::sort_step("age")) || !settle(tab)) return nullptr;
    return tab;
  }

  // Opens people.csv locally and moves it to the worker by a direct call, without going through
  // the dialog. There is no sort step, so the rows stay in file order.
  WSTab* worker_tab() {
    WSTab* local = open_file(people());
    if (!local) return nullptr;
    // Taken before the move, which puts another tab in this one's place. Afterwards the old tab
    // may be looked up only by its id, not through the pointer.
    const int old_id = local->tab_id;
    local->start_reconfigure_worksheet(std::make_shared<LocalFileConnConf>(people()),
                                       std::make_shared<const SamplingSettings>(), node, true);
    WSTab* tab = ws_fixture::replacement_tab(*win, old_id, node);
    // The move shows its own boxes and is seen by the observer. Both lists are emptied so that a
    // test counts only what it causes itself.
    recorder.clear();
    reconfigured.clear();
    return tab;
  }

  // A saved worksheet whose load step reads from a worker file (on_worker) or a local file.
  WSTab* worksheet_file(bool on_worker) {
    // The worksheet is built and saved without a tab, then opened like a user's file.
    auto wsm = WorksheetManager::create();
    if (!wsm->load(std::make_shared<LocalFileConnConf>(people())).success) return nullptr;
    if (on_worker) {
      QList<Step> steps = wsm->ws()->step_list();
      // The sample was already loaded from the local file, and only the recorded source of the
      // load step is exchanged. The list is a copy, so the change counts only once update_steps()
      // has taken it back.
      steps.first().step_params.insert(
          StepParam::CONN_CONF,
          QVariant::fromValue<ConnConfPtr>(std::make_shared<NodeFileConnConf>("/home/ubuntu/people.csv")));
      wsm->update_steps(steps);
    }
    // Each variant has its own file name, so one cannot overwrite the other.
    const QString file = dir + (on_worker ? "/on_worker.tvxw" : "/on_local.tvxw");
    wsm->save_ws_to_local_path(file, true);
    wsm->delete_();
    // Queued before the file is opened, since the question comes up during opening.
    recorder.answers << QMessageBox::No;  // the question about the original source
    return open_file(file);
  }

  int ws_tab_count() const {
    int n = 0;
    // A deleted tab can still be in the list with the state DELETED, so the state is checked as
    // well as the kind.
    for (Tab* t : win->tab_registry->tab_list)
      if (qobject_cast<WSTab*>(t) && t->state() != TabState::DELETED) ++n;
    return n;
  }

  // Takes an id because the tab object may no longer exist. A tab that has left the registry and
  // one still listed as DELETED both count as gone.
  bool gone(int tab_id) const {
    Tab* t = win->tab_registry->get_tab(tab_id);
    return !t || t->state() == TabState::DELETED;
  }

  static QStringList steps_text(WSTab* tab) {
    QStringList out;
    // The load step is left out because a move or another source changes it. The steps after it
    // must come through unchanged, which comparing their JSON text shows.
    for (const Step& s : tab->wsm()->ws()->step_list().mid(1))
      out << QString::fromUtf8(QJsonDocument(s.to_dict()).toJson());
    return out;
  }

  // A heartbeat job that is never started: its result is filled in by hand and the job is passed
  // to heart_beat_finished() as if it had just ended. Callers hold it in a unique_ptr, and
  // deleting a QObject early also takes it off its parent's list of children.
  static NodeHeartBeatThread* beat(QObject* parent, bool ok) {
    auto* job = new NodeHeartBeatThread(parent, nullptr);
    job->op_result = ok ? OPResult::ok() : OPResult::fail("no answer");
    return job;
  }

 private slots:
  void initTestCase() {
    tavrix_test::fast_simulation();
    AppStarter::print_line = [](const QString&) {};
    register_tab_kinds(tab_kinds_glbl());
    install_feature_services();
    // The fakes go in after the real services. What fakes.on holds at this point still opens the
    // real configuration dialog, which the tests using real_dialogs depend on.
    fakes.install();
    BusyNotificationThread::set_wait_msec_for_tests(50);
    // Called when a reconfiguration is requested, not when it succeeds: a failed upload leaves an
    // entry too. The steps passed here are those after the load step, so a sheet with a load and a
    // sort reports one.
    WSWorkerLink::reconfigure_observer_for_tests = [this](const ConnConfPtr& cc, const SamplingSettings& ss,
                                                          const std::shared_ptr<CloudNode>& n,
                                                          const QList<Step>& kept) {
      reconfigured << Reconfigured{cc, ss, n, kept};
    };
    WSWorkerLink::heart_beat_observer_for_tests = [this](WSFeatureHost* tab) { ++heart_beats[tab->ws_tab_id()]; };
    dir = tavrix_test::temp_dir(QStringLiteral("ws_worker_config"));
    node = ws_fixture::launch_worker();
    QVERIFY(node);
  }
  void cleanupTestCase() {
    // The observers are static and hold a pointer to this object, so they are emptied before it
    // goes away.
    WSWorkerLink::reconfigure_observer_for_tests = {};
    WSWorkerLink::heart_beat_observer_for_tests = {};
    QVERIFY(ws_fixture::stop_all_workers());
  }

  void init() {
    recorder.clear();
    recorder.answers.clear();
    opened.clear();
    reconfigured.clear();
    heart_beats.clear();
    dialog_answer = {};
    default_account.reset();
    // Heartbeat tests shorten the pause. Resetting it here, before the window starts, keeps that
    // from carrying over into the next test.
    WSWorkerLink::heart_beat_msec_for_tests = 0;
    QVERIFY(ws_fixture::start_window(starter, win));
    // The copy must be taken before the lines below change fakes.on, otherwise it would hold the
    // fake dialog as the real one.
    real_dialogs = fakes.on;
    tavrix_test::WSServiceAnswers& dialogs = fakes.on;
    dialogs.verify_wn_is_active = [] { return true; };
    dialogs.get_default_cloud_conf = [this] { return default_account; };
    // Answers at once, inside the call: on_ok runs before the service returns. Not calling it
    // stands for Cancel, whether dialog_answer is unset or returns nullopt.
    dialogs.cloud_worker_config = [this](QWidget*, int, ConnConfPtr conn_conf, std::shared_ptr<SamplingSettings> ss,
                                         CloudWorkerConfigTask task, std::shared_ptr<CloudNode> n,
                                         std::optional<int> worker_id,
                                         const std::function<void(const CloudWorkerConfigChoice&)>& on_ok) {
      opened << Opened{task, conn_conf, ss, n, worker_id};
      if (!dialog_answer) return;
      if (const auto choice = dialog_answer(opened.last())) on_ok(*choice);
    };
  }

  // Qt Test runs this after a failed test as well. The window closes while the test's answers are
  // still in place; then they are put back, because the next init() takes its copy from fakes.on.
  void cleanup() {
    ws_fixture::close_window(starter, win);
    fakes.on = real_dialogs;
  }

  // ---- the Worker action

  void worker_action_opens_the_task_for_the_worksheet_data() {
    QTest::addColumn<QString>("source");
    // The enum travels as an int, which QFETCH and QCOMPARE can handle and print without further
    // declarations.
    QTest::addColumn<int>("task");
    QTest::newRow("local file") << "csv" << int(CloudWorkerConfigTask::UPLOAD_TO_CLOUD);
    QTest::newRow("worksheet file built from a worker file")
        << "tvxw on worker" << int(CloudWorkerConfigTask::LOAD_FROM_ORIGINAL_SOURCE);
    QTest::newRow("worksheet file built from a local file")
        << "tvxw local" << int(CloudWorkerConfigTask::UPLOAD_TO_CLOUD);
    QTest::newRow("on a worker") << "worker" << int(CloudWorkerConfigTask::DEFAULT);
  }
  void worker_action_opens_the_task_for_the_worksheet() {
    QFETCH(QString, source);
    QFETCH(int, task);
    WSTab* tab = source == "csv"      ? open_file(people())
                 : source == "worker" ? worker_tab()
                                      : worksheet_file(source == "tvxw on worker");
    QVERIFY(tab);
    // Looks the action up by name and triggers it as a click in the menu would. If the name were
    // not found, the size check below would fail.
    for (const auto& a : tab->tab_action_list)
      if (a->name == WSTab::CLOUD_WORKER_CONFIG) a->popup_action->trigger();
    QCOMPARE(opened.size(), 1);
    const Opened& o = opened.first();
    QCOMPARE(int(o.task), task);
    QCOMPARE(o.worker_id.has_value(), source == "worker");
    // For a worksheet without a worker both pointers are null, so this also shows that no worker
    // was made up.
    QVERIFY(o.node == tab->wsm()->node());
    // The dialog edits copies of the worksheet's records.
    const ConnConfPtr original = WSTabTestAccess::original_conn_conf(*tab);
    QVERIFY(o.conn_conf && o.conn_conf != original);
    QCOMPARE(json(o.conn_conf), json(original));
    QVERIFY(*o.sampling_settings == tab->sampling_settings());
    // With dialog_answer unset the dialog counts as cancelled, so opening it must not have moved
    // anything.
    QVERIFY(reconfigured.isEmpty());
  }

  // ---- what the dialog hands back

  void dialog_answer_decides_data() {
    QTest::addColumn<bool>("sampling_changed");
    QTest::addColumn<bool>("new_source");
    QTest::addColumn<bool>("replicate");
    QTest::addColumn<QString>("outcome");  // "nothing", "replaced" or "replica"
    QTest::newRow("OK, nothing changed") << false << false << false << "nothing";
    QTest::newRow("sampling changed") << true << false << false << "replaced";
    QTest::newRow("another source") << false << true << false << "replaced";
    QTest::newRow("Replicate, nothing changed") << false << false << true << "replica";
  }
  void dialog_answer_decides() {
    QFETCH(bool, sampling_changed);
    QFETCH(bool, new_source);
    QFETCH(bool, replicate);
    QFETCH(QString, outcome);
    WSTab* tab = local_tab();
    QVERIFY(tab);
    const int old_id = tab->tab_id;
    // Holding the shared pointer keeps the record alive after its tab has been replaced, so it can
    // still be compared at the end.
    const ConnConfPtr record = WSTabTestAccess::original_conn_conf(*tab);
    const QJsonObject record_before = json(record);
    const QStringList steps_before = steps_text(tab);
    const QString other = tavrix_test::write_file(dir, "other.csv", "name,age\nzed,50\nyan,22\n");
    // Starts from exactly what the dialog was opened with and changes only what the row asks for.
    // The first row therefore hands back an OK without any difference.
    dialog_answer = [&](const Opened& o) -> std::optional<CloudWorkerConfigChoice> {
      CloudWorkerConfigChoice c{.replicate_requested = replicate,
                                .sampling_settings = *o.sampling_settings,
                                .conn_conf = o.conn_conf,
                                .task = o.task};
      if (sampling_changed) c.sampling_settings.sample_size_app = 2;
      if (new_source) c.conn_conf = std::make_shared<LocalFileConnConf>(other);
      return c;
    };
    tab->start_cloud_worker_config_task(CloudWorkerConfigTask::DEFAULT);
    if (outcome == "nothing") {
      // Lets pending work finish first, so that a reconfiguration starting late would still be
      // noticed.
      QVERIFY(settle(tab));
      QVERIFY(reconfigured.isEmpty());
      QCOMPARE(ws_tab_count(), 1);
      QCOMPARE(json(record), record_before);
      return;
    }
    QCOMPARE(reconfigured.size(), 1);
    const Reconfigured& rc = reconfigured.first();
    QVERIFY(!rc.node);
    // The old tab is read here, before waiting for the new one, since it may be gone after that.
    QCOMPARE(rc.sampling_settings.sample_size_app,
             sampling_changed ? std::optional<qint64>(2) : tab->sampling_settings().sample_size_app);
    QCOMPARE(rc.steps.size(), 1);
    // The worksheet's record never takes the chosen sampling.
    QCOMPARE(json(record), record_before);
    WSTab* fresh = ws_fixture::replacement_tab(*win, old_id, nullptr);
    QVERIFY(fresh);
    QCOMPARE(steps_text(fresh), steps_before);
    // The sort is run again on the new data: other.csv has zed 50 and yan 22, which gives yan,
    // zed, while people.csv gives ann, bob, cid. With the sample changed, only the setting is
    // compared.
    if (sampling_changed)
      QCOMPARE(fresh->sampling_settings().sample_size_app, std::optional<qint64>(2));
    else
      QCOMPARE(ws_fixture::column(fresh->wsm(), "name"),
               new_source ? QStringList({"yan", "zed"}) : QStringList({"ann", "bob", "cid"}));
    // A replica leaves the old tab open, making two worksheets. A replacement removes it, leaving
    // one.
    QCOMPARE(gone(old_id), outcome == "replaced");
    QCOMPARE(ws_tab_count(), outcome == "replica" ? 2 : 1);
    QVERIFY2(recorder.texts().isEmpty(), qPrintable(recorder.texts().join('|')));
  }

  // The real dialog: Replicate hands back a replica request, Cancel nothing.
  void real_dialog_answers_data() {
    QTest::addColumn<bool>("replicate");
    QTest::newRow("Replicate") << true;
    QTest::newRow("Cancel") << false;
  }
  void real_dialog_answers() {
    QFETCH(bool, replicate);
    // Puts the real dialog back in place of the recording fake, for this test only.
    fakes.on.cloud_worker_config = real_dialogs.cloud_worker_config;
    WSTab* tab = local_tab();
    QVERIFY(tab);
    const int old_id = tab->tab_id;
    bool shown = false;
    // Must be registered before the task starts: the dialog is shown and answered inside that
    // call, which is why shown can be checked right after it.
    ws_fixture::on_next_dialog<CloudWorkerConfigDialog>(this, [&](CloudWorkerConfigDialog* d) {
      shown = true;
      if (replicate)
        d->ui.replicate_button->click();
      else
        d->ui.buttonBox->button(QDialogButtonBox::Cancel)->click();
    });
    tab->start_cloud_worker_config_task(CloudWorkerConfigTask::REPLICATE);
    QVERIFY(shown);
    QCOMPARE(reconfigured.size(), replicate ? 1 : 0);
    if (replicate) QVERIFY(ws_fixture::replacement_tab(*win, old_id, nullptr));
    QVERIFY(settle(tab));
    QCOMPARE(ws_tab_count(), replicate ? 2 : 1);
    // Holds for both rows, as neither replicating nor cancelling may close the original.
    QVERIFY(!gone(old_id));
  }

  // Reload fetches the sample again and drops whatever else was changed in the dialog.
  void reload_keeps_the_set_up() {
    WSTab* tab = worker_tab();
    QVERIFY(tab);
    const SamplingSettings before = tab->sampling_settings();
    const int before_count = ws_tab_count();
    // The answer carries another source and a sample size of 1 along with the reload request.
    // Neither may take effect.
    dialog_answer = [&](const Opened& o) -> std::optional<CloudWorkerConfigChoice> {
      CloudWorkerConfigChoice c{.reload_requested = true,
                                .sampling_settings = *o.sampling_settings,
                                .conn_conf = std::make_shared<LocalFileConnConf>(people()),
                                .task = o.task};
      c.sampling_settings.sample_size_app = 1;
      return c;
    };
    tab->start_cloud_worker_config_task(CloudWorkerConfigTask::DEFAULT);
    QVERIFY(settle(tab));
    QVERIFY(reconfigured.isEmpty());
    QCOMPARE(ws_tab_count(), before_count);
    QVERIFY(tab->sampling_settings() == before);
    // Three names in file order: had the sample size of 1 been taken over, there would be a single
    // one.
    QCOMPARE(ws_fixture::column(tab->wsm(), "name"), QStringList({"bob", "ann", "cid"}));
    QVERIFY2(recorder.texts().isEmpty(), qPrintable(recorder.texts().join('|')));
  }

  // Upload through the dialog: the data goes to the worker and a tab there takes the old one's place and name.
  void upload_moves_the_worksheet_to_the_worker() {
    WSTab* tab = local_tab();
    QVERIFY(tab);
    const int old_id = tab->tab_id;
    const QString name = tab->tab_name();
    // Only the selected node differs from what the dialog was given, and that alone turns the
    // answer into a move.
    dialog_answer = [&](const Opened& o) -> std::optional<CloudWorkerConfigChoice> {
      return CloudWorkerConfigChoice{
          .selected_node = node, .sampling_settings = *o.sampling_settings, .conn_conf = o.conn_conf, .task = o.task};
    };
    tab->start_cloud_worker_config_task(CloudWorkerConfigTask::UPLOAD_TO_CLOUD);
    WSTab* moved = ws_fixture::replacement_tab(*win, old_id, node);
    QVERIFY(moved);
    QVERIFY(gone(old_id));
    QCOMPARE(moved->tab_name(), name);
    QVERIFY(recorder.titles().contains("Upload completed"));
    QVERIFY2(recorder.texts().join('|').contains("New file location on Cloud Worker: /home/ubuntu/uploads/people.csv"),
             qPrintable(recorder.texts().join('|')));
    // Sorted by age and not in file order, so the sort step was run again on the worker.
    QCOMPARE(ws_fixture::column(moved->wsm(), "name"), QStringList({"ann", "bob", "cid"}));
  }

  void start_new_moves_then_goes_on_data() {
    QTest::addColumn<bool>("start_new");
    QTest::newRow("a worker started with Start New") << true;
    QTest::newRow("a running worker chosen") << false;
  }
  // Model on local data asks to move to a worker. Whether the worker is chosen or started with "Start New" (then
  // nothing moves until it is ready), the worksheet moves there and the tab that replaces it opens Model.
  void start_new_moves_then_goes_on() {
    QFETCH(bool, start_new);
    fakes.on.cloud_worker_config = real_dialogs.cloud_worker_config;
    const auto region = node->region();
    QList<WorkerSource::LaunchReady> launches;
    // For Start New the list of workers is empty, otherwise it holds the running one. The launch
    // only stores its callback, so the test decides when the new worker counts as ready.
    tavrix_test::FakeWorkerSource workers({
        .get_region_list = [region] { return QList<WorkerSource::RegionPtr>{region}; },
        .get_node_list =
            [this, start_new](const WorkerSource::RegionPtr&) {
              return start_new ? QList<WorkerSource::NodePtr>{} : QList<WorkerSource::NodePtr>{node};
            },
        .get_preferred_region = [region] { return region; },
        .launch_with_dialog_then = [&launches](const WorkerSource::RegionPtr&,
                                               WorkerSource::LaunchReady on_ready) { launches << on_ready; },
    });
    WSTab* tab = local_tab();
    QVERIFY(tab);
    const int old_id = tab->tab_id;
    const QStringList steps_before = steps_text(tab);
    recorder.answers << QMessageBox::Yes;  // "Cloud Worker required"
    bool chose = false;
    ws_fixture::on_next_dialog<CloudWorkerConfigDialog>(this, [&](CloudWorkerConfigDialog* d) {
      chose = true;
      // Choosing "Start New" is enough to begin a launch and needs no OK. A running worker, here
      // at index 1, is selected and then confirmed.
      QComboBox* combo = d->ui.cloud_nodes_combo;
      if (start_new) {
        combo->setCurrentIndex(combo->findText("Start New"));
      } else {
        combo->setCurrentIndex(1);
        d->ui.buttonBox->button(QDialogButtonBox::Ok)->click();
      }
    });
    std::shared_ptr<WorksheetManager> build_dialog_wsm;
    // Registered before Model is triggered. It notes which worksheet the dialog was opened for and
    // closes it again, so no model is built.
    ws_fixture::on_next_dialog<BuildModelDialog>(this, [&](BuildModelDialog* d) {
      build_dialog_wsm = d->wsm;
      d->reject();
    });
    for (const auto& a : tab->tab_action_list)
      if (a->name == QStringLiteral("model")) a->popup_action->trigger();
    QVERIFY(tavrix_test::wait_until([&] { return chose; }, 10000));
    QCOMPARE(recorder.titles().value(0), QStringLiteral("Cloud Worker required"));
    if (start_new) {
      QCOMPARE(launches.size(), 1);
      // Keeps the event loop running for a while, so that a move made too early would show in the
      // checks below.
      QTest::qWait(300);
      QVERIFY(reconfigured.isEmpty());  // nothing moves before the new worker is ready
      QVERIFY(!gone(old_id));
      // Reports the worker as ready. It is the shared simulated worker, already running, so the
      // move can go ahead at once.
      launches.first()(node);
    }
    WSTab* moved = ws_fixture::replacement_tab(*win, old_id, node);
    QVERIFY(moved);
    QCOMPARE(reconfigured.size(), 1);
    QVERIFY(reconfigured.first().node == node);
    QCOMPARE(steps_text(moved), steps_before);
    QVERIFY(tavrix_test::wait_until([&] { return build_dialog_wsm != nullptr; }, 20000));
    // Model must work on the tab that took over, not on the local worksheet where it was asked
    // for.
    QVERIFY(build_dialog_wsm == moved->wsm());
  }

  // An upload that fails requests no tab: the worksheet, its steps and its records stay as they were.
  void failed_upload_leaves_the_worksheet_as_it_was() {
    WSTab* tab = local_tab();
    QVERIFY(tab);
    const ConnConfPtr record = WSTabTestAccess::original_conn_conf(*tab);
    const QJsonObject record_before = json(record);
    const QStringList steps_before = steps_text(tab);
    const SamplingSettings settings_before = tab->sampling_settings();
    // Names a file that was not created, so the upload cannot succeed, and also changes the sample
    // size, which must not reach the worksheet after the failure.
    dialog_answer = [&](const Opened& o) -> std::optional<CloudWorkerConfigChoice> {
      CloudWorkerConfigChoice c{.selected_node = node,
                                .sampling_settings = *o.sampling_settings,
                                .conn_conf = std::make_shared<LocalFileConnConf>(dir + "/missing.csv"),
                                .task = o.task};
      c.sampling_settings.sample_size_app = 1;
      return c;
    };
    tab->start_cloud_worker_config_task(CloudWorkerConfigTask::UPLOAD_TO_CLOUD);
    QVERIFY(settle(tab));
    // Retried, because the message may arrive after the tab has settled.
    QTRY_VERIFY2(recorder.texts().join('|').contains("Could not reconfigure worker."),
                 qPrintable(recorder.texts().join('|')));
    // The request was made once and the observer saw it. The failure came after that.
    QCOMPARE(reconfigured.size(), 1);
    QVERIFY(!recorder.titles().contains("Upload completed"));
    QCOMPARE(ws_tab_count(), 1);
    QVERIFY(!gone(tab->tab_id));
    QVERIFY(!tab->wsm()->node());
    QCOMPARE(steps_text(tab), steps_before);
    QCOMPARE(json(WSTabTestAccess::original_conn_conf(*tab)), record_before);
    QVERIFY(tab->sampling_settings() == settings_before);
  }

  // The default account's keys serve only an S3 source without keys of its own; the given record is not touched.
  void account_keys_go_only_to_a_bare_s3_source_data() {
    QTest::addColumn<QString>("own_key");
    QTest::addColumn<bool>("has_default");
    QTest::addColumn<QString>("handed_key");
    // In this row the default account's key is handed over, while the record passed in still has
    // the value the test gave it.
    QTest::newRow("no keys, default account") << "" << true << "AKIADEFAULT";
    QTest::newRow("own keys, default account") << "AKIAOWN" << true << "AKIAOWN";
    QTest::newRow("no keys, no default account") << "" << false << "";
  }
  void account_keys_go_only_to_a_bare_s3_source() {
    QFETCH(QString, own_key);
    QFETCH(bool, has_default);
    QFETCH(QString, handed_key);
    WSTab* tab = open_file(people());
    QVERIFY(tab);
    if (has_default)
      default_account =
          CloudConf({.cloud_region_name = "us-east-1", .access_key = "AKIADEFAULT", .secret_key = "s3cr3t"});
    auto s3 = std::make_shared<S3ConnConf>(S3ConnConf::Init{
        .aws_access_key_id = own_key, .aws_secret_access_key = own_key.isEmpty() ? "" : "own", .s3_bucket = "b"});
    // Without a worker the upload stops after handing over: nothing is loaded from S3 here.
    WSTabTestAccess::reconfigure(*tab, nullptr, tab->sampling_settings(), s3, true);
    QCOMPARE(reconfigured.size(), 1);
    auto handed = std::dynamic_pointer_cast<S3ConnConf>(reconfigured.first().conn_conf);
    QVERIFY(handed);
    QCOMPARE(handed->aws_access_key_id, handed_key);
    // The keys are filled into another record, so the caller's own must read as before.
    QCOMPARE(s3->aws_access_key_id, own_key);
    QCOMPARE(recorder.texts(), QStringList{WSWorkerLink::NO_UPLOAD_WORKER_MSG});
  }

  // ---- the upload question

  void upload_question_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("yes");
    QTest::newRow("Yes") << int(QMessageBox::Yes) << true;
    QTest::newRow("No") << int(QMessageBox::No) << false;
    // NoButton stands for a box closed without a choice, which must count as No.
    QTest::newRow("closed") << int(QMessageBox::NoButton) << false;
  }
  void upload_question() {
    QFETCH(int, answer);
    QFETCH(bool, yes);
    WSTab* tab = open_file(people());
    QVERIFY(tab);
    recorder.answers = {QMessageBox::StandardButton(answer)};
    QCOMPARE(tab->ask_for_uploading_file_to_cloud_node(), yes);
    QCOMPARE(recorder.texts(), QStringList{WSTab::UPLOAD_QUESTION});
    QCOMPARE(recorder.titles(), QStringList{"Cloud Worker required"});
    // The question only returns the answer. Opening the configuration dialog is left to whoever
    // asked.
    QVERIFY(opened.isEmpty());
  }

  // ---- heartbeat

  void heart_beat_messages_data() {
    QTest::addColumn<QString>("beats");      // F: failed, S: succeeded
    QTest::addColumn<QStringList>("boxes");  // "offline", or the minutes of "online"
    QTest::addColumn<int>("failures");
    const QString offline = "offline";
    const auto online = [](const QString& minutes) { return minutes; };
    QTest::newRow("F F F") << "FFF" << QStringList{offline} << 3;
    // Each failed beat counts as half a minute, so five make 2.5. The offline box comes with the
    // third failure and is not repeated for the fourth and fifth.
    QTest::newRow("F F F F F S") << "FFFFFS" << QStringList{offline, online("2.5")} << 0;
    QTest::newRow("F F F S") << "FFFS" << QStringList{offline, online("1.5")} << 0;
    QTest::newRow("F F F F S") << "FFFFS" << QStringList{offline, online("2.0")} << 0;
    QTest::newRow("F F S") << "FFS" << QStringList{} << 0;
    // Each success sets the count back to 0, so it does not get past 1 and no box appears.
    QTest::newRow("alternating") << "FSFSFSFS" << QStringList{} << 0;
    // Coming back online also clears the warning, so three new failures bring up a second offline
    // box.
    QTest::newRow("offline twice") << "FFFSFFF" << QStringList{offline, online("1.5"), offline} << 3;
  }
  void heart_beat_messages() {
    QFETCH(QString, beats);
    QFETCH(QStringList, boxes);
    QFETCH(int, failures);
    WSTab* tab = open_file(people());
    QVERIFY(tab);
    for (QChar c : beats) {
      // Each result is evaluated directly, without waiting for timers, which makes the order of
      // the beats exact.
      std::unique_ptr<NodeHeartBeatThread> job(beat(tab, c == 'S'));
      WSTabTestAccess::heart_beat_finished(*tab, job.get());
    }
    QStringList expected;
    for (const QString& b : boxes)
      expected << (b == "offline"
                       ? tab->tab_name() +
                             " worksheet cannot connect to its Cloud Worker.\n\nSome advanced functionality "
                             "will not be available until the worksheet is back online."
                       : tab->tab_name() + " worksheet is back online after " + b + " minutes of staying offline.");
    QCOMPARE(recorder.texts(), expected);
    QStringList expected_titles;
    for (const QString& b : boxes) expected_titles << (b == "offline" ? "Working offline" : "Working online");
    QCOMPARE(recorder.titles(), expected_titles);
    QCOMPARE(tab->worker_link().heart_beat_concurrent_failures, failures);
    // The flag is set just as long as the count is at the threshold or above: three failures leave
    // it on, a closing success turns it off.
    QCOMPARE(tab->worker_link().heart_beat_warned_user, failures >= WSTab::WS_NODE_HEARTBEAT_WARN_AFTER_FAILURE_COUNT);
  }

  // While another dialog is open (the Save dialog, say), going offline and back is said in the status bar, never
  // in a box over it.
  void offline_notice_never_covers_a_dialog() {
    WSTab* tab = open_file(people());
    QVERIFY(tab);
    QDialog save(win.get());
    save.setModal(true);
    // Shown with show() and not exec(), so the test keeps control while the dialog is the active
    // modal widget.
    save.show();
    QTRY_COMPARE(QApplication::activeModalWidget(), &save);
    for (QChar c : QStringLiteral("FFFS")) {
      std::unique_ptr<NodeHeartBeatThread> job(beat(tab, c == 'S'));
      WSTabTestAccess::heart_beat_finished(*tab, job.get());
    }
    QVERIFY2(recorder.texts().isEmpty(), qPrintable(recorder.texts().join('|')));
    // Three failures reach the threshold and the success then clears the state, as it does without
    // a dialog. Only the boxes are held back.
    QVERIFY(!tab->worker_link().heart_beat_warned_user);
    QCOMPARE(tab->worker_link().heart_beat_concurrent_failures, 0);
    save.close();
  }

  // Heartbeats and statistics requests go only to the worksheet's own worker, from its load on.
  void heart_beats_and_statistics_need_a_worker_data() {
    QTest::addColumn<bool>("on_worker");
    QTest::newRow("local worksheet") << false;
    QTest::newRow("worksheet on a worker") << true;
  }
  void heart_beats_and_statistics_need_a_worker() {
    QFETCH(bool, on_worker);
    QList<std::shared_ptr<CloudNode>> stat_requests;
    fakes.on.refresh_node_system_stat = [&](const std::shared_ptr<CloudNode>& n) { stat_requests << n; };
    // Set before the worksheet is opened, because the heartbeats begin with its load.
    WSWorkerLink::heart_beat_msec_for_tests = 20;
    WSTab* tab = on_worker ? worker_tab() : open_file(people());
    QVERIFY(tab);
    if (!on_worker) {
      // An evaluation arms the next step, which finds no worker.
      std::unique_ptr<NodeHeartBeatThread> job(beat(tab, true));
      WSTabTestAccess::heart_beat_finished(*tab, job.get());
    }
    if (on_worker) {
      QTRY_VERIFY_WITH_TIMEOUT(heart_beats.value(tab->tab_id) > 0 && !stat_requests.isEmpty(), 5000);
    } else {
      // Nothing is sent: a window of many heartbeat pauses passes without one.
      QTest::qWait(500);
      // The 500 ms waited are room for about 25 pauses of 20 ms.
      QCOMPARE(heart_beats.value(tab->tab_id), 0);
      QVERIFY(stat_requests.isEmpty());
    }
    for (const auto& n : stat_requests) QVERIFY(n == node);
    // The tab goes before the service answer is put back, because the answer set above refers to
    // the local list stat_requests.
    win->tab_registry->delete_tab(tab);
    fakes.on.refresh_node_system_stat = real_dialogs.refresh_node_system_stat;
  }

  // A worksheet on a live worker keeps sending heartbeats without a message; once the tab is deleted (with a
  // heartbeat on its way or a timer pending) nothing more is sent and nothing reaches it.
  void deleted_tab_sends_nothing_data() {
    QTest::addColumn<bool>("job_pending");
    QTest::newRow("job pending") << true;
    QTest::newRow("timer pending") << false;
  }
  void deleted_tab_sends_nothing() {
    QFETCH(bool, job_pending);
    // With 20 ms there is soon a new job to catch on its way. With 300 ms there is time to delete
    // the tab while the timer is still waiting.
    WSWorkerLink::heart_beat_msec_for_tests = job_pending ? 20 : 300;
    WSTab* tab = worker_tab();
    QVERIFY(tab);
    const int id = tab->tab_id;
    QVERIFY(tavrix_test::wait_until([&] { return heart_beats.value(id) >= 3; }, 20000));
    QVERIFY2(recorder.texts().isEmpty(), qPrintable(recorder.texts().join('|')));
    QCOMPARE(tab->worker_link().heart_beat_concurrent_failures, 0);
    if (job_pending) {
      bool deleted = false;
      const int seen = heart_beats.value(id);
      // Replaces the shared observer with one that deletes the tab during a beat. It refers to the
      // local variable deleted, so it has to be exchanged again before the function ends.
      WSWorkerLink::heart_beat_observer_for_tests = [&](WSFeatureHost* host) {
        auto* t = dynamic_cast<WSTab*>(host);
        ++heart_beats[t->tab_id];
        if (t->tab_id == id && !deleted) {
          deleted = true;
          // The observer is called by the tab's own heartbeat code, so deleting the tab right
          // there would destroy it in the middle of its work. The zero timer puts this off to the
          // next turn of the event loop.
          QTimer::singleShot(0, win.get(), [this, t] { win->tab_registry->delete_tab(t); });
        }
      };
      QVERIFY(tavrix_test::wait_until([&] { return deleted && gone(id); }, 5000));
      QVERIFY(heart_beats.value(id) > seen);
    } else {
      QVERIFY(settle(tab));  // the last heartbeat has been evaluated: its timer waits
      win->tab_registry->delete_tab(tab);
    }
    // Counted after the deletion. The 800 ms that follow are more than twice the longer pause, so
    // a timer left running would add to the count.
    const int sent = heart_beats.value(id);
    QTest::qWait(800);
    WSWorkerLink::heart_beat_observer_for_tests = [this](WSFeatureHost* t) { ++heart_beats[t->ws_tab_id()]; };
    QCOMPARE(heart_beats.value(id), sent);
    QVERIFY2(recorder.texts().isEmpty(), qPrintable(recorder.texts().join('|')));
  }
};

// Supplies main() with a QApplication and runs the private slots as tests. The moc file is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestWSTabWorkerConfig)
#include "tst_ws_tab_worker_config.moc"
