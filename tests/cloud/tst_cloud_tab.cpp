#include <sys/wait.h>
#include <unistd.h>

#include <QtTest>

#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QJsonObject>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeView>

#include "cloud/cloud_app_manager.h"
#include "cloud/cloud_app_manager_factory.h"
#include "cloud/cloud_tab.h"
#include "cloud/cloud_tab_kind.h"
#include "common/cloud_fixture.h"
#include "foundation/app_conf.h"
#include "foundation/app_def.h"
#include "foundation/app_state.h"
#include "foundation/msg_box.h"
#include "foundation/signal_registry.h"
#include "models/tvx_cloud_node_tree_model.h"
#include "shell/tab_kind_registry.h"
#include "support/box_recorder.h"
#include "support/lock_holder.h"
#include "support/tab_host_window.h"
#include "support/test_support.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/cloud_conf/cloud_conf.h"
#include "tavrixcore/cloud_def/cloud_instance_config.h"
#include "tavrixcore/cloud_def/cloud_instances.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/cloud_node/cloud_manager.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/sim/app_users.h"
#include "tavrixcore/sim/sim_env.h"
#include "tavrixcore/sim/sim_node_launcher.h"

using namespace tavrixcore;
using RegionPtr = CloudTab::RegionPtr;
using NodePtr = CloudTab::NodePtr;

// What no widget reaches on its own: Replicate where the region hides it (hidden actions are disabled, and the
// simulated workers are all local containers, whose region hides it), the replication target's choice (the
// command goes on to copy files once one is chosen) and the tree's lock (held elsewhere only by a refresh on
// another thread).
struct CloudTabTestAccess {
  static void replicate(CloudTab& tab) { tab._on_replicate(); }
  static NodePtr target(CloudTab& tab, const NodePtr& source) {
    return tab._select_target_node_for_replication(source);
  }
  static tavrixcore::TimedMutex& tree_lock(CloudTab& tab) { return tab._refresh_nodes_tree_view_lock; }
  static int padded(int width) { return CloudTab::_padded_width(width); }
};

struct CloudAppManagerTestAccess {
  static tavrixcore::TimedMutex& region_list_lock(CloudAppManager& m) { return m._region_list_lock; }
};

namespace {

using namespace cloud_fixture;

// Every kind of region: a service sign-in, one AWS account, the local containers.
void configure_every_kind() {
  core_conf_glbl().k8s_config_list.set({K8sConfig("https://svc.example.com", "a@x.org", "t1").to_map()});
  core_conf_glbl().cloud_config_list.set({aws_conf("eu-west-1")});
  core_conf_glbl().cloud__local_container_enabled.set(true);
}

TabAction* action(CloudTab& tab, const QString& name) {
  for (const auto& a : tab.tab_action_list)
    if (a->name == name) return a.get();
  return nullptr;
}

QStringList combo_texts(const QComboBox& combo) {
  QStringList out;
  for (int i = 0; i < combo.count(); ++i) out << combo.itemText(i);
  return out;
}

}  // namespace

class TestCloudTab : public QObject {
  Q_OBJECT
  std::unique_ptr<tavrix_test::TabHostWindow> win;
  std::unique_ptr<CloudTab> tab;
  tavrix_test::BoxRecorder boxes{QMessageBox::Ok};
  QList<QUrl> opened;

