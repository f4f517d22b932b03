// The Cloud Worker configuration dialog per task, its worker combo over simulated workers, the worker details, the
// result buttons and the choice of another data source, with the worker source and the explorer as doubles.
#include <QtTest>
#include <QtWidgets>

#include "dialogs/cloud_worker_config_dialog.h"
#include "foundation/msg_box.h"
#include "foundation/text_util.h"
#include "support/box_recorder.h"
#include "support/fake_feature_services.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/in_memory_conn_conf.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/api_base/s3_conn_conf.h"
#include "tavrixcore/cloud_def/aws_region.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/cloud_def/local_container_region.h"
#include "tavrixcore/ws/sampling_settings.h"
#include "widgets/sampling_settings_widget.h"

using namespace tavrixcore;
using Task = CloudWorkerConfigTask;
using Dialog = CloudWorkerConfigDialog;

namespace {

// The first factor is a long long, so products such as 64 * GiB are computed in 64 bits; 64 * 1024
// * 1024 * 1024 would overflow an int.
constexpr qint64 GiB = 1024LL * 1024 * 1024;

// Returns a fresh object on each call, so a test that edits the row count through the dialog
// cannot affect another test. The row count doubles as a marker: 500 means the settings passed in
// by open(), 77 the ones handed over by the explorer.
std::shared_ptr<SamplingSettings> sampling(qint64 rows) {
  auto s = std::make_shared<SamplingSettings>();
  s->sampling_technique = QStringLiteral("Top");
  s->sample_size_app = rows;
  return s;
}

// Flattens the combo to one string, so a single comparison checks texts, order and number of
// entries. An empty worker list gives "Please select|Start New".
QString entries(const QComboBox* combo) {
  QStringList texts;
  for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
  return texts.join(QLatin1Char('|'));
}

// Looks only at the widget's own style sheet. A bold parent does not count for its children, so a
// group box and the combo inside it must each be styled to be both reported.
bool is_highlighted(const QWidget* w) { return w->styleSheet().contains(QStringLiteral("font-weight: bold")); }

}  // namespace

// Each test runs against fakes whose lambdas read the members below at call time. A test can
// therefore change region_order, preferred or workers after init() and still affect the dialog, as
// long as it does so before open().
class TestCloudWorkerConfigDialog : public QObject {
  Q_OBJECT

  std::unique_ptr<tavrix_test::FakeSourceChooser> chooser;
  // Resetting this pointer is how a test simulates a program without a worker source; see
  // start_new().
  std::unique_ptr<tavrix_test::FakeWorkerSource> worker_source;

  // The simulated manager: regions by key, their workers, its region order and preferred region.
  QMap<QString, std::shared_ptr<CloudRegion>> regions;
  // The fake receives a region object and not a fixture key, so lists are stored under hash_key(),
  // and looking one up by "us" would miss.
  QMap<QString, QList<std::shared_ptr<CloudNode>>> workers;  // region hash key -> workers
  // Holds the same shared objects as the lists in workers, so tests can compare pointers, and an
  // update made through this map is seen by the dialog too.
  QMap<QString, std::shared_ptr<CloudNode>> by_id;
  // Fixture keys in the order the fake manager reports them. Regions left out here still exist in
  // regions and can be reached through a current worker.
  QStringList region_order;
  // A fixture key. When empty, the lookup in regions yields a null pointer, which stands for
  // having no preferred region.
  QString preferred;
  // Filled only by the plain launch. The launch with a continuation goes through another hook, so
  // this list staying empty proves which path was taken.
  QStringList launched;  // region names handed to the launch
  tavrix_test::BoxRecorder boxes;
  // Every request the dialog makes to the explorer, in order, including those answered with a
  // cancel.
  QList<Explore2Task> tasks;
  // Answers are taken from the front, one per request. Once the list is empty the explorer behaves
  // as if cancelled.
  QList<Explore2Result> explorer_answers;

  // The region key must already be in regions, because the region is dereferenced to file the
  // worker. Adding an id twice appends a second worker to the list but replaces the entry in
  // by_id.
  std::shared_ptr<CloudNode> add_worker(const QString& id, const QString& region_key, bool ready = true,
                                        double memory_gb = 16, std::optional<NodeSystemStat> stat = {}) {
    CloudNodeData data;
    data.instance_id = id;
    data.name = QStringLiteral("worker-") + id;
    data.region = regions.value(region_key);
    // Readiness is independent of the state here: a worker added with ready = false still reports
    // RUNNING. Tests that need a stopped worker must set the state themselves.
    data.ready = ready;
    data.state = NodeState::RUNNING;
    data.version = QStringLiteral("2.4.1");
    data.instance_type_def = CloudInstanceTypeDef{
        .instance_type = QStringLiteral("m5.xlarge"), .cpu_cores = 4, .memory_gb = memory_gb, .gpu_cores = 1};
    // An empty optional means nothing has been measured, which the dialog must show differently
    // from zero free memory.
    data.system_stat = stat;
    auto node = std::make_shared<CloudNode>(data);
    workers[data.region->hash_key()] << node;
    by_id[id] = node;
    return node;
  }

