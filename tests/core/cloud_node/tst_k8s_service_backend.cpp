// Kubernetes service regions from the application's side, against the simulated service: two users' workers
// and connections stay apart, a refused sign-in is told as such, and stored bytes hold no secret in clear.
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include "support/test_support.h"
#include "tavrixcore/api_base/s3_conn_conf.h"
#include "tavrixcore/api_k8s/k8s_token_manager.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/cloud_def/defined_connection_provider_factory.h"
#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/cloud_node/cloud_manager.h"
#include "tavrixcore/cloud_node/k8s_service_backend.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/sim/service_autostart.h"
#include "tavrixcore/sim/sim_env.h"
#include "tavrixcore/sim/sim_node_launcher.h"

using namespace tavrixcore;

namespace {

const QString SECRET_KEY = QStringLiteral("s3-secret-51c9e0");

std::shared_ptr<S3ConnConf> s3(const QString& bucket) {
  return std::make_shared<S3ConnConf>(S3ConnConf::Init{
      .aws_access_key_id = QStringLiteral("AKIAEXAMPLE1"), .aws_secret_access_key = SECRET_KEY, .s3_bucket = bucket});
}

bool gone(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return true;
  const QByteArray s = f.readAll();
  return s.mid(s.lastIndexOf(')') + 2, 1) == "Z";
}

QByteArray all_bytes_under(const QString& dir) {
  QByteArray out;
  QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile f(it.next());
    if (f.open(QIODevice::ReadOnly)) out += f.readAll();
  }
  return out;
}

int thread_count() {
  return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

}  // namespace

class TestK8sServiceBackend : public QObject {
  Q_OBJECT

  QString host_;
  int port_ = 0;
  std::shared_ptr<K8sRegion> ann_, bob_;

  std::shared_ptr<K8sConfig> sign_in(const QString& email) {
    K8sTokenManager tm(host_, email, QStringLiteral("pw-of-") + email);
    const K8sToken t = tm.login_with_credentials();
    return std::make_shared<K8sConfig>(host_, email, t.refresh_token, t.username);
  }

 private slots:
  void initTestCase() {
    tavrix_test::fast_simulation();
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    port_ = probe.serverPort();
    probe.close();
    host_ = QStringLiteral("http://127.0.0.1:%1").arg(port_);
    const OPResult started = ServiceAutostart::ensure_started(QUrl(host_));
    QVERIFY2(started.success, qPrintable(started.msg + started.details));
    api_manager_glbl().cloud_manager();  // installs the service regions' connection provider
    try {
      core_conf_glbl().k8s_config_list =
          QList<QVariantMap>{sign_in("ann@example.com")->to_map(), sign_in("bob@example.com")->to_map()};
    } catch (const OperationError& e) {
      QFAIL(qPrintable(e.op_result().msg));
    }
    const auto regions = CloudRegions::get_k8s_regions();
    QCOMPARE(regions.size(), 2);
    ann_ = regions.at(0);
    bob_ = regions.at(1);
  }

  void cleanupTestCase() {
    const QList<qint64> pids = SimNodeLauncher::started_pids();
    ServiceAutostart::stop_started();
    SimNodeLauncher::stop_all_under(SimEnv::root());
    for (qint64 pid : pids) QVERIFY(QTest::qWaitFor([&] { return gone(pid); }, 10000));
  }