  CloudAppManager& manager() {
    CloudAppManager* m = CloudAppManagerFactory::create_singleton(win.get());
    return *m;
  }
  // The tab over a manager whose start-up refreshes have ended.
  CloudTab& make_tab() {
    [&] { QVERIFY(start_up_ended(manager())); }();
    tab = Tab::create<CloudTab>(AppDef::TAB_ID_CLOUD, QStringLiteral("Cloud Workers"), TabState::READY);
    tab->open();
    [&] {
      QVERIFY(jobs_ended());
      // Shown as the tab manager shows it, so that the user's clicks reach the toolbar and the tree.
      win->tab_holder->addTab(tab->tab_widget, tab->tab_name());
      win->resize(1600, 700);
      win->show();
      QVERIFY(QTest::qWaitForWindowExposed(win.get()));
    }();
    clear_boxes();
    return *tab;
  }
  // Runs a command as the user does: a click on its toolbar button.
  void run(const QString& name) {
    TabAction* a = action(*tab, name);
    QVERIFY2(a && a->toolbar_action, qPrintable(name));
    if (!a->toolbar_action->isVisible()) {
      QCOMPARE(name, QStringLiteral("replicate"));
      CloudTabTestAccess::replicate(*tab);
      return;
    }
    QWidget* button = win->toolbar->widgetForAction(a->toolbar_action);
    QVERIFY2(button && button->isVisible() && button->isEnabled(), qPrintable(name));
    QTest::mouseClick(button, Qt::LeftButton);
  }
  void clear_boxes() { boxes.clear(); }
  RegionPtr region_of_kind(const QString& kind) {
    for (const RegionPtr& r : manager().get_region_list())
      if (r->cloud == kind || (kind == "k8s" && r->is_k8s())) return r;
    return nullptr;
  }
  // Picks the region as the user does; an empty kind picks "Please select".
  void pick(const QString& kind) {
    const int index = kind.isEmpty() ? 0 : tab->cloud_region_combo->findData(region_of_kind(kind)->hash_key());
    QVERIFY(index >= 0);
    tab->cloud_region_combo->setCurrentIndex(index);
  }
  NodePtr launch_local(const QString& name = QString()) {
    LaunchNodeArgs a;
    a.region = CloudRegions::get_local_container_region();
    a.instance_type_def = CloudInstances::find(QStringLiteral("local"), QStringLiteral("local.container"));
    a.instance_config = std::make_shared<CloudInstanceConfig>();
    a.instance_config->name = name;
    auto [node, r] = api_manager_glbl().launch_node(a);
    if (!r.success) qWarning() << r.msg << r.details;
    return node;
  }
  // Simulated workers of the local-container region, known to the core and shown in the tab; a worker
  // without a given name gets the next default one.
  QList<NodePtr> local_workers(int count, const QStringList& names = {}) {
    QList<NodePtr> out;
    for (int i = 0; i < count; ++i) out << launch_local(names.value(i));
    const RegionPtr lc = CloudRegions::get_local_container_region();
    if (!api_manager_glbl().cloud_manager().refresh_node_list(lc).success) return {};
    QList<NodePtr> known;
    for (const NodePtr& n : out) known << manager().find_node_by_instance_id(n->instance_id(), lc);
    return known;
  }
  void select_row_of(const NodePtr& node) {
    auto* model = tab->nodes_tree_view->model();
    for (int row = 0; row < model->rowCount(); ++row) {
      const QModelIndex index = model->index(row, TVXCloudNodeTreeModel::COLUMN_INDEX_INSTANCE_ID);
      if (index.data().toString() == node->instance_id()) {
        QTreeView* view = tab->nodes_tree_view;
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        QCOMPARE(view->currentIndex().row(), row);
        return;
      }
    }
    QFAIL("worker row not shown");
  }
  bool jobs_running() const {
    QList<QThread*> jobs = win->findChildren<QThread*>();
    if (CloudAppManager* m = CloudAppManagerFactory::get_singleton()) jobs << m->findChildren<QThread*>();
    return std::any_of(jobs.begin(), jobs.end(), [](QThread* t) { return t->isRunning(); });
  }
  // Lets the refreshes a pick started end and their results reach the tab.
  void settle() { QVERIFY(jobs_ended(15000)); }
  void change(const NodePtr& node, const std::function<void(CloudNodeData&)>& edit) {
    CloudNodeData d = node->data();
    edit(d);
    node->update(d, true);
  }

 private slots:
  void initTestCase() {
    tavrix_test::fast_simulation();
    CloudTab::open_url = [this](const QUrl& url) { opened << url; };
  }
  void init() {
    win = std::make_unique<tavrix_test::TabHostWindow>();
    if (!session_state_glbl().signal_hub) session_state_glbl().signal_hub = std::make_unique<SignalRegistry>();
    core_conf_glbl().cloud_config_list.set({});
    core_conf_glbl().cloud__default_config_index.set(-1);
    core_conf_glbl().k8s_config_list.set({});
    core_conf_glbl().cloud__local_container_enabled.set(false);
    CloudRegions::reset_region_list();
    app_prefs_glbl().set_cloud__last_region_key(QString());
    CloudTab::choose_item = nullptr;
    clear_boxes();
    boxes.answers.clear();
    opened.clear();
  }
  void cleanup() {
    // The manager's jobs belong to the window: they end before it goes.
    QVERIFY(QTest::qWaitFor([&] { return !jobs_running(); }, 15000));
    tab.reset();
    delete CloudAppManagerFactory::get_singleton();
    const QList<qint64> pids = SimNodeLauncher::started_pids();
    SimNodeLauncher::stop_all_under(SimEnv::root());
    for (qint64 pid : pids) QVERIFY(QTest::qWaitFor([&] { return gone(pid); }, 5000));
    // The next test starts without the stopped workers' records.
    QVERIFY(QDir(SimEnv::root() + QStringLiteral("/local_container/nodes")).removeRecursively());
    core_conf_glbl().cloud__local_container_enabled.set(true);
    QVERIFY(api_manager_glbl().cloud_manager().refresh_node_list(CloudRegions::get_local_container_region()).success);
    win.reset();
  }
  void cleanupTestCase() { CloudTab::open_url = nullptr; }

