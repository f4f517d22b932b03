// The DAG tree and the native workflows page: DAG lists turned into one "DAGs" folder, the tree's rows and
// bindings, clicks that are only logged, loads and refreshes (failures shown, previous rows kept), the page built
// directly with a fake listing, and with the simulated hosted service listing a deployed DAG.
#include <QtTest>
#include <QtWidgets>

#include "explorer/exp2_action_buttons_widget.h"
#include "explorer/exp2_selected_key_widget.h"
#include "explorer/exp2_worker_node_widget.h"
#include "explorer/exp2_workflows_conn_mgr.h"
#include "explorer/exp2_workflows_tree_nav_widget.h"
#include "explorer/workflows_tree_nav_widget_mgr.h"
#include "foundation/msg_box.h"
#include "models/tvx_tree_view.h"
#include "models/workflow_tree_model.h"
#include "settle_jobs.h"
#include "support/box_recorder.h"
#include "support/hosted_service_region.h"
#include "support/test_support.h"
#include "tavrixcore/api_k8s/airflow_dag.h"
#include "tavrixcore/api_k8s/k8s_console_client.h"
#include "tavrixcore/api_k8s/workflow_deploy_mgr.h"
#include "tavrixcore/cloud_def/aws_region.h"
#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/cloud_def/workflows_connection.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"

using namespace tavrixcore;

namespace {

// "key|name" per row, a folder's rows in braces.
QString shape(const QList<WorkflowTreeElement::Ptr>& list) {
  // Recurses through folders, and a folder gets its braces even when empty. With a folder keyed
  // "DAGs" that has an empty name, one DAG "a|1" gives "DAGs|{a|1}" and no DAGs give "DAGs|{}".
  QStringList out;
  for (const auto& e : list) {
    QString s = e->key + "|" + e->name;
    if (e->element_type == WorkflowTreeElementType::FOLDER) s += "{" + shape(e->sub_elements) + "}";
    out << s;
  }
  return out.join(",");
}

// Splits at the first bar and leaves later ones in the second field: "a|b|c" becomes "a" and
// "b|c", while "a|" gives an empty second field.
QList<AirflowDag> dags(const QStringList& rows) {
  QList<AirflowDag> out;
  for (const QString& r : rows) out << AirflowDag{r.section('|', 0, 0), r.section('|', 1)};
  return out;
}

// A load can fail in two ways, by a failed OPResult or by an exception, and the page has to report
// both. The values travel through the test table as int and are cast back before use.
enum class Answer { OK, FAIL, THROW };

// Takes the place of the real lister. A test keeps its own shared pointer to the object it hands
// over, so changing listing or answer between two calls decides what the next load gets.
class FakeDagLister : public WorkflowDagLister {
 public:
  std::pair<QList<AirflowDag>, OPResult> get_dags() override {
    // Counted before the throw, so failed and throwing requests count as well; loads_and_refreshes
    // expects 2 in every row of its table.
    ++asked;
    if (answer == Answer::THROW) throw InvalidInputError(QStringLiteral("service address is not valid"));
    // FAIL still hands out the listing next to the failed result. After "a|1" was loaded, a failed
    // refresh brings "b|2" along, so rows that stay at "a|1" prove that the list of a failed
    // result is ignored.
    return {listing, answer == Answer::OK ? OPResult::ok() : OPResult::fail("workflow service down")};
  }
  QList<AirflowDag> listing;
  Answer answer = Answer::OK;
  int asked = 0;
};

// The tests that use this region also pass a FakeDagLister, so their DAG list does not come from
// this address.
std::shared_ptr<K8sRegion> a_region() {
  return std::make_shared<K8sRegion>(
      std::make_shared<K8sConfig>("http://localhost:1", "ann@example.test", QString("r"), QString("ann")));
}

// Takes the base type CloudRegion so that page_needs_a_kubernetes_region can pass a region of
// another kind in an otherwise equal connection.
std::shared_ptr<WorkflowsConnection> workflows_conn(std::shared_ptr<CloudRegion> region) {
  auto conn = std::make_shared<WorkflowsConnection>();
  conn->region = std::move(region);
  conn->uuid = "wf-conn";
  conn->name = "Workflows";
  conn->url = "http://localhost:1/airflow/wf-default/";
  return conn;
}

// The rows under the "DAGs" folder of a bound tree, "key|name" each.
QStringList shown_rows(const Exp2WorkflowsTreeNavWidget& w) {
  QStringList out;
  const QAbstractItemModel* m = w.navigate_tree_view->model();
  // A tree without a model gives the same empty list as a folder without rows. A test that must
  // tell the two apart has to look at model() itself.
  if (!m) return out;
  const QModelIndex folder = m->index(0, 0);
  for (int r = 0; r < m->rowCount(folder); ++r)
    out << m->index(r, 0, folder).data().toString() + "|" + m->index(r, 1, folder).data().toString();
  return out;
}

// Counts occurrences of the text, so two on one line count as 2. A log that cannot be opened gives
// 0, which cannot pass for success in row_events_are_only_logged because the counts expected there
// are 2, 1 and 1.
int lines_with(const QString& path, const QString& text) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return 0;
  return QString::fromUtf8(f.readAll()).count(text);
}

}  // namespace

