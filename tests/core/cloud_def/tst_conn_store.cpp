#include <QFile>
#include <QtTest>
#include <thread>

#include "tavrixcore/api_base/relational_conn_conf.h"
#include "tavrixcore/api_base/s3_conn_conf.h"
#include "tavrixcore/cloud_def/cloud_instances.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/cloud_def/defined_connection_provider_factory.h"
#include "tavrixcore/cloud_def/local_store_connection_provider.h"
#include "tavrixcore/cloud_def/local_test_cloud_node.h"
#include "tavrixcore/cloud_def/node_file_connection.h"
#include "tavrixcore/core_def/errors.h"

using namespace tavrixcore;

namespace {

const QString PASSWORD = QStringLiteral("Pw-Store-4417!");
const QString SECRET_KEY = QStringLiteral("wJalrXUtnFEMIK7MDENGbPxRfiCYEXAMPLEKEY");

std::shared_ptr<CloudRegion> region_of(const QString& kind) {
  if (kind == QLatin1String("local")) return CloudRegions::get_local_region();
  if (kind == QLatin1String("container")) return CloudRegions::get_local_container_region();
  return CloudRegions::get_aws_regions().at(1);
}

std::shared_ptr<LocalStoreConnectionProvider> provider(const QString& kind) {
  return std::dynamic_pointer_cast<LocalStoreConnectionProvider>(
      DefinedConnectionProviderFactory::get_defined_conn_provider(region_of(kind)));
}

std::shared_ptr<RelationalConnConf> pg(const QString& host = QStringLiteral("db.local")) {
  auto c = std::make_shared<RelationalConnConf>(TVXConn::POSTGRESQL);
  c->host = host;
  c->port = QStringLiteral("5432");
  c->database = QStringLiteral("sales");
  c->user = QStringLiteral("ann");
  c->password = PASSWORD;
  return c;
}

std::shared_ptr<S3ConnConf> s3() {
  return std::make_shared<S3ConnConf>(S3ConnConf::Init{
      .aws_access_key_id = QStringLiteral("AKIAEXAMPLE1"), .aws_secret_access_key = SECRET_KEY, .s3_bucket = "sales"});
}

QByteArray read_all(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::shared_ptr<CloudNode> worker(const QString& name, NodeState state, bool ready) {
  CloudNodeData d;
  d.uuid = name;
  d.instance_id = QStringLiteral("i-") + name;
  d.name = name;
  d.region = CloudRegions::get_local_container_region();
  d.state = state;
  d.ready = ready;
  d.instance_type_def = CloudInstances::find(QStringLiteral("local"), QStringLiteral("local.container"));
  return std::make_shared<LocalTestCloudNode>(d);
}

}  // namespace

class TestConnStore : public QObject {
  Q_OBJECT
 private slots:
  void round_trip_per_region_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("fixed");  // connections listed before the stored ones
    QTest::newRow("local machine") << "local"
                                   << "local.json" << 1;
    QTest::newRow("local containers") << "container"
                                      << "local-container.json" << 0;
    QTest::newRow("AWS") << "aws"
                         << "AWS_" + CloudRegions::get_aws_regions().at(1)->name + ".json" << 0;
  }
  void round_trip_per_region() {
    QFETCH(QString, kind);
    QFETCH(QString, file);
    QFETCH(int, fixed);
    auto p = provider(kind);
    QVERIFY(p);
    QVERIFY(p->store_path().endsWith("/connections/" + file));
    const auto [pg_uuid, r1] = p->create("Sales", pg(), QStringLiteral("team/eu"), false);
    QVERIFY2(r1.success, qPrintable(r1.msg));
    const auto [s3_uuid, r2] = p->create("Bucket", s3(), std::nullopt, true);
    QVERIFY2(r2.success, qPrintable(r2.msg));
    for (const OPResult& r : {r1, r2}) QVERIFY(!(r.msg + r.details).contains(PASSWORD));

    const QByteArray bytes = read_all(p->store_path());
    QVERIFY(bytes.contains("enc:v1:"));
    QVERIFY(!bytes.contains(PASSWORD.toUtf8()));
    QVERIFY(!bytes.contains(SECRET_KEY.toUtf8()));
    QCOMPARE(QFile::permissions(p->store_path()) &
                 ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ReadOwner | QFileDevice::WriteOwner),
             QFileDevice::Permissions());

    auto list = p->get_conn_list(DefinedConnectionType::DATA_CONNECTION);
    QCOMPARE(list.size(), fixed + 2);
    if (fixed) QVERIFY(list.first()->is_local_files());
    QCOMPARE(list.at(fixed)->key, QStringLiteral("team/eu/Sales"));
    QVERIFY(!list.at(fixed)->can_write);
    QCOMPARE(std::dynamic_pointer_cast<RelationalConnConf>(list.at(fixed)->conn_conf)->password, PASSWORD);
    QCOMPARE(std::dynamic_pointer_cast<S3ConnConf>(list.at(fixed + 1)->conn_conf)->aws_secret_access_key, SECRET_KEY);
    QCOMPARE(list.at(fixed)->region->hash_key(), region_of(kind)->hash_key());