  // The status line is hidden while no worker was left running; once the start-up clean-up stopped one an ended
  // application left running, the tab names it there.
  void status_line_names_workers_left_running() {
    core_conf_glbl().cloud__local_container_enabled.set(true);
    CloudTab& t = make_tab();
    if (CloudManager::left_running_note().isEmpty()) QVERIFY(t.status_label->isHidden());
    const NodePtr node = launch_local();
    QVERIFY(node);
    QVERIFY(api_manager_glbl().wait_until_node_to_be_ready(CloudRegions::get_local_container_region(), {},
                                                           node->instance_id(), {}, {}, false));
    const QString path = SimEnv::root() + "/local_container/nodes/" + node->instance_id() + "/node.json";
    QJsonObject rec = SimEnv::read_json(path);
    const pid_t child = fork();
    if (child == 0) _exit(0);
    QVERIFY(child > 0);
    QCOMPARE(waitpid(child, nullptr, 0), child);
    rec.insert("owner_pid", qint64(child));
    rec.insert("owner_start", 1);
    QVERIFY(SimEnv::write_json_private(path, rec));
    // The application that ended was the worker's one user: this one never used it.
    AppUsers::leave(QFileInfo(path).path() + "/app_users.json");
    const QString note = CloudManager::handle_left_running_workers();
    QVERIFY2(note.contains(rec.value("name").toString()), qPrintable(note));
    manager().events.on_cloud_nodes_changed(CloudRegions::get_local_container_region());
    QVERIFY(!t.status_label->isHidden());
    QCOMPARE(t.status_label->text(), note);
  }

  // The combo offers "Please select" and the manager's regions in its order, the local containers by their
  // own text; the remembered region is made current without being written again, an unknown one leaves
  // "Please select". Only a region the user picks is remembered.
  void region_combo_data() {
    QTest::addColumn<QString>("remembered");  // a region kind, or a key no region has
    QTest::addColumn<int>("current");
    QTest::newRow("nothing remembered") << QString() << 0;
    QTest::newRow("remembered local containers") << "local" << 3;
    QTest::newRow("remembered AWS region") << "AWS" << 2;
    QTest::newRow("remembered key of no region") << "AWS:nowhere-9" << 0;
  }
  void region_combo() {
    QFETCH(QString, remembered);
    QFETCH(int, current);
    configure_every_kind();
    const QList<RegionPtr> regions = manager().get_region_list();
    QCOMPARE(regions.size(), 3);
    if (const RegionPtr r = region_of_kind(remembered))
      app_prefs_glbl().set_cloud__last_region_key(r->hash_key());
    else if (!remembered.isEmpty())
      app_prefs_glbl().set_cloud__last_region_key(remembered);
    const std::optional<QString> stored = app_prefs_glbl().cloud__last_region_key();
    CloudTab& t = make_tab();

    QCOMPARE(combo_texts(*t.cloud_region_combo),
             (QStringList{"Please select", regions[0]->long_name, regions[1]->long_name, "Local Container"}));
    QVERIFY(!t.cloud_region_combo->itemData(0).isValid());
    for (int i = 0; i < regions.size(); ++i)
      QCOMPARE(t.cloud_region_combo->itemData(i + 1).toString(), regions[i]->hash_key());
    QCOMPARE(t.cloud_region_combo->currentIndex(), current);
    QCOMPARE(app_prefs_glbl().cloud__last_region_key(), stored);
    QVERIFY(current == 0 ? !t.selected_region() : t.selected_region()->hash_key() == regions[current - 1]->hash_key());

    // "Please select" keeps the remembered region; a picked region is remembered.
    pick(QString());
    QCOMPARE(app_prefs_glbl().cloud__last_region_key(), stored);
    pick("local");
    QCOMPARE(app_prefs_glbl().cloud__last_region_key(), std::optional<QString>(regions[2]->hash_key()));

    // A regions-changed event with the same regions keeps the user's choice.
    manager().events.on_regions_changed();
    QCOMPARE(t.cloud_region_combo->currentIndex(), 3);
  }

