// The Cloud Worker files page: proposed paths, which elements preview, script and notebook tests, Jupyter
// addresses, and on a page bound to a stand-in worker: selection, hand-over per mode (a copy of the
// configuration; no stale sampling when saving; the replace question), double-clicks, scripts and notebooks.
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include "../worksheet/common/worker_fixture.h"
#include "cloud/cloud_app_manager_factory.h"
#include "explorer/api_based_tree_nav_widget_mgr.h"
#include "explorer/exp2_action_buttons_widget.h"
#include "explorer/exp2_preview_widget.h"
#include "explorer/exp2_sampling_settings_widget_mgr.h"
#include "explorer/exp2_selected_key_widget.h"
#include "explorer/exp2_selected_key_widget_mgr.h"
#include "explorer/exp2_tree_nav_widget.h"
#include "explorer/exp2_wn_file_conn_mgr.h"
#include "explorer/run_script_thread.h"
#include "forms/form_classes.h"
#include "foundation/app_state.h"
#include "foundation/explore2_result.h"
#include "foundation/msg_box.h"
#include "foundation/signal_registry.h"
#include "models/tvx_directory_tree_element.h"
#include "settle_jobs.h"
#include "support/box_recorder.h"
#include "support/tab_requests.h"
#include "support/test_support.h"
#include "support/timer_barrier.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/cloud_def/aws_region.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/cloud_def/local_test_cloud_node.h"
#include "tavrixcore/cloud_def/node_file_connection.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/ws/sampling_settings.h"
#include "widgets/sampling_settings_widget.h"

using namespace tavrixcore;
using Element = TVXDirectoryTreeElement;

namespace {

struct WebPage {
  QString ext_svc_name, tab_name;
  std::shared_ptr<CloudNode> node;
  QString service_url, url_suffix, tool_tip;
};

// Answers the next modal item choice once it shows (an empty answer cancels it).
void answer_next_item_dialog(QObject* owner, const QString& answer, QStringList* seen) {
  auto* timer = new QTimer(owner);
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, owner, [timer, answer, seen] {
    auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    timer->stop();
    timer->deleteLater();
    *seen << dialog->windowTitle() << dialog->labelText() << dialog->comboBoxItems() << dialog->textValue();
    if (answer.isEmpty()) {
      dialog->reject();
    } else {
      dialog->setTextValue(answer);
      dialog->accept();
    }
  });
  timer->start();
}

Element::Ptr element(const QString& key, bool is_folder, QList<Element::Ptr> subs = {}, bool loaded = true) {
  return std::make_shared<Element>(key.section(u'/', -1), key, QString(), std::nullopt, is_folder, std::nullopt,
                                   std::move(subs), loaded);
}

// A worker files page in a shown holder, bound to a stand-in worker, with what it announces.
struct Page {
  explicit Page(Explore2Mode mode, bool local_container = false,
                std::optional<QString> default_file_name = std::nullopt, std::shared_ptr<CloudNode> worker = nullptr) {
    holder.resize(800, 600);
    holder.show();
    CloudNodeData d;
    d.uuid = "node-1";
    d.name = "w1";
    d.region = std::make_shared<AWSRegion>("us-east-1", "US East");
    if (worker)
      node = worker;
    else
      node = local_container ? std::make_shared<LocalTestCloudNode>(d) : std::make_shared<CloudNode>(d);
    conn = std::make_shared<NodeFileConnection>(node);
    mgr = Exp2ConnMgr::create<Exp2WnFileConnMgr>(
        conn, Explore2Task{.mode = mode, .default_file_name = default_file_name}, &holder, node);
    mgr->events->connect_connection_ok(nullptr, [this](Exp2ConnMgr* m) { oks << m; });
    mgr->events->connect_connection_cancel(nullptr, [this](Exp2ConnMgr* m) { cancels << m; });
    web_connection = connect_to_on_open_ext_svc_web_page(
        *session_state_glbl().signal_hub,
        [this](QString svc, QString tab, auto, CloudNodePtr n, QString url, QString suffix, QString tip, int) {
          web_pages << WebPage{svc, tab, n, url, suffix, tip};
        });
    mgr->conn_widget->show();
  }
  ~Page() {
    QObject::disconnect(web_connection);
    mgr->delete_async();
  }
  std::shared_ptr<Explore2Result> result() const {
    return std::dynamic_pointer_cast<Explore2Result>(mgr->explore2_result);
  }
  std::shared_ptr<NodeFileConnConf> result_conf() const {
    return result() ? std::dynamic_pointer_cast<NodeFileConnConf>(result()->conn_conf) : nullptr;
  }
  void click_ok() { mgr->conn_widget->action_buttons_widget->ui->button_box->button(QDialogButtonBox::Ok)->click(); }
  void type_key(const QString& text) {
    mgr->conn_widget->selected_key_widget->ui->selected_key_line_edit->setText(text);
  }

