// The Deploy command of a worksheet: the dependency flow over the worksheets it joins (circles included), the
// Jupyter page addresses of exported files, one page per folder, the reporting of a finished export, and the
// command's own checks against a simulated Cloud Worker.
#include <unistd.h>

#include <csignal>

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QScopeGuard>
#include <QtTest>

#include "common/worker_fixture.h"
#include "common/ws_fixture.h"
#include "common/ws_tab_driver.h"
#include "deploy/workflow_files_deployer.h"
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
#include "support/tab_requests.h"
#include "support/test_support.h"
#include "support/ws_tab_test_access.h"
#include "tab_kinds.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/api_manager/webs_client.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/ws/worksheet.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "worksheet/busy_notification_thread.h"
#include "worksheet/export_code_thread.h"
#include "worksheet/ws_tab.h"
#include "worksheet/ws_tab_dialogs.h"
#include "worksheet/ws_worker_link.h"

using namespace tavrixcore;

// Checks the Deploy command at three depths: the flow and page-address helpers called directly,
// the end of an export fed with a hand-filled job, and the whole command run on a tab. The first
// group needs no window; the others start one per row and close it through a scope guard, so a
// failing check still cleans up. One simulated worker, launched in initTestCase(), serves the
// whole run, so files exported by one test are still there for the next. Dialog answers come from
// fakes.on, which the command tests overwrite and put back, and pop-ups are read from the box
// recorder.
class TestWSTabDeploy : public QObject {
  Q_OBJECT

  tavrix_test::FakeWSServices fakes;

  // Temporary folder for the input files; export_step() also points its out.csv here.
  QString dir;
  std::unique_ptr<AppStarter> starter;
  std::unique_ptr<MainWin> win;
  tavrix_test::BoxRecorder boxes{QMessageBox::Ok};
  std::shared_ptr<CloudNode> node;
  // Copy of fakes.on taken before a test changes it; the scope guard writes it back. Despite the
  // name, it holds the fake answers in place at that moment.
  tavrix_test::WSServiceAnswers real_dialogs;
  // How often the fake Deploy dialog was asked in the current row. It shows both that a check
  // stopped the command before the dialog and that a restarted export did not ask again.
  int deploy_dialogs = 0;
  std::optional<DeployChoice> deploy_answer;
  QStringList pages;  // url suffixes of the Jupyter pages asked for

  // The step carries just the uuid of the right worksheet, with no join keys: that link is what
  // the dependency flow follows.
  static Step join_step(const QString& right_uuid) {
    return Step(StepType::JOIN, {{StepParam::RIGHT_WS_UUID, right_uuid}});
  }
  // Having such a step is what makes a worksheet count as saving a result. The flow tests look at
  // its presence, so it does not matter that several worksheets name the same out.csv.
  Step export_step() const {
    return Step(StepType::SAVE, {{StepParam::CONN_CONF, QVariant::fromValue<ConnConfPtr>(
                                                            std::make_shared<LocalFileConnConf>(dir + "/out.csv"))}});
  }

  // Worksheets "a" to "e" (tab names); joins "a>b,c;b>d": a joins b and c, b joins d. Those in no_export save
  // no result.
  QHash<QString, WorksheetManagerPtr> worksheets(const QString& joins, const QString& no_export) {
    // One tiny file serves the five worksheets, since the flow depends on joins and export steps
    // and not on data.
    const QString csv = tavrix_test::write_file(dir, "k.csv", "k\n1\n");
    QHash<QString, WorksheetManagerPtr> out;
    for (const QString name : {"a", "b", "c", "d", "e"}) {
      auto wsm = WorksheetManager::create();
      if (!wsm->load(std::make_shared<LocalFileConnConf>(csv)).success) qFatal("cannot load %s", qPrintable(csv));
      wsm->set_tab_name(name);
      // no_export is searched as plain text, so "bd" would leave out both b and d; this works
      // because tab names are single letters. The closed column of dag_flow() is read the same
      // way.
      if (!no_export.contains(name)) wsm->ws()->set_export_data_step(export_step());
      out.insert(name, wsm);
    }
    // This runs after the loop above because a join needs the uuid of a worksheet that already
    // exists. "a>b,c;b>d" splits into "a>b,c" and "b>d"; an empty string gives no rules.
    for (const QString& rule : joins.split(';', Qt::SkipEmptyParts)) {
      // For "a>b,c" the left part is "a" and the right part "b,c". Use the letters a to e: QHash's
      // operator[] would insert a null pointer for an unknown one.
      const QString left = rule.section('>', 0, 0);
      // Joins are appended to the steps already present, and a repeated letter as in "a>b,b" gives
      // two join steps on the same worksheet.
      QList<Step> steps = out[left]->ws()->step_list();
      for (const QString& right : rule.section('>', 1).split(',')) steps << join_step(out[right]->ws()->ws_uuid());
      out[left]->update_steps(steps);
    }
    return out;
  }

