// The S3 page over a stand-in Cloud Worker manager: which keys may be previewed, the proposed target keys,
// the page before and across worker changes (the chooser keeps following the worker list and its own
// entries), selection, double-click and OK per mode with their one-element key lists, the copy handed over,
// the replace question of save mode, and the refused delete.
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include "explorer/api_based_tree_nav_widget_mgr.h"
#include "explorer/exp2_action_buttons_widget.h"
#include "explorer/exp2_cloud_preview_widget_mgr.h"
#include "explorer/exp2_s3_conn_mgr.h"
#include "explorer/exp2_s3_conn_widget.h"
#include "explorer/exp2_sampling_settings_widget_mgr.h"
#include "explorer/exp2_selected_key_widget.h"
#include "explorer/exp2_selected_key_widget_mgr.h"
#include "explorer/exp2_tree_nav_widget.h"
#include "explorer/exp2_worker_node_mgr.h"
#include "foundation/explore2_result.h"
#include "settle_jobs.h"
#include "source_page_fixture.h"
#include "tavrixcore/api_base/eng_conf.h"
#include "tavrixcore/api_base/s3_conn_conf.h"
#include "tavrixcore/cloud_def/defined_connection.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/ws/sampling_settings.h"
#include "widgets/sampling_settings_widget.h"

using namespace tavrixcore;
using namespace source_page_fixture;

namespace {

// Builds a tree entry whose name is the last part of its key. A folder key ends in a slash, so its
// last section is empty and the name is the one before: "a/b/" gives "b", while "a/b/c.csv" gives
// "c.csv". children_loaded is passed separately from the child count, so a folder that was listed
// and found empty differs from one never listed.
TVXDirectoryTreeElement::Ptr element(const QString& key, bool is_folder, bool children_loaded = false,
                                     int children = 0) {
  QList<TVXDirectoryTreeElement::Ptr> subs;
  // With key "a/" and two children this makes "a/f0.csv" and "a/f1.csv", both plain files.
  for (int i = 0; i < children; ++i) subs << element(key + QStringLiteral("f%1.csv").arg(i), false);
  const QString name = key.section(QLatin1Char('/'), is_folder ? -2 : -1, is_folder ? -2 : -1);
  return std::make_shared<TVXDirectoryTreeElement>(name, key, QString(), std::nullopt, is_folder, std::nullopt, subs,
                                                   children_loaded);
}

}  // namespace

class TestExp2S3Page : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void preview_permission_data();
  void preview_permission();
  void default_paths_data();
  void default_paths();
  void without_worker();
  void worker_changes();
  void load_selection_and_ok();
  void double_clicks();
  void save_ok_copies_no_sampling();
  void save_replace_question();
  void preview_reports();
  void delete_is_refused();

 private:
  std::unique_ptr<Exp2S3ConnMgr> make_page(Explore2Mode mode, const std::optional<QString>& default_file_name = {});
  // Binds a first worker and the given listing.
  void bind_worker(Exp2S3ConnMgr& page, const QList<TVXDirectoryTreeElement::Ptr>& listing = {});

  QWidget window;
  // Parent for the pages' widgets. It is never shown, so the tests ask isVisibleTo(conn_widget),
  // which ignores whether the ancestors above are on screen.
  QWidget holder;
  // Not owned through this pointer: the object is created with window as its parent.
  StandInCloudManager* manager = nullptr;
  std::shared_ptr<CloudRegion> region = test_region();
  std::shared_ptr<DefinedConnection> conn;
  // The same object conn holds as conn_conf, so a key the page writes into its connection can be
  // read here.
  std::shared_ptr<S3ConnConf> conf;
  // Counts the OK events of every page made in the current test. Since init resets it, expected
  // values add up within one test.
  int oks = 0;
  int cancels = 0;
};

void TestExp2S3Page::initTestCase() {
  manager = new StandInCloudManager(&window);
  CloudAppManagerFactory::set_singleton(manager);
}

// Jobs are settled while the manager is still installed; clearing the singleton first would let a
// late job find none.
void TestExp2S3Page::cleanupTestCase() {
  tavrix_test::settle_jobs();
  CloudAppManagerFactory::set_singleton(nullptr);
}