  // Without any region the combo holds only "Please select", the tree is empty and the disk columns hidden;
  // Start New asks only whether to go online.
  void no_regions() {
    CloudTab& t = make_tab();
    QCOMPARE(combo_texts(*t.cloud_region_combo), QStringList{"Please select"});
    QCOMPARE(t.nodes_tree_view->model()->rowCount(), 0);
    QVERIFY(t.nodes_tree_view->isColumnHidden(TVXCloudNodeTreeModel::COLUMN_INDEX_DISK_FREE));
    boxes.answers << QMessageBox::No;
    run("launch");
    QCOMPARE(boxes.texts(), QStringList{CloudAppManager::ONLINE_QUESTION});
  }

  // Resume, Stop and Reboot show for AWS and local containers, Replicate for AWS only, in the toolbar and
  // the "Cloud" menu alike; "Please select" changes nothing; every other command always shows.
  void action_visibility_data() {
    QTest::addColumn<QStringList>("picks");
    QTest::addColumn<QStringList>("shown");
    const QStringList all{"start", "stop", "reboot", "replicate"};
    QTest::newRow("before any region") << QStringList{} << all;
    QTest::newRow("AWS") << QStringList{"AWS"} << all;
    QTest::newRow("local containers") << QStringList{"local"} << QStringList{"start", "stop", "reboot"};
    QTest::newRow("service region") << QStringList{"k8s"} << QStringList{};
    QTest::newRow("AWS, then local containers")
        << QStringList{"AWS", "local"} << QStringList{"start", "stop", "reboot"};
    QTest::newRow("AWS, then Please select") << QStringList{"AWS", ""} << all;
    QTest::newRow("service region, then Please select") << QStringList{"k8s", ""} << QStringList{};
    QTest::newRow("service region, then AWS") << QStringList{"k8s", "AWS"} << all;
  }
  void action_visibility() {
    QFETCH(QStringList, picks);
    QFETCH(QStringList, shown);
    configure_every_kind();
    CloudTab& t = make_tab();
    for (const QString& kind : picks) pick(kind);
    // The tab manager resets the toolbar each time the tab becomes current again: the same result.
    t.on_reset_toolbar_actions();
    for (const auto& a : t.tab_action_list) {
      if (a->name == "cloud_menu") continue;
      const bool expected = !CloudTab::action_visibility().contains(a->name) || shown.contains(a->name);
      QVERIFY2(a->toolbar_action && a->toolbar_action->isVisible() == expected, qPrintable(a->name));
      QVERIFY2(a->popup_action && a->popup_action->isVisible() == expected, qPrintable(a->name));
    }
  }

  // The "Cloud" menu lists the twelve commands in order, none with a shortcut; the tab title offers Reload and
  // Start New and no save entries.
  void menu_and_title_actions() {
    CloudTab& t = make_tab();
    TabAction* menu = action(t, "cloud_menu");
    QVERIFY(menu && menu->main_menu);
    QStringList entries;
    for (QAction* a : menu->main_menu->actions()) {
      entries << a->text();
      QVERIFY(a->shortcut().isEmpty());
    }
    QCOMPARE(entries, (QStringList{"Reload", "Start New", "Stop", "Resume", "Reboot", "Reset", "Terminate", "Replicate",
                                   "Terminal", "Notebook", "MLflow", "Worker Log"}));
    const auto [names, actions] = t.get_tab_name_right_click_actions();
    QVERIFY(!names);
    QVERIFY(actions);
    QStringList titles_offered;
    for (QAction* a : *actions) titles_offered << a->text();
    QCOMPARE(titles_offered, (QStringList{"Reload", "Start New"}));
    QVERIFY(t.get_mainwnd_actions_to_hide().contains("save_toolbar"));
    QVERIFY(!t.get_mainwnd_actions_to_hide().contains("paste"));
  }

