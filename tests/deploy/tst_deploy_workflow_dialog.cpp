// The workflow deployment dialog and the deployment it starts: the checks on OK in order, the region list moving
// with the chosen folder (a worker outside the list refused), service listings of a region no longer chosen
// dropped, no dialog without a Kubernetes region, and a local folder deployed through the dialog to the simulated
// hosted service.
#include <QSemaphore>
#include <QtTest>
#include <QtWidgets>

#include "cloud/cloud_app_manager.h"
#include "cloud/cloud_app_manager_factory.h"
#include "deploy/deploy_with_dialog.h"
#include "deploy/deploy_workflow_dialog.h"
#include "deploy/deploy_workflow_files_thread.h"
#include "deploy/workflow_files_deployer.h"
#include "foundation/app_state.h"
#include "foundation/explore2_result.h"
#include "foundation/msg_box.h"
#include "foundation/thread_coordinator.h"
#include "support/box_recorder.h"
#include "support/hosted_service_region.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/api_base/s3_conn_conf.h"
#include "tavrixcore/api_k8s/airflow_api_client.h"
#include "tavrixcore/api_k8s/workflow_service.h"
#include "tavrixcore/api_manager/deploy_workflow_request.h"
#include "tavrixcore/cloud_def/aws_region.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/core_def/tvx_conn.h"
#include "widgets/get_workflow_services_thread.h"
#include "widgets/tvx_status_bar.h"

using namespace tavrixcore;

namespace {

// A manager that never reaches out for templates or workers.
class QuietCloudManager : public CloudAppManager {
 public:
  explicit QuietCloudManager(QWidget* parent) : CloudAppManager(parent) {}
  void refresh_instance_templates(const RegionPtr&, bool) override {}
  void refresh_nodes_async(const RegionPtr&, std::optional<int>, std::optional<int>, bool) override {}
};

// Answers with the services given for its region's long name (a failure when there is no entry), after its gate
// opens when it has one.
class FakeListing : public GetWorkflowServicesThread {
 public:
  // A null gate lets the listing answer at once. The gate is shared with the test, so it stays
  // valid whether the test or the listing thread lets go of it first.
  FakeListing(QObject* parent, std::shared_ptr<K8sRegion> region, std::optional<QList<WorkflowService>> services,
              std::shared_ptr<QSemaphore> gate)
      : GetWorkflowServicesThread(parent, std::move(region)), services_(std::move(services)), gate_(std::move(gate)) {}

 protected:
  void _run() override {
    if (gate_ && !gate_->tryAcquire(1, 10000)) op_result = OPResult::fail("gate never opened");
    // No value and an empty list are different answers: the first ends as a failed operation, the
    // second as a successful one that found no service.
    if (!services_) {
      op_result = OPResult::fail("denied");
      return;
    }
    workflow_services = services_;
    op_result = OPResult::ok();
  }