  // Opens on a fixed file source with 500 sampled rows. An empty node_id means no current worker;
  // an unknown id also ends up as null, so the worker must have been added before this call.
  std::unique_ptr<Dialog> open(Task task = Task::DEFAULT, const QString& node_id = {},
                               std::optional<int> worker_id = std::nullopt, Dialog::OkCallback ok = {}) {
    return std::make_unique<Dialog>(nullptr, std::move(ok), 3,
                                    std::make_shared<NodeFileConnConf>(QStringLiteral("/data/sales.csv")),
                                    sampling(500), task, node_id.isEmpty() ? nullptr : by_id.value(node_id), worker_id);
  }

  // Changes the combo the way a user's choice would, and the dialog reacts within the call, so
  // callers check the outcome straight afterwards. A failed QVERIFY2 leaves only this helper; the
  // calling test records the failure but runs on.
  void select(Dialog& d, const QString& text) {
    const int index = d.ui.cloud_nodes_combo->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    d.ui.cloud_nodes_combo->setCurrentIndex(index);
  }

 private slots:
  void initTestCase() { tavrix_test::temp_dir(QStringLiteral("worker_config")); }

  // Qt Test calls this before every test function and again before every data row, so no row sees
  // what another one left behind. The regions must be filled before the workers, since
  // add_worker() looks them up.
  void init() {
    regions.clear();
    workers.clear();
    by_id.clear();
    launched.clear();
    boxes.clear();
    tasks.clear();
    explorer_answers.clear();
    // The two texts are used in different places: the name "us-east-1" appears in the details and
    // in launched, the long name "US East" in the combo entries.
    regions[QStringLiteral("us")] = std::make_shared<AWSRegion>(QStringLiteral("us-east-1"), QStringLiteral("US East"));
    regions[QStringLiteral("eu")] = std::make_shared<AWSRegion>(QStringLiteral("eu-west-1"), QStringLiteral("EU West"));
    regions[QStringLiteral("lc")] = std::make_shared<LocalContainerRegion>();
    // Keys of the fixture: region keys are "us", "eu", "lc"; lookups go by the region's own hash key.
    add_worker(QStringLiteral("a"), QStringLiteral("us"));
    // Not ready, so the combo has to skip it. It sits between two ready workers of the same region
    // to show that the others keep their order.
    add_worker(QStringLiteral("b"), QStringLiteral("us"), false);
    add_worker(QStringLiteral("c"), QStringLiteral("us"));
    add_worker(QStringLiteral("d"), QStringLiteral("eu"));
    add_worker(QStringLiteral("l"), QStringLiteral("lc"));
    // Deliberately not the order in which the regions were created above. The local container
    // region is left out, so worker "l" appears only in tests that ask for it.
    region_order = {QStringLiteral("eu"), QStringLiteral("us")};
    preferred.clear();
    // Rebuilt for each row, which also drops hooks that an earlier test assigned to it. Those
    // hooks capture that test's local variables by reference and must not be called after it ends.
    worker_source = std::make_unique<tavrix_test::FakeWorkerSource>(tavrix_test::FakeWorkerSource::Answers{
        .get_region_list =
            [this] {
              QList<std::shared_ptr<CloudRegion>> list;
              for (const QString& key : region_order) list << regions.value(key);
              return list;
            },
        .get_node_list = [this](const std::shared_ptr<CloudRegion>& r) { return workers.value(r->hash_key()); },
        .get_preferred_region = [this] { return regions.value(preferred); },
        .launch_with_dialog = [this](const std::shared_ptr<CloudRegion>& r) { launched << r->name; },
    });
    // Records the request first and then answers it, so cancelled requests are counted as well.
    chooser = std::make_unique<tavrix_test::FakeSourceChooser>(
        [this](QWidget*, const Explore2Task& task) -> std::optional<Explore2Result> {
          tasks << task;
          if (explorer_answers.isEmpty()) return std::nullopt;
          return explorer_answers.takeFirst();
        });
  }

  // The fakes capture this object, so they are released while it still exists. The final install
  // leaves no chooser registered after the last test.
  void cleanupTestCase() {
    worker_source.reset();
    chooser.reset();
    SourceChooser::install(nullptr);
  }

  // ---- set-up per task