  using CloudNodePtr = std::shared_ptr<CloudNode>;
  QWidget holder;
  CloudNodePtr node;
  std::shared_ptr<NodeFileConnection> conn;
  std::unique_ptr<Exp2WnFileConnMgr> mgr;
  QList<Exp2ConnMgr*> oks, cancels;
  QList<WebPage> web_pages;
  QMetaObject::Connection web_connection;
};

}  // namespace

class TestExp2WnFilePage : public QObject {
  Q_OBJECT

 private slots:
  void default_selected_path_data();
  void default_selected_path();
  void preview_allowed_data();
  void preview_allowed();
  void script_extension_data();
  void script_extension();
  void notebook_test_data();
  void notebook_test();
  void notebook_address_data();
  void notebook_address();
  void initTestCase();
  void cleanupTestCase();
  void init();
  void needs_a_worker();
  void construction_data();
  void construction();
  void selection_data();
  void selection();
  void preview_ready_data();
  void preview_ready();
  void ok_data();
  void ok();
  void hand_over_is_a_copy();
  void replace_question_data();
  void replace_question();
  void replace_question_for_a_typed_name_data();
  void replace_question_for_a_typed_name();
  void replace_question_in_an_unlisted_folder_data();
  void replace_question_in_an_unlisted_folder();
  void double_click_data();
  void double_click();
  void notebook_request();
  void run_script_refusals_data();
  void run_script_refusals();
  void run_script_asks_for_sudo_data();
  void run_script_asks_for_sudo();
  void cancel_and_refresh();

 private:
  tavrix_test::BoxRecorder recorder{QMessageBox::No};
};

void TestExp2WnFilePage::default_selected_path_data() {
  QTest::addColumn<QString>("key");
  QTest::addColumn<bool>("is_folder");
  QTest::addColumn<QString>("file_name");  // "-" for none
  QTest::addColumn<QString>("expected");
  QTest::newRow("file, no name") << "data/sales.csv" << false << "-"
                                 << "data/sales.csv";
  QTest::newRow("folder, empty name") << "data" << true << ""
                                      << "data";
  QTest::newRow("folder") << "data" << true << "report.csv"
                          << "data/report.csv";
  QTest::newRow("folder key with slash") << "data/" << true << "report.csv"
                                         << "data/report.csv";
  QTest::newRow("file keeps its extension") << "data/sales.csv" << false << "report.csv"
                                            << "data/sales.csv.csv";
  QTest::newRow("file without extension") << "data/sales" << false << "report.csv"
                                          << "data/sales.csv";
  QTest::newRow("name without suffix") << "data/sales" << false << "report"
                                       << "data/sales";
  QTest::newRow("name ending in a dot") << "data/sales" << false << "report."
                                        << "data/sales";
  QTest::newRow("hidden-file name") << "data/sales" << false << ".profile"
                                    << "data/sales";
  QTest::newRow("two extensions") << "data/sales" << false << "backup.tar.gz"
                                  << "data/sales.gz";
  QTest::newRow("dot in a folder of the name") << "data/sales" << false << "v1.2/report"
                                               << "data/sales";
}

void TestExp2WnFilePage::default_selected_path() {
  QFETCH(QString, key);
  QFETCH(bool, is_folder);
  QFETCH(QString, file_name);
  QFETCH(QString, expected);
  const std::optional<QString> name = file_name == "-" ? std::nullopt : std::optional(file_name);
  QCOMPARE(Exp2WnFileConnMgr::_default_selected_path(key, is_folder, name), expected);
}

void TestExp2WnFilePage::preview_allowed_data() {
  QTest::addColumn<Element::Ptr>("el");
  QTest::addColumn<bool>("allowed");
  QTest::newRow("csv file") << element("/home/ubuntu/a.csv", false) << true;
  QTest::newRow("file without extension") << element("/home/ubuntu/Makefile", false) << true;
  QTest::newRow("parquet file") << element("/home/ubuntu/t.parquet", false) << true;
  QTest::newRow("loaded folder with a file")
      << element("/home/ubuntu/d", true, {element("/home/ubuntu/d/a", false)}) << true;
  QTest::newRow("loaded empty folder") << element("/home/ubuntu/e", true) << false;
  QTest::newRow("folder never expanded") << element("/home/ubuntu/n", true, {Element::dummy_element()}, false) << false;
}

void TestExp2WnFilePage::preview_allowed() {
  QFETCH(Element::Ptr, el);
  QFETCH(bool, allowed);
  QCOMPARE(Exp2WnFileConnMgr::_preview_allowed_for(*el), allowed);
}

