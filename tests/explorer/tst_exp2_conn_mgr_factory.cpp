// Which source page the explorer opens for a defined connection: the class built, what it is built with (the
// worker reaches only worker-bound pages), the order of the kind and configuration tests, the region check of
// service pages, and the refusals that build nothing.
#include <QLabel>
#include <QStackedWidget>
#include <QtTest>
#include <functional>

#include "cloud/cloud_app_manager_factory.h"
#include "explorer/exp2_conn_mgr_factory.h"
#include "explorer/exp2_local_file_conn_mgr.h"
#include "explorer/exp2_models_conn_mgr.h"
#include "explorer/exp2_relational_conn_mgr.h"
#include "explorer/exp2_s3_conn_mgr.h"
#include "explorer/exp2_unavailable_conn_widget.h"
#include "explorer/exp2_web_page_conn_mgr.h"
#include "explorer/exp2_wn_file_conn_mgr.h"
#include "foundation/msg_box.h"
#include "settle_jobs.h"
#include "support/box_recorder.h"
#include "tavrixcore/api_base/in_memory_conn_conf.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/api_base/relational_conn_conf.h"
#include "tavrixcore/api_base/s3_conn_conf.h"
#include "tavrixcore/cloud_def/aws_region.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/cloud_def/experiment_connection.h"
#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/cloud_def/local_file_connection.h"
#include "tavrixcore/cloud_def/models_connection.h"
#include "tavrixcore/cloud_def/node_file_connection.h"
#include "tavrixcore/cloud_def/workflows_connection.h"
#include "tavrixcore/core_def/errors.h"

using namespace tavrixcore;

namespace {

using ConnMaker = std::function<std::shared_ptr<DefinedConnection>()>;

const QString URL = QStringLiteral("https://k8s.example.org/services/flows");

std::shared_ptr<K8sRegion> k8s_region() {
  static auto region = std::make_shared<K8sRegion>(
      std::make_shared<K8sConfig>(QStringLiteral("https://k8s.example.org"), QStringLiteral("ana@example.org")));
  return region;
}

std::shared_ptr<AWSRegion> aws_region() {
  static auto region = std::make_shared<AWSRegion>("us-east-1", "US East");
  return region;
}

template <class Conn>
ConnMaker service(std::shared_ptr<CloudRegion> region) {
  return [region] {
    auto c = std::make_shared<Conn>();
    c->name = "svc";
    c->url = URL;
    c->region = region;
    return c;
  };
}

ConnMaker with_conf(std::function<std::shared_ptr<DefinedConnection>()> make, std::function<ConnConfPtr()> conf) {
  return [make, conf] {
    auto c = make();
    c->name = "data";
    c->region = aws_region();
    c->conn_conf = conf ? conf() : nullptr;
    return c;
  };
}

std::shared_ptr<DefinedConnection> plain() { return std::make_shared<DefinedConnection>(); }

ConnConfPtr s3() { return std::make_shared<S3ConnConf>(); }
ConnConfPtr postgres() { return std::make_shared<RelationalConnConf>(TVXConn::POSTGRESQL); }
ConnConfPtr local() { return std::make_shared<LocalFileConnConf>(); }
ConnConfPtr node_file() { return std::make_shared<NodeFileConnConf>(); }

}  // namespace

Q_DECLARE_METATYPE(ConnMaker)

class TestExp2ConnMgrFactory : public QObject {
  Q_OBJECT

 private slots:
  // No background job outlives the test.
  void cleanupTestCase() { tavrix_test::settle_jobs(); }
  // Pages reached through a chosen Cloud Worker bind their worker selector to the Cloud Worker manager.
  // The models page lists its region's prefixes at once; this region is not signed in, so that listing fails
  // in a box, answered here.
  void initTestCase() {
    if (!CloudAppManagerFactory::find_singleton()) CloudAppManagerFactory::create_singleton(&window);
  }
  void pages_data();
  void pages();
  void refusals_data();
  void refusals();
  void worker_files_need_a_worker();

 private:
  QWidget window;
  tavrix_test::BoxRecorder boxes;
};

