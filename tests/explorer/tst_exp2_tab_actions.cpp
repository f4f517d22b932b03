// The Explore tab's action table against the menus, toolbar and context menus it builds; the visibility of
// its file and connection commands per current page; and which context menu each connection tree element
// gets, with the worker menu following the worker's state.
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QtTest>
#include <algorithm>

#include "common/exp2_tab_fixture.h"
#include "foundation/icon_manager.h"
#include "models/explore_conn_tree_element.h"
#include "settle_jobs.h"
#include "tavrixcore/core_def/tvx_conn.h"

using namespace exp2_tab_fixture;

namespace {

// Texts of a menu's entries, a separator as "|".
QStringList entry_texts(QMenu* menu) {
  // Hidden entries are listed too, so comparisons made with this check what a menu contains, not
  // what it currently shows.
  QStringList texts;
  for (QAction* a : menu->actions()) texts << (a->isSeparator() ? QStringLiteral("|") : a->text());
  return texts;
}

// The names in the order of the kind table, which is also the order in which each kind menu must
// list them. The table's own order is pinned down separately in table_order_and_kinds.
QStringList kind_names() {
  QStringList names;
  for (const auto& [kind, suffix] : Exp2Tab::new_connection_kinds()) names << TVXConnNames::get_name(kind);
  return names;
}

// Returns the first action of that name, or null. The callers here use the result unchecked, so
// the name has to be one from the action table.
std::shared_ptr<TabAction> find(const Exp2Tab& tab, const QString& name) {
  for (const auto& a : tab.tab_action_list)
    if (a->name == name) return a;
  return nullptr;
}

QMenu* menubar_menu(const Exp2Tab& tab, const QString& name) { return find(tab, name)->main_menu; }

// A worker on a Kubernetes service.
class K8sNode : public CloudNode {
 public:
  using CloudNode::CloudNode;
  bool is_k8s() const override { return true; }
};

// The thirteen commands the visibility rule sets.
const QStringList RULED = {
    "copy",           "paste",           "upload",         "download",        "new_folder",
    "delete",         "run_script",      "deploy",         "edit_connection", "delete_connection",
    "install_driver", "open_in_new_tab", "open_in_browser"};

}  // namespace

// Checks the action table in three steps: the rows themselves, the menus and toolbar built from
// them, and what changes at run time. Every test that needs a tab builds its own Fixture, so
// visibility set in one test cannot leak into another. Two calls drive the run-time part:
// gained_focus applies the rule for the tab's current page, and _on_conn_tree_item_right_clicked
// stores the clicked element and opens the menu for its kind. The same QAction may sit in several
// menus, so hiding or disabling it has an effect in all of them.
class TestExp2TabActions : public QObject {
  Q_OBJECT

 private slots:
  // No background job outlives the test.
  void cleanupTestCase() { tavrix_test::settle_jobs(); }
  void initTestCase() { session_state_glbl(); }
  void table_rows_data();
  void table_rows();
  void table_order_and_kinds();
  void built_menus_and_toolbar();
  void context_menus_built();
  void visibility_by_page_data();
  void visibility_by_page();
  void visibility_kept_without_page_and_after_switch();
  void popup_hide_handlers_only_on_popup_menus();
  void element_kinds_to_menus_data();
  void element_kinds_to_menus();
  void worker_menu_follows_state_data();
  void worker_menu_follows_state();
  void missing_worker_warns_without_menu();
  void drop_downs_open_at_mouse();
};

