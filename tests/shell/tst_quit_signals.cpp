// SIGTERM and SIGHUP end the application as a quit: the event loop ends (an open dialog's loop too), and the
// simulated Cloud Worker the application started is stopped at the way out.
#include <QEventLoop>
#include <QTimer>
#include <QtTest>
#include <csignal>

#include "shell/quit_signals.h"
#include "tavrixcore/sim/sim_env.h"
#include "tavrixcore/sim/sim_node_launcher.h"

using namespace tavrixcore;

class TestQuitSignals : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    qputenv("TAVRIX_SIM_FAST", "1");
    quit_on_termination_signals();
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
    QVERIFY(QTest::qWaitFor([&] { return !SimNodeLauncher::is_daemon(pid, st.dir); }, 10000));
  }
};

QTEST_GUILESS_MAIN(TestQuitSignals)
#include "tst_quit_signals.moc"