  static void cleanup_worksheets(const QHash<QString, WorksheetManagerPtr>& all) {
    for (const auto& wsm : all) wsm->delete_();
  }

 private slots:
  // Qt Test runs this once before the tests; if a check here fails, the test functions are not
  // run.
  void initTestCase() {
    tavrix_test::fast_simulation();
    AppStarter::print_line = [](const QString&) {};
    register_tab_kinds(tab_kinds_glbl());
    install_feature_services();
    // Keep this after install_feature_services(): both install services, and the tests depend on
    // the fakes being the ones in place.
    fakes.install();
    BusyNotificationThread::set_wait_msec_for_tests(50);
    dir = tavrix_test::temp_dir(QStringLiteral("ws_deploy"));
    node = ws_fixture::launch_worker();
    QVERIFY(node);
  }
  // A worker that cannot be stopped fails the run here.
  void cleanupTestCase() { QVERIFY(ws_fixture::stop_all_workers()); }

  // Qt Test calls this before each test function and again before each data row, so counts, pages
  // and queued box answers do not leak from one row to the next.
  void init() {
    boxes.clear();
    boxes.answers.clear();
    pages.clear();
    deploy_dialogs = 0;
    deploy_answer.reset();
  }

  // ---- the dependency flow

  void dag_flow_data() {
    // In the flow column "x >> y" means x is exported before y, and brackets group worksheets that
    // the next one depends on together.
    QTest::addColumn<QString>("joins");
    QTest::addColumn<QString>("no_export");
    QTest::addColumn<QString>("closed");     // tabs not open
    QTest::addColumn<QString>("flow");       // of a, with names; "loop" for the error
    QTest::addColumn<QStringList>("order");  // worksheets exported, in order
    QTest::newRow("no joins") << ""
                              << ""
                              << ""
                              << "a" << QStringList{"a"};
    QTest::newRow("a joins b") << "a>b"
                               << ""
                               << ""
                               << "b >> a" << QStringList{"b", "a"};
    QTest::newRow("a joins b and c") << "a>b,c"
                                     << ""
                                     << ""
                                     << "[b, c] >> a" << QStringList{"b", "c", "a"};
    QTest::newRow("a joins b, b joins d") << "a>b;b>d"
                                          << ""
                                          << ""
                                          << "d >> b >> a" << QStringList{"d", "b", "a"};
    // b needs d first, so its part is "d >> b"; c needs nothing. Both feed a, which gives "[d >>
    // b, c] >> a" and the export order d, b, c, a.
    QTest::newRow("a joins b and c, b joins d") << "a>b,c;b>d"
                                                << ""
                                                << ""
                                                << "[d >> b, c] >> a" << QStringList{"d", "b", "c", "a"};
    // Here b's own part starts with a bracketed group, so it is wrapped again before a, unlike the
    // plain chain "d >> b >> a".
    QTest::newRow("a joins b, b joins d and e") << "a>b;b>d,e"
                                                << ""
                                                << ""
                                                << "[[d, e] >> b] >> a" << QStringList{"d", "e", "b", "a"};
    // The flow text keeps both mentions of b, while the list of worksheets to export holds it
    // once.
    QTest::newRow("a joins b twice") << "a>b,b"
                                     << ""
                                     << ""
                                     << "[b, b] >> a" << QStringList{"b", "a"};
    // A joined worksheet without an export step is left out together with what lies behind it: d
    // does save a result, but is reached through b alone.
    QTest::newRow("joined worksheet saves nothing") << "a>b;b>d"
                                                    << "b"
                                                    << ""
                                                    << "a" << QStringList{"a"};
    QTest::newRow("joined worksheet closed") << "a>b,c"
                                             << ""
                                             << "c"
                                             << "b >> a" << QStringList{"b", "a"};
    // The worksheet the command was given stays in the flow even when it saves nothing; the
    // export-step condition applies to joined worksheets.
    QTest::newRow("command's worksheet saves nothing") << "a>b"
                                                       << "a"
                                                       << ""
                                                       << "b >> a" << QStringList{"b", "a"};
    // The circle runs between b and c and does not pass through a, so comparing with the starting
    // worksheet would not be enough to find it.
    QTest::newRow("circle") << "a>b;b>c;c>b"
                            << ""
                            << ""
                            << "loop" << QStringList{};
    // Because a saves nothing, b's join back to it is not followed and the walk ends at b. The
    // next row differs only in that a saves a result, and there the circle is an error.
    QTest::newRow("circle back to the command's worksheet, which saves nothing") << "a>b;b>a"
                                                                                 << "a"
                                                                                 << ""
                                                                                 << "b >> a" << QStringList{"b", "a"};
    QTest::newRow("circle back to the command's worksheet") << "a>b;b>a"
                                                            << ""
                                                            << ""
                                                            << "loop" << QStringList{};
    QTest::newRow("joins itself") << "a>a"
                                  << ""
                                  << ""
                                  << "loop" << QStringList{};
    // Two joins at each step double the number of paths with every level, so a search that went
    // deep before giving up would take exponential time. The time limit in dag_flow() is there for
    // this row.
    QTest::newRow("circle joined twice at every step") << "a>b,b;b>c,c;c>b,b"
                                                       << ""
                                                       << ""
                                                       << "loop" << QStringList{};
  }
  void dag_flow() {
    QFETCH(QString, joins);
    QFETCH(QString, no_export);
    QFETCH(QString, closed);
    QFETCH(QString, flow);
    QFETCH(QStringList, order);
    const auto all = worksheets(joins, no_export);
    QList<WorksheetManagerPtr> open;
    // The open worksheets are listed in reverse, so an expected order such as b, c, a has to come
    // from the flow and cannot be the order of this list.
    for (const QString name : {"e", "d", "c", "b", "a"})
      if (!closed.contains(name)) open << all[name];
    QElapsedTimer timer;
    timer.start();
    QString with_ids;
    QString error;
    try {
      // The first stage returns the flow with worksheet ids in place of names, and reports a
      // circle by throwing. The message is kept and checked after the try block, since a row may
      // expect it.
      with_ids = WSTabTestAccess::dag_flow(open, all["a"]->ws()->ws_uuid());
    } catch (const std::exception& e) {
      error = QString::fromUtf8(e.what());
    }
    QVERIFY(timer.elapsed() < 2000);
    if (flow == "loop") {
      QCOMPARE(error, WSDeployCommands::INFINITE_LOOP_MSG);
    } else {
      QVERIFY2(error.isEmpty(), qPrintable(error));
      // The second stage turns the ids into tab names and also returns the worksheets in export
      // order, each listed once.
      const auto [list, named] = WSTabTestAccess::final_dag_flow(open, with_ids);
      QCOMPARE(named, flow);
      QStringList names;
      for (const auto& m : list) names << m->tab_name();
      QCOMPARE(names, order);
    }
    cleanup_worksheets(all);
  }