// Qt Test runs this before each test function and each data row. The manager outlives the tests,
// so its nodes and counters are cleared by hand, while conf and conn are replaced, which leaves no
// keys or sampling values from an earlier test.
void TestExp2S3Page::init() {
  manager->nodes.clear();
  manager->reloads = manager->launches = 0;
  conf = std::make_shared<S3ConnConf>();
  conf->s3_bucket = QStringLiteral("bucket");
  conf->default_prefix = QStringLiteral("data/");
  conn = std::make_shared<DefinedConnection>();
  conn->name = QStringLiteral("sales bucket");
  conn->region = region;
  conn->conn_conf = conf;
  oks = cancels = 0;
}

// Returns a page with no worker unless the manager already lists one. The callbacks capture the
// test object, which outlives the page, and the page's conn_widget is shown explicitly because the
// visibility checks are made relative to it.
std::unique_ptr<Exp2S3ConnMgr> TestExp2S3Page::make_page(Explore2Mode mode,
                                                         const std::optional<QString>& default_file_name) {
  auto page = Exp2ConnMgr::create<Exp2S3ConnMgr>(
      conn, Explore2Task{.mode = mode, .default_file_name = default_file_name}, &holder);
  page->events->connect_connection_ok(nullptr, [this](Exp2ConnMgr*) { ++oks; });
  page->events->connect_connection_cancel(nullptr, [this](Exp2ConnMgr*) { ++cancels; });
  page->conn_widget->setVisible(true);
  return page;
}

// Announcing a single ready node is enough for the page to take it and build its sub-managers. An
// empty listing leaves the tree untouched; a test that needs the page to recognise existing keys,
// such as the replace question, must pass one.
void TestExp2S3Page::bind_worker(Exp2S3ConnMgr& page, const QList<TVXDirectoryTreeElement::Ptr>& listing) {
  manager->set_nodes({ready_node(QStringLiteral("w1"), region)}, region);
  QVERIFY(page.node);
  QVERIFY(page.tree_nav_widget_mgr);
  if (!listing.isEmpty()) page.s3_conn_widget()->s3_nav_widget()->tree_nav_widget->bind_elements(listing);
}

void TestExp2S3Page::preview_permission_data() {
  QTest::addColumn<TVXDirectoryTreeElement::Ptr>("e");
  QTest::addColumn<bool>("allowed");
  QTest::newRow("part-00000.parquet") << element("a/part-00000.parquet", false) << true;
  QTest::newRow("dataset.part") << element("dataset.part", false) << true;
  QTest::newRow("a/b/report.xlsx") << element("a/b/report.xlsx", false) << true;
  QTest::newRow("x.csv") << element("x.csv", false) << true;
  // The ending is matched with case: "x.csv" above is allowed, "sales.CSV" is not.
  QTest::newRow("sales.CSV") << element("sales.CSV", false) << false;
  // Only the very end of the key counts, so a ".csv" followed by ".gz" does not qualify.
  QTest::newRow("data.csv.gz") << element("data.csv.gz", false) << false;
  QTest::newRow("notes.txt") << element("notes.txt", false) << false;
  QTest::newRow("folder never listed") << element("a/", true) << false;
  // A folder needs both a finished listing and at least one child; this row has the first without
  // the second.
  QTest::newRow("folder listed, empty") << element("a/", true, true, 0) << false;
  QTest::newRow("folder listed, with files") << element("a/", true, true, 2) << true;
  QTest::newRow("parquet folder, listed") << element("d.parquet/", true, true, 1) << true;
  // A parquet ending in the folder's name does not replace the listing: the same key is allowed
  // above only once it is loaded with a child.
  QTest::newRow("parquet folder, not listed") << element("d.parquet/", true) << false;
}

void TestExp2S3Page::preview_permission() {
  QFETCH(TVXDirectoryTreeElement::Ptr, e);
  QFETCH(bool, allowed);
  // Called on the class itself, so the rule can be checked without a page or a worker.
  QCOMPARE(Exp2S3ConnMgr::_preview_allowed_for(*e), allowed);
}