 private:
  std::optional<QList<WorkflowService>> services_;
  std::shared_ptr<QSemaphore> gate_;
};

// Stands in for the calls a deployment makes and succeeds at each. Every call is kept as one
// string, its arguments joined with '|', so a single list comparison checks which calls were made,
// in what order and with what values.
class FakeCalls : public WorkflowDeployCalls {
 public:
  OPResult deploy_flow(const QString& key, const QString& destination, const QString& dir) override {
    calls << QStringList{"deploy_flow", key, destination, dir}.join('|');
    return OPResult::ok();
  }
  std::tuple<std::shared_ptr<WebsClient>, int, OPResult> create_worker(const std::shared_ptr<CloudNode>&) override {
    calls << "create_worker";
    // There is no real client to hand out. The worker id 7 is what kill_worker should get back
    // later, hence the "kill_worker|7" expected for a worker folder.
    return {nullptr, 7, OPResult::ok()};
  }
  OPResult get_op_result(const DeployWorkflowRequest& r, const std::shared_ptr<WebsClient>&) override {
    calls << QStringList{"request", r.workflow_service_key, r.destination_dir_path, r.files_dir_path}.join('|');
    return OPResult::ok();
  }
  OPResult kill_worker(const std::shared_ptr<CloudNode>&, int worker_id) override {
    calls << QStringLiteral("kill_worker|%1").arg(worker_id);
    return OPResult::ok();
  }
  QStringList calls;
};

// The region name set here is the text shown in the region list and the key into the prepared
// answers. The user name "ann" comes back as the first part of the destination, as in
// "ann/daily_load".
std::shared_ptr<K8sConfig> sign_in(const QString& host, const QString& region_name) {
  auto c = std::make_shared<K8sConfig>(host, "ann@example.test", QString("r"), QString("ann"));
  c->set_region_name(region_name);
  return c;
}

// The region passed in decides how the dialog treats the worker: one from the region list is
// accepted, any other is refused.
std::shared_ptr<CloudNode> worker_in(const std::shared_ptr<CloudRegion>& region) {
  CloudNodeData d;
  d.uuid = "w1";
  d.instance_id = "i-w1";
  d.name = "Worker-1";
  d.region = region;
  return std::make_shared<CloudNode>(d);
}

std::shared_ptr<Explore2Result> local_choice(const QString& path) {
  return std::make_shared<Explore2Result>(std::make_shared<LocalFileConnConf>(path), CloudRegions::get_local_region());
}

// The region is taken from the node itself, so the choice and its worker cannot disagree about
// where the folder is.
std::shared_ptr<Explore2Result> worker_choice(const QString& path, const std::shared_ptr<CloudNode>& node) {
  return std::make_shared<Explore2Result>(std::make_shared<NodeFileConnConf>(path), node->region(), node);
}

QStringList combo_texts(const QComboBox* combo) {
  QStringList out;
  for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
  return out;
}

}  // namespace

// Each test drives a real dialog but replaces what surrounds it through static hooks: the listing
// thread, the explorer, the modal run of the dialog and the deployer's calls. The members below
// are the state those hooks share with the tests. init() resets it before each test, and cleanup()
// lets running threads end before the next one starts.
class TestDeployWorkflowDialog : public QObject {
  Q_OBJECT

  QWidget window;
  QuietCloudManager* manager = nullptr;
  // Entry 0 of the dialog's region list is the placeholder, so entry n stands for regions[n - 1]:
  // entry 2 is regions[1], "South".
  QList<std::shared_ptr<K8sRegion>> regions;  // "North", "South"
  // Keyed by the region's long name. A missing key reads as no value, so clearing the map makes
  // every fake listing fail, while an empty list means success without services.
  QMap<QString, std::optional<QList<WorkflowService>>> answers;
  QList<std::shared_ptr<QSemaphore>> gates;  // one per listing while gated
  bool gated = false;
  // Long names in the order in which listings were created, noted at creation and not when they
  // answer. An empty list therefore proves that no listing was started.
  QStringList listed;
  tavrix_test::BoxRecorder boxes;

  // Signs in to the given services and lists their regions.
  void set_sign_ins(const QList<std::shared_ptr<K8sConfig>>& configs) {
    QList<QVariantMap> maps;
    for (const auto& c : configs) maps << c->to_map();
    // The regions are read back from the configuration rather than built here, so the sign-ins
    // must be stored before get_k8s_regions() is called.
    core_conf_glbl().k8s_config_list = maps;
    regions = CloudRegions::get_k8s_regions();
    QList<CloudAppManager::RegionPtr> list;
    for (const auto& r : regions) list << r;
    // A region that is not a Kubernetes one, so that there is something the dialog has to leave
    // out of its list.
    list << std::make_shared<AWSRegion>("eu-west-1", "Europe (Ireland)");
    manager->set_region_list(list);
  }
  // Building the dialog throws InvalidInputError when the region list holds no Kubernetes region,
  // so tests call this after set_sign_ins().
  std::unique_ptr<DeployWorkflowDialog> dialog() { return std::make_unique<DeployWorkflowDialog>(&window); }
  static void settle() {
    // A timeout here marks the test as failed, but the macro returns only from this helper.
    QVERIFY(tavrix_test::wait_until([] { return thread_coordinator_glbl().active_job_count() == 0; }, 20000));
    // With no job active any more, events still queued for this thread are delivered, so that the
    // widgets and boxes a test looks at next reflect the finished work.
    QCoreApplication::processEvents();
  }

