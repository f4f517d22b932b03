// A Cloud Worker's worker processes and the applications that asked for them: a killed application's own
// processes end while another application's run on, and the process the node keeps started ahead.
#include <signal.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTextStream>
#include <QtTest>
#include <algorithm>

#include "sim_node_fixture.h"
#include "support/test_support.h"
#include "tavrixcore/api_manager/create_worker_request.h"
#include "tavrixcore/api_manager/wire_connection.h"
#include "tavrixcore/sim/sim_env.h"
#include "tavrixcore/sim/sim_node_launcher.h"

using namespace tavrixcore;
using namespace sim_node_fixture;

namespace {

QMultiHash<qint64, qint64> children_by_parent() {
  QMultiHash<qint64, qint64> children;
  for (const QString& e : QDir("/proc").entryList(QDir::Dirs)) {
    bool ok = false;
    const qint64 p = e.toLongLong(&ok);
    if (!ok) continue;
    QFile f("/proc/" + e + "/stat");
    if (!f.open(QIODevice::ReadOnly)) continue;
    const QByteArray s = f.readAll();
    const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
    if (fields.size() > 1 && fields[0] != "Z") children.insert(fields[1].toLongLong(), p);
  }
  return children;
}

QList<qint64> descendants(qint64 pid) {
  const QMultiHash<qint64, qint64> children = children_by_parent();
  QList<qint64> out, todo{pid};
  while (!todo.isEmpty())
    for (qint64 c : children.values(todo.takeFirst())) {
      out << c;
      todo << c;
    }
  return out;
}

QByteArray cmdline(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool is_python(qint64 pid) { return cmdline(pid).contains("python"); }

// The Python processes below a worker process, once the one of its model builds is up.
QList<qint64> pythons_of(qint64 worker_pid) {
  QList<qint64> out;
  (void)QTest::qWaitFor(
      [&] {
        out.clear();
        for (qint64 p : descendants(worker_pid))
          if (is_python(p)) out << p;
        return !out.isEmpty();
      },
      30000);
  return out;
}

// The worker processes of a node's daemon (its direct children running "worker").
QList<qint64> worker_processes(qint64 daemon_pid) {
  QList<qint64> out;
  for (qint64 c : children_by_parent().values(daemon_pid))
    if (cmdline(c).split('\0').contains("worker")) out << c;
  std::sort(out.begin(), out.end());
  return out;
}

Worker create_worker_as(WireConnection& c, const QJsonObject& body) {
  auto [ans, r] = c.request(QStringLiteral("CreateWorkerRequest"), body);
  if (!r.success) qWarning() << r.msg;
  return Worker{ans.body.value("worker_id").toInt(), ans.body.value("worker_uuid").toString(),
                static_cast<qint64>(ans.body.value("pid").toDouble())};
}

bool answers(const SimNodeStatus& st, const Worker& w) {
  WireConnection wc(st.ws_url(QStringLiteral("/w/%1").arg(w.id)), st.token());
  return wc.open().success && wc.request(QStringLiteral("HeartBeatRequest"), {}).second.success;
}

// Another application on the same home: uses the node in TVX_TEST_USE_NODE, asks it for a worker process as an
// application does, prints the worker's pid, and waits until its standard input closes.
int other_application(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString dir = qEnvironmentVariable("TVX_TEST_USE_NODE");
  SimNodeLauncher::note_user(dir);
  WireConnection c(SimNodeLauncher::status(dir).ws_url(QStringLiteral("/node")), SimNodeLauncher::status(dir).token());
  if (!c.open().success) return 2;
  const Worker w = create_worker_as(c, CreateWorkerRequest::of_this_application().to_json());
  if (w.pid <= 0) return 3;
  QTextStream(stdout) << w.pid << Qt::endl;
  QSocketNotifier input(0, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
    char c = 0;
    if (::read(0, &c, 1) <= 0) QCoreApplication::quit();
  });
  return app.exec();
}

}  // namespace