void TestExp2ConnMgrFactory::pages_data() {
  QTest::addColumn<ConnMaker>("make");
  QTest::addColumn<QString>("page");  // the class built
  QTest::addColumn<bool>("gets_node");
  QTest::addColumn<Exp2Tree>("tree");

  QTest::newRow("models") << service<ModelsConnection>(k8s_region()) << "models" << false << Exp2Tree::MODEL;
  QTest::newRow("workflows") << service<WorkflowsConnection>(k8s_region()) << "web" << false << Exp2Tree::WORKFLOW;
  QTest::newRow("experiments") << service<ExperimentConnection>(k8s_region()) << "web" << false << Exp2Tree::EXPERIMENT;
  QTest::newRow("local files") << with_conf([] { return std::make_shared<LocalFileConnection>(); }, local) << "local"
                               << false << Exp2Tree::LOCAL_FILE;
  QTest::newRow("worker files") << with_conf([] { return std::make_shared<NodeFileConnection>(); }, node_file) << "wn"
                                << true << Exp2Tree::WN_FILE;
  QTest::newRow("s3") << with_conf(plain, s3) << "s3" << true << Exp2Tree::DATA_CONNECTION;
  // S3 is tested before relational, whatever the configuration's kind says.
  QTest::newRow("s3 whose kind says relational") << with_conf(plain, [] {
    auto c = std::make_shared<S3ConnConf>();
    c->conn_type = TVXConn::POSTGRESQL;
    return c;
  }) << "s3" << true << Exp2Tree::DATA_CONNECTION;
  QTest::newRow("relational") << with_conf(plain, postgres) << "relational" << true << Exp2Tree::DATA_CONNECTION;
  QTest::newRow("relational sqlite") << with_conf(plain, [] {
    return std::make_shared<RelationalConnConf>(TVXConn::SQLITE);
  }) << "relational" << true << Exp2Tree::DATA_CONNECTION;
}

// Every page is built with the connection, the task and the holder; the worker only where the page uses one; the
// panel sits in the holder and names the internal error.
void TestExp2ConnMgrFactory::pages() {
  QFETCH(ConnMaker, make);
  QFETCH(QString, page);
  QFETCH(bool, gets_node);
  QFETCH(Exp2Tree, tree);

  for (const bool with_node : {true, false}) {
    // The worker files page is refused without its worker (see refusals).
    if (page == "wn" && !with_node) continue;
    QStackedWidget holder;
    QWidget* const holder_widget = &holder;
    const auto conn = make();
    const auto node = with_node ? std::make_shared<CloudNode>() : nullptr;
    const Explore2Task task{.mode = Explore2Mode::SAVE, .ok_button_text = "Here"};
    const auto mgr = Exp2ConnMgrFactory::create(conn, &holder, task, node);
    QVERIFY(mgr);

    const QHash<QString, bool> is{
        {"models", dynamic_cast<Exp2ModelsConnMgr*>(mgr.get()) != nullptr},
        {"web", dynamic_cast<Exp2WebPageConnMgr*>(mgr.get()) != nullptr},
        {"local", dynamic_cast<Exp2LocalFileConnMgr*>(mgr.get()) != nullptr},
        {"wn", dynamic_cast<Exp2WnFileConnMgr*>(mgr.get()) != nullptr},
        {"s3", dynamic_cast<Exp2S3ConnMgr*>(mgr.get()) != nullptr},
        {"relational", dynamic_cast<Exp2RelationalConnMgr*>(mgr.get()) != nullptr},
    };
    for (auto it = is.begin(); it != is.end(); ++it) QCOMPARE(it.value(), it.key() == page);

    QCOMPARE(mgr->conn, conn);
    QCOMPARE(mgr->conn_holder_widget.data(), holder_widget);
    QCOMPARE(mgr->explore2_task.mode, Explore2Mode::SAVE);
    QCOMPARE(mgr->explore2_task.ok_button_text, QString("Here"));
    QCOMPARE(mgr->node, gets_node ? node : nullptr);
    QCOMPARE(mgr->webs_client_mgr != nullptr, gets_node && with_node);
    QCOMPARE(mgr->exp2_tree_type, tree);
    QVERIFY(mgr->events);

    QVERIFY(mgr->conn_widget);
    QCOMPARE(mgr->conn_widget->parentWidget(), holder_widget);
    // Only the pages reached through a chosen worker give their panel the connection.
    if (page == "s3" || page == "relational") QCOMPARE(mgr->conn_widget->conn, conn);
    auto* panel = qobject_cast<Exp2UnavailableConnWidget*>(mgr->conn_widget.data());
    // The source pages browse; the service pages, without the view the application installs, name the error.
    QCOMPARE(panel == nullptr,
             page == "local" || page == "wn" || page == "s3" || page == "relational" || page == "models");
    if (panel) {
      QCOMPARE(panel->conn, conn);
      QVERIFY(panel->message_label->text().startsWith("internal error: no page view for "));
    }
    mgr->delete_async();

    if (auto* web = dynamic_cast<Exp2WebPageConnMgr*>(mgr.get())) {
      // The connection's address, completed for its service kind.
      QCOMPARE(web->url, tree == Exp2Tree::WORKFLOW ? URL + "/home?search=" : URL + "/");
      QCOMPARE(web->k8s_region, k8s_region());
      QVERIFY(web->external_service_type ==
              (tree == Exp2Tree::WORKFLOW ? ExternalServiceType::AIRFLOW : ExternalServiceType::MLFLOW));
    }
  }
}

