#include <sys/stat.h>

#include <signal.h>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QtTest>

#include "support/test_support.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/api_manager/heart_beat_request.h"
#include "tavrixcore/api_manager/webs_client_manager.h"
#include "tavrixcore/cloud_conf/cloud_conf_manager.h"
#include "tavrixcore/cloud_conf/user_manager.h"
#include "tavrixcore/cloud_def/aws_cloud_auth.h"
#include "tavrixcore/cloud_def/cloud_instances.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/cloud_node/cloud_manager.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/sim/sim_env.h"
#include "tavrixcore/sim/sim_node_launcher.h"
#include "tavrixcore/tcp_tunnel/tcp_tunnel_manager.h"

using namespace tavrixcore;

namespace {

const QString KEY = QStringLiteral("AKIAABCDEFGHIJKLMNOP");
const QString SECRET = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789ABCD");

std::shared_ptr<CloudAuth> good_auth() { return std::make_shared<AWSCloudAuth>(KEY, SECRET); }

bool gone(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return true;
  const QByteArray s = f.readAll();
  return s.mid(s.lastIndexOf(')') + 2, 1) == "Z";
}

LaunchNodeArgs args_for(const std::shared_ptr<CloudRegion>& region, const QString& type) {
  LaunchNodeArgs a;
  a.region = region;
  a.auth = region->is_aws() ? good_auth() : nullptr;
  a.instance_type_def = CloudInstances::find(region->is_aws() ? QStringLiteral("AWS") : QStringLiteral("local"), type);
  a.instance_config = std::make_shared<CloudInstanceConfig>();
  a.username = QStringLiteral("ann");
  return a;
}

}  // namespace

