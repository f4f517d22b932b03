#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QtTest>

#include "settings/k8s_login_thread.h"
#include "support/hosted_service_region.h"
#include "support/test_support.h"
#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/sim/service_autostart.h"
#include "tavrixcore/sim/sim_env.h"

using namespace tavrixcore;

namespace {

const QString PASSWORD = QStringLiteral("Secret123");
const QString NEW_PASSWORD = QStringLiteral("Secret456");

// Runs the job's work on the calling thread.
class DirectLogin : public K8sLoginThread {
 public:
  using K8sLoginThread::K8sLoginThread;
  void run_here() { _run(); }
};

}  // namespace

class TestK8sLoginThread : public QObject {
  Q_OBJECT

  QObject owner;
  int port = 0;

  QString host() const { return QStringLiteral("localhost:%1").arg(port); }

  std::unique_ptr<DirectLogin> run(const QString& task, const QString& email, std::optional<QString> password,
                                   std::optional<QString> old_password = std::nullopt,
                                   std::optional<QString> code = std::nullopt) {
    auto job = std::make_unique<DirectLogin>(&owner, task, host(), email, password, old_password, code);
    job->run_here();
    return job;
  }

  QString last_code(const QString& email) {
    QFile f(ServiceAutostart::state_dir(port) + QStringLiteral("/mailbox/") + email + QStringLiteral(".txt"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QString last = QString::fromUtf8(f.readAll()).trimmed().split(QLatin1Char('\n')).last();
    return QRegularExpression(QStringLiteral("code: (\\d+)")).match(last).captured(1);
  }

 private slots:
  void initTestCase() { tavrix_test::fast_simulation(); }
  void init() { port = tavrix_test::free_tcp_port(); }
  void cleanup() { ServiceAutostart::stop_started(); }

  void scheme_rule_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("localhost with port") << "localhost:47810"
                                         << "http://localhost:47810";
    QTest::newRow("localhost in capitals") << "LocalHost:1"
                                           << "http://LocalHost:1";
    QTest::newRow("loopback v4") << "127.0.0.1:8080"
                                 << "http://127.0.0.1:8080";
    QTest::newRow("other loopback v4") << "127.12.0.3/x"
                                       << "http://127.12.0.3/x";
    QTest::newRow("loopback v6") << "[::1]:47810"
                                 << "http://[::1]:47810";
    QTest::newRow("a name starting with local") << "localcorp.example.com"
                                                << "https://localcorp.example.com";
    QTest::newRow("a name starting with 127") << "127.0.0.1.example.com"
                                              << "https://127.0.0.1.example.com";
    QTest::newRow("not loopback") << "128.0.0.1"
                                  << "https://128.0.0.1";
    QTest::newRow("a name starting with http") << "httpbin.example"
                                               << "https://httpbin.example";
    QTest::newRow("scheme in capitals") << "HTTPS://x.example"
                                        << "HTTPS://x.example";
    QTest::newRow("http kept") << "http://a.example"
                               << "http://a.example";
    QTest::newRow("https kept") << "https://a.example"
                                << "https://a.example";
    QTest::newRow("empty") << ""
                           << "https://";
  }
  void scheme_rule() {
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QCOMPARE(K8sLoginThread::with_scheme(typed), expected);
    QCOMPARE(K8sLoginThread(&owner, K8sLoginThread::LOGIN, typed, QStringLiteral("a@b.c")).host_url, expected);
  }

  void construction() {
    K8sLoginThread job(&owner, K8sLoginThread::LOGIN, host(), QStringLiteral("  Ann.Lee@Example.COM "));
    QCOMPARE(job.email, QStringLiteral("ann.lee@example.com"));
    QVERIFY(!job.k8s_config);
    QVERIFY(job.op_result.is_unknown());
    try {
      K8sLoginThread bad(&owner, QStringLiteral("login"), host(), QStringLiteral("a@b.c"));
      QFAIL("a lower-case task was accepted");
    } catch (const Error& e) {
      QCOMPARE(e.message(), QStringLiteral("Unknown task"));
    }
  }

  void sign_in_and_password_change() {
    const QString email = QStringLiteral("ann@example.com");
    auto first = run(K8sLoginThread::LOGIN, QStringLiteral(" Ann@Example.com"), PASSWORD);
    QVERIFY2(first->success(), qPrintable(first->op_result.msg + first->op_result.details + first->op_result.exc_text));
    QCOMPARE(first->k8s_config->cluster_name(), QStringLiteral("sim-cluster"));
    QCOMPARE(first->k8s_config->region_name(), QStringLiteral("local"));
    QCOMPARE(first->k8s_config->email(), email);
    QCOMPARE(first->k8s_config->host_url(), QStringLiteral("http://") + host());
    QVERIFY(first->k8s_config->refresh_token().has_value());
    QVERIFY(!first->k8s_config->password().has_value());

    auto wrong = run(K8sLoginThread::LOGIN, email, QStringLiteral("Wrong123"));
    QVERIFY(!wrong->success());
    QCOMPARE(wrong->op_result.msg, K8sLoginThread::LOGIN_FAILED);
    QVERIFY(!wrong->op_result.msg.contains(QStringLiteral("Wrong123")));
    QVERIFY(!wrong->k8s_config);

    auto bad_old = run(K8sLoginThread::CHANGE_PWD, email, NEW_PASSWORD, QStringLiteral("Wrong123"));
    QCOMPARE(bad_old->op_result.msg, K8sLoginThread::CHANGE_FAILED);
    QVERIFY(!bad_old->k8s_config);

    auto changed = run(K8sLoginThread::CHANGE_PWD, email, NEW_PASSWORD, PASSWORD);
    QVERIFY2(changed->success(), qPrintable(changed->op_result.msg));
    QCOMPARE(changed->k8s_config->cluster_name(), QStringLiteral("sim-cluster"));
    QVERIFY(run(K8sLoginThread::LOGIN, email, NEW_PASSWORD)->success());
    QVERIFY(!run(K8sLoginThread::LOGIN, email, PASSWORD)->success());
  }

  void reset_with_a_mailed_code() {
    const QString email = QStringLiteral("bob@example.com");
    QVERIFY(run(K8sLoginThread::LOGIN, email, PASSWORD)->success());

    auto sent = run(K8sLoginThread::RESET_PWD_SEND_CODE, email, std::nullopt);
    QVERIFY2(sent->success(), qPrintable(sent->op_result.msg));
    QCOMPARE(sent->k8s_config->email(), email);
    QVERIFY(!sent->k8s_config->refresh_token().has_value());
    QVERIFY(sent->k8s_config->cluster_name().isEmpty());
    const QString code = last_code(email);
    QVERIFY(!code.isEmpty());

    auto refused = run(K8sLoginThread::RESET_PWD_CHANGE_WITH_CODE, email, NEW_PASSWORD, std::nullopt,
                       code == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000"));
    QVERIFY(!refused->success());
    QVERIFY(!refused->op_result.msg.isEmpty());

    auto reset = run(K8sLoginThread::RESET_PWD_CHANGE_WITH_CODE, email, NEW_PASSWORD, std::nullopt, code);
    QVERIFY2(reset->success(), qPrintable(reset->op_result.msg));
    QCOMPARE(reset->k8s_config->cluster_name(), QStringLiteral("sim-cluster"));
    QVERIFY(reset->k8s_config->refresh_token().has_value());
  }

  // The job on its own thread, as the sign-in dialog runs it.
  void runs_on_its_thread() {
    DirectLogin job(&owner, K8sLoginThread::LOGIN, host(), QStringLiteral("cy@example.com"), PASSWORD);
    job.start();
    QVERIFY(job.wait(30000));
    QVERIFY2(job.success(), qPrintable(job.op_result.msg));
  }
};

QTEST_MAIN(TestK8sLoginThread)
#include "tst_k8s_login_thread.moc"
