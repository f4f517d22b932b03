/*
 * Runs simulated nodes as real processes and checks their lifecycle, their sharing between
 * applications, wire errors, idle and capacity limits, start-up scripts, replication and path
 * mapping. A node is addressed by its folder, where node.json is the record that the launcher's
 * status is checked against and daemon.json tells the daemon's state and port. Faults are switched
 * on through faults.json in SimEnv's root. With an environment variable set, main() turns this
 * same program into a second application, which reports its node's folder on standard output and
 * quits when its standard input closes.
 */
#include <signal.h>
#include <unistd.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "sim_node_fixture.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/api_manager/copy_objects_request.h"
#include "tavrixcore/api_manager/load_ws_request.h"
#include "tavrixcore/api_manager/preview_request.h"
#include "tavrixcore/api_manager/response_factory.h"
#include "tavrixcore/api_manager/test_code_request.h"
#include "tavrixcore/api_manager/upload_file_request.h"
#include "tavrixcore/api_manager/wire_connection.h"
#include "tavrixcore/sim/node_paths.h"
#include "tavrixcore/sim/sim_env.h"
#include "tavrixcore/sim/sim_node_launcher.h"

using namespace tavrixcore;
using namespace sim_node_fixture;

namespace {

// Signal 0 delivers nothing and just tests that the process exists; zero and negative pids would
// address process groups, hence the first check. A process that has ended but was not yet reaped
// still counts as alive here, which is why the tests wait for an end with zombie_or_gone.
bool alive(qint64 pid) {
  return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0 &&
         QFile::exists(QStringLiteral("/proc/%1/cmdline").arg(pid));
}

// The processes below pid, found through their parents.
QList<qint64> descendants(qint64 pid) {
  // Maps parent to children in one pass over /proc, so the walk below need not read it again.
  QMultiHash<qint64, qint64> children;
  for (const QString& e : QDir("/proc").entryList(QDir::Dirs)) {
    bool ok = false;
    const qint64 p = e.toLongLong(&ok);
    // Entries that are not numbers, such as "self", are not processes.
    if (!ok) continue;
    QFile f("/proc/" + e + "/stat");
    // A process can end between the listing and this open; it is then left out.
    if (!f.open(QIODevice::ReadOnly)) continue;
    const QByteArray s = f.readAll();
    // The name in parentheses may itself hold spaces and parentheses, so the split starts after
    // the last one. "812 (my (x) app) S 40 ..." leaves "S" and then "40", the parent's pid, as
    // fields[1].
    const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
    if (fields.size() > 1) children.insert(fields[1].toLongLong(), p);
  }
  // Walks down level by level. The starting pid is not part of the result.
  QList<qint64> out, todo{pid};
  while (!todo.isEmpty())
    for (qint64 c : children.values(todo.takeFirst())) {
      out << c;
      todo << c;
    }
  return out;
}

bool is_python(qint64 pid) {
  // The arguments are searched as one block, so "python" in the program's path or in a later
  // argument is a match. A process that has gone gives false.
  QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
  return f.open(QIODevice::ReadOnly) && f.readAll().contains("python");
}

// Replaces the whole file, so faults written earlier are gone unless they are named again. QVERIFY
// in a helper returns from the helper alone: the test is marked failed but runs on.
void write_faults(const QJsonObject& o) {
  QDir().mkpath(SimEnv::root());
  QFile f(SimEnv::root() + QStringLiteral("/faults.json"));
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(QJsonDocument(o).toJson());
}

// The daemon's answer to GET /health (empty when it does not answer within the limit).
QByteArray health_body(const SimNodeStatus& st, int limit_ms) {
  // Speaks plain HTTP over a socket, with the node's token as bearer, so the answer's exact bytes
  // can be compared.
  QTcpSocket sock;
  sock.connectToHost(QStringLiteral("127.0.0.1"), quint16(st.ws_port));
  if (!sock.waitForConnected(limit_ms)) return {};
  sock.write("GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + st.token().toUtf8() +
             "\r\nConnection: close\r\n\r\n");
  QByteArray got;
  QElapsedTimer t;
  t.start();
  // The first closing brace marks the end of the body, which holds because the health answer is
  // one flat object.
  while (t.elapsed() < limit_ms && !got.contains("}")) {
    sock.waitForReadyRead(50);
    got += sock.readAll();
  }
  // A status other than 200 gives an empty result as well; the 4 skips the blank line after the
  // headers.
  return got.startsWith("HTTP/1.1 200") ? got.mid(got.indexOf("\r\n\r\n") + 4) : QByteArray();
}

// A second application on the same home: launches one node (or, with TVX_TEST_USE_NODE, uses that node's daemon
// as a connection does), prints its folder, and quits (stopping what it started or used) when its standard input
// closes.
int second_application(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QString dir = qEnvironmentVariable("TVX_TEST_USE_NODE");
  if (dir.isEmpty()) {
    auto [st, r] = SimNodeLauncher::launch(spec());
    // Exits before a line is printed, so the waiting test sees the process end and reads an empty
    // folder name.
    if (!r.success || !SimNodeLauncher::wait_until_ready(st.dir, 20000)) return 2;
    dir = st.dir;
  } else {
    // Records this process as a user of the node, which keeps the node up when its starter quits.
    SimNodeLauncher::note_user(dir);
  }
  // The line is the signal the test waits for, so it must come after the node is ready or its use
  // is noted. Qt::endl flushes it; left in the buffer it would not reach the test.
  QTextStream(stdout) << dir << Qt::endl;
  // Descriptor 0 is standard input. When the test closes its end, read() returns 0 and the
  // application quits; a byte that does arrive is read and ignored.
  QSocketNotifier input(0, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
    char c = 0;
    if (::read(0, &c, 1) <= 0) QCoreApplication::quit();
  });
  return app.exec();
}

}  // namespace

