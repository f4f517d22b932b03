// A Kubernetes service's worker after its sign-in is deleted and made again (Settings, then a new sign-in with the
// same address and e-mail): the worker still takes the application's requests, a model is deployed from it, a
// deploy whose upload fails leaves the registry as it was, and at quit no process of the home stays.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QtTest>

#include "model_upload/model_registry_jobs.h"
#include "model_upload/upload_model_files_thread.h"
#include "support/hosted_service_region.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/api_def/model_config.h"
#include "tavrixcore/api_k8s/k8s_console_client.h"
#include "tavrixcore/api_k8s/k8s_token_manager.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/api_manager/create_model_request.h"
#include "tavrixcore/api_manager/create_model_response.h"
#include "tavrixcore/api_manager/get_ws_state_request.h"
#include "tavrixcore/api_manager/load_ws_request.h"
#include "tavrixcore/api_manager/load_ws_response.h"
#include "tavrixcore/api_manager/upload_file_request.h"
#include "tavrixcore/api_manager/webs_client.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/cloud_node/cloud_manager.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/sim/service_autostart.h"
#include "tavrixcore/sim/sim_env.h"
#include "tavrixcore/sim/sim_node_launcher.h"

using namespace tavrixcore;

namespace {

const QString PASSWORD = QStringLiteral("Pw-replaced-5512");
const QString EMAIL = QStringLiteral("ann@example.com");
const QString TEMPLATE = QStringLiteral("registry.sim.local/tavrix/tavrix:24.1.0");

bool gone(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return true;
  const QByteArray s = f.readAll();
  return s.mid(s.lastIndexOf(')') + 2, 1) == "Z";
}

// The processes (other than this one) whose command line or environment names the folder.
QStringList processes_of(const QString& folder) {
  QStringList out;
  const QByteArray needle = QDir(folder).absolutePath().toUtf8();
  for (const QString& p : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    if (p.isEmpty() || !p[0].isDigit() || p.toLongLong() == QCoreApplication::applicationPid()) continue;
    if (gone(p.toLongLong())) continue;
    QByteArray seen;
    for (const char* part : {"cmdline", "environ"}) {
      QFile f(QStringLiteral("/proc/%1/%2").arg(p, QLatin1String(part)));
      if (f.open(QIODevice::ReadOnly)) seen += f.readAll();
    }
    if (seen.contains(needle)) {
      QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(p));
      out << p + QLatin1Char(' ') +
                 (cmd.open(QIODevice::ReadOnly) ? QString::fromUtf8(cmd.readAll().replace('\0', ' ')) : QString());
    }
  }
  return out;
}

}  // namespace

class TestK8sSignInReplaced : public QObject {
  Q_OBJECT

  QString host_;
  std::shared_ptr<CloudNode> node_;
  std::shared_ptr<WebsClient> client_;
  QString model_json_;   // the built model's definition on the worker
  OPResult signed_out_;  // a request of the worksheet's worker process while no sign-in is stored

  // Signs in as the sign-in dialog does and stores the sign-in; the region of the new sign-in.
  std::shared_ptr<K8sRegion> sign_in() {
    K8sTokenManager tm(host_, EMAIL, PASSWORD);
    const K8sToken t = tm.login_with_credentials();
    core_conf_glbl().k8s_config_list =
        QList<QVariantMap>{K8sConfig(host_, EMAIL, t.refresh_token, t.username).to_map()};
    const auto regions = CloudRegions::get_k8s_regions();
    return regions.isEmpty() ? nullptr : regions.first();
  }
  // Settings ▸ delete the sign-in ▸ Save, then a new sign-in; the node list refreshed as after a sign-in.
  // Between the two, the worksheet's worker process cannot reconnect, and says which credential it lacks.
  std::shared_ptr<K8sRegion> replace_sign_in() {
    core_conf_glbl().k8s_config_list = QList<QVariantMap>{};
    if (!CloudRegions::get_k8s_regions().isEmpty()) return nullptr;
    client_->close();
    signed_out_ = api_manager_glbl().get_op_result(GetWSStateRequest(), client_);
    auto region = sign_in();
    if (region && !api_manager_glbl().cloud_manager().refresh_node_list(region).success) return nullptr;
    return region;
  }
  template <class Job>
  static bool run(Job& job) {
    job.start();
    return job.wait(120000) && job.success();
  }
  // The deploy of the Deploy model (API) dialog: a new model and version, then the files from the worker.
  OPResult deploy(const std::shared_ptr<K8sRegion>& region, const QString& name, const QString& model_json) {
    QObject owner;
    CreateModelAndVersionThread create(&owner, QStringLiteral("ann"), region, QStringLiteral("sim-prod"), std::nullopt,
                                       name);
    if (!run(create)) return create.op_result;
    UploadModelFilesThread upload(
        &owner, region, *create.model_meta, *create.model_meta_version, model_json,
        api_manager_glbl().cloud_manager().find_node_by_instance_id(node_->instance_id(), region));
    upload.model_created = true;
    run(upload);
    return upload.op_result;
  }
  // The registry as the service lists it: each model's name and its versions' numbers and states.
  static QStringList registry(const std::shared_ptr<K8sRegion>& region) {
    QStringList out;
    for (const ModelMeta& m : K8sConsoleClient(region).get_models(QStringLiteral("ann")).first) {
      QString line = m.name + QLatin1Char(':');
      for (const ModelMetaVersion& v : m.model_versions)
        line += QStringLiteral(" v%1%2").arg(v.version).arg(v.published ? "" : " unpublished");
      out << line;
    }
    return out;
  }

