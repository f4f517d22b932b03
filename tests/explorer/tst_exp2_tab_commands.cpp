// The Explore tab's commands: the relay of confirmed picks, worker commands and their messages, service pages
// with and without a target, copy, paste, upload and download into file-transfer requests (with the
// parent-path rule and the refusal of a target inside the copied item), and the folder, script, driver and
// deploy commands.
#include <QHBoxLayout>
#include <QtTest>

#include "explorer/exp2_widget.h"
#include "explorer/exp2_widget_mgr.h"
#include "explorer/exp2_workflow_deployment.h"
#include "settle_jobs.h"

#include "common/exp2_tab_fixture.h"
#include "foundation/explore2_result.h"
#include "models/explore_conn_tree_element.h"
#include "tavrixcore/cloud_def/local_region.h"

using namespace exp2_tab_fixture;

namespace {

const QString NONE = QStringLiteral("<none>");

// "local" builds a new LocalRegion on each call. Every other name goes to aws_region, so a
// mistyped region does not fail here.
std::shared_ptr<CloudRegion> region_named(const QString& name) {
  if (name == "local") return std::make_shared<LocalRegion>();
  return aws_region(name);
}

// Hands out one shared node per id for the whole run, so a test can compare a request's node with
// worker("i-1") by pointer. The map is static, so a change made to a node in one test is still
// there in the next.
std::shared_ptr<CloudNode> worker(const QString& id) {
  static QMap<QString, std::shared_ptr<CloudNode>> workers;
  if (!workers.contains(id))
    workers.insert(id, std::make_shared<CloudNode>(CloudNodeData{.instance_id = id, .state = NodeState::RUNNING}));
  return workers.value(id);
}

// A page of a kind: "local", "worker" / "worker2" (two workers), "s3" / "s3other" (two buckets), "db".
std::unique_ptr<Exp2ConnMgr> make_page(Fixture& f, const QString& kind, const QString& region, const QString& key) {
  // The kind must be one of those listed: an unknown one leaves page null, and assigning a key
  // would then dereference it.
  std::unique_ptr<FilesPage> page;
  // Returns before the key is applied, so the "x" in a spec such as "db/aws1/x" only fills the
  // slot and has no effect.
  if (kind == "db")
    return f.make_page<OtherPage>(std::make_shared<RelationalConnConf>(TVXConn::POSTGRESQL), region_named(region));
  if (kind == "local") page = f.make_page<FilesPage>(std::make_shared<LocalFileConnConf>(), region_named(region));
  // The prefix test catches both worker kinds. Exactly "worker" gets node i-1 and anything longer
  // gets i-2; the connection settings are of the same type, so the node is what tells the two
  // apart.
  if (kind.startsWith("worker"))
    page = f.make_page<FilesPage>(std::make_shared<NodeFileConnConf>(), region_named(region),
                                  worker(kind == "worker" ? "i-1" : "i-2"));
  if (kind.startsWith("s3"))
    page = f.make_page<FilesPage>(s3_conf(kind == "s3" ? "bucket" : "other"), region_named(region));
  if (key != NONE) page->key = key;
  return page;
}

// What a command ended in: the request's source paths, cut and target; or the last box's text; or nothing.
QString outcome(const Fixture& f) {
  // Requests are looked at before boxes, so a box shown alongside a request does not appear in the
  // text. Tests that care check the recorder themselves. An empty path leaves its place blank: a
  // top-level key gives "sales.csv |  | /home/ubuntu", with two spaces between the bars.
  if (!f.requests.isEmpty()) {
    const auto& r = f.requests.last();
    return "request: " + r->source_path_list.join(',') + " | " + r->source_path_to_cut + " | " + r->target_dir_path;
  }
  if (!f.recorder.boxes.isEmpty()) return "box: " + f.recorder.boxes.last().text;
  return "nothing";
}

}  // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data is not a
// test: it fills the table for the slot with the same name, which then runs once per row. Most
// test bodies build their own Fixture, so no tab state passes from row to row.
class TestExp2TabCommands : public QObject {
  Q_OBJECT