  // ---- Jupyter pages of exported files

  void notebook_url_suffix_data() {
    QTest::addColumn<QString>("path");
    // simple picks the "doc" view over "lab"; home is used when local_container is set; windows
    // marks a path with backslashes.
    QTest::addColumn<bool>("simple");
    QTest::addColumn<bool>("local_container");
    QTest::addColumn<QString>("home");
    QTest::addColumn<bool>("windows");
    QTest::addColumn<QString>("suffix");
    // "/home/ubuntu/" is removed with its closing slash, so "export/flow.ipynb" follows
    // "doc/tree/" directly.
    QTest::newRow("worker home, document view")
        << "/home/ubuntu/export/flow.ipynb" << true << false << "" << false << "doc/tree/export/flow.ipynb";
    QTest::newRow("worker home, lab view")
        << "/home/ubuntu/export/lib.py" << false << false << "" << false << "lab/tree/export/lib.py";
    // Just the leading home is cut; the second "/home/ubuntu/" belongs to the path and must stay.
    QTest::newRow("worker home again inside the path")
        << "/home/ubuntu/x/home/ubuntu/y.py" << true << false << "" << false << "doc/tree/x/home/ubuntu/y.py";
    // Nothing is cut from a path outside the home, and its own leading slash after "doc/tree/"
    // gives the double slash.
    QTest::newRow("worker home not leading")
        << "/data/home/ubuntu/y.py" << true << false << "" << false << "doc/tree//data/home/ubuntu/y.py";
    // The user's home comes without a closing slash, so cutting "/home/me" leaves
    // "/work/flow.ipynb" and a double slash in the result.
    QTest::newRow("local container under the user's home")
        << "/home/me/work/flow.ipynb" << true << true << "/home/me" << false << "doc/tree//work/flow.ipynb";
    QTest::newRow("local container, home not leading")
        << "/srv/home/me/flow.ipynb" << true << true << "/home/me" << false << "doc/tree//srv/home/me/flow.ipynb";
    // The home is cut and the remaining backslashes become slashes: "\work\flow.ipynb" ends up as
    // "/work/flow.ipynb".
    QTest::newRow("local container on Windows")
        << "C:\\Users\\me\\work\\flow.ipynb" << false << true << "C:\\Users\\me" << true << "lab/tree//work/flow.ipynb";
    QTest::newRow("home only counts for a local container")
        << "/home/me/flow.ipynb" << true << false << "/home/me" << false << "doc/tree//home/me/flow.ipynb";
  }
  void notebook_url_suffix() {
    QFETCH(QString, path);
    QFETCH(bool, simple);
    QFETCH(bool, local_container);
    QFETCH(QString, home);
    QFETCH(bool, windows);
    QFETCH(QString, suffix);
    QCOMPARE(WSTabTestAccess::notebook_url_suffix(path, simple, local_container, home, windows), suffix);
  }

