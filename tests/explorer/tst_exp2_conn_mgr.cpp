// The contract of the explorer's source pages: what construction sets up (panel invisible, events last),
// hide and delete, the events, and the remote script run with its outcome boxes and the worker process it
// ends, on a fake worker connection and on a simulated Cloud Worker.
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QtTest>

#include "../worksheet/common/worker_fixture.h"
#include "explorer/exp2_conn_mgr.h"
#include "explorer/exp2_object_storage_conn_mgr.h"
#include "explorer/run_script_thread.h"
#include "foundation/app_state.h"
#include "foundation/msg_box.h"
#include "foundation/thread_manager.h"
#include "settle_jobs.h"
#include "support/box_recorder.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/api_manager/run_script_request.h"
#include "tavrixcore/api_manager/run_script_response.h"
#include "tavrixcore/api_manager/webs_client.h"
#include "tavrixcore/api_manager/webs_client_manager.h"
#include "tavrixcore/cloud_def/aws_region.h"
#include "tavrixcore/cloud_def/defined_connection.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"

using namespace tavrixcore;
using tavrix_test::wait_until;

namespace {

// A panel with nothing in it.
class BlankPanel : public Exp2ConnBaseWidget {
  // Exp2ConnBaseWidget::create builds the panel, and the constructor below is protected, so the
  // base needs friendship to reach it.
  friend class Exp2ConnBaseWidget;

 protected:
  BlankPanel(QWidget* parent, const Explore2Task& task) : Exp2ConnBaseWidget(parent, task) {}
  void create_widgets() override {}
};

// A file-like page that gives its kind and records what the base asks of it.
class FilesPage : public Exp2ObjectStorageConnMgr {
 public:
  FilesPage(DefinedConnectionPtr conn, const Explore2Task& task, QWidget* holder, NodePtr node = nullptr,
            bool makes_panel = true)
      : Exp2ObjectStorageConnMgr(std::move(conn), task, holder, std::move(node)), makes_panel(makes_panel) {
    // Set in the constructor, so the kind is already in place when the base asks the page for its
    // panel.
    exp2_tree_type = Exp2Tree::LOCAL_FILE;
  }
  void on_display() override {}
  void refresh() override {}
  std::optional<QString> get_selected_key() override { return std::nullopt; }
  void on_new_folder() override {}
  void on_nav_tree_item_delete_request() override {}
  // The two calls below open the base's script steps to the tests: run takes the whole path from
  // page to worker, while finished hands over a thread the test ran itself, so only the page's
  // reaction to the outcome is exercised.
  void run(const QString& path, bool sudo) { _start_run_script_thread(path, sudo); }
  void finished(TVXThread* t) { _run_script_finished(t); }

  bool makes_panel;
  // Starts as true so that the check in construction also fails if create_conn_widget is never
  // called.
  bool events_while_creating = true;
  int unregistered = 0;

 protected:
  void create_conn_widget() override {
    // Samples events at the moment the base asks for the panel; a null pointer here shows that the
    // events are made after it.
    events_while_creating = events != nullptr;
    // With makes_panel false, conn_widget stays null, which is the "never made" row of hide.
    if (makes_panel) {
      conn_widget = Exp2ConnBaseWidget::create<BlankPanel>(conn_holder_widget.data(), explore2_task);
      // Made visible on purpose: construction then expects an invisible panel, which can only hold
      // if the base hides it after this call.
      conn_widget->setVisible(true);
    }
  }
  void _un_register_events() override { ++unregistered; }
};

// A page that gives no kind of its own.
class PlainPage : public Exp2ConnMgr {
 public:
  using Exp2ConnMgr::Exp2ConnMgr;
  void on_display() override {}
  void refresh() override {}

 protected:
  void create_conn_widget() override {
    conn_widget = Exp2ConnBaseWidget::create<BlankPanel>(conn_holder_widget.data(), explore2_task);
  }
  void _un_register_events() override {}
};

// Builds a new connection on each call, so a test that changes it, as editable_follows_connection
// does, leaves the others alone. The uuid "conn-1" is also part of the log texts counted in
// delete_unregisters_without_worker.
std::shared_ptr<DefinedConnection> make_conn() {
  auto c = std::make_shared<DefinedConnection>();
  c->uuid = "conn-1";
  c->key = "files";
  c->region = std::make_shared<AWSRegion>("us-east-1", "US East");
  c->conn_conf = std::make_shared<LocalFileConnConf>();
  return c;
}

// How often text stands in the log so far.
int in_log(const QString& text) {
  // The log keeps growing over the run, so callers take a count before and after a step and
  // compare the difference. A log that can't be opened counts as 0.
  QFile f(log_manager_glbl().log_path());
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).count(text) : 0;
}

