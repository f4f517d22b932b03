#include <QtTest>

#include "tavrixcore/api_base/in_memory_conn_conf.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_base/relational_conn_conf.h"
#include "tavrixcore/cloud_def/additional_params.h"
#include "tavrixcore/cloud_def/aws_cloud_auth.h"
#include "tavrixcore/cloud_def/aws_cloud_node.h"
#include "tavrixcore/cloud_def/cloud_instances.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/cloud_def/defined_connection_provider_factory.h"
#include "tavrixcore/cloud_def/instance_template.h"
#include "tavrixcore/cloud_def/k8s_cloud_node.h"
#include "tavrixcore/cloud_def/local_file_connection.h"
#include "tavrixcore/cloud_def/local_store_connection_provider.h"
#include "tavrixcore/cloud_def/local_test_cloud_node.h"
#include "tavrixcore/cloud_def/node_file_connection.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/user_node_conf/user_node_conf.h"

using namespace tavrixcore;

namespace {

CloudNodeData worker_data(NodeState state) {
  CloudNodeData d;
  d.uuid = QStringLiteral("u-1");
  d.instance_id = QStringLiteral("i-0abc");
  d.name = QStringLiteral("Worker-3");
  d.region = CloudRegions::get_aws_regions().first();
  d.state = state;
  d.instance_type_def = CloudInstances::find(QStringLiteral("AWS"), QStringLiteral("m5.xlarge"));
  return d;
}

std::shared_ptr<CloudNode> make_node(const QString& kind, NodeState state) {
  if (kind == QLatin1String("k8s")) return std::make_shared<K8sCloudNode>(worker_data(state));
  if (kind == QLatin1String("container")) return std::make_shared<LocalTestCloudNode>(worker_data(state));
  return std::make_shared<AWSCloudNode>(worker_data(state));
}

}  // namespace

class TestCloudDef : public QObject {
  Q_OBJECT
 private slots:
  void regions();
  void container_region_follows_configuration();
  void node_state_texts();
  void instance_catalogue();
  void node_abilities_data();
  void node_abilities();
  void node_figures_and_change_detection();
  void credentials_never_in_text();
  void defined_connections();
  void connection_store_fails_honestly();
  void local_store_round_trip();
  void launch_records();
};

void TestCloudDef::regions() {
  const auto local = CloudRegions::get_local_region();
  QCOMPARE(local.get(), CloudRegions::get_local_region().get());
  QCOMPARE(local->hash_key(), QStringLiteral("local"));
  QCOMPARE(local->long_name, QStringLiteral("Local Machine"));
  QVERIFY(local->is_local() && !local->is_local_container());
  const auto aws = CloudRegions::get_aws_regions();
  QCOMPARE(aws.size(), 12);
  QCOMPARE(aws.first()->name, QStringLiteral("us-east-1"));
  QCOMPARE(aws.first()->long_name, QStringLiteral("US East (N. Virginia)"));
  QCOMPARE(aws.last()->name, QStringLiteral("ap-northeast-1"));
  QCOMPARE(aws.at(3)->hash_key(), QStringLiteral("AWS:us-west-2"));
  QCOMPARE(aws.at(3)->to_string(), QStringLiteral("AWS:us-west-2"));
  QCOMPARE(CloudRegions::find(QStringLiteral("AWS"), QStringLiteral("eu-west-1"))->long_name,
           QStringLiteral("Europe (Ireland)"));
  QCOMPARE(CloudRegions::find_with_hash_key(QStringLiteral("AWS:eu-west-1")).get(), aws.at(5).get());
  QVERIFY(!CloudRegions::find_with_hash_key(QStringLiteral("AWS:mars-1")));
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, CloudRegions::find(QStringLiteral("AWS"), QStringLiteral("mars-1")));
  QVERIFY(*aws.first() == AWSRegion(QStringLiteral("us-east-1"), QStringLiteral("other text")));
  const QList<std::shared_ptr<CloudRegion>> a{local, aws.at(0)};
  const QList<std::shared_ptr<CloudRegion>> b{local,
                                              std::make_shared<AWSRegion>(QStringLiteral("us-east-1"), QString())};
  const QList<std::shared_ptr<CloudRegion>> c{aws.at(0), local};
  QVERIFY(CloudRegions::are_region_lists_same(a, b));
  QVERIFY(!CloudRegions::are_region_lists_same(a, c));
  QVERIFY(!CloudRegions::are_region_lists_same(a, {local}));
}

