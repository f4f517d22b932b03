#pragma once

#include <QFile>
#include <QList>
#include <QString>
#include <QtTest>
#include <memory>

#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/cloud_def/aws_cloud_auth.h"
#include "tavrixcore/cloud_def/cloud_instances.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/cloud_node/cloud_manager.h"
#include "tavrixcore/sim/sim_env.h"
#include "tavrixcore/sim/sim_node_launcher.h"

// Simulated Cloud Workers for the worksheet tests: launching one, its home on this machine, and checking that
// every process the tests started has ended.
namespace ws_fixture {

// True when no live process has this pid (a zombie counts as ended).
inline bool gone(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return true;
  const QByteArray s = f.readAll();
  return s.mid(s.lastIndexOf(')') + 2, 1) == "Z";
}

// Keys the simulated AWS account accepts.
inline std::shared_ptr<tavrixcore::CloudAuth> sim_aws_auth() {
  return std::make_shared<tavrixcore::AWSCloudAuth>(QStringLiteral("AKIAABCDEFGHIJKLMNOP"),
                                                    QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789ABCD"));
}

inline std::shared_ptr<tavrixcore::CloudRegion> worker_region(bool aws) {
  using namespace tavrixcore;
  if (aws) return CloudRegions::find(QStringLiteral("AWS"), QStringLiteral("us-east-1"));
  return CloudRegions::get_local_container_region();
}

// Launches a local-container (or simulated AWS) worker and waits until it is ready; none on failure.
inline std::shared_ptr<tavrixcore::CloudNode> launch_worker(bool aws = false) {
  using namespace tavrixcore;
  LaunchNodeArgs a;
  a.region = worker_region(aws);
  a.auth = aws ? sim_aws_auth() : nullptr;
  a.instance_type_def = aws ? CloudInstances::find(QStringLiteral("AWS"), QStringLiteral("t3.small"))
                            : CloudInstances::find(QStringLiteral("local"), QStringLiteral("local.container"));
  auto [node, r] = api_manager_glbl().launch_node(a);
  if (!r.success) qWarning() << r.msg << r.details;
  if (!node || !api_manager_glbl().wait_until_node_to_be_ready(a.region, a.auth, node->instance_id(), {}, {}, false))
    return {};
  return node;
}

// The worker's home folder on this machine.
inline QString node_home(const std::shared_ptr<tavrixcore::CloudNode>& node) {
  return tavrixcore::api_manager_glbl().cloud_manager().node_dir(node) + QStringLiteral("/home");
}

// Stops every simulated node started here; false when a recorded process is still there after 5 s.
inline bool stop_all_workers() {
  using namespace tavrixcore;
  const QList<qint64> pids = SimNodeLauncher::started_pids();
  SimNodeLauncher::stop_all_under(SimEnv::root());
  for (qint64 pid : pids)
    if (!QTest::qWaitFor([&] { return gone(pid); }, 5000)) return false;
  return true;
}

}  // namespace ws_fixture