 private slots:
  void initTestCase() {
    tavrix_test::temp_dir(QStringLiteral("deploy_workflow_dialog"));
    tavrix_test::fast_simulation();
    core_conf_glbl().cloud__local_container_enabled.set(false);
    manager = new QuietCloudManager(&window);
    CloudAppManagerFactory::set_singleton(manager);
    // The hook is static and captures this, so it has to be removed before the test object goes
    // away; cleanupTestCase() does that.
    DeployWorkflowDialog::make_workflow_services_thread = [this](QObject* parent, std::shared_ptr<K8sRegion> r) {
      listed << r->long_name;
      std::shared_ptr<QSemaphore> gate;
      // Only gated listings add an entry, which makes gates[i] the gate of the listing started as
      // number i, counted from 0.
      if (gated) gates << (gate = std::make_shared<QSemaphore>());
      // The answer is looked up when the listing is created. Changing answers after a region has
      // been chosen does not affect a listing already under way.
      return new FakeListing(parent, r, answers.value(r->long_name), gate);
    };
  }
  void cleanupTestCase() {
    DeployWorkflowDialog::make_workflow_services_thread = {};
    CloudAppManagerFactory::set_singleton(nullptr);
  }
  void init() {
    set_sign_ins({sign_in("http://localhost:1", "North"), sign_in("http://localhost:2", "South")});
    // The regions have different numbers of services, two for North and one for South, so a count
    // alone tells whose list is shown.
    answers = {{"North", QList<WorkflowService>{{"wf-n1", "North flows", {}}, {"wf-n2", "North more", {}}}},
               {"South", QList<WorkflowService>{{"wf-s1", "South flows", {}}}}};
    gated = false;
    gates.clear();
    listed.clear();
    boxes.clear();
    // Tests set these hooks to lambdas that hold references to their local variables. Emptying
    // them here keeps a later test from calling into variables that no longer exist.
    DeployWithDialog::exec_dialog = {};
    DeployWithDialog::before_deployment = {};
    DeployWorkflowDialog::explore_path = {};
  }
  void cleanup() {
    // A listing still waiting at its gate would keep its job active and hold up settle().
    // Releasing a gate that was already used just leaves an unused permit.
    for (const auto& g : std::as_const(gates)) g->release();
    settle();
    // Processing events by hand does not carry out deleteLater() requests outside an event loop,
    // so they are sent explicitly and no object waiting for deletion reaches the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  void fresh_dialog() {
    auto d = dialog();
    QCOMPARE(d->windowTitle(), QString("Deploy Workflow"));
    QCOMPARE(combo_texts(d->ui.region_combo), (QStringList{"Please select a cloud region", "North", "South"}));
    // The entries carry the region's hash key as data, so a region is identified by that and not
    // by the displayed name.
    QCOMPARE(d->ui.region_combo->itemData(1).toString(), regions[0]->hash_key());
    QCOMPARE(d->ui.region_combo->currentIndex(), 0);
    QVERIFY(d->ui.region_combo->isEnabled());
    QCOMPARE(d->ui.workflow_service_combo->count(), 0);
    QVERIFY(!d->selected_region());
    QVERIFY(!d->selected_node());
    QVERIFY(!d->workflow_service_key());
    QVERIFY(listed.isEmpty());
    // With every field empty only the first check reports, and the dialog stays unaccepted.
    d->accept();
    QCOMPARE(boxes.texts(), QStringList{DeployWorkflowDialog::SELECT_LOCATION_MSG});
    QCOMPARE(d->result(), int(QDialog::Rejected));
  }