void TestCloudDef::container_region_follows_configuration() {
  core_conf_glbl().cloud__local_container_enabled = true;
  const auto region = CloudRegions::get_local_container_region();
  QVERIFY(region);
  QCOMPARE(region->hash_key(), QStringLiteral("local-container"));
  QCOMPARE(region->cloud, QStringLiteral("local"));
  QVERIFY(region->is_local_container() && !region->is_local());
  // Not the local machine, whatever code tests for it.
  QVERIFY(!std::dynamic_pointer_cast<LocalRegion>(std::shared_ptr<CloudRegion>(region)));
  QVERIFY(CloudRegions::find_with_hash_key(QStringLiteral("local-container")));
  core_conf_glbl().cloud__local_container_enabled = false;
  QVERIFY(!CloudRegions::get_local_container_region());
  QVERIFY(!CloudRegions::find_with_hash_key(QStringLiteral("local-container")));
  core_conf_glbl().cloud__local_container_enabled = true;
}

void TestCloudDef::node_state_texts() {
  QCOMPARE(value(NodeState::SHUTTING_DOWN), QStringLiteral("shutting-down"));
  QCOMPARE(name(NodeState::SHUTTING_DOWN), QStringLiteral("SHUTTING_DOWN"));
  QCOMPARE(value(NodeState::CAPACITY_NOT_AVAILABLE), QStringLiteral("capacity-not-available"));
  for (int i = 0; i <= 7; ++i) {
    const auto s = static_cast<NodeState>(i);
    QCOMPARE(NodeState_from_string(value(s)), s);
    QCOMPARE(NodeState_from_string(name(s)), s);
  }
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, NodeState_from_string(QStringLiteral("asleep")));
}

void TestCloudDef::instance_catalogue() {
  const auto local = CloudInstances::find(QStringLiteral("local"), QStringLiteral("local.container"));
  QVERIFY(local.cpu_cores >= 1);
  QVERIFY(local.memory_gb > 0);
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, CloudInstances::find(QStringLiteral("AWS"), QStringLiteral("z9.huge")));
  QStringList general;
  for (const auto& t : CloudInstances::filter(CloudInstanceFamily::GENERAL, QStringLiteral("us-east-1"), false))
    general << t.instance_type;
  QCOMPARE(general, (QStringList{"t3.small", "t3.large", "m5.large", "m5.xlarge", "m5.2xlarge"}));
  QCOMPARE(CloudInstances::filter(CloudInstanceFamily::GENERAL, QStringLiteral("us-east-1"), true).last().instance_type,
           QStringLiteral("t3.micro"));
  const auto gpu = CloudInstances::filter(CloudInstanceFamily::GPU, QStringLiteral("eu-west-1"), false);
  QCOMPARE(gpu.size(), 2);
  QCOMPARE(gpu.at(1).local_ssd, 250.0);
  const auto k8s = CloudInstances::filter(CloudInstanceFamily::GENERAL, QStringLiteral("k8s"), false);
  QCOMPARE(k8s.size(), 3);
  QVERIFY(k8s.at(1).default_);
  QCOMPARE(CloudInstances::find(QStringLiteral("AWS"), QStringLiteral("m5.large")).default_, true);
  QCOMPARE(value(CloudInstanceFamily::COMPUTE), QStringLiteral("Compute Optimized"));
  QCOMPARE(CloudInstanceFamily_to_list().size(), 4);
}

void TestCloudDef::node_abilities_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<int>("state");
  QTest::addColumn<QString>("abilities");  // start stop reboot reset terminate, as 0/1
  QTest::newRow("aws running") << "aws" << int(NodeState::RUNNING) << "01111";
  QTest::newRow("aws stopped") << "aws" << int(NodeState::STOPPED) << "10001";
  QTest::newRow("aws terminated") << "aws" << int(NodeState::TERMINATED) << "00000";
  QTest::newRow("aws shutting down") << "aws" << int(NodeState::SHUTTING_DOWN) << "00000";
  QTest::newRow("k8s running") << "k8s" << int(NodeState::RUNNING) << "00011";
  QTest::newRow("k8s stopped") << "k8s" << int(NodeState::STOPPED) << "00001";
  QTest::newRow("container running") << "container" << int(NodeState::RUNNING) << "01111";
  QTest::newRow("container stopped") << "container" << int(NodeState::STOPPED) << "10001";
  QTest::newRow("pending") << "aws" << int(NodeState::PENDING) << "00001";
}