// Has to match the text that hide logs; with other wording the count would stay at 0 and the
// "never made" row would fail.
const QString HIDE_WARNING = QStringLiteral("Couldn't make conn widget invisible");

using Box = tavrix_test::ShownBox;

}  // namespace

class TestExp2ConnMgr : public QObject {
  Q_OBJECT

  tavrix_test::BoxRecorder recorder;

 private slots:
  void initTestCase();
  // QtTest calls init before every data row, so boxes from earlier rows don't count;
  // script_outcome relies on this when it expects exactly one box.
  void init() { recorder.clear(); }
  void cleanupTestCase();
  void construction_data();
  void construction();
  void editable_follows_connection();
  void hide_data();
  void hide();
  void delete_unregisters_without_worker();
  void events_carry_the_page();
  void script_outcome_data();
  void script_outcome();
  void script_on_simulated_worker();
};

void TestExp2ConnMgr::initTestCase() {
  tavrix_test::fast_simulation();
  // Panels keep the application state; making it applies the stored log level, so it comes before debug mode.
  session_state_glbl();
  log_manager_glbl().set_debug_mode(true);
}

void TestExp2ConnMgr::cleanupTestCase() {
  // Jobs are settled before the workers stop, so that a job still running does not lose its worker
  // halfway.
  tavrix_test::settle_jobs();
  QVERIFY(ws_fixture::stop_all_workers());
}

void TestExp2ConnMgr::construction_data() {
  QTest::addColumn<bool>("with_node");
  QTest::newRow("without worker") << false;
  QTest::newRow("with worker") << true;
}

void TestExp2ConnMgr::construction() {
  QFETCH(bool, with_node);
  QWidget holder;
  // A widget is visible only if its ancestors are too. Without showing the holder, the check for a
  // hidden panel would pass whatever the page did.
  holder.show();
  const auto conn = make_conn();
  const auto node = with_node ? std::make_shared<CloudNode>() : nullptr;
  // Pages are built through create rather than the constructor because the panel comes from a
  // virtual hook, and a base constructor could not reach the override in FilesPage.
  auto page = Exp2ConnMgr::create<FilesPage>(conn, Explore2Task{.mode = Explore2Mode::SAVE}, &holder, node);
  QVERIFY(!page->events_while_creating);  // events come last
  QVERIFY(page->events);
  QVERIFY(page->conn_widget);
  QCOMPARE(page->conn_widget->parentWidget(), &holder);
  QVERIFY(!page->conn_widget->isVisible());  // hidden until the explorer shows it
  QCOMPARE(page->exp2_tree_type, Exp2Tree::LOCAL_FILE);
  QCOMPARE(page->uuid, QString("conn-1"));
  QCOMPARE(page->conn_conf, conn->conn_conf);
  QCOMPARE(page->region, conn->region);
  QCOMPARE(page->explore2_task.mode, Explore2Mode::SAVE);
  QVERIFY(!page->explore2_result);
  QVERIFY(page->thread_manager && page->alert_box);
  QCOMPARE(page->alert_box->parent.data(), &holder);
  QCOMPARE(page->node, node);
  // The client manager exists exactly when a worker was given, so code that uses it has to allow
  // for null on pages without one.
  QCOMPARE(page->webs_client_mgr != nullptr, with_node);
  if (with_node) QCOMPARE(page->webs_client_mgr->node(), node);
  QVERIFY(!page->can_install_driver());
  QVERIFY(!page->can_open_in_browser());

  auto plain = Exp2ConnMgr::create<PlainPage>(conn, Explore2Task{}, &holder);
  QCOMPARE(plain->exp2_tree_type, Exp2Tree::UNKNOWN);
  QVERIFY(plain->conn_widget && !plain->conn_widget->isVisible());
}

void TestExp2ConnMgr::editable_follows_connection() {
  QWidget holder;
  const auto conn = make_conn();
  auto page = Exp2ConnMgr::create<PlainPage>(conn, Explore2Task{}, &holder);
  QVERIFY(page->is_editable());
  // The flag is changed after the page was built. The page has to read it from the shared
  // connection at each call, as a copy taken at construction would still say true.
  conn->editable = false;
  QVERIFY(!page->is_editable());
}