 private slots:
  // No background job outlives the test.
  void cleanupTestCase() { tavrix_test::settle_jobs(); }
  // Qt Test calls this before the first test wherever it is declared, so session_state_glbl() has
  // run before any Fixture is built.
  void initTestCase() { session_state_glbl(); }
  void fresh_tab_and_relay();
  void worker_commands_without_worker_data();
  void worker_commands_without_worker();
  void commands_without_target_do_nothing();
  void parent_path_data();
  void parent_path();
  void copy_and_paste_data();
  void copy_and_paste();
  void paste_request_fields();
  void upload_and_download_data();
  void upload_and_download();
  void cancelled_download_still_copies();
  void chooser_failure_becomes_io_error();
  void script_driver_and_deploy();
};

// Checks the defaults of a new tab, then that a pick confirmed in the explorer manager comes out
// of the tab's own events object.
void TestExp2TabCommands::fresh_tab_and_relay() {
  Fixture f;
  QVERIFY(!f.tab->copy_source);
  QVERIFY(!f.tab->_right_clicked_element);
  QCOMPARE(f.tab->explore2_task.mode, Explore2Mode::LOAD);
  QCOMPARE(f.tab->explore2_task.ok_button_text, QString("Load"));
  QVERIFY(f.tab->explore2_task.models_allowed && f.tab->explore2_task.select_model_versions_allowed);
  QVERIFY(f.tab->explore2_task.workflows_allowed && f.tab->explore2_task.experiments_allowed);
  QVERIFY(!f.tab->explore2_task.only_with_model_write_access && !f.tab->explore2_task.allowed_conn_types);
  QCOMPARE(f.tab->primary_h_layout->objectName(), QString("primary_h_layout"));
  // A Qt parent deletes its children, so this also fixes who owns the explorer widget.
  QCOMPARE(f.tab->explorer_widget->parentWidget(), f.tab->tab_widget.data());
  f.tab->events->on_explore2_ok(std::make_shared<Explore2Result>(nullptr, nullptr));  // nobody listens yet
  QList<std::shared_ptr<Explore2ResultBase>> relayed;
  // Connected after the first emit on purpose: the final list must hold two results, not three,
  // which shows that an earlier pick is not stored and delivered later.
  f.tab->events->connect_explore2_ok([&](const auto& r) { relayed << r; });
  const auto first = std::make_shared<Explore2Result>(nullptr, nullptr);
  const auto second = std::make_shared<Explore2Result>(nullptr, nullptr);
  // Emitted on the manager's events but received through the tab's, so the test covers the
  // forwarding between them and not just a direct connection.
  f.tab->explorer_widget_mgr->events->on_ok(first);
  f.tab->explorer_widget_mgr->events->on_ok(second);
  // The lists compare shared pointers, so the same objects must arrive in the same order; equal
  // copies would fail. The extra parentheses keep the comma inside the braces from splitting the
  // macro's arguments.
  QCOMPARE(relayed, (QList<std::shared_ptr<Explore2ResultBase>>{first, second}));
  QVERIFY(f.tab->open());
  // The argument map is optional and an unknown entry in it does not make open() fail.
  QVERIFY(f.tab->open(QVariantMap{{"any", 1}}));
  QCOMPARE(Exp2Tab::mainwnd_actions_to_hide(),
           (QStringList{"save", "save_as", "save_toolbar", "rename", "export_data", "apply_steps"}));
  QCOMPARE(f.tab->get_mainwnd_actions_to_hide(), Exp2Tab::mainwnd_actions_to_hide());
}