  // A connection round trip through the service: the secret comes back but is not in any stored byte, and
  // another user neither sees nor changes it.
  void connections_round_trip_and_stay_private() {
    auto ann = DefinedConnectionProviderFactory::get_defined_conn_provider(ann_);
    auto bob = DefinedConnectionProviderFactory::get_defined_conn_provider(bob_);
    auto [uuid, cr] = ann->create(QStringLiteral("sales"), s3("sales"), QStringLiteral("team/eu"), true);
    QVERIFY2(cr.success, qPrintable(cr.msg));
    auto [got, gr] = ann->get_conn(uuid);
    QVERIFY2(gr.success, qPrintable(gr.msg));
    QCOMPARE(got->name, QStringLiteral("sales"));
    QCOMPARE(got->key, QStringLiteral("team/eu/sales"));
    QCOMPARE(std::dynamic_pointer_cast<S3ConnConf>(got->conn_conf)->aws_secret_access_key, SECRET_KEY);
    QVERIFY(!all_bytes_under(SimEnv::root()).contains(SECRET_KEY.toUtf8()));

    QVERIFY(ann->update(uuid, QStringLiteral("sales-2"), s3("sales2"), std::nullopt, false).success);
    const auto data = ann->get_conn_list(DefinedConnectionType::DATA_CONNECTION);
    QCOMPARE(data.size(), 1);
    QCOMPARE(data.first()->name, QStringLiteral("sales-2"));
    QVERIFY(!data.first()->can_write);

    QVERIFY(bob->get_conn_list(DefinedConnectionType::DATA_CONNECTION).isEmpty());
    QVERIFY(!bob->get_conn(uuid).second.success);
    QVERIFY(!bob->update(uuid, QStringLiteral("mine"), s3("x"), std::nullopt, true).success);
    QVERIFY(!bob->delete_conn(uuid).success);
    QCOMPARE(ann->get_conn_list(DefinedConnectionType::DATA_CONNECTION).size(), 1);

    // The built-in connections of the service.
    QCOMPARE(ann->get_conn_list(DefinedConnectionType::MODEL).size(), 1);
    const auto flows = ann->get_conn_list(DefinedConnectionType::WORKFLOW);
    QCOMPARE(flows.size(), 1);
    QVERIFY(flows.first()->is_workflow_connection() && !flows.first()->url.isEmpty());
    QCOMPARE(ann->get_conn_list(DefinedConnectionType::EXPERIMENT).size(), 1);

    // Refused before anything is sent.
    QCOMPARE(ann->create(QStringLiteral(" "), s3("b"), std::nullopt, true).second.error_code,
             OPResultErrorCode::INVALID_INPUT);
    QVERIFY(ann->delete_conn(uuid).success);
    QVERIFY(ann->get_conn_list(DefinedConnectionType::DATA_CONNECTION).isEmpty());
  }

  // Workers: the owner's operations; another user sees nothing of them and is refused.
  void workers_belong_to_their_user() {
    CloudManager& cm = api_manager_glbl().cloud_manager();
    LaunchNodeArgs a;
    a.region = ann_;
    a.instance_type_def.instance_type = QStringLiteral("small");
    a.instance_type_def.cloud = QStringLiteral("k8s");
    auto [node, lr] = api_manager_glbl().launch_node(a);
    QVERIFY2(lr.success && node, qPrintable(lr.msg + lr.details));
    QVERIFY(api_manager_glbl().wait_until_node_to_be_ready(ann_, nullptr, node->instance_id(), {}, {}, false));
    QVERIFY(node->ready());
    const QString token = node->get_jwt_access_token();
    QVERIFY(!token.isEmpty());
    QCOMPARE(node->get_cached_jwt_access_token(), token);

    // Without a token in hand the non-waiting read answers "" at once and fetches one in the background; a
    // service that never answers does not hold it up.
    static K8sServiceBackend fresh;
    QCOMPARE(fresh.cached_worker_token(ann_, node->instance_id()), QString());
    QTRY_COMPARE_WITH_TIMEOUT(fresh.cached_worker_token(ann_, node->instance_id()).isEmpty(), false, 10000);
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    auto mute = std::make_shared<K8sRegion>(std::make_shared<K8sConfig>(
        QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()), QStringLiteral("ann@example.com"),
        QStringLiteral("rt-unused"), QStringLiteral("ann")));
    QElapsedTimer t;
    t.start();
    QCOMPARE(fresh.cached_worker_token(mute, node->instance_id()), QString());
    QCOMPARE(fresh.cached_worker_token(mute, node->instance_id()), QString());
    QVERIFY2(t.elapsed() < 1000, qPrintable(QString::number(t.elapsed())));
    // The background renewal's connections are dropped, so that it ends before the test does.
    while (t.elapsed() < 3000) {
      if (!silent.waitForNewConnection(100)) continue;
      while (QTcpSocket* c = silent.nextPendingConnection()) {
        c->abort();
        delete c;
      }
    }
    silent.close();

