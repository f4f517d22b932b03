// The workflow and experiment service pages with a browser view made by the installed view maker, played by a
// double: the panel holds the view alone, the completed address loads once as the page is made (still hidden),
// showing the page loads nothing, a refresh loads the same address again; without a view maker the page says so.
#include <QLabel>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtTest>

#include "explorer/exp2_conn_mgr_factory.h"
#include "explorer/exp2_unavailable_conn_widget.h"
#include "explorer/exp2_web_page_conn_mgr.h"
#include "explorer/exp2_web_page_views.h"
#include "explorer/exp2_web_page_widget.h"
#include "support/test_support.h"
#include "tavrixcore/cloud_def/experiment_connection.h"
#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/cloud_def/workflows_connection.h"

using namespace tavrixcore;

namespace {

// Makes a label as the view and records what it was asked.
class FakeViews : public Exp2WebPageViews {
 public:
  FakeViews() { Exp2WebPageViews::install(this); }
  ~FakeViews() override { Exp2WebPageViews::install(nullptr); }

  Exp2WebPageView create_view(QWidget* parent, const std::shared_ptr<K8sRegion>& k8s_region,
                              const std::shared_ptr<CloudNode>& node,
                              std::optional<ExternalServiceType> external_service_type) override {
    made << Made{parent, k8s_region, node, external_service_type};
    auto* view = new QLabel(QStringLiteral("view"), parent);
    return {view, [this](const QString& url) { loads << url; }};
  }

  struct Made {
    QWidget* parent;
    std::shared_ptr<K8sRegion> k8s_region;
    std::shared_ptr<CloudNode> node;
    std::optional<ExternalServiceType> external_service_type;
  };
  QList<Made> made;
  QStringList loads;
};

const QString HOST = QStringLiteral("http://localhost:47810");

std::shared_ptr<K8sRegion> region_of(const QString& user) {
  return std::make_shared<K8sRegion>(std::make_shared<K8sConfig>(HOST, "ann@example.test", QString("r"), user));
}

template <class Conn>
std::shared_ptr<DefinedConnection> service(const std::shared_ptr<K8sRegion>& region, const QString& url) {
  auto conn = std::make_shared<Conn>();
  conn->name = "svc";
  conn->region = region;
  conn->url = url;
  return conn;
}

}  // namespace

class TestExp2ServicePages : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { tavrix_test::temp_dir(QStringLiteral("service_pages")); }
  void pages_data();
  void pages();
  void without_a_view_maker();
  void view_gone_loads_nothing();
};

void TestExp2ServicePages::pages_data() {
  QTest::addColumn<bool>("workflows");
  QTest::addColumn<QString>("url");
  QTest::addColumn<QString>("user");
  QTest::addColumn<QString>("address");
  QTest::newRow("workflows") << true << HOST + "/airflow/wf-default"
                             << "ann" << HOST + "/airflow/wf-default/home?search=ann";
  QTest::newRow("workflows, a user name to encode") << true << HOST + "/airflow/"
                                                    << "a&b c" << HOST + "/airflow/home?search=a%26b%20c";
  QTest::newRow("experiments") << false << HOST + "/mlflow/exp-default"
                               << "ann" << HOST + "/mlflow/exp-default/";
  QTest::newRow("experiments, trailing /") << false << HOST + "/mlflow/"
                                           << "ann" << HOST + "/mlflow/";
}

void TestExp2ServicePages::pages() {
  QFETCH(bool, workflows);
  QFETCH(QString, url);
  QFETCH(QString, user);
  QFETCH(QString, address);
  FakeViews views;
  QStackedWidget holder;
  const auto region = region_of(user);
  const auto conn = workflows ? service<WorkflowsConnection>(region, url) : service<ExperimentConnection>(region, url);
  const auto page = Exp2ConnMgrFactory::create(conn, &holder, Explore2Task{}, nullptr);
  auto* web = dynamic_cast<Exp2WebPageConnMgr*>(page.get());
  QVERIFY(web);
  QCOMPARE(web->url, address);

  // One view, made for the panel with the connection's region, no worker and the service kind.
  auto* panel = qobject_cast<Exp2WebPageWidget*>(page->conn_widget.data());
  QVERIFY(panel);
  QCOMPARE(panel->parentWidget(), &holder);
  QCOMPARE(views.made.size(), 1);
  QCOMPARE(views.made[0].parent, panel);
  QCOMPARE(views.made[0].k8s_region, region);
  QVERIFY(!views.made[0].node);
  QVERIFY(views.made[0].external_service_type ==
          (workflows ? ExternalServiceType::AIRFLOW : ExternalServiceType::MLFLOW));
  QVERIFY(panel->browser_view);
  QCOMPARE(panel->browser_view->parentWidget(), panel);
  QCOMPARE(panel->conn_vl->count(), 1);
  QCOMPARE(panel->conn_vl->itemAt(0)->widget(), panel->browser_view.data());
  QCOMPARE(panel->browser_view->contentsMargins(), QMargins(0, 0, 0, 0));
  QVERIFY(panel->conn_splitter->isHidden());
  QVERIFY(!panel->wn_widget && !panel->preview_widget && !panel->action_buttons_widget && !panel->navigation_widget &&
          !panel->sampling_settings_widget && !panel->selected_key_widget);

  // Loading starts with the page, still hidden; showing it loads nothing, each refresh the same address.
  QCOMPARE(views.loads, QStringList{address});
  QVERIFY(panel->isHidden());
  page->on_display();
  QCOMPARE(views.loads.size(), 1);
  page->refresh();
  page->refresh();
  QCOMPARE(views.loads, QStringList({address, address, address}));
  QVERIFY(page->can_open_in_browser());
  QVERIFY(!page->explore2_result);

  // Closing the page leaves the view to its panel.
  page->delete_();
  QVERIFY(panel->browser_view);
  QCOMPARE(views.loads.size(), 3);
}

// Without the view the application installs, the panel names the internal error and nothing is loaded.
void TestExp2ServicePages::without_a_view_maker() {
  QVERIFY(!Exp2WebPageViews::installed());
  QStackedWidget holder;
  const auto page =
      Exp2ConnMgrFactory::create(service<WorkflowsConnection>(region_of("ann"), HOST + "/airflow"), &holder, {}, {});
  auto* panel = qobject_cast<Exp2UnavailableConnWidget*>(page->conn_widget.data());
  QVERIFY(panel);
  QCOMPARE(panel->message_label->text(), QString("internal error: no page view for service pages was installed"));
  page->refresh();
  page->delete_();
}

// A view destroyed before its page (its panel's child removed) is not loaded into.
void TestExp2ServicePages::view_gone_loads_nothing() {
  FakeViews views;
  QStackedWidget holder;
  const auto page =
      Exp2ConnMgrFactory::create(service<ExperimentConnection>(region_of("ann"), HOST + "/mlflow"), &holder, {}, {});
  auto* panel = qobject_cast<Exp2WebPageWidget*>(page->conn_widget.data());
  QVERIFY(panel);
  delete panel->browser_view.data();
  QVERIFY(!panel->browser_view);
  page->refresh();
  QCOMPARE(views.loads.size(), 1);
  page->delete_();
}

QTEST_MAIN(TestExp2ServicePages)
#include "tst_exp2_service_pages.moc"