  // A simulated worker is listed with its instance id; disk columns show once the region has a worker.
  // Refreshed free memory or free disk alone are written into the shown rows; the model stays (and with it
  // the user's current row), for an unchanged list as for new figures.
  void worker_rows_show_fresh_figures_data() {
    QTest::addColumn<int>("column");
    QTest::newRow("free memory") << TVXCloudNodeTreeModel::COLUMN_INDEX_FREE_MEM;
    QTest::newRow("free memory %") << TVXCloudNodeTreeModel::COLUMN_INDEX_FREE_MEM_PERCENTAGE;
    QTest::newRow("free disk") << TVXCloudNodeTreeModel::COLUMN_INDEX_DISK_FREE;
    QTest::newRow("free disk %") << TVXCloudNodeTreeModel::COLUMN_INDEX_DISK_FREE_PERCENTAGE;
  }
  void worker_rows_show_fresh_figures() {
    QFETCH(int, column);
    core_conf_glbl().cloud__local_container_enabled.set(true);
    app_prefs_glbl().set_cloud__last_region_key(CloudRegions::get_local_container_region()->hash_key());
    CloudTab& t = make_tab();
    QCOMPARE(t.nodes_tree_view->model()->rowCount(), 0);
    QVERIFY(t.nodes_tree_view->isColumnHidden(TVXCloudNodeTreeModel::COLUMN_INDEX_DISK_TOTAL));

    const QList<NodePtr> nodes = local_workers(1);
    QCOMPARE(nodes.size(), 1);
    const NodePtr node = nodes.first();
    QVERIFY(node);
    change(node, [](CloudNodeData& d) {
      d.system_stat = NodeSystemStat{.free_mem_bytes = 6LL << 30, .total_mem_bytes = 8LL << 30, .workers_count = 1};
      d.disk_total = 100LL << 30;
      d.disk_free = 60LL << 30;
    });
    manager().on_cloud_nodes_changed(CloudRegions::get_local_container_region());
    QAbstractItemModel* model = t.nodes_tree_view->model();
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->index(0, TVXCloudNodeTreeModel::COLUMN_INDEX_INSTANCE_ID).data().toString(), node->instance_id());
    QVERIFY(!t.nodes_tree_view->isColumnHidden(TVXCloudNodeTreeModel::COLUMN_INDEX_DISK_TOTAL));
    const QString before = model->index(0, column).data().toString();
    QVERIFY(!before.isEmpty());

    select_row_of(node);
    t.refresh_node_views();
    QCOMPARE(t.nodes_tree_view->model(), model);
    QCOMPARE(t.nodes_tree_view->currentIndex().row(), 0);