    QVERIFY(cm.refresh_node_list(bob_).success);
    QVERIFY(cm.get_node_list(bob_).isEmpty());
    const OPResult foreign = api_manager_glbl().terminate_node(bob_, nullptr, node->instance_id(), "not mine");
    QVERIFY(!foreign.success);
    QVERIFY2(
        foreign.error_code == OPResultErrorCode::ACCESS_DENIED || foreign.error_code == OPResultErrorCode::NOT_FOUND,
        qPrintable(foreign.msg));
    QVERIFY_THROWS_EXCEPTION(OperationError, api_manager_glbl().stop_node(ann_, nullptr, node->instance_id()));

    // Logs and a reset over the worker's own channel, with its token.
    auto [log, unused, vr] = api_manager_glbl().view_logs(node, 0);
    Q_UNUSED(unused);
    QVERIFY2(vr.success, qPrintable(vr.msg + vr.details));
    QVERIFY(api_manager_glbl().restart_node_svc(node, QStringLiteral("test")).success);
    QVERIFY(api_manager_glbl().wait_until_node_to_be_ready(ann_, nullptr, node->instance_id(), {}, {}, false));
    api_manager_glbl().start_node(ann_, nullptr, node->instance_id(), false, true);

    QVERIFY(api_manager_glbl().terminate_node(ann_, nullptr, node->instance_id(), "done").success);
    QVERIFY(cm.refresh_node_list(ann_).success);
    QVERIFY(node->state() == NodeState::SHUTTING_DOWN || node->state() == NodeState::TERMINATED);
  }

  // A sign-in the service no longer accepts is told as such, so that the application asks for a new one.
  // A background renewal still waiting for the service ends with its back end: cancelled, never left running
  // on a destroyed object.
  void renewal_under_way_ends_with_the_back_end() {
    {
      K8sServiceBackend warm;  // what a first renewal starts once per process (logging, network)
      warm.cached_worker_token(ann_, QStringLiteral("i-none"));
      QTest::qWait(500);
    }
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    auto mute = std::make_shared<K8sRegion>(std::make_shared<K8sConfig>(
        QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()), QStringLiteral("ann@example.com"),
        QStringLiteral("rt-unused"), QStringLiteral("ann")));
    const int before = thread_count();
    auto backend = std::make_unique<K8sServiceBackend>();
    QCOMPARE(backend->cached_worker_token(mute, QStringLiteral("i-1")), QString());
    QVERIFY(silent.waitForNewConnection(10000));  // the renewal waits for an answer that never comes
    QElapsedTimer t;
    t.start();
    backend.reset();
    QVERIFY2(t.elapsed() < 3000, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(thread_count(), before);
  }

  void refused_sign_in_is_unauthorized_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("unknown refresh token") << "token";
    QTest::newRow("host listed as unauthorized") << "faults";
  }
  void refused_sign_in_is_unauthorized() {
    QFETCH(QString, how);
    std::shared_ptr<K8sRegion> region;
    const QString faults = SimEnv::root() + QStringLiteral("/faults.json");
    if (how == QLatin1String("token")) {
      // An account without a session in this process, so that only the refresh token speaks for it.
      auto config =
          std::make_shared<K8sConfig>(host_, QStringLiteral("carl@example.com"), QStringLiteral("no-such-token"));
      region = std::make_shared<K8sRegion>(config);
    } else {
      region = ann_;
      QFile f(faults);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(QJsonDocument(QJsonObject{{"unauthorized_hosts", QJsonArray{host_}}}).toJson());
    }
    const OPResult r = api_manager_glbl().cloud_manager().refresh_node_list(region);
    QFile::remove(faults);
    QVERIFY(!r.success);
    QCOMPARE(r.error_code, OPResultErrorCode::UNAUTHORIZED);
    QVERIFY(r.is_unauthorized);
    QVERIFY2(r.msg.contains(QStringLiteral("127.0.0.1:%1").arg(port_)), qPrintable(r.msg));
  }
};

QTEST_GUILESS_MAIN(TestK8sServiceBackend)
#include "tst_k8s_service_backend.moc"