void TestExp2WnFilePage::script_extension_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("extension");
  QTest::newRow("sh") << "/home/ubuntu/setup.sh"
                      << ".sh";
  QTest::newRow("py") << "/home/ubuntu/job.py"
                      << ".py";
  QTest::newRow("command") << "/home/ubuntu/run.command"
                           << ".command";
  QTest::newRow("upper case") << "/home/ubuntu/setup.SH"
                              << ".SH";
  QTest::newRow("hidden file named like one") << "/home/ubuntu/.sh"
                                              << "";
  QTest::newRow("hidden script") << "/home/ubuntu/.setup.sh"
                                 << ".sh";
  QTest::newRow("no dot") << "/home/ubuntu/Makefile"
                          << "";
  QTest::newRow("dot only in a folder") << "/home/ubuntu/v1.2/run"
                                        << "";
  QTest::newRow("home folder") << "/home/ubuntu"
                               << "";
}

void TestExp2WnFilePage::script_extension() {
  QFETCH(QString, path);
  QFETCH(QString, extension);
  QCOMPARE(Exp2WnFileConnMgr::_script_extension(path), extension);
}

void TestExp2WnFilePage::notebook_test_data() {
  QTest::addColumn<QString>("path");  // "-" for none
  QTest::addColumn<bool>("opens");
  QTest::newRow("notebook") << "/home/ubuntu/work/a.ipynb" << true;
  QTest::newRow("python") << "/home/ubuntu/a.py" << true;
  QTest::newRow("markdown") << "/home/ubuntu/a.md" << true;
  QTest::newRow("upper-case CSV") << "/home/ubuntu/a.CSV" << true;
  QTest::newRow("csv") << "/home/ubuntu/a.csv" << false;
  QTest::newRow("xlsx") << "/home/ubuntu/a.xlsx" << false;
  QTest::newRow("parquet") << "/home/ubuntu/a.parquet" << false;
  QTest::newRow("bare word parquet") << "/home/ubuntu/dataparquet" << false;
  QTest::newRow("folder key") << "/home/ubuntu/work.d/" << false;
  QTest::newRow("worksheet") << "/home/ubuntu/sales.tvxw" << false;
  QTest::newRow("no extension") << "/home/ubuntu/Makefile" << false;
  QTest::newRow("empty") << "" << false;
  QTest::newRow("none") << "-" << false;
}

void TestExp2WnFilePage::notebook_test() {
  QFETCH(QString, path);
  QFETCH(bool, opens);
  const std::optional<QString> p = path == "-" ? std::nullopt : std::optional(path);
  QCOMPARE(Exp2WnFileConnMgr::_can_be_opened_with_notebook(p), opens);
}

void TestExp2WnFilePage::notebook_address_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<bool>("local_container");
  QTest::addColumn<QString>("local_home");
  QTest::addColumn<bool>("windows");
  QTest::addColumn<QString>("suffix");
  QTest::newRow("below the worker's home")
      << "/home/ubuntu/work/a.ipynb" << false << "" << false << "doc/tree/work/a.ipynb";
  QTest::newRow("worker home twice") << "/home/ubuntu/x/home/ubuntu/a.ipynb" << false << "" << false
                                     << "doc/tree/x/home/ubuntu/a.ipynb";
  QTest::newRow("outside the home") << "/data/a.ipynb" << false << "" << false << "doc/tree//data/a.ipynb";
  QTest::newRow("home only inside") << "/srv/home/ubuntu/a.ipynb" << false << "" << false
                                    << "doc/tree//srv/home/ubuntu/a.ipynb";
  QTest::newRow("hash") << "/home/ubuntu/a#1.ipynb" << false << "" << false << "doc/tree/a%231.ipynb";
  QTest::newRow("question mark") << "/home/ubuntu/why?.md" << false << "" << false << "doc/tree/why%3F.md";
  QTest::newRow("percent") << "/home/ubuntu/100%.md" << false << "" << false << "doc/tree/100%25.md";
  QTest::newRow("blanks") << "/home/ubuntu/my notes/a b.md" << false << "" << false << "doc/tree/my%20notes/a%20b.md";
  QTest::newRow("local container") << "/Users/u/work/a.ipynb" << true << "/Users/u" << false << "doc/tree/work/a.ipynb";
  QTest::newRow("local home only as prefix")
      << "/x/Users/u/a.ipynb" << true << "/Users/u" << false << "doc/tree//x/Users/u/a.ipynb";
  QTest::newRow("local container on Windows")
      << "C:\\Users\\u\\work\\a b.ipynb" << true << "C:\\Users\\u" << true << "doc/tree/work/a%20b.ipynb";
  QTest::newRow("remote worker keeps local-like paths")
      << "/Users/u/a.ipynb" << false << "/Users/u" << false << "doc/tree//Users/u/a.ipynb";
}

void TestExp2WnFilePage::notebook_address() {
  QFETCH(QString, path);
  QFETCH(bool, local_container);
  QFETCH(QString, local_home);
  QFETCH(bool, windows);
  QFETCH(QString, suffix);
  QCOMPARE(Exp2WnFileConnMgr::_notebook_url_suffix(path, local_container, local_home, windows), suffix);
}