void TestExp2S3Page::default_paths_data() {
  QTest::addColumn<std::optional<QString>>("name");
  QTest::addColumn<QString>("key");
  QTest::addColumn<bool>("is_folder");
  QTest::addColumn<QString>("expected");
  // The column's type is std::optional<QString>, and Qt Test requires each value streamed into a
  // row to have exactly that type. That is also why the names below are wrapped explicitly.
  const std::optional<QString> none;
  QTest::newRow("folder + out.xlsx") << std::optional<QString>("out.xlsx") << "a/b/" << true << "a/b/out.xlsx";
  // For a file only the ending of the default name is used, and it is appended rather than swapped
  // in: "a/b/c.csv" plus ".xlsx". For a folder the whole name is appended.
  QTest::newRow("file + out.xlsx") << std::optional<QString>("out.xlsx") << "a/b/c.csv" << false << "a/b/c.csv.xlsx";
  QTest::newRow("file + out") << std::optional<QString>("out") << "a/b/c.csv" << false << "a/b/c.csv";
  QTest::newRow("file, no name") << none << "a/b/c.csv" << false << "a/b/c.csv";
  QTest::newRow("folder, empty name") << std::optional<QString>("") << "a/b/" << true << "a/b/";
  // A leading dot does not start an ending, so ".env" adds nothing to "k".
  QTest::newRow("file + hidden name") << std::optional<QString>(".env") << "k" << false << "k";
  QTest::newRow("file + trailing dot") << std::optional<QString>("out.") << "k" << false << "k";
  // Only the part after the last slash is searched for an ending: the dot in "v1.2/" is ignored
  // here, while "x/out.parquet" in the next row gives ".parquet".
  QTest::newRow("file + dotted folder") << std::optional<QString>("v1.2/out") << "k" << false << "k";
  QTest::newRow("file + path name") << std::optional<QString>("x/out.parquet") << "k" << false << "k.parquet";
}

void TestExp2S3Page::default_paths() {
  QFETCH(std::optional<QString>, name);
  QFETCH(QString, key);
  QFETCH(bool, is_folder);
  QFETCH(QString, expected);
  QCOMPARE(Exp2S3ConnMgr::default_selected_path(*element(key, is_folder), name), expected);
}

// Until a worker is chosen: no sub-managers, the loading label, "" as key; refresh raises nothing.
void TestExp2S3Page::without_worker() {
  auto page = make_page(Explore2Mode::LOAD);
  QCOMPARE(page->exp2_tree_type, Exp2Tree::DATA_CONNECTION);
  // The preview works on its own configuration object, so later tests expect a selection to be
  // written to both.
  QVERIFY(page->preview_conn_conf.get() != page->conn_conf.get());
  QVERIFY(!page->node);
  QVERIFY(!page->tree_nav_widget_mgr && !page->preview_widget_mgr && !page->selected_key_widget_mgr);
  auto* nav = page->s3_conn_widget()->s3_nav_widget();
  QVERIFY(nav->ui->loading_label->isVisibleTo(page->conn_widget));
  QVERIFY(!nav->tree_nav_widget->isVisibleTo(page->conn_widget));
  // An optional that holds an empty string, which is not the same as an empty optional.
  QCOMPARE(page->get_selected_key(), std::optional<QString>(QString()));
  // Both calls run while the sub-managers are still null, so they must cope with that and leave
  // the loading label in place.
  page->refresh();
  page->on_display();
  QVERIFY(nav->ui->loading_label->isVisibleTo(page->conn_widget));
}