  void per_task_data() {
    QTest::addColumn<Task>("task");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("explanation");  // "" for the default one
    // This column and the next hold names from the table in per_task(), separated by spaces and in
    // that table's order. The comparison is on the joined string, so "reload details_button" would
    // fail where "details_button reload" passes.
    QTest::addColumn<QString>("hidden");
    QTest::addColumn<QString>("highlighted");
    QTest::addColumn<bool>("details_open");
    QTest::newRow("default") << Task::DEFAULT << "Cloud Worker Configuration"
                             << ""
                             << ""
                             << "" << false;
    // Only the widgets hidden themselves are named. The parts of the sampling panel vanish along
    // with their group box but are not listed, because they are not hidden in their own right.
    QTest::newRow("upload") << Task::UPLOAD_TO_CLOUD << "Move to Cloud"
                            << "Please select a Cloud Worker below to upload the data and start using Cloud Worker "
                               "features right away"
                            << "source sampling details_button reload replicate"
                            << "" << false;
    QTest::newRow("load from original")
        << Task::LOAD_FROM_ORIGINAL_SOURCE << "Load from original source"
        << "Please select a Cloud Worker below in order to load fresh data and re-apply steps. You can switch to an "
           "entirely new data source as well."
        << "details_button reload"
        << "worker_box combo" << false;
    QTest::newRow("change source") << Task::CHANGE_DATA_SOURCE << "Cloud Worker Configuration"
                                   << ""
                                   << ""
                                   << "source source_label source_button" << false;
    QTest::newRow("change sampling") << Task::CHANGE_SAMPLING_SETTINGS << "Cloud Worker Configuration"
                                     << ""
                                     << ""
                                     << "sampling" << false;
    // Highlights two parts inside the sampling panel as well as its group box, so the panel has to
    // exist before the highlighting is applied.
    QTest::newRow("change engine") << Task::CHANGE_ENGINE << "Cloud Worker Configuration"
                                   << ""
                                   << ""
                                   << "sampling panel_advanced panel_description" << false;
    QTest::newRow("change worker") << Task::CHANGE_NODE << "Cloud Worker Configuration"
                                   << ""
                                   << ""
                                   << "worker_box combo" << false;
    QTest::newRow("replicate") << Task::REPLICATE << "Cloud Worker Configuration"
                               << ""
                               << ""
                               << "replicate" << false;
    // The only task that opens with the details already unfolded.
    QTest::newRow("view details") << Task::VIEW_NODE_DETAILS << "Cloud Worker Configuration"
                                  << ""
                                  << ""
                                  << "details_button" << true;
  }

  // Every task is opened with the same worker and process, so any difference between the rows
  // comes from the task alone.
  void per_task() {
    QFETCH(Task, task);
    QFETCH(QString, title);
    QFETCH(QString, explanation);
    QFETCH(QString, hidden);
    QFETCH(QString, highlighted);
    QFETCH(bool, details_open);
    const auto d = open(task, QStringLiteral("c"), 7);
    const Ui_CloudWorkerConfigDialogBase& ui = d->ui;
    QCOMPARE(d->windowTitle(), title);
    QCOMPARE(ui.title_label->text(), explanation.isEmpty() ? Dialog::DEFAULT_EXPLANATION : explanation);

    // No data row names "buttons", so its entry checks for every task that the button box is
    // neither hidden nor highlighted.
    const QList<std::pair<const char*, QWidget*>> widgets{
        {"source", ui.data_source_group_box},
        {"source_label", ui.data_source_label},
        {"source_button", ui.data_source_tool_button},
        {"sampling", ui.sampling_settings_groupbox},
        {"panel_advanced", d->sampling_settings_widget->ui.advanced_settings_push_button},
        {"panel_description", d->sampling_settings_widget->ui.selected_advanced_settings_description_label},
        {"worker_box", ui.cloud_node_settings_group_box},
        {"combo", ui.cloud_nodes_combo},
        {"details_button", ui.node_details_button},
        {"reload", ui.reload_button},
        {"replicate", ui.replicate_button},
        {"buttons", ui.buttonBox},
    };
    QStringList hidden_names;
    QStringList highlighted_names;
    for (const auto& [name, w] : widgets) {
      // The dialog is never shown in this test, so isVisible() would be false for every widget.
      // isHidden() reports only what was hidden explicitly.
      if (w->isHidden()) hidden_names << QString::fromLatin1(name);
      if (is_highlighted(w)) highlighted_names << QString::fromLatin1(name);
    }
    QCOMPARE(hidden_names.join(QLatin1Char(' ')), hidden);
    QCOMPARE(highlighted_names.join(QLatin1Char(' ')), highlighted);
    QCOMPARE(!ui.cloud_node_details_frame->isHidden(), details_open);
    QCOMPARE(d->is_node_details_visible(), details_open);
    // The preselected current worker does not leave its status line showing.
    QCOMPARE(ui.cloud_nodes_combo->currentText(), QStringLiteral("US East - worker-c - current"));
    // Preselecting the worker must not count as a user's choice. When a worker is picked later the
    // line does appear, as status_line() checks.
    QVERIFY(ui.selected_node_status_label->isHidden());
    QCOMPARE(ui.selected_node_status_label->text(), QString());
  }