// A sample of rows across the 62, each tied to its position, so an inserted or removed row shifts
// the ones after it and fails here. The last column joins the three parent names with slashes:
// upload_main/upload/ means a parent in the menu bar, one on the toolbar and none among the
// pop-ups.
void TestExp2TabActions::table_rows_data() {
  QTest::addColumn<int>("row");  // 1-based, as in creation order
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("tooltip");
  QTest::addColumn<QString>("location");
  QTest::addColumn<QString>("parents");  // menu/toolbar/popup
  QTest::newRow("explore menu") << 1 << "explore2_menu"
                                << "Explore"
                                << ""
                                << "main_menu"
                                << "//";
  QTest::newRow("reload") << 3 << "reload"
                          << "Reload"
                          << "Reload"
                          << "both"
                          << "explore2_menu//";
  QTest::newRow("paste") << 5 << "paste"
                         << "Paste"
                         << "Paste selected files and folders"
                         << "both"
                         << "explore2_menu//";
  QTest::newRow("upload") << 7 << "upload"
                          << "Upload"
                          << "Upload files to this target"
                          << "both"
                          << "upload_main//";
  QTest::newRow("upload directory") << 9 << "upload_directory"
                                    << "Upload directory"
                                    << "Upload a directory and its contents to this target"
                                    << "both"
                                    << "upload_main/upload/";
  QTest::newRow("run script") << 13 << "run_script"
                              << "Run Script"
                              << "Run selected script (.sh .py ..) on Cloud Worker"
                              << "both"
                              << "explore2_menu//";
  // Sits directly on the toolbar without a menu-bar parent; its two commands name deploy as their
  // toolbar parent and so land in its drop-down.
  QTest::newRow("deploy") << 16 << "deploy"
                          << "Deploy"
                          << "Deploy Model or Workflow"
                          << "toolbar"
                          << "//";
  QTest::newRow("deploy workflow") << 18 << "deploy_workflow"
                                   << "Deploy Workflow"
                                   << "Deploy Workflow"
                                   << "both"
                                   << "deploy_main/deploy/";
  QTest::newRow("new conn") << 20 << "new_connection"
                            << "New Conn"
                            << "New Connection"
                            << "toolbar"
                            << "//";
  // The kinds fill rows 21 to 41, one for each of the 21 kinds, right after New Conn in row 20.
  // They are the rows here with all three parents.
  QTest::newRow("first kind") << 21 << "new_connection_s3" << TVXConnNames::get_name(TVXConn::S3)
                              << "New " + TVXConnNames::get_name(TVXConn::S3) + " Connection"
                              << "both"
                              << "new_connection_main/new_connection/region_popup";
  QTest::newRow("last kind") << 41 << "new_connection_Custom_DB" << TVXConnNames::get_name(TVXConn::CUSTOM_DB)
                             << "New " + TVXConnNames::get_name(TVXConn::CUSTOM_DB) + " Connection"
                             << "both"
                             << "new_connection_main/new_connection/region_popup";
  QTest::newRow("browser") << 45 << "open_in_browser"
                           << "Browser"
                           << "Open service in your default internet browser"
                           << "both"
                           << "explore2_menu//";
  // The pop-up copy has a name of its own, so a lookup by name never mixes it up with the Explore
  // menu's edit_connection.
  QTest::newRow("popup edit") << 47 << "edit_connection_conn_popup"
                              << "Edit Conn"
                              << "Edit Connection"
                              << "popup"
                              << "//conn_popup";
  QTest::newRow("new worker") << 49 << "launch"
                              << "New Worker"
                              << "New Worker"
                              << "popup"
                              << "//region_popup";
  QTest::newRow("notebook") << 52 << "notebook"
                            << "Notebook"
                            << "Start and connect Jupyter Lab Server and connect on Cloud Worker\nConsumes ~100MB RAM"
                            << "popup"
                            << "//worker_conn_popup";
  QTest::newRow("reset") << 58 << "reset"
                         << "Reset"
                         << "Reset the Tavrix AI Service on selected Cloud Worker (faster than reboot)"
                         << "popup"
                         << "//worker_conn_popup";
  QTest::newRow("service browser") << 62 << "open_in_browser_external_service_popup"
                                   << "Open in browser"
                                   << "Open service in your default internet browser"
                                   << "popup"
                                   << "//external_service_popup";
}