// Builds 30 rows: nine commands with three kinds of missing worker each, plus three rows for a
// worker that exists but is not ready. Each command has to give the same message whichever way its
// worker is missing.
void TestExp2TabCommands::worker_commands_without_worker_data() {
  QTest::addColumn<QString>("command");
  QTest::addColumn<QString>("target");  // "nothing", "region" (no worker id), "gone", "not ready"
  QTest::addColumn<QString>("message");
  // The order matters, because the rows after the loop take entries 6, 7 and 8 by index; put new
  // commands at the end. Texts are compared exactly, including the missing full stop in some of
  // them.
  const QList<std::pair<QString, QString>> selected = {
      {"stop", "Cloud Worker is not selected, please select a Cloud Worker to stop."},
      {"start", "Cloud Worker is not selected, please select a Cloud Worker to resume."},
      {"reboot", "Cloud Worker is not selected, please select a Cloud Worker to reboot."},
      {"reset", "Cloud Worker is not selected, please select a Cloud Worker to reset"},
      {"terminate", "Cloud Worker is not selected, please select a Cloud Worker to terminate."},
      {"ssh", "Please select a Cloud Worker to use ssh connection."},
      {"notebook", "Please select a Cloud Worker which is ready to use Jupyter Notebook"},
      {"mlflow", "Please select a Cloud Worker which is ready to use Mlflow"},
      {"node_log", "Please select a Cloud Worker which is ready to see its logs"}};
  for (const auto& [command, message] : selected) {
    QTest::newRow(qPrintable(command + ", nothing right-clicked")) << command << "nothing" << message;
    QTest::newRow(qPrintable(command + ", a region right-clicked")) << command << "region" << message;
    QTest::newRow(qPrintable(command + ", worker gone")) << command << "gone" << message;
  }
  // Only notebook, mlflow and node_log get a "not ready" row. An unready worker must give them the
  // same message as no worker at all.
  QTest::newRow("notebook, not ready") << "notebook"
                                       << "not ready" << selected[6].second;
  QTest::newRow("mlflow, not ready") << "mlflow"
                                     << "not ready" << selected[7].second;
  QTest::newRow("node_log, not ready") << "node_log"
                                       << "not ready" << selected[8].second;
}

void TestExp2TabCommands::worker_commands_without_worker() {
  QFETCH(QString, command);
  QFETCH(QString, target);
  QFETCH(QString, message);
  Fixture f;
  // The targets build on one another. A region element carries no worker id, "gone" carries the id
  // i-1 with no entry in the tab's nodes, and "not ready" adds that entry.
  if (target == "region") {
    f.tab->_right_clicked_element = ExploreConnTreeElement::create_region_element(aws_region());
  } else if (target != "nothing") {
    f.tab->_right_clicked_element = std::make_shared<ExploreConnTreeElement>(
        "w", aws_region(), ExploreConnTreeElementType::WORKER_CONNECTION, QStringLiteral("w-1"), QStringLiteral("i-1"));
    // The node is RUNNING with ready set to false, so the refusal has to come from the flag and
    // not from the state. The key must equal the id given to the element above, or this case turns
    // into "gone".
    if (target == "not ready")
      f.tab->nodes.insert("i-1", std::make_shared<CloudNode>(
                                     CloudNodeData{.instance_id = "i-1", .state = NodeState::RUNNING, .ready = false}));
  }
  const QMap<QString, std::function<void()>> commands = {
      {"stop", [&] { f.tab->_on_stop(); }},           {"start", [&] { f.tab->_on_start(); }},
      {"reboot", [&] { f.tab->_on_reboot(); }},       {"reset", [&] { f.tab->_on_reset(); }},
      {"terminate", [&] { f.tab->_on_terminate(); }}, {"ssh", [&] { f.tab->_on_ssh(); }},
      {"notebook", [&] { f.tab->_on_notebook(); }},   {"mlflow", [&] { f.tab->_on_mlflow(); }},
      {"node_log", [&] { f.tab->_on_node_log(); }}};
  // For a name not in the map, value() returns an empty std::function, and calling that throws, so
  // a mistyped command in the table cannot pass unnoticed.
  commands.value(command)();
  // Exactly one box: a command must stop after its first message.
  QCOMPARE(f.recorder.boxes.size(), 1);
  QCOMPARE(f.recorder.boxes[0].text, message);
  QCOMPARE(f.recorder.boxes[0].title, QString("Info"));
}

// Pop-up commands before any right-click, and the toolbar's New Tab and Browser with no page open, do nothing.
void TestExp2TabCommands::commands_without_target_do_nothing() {
  // Paste is left out of this list because it does show a box when nothing has been copied, as the
  // "paste before copy, no page" row expects.
  Fixture f;
  f.tab->_on_edit_connection();
  f.tab->_on_delete_connection();
  f.tab->_on_open_right_clicked_conn_mgr_in_new_tab();
  f.tab->_on_open_right_clicked_conn_mgr_in_browser();
  f.tab->_on_open_current_connection_in_new_tab();
  f.tab->_on_open_current_connection_in_browser();
  f.tab->_on_copy();
  f.tab->_on_upload();
  f.tab->_on_download();
  f.tab->_on_run_script();
  f.tab->_on_install_driver();
  QVERIFY(f.recorder.boxes.isEmpty());
  QVERIFY(f.requests.isEmpty());
  // captions holds the titles of the choosers that were opened, so an empty list shows that upload
  // and download gave up before asking the user for a path.
  QVERIFY(f.tab->captions.isEmpty());
}