  // Emits the pressed signal directly, since that is the signal the dialog must react to. With the
  // default task the details start folded, so the first press unfolds them and the second folds
  // them again.
  void details_button_toggles_on_press() {
    const auto d = open();
    QToolButton* button = d->ui.node_details_button;
    emit button->pressed();
    QCOMPARE(button->arrowType(), Qt::DownArrow);
    QVERIFY(!d->ui.cloud_node_details_frame->isHidden());
    emit button->pressed();
    QCOMPARE(button->arrowType(), Qt::RightArrow);
    QVERIFY(d->ui.cloud_node_details_frame->isHidden());
  }

  // ---- worker combo

  void worker_combo_data() {
    QTest::addColumn<QString>("node");  // current worker's id, "" for none
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<QString>("entries");
    QTest::addColumn<QString>("current");
    // The first and last entries do not depend on any worker and are there even when the manager
    // reports no region.
    QTest::newRow("no regions") << "" << QStringList{} << "Please select|Start New"
                                << "Please select";
    // Worker "b" is missing because it is not ready, and "l" because its region is not in the
    // reported list.
    QTest::newRow("two regions in the manager's order, not ready skipped")
        << "" << QStringList{"eu", "us"}
        << "Please select|EU West - worker-d|US East - worker-a|US East - worker-c|Start New"
        << "Please select";
    // The European worker "d" disappears although its region is reported: a current worker narrows
    // the list to its own region.
    QTest::newRow("current worker: its region only, preselected")
        << "c" << QStringList{"eu", "us"} << "Please select|US East - worker-a|US East - worker-c - current|Start New"
        << "US East - worker-c - current";
    // The region of "b" still narrows the list, but "b" itself is not offered, so there is nothing
    // to preselect and the placeholder stays current.
    QTest::newRow("current worker not ready")
        << "b" << QStringList{"eu", "us"} << "Please select|US East - worker-a|US East - worker-c|Start New"
        << "Please select";
    // A local container is shown by its region's text alone, without a worker name.
    QTest::newRow("local container") << "" << QStringList{"lc"} << "Please select|Local Containers|Start New"
                                     << "Please select";
    // The manager reports only "us" here, yet the container is listed. With a current worker the
    // region comes from that worker and not from the manager's list.
    QTest::newRow("local container, current")
        << "l" << QStringList{"us"} << "Please select|Local Containers - current|Start New"
        << "Local Containers - current";
  }

  void worker_combo() {
    QFETCH(QString, node);
    QFETCH(QStringList, order);
    QFETCH(QString, entries);
    QFETCH(QString, current);
    region_order = order;
    const auto d = open(Task::DEFAULT, node);
    QComboBox* combo = d->ui.cloud_nodes_combo;
    // The scope operator is needed because the fetched variable of the same name hides the helper
    // function.
    QCOMPARE(::entries(combo), entries);
    QCOMPARE(combo->currentText(), current);
    // The two fixed entries carry marker strings as item data, so they can be told apart from
    // workers without relying on their displayed text.
    QCOMPARE(combo->itemData(0).toString(), Dialog::PLEASE_SELECT);
    QCOMPARE(combo->itemData(combo->count() - 1).toString(), Dialog::LAUNCH_NEW);
    // The getter answers the entry's worker object itself, none for a placeholder.
    const auto selected = d->get_selected_node();
    if (current == QStringLiteral("Please select"))
      QVERIFY(!selected);
    else
      QCOMPARE(selected.get(), by_id.value(node).get());
    // Stops one short of the last entry, because selecting "Start New" would close the dialog.
    // With two regions there are 5 entries, so index 3 is worker-c; with no regions there are 2,
    // so index 0 is the placeholder and the next check is skipped.
    combo->setCurrentIndex(combo->count() - 2);  // the last worker, or "Please select"
    if (combo->currentIndex() > 0) QVERIFY(d->get_selected_node());
  }

  void status_line_data() {
    QTest::addColumn<QString>("region");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("measured");
    // 12.5 of 31.25 GiB is exactly 40%. The worker's instance type has 32 GB, which would give
    // 39%, so the row shows that this line takes the total from the measured statistics.
    QTest::newRow("named worker") << "us"
                                  << "US East - worker-z"
                                  << "worker-z has 12.5GB free memory (40%)" << true;
    QTest::newRow("local container") << "lc"
                                     << "Local Containers"
                                     << "Local Containers has 12.5GB free memory (40%)" << true;
    // Without statistics the line must say so and not report 0GB free.
    QTest::newRow("not measured yet") << "lc"
                                      << "Local Containers"
                                      << "Local Containers: free memory not measured yet" << false;
  }

  void status_line() {
    QFETCH(QString, region);
    QFETCH(QString, entry);
    QFETCH(QString, status);
    QFETCH(bool, measured);
    // Both products are whole numbers of bytes, 13421772800 and 33554432000, so the conversion to
    // qint64 loses nothing.
    NodeSystemStat stat{.free_mem_bytes = qint64(12.5 * GiB), .total_mem_bytes = qint64(31.25 * GiB)};
    // Removes the standard workers from the lists so that "z" is the only one offered.
    workers.clear();
    add_worker(QStringLiteral("z"), region, true, 32, measured ? std::optional<NodeSystemStat>(stat) : std::nullopt);
    region_order = {region};
    const auto d = open();
    select(*d, entry);
    QVERIFY(!d->ui.selected_node_status_label->isHidden());
    QCOMPARE(d->ui.selected_node_status_label->text(), status);
    // Back on "Please select" the line keeps its last text.
    d->ui.cloud_nodes_combo->setCurrentIndex(0);
    QCOMPARE(d->ui.selected_node_status_label->text(), status);
  }