// The same worker again changes nothing; another worker rebuilds the sub-managers; after two changes the
// chooser still follows the worker list, and "Reload Workers" and "Start New Worker" still reach the manager.
void TestExp2S3Page::worker_changes() {
  auto page = make_page(Explore2Mode::LOAD);
  auto w1 = ready_node(QStringLiteral("w1"), region);
  auto w2 = ready_node(QStringLiteral("w2"), region);
  auto w3 = ready_node(QStringLiteral("w3"), region);
  manager->set_nodes({w1, w2, w3}, region);
  // With several ready workers and no earlier choice the page takes the first in the list.
  QCOMPARE(page->node, w1);
  QVERIFY(page->webs_client_mgr);
  auto* first_tree_mgr = page->tree_nav_widget_mgr.get();
  auto first_client = page->webs_client_mgr;

  manager->set_nodes({w1, w2, w3}, region);
  QCOMPARE(page->tree_nav_widget_mgr.get(), first_tree_mgr);
  QCOMPARE(page->webs_client_mgr, first_client);

  auto* wn = page->conn_widget->wn_widget;
  pick_node(*wn, QStringLiteral("w2"));
  QCOMPARE(page->node, w2);
  QVERIFY(page->webs_client_mgr != first_client);
  QVERIFY(page->s3_conn_widget()->s3_nav_widget()->ui->loading_label->isVisibleTo(page->conn_widget));
  pick_node(*wn, QStringLiteral("w3"));
  QCOMPARE(page->node, w3);

  // The chooser still follows the worker list, and its own entries still reach the manager.
  auto w4 = ready_node(QStringLiteral("w4"), region);
  manager->set_nodes({w3, w4}, region);
  // Two workers are listed, so three of the five entries are not workers; RELOAD and LAUNCH_NEW
  // are among them.
  QCOMPARE(wn->ui->worker_node_combo->count(), 5);
  QCOMPARE(page->node, w3);
  pick_entry(*wn, Exp2WorkerNodeWidget::RELOAD);
  QCOMPARE(manager->reloads, 1);
  pick_entry(*wn, Exp2WorkerNodeWidget::LAUNCH_NEW);
  QCOMPARE(manager->launches, 1);
  // Picking an entry that is not a worker leaves the bound worker as it was.
  QCOMPARE(page->node, w3);
  pick_node(*wn, QStringLiteral("w4"));
  QCOMPARE(page->node, w4);

  // One selection after the changes reaches the page once: one key, written once into both configurations.
  page->s3_conn_widget()->s3_nav_widget()->tree_nav_widget->events->on_nav_element_selected(element("k.txt", false));
  QCOMPARE(conf->s3_keys, QStringList{"k.txt"});
  QCOMPARE(page->preview_conn_conf->s3_keys, QStringList{"k.txt"});

  // Teardown drops every subscription: the chooser no longer follows.
  page->delete_();
  manager->set_nodes({w1}, region);
  // A chooser that still followed would now hold four entries, one worker plus the three others.
  // Five shows that it kept the old list.
  QCOMPARE(wn->ui->worker_node_combo->count(), 5);
  QCOMPARE(page->node, w4);
}

// Load: a selection writes one key into both configurations and proposes it; OK copies the sampling choice and
// hands over a copy, which a later selection leaves alone.
void TestExp2S3Page::load_selection_and_ok() {
  auto page = make_page(Explore2Mode::LOAD);
  bind_worker(*page);
  auto* tree = page->s3_conn_widget()->s3_nav_widget()->tree_nav_widget;
  tree->events->on_nav_element_selected(element("data/sales.csv", false));
  QCOMPARE(conf->s3_keys, QStringList{"data/sales.csv"});
  QCOMPARE(page->preview_conn_conf->s3_keys, QStringList{"data/sales.csv"});
  QCOMPARE(page->get_selected_key(), std::optional<QString>("data/sales.csv"));
  QVERIFY(page->conn_widget->action_buttons_widget->isVisibleTo(page->conn_widget));

  // This is the record the page itself reads at OK, so changing its fields stands in for the
  // user's edits.
  auto settings = page->sampling_settings_widget_mgr->get_selected_sampling_settings();
  settings->sampling_technique = QStringLiteral("TOP");
  settings->sample_size_app = 1000;
  settings->sample_size_node = 50000;
  press(*page, QDialogButtonBox::Ok);
  QCOMPARE(oks, 1);
  QCOMPARE(conf->sampling_method, std::optional<QString>("TOP"));
  QCOMPARE(conf->sample_size_app, std::optional<qint64>(1000));
  // The names differ between the two sides: sample_size_node of the settings becomes sample_size
  // of the connection, while sample_size_app keeps its name.
  QCOMPARE(conf->sample_size, std::optional<qint64>(50000));
  auto result = std::dynamic_pointer_cast<Explore2Result>(page->explore2_result);
  QVERIFY(result);
  QVERIFY(result->conn_conf.get() != conf.get());
  auto handed = std::dynamic_pointer_cast<S3ConnConf>(result->conn_conf);
  QCOMPARE(handed->s3_keys, QStringList{"data/sales.csv"});
  QCOMPARE(handed->sample_size, std::optional<qint64>(50000));
  QCOMPARE(result->node, page->node);
  QCOMPARE(result->sampling_settings, settings);
  QVERIFY(result->eng_conf);

  tree->events->on_nav_element_selected(element("data/other.csv", false));
  QCOMPARE(handed->s3_keys, QStringList{"data/sales.csv"});

  // No technique (every row): nothing of the first OK's sampling stays; a second OK replaces the result.
  page->sampling_settings_widget_mgr->show_default();
  // show_default puts a fresh default record in place, so the technique must be cleared on the
  // record fetched after that call, not on the settings variable from before.
  page->sampling_settings_widget_mgr->get_selected_sampling_settings()->sampling_technique.reset();
  press(*page, QDialogButtonBox::Ok);
  QCOMPARE(oks, 2);
  QVERIFY(!conf->sampling_method);
  QCOMPARE(conf->sample_size_app, std::optional<qint64>(CoreDef::DEFAULT_SAMPLE_SIZE_APP));
  // The default record has no node size, so the 50000 from the first OK has to be cleared, not
  // merely left unwritten.
  QVERIFY(!conf->sample_size);
  // The local variable keeps the first result alive, so a new result cannot reuse its address and
  // pass for the same one.
  QVERIFY(page->explore2_result != result);
  press(*page, QDialogButtonBox::Cancel);
  QCOMPARE(cancels, 1);
}