  // The first missing answer is named; a folder or key of spaces passes as given.
  void checks_on_ok_in_order_data() {
    QTest::addColumn<QString>("folder");
    // The entry to select in the region list, 0 being the placeholder. The services column tells
    // whether the listing succeeds; without it the refused listing leaves no service to pick.
    QTest::addColumn<int>("region");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("services");
    QTest::addColumn<QString>("refused");
    QTest::newRow("nothing") << "" << 0 << "" << false << DeployWorkflowDialog::SELECT_LOCATION_MSG;
    QTest::newRow("folder only") << "/tmp/a" << 0 << "" << false << DeployWorkflowDialog::SELECT_REGION;
    QTest::newRow("no service listed") << "/tmp/a" << 1 << "a" << false << DeployWorkflowDialog::SELECT_SERVICE_MSG;
    QTest::newRow("no key") << "/tmp/a" << 1 << "" << true << DeployWorkflowDialog::SELECT_KEY_MSG;
    QTest::newRow("everything") << "/tmp/a" << 1 << "a" << true << "";
    QTest::newRow("spaces pass") << " " << 2 << "  " << true << "";
  }
  void checks_on_ok_in_order() {
    QFETCH(QString, folder);
    QFETCH(int, region);
    QFETCH(QString, key);
    QFETCH(bool, services);
    QFETCH(QString, refused);
    // Must come before the region is selected, since that is when the answer for the listing is
    // fetched.
    if (!services) answers.clear();
    auto d = dialog();
    d->ui.workflow_files_location_line_edit->setText(folder);
    d->ui.workflow_key_line_edit->setText(key);
    // Selecting entry 1 or 2 starts a listing. Entry 0 is already current in a new dialog, so
    // selecting it changes nothing.
    d->ui.region_combo->setCurrentIndex(region);
    settle();
    // A failed listing has shown its own warning by now. It is dropped so that the comparison
    // below sees only what accept() reports.
    boxes.clear();
    d->accept();
    QCOMPARE(boxes.texts(), refused.isEmpty() ? QStringList{} : QStringList{refused});
    QCOMPARE(d->result(), refused.isEmpty() ? int(QDialog::Accepted) : int(QDialog::Rejected));
    if (refused.isEmpty()) {
      QCOMPARE(d->workflow_files_dir(), folder);
      QCOMPARE(d->workflow_key(), key);
      QCOMPARE(d->selected_region()->hash_key(), regions[region - 1]->hash_key());
      // Without a selection by the user the first listed service counts as chosen: "wf-n1" of
      // North's two, "wf-s1" for South.
      QCOMPARE(*d->workflow_service_key(), region == 1 ? QString("wf-n1") : QString("wf-s1"));
    }
  }

  void region_change_lists_its_services() {
    auto d = dialog();
    d->ui.region_combo->setCurrentIndex(1);
    QCOMPARE(d->ui.workflow_service_combo->count(), 0);  // cleared at once
    settle();
    QCOMPARE(combo_texts(d->ui.workflow_service_combo), (QStringList{"North flows", "North more"}));
    QCOMPARE(*d->workflow_service_key(), QString("wf-n1"));
    // The placeholder lists nothing and leaves the list as it was.
    d->ui.region_combo->setCurrentIndex(0);
    settle();
    // One listing for two changes of entry: going back to the placeholder started none.
    QCOMPARE(listed, QStringList{"North"});
    QCOMPARE(d->ui.workflow_service_combo->count(), 2);
    QVERIFY(boxes.texts().isEmpty());
  }

  void failed_or_empty_listing_warns_data() {
    QTest::addColumn<bool>("fails");
    QTest::newRow("denied") << true;
    QTest::newRow("no services") << false;
  }
  void failed_or_empty_listing_warns() {
    QFETCH(bool, fails);
    answers["South"] = fails ? std::nullopt : std::optional<QList<WorkflowService>>(QList<WorkflowService>{});
    auto d = dialog();
    // North fills the list with two services first, so the count of 0 at the end shows that they
    // were removed and not merely that nothing was added.
    d->ui.region_combo->setCurrentIndex(1);
    settle();
    d->ui.region_combo->setCurrentIndex(2);
    settle();
    QCOMPARE(d->ui.workflow_service_combo->count(), 0);
    // Both rows expect the same message, and only once: North's successful listing adds none.
    QCOMPARE(boxes.texts(), QStringList{DeployWorkflowDialog::NO_SERVICE_MSG});
    QVERIFY(!d->workflow_service_key());
  }