void TestCloudDef::node_abilities() {
  QFETCH(QString, kind);
  QFETCH(int, state);
  QFETCH(QString, abilities);
  const auto n = make_node(kind, static_cast<NodeState>(state));
  const QString got = QString::number(n->can_start()) + QString::number(n->can_stop()) +
                      QString::number(n->can_reboot()) + QString::number(n->can_reset()) +
                      QString::number(n->can_be_terminated());
  QCOMPARE(got, abilities);
  QCOMPARE(n->is_k8s(), kind == QLatin1String("k8s"));
  QCOMPARE(n->is_aws_ami(), kind == QLatin1String("aws"));
  QCOMPARE(n->is_local_container(), kind == QLatin1String("container"));
}

void TestCloudDef::node_figures_and_change_detection() {
  auto n = make_node(QStringLiteral("aws"), NodeState::RUNNING);
  QVERIFY(n->is_active());
  QCOMPARE(n->cpu_cores(), std::optional<double>(4));
  QVERIFY(!n->total_mem_gb() && !n->free_mem_percentage() && !n->workers_count() && !n->free_workers());
  QCOMPARE(n->get_worker_stat(1), (std::pair<std::optional<qint64>, std::optional<qint64>>{}));
  QCOMPARE(n->short_desc(), QStringLiteral("Worker-3 (m5.xlarge, US East (N. Virginia))"));
  const QVariantMap before = n->to_dict();

  CloudNodeData d = n->data();
  NodeSystemStat stat;
  stat.total_mem_bytes = 16LL * 1024 * 1024 * 1024;
  stat.free_mem_bytes = 4LL * 1024 * 1024 * 1024;
  stat.workers_count = 3;
  stat.workers.insert(7, {4242, 1000});
  d.system_stat = stat;
  d.max_workers = 5;
  d.disk_total = 1000;
  d.disk_free = 50;
  n->set_ready(true);
  n->set_worker_id_list({7});
  n->update(d);  // a refresh keeps what the application set
  QVERIFY(n->ready());
  QCOMPARE(n->worker_id_list(), QList<int>{7});
  QCOMPARE(n->total_mem_gb(), std::optional<double>(16));
  QCOMPARE(n->free_mem_gb(), std::optional<double>(4));
  QCOMPARE(n->free_mem_percentage(), std::optional<double>(25));
  QCOMPARE(n->free_mem_bytes(), std::optional<qint64>(stat.free_mem_bytes));
  QCOMPARE(n->disk_free_percentage(), std::optional<double>(5));
  QCOMPARE(n->free_workers(), std::optional<int>(2));
  QCOMPARE(n->get_worker_stat(7).first, std::optional<qint64>(4242));
  QCOMPARE(n->get_worker_stat(7).second, std::optional<qint64>(1000));
  // Measured memory reads with two decimals in GB: 25245000000 bytes are 23.511... GB.
  stat.free_mem_bytes = 25245000000LL;
  d.system_stat = stat;
  n->update(d);
  QCOMPARE(n->free_mem_gb(), std::optional<double>(23.51));
  QCOMPARE(n->free_mem_bytes(), std::optional<qint64>(25245000000LL));
  QVERIFY(!n->get_worker_stat(std::nullopt).first);
  QVERIFY(n->to_dict() != before);
  // The same figures again change nothing.
  const QVariantMap after = n->to_dict();
  n->update(d);
  QCOMPARE(n->to_dict(), after);
}