// The Windows rule is passed as a flag and not taken from the host, so both sets of rows run on
// every platform.
void TestExp2TabCommands::parent_path_data() {
  QTest::addColumn<QString>("key");
  QTest::addColumn<bool>("windows");
  QTest::addColumn<QString>("parent");
  QTest::newRow("folder key") << "data/jan" << false << "data";
  // A key without a separator has an empty parent, not "." or "/". The copy request then has
  // nothing to cut.
  QTest::newRow("top-level key") << "sales.csv" << false << "";
  // The root keeps its slash. Cutting at the last separator alone would give an empty string, the
  // same as for a top-level key.
  QTest::newRow("file under root") << "/a.csv" << false << "/";
  QTest::newRow("nested path") << "/home/user/a.csv" << false << "/home/user";
  QTest::newRow("drive letter is a plain name elsewhere") << "C:/a.csv" << false << "C:";
  QTest::newRow("backslash is part of a name elsewhere") << "a\\b.csv" << false << "";
  // On Windows "C:" without a slash means the current folder of that drive, so the separator has
  // to stay for a file directly under the root. One level deeper, "C:/d/a.csv" gives "C:/d"
  // without it.
  QTest::newRow("drive root on windows") << "C:/a.csv" << true << "C:/";
  // The separator is returned as it was written, so a backslash is not turned into a slash.
  QTest::newRow("drive root with backslash") << "C:\\a.csv" << true << "C:\\";
  QTest::newRow("folder on a drive") << "C:/d/a.csv" << true << "C:/d";
  QTest::newRow("backslash folder on windows") << "C:\\d\\a.csv" << true << "C:\\d";
  QTest::newRow("root on windows") << "/a.csv" << true << "/";
}

void TestExp2TabCommands::parent_path() {
  QFETCH(QString, key);
  QFETCH(bool, windows);
  QFETCH(QString, parent);
  QCOMPARE(copy_paths::parent_path(key, windows), parent);
}