void TestExp2ConnMgr::hide_data() {
  QTest::addColumn<QString>("panel");  // "shown", "destroyed" or "never made"
  QTest::newRow("shown panel") << "shown";
  QTest::newRow("panel destroyed with its pane") << "destroyed";
  QTest::newRow("page made no panel") << "never made";
}

// hide never throws, whatever became of the panel.
void TestExp2ConnMgr::hide() {
  QFETCH(QString, panel);
  QWidget holder;
  holder.show();
  auto page = Exp2ConnMgr::create<FilesPage>(make_conn(), Explore2Task{}, &holder, nullptr, panel != "never made");
  // create leaves the panel hidden, so it is shown first to give hide something to do.
  if (panel == "shown") page->conn_widget->show();
  // conn_widget is a guarded pointer that turns null when its widget is destroyed, so the page is
  // left with no panel rather than a dangling one.
  if (panel == "destroyed") delete page->conn_widget.data();
  const int warnings = in_log(HIDE_WARNING);
  page->hide();
  // Both panel-less rows end with a null conn_widget, yet only the page that never made one logs
  // the warning: the count rises by 1 for "never made" and by 0 for "destroyed" and "shown".
  QCOMPARE(in_log(HIDE_WARNING) - warnings, panel == "never made" ? 1 : 0);
  if (panel == "shown") QVERIFY(!page->conn_widget->isVisible());
  if (panel != "shown") QVERIFY(!page->conn_widget);
  // Hiding again has to be harmless too; an exception here would fail the row.
  page->hide();
}

void TestExp2ConnMgr::delete_unregisters_without_worker() {
  QWidget holder;
  auto page = Exp2ConnMgr::create<FilesPage>(make_conn(), Explore2Task{}, &holder);
  page->conn_widget->show();
  const QString deleting = "Deleting conn mgr uuid: conn-1",
                unregistered = "Unregistered from events. conn mgr uuid: conn-1";
  const int deleting_before = in_log(deleting), unregistered_before = in_log(unregistered);
  page->delete_();
  QCOMPARE(page->unregistered, 1);
  QCOMPARE(in_log(deleting) - deleting_before, 1);
  QCOMPARE(in_log(unregistered) - unregistered_before, 1);
  // The second form of deletion unregisters as well and does not skip the step because delete_
  // already did it, so the counter goes from 1 to 2.
  page->delete_async();
  QCOMPARE(page->unregistered, 2);
  // Uses isHidden, not isVisible: the holder is never shown here, so isVisible would be false in
  // any case, while isHidden tells whether the panel itself was hidden.
  QVERIFY(page->conn_widget && !page->conn_widget->isHidden());  // hiding is the caller's step
}

void TestExp2ConnMgr::events_carry_the_page() {
  QWidget holder;
  auto page = Exp2ConnMgr::create<FilesPage>(make_conn(), Explore2Task{}, &holder);
  QList<Exp2ConnMgr*> oks, cancels;
  page->events->connect_connection_ok(nullptr, [&](Exp2ConnMgr* m) { oks << m; });
  page->events->connect_connection_cancel(nullptr, [&](Exp2ConnMgr* m) { cancels << m; });
  page->events->on_connection_ok(page.get());
  QCOMPARE(oks, QList<Exp2ConnMgr*>{page.get()});
  QVERIFY(cancels.isEmpty());
  page->events->on_connection_cancel(page.get());
  QCOMPARE(cancels, QList<Exp2ConnMgr*>{page.get()});
  // The cancel event must not reach the listeners for ok, so the first list still holds its single
  // entry.
  QCOMPARE(oks.size(), 1);
}

