// The simulated hosted service through its clients: sign-in and tokens, console pages, workers and their
// tokens, connections, model registry and hosting, workflows, experiments, GPT and the service's auto-start.
#include <signal.h>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <thread>

#include "support/hosted_service_region.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/conn_conf_factory.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_base/s3_conn_conf.h"
#include "tavrixcore/api_k8s/airflow_api_client.h"
#include "tavrixcore/api_k8s/experiment_run_client.h"
#include "tavrixcore/api_k8s/k8s_console_client.h"
#include "tavrixcore/api_k8s/model_host_client.h"
#include "tavrixcore/api_k8s/workflow_deploy_mgr.h"
#include "tavrixcore/api_manager/wire_connection.h"
#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_def/core_clock.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/python/model_files.h"
#include "tavrixcore/python/python_bridge.h"
#include "tavrixcore/sim/app_users.h"
#include "tavrixcore/sim/service_autostart.h"
#include "tavrixcore/sim/service_http.h"
#include "tavrixcore/sim/service_rules.h"
#include "tavrixcore/sim/sim_clock.h"
#include "tavrixcore/sim/sim_env.h"
#include "tavrixcore/sim/sim_node_launcher.h"
#include "tavrixcore/steps/step.h"
#include "tavrixcore/ws/worksheet.h"
#include "tavrixcore/wsm/worksheet_manager.h"

using namespace tavrixcore;

namespace {

const QString PASSWORD = QStringLiteral("Pa55word-for-tests");

}  // namespace

class TestHostedService : public QObject {
  Q_OBJECT

  int port_ = 0;
  QStringList secrets_;  // every password and token seen, for the final scan

  QString host() const { return QStringLiteral("http://localhost:%1").arg(port_); }

  // A new port; settings are written into service.json before the first call starts the service.
  void fresh_service(const QJsonObject& settings = {}) {
    port_ = tavrix_test::free_tcp_port();
    if (!settings.isEmpty())
      SimEnv::write_json_private(ServiceAutostart::state_dir(port_) + QStringLiteral("/service.json"), settings);
  }

  std::shared_ptr<K8sRegion> sign_in(const QString& email, const QString& password = PASSWORD) {
    K8sTokenManager tm(host(), email, password);
    const K8sToken t = tm.login_with_credentials();
    secrets_ << t.access_token << t.refresh_token;
    auto conf = std::make_shared<K8sConfig>(host(), email, t.refresh_token, t.username);
    return std::make_shared<K8sRegion>(conf);
  }

  ServiceAnswer raw(const QByteArray& method, const QString& path, const QByteArray& bearer = {},
                    const QJsonObject& body = {}) {
    ServiceRequest req;
    req.method = method;
    req.url = QUrl(host() + path);
    req.bearer = bearer;
    if (!body.isEmpty()) req.body = QJsonDocument(body).toJson();
    return ServiceHttp::send(req);
  }

  QByteArray access(const std::shared_ptr<K8sRegion>& region) {
    K8sConsoleClient c(region);
    c.get_cluster_definition();
    return c.k8s_token_manager().access_token().toUtf8();
  }

  QString service_dir() const { return ServiceAutostart::state_dir(port_); }

  // 40 rows: a number, a text category and a text class.
  QString small_csv() {
    QByteArray csv = "x,cat,label\n";
    for (int i = 0; i < 40; ++i)
      csv += QStringLiteral("%1,%2,%3\n").arg(i).arg(i % 3 ? "a" : "b").arg(i < 20 ? "low" : "high").toUtf8();
    return tavrix_test::write_file(tavrix_test::temp_dir(QStringLiteral("rows")), QStringLiteral("rows.csv"), csv);
  }

  // The trainer's model files of a logistic regression on small_csv() (model.json as a worker writes it).
  QString build_small_model() {
    const QString dir = tavrix_test::temp_dir(QStringLiteral("built"));
    ModelConfigInit init;
    init.model_name = QStringLiteral("churn");
    init.problem_type = QStringLiteral("classification");
    init.target = QStringLiteral("label");
    init.limit_to_models = QStringLiteral("lr");
    const ModelConfig mc(init);
    const QJsonObject conf = QJsonDocument::fromJson(mc.to_json().toUtf8()).object();
    auto wsm = WorksheetManager::create({}, SamplingSettings());
    if (!wsm->load(std::make_shared<LocalFileConnConf>(small_csv())).success) return {};
    const BridgeResult br = PythonBridge::run(QStringLiteral("model_build"),
                                              QJsonObject{{"config", conf}, {"out_dir", dir}}, {wsm->ws()->df()}, 0);
    const QJsonObject state = QJsonDocument::fromJson(br.result.value("value_text").toString().toUtf8()).object();
    QJsonObject mj = conf;
    mj.insert("model_pkl_sha256", state.value("model_pkl_sha256"));
    tavrix_test::write_file(dir, QStringLiteral("model.json"), QJsonDocument(mj).toJson());
    return QFile::exists(dir + QStringLiteral("/model.pkl")) ? dir : QString();
  }

  static Step predict_api_step(const QString& url, qint64 model_id, const QString& token) {
    return Step(StepType::PREDICT_API, StepParams{{StepParam::PREDICT_API_URL, url},
                                                  {StepParam::PREDICT_API_MODEL_ID, model_id},
                                                  {StepParam::PREDICT_API_TOKEN, token},
                                                  {StepParam::COLUMN_LIST, QStringList{"x", "cat"}},
                                                  {StepParam::PREDICT_API_BATCH_SIZE, 15},
                                                  {StepParam::NEW_COLUMN_NAME, "predicted label"}});
  }

 private slots:
  void initTestCase() {
    tavrix_test::fast_simulation();
    CoreClock::set_source(&SimClock::now_ms);
  }

  void cleanupTestCase() { CoreClock::set_source(nullptr); }

  void cleanup() {
    SimClock::reset();
    QFile::remove(SimEnv::root() + QStringLiteral("/faults.json"));
    core_conf_glbl().sim__service_autostart.reset();
    ServiceAutostart::stop_started();
    SimNodeLauncher::stop_all_under(SimEnv::root());
  }

  // The service another living application on this home uses outlives the quit of the application that started
  // it; once none does, the quit of an application that used it stops it.
  void a_shared_service_outlives_its_starters_quit() {
    fresh_service();
    QVERIFY(raw("GET", QStringLiteral("/api/health")).ok());
    const QString dir = ServiceAutostart::state_dir(port_);
    const qint64 pid =
        static_cast<qint64>(SimEnv::read_json(dir + QStringLiteral("/service.json")).value("pid").toDouble());
    // Alive: neither gone nor a zombie.
    const auto alive = [pid] { return AppUsers::start_ticks(pid) != 0; };
    QVERIFY(pid > 0 && alive());
    // Another application (a stand-in process) uses it too.
    QProcess other;
    other.start(QStringLiteral("sleep"), {QStringLiteral("300")});
    QVERIFY(other.waitForStarted(5000));
    AppUsers::add(dir + QStringLiteral("/app_users.json"), other.processId());

    ServiceAutostart::stop_started();
    QTest::qWait(300);
    QVERIFY2(alive(), "the service another application uses was stopped");
    QVERIFY(raw("GET", QStringLiteral("/api/health")).ok());

    // The other application has ended: this one's quit stops the service it used (it did not start this one).
    other.kill();
    QVERIFY(other.waitForFinished(5000));
    ServiceAutostart::stop_started();
    QVERIFY(QTest::qWaitFor([&] { return !alive(); }, 10000));
  }