void TestExp2S3Page::double_clicks() {
  auto page = make_page(Explore2Mode::LOAD);
  bind_worker(*page);
  auto* events = page->s3_conn_widget()->s3_nav_widget()->tree_nav_widget->events.get();
  // Double-clicking a folder neither confirms nor selects, even when the folder is listed and has
  // a child.
  events->on_nav_element_double_clicked(element("data/", true, true, 1));
  QCOMPARE(oks, 0);
  QVERIFY(conf->s3_keys.isEmpty());
  events->on_nav_element_double_clicked(element("data/a.parquet", false));
  QCOMPARE(oks, 1);
  QCOMPARE(conf->s3_keys, QStringList{"data/a.parquet"});
  QCOMPARE(page->preview_conn_conf->s3_keys, QStringList{"data/a.parquet"});
  auto result = std::dynamic_pointer_cast<Explore2Result>(page->explore2_result);
  QVERIFY(result->sampling_settings);
  // A double-click confirms straight away with settings that have no technique, so the load is not
  // sampled.
  QVERIFY(!result->sampling_settings->sampling_technique);
  QVERIFY(result->conn_conf.get() != conf.get());
}

// Saving: the proposed key is typed over, OK hands over exactly that one key and copies no sampling choice.
void TestExp2S3Page::save_ok_copies_no_sampling() {
  BoxRecorder recorder;
  auto page = make_page(Explore2Mode::SAVE, QStringLiteral("out.csv"));
  bind_worker(*page);
  QVERIFY(page->conn_widget->selected_key_widget->isVisibleTo(page->conn_widget));
  page->s3_conn_widget()->s3_nav_widget()->tree_nav_widget->events->on_nav_element_selected(
      element("data/", true, true, 1));
  // The selected folder and the page's default file name are joined as in the default_paths rows:
  // "data/" plus "out.csv".
  QCOMPARE(page->get_selected_key(), std::optional<QString>("data/out.csv"));
  auto settings = page->sampling_settings_widget_mgr->get_selected_sampling_settings();
  // Set only to show that it is ignored: neither value may appear in conf, nor this record in the
  // result.
  settings->sampling_technique = QStringLiteral("RANDOM");
  settings->sample_size_app = 10;
  press(*page, QDialogButtonBox::Ok);
  QCOMPARE(oks, 1);
  QCOMPARE(conf->s3_keys, QStringList{"data/out.csv"});
  QVERIFY(!conf->sampling_method);
  QVERIFY(!conf->sample_size_app);
  QVERIFY(recorder.boxes.isEmpty());
  // Fresh settings and the engine configuration made from them, as the local and worker file pages give.
  const auto result = std::dynamic_pointer_cast<Explore2Result>(page->explore2_result);
  QVERIFY(result && result->sampling_settings && result->eng_conf);
  QVERIFY(result->sampling_settings != settings);
  QCOMPARE(*result->sampling_settings, SamplingSettings());
  QCOMPARE(*result->eng_conf, SamplingSettings().create_eng_conf());

  // A typed key that names nothing is handed over as it stands.
  page->conn_widget->selected_key_widget->ui->selected_key_line_edit->setText(QStringLiteral("new/x.parquet"));
  press(*page, QDialogButtonBox::Ok);
  QCOMPARE(oks, 2);
  QCOMPARE(conf->s3_keys, QStringList{"new/x.parquet"});
}

