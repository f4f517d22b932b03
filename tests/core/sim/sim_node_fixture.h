/*
 * Starts simulated nodes through SimNodeLauncher and talks to them over a WireConnection. A test
 * passes a spec to ready_node, opens control with the status that comes back, and asks for workers
 * over that connection. A failure in these steps is only logged, so the caller must check what it
 * gets. stop_started_nodes then ends the nodes and waits for their processes.
 */
#pragma once

// Simulated Cloud Workers for the tests of the node daemon and its worker processes: launch, control channel,
// worker processes, and the end of what a test started.
#include <QFile>
#include <QtTest>
#include <memory>

#include "tavrixcore/api_manager/wire_connection.h"
#include "tavrixcore/sim/sim_env.h"
#include "tavrixcore/sim/sim_node_launcher.h"

namespace sim_node_fixture {

using namespace tavrixcore;

inline QString nodes_root() { return SimEnv::root() + QStringLiteral("/local_container/nodes"); }

// The command name in stat may itself hold spaces and parentheses, so the state letter is looked
// for after the last one: in "7 (a) b) Z 1" it is two places on. A zombie has ended but keeps its
// entry until its parent reaps it.
inline bool zombie_or_gone(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return true;
  const QByteArray s = f.readAll();
  return s.mid(s.lastIndexOf(')') + 2, 1) == "Z";
}

inline SimLaunchSpec spec(const QString& type = QStringLiteral("local.container"), double cpu = 2) {
  SimLaunchSpec s;
  s.nodes_root = nodes_root();
  s.instance_id_prefix = QStringLiteral("lc-");
  s.region_key = QStringLiteral("local-container");
  s.instance_type = type;
  s.cpu_cores = cpu;
  s.memory_gb = 4;
  s.version = QStringLiteral("24.1.0");
  return s;
}

struct Worker {
  int id = 0;
  QString uuid;
  qint64 pid = 0;
};

inline SimNodeStatus ready_node(const SimLaunchSpec& s) {
  auto [st, r] = SimNodeLauncher::launch(s);
  if (!r.success) qWarning() << r.msg << r.details;
  if (!SimNodeLauncher::wait_until_ready(st.dir, 20000)) qWarning() << "node not ready";
  return SimNodeLauncher::status(st.dir);
}

inline std::unique_ptr<WireConnection> control(const SimNodeStatus& st) {
  auto c = std::make_unique<WireConnection>(st.ws_url(QStringLiteral("/node")), st.token());
  const OPResult r = c->open();
  if (!r.success) qWarning() << r.msg << r.details;
  return c;
}

inline Worker create_worker(WireConnection& c) {
  auto [ans, r] = c.request(QStringLiteral("CreateWorkerRequest"), {});
  if (!r.success) qWarning() << r.msg;
  return Worker{ans.body.value("worker_id").toInt(), ans.body.value("worker_uuid").toString(),
                static_cast<qint64>(ans.body.value("pid").toDouble())};
}

// Ends every node the test started and waits until their daemons are gone.
inline void stop_started_nodes() {
  QFile::remove(SimEnv::root() + QStringLiteral("/faults.json"));
  // The pids are read before the stop, and each then gets up to five seconds to end.
  QList<qint64> pids = SimNodeLauncher::started_pids();
  SimNodeLauncher::stop_all_under(SimEnv::root());
  for (qint64 pid : pids) QVERIFY2(QTest::qWaitFor([&] { return zombie_or_gone(pid); }, 5000), "a daemon is left");
}

}  // namespace sim_node_fixture