  // ---- pure rules ----
  void next_rule_data() {
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("expected");
    const QString own = QStringLiteral("http://localhost:47810");
    QTest::newRow("own path") << "/mlflow/exp-default/"
                              << "/mlflow/exp-default/";
    QTest::newRow("own url") << own + "/airflow/x" << own + "/airflow/x";
    QTest::newRow("foreign host") << "http://evil.example/"
                                  << "/";
    QTest::newRow("scheme-relative") << "//evil.example"
                                     << "/";
    QTest::newRow("backslash") << "/\\evil.example"
                               << "/";
    QTest::newRow("user info") << "http://localhost:47810@evil.example/"
                               << "/";
    QTest::newRow("other port") << "http://localhost:47811/"
                                << "/";
    QTest::newRow("javascript") << "javascript:alert(1)"
                                << "/";
    QTest::newRow("empty") << ""
                           << "/";
  }
  void next_rule() {
    QFETCH(QString, next);
    QFETCH(QString, expected);
    QCOMPARE(ServiceRules::safe_next(next, QUrl(QStringLiteral("http://localhost:47810"))), expected);
  }

  void deploy_destination_data() {
    QTest::addColumn<QString>("destination");
    QTest::addColumn<bool>("ok");
    QTest::newRow("own key") << "ann/wf_1.v2" << true;
    QTest::newRow("parent") << "../x" << false;
    QTest::newRow("absolute") << "/abs" << false;
    QTest::newRow("empty segment") << "ann//key" << false;
    QTest::newRow("dot-dot key") << "ann/.." << false;
    QTest::newRow("dot key") << "ann/." << false;
    QTest::newRow("other user") << "bob/key" << false;
    QTest::newRow("backslash") << "ann\\key" << false;
    QTest::newRow("deeper") << "ann/key/sub" << false;
  }
  void deploy_destination() {
    QFETCH(QString, destination);
    QFETCH(bool, ok);
    QCOMPARE(WorkflowDeployMgr::check_destination(destination, QStringLiteral("ann")).isEmpty(), ok);
  }

  void user_names_and_docstrings() {
    QCOMPARE(ServiceRules::user_name_base(QStringLiteral("Ann.Lee+x@example.com")), QStringLiteral("ann.leex"));
    QCOMPARE(ServiceRules::user_name_base(QStringLiteral("..@example.com")), QStringLiteral("user"));
    QVERIFY(!ServiceRules::is_plain_email(QStringLiteral("../../etc@example.com")));
    QVERIFY(!ServiceRules::is_plain_email(QStringLiteral("a b@example.com")));
    QVERIFY(ServiceRules::is_plain_email(QStringLiteral("a.b-c@mail.example.com")));
    QCOMPARE(ServiceRules::docstring_first_line(QStringLiteral("# c\n\n\"\"\"\n  First line.\nmore\n\"\"\"\n")),
             QStringLiteral("First line."));
    QCOMPARE(ServiceRules::docstring_first_line(QStringLiteral("'''One'''\nx = 1")), QStringLiteral("One"));
    QCOMPARE(ServiceRules::docstring_first_line(QStringLiteral("x = 1\n\"\"\"late\"\"\"")), QString());
  }

  // ---- sign-in, refresh, expiry ----
  void sign_in_cases_data() {
    QTest::addColumn<bool>("auto_register");
    QTest::addColumn<QString>("second_password");
    QTest::addColumn<bool>("ok");
    QTest::newRow("new user, then right password") << true << PASSWORD << true;
    QTest::newRow("wrong password") << true << "wrong-password" << false;
    QTest::newRow("auto-registration off") << false << PASSWORD << false;
  }
  void sign_in_cases() {
    QFETCH(bool, auto_register);
    QFETCH(QString, second_password);
    QFETCH(bool, ok);
    fresh_service(QJsonObject{{"auto_register_users", auto_register}});
    const QString email = QStringLiteral("Ann.Lee@Example.com");
    if (auto_register) sign_in(email);
    try {
      auto region = sign_in(email, second_password);
      QVERIFY(ok);
      QCOMPARE(region->username(), QStringLiteral("ann.lee"));
      K8sConsoleClient c(region);
      auto [cluster, r] = c.get_cluster_definition();
      QVERIFY2(r.success, qPrintable(r.msg));
      QCOMPARE(cluster.name, QStringLiteral("sim-cluster"));
      QCOMPARE(cluster.region_name, QStringLiteral("local"));
    } catch (const OperationError& e) {
      QVERIFY2(!ok, qPrintable(e.op_result().msg));
      QCOMPARE(e.op_result().error_code, OPResultErrorCode::UNAUTHORIZED);
      QVERIFY(e.op_result().is_unauthorized);
      QVERIFY(!e.op_result().msg.contains(second_password));
    }
  }

  void user_names_are_unique() {
    fresh_service();
    QCOMPARE(sign_in(QStringLiteral("sam@a.example"))->username(), QStringLiteral("sam"));
    QCOMPARE(sign_in(QStringLiteral("sam@b.example"))->username(), QStringLiteral("sam2"));
    QCOMPARE(sign_in(QStringLiteral("shared@b.example"))->username(), QStringLiteral("shared2"));
    const ServiceAnswer bad = raw("POST", QStringLiteral("/api/auth/login"), {},
                                  QJsonObject{{"email", "../x@example.com"}, {"password", PASSWORD}});
    QCOMPARE(bad.status, 400);
    QVERIFY(!QFileInfo::exists(service_dir() + QStringLiteral("/x@example.com.txt")));
  }

  void expired_access_is_renewed_silently_and_refresh_keeps_old_token() {
    fresh_service(QJsonObject{{"access_ttl_s", 60}});
    auto region = sign_in(QStringLiteral("kim@example.com"));
    const QString first_refresh = *region->k8s_config()->refresh_token();
    K8sConsoleClient a(region);
    QVERIFY(a.get_cluster_definition().second.success);
    QVERIFY(SimClock::advance(61));
    auto [cluster, r] = a.get_cluster_definition();
    QVERIFY2(r.success, qPrintable(r.msg));
    QVERIFY(a.k8s_token_manager().refresh_token() != first_refresh);
    // Another client still holding the first refresh token is not locked out, nor are two refreshing at once.
    auto refresh_first = [&](OPResult* out) {
      K8sTokenManager tm(host(), QStringLiteral("kim@example.com"));
      tm.set_refresh_token(first_refresh);
      try {
        tm.refresh();
        *out = OPResult::ok();
      } catch (const OperationError& e) {
        *out = e.op_result();
      }
    };
    OPResult r1, r2;
    std::thread t1(refresh_first, &r1);
    std::thread t2(refresh_first, &r2);
    t1.join();
    t2.join();
    QVERIFY2(r1.success && r2.success, qPrintable(r1.msg + r2.msg));
  }