void TestExp2WnFilePage::initTestCase() {
  tavrix_test::fast_simulation();
  session_state_glbl();
  log_manager_glbl().set_debug_mode(true);
  CloudAppManagerFactory::create_singleton(nullptr);
}

void TestExp2WnFilePage::cleanupTestCase() {
  tavrix_test::settle_jobs();
  QVERIFY(ws_fixture::stop_all_workers());
}

void TestExp2WnFilePage::init() {
  recorder.clear();
  recorder.answer = QMessageBox::No;
}

void TestExp2WnFilePage::needs_a_worker() {
  QWidget holder;
  auto conn = std::make_shared<NodeFileConnection>();
  try {
    Exp2ConnMgr::create<Exp2WnFileConnMgr>(conn, Explore2Task{}, &holder);
    QFAIL("a page without a worker was made");
  } catch (const InvalidInputError& e) {
    QCOMPARE(QString::fromUtf8(e.what()), "WorkerNodeFile Connection requires node.");
  }
  conn->conn_conf = std::make_shared<LocalFileConnConf>();
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, Exp2ConnMgr::create<Exp2WnFileConnMgr>(conn, Explore2Task{}, &holder,
                                                                                     std::make_shared<CloudNode>()));
  QVERIFY(holder.findChildren<QWidget*>().isEmpty());  // no panel left behind
}

void TestExp2WnFilePage::construction_data() {
  QTest::addColumn<Explore2Mode>("mode");
  QTest::addColumn<bool>("line_and_buttons");
  QTest::newRow("load") << Explore2Mode::LOAD << false;
  QTest::newRow("save") << Explore2Mode::SAVE << true;
  QTest::newRow("select path") << Explore2Mode::SELECT_PATH << false;
}

void TestExp2WnFilePage::construction() {
  QFETCH(Explore2Mode, mode);
  QFETCH(bool, line_and_buttons);
  Page p(mode);
  auto* panel = p.mgr->conn_widget.data();
  QCOMPARE(p.mgr->exp2_tree_type, Exp2Tree::WN_FILE);
  QVERIFY(p.mgr->webs_client_mgr && p.mgr->wn_mgr);
  QVERIFY(p.mgr->preview_conn_conf && p.mgr->preview_conn_conf != p.mgr->conn_conf);
  QVERIFY(!panel->sampling_settings_widget->isVisible());
  QCOMPARE(panel->selected_key_widget->isVisible(), line_and_buttons);
  QCOMPARE(panel->action_buttons_widget->isVisible(), line_and_buttons);
  QCOMPARE(p.mgr->get_selected_key().value_or(QString()), CoreDef::NODE_HOME_PATH);
  p.type_key("/home/ubuntu/typed.csv");
  QCOMPARE(p.mgr->get_selected_key().value_or(QString()), "/home/ubuntu/typed.csv");
}

void TestExp2WnFilePage::selection_data() {
  QTest::addColumn<Element::Ptr>("el");
  QTest::addColumn<QString>("file_name");
  QTest::addColumn<QString>("line");
  QTest::addColumn<bool>("preview");
  QTest::addColumn<QString>("folder");  // where an upload goes
  QTest::newRow("file") << element("/home/ubuntu/data/sales.csv", false) << ""
                        << "/home/ubuntu/data/sales.csv" << true << "/home/ubuntu/data";
  QTest::newRow("file, proposed name") << element("/home/ubuntu/data/sales", false) << "report.csv"
                                       << "/home/ubuntu/data/sales.csv" << true << "/home/ubuntu/data";
  QTest::newRow("file at the root") << element("/a.csv", false) << ""
                                    << "/a.csv" << true << "/";
  QTest::newRow("folder never expanded") << element("/home/ubuntu/data", true, {Element::dummy_element()}, false)
                                         << "report.csv"
                                         << "/home/ubuntu/data/report.csv" << false << "/home/ubuntu/data";
}

void TestExp2WnFilePage::selection() {
  QFETCH(Element::Ptr, el);
  QFETCH(QString, file_name);
  QFETCH(QString, line);
  QFETCH(bool, preview);
  QFETCH(QString, folder);
  Page p(Explore2Mode::LOAD, false, file_name);
  p.mgr->sampling_settings_widget_mgr->show_default();
  p.mgr->_on_nav_element_selected(el);
  QCOMPARE(p.mgr->get_selected_folder(), std::optional<QString>(folder));
  // A key typed over the line is the upload's folder as it stands.
  p.type_key(QStringLiteral("/home/ubuntu/typed"));
  QCOMPARE(p.mgr->get_selected_folder(), std::optional<QString>("/home/ubuntu/typed"));
  p.type_key(line);
  auto* panel = p.mgr->conn_widget.data();
  QCOMPARE(p.mgr->_node_conn_conf()->file_path, el->key);
  QCOMPARE(p.mgr->preview_conn_conf->file_path, el->key);
  QCOMPARE(p.mgr->selected_key_widget_mgr->selected_key(), line);
  QVERIFY(panel->selected_key_widget->isVisible() && panel->action_buttons_widget->isVisible());
  QVERIFY(!panel->sampling_settings_widget->isVisible());
  // A preview not started leaves the pane hidden.
  if (!preview) QVERIFY(!panel->preview_widget->isVisible());
}