void TestExp2TabActions::table_rows() {
  QFETCH(int, row);
  QFETCH(QString, name);
  QFETCH(QString, text);
  QFETCH(QString, tooltip);
  QFETCH(QString, location);
  QFETCH(QString, parents);
  Fixture f;
  // Rows count from 1, the list from 0, so row 21 is read at index 20.
  const auto& action = f.tab->tab_action_list.at(row - 1);
  QCOMPARE(action->name, name);
  // An unset value is read as an empty string, so the rows write both cases as "".
  QCOMPARE(action->text.value_or(QString()), text);
  QCOMPARE(action->tooltip.value_or(QString()), tooltip);
  QCOMPARE(action->location, location);
  // Both slashes are there even when a name is missing: Deploy gives "//", while Reset gives
  // "//worker_conn_popup".
  QCOMPARE(action->menu_parent_name.value_or(QString()) + "/" + action->toolbar_parent_name.value_or(QString()) + "/" +
               action->popup_parent_name.value_or(QString()),
           parents);
  // What the button or entry shows is what the table says.
  QAction* shown = action->toolbar_action ? action->toolbar_action.data() : action->popup_action.data();
  if (shown) {
    QCOMPARE(shown->text(), text);
    // QAction falls back to its text when no tooltip was set, so an empty tooltip in the table is
    // expected to show the text.
    QCOMPARE(shown->toolTip(), tooltip.isEmpty() ? text : tooltip);
  }
}

// Pins down the table as a whole, including the places these tests reach by index, and then the
// tab's list, which must follow the table row by row.
void TestExp2TabActions::table_order_and_kinds() {
  const QList<Exp2TabActionDef> table = Exp2Tab::action_table();
  QCOMPARE(table.size(), 62);
  QStringList suffixes;
  QList<TVXConn> kinds;
  for (const auto& [kind, suffix] : Exp2Tab::new_connection_kinds()) {
    kinds << kind;
    suffixes << suffix;
  }
  QCOMPARE(
      suffixes,
      (QStringList{"_s3",     "_PostgreSQL", "_MySQL",    "_Snowflake",     "_Redshift",   "_SQLite",   "_Trino",
                   "_Dremio", "_Oracle",     "_MSSQL",    "_ElasticSearch", "_Opensearch", "_DynamoDB", "_CockroachDB",
                   "_Hana",   "_Athena",     "_Teradata", "_Db2",           "_Cloudera",   "_Hive",     "_Custom_DB"}));
  QCOMPARE(kinds, (QList<TVXConn>{TVXConn::S3,       TVXConn::POSTGRESQL,  TVXConn::MYSQL,         TVXConn::SNOWFLAKE,
                                  TVXConn::REDSHIFT, TVXConn::SQLITE,      TVXConn::TRINO,         TVXConn::DREMIO,
                                  TVXConn::ORACLE,   TVXConn::MSSQL,       TVXConn::ELASTICSEARCH, TVXConn::OPENSEARCH,
                                  TVXConn::DYNAMODB, TVXConn::COCKROACHDB, TVXConn::HANA,          TVXConn::ATHENA,
                                  TVXConn::TERADATA, TVXConn::DB2,         TVXConn::CLOUDERA,      TVXConn::HIVE,
                                  TVXConn::CUSTOM_DB}));
  // Index 20 is row 21: i = 0 gives new_connection_s3 with TVXConn::S3, and i = 20 ends at index
  // 40 with new_connection_Custom_DB.
  for (int i = 0; i < 21; ++i) {
    QCOMPARE(table[20 + i].name, "new_connection" + suffixes[i]);
    QCOMPARE(table[20 + i].conn_type, std::optional<TVXConn>(kinds[i]));
  }
  // Rows without a handler only hold other entries, and these eight names are the menus. Upload,
  // Deploy and New Conn also have children, yet they are buttons and do have a handler.
  QStringList without_handler;
  for (const auto& row : table)
    if (!row.handler) without_handler << row.name;
  QCOMPARE(without_handler,
           (QStringList{"explore2_menu", "region_popup", "upload_main", "deploy_main", "new_connection_main",
                        "conn_popup", "worker_conn_popup", "external_service_popup"}));
  // Copy and Paste share one picture; every kind entry has the picture of its kind.
  QCOMPARE(table[3].icon, table[4].icon);
  QVERIFY(table[3].icon == &IconManager::copy_icon);
  Fixture f;
  QCOMPARE(f.tab->tab_action_list.size(), 62);
  // This one-to-one order is what makes a row number from table_rows_data valid for the tab's own
  // list.
  for (int i = 0; i < 62; ++i) QCOMPARE(f.tab->tab_action_list[i]->name, table[i].name);
  // Positions 19 and 15 are rows 20 and 16, New Conn and Deploy, the two buttons whose clicks
  // drop_downs_open_at_mouse tests.
  QCOMPARE(f.tab->new_conn_toolbar_tab_action, f.tab->tab_action_list[19]);
  QCOMPARE(f.tab->deploy_toolbar_tab_action, f.tab->tab_action_list[15]);
}