    // Only the free figures change, as a statistics refresh changes them.
    change(node, [](CloudNodeData& d) {
      d.system_stat->free_mem_bytes = 2LL << 30;
      d.disk_free = 20LL << 30;
    });
    t.refresh_node_views();
    QCOMPARE(t.nodes_tree_view->model(), model);
    QCOMPARE(t.nodes_tree_view->currentIndex().row(), 0);
    const QString after = t.nodes_tree_view->model()->index(0, column).data().toString();
    QVERIFY2(after != before, qPrintable(before + " -> " + after));
  }

  // The user's worker stays current and selected through refreshes, and the next command reaches it (the log of
  // a worker that is not ready says so instead of "not selected"). New figures alone are written into the shown
  // rows, leaving every column width, the one the user dragged included; a changed list of workers keeps the
  // same worker current by its instance id.
  void selection_survives_refreshes_data() {
    QTest::addColumn<QString>("change_kind");
    QTest::newRow("free figures") << "figures";
    QTest::newRow("processes and state") << "state";
    QTest::newRow("worker added") << "added";
    QTest::newRow("other worker renamed") << "renamed other";
    QTest::newRow("selected worker renamed") << "renamed selected";
  }
  void selection_survives_refreshes() {
    QFETCH(QString, change_kind);
    core_conf_glbl().cloud__local_container_enabled.set(true);
    const RegionPtr lc = CloudRegions::get_local_container_region();
    app_prefs_glbl().set_cloud__last_region_key(lc->hash_key());
    CloudTab& t = make_tab();
    const QList<NodePtr> nodes = local_workers(2, {QStringLiteral("alpha"), QStringLiteral("beta")});
    QCOMPARE(nodes.size(), 2);
    for (const NodePtr& n : nodes) {
      QVERIFY(n);
      n->set_ready(false);
      change(n, [](CloudNodeData& d) {
        d.system_stat = NodeSystemStat{.free_mem_bytes = 6LL << 30, .total_mem_bytes = 8LL << 30, .workers_count = 1};
        d.disk_total = 100LL << 30;
        d.disk_free = 60LL << 30;
      });
    }
    manager().on_cloud_nodes_changed(lc);
    QTreeView* view = t.nodes_tree_view;
    QCOMPARE(view->model()->rowCount(), 2);
    const NodePtr chosen = nodes[1];
    select_row_of(chosen);
    const int name_column = TVXCloudNodeTreeModel::COLUMN_INDEX_NAME;
    view->header()->resizeSection(name_column, view->columnWidth(name_column) + 57);
    QList<int> widths;
    for (int c = 0; c < view->model()->columnCount(); ++c) widths << view->columnWidth(c);

    if (change_kind == "figures") {
      for (const NodePtr& n : nodes)
        change(n, [](CloudNodeData& d) {
          d.system_stat->free_mem_bytes = (2LL << 30) + (1LL << 28);
          d.disk_free = 20LL << 30;
        });
    } else if (change_kind == "state") {
      change(chosen, [](CloudNodeData& d) {
        d.system_stat->workers_count = 3;
        d.state = NodeState::STOPPED;
      });
    } else if (change_kind == "added") {
      QCOMPARE(local_workers(1, {QStringLiteral("gamma")}).size(), 1);
      // That list refresh takes readiness from the workers themselves: by now the chosen one may be ready.
      chosen->set_ready(false);
    } else {
      const NodePtr renamed = change_kind == "renamed other" ? nodes[0] : chosen;
      change(renamed, [](CloudNodeData& d) { d.name = QStringLiteral("a much longer worker name"); });
    }
    // The refresh path of the automatic and statistics refreshes.
    manager().on_cloud_nodes_changed(lc);

    const int rows = change_kind == "added" ? 3 : 2;
    QCOMPARE(view->model()->rowCount(), rows);
    const QModelIndex current = view->currentIndex();
    QVERIFY(current.isValid());
    QCOMPARE(current.siblingAtColumn(TVXCloudNodeTreeModel::COLUMN_INDEX_INSTANCE_ID).data().toString(),
             chosen->instance_id());
    const QModelIndexList selected = view->selectionModel()->selectedRows();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().row(), current.row());
    if (change_kind == "figures" || change_kind == "state") {
      for (int c = 0; c < widths.size(); ++c) QCOMPARE(view->columnWidth(c), widths[c]);
      const QString shown = current.siblingAtColumn(TVXCloudNodeTreeModel::COLUMN_INDEX_FREE_MEM).data().toString();
      QCOMPARE(shown, change_kind == "figures" ? QStringLiteral("2.25 GB") : QStringLiteral("6.0 GB"));
      if (change_kind == "state")
        QCOMPARE(current.siblingAtColumn(TVXCloudNodeTreeModel::COLUMN_INDEX_WORKERS).data().toInt(), 3);
    }
    clear_boxes();
    run("node_log");
    QCOMPARE(boxes.texts(),
             QStringList{"Cloud Worker is not ready.\nPlease select a Cloud Worker which is in ready state to "
                         "view its logs."});
  }

  // A fitted column gets a tenth of its width more, at most 20 pixels.
  void column_padding_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("padded");
    QTest::newRow("150") << 150 << 165;
    QTest::newRow("250, padding capped") << 250 << 270;
    QTest::newRow("9, padding below a pixel") << 9 << 9;
    QTest::newRow("0") << 0 << 0;
  }
  void column_padding() {
    QFETCH(int, width);
    QFETCH(int, padded);
    manager();  // the fixture's clean-up ends the manager's jobs
    QCOMPARE(CloudTabTestAccess::padded(width), padded);
  }

  // Regions that cannot be read (their list kept by another thread past the time-out) give the regions error
  // box and leave the combo as it was.
  void regions_load_error() {
    core_conf_glbl().cloud__local_container_enabled.set(true);
    CloudTab& t = make_tab();
    const QStringList before = combo_texts(*t.cloud_region_combo);
    {
      tavrix_test::LockHolder holder(CloudAppManagerTestAccess::region_list_lock(manager()));
      manager().events.on_regions_changed();
    }
    QCOMPARE(boxes.titles(), QStringList{"Error"});
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY2(boxes.texts().first().contains(CloudTab::REGIONS_ERROR), qPrintable(boxes.texts().first()));
    QCOMPARE(combo_texts(*t.cloud_region_combo), before);
  }

  // A refresh that meets the tree's lock held elsewhere fails with a time-out after 3 seconds and leaves the
  // shown model; the next refresh works again.
  void tree_lock_held_elsewhere() {
    core_conf_glbl().cloud__local_container_enabled.set(true);
    CloudTab& t = make_tab();
    pick("local");
    QAbstractItemModel* model = t.nodes_tree_view->model();
    {
      tavrix_test::LockHolder holder(CloudTabTestAccess::tree_lock(t));
      QElapsedTimer timer;
      timer.start();
      QVERIFY_THROWS_EXCEPTION(LockTimeoutError, t.refresh_node_views());
      QVERIFY(timer.elapsed() >= 2900);
      QCOMPARE(t.nodes_tree_view->model(), model);
    }
    t.refresh_node_views();
    QVERIFY(t.nodes_tree_view->model() != model);  // an empty list always replaces the model
  }

  // Without a region, or with a region but no current row, every worker command says so in its own box and
  // calls nothing; Start New without a region asks for one.
  void without_selection_data() {
    QTest::addColumn<QString>("handler");
    QTest::addColumn<bool>("with_region");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    const QString error;
    const QList<std::tuple<const char*, QString, const char*>> rows{
        {"start", error + "Please select a Cloud Worker", "Error"},
        {"reboot", error + "Please select a Cloud Worker", "Error"},
        {"reset", "Cloud Worker is not selected, please select a Cloud Worker to reset", "Info"},
        {"stop", "Cloud Worker is not selected, please select a Cloud Worker to stop.", "Info"},
        {"terminate", "Cloud Worker is not selected, please select a Cloud Worker to terminate.", "Info"},
        {"ssh", "Please select a Cloud Worker to use ssh connection.", "Info"},
        {"notebook", "Please select a Cloud Worker which is ready to use Jupyter Notebook", "Info"},
        {"mlflow", "Please select a Cloud Worker which is ready to use Mlflow", "Info"},
        {"node_log", "Cloud Worker is not selected, please select a Cloud Worker to view its log.", "Info"},
        {"replicate", "Cloud Worker is not selected, please select a Cloud Worker to replicate", "Info"},
    };
    for (const auto& [handler, text, title] : rows) {
      QTest::addRow("%s, no region", handler) << handler << false << text << title;
      QTest::addRow("%s, no row", handler) << handler << true << text << title;
    }
    QTest::newRow("launch, no region") << "launch" << false << "Please select a Cloud Region first"
                                       << "Info";
  }
  void without_selection() {
    QFETCH(QString, handler);
    QFETCH(bool, with_region);
    QFETCH(QString, text);
    QFETCH(QString, title);
    core_conf_glbl().cloud__local_container_enabled.set(true);
    CloudTab& t = make_tab();
    if (with_region) {
      local_workers(1);
      pick("local");
      settle();
      clear_boxes();
      QCOMPARE(t.nodes_tree_view->model()->rowCount(), 1);
      QVERIFY(!t.nodes_tree_view->currentIndex().isValid());
    }
    run(handler);
    QCOMPARE(boxes.texts(), QStringList{text});
    QCOMPARE(boxes.titles(), QStringList{title});
  }

  // A selected worker that is not ready: notebook and MLflow say so as without a worker, the log refuses with
  // an error; a log load already running is refused before the selection is looked at.
  void worker_not_ready_data() {
    QTest::addColumn<QString>("handler");
    QTest::addColumn<bool>("loading_logs");
    QTest::addColumn<QString>("text");
    QTest::newRow("notebook") << "notebook" << false
                              << "Please select a Cloud Worker which is ready to use Jupyter Notebook";
    QTest::newRow("mlflow") << "mlflow" << false << "Please select a Cloud Worker which is ready to use Mlflow";
    QTest::newRow("log") << "node_log" << false
                         << "Cloud Worker is not ready.\nPlease select a Cloud Worker which is in ready state to "
                            "view its logs.";
    QTest::newRow("log while loading") << "node_log" << true
                                       << "View log is busy.\nAlready working on reading "
                                          "Cloud Worker logs..";
  }
  void worker_not_ready() {
    QFETCH(QString, handler);
    QFETCH(bool, loading_logs);
    QFETCH(QString, text);
    core_conf_glbl().cloud__local_container_enabled.set(true);
    make_tab();
    const NodePtr node = local_workers(1).value(0);
    QVERIFY(node);
    pick("local");
    settle();
    node->set_ready(false);
    select_row_of(node);
    clear_boxes();
    manager().pages.loading_node_logs = loading_logs;
    run(handler);
    manager().pages.loading_node_logs = false;
    QCOMPARE(boxes.texts(), QStringList{text});
    QVERIFY(!manager().pages.loading_node_logs);
  }

  // The target is chosen among the region's other ready workers, each offered as "name (instance id)"; the
  // choice maps back by the id in its last parentheses, also for a name with parentheses. Cancel gives none;
  // without a candidate a warning and no dialog.
  void replication_target_data() {
    QTest::addColumn<int>("ready_others");  // how many of the two other workers are ready
    QTest::addColumn<int>("choice");        // index of the offered entry chosen, -1 to cancel
    QTest::addColumn<bool>("target");
    QTest::newRow("two candidates, second chosen") << 2 << 1 << true;
    QTest::newRow("one candidate chosen") << 1 << 0 << true;
    QTest::newRow("cancelled") << 2 << -1 << false;
    QTest::newRow("no ready candidate") << 0 << 0 << false;
  }
  void replication_target() {
    QFETCH(int, ready_others);
    QFETCH(int, choice);
    QFETCH(bool, target);
    core_conf_glbl().cloud__local_container_enabled.set(true);
    CloudTab& t = make_tab();
    // The name is the worker's own, so a refresh of the list keeps it.
    const QList<NodePtr> nodes = local_workers(3, {QString(), QString(), QStringLiteral("spare (gpu) box")});
    QCOMPARE(nodes.size(), 3);
    for (const NodePtr& n : nodes) QVERIFY(n);
    pick("local");
    settle();
    const NodePtr source = nodes[0];
    source->set_ready(true);
    nodes[1]->set_ready(ready_others >= 2);
    nodes[2]->set_ready(ready_others >= 1);
    QList<NodePtr> candidates;
    for (const NodePtr& n : manager().get_node_list(CloudRegions::get_local_container_region()))
      if (n->instance_id() != source->instance_id() && n->ready()) candidates << n;
    clear_boxes();

    QStringList offered;
    QString label, title;
    int asked = 0;
    QWidget* dialog_parent = nullptr;
    CloudTab::choose_item = [&](QWidget* parent, const QString& t_, const QString& l, const QStringList& items) {
      ++asked;
      dialog_parent = parent;
      title = t_;
      label = l;
      offered = items;
      return choice < 0 ? std::nullopt : std::optional<QString>(items.value(choice));
    };
    const NodePtr got = CloudTabTestAccess::target(t, source);
    if (ready_others == 0) {
      QCOMPARE(asked, 0);
      QCOMPARE(boxes.titles(), QStringList{"Please launch another Cloud Worker"});
      QCOMPARE(boxes.texts(),
               QStringList{"To replicate a Cloud Worker to another, you must have at least 2 Cloud Workers. "
                           "\nPlease launch another."});
      QVERIFY(!got);
      return;
    }
    QCOMPARE(asked, 1);
    QCOMPARE(dialog_parent, t.tab_widget.data());
    QCOMPARE(title, QStringLiteral("Select target Cloud Worker for replication"));
    QCOMPARE(label, "Source Cloud Worker : " + source->name() + " \nTarget Cloud Worker : ");
    QStringList expected;
    for (const NodePtr& n : candidates) expected << n->name() + " (" + n->instance_id() + ")";
    QCOMPARE(offered, expected);
    QVERIFY(boxes.texts().isEmpty());
    QCOMPARE(bool(got), target);
    if (target) QCOMPARE(got->instance_id(), candidates[choice]->instance_id());
  }

  // Replicating a worker that is not running asks whether to open the guide; Yes opens it, No does not, and
  // no target is asked for either way.
  void replicate_not_running_data() {
    QTest::addColumn<int>("answer");
    QTest::newRow("yes") << int(QMessageBox::Yes);
    QTest::newRow("no") << int(QMessageBox::No);
  }
  void replicate_not_running() {
    QFETCH(int, answer);
    core_conf_glbl().cloud__local_container_enabled.set(true);
    make_tab();
    const NodePtr node = local_workers(1).value(0);
    QVERIFY(node);
    pick("local");
    settle();
    change(node, [](CloudNodeData& d) { d.state = NodeState::STOPPED; });
    node->set_ready(true);
    select_row_of(node);
    clear_boxes();
    int asked = 0;
    CloudTab::choose_item = [&](QWidget*, const QString&, const QString&, const QStringList&) {
      ++asked;
      return std::optional<QString>();
    };
    boxes.answers << QMessageBox::StandardButton(answer);
    run("replicate");
    QCOMPARE(boxes.titles(), QStringList{"Cloud Worker is not running"});
    QVERIFY(boxes.texts().value(0).startsWith("You can only replicate the files of a running Cloud Worker."));
    QCOMPARE(opened.size(), answer == QMessageBox::Yes ? 1 : 0);
    if (!opened.isEmpty()) QCOMPARE(opened.first(), CloudTab::REPLICATION_GUIDE_URL);
    QCOMPARE(asked, 0);
  }

  // The launcher's registration makes the main window's Cloud Workers command open this tab.
  void registered_kind_builds_the_tab() {
    manager();
    TabKindRegistry registry;
    register_cloud_tab_kind(registry);
    auto built = registry.create(TabKind::CLOUD_WORKERS,
                                 {.tab_name = QStringLiteral("Cloud Workers"), .tab_id = AppDef::TAB_ID_CLOUD});
    QVERIFY(qobject_cast<CloudTab*>(built.get()));
    QCOMPARE(built->state(), TabState::READY);
    QVERIFY(built->open());
  }
};

QTEST_MAIN(TestCloudTab)
#include "tst_cloud_tab.moc"