    auto changed = pg(QStringLiteral("db2.local"));
    QVERIFY(p->update(pg_uuid, "Sales 2", changed, std::nullopt, true).success);
    const auto [got, gr] = p->get_conn(pg_uuid);
    QVERIFY(gr.success);
    QCOMPARE(got->name, QStringLiteral("Sales 2"));
    QCOMPARE(std::dynamic_pointer_cast<RelationalConnConf>(got->conn_conf)->host, QStringLiteral("db2.local"));
    QVERIFY(!read_all(p->store_path()).contains(PASSWORD.toUtf8()));
    QVERIFY(p->delete_conn(pg_uuid).success);
    QVERIFY(p->delete_conn(s3_uuid).success);
    QCOMPARE(p->get_conn_list(DefinedConnectionType::DATA_CONNECTION).size(), fixed);
    QCOMPARE(p->get_conn(pg_uuid).second.error_code, OPResultErrorCode::NOT_FOUND);
  }

  void corrupt_store_is_never_overwritten_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("not JSON") << QByteArray("{\"connections\": [ {\"uuid\": ");
    QTest::newRow("no list") << QByteArray("{\"connections\": 3}");
    QTest::newRow("entry without uuid") << QByteArray("{\"connections\": [{\"name\": \"x\"}]}");
    QTest::newRow("unknown kind") << QByteArray(
        "{\"connections\": [{\"uuid\": \"u1\", \"name\": \"x\", \"conn_conf\": {\"conn_type\": \"NOPE\"}}]}");
  }
  void corrupt_store_is_never_overwritten() {
    QFETCH(QByteArray, bytes);
    auto p = provider("container");
    QDir().mkpath(QFileInfo(p->store_path()).path());
    QFile f(p->store_path());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    try {
      p->get_conn_list(DefinedConnectionType::DATA_CONNECTION);
      QFAIL("a damaged store must not list as empty");
    } catch (const OperationError& e) {
      QVERIFY2(e.op_result().msg.contains(p->store_path()), qPrintable(e.op_result().msg));
    }
    const bool structural = !bytes.contains("NOPE");
    if (structural) {
      const auto [uuid, cr] = p->create("New", pg(), std::nullopt, true);
      QVERIFY(!cr.success);
      QVERIFY(uuid.isEmpty());
      QVERIFY(cr.msg.contains(p->store_path()));
      QVERIFY(!p->update("u1", "x", pg(), std::nullopt, true).success);
      QVERIFY(!p->delete_conn("u1").success);
      QCOMPARE(read_all(p->store_path()), bytes);
    } else {
      // An entry of a kind this build does not know is kept as it is when another one is added.
      QVERIFY(p->create("New", pg(), std::nullopt, true).second.success);
      QVERIFY(read_all(p->store_path()).contains("NOPE"));
    }
    QFile::remove(p->store_path());
  }

  void concurrent_creates_are_all_kept() {
    auto p = provider("aws");
    constexpr int per_thread = 15;
    auto work = [&](const QString& prefix) {
      auto own = provider("aws");
      for (int i = 0; i < per_thread; ++i) own->create(prefix + QString::number(i), pg(), std::nullopt, true);
    };
    std::thread a(work, QStringLiteral("a")), b(work, QStringLiteral("b"));
    a.join();
    b.join();
    const auto list = p->get_conn_list(DefinedConnectionType::DATA_CONNECTION);
    QCOMPARE(list.size(), 2 * per_thread);
    QSet<QString> names;
    for (const auto& c : list) names.insert(c->name);
    QCOMPARE(names.size(), 2 * per_thread);
    for (const auto& c : list) QVERIFY(p->delete_conn(c->uuid).success);
  }

  void validator_refusals_data() {
    QTest::addColumn<ConnConfPtr>("conf");
    QTest::addColumn<QString>("field");
    auto bad_port = pg();
    bad_port->port = QStringLiteral("70000");
    auto words_port = pg();
    words_port->port = QStringLiteral("fifty");
    auto bucket = s3();
    bucket->s3_bucket = QStringLiteral("Sales_Bucket");
    auto endpoint = s3();
    endpoint->endpoint_url = QStringLiteral("ftp://files.local");
    auto no_database = pg();
    no_database->database.clear();
    QTest::newRow("required database") << ConnConfPtr(no_database) << "database";
    QTest::newRow("port out of range") << ConnConfPtr(bad_port) << "port";
    QTest::newRow("port in words") << ConnConfPtr(words_port) << "port";
    QTest::newRow("bucket name") << ConnConfPtr(bucket) << "s3_bucket";
    QTest::newRow("endpoint scheme") << ConnConfPtr(endpoint) << "endpoint_url";
  }
  void validator_refusals() {
    QFETCH(ConnConfPtr, conf);
    QFETCH(QString, field);
    auto p = provider("local");
    const auto [uuid, r] = p->create("Refused", conf, std::nullopt, true);
    QVERIFY(uuid.isEmpty());
    QCOMPARE(r.error_code, OPResultErrorCode::INVALID_INPUT);
    QVERIFY2(r.msg.startsWith(field + ":"), qPrintable(r.msg));
    QVERIFY(!QFile::exists(p->store_path()) || !read_all(p->store_path()).contains("Refused"));
    // An update is checked alike.
    const auto [ok_uuid, ok] = p->create("Fine", pg(), std::nullopt, true);
    QVERIFY(ok.success);
    QCOMPARE(p->update(ok_uuid, "Fine", conf, std::nullopt, true).error_code, OPResultErrorCode::INVALID_INPUT);
    QCOMPARE(std::dynamic_pointer_cast<RelationalConnConf>(p->get_conn(ok_uuid).first->conn_conf)->port,
             QStringLiteral("5432"));
    QVERIFY(p->delete_conn(ok_uuid).success);
  }

  void tree_paths_data() {
    QTest::addColumn<QString>("tree_path");
    QTest::addColumn<bool>("stored");
    QTest::newRow("one folder") << "Finance" << true;
    QTest::newRow("nested") << "Finance/Sales/Q4" << true;
    QTest::newRow("blanks inside a folder") << "Finance/Q4 plans" << true;
    QTest::newRow("leading slash") << "/Finance" << false;
    QTest::newRow("trailing slash") << "Finance/" << false;
    QTest::newRow("slash alone") << "/" << false;
    QTest::newRow("double slash") << "Finance//Q4" << false;
    QTest::newRow("blank folder") << "Finance/ /Q4" << false;
    QTest::newRow("dot") << "./Finance" << false;
    QTest::newRow("dot dot") << "Finance/.." << false;
  }
  // A navigation path is checked before anything is written, on create and on update; the message names it.
  void tree_paths() {
    QFETCH(QString, tree_path);
    QFETCH(bool, stored);
    auto p = provider("local");
    const auto [uuid, r] = p->create("Pathed", pg(), tree_path, true);
    QCOMPARE(r.success, stored);
    if (stored) {
      QCOMPARE(p->get_conn(uuid).first->tree_path, std::optional<QString>(tree_path));
      QVERIFY(p->delete_conn(uuid).success);
      return;
    }
    QCOMPARE(r.error_code, OPResultErrorCode::INVALID_INPUT);
    QVERIFY2(r.msg.startsWith(QStringLiteral("Navigation path \"%1\" is not valid").arg(tree_path)), qPrintable(r.msg));
    QVERIFY(!QFile::exists(p->store_path()) || !read_all(p->store_path()).contains("Pathed"));
    const auto [ok_uuid, ok] = p->create("Fine", pg(), std::nullopt, true);
    QVERIFY(ok.success);
    QCOMPARE(p->update(ok_uuid, "Fine", pg(), tree_path, true).error_code, OPResultErrorCode::INVALID_INPUT);
    QCOMPARE(p->get_conn(ok_uuid).first->tree_path, std::nullopt);
    QVERIFY(p->delete_conn(ok_uuid).success);
  }
  void worker_files_list_active_workers() {
    const QList<std::shared_ptr<CloudNode>> nodes = {
        worker("ready", NodeState::RUNNING, true), worker("starting", NodeState::STARTING, false),
        worker("stopped", NodeState::STOPPED, false), worker("gone", NodeState::TERMINATED, false)};
    LocalStoreConnectionProvider::set_node_list_source([&](const std::shared_ptr<CloudRegion>& r) {
      return r->is_local_container() ? nodes : QList<std::shared_ptr<CloudNode>>();
    });
    const auto list = provider("container")->get_conn_list(DefinedConnectionType::WN_FILE);
    LocalStoreConnectionProvider::set_node_list_source({});
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0)->key, QStringLiteral("Cloud Workers/ready"));
    QVERIFY(list.at(0)->ready && list.at(0)->is_worker_node);
    QCOMPARE(list.at(1)->key, QStringLiteral("Cloud Workers/starting"));
    QVERIFY(!list.at(1)->ready);
    QVERIFY(std::dynamic_pointer_cast<NodeFileConnection>(list.at(1)));
    QVERIFY(provider("local")->get_conn_list(DefinedConnectionType::WN_FILE).isEmpty());
    QVERIFY(provider("aws")->get_conn_list(DefinedConnectionType::WN_FILE).isEmpty());
  }
};

QTEST_GUILESS_MAIN(TestConnStore)
#include "tst_conn_store.moc"