  // ---- on a worker: the end of an export and the command's checks

  void export_end_data() {
    QTest::addColumn<bool>("success");
    QTest::addColumn<bool>("view");
    QTest::addColumn<bool>("multiple_nodes");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("expected_pages");
    QTest::addColumn<QString>("workflow");  // "" (notebook), "deployed", "no region"
    // Both files lie in /home/ubuntu/out, so a single page opens, on b.ipynb and in the lab view.
    // Folders with one file get the document view, as the next row shows.
    QTest::newRow("two files in one folder")
        << true << true << false << QStringList{"/home/ubuntu/out/a.py", "/home/ubuntu/out/b.ipynb"}
        << QStringList{"lab/tree/out/b.ipynb"} << "";
    // "out" is a textual prefix of "out2", yet they are two folders and need two pages. The
    // expected list also fixes the order, with the later folder first.
    QTest::newRow("sibling folders sharing a prefix")
        << true << true << false << QStringList{"/home/ubuntu/out/a.py", "/home/ubuntu/out2/b.ipynb"}
        << QStringList{"doc/tree/out2/b.ipynb", "doc/tree/out/a.py"} << "";
    QTest::newRow("not asked to view") << true << false << false << QStringList{"/home/ubuntu/out/a.py"}
                                       << QStringList{} << "";
    QTest::newRow("failed") << false << true << false << QStringList{} << QStringList{} << "";
    QTest::newRow("workflow handed to its service")
        << true << false << false << QStringList{"/home/ubuntu/flow/k.py"} << QStringList{} << "deployed";
    // With a service key but no region the deployer does not take over, so the normal completion
    // message is expected.
    QTest::newRow("workflow without a region")
        << true << false << false << QStringList{"/home/ubuntu/flow/k.py"} << QStringList{} << "no region";
    QTest::newRow("files on two workers")
        << true << false << true << QStringList{"/home/ubuntu/out/a.py"} << QStringList{} << "";
  }
  void export_end() {
    QFETCH(bool, success);
    QFETCH(bool, view);
    QFETCH(bool, multiple_nodes);
    QFETCH(QStringList, files);
    QFETCH(QStringList, expected_pages);
    QFETCH(QString, workflow);
    QVERIFY(node);
    QVERIFY(ws_fixture::start_window(starter, win));
    // Records page requests instead of opening a browser, keeping those for Jupyter on this test's
    // worker. The hub belongs to the global session state, so the guard below must disconnect the
    // lambda, which writes to this object.
    auto hub_connection = connect_to_on_open_ext_svc_web_page(
        *session_state_glbl().signal_hub,
        [this](QString svc, QString, SignalRegistry::K8sRegionPtr, SignalRegistry::CloudNodePtr n, QString,
               QString suffix, QString, int) {
          if (svc == "jupyter_lab" && n == node) pages << suffix;
        });
    const auto done = qScopeGuard([&] {
      QObject::disconnect(hub_connection);
      ws_fixture::close_window(starter, win);
    });
    WSTab* local = ws_fixture::open_file(*win, tavrix_test::write_file(dir, "k.csv", "k\n1\n"));
    QVERIFY(local);
    // Moving the worksheet to the worker replaces its tab, so the id is read first and used to
    // find the new one; the old pointer is not used afterwards.
    const int old_id = local->tab_id;
    local->start_reconfigure_worksheet(std::make_shared<LocalFileConnConf>(dir + "/k.csv"),
                                       std::make_shared<const SamplingSettings>(), node, true);
    WSTab* tab = ws_fixture::replacement_tab(*win, old_id, node);
    QVERIFY(tab);
    // Drops boxes from opening and moving the worksheet, so the checks below see those of the
    // export alone.
    boxes.clear();
    // The thread is never started. It serves as a container whose results are filled in by hand,
    // which lets a row describe outcomes such as files on two workers without producing them.
    ExportCodeThread job(tab, {tab->wsm()}, {"PANDAS"}, {"JUPYTER"}, "k", std::nullopt, std::nullopt, std::nullopt,
                         nullptr, std::nullopt, view, false, "Code export completed.", "Could not export code.");
    job.op_result = success ? OPResult::ok("Code location in Cloud Worker:\n~/out/a.py") : OPResult::fail("no");
    job.result_file_list = files;
    job.generated_code_on_multiple_nodes = multiple_nodes;
    // Both workflow rows set a flow and a service key; the region is what separates "deployed"
    // from "no region".
    if (!workflow.isEmpty()) {
      job.dag_flow = "k";
      job.workflow_deployment_service_key = "airflow-1";
      if (workflow == "deployed")
        job.workflow_deployment_region = std::make_shared<K8sRegion>(std::make_shared<K8sConfig>(
            QStringLiteral("https://k8s.example.org"), "ana@example.org", "rt-0", QStringLiteral("ana")));
    }
    WSTabTestAccess::export_code_finished(*tab, &job);
    // Compared straight after the call, so the page requests have to be sent before
    // export_code_finished() returns.
    QCOMPARE(pages, expected_pages);
    // The export's own outcome always comes in a pop-up; the worker warning comes last.
    if (workflow == "deployed") {
      // The deployer reports instead of the export: this stand-in worker cannot run the deployment.
      QVERIFY2(tavrix_test::wait_until(
                   [&] { return boxes.texts().join('|').contains(WorkflowFilesDeployer::ERROR_MSG); }, 30000),
               qPrintable(boxes.texts().join('|')));
      QVERIFY(!boxes.texts().join('|').contains("Code export completed."));
    } else {
      QVERIFY2(boxes.texts().join('|').contains(success ? "Code export completed." : "Could not export code."),
               qPrintable(boxes.texts().join('|')));
    }
    // The comparison works both ways: the warning must close the last box when files are on
    // several workers, and must not do so otherwise.
    QVERIFY2(boxes.texts().last().endsWith(WSDeployCommands::MULTIPLE_NODES_MSG) == multiple_nodes,
             qPrintable(boxes.texts().join("|")));
  }

