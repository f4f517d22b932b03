// A new user of a Kubernetes-hosted service, end to end against the simulated service (started by the first
// call): sign-in, stored sign-in, its refresh, the region, a worker with a worksheet, its pages and their worker
// token, a workflow deployed from it, terminate, and nothing left running or stored in clear.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QtTest>

#include "cloud/cloud_node_jobs.h"
#include "support/hosted_service_region.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/api_k8s/airflow_api_client.h"
#include "tavrixcore/api_k8s/k8s_console_client.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/api_manager/deploy_workflow_request.h"
#include "tavrixcore/api_manager/generate_code_request.h"
#include "tavrixcore/api_manager/generate_code_response.h"
#include "tavrixcore/api_manager/get_df_request.h"
#include "tavrixcore/api_manager/get_ws_state_request.h"
#include "tavrixcore/api_manager/get_ws_state_response.h"
#include "tavrixcore/api_manager/load_ws_request.h"
#include "tavrixcore/api_manager/load_ws_response.h"
#include "tavrixcore/api_manager/run_steps_request.h"
#include "tavrixcore/api_manager/upload_file_request.h"
#include "tavrixcore/api_manager/webs_client.h"
#include "tavrixcore/cloud_def/cloud_instances.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/cloud_def/defined_connection_provider_factory.h"
#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/cloud_node/cloud_manager.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_def/core_clock.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/sim/service_autostart.h"
#include "tavrixcore/sim/sim_clock.h"
#include "tavrixcore/sim/sim_env.h"
#include "tavrixcore/sim/sim_node_launcher.h"
#include "tavrixcore/steps/step.h"

using namespace tavrixcore;