void TestCloudDef::credentials_never_in_text() {
  const AWSCloudAuth auth(QStringLiteral("AKIAIOSFODNN7EXAMPLE"),
                          QStringLiteral("wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY"), std::nullopt,
                          QStringLiteral("session-tok"));
  QVERIFY(!auth.to_string().contains(QStringLiteral("wJalr")));
  QVERIFY(!auth.to_string().contains(QStringLiteral("session-tok")));
  QVERIFY(!auth.to_string().contains(QStringLiteral("AKIAIOSFODNN7")));
  QCOMPARE(auth.to_dict().value("aws_secret_access_key").toString(), auth.aws_secret_access_key);
  QCOMPARE(AWSCloudAuth(QString(), QString(), QStringLiteral("dev")).to_string(), QStringLiteral("AWS profile dev"));
}

void TestCloudDef::defined_connections() {
  QCOMPARE(DefinedConnection::make_key(QStringLiteral("/sales/ eu /"), QStringLiteral("orders")),
           QStringLiteral("sales/eu/orders"));
  QCOMPARE(DefinedConnection::make_key(std::nullopt, QStringLiteral("orders")), QStringLiteral("orders"));
  const LocalFileConnection files;
  QCOMPARE(files.uuid, QStringLiteral("local-files"));
  QVERIFY(files.is_local_files());
  QVERIFY(files.conn_conf && files.conn_conf->conn_type == TVXConn::LOCAL_FILE);
  QCOMPARE(files.region.get(), CloudRegions::get_local_region().get());
  auto node = make_node(QStringLiteral("container"), NodeState::RUNNING);
  node->set_ready(true);
  const NodeFileConnection wf(node);
  QVERIFY(wf.is_worker_node && wf.ready);
  QCOMPARE(wf.key, QStringLiteral("Cloud Workers/Worker-3"));
  QCOMPARE(wf.node_instance_id, std::optional<QString>(QStringLiteral("i-0abc")));
  QVERIFY(wf.conn_conf->conn_type == TVXConn::NODE_FILE);
  DefinedConnection unnamed;
  unnamed.conn_conf = std::make_shared<LocalFileConnConf>(QStringLiteral("/d/a.csv"));
  QCOMPARE(unnamed.friendly_desc(), QStringLiteral("a.csv"));
  QVERIFY(unnamed.uuid != DefinedConnection().uuid);
}

namespace {
class ServiceRegion : public CloudRegion {
 public:
  ServiceRegion() : CloudRegion(QStringLiteral("k8s"), QStringLiteral("Service"), QStringLiteral("k8s")) {}
  QString hash_key() const override { return QStringLiteral("k8s:test"); }
  bool is_k8s() const override { return true; }
};
}  // namespace

void TestCloudDef::connection_store_fails_honestly() {
  const auto p = DefinedConnectionProviderFactory::get_defined_conn_provider(std::make_shared<ServiceRegion>());
  try {
    p->get_conn_list(DefinedConnectionType::DATA_CONNECTION);
    QFAIL("listing must fail until the service exists");
  } catch (const OperationError& e) {
    QCOMPARE(e.op_result().error_code, OPResultErrorCode::NOT_SUPPORTED);
    QVERIFY2(e.op_result().msg.startsWith(QStringLiteral("The Kubernetes region ")) &&
                 e.op_result().msg.endsWith(QStringLiteral(" has no signed-in service to keep its connections: sign "
                                                           "in under Settings")),
             qPrintable(e.op_result().msg));
  }
  const auto [uuid, r] = p->create(QStringLiteral("x"), std::make_shared<LocalFileConnConf>(), std::nullopt, true);
  QVERIFY(uuid.isEmpty());
  QVERIFY(!r.success);
  QCOMPARE(r.error_code, OPResultErrorCode::NOT_SUPPORTED);
  QVERIFY(!p->delete_conn(QStringLiteral("x")).success);
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, DefinedConnectionProviderFactory::get_defined_conn_provider(nullptr));
  // Without a cloud manager no worker is known.
  const auto aws = DefinedConnectionProviderFactory::get_defined_conn_provider(CloudRegions::get_aws_regions().first());
  QVERIFY(aws->get_conn_list(DefinedConnectionType::WN_FILE).isEmpty());
}