// Qt Test runs the private slots as tests, feeds a slot the rows of the slot with the same name
// plus "_data", and calls init and cleanup around every row. The recorder and the holder are
// shared by all of them.
class TestExp2WorkflowsPage : public QObject {
  Q_OBJECT

  tavrix_test::BoxRecorder boxes;
  // Passed to create for the pages. As a member it outlives the deferred deletes that cleanup
  // sends after a test.
  QWidget holder;

 private slots:
  void initTestCase() {
    tavrix_test::temp_dir(QStringLiteral("workflows_page"));
    tavrix_test::fast_simulation();
  }
  // Box counts must start at zero for every table row: "failed first load" leaves two texts
  // behind, and the row after it expects exactly one.
  void init() { boxes.clear(); }
  void cleanup() {
    // Jobs are settled before the deferred deletes go out. If they do not settle, QVERIFY fails
    // and returns here, and the deletes are not sent.
    QVERIFY(tavrix_test::settle_jobs());
    // Objects released with deleteLater would otherwise wait for an event loop; a null receiver
    // means those of all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // ---- conversion

  void conversion_data() {
    QTest::addColumn<QStringList>("dag_rows");
    QTest::addColumn<QString>("tree");
    QTest::newRow("empty list") << QStringList{} << "DAGs|{}";
    QTest::newRow("list order kept") << QStringList{"zeta|Last first", "alpha|Then this"}
                                     << "DAGs|{zeta|Last first,alpha|Then this}";
    QTest::newRow("duplicate ids give two rows")
        << QStringList{"daily|One", "daily|Two"} << "DAGs|{daily|One,daily|Two}";
    QTest::newRow("empty description") << QStringList{"daily_load_dag|"} << "DAGs|{daily_load_dag|}";
  }
  void conversion() {
    QFETCH(QStringList, dag_rows);
    const auto converted = AirflowDagTreeElementConverter::convert(dags(dag_rows));
    // The folder is there for an empty list too, so the first() calls below have an element.
    QCOMPARE(converted.size(), 1);
    QTEST(shape(converted), "tree");
    QCOMPARE(converted.first()->element_type, WorkflowTreeElementType::FOLDER);
    // Keys may repeat, so rows are told apart by uuid. The set starts with the folder's uuid and
    // swallows repeats: two DAGs with the key "daily" must still end at 1 + 2 = 3.
    QSet<QString> uuids{converted.first()->uuid};
    for (const auto& e : converted.first()->sub_elements) {
      QCOMPARE(e->element_type, WorkflowTreeElementType::DAG);
      QVERIFY(!e->disabled);
      uuids << e->uuid;
    }
    QCOMPARE(uuids.size(), dag_rows.size() + 1);
  }

  // ---- the tree

  void rows_and_headers() {
    Exp2WorkflowsTreeNavWidget w(nullptr);
    QVERIFY(!w.navigate_tree_view->model());  // no rows before the first load
    QCOMPARE(w.navigate_tree_view->objectName(), QString("navigate_tree_view"));
    QVERIFY(!w.navigate_tree_view->isHeaderHidden());
    QVERIFY(!w.navigate_tree_view->hasAutoScroll());
    w.bind_workflows_tree(AirflowDagTreeElementConverter::convert(dags({"daily_load_dag|", "b|Second"})));
    const QAbstractItemModel* m = w.navigate_tree_view->model();
    QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), QString("Key"));
    QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QString("Name"));
    const QModelIndex folder = m->index(0, 0);
    QCOMPARE(m->rowCount(), 1);
    QCOMPARE(folder.data().toString(), QString("DAGs"));
    QVERIFY(!folder.data(Qt::DecorationRole).isNull());
    // The folder's name is empty, and its icon belongs to the key column alone.
    QCOMPARE(m->index(0, 1).data().toString(), QString());
    QVERIFY(m->index(0, 1).data(Qt::DecorationRole).isNull());
    QCOMPARE(shown_rows(w), (QStringList{"daily_load_dag|", "b|Second"}));
    QVERIFY(!m->index(0, 0, folder).data(Qt::DecorationRole).isNull());
    QVERIFY(!w.navigate_tree_view->isExpanded(folder));
    // An empty list: the folder alone, without an expander.
    w.bind_workflows_tree(AirflowDagTreeElementConverter::convert({}));
    QCOMPARE(w.navigate_tree_view->model()->rowCount(), 1);
    QVERIFY(!w.navigate_tree_view->model()->hasChildren(w.navigate_tree_view->model()->index(0, 0)));
  }

  void binding_replaces_the_model_unless_given_a_parent() {
    Exp2WorkflowsTreeNavWidget w(nullptr);
    w.bind_workflows_tree(AirflowDagTreeElementConverter::convert(dags({"a|"})));
    // A QPointer turns null when its object is destroyed, which lets the test see the old model go
    // without touching freed memory.
    QPointer<QAbstractItemModel> first = w.navigate_tree_view->model();
    // Expanded first, so that the collapsed state checked after the second bind can come from the
    // new model.
    w.navigate_tree_view->expand(first->index(0, 0));
    // Same list again: a new model, the folder collapsed again, the old model released.
    w.bind_workflows_tree(AirflowDagTreeElementConverter::convert(dags({"a|"})));
    QVERIFY(w.navigate_tree_view->model() != first.data());
    QVERIFY(!w.navigate_tree_view->isExpanded(w.navigate_tree_view->model()->index(0, 0)));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(first.isNull());
    // With a parent uuid the model stays and the elements are not shown.
    QAbstractItemModel* second = w.navigate_tree_view->model();
    // The uuid of a folder that is really in the tree, so the elements are not left out merely
    // because their parent is unknown.
    const QString folder_uuid = w.model()->root_elements.first()->uuid;
    w.bind_workflows_tree(AirflowDagTreeElementConverter::convert(dags({"x|", "y|"})), folder_uuid);
    QCOMPARE(w.navigate_tree_view->model(), second);
    QCOMPARE(shown_rows(w), QStringList{"a|"});
  }

  // Clicks, double-clicks and expands only write their warning; collapsing writes nothing.
  void row_events_are_only_logged() {
    const QString log_path = tavrix_test::temp_dir("workflows_page_log") + "/tree.log";
    // Declared before the widget, which keeps a plain pointer to this logger: locals are destroyed
    // in reverse order, so the logger outlives the widget.
    LogManager log(log_path);
    Exp2WorkflowsTreeNavWidget w(nullptr);
    w.logger = &log.get_logger();
    w.bind_workflows_tree(AirflowDagTreeElementConverter::convert(dags({"a|First"})));
    const QModelIndex folder = w.navigate_tree_view->model()->index(0, 0);
    const QModelIndex dag = w.navigate_tree_view->model()->index(0, 0, folder);
    QAbstractItemModel* model = w.navigate_tree_view->model();
    // Signals are emitted directly, so the tree need not be on screen. A real double-click would
    // also send clicked; here doubleClicked comes alone, which keeps the click count at 2, one for
    // the folder and one for the DAG.
    emit w.navigate_tree_view->clicked(folder);
    emit w.navigate_tree_view->clicked(dag);
    emit w.navigate_tree_view->doubleClicked(dag);
    w.navigate_tree_view->expand(folder);
    w.navigate_tree_view->collapse(folder);
    QCOMPARE(lines_with(log_path, Exp2WorkflowsTreeNavWidget::CLICK_LOG), 2);
    QCOMPARE(lines_with(log_path, Exp2WorkflowsTreeNavWidget::DOUBLE_CLICK_LOG), 1);
    QCOMPARE(lines_with(log_path, Exp2WorkflowsTreeNavWidget::EXPAND_LOG), 1);
    QCOMPARE(w.navigate_tree_view->model(), model);
    QCOMPARE(shown_rows(w), QStringList{"a|First"});
  }

  // ---- loading

  void loads_and_refreshes_data() {
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<QStringList>("rows");  // after the refresh; "-" no model at all
    QTest::addColumn<QStringList>("shown");
    // The last column holds one expected text per failed load, in order. Here the first load shows
    // "a|1" and the refresh replaces it, leaving "b|2" and no boxes.
    QTest::newRow("both succeed") << int(Answer::OK) << int(Answer::OK) << QStringList{"b|2"} << QStringList{};
    QTest::newRow("failed first load") << int(Answer::FAIL) << int(Answer::FAIL) << QStringList{"-"}
                                       << QStringList{"workflow service down", "workflow service down"};
    QTest::newRow("failed refresh keeps the rows")
        << int(Answer::OK) << int(Answer::FAIL) << QStringList{"a|1"} << QStringList{"workflow service down"};
    QTest::newRow("a thrown error is shown")
        << int(Answer::OK) << int(Answer::THROW) << QStringList{"a|1"} << QStringList{"service address is not valid"};
  }
  void loads_and_refreshes() {
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, shown);
    Exp2WorkflowsTreeNavWidget w(nullptr);
    auto lister = std::make_shared<FakeDagLister>();
    WorkflowsTreeNavWidgetMgr mgr(&w, a_region(), Explore2Task{}, lister);
    QCOMPARE(lister->asked, 0);  // construction loads nothing
    lister->listing = dags({"a|1"});
    lister->answer = Answer(first);
    mgr.initialize();
    // The list changes between the two loads so that old and new rows can be told apart.
    lister->listing = dags({"b|2"});
    lister->answer = Answer(second);
    mgr.refresh();
    QCOMPARE(lister->asked, 2);
    if (rows == QStringList{"-"})
      QVERIFY(!w.navigate_tree_view->model());
    else
      QCOMPARE(shown_rows(w), rows);
    // The counts are compared first; a mismatch returns from the test, so the loop below cannot
    // index past the recorded texts.
    QCOMPARE(boxes.texts().size(), shown.size());
    for (int i = 0; i < shown.size(); ++i) QVERIFY2(boxes.texts()[i].contains(shown[i]), qPrintable(boxes.texts()[i]));
  }

  // ---- the page

  void page_built_directly() {
    auto lister = std::make_shared<FakeDagLister>();
    lister->listing = dags({"daily_load_dag|Loads the day."});
    auto page = Exp2ConnMgr::create<Exp2WorkflowsConnMgr>(workflows_conn(a_region()), Explore2Task{}, &holder, lister);
    QCOMPARE(page->exp2_tree_type, Exp2Tree::WORKFLOW);
    QCOMPARE(lister->asked, 1);  // listed while built, before it is shown
    Exp2WorkflowsConnWidget* panel = page->workflows_widget();
    QVERIFY(panel->isHidden());
    Exp2WorkflowsTreeNavWidget* tree = panel->workflows_nav_widget()->tree_nav_widget;
    QCOMPARE(panel->workflows_nav_widget()->objectName(), QString("explorer_workflows_nav_widget"));
    QCOMPARE(tree->parentWidget(), panel->workflows_nav_widget());
    QCOMPARE(tree->navigate_tree_view->model()->index(0, 0).data().toString(), QString("DAGs"));
    QCOMPARE(shown_rows(*tree), QStringList{"daily_load_dag|Loads the day."});
    page->on_display();
    page->on_display();
    QCOMPARE(lister->asked, 1);
    panel->show();
    QVERIFY(!panel->wn_widget->isVisible());
    QVERIFY(!panel->action_buttons_widget->isVisible());
    QVERIFY(!panel->selected_key_widget->isVisible());
    QVERIFY(!page->can_open_in_browser());
    // A refresh lists once more and replaces the tree; a failed one keeps it.
    lister->listing = dags({"a|", "b|"});
    page->refresh();
    QCOMPARE(lister->asked, 2);
    QCOMPARE(shown_rows(*tree), (QStringList{"a|", "b|"}));
    lister->answer = Answer::FAIL;
    page->refresh();
    QCOMPARE(shown_rows(*tree), (QStringList{"a|", "b|"}));
    // The page has asked three times by now, and just the last, failed request opened a box.
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY(!page->explore2_result);
    page->hide();
    page->delete_();
  }

  void page_needs_a_kubernetes_region() {
    QVERIFY_THROWS_EXCEPTION(
        InvalidInputError,
        Exp2ConnMgr::create<Exp2WorkflowsConnMgr>(
            workflows_conn(std::make_shared<AWSRegion>("eu-west-1", "Europe (Ireland)")), Explore2Task{}, &holder));
  }

  // A DAG deployed to the simulated hosted service shows in the page of the region's workflow connection.
  void page_over_the_hosted_service() {
    const QString host = tavrix_test::fresh_hosted_service();
    std::shared_ptr<K8sRegion> region;
    try {
      region = tavrix_test::sign_in_hosted(host, "dags@example.com");
    } catch (const OperationError& e) {
      // QFAIL also returns, so the region is set for everything below.
      QFAIL(qPrintable(e.op_result().msg));
    }
    const QString dir = tavrix_test::temp_dir(QStringLiteral("nightly"));
    // The file sets no id or description of its own. The row expected at the end,
    // "nightly_dag|Runs at night.", takes its key from the file name without ".py" and its name
    // from the docstring.
    tavrix_test::write_file(dir, "nightly_dag.py", "\"\"\"Runs at night.\"\"\"\nfrom airflow import DAG\n");
    K8sConsoleClient console(region);
    const OPResult deployed = WorkflowDeployMgrFactory::create_with_console_client(console)->deploy_flow(
        "wf-default", region->username() + "/nightly", dir);
    QVERIFY2(deployed.success, qPrintable(deployed.msg));
    // No lister is passed, unlike in page_built_directly, so the rows come from the page's own
    // listing.
    auto page = Exp2ConnMgr::create<Exp2WorkflowsConnMgr>(workflows_conn(region), Explore2Task{}, &holder);
    // A failed load is reported in a box while the page is still created. Checking the boxes
    // before the rows puts the real reason into the test output.
    QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('\n')));
    const QStringList rows = shown_rows(*page->workflows_widget()->workflows_nav_widget()->tree_nav_widget);
    // Looks for the one row instead of comparing the whole list, so other DAGs of the service do
    // not matter.
    QVERIFY2(rows.contains("nightly_dag|Runs at night."), qPrintable(rows.join(',')));
    page->hide();
    page->delete_();
  }
};

// Supplies a main with the QApplication that widgets need. The .moc include has to follow because
// the Q_OBJECT class is defined in a .cpp.
QTEST_MAIN(TestExp2WorkflowsPage)
#include "tst_exp2_workflows_page.moc"