 private slots:
  void initTestCase() {
    tavrix_test::fast_simulation();
    const int port = tavrix_test::free_tcp_port();
    host_ = QStringLiteral("http://127.0.0.1:%1").arg(port);
    QVERIFY(QDir().mkpath(ServiceAutostart::state_dir(port)));
    SimEnv::write_json_private(ServiceAutostart::state_dir(port) + "/service.json",
                               QJsonObject{{"auto_register_users", true}});
    const OPResult started = ServiceAutostart::ensure_started(QUrl(host_));
    QVERIFY2(started.success, qPrintable(started.msg + started.details));

    // A worker of the first sign-in with a worksheet and a built model.
    auto region = sign_in();
    QVERIFY(region);
    CloudManager& cm = api_manager_glbl().cloud_manager();
    auto [types, tr] = cm.list_instance_types(region);
    QVERIFY2(tr.success && !types.isEmpty(), qPrintable(tr.msg));
    auto [templates, tpr] = cm.list_current_instance_templates(region);
    QVERIFY2(tpr.success, qPrintable(tpr.msg));
    const auto tmpl = std::find_if(templates.begin(), templates.end(),
                                   [](const auto& t) { return t.instance_template_id == TEMPLATE; });
    QVERIFY(tmpl != templates.end());
    LaunchNodeArgs a;
    a.region = region;
    a.instance_type_def = types.first();
    a.instance_config = std::make_shared<CloudInstanceConfig>(
        CloudInstanceConfig::Init{.name = "codes", .instance_template = std::make_shared<InstanceTemplate>(*tmpl)});
    auto [node, lr] = api_manager_glbl().launch_node(a);
    QVERIFY2(lr.success && node, qPrintable(lr.msg + lr.details));
    QVERIFY(api_manager_glbl().wait_until_node_to_be_ready(region, nullptr, node->instance_id(), {}, {}, false));
    QVERIFY(cm.refresh_node_list(region).success);
    node_ = cm.find_node_by_instance_id(node->instance_id(), region);
    QVERIFY(node_);
    auto [client, worker_id, cr] = api_manager_glbl().create_worker(node_);
    QVERIFY2(cr.success, qPrintable(cr.msg + cr.details));
    client_ = client;
    QByteArray csv = "x,cat,label\n";
    for (int i = 0; i < 60; ++i)
      csv += QStringLiteral("%1,%2,%3\n").arg(i).arg(i % 3 ? "a" : "b").arg(i < 30 ? "low" : "high").toUtf8();
    QVERIFY(
        client_->send(UploadFileRequest("/home/ubuntu/in/codes.csv", 0, csv.size(), 1.7e9, true), 10000, csv, "bytes")
            ->op_result.success);
    auto load = std::dynamic_pointer_cast<LoadWSResponse>(
        api_manager_glbl().get_response(LoadWSRequest(std::make_shared<NodeFileConnConf>("/home/ubuntu/in/codes.csv"),
                                                      nullptr, SamplingSettings(), "ws-codes", std::nullopt),
                                        client_));
    QVERIFY(load && load->op_result.success);
    ModelConfigInit init;
    init.model_name = QStringLiteral("codes plan");
    init.problem_type = QStringLiteral("classification");
    init.target = QStringLiteral("label");
    init.limit_to_models = QStringLiteral("lr");
    init.user_name = QStringLiteral("ann");
    auto start = std::dynamic_pointer_cast<CreateModelResponse>(
        api_manager_glbl().get_response(CreateModelRequest(std::make_shared<ModelConfig>(init), false, 0), client_));
    QVERIFY2(start && start->op_result.success, start ? qPrintable(start->op_result.msg) : "no answer");
    ModelConfigPtr cur = start->model_config;
    QVERIFY(QTest::qWaitFor(
        [&] {
          auto r = std::dynamic_pointer_cast<CreateModelResponse>(
              api_manager_glbl().get_response(CreateModelRequest(cur, true, 0), client_));
          if (r && r->model_config) cur = r->model_config;
          return cur->state == QLatin1String("completed") || cur->state == QLatin1String("failed");
        },
        120000));
    QCOMPARE(cur->state, QStringLiteral("completed"));
    model_json_ = cur->model_dir + QStringLiteral("/model.json");
    // The first deploy, before the sign-in is replaced.
    const OPResult first = deploy(region, QStringLiteral("codes-first"), model_json_);
    QVERIFY2(first.success, qPrintable(first.msg + first.details));
  }