void TestCloudDef::local_store_round_trip() {
  const auto p = std::dynamic_pointer_cast<LocalStoreConnectionProvider>(
      DefinedConnectionProviderFactory::get_defined_conn_provider(CloudRegions::get_local_region()));
  QVERIFY(p);
  auto initial = p->get_conn_list(DefinedConnectionType::DATA_CONNECTION);
  QCOMPARE(initial.size(), 1);
  QVERIFY(initial.first()->is_local_files());
  QVERIFY(p->get_conn_list(DefinedConnectionType::MODEL).isEmpty());

  auto pg = std::make_shared<RelationalConnConf>(TVXConn::POSTGRESQL);
  pg->host = QStringLiteral("db");
  pg->port = QStringLiteral("5432");
  pg->database = QStringLiteral("sales");
  pg->user = QStringLiteral("ann");
  pg->password = QStringLiteral("store-password-9f8e");
  const auto [uuid, created] = p->create(QStringLiteral("Sales"), pg, QStringLiteral("team/eu"), false);
  QVERIFY2(created.success, qPrintable(created.msg));
  QFile f(p->store_path());
  QVERIFY(f.open(QIODevice::ReadOnly));
  const QByteArray stored = f.readAll();
  QVERIFY(!stored.contains("store-password-9f8e"));
  QVERIFY(stored.contains("enc:v1:"));
  QCOMPARE(f.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());

  const auto list = p->get_conn_list(DefinedConnectionType::DATA_CONNECTION);
  QCOMPARE(list.size(), 2);
  QCOMPARE(list.at(1)->key, QStringLiteral("team/eu/Sales"));
  QVERIFY(!list.at(1)->can_write);
  QCOMPARE(std::dynamic_pointer_cast<RelationalConnConf>(list.at(1)->conn_conf)->password, pg->password);

  pg->database = QStringLiteral("sales2");
  QVERIFY(p->update(uuid, QStringLiteral("Sales 2"), pg, std::nullopt, true).success);
  const auto [got, got_r] = p->get_conn(uuid);
  QVERIFY(got_r.success);
  QCOMPARE(got->name, QStringLiteral("Sales 2"));
  QCOMPARE(std::dynamic_pointer_cast<RelationalConnConf>(got->conn_conf)->database, QStringLiteral("sales2"));

  QCOMPARE(p->update(QStringLiteral("nope"), QStringLiteral("x"), pg, std::nullopt, true).error_code,
           OPResultErrorCode::NOT_FOUND);
  QCOMPARE(p->create(QStringLiteral(" "), pg, std::nullopt, true).second.error_code, OPResultErrorCode::INVALID_INPUT);
  QCOMPARE(p->create(QStringLiteral("m"), std::make_shared<InMemoryConnConf>(), std::nullopt, true).second.error_code,
           OPResultErrorCode::INVALID_INPUT);
  QVERIFY(!p->delete_conn(LocalFileConnection::UUID).success);
  QVERIFY(p->delete_conn(uuid).success);
  QCOMPARE(p->delete_conn(uuid).error_code, OPResultErrorCode::NOT_FOUND);
  QCOMPARE(p->get_conn_list(DefinedConnectionType::DATA_CONNECTION).size(), 1);
}

void TestCloudDef::launch_records() {
  user_node_conf_glbl().user_settings__auto_shut_down_minutes = 45;
  AdditionalParams p = AdditionalParams::create_default();
  p.set_startup_script(QStringLiteral("echo hi"));
  const QVariantMap d = p.to_dict();
  QCOMPARE(d.value("startup_script").toString(), QStringLiteral("echo hi"));
  QCOMPARE(d.value("auto_shut_down_minutes").toInt(), 45);
  QVERIFY(!d.value("app_version").toString().isEmpty());
  const CloudInstanceConfig a({.disk_size = 100, .name = QStringLiteral("W")});
  const CloudInstanceConfig b;
  QVERIFY(!a.uuid.isEmpty() && a.uuid != b.uuid);
  QCOMPARE(a.disk_size, std::optional<int>(100));
  const auto templates = InstanceTemplate::catalogue();
  QCOMPARE(templates.size(), 5);
  QCOMPARE(templates.first().friendly_name, QStringLiteral("Standard 24.1.0"));
  QCOMPARE(templates.last().min_app_version, QStringLiteral("24.2.0"));
}

QTEST_GUILESS_MAIN(TestCloudDef)
#include "tst_cloud_def.moc"