void TestExp2WnFilePage::preview_ready_data() {
  QTest::addColumn<Explore2Mode>("mode");
  QTest::addColumn<bool>("has_df");
  QTest::addColumn<bool>("sampling");
  QTest::newRow("load, table") << Explore2Mode::LOAD << true << true;
  QTest::newRow("load, text") << Explore2Mode::LOAD << false << false;
  QTest::newRow("save, table") << Explore2Mode::SAVE << true << false;
  QTest::newRow("select path, table") << Explore2Mode::SELECT_PATH << true << true;
}

void TestExp2WnFilePage::preview_ready() {
  QFETCH(Explore2Mode, mode);
  QFETCH(bool, has_df);
  QFETCH(bool, sampling);
  Page p(mode);
  p.mgr->sampling_settings_widget_mgr->show_default();
  p.mgr->_on_preview_ready(has_df, QString("/home/ubuntu/a.csv"), 10, 5000, 77);
  QCOMPARE(p.mgr->conn_widget->sampling_settings_widget->isVisible(), sampling);
  if (sampling) {
    const auto settings = p.mgr->sampling_settings_widget_mgr->get_selected_sampling_settings();
    QCOMPARE(settings->total_rows.value_or(-1), qint64(5000));
    QCOMPARE(settings->total_size_in_bytes.value_or(-1), qint64(77));
  }
  QVERIFY(tavrix_test::timers_armed_before_fired(150));  // the scroll timer, on a tree without that key
}

void TestExp2WnFilePage::ok_data() {
  QTest::addColumn<Explore2Mode>("mode");
  QTest::addColumn<QString>("path");
  QTest::addColumn<bool>("technique");
  QTest::addColumn<QString>("outcome");  // "result" or "notebook"
  QTest::addColumn<bool>("sampling_copied");
  QTest::newRow("load, csv") << Explore2Mode::LOAD << "/home/ubuntu/a.csv" << false << "result" << false;
  QTest::newRow("load, csv, top rows") << Explore2Mode::LOAD << "/home/ubuntu/a.csv" << true << "result" << true;
  QTest::newRow("load, notebook") << Explore2Mode::LOAD << "/home/ubuntu/work/a.ipynb" << true << "notebook" << false;
  QTest::newRow("save, notebook path") << Explore2Mode::SAVE << "/home/ubuntu/work/a.ipynb" << false << "result"
                                       << false;
  QTest::newRow("save, stale top rows") << Explore2Mode::SAVE << "/home/ubuntu/out.csv" << true << "result" << false;
  QTest::newRow("save, empty line") << Explore2Mode::SAVE << "" << false << "result" << false;
  QTest::newRow("select path, top rows") << Explore2Mode::SELECT_PATH << "/home/ubuntu/a.md" << true << "result"
                                         << true;
}

void TestExp2WnFilePage::ok() {
  QFETCH(Explore2Mode, mode);
  QFETCH(QString, path);
  QFETCH(bool, technique);
  QFETCH(QString, outcome);
  QFETCH(bool, sampling_copied);
  Page p(mode);
  auto conf = p.mgr->_node_conn_conf();
  auto settings = std::make_shared<SamplingSettings>();
  settings->sampling_technique = SamplingSettings::TOP;
  settings->sample_size_app = 1000;
  settings->sample_size_node = 50000;
  p.mgr->sampling_settings_widget_mgr->show(settings);
  // The row's record itself, as the user left it.
  if (!technique) p.mgr->sampling_settings_widget_mgr->get_selected_sampling_settings()->sampling_technique.reset();
  p.mgr->selected_key_widget_mgr->show(path);
  p.click_ok();
  QVERIFY(recorder.boxes.isEmpty());
  if (outcome == "notebook") {
    QVERIFY(p.oks.isEmpty() && !p.mgr->explore2_result);
    QVERIFY(conf->file_path.isEmpty());
    QCOMPARE(p.web_pages.size(), 1);
    QCOMPARE(p.web_pages.first().url_suffix, "doc/tree/work/a.ipynb");
    return;
  }
  QVERIFY(p.web_pages.isEmpty());
  // A name in a folder the tree has not listed is handed over once the worker has said whether it exists.
  QVERIFY(tavrix_test::wait_until([&] { return !p.oks.isEmpty(); }, 30000));
  QVERIFY(recorder.boxes.isEmpty());
  QCOMPARE(p.oks.size(), 1);
  QCOMPARE(p.result_conf()->file_path, path);
  QCOMPARE(conf->file_path, path);
  QCOMPARE(p.result()->node, p.node);
  QCOMPARE(p.result()->region, p.conn->region);
  QVERIFY(p.result()->eng_conf && p.result()->sampling_settings);
  QCOMPARE(conf->sampling_method.has_value(), sampling_copied);
  QCOMPARE(p.result_conf()->sampling_method.has_value(), sampling_copied);
  if (sampling_copied) {
    QCOMPARE(conf->sample_size_app.value_or(-1), qint64(1000));
    QCOMPARE(conf->sample_size.value_or(-1), qint64(50000));
  }
  QVERIFY(!p.mgr->preview_conn_conf->sampling_method);
}