void TestExp2ConnMgrFactory::refusals_data() {
  QTest::addColumn<ConnMaker>("make");
  QTest::addColumn<QString>("error");  // the error's type name
  QTest::addColumn<QString>("message");

  QTest::newRow("neither S3 nor relational")
      << with_conf(plain, [] { return std::make_shared<InMemoryConnConf>(); }) << "NotImplementedError"
      << "Exp2ConnMgr for type: IN_MEMORY is not supported";
  QTest::newRow("no configuration") << with_conf(plain, {}) << "NotImplementedError"
                                    << "Exp2ConnMgr for connection class: DefinedConnection without a configuration "
                                       "is not supported (connection \"data\")";
  QTest::newRow("workflows outside a Kubernetes region")
      << service<WorkflowsConnection>(aws_region()) << "ValueError"
      << "The service connection \"svc\" needs a Kubernetes-hosted region, not: " + aws_region()->to_string();
  QTest::newRow("experiments without a region") << service<ExperimentConnection>(nullptr) << "ValueError"
                                                << "The service connection \"svc\" needs a Kubernetes-hosted "
                                                   "region, not: None";
  QTest::newRow("local files with another configuration")
      << with_conf([] { return std::make_shared<LocalFileConnection>(); }, s3) << "ValueError"
      << "Expected conn_conf type LocalFileConnConf but found : S3ConnConf";
  // Kind tests come before configuration tests: the worker files page refuses another configuration.
  QTest::newRow("worker files with an S3 configuration")
      << with_conf([] { return std::make_shared<NodeFileConnection>(); }, s3) << "ValueError"
      << "Expected conn_conf type NodeFileConnConf but found : S3ConnConf";
  QTest::newRow("local files without configuration")
      << with_conf([] { return std::make_shared<LocalFileConnection>(); }, {}) << "ValueError"
      << "Expected conn_conf type LocalFileConnConf but found : None";
}

// A refused connection reaches the caller as an error and leaves nothing in the holder.
void TestExp2ConnMgrFactory::refusals() {
  QFETCH(ConnMaker, make);
  QFETCH(QString, error);
  QFETCH(QString, message);
  QStackedWidget holder;
  try {
    Exp2ConnMgrFactory::create(make(), &holder, Explore2Task{}, std::make_shared<CloudNode>());
    QFAIL("the connection was not refused");
  } catch (const Error& e) {
    QCOMPARE(e.type_name(), error);
    QCOMPARE(e.message(), message);
  }
  QCOMPARE(holder.count(), 0);
  QVERIFY(holder.findChildren<QWidget*>().isEmpty());
}

void TestExp2ConnMgrFactory::worker_files_need_a_worker() {
  QStackedWidget holder;
  const auto conn = with_conf([] { return std::make_shared<NodeFileConnection>(); }, node_file)();
  try {
    Exp2ConnMgrFactory::create(conn, &holder, Explore2Task{}, nullptr);
    QFAIL("the connection was not refused");
  } catch (const Error& e) {
    QCOMPARE(e.message(), QString("WorkerNodeFile Connection requires node."));
  }
  QVERIFY(holder.findChildren<QWidget*>().isEmpty());
}

QTEST_MAIN(TestExp2ConnMgrFactory)
#include "tst_exp2_conn_mgr_factory.moc"