void TestExp2TabActions::built_menus_and_toolbar() {
  Fixture f;
  const Exp2Tab& tab = *f.tab;
  QCOMPARE(entry_texts(menubar_menu(tab, "explore2_menu")),
           (QStringList{"Reload", "Copy", "Paste", "Download", "New Folder", "Delete", "Run Script", "Install Driver",
                        "Edit Conn", "Delete Conn", "New Tab", "Browser"}));
  // Upload names upload_main as its menu parent and so appears beside its own two children; Deploy
  // has no menu parent, which leaves only its children in the Deploy menu.
  QCOMPARE(entry_texts(menubar_menu(tab, "upload_main")), (QStringList{"Upload", "Upload files", "Upload directory"}));
  QCOMPARE(entry_texts(menubar_menu(tab, "deploy_main")), (QStringList{"Deploy Model", "Deploy Workflow"}));
  QCOMPARE(entry_texts(menubar_menu(tab, "new_connection_main")), kind_names());
  QCOMPARE(menubar_menu(tab, "explore2_menu")->title(), QString("Explore"));
  QCOMPARE(menubar_menu(tab, "new_connection_main")->title(), QString("New Connection"));
  // The menu-bar menus in their order.
  QStringList titles;
  // The object name prefix picks out the menus that belong to this tab, so other menus in the bar
  // do not disturb the order.
  for (QAction* a : f.win.menubar->actions())
    if (a->menu() && a->menu()->objectName().startsWith("main_menu_tab_0__")) titles << a->menu()->title();
  QCOMPARE(titles, (QStringList{"Explore", "Upload", "Deploy", "New Connection"}));
  // The toolbar's own buttons; drop-down children have none of their own.
  QStringList buttons;
  // Walks the toolbar for the order and matches by pointer, so toolbar actions that come from no
  // table row are passed over.
  for (QAction* a : f.win.toolbar->actions()) {
    for (const auto& t : tab.tab_action_list)
      if (t->toolbar_action == a && a->isVisible()) buttons << a->text();
  }
  QCOMPARE(buttons,
           (QStringList{"Reload", "Copy", "Paste", "Upload", "Download", "New Folder", "Delete", "Run Script",
                        "Install Driver", "Deploy", "New Conn", "Edit Conn", "Delete Conn", "New Tab", "Browser"}));
  QCOMPARE(entry_texts(find(tab, "upload")->popup_menu), (QStringList{"Upload files", "Upload directory"}));
  QCOMPARE(entry_texts(find(tab, "deploy")->popup_menu), (QStringList{"Deploy Model", "Deploy Workflow"}));
  QCOMPARE(entry_texts(find(tab, "new_connection")->popup_menu), kind_names());
  // One entry object per kind, shown in three places.
  const auto s3 = find(tab, "new_connection_s3");
  // The search compares pointers, so an entry with the same text but its own object would fail.
  QVERIFY(menubar_menu(tab, "new_connection_main")->actions().contains(s3->popup_action));
  QVERIFY(find(tab, "new_connection")->popup_menu->actions().contains(s3->popup_action));
  QVERIFY(find(tab, "region_popup")->popup_menu->actions().contains(s3->popup_action));
}