// Naming an existing object as the target asks first (No by default); No changes nothing.
void TestExp2S3Page::save_replace_question() {
  BoxRecorder recorder;
  auto page = make_page(Explore2Mode::SAVE);
  // The question depends on the page knowing the key, so the target is part of the bound listing.
  bind_worker(*page, {element("sales.csv", false), element("data/", true)});
  auto* line = page->conn_widget->selected_key_widget->ui->selected_key_line_edit;
  const QString question = QStringLiteral("sales.csv already exists. Replace it?");

  recorder.answer = QMessageBox::No;
  line->setText(QStringLiteral("sales.csv"));
  press(*page, QDialogButtonBox::Ok);
  QCOMPARE(recorder.with_text(question).size(), 1);
  QVERIFY(recorder.with_text(question)[0].default_button == QMessageBox::No);
  QCOMPARE(oks, 0);
  QVERIFY(conf->s3_keys.isEmpty());

  auto* events = page->s3_conn_widget()->s3_nav_widget()->tree_nav_widget->events.get();
  events->on_nav_element_double_clicked(element("sales.csv", false));
  // A double-click on an existing object asks the same question as OK does. The count is
  // cumulative, so 2 means one new question.
  QCOMPARE(recorder.with_text(question).size(), 2);
  QCOMPARE(oks, 0);
  QVERIFY(conf->s3_keys.isEmpty());

  // A folder key or a new key is not asked about.
  line->setText(QStringLiteral("data/"));
  // The folder is in the listing too, yet its key is accepted without a question, which makes this
  // the first OK of the test.
  press(*page, QDialogButtonBox::Ok);
  QCOMPARE(oks, 1);

  recorder.answer = QMessageBox::Yes;
  events->on_nav_element_double_clicked(element("sales.csv", false));
  QCOMPARE(oks, 2);
  QCOMPARE(conf->s3_keys, QStringList{"sales.csv"});
  line->setText(QStringLiteral("sales.csv"));
  press(*page, QDialogButtonBox::Ok);
  QCOMPARE(oks, 3);
  // Four questions in all: two answered No and two answered Yes. The three OKs are the folder key
  // and the two Yes answers.
  QCOMPARE(recorder.with_text(question).size(), 4);
}

void TestExp2S3Page::preview_reports() {
  for (Explore2Mode mode : {Explore2Mode::LOAD, Explore2Mode::SAVE}) {
    auto page = make_page(mode);
    bind_worker(*page);
    auto* sampling = page->conn_widget->sampling_settings_widget;
    // The preview's report is delivered by a direct call, so no preview has to run. A successful
    // one offers the sampling editor only when loading; a failed one, below, hides it in both
    // modes.
    page->_on_preview_ready(true, QStringLiteral("data/a.csv"), 10, 100, 1000);
    QCOMPARE(sampling->isVisibleTo(page->conn_widget), mode == Explore2Mode::LOAD);
    page->_on_preview_ready(false, QStringLiteral("data/a.csv"), std::nullopt, std::nullopt, std::nullopt);
    QVERIFY(!sampling->isVisibleTo(page->conn_widget));
  }
}

// The user is told that S3 objects are not deleted here; nothing else happens.
void TestExp2S3Page::delete_is_refused() {
  BoxRecorder recorder;
  auto page = make_page(Explore2Mode::LOAD);
  // Asked once before any worker is bound and once after, since the refusal must not depend on the
  // sub-managers.
  page->on_nav_tree_item_delete_request();
  bind_worker(*page, {element("sales.csv", false)});
  page->on_nav_tree_item_delete_request();
  QCOMPARE(recorder.with_text(QStringLiteral("Can not delete for s3 connections.")).size(), 2);
  // The total equals the number of refusals, so no other message box appeared.
  QCOMPARE(recorder.boxes.size(), 2);
}

QTEST_MAIN(TestExp2S3Page)
#include "tst_exp2_s3_page.moc"