// The key starts after the second slash, so an absolute path shows up as a double slash:
// "worker/aws1//home/ubuntu" means key "/home/ubuntu", while "s3/aws1/data/jan/" means key
// "data/jan/".
void TestExp2TabCommands::copy_and_paste_data() {
  QTest::addColumn<QString>("copy_page");  // kind/region/key; empty: no copy
  QTest::addColumn<QString>("paste_page");
  QTest::addColumn<QString>("expected");
  // %1 is the target exactly as selected, with any trailing slash, and %2 is the copied path,
  // whose trailing slash has been dropped.
  const QString inside = "box: The target folder %1 is the copied item or lies inside it: %2";
  // The copied key loses its trailing slash before its parent is taken: "data/jan/" becomes
  // "data/jan", and the part to cut is "data". Taking the parent first would give "data/jan" as
  // the cut.
  QTest::newRow("s3 folder key to worker") << "s3/aws1/data/jan/"
                                           << "worker/aws1//home/ubuntu"
                                           << "request: data/jan | data | /home/ubuntu";
  QTest::newRow("s3 top-level key") << "s3/aws1/sales.csv"
                                    << "worker/aws1//home/ubuntu"
                                    << "request: sales.csv |  | /home/ubuntu";
  QTest::newRow("worker file under root to local") << "worker/aws1//a.csv"
                                                   << "local/local//tmp/x"
                                                   << "request: /a.csv | / | /tmp/x";
  QTest::newRow("paste before any copy") << ""
                                         << "worker/aws1//home/ubuntu"
                                         << "box: Please copy an item first before pasting";
  QTest::newRow("paste before copy, no page") << ""
                                              << ""
                                              << "box: Please copy an item first before pasting";
  // On s3 an empty key means nothing is selected, so copy stores no source and the later paste
  // behaves as if no copy had been made.
  QTest::newRow("copy with nothing selected on s3") << "s3/aws1/"
                                                    << "worker/aws1//home/ubuntu"
                                                    << "box: Please copy an item first before pasting";
  QTest::newRow("copy on a database does nothing") << "db/aws1/x"
                                                   << "worker/aws1//home/ubuntu"
                                                   << "box: Please copy an item first before pasting";
  QTest::newRow("paste on a database") << "s3/aws1/a.csv"
                                       << "db/aws1/x"
                                       << "box: Pasting to target type : POSTGRESQL is not "
                                          "supported yet";
  // With a source present but no page, paste is silent, yet with neither it shows the "copy an
  // item first" box. So the copy source has to be checked before the page.
  QTest::newRow("paste with no page") << "s3/aws1/a.csv"
                                      << ""
                                      << "nothing";
  // The region rule applies between two remote sides. The next two rows show that a local side is
  // exempt, whether it is the source or the target.
  QTest::newRow("two remote regions")
      << "worker/aws1//home/ubuntu/a.csv"
      << "s3/aws2/x/"
      << "box: Transfer file source and destination regions must be same. \nSource : aws1\nDestination: aws2";
  QTest::newRow("local files with any region") << "local/local//tmp/a.csv"
                                               << "worker/aws2//home/ubuntu"
                                               << "request: /tmp/a.csv | /tmp | /home/ubuntu";
  QTest::newRow("to local files from any region") << "s3/aws2/k/a.csv"
                                                  << "local/local//tmp"
                                                  << "request: k/a.csv | k | /tmp";
  // Paste refuses an empty s3 key as target, whereas upload accepts one (see "files to s3 with
  // nothing selected"). The two commands do not share this rule.
  QTest::newRow("paste with no target on s3") << "local/local//tmp/a.csv"
                                              << "s3/aws1/"
                                              << "box: Please select a directory to paste";
  QTest::newRow("target kept as given") << "local/local//tmp/a.csv"
                                        << "s3/aws1/in/"
                                        << "request: /tmp/a.csv | /tmp | in/";
  // The target is the parent of the copied item, which is neither the item nor inside it, so the
  // request goes through.
  QTest::newRow("into the folder it came from") << "worker/aws1//home/ubuntu/data"
                                                << "worker/aws1//home/ubuntu"
                                                << "request: /home/ubuntu/data | /home/ubuntu | /home/ubuntu";
  QTest::newRow("folder into itself") << "worker/aws1//home/ubuntu/data"
                                      << "worker/aws1//home/ubuntu/data"
                                      << inside.arg("/home/ubuntu/data", "/home/ubuntu/data");
  QTest::newRow("folder into its sub-folder")
      << "worker/aws1//home/ubuntu/data"
      << "worker/aws1//home/ubuntu/data/sub/" << inside.arg("/home/ubuntu/data/sub/", "/home/ubuntu/data");
  // "/home/ubuntu/data2" begins with the text "/home/ubuntu/data" but is a different folder. The
  // inside check has to compare up to a separator, not by bare prefix.
  QTest::newRow("sibling sharing a prefix") << "worker/aws1//home/ubuntu/data"
                                            << "worker/aws1//home/ubuntu/data2"
                                            << "request: /home/ubuntu/data | /home/ubuntu | /home/ubuntu/data2";
  // Equal paths on two workers are different places, so the inside check must also look at the
  // node. The "s3other" row does the same for buckets.
  QTest::newRow("same path on another worker") << "worker/aws1//home/ubuntu/data"
                                               << "worker2/aws1//home/ubuntu/data"
                                               << "request: /home/ubuntu/data | /home/ubuntu | /home/ubuntu/data";
  // The source is held as "data/jan" and the target as "data/jan/", so the check must see them as
  // equal in spite of the trailing slash.
  QTest::newRow("s3 folder into itself") << "s3/aws1/data/jan/"
                                         << "s3/aws1/data/jan/" << inside.arg("data/jan/", "data/jan");
  QTest::newRow("s3 folder into another bucket") << "s3/aws1/data/jan/"
                                                 << "s3other/aws1/data/jan/"
                                                 << "request: data/jan | data | data/jan/";
  QTest::newRow("local folder into its sub-folder") << "local/local//tmp/x/d"
                                                    << "local/local//tmp/x/d/e" << inside.arg("/tmp/x/d/e", "/tmp/x/d");
}