void TestExp2TabActions::context_menus_built() {
  Fixture f;
  // The 21 kinds, a separator and New Worker make 23 entries.
  QCOMPARE(entry_texts(find(*f.tab, "region_popup")->popup_menu), (kind_names() + QStringList{"|", "New Worker"}));
  QCOMPARE(entry_texts(find(*f.tab, "conn_popup")->popup_menu), (QStringList{"Edit Conn", "Delete Conn"}));
  // The separator parts the four commands that stay visible from the five that
  // worker_menu_follows_state expects to be shown or hidden.
  QCOMPARE(entry_texts(find(*f.tab, "worker_conn_popup")->popup_menu),
           (QStringList{"Terminal", "Notebook", "MLflow", "Worker Log", "|", "Stop", "Resume", "Reboot", "Reset",
                        "Terminate"}));
  QCOMPARE(entry_texts(find(*f.tab, "external_service_popup")->popup_menu),
           (QStringList{"Open in new tab", "Open in browser"}));
  // The pop-up Edit Conn is its own entry, not the Explore menu's.
  QVERIFY(find(*f.tab, "edit_connection_conn_popup")->popup_action != find(*f.tab, "edit_connection")->popup_action);
}

void TestExp2TabActions::visibility_by_page_data() {
  QTest::addColumn<QString>("page");
  QTest::addColumn<QStringList>("shown");  // of RULED
  // Shared by all rows with a files page. Delete is not in it because the S3 row must not offer
  // it, and upload and download are not because local files have neither.
  const QStringList files = {"copy", "paste", "new_folder", "deploy"};
  QTest::newRow("local files") << "local" << files + QStringList{"delete"};
  QTest::newRow("worker files") << "worker" << files + QStringList{"upload", "download", "delete", "run_script"};
  QTest::newRow("s3") << "s3" << files + QStringList{"upload", "download"};
  QTest::newRow("database with driver extension") << "db_ext" << QStringList{"install_driver"};
  QTest::newRow("database without extension") << "db" << QStringList{};
  QTest::newRow("service page") << "service" << QStringList{"open_in_new_tab", "open_in_browser"};
  QTest::newRow("page without configuration") << "no_conf" << QStringList{};
  // Differs from the first row only in conn->editable, which adds exactly the two connection
  // commands.
  QTest::newRow("editable local files") << "local_editable"
                                        << files + QStringList{"delete", "edit_connection", "delete_connection"};
}

// Builds the page the row names, makes it current, lets the tab apply its rule and then compares
// the complete set of visible commands, so one shown too many fails as surely as one missing.
void TestExp2TabActions::visibility_by_page() {
  QFETCH(QString, page);
  QFETCH(QStringList, shown);
  Fixture f;
  std::unique_ptr<Exp2ConnMgr> p;
  if (page.startsWith("local")) p = f.make_page<FilesPage>(std::make_shared<LocalFileConnConf>(), aws_region());
  if (page == "worker") p = f.make_page<FilesPage>(std::make_shared<NodeFileConnConf>(), aws_region());
  if (page == "s3") p = f.make_page<FilesPage>(s3_conf(), aws_region());
  if (page.startsWith("db")) {
    auto db = f.make_page<OtherPage>(std::make_shared<RelationalConnConf>(TVXConn::POSTGRESQL), aws_region());
    // Set before the move, because the driver flag belongs to OtherPage and cannot be reached
    // through the base pointer.
    db->driver = page == "db_ext";
    p = std::move(db);
  }
  if (page == "service" || page == "no_conf") {
    // A null configuration stands for a page that is neither files nor database; the browser flag
    // alone separates the two rows.
    auto other = f.make_page<OtherPage>(nullptr, aws_region());
    other->browser = page == "service";
    p = std::move(other);
  }
  // Written for every row, so the result never depends on the connection's default.
  p->conn->editable = page == "local_editable";
  f.tab->page = p.get();
  f.tab->gained_focus();
  QStringList visible;
  for (const QString& name : RULED) {
    const auto action = find(*f.tab, name);
    QVERIFY(action->toolbar_action);
    if (action->toolbar_action->isVisible()) visible << name;
    // A menu entry follows its button.
    if (action->popup_action) QCOMPARE(action->popup_action->isVisible(), action->toolbar_action->isVisible());
  }
  // RULED and the rows list the commands in different orders, so both sides are sorted before they
  // are compared.
  std::sort(visible.begin(), visible.end());
  std::sort(shown.begin(), shown.end());
  QCOMPARE(visible, shown);
  // Children of the drop-downs and pop-up copies are left alone.
  QVERIFY(find(*f.tab, "upload_files")->popup_action->isVisible());
  QVERIFY(find(*f.tab, "deploy_model")->popup_action->isVisible());
  QVERIFY(find(*f.tab, "edit_connection_conn_popup")->popup_action->isVisible());
  QVERIFY(find(*f.tab, "reload")->toolbar_action->isVisible());
}