// The limits given to qWaitFor and wait_until_ready are upper bounds for slow machines, not
// expected durations; both return as soon as their condition holds.
class TestSimNode : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { tavrix_test::fast_simulation(); }

  // Runs after a failed test too, because a failed QVERIFY just returns from the test function.
  void cleanup() { stop_started_nodes(); }

  void lifecycle_states_and_capacity() {
    // The 3 sets the node's size and leads to the limit of 6 workers checked below;
    // worker_capacity_is_bounded shows 1 giving 2.
    auto [st, r] = SimNodeLauncher::launch(spec(QStringLiteral("local.container"), 3));
    QVERIFY2(r.success, qPrintable(r.msg));
    // launch() returns before the daemon is ready, so the first state is PENDING.
    QCOMPARE(st.state, NodeState::PENDING);
    QVERIFY(!st.ready);
    // The record holds the token, so neither group nor others may read it.
    QCOMPARE(QFileInfo(st.dir + "/node.json").permissions() & (QFile::ReadGroup | QFile::ReadOther),
             QFile::Permissions());
    QVERIFY(SimNodeLauncher::wait_until_ready(st.dir, 20000));
    SimNodeStatus now = SimNodeLauncher::status(st.dir);
    QCOMPARE(now.state, NodeState::RUNNING);
    // The record says so too once the worker is ready.
    QCOMPARE(SimEnv::read_json(st.dir + "/node.json").value("state").toString(), QStringLiteral("RUNNING"));
    QVERIFY(SimNodeLauncher::is_daemon(now.pid, st.dir));
    // The pid alone is not enough: the same process asked about with another folder is not that
    // folder's daemon. This keeps a reused pid from passing as a node.
    QVERIFY(!SimNodeLauncher::is_daemon(now.pid, st.dir + "x"));

    // The token is in node.json only: not on the command line, not in the daemon's logs.
    QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(now.pid));
    QVERIFY(cmd.open(QIODevice::ReadOnly));
    QVERIFY(!cmd.readAll().contains(now.token().toUtf8()));
    for (const QString& log : QDir(st.dir + "/logs").entryList(QDir::Files)) {
      QFile f(st.dir + "/logs/" + log);
      QVERIFY(f.open(QIODevice::ReadOnly));
      QVERIFY2(!f.readAll().contains(now.token().toUtf8()), qPrintable(log));
    }

    auto c = control(now);
    QVERIFY(c->is_open());
    const Worker w1 = create_worker(*c);
    const Worker w2 = create_worker(*c);
    // Ids start above 0 and rise. In ViewLogsRequest below, 0 asks for the node's own log.
    QVERIFY(w1.id > 0 && w2.id > w1.id && w1.uuid != w2.uuid);
    QVERIFY(alive(w1.pid) && alive(w2.pid));
    auto [stat, sr] = c->request(QStringLiteral("NodeStatRequest"), {});
    QVERIFY(sr.success);
    QCOMPARE(stat.body.value("max_workers").toInt(), 6);
    const QJsonObject s = stat.body.value("stat").toObject();
    QCOMPARE(s.value("workers_count").toInt(), 2);
    // Byte counts are read as doubles because 4 GiB is 4294967296, which does not fit an int;
    // toInt() would give its default instead.
    QCOMPARE(s.value("total_mem_bytes").toDouble(), 4.0 * 1024 * 1024 * 1024);
    QVERIFY(s.value("free_mem_bytes").toDouble() < s.value("total_mem_bytes").toDouble());
    // The workers object is keyed by the id as text, and the first item of its array is the
    // process id.
    QCOMPARE(s.value("workers").toObject().value(QString::number(w1.id)).toArray().at(0).toDouble(), double(w1.pid));
    QCOMPARE(stat.body.value("disk_total").toDouble(), 20.0 * 1024 * 1024 * 1024);

    // Kill with the wrong uuid is refused as unknown; the right one ends the process.
    auto [k0, kr0] = c->request(QStringLiteral("KillWorkerRequest"), {{"worker_id", w1.id}, {"worker_uuid", "x"}});
    QCOMPARE(kr0.error_code, OPResultErrorCode::NOT_FOUND);
    auto [k1, kr1] = c->request(QStringLiteral("KillWorkerRequest"), {{"worker_id", w1.id}, {"worker_uuid", w1.uuid}});
    QVERIFY(kr1.success);
    // Polled, since the answer need not wait until the process has ended.
    QVERIFY(QTest::qWaitFor([&] { return zombie_or_gone(w1.pid); }, 5000));
    QVERIFY(alive(w2.pid));

    // Reset ends every worker process and is ready again after the delay.
    auto [rs, rr] = c->request(QStringLiteral("RestartServiceRequest"), {{"reason", "first line\\nsecond line"}});
    QVERIFY(rr.success);
    QVERIFY(QTest::qWaitFor([&] { return zombie_or_gone(w2.pid); }, 5000));
    QVERIFY(SimNodeLauncher::wait_until_ready(st.dir, 10000));
    // Sent over the control connection opened before the reset, which must have survived it.
    auto [lg, lr] = c->request(QStringLiteral("ViewLogsRequest"), {{"worker_id", 0}});
    QVERIFY(lr.success);
    const QString log_text = lg.body.value("log_text").toString();
    QVERIFY(log_text.contains(QLatin1String("first line\nsecond line")));
    // This worker was killed before the reset, yet its log must still be readable.
    auto [wl, wlr] = c->request(QStringLiteral("ViewLogsRequest"), {{"worker_id", w1.id}});
    QVERIFY2(wlr.success, qPrintable(wlr.msg));
    QVERIFY(wl.body.value("log_text").toString().contains(QLatin1String("started")));
    c->close();

    // stop, start, reboot, terminate
    QVERIFY(SimNodeLauncher::stop(st.dir).success);
    QCOMPARE(SimNodeLauncher::status(st.dir).state, NodeState::STOPPED);
    QVERIFY(QTest::qWaitFor([&] { return zombie_or_gone(now.pid); }, 5000));
    // Stopping keeps the home folder; terminating, further down, removes it.
    QVERIFY(QFileInfo::exists(st.dir + "/home"));
    QVERIFY(SimNodeLauncher::start(st.dir, false).success);
    QVERIFY(SimNodeLauncher::wait_until_ready(st.dir, 20000));
    // Taken before the reboot, because status() reports the new daemon's pid afterwards.
    const qint64 pid2 = SimNodeLauncher::status(st.dir).pid;
    QVERIFY(pid2 != now.pid);
    // With true, start() replaces a running daemon: the node becomes ready again and the process
    // pid2 ends.
    QVERIFY(SimNodeLauncher::start(st.dir, true).success);
    QVERIFY(SimNodeLauncher::wait_until_ready(st.dir, 20000));
    QVERIFY(QTest::qWaitFor([&] { return zombie_or_gone(pid2); }, 5000));
    const qint64 pid3 = SimNodeLauncher::status(st.dir).pid;
    QVERIFY(SimNodeLauncher::terminate(st.dir).success);
    QCOMPARE(SimNodeLauncher::status(st.dir).state, NodeState::TERMINATED);
    QVERIFY(QTest::qWaitFor([&] { return zombie_or_gone(pid3); }, 5000));
    QVERIFY(!QFileInfo::exists(st.dir + "/home"));
    // Termination is final: a terminated node is refused a start as invalid input.
    QCOMPARE(SimNodeLauncher::start(st.dir, false).error_code, OPResultErrorCode::INVALID_INPUT);
    // A terminated node keeps its record, so the list still counts it until the folder is removed.
    QCOMPARE(SimNodeLauncher::list(nodes_root()).size(), 1);
    // A terminated container's folder goes with it: its state reads as terminated, not as a bad record.
    QVERIFY(QDir(st.dir).removeRecursively());
    QCOMPARE(SimNodeLauncher::status(st.dir).state, NodeState::TERMINATED);
    QCOMPARE(SimNodeLauncher::terminate(st.dir).error_code, OPResultErrorCode::NOT_FOUND);
  }

  void a_recorded_pid_that_is_not_the_daemon_means_stopped() {
    const SimNodeStatus st = ready_node(spec());
    QJsonObject rec = SimEnv::read_json(st.dir + "/node.json");
    const qint64 real = st.pid;
    // The test's own pid belongs to a living process that is not the daemon, which is what a
    // record looks like after the system has given an old pid to another program.
    rec.insert("pid", qint64(QCoreApplication::applicationPid()));
    QVERIFY(SimEnv::write_json_private(st.dir + "/node.json", rec));
    QCOMPARE(SimNodeLauncher::status(st.dir).state, NodeState::STOPPED);
    // The daemon has been running all along. With the false pid left in the record, the launcher
    // would go on reading the node as stopped.
    rec.insert("pid", real);
    QVERIFY(SimEnv::write_json_private(st.dir + "/node.json", rec));
  }

  // Two applications on one home: each quit stops only the workers its own process started.
  void quitting_one_application_leaves_the_others_workers() {
    const SimNodeStatus mine = ready_node(spec());
    QVERIFY(SimNodeLauncher::is_daemon(mine.pid, mine.dir));
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // main() looks for this variable and runs second_application() in place of the tests.
    env.insert("TVX_TEST_SECOND_APPLICATION", "1");
    second.setProcessEnvironment(env);
    // Error output goes through to the test's own, while standard output stays reserved for the
    // folder line.
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(second.waitForStarted(10000));
    // Also ends when the process has exited, so a failed launch shows at once. The 30 s exceed the
    // 20 s the second application itself allows for its node to become ready.
    QVERIFY(QTest::qWaitFor([&] { return second.canReadLine() || second.state() == QProcess::NotRunning; }, 30000));
    const QString theirs_dir = QString::fromLocal8Bit(second.readLine()).trimmed();
    QVERIFY2(!theirs_dir.isEmpty(), "the second application launched no worker");
    const SimNodeStatus theirs = SimNodeLauncher::status(theirs_dir);
    QVERIFY(SimNodeLauncher::is_daemon(theirs.pid, theirs.dir));
    // The owner in this record is the second application, which is still running.
    QVERIFY(SimNodeLauncher::owner_alive(theirs.record));

    // This application quits first: the second one's worker lives on.
    SimNodeLauncher::stop_started();
    QVERIFY(!SimNodeLauncher::is_daemon(mine.pid, mine.dir));
    QVERIFY(SimNodeLauncher::is_daemon(theirs.pid, theirs.dir));
    QCOMPARE(SimNodeLauncher::status(theirs.dir).state, NodeState::RUNNING);
    // Left running by a living application: not taken over nor stopped at the next start.
    QCOMPARE(SimNodeLauncher::handle_left_running(nodes_root(), false), QStringList());
    QVERIFY(SimNodeLauncher::is_daemon(theirs.pid, theirs.dir));

    // Another launch here, then the second application quits: ours lives on, its own is stopped.
    const SimNodeStatus again = ready_node(spec());
    // Closing the pipe is the request to quit: the second application reads end of file and leaves
    // its event loop.
    second.closeWriteChannel();
    QVERIFY(second.waitForFinished(30000));
    // 0 comes from a normal quit; 2 would mean that its launch had failed.
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(QTest::qWaitFor([&] { return zombie_or_gone(theirs.pid); }, 10000));
    QVERIFY(SimNodeLauncher::is_daemon(again.pid, again.dir));
    QCOMPARE(SimNodeLauncher::status(again.dir).state, NodeState::RUNNING);
  }

  // Two applications on one home share a worker: the quit of the one that started it leaves it to the other,
  // whose own quit then stops it.
  void a_shared_worker_outlives_its_starters_quit() {
    const SimNodeStatus mine = ready_node(spec());
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TVX_TEST_SECOND_APPLICATION", "1");
    // Makes the second application note itself as a user of this node instead of launching one of
    // its own.
    env.insert("TVX_TEST_USE_NODE", mine.dir);
    second.setProcessEnvironment(env);
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(second.waitForStarted(10000));
    QVERIFY(QTest::qWaitFor([&] { return second.canReadLine() || second.state() == QProcess::NotRunning; }, 30000));
    // The folder is printed after the use is noted. Without waiting for it, the stop below could
    // come first and find no other user.
    QCOMPARE(QString::fromLocal8Bit(second.readLine()).trimmed(), mine.dir);

    // The starter quits: the worker the other application uses lives on, and is neither stopped nor taken over
    // at a listing.
    SimNodeLauncher::stop_started();
    QVERIFY(SimNodeLauncher::is_daemon(mine.pid, mine.dir));
    QCOMPARE(SimNodeLauncher::status(mine.dir).state, NodeState::RUNNING);
    // Returns the nodes it dealt with; the empty list means this one was passed over.
    QCOMPARE(SimNodeLauncher::handle_left_running(nodes_root(), false), QStringList());
    QVERIFY(SimNodeLauncher::is_daemon(mine.pid, mine.dir));

    // The other application quits: no application uses the worker any more, and it stops.
    second.closeWriteChannel();
    QVERIFY(second.waitForFinished(30000));
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(QTest::qWaitFor([&] { return zombie_or_gone(mine.pid); }, 10000));
  }

  // The other way round: another application starts the worker, this one uses it, the starter quits. This
  // application's own sweep of workers left running counts its own use and leaves the worker up.
  void a_worker_this_application_uses_outlives_the_other_starters_quit() {
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TVX_TEST_SECOND_APPLICATION", "1");
    second.setProcessEnvironment(env);
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(second.waitForStarted(10000));
    QVERIFY(QTest::qWaitFor([&] { return second.canReadLine() || second.state() == QProcess::NotRunning; }, 30000));
    const QString dir = QString::fromLocal8Bit(second.readLine()).trimmed();
    QVERIFY2(!dir.isEmpty(), "the second application launched no worker");
    const SimNodeStatus theirs = SimNodeLauncher::status(dir);
    // Has to come before the other application quits. At that quit the node would otherwise have
    // no user left and would stop.
    SimNodeLauncher::note_user(dir);

    second.closeWriteChannel();
    QVERIFY(second.waitForFinished(30000));
    QCOMPARE(second.exitCode(), 0);
    // The starter has gone while its daemon runs on, so this application's noted use is what keeps
    // the node from being swept up.
    QVERIFY(!SimNodeLauncher::owner_alive(SimNodeLauncher::status(dir).record));
    QVERIFY(SimNodeLauncher::is_daemon(theirs.pid, dir));
    QCOMPARE(SimNodeLauncher::handle_left_running(nodes_root(), false), QStringList());
    // Neither value of the flag may touch a node that is in use.
    QCOMPARE(SimNodeLauncher::handle_left_running(nodes_root(), true), QStringList());
    QVERIFY(SimNodeLauncher::is_daemon(theirs.pid, dir));
    QCOMPARE(SimNodeLauncher::status(dir).state, NodeState::RUNNING);
    // A living process is not enough; the daemon must still answer.
    QVERIFY(!health_body(SimNodeLauncher::status(dir), 5000).isEmpty());

    // This application's quit: no living application uses the worker any more, and it stops.
    SimNodeLauncher::stop_started();
    QVERIFY(QTest::qWaitFor([&] { return zombie_or_gone(theirs.pid); }, 10000));
  }

  // The application that used a worker is killed (no quit runs): the node finds every application that used it
  // ended and stops its worker processes, the Python processes they started (a model build's among them) and
  // itself, without waiting for an application to start again.
  void a_killed_applications_worker_stops_what_it_ran() {
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TVX_TEST_SECOND_APPLICATION", "1");
    second.setProcessEnvironment(env);
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(second.waitForStarted(10000));
    QVERIFY(QTest::qWaitFor([&] { return second.canReadLine() || second.state() == QProcess::NotRunning; }, 30000));
    const QString dir = QString::fromLocal8Bit(second.readLine()).trimmed();
    QVERIFY2(!dir.isEmpty(), "the second application launched no worker");
    const SimNodeStatus node = SimNodeLauncher::status(dir);
    // There is no note_user() in this test: this process must not count as a user, or the node
    // would outlive the kill below.
    auto c = control(node);
    const Worker w = create_worker(*c);
    QVERIFY(w.pid > 0);
    // The worker starts the Python process of model builds as it starts.
    QList<qint64> below;
    // The descendants are collected while the worker lives. Once their parent has ended, the
    // system gives them a new one, and they could not be found through the worker's pid any more.
    QVERIFY(QTest::qWaitFor(
        [&] {
          below = descendants(w.pid);
          return std::any_of(below.begin(), below.end(), [](qint64 p) { return is_python(p); });
        },
        30000));
    // Alive while its application lives.
    QTest::qWait(1000);
    QVERIFY(SimNodeLauncher::is_daemon(node.pid, dir));
    QVERIFY(alive(w.pid));

    ::kill(pid_t(second.processId()), SIGKILL);
    // Also reaps the killed process, so it does not remain as a zombie.
    QVERIFY(second.waitForFinished(10000));
    // No launcher call is made between the kill and this wait, so the end has to come from the
    // node itself.
    QVERIFY2(QTest::qWaitFor([&] { return zombie_or_gone(node.pid); }, 20000), "the node runs on");
    QVERIFY2(QTest::qWaitFor([&] { return zombie_or_gone(w.pid); }, 5000), "its worker process runs on");
    // The list holds all the descendants found, not just the Python ones, and all of them must
    // end.
    for (qint64 p : below) QVERIFY2(QTest::qWaitFor([&] { return zombie_or_gone(p); }, 5000), "a Python runs on");
    QCOMPARE(SimNodeLauncher::status(dir).state, NodeState::STOPPED);
  }

  // A node another living application uses keeps running when the one that started it is killed.
  void a_killed_starter_leaves_the_worker_another_application_uses() {
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TVX_TEST_SECOND_APPLICATION", "1");
    second.setProcessEnvironment(env);
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(second.waitForStarted(10000));
    QVERIFY(QTest::qWaitFor([&] { return second.canReadLine() || second.state() == QProcess::NotRunning; }, 30000));
    const QString dir = QString::fromLocal8Bit(second.readLine()).trimmed();
    QVERIFY(!dir.isEmpty());
    const SimNodeStatus node = SimNodeLauncher::status(dir);
    // Noted before the kill, so that at no moment is the node without a living user.
    SimNodeLauncher::note_user(dir);
    ::kill(pid_t(second.processId()), SIGKILL);
    QVERIFY(second.waitForFinished(10000));
    // Gives the node time to notice the starter's end. Checked straight after the kill, a node
    // about to stop would still pass.
    QTest::qWait(1500);
    QVERIFY(SimNodeLauncher::is_daemon(node.pid, dir));
    QCOMPARE(SimNodeLauncher::status(dir).state, NodeState::RUNNING);
    // With the last living user gone, the node has to stop.
    SimNodeLauncher::stop_started();
    QVERIFY(QTest::qWaitFor([&] { return zombie_or_gone(node.pid); }, 10000));
  }

  void capacity_fault_ends_without_a_daemon() {
    // Written before the launch, because the fault concerns the launch itself and is matched by
    // the node type asked for.
    write_faults(QJsonObject{{"capacity_not_available", QJsonArray{"m5.xlarge"}}});
    auto [st, r] = SimNodeLauncher::launch(spec(QStringLiteral("m5.xlarge")));
    QCOMPARE(r.error_code, OPResultErrorCode::CAPACITY_NOT_AVAILABLE);
    QCOMPARE(st.state, NodeState::CAPACITY_NOT_AVAILABLE);
    // No process was started, so there is no pid to record.
    QCOMPARE(st.pid, 0);
  }

  // A launch whose daemon cannot start leaves no node record behind.
  void failed_launch_leaves_no_record() {
    const QByteArray saved = qgetenv("TAVRIX_SIM_EXE");
    // The folder does not exist, so the program cannot be found there.
    qputenv("TAVRIX_SIM_EXE", QFile::encodeName(nodes_root() + "/no-such-dir/tavrix-sim"));
    // The variable applies to the whole process. The guard restores it when a check below returns
    // early too; otherwise the later tests would look for the missing program as well.
    auto restore = qScopeGuard([&] { qputenv("TAVRIX_SIM_EXE", saved); });
    // Compared with the count afterwards, so the check does not depend on the list being empty.
    const qsizetype before = SimNodeLauncher::list(nodes_root()).size();
    auto [st, r] = SimNodeLauncher::launch(spec());
    QVERIFY(!r.success);
    QVERIFY2(r.msg.contains("The Cloud Worker simulation program is missing"), qPrintable(r.msg));
    QVERIFY2(r.details.contains("tavrix-sim"), qPrintable(r.details));
    QCOMPARE(SimNodeLauncher::list(nodes_root()).size(), before);
    QVERIFY(!QFileInfo::exists(st.dir));
  }

  void handshakes_data() {
    QTest::addColumn<QString>("which");
    QTest::addColumn<int>("code");
    QTest::newRow("no token") << "none" << int(OPResultErrorCode::WEBS_ERROR);
    QTest::newRow("wrong token") << "wrong" << int(OPResultErrorCode::WEBS_ERROR);
    QTest::newRow("another node's token") << "other" << int(OPResultErrorCode::WEBS_ERROR);
    // The token is right in this row, so the refusal is about the worker id: it reads as
    // NOT_FOUND, while a bad token reads as WEBS_ERROR.
    QTest::newRow("unknown worker id") << "unknown worker" << int(OPResultErrorCode::NOT_FOUND);
    QTest::newRow("right token") << "right" << int(OPResultErrorCode::NONE);
  }
  void handshakes() {
    QFETCH(QString, which);
    QFETCH(int, code);
    const SimNodeStatus a = ready_node(spec());
    QString token = a.token();
    QString path = QStringLiteral("/node");
    if (which == QLatin1String("none")) token.clear();
    if (which == QLatin1String("wrong")) token = SimEnv::new_token();
    // Starts a second node, whose token is valid there but must not open this one.
    if (which == QLatin1String("other")) token = ready_node(spec()).token();
    if (which == QLatin1String("unknown worker")) path = QStringLiteral("/w/99");
    WireConnection c(a.ws_url(path), token);
    const OPResult r = c.open();
    QCOMPARE(int(r.error_code), code);
    if (code == int(OPResultErrorCode::WEBS_ERROR))
      QVERIFY2(r.details.contains(QLatin1String("WebSocketBadStatusException")), qPrintable(r.details));
    if (code == int(OPResultErrorCode::NOT_FOUND))
      QVERIFY2(r.details.contains(QLatin1String("404")), qPrintable(r.details));
    // The daemon keeps serving whatever came before.
    auto good = control(a);
    // A refused handshake must leave the daemon able to serve a client with the right token.
    QVERIFY(good->request(QStringLiteral("HeartBeatRequest"), {}).second.success);
  }

  void bad_input_leaves_daemon_and_worker_running() {
    const SimNodeStatus st = ready_node(spec());
    auto c = control(st);
    const Worker w = create_worker(*c);
    WireConnection wc(st.ws_url(QStringLiteral("/w/%1").arg(w.id)), st.token());
    QVERIFY(wc.open().success);
    // The daemon and the worker process get the same bad input and must give the same answers.
    for (WireConnection* conn : {c.get(), &wc}) {
      auto [a1, r1] = conn->request(QStringLiteral("NoSuchRequest"), {});
      QCOMPARE(r1.error_code, OPResultErrorCode::NOT_SUPPORTED);
      // Everything but the version is in order here, so the refusal can come from the version
      // alone.
      WireEnvelope v2;
      v2.v = 2;
      v2.id = 1000;
      v2.type = QStringLiteral("HeartBeatRequest");
      auto [a2, r2] = conn->request_raw(1000, wire::encode(v2), 5000);
      QCOMPARE(r2.msg, QStringLiteral("Cloud Worker protocol version 2 is not supported"));
      // Cuts the end off an otherwise well-formed message, so it can no longer be decoded as a
      // whole.
      QByteArray broken = wire::encode(v2);
      broken.chop(3);
      auto [a3, r3] = conn->request_raw(0, broken, 5000);  // malformed: answered under id 0
      QCOMPARE(r3.error_code, OPResultErrorCode::INVALID_INPUT);
      // Sent over the same connection: none of the three bad messages may have closed it.
      auto [a4, r4] = conn->request(QStringLiteral("HeartBeatRequest"), {});
      QVERIFY(r4.success);
    }
    QVERIFY(alive(w.pid));
  }

  void requests_in_flight_together_and_a_dying_worker() {
    // Delays the answer to SlowProbe by 3 s, long enough to kill the worker while the request is
    // open.
    write_faults(QJsonObject{{"slow_requests_ms", QJsonObject{{"SlowProbe", 3000}}}});
    const SimNodeStatus st = ready_node(spec());
    auto c = control(st);
    const Worker w = create_worker(*c);
    WireConnection wc(st.ws_url(QStringLiteral("/w/%1").arg(w.id)), st.token());
    QVERIFY(wc.open().success);
    QElapsedTimer t;
    t.start();
    std::pair<WireEnvelope, OPResult> slow;
    // request() blocks its caller, so it runs on a thread of its own while the kill goes out over
    // the control connection. Its result is read after join(), when the thread no longer writes
    // it.
    std::thread th([&] { slow = wc.request(QStringLiteral("SlowProbe"), {}, {}, {}, 60000); });
    QTest::qWait(300);  // the slow request under way on the worker: nothing marks its arrival
    QVERIFY(c->request(QStringLiteral("KillWorkerRequest"), {{"worker_id", w.id}}).second.success);
    th.join();
    // The lost connection ends the waiting request with an error, well before its own limit of 60
    // s; the time check below allows 10 s.
    QCOMPARE(slow.second.error_code, OPResultErrorCode::WEBS_ERROR);
    QVERIFY(slow.second.details.contains(QLatin1String("WebSocketBadStatusException")));
    QVERIFY(t.elapsed() < 10000);
    // A time-out is the caller's.
    const Worker w2 = create_worker(*c);
    WireConnection wc2(st.ws_url(QStringLiteral("/w/%1").arg(w2.id)), st.token());
    QVERIFY(wc2.open().success);
    // The limit of 500 ms is shorter than the delay of 3000 ms, so the caller gives up while the
    // worker is still busy.
    QCOMPARE(wc2.request(QStringLiteral("SlowProbe"), {}, {}, {}, 500).second.error_code, OPResultErrorCode::TIMEOUT);
    // The connection stays usable after a time-out, and the heartbeat must not be confused with
    // the answer that was given up.
    QVERIFY(wc2.request(QStringLiteral("HeartBeatRequest"), {}).second.success);
  }

  // Idle time counts from the end of the last request: one that ran longer than the idle limit is no reason to end.
  void a_long_request_keeps_its_worker() {
    write_faults(QJsonObject{{"slow_requests_ms", QJsonObject{{"SlowProbe", 3000}}}, {"worker_idle_minutes", 2}});
    const SimNodeStatus st = ready_node(spec());
    auto c = control(st);
    const Worker w = create_worker(*c);
    WireConnection wc(st.ws_url(QStringLiteral("/w/%1").arg(w.id)), st.token());
    QVERIFY(wc.open().success);
    (void)wc.request(QStringLiteral("SlowProbe"), {}, {}, {}, 60000);  // 3 s, over the 2 (fast) minutes
    // Counted from the end of the request the worker has now been idle for 0.8 s, below the limit
    // of 2 s. Counted from its start it would be 3.8 s, and the worker would have ended.
    QTest::qWait(800);                                                 // several idle checks
    QVERIFY(wc.request(QStringLiteral("HeartBeatRequest"), {}).second.success);
    QVERIFY(alive(w.pid));
  }

  void dropped_worker_then_404() {
    const SimNodeStatus st = ready_node(spec());
    // Written after the launch because it is keyed by the node's instance id, so the running node
    // has to take it up. The 2 is the number of requests that are still answered.
    write_faults(QJsonObject{{"drop_worker_after_requests", QJsonObject{{st.instance_id, 2}}}});
    auto c = control(st);
    const Worker w = create_worker(*c);
    const QUrl url = st.ws_url(QStringLiteral("/w/%1").arg(w.id));
    WireConnection wc(url, st.token());
    QVERIFY(wc.open().success);
    QVERIFY(wc.request(QStringLiteral("HeartBeatRequest"), {}).second.success);
    QVERIFY(wc.request(QStringLiteral("HeartBeatRequest"), {}).second.success);
    // The third request finds the connection dropped.
    QCOMPARE(wc.request(QStringLiteral("HeartBeatRequest"), {}).second.error_code, OPResultErrorCode::WEBS_ERROR);
    // A new connection tells the two cases apart: the broken one gave WEBS_ERROR, while asking for
    // the ended worker again gives NOT_FOUND.
    WireConnection again(url, st.token());
    const OPResult r = again.open();
    QCOMPARE(r.error_code, OPResultErrorCode::NOT_FOUND);
    QVERIFY(r.details.contains(QLatin1String("404")));
  }

  void unreachable_worker_carries_the_marker() {
    const SimNodeStatus st = ready_node(spec());
    auto c = control(st);
    const Worker w = create_worker(*c);
    // The worker exists by now, so the failure concerns reaching it. That is why it reads as
    // WEBS_ERROR and not as the NOT_FOUND of an unknown worker.
    write_faults(QJsonObject{{"worker_connect_fail", QJsonArray{st.instance_id}}});
    WireConnection wc(st.ws_url(QStringLiteral("/w/%1").arg(w.id)), st.token());
    const OPResult r = wc.open();
    QCOMPARE(r.error_code, OPResultErrorCode::WEBS_ERROR);
    QVERIFY(r.details.contains(QLatin1String("WebSocketBadStatusException")));
  }

  void worker_capacity_is_bounded() {
    // A size of 1 allows two workers, so the third request is the one refused.
    const SimNodeStatus st = ready_node(spec(QStringLiteral("local.container"), 1));
    auto c = control(st);
    QVERIFY(create_worker(*c).id > 0);
    QVERIFY(create_worker(*c).id > 0);
    auto [a, r] = c->request(QStringLiteral("CreateWorkerRequest"), {});
    QCOMPARE(r.error_code, OPResultErrorCode::CAPACITY_NOT_AVAILABLE);
  }

  void auto_shutdown_and_startup_script() {
    SimLaunchSpec s = spec();
    s.auto_shut_down_minutes = 1;  // one second when fast
    // The quoted name with a space must come through intact, and the file must land in the home
    // folder, where the script is expected to run.
    s.startup_script = QStringLiteral("echo started > \"startup ran.txt\"\necho script-output\n");
    // The file is expected in the .tavrix folder of the node's home, as checked below.
    s.home_settings_files.insert(QStringLiteral("user_node.conf"), "[node]\n");
    auto [st, r] = SimNodeLauncher::launch(s);
    QVERIFY(r.success);
    // A node is ready once its start-up script has ended, so the files can be checked without
    // waiting further.
    QVERIFY(SimNodeLauncher::wait_until_ready(st.dir, 20000));
    QVERIFY(QFileInfo::exists(st.home() + "/startup ran.txt"));
    QVERIFY(QFileInfo::exists(st.home() + "/.tavrix/user_node.conf"));
    // A worker that stops on its own says so in its record, before anyone asks for its state.
    const qint64 daemon = SimNodeLauncher::status(st.dir).pid;
    QVERIFY(QTest::qWaitFor([&] { return !SimNodeLauncher::is_daemon(daemon, st.dir); }, 10000));
    QCOMPARE(SimEnv::read_json(st.dir + "/node.json").value("state").toString(), QStringLiteral("STOPPED"));
    QCOMPARE(SimNodeLauncher::status(st.dir).state, NodeState::STOPPED);
    // What the script printed goes to the node's log, next to the daemon's own messages.
    QFile log(st.dir + "/logs/node.log");
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    QVERIFY(text.contains("script-output"));
    QVERIFY(text.contains("shutting down"));
  }

  // A long start-up script runs beside the service: health says "starting" and the control channel answers.
  void startup_script_runs_beside_the_service() {
    SimLaunchSpec s = spec();
    // The script waits for a file named "go" in the home folder. It looks up to 600 times at 0.1 s
    // apart, so it ends by itself after about a minute if the test never creates the file.
    s.startup_script =
        QStringLiteral("i=0\nwhile [ ! -e go ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done\necho went\n");
    auto [launched, r] = SimNodeLauncher::launch(s);
    QVERIFY(r.success);
    const QString daemon_json = launched.dir + QStringLiteral("/daemon.json");
    // wait_until_ready() is of no use here, as the node is not ready while the script runs.
    // daemon.json tells that the service is up and which port it listens on.
    QVERIFY(QTest::qWaitFor(
        [&] {
          const QJsonObject d = SimEnv::read_json(daemon_json);
          return d.value("state").toString() == QLatin1String("running") && d.value("ws_port").toInt() > 0;
        },
        20000));
    QTest::qWait(300);  // the script has started
    SimNodeStatus st = launched;
    // The status returned by launch() dates from before the daemon had a port, so the port is
    // filled in for the requests below.
    st.ws_port = SimEnv::read_json(daemon_json).value("ws_port").toInt();
    QCOMPARE(health_body(st, 2000), QByteArray(R"({"ready":false,"status":"starting"})"));
    auto c = control(st);
    // A daemon that was blocked by the script could not answer within 2 s.
    QVERIFY(c->request(QStringLiteral("HeartBeatRequest"), {}, {}, {}, 2000).second.success);
    QVERIFY(!SimNodeLauncher::status(st.dir).ready);
    // Creating the empty file is enough; the script's loop sees it at its next look and ends.
    QFile go(st.home() + QStringLiteral("/go"));
    QVERIFY(go.open(QIODevice::WriteOnly));
    go.close();
    QVERIFY(SimNodeLauncher::wait_until_ready(st.dir, 20000));
    QCOMPARE(health_body(st, 2000), QByteArray(R"({"ready":true,"status":"ok"})"));
    QFile log(st.dir + "/logs/node.log");
    QVERIFY(log.open(QIODevice::ReadOnly));
    // "went" is the script's last line, so the log entry was written after it ended and holds its
    // output.
    QVERIFY(log.readAll().contains("Startup script ended (exit code 0):\nwent"));
  }

  void replicate_copies_the_home() {
    const SimNodeStatus a = ready_node(spec());
    const SimNodeStatus b = ready_node(spec());
    QDir().mkpath(a.home() + "/data/sub");
    QFile f(a.home() + "/data/sub/x.csv");
    QVERIFY(f.open(QIODevice::WriteOnly));
    // 3145733 bytes: an odd size that no power-of-two chunk divides evenly, so a copy in such
    // chunks has a shorter last one.
    f.write(QByteArray(3 * 1024 * 1024 + 5, 'x'));
    f.close();
    // A file without content has no bytes to send but must still appear on the target.
    QFile e(a.home() + "/empty.txt");
    QVERIFY(e.open(QIODevice::WriteOnly));
    e.close();
    // setFileTime() needs an open file. It comes after the writing, which would set the time to
    // now again.
    QVERIFY(f.open(QIODevice::ReadWrite));
    const QDateTime old = QDateTime::currentDateTime().addDays(-3);
    QVERIFY(f.setFileTime(old, QFileDevice::FileModificationTime));
    f.close();
    auto c = control(a);
    // The request goes to node a alone. It gets b's address and token, so that a can send its
    // files to b itself.
    auto [ans, r] =
        c->request(QStringLiteral("ReplicateToRequest"),
                   {{"target_url", b.ws_url(QStringLiteral("/node")).toString()}, {"target_token", b.token()}});
    QVERIFY2(r.success, qPrintable(r.msg + r.details));
    QCOMPARE(QFileInfo(b.home() + "/data/sub/x.csv").size(), 3 * 1024 * 1024 + 5);
    QVERIFY(QFileInfo::exists(b.home() + "/empty.txt"));
    // One second of tolerance allows for times that are carried or stored in whole seconds.
    QVERIFY(qAbs(QFileInfo(b.home() + "/data/sub/x.csv").lastModified().secsTo(old)) <= 1);
    // The name a file has while it is incomplete must be gone once the copy has ended.
    QVERIFY(!QFileInfo::exists(b.home() + "/data/sub/x.csv.tvx-part"));
    // The target's upload refuses paths outside its home and chunks beyond the file.
    auto cb = control(b);
    auto [u1, ur1] =
        cb->request(QStringLiteral("UploadFileRequest"),
                    {{"node_path", "/home/ubuntu/../x"}, {"offset", 0}, {"size", 1}, {"last", true}}, "x", "bytes");
    QCOMPARE(ur1.msg, NodePaths::outside_message());
    // y.txt does not exist yet, so a chunk at offset 5 would leave a gap of five bytes before it.
    auto [u2, ur2] = cb->request(QStringLiteral("UploadFileRequest"),
                                 {{"node_path", "y.txt"}, {"offset", 5}, {"size", 3}, {"last", true}}, "abc", "bytes");
    QCOMPARE(ur2.error_code, OPResultErrorCode::INVALID_INPUT);
  }

  void worker_paths_data() {
    QTest::addColumn<QString>("node_path");
    QTest::addColumn<QString>("expected");  // relative to the home; "!" = refused
    // An empty expectation means the home folder itself, which is allowed, so a refusal needs a
    // mark of its own.
    QTest::newRow("home itself") << "/home/ubuntu"
                                 << "";
    QTest::newRow("under home") << "/home/ubuntu/data/a.csv"
                                << "data/a.csv";
    QTest::newRow("relative") << "data/a.csv"
                              << "data/a.csv";
    QTest::newRow("dot dot out") << "/home/ubuntu/../../etc/passwd"
                                 << "!";
    // Relative paths are taken from the home folder, so one step up already leaves it.
    QTest::newRow("relative dot dot out") << "../x"
                                          << "!";
    // Stepping up is allowed as long as the result stays inside the home.
    QTest::newRow("dot dot inside") << "/home/ubuntu/data/../b.csv"
                                    << "b.csv";
    QTest::newRow("other absolute") << "/etc/passwd"
                                    << "!";
    // As text this path is inside the home, but the link leads to /etc, so the decision has to
    // rest on the resolved path.
    QTest::newRow("symlink out") << "/home/ubuntu/link/passwd"
                                 << "!";
    QTest::newRow("symlink in") << "/home/ubuntu/inlink/a.csv"
                                << "data/a.csv";
  }
  void worker_paths() {
    QFETCH(QString, node_path);
    QFETCH(QString, expected);
    // The mapping works on folders alone, so no node is started for these rows.
    const QString home = QDir(SimEnv::root()).absoluteFilePath("paths_home");
    QDir().mkpath(home + "/data");
    // When an earlier row has left the links in place, link() just returns false and the existing
    // ones serve.
    QFile::link("/etc", home + "/link");
    QFile::link(home + "/data", home + "/inlink");
    QString err;
    // data/a.csv is never created here, so map() must also cope with a path whose last part does
    // not exist.
    const QString got = NodePaths::map(home, node_path, &err);
    // map() returns resolved paths, so the expectation starts from the resolved home as well; a
    // link somewhere above it would otherwise make the two differ.
    const QString real_home = QFileInfo(home).canonicalFilePath();
    // A refusal shows in two ways, an empty result and the message in err.
    if (expected == QLatin1String("!")) {
      QVERIFY(got.isEmpty());
      QCOMPARE(err, NodePaths::outside_message());
    } else {
      QCOMPARE(got, expected.isEmpty() ? real_home : real_home + "/" + expected);
      // The way back starts from the resolved path, so it need not give the input again:
      // "/home/ubuntu/inlink/a.csv" comes back as "/home/ubuntu/data/a.csv".
      QCOMPARE(NodePaths::to_node_path(home, got),
               expected.isEmpty() ? QStringLiteral("/home/ubuntu") : QStringLiteral("/home/ubuntu/") + expected);
    }
  }
};

int main(int argc, char** argv) {
  // Decided before an application object exists, because second_application() makes its own and a
  // process may have just one. This branch is why the file has its own main().
  if (qEnvironmentVariableIsSet("TVX_TEST_SECOND_APPLICATION")) return second_application(argc, argv);
  QCoreApplication app(argc, argv);
  TestSimNode test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}
#include "tst_sim_node.moc"