  void start_new_data() {
    QTest::addColumn<bool>("can_launch");
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("preferred_region");
    QTest::addColumn<QStringList>("launched_in");
    QTest::addColumn<QStringList>("messages");
    // The preferred region is set, so the missing source is the only reason for the message.
    QTest::newRow("no worker source installed")
        << false << ""
        << "eu" << QStringList{} << QStringList{"internal error: no Cloud Worker source was installed"};
    QTest::newRow("current worker's region over the preferred one")
        << true << "c"
        << "eu" << QStringList{"us-east-1"} << QStringList{};
    QTest::newRow("preferred region") << true << ""
                                      << "eu" << QStringList{"eu-west-1"} << QStringList{};
    // An empty key makes the fake return a null region. With no current worker either, there is
    // nowhere to launch, and the user gets a message in place of a launch.
    QTest::newRow("no region") << true << ""
                               << "" << QStringList{} << QStringList{Dialog::NO_CLOUD_CONFIG_MSG};
  }

  void start_new() {
    QFETCH(bool, can_launch);
    QFETCH(QString, node);
    QFETCH(QString, preferred_region);
    QFETCH(QStringList, launched_in);
    QFETCH(QStringList, messages);
    // Must happen before the dialog is used, so that it finds no source when "Start New" is
    // chosen.
    if (!can_launch) worker_source.reset();
    preferred = preferred_region;
    int callbacks = 0;
    const auto d = open(Task::DEFAULT, node, std::nullopt, [&callbacks](Dialog*) { ++callbacks; });
    // A new QDialog already reports Rejected, so the result alone would not prove that the dialog
    // closed. Showing it first gives the visibility check below its meaning.
    d->show();
    select(*d, QStringLiteral("Start New"));
    QCOMPARE(d->result(), int(QDialog::Rejected));
    QVERIFY(!d->isVisible());
    // "Start New" closes the dialog as a rejection, so the OK callback must not run, even when a
    // launch did take place.
    QCOMPARE(callbacks, 0);
    QCOMPARE(launched, launched_in);
    QCOMPARE(boxes.texts(), messages);
  }

  // With a continuation, "Start New" takes it while the dialog still holds the user's choices and hands it to the
  // launch, which calls it with the new worker once ready.
  void start_new_continues_with_the_new_worker() {
    preferred = QStringLiteral("eu");
    std::function<void(const Dialog::NodePtr&)> pending;
    QString launched_region;
    // The hook stores the ready callback without calling it, which leaves the launch pending until
    // the test decides that the worker is up.
    worker_source->on.launch_with_dialog_then = [&](const std::shared_ptr<CloudRegion>& r,
                                                    WorkerSource::LaunchReady on_ready) {
      launched_region = r->name;
      pending = std::move(on_ready);
    };
    const auto d = open(Task::UPLOAD_TO_CLOUD, QString(), std::nullopt, [](Dialog*) {});
    d->show();
    bool asked_while_open = false;
    Dialog::NodePtr received;
    // Returns the function that is to receive the new worker. Noting the visibility here proves
    // that the dialog asks for it before closing, while its widgets still hold the user's choices.
    d->continue_with_new_worker = [&]() -> std::function<void(const Dialog::NodePtr&)> {
      asked_while_open = d->isVisible();
      return [&received](const Dialog::NodePtr& n) { received = n; };
    };
    select(*d, QStringLiteral("Start New"));
    QCOMPARE(d->result(), int(QDialog::Rejected));
    QVERIFY(asked_while_open);
    QCOMPARE(launched_region, QStringLiteral("eu-west-1"));
    // The plain launch must not run in addition, or two workers would be started.
    QVERIFY(launched.isEmpty());
    QVERIFY(pending);
    // Nothing may arrive before the launch reports readiness; the call below plays that part with
    // worker "d".
    QVERIFY(!received);
    pending(by_id.value(QStringLiteral("d")));
    QVERIFY(received == by_id.value(QStringLiteral("d")));
  }