void TestExp2WnFilePage::hand_over_is_a_copy() {
  Page p(Explore2Mode::LOAD);
  p.mgr->_on_nav_element_double_clicked(element("/home/ubuntu/a.csv", false));
  const auto first = p.result();
  QVERIFY(first);
  p.mgr->_on_nav_element_selected(element("/home/ubuntu/b.csv", false));
  QCOMPARE(p.mgr->_node_conn_conf()->file_path, "/home/ubuntu/b.csv");
  QCOMPARE(std::dynamic_pointer_cast<NodeFileConnConf>(first->conn_conf)->file_path, "/home/ubuntu/a.csv");
  QVERIFY(first->conn_conf != p.mgr->conn_conf);
}

void TestExp2WnFilePage::replace_question_data() {
  QTest::addColumn<bool>("double_click");
  QTest::addColumn<QMessageBox::StandardButton>("reply");
  QTest::newRow("double-click, No") << true << QMessageBox::No;
  QTest::newRow("double-click, Yes") << true << QMessageBox::Yes;
  QTest::newRow("OK on the selected file, No") << false << QMessageBox::No;
  QTest::newRow("OK on the selected file, Yes") << false << QMessageBox::Yes;
}

void TestExp2WnFilePage::replace_question() {
  QFETCH(bool, double_click);
  QFETCH(QMessageBox::StandardButton, reply);
  Page p(Explore2Mode::SAVE);
  const QString key = "/home/ubuntu/sales.csv";
  auto conf = p.mgr->_node_conn_conf();
  recorder.answer = reply;
  if (double_click) {
    p.mgr->_on_nav_element_double_clicked(element(key, false));
  } else {
    p.mgr->_on_nav_element_selected(element(key, false));  // no proposed name: the line holds the file's key
    conf->file_path = "/before";
    p.click_ok();
  }
  QCOMPARE(recorder.boxes.size(), 1);
  QCOMPARE(recorder.boxes.first().text, key + " already exists. Replace it?");
  QVERIFY(recorder.boxes.first().default_button == QMessageBox::No);
  if (reply == QMessageBox::No) {
    QVERIFY(p.oks.isEmpty() && !p.mgr->explore2_result);
    QVERIFY(conf->file_path != key);
    return;
  }
  QCOMPARE(p.oks.size(), 1);
  QCOMPARE(p.result_conf()->file_path, key);
  // A typed new name asks nothing.
  recorder.clear();
  p.type_key("/home/ubuntu/new.csv");
  p.click_ok();
  QVERIFY(tavrix_test::wait_until([&] { return p.oks.size() == 2; }, 30000));
  QVERIFY(recorder.boxes.isEmpty());
  QCOMPARE(p.oks.size(), 2);
}

// A name typed into the line that the tree lists as a file asks as a selected one does; No keeps the file.
void TestExp2WnFilePage::replace_question_for_a_typed_name_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QMessageBox::StandardButton>("reply");
  QTest::addColumn<bool>("asked");
  QTest::newRow("full path, No") << "/home/ubuntu/precious.csv" << QMessageBox::No << true;
  QTest::newRow("name in the home folder, No") << "precious.csv" << QMessageBox::No << true;
  QTest::newRow("name in the home folder, Yes") << "precious.csv" << QMessageBox::Yes << true;
  QTest::newRow("file in a listed folder, No") << "/home/ubuntu/data/old.csv" << QMessageBox::No << true;
  QTest::newRow("a new name") << "fresh.csv" << QMessageBox::No << false;
  QTest::newRow("a listed folder") << "/home/ubuntu/data" << QMessageBox::No << false;
}

void TestExp2WnFilePage::replace_question_for_a_typed_name() {
  QFETCH(QString, typed);
  QFETCH(QMessageBox::StandardButton, reply);
  QFETCH(bool, asked);
  Page p(Explore2Mode::SAVE);
  p.mgr->tree_nav_widget_mgr->tree_nav_widget->bind_elements(
      {element("/home/ubuntu/precious.csv", false),
       element("/home/ubuntu/data", true, {element("/home/ubuntu/data/old.csv", false)})});
  auto conf = p.mgr->_node_conn_conf();
  conf->file_path = "/before";
  recorder.answer = reply;
  p.type_key(typed);
  p.click_ok();
  QCOMPARE(recorder.boxes.size(), asked ? 1 : 0);
  if (asked) QCOMPARE(recorder.boxes.first().text, typed + " already exists. Replace it?");
  const bool handed_over = !asked || reply == QMessageBox::Yes;
  QCOMPARE(p.oks.size(), handed_over ? 1 : 0);
  QCOMPARE(conf->file_path, handed_over ? typed : QStringLiteral("/before"));
}