// The job against a fake worker connection, then the page's outcome box.
void TestExp2ConnMgr::script_outcome_data() {
  QTest::addColumn<QString>("answer");  // "no client", "ok", "ok+err", "fail", "fail+err", "throws", "plain fail"
  QTest::addColumn<bool>("success");
  QTest::addColumn<QString>("msg");
  QTest::addColumn<int>("kills");
  QTest::addColumn<QString>("box");  // title of the page's last box
  QTest::addColumn<QString>("details");
  const QString ok = RunScriptThread::SUCCESS_MSG, err = RunScriptThread::ERROR_MSG;
  const QString info = "Script completed", warn = "Script completed with errors";
  // Without a client no request is sent, so there is no process to end (0 kills), the refusal's
  // own message becomes the outcome, and both outputs read "None".
  QTest::newRow("no client") << "no client" << false << "No worker process" << 0 << warn
                             << "std err: None\n\nstd out: None";
  QTest::newRow("output only") << "ok" << true << ok << 1 << info << "std err: \n\nstd out: hello\n";
  // Success alone does not give the plain title: any error output turns the box into the one with
  // errors, though the job still reports success.
  QTest::newRow("success with error output")
      << "ok+err" << true << ok << 1 << warn << "std err: careful\n\nstd out: hello\n";
  // The reverse case: error output is empty, but the failed result is enough for the box with
  // errors. An empty output shows as nothing, unlike "None" for an output that never arrived.
  QTest::newRow("failed, no error output") << "fail" << false << err << 1 << warn << "std err: \n\nstd out: partial";
  QTest::newRow("failed with error output") << "fail+err" << false << err << 1 << warn << "std err: boom\n\nstd out: ";
  // The process is ended even when sending throws, so an error on the way must not skip the kill.
  QTest::newRow("sending throws") << "throws" << false << err << 1 << warn << "std err: None\n\nstd out: None";
  // A plain Response has no output fields, so both read "None" as if nothing had come back.
  QTest::newRow("not a script response") << "plain fail" << false << err << 1 << warn
                                         << "std err: None\n\nstd out: None";
}

void TestExp2ConnMgr::script_outcome() {
  QFETCH(QString, answer);
  QFETCH(bool, success);
  QFETCH(QString, msg);
  QFETCH(int, kills);
  QFETCH(QString, box);
  QFETCH(QString, details);
  QWidget holder;
  auto page = Exp2ConnMgr::create<FilesPage>(make_conn(), Explore2Task{}, &holder);
  const auto node = std::make_shared<CloudNode>();
  // The id 7 is what kill_worker must receive later, which ties the kill to the client that served
  // the request.
  const auto client = std::make_shared<WebsClient>(node, 7, "w-7", QUrl("ws://127.0.0.1:1"), "t");

  auto* job = new RunScriptThread(page->conn_widget.data(), nullptr, "/home/ubuntu/setup.sh", true,
                                  RunScriptThread::SUCCESS_MSG, RunScriptThread::ERROR_MSG);
  QList<int> killed;
  std::optional<RunScriptRequest> sent;
  // The job's three api functions are replaced before start_thread, so the run uses the fakes from
  // its first step.
  job->api.get_webs_client = [&]() -> std::pair<std::shared_ptr<WebsClient>, OPResult> {
    if (answer == "no client") return {nullptr, OPResult::fail("No worker process")};
    return {client, OPResult::ok()};
  };
  job->api.get_response = [&](const Request& r, const std::shared_ptr<WebsClient>& c) -> std::shared_ptr<Response> {
    // Keeps a copy, since the request is only lent for the call. The reference cast throws if the
    // job sends another kind of request, and sent then stays empty.
    sent = dynamic_cast<const RunScriptRequest&>(r);
    // Raised as an Error because QCOMPARE leaves with a bare return on failure, which does not fit
    // a lambda that returns a value.
    if (c != client) throw Error("wrong client");
    if (answer == "throws") throw Error("connection lost");
    if (answer == "plain fail") {
      auto plain = std::make_shared<Response>();
      plain->op_result = OPResult::fail("Unknown request");
      return plain;
    }
    auto res = std::make_shared<RunScriptResponse>();
    const bool good = answer.startsWith("ok");
    // These texts differ from the job's constants on purpose: the outcome must carry SUCCESS_MSG
    // or ERROR_MSG, not "Ran it" or "The script failed".
    res->op_result = good ? OPResult::ok("Ran it") : OPResult::fail("The script failed", "exit 1");
    res->std_out = answer == "fail" ? "partial" : answer == "fail+err" ? "" : "hello\n";
    res->std_err = answer == "ok+err" ? "careful" : answer == "fail+err" ? "boom" : "";
    return res;
  };
  job->api.kill_worker = [&](const std::shared_ptr<CloudNode>& n, int id) {
    QCOMPARE(n, node);
    killed << id;
  };
  bool done = false;
  OPResult outcome;
  ThreadManager manager;
  manager.start_thread(job, [&](TVXThread* t) {
    // The result is copied because it is checked after the wait, when the thread object may be
    // gone. done is set last, so the page's box is already recorded when the wait ends.
    outcome = t->op_result;
    page->finished(t);
    done = true;
  });
  QVERIFY(wait_until([&] { return done; }, 10000));

  // kills acts as a yes or no here: 0 expects an empty list, 1 expects exactly one kill, with id
  // 7. A double kill would give {7, 7} and fail.
  QCOMPARE(killed, kills ? QList<int>{7} : QList<int>{});
  if (answer != "no client") {
    QVERIFY(sent);
    QCOMPARE(sent->script_path, QString("/home/ubuntu/setup.sh"));
    QVERIFY(sent->run_as_sudo);
    QVERIFY(sent->wait_for_end);
  }
  QVERIFY(!recorder.boxes.isEmpty());
  // Looks at the last box because a failing run may show others before the page's own; the clean
  // run below must show just one.
  QCOMPARE(recorder.boxes.last().title, box);
  QCOMPARE(recorder.boxes.last().details, details);
  if (box == "Script completed") {
    QCOMPARE(recorder.boxes.size(), 1);
    QCOMPARE(recorder.boxes.last().text, QString("Your script completed running successfully"));
  } else {
    QCOMPARE(recorder.boxes.last().text,
             QString("Your script completed running with some potential errors or warnings.\n\n"
                     "Please check details for more information."));
  }
  QCOMPARE(outcome.success, success);
  QCOMPARE(outcome.msg, msg);
}