// Switches one tab between an S3 page and a service page, to show that the rule both hides and
// brings back commands and does nothing without a page.
void TestExp2TabActions::visibility_kept_without_page_and_after_switch() {
  Fixture f;
  auto s3 = f.make_page<FilesPage>(s3_conf(), aws_region());
  auto service = f.make_page<OtherPage>(nullptr, aws_region());
  service->browser = true;
  f.tab->gained_focus();  // no page: nothing changes
  for (const QString& name : RULED) QVERIFY2(find(*f.tab, name)->toolbar_action->isVisible(), qPrintable(name));
  f.tab->page = s3.get();
  f.tab->gained_focus();
  QVERIFY(!find(*f.tab, "delete")->toolbar_action->isVisible());
  QVERIFY(find(*f.tab, "upload")->toolbar_action->isVisible());
  f.tab->page = service.get();
  f.tab->gained_focus();
  // The six commands the S3 page showed: copy, paste, new folder and deploy, plus upload and
  // download. None of them may survive the switch.
  for (const QString& name : QStringList{"copy", "paste", "upload", "download", "new_folder", "deploy"})
    QVERIFY2(!find(*f.tab, name)->toolbar_action->isVisible(), qPrintable(name));
  QVERIFY(find(*f.tab, "open_in_new_tab")->toolbar_action->isVisible());
  f.tab->page = nullptr;  // the page went away: the last visibility stays
  f.tab->gained_focus();
  QVERIFY(find(*f.tab, "open_in_browser")->toolbar_action->isVisible());
  f.tab->page = s3.get();
  f.tab->gained_focus();
  QVERIFY(find(*f.tab, "upload")->toolbar_action->isVisible());
  QVERIFY(!find(*f.tab, "open_in_browser")->toolbar_action->isVisible());
  // Upload's own menu entry goes with its button; its children stay in the menu.
  f.tab->page = service.get();
  f.tab->gained_focus();
  QVERIFY(!find(*f.tab, "upload")->popup_action->isVisible());
  QVERIFY(find(*f.tab, "upload_directory")->popup_action->isVisible());
}

void TestExp2TabActions::popup_hide_handlers_only_on_popup_menus() {
  Fixture f;
  // Hiding a context menu reselects the current page's row; it runs without a page too and keeps the element.
  const auto element = ExploreConnTreeElement::create_region_element(aws_region());
  f.tab->_on_conn_tree_item_right_clicked(element);
  QMenu* menu = find(*f.tab, "region_popup")->popup_menu;
  // Gives the event loop time to show the menu; hiding a menu that never appeared would not fire
  // its hide handler.
  QTRY_VERIFY(menu->isVisible());
  menu->hide();
  QCOMPARE(f.tab->_right_clicked_element, element);
  QVERIFY(f.recorder.boxes.isEmpty());
}

// Four kinds with a menu, four without; for the latter the click is still remembered but nothing
// may open.
void TestExp2TabActions::element_kinds_to_menus_data() {
  QTest::addColumn<int>("type");
  QTest::addColumn<QString>("menu");  // empty: none
  QTest::newRow("region") << int(ExploreConnTreeElementType::REGION) << "region_popup";
  QTest::newRow("defined connection") << int(ExploreConnTreeElementType::STANDARD_CONNECTION) << "conn_popup";
  QTest::newRow("service") << int(ExploreConnTreeElementType::EXTERNAL_SERVICE) << "external_service_popup";
  QTest::newRow("worker") << int(ExploreConnTreeElementType::WORKER_CONNECTION) << "worker_conn_popup";
  QTest::newRow("local files") << int(ExploreConnTreeElementType::LOCAL_FILES_CONNECTION) << "";
  QTest::newRow("models") << int(ExploreConnTreeElementType::MODELS) << "";
  QTest::newRow("new worker item") << int(ExploreConnTreeElementType::LAUNCH_NEW) << "";
  QTest::newRow("folder") << int(ExploreConnTreeElementType::DIRECTORY) << "";
}