  // Listings answered out of order: only the one for the current entry, started last, fills the list.
  void stale_listing_is_dropped_data() {
    QTest::addColumn<QList<int>>("choices");  // region entries chosen in turn, each starting a listing
    QTest::addColumn<QList<int>>("release");  // listings answered, in this order
    QTest::addColumn<int>("final_choice");    // entry current when the answers come (-1: the last choice)
    QTest::addColumn<QStringList>("services");
    // Entries 1 and 2 start listing 0 for North and listing 1 for South. Listing 1 answers first
    // and fills the list; listing 0 then answers for a region no longer current and must not
    // replace it.
    QTest::newRow("earlier region answers last")
        << QList<int>{1, 2} << QList<int>{1, 0} << -1 << QStringList{"South flows"};
    QTest::newRow("in order") << QList<int>{1, 2} << QList<int>{0, 1} << -1 << QStringList{"South flows"};
    // Listings 0, 1 and 2 are for North, South and North. Number 2 fills the list, then 1 and 0
    // arrive late. Listing 0 is for the current region too, so comparing regions alone would let
    // it through; its names must not be added a second time.
    QTest::newRow("same region again, first answer last")
        << QList<int>{1, 2, 1} << QList<int>{2, 1, 0} << -1 << QStringList{"North flows", "North more"};
    // Choosing entry 1 emptied the list and the placeholder leaves it so. The late answer for
    // North must not fill it while no region is selected.
    QTest::newRow("placeholder chosen meanwhile") << QList<int>{1} << QList<int>{0} << 0 << QStringList{};
  }
  void stale_listing_is_dropped() {
    QFETCH(QList<int>, choices);
    QFETCH(QList<int>, release);
    QFETCH(int, final_choice);
    QFETCH(QStringList, services);
    // Has to be set before the first region is selected, or the listings would get no gate and
    // answer at once.
    gated = true;
    auto d = dialog();
    for (int c : choices) d->ui.region_combo->setCurrentIndex(c);
    if (final_choice >= 0) d->ui.region_combo->setCurrentIndex(final_choice);
    // Each choice started its own listing, repeated regions included, while the optional move to
    // the placeholder started none.
    QCOMPARE(gates.size(), choices.size());
    for (int i : release) {
      // Taken before the release, so that a drop below it means this listing has ended. Only then
      // is the next gate opened, which turns the order of releases into the order of answers.
      const int before = thread_coordinator_glbl().active_job_count();
      gates[i]->release();
      QVERIFY(tavrix_test::wait_until([&] { return thread_coordinator_glbl().active_job_count() < before; }, 10000));
      QCoreApplication::processEvents();
    }
    settle();
    QCOMPARE(combo_texts(d->ui.workflow_service_combo), services);
    // A dropped answer is silent: it raises no warning either.
    QVERIFY(boxes.texts().isEmpty());
  }

  void explorer_task_and_cancel() {
    std::optional<Explore2Task> asked;
    // Returning a null result is how the explorer reports that the user cancelled. The task is
    // copied out so that it can be examined after the click.
    DeployWorkflowDialog::explore_path = [&](QWidget*, const Explore2Task& task) {
      asked = task;
      return std::shared_ptr<Explore2ResultBase>();
    };
    auto d = dialog();
    d->ui.workflow_key_line_edit->setText("typed");
    d->ui.workflow_files_location_tool_button->click();
    QVERIFY(asked);
    QVERIFY(asked->select_path());
    QCOMPARE(asked->ok_button_text, DeployWorkflowDialog::SELECT_DIR_BUTTON_TEXT);
    QCOMPARE(*asked->allowed_conn_types, (QList<TVXConn>{TVXConn::LOCAL_FILE, TVXConn::NODE_FILE}));
    QVERIFY(!asked->has_region());
    QVERIFY(!asked->models_allowed && !asked->workflows_allowed && !asked->experiments_allowed);
    // Cancelled: nothing changes.
    QCOMPARE(d->workflow_key(), QString("typed"));
    QVERIFY(d->workflow_files_dir().isEmpty());
  }