// A typed path in a folder the tree shows but has not listed (not expanded, or below it): the worker says whether
// the file is there; an existing one asks as a listed one does, No keeps it.
void TestExp2WnFilePage::replace_question_in_an_unlisted_folder_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QMessageBox::StandardButton>("reply");
  QTest::addColumn<bool>("asked");
  QTest::newRow("file below an unexpanded folder, No")
      << "/home/ubuntu/deep/sub/precious2.csv" << QMessageBox::No << true;
  QTest::newRow("file below an unexpanded folder, Yes")
      << "/home/ubuntu/deep/sub/precious2.csv" << QMessageBox::Yes << true;
  QTest::newRow("file in an unexpanded folder, No") << "/home/ubuntu/deep/top.csv" << QMessageBox::No << true;
  QTest::newRow("a new name there") << "/home/ubuntu/deep/sub/fresh.csv" << QMessageBox::No << false;
  QTest::newRow("the folder itself") << "/home/ubuntu/deep/sub" << QMessageBox::No << false;
}

void TestExp2WnFilePage::replace_question_in_an_unlisted_folder() {
  QFETCH(QString, typed);
  QFETCH(QMessageBox::StandardButton, reply);
  QFETCH(bool, asked);
  static const auto worker = ws_fixture::launch_worker(false);
  QVERIFY(worker);
  const QString home = ws_fixture::node_home(worker);
  QVERIFY(QDir().mkpath(home + "/deep/sub"));
  tavrix_test::write_file(home + "/deep/sub", "precious2.csv", "a\n1\n");
  tavrix_test::write_file(home + "/deep", "top.csv", "a\n1\n");
  Page p(Explore2Mode::SAVE, false, std::nullopt, worker);
  QVERIFY(tavrix_test::settle_jobs());
  p.mgr->tree_nav_widget_mgr->tree_nav_widget->bind_elements(
      {element("/home/ubuntu/deep", true, {Element::dummy_element()}, false)});
  auto conf = p.mgr->_node_conn_conf();
  conf->file_path = "/before";
  recorder.answer = reply;
  p.type_key(typed);
  p.click_ok();
  QVERIFY(tavrix_test::wait_until([&] { return !recorder.boxes.isEmpty() || !p.oks.isEmpty(); }, 60000));
  QVERIFY(tavrix_test::settle_jobs());
  QCOMPARE(recorder.boxes.size(), asked ? 1 : 0);
  if (asked) QCOMPARE(recorder.boxes.first().text, typed + " already exists. Replace it?");
  const bool handed_over = !asked || reply == QMessageBox::Yes;
  QCOMPARE(p.oks.size(), handed_over ? 1 : 0);
  QCOMPARE(conf->file_path, handed_over ? typed : QStringLiteral("/before"));
}

void TestExp2WnFilePage::double_click_data() {
  QTest::addColumn<Explore2Mode>("mode");
  QTest::addColumn<QString>("key");
  QTest::addColumn<QString>("outcome");  // "result", "notebook" or "nothing"
  QTest::newRow("load, csv") << Explore2Mode::LOAD << "/home/ubuntu/a.csv"
                             << "result";
  QTest::newRow("load, notebook") << Explore2Mode::LOAD << "/home/ubuntu/a.ipynb"
                                  << "notebook";
  QTest::newRow("load, worksheet") << Explore2Mode::LOAD << "/home/ubuntu/a.tvxw"
                                   << "result";
  QTest::newRow("select path, notebook") << Explore2Mode::SELECT_PATH << "/home/ubuntu/a.ipynb"
                                         << "result";
  QTest::newRow("folder") << Explore2Mode::LOAD << "/home/ubuntu/d"
                          << "nothing";
}

void TestExp2WnFilePage::double_click() {
  QFETCH(Explore2Mode, mode);
  QFETCH(QString, key);
  QFETCH(QString, outcome);
  Page p(mode);
  auto shown = std::make_shared<SamplingSettings>();
  shown->sampling_technique = SamplingSettings::RANDOM;
  p.mgr->sampling_settings_widget_mgr->show(shown);
  p.mgr->_on_nav_element_double_clicked(element(key, outcome == "nothing"));
  QCOMPARE(p.web_pages.size(), outcome == "notebook" ? 1 : 0);
  if (outcome != "result") {
    QVERIFY(p.oks.isEmpty() && !p.mgr->explore2_result);
    return;
  }
  QCOMPARE(p.oks.size(), 1);
  QCOMPARE(p.result_conf()->file_path, key);
  QVERIFY(!p.result()->sampling_settings->sampling_technique);  // defaults, not the row's choice
  QVERIFY(!p.result_conf()->sampling_method);
}