void TestExp2TabCommands::copy_and_paste() {
  QFETCH(QString, copy_page);
  QFETCH(QString, paste_page);
  QFETCH(QString, expected);
  Fixture f;
  // An empty spec gives a null page, which stands for no page open. Any other spec needs at least
  // a kind and a region, since parts[1] is read without a check.
  const auto page_of = [&](const QString& spec) -> std::unique_ptr<Exp2ConnMgr> {
    if (spec.isEmpty()) return nullptr;
    const QStringList parts = spec.split('/');
    const QString key = spec.section('/', 2);
    return make_page(f, parts[0], parts[1], key);
  };
  // The tab is given only a raw pointer, so source and target are kept in locals that live until
  // the end of the test.
  auto source = page_of(copy_page);
  if (source) {
    f.tab->page = source.get();
    f.tab->copy();
  }
  auto target = page_of(paste_page);
  f.tab->page = target.get();
  // Drops any box that copy itself showed, so the outcome reflects the paste alone.
  f.recorder.boxes.clear();
  f.tab->paste();
  QCOMPARE(outcome(f), expected);
  if (expected.startsWith("request")) {
    // One copy pastes any number of times.
    f.tab->paste();
    QCOMPARE(f.requests.size(), 2);
  }
}

// Checks the request fields that outcome() leaves out: connections, nodes and the skip flag.
void TestExp2TabCommands::paste_request_fields() {
  Fixture f;
  auto source = make_page(f, "worker", "aws1", "/home/ubuntu/a.csv");
  auto target = make_page(f, "s3", "aws1", "in/");
  f.tab->page = source.get();
  f.tab->_on_copy();
  QVERIFY(f.tab->copy_source);
  QCOMPARE(f.tab->copy_source->region, source->region);
  f.tab->page = target.get();
  f.tab->_on_paste();
  QCOMPARE(f.requests.size(), 1);
  const auto& r = *f.requests[0];
  QCOMPARE(r.source_conn_conf, source->conn_conf);
  // Compares pointers, which works because worker() returns the same node for the same id.
  QCOMPARE(r.source_node, worker("i-1"));
  QCOMPARE(r.target_conn_conf, target->conn_conf);
  QVERIFY(!r.target_node);
  QVERIFY(!r.skip_unmodified_files);
  QVERIFY(f.recorder.boxes.isEmpty());
  // A page that is not file-like, asked for its selection.
  auto db = make_page(f, "db", "aws1", NONE);
  f.tab->page = db.get();
  // The refusal is reported in the message bar and not in a box, and the function returns false.
  // It must leave the stored source as it was, so a failed copy does not cost the user the
  // previous one.
  QVERIFY(!f.tab->_set_copy_source_with_selection());
  QCOMPARE(f.bar.messages, QStringList{"Wrong connection manager"});
  QCOMPARE(f.tab->copy_source->path_list, QStringList{"/home/ubuntu/a.csv"});  // the earlier copy stays
}