namespace {

// The password holds a space and punctuation and is passed to the program under test as raw bytes
// on standard input. The final search of the home folder looks for the same bytes, so the value
// must be distinctive enough not to turn up by chance.
const QString PASSWORD = QStringLiteral("Pw-e2e-7781 secret!");
// Mixed case on purpose: the stored address is expected in lower case and the username as
// new.user, the lower-cased part before the @.
const QString EMAIL = QStringLiteral("New.User@Example.com");
// Compared whole with instance_template_id in the listed templates, so the simulated service must
// offer exactly this id or the worker test stops before launching.
const QString TEMPLATE = QStringLiteral("registry.sim.local/tavrix/tavrix:24.1.0");

struct Run {
  // Stays -1 when the process can't be started, so a failed start matches neither the 0 nor the 1
  // that the sign-in checks expect.
  int code = -1;
  QString out, err;
};

// Runs the simulation's executable to its end and collects its exit code and both output streams.
// The input goes to standard input, which keeps a password out of the argument list; an empty
// input gives the child end-of-file at once.
Run sim(const QStringList& args, const QByteArray& input) {
  QProcess p;
  p.start(SimEnv::sim_exe(), args);
  if (!p.waitForStarted()) return {};
  p.write(input);
  // Closing the channel sends end-of-file. A child that reads to the end of its input would
  // otherwise block until the 60 second wait runs out.
  p.closeWriteChannel();
  p.waitForFinished(60000);
  return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// True once a process has ended, including a zombie whose parent hasn't reaped it yet: that one
// keeps its /proc entry but no longer runs. A stat file that can't be opened counts as ended.
bool gone(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return true;
  const QByteArray s = f.readAll();
  // The state letter follows the command name, which is in parentheses and may itself hold spaces
  // or parentheses, so the search is for the last one. In "123 (a) b) Z 1" the last ')' plus 2
  // lands on Z.
  return s.mid(s.lastIndexOf(')') + 2, 1) == "Z";
}

// Every pid recorded in a node.json or service.json under the simulation's folder.
QList<qint64> recorded_pids() {
  QList<qint64> out;
  QDirIterator it(SimEnv::root(), {"node.json", "service.json"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile f(it.next());
    if (!f.open(QIODevice::ReadOnly)) continue;
    // A file without a pid, or one that doesn't parse, gives 0 and is dropped by the test below.
    // JSON numbers are read as doubles, which hold a pid exactly.
    const qint64 pid = qint64(QJsonDocument::fromJson(f.readAll()).object().value("pid").toDouble());
    if (pid > 0) out << pid;
  }
  return out;
}

// Files under the home that hold any of the secrets in clear.
QStringList files_holding(const QList<QByteArray>& secrets) {
  QStringList out;
  // Hidden is needed for dot-files, which the iterator leaves out by default.
  QDirIterator it(CorePaths::home(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) continue;
    const QByteArray bytes = f.readAll();
    // An empty secret is skipped because contains() is true for an empty pattern and would report
    // every file. A file holding two of the secrets is listed twice.
    for (const QByteArray& s : secrets)
      if (!s.isEmpty() && bytes.contains(s)) out << path;
  }
  return out;
}

// Builds one ascending sort on a single column in the dictionary form that RunStepsRequest takes.
QJsonObject sort_dict(const QString& col) {
  return Step(StepType::SORT,
              StepParams{{StepParam::COLUMN_LIST, QStringList{col}}, {StepParam::ASCENDING_LIST, QVariantList{true}}})
      .to_dict(SecretForm::CLEAR);
}

// HTTP status of a page request with a bearer token.
int page_status(const QUrl& url, const QString& bearer) {
  // A fresh manager for each call means no connection or cookie carries over, so the answer
  // depends only on the token given here.
  QNetworkAccessManager nam;
  QNetworkRequest req(url);
  if (!bearer.isEmpty()) req.setRawHeader("Authorization", "Bearer " + bearer.toUtf8());
  QNetworkReply* reply = nam.get(req);
  QSignalSpy done(reply, &QNetworkReply::finished);
  // The wait runs the event loop that delivers the reply. The check before it avoids waiting 10
  // seconds for a signal that has already been sent.
  if (!reply->isFinished()) done.wait(10000);
  // Without an HTTP answer, after a timeout or a refused connection, the attribute is empty and
  // gives 0. That is neither 200 nor at least 400, so a dead server can't pass for a page that
  // refuses a token.
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  reply->deleteLater();
  return status;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, and these depend on it: the
// sign-in stores the configuration, the refresh job turns it into a region, and the worker test
// launches on that region. Moving or running one alone breaks the chain. initTestCase and
// cleanupTestCase enclose them all.
class TestK8sServiceE2E : public QObject {
  Q_OBJECT

  QString host_;
  // Null until refresh_job_and_region has succeeded; the worker test checks it before use.
  std::shared_ptr<K8sRegion> region_;
  // Grows as the tests obtain tokens: the password, the refresh tokens, then the worker tokens. A
  // test that gets a new credential must add it here, or the search in cleanupTestCase won't look
  // for it.
  QList<QByteArray> secrets_;

 private slots:
  void initTestCase() {
    tavrix_test::fast_simulation();
    // The port is chosen before the service starts because the state folder, and so the settings
    // file written below, is located by port.
    const int port = tavrix_test::free_tcp_port();
    QVERIFY(port > 0);
    host_ = QStringLiteral("http://127.0.0.1:%1").arg(port);
    // The test moves the simulation's time on to see a worker token expire and be renewed.
    CoreClock::set_source(&SimClock::now_ms);
    const QString state = ServiceAutostart::state_dir(port);
    QVERIFY(QDir().mkpath(state));
    QFile conf(state + "/service.json");
    QVERIFY(conf.open(QIODevice::WriteOnly));
    // A worker token lasts 120 seconds, and the worker test later moves the clock on by 121. The
    // two numbers must be changed together.
    conf.write(QJsonDocument(QJsonObject{{"worker_token_ttl_s", 120}}).toJson());
    // Closing flushes the buffered settings to disk before the service is started.
    conf.close();
    // The service is this process's, so that it stops it at the end.
    const OPResult started = ServiceAutostart::ensure_started(QUrl(host_));
    QVERIFY2(started.success, qPrintable(started.msg + started.details));
    secrets_ << PASSWORD.toUtf8();
  }

  void cleanupTestCase() {
    CoreClock::set_source(nullptr);
    SimClock::reset();
    // The pids are read before anything is stopped, so the list doesn't depend on what stopping
    // does to these files.
    const QList<qint64> pids = recorded_pids();
    ServiceAutostart::stop_started();
    SimNodeLauncher::stop_all_under(SimEnv::root());
    // Each process gets up to 10 seconds to end. A failed check returns at once, so the search for
    // secrets runs only when all of them have ended and the files are in their final state.
    for (qint64 pid : pids)
      QVERIFY2(QTest::qWaitFor([&] { return gone(pid); }, 10000), qPrintable(QString::number(pid)));
    const QStringList leaks = files_holding(secrets_);
    QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join("\n")));
  }

  void sign_in_stores_the_token_protected() {
    const Run wrong = sim({"k8s-login", "--url", host_.mid(7), "--email", EMAIL}, "");
    QCOMPARE(wrong.code, 1);
    // A password given as an argument is refused even though it is the right one, and the error
    // text must not repeat it.
    const Run on_command_line = sim({"k8s-login", "--url", host_, "--email", EMAIL, "--password", PASSWORD}, "");
    QCOMPARE(on_command_line.code, 1);
    QVERIFY(!on_command_line.err.contains(PASSWORD));
    // "127.0.0.1:<port>" gets its scheme as the sign-in dialog gives it.
    const Run ok = sim({"k8s-login", "--url", host_.mid(7), "--email", EMAIL}, PASSWORD.toUtf8() + "\n");
    QVERIFY2(ok.code == 0, qPrintable(ok.err));
    QVERIFY(!ok.out.contains(PASSWORD));
    // Comes after the successful sign-in, so the checks below also show that a refused attempt
    // neither adds an entry nor removes the stored one.
    const Run refused = sim({"k8s-login", "--url", host_, "--email", EMAIL}, "not-the-password\n");
    QCOMPARE(refused.code, 1);

    // The child process wrote the configuration, so this process has to read it again from disk.
    core_conf_glbl().reload();
    const QList<QVariantMap> stored = core_conf_glbl().k8s_config_list.get();
    QCOMPARE(stored.size(), 1);
    const auto config = K8sConfig::from_map(stored.first());
    QCOMPARE(config->host_url(), host_);
    QCOMPARE(config->email(), EMAIL.toLower());
    QCOMPARE(config->username(), std::optional<QString>(QStringLiteral("new.user")));
    QCOMPARE(config->cluster_name(), QStringLiteral("sim-cluster"));
    QVERIFY(config->refresh_token().has_value());
    secrets_ << config->refresh_token()->toUtf8();
    // The file is read as raw bytes because the loaded configuration hands back the usable token
    // and so can't show how it is stored.
    QFile f(core_conf_glbl().conf_file_path());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QVERIFY(bytes.contains("enc:v1:"));
    QVERIFY(!bytes.contains(config->refresh_token()->toUtf8()));
    QVERIFY(!bytes.contains(PASSWORD.toUtf8()));
  }

  void refresh_job_and_region() {
    QObject owner;
    RefreshK8sConfigThread job(&owner, false, false);
    job.start();
    QVERIFY(job.wait(30000));
    QVERIFY2(job.success(), qPrintable(job.op_result.msg + job.op_result.details));
    QCOMPARE(job.k8s_config_list.size(), 1);
    const auto refreshed = job.k8s_config_list.first();
    QCOMPARE(refreshed->region_name(), QStringLiteral("local"));
    QVERIFY(refreshed->refresh_token().has_value());
    // The refresh may have given a different token from the sign-in's, so this one is searched for
    // as well.
    secrets_ << refreshed->refresh_token()->toUtf8();
    // What the Cloud Worker manager stores.
    core_conf_glbl().k8s_config_list = QList<QVariantMap>{refreshed->to_map()};
    // Follows the assignment above so that the regions are listed from the refreshed
    // configuration.
    CloudRegions::reset_region_list();
    const auto regions = CloudRegions::get_k8s_regions();
    QCOMPARE(regions.size(), 1);
    region_ = regions.first();
    QCOMPARE(region_->long_name, QStringLiteral("local"));
    QCOMPARE(region_->username(), QStringLiteral("new.user"));
  }

  void worker_worksheet_pages_and_workflow() {
    // Qt Test goes on to the next slot after a failed one, so without this check a failed refresh
    // would lead to a null region being used here.
    QVERIFY(region_);
    CloudManager& cm = api_manager_glbl().cloud_manager();
    auto [types, tr] = cm.list_instance_types(region_);
    QVERIFY2(tr.success, qPrintable(tr.msg));
    const auto small =
        std::find_if(types.begin(), types.end(), [](const auto& t) { return t.instance_type == "small"; });
    QVERIFY(small != types.end());
    auto [templates, tpr] = cm.list_current_instance_templates(region_);
    QVERIFY2(tpr.success, qPrintable(tpr.msg));
    const auto tmpl = std::find_if(templates.begin(), templates.end(),
                                   [](const auto& t) { return t.instance_template_id == TEMPLATE; });
    QVERIFY(tmpl != templates.end());

    // These arguments serve both launches: the second worker replaces only instance_config and
    // keeps the region and the instance type.
    LaunchNodeArgs a;
    a.region = region_;
    a.instance_type_def = *small;
    a.instance_config = std::make_shared<CloudInstanceConfig>(
        CloudInstanceConfig::Init{.name = "e2e-small", .instance_template = std::make_shared<InstanceTemplate>(*tmpl)});
    auto [node, lr] = api_manager_glbl().launch_node(a);
    QVERIFY2(lr.success && node, qPrintable(lr.msg + lr.details));
    QVERIFY(node->is_k8s());
    QVERIFY(!node->can_stop());
    QVERIFY(api_manager_glbl().wait_until_node_to_be_ready(region_, nullptr, node->instance_id(), {}, {}, false));
    QVERIFY(cm.refresh_node_list(region_).success);
    // Compares pointers, not ids: a refresh must update the existing node object. The ready check
    // below and the wait for TERMINATED at the end read the state through this same pointer.
    QCOMPARE(cm.find_node_by_instance_id(node->instance_id(), region_).get(), node.get());
    QVERIFY(node->ready());

    // A worksheet on it: a CSV uploaded, loaded, sorted there, its sample back.
    auto [client, worker_id, cr] = api_manager_glbl().create_worker(node);
    QVERIFY2(cr.success, qPrintable(cr.msg + cr.details));
    // The rows are out of name order so that the sort shows: zoe, amy, bob becomes amy, bob, zoe,
    // which puts amy in row 0 and zoe in row 2.
    const QByteArray csv = "name,age\nzoe,30\namy,25\nbob,41\n";
    QVERIFY(
        client->send(UploadFileRequest("/home/ubuntu/in/people.csv", 0, csv.size(), 1.7e9, true), 10000, csv, "bytes")
            ->op_result.success);
    // The cast gives null when the answer is of another type, so the pointer is tested before its
    // result is read.
    auto load = std::dynamic_pointer_cast<LoadWSResponse>(
        api_manager_glbl().get_response(LoadWSRequest(std::make_shared<NodeFileConnConf>("/home/ubuntu/in/people.csv"),
                                                      nullptr, SamplingSettings(), "ws-e2e", std::nullopt),
                                        client));
    QVERIFY(load && load->op_result.success);
    QCOMPARE(load->row_count, 3);
    QVERIFY(api_manager_glbl().get_op_result(RunStepsRequest({sort_dict("name")}, false), client).success);
    // A successful answer to RunStepsRequest isn't taken to mean the sort has finished. The state
    // is polled until the worksheet is idle and lists two steps, the load and the sort; reading
    // the sample earlier could show the unsorted rows.
    QVERIFY(QTest::qWaitFor(
        [&] {
          auto st = std::dynamic_pointer_cast<GetWSStateResponse>(
              api_manager_glbl().get_response(GetWSStateRequest(), client));
          return st && !st->busy && st->step_dict_list.size() == 2;
        },
        20000));
    auto [df, dr] = api_manager_glbl().get_df(client, GetDFRequest(QStringLiteral("TOP"), 3));
    QVERIFY2(dr.success, qPrintable(dr.msg));
    QCOMPARE(df->value_text(0, 0), QStringLiteral("amy"));
    QCOMPARE(df->value_text(2, 0), QStringLiteral("zoe"));

    // Its Jupyter page opens with the worker token; an expired one and another worker's are refused.
    auto [port, page_token, sr] = api_manager_glbl().start_node_service(node, QStringLiteral("jupyter_lab"));
    QVERIFY2(sr.success, qPrintable(sr.msg));
    const QUrl page(QStringLiteral("http://127.0.0.1:%1/lab/tree/in").arg(port));
    const QString first = node->get_jwt_access_token();
    QVERIFY(!first.isEmpty());
    secrets_ << first.toUtf8();
    QCOMPARE(page_status(page, first), 200);
    // Without a token the page must be refused, so the 200 above is owed to the token.
    QVERIFY(page_status(page, QString()) >= 400);
    a.instance_config = std::make_shared<CloudInstanceConfig>(
        CloudInstanceConfig::Init{.name = "e2e-other", .instance_template = std::make_shared<InstanceTemplate>(*tmpl)});
    auto [other, olr] = api_manager_glbl().launch_node(a);
    QVERIFY2(olr.success && other, qPrintable(olr.msg));
    // This token is current and comes from the same service, so its refusal below shows that a
    // page accepts its own worker's token only.
    const QString others = other->get_jwt_access_token();
    QVERIFY(!others.isEmpty());
    secrets_ << others.toUtf8();
    QVERIFY(page_status(page, others) >= 400);
    QVERIFY(api_manager_glbl().terminate_node(region_, nullptr, other->instance_id(), "e2e done").success);
    // One second beyond the 120 second lifetime, so the first token has expired however recently
    // it was issued.
    QVERIFY(SimClock::advance(121));
    QVERIFY(page_status(page, first) >= 400);
    // The same call that returned the first token now has to notice the expiry and fetch another.
    const QString renewed = node->get_jwt_access_token();
    QVERIFY(renewed != first);
    secrets_ << renewed.toUtf8();
    QCOMPARE(page_status(page, renewed), 200);
    // The worker process's connection survives the renewal: a new handshake takes the new token.
    client->close();
    QVERIFY(api_manager_glbl().get_op_result(GetWSStateRequest(), client).success);

    // AIRFLOW code exported there is deployed to the workflow service and listed.
    auto gen = std::dynamic_pointer_cast<GenerateCodeResponse>(api_manager_glbl().get_response(
        GenerateCodeRequest(TVXEng::PANDAS, {"PYTHON_LIB", "AIRFLOW"}, "People", "new.user", OrderedMap(),
                            "people_flow", std::nullopt, std::nullopt, std::nullopt, 1.7e9, QStringLiteral("@daily"),
                            false),
        client));
    QVERIFY(gen && gen->op_result.success);
    // A symbolic link in the folder stays behind, named in the result; the files still go.
    const QString flow_dir =
        ServiceAutostart::state_dir(QUrl(host_).port()) + "/nodes/" + node->instance_id() + "/home/exports/people_flow";
    QVERIFY(QFileInfo(flow_dir + "/people_flow_dag.py").isFile());
    QVERIFY(QFile::link(flow_dir + "/people_flow_dag.py", flow_dir + "/linked_dag.py"));
    const OPResult deployed = api_manager_glbl().get_op_result(
        DeployWorkflowRequest("wf-default", "new.user/people_flow", "/home/ubuntu/exports/people_flow"), client);
    QVERIFY2(deployed.success, qPrintable(deployed.msg + deployed.details));
    // Leaving the link out is a warning on a successful deployment, not a failure.
    QVERIFY(deployed.warning);
    // mid(1) passes over the first message. Comparing the whole remainder proves that the link was
    // the one thing skipped.
    QCOMPARE(deployed.msgs.mid(1), QStringList{"Skipped the symbolic link linked_dag.py"});
    // The signed-in user is new.user, so deploying the same files under someone/ must fail.
    const OPResult elsewhere = api_manager_glbl().get_op_result(
        DeployWorkflowRequest("wf-default", "someone/people_flow", "/home/ubuntu/exports/people_flow"), client);
    QVERIFY(!elsewhere.success);
    auto [dags, gr] = AirflowApiClient(region_).get_dags();
    QVERIFY2(gr.success, qPrintable(gr.msg));
    const auto dag =
        std::find_if(dags.begin(), dags.end(), [](const auto& d) { return d.dag_id == "people_flow_dag"; });
    QVERIFY(dag != dags.end());
    // People is the name given to GenerateCodeRequest, so the description shows that the listing
    // comes from the code exported above.
    QCOMPARE(dag->description, QStringLiteral("Airflow DAG running the exported steps of People."));
    QVERIFY(std::none_of(dags.begin(), dags.end(), [](const auto& d) { return d.dag_id == "linked_dag"; }));

    // The region's file connection follows the worker.
    const auto files = DefinedConnectionProviderFactory::get_defined_conn_provider(region_)->get_conn_list(
        DefinedConnectionType::WN_FILE);
    // Two workers were launched but e2e-other has been terminated, so one file connection is left.
    QCOMPARE(files.size(), 1);

    QVERIFY(api_manager_glbl().kill_worker(node, worker_id).success);
    QVERIFY(api_manager_glbl().terminate_node(region_, nullptr, node->instance_id(), "e2e done").success);
    // Termination may still be under way when the request returns, so the list is refreshed on
    // each pass until the node object shows the final state.
    QVERIFY(QTest::qWaitFor(
        [&] {
          cm.refresh_node_list(region_);
          return node->state() == NodeState::TERMINATED;
        },
        20000));
  }
};

// The guiless main supplies the event loop that the network calls and waits need without requiring
// a display.
QTEST_GUILESS_MAIN(TestK8sServiceE2E)
#include "tst_k8s_service_e2e.moc"
