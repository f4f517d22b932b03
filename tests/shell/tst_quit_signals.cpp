// SIGTERM and SIGHUP end the application as a quit: the event loop ends (an open dialog's loop too), the
// simulated Cloud Worker the application started is stopped at the way out, and a worksheet's unsaved work
// stays in its autosave file for the next start.
#include <QAbstractButton>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>
#include <csignal>

#include "feature_services.h"
#include "foundation/msg_box.h"
#include "shell/app_starter.h"
#include "shell/main_win.h"
#include "shell/quit_signals.h"
#include "shell/tab_kind_registry.h"
#include "shell_services.h"
#include "support/box_recorder.h"
#include "support/test_support.h"
#include "support/ws_tab_test_access.h"
#include "tab_kinds.h"
#include "tavrixcore/sim/sim_env.h"
#include "tavrixcore/sim/sim_node_launcher.h"
#include "tavrixcore/wsm/ws_file.h"
#include "worksheet/common/ws_fixture.h"
#include "worksheet/common/ws_tab_driver.h"
#include "worksheet/ws_tab.h"
#include "worksheet/ws_tab_core.h"

using namespace tavrixcore;

class TestQuitSignals : public QObject {
  Q_OBJECT
  QString csv_;
  tavrix_test::BoxRecorder boxes_{QMessageBox::No};

 private slots:
  void initTestCase() {
    tavrix_test::fast_simulation();
    AppStarter::print_line = [](const QString&) {};
    register_tab_kinds(tab_kinds_glbl());
    install_shell_services();
    install_feature_services();
    // No question may hold the way out: any box is noted and answered No.
    quit_on_termination_signals();
    csv_ = ws_fixture::write_people_csv(tavrix_test::temp_dir(QStringLiteral("quit_signals")));
  }
  void cleanupTestCase() { SimNodeLauncher::stop_all_under(SimEnv::root()); }

  void signal_quits_data() {
    QTest::addColumn<int>("sig");
    QTest::addColumn<bool>("in_dialog");
    QTest::newRow("SIGTERM") << int(SIGTERM) << false;
    QTest::newRow("SIGHUP") << int(SIGHUP) << false;
    QTest::newRow("SIGTERM with a dialog open") << int(SIGTERM) << true;
  }
  void signal_quits() {
    QFETCH(int, sig);
    QFETCH(bool, in_dialog);
    SimLaunchSpec spec;
    spec.nodes_root = SimEnv::root() + QStringLiteral("/nodes-quit");
    spec.instance_id_prefix = QStringLiteral("lc-");
    spec.region_key = QStringLiteral("local-container");
    spec.instance_type = QStringLiteral("local.container");
    auto [st, r] = SimNodeLauncher::launch(spec);
    QVERIFY2(r.success, qPrintable(r.msg + ' ' + r.details));
    QVERIFY(SimNodeLauncher::wait_until_ready(st.dir, 20000));
    const qint64 pid = SimNodeLauncher::status(st.dir).pid;
    QVERIFY(SimNodeLauncher::is_daemon(pid, st.dir));

    // A main window with a worksheet that holds unsaved work.
    std::unique_ptr<AppStarter> starter;
    std::unique_ptr<MainWin> win;
    QVERIFY(ws_fixture::start_window(starter, win));
    WSTab* tab = ws_fixture::open_file(*win, csv_);
    QVERIFY(tab);
    QVERIFY(WSTabTestAccess::run_step(*tab, ws_fixture::sort_step("name")));
    QVERIFY(ws_fixture::settle(*win, tab));
    QVERIFY(tab->has_changes());
    const QString autosave = tab->core->get_autosave_path();
    QVERIFY(QFile::exists(autosave));
    boxes_.clear();

    bool about_to_quit = false;
    bool nested_ended = false;
    auto c = connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [&] { about_to_quit = true; });
    QTimer::singleShot(0, this, [&] {
      if (!in_dialog) {
        ::raise(sig);
        return;
      }
      QEventLoop dialog;
      QTimer::singleShot(20, this, [sig] { ::raise(sig); });
      dialog.exec();
      nested_ended = true;
    });
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, QCoreApplication::instance(), [] { QCoreApplication::exit(1); });
    guard.start(10000);
    QCOMPARE(QCoreApplication::exec(), 0);
    disconnect(c);
    QVERIFY(about_to_quit);
    QCOMPARE(nested_ended, in_dialog);
    // The way out, as the application takes it after its event loop.
    win->run_shutdown_cleanup_tasks();
    win.reset();
    starter.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY2(boxes_.texts().isEmpty(), qPrintable(boxes_.texts().join('|')));

    // The unsaved step is in the autosave for the next start.
    QVERIFY(QFile::exists(autosave));
    const WsFile::ReadResult kept = WsFile::read(autosave, QString(), false);
    QCOMPARE(kept.content.steps.size(), 2);
    QCOMPARE(kept.content.steps.last().step_type, StepType::SORT);
    QVERIFY(QFile::remove(autosave));
    QVERIFY(QTest::qWaitFor([&] { return !SimNodeLauncher::is_daemon(pid, st.dir); }, 10000));
  }
};

QTEST_MAIN(TestQuitSignals)
#include "tst_quit_signals.moc"