  // Move to Cloud while the only local container is stopped: the combo offers to resume it (a new one would be
  // refused); choosing it resumes that worker and goes on with it once it is ready, as "Start New" does.
  void stopped_local_container_is_offered_to_resume() {
    region_order = {QStringLiteral("lc")};
    const auto local = by_id.value(QStringLiteral("l"));
    // A copy is changed and written back with update(). The worker object stays the same one the
    // fake lists, so the pointer comparisons below still hold.
    CloudNodeData data = local->data();
    data.ready = false;
    data.state = NodeState::STOPPED;
    local->update(data);
    local->set_ready(false);
    Dialog::NodePtr resumed;
    std::function<void(const Dialog::NodePtr&)> pending;
    // Resuming has its own hook, separate from launching. It also receives the worker, so the test
    // can check that the stopped container itself is started.
    worker_source->on.start_then = [&](const Dialog::NodePtr& n, WorkerSource::LaunchReady on_ready) {
      resumed = n;
      pending = std::move(on_ready);
    };
    const auto d = open(Task::UPLOAD_TO_CLOUD, QString(), std::nullopt, [](Dialog*) {});
    d->show();
    Dialog::NodePtr received;
    d->continue_with_new_worker = [&]() -> std::function<void(const Dialog::NodePtr&)> {
      return [&received](const Dialog::NodePtr& n) { received = n; };
    };
    // Built from the region's long name, so the test follows that text if it changes.
    const QString entry = QStringLiteral("Resume %1 (stopped)").arg(regions.value("lc")->long_name);
    QCOMPARE(entries(d->ui.cloud_nodes_combo), QStringLiteral("Please select|") + entry + QStringLiteral("|Start New"));
    select(*d, entry);
    QCOMPARE(d->result(), int(QDialog::Rejected));
    QVERIFY(resumed == local);
    QVERIFY(launched.isEmpty());
    QVERIFY(pending && !received);
    pending(local);
    QVERIFY(received == local);
    // A worksheet on a worker is not offered another one's resume.
    region_order = {QStringLiteral("us")};
    // Worker "b" is stopped and in the same region as "a", so it would be the candidate for a
    // resume entry. It has to be set to STOPPED here because the fixture creates it as running.
    CloudNodeData b = by_id.value(QStringLiteral("b"))->data();
    b.state = NodeState::STOPPED;
    by_id.value(QStringLiteral("b"))->update(b);
    const auto on_worker = open(Task::CHANGE_NODE, QStringLiteral("a"));
    QVERIFY(!entries(on_worker->ui.cloud_nodes_combo).contains("Resume"));
  }

  // ---- details

  void details_figures_data() {
    QTest::addColumn<double>("memory_gb");
    QTest::addColumn<qint64>("free_bytes");  // -1: no statistics fetched
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("free");
    QTest::addColumn<QString>("percentage");
    QTest::addColumn<QString>("workers");
    QTest::newRow("a third, cut toward zero") << 3.0 << GiB << "3 GB"
                                              << "1 GB"
                                              << "33"
                                              << "2";
    // 8000000000 bytes are about 7.45 GiB, shown rounded as 7.5 GB. Divided by 16 that is 46.6%,
    // shown as 46: the amount is rounded, but the percentage is cut.
    QTest::newRow("16 GB, 8e9 free") << 16.0 << qint64(8000000000) << "16 GB"
                                     << "7.5 GB"
                                     << "46"
                                     << "2";
    // 3 of 15.5 is 19.35%, shown as 19. The total keeps its fraction, while a whole number such as
    // 16.0 is shown without one.
    QTest::newRow("fractional total") << 15.5 << 3 * GiB << "15.5 GB"
                                      << "3 GB"
                                      << "19"
                                      << "2";
    // A percentage of zero memory is undefined, so the field stays empty while the free amount is
    // still shown.
    QTest::newRow("total memory 0") << 0.0 << GiB << "0 GB"
                                    << "1 GB"
                                    << ""
                                    << "2";
    QTest::newRow("no statistics") << 16.0 << qint64(-1) << "16 GB"
                                   << ""
                                   << ""
                                   << "";
  }

  void details_figures() {
    QFETCH(double, memory_gb);
    QFETCH(qint64, free_bytes);
    QFETCH(QString, total);
    QFETCH(QString, free);
    QFETCH(QString, percentage);
    QFETCH(QString, workers);
    std::optional<NodeSystemStat> stat;
    // The measured total is fixed at 64 GiB and matches no row's memory. With 3 GB and 1 GiB free,
    // the expected 33 can only come from the instance type's memory; the measured total would give
    // 1. The status line in status_line() does the opposite.
    if (free_bytes >= 0)
      stat = NodeSystemStat{.free_mem_bytes = free_bytes, .total_mem_bytes = 64 * GiB, .workers_count = 2};
    add_worker(QStringLiteral("x"), QStringLiteral("us"), true, memory_gb, stat);
    // The new worker is passed as the current one, so its details are filled on opening, without a
    // choice in the combo.
    const auto d = open(Task::VIEW_NODE_DETAILS, QStringLiteral("x"));
    const Ui_CloudWorkerConfigDialogBase& ui = d->ui;
    QCOMPARE(ui.region_name_value_label->text(), QStringLiteral("us-east-1"));
    QCOMPARE(ui.cloud_node_name_value_label->text(), QStringLiteral("worker-x"));
    QCOMPARE(ui.instance_id_value_label->text(), QStringLiteral("x"));
    QCOMPARE(ui.instance_type_value_label->text(), QStringLiteral("m5.xlarge"));
    QCOMPARE(ui.cloud_node_state_value_label->text(), QStringLiteral("running"));
    QCOMPARE(ui.node_version_value_label->text(), QStringLiteral("2.4.1"));
    QCOMPARE(ui.cpu_value_label->text(), QStringLiteral("4"));
    QCOMPARE(ui.gpu_value_label->text(), QStringLiteral("1"));
    QCOMPARE(ui.total_memory_value_label->text(), total);
    QCOMPARE(ui.free_memory_value_label->text(), free);
    QCOMPARE(ui.free_memory_percentage_value_label->text(), percentage);
    QCOMPARE(ui.workers_value_label->text(), workers);
  }