class TestSimNodeOwners : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { tavrix_test::fast_simulation(); }
  void cleanup() {
    qunsetenv("TAVRIX_SIM_WORKER_AHEAD");
    stop_started_nodes();
  }

  // Application A is killed while application B uses the same node: A's worker process and its build's Python
  // end, B's run on and answer, and so does the node. A process named after an application that is not living
  // as named (a pid of another start) is nobody's own and runs on too.
  void a_killed_applications_own_workers_end_while_another_uses_the_node_data() {
    QTest::addColumn<bool>("ahead");
    QTest::newRow("each process started when asked for") << false;
    QTest::newRow("A's process the one started ahead") << true;
  }
  void a_killed_applications_own_workers_end_while_another_uses_the_node() {
    QFETCH(bool, ahead);
    if (ahead) qputenv("TAVRIX_SIM_WORKER_AHEAD", "1");
    const SimNodeStatus node = ready_node(spec());
    const QList<qint64> started_ahead = worker_processes(node.pid);
    SimNodeLauncher::note_user(node.dir);
    QProcess a;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TVX_TEST_OTHER_APPLICATION", "1");
    env.insert("TVX_TEST_USE_NODE", node.dir);
    a.setProcessEnvironment(env);
    a.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    a.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(a.waitForStarted(10000));
    QVERIFY(QTest::qWaitFor([&] { return a.canReadLine() || a.state() == QProcess::NotRunning; }, 30000));
    const qint64 a_worker = QString::fromLatin1(a.readLine()).trimmed().toLongLong();
    QVERIFY2(a_worker > 0, "application A got no worker process");
    QCOMPARE(started_ahead, ahead ? QList<qint64>{a_worker} : QList<qint64>());

    auto c = control(node);
    const Worker b = create_worker_as(*c, CreateWorkerRequest::of_this_application().to_json());
    QJsonObject other_start = CreateWorkerRequest::of_this_application().to_json();
    other_start.insert("app_pid", double(a.processId()));
    other_start.insert("app_start", 1);
    const Worker nobodys = create_worker_as(*c, other_start);
    QVERIFY(b.pid > 0 && nobodys.pid > 0);
    const QList<qint64> a_pythons = pythons_of(a_worker);
    const QList<qint64> b_pythons = pythons_of(b.pid);
    QVERIFY(!a_pythons.isEmpty() && !b_pythons.isEmpty());
    QTest::qWait(500);  // several checks of the owners: all living
    QVERIFY(!zombie_or_gone(a_worker));

    const qint64 a_pid = a.processId();
    ::kill(pid_t(a_pid), SIGKILL);
    QVERIFY(a.waitForFinished(10000));
    QVERIFY2(QTest::qWaitFor([&] { return zombie_or_gone(a_worker); }, 10000), "A's worker process runs on");
    for (qint64 p : a_pythons)
      QVERIFY2(QTest::qWaitFor([&] { return zombie_or_gone(p); }, 5000), "a Python of A's worker runs on");
    QTest::qWait(500);
    QVERIFY(SimNodeLauncher::is_daemon(node.pid, node.dir));
    QCOMPARE(SimNodeLauncher::status(node.dir).state, NodeState::RUNNING);
    for (qint64 p : QList<qint64>{b.pid, nobodys.pid} + b_pythons) QVERIFY2(!zombie_or_gone(p), "B's work ended");
    QVERIFY(answers(node, b));
    QVERIFY(answers(node, nobodys));
    QFile log(node.dir + "/logs/node.log");
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().contains(
        QStringLiteral("the application that asked for it (pid %1) has ended").arg(a_pid).toUtf8()));
  }

  // In fast simulation (the tests') a node keeps no process ahead unless asked: no test pays for one it does not use.
  void no_process_ahead_in_fast_simulation() {
    const SimNodeStatus node = ready_node(spec());
    QTest::qWait(300);
    QCOMPARE(worker_processes(node.pid), QList<qint64>());
    auto c = control(node);
    const Worker w = create_worker(*c);
    QTest::qWait(300);
    QCOMPARE(worker_processes(node.pid), QList<qint64>{w.pid});
  }

  // With the process ahead: it is up, its build's Python started, before any request; a request is answered with
  // it and the next one starts; it is not counted as a worker of the node; and it ends with the node.
  void a_process_started_ahead_serves_the_next_request() {
    qputenv("TAVRIX_SIM_WORKER_AHEAD", "1");
    const SimNodeStatus node = ready_node(spec());
    // Ready once the process ahead has its packages imported.
    QVERIFY(QFile::exists(node.dir + "/logs/worker_1.imported"));
    QList<qint64> ahead;
    QVERIFY(QTest::qWaitFor([&] { return (ahead = worker_processes(node.pid)).size() == 1; }, 10000));
    const QList<qint64> its_pythons = pythons_of(ahead.first());
    QVERIFY(!its_pythons.isEmpty());
    auto c = control(node);
    auto [stat, sr] = c->request(QStringLiteral("NodeStatRequest"), {});
    QVERIFY(sr.success);
    QCOMPARE(stat.body.value("stat").toObject().value("workers_count").toInt(), 0);

    const Worker w = create_worker_as(*c, CreateWorkerRequest::of_this_application().to_json());
    QCOMPARE(w.pid, ahead.first());
    for (qint64 p : its_pythons) QVERIFY(!zombie_or_gone(p));
    QVERIFY(answers(node, w));
    QList<qint64> now;
    QVERIFY(QTest::qWaitFor([&] { return (now = worker_processes(node.pid)).size() == 2; }, 10000));
    now.removeAll(w.pid);
    const qint64 next = now.value(0);
    QVERIFY(next > 0);
    const QList<qint64> next_pythons = pythons_of(next);
    QVERIFY(!next_pythons.isEmpty());

    // Ended when the worker it was handed to ends: the one ahead stays.
    QVERIFY(c->request(QStringLiteral("KillWorkerRequest"), {{"worker_id", w.id}}).second.success);
    QVERIFY(QTest::qWaitFor([&] { return zombie_or_gone(w.pid); }, 5000));
    QTest::qWait(300);
    QCOMPARE(worker_processes(node.pid), QList<qint64>{next});

    // The node's stop takes it and its Python along.
    SimNodeLauncher::stop_started();
    QVERIFY(QTest::qWaitFor([&] { return zombie_or_gone(node.pid); }, 10000));
    for (qint64 p : QList<qint64>{next} + next_pythons)
      QVERIFY2(QTest::qWaitFor([&] { return zombie_or_gone(p); }, 5000), "the process ahead runs on");
  }

  // One that ends by itself (its idle limit) is replaced, not at once.
  void a_process_ahead_that_ended_is_replaced() {
    qputenv("TAVRIX_SIM_WORKER_AHEAD", "1");
    QDir().mkpath(SimEnv::root());
    QVERIFY(SimEnv::write_json_private(SimEnv::root() + "/faults.json", QJsonObject{{"worker_idle_minutes", 1}}));
    const SimNodeStatus node = ready_node(spec());
    QList<qint64> first;
    QVERIFY(QTest::qWaitFor([&] { return (first = worker_processes(node.pid)).size() == 1; }, 10000));
    QVERIFY(QTest::qWaitFor([&] { return zombie_or_gone(first.first()); }, 10000));
    QList<qint64> next;
    QVERIFY(QTest::qWaitFor([&] { return (next = worker_processes(node.pid)).size() == 1 && next != first; }, 10000));
    QFile log(node.dir + "/logs/node.log");
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().contains("(started ahead) ended with exit code 0 before it was asked for"));
  }

  // A service restart ends the process ahead with the workers; the service is ready again only once the next one
  // has its packages imported, so the first build after the restart waits for none either.
  void a_restart_is_ready_once_the_next_process_ahead_imported() {
    qputenv("TAVRIX_SIM_WORKER_AHEAD", "1");
    const SimNodeStatus node = ready_node(spec());
    QList<qint64> first;
    QVERIFY(QTest::qWaitFor([&] { return (first = worker_processes(node.pid)).size() == 1; }, 10000));
    auto c = control(node);
    QVERIFY(c->request(QStringLiteral("RestartServiceRequest"), {{"reason", "a test"}}).second.success);
    QVERIFY(SimNodeLauncher::wait_until_ready(node.dir, 30000));
    QVERIFY(QFile::exists(node.dir + "/logs/worker_2.imported"));
    const QList<qint64> next = worker_processes(node.pid);
    QCOMPARE(next.size(), 1);
    QVERIFY(next != first);
  }

  // A start-up script runs first: it may install what the process ahead imports.
  void the_process_ahead_waits_for_the_startup_script() {
    qputenv("TAVRIX_SIM_WORKER_AHEAD", "1");
    SimLaunchSpec s = spec();
    s.startup_script = QStringLiteral("sleep 1\n");
    auto [st, r] = SimNodeLauncher::launch(s);
    QVERIFY2(r.success, qPrintable(r.msg));
    QVERIFY(QTest::qWaitFor([&] { return QFile::exists(st.dir + "/home/.tavrix/startup.sh"); }, 10000));
    QTest::qWait(300);
    QCOMPARE(worker_processes(SimNodeLauncher::status(st.dir).pid), QList<qint64>());
    QVERIFY(SimNodeLauncher::wait_until_ready(st.dir, 20000));
    QVERIFY(QTest::qWaitFor([&] { return worker_processes(SimNodeLauncher::status(st.dir).pid).size() == 1; }, 10000));
  }

  // A node at its capacity keeps none ahead: one more could never be handed out.
  void no_process_ahead_beyond_capacity() {
    qputenv("TAVRIX_SIM_WORKER_AHEAD", "1");
    const SimNodeStatus node = ready_node(spec(QStringLiteral("local.container"), 1));  // two workers
    auto c = control(node);
    QVERIFY(QTest::qWaitFor([&] { return worker_processes(node.pid).size() == 1; }, 10000));
    const Worker w1 = create_worker(*c);
    const Worker w2 = create_worker(*c);
    QVERIFY(w1.pid > 0 && w2.pid > 0);
    QTest::qWait(300);
    QList<qint64> both{w1.pid, w2.pid};
    std::sort(both.begin(), both.end());
    QCOMPARE(worker_processes(node.pid), both);
    QCOMPARE(c->request(QStringLiteral("CreateWorkerRequest"), {}).second.error_code,
             OPResultErrorCode::CAPACITY_NOT_AVAILABLE);
  }
};

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsSet("TVX_TEST_OTHER_APPLICATION")) return other_application(argc, argv);
  QCoreApplication app(argc, argv);
  TestSimNodeOwners test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}
#include "tst_sim_node_owners.moc"