  // What each explorer choice does to the folder, key, worker, region entry and list state.
  void folder_choice_data() {
    QTest::addColumn<QString>("kind");  // local | north | outside | s3
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");  // expected folder field
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("region");  // current entry afterwards
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("worker");
    QTest::addColumn<QString>("box");
    QTest::newRow("local folder") << "local"
                                  << "/data/daily_load"
                                  << "/data/daily_load"
                                  << "daily_load" << 0 << true << false << "";
    // The key is what follows the last separator, so "/data/daily_load/" yields an empty key,
    // while the folder field keeps the path as it was given.
    QTest::newRow("local folder ending with a separator") << "local"
                                                          << "/data/daily_load/"
                                                          << "/data/daily_load/"
                                                          << "" << 0 << true << false << "";
    // The worker fixes the region: the list moves from South to entry 1 and is locked, so the
    // region cannot be changed away from the worker's own.
    QTest::newRow("worker folder of a listed region") << "north"
                                                      << "/home/ubuntu/flows"
                                                      << "/home/ubuntu/flows"
                                                      << "flows" << 1 << false << true << "";
    // A refused choice leaves everything as it stood before: folder "typed dir", key "typed",
    // entry 2 current and the list still enabled.
    QTest::newRow("worker folder outside the list")
        << "outside"
        << "/home/ubuntu/flows"
        << "typed dir"
        << "typed" << 2 << true << false << DeployWorkflowDialog::WORKER_OUTSIDE_REGIONS_MSG;
    QTest::newRow("another connection kind") << "s3"
                                             << "bucket/flows"
                                             << "typed dir"
                                             << "typed" << 2 << true << false << DeployWorkflowDialog::NOT_A_FOLDER_MSG;
  }
  void folder_choice() {
    QFETCH(QString, kind);
    QFETCH(QString, path);
    auto d = dialog();
    // Folder, key and region all start with values that no accepted choice produces, so a field
    // left untouched can be told from one that was set.
    d->ui.workflow_files_location_line_edit->setText("typed dir");
    d->ui.workflow_key_line_edit->setText("typed");
    d->ui.region_combo->setCurrentIndex(2);
    settle();
    // South's own listing is forgotten here, so that listed holds only what the explorer choice
    // sets off.
    listed.clear();
    std::shared_ptr<Explore2Result> choice;
    if (kind == "local") choice = local_choice(path);
    if (kind == "north") choice = worker_choice(path, worker_in(regions[0]));
    if (kind == "outside") choice = worker_choice(path, worker_in(std::make_shared<AWSRegion>("eu-west-1", "Ireland")));
    if (kind == "s3")
      choice = std::make_shared<Explore2Result>(std::make_shared<S3ConnConf>(), CloudRegions::get_local_region());
    // Hands the choice straight to the handler for a finished explorer task, without going through
    // the button.
    d->_explore_workflow_path_task_complete(choice);
    settle();
    QTEST(d->workflow_files_dir(), "folder");
    QTEST(d->workflow_key(), "key");
    QTEST(d->ui.region_combo->currentIndex(), "region");
    QTEST(d->ui.region_combo->isEnabled(), "enabled");
    QTEST(bool(d->selected_node()), "worker");
    QFETCH(QString, box);
    QCOMPARE(boxes.texts(), box.isEmpty() ? QStringList{} : QStringList{box});
    QFETCH(int, region);
    if (kind == "north") {
      // Moving from South to North is an ordinary change of entry, so North's services are listed
      // and the first one becomes the selected service.
      QCOMPARE(listed, QStringList{"North"});
      QCOMPARE(*d->workflow_service_key(), QString("wf-n1"));
    } else {
      QVERIFY(listed.isEmpty());
      // Back to the placeholder the list is emptied; a refused choice keeps it.
      QCOMPARE(d->ui.workflow_service_combo->count(), region == 0 ? 0 : 1);
    }
  }