  void process_details_data() {
    QTest::addColumn<int>("worker_id");  // -1: none
    QTest::addColumn<QString>("process_id");
    QTest::addColumn<QString>("os_pid");
    QTest::addColumn<QString>("memory");
    // The expected memory text comes from the same formatter, so the row checks which figure is
    // shown and not how it is written.
    QTest::newRow("known process") << 7 << "7"
                                   << "4242" << TextUtil::bytes_to_text(3 * 1048576);
    // Process 8 has no entry in the statistics. Its id is still shown, because the caller passed
    // it in, while the measured fields stay empty.
    QTest::newRow("process without figures") << 8 << "8"
                                             << ""
                                             << "";
    QTest::newRow("no process") << -1 << ""
                                << ""
                                << "";
  }

  void process_details() {
    QFETCH(int, worker_id);
    QFETCH(QString, process_id);
    QFETCH(QString, os_pid);
    QFETCH(QString, memory);
    NodeSystemStat stat{.free_mem_bytes = GiB, .total_mem_bytes = 4 * GiB, .workers_count = 1};
    // The key is the process id passed to the dialog; the values are the operating system's pid
    // and the memory in bytes.
    stat.workers.insert(7, {4242, 3 * 1048576});
    add_worker(QStringLiteral("p"), QStringLiteral("us"), true, 4, stat);
    const auto d =
        open(Task::DEFAULT, QStringLiteral("p"), worker_id < 0 ? std::nullopt : std::optional<int>(worker_id));
    QCOMPARE(d->ui.worker_id_value_label->text(), process_id);
    QCOMPARE(d->ui.process_id_value_label->text(), os_pid);
    QCOMPARE(d->ui.worker_memory_value_label->text(), memory);
  }

  // ---- results

