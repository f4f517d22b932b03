#pragma once

// Simulated Cloud Workers for core tests: one ready local-container worker with a worker process, and the
// stop at the end that waits for every process the simulation started.

#include <QFile>
#include <QTest>
#include <memory>

#include "support/test_support.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/api_manager/webs_client.h"
#include "tavrixcore/cloud_def/cloud_instances.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/cloud_node/cloud_manager.h"
#include "tavrixcore/sim/sim_env.h"
#include "tavrixcore/sim/sim_node_launcher.h"

namespace tavrix_test {

// True once the process has ended (no longer listed, or a zombie).
inline bool gone(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return true;
  const QByteArray s = f.readAll();
  return s.mid(s.lastIndexOf(')') + 2, 1) == "Z";
}

struct SimWorker {
  std::shared_ptr<tavrixcore::CloudNode> node;
  std::shared_ptr<tavrixcore::WebsClient> client;  // none unless asked for
  QString home;                                    // the worker's home folder on this machine
  QString error;                                   // why the launch failed

  bool ok() const { return error.isEmpty(); }
};

// Launches a local-container worker in fast simulation and waits until it is ready; with_client also starts
// one worker process and connects to it.
inline SimWorker launch_local_worker(bool with_client = true) {
  using namespace tavrixcore;
  tavrix_test::fast_simulation();
  SimWorker w;
  auto region = CloudRegions::get_local_container_region();
  LaunchNodeArgs a;
  a.region = region;
  a.instance_type_def = CloudInstances::find(QStringLiteral("local"), QStringLiteral("local.container"));
  auto [node, r] = api_manager_glbl().launch_node(a);
  if (!r.success || !node) {
    w.error = QStringLiteral("launch: ") + r.msg;
    return w;
  }
  w.node = node;
  if (!api_manager_glbl().wait_until_node_to_be_ready(region, nullptr, node->instance_id(), {}, {}, false)) {
    w.error = QStringLiteral("the worker did not become ready");
    return w;
  }
  w.home = api_manager_glbl().cloud_manager().node_dir(node) + QStringLiteral("/home");
  if (with_client) {
    auto [client, id, cr] = api_manager_glbl().create_worker(node);
    Q_UNUSED(id);
    if (!cr.success) {
      w.error = QStringLiteral("worker process: ") + cr.msg + cr.details;
      return w;
    }
    w.client = client;
  }
  return w;
}

// Stops every simulated worker under the simulation's root and waits for the processes it started; the pids
// still running, if any.
inline QList<qint64> stop_sim_workers(int wait_ms = 5000) {
  using namespace tavrixcore;
  const QList<qint64> pids = SimNodeLauncher::started_pids();
  SimNodeLauncher::stop_all_under(SimEnv::root());
  QList<qint64> left;
  for (qint64 pid : pids)
    if (!QTest::qWaitFor([&] { return gone(pid); }, wait_ms)) left << pid;
  return left;
}

}  // namespace tavrix_test