  // A worker folder, then a local one: the region list is freed again and emptied.
  void worker_then_local_folder() {
    auto d = dialog();
    // Makes the worker's region current in advance, so the worker choice changes no entry and
    // should start no second listing.
    d->ui.region_combo->setCurrentIndex(1);
    settle();
    listed.clear();
    d->_explore_workflow_path_task_complete(worker_choice("/home/ubuntu/a", worker_in(regions[0])));
    settle();
    QVERIFY(listed.isEmpty());  // already current: the list stays
    QCOMPARE(d->ui.workflow_service_combo->count(), 2);
    QVERIFY(!d->ui.region_combo->isEnabled());
    d->_explore_workflow_path_task_complete(local_choice("/data/b"));
    // Checked without settle(): the local choice resets the region, unlocks the list and empties
    // the services before the handler returns.
    QCOMPARE(d->ui.region_combo->currentIndex(), 0);
    QVERIFY(d->ui.region_combo->isEnabled());
    QCOMPARE(d->ui.workflow_service_combo->count(), 0);
    QVERIFY(!d->selected_node());
  }

  void without_a_kubernetes_region_no_dialog() {
    set_sign_ins({});
    // The constructor reports the missing region by throwing. DeployWithDialog::start() below
    // turns the same situation into a message box and never reaches the exec_dialog hook.
    QVERIFY_THROWS_EXCEPTION(InvalidInputError, dialog());
    int shown = 0;
    DeployWithDialog::exec_dialog = [&](DeployWorkflowDialog&) { return ++shown, int(QDialog::Rejected); };
    DeployWithDialog(&window).start();
    QCOMPARE(shown, 0);
    QCOMPARE(boxes.texts(), QStringList{DeployWorkflowDialog::NO_K8S_REGION_MSG});
  }

  // Cancel starts nothing; OK starts one deployment of the answers, through the worker for a worker folder.
  void deployment_with_dialog_data() {
    QTest::addColumn<QString>("answer");  // cancel | local | worker
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("cancel") << "cancel" << QStringList{};
    // The folder name becomes the key "daily_load", which is put after the user name to form the
    // destination. A local folder needs no worker, so there is one direct call.
    QTest::newRow("local folder") << "local" << QStringList{"deploy_flow|wf-n1|ann/daily_load|/data/daily_load"};
    // The files are on the worker, so a client is created for it, the request goes through that
    // client, and the worker process with id 7 is ended last.
    QTest::newRow("worker folder") << "worker"
                                   << QStringList{"create_worker", "request|wf-n1|ann/flows|/home/ubuntu/flows",
                                                  "kill_worker|7"};
  }
  void deployment_with_dialog() {
    QFETCH(QString, answer);
    QFETCH(QStringList, calls);
    QMainWindow win;
    auto* bar = new TVXStatusBar(&win);
    win.setStatusBar(bar);
    session_state_glbl().statusbar = bar;
    auto fake = std::make_shared<FakeCalls>();
    int deployers = 0;
    // Runs before the deployment starts, which is the moment to replace its calls. It also counts
    // deployers, showing that cancelling creates none.
    DeployWithDialog::before_deployment = [&](WorkflowFilesDeployer& deployer) {
      ++deployers;
      deployer.calls = fake;
    };
    // Takes the place of showing the dialog modally: it fills in the answers and returns the
    // result code that start() goes by.
    DeployWithDialog::exec_dialog = [&](DeployWorkflowDialog& d) {
      if (answer == "cancel") return int(QDialog::Rejected);
      d._explore_workflow_path_task_complete(answer == "local"
                                                 ? local_choice("/data/daily_load")
                                                 : worker_choice("/home/ubuntu/flows", worker_in(regions[0])));
      // Must follow the folder choice, because a local folder moves the list back to the
      // placeholder. For the worker folder entry 1 is already current and this does nothing.
      d.ui.region_combo->setCurrentIndex(1);
      // accept() refuses while no service is listed, so the listing has to be finished first.
      settle();
      d.accept();
      return d.result();
    };
    QWidget parent;
    DeployWithDialog(&parent).start();
    QCOMPARE(deployers, answer == "cancel" ? 0 : 1);
    // The started message is already in the status bar when start() returns, before the deployment
    // is waited for.
    QCOMPARE(bar->currentMessage(), answer == "cancel" ? QString() : WorkflowFilesDeployer::STARTED_MSG);
    // The single message box marks the end of the deployment, so the recorded calls are compared
    // only after it.
    if (answer != "cancel") QVERIFY(tavrix_test::wait_until([&] { return boxes.texts().size() == 1; }, 10000));
    settle();
    QCOMPARE(fake->calls, calls);
    // The status bar belongs to the local window and is destroyed with it, so the session must not
    // keep pointing to it.
    session_state_glbl().statusbar = nullptr;
  }