// These specs have no region part; the test uses aws1 for every page, even the local one. The key
// starts after the first slash, so "worker//home/ubuntu" means "/home/ubuntu".
void TestExp2TabCommands::upload_and_download_data() {
  QTest::addColumn<QString>("command");  // "files", "folder", "download"
  QTest::addColumn<QString>("page");     // kind/key, or kind/key@folder for a file selected in its folder
  QTest::addColumn<QString>("answer");   // chosen folder, or files joined by ","
  QTest::addColumn<QString>("expected");
  QTest::newRow("folder to worker") << "folder"
                                    << "worker//home/ubuntu"
                                    << "/home/user/data"
                                    << "request: /home/user/data | /home/user | /home/ubuntu";
  // For an s3 target the cut part of an upload ends in a slash ("/home/user/"), while the same
  // folder sent to a worker gives "/home/user". Pasting local files to s3 gives no slash either,
  // so the form belongs to upload alone.
  QTest::newRow("folder to s3") << "folder"
                                << "s3/in/"
                                << "/home/user/data"
                                << "request: /home/user/data | /home/user/ | in/";
  QTest::newRow("files to worker") << "files"
                                   << "worker//home/ubuntu"
                                   << "/home/user/a.csv,/home/user/b.csv"
                                   << "request: /home/user/a.csv,/home/user/b.csv | /home/user | /home/ubuntu";
  // With a file selected, the upload goes to the folder that holds it: the key is ".../data/a.csv"
  // and the target is ".../data".
  QTest::newRow("files to worker with a file selected") << "files"
                                                        << "worker//home/ubuntu/data/a.csv@/home/ubuntu/data"
                                                        << "/home/user/b.csv"
                                                        << "request: /home/user/b.csv | /home/user | /home/ubuntu/data";
  QTest::newRow("files to s3 with nothing selected") << "files"
                                                     << "s3/"
                                                     << "/home/user/a.csv"
                                                     << "request: /home/user/a.csv | /home/user/ | ";
  // Here the key is never set, which is refused; the s3 row above sets an empty key, which is
  // accepted and sent as an empty target path.
  QTest::newRow("no target on worker") << "files"
                                       << "worker/<none>"
                                       << "/home/user/a.csv"
                                       << "box: Please select a directory to upload";
  QTest::newRow("upload onto local files") << "files"
                                           << "local//tmp"
                                           << "/home/user/a.csv"
                                           << "box: Target explore type: LOCAL_FILE to upload "
                                              "is not supported yet";
  QTest::newRow("upload onto a database") << "folder"
                                          << "db/x"
                                          << "/home/user"
                                          << "box: Target explore type: POSTGRESQL to upload "
                                             "is not supported yet";
  QTest::newRow("file chooser closed") << "files"
                                       << "worker//home/ubuntu"
                                       << ""
                                       << "nothing";
  QTest::newRow("folder chooser cancelled") << "folder"
                                            << "s3/in/"
                                            << ""
                                            << "nothing";
  QTest::newRow("download worker folder") << "download"
                                          << "worker//home/ubuntu/out"
                                          << "/tmp/dl"
                                          << "request: /home/ubuntu/out | /home/ubuntu | /tmp/dl";
  QTest::newRow("download s3 folder key") << "download"
                                          << "s3/data/jan/"
                                          << "/tmp/dl"
                                          << "request: data/jan | data | /tmp/dl";
  QTest::newRow("download with nothing selected on s3") << "download"
                                                        << "s3/"
                                                        << "/tmp/dl"
                                                        << "box: Please select an item to copy";
  QTest::newRow("download from local files") << "download"
                                             << "local//tmp/a"
                                             << "/tmp/dl"
                                             << "box: Download from Explore type: LOCAL_FILE is "
                                                "not supported yet";
}

void TestExp2TabCommands::upload_and_download() {
  QFETCH(QString, command);
  QFETCH(QString, page);
  QFETCH(QString, answer);
  QFETCH(QString, expected);
  Fixture f;
  const QString target = page.section('/', 1);
  // Takes the text before "@" as the key, or all of it when there is no "@". For
  // "worker//home/ubuntu/data/a.csv@/home/ubuntu/data" the rest becomes the page's folder.
  auto p = make_page(f, page.section('/', 0, 0), "aws1", target.section('@', 0, 0));
  // The cast holds only because "@" is used in rows whose page is a FilesPage; a "db" row must not
  // use it.
  if (target.contains('@')) static_cast<FilesPage*>(p.get())->folder = target.section('@', 1);
  f.tab->page = p.get();
  f.tab->directory_answer = answer;
  // Splitting an empty string gives a list with one empty entry, which would look like a chosen
  // file. A closed chooser has to be an empty list.
  f.tab->files_answer = answer.isEmpty() ? QStringList{} : answer.split(',');
  if (command == "download")
    f.tab->_on_download();
  else
    f.tab->_on_upload(command == "folder");
  QCOMPARE(outcome(f), expected);
  // Rows that end in a box or in nothing stop here, since requests[0] below exists only when a
  // request was made.
  if (!expected.startsWith("request")) return;
  const auto& r = *f.requests[0];
  QVERIFY(!r.skip_unmodified_files);
  if (command == "download") {
    // Comparing the whole list also shows that only one chooser was opened.
    QCOMPARE(f.tab->captions, QStringList{"Select Folder to download"});
    QCOMPARE(r.source_conn_conf, p->conn_conf);
    QCOMPARE(r.source_node, p->node);
    QCOMPARE(r.target_conn_conf->conn_type, TVXConn::LOCAL_FILE);
    QVERIFY(!r.target_node);
  } else {
    QCOMPARE(f.tab->captions, QStringList{command == "folder" ? "Open Folder" : "Open File"});
    QCOMPARE(r.source_conn_conf->conn_type, TVXConn::LOCAL_FILE);
    QVERIFY(!r.source_node);
    QCOMPARE(r.target_conn_conf, p->conn_conf);
    QCOMPARE(r.target_node, p->node);
    QVERIFY(!f.tab->copy_source);  // upload leaves the copy source alone
  }
}