void TestExp2WnFilePage::notebook_request() {
  Page p(Explore2Mode::LOAD);
  p.mgr->_on_nav_element_double_clicked(element("/home/ubuntu/x/home/ubuntu/my nb#1.ipynb", false));
  QCOMPARE(p.web_pages.size(), 1);
  const WebPage page = p.web_pages.first();
  QCOMPARE(page.ext_svc_name, "jupyter_lab");
  QCOMPARE(page.tab_name, "w1 notebook");
  QCOMPARE(page.node, p.node);
  QVERIFY(page.service_url.isEmpty());
  QCOMPARE(page.url_suffix, "doc/tree/x/home/ubuntu/my%20nb%231.ipynb");
  QCOMPARE(page.tool_tip, "jupyter notebook on w1");
}

void TestExp2WnFilePage::run_script_refusals_data() {
  QTest::addColumn<QString>("path");  // "" leaves the line empty: the worker's home
  QTest::newRow("text file") << "/home/ubuntu/notes.txt";
  QTest::newRow("upper-case extension") << "/home/ubuntu/setup.SH";
  QTest::newRow("hidden file named .sh") << "/home/ubuntu/.sh";
  QTest::newRow("folder") << "/home/ubuntu/scripts/";
  QTest::newRow("nothing selected") << "";
}

void TestExp2WnFilePage::run_script_refusals() {
  QFETCH(QString, path);
  Page p(Explore2Mode::LOAD);
  p.type_key(path);
  QStringList seen;
  answer_next_item_dialog(this, "No", &seen);
  p.mgr->on_run_script();
  QCOMPARE(recorder.boxes.size(), 1);
  QCOMPARE(recorder.boxes.first().text, "You must select a script file ( .sh | .py | .command ) to run");
  QVERIFY(seen.isEmpty());  // no question
  qDeleteAll(findChildren<QTimer*>());
}

void TestExp2WnFilePage::run_script_asks_for_sudo_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("reply");    // "" cancels
  QTest::addColumn<QString>("outcome");  // the title of the closing box; "" for none
  QTest::newRow(".sh, No") << "setup.sh"
                           << "No"
                           << "Script completed";
  // The simulated worker never elevates and says so on standard error.
  QTest::newRow(".py, Yes") << "job.py"
                            << "Yes"
                            << "Script completed with errors";
  QTest::newRow(".command, cancelled") << "run.command"
                                       << ""
                                       << "";
}

// On a simulated worker: the question, then the script's run and its closing box.
void TestExp2WnFilePage::run_script_asks_for_sudo() {
  QFETCH(QString, name);
  QFETCH(QString, reply);
  QFETCH(QString, outcome);
  static const auto worker = ws_fixture::launch_worker(false);
  QVERIFY(worker);
  tavrix_test::write_file(ws_fixture::node_home(worker), name,
                          name.endsWith(".py") ? "print('hello')\n" : "echo hello\n");
  Page p(Explore2Mode::LOAD, false, std::nullopt, worker);
  p.type_key("/home/ubuntu/" + name);
  QStringList seen;
  answer_next_item_dialog(this, reply, &seen);
  p.mgr->on_run_script();
  QCOMPARE(seen, (QStringList{"Run Script Dialog", "Run As Sudo?", "No", "Yes", "No"}));
  if (outcome.isEmpty()) {
    QVERIFY(tavrix_test::settle_jobs());
    QVERIFY(recorder.boxes.isEmpty());
    return;
  }
  QCOMPARE(recorder.boxes.first().text, "Starting running script");
  QVERIFY(tavrix_test::wait_until([&] { return recorder.boxes.size() == 2; }, 60000));
  QCOMPARE(recorder.boxes.last().title, outcome);
}

void TestExp2WnFilePage::cancel_and_refresh() {
  Page p(Explore2Mode::LOAD);
  p.mgr->_on_nav_element_selected(element("/home/ubuntu/a.csv", false));
  p.mgr->conn_widget->action_buttons_widget->ui->button_box->button(QDialogButtonBox::Cancel)->click();
  QCOMPARE(p.cancels.size(), 1);
  QCOMPARE(p.cancels.first(), p.mgr.get());
  QVERIFY(!p.mgr->explore2_result);
  p.mgr->refresh();
  auto* panel = p.mgr->conn_widget.data();
  QVERIFY(!panel->selected_key_widget->isVisible() && !panel->action_buttons_widget->isVisible());
  QVERIFY(!panel->preview_widget->isVisible() && !panel->sampling_settings_widget->isVisible());
  QCOMPARE(p.mgr->get_selected_key().value_or(QString()), "/home/ubuntu/a.csv");
  // After teardown nothing reaches the page.
  p.mgr->_un_register_events();
  p.click_ok();
  QVERIFY(p.oks.isEmpty());
}

QTEST_MAIN(TestExp2WnFilePage)
#include "tst_exp2_wn_file_page.moc"