  // After the sign-in is replaced the worksheet's worker process reconnects and a deploy from the worker
  // succeeds.
  void deploy_after_the_sign_in_is_replaced() {
    auto region = replace_sign_in();
    QVERIFY(region);
    QCOMPARE(api_manager_glbl().cloud_manager().find_node_by_instance_id(node_->instance_id(), region).get(),
             node_.get());
    QVERIFY(!signed_out_.success);
    QVERIFY(signed_out_.is_unauthorized);
    QVERIFY2(signed_out_.msg.contains(QStringLiteral("worker token")), qPrintable(signed_out_.msg));
    QVERIFY(!node_->get_jwt_access_token().isEmpty());
    client_->close();
    const OPResult again = api_manager_glbl().get_op_result(GetWSStateRequest(), client_);
    QVERIFY2(again.success, qPrintable(again.msg + again.details));
    const OPResult deployed = deploy(region, QStringLiteral("codes-plan"), model_json_);
    QVERIFY2(deployed.success, qPrintable(deployed.msg + deployed.details));
    QVERIFY(registry(region).contains(QStringLiteral("codes-plan: v1")));
  }

  // An upload that fails (the model's files are not on the worker) registers nothing: the registry reads as
  // before, and a deploy of the same name afterwards succeeds.
  void a_failed_upload_leaves_the_registry_as_it_was() {
    const auto regions = CloudRegions::get_k8s_regions();
    QVERIFY(!regions.isEmpty());
    const auto region = regions.first();
    const QStringList before = registry(region);
    QVERIFY(!before.isEmpty());
    const OPResult failed =
        deploy(region, QStringLiteral("codes-retry"), QStringLiteral("/home/ubuntu/models/none/v1/model.json"));
    QVERIFY(!failed.success);
    QCOMPARE(registry(region), before);
    const OPResult retried = deploy(region, QStringLiteral("codes-retry"), model_json_);
    QVERIFY2(retried.success, qPrintable(retried.msg + retried.details));
    QVERIFY(registry(region).contains(QStringLiteral("codes-retry: v1")));
    // A name an earlier failed deploy left registered without a published version is deployed to.
    K8sConsoleClient console(region);
    const qint64 left = console.create_model(QStringLiteral("codes-left"), QStringLiteral("ann")).first;
    QVERIFY(left > 0);
    QVERIFY(console.create_model_meta_version(left, QStringLiteral("sim-prod")).second.success);
    const OPResult taken = deploy(region, QStringLiteral("codes-left"), model_json_);
    QVERIFY2(taken.success, qPrintable(taken.msg + taken.details));
    QVERIFY(registry(region).contains(QStringLiteral("codes-left: v1 unpublished v2")));
  }

  // The application's quit: the services and workers it started are stopped, and no process of the home stays.
  void nothing_of_the_home_stays_at_quit() {
    client_.reset();
    node_.reset();
    ServiceAutostart::stop_started();
    if (!core_conf_glbl().sim__keep_nodes_running.get()) SimNodeLauncher::stop_started();
    QStringList left;
    const bool none = QTest::qWaitFor([&] { return (left = processes_of(CorePaths::home())).isEmpty(); }, 15000);
    QVERIFY2(none, qPrintable(left.join('\n')));
  }

  void cleanupTestCase() { SimNodeLauncher::stop_all_under(SimEnv::root()); }
};

QTEST_MAIN(TestK8sSignInReplaced)
#include "tst_k8s_sign_in_replaced.moc"