// Download stores the selection as the copy source before it opens the chooser. No answer is set
// here, so the chooser counts as cancelled: no request and no box, but the selection can still be
// pasted on another page.
void TestExp2TabCommands::cancelled_download_still_copies() {
  Fixture f;
  auto w = make_page(f, "worker", "aws1", "/home/ubuntu/out");
  auto local = make_page(f, "local", "local", "/tmp/in");
  f.tab->page = w.get();
  f.tab->_on_download();
  QVERIFY(f.requests.isEmpty() && f.recorder.boxes.isEmpty());
  f.tab->page = local.get();
  f.tab->_on_paste();
  QCOMPARE(outcome(f), QString("request: /home/ubuntu/out | /home/ubuntu | /tmp/in"));
}

// An error raised inside a chooser must reach the caller as an Error with a readable message, and
// the original text goes into its details.
void TestExp2TabCommands::chooser_failure_becomes_io_error() {
  Fixture f;
  auto w = make_page(f, "worker", "aws1", "/home/ubuntu/out");
  f.tab->page = w.get();
  f.tab->chooser_fails = true;
  try {
    f.tab->_on_upload(false);
    // QFAIL ends the test function here, so a missing error cannot slip through to the next part.
    QFAIL("no error");
  } catch (const Error& e) {
    QCOMPARE(e.message(), QString("Couldn't open file"));
    QVERIFY(e.details().contains("no such folder"));
  }
  try {
    f.tab->_on_download();
    QFAIL("no error");
  } catch (const Error& e) {
    QCOMPARE(e.message(), QString("Couldn't open directory"));
  }
  // The source can only come from the download, because the upload before it does not set one. It
  // is stored before the chooser fails, so it is still there afterwards.
  QCOMPARE(f.tab->copy_source->path_list, QStringList{"/home/ubuntu/out"});  // the download's copy stays
}

void TestExp2TabCommands::script_driver_and_deploy() {
  Fixture f;
  auto local = make_page(f, "local", "local", "/tmp/a.sh");
  auto s3 = make_page(f, "s3", "aws1", "a.sh");
  // On both file pages a script is selected, and neither command may answer with a box.
  for (auto* page : {local.get(), s3.get()}) {
    f.tab->page = page;
    f.tab->_on_run_script();
    f.tab->_on_install_driver();
  }
  QVERIFY(f.recorder.boxes.isEmpty());
  // Built directly and not through make_page(), because that returns the base type and the test
  // needs the driver and driver_installs members of OtherPage.
  auto db = f.make_page<OtherPage>(std::make_shared<RelationalConnConf>(TVXConn::POSTGRESQL), aws_region());
  f.tab->page = db.get();
  f.tab->_on_install_driver();
  QCOMPARE(db->driver_installs, 0);
  // The install is passed to the page only once driver is true; the call before this left the
  // count at 0.
  db->driver = true;
  f.tab->_on_install_driver();
  QCOMPARE(db->driver_installs, 1);
  // The deploy commands below run with no page open, so they must not depend on one.
  f.tab->page = nullptr;
  // Deploy Model opens the model deployment dialog; cancelling it uploads nothing.
  QString deploy_title;
  // Has to be scheduled before the command, because the modal dialog runs its own event loop and
  // the call does not return until it closes. The timer fires inside that loop, reads the title
  // and rejects the dialog. If no dialog appears, deploy_title stays empty and the check below
  // fails.
  QTimer::singleShot(0, [&] {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      deploy_title = dialog->windowTitle();
      dialog->reject();
    }
  });
  f.tab->_on_deploy_model();
  QCOMPARE(deploy_title, QString("Deploy Model (API)"));
  f.tab->_on_deploy_flow();
  // The count covers the whole test, so the cancelled model deployment showed no box. With no
  // workflow dialog installed, the flow command reports that in a box.
  QCOMPARE(f.recorder.boxes.size(), 1);
  QCOMPARE(f.recorder.boxes[0].text, QString("internal error: no workflow deployment dialog was installed"));
}

// The generated moc file is included at the end because the Q_OBJECT class is defined in this
// source file and not in a header; without it the meta-object code would not link.
QTEST_MAIN(TestExp2TabCommands)
#include "tst_exp2_tab_commands.moc"