  void results_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("callbacks");
    QTest::addColumn<bool>("reload");
    QTest::addColumn<bool>("replicate");
    QTest::newRow("ok") << "ok" << int(QDialog::Accepted) << 1 << false << false;
    QTest::newRow("reload") << "reload" << int(QDialog::Accepted) << 1 << true << false;
    QTest::newRow("replicate") << "replicate" << int(QDialog::Accepted) << 1 << false << true;
    // Cancelling is the one button that must not reach the callback.
    QTest::newRow("cancel") << "cancel" << int(QDialog::Rejected) << 0 << false << false;
  }

  void results() {
    QFETCH(QString, button);
    QFETCH(int, result);
    QFETCH(int, callbacks);
    QFETCH(bool, reload);
    QFETCH(bool, replicate);
    // Holds copies of what the callback sees at the moment it runs, so later changes to the dialog
    // cannot alter the evidence. The initial -1 is neither Accepted nor Rejected.
    struct Seen {
      int result = -1;
      bool reload = false;
      bool replicate = false;
      QString node;
      std::optional<qint64> rows;
      Task task = Task::DEFAULT;
    };
    QList<Seen> seen;
    const auto d = open(Task::CHANGE_NODE, QStringLiteral("c"), 7, [&seen](Dialog* dialog) {
      const auto node = dialog->get_selected_node();
      seen << Seen{dialog->result(),
                   dialog->reload_requested,
                   dialog->replicate_requested,
                   node ? node->instance_id() : QString(),
                   dialog->get_selected_sampling_settings()->sample_size_app,
                   dialog->task};
    });
    d->show();
    // The dialog opens on "c". Picking "a" makes sure that the callback reads the user's choice
    // and not the initial worker.
    select(*d, QStringLiteral("US East - worker-a"));
    // Writes through the pointer the getter returns. The callback reads 900 back through the same
    // getter, where the untouched settings would give 500.
    d->get_selected_sampling_settings()->sample_size_app = 900;  // as edited in the panel
    if (button == QStringLiteral("ok"))
      d->ui.buttonBox->button(QDialogButtonBox::Ok)->click();
    else if (button == QStringLiteral("cancel"))
      d->ui.buttonBox->button(QDialogButtonBox::Cancel)->click();
    else
      (button == QStringLiteral("reload") ? d->ui.reload_button : d->ui.replicate_button)->click();
    QCOMPARE(d->result(), result);
    QVERIFY(!d->isVisible());
    QCOMPARE(seen.size(), callbacks);
    // After a cancel nothing was recorded, and reading seen[0] would be out of range.
    if (seen.isEmpty()) return;
    // The callback runs after the acceptance and reads the outcome through the getters.
    QCOMPARE(seen[0].result, int(QDialog::Accepted));
    QCOMPARE(seen[0].reload, reload);
    QCOMPARE(seen[0].replicate, replicate);
    QCOMPARE(seen[0].node, QStringLiteral("a"));
    QCOMPARE(seen[0].rows, std::optional<qint64>(900));
    QCOMPARE(seen[0].task, Task::CHANGE_NODE);
  }

  // ---- another data source

  void data_source_data() {
    QTest::addColumn<QString>("kind");  // "" : explorer cancelled
    // Whether the selected worker survives the new source: it is dropped for a local file and for
    // in-memory data, and kept for a worker file, object storage or a cancel.
    QTest::addColumn<bool>("keeps_worker");
    QTest::newRow("local file") << "local" << false;
    QTest::newRow("in-memory data") << "memory" << false;
    QTest::newRow("worker file") << "node" << true;
    QTest::newRow("object storage") << "s3" << true;
    QTest::newRow("cancelled") << "" << true;
  }

  void data_source() {
    QFETCH(QString, kind);
    QFETCH(bool, keeps_worker);
    // Stays null for the cancelled row. No answers are queued then, so both clicks are answered
    // with a cancel.
    ConnConfPtr chosen;
    if (kind == QStringLiteral("local")) chosen = std::make_shared<LocalFileConnConf>(QStringLiteral("/tmp/l.csv"));
    if (kind == QStringLiteral("memory")) chosen = std::make_shared<InMemoryConnConf>();
    if (kind == QStringLiteral("node")) chosen = std::make_shared<NodeFileConnConf>(QStringLiteral("/w/n.csv"));
    if (kind == QStringLiteral("s3")) chosen = std::make_shared<S3ConnConf>();
    const auto new_sampling = sampling(77);
    // Chosen twice: the second choice re-initialises the same sampling panel.
    if (chosen)
      for (int i = 0; i < 2; ++i)
        explorer_answers << Explore2Result(chosen, regions.value(QStringLiteral("us")), nullptr, nullptr, new_sampling);

    // This task opens with the details unfolded, so the test can see them fold when the worker
    // selection is dropped.
    const auto d = open(Task::VIEW_NODE_DETAILS, QStringLiteral("c"));
    // Kept to check that a cancel leaves the very same connection object in place, not merely an
    // equal one.
    const ConnConfPtr before = d->conn_conf;
    const QString label_before = d->ui.data_source_label->text();
    for (int i = 0; i < 2; ++i) d->ui.data_source_tool_button->click();

    QCOMPARE(tasks.size(), 2);
    QCOMPARE(tasks[0].mode, Explore2Mode::SELECT_PATH);
    QCOMPARE(tasks[0].ok_button_text, QStringLiteral("Select"));
    // The request carries no limits on regions or connection types, so the user may pick from
    // anything the explorer offers.
    QVERIFY(!tasks[0].regions && !tasks[0].allowed_conn_types);
    QCOMPARE(d->conn_conf, chosen ? chosen : before);
    QCOMPARE(d->ui.data_source_label->text(), chosen ? chosen->friendly_long_desc() : label_before);
    QCOMPARE(d->get_selected_sampling_settings()->sample_size_app, std::optional<qint64>(chosen ? 77 : 500));
    // If the second choice added a new panel without removing or reusing the first, two would be
    // found here.
    QCOMPARE(d->ui.sampling_settings_groupbox->findChildren<SamplingSettingsWidget*>().size(), 1);
    QCOMPARE(d->ui.cloud_nodes_combo->currentText(),
             keeps_worker ? QStringLiteral("US East - worker-c - current") : QStringLiteral("Please select"));
    QCOMPARE(d->get_selected_node() != nullptr, keeps_worker);
    QCOMPARE(d->is_node_details_visible(), keeps_worker);
    // Only the combo's selection is cleared. The member still points to "c", even in the rows
    // where get_selected_node() returns null.
    QCOMPARE(d->node, by_id.value(QStringLiteral("c")));  // the dialog's own worker is never changed
  }

  void data_source_without_explorer() {
    // Undoes what init() set up for this test; the next init() would create a new chooser. The
    // click must then end in a message and not in a call through a null chooser.
    chooser.reset();
    SourceChooser::install(nullptr);
    const auto d = open();
    d->ui.data_source_tool_button->click();
    QCOMPARE(boxes.texts(), QStringList{"internal error: no data source chooser was installed"});
  }
};

// Creates the application object that widgets need and runs the private slots as tests; slots
// ending in _data only supply rows. The moc include after it is required because a class with
// Q_OBJECT is defined in this source file.
QTEST_MAIN(TestCloudWorkerConfigDialog)
#include "tst_cloud_worker_config_dialog.moc"