// Two scripts run on a simulated worker: each run shows its own box, and each ends the worker process that
// served it, so no process of the page is left on the worker.
void TestExp2ConnMgr::script_on_simulated_worker() {
  const auto node = ws_fixture::launch_worker(false);
  QVERIFY(node);
  // The simulated worker's home is a local folder: a file written to scripts/good.sh below it is
  // what the page runs as /home/ubuntu/scripts/good.sh.
  const QString home = ws_fixture::node_home(node);
  QVERIFY(QDir().mkpath(home + "/scripts"));
  const auto write = [&](const QString& name, const QByteArray& text) {
    QFile f(home + "/scripts/" + name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
  };
  write("good.sh", "echo hello from $HOME\n");
  // Ends without a failure but writes to error output, so it should give the title with errors,
  // like the "ok+err" row.
  write("noisy.sh", "echo done\necho 'disk almost full' >&2\n");

  QWidget holder;
  auto page = Exp2ConnMgr::create<FilesPage>(make_conn(), Explore2Task{}, &holder, node);
  const auto outcomes = [&] {
    QList<Box> out;
    // The recorder also holds the box that announces the start, so only outcome titles are kept;
    // the prefix matches both of them.
    for (const Box& b : recorder.boxes)
      if (b.title.startsWith("Script completed")) out << b;
    return out;
  };
  const auto worker_processes = [&] {
    // A failed refresh or a missing statistic gives -1, so it can't be mistaken for a worker with
    // 0 processes left.
    const auto stat = api_manager_glbl().refresh_node(node).success ? node->system_stat() : std::nullopt;
    return stat ? stat->workers.size() : -1;
  };

  page->run("/home/ubuntu/scripts/good.sh", false);
  QVERIFY(wait_until([&] { return outcomes().size() == 1; }, 60000));
  QCOMPARE(recorder.boxes.first().text, QString("Starting running script"));
  QCOMPARE(outcomes()[0].title, QString("Script completed"));
  // Only the start is compared, because what $HOME expands to depends on where the simulated
  // worker lives.
  QVERIFY2(outcomes()[0].details.startsWith("std err: \n\nstd out: hello from "), qPrintable(outcomes()[0].details));
  QVERIFY(wait_until([&] { return worker_processes() == 0; }, 10000));

  // A second run gets a fresh worker process and ends it too.
  page->run("/home/ubuntu/scripts/noisy.sh", false);
  // Expects 2 because the recorder is not cleared between the runs, so the new outcome stands at
  // index 1.
  QVERIFY(wait_until([&] { return outcomes().size() == 2; }, 60000));
  QCOMPARE(outcomes()[1].title, QString("Script completed with errors"));
  QVERIFY2(outcomes()[1].details.contains("disk almost full"), qPrintable(outcomes()[1].details));
  QVERIFY(outcomes()[1].details.contains("std out: done"));
  QVERIFY(wait_until([&] { return worker_processes() == 0; }, 10000));
  page->delete_();
}

QTEST_MAIN(TestExp2ConnMgr)
#include "tst_exp2_conn_mgr.moc"