void TestExp2TabActions::element_kinds_to_menus() {
  QFETCH(int, type);
  QFETCH(QString, menu);
  Fixture f;
  // The element below carries the same i-1, the key under which the worker is found. Only the
  // worker row depends on it.
  auto node = std::make_shared<CloudNode>(CloudNodeData{.instance_id = "i-1", .state = NodeState::RUNNING});
  f.tab->nodes.insert("i-1", node);
  const auto element = std::make_shared<ExploreConnTreeElement>(
      "element", aws_region(), ExploreConnTreeElementType(type), QStringLiteral("uuid-1"), QStringLiteral("i-1"));
  // The service entries come back in a context menu even while the page's rule hid them.
  auto local = f.make_page<FilesPage>(std::make_shared<LocalFileConnConf>(), aws_region());
  f.tab->page = local.get();
  f.tab->gained_focus();
  f.tab->_on_conn_tree_item_right_clicked(element);
  QCOMPARE(f.tab->_right_clicked_element, element);
  QStringList open;
  // Gathers all open menus instead of testing the expected one, so a second menu opened by mistake
  // is caught.
  for (const QString& name : QStringList{"region_popup", "conn_popup", "worker_conn_popup", "external_service_popup"})
    if (find(*f.tab, name)->popup_menu->isVisible()) open << name;
  QCOMPARE(open, menu.isEmpty() ? QStringList{} : QStringList{menu});
  if (!menu.isEmpty()) QCOMPARE(f.tab->menu_offsets, (QList<QPoint>{QPoint(10, 10)}));
  if (menu == "external_service_popup") {
    QVERIFY(find(*f.tab, "open_in_new_tab_external_service_popup")->popup_action->isVisible());
    QVERIFY(find(*f.tab, "open_in_browser_external_service_popup")->popup_action->isVisible());
  }
  // Closes whatever the click opened, so no pop-up stays open into the next row.
  for (const auto& a : f.tab->tab_action_list)
    if (a->popup_menu) a->popup_menu->hide();
}

// Both lists are in menu order, because the test compares them unsorted. In the k8s rows Stop,
// Resume and Reboot are absent whatever the readiness.
void TestExp2TabActions::worker_menu_follows_state_data() {
  QTest::addColumn<int>("state");
  QTest::addColumn<bool>("ready");
  QTest::addColumn<bool>("k8s");
  QTest::addColumn<QStringList>("visible");  // of the state commands
  QTest::addColumn<QStringList>("disabled");
  // These need a ready worker. Terminal is not among them: it is expected to be greyed only in the
  // k8s row that is not ready, and stays enabled for an ordinary stopped worker.
  const QStringList service = {"Notebook", "MLflow", "Worker Log"};
  QTest::newRow("running, ready") << int(NodeState::RUNNING) << true << false
                                  << QStringList{"Stop", "Reboot", "Reset", "Terminate"} << QStringList{};
  QTest::newRow("running, not ready") << int(NodeState::RUNNING) << false << false
                                      << QStringList{"Stop", "Reboot", "Reset", "Terminate"} << service;
  QTest::newRow("stopped") << int(NodeState::STOPPED) << false << false << QStringList{"Resume", "Terminate"}
                           << service;
  // With no state command left the menu still opens, showing the other four entries with three of
  // them greyed.
  QTest::newRow("terminated") << int(NodeState::TERMINATED) << false << false << QStringList{} << service;
  QTest::newRow("k8s, not ready") << int(NodeState::RUNNING) << false << true << QStringList{"Reset", "Terminate"}
                                  << QStringList{"Terminal"} + service;
  QTest::newRow("k8s, ready") << int(NodeState::RUNNING) << true << true << QStringList{"Reset", "Terminate"}
                              << QStringList{};
}