  void two_confirmed_dialogs_start_two_deployments() {
    auto fake = std::make_shared<FakeCalls>();
    DeployWithDialog::before_deployment = [&](WorkflowFilesDeployer& deployer) { deployer.calls = fake; };
    DeployWithDialog::exec_dialog = [&](DeployWorkflowDialog& d) {
      d._explore_workflow_path_task_complete(local_choice("/data/daily_load"));
      d.ui.region_combo->setCurrentIndex(2);
      settle();
      d.accept();
      return d.result();
    };
    QWidget parent;
    DeployWithDialog(&parent).start();
    // Started without waiting for the first deployment, so neither one may depend on the other
    // having finished. Both choose South, hence two equal entries and two boxes.
    DeployWithDialog(&parent).start();
    QVERIFY(tavrix_test::wait_until([&] { return boxes.texts().size() == 2; }, 10000));
    QCOMPARE(fake->calls, QStringList(2, "deploy_flow|wf-s1|ann/daily_load|/data/daily_load"));
  }

  // The dialog over the simulated hosted service: its region lists the service, OK deploys the folder and the
  // service then lists its DAG.
  void local_folder_deployed_through_the_dialog() {
    // Goes back to the dialog's default listing thread. init() does not install the fake again, so
    // a test added after this one would list services for real.
    DeployWorkflowDialog::make_workflow_services_thread = {};
    const QString host = tavrix_test::fresh_hosted_service();
    std::shared_ptr<K8sRegion> signed_in;
    try {
      signed_in = tavrix_test::sign_in_hosted(host, "dialog@example.com");
    } catch (const OperationError& e) {
      QFAIL(qPrintable(e.op_result().msg));
    }
    // Signing in again with only this service makes it entry 1 of the region list and
    // regions.first().
    set_sign_ins({signed_in->k8s_config()});
    const QString dir = tavrix_test::temp_dir(QStringLiteral("daily_load"));
    // The file name without its extension, "daily_load_dag", is the DAG id looked for at the end.
    tavrix_test::write_file(dir, "daily_load_dag.py", "\"\"\"Loads the day.\"\"\"\nfrom airflow import DAG\n");
    // Kept outside the hook so that the listed names can be checked after start() has returned.
    QStringList services;
    DeployWithDialog::exec_dialog = [&](DeployWorkflowDialog& d) {
      d._explore_workflow_path_task_complete(local_choice(dir));
      d.ui.region_combo->setCurrentIndex(1);
      // Also stops at a message box, so a failed listing ends the wait early instead of using up
      // the full 15 seconds. Its text then explains the failure below.
      tavrix_test::wait_until([&] { return d.ui.workflow_service_combo->count() > 0 || !boxes.texts().isEmpty(); },
                              15000);
      services = combo_texts(d.ui.workflow_service_combo);
      d.accept();
      return d.result();
    };
    DeployWithDialog(&window).start();
    QVERIFY2(!services.isEmpty(), qPrintable(boxes.texts().join('\n')));
    QVERIFY(tavrix_test::wait_until([&] { return !boxes.texts().isEmpty(); }, 20000));
    // Only the beginning is compared, as the box may say more after the success message; on
    // failure the whole text is printed.
    QVERIFY2(boxes.texts().first().startsWith(WorkflowFilesDeployer::SUCCESS_MSG), qPrintable(boxes.texts().first()));
    // Asks the service itself through a separate client, so the test rests on what was deployed
    // and not only on the dialog's own report.
    const auto [dags, result] = AirflowApiClient(regions.first()).get_dags();
    QVERIFY2(result.success, qPrintable(result.msg));
    QStringList ids;
    for (const AirflowDag& dag : dags) ids << dag.dag_id;
    QVERIFY2(ids.contains("daily_load_dag"), qPrintable(ids.join(',')));
  }
};

QTEST_MAIN(TestDeployWorkflowDialog)
#include "tst_deploy_workflow_dialog.moc"