  void deploy_command_data() {
    QTest::addColumn<bool>("on_worker");
    QTest::addColumn<QString>("choice");  // "cancel", "notebook", "workflow without service", "self-joined workflow"
    QTest::addColumn<int>("dialogs");
    QTest::addColumn<QString>("box");  // the first box's text
    // A worksheet that is not on a worker gets the upload question before the Deploy dialog, hence
    // zero dialogs.
    QTest::newRow("local worksheet") << false << "notebook" << 0 << WSTab::UPLOAD_QUESTION;
    // An empty box text means that no pop-up may appear.
    QTest::newRow("dialog cancelled") << true << "cancel" << 1 << "";
    QTest::newRow("workflow without service")
        << true << "workflow without service" << 1 << "You have not selected a workflow service";
    // This choice has a service key, so it passes the check of the row above and reaches the
    // dependency flow, where the circle is reported.
    QTest::newRow("worksheet joining itself")
        << true << "self-joined workflow" << 1 << WSDeployCommands::INFINITE_LOOP_MSG;
    QTest::newRow("notebook on a local worker") << true << "notebook" << 1 << "Code export completed.";
  }
  void deploy_command() {
    QFETCH(bool, on_worker);
    QFETCH(QString, choice);
    QFETCH(int, dialogs);
    QFETCH(QString, box);
    QVERIFY(node);
    QVERIFY(ws_fixture::start_window(starter, win));
    real_dialogs = fakes.on;
    // The fake dialog below refers to this function's locals. The guard is declared after choice
    // and so runs before choice is destroyed, taking the lambda out of fakes.on in time.
    const auto done = qScopeGuard([&] {
      fakes.on = real_dialogs;
      ws_fixture::close_window(starter, win);
    });
    tavrix_test::WSServiceAnswers& d = fakes.on;
    d.verify_wn_is_active = [] { return true; };
    d.cloud_worker_config = [](auto&&...) {};
    // Stands in for the Deploy dialog. An empty optional is a cancel; otherwise the notebook
    // template is replaced by the workflow ones unless the row asks for a notebook, and the
    // service key is set for the self-joined row alone.
    d.deploy = [&](QWidget*, const WorksheetManagerPtr&, const QString& name, TVXEng) -> std::optional<DeployChoice> {
      ++deploy_dialogs;
      if (choice == "cancel") return std::nullopt;
      DeployChoice c{.deployment_name = name, .data_engine = "PANDAS", .template_list = {"JUPYTER"}};
      if (choice != "notebook") c.template_list = QStringList{"AIRFLOW", "PYTHON_LIB"};
      if (choice == "self-joined workflow") c.workflow_service_key = "svc";
      return c;
    };
    WSTab* tab = ws_fixture::open_file(*win, tavrix_test::write_file(dir, "k.csv", "k\n1\n"));
    QVERIFY(tab);
    if (on_worker) {
      const int old_id = tab->tab_id;
      tab->start_reconfigure_worksheet(std::make_shared<LocalFileConnConf>(dir + "/k.csv"),
                                       std::make_shared<const SamplingSettings>(), node, true);
      tab = ws_fixture::replacement_tab(*win, old_id, node);
      QVERIFY(tab);
    }
    // The export step is needed as well as the join: a worksheet that saves nothing is not
    // followed when a join leads back to it, so no circle would be reported.
    if (choice == "self-joined workflow") {
      QList<Step> steps = tab->wsm()->ws()->step_list();
      steps << join_step(tab->wsm()->ws()->ws_uuid());
      tab->wsm()->update_steps(steps);
      tab->wsm()->ws()->set_export_data_step(export_step());
    }
    boxes.clear();
    tab->on_ws_deploy();
    QVERIFY(ws_fixture::settle(*win, tab));
    QCOMPARE(deploy_dialogs, dialogs);
    if (box.isEmpty())
      QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('|')));
    else
      QVERIFY2(!boxes.texts().isEmpty() && boxes.texts().first().contains(box), qPrintable(boxes.texts().join('|')));
    // Whichever way the command ended, the tab must be usable again.
    QVERIFY(tab->ready());
  }

  // Deploy of a name exported before asks before the earlier export is replaced: No keeps it and says nothing
  // more, Yes writes the export again.
  void a_second_export_of_a_name_asks() {
    QVERIFY(node);
    QVERIFY(ws_fixture::start_window(starter, win));
    real_dialogs = fakes.on;
    const auto done = qScopeGuard([&] {
      fakes.on = real_dialogs;
      ws_fixture::close_window(starter, win);
    });
    tavrix_test::WSServiceAnswers& d = fakes.on;
    d.verify_wn_is_active = [] { return true; };
    d.cloud_worker_config = [](auto&&...) {};
    d.deploy = [&](QWidget*, const WorksheetManagerPtr&, const QString&, TVXEng) -> std::optional<DeployChoice> {
      // The fixed name makes the three rounds below write to the same folder. No other test here
      // uses it, which matters because the worker is shared and the first round must find no
      // earlier export.
      return DeployChoice{.deployment_name = "asked_twice", .data_engine = "PANDAS", .template_list = {"PYTHON_LIB"}};
    };
    WSTab* local = ws_fixture::open_file(*win, tavrix_test::write_file(dir, "twice.csv", "k\n1\n"));
    QVERIFY(local);
    const int old_id = local->tab_id;
    local->start_reconfigure_worksheet(std::make_shared<LocalFileConnConf>(dir + "/twice.csv"),
                                       std::make_shared<const SamplingSettings>(), node, true);
    WSTab* tab = ws_fixture::replacement_tab(*win, old_id, node);
    QVERIFY(tab);
    const QString question =
        "The code export asked_twice already exists in ~/exports/asked_twice on the Cloud Worker. Replace it?";
    // The order of the rounds matters. NoButton stands for the first export, where no question is
    // expected; No then leaves that export in place, so the Yes round is asked again.
    for (const QMessageBox::StandardButton reply : {QMessageBox::NoButton, QMessageBox::No, QMessageBox::Yes}) {
      boxes.clear();
      if (reply != QMessageBox::NoButton) boxes.answers = {reply};
      tab->on_ws_deploy();
      QVERIFY(ws_fixture::settle(*win, tab));
      QVERIFY(tavrix_test::wait_until([&] { return !boxes.texts().isEmpty(); }, 30000));
      // The wait above ends at the first box, which may be the question, so the tab has to settle
      // again before the texts are read.
      QVERIFY(ws_fixture::settle(*win, tab));
      const QStringList texts = boxes.texts();
      // Checks both cases at once: the first round must not start with the question, the other two
      // must.
      QCOMPARE(texts.first() == question, reply != QMessageBox::NoButton);
      QVERIFY2(texts.join('|').contains("Code export completed.") == (reply != QMessageBox::No),
               qPrintable(texts.join('|')));
      // After No the question is the sole box: neither a completion nor an error message follows.
      if (reply == QMessageBox::No) QCOMPARE(texts.size(), 1);
      QVERIFY(tab->ready());
    }
  }

  // Export as code after the sheet's worker process was killed: the export finds the process gone, the sheet is
  // rebuilt at once on a new process in the same place, told once, and the export runs there unasked.
  void export_after_its_process_is_killed() {
    QVERIFY(ws_fixture::start_window(starter, win));
    real_dialogs = fakes.on;
    const auto done = qScopeGuard([&] {
      fakes.on = real_dialogs;
      ws_fixture::close_window(starter, win);
    });
    tavrix_test::WSServiceAnswers& d = fakes.on;
    d.verify_wn_is_active = [] { return true; };
    d.cloud_worker_config = [](auto&&...) {};
    d.deploy = [&](QWidget*, const WorksheetManagerPtr&, const QString& name, TVXEng) -> std::optional<DeployChoice> {
      ++deploy_dialogs;
      return DeployChoice{.deployment_name = name, .data_engine = "PANDAS", .template_list = {"JUPYTER"}};
    };
    WSTab* local = ws_fixture::open_file(*win, tavrix_test::write_file(dir, "lost.csv", "k\n1\n2\n"));
    QVERIFY(local);
    const int local_id = local->tab_id;
    local->start_reconfigure_worksheet(std::make_shared<LocalFileConnConf>(dir + "/lost.csv"),
                                       std::make_shared<const SamplingSettings>(), node, true);
    WSTab* tab = ws_fixture::replacement_tab(*win, local_id, node);
    QVERIFY(tab);
    // Name and id are read while this tab still exists, since the rebuild puts another tab in its
    // place.
    const QString name = tab->tab_name();
    const int old_id = tab->tab_id;
    QVERIFY(api_manager_glbl().refresh_node(node).success);
    const auto [pid, mem] = node->get_worker_stat(tab->wsm()->webs_client()->worker_id());
    QVERIFY(pid.has_value());
    // SIGKILL cannot be caught, so the process has no chance to report its end. The simulated
    // worker's processes run on this machine, which is why the pid can be signalled directly.
    QCOMPARE(::kill(pid_t(*pid), SIGKILL), 0);
    // Deploy must meet a process that is already gone, not one still dying, or the test would
    // depend on timing.
    QVERIFY(tavrix_test::wait_until([&] { return ws_fixture::gone(*pid); }, 10000));
    boxes.clear();
    tab->on_ws_deploy();
    WSTab* rebuilt = ws_fixture::replacement_tab(*win, old_id, node);
    QVERIFY2(rebuilt, qPrintable(boxes.texts().join('|')));
    QTRY_VERIFY2_WITH_TIMEOUT(boxes.texts().join('|').contains("Code export completed."),
                              qPrintable(boxes.texts().join('|')), 30000);
    // One dialog for two attempts: the choice made before the loss is carried over to the rebuilt
    // worksheet.
    QCOMPARE(deploy_dialogs, 1);
    QCOMPARE(rebuilt->tab_name(), name);
    QCOMPARE(win->tab_registry->get_current_tab(), static_cast<Tab*>(rebuilt));
    // The loss must be told once, although both the failed export and the rebuild have to do with
    // it.
    QCOMPARE(boxes.titles().count(WSWorkerLink::WORKER_PROCESS_GONE_TITLE), 1);
    QVERIFY2(boxes.texts().first().contains(name + " worksheet lost its worker process") &&
                 boxes.texts().first().contains("The code export starts there once the worksheet is back."),
             qPrintable(boxes.texts().join('|')));
    // The worker's own wording for an unknown process must not reach the user in any box, not even
    // after the proper message.
    for (const QString& t : boxes.texts()) QVERIFY2(!t.contains("does not know this worker process"), qPrintable(t));
  }
};

// Qt Test finds the private slots through the meta-object and pairs each test with the slot of the
// same name ending in _data. The moc output is included below because the Q_OBJECT class is
// defined in a .cpp file.
QTEST_MAIN(TestWSTabDeploy)
#include "tst_ws_tab_deploy.moc"