  void expired_refresh_and_refused_host_sign_out() {
    fresh_service(QJsonObject{{"access_ttl_s", 60}, {"refresh_ttl_s", 60}});
    auto region = sign_in(QStringLiteral("lee@example.com"));
    QVERIFY(SimClock::advance(61));
    K8sConsoleClient c(region);
    auto [nodes, r] = c.list_nodes();
    QVERIFY(!r.success);
    QCOMPARE(r.error_code, OPResultErrorCode::UNAUTHORIZED);
    QVERIFY(r.is_unauthorized);
    QCOMPARE(r.msg, QStringLiteral("Your sign-in to %1 has expired. Please sign in again.").arg(host()));

    SimClock::reset();
    fresh_service();
    auto fine = sign_in(QStringLiteral("lee@example.com"));
    QVERIFY(K8sConsoleClient(fine).list_nodes().second.success);
    SimEnv::write_json_private(SimEnv::root() + QStringLiteral("/faults.json"),
                               QJsonObject{{"unauthorized_hosts", QJsonArray{host()}}});
    const OPResult refused = K8sConsoleClient(fine).list_nodes().second;
    QVERIFY(refused.is_unauthorized);
    QCOMPARE(refused.msg, K8sTokenManager::expired_message(host()));
  }

  void password_change_and_reset() {
    fresh_service(QJsonObject{{"reset_code_ttl_s", 60}});
    const QString email = QStringLiteral("pat@example.com");
    auto region = sign_in(email);
    K8sConsoleClient c(region);
    const QString new_password = QStringLiteral("N3w-password-x");
    secrets_ << new_password;
    QCOMPARE(c.change_password(email, QStringLiteral("not-the-old-one"), new_password).error_code,
             OPResultErrorCode::UNAUTHORIZED);
    QVERIFY(c.change_password(email, PASSWORD, new_password).success);
    QVERIFY_THROWS_EXCEPTION(OperationError, sign_in(email, PASSWORD));
    sign_in(email, new_password);

    auto read_code = [&] {
      QFile f(service_dir() + QStringLiteral("/mailbox/pat@example.com.txt"));
      f.open(QIODevice::ReadOnly);
      const QString last = QString::fromUtf8(f.readAll()).trimmed().split(QLatin1Char('\n')).last();
      return QRegularExpression(QStringLiteral("code: (\\d+)")).match(last).captured(1);
    };
    const OPResult sent = c.reset_password(email, std::nullopt, std::nullopt);
    QVERIFY(sent.success);
    QVERIFY(sent.msg.contains(QStringLiteral("mailbox")));
    const QString code = read_code();
    QVERIFY(!code.isEmpty());
    secrets_ << code;
    const QString reset_password = QStringLiteral("Reset-pass-99");
    QVERIFY(c.reset_password(email, code, reset_password).success);
    QVERIFY(!c.reset_password(email, code, QStringLiteral("Another-pass-1")).success);  // used
    sign_in(email, reset_password);
    QVERIFY(c.reset_password(email, std::nullopt, std::nullopt).success);
    const QString late = read_code();
    QVERIFY(SimClock::advance(61));
    QCOMPARE(c.reset_password(email, late, QStringLiteral("Another-pass-1")).error_code,
             OPResultErrorCode::UNAUTHORIZED);
  }

  // ---- console pages ----
  void login_page_redirects_only_to_itself_data() {
    QTest::addColumn<QString>("next");
    QTest::addColumn<bool>("kept");
    QTest::newRow("own path") << "/mlflow/exp-default/" << true;
    QTest::newRow("own url") << "OWN/airflow/wf-default/home" << true;
    QTest::newRow("foreign") << "http://evil.example/" << false;
    QTest::newRow("scheme-relative") << "//evil.example" << false;
    QTest::newRow("backslash") << "/\\evil.example" << false;
    QTest::newRow("user info") << "http://localhost:47810@evil.example/" << false;
    QTest::newRow("other port") << "OTHERPORT/" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
  }
  void login_page_redirects_only_to_itself() {
    QFETCH(QString, next);
    QFETCH(bool, kept);
    fresh_service();
    next.replace(QStringLiteral("OWN"), host());
    next.replace(QStringLiteral("OTHERPORT"), QStringLiteral("http://localhost:%1").arg(port_ + 1));
    auto region = sign_in(QStringLiteral("nia@example.com"));
    const ServiceAnswer a =
        raw("GET", QStringLiteral("/login/tavrix_ai?next=") + QString::fromLatin1(QUrl::toPercentEncoding(next)),
            access(region));
    QCOMPARE(a.status, 302);
    QCOMPARE(QUrl::fromEncoded(a.header("Location")).toString(), kept ? next : QStringLiteral("/"));
    QVERIFY(a.header("Set-Cookie").contains("HttpOnly"));
    QVERIFY(a.header("Set-Cookie").contains("SameSite=Lax"));
  }