// Opens the worker menu for one node state and splits its entries into two groups: the five state
// commands are shown or hidden, the rest stay visible and are at most greyed.
void TestExp2TabActions::worker_menu_follows_state() {
  QFETCH(int, state);
  QFETCH(bool, ready);
  QFETCH(bool, k8s);
  QFETCH(QStringList, visible);
  QFETCH(QStringList, disabled);
  Fixture f;
  const CloudNodeData data{.instance_id = "i-1", .state = NodeState(state), .ready = ready};
  // Both branches end up as a pointer to CloudNode, so the k8s case reaches the tab only through
  // the virtual is_k8s.
  f.tab->nodes.insert("i-1", k8s ? std::make_shared<K8sNode>(data) : std::make_shared<CloudNode>(data));
  const auto element = std::make_shared<ExploreConnTreeElement>(
      "w", aws_region(), ExploreConnTreeElementType::WORKER_CONNECTION, QStringLiteral("w-1"), QStringLiteral("i-1"));
  f.tab->_on_conn_tree_item_right_clicked(element);
  QMenu* menu = find(*f.tab, "worker_conn_popup")->popup_menu;
  QVERIFY(menu->isVisible());
  QStringList shown_state, greyed;
  const QStringList state_entries = {"Stop", "Resume", "Reboot", "Reset", "Terminate"};
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) {
      QVERIFY(a->isVisible());
      continue;
    }
    if (state_entries.contains(a->text()) && a->isVisible()) shown_state << a->text();
    if (!state_entries.contains(a->text())) QVERIFY(a->isVisible());
    // Counts an entry only if it can be seen, so a hidden command never appears among the greyed
    // ones.
    if (a->isVisible() && !a->isEnabled()) greyed << a->text();
  }
  QCOMPARE(shown_state, visible);
  QCOMPARE(greyed, disabled);
  menu->hide();
}

// Nothing is inserted into nodes, so i-gone finds no worker. The click then ends in one warning on
// the status bar; the element is still stored, and looking up its node gives null.
void TestExp2TabActions::missing_worker_warns_without_menu() {
  Fixture f;
  const auto element =
      std::make_shared<ExploreConnTreeElement>("w", aws_region(), ExploreConnTreeElementType::WORKER_CONNECTION,
                                               QStringLiteral("w-1"), QStringLiteral("i-gone"));
  f.tab->_on_conn_tree_item_right_clicked(element);
  QVERIFY(!find(*f.tab, "worker_conn_popup")->popup_menu->isVisible());
  QCOMPARE(f.bar.messages, QStringList{"Warning: " + Exp2Tab::WORKER_NOT_FOUND});
  QCOMPARE(f.tab->_right_clicked_element, element);
  QVERIFY(!f.tab->_get_right_clicked_node());
}

void TestExp2TabActions::drop_downs_open_at_mouse() {
  Fixture f;
  f.tab->_on_new_connection_toolbar_click();
  QVERIFY(f.tab->new_conn_toolbar_tab_action->popup_menu->isVisible());
  // The click asks for an offset of (10, 20), so a menu at (110, 120) puts the fixture's mouse at
  // (100, 100).
  QCOMPARE(f.tab->new_conn_toolbar_tab_action->popup_menu->pos(), QPoint(110, 120));
  f.tab->new_conn_toolbar_tab_action->popup_menu->hide();
  f.tab->_on_deploy_toolbar_click();
  QVERIFY(f.tab->deploy_toolbar_tab_action->popup_menu->isVisible());
  QCOMPARE(f.tab->menu_offsets, (QList<QPoint>{QPoint(10, 20), QPoint(10, 20)}));
  f.tab->deploy_toolbar_tab_action->popup_menu->hide();
}

QTEST_MAIN(TestExp2TabActions)
#include "tst_exp2_tab_actions.moc"