class TestCloudManager : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { tavrix_test::fast_simulation(); }
  void cleanup() {
    const QList<qint64> pids = SimNodeLauncher::started_pids();
    SimNodeLauncher::stop_all_under(SimEnv::root());
    for (qint64 pid : pids) QVERIFY(QTest::qWaitFor([&] { return gone(pid); }, 5000));
  }

  void lifecycle_per_kind_data() {
    QTest::addColumn<bool>("aws");
    QTest::newRow("local container") << false;
    QTest::newRow("simulated AWS") << true;
  }
  void lifecycle_per_kind() {
    QFETCH(bool, aws);
    APIManager& api = api_manager_glbl();
    const std::shared_ptr<CloudRegion> region =
        aws ? std::shared_ptr<CloudRegion>(CloudRegions::find(QStringLiteral("AWS"), QStringLiteral("us-east-1")))
            : std::shared_ptr<CloudRegion>(CloudRegions::get_local_container_region());
    auto [node, r] =
        api.launch_node(args_for(region, aws ? QStringLiteral("m5.xlarge") : QStringLiteral("local.container")));
    QVERIFY2(r.success, qPrintable(r.msg));
    QVERIFY(!node->ready());
    QCOMPARE(node->is_local_container(), !aws);
    QCOMPARE(node->is_aws_ami(), aws);
    QVERIFY(!node->instance_id().isEmpty() && !node->name().isEmpty());
    QVERIFY(api.wait_until_node_to_be_ready(region, aws ? good_auth() : nullptr, node->instance_id(), "ann", 1, false));
    QCOMPARE(node->state(), NodeState::RUNNING);
    QVERIFY(node->ready());
    QVERIFY(node->can_stop() && node->can_reboot() && node->can_reset() && node->can_be_terminated() &&
            !node->can_start());
    QCOMPARE(node->dns_address(), QStringLiteral("127.0.0.1"));
    QCOMPARE(api_manager_glbl().cloud_manager().get_ready_node_next_in_line(region), node);

    auto [client, worker_id, cr] = api.create_worker(node);
    QVERIFY2(cr.success, qPrintable(cr.msg + cr.details));
    QVERIFY(worker_id > 0);
    QCOMPARE(node->worker_id_list(), QList<int>{worker_id});
    QVERIFY(api.get_op_result(HeartBeatRequest(), client).success);
    QVERIFY(api_manager_glbl().refresh_node(node).success);
    QCOMPARE(node->workers_count(), 1);
    QCOMPARE(node->max_workers(), aws ? 8 : std::max(2, 2 * node->instance_type_def().cpu_cores));
    QCOMPARE(node->free_workers(), *node->max_workers() - 1);
    QVERIFY(node->total_mem_gb().has_value() && node->free_mem_gb().has_value());
    QVERIFY(*node->free_mem_gb() <= *node->total_mem_gb());
    QVERIFY(node->disk_total().has_value() && *node->disk_free() <= *node->disk_total());
    const auto [os_pid, mem] = node->get_worker_stat(worker_id);
    QVERIFY(os_pid.has_value() && *os_pid > 0);

    auto [log_text, reserved, lr] = api.view_logs(node, 0);
    QVERIFY(lr.success);
    QVERIFY(log_text.contains(QLatin1String("Ready")));
    QVERIFY(api.kill_worker(node, worker_id, client->worker_uuid()).success);
    QVERIFY(node->worker_id_list().isEmpty());
    QVERIFY(QTest::qWaitFor([&] { return gone(*os_pid); }, 5000));
    QVERIFY(!api.get_op_result(HeartBeatRequest(), client).success);

    QVERIFY(api.restart_node_svc(node, QStringLiteral("test")).success);
    QVERIFY(
        api.wait_until_node_to_be_ready(region, aws ? good_auth() : nullptr, node->instance_id(), "ann", {}, false));

    api.stop_node(region, aws ? good_auth() : nullptr, node->instance_id());
    QCOMPARE(node->state(), NodeState::STOPPED);
    QVERIFY(node->can_start() && !node->can_stop());
    QCOMPARE(api_manager_glbl().cloud_manager().get_ready_node_next_in_line(region), nullptr);
    QVERIFY_THROWS_EXCEPTION(OperationError, api.stop_node(region, aws ? good_auth() : nullptr, "no-such-id"));
    api.start_node(region, aws ? good_auth() : nullptr, node->instance_id(), false, false);
    QVERIFY(
        api.wait_until_node_to_be_ready(region, aws ? good_auth() : nullptr, node->instance_id(), "ann", {}, false));
    QVERIFY(api.terminate_node(region, aws ? good_auth() : nullptr, node->instance_id(), "done").success);
    QCOMPARE(node->state(), NodeState::TERMINATED);
    QVERIFY(!node->can_be_terminated());
    // A terminated instance is still listed; a removed container is not.
    QVERIFY(api_manager_glbl().cloud_manager().refresh_node_list(region, aws ? good_auth() : nullptr).success);
    QCOMPARE(api_manager_glbl().cloud_manager().get_node_list(region).size(), aws ? 1 : 0);
  }

  void aws_keys_are_checked_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<int>("code");
    QTest::newRow("good") << KEY << SECRET << int(OPResultErrorCode::NONE);
    QTest::newRow("denied hook") << QStringLiteral("AKIADENIED0123456789") << SECRET
                                 << int(OPResultErrorCode::ACCESS_DENIED);
    QTest::newRow("malformed key") << QStringLiteral("AKIAabc") << SECRET << int(OPResultErrorCode::ACCESS_DENIED);
    QTest::newRow("short secret") << KEY << QStringLiteral("short") << int(OPResultErrorCode::ACCESS_DENIED);
  }
  void aws_keys_are_checked() {
    QFETCH(QString, key);
    QFETCH(QString, secret);
    QFETCH(int, code);
    auto region = CloudRegions::find(QStringLiteral("AWS"), QStringLiteral("eu-west-1"));
    const OPResult r =
        api_manager_glbl().cloud_manager().refresh_node_list(region, std::make_shared<AWSCloudAuth>(key, secret));
    QCOMPARE(int(r.error_code), code);
    QCOMPARE(r.is_unauthorized, code != 0);
    auto [me, wr] = UserManager().who_am_i(region, std::make_shared<AWSCloudAuth>(key, secret));
    QCOMPARE(int(wr.error_code), code);
    if (code == 0) {
      QCOMPARE(me.account_id.size(), 12);
      QCOMPARE(me.username, QStringLiteral("sim-user"));
      QVERIFY(!me.to_string().contains(secret));
    }
  }

  void aws_off_is_not_configured() {
    core_conf_glbl().sim__aws_enabled.set(false);
    auto region = CloudRegions::find(QStringLiteral("AWS"), QStringLiteral("us-east-1"));
    const OPResult r = api_manager_glbl().cloud_manager().refresh_node_list(region, good_auth());
    core_conf_glbl().sim__aws_enabled.set(true);
    QCOMPARE(r.error_code, OPResultErrorCode::NOT_CONFIGURED);
    QCOMPARE(r.msg, QStringLiteral("AWS is not reachable from this installation"));
  }

  void templates_and_types() {
    auto lc = CloudRegions::get_local_container_region();
    auto [templates, tr] = api_manager_glbl().cloud_manager().list_current_instance_templates(lc);
    QVERIFY2(tr.success, qPrintable(tr.msg));
    QVERIFY(!templates.isEmpty());
    auto [types, ty] = api_manager_glbl().cloud_manager().list_instance_types(lc);
    QVERIFY(ty.success);
    QCOMPARE(types.size(), 1);
    QCOMPARE(types.first().instance_type, QStringLiteral("local.container"));
    auto [none, nr] = api_manager_glbl().cloud_manager().list_instance_types(CloudRegions::get_local_region());
    QVERIFY(!nr.success);
  }

  void capacity_not_available_launch() {
    QFile f(SimEnv::root() + "/faults.json");
    QDir().mkpath(SimEnv::root());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(R"({"capacity_not_available": ["c5.xlarge"]})");
    f.close();
    auto region = CloudRegions::find(QStringLiteral("AWS"), QStringLiteral("us-east-1"));
    auto [node, r] = api_manager_glbl().launch_node(args_for(region, QStringLiteral("c5.xlarge")));
    QFile::remove(SimEnv::root() + "/faults.json");
    QCOMPARE(r.error_code, OPResultErrorCode::CAPACITY_NOT_AVAILABLE);
    QVERIFY(node);
    QCOMPARE(node->state(), NodeState::CAPACITY_NOT_AVAILABLE);
  }

  void flush_leaves_owned_clients_and_replicate() {
    auto lc = CloudRegions::get_local_container_region();
    auto [node, r] = api_manager_glbl().launch_node(args_for(lc, QStringLiteral("local.container")));
    QVERIFY(api_manager_glbl().wait_until_node_to_be_ready(lc, nullptr, node->instance_id(), {}, {}, false));
    auto [owned, id1, r1] = api_manager_glbl().create_worker(node);
    auto [free, id2, r2] = api_manager_glbl().create_worker(node);
    QVERIFY(r1.success && r2.success);
    auto owner = std::make_shared<int>(1);
    owned->set_owner(owner);
    QCOMPARE(api_manager_glbl().flush_webs_client_pool(node->uuid()), QList<int>{id2});
    QVERIFY(api_manager_glbl().get_op_result(HeartBeatRequest(), owned).success);
    owner.reset();
    QCOMPARE(api_manager_glbl().flush_webs_client_pool(node->uuid()), QList<int>{id1});

    // A page's worker is created again after it was killed.
    WebsClientManager pages(node);
    auto [c1, pr1] = pages.get_webs_client();
    QVERIFY(pr1.success);
    QVERIFY(api_manager_glbl().kill_worker(node, c1->worker_id()).success);
    auto [c2, pr2] = pages.get_webs_client();
    QVERIFY(pr2.success);
    QVERIFY(c2->worker_id() != c1->worker_id());
    pages.delete_();
    QVERIFY(!node->worker_id_list().contains(c2->worker_id()));

    auto aws = CloudRegions::find(QStringLiteral("AWS"), QStringLiteral("us-east-1"));
    auto [target, tr] = api_manager_glbl().launch_node(args_for(aws, QStringLiteral("t3.small")));
    QVERIFY(api_manager_glbl().wait_until_node_to_be_ready(aws, good_auth(), target->instance_id(), {}, {}, false));
    const QString src_home = api_manager_glbl().cloud_manager().node_dir(node) + "/home";
    QDir().mkpath(src_home + "/data");
    QFile data(src_home + "/data/x.csv");
    QVERIFY(data.open(QIODevice::WriteOnly));
    data.write("a,b\n1,2\n");
    data.close();
    QVERIFY(api_manager_glbl().replicate_node(node, target).success);
    QVERIFY(QFile::exists(api_manager_glbl().cloud_manager().node_dir(target) + "/home/data/x.csv"));
  }

  void page_service_through_a_tunnel() {
    // The worker's own pages, as without the notebook server.
    qputenv("TAVRIX_SIM_NOTEBOOK", "/nonexistent/jupyter-notebook");
    const auto unset = qScopeGuard([] { qunsetenv("TAVRIX_SIM_NOTEBOOK"); });
    auto lc = CloudRegions::get_local_container_region();
    auto [node, r] = api_manager_glbl().launch_node(args_for(lc, QStringLiteral("local.container")));
    QVERIFY(api_manager_glbl().wait_until_node_to_be_ready(lc, nullptr, node->instance_id(), {}, {}, false));
    const QString home = api_manager_glbl().cloud_manager().node_dir(node) + "/home";
    QFile odd(home + "/<b>odd&.txt");
    QVERIFY(odd.open(QIODevice::WriteOnly));
    odd.close();
    QFile page(home + "/page.txt");
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("<script>alert(1)</script>");
    page.close();
    TCPTunnelManager tunnels(false);
    const auto [port, options] = tunnels.get_or_start_known_service(QStringLiteral("jupyter_lab"), node);
    QVERIFY(port.has_value() && options.has_value());
    const QString token = options->value("token").toString();
    QCOMPARE(token.size(), 64);
    QVERIFY(!api_manager_glbl().cloud_manager().node_dir(node).isEmpty());
    QCOMPARE(tunnels.get_or_start_known_service(QStringLiteral("jupyter_lab"), node).first, port);
    auto get = [&](const QString& path_and_query) {
      QTcpSocket s;
      s.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(*port));
      if (!s.waitForConnected(2000)) return QByteArray();
      s.write("GET " + path_and_query.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
      QByteArray got;
      while (s.waitForReadyRead(2000)) got += s.readAll();
      return got;
    };
    const QByteArray listing = get("/lab/tree/?token=" + token);
    QVERIFY2(listing.startsWith("HTTP/1.1 200"), listing.constData());
    QVERIFY(listing.contains("&lt;b&gt;odd&amp;.txt"));
    QVERIFY(!listing.contains("<b>odd"));
    const QByteArray file = get("/doc/tree/page.txt?token=" + token);
    QVERIFY(file.contains("&lt;script&gt;"));
    QVERIFY(!file.contains("<script>"));
    QVERIFY(get("/lab/tree/").startsWith("HTTP/1.1 401"));
    QVERIFY(get("/lab/tree/?token=" + QString(64, 'a')).startsWith("HTTP/1.1 401"));
    QVERIFY(get("/lab/tree/../../../etc?token=" + token).startsWith("HTTP/1.1 403"));
    const auto [none, none_options] = tunnels.get_or_start_known_service(QStringLiteral("airflow"), node);
    QVERIFY(!none.has_value());
    QVERIFY(tunnels.get_or_start_known_service(QStringLiteral("mlflow"), node).first.has_value());
    tunnels.disconnect_all_tcp_tunnels(node->instance_id());
    QVERIFY(tunnels.tunnels().isEmpty());
  }

  void accounts_in_core_conf() {
    CloudConf conf({.cloud = "AWS",
                    .cloud_region_name = "us-east-2",
                    .account_id = "123456789012",
                    .user_name = "ann",
                    .access_key = KEY,
                    .secret_key = SECRET});
    CloudConf other({.cloud = "AWS",
                     .cloud_region_name = "eu-west-1",
                     .account_id = "999999999999",
                     .user_name = "bob",
                     .access_key = KEY,
                     .secret_key = SECRET});
    core_conf_glbl().add_cloud_config_as_default(other.to_conf_dict());
    core_conf_glbl().add_cloud_config_as_default(conf.to_conf_dict());
    CloudConfManager m;
    const auto def = m.get_default_cloud_conf();
    QVERIFY(def.has_value());
    QCOMPARE(def->account_id, conf.account_id);
    QCOMPARE(def->secret_key, SECRET);
    QVERIFY(def->is_ready());
    QCOMPARE(def->cloud_region()->name, QStringLiteral("us-east-2"));
    QFile file(CorePaths::config_home() + "/core.conf");
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains(SECRET.toUtf8()));
    QVERIFY(m.delete_cloud_config(conf));
    QCOMPARE(m.get_default_cloud_conf()->account_id, other.account_id);
    QVERIFY(m.delete_cloud_config(other));
    QVERIFY(!m.get_default_cloud_conf().has_value());
  }

  void local_aws_profiles() {
    QDir().mkpath(CorePaths::home() + "/.aws");
    QFile creds(CorePaths::home() + "/.aws/credentials");
    QVERIFY(creds.open(QIODevice::WriteOnly));
    creds.write(
        QStringLiteral("[default]\naws_access_key_id = %1\naws_secret_access_key = %2\n[work]\naws_access_key_id = X\n")
            .arg(KEY, SECRET)
            .toUtf8());
    creds.close();
    QFile config(CorePaths::home() + "/.aws/config");
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("[profile work]\nregion = eu-west-1\n[profile other]\nregion = us-west-2\n");
    config.close();
    CloudConfManager m;
    QCOMPARE(m.list_local_aws_profiles(), QStringList({"default", "work", "other"}));
    const auto d = m.from_profile("default");
    QVERIFY(d.has_value());
    QCOMPARE(d->secret_key, SECRET);
    QCOMPARE(m.from_profile("work")->cloud_region_name, QStringLiteral("eu-west-1"));
    QVERIFY(!m.from_profile("missing").has_value());
    CloudConf by_profile({.profile = "default"});
    auto auth = std::dynamic_pointer_cast<AWSCloudAuth>(by_profile.cloud_auth());
    QCOMPARE(auth->aws_access_key_id, KEY);
  }

  // What the two files of ~/.aws list; "fifo" puts a pipe, "huge" a file over a megabyte in place of credentials.
  void local_aws_profile_names_data() {
    QTest::addColumn<QString>("credentials");
    QTest::addColumn<QString>("config");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("none") << QString() << QString() << QStringList();
    QTest::newRow("credentials first, config adds") << "[b]\n[a]\n"
                                                    << "[profile a]\n[profile c]\n[default]\n"
                                                    << QStringList({"b", "a", "c", "default"});
    QTest::newRow("other config sections name no profile")
        << QString() << "[sso-session corp]\n[services dev]\n[profile x]\n"
        << QStringList({"x"});
    QTest::newRow("blank and repeated names") << "[ ]\n[a]\n[a]\n"
                                              << "[profile  a ]\n"
                                              << QStringList({"a"});
    QTest::newRow("pipe in place of credentials") << "fifo"
                                                  << "[profile p]\n"
                                                  << QStringList({"p"});
    QTest::newRow("oversized credentials") << "huge"
                                           << "[profile p]\n"
                                           << QStringList({"p"});
  }
  void local_aws_profile_names() {
    QFETCH(QString, credentials);
    QFETCH(QString, config);
    QFETCH(QStringList, expected);
    const QString dir = CorePaths::home() + "/.aws";
    QDir(dir).removeRecursively();
    QVERIFY(QDir().mkpath(dir));
    auto cleanup = qScopeGuard([&] { QDir(dir).removeRecursively(); });
    const QString creds_path = dir + "/credentials";
    if (credentials == QLatin1String("fifo")) {
      QCOMPARE(::mkfifo(QFile::encodeName(creds_path).constData(), 0600), 0);
    } else if (credentials == QLatin1String("huge")) {
      QFile f(creds_path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("[big]\n" + QByteArray(1100 * 1024, '#'));
    } else if (!credentials.isNull()) {
      QFile f(creds_path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(credentials.toUtf8());
    }
    if (!config.isNull()) {
      QFile f(dir + "/config");
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(config.toUtf8());
    }
    QCOMPARE(CloudConfManager().list_local_aws_profiles(), expected);
  }
};

QTEST_GUILESS_MAIN(TestCloudManager)
#include "tst_cloud_manager.moc"