  // ---- bad input gets its failure and the service keeps running ----
  void bad_input_answers_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::newRow("malformed JSON") << QByteArray("POST") << "/api/models" << QByteArray("{\"name\": ") << 400;
    QTest::newRow("JSON array") << QByteArray("POST") << "/api/models" << QByteArray("[1]") << 400;
    QTest::newRow("oversized JSON") << QByteArray("POST") << "/api/models"
                                    << QByteArray("{\"name\": \"") + QByteArray(2 * 1024 * 1024, 'a') + "\"}" << 413;
    QTest::newRow("unknown node") << QByteArray("GET") << "/api/nodes/k8s-nothere" << QByteArray() << 404;
    QTest::newRow("node id with a path") << QByteArray("GET") << "/api/nodes/..%2F..%2Fusers.json" << QByteArray()
                                         << 404;
    QTest::newRow("unknown model") << QByteArray("GET") << "/api/models/999" << QByteArray() << 404;
    QTest::newRow("model name with a slash")
        << QByteArray("POST") << "/api/models" << QByteArray("{\"name\": \"a/b\", \"prefix_key\": \"shared\"}") << 400;
    QTest::newRow("console token on the hosting")
        << QByteArray("GET") << "/models/shared/none/@nope" << QByteArray() << 401;
    QTest::newRow("unknown area") << QByteArray("GET") << "/api/nothing" << QByteArray() << 404;
  }
  void bad_input_answers() {
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    fresh_service();
    auto ann = sign_in(QStringLiteral("ann@example.com"));
    ServiceRequest req;
    req.method = method;
    req.url = QUrl(host() + path);
    req.bearer = access(ann);
    req.body = body;
    const ServiceAnswer a = ServiceHttp::send(req);
    QCOMPARE(a.status, status);
    QVERIFY(a.json.value("error").toObject().contains("code"));
    QCOMPARE(raw("GET", QStringLiteral("/api/health")).status, 200);
  }

  // ---- workers and worker tokens ----
  void workers_tokens_and_ownership() {
    fresh_service(QJsonObject{{"worker_token_ttl_s", 60}});
    auto ann = sign_in(QStringLiteral("ann@example.com"));
    auto bob = sign_in(QStringLiteral("bob@example.com"));
    K8sConsoleClient c(ann);
    auto [types, tr] = c.list_instance_types();
    QVERIFY(tr.success);
    QVERIFY(std::any_of(types.begin(), types.end(), [](const auto& t) { return t.instance_type == "small"; }));
    auto [templates, tpr] = c.list_instance_templates();
    QVERIFY(tpr.success && !templates.isEmpty());
    K8sLaunchRequest req{QStringLiteral("w1"), QStringLiteral("small"), templates.first().instance_template_id};
    auto [node, lr] = c.launch_node(req);
    QVERIFY2(lr.success, qPrintable(lr.msg));
    QCOMPARE(node.state, NodeState::PENDING);
    auto [node2, lr2] = c.launch_node(req);
    QVERIFY(lr2.success);
    QVERIFY(QTest::qWaitFor(
        [&] {
          auto [nodes, r] = c.list_nodes();
          return r.success && nodes.size() == 2 &&
                 std::all_of(nodes.begin(), nodes.end(), [](auto& n) { return n.ready; });
        },
        20000));
    const K8sNodeRecord running = c.get_node(node.instance_id).first;
    QVERIFY(running.ws_port > 0);
    auto [token, tk] = c.get_node_token(node.instance_id);
    QVERIFY(tk.success);
    secrets_ << token.token;
    auto health = [&](const QByteArray& bearer) {
      ServiceRequest h;
      h.url = QUrl(QStringLiteral("http://127.0.0.1:%1/health").arg(running.ws_port));
      h.bearer = bearer;
      return ServiceHttp::send_once(h).status;
    };
    QCOMPARE(health(token.token.toUtf8()), 200);
    QCOMPARE(health(token.token.toUtf8() + "x"), 401);
    const QString other = c.get_node_token(node2.instance_id).first.token;
    QCOMPARE(health(other.toUtf8()), 401);  // another node's token

    // The control channel takes the worker token on its handshake; the page server takes it as a bearer.
    WireConnection control(QUrl(QStringLiteral("ws://127.0.0.1:%1/node").arg(running.ws_port)), token.token);
    QVERIFY2(control.open().success, "handshake with the worker token");
    auto [started, sr] =
        control.request(QStringLiteral("StartServiceRequest"), QJsonObject{{"svc_name", "jupyter_lab"}});
    QVERIFY2(sr.success, qPrintable(sr.msg));
    const int page_port = started.body.value("port").toInt();
    auto page = [&](const QByteArray& bearer) {
      ServiceRequest p;
      p.url = QUrl(QStringLiteral("http://127.0.0.1:%1/lab/tree/").arg(page_port));
      p.bearer = bearer;
      return ServiceHttp::send_once(p).status;
    };
    QCOMPARE(page(token.token.toUtf8()), 200);
    QCOMPARE(page(other.toUtf8()), 401);
    WireConnection refused(QUrl(QStringLiteral("ws://127.0.0.1:%1/node").arg(running.ws_port)), other);
    QVERIFY(!refused.open().success);

    // Another user neither sees nor touches the node.
    K8sConsoleClient b(bob);
    QVERIFY(b.list_nodes().first.isEmpty());
    QCOMPARE(b.terminate_node(node.instance_id).error_code, OPResultErrorCode::ACCESS_DENIED);
    QCOMPARE(b.get_node_token(node.instance_id).second.error_code, OPResultErrorCode::ACCESS_DENIED);
    QCOMPARE(b.get_node(QStringLiteral("k8s-unknown")).second.error_code, OPResultErrorCode::NOT_FOUND);

    auto [log, lg] = c.view_node_logs(node.instance_id);
    QVERIFY(lg.success && log.contains(QStringLiteral("Cloud Worker service")));
    QVERIFY(SimClock::advance(61));
    QCOMPARE(health(token.token.toUtf8()), 401);  // expired
    QCOMPARE(page(token.token.toUtf8()), 401);
    QVERIFY(c.terminate_node(node.instance_id).success);
    QCOMPARE(c.get_node(node.instance_id).first.state, NodeState::TERMINATED);
  }

  void nodes_stop_with_the_service_and_resume() {
    fresh_service();
    auto ann = sign_in(QStringLiteral("ann@example.com"));
    K8sConsoleClient c(ann);
    const QString image = c.list_instance_templates().first.first().instance_template_id;
    auto [node, lr] = c.launch_node(K8sLaunchRequest{QStringLiteral("w1"), QStringLiteral("small"), image});
    QVERIFY2(lr.success, qPrintable(lr.msg));
    const QString dir = service_dir() + QStringLiteral("/nodes/") + node.instance_id;
    QVERIFY(SimNodeLauncher::wait_until_ready(dir, 20000));
    // A run logged by the worker with its node's credential shows on the experiment page; without one the
    // client says so.
    ExperimentRunClient runs(dir + QStringLiteral("/home"));
    QVERIFY(runs.is_available());
    auto [run_id, rr] =
        runs.log_run(QStringLiteral("exp-default"), QJsonObject{{"experiment_name", "churn"},
                                                                {"run_name", "<b>run 1</b>"},
                                                                {"metrics", QJsonObject{{"auc", 0.91}}}});
    QVERIFY2(rr.success, qPrintable(rr.msg));
    QVERIFY(!run_id.isEmpty());
    QCOMPARE(ExperimentRunClient(tavrix_test::temp_dir(QStringLiteral("plain")))
                 .log_run(QStringLiteral("exp-default"), {})
                 .second.error_code,
             OPResultErrorCode::NOT_CONFIGURED);
    const ServiceAnswer page = raw("GET", QStringLiteral("/mlflow/exp-default/"), access(ann));
    QVERIFY(page.body.contains("&lt;b&gt;run 1&lt;/b&gt;"));
    QVERIFY(page.body.contains("auc = 0.91"));

    ServiceAutostart::stop_started();
    QVERIFY(QTest::qWaitFor([&] { return SimNodeLauncher::status(dir).state == NodeState::STOPPED; }, 10000));
    // The next call starts the service again, which resumes the worker.
    auto [nodes, r] = K8sConsoleClient(ann).list_nodes();
    QVERIFY2(r.success, qPrintable(r.msg));
    QVERIFY(QTest::qWaitFor([&] { return SimNodeLauncher::status(dir).ready; }, 20000));
  }

  void slow_upload_does_not_stall_other_requests() {
    fresh_service();
    auto ann = sign_in(QStringLiteral("ann@example.com"));
    QTcpSocket slow;
    slow.connectToHost(QHostAddress::LocalHost, quint16(port_));
    QVERIFY(slow.waitForConnected(3000));
    slow.write(
        "PUT /models/shared/x/v1/files/model.pkl HTTP/1.1\r\nHost: localhost\r\nContent-Length: 10000000\r\n\r\n");
    slow.write(QByteArray(1000, 'x'));
    QVERIFY(slow.waitForBytesWritten(3000));
    QElapsedTimer t;
    t.start();
    ServiceRequest h;
    h.url = QUrl(host() + QStringLiteral("/api/health"));
    h.timeout_ms = 5000;
    QCOMPARE(ServiceHttp::send_once(h).status, 200);
    QVERIFY(t.elapsed() < 3000);
  }

  // ---- defined connections ----
  void connections_keep_secrets_protected_and_private() {
    fresh_service();
    auto ann = sign_in(QStringLiteral("ann@example.com"));
    auto bob = sign_in(QStringLiteral("bob@example.com"));
    const QString secret = QStringLiteral("wJalrXUtnFEMI-secret-for-tests");
    secrets_ << secret;
    S3ConnConf conf(S3ConnConf::Init{.aws_access_key_id = QStringLiteral("AKIAABCDEFGHIJKLMNOP"),
                                     .aws_secret_access_key = secret,
                                     .s3_bucket = QStringLiteral("sales")});
    K8sConnectionRecord rec;
    rec.name = QStringLiteral("Sales");
    rec.tree_path = QStringLiteral("team");
    rec.conn_conf = conf.to_json_clear();
    K8sConsoleClient c(ann);
    auto [uuid, cr] = c.create_connection(rec);
    QVERIFY2(cr.success, qPrintable(cr.msg));
    QFile stored(service_dir() + QStringLiteral("/connections/ann.json"));
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QVERIFY(!stored.readAll().contains(secret.toUtf8()));
    auto [list, lr] = c.list_connections();
    QVERIFY(lr.success);
    QCOMPARE(list.first().name, QStringLiteral("Sales"));
    QCOMPARE(list.first().tree_path.value_or(QString()), QStringLiteral("team"));
    auto back = ConnConfFactory::from_json(list.first().conn_conf);
    QCOMPARE(std::dynamic_pointer_cast<S3ConnConf>(back)->aws_secret_access_key, secret);
    QStringList kinds;
    for (const auto& r : list) kinds << r.kind;
    QCOMPARE(kinds, (QStringList{"data", "model", "workflow", "experiment"}));
    K8sConsoleClient b(bob);
    QCOMPARE(b.list_connections().first.size(), 3);
    QCOMPARE(b.get_connection(uuid).second.error_code, OPResultErrorCode::NOT_FOUND);
    rec.uuid = uuid;
    rec.name = QStringLiteral("Sales EU");
    QVERIFY(c.update_connection(rec).success);
    QCOMPARE(c.get_connection(uuid).first.name, QStringLiteral("Sales EU"));
    QVERIFY(c.delete_connection(uuid).success);
    QCOMPARE(c.list_connections().first.size(), 3);
  }

  // ---- registry and hosting ----
  // Qt's HTTP server hands a request over only whole, so the service caps a model file's size and says so.
  void model_file_above_the_cap_is_refused() {
    fresh_service(QJsonObject{{"auto_register_users", true}, {"max_model_file_mb", 1}});
    K8sConsoleClient c(sign_in(QStringLiteral("ann@example.com")));
    auto [model_id, mr] = c.create_model(QStringLiteral("big"), QStringLiteral("ann"));
    QVERIFY2(mr.success, qPrintable(mr.msg));
    QVERIFY(c.create_model_meta_version(model_id, QStringLiteral("sim-prod")).second.success);
    const QString upload = c.get_model_token(model_id, true).first;
    secrets_ << upload;
    const QString dir = tavrix_test::temp_dir(QStringLiteral("big-model"));
    ModelConfig mc;
    mc.model_name = QStringLiteral("big");
    tavrix_test::write_file(dir, QStringLiteral("model.json"), mc.to_json().toUtf8());
    for (const qint64 size : {qint64(900 * 1024), qint64(1024 * 1024 + 1)}) {
      tavrix_test::write_file(dir, QStringLiteral("model.pkl"), QByteArray(size, 'p'));
      auto [url, r] =
          ModelHostClient().model_upload_files(host(), QStringLiteral("sim-prod"), upload, QStringLiteral("ann"),
                                               model_id, QStringLiteral("big"), QStringLiteral("1"), dir);
      const QString stored = service_dir() + QStringLiteral("/models/files/%1/v1/model.pkl").arg(model_id);
      if (size < 1024 * 1024) {
        QVERIFY2(r.success, qPrintable(r.msg));
        QCOMPARE(QFileInfo(stored).size(), size);
        continue;
      }
      QVERIFY(!r.success);
      QCOMPARE(r.error_code, OPResultErrorCode::INVALID_INPUT);
      QCOMPARE(r.msg, QStringLiteral("model.pkl is larger than the 1 MB the simulated model service accepts"));
      QCOMPARE(QFileInfo(stored).size(), qint64(900 * 1024));  // the earlier file stays
    }
  }

  void registry_hosting_rights_and_tokens() {
    fresh_service();
    auto ann = sign_in(QStringLiteral("ann@example.com"));
    auto bob = sign_in(QStringLiteral("bob@example.com"));
    K8sConsoleClient c(ann);
    auto [prefixes, pr] = c.get_model_prefixes(true);
    QVERIFY(pr.success);
    QCOMPARE(prefixes.size(), 2);
    QCOMPARE(prefixes[0].prefix, QStringLiteral("shared"));
    QCOMPARE(prefixes[1].prefix, QStringLiteral("ann"));
    QCOMPARE(c.create_model(QStringLiteral("m"), QStringLiteral("bob")).second.error_code,
             OPResultErrorCode::ACCESS_DENIED);
    auto [model_id, mr] = c.create_model(QStringLiteral("churn"), QStringLiteral("ann"));
    QVERIFY2(mr.success, qPrintable(mr.msg));
    auto [other_id, omr] = c.create_model(QStringLiteral("v2"), QStringLiteral("shared"));
    QVERIFY(omr.success);
    auto [v1, vr] = c.create_model_meta_version(model_id, QStringLiteral("sim-prod"));
    QVERIFY(vr.success);
    QCOMPARE(v1.version, 1);
    auto [upload, ur] = c.get_model_token(model_id, true);
    QVERIFY(ur.success);
    secrets_ << upload;

    const QString dir = tavrix_test::temp_dir(QStringLiteral("model"));
    ModelConfig mc;
    mc.model_name = QStringLiteral("churn");
    // A hosted model.json may carry the signature as an object; the codec reads it as its JSON text.
    QJsonObject meta = QJsonDocument::fromJson(mc.to_json().toUtf8()).object();
    meta.insert("model_signature_json", QJsonObject{{"inputs", "[{\"name\": \"age\", \"type\": \"int\"}]"}});
    tavrix_test::write_file(dir, QStringLiteral("model.json"), QJsonDocument(meta).toJson());
    tavrix_test::write_file(dir, QStringLiteral("model.pkl"), QByteArray(300000, 'p'));
    tavrix_test::write_file(dir, QStringLiteral("notes.txt"), "not a model file");
    tavrix_test::write_file(dir, QStringLiteral("id_rsa"), "private");
    auto [url, upr] =
        ModelHostClient().model_upload_files(host(), QStringLiteral("sim-prod"), upload, QStringLiteral("ann"),
                                             model_id, QStringLiteral("churn"), QStringLiteral("1"), dir);
    QVERIFY2(upr.success, qPrintable(upr.msg));
    QCOMPARE(*url, host() + QStringLiteral("/models/ann/churn/v1"));
    const QStringList arrived =
        QDir(service_dir() + QStringLiteral("/models/files/%1/v1").arg(model_id)).entryList(QDir::Files, QDir::Name);
    QCOMPARE(arrived, (QStringList{"model.json", "model.pkl"}));

    auto [read, rr] = c.get_model_token(model_id, false);
    secrets_ << read;
    ModelHostClient h;
    // Unpublished: only the concrete version answers.
    QVERIFY(h.get_model_config(host(), read, QStringLiteral("ann"), QStringLiteral("churn"), std::nullopt).first ==
            nullptr);
    QVERIFY(h.get_model_config(host(), read, QStringLiteral("ann"), QStringLiteral("churn"),
                               ModelVersionInfo::create_version(1))
                .first);
    QVERIFY(c.publish_model_meta_version(v1.id).success);
    for (const std::optional<ModelVersionInfo>& v :
         {std::optional<ModelVersionInfo>(), std::optional(ModelVersionInfo::create_production()),
          std::optional(ModelVersionInfo::create_latest()), std::optional(ModelVersionInfo::create_version(1))}) {
      auto [cfg, gr] = h.get_model_config(host(), read, QStringLiteral("ann"), QStringLiteral("churn"), v);
      QVERIFY2(gr.success, qPrintable(gr.msg));
      QCOMPARE(cfg->model_name, QStringLiteral("churn"));
      QCOMPARE(QJsonDocument::fromJson(cfg->model_signature_json.toUtf8()).object().value("inputs").toString(),
               QStringLiteral("[{\"name\": \"age\", \"type\": \"int\"}]"));
    }
    QCOMPARE(h.get_model_config(host(), read, QStringLiteral("ann"), QStringLiteral("churn"),
                                ModelVersionInfo::create_staging())
                 .second.error_code,
             OPResultErrorCode::NOT_FOUND);
    QCOMPARE(h.get_model_config(host(), QStringLiteral("wrong"), QStringLiteral("ann"), QStringLiteral("churn"),
                                std::nullopt)
                 .second.error_code,
             OPResultErrorCode::UNAUTHORIZED);
    const QString other_token = c.get_model_token(other_id, false).first;
    QCOMPARE(h.get_model_config(host(), other_token, QStringLiteral("ann"), QStringLiteral("churn"), std::nullopt)
                 .second.error_code,
             OPResultErrorCode::ACCESS_DENIED);
    // A read token cannot upload; bob cannot see ann's models.
    QVERIFY(!h.model_upload_files(host(), QStringLiteral("sim-prod"), read, QStringLiteral("ann"), model_id,
                                  QStringLiteral("churn"), QStringLiteral("1"), dir)
                 .second.success);
    QCOMPARE(K8sConsoleClient(bob).get_models(QStringLiteral("ann")).second.error_code,
             OPResultErrorCode::ACCESS_DENIED);
    QCOMPARE(K8sConsoleClient(bob).get_model_by_id(model_id).second.error_code, OPResultErrorCode::ACCESS_DENIED);
    auto [models, lm] = c.get_models(QStringLiteral("ann"));
    QVERIFY(lm.success);
    QCOMPARE(models.size(), 1);
    QVERIFY(models.first().production_version.has_value());
    QCOMPARE(models.first().production_version->version, 1);
    // The uploaded pickle does not match the model.json it came with.
    ServiceRequest predict;
    predict.method = "POST";
    predict.url = QUrl(host() + QStringLiteral("/models/ann/churn/predict"));
    predict.bearer = read.toUtf8();
    predict.body = R"({"records": [{"age": 3}]})";
    const OPResult pr2 = ServiceHttp::send(predict).to_op_result(QStringLiteral("Predicting"));
    QVERIFY(!pr2.success);
    QCOMPARE(pr2.msg, ModelFiles::MISMATCH);
  }

  // A model built by the trainer, uploaded and published, predicts through a PREDICT_API step of a local
  // worksheet; refusals leave the service answering.
  void predict_through_the_hosting() {
    fresh_service();
    auto ann = sign_in(QStringLiteral("ann@example.com"));
    K8sConsoleClient c(ann);
    const qint64 model_id = c.create_model(QStringLiteral("churn"), QStringLiteral("ann")).first;
    const qint64 other_id = c.create_model(QStringLiteral("other"), QStringLiteral("ann")).first;
    auto [v1, vr] = c.create_model_meta_version(model_id, QStringLiteral("sim-prod"));
    QVERIFY(vr.success);
    const QString dir = build_small_model();
    QVERIFY(!dir.isEmpty());
    const QString upload = c.get_model_token(model_id, true).first;
    auto [url, upr] =
        ModelHostClient().model_upload_files(host(), QStringLiteral("sim-prod"), upload, QStringLiteral("ann"),
                                             model_id, QStringLiteral("churn"), QStringLiteral("1"), dir);
    QVERIFY2(upr.success, qPrintable(upr.msg));
    QVERIFY(c.publish_model_meta_version(v1.id).success);
    const QString read = c.get_model_token(model_id, false).first;
    const QString other_read = c.get_model_token(other_id, false).first;

    core_conf_glbl().k8s_config_list = {
        K8sConfig(host(), QStringLiteral("ann@example.com"), ann->k8s_config()->refresh_token(), QStringLiteral("ann"))
            .to_map()};
    auto wsm = WorksheetManager::create({}, SamplingSettings());
    QVERIFY(wsm->load(std::make_shared<LocalFileConnConf>(small_csv())).success);
    const QList<OPResult> res = wsm->run_step_list({predict_api_step(*url, model_id, read)}, false);
    QVERIFY2(res.value(0).success, qPrintable(res.value(0).msg + res.value(0).details));
    auto df = wsm->ws()->df();
    const int pc = df->column_index(QStringLiteral("predicted label"));
    QVERIFY(pc >= 0);
    for (qint64 i = 0; i < df->row_count(); ++i)
      QVERIFY2(QStringList({"low", "high"}).contains(df->value_text(i, pc)), qPrintable(df->value_text(i, pc)));

    struct Case {
      const char* name;
      QString bearer;
      QByteArray body;
      OPResultErrorCode code;
      QString needle;
    };
    const QList<Case> cases{
        {"wrong token", QStringLiteral("not-a-token"), R"({"records": [{"x": 1}]})", OPResultErrorCode::UNAUTHORIZED,
         "not valid"},
        {"another model's token", other_read, R"({"records": [{"x": 1}]})", OPResultErrorCode::ACCESS_DENIED,
         "another model"},
        {"no records", read, R"({"rows": []})", OPResultErrorCode::INVALID_INPUT, "records"},
        {"a missing column", read, R"({"records": [{"x": 1}]})", OPResultErrorCode::INVALID_INPUT, "'cat'"},
        {"a record that is no object", read, R"({"records": [1]})", OPResultErrorCode::INVALID_INPUT, "object"},
    };
    for (const Case& k : cases) {
      ServiceRequest req;
      req.method = "POST";
      req.url = QUrl(*url + QStringLiteral("/predict"));
      req.bearer = k.bearer.toUtf8();
      req.body = k.body;
      const OPResult r = ServiceHttp::send(req).to_op_result(QStringLiteral("Predicting"));
      QVERIFY2(!r.success, k.name);
      QVERIFY2(r.error_code == k.code, qPrintable(QStringLiteral("%1: %2").arg(k.name, r.msg)));
      QVERIFY2(r.msg.contains(k.needle), qPrintable(QStringLiteral("%1: %2").arg(k.name, r.msg)));
    }
    // A refused token is renewed once from the signed-in service and the step keeps the new one; signed out,
    // the step asks for a sign-in.
    auto renewing = WorksheetManager::create({}, SamplingSettings());
    QVERIFY(renewing->load(std::make_shared<LocalFileConnConf>(small_csv())).success);
    const OPResult rr = renewing->run_step_list({predict_api_step(*url, model_id, "stale-token")}, false).value(0);
    QVERIFY2(rr.success, qPrintable(rr.msg));
    const QString kept = renewing->ws()->step_list().last().step_params.value(StepParam::PREDICT_API_TOKEN).toString();
    QVERIFY(!kept.isEmpty() && kept != QLatin1String("stale-token"));
    QVERIFY(!rr.msg.contains(kept));
    QVERIFY(renewing->run_step_list({predict_api_step(*url, model_id, kept)}, false).value(0).success);
    core_conf_glbl().k8s_config_list = {K8sConfig(host(), QStringLiteral("ann@example.com")).to_map()};
    auto signed_out = WorksheetManager::create({}, SamplingSettings());
    QVERIFY(signed_out->load(std::make_shared<LocalFileConnConf>(small_csv())).success);
    const OPResult so = signed_out->run_step_list({predict_api_step(*url, model_id, "stale-token")}, false).value(0);
    QVERIFY(!so.success);
    QVERIFY2(so.msg.contains(QStringLiteral("Sign in to %1 to predict with this model").arg(host())),
             qPrintable(so.msg));
    QCOMPARE(signed_out->ws()->df()->column_index(QStringLiteral("predicted label")), -1);

    // The service still answers, and the step refuses a host that is not signed in.
    QVERIFY(raw("GET", QStringLiteral("/api/health")).ok());
    const QList<OPResult> foreign = wsm->run_step_list(
        {predict_api_step(QStringLiteral("http://127.0.0.1:%1/models/ann/churn/v1").arg(port_), model_id, read)},
        false);
    QVERIFY(!foreign.value(0).success);
    QVERIFY2(foreign.value(0).msg.contains(QStringLiteral("is not a signed-in model service")),
             qPrintable(foreign.value(0).msg));
    core_conf_glbl().k8s_config_list = {};
  }

  // ---- workflows and experiments ----
  void workflow_deploy_and_dags() {
    fresh_service();
    auto ann = sign_in(QStringLiteral("ann@example.com"));
    K8sConsoleClient c(ann);
    auto [services, sr] = c.get_workflow_services();
    QVERIFY(sr.success);
    QCOMPARE(services.first().key, QStringLiteral("wf-default"));
    const QString dir = tavrix_test::temp_dir(QStringLiteral("flow"));
    tavrix_test::write_file(dir, QStringLiteral("sales_dag.py"), "\"\"\"<script>x</script>\nMore.\"\"\"\nimport os\n");
    const QString outside = tavrix_test::write_file(tavrix_test::temp_dir(QStringLiteral("outside")),
                                                    QStringLiteral("secret_dag.py"), "\"\"\"Outside\"\"\"\n");
    QVERIFY(QFile::link(outside, dir + QStringLiteral("/link_dag.py")));
    auto mgr = WorkflowDeployMgrFactory::create_with_console_client(c);
    QCOMPARE(mgr->deploy_flow(QStringLiteral("wf-default"), QStringLiteral("../x"), dir).error_code,
             OPResultErrorCode::INVALID_INPUT);
    QCOMPARE(mgr->deploy_flow(QStringLiteral("wf-default"), QStringLiteral("bob/x"), dir).error_code,
             OPResultErrorCode::INVALID_INPUT);
    const OPResult r = mgr->deploy_flow(QStringLiteral("wf-default"), QStringLiteral("ann/flow1"), dir);
    QVERIFY2(r.success, qPrintable(r.msg));
    QVERIFY(r.warning);
    QVERIFY(r.msgs_text().contains(QStringLiteral("link_dag.py")));
    // The service checks too.
    const QByteArray bearer = c.k8s_token_manager().access_token().toUtf8();
    for (const QString& bad : {QStringLiteral("../x"), QStringLiteral("ann/.."), QStringLiteral("/abs")}) {
      const ServiceAnswer a = raw("POST", QStringLiteral("/api/workflow_services/wf-default/deploy"), bearer,
                                  QJsonObject{{"destination", bad}, {"files", QJsonArray()}});
      QCOMPARE(a.status, 400);
    }
    const ServiceAnswer escape =
        raw("POST", QStringLiteral("/api/workflow_services/wf-default/deploy"), bearer,
            QJsonObject{{"destination", "ann/flow2"},
                        {"files", QJsonArray{QJsonObject{{"path", "../../x_dag.py"}, {"content_base64", "eA=="}}}}});
    QCOMPARE(escape.status, 400);
    auto [dags, dr] = AirflowApiClient(ann).get_dags();
    QVERIFY2(dr.success, qPrintable(dr.msg));
    QCOMPARE(dags.size(), 1);
    QCOMPARE(dags.first().dag_id, QStringLiteral("sales_dag"));
    QCOMPARE(dags.first().description, QStringLiteral("<script>x</script>"));
    const ServiceAnswer page = raw("GET", QStringLiteral("/airflow/wf-default/home?search=ann"), bearer);
    QCOMPARE(page.status, 200);
    QVERIFY(page.body.contains("&lt;script&gt;x&lt;/script&gt;"));
    QVERIFY(!page.body.contains("<script>"));
    QVERIFY(page.header("Content-Security-Policy").contains("default-src 'none'"));
    QVERIFY(!page.header("Content-Security-Policy").contains("script-src"));
  }

  void experiment_services_pages_and_runs() {
    fresh_service();
    auto ann = sign_in(QStringLiteral("ann@example.com"));
    K8sConsoleClient c(ann);
    auto [services, sr] = c.get_experiment_services();
    QVERIFY(sr.success);
    QCOMPARE(services.first().name, QStringLiteral("Experiment Service"));
    auto cookies = c.get_console_browser_session_cookies();
    QVERIFY(cookies && cookies->contains(QStringLiteral("tvx_session")));
    ServiceRequest req;
    req.url = QUrl(services.first().url);
    req.headers.append({"Cookie", "tvx_session=" + cookies->value(QStringLiteral("tvx_session")).toUtf8()});
    QCOMPARE(ServiceHttp::send(req).status, 200);
    req.headers.clear();
    QCOMPARE(ServiceHttp::send(req).status, 401);
    // Runs come only from the service's own workers.
    const ServiceAnswer refused = raw("POST", QStringLiteral("/api/experiment_services/exp-default/runs"),
                                      c.k8s_token_manager().access_token().toUtf8(), QJsonObject{{"run_name", "x"}});
    QCOMPARE(refused.status, 401);
  }

  // ---- GPT ----
  void gpt_answers_data() {
    QTest::addColumn<bool>("configured");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("expected");
    QTest::newRow("configured") << true << "python"
                                << "df = df.sort_values('a')";
    QTest::newRow("not configured") << false << "python"
                                    << "";
    QTest::newRow("other language") << true << "sql"
                                    << "";
  }
  void gpt_answers() {
    QFETCH(bool, configured);
    QFETCH(QString, language);
    QFETCH(QString, expected);
    fresh_service();
    auto ann = sign_in(QStringLiteral("ann@example.com"));
    if (configured)
      SimEnv::write_json_private(
          service_dir() + QStringLiteral("/gpt_answers.json"),
          QJsonObject{{"answers",
                       QJsonArray{QJsonObject{
                           {"pattern", "sort.*by"}, {"language", "python"}, {"answer", "df = df.sort_values('a')"}}}}});
    auto [code, r] = K8sConsoleClient(ann).gpt_get_code(QStringLiteral("Sort the rows BY a"), language, QString());
    if (expected.isEmpty() && configured) {
      // The service answers other questions: this one has no answer.
      QCOMPARE(r.error_code, OPResultErrorCode::NOT_FOUND);
      QCOMPARE(r.msg, QStringLiteral("No answer was found for the question \"Sort the rows BY a\""));
    } else if (expected.isEmpty()) {
      QCOMPARE(r.error_code, OPResultErrorCode::NOT_CONFIGURED);
      QCOMPARE(r.msg, QStringLiteral("GPT code generation is not configured on this service"));
    } else {
      QVERIFY(r.success);
      QCOMPARE(code, expected);
    }
  }

  // ---- auto-start ----
  void two_first_calls_start_one_service() {
    fresh_service();
    OPResult a, b;
    std::thread t1([&] {
      a = K8sConsoleClient(
              std::make_shared<K8sRegion>(std::make_shared<K8sConfig>(host(), "x@example.com", QString("bad"))))
              .list_nodes()
              .second;
    });
    std::thread t2([&] {
      b = K8sConsoleClient(
              std::make_shared<K8sRegion>(std::make_shared<K8sConfig>(host(), "y@example.com", QString("bad"))))
              .list_nodes()
              .second;
    });
    t1.join();
    t2.join();
    // Both reached the service (which refused the made-up sign-ins).
    QCOMPARE(a.error_code, OPResultErrorCode::UNAUTHORIZED);
    QCOMPARE(b.error_code, OPResultErrorCode::UNAUTHORIZED);
    const qint64 pid = SimEnv::read_json(service_dir() + QStringLiteral("/service.json")).value("pid").toInteger();
    QVERIFY(pid > 0);
    QCOMPARE(raw("GET", QStringLiteral("/api/health")).json.value("pid").toInteger(), pid);
  }

  void stale_record_is_replaced() {
    fresh_service(QJsonObject{{"pid", 999999}, {"port", 1}});
    sign_in(QStringLiteral("ann@example.com"));
    QVERIFY(SimEnv::read_json(service_dir() + QStringLiteral("/service.json")).value("pid").toInteger() != 999999);
  }

  void foreign_port_holder_is_named() {
    fresh_service();
    QTcpServer holder;
    QVERIFY(holder.listen(QHostAddress::LocalHost, quint16(port_)));
    connect(&holder, &QTcpServer::newConnection, this, [&] {
      while (QTcpSocket* s = holder.nextPendingConnection()) {
        s->close();
        s->deleteLater();
      }
    });
    OPResult r;
    std::atomic<bool> done{false};
    std::thread t([&] {
      try {
        K8sTokenManager(host(), QStringLiteral("ann@example.com"), PASSWORD).login_with_credentials();
      } catch (const OperationError& e) {
        r = e.op_result();
      }
      done = true;
    });
    QVERIFY(QTest::qWaitFor([&] { return done.load(); }, 30000));
    t.join();
    QCOMPARE(r.error_code, OPResultErrorCode::NOT_CONFIGURED);
    QCOMPARE(r.msg, QStringLiteral("Port %1 is used by another program").arg(port_));
  }

  // A service started by hand with the given simulation folder (a home of its own, or this one).
  static void start_service_by_hand(QProcess& p, const QString& sim_root, int port) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TAVRIX_SIM_ROOT"), sim_root);
    env.insert(QStringLiteral("TAVRIX_HOME"), QFileInfo(sim_root).path());
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(SimEnv::sim_exe(), {QStringLiteral("service"), QStringLiteral("--port"), QString::number(port)});
    QVERIFY(p.waitForStarted());
    ServiceRequest h;
    h.url = QUrl(QStringLiteral("http://127.0.0.1:%1/api/health").arg(port));
    h.timeout_ms = 1000;
    QVERIFY(QTest::qWaitFor([&] { return ServiceHttp::send_once(h).ok(); }, 10000));
  }

  void service_of_another_home_is_named_never_used() {
    fresh_service();
    const QString other_root = tavrix_test::temp_dir(QStringLiteral("other-home")) + QStringLiteral("/sim");
    QProcess other;
    start_service_by_hand(other, other_root, port_);
    auto stop = qScopeGuard([&] {
      other.kill();
      other.waitForFinished();
    });
    for (int attempt = 0; attempt < 2; ++attempt) {
      OPResult r;
      try {
        K8sTokenManager(host(), QStringLiteral("ann@example.com"), PASSWORD).login_with_credentials();
      } catch (const OperationError& e) {
        r = e.op_result();
      }
      QCOMPARE(r.error_code, OPResultErrorCode::NOT_CONFIGURED);
      QCOMPARE(r.msg,
               QStringLiteral("Port %1 is used by another Tavrix service; choose another port in Settings").arg(port_));
    }
    const QString other_users = ServiceAutostart::state_dir(port_).replace(SimEnv::root(), other_root) + "/users.json";
    QVERIFY(QFileInfo::exists(QFileInfo(other_users).path() + "/service.json"));
    for (const QJsonValue& u : SimEnv::read_json(other_users).value("users").toArray())
      QVERIFY(u.toObject().value("email").toString() != QLatin1String("ann@example.com"));
    other.kill();
    other.waitForFinished();

    // This home's own service, started by another process of this home, is used.
    QProcess ours;
    start_service_by_hand(ours, SimEnv::root(), port_);
    auto stop_ours = qScopeGuard([&] {
      ours.kill();
      ours.waitForFinished();
    });
    QVERIFY(sign_in(QStringLiteral("ann@example.com"))->k8s_config());
  }

  void auto_start_off_names_the_host() {
    fresh_service();
    core_conf_glbl().sim__service_autostart.set(false);
    try {
      K8sTokenManager(host(), QStringLiteral("ann@example.com"), PASSWORD).login_with_credentials();
      QFAIL("signed in without a service");
    } catch (const OperationError& e) {
      QVERIFY2(e.op_result().msg.contains(QStringLiteral("localhost:%1").arg(port_)), qPrintable(e.op_result().msg));
    }
  }

  // Last: nothing under the home holds a password, code or token in clear.
  void zz_no_secret_in_clear_under_home() {
    const QString home = QDir(SimEnv::root()).absoluteFilePath(QStringLiteral(".."));
    QStringList needles = secrets_;
    needles << PASSWORD;
    needles.removeAll(QString());
    QDirIterator it(home, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      // The mailbox is the simulated e-mail: it holds the reset codes by design.
      if (path.endsWith(QLatin1String("model.pkl")) || path.contains(QLatin1String("/mailbox/"))) continue;
      QFile f(path);
      if (!f.open(QIODevice::ReadOnly) || f.size() > 20 * 1024 * 1024) continue;
      const QByteArray bytes = f.readAll();
      for (const QString& n : needles) QVERIFY2(!bytes.contains(n.toUtf8()), qPrintable(path));
    }
  }
};

QTEST_GUILESS_MAIN(TestHostedService)
#include "tst_hosted_service.moc"
