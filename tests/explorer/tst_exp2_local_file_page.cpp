// The local files page: proposed paths, which files preview, which files never go to the desktop, and on a
// real page over a temporary home: selection and preview, hand-over per mode (a copy of the configuration;
// sampling copied only when loading; the replace question when saving), double-clicks per mode, refusals of
// programs and launchers, and the page end to end from choosing a CSV to the result.
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include "explorer/exp2_action_buttons_widget.h"
#include "explorer/exp2_local_file_conn_mgr.h"
#include "explorer/exp2_local_file_conn_nav_widget.h"
#include "explorer/exp2_local_file_preview_widget_mgr.h"
#include "explorer/exp2_preview_widget.h"
#include "explorer/exp2_sampling_settings_widget_mgr.h"
#include "explorer/exp2_selected_key_widget.h"
#include "explorer/exp2_selected_key_widget_mgr.h"
#include "explorer/exp2_tree_nav_widget.h"
#include "explorer/exp2_tree_nav_widget_events.h"
#include "explorer/exp2_worker_node_widget.h"
#include "forms/form_classes.h"
#include "foundation/app_state.h"
#include "foundation/explore2_result.h"
#include "foundation/msg_box.h"
#include "models/tvx_directory_tree_element.h"
#include "models/tvx_directory_tree_model.h"
#include "models/tvx_tree_view.h"
#include "settle_jobs.h"
#include "support/box_recorder.h"
#include "support/test_support.h"
#include "support/timer_barrier.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/cloud_def/aws_region.h"
#include "tavrixcore/cloud_def/local_file_connection.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/ws/sampling_settings.h"
#include "widgets/sampling_settings_widget.h"

using namespace tavrixcore;
using Element = TVXDirectoryTreeElement;

namespace {

using Box = tavrix_test::ShownBox;

// The name shown is the part of the key after the last slash. The folder flag is taken from the
// caller and not from the disk, which lets a test list a folder as if it were a file.
Element::Ptr element(const QString& key, bool is_folder) {
  return std::make_shared<Element>(key.section(u'/', -1), key, QString(), std::nullopt, is_folder, std::nullopt,
                                   QList<Element::Ptr>{}, true);
}

// A local files page in a shown holder, with what it announces and what it gives the desktop.
struct Page {
  // The holder is shown before the page is built and the page's panel after it: isVisible is true
  // only when the ancestors are shown too, and many tests rely on it.
  explicit Page(Explore2Mode mode, std::optional<QString> default_file_name = std::nullopt) {
    holder.resize(800, 600);
    holder.show();
    conn = std::make_shared<LocalFileConnection>(std::make_shared<LocalFileConnConf>());
    // Given a value of its own so that the ok test can check that the result carries the
    // connection's region.
    conn->region = std::make_shared<AWSRegion>("us-east-1", "US East");
    mgr = Exp2ConnMgr::create<Exp2LocalFileConnMgr>(
        conn, Explore2Task{.mode = mode, .default_file_name = default_file_name}, &holder);
    // Replaces the call that would open a file on the desktop. The path is noted instead, so no
    // outside program starts and tests can tell what would have been opened.
    mgr->os_open_file = [this](const QString& path) { opened << path; };
    // The callbacks keep a pointer to this struct. Its QWidget member makes it neither copyable
    // nor movable, so that pointer stays right while the page exists.
    mgr->events->connect_connection_ok(nullptr, [this](Exp2ConnMgr* m) { oks << m; });
    mgr->events->connect_connection_cancel(nullptr, [this](Exp2ConnMgr* m) { cancels << m; });
    mgr->conn_widget->show();
  }
  // Null until an OK or an accepted double-click has handed something over, and also when the
  // result is of another type.
  std::shared_ptr<Explore2Result> result() const {
    return std::dynamic_pointer_cast<Explore2Result>(mgr->explore2_result);
  }
  // The configuration inside the result, not the one the page works with. Null when there is no
  // result, so check that first before reading a path from it.
  std::shared_ptr<LocalFileConnConf> result_conf() const {
    return result() ? std::dynamic_pointer_cast<LocalFileConnConf>(result()->conn_conf) : nullptr;
  }
  // A click on a disabled button does nothing in Qt, so a page that refuses by disabling OK would
  // show up as a missing announcement.
  void click_ok() { mgr->conn_widget->action_buttons_widget->ui->button_box->button(QDialogButtonBox::Ok)->click(); }
  // Types over the proposed key as the user does: all of it selected, then the keys.
  void type_key(const QString& text) {
    QLineEdit* line = mgr->conn_widget->selected_key_widget->ui->selected_key_line_edit;
    QVERIFY(line->isVisibleTo(mgr->conn_widget) && line->isEnabled() && !line->isReadOnly());
    // With the whole text selected the first key replaces it. Empty text would send no keys and
    // leave the old path standing, hence the Backspace in that case.
    line->selectAll();
    if (text.isEmpty())
      QTest::keyClick(line, Qt::Key_Backspace);
    else
      QTest::keyClicks(line, text);
    QCOMPARE(line->text(), text);
  }

  // Declared first and so destroyed last: the page manager goes while the widget it was built in
  // still exists.
  QWidget holder;
  std::shared_ptr<LocalFileConnection> conn;
  std::unique_ptr<Exp2LocalFileConnMgr> mgr;
  // One entry for each announcement, so the sizes show how often OK or Cancel got through and the
  // entries show which page sent it.
  QList<Exp2ConnMgr*> oks, cancels;
  QStringList opened;
};

}  // namespace

// The first tests call static rules of the page with plain values; the later ones drive a Page
// built for the row. The folder and sales.csv are shared by the whole run, so a test that needs a
// file there, or needs it absent, sets that up itself.
class TestExp2LocalFilePage : public QObject {
  Q_OBJECT

 private slots:
  void default_selected_path_data();
  void default_selected_path();
  void preview_allowed_data();
  void preview_allowed();
  void launchable_data();
  void launchable();
  void refuses_other_configurations();
  void construction_data();
  void construction();
  void selection_data();
  void selection();
  void preview_ready_data();
  void preview_ready();
  void ok_data();
  void ok();
  void hand_over_is_a_copy();
  void double_click_data();
  void double_click();
  void replace_question_data();
  void replace_question();
  void save_destination_data();
  void save_destination();
  void cancel_and_refresh();
  void after_teardown_nothing_reaches_the_page();
  void end_to_end();
  void deleted_after_listing_data();
  void deleted_after_listing();
  void initTestCase();
  void cleanupTestCase();
  void init();

 private:
  // Answers message boxes in the user's place and keeps a record of them. The standing answer is
  // No, so an unexpected replace question does not go through as if agreed.
  tavrix_test::BoxRecorder recorder{QMessageBox::No};
  QString data_dir;
  QString csv;
};

void TestExp2LocalFilePage::default_selected_path_data() {
  QTest::addColumn<QString>("key");
  QTest::addColumn<bool>("is_folder");
  QTest::addColumn<QString>("file_name");  // "-" for none
  QTest::addColumn<QString>("expected");
  // No name and an empty name both leave the key as it is, for a folder and for a file alike.
  QTest::newRow("folder, no name") << "/home/u/data" << true << "-"
                                   << "/home/u/data";
  QTest::newRow("file, empty name") << "/home/u/data/a.csv" << false << ""
                                    << "/home/u/data/a.csv";
  // A folder takes the whole proposed name, joined with exactly one slash whether or not the key
  // already ends in one.
  QTest::newRow("folder") << "/home/u/data" << true << "report.dat"
                          << "/home/u/data/report.dat";
  QTest::newRow("folder ending in a separator") << "/home/u/data/" << true << "report.dat"
                                                << "/home/u/data/report.dat";
  // The extension of the proposed name is added to the file's name and does not replace its own:
  // sales.csv with report.dat gives sales.csv.dat.
  QTest::newRow("file keeps its extension") << "/home/u/data/sales.csv" << false << "report.dat"
                                            << "/home/u/data/sales.csv.dat";
  QTest::newRow("file without extension") << "/home/u/data/notes" << false << "report.dat"
                                          << "/home/u/data/notes.dat";
  // Only the last extension is taken, so archive.tar.gz adds .gz and the .tar is dropped.
  QTest::newRow("two extensions") << "/home/u/data/notes" << false << "archive.tar.gz"
                                  << "/home/u/data/notes.gz";
  QTest::newRow("name without suffix") << "/home/u/data/notes" << false << "report"
                                       << "/home/u/data/notes";
  // A dot at the start marks a hidden file and not an extension, and a dot at the end has nothing
  // after it. Neither name adds anything to the key.
  QTest::newRow("hidden-file name") << "/home/u/data/notes" << false << ".profile"
                                    << "/home/u/data/notes";
  QTest::newRow("name ending in a dot") << "/home/u/data/notes" << false << "name."
                                        << "/home/u/data/notes";
}

void TestExp2LocalFilePage::default_selected_path() {
  QFETCH(QString, key);
  QFETCH(bool, is_folder);
  QFETCH(QString, file_name);
  QFETCH(QString, expected);
  // A QString column cannot hold "no value", so the dash is turned into an empty optional here; an
  // empty string stays a name that is present but empty.
  const std::optional<QString> name = file_name == "-" ? std::nullopt : std::optional(file_name);
  QCOMPARE(Exp2LocalFileConnMgr::_default_selected_path(key, is_folder, name), expected);
}

void TestExp2LocalFilePage::preview_allowed_data() {
  QTest::addColumn<QString>("key");
  QTest::addColumn<bool>("is_folder");
  QTest::addColumn<bool>("allowed");
  QTest::newRow("csv") << "/d/a.csv" << false << true;
  QTest::newRow("parquet") << "/d/t.parquet" << false << false;
  // The ending is compared with its case, so t.PARQUET is let through while t.parquet is not.
  QTest::newRow("upper-case parquet") << "/d/t.PARQUET" << false << true;
  // The last extension decides, and it needs its dot: t.parquet.csv and a file called just
  // "parquet" are both previewed.
  QTest::newRow("parquet then csv") << "/d/t.parquet.csv" << false << true;
  QTest::newRow("named parquet") << "/d/parquet" << false << true;
  QTest::newRow("folder") << "/d/data" << true << false;
  // The folder flag wins over the name, so a folder is refused even when it is called x.csv.
  QTest::newRow("folder named like a csv") << "/d/x.csv" << true << false;
}

void TestExp2LocalFilePage::preview_allowed() {
  QFETCH(QString, key);
  QFETCH(bool, is_folder);
  QFETCH(bool, allowed);
  QCOMPARE(Exp2LocalFileConnMgr::_preview_allowed_for(key, is_folder), allowed);
}

void TestExp2LocalFilePage::launchable_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<bool>("executable");
  QTest::addColumn<bool>("launchable");
  QTest::newRow("pdf") << "doc.pdf" << false << false;
  QTest::newRow("executable script") << "run.sh" << true << true;
  QTest::newRow("executable without extension") << "prog" << true << true;
  // A .desktop file counts as launchable by its name, in either case and without the execute
  // permission. A script counts through its permission, as the last row shows.
  QTest::newRow("launcher") << "app.desktop" << false << true;
  QTest::newRow("upper-case launcher") << "App.DESKTOP" << false << true;
  QTest::newRow("script not executable") << "run.sh" << false << false;
}

void TestExp2LocalFilePage::launchable() {
  QFETCH(QString, name);
  QFETCH(bool, executable);
  QFETCH(bool, launchable);
  const QString path = tavrix_test::write_file(tavrix_test::temp_dir("launchable"), name, "x\n");
  // Adds to the permissions already there. setPermissions replaces the whole set, so passing the
  // execute flag alone would take away the right to read the file.
  if (executable) QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner));
  QCOMPARE(Exp2LocalFileConnMgr::_is_launchable(path), launchable);
  // A folder usually has the execute permission too, where it means the right to enter it. It must
  // not be taken for a program.
  QVERIFY(!Exp2LocalFileConnMgr::_is_launchable(tavrix_test::temp_dir("launchable_dir")));
}

void TestExp2LocalFilePage::initTestCase() {
  session_state_glbl();
  log_manager_glbl().set_debug_mode(true);
  data_dir = tavrix_test::temp_dir("data");
  // Three data rows below a header. Its full path is kept in csv, and its size on disk is what the
  // sampling row must report.
  csv = tavrix_test::write_file(data_dir, "sales.csv", "city,amount\nOslo,1\nRome,2\nLima,3\n");
}

void TestExp2LocalFilePage::cleanupTestCase() { tavrix_test::settle_jobs(); }

// Qt Test runs this before each test function and each data row. Tests that answer Yes therefore
// do not pass that answer or their recorded boxes on to the next.
void TestExp2LocalFilePage::init() {
  recorder.clear();
  recorder.answer = QMessageBox::No;
}

void TestExp2LocalFilePage::refuses_other_configurations() {
  QWidget holder;
  auto conn = std::make_shared<LocalFileConnection>();
  // A configuration of a different kind, put in after the connection is made. create must look at
  // the real type, as the connection itself is of the right class.
  conn->conn_conf = std::make_shared<NodeFileConnConf>();
  try {
    Exp2ConnMgr::create<Exp2LocalFileConnMgr>(conn, Explore2Task{}, &holder);
    // Reached only when create returns normally; the expected way out is the exception caught
    // below.
    QFAIL("a worker file configuration was taken");
  } catch (const InvalidInputError& e) {
    // The text names both the expected and the found type, and it is compared in full, so
    // rewording the message in the page means changing it here.
    QCOMPARE(QString::fromUtf8(e.what()), "Expected conn_conf type LocalFileConnConf but found : NodeFileConnConf");
  }
  QVERIFY(holder.findChildren<QWidget*>().isEmpty());  // no panel left behind
}

void TestExp2LocalFilePage::construction_data() {
  QTest::addColumn<Explore2Mode>("mode");
  QTest::addColumn<bool>("line_and_buttons");
  QTest::newRow("load") << Explore2Mode::LOAD << false;
  // Saving needs a typed path from the start, so the line and the buttons are there at once. In
  // the other two modes they are hidden until something is selected.
  QTest::newRow("save") << Explore2Mode::SAVE << true;
  QTest::newRow("select path") << Explore2Mode::SELECT_PATH << false;
}

void TestExp2LocalFilePage::construction() {
  QFETCH(Explore2Mode, mode);
  QFETCH(bool, line_and_buttons);
  Page p(mode);
  auto* panel = p.mgr->conn_widget.data();
  QCOMPARE(p.mgr->exp2_tree_type, Exp2Tree::LOCAL_FILE);
  // Local files are read on this machine, so the page holds neither a worker node nor a client for
  // one.
  QVERIFY(!p.mgr->node && !p.mgr->webs_client_mgr);
  // The preview has its own configuration object. Sampling copied into the connection's
  // configuration on OK must not change what the preview reads.
  QVERIFY(p.mgr->preview_conn_conf && p.mgr->preview_conn_conf != p.mgr->conn_conf);
  QVERIFY(!panel->wn_widget->isVisible());
  QVERIFY(!panel->preview_widget->isVisible());
  QVERIFY(!panel->sampling_settings_widget->isVisible());
  QCOMPARE(panel->selected_key_widget->isVisible(), line_and_buttons);
  QCOMPARE(panel->action_buttons_widget->isVisible(), line_and_buttons);
  // Before anything is selected the proposed key is the home folder.
  QCOMPARE(p.mgr->get_selected_key().value_or(QString()), CorePaths::home());
  if (line_and_buttons)
    p.type_key("/typed/path");
  else  // hidden from the user: what the page reads back, set as the page itself sets it
    panel->selected_key_widget->ui->selected_key_line_edit->setText("/typed/path");
  QCOMPARE(p.mgr->get_selected_key().value_or(QString()), "/typed/path");
}

void TestExp2LocalFilePage::selection_data() {
  QTest::addColumn<QString>("name");  // below data_dir; "" for the folder itself
  QTest::addColumn<bool>("is_folder");
  QTest::addColumn<bool>("preview");
  QTest::newRow("folder") << "" << true << false;
  QTest::newRow("csv") << "sales.csv" << false << true;
  QTest::newRow("parquet") << "t.parquet" << false << false;
  // A folder named like a file, listed as a file: there, but no preview reads it.
  QTest::newRow("preview fails") << "unreadable.csv" << false << false;
}

// The handler is called directly and the panels are checked without waiting, so the page must have
// finished previewing by the time the handler returns.
void TestExp2LocalFilePage::selection() {
  QFETCH(QString, name);
  QFETCH(bool, is_folder);
  QFETCH(bool, preview);
  Page p(Explore2Mode::LOAD);
  const QString key = name.isEmpty() ? data_dir : data_dir + "/" + name;
  // The four bytes are no full parquet file. That does not matter, since the name alone keeps it
  // from being previewed.
  if (name == "t.parquet") tavrix_test::write_file(data_dir, name, "PAR1");
  // Makes a real folder called unreadable.csv while the element below says it is a file. The name
  // passes the preview rule and reading it then fails.
  if (name == "unreadable.csv") QVERIFY(QDir().mkpath(key));
  p.mgr->_on_nav_element_selected(element(key, is_folder));
  auto* panel = p.mgr->conn_widget.data();
  // One selection has to reach three places: the connection's configuration, the preview's
  // configuration and the key line. OK later relies on them agreeing.
  QCOMPARE(p.mgr->_local_conn_conf()->file_path, key);
  QCOMPARE(p.mgr->preview_conn_conf->file_path, key);
  QCOMPARE(p.mgr->selected_key_widget_mgr->selected_key(), key);
  QVERIFY(panel->selected_key_widget->isVisible());
  QVERIFY(panel->action_buttons_widget->isVisible());
  QCOMPARE(panel->preview_widget->isVisible(), preview);
  // Shown with the file's figures after a preview with a table, hidden otherwise.
  QCOMPARE(panel->sampling_settings_widget->isVisible(), preview);
  if (preview) {
    const auto settings = p.mgr->sampling_settings_widget_mgr->get_selected_sampling_settings();
    // Compared with csv because sales.csv is the one row here that expects a preview.
    QCOMPARE(settings->total_size_in_bytes.value_or(-1), qint64(QFileInfo(csv).size()));
  }
}

void TestExp2LocalFilePage::preview_ready_data() {
  QTest::addColumn<Explore2Mode>("mode");
  QTest::addColumn<bool>("has_df");
  QTest::addColumn<bool>("sampling");
  QTest::newRow("load, table") << Explore2Mode::LOAD << true << true;
  QTest::newRow("load, text") << Explore2Mode::LOAD << false << false;
  // Saving has no rows to sample, so the row stays hidden even when the preview found a table. A
  // preview of plain text hides it when loading as well.
  QTest::newRow("save, table") << Explore2Mode::SAVE << true << false;
  QTest::newRow("select path, table") << Explore2Mode::SELECT_PATH << true << true;
}

void TestExp2LocalFilePage::preview_ready() {
  QFETCH(Explore2Mode, mode);
  QFETCH(bool, has_df);
  QFETCH(bool, sampling);
  Page p(mode);
  p.mgr->sampling_settings_widget_mgr->show_default();
  // The last two figures are the total rows and the size in bytes, as the checks below read them
  // back; 3000 and 42 differ so that mixing them up would show.
  p.mgr->_on_preview_ready(has_df, csv, 3, 3000, 42);
  QCOMPARE(p.mgr->conn_widget->sampling_settings_widget->isVisible(), sampling);
  if (sampling) {
    const auto settings = p.mgr->sampling_settings_widget_mgr->get_selected_sampling_settings();
    QCOMPARE(settings->total_rows.value_or(-1), qint64(3000));
    QCOMPARE(settings->total_size_in_bytes.value_or(-1), qint64(42));
  }
  // A report without key or figures must be taken without a crash, whatever the mode and whether
  // or not there was a table.
  p.mgr->_on_preview_ready(has_df, std::nullopt, std::nullopt, std::nullopt, std::nullopt);  // no key: no harm
  QVERIFY(tavrix_test::timers_armed_before_fired(150));                                      // the scroll timers
}

void TestExp2LocalFilePage::ok_data() {
  QTest::addColumn<Explore2Mode>("mode");
  QTest::addColumn<QString>("name");  // below data_dir
  QTest::addColumn<bool>("executable");
  QTest::addColumn<bool>("technique");   // a sampling technique chosen in the row
  QTest::addColumn<QString>("outcome");  // "result", "desktop" or the error box's text
  QTest::addColumn<bool>("sampling_copied");
  QTest::newRow("load, csv") << Explore2Mode::LOAD << "sales.csv" << false << false << "result" << false;
  QTest::newRow("load, csv, top rows") << Explore2Mode::LOAD << "sales.csv" << false << true << "result" << true;
  // The same kind of file goes to the desktop when loading. Selecting a path hands it over
  // instead, since any file can be the answer there.
  QTest::newRow("select path, top rows") << Explore2Mode::SELECT_PATH << "notes.pdf" << false << true << "result"
                                         << true;
  // A technique still set in the sampling row must not slip into a configuration used for writing.
  QTest::newRow("save, stale top rows") << Explore2Mode::SAVE << "new.csv" << false << true << "result" << false;
  QTest::newRow("save, empty line") << Explore2Mode::SAVE << "" << false << false << "Please type a file name to write."
                                    << false;
  QTest::newRow("load, pdf") << Explore2Mode::LOAD << "notes.pdf" << false << true << "desktop" << false;
  QTest::newRow("load, program") << Explore2Mode::LOAD << "tool.sh" << true << false
                                 << "tool.sh cannot be opened as a worksheet" << false;
  QTest::newRow("load, launcher") << Explore2Mode::LOAD << "app.desktop" << false << false
                                  << "app.desktop cannot be opened as a worksheet" << false;
}

void TestExp2LocalFilePage::ok() {
  QFETCH(Explore2Mode, mode);
  QFETCH(QString, name);
  QFETCH(bool, executable);
  QFETCH(bool, technique);
  QFETCH(QString, outcome);
  QFETCH(bool, sampling_copied);
  QString path;
  if (!name.isEmpty()) {
    path = data_dir + "/" + name;
    // new.csv is left uncreated: if it existed, saving would ask whether to replace it, and this
    // test expects no box.
    if (name != "new.csv") tavrix_test::write_file(data_dir, name, "x,y\n1,2\n");
    if (executable) QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner));
  }
  Page p(mode);
  // Kept from before the click, to see whether OK writes into the connection's configuration or
  // leaves it alone after a refusal.
  auto conf = p.mgr->_local_conn_conf();
  auto settings = std::make_shared<SamplingSettings>();
  settings->sampling_technique = SamplingSettings::TOP;
  // The two sizes differ so that the checks can tell where each goes: 1000 must end up in
  // sample_size_app and 50000 in sample_size.
  settings->sample_size_app = 1000;
  settings->sample_size_node = 50000;
  p.mgr->sampling_settings_widget_mgr->show(settings);
  // The row's record itself, as the user left it.
  if (!technique) p.mgr->sampling_settings_widget_mgr->get_selected_sampling_settings()->sampling_technique.reset();
  p.mgr->selected_key_widget_mgr->show(path);
  p.click_ok();
  if (outcome == "result") {
    QCOMPARE(p.oks.size(), 1);
    QCOMPARE(p.oks.first(), p.mgr.get());
    QVERIFY(p.opened.isEmpty());
    QCOMPARE(p.result_conf()->file_path, path);
    // An accepted OK writes the path to the connection's and the preview's configurations as well
    // as to the copy in the result.
    QCOMPARE(conf->file_path, path);
    QCOMPARE(p.mgr->preview_conn_conf->file_path, path);
    QCOMPARE(p.result()->region, p.conn->region);
    QVERIFY(!p.result()->node);
    QVERIFY(p.result()->eng_conf && p.result()->sampling_settings);
    // The method is set exactly when sampling was copied, both in the connection's configuration
    // and in the result, so one flag checks both.
    QCOMPARE(conf->sampling_method.has_value(), sampling_copied);
    QCOMPARE(p.result_conf()->sampling_method.has_value(), sampling_copied);
    if (sampling_copied) {
      QCOMPARE(conf->sample_size_app.value_or(-1), qint64(1000));
      QCOMPARE(conf->sample_size.value_or(-1), qint64(50000));
      QVERIFY(p.result()->sampling_settings->sampling_technique == SamplingSettings::TOP);
    }
    // The preview's configuration gets the path but not the sampling, even when the result carries
    // it.
    QVERIFY(!p.mgr->preview_conn_conf->sampling_method);
    QVERIFY(recorder.boxes.isEmpty());
    return;
  }
  // Refused and desktop cases both end here: no announcement, no result and no path written, so a
  // later OK starts from a clean state.
  QVERIFY(p.oks.isEmpty());
  QVERIFY(!p.mgr->explore2_result);
  QVERIFY(conf->file_path.isEmpty());  // nothing written
  if (outcome == "desktop") {
    QCOMPARE(p.opened, QStringList{path});
    QVERIFY(recorder.boxes.isEmpty());
  } else {
    QVERIFY(p.opened.isEmpty());
    QCOMPARE(recorder.boxes.size(), 1);
    QCOMPARE(recorder.boxes.first().text, outcome);
  }
}

// Save mode: a folder clicked and a name typed after it make one path inside the folder; a name typed alone (or with
// a sub-folder) lies inside the selected folder; an existing file is replaced once the user agrees; the folder alone
// is no file.
void TestExp2LocalFilePage::save_destination_data() {
  QTest::addColumn<QString>("typed");     // typed after the proposed key; "=" first: typed over it
  QTest::addColumn<QString>("expected");  // below data_dir; "" for none
  QTest::addColumn<QString>("box");
  QTest::newRow("folder chosen + name") << "spell_out.csv"
                                        << "spell_out.csv"
                                        << "";
  QTest::newRow("name only") << "=spell_out.csv"
                             << "spell_out.csv"
                             << "";
  QTest::newRow("name with a sub-folder") << "=sub/spell_out.csv"
                                          << "sub/spell_out.csv"
                                          << "";
  QTest::newRow("existing name") << "sales.csv"
                                 << "sales.csv"
                                 << "<dir>/sales.csv already exists. Replace it?";
  // The key line holds the folder with a slash at its end, but the message names it without one.
  QTest::newRow("the folder alone") << ""
                                    << ""
                                    << "<dir> is a folder: please type a file name after it.";
}

void TestExp2LocalFilePage::save_destination() {
  QFETCH(QString, typed);
  QFETCH(QString, expected);
  QFETCH(QString, box);
  QVERIFY(QDir().mkpath(data_dir + "/sub"));
  tavrix_test::write_file(data_dir, "sales.csv", "x\n1\n");
  // spell_out.csv must not exist, or the rows that expect no box would get the replace question.
  QFile::remove(data_dir + "/spell_out.csv");
  box.replace("<dir>", data_dir);
  Page p(Explore2Mode::SAVE);
  p.mgr->_on_nav_element_selected(element(data_dir, true));
  QLineEdit* line = p.mgr->conn_widget->selected_key_widget->ui->selected_key_line_edit;
  // Selecting a folder while saving proposes it with a slash at the end, so a name typed right
  // after it already makes a path inside the folder.
  QCOMPARE(line->text(), data_dir + "/");
  if (typed.startsWith('=')) {
    p.type_key(typed.mid(1));
  } else {
    // Moves the cursor to the end without selecting, so that the keys are added after the proposed
    // folder and do not replace it.
    line->end(false);
    QTest::keyClicks(line, typed);
  }
  // Set before the click, because a box is answered while the click is still being handled. It
  // goes back to No straight after.
  recorder.answer = QMessageBox::Yes;
  p.click_ok();
  recorder.answer = QMessageBox::No;
  QCOMPARE(recorder.boxes.isEmpty() ? QString() : recorder.boxes.first().text, box);
  if (expected.isEmpty()) {
    // The folder alone is refused with a message, not a question, so the Yes set above does not
    // let it through.
    QVERIFY(p.oks.isEmpty());
    return;
  }
  QCOMPARE(p.oks.size(), 1);
  QCOMPARE(p.result_conf()->file_path, data_dir + "/" + expected);
}

void TestExp2LocalFilePage::hand_over_is_a_copy() {
  Page p(Explore2Mode::LOAD);
  const QString other = tavrix_test::write_file(data_dir, "other.csv", "a\n1\n");
  p.mgr->_on_nav_element_selected(element(csv, false));
  p.click_ok();
  // Holds on to the first result, as the second OK puts another one in its place. Both can then be
  // compared.
  const auto first = p.result();
  QVERIFY(first);
  p.mgr->_on_nav_element_selected(element(other, false));
  QCOMPARE(p.mgr->_local_conn_conf()->file_path, other);  // the connection keeps the choice
  // If the result shared the page's configuration, selecting the second file would have changed
  // this path to other.csv under whoever took the first result.
  QCOMPARE(std::dynamic_pointer_cast<LocalFileConnConf>(first->conn_conf)->file_path, csv);
  p.click_ok();
  QCOMPARE(p.oks.size(), 2);
  QVERIFY(p.result() != first);
  QCOMPARE(p.result_conf()->file_path, other);
  QVERIFY(p.result_conf() != p.mgr->conn_conf);
}

void TestExp2LocalFilePage::double_click_data() {
  QTest::addColumn<Explore2Mode>("mode");
  QTest::addColumn<QString>("name");
  QTest::addColumn<bool>("executable");
  QTest::addColumn<QString>("outcome");  // "result", "desktop", "nothing" or the error box's text
  QTest::newRow("load, csv") << Explore2Mode::LOAD << "sales.csv" << false << "result";
  QTest::newRow("load, pdf") << Explore2Mode::LOAD << "notes.pdf" << false << "desktop";
  QTest::newRow("load, program") << Explore2Mode::LOAD << "prog" << true << "prog cannot be opened as a worksheet";
  QTest::newRow("load, launcher") << Explore2Mode::LOAD << "x.desktop" << false
                                  << "x.desktop cannot be opened as a worksheet";
  QTest::newRow("select path, pdf") << Explore2Mode::SELECT_PATH << "notes.pdf" << false << "result";
  // A double-click on a folder is no choice of a file: no result, no box and nothing for the
  // desktop.
  QTest::newRow("folder") << Explore2Mode::LOAD << "" << false << "nothing";
}

void TestExp2LocalFilePage::double_click() {
  QFETCH(Explore2Mode, mode);
  QFETCH(QString, name);
  QFETCH(bool, executable);
  QFETCH(QString, outcome);
  // Each file gets the same CSV text whatever its name, so the different outcomes come from the
  // name and the permissions, not from the content.
  const QString path = name.isEmpty() ? data_dir : tavrix_test::write_file(data_dir, name, "a,b\n1,2\n");
  if (executable) QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner));
  Page p(mode);
  // The row's choice is not used: a double-click loads with the default sampling.
  auto shown = std::make_shared<SamplingSettings>();
  shown->sampling_technique = SamplingSettings::RANDOM;
  p.mgr->sampling_settings_widget_mgr->show(shown);
  p.mgr->_on_nav_element_double_clicked(element(path, name.isEmpty()));
  if (outcome == "result") {
    QCOMPARE(p.oks.size(), 1);
    QCOMPARE(p.result_conf()->file_path, path);
    // Random was shown in the row, so an empty technique here proves that the row was passed over
    // and not just unset.
    QVERIFY(!p.result()->sampling_settings->sampling_technique);
    QVERIFY(!p.result_conf()->sampling_method);
    QVERIFY(p.opened.isEmpty() && recorder.boxes.isEmpty());
    return;
  }
  QVERIFY(p.oks.isEmpty() && !p.mgr->explore2_result);
  QCOMPARE(p.opened, outcome == "desktop" ? QStringList{path} : QStringList{});
  if (outcome == "nothing" || outcome == "desktop") {
    QVERIFY(recorder.boxes.isEmpty());
  } else {
    QCOMPARE(recorder.boxes.size(), 1);
    QCOMPARE(recorder.boxes.first().text, outcome);
  }
}

void TestExp2LocalFilePage::replace_question_data() {
  QTest::addColumn<bool>("double_click");
  QTest::addColumn<QMessageBox::StandardButton>("reply");
  QTest::newRow("double-click, No") << true << QMessageBox::No;
  QTest::newRow("double-click, Yes") << true << QMessageBox::Yes;
  QTest::newRow("typed path, No") << false << QMessageBox::No;
  QTest::newRow("typed path, Yes") << false << QMessageBox::Yes;
}

void TestExp2LocalFilePage::replace_question() {
  QFETCH(bool, double_click);
  QFETCH(QMessageBox::StandardButton, reply);
  // A default name is proposed, yet the double-clicked file itself must be the target. Passed
  // through the proposal rule, sales.csv with report.csv would become sales.csv.csv, which the box
  // text below rules out.
  Page p(Explore2Mode::SAVE, "report.csv");
  auto conf = p.mgr->_local_conn_conf();
  // A mark that no step of this test writes: finding it unchanged after No shows that the refusal
  // came before the path was stored.
  conf->file_path = "/before";
  recorder.answer = reply;
  if (double_click) {
    p.mgr->_on_nav_element_double_clicked(element(csv, false));
  } else {
    p.type_key(csv);
    p.click_ok();
  }
  QCOMPARE(recorder.boxes.size(), 1);
  QCOMPARE(recorder.boxes.first().text, csv + " already exists. Replace it?");
  // No is the default button, so a hasty Enter does not replace the file.
  QVERIFY(recorder.boxes.first().default_button == QMessageBox::No);
  if (reply == QMessageBox::No) {
    QVERIFY(p.oks.isEmpty() && !p.mgr->explore2_result);
    QCOMPARE(conf->file_path, "/before");
    return;
  }
  QCOMPARE(p.oks.size(), 1);
  QCOMPARE(p.result_conf()->file_path, csv);
  // A path that names no file yet asks nothing.
  recorder.clear();
  p.type_key(data_dir + "/fresh.csv");
  p.click_ok();
  // The record was cleared after the first question, so a box found here could come only from the
  // second OK.
  QVERIFY(recorder.boxes.isEmpty());
  QCOMPARE(p.oks.size(), 2);
}

void TestExp2LocalFilePage::cancel_and_refresh() {
  Page p(Explore2Mode::LOAD);
  p.mgr->_on_nav_element_selected(element(csv, false));
  p.click_ok();
  // Kept to show that Cancel announces itself without dropping the result of an earlier OK; the
  // comparison is by pointer.
  const auto result = p.mgr->explore2_result;
  p.mgr->conn_widget->action_buttons_widget->ui->button_box->button(QDialogButtonBox::Cancel)->click();
  QCOMPARE(p.cancels.size(), 1);
  QCOMPARE(p.cancels.first(), p.mgr.get());
  QCOMPARE(p.mgr->explore2_result, result);
  // Refresh hides the four panels again, as on a fresh page for loading, but the key already
  // chosen is kept.
  p.mgr->refresh();
  auto* panel = p.mgr->conn_widget.data();
  QVERIFY(!panel->selected_key_widget->isVisible() && !panel->action_buttons_widget->isVisible());
  QVERIFY(!panel->preview_widget->isVisible() && !panel->sampling_settings_widget->isVisible());
  QCOMPARE(p.mgr->get_selected_key().value_or(QString()), csv);
}

void TestExp2LocalFilePage::after_teardown_nothing_reaches_the_page() {
  Page p(Explore2Mode::SAVE);
  // The widgets are still there and can be typed in and clicked; it is the page's handlers that
  // must no longer run.
  p.mgr->_un_register_events();
  p.type_key(data_dir + "/fresh.csv");
  p.click_ok();
  p.mgr->conn_widget->action_buttons_widget->ui->button_box->button(QDialogButtonBox::Cancel)->click();
  QVERIFY(p.oks.isEmpty() && p.cancels.isEmpty());
  p.mgr->_un_register_events();  // twice is harmless
}

void TestExp2LocalFilePage::end_to_end() {
  // The tree opens at home/tavrix/samples/data: the CSV is a row of it, clicked as a user would.
  const QString folder = CorePaths::home() + "/tavrix/samples/data";
  // The folder and the file have to exist before the page is built, because the tree is searched
  // for them right after construction.
  QVERIFY(QDir().mkpath(folder));
  const QString path = tavrix_test::write_file(folder, "trips.csv", "city,km\nOslo,12\nRome,7\n");
  Page p(Explore2Mode::LOAD);
  // The cast is not checked at run time. It holds because a local files page puts this widget into
  // its navigation place.
  auto* tree = static_cast<Exp2LocalFileConnNavWidget*>(p.mgr->conn_widget->navigation_widget)->tree_nav_widget;
  QVERIFY(tree->model());
  const auto index = tree->model()->find_by_key(path);
  QVERIFY2(index, qPrintable(path));
  // visualRect gives a place outside the visible area for a row that is scrolled away, and the
  // click would then miss it.
  tree->navigate_tree_view->scrollTo(*index);
  const QRect rect = tree->navigate_tree_view->visualRect(*index);
  // Sent to the viewport, since visualRect counts in the viewport's coordinates and the viewport
  // is what receives mouse events in an item view.
  QTest::mouseClick(tree->navigate_tree_view->viewport(), Qt::LeftButton, {}, rect.center());
  auto* panel = p.mgr->conn_widget.data();
  QVERIFY(panel->preview_widget->isVisible());
  QVERIFY(panel->sampling_settings_widget->isVisible());
  // The size must be that of the file on disk, which shows that the click's preview filled in the
  // sampling row.
  QCOMPARE(p.mgr->sampling_settings_widget_mgr->get_selected_sampling_settings()->total_size_in_bytes.value_or(-1),
           qint64(QFileInfo(path).size()));
  QVERIFY(panel->action_buttons_widget->isVisible());
  p.click_ok();
  QCOMPARE(p.oks.size(), 1);
  QCOMPARE(p.result_conf()->file_path, path);
  QVERIFY(p.result()->eng_conf && p.result()->sampling_settings);
}

void TestExp2LocalFilePage::deleted_after_listing_data() {
  QTest::addColumn<QString>("gesture");  // how the user reaches the file after it went
  QTest::newRow("click") << "click";
  QTest::newRow("click, then OK") << "ok";
  QTest::newRow("double-click") << "double";
}

// A file deleted after the tree listed it: the preview names it as gone, Load is refused with the same text,
// nothing goes to the desktop, and its folder is listed again without it.
void TestExp2LocalFilePage::deleted_after_listing() {
  QFETCH(QString, gesture);
  const QString folder = CorePaths::home() + "/tavrix/samples/data";
  QVERIFY(QDir().mkpath(folder));
  // The gesture is part of the name, as in gone_ok.csv, so data rows do not share a file. It is
  // written before the page is built so that the tree lists it.
  const QString path = tavrix_test::write_file(folder, "gone_" + gesture + ".csv", "city,km\nOslo,12\n");
  Page p(Explore2Mode::LOAD);
  auto* tree = static_cast<Exp2LocalFileConnNavWidget*>(p.mgr->conn_widget->navigation_widget)->tree_nav_widget;
  const auto index = tree->model()->find_by_key(path);
  QVERIFY2(index, qPrintable(path));
  tree->navigate_tree_view->scrollTo(*index);
  // Worked out while the row is still listed; a listing made after the deletion would no longer
  // have a place for it.
  const QPoint at = tree->navigate_tree_view->visualRect(*index).center();
  // Here the click comes before the deletion, so it still finds the file. The loss is then left
  // for OK to notice.
  if (gesture == "ok") QTest::mouseClick(tree->navigate_tree_view->viewport(), Qt::LeftButton, {}, at);
  QVERIFY(QFile::remove(path));
  const QString text = path + " no longer exists";
  auto* panel = p.mgr->conn_widget.data();
  if (gesture == "double") {
    // The row the user double-clicks is current; its click alone would already have refused it.
    tree->navigate_tree_view->setCurrentIndex(*index);
    // Takes the element from the tree's current row, so the handler gets the entry from the old
    // listing that still names the deleted file.
    tree->events->on_nav_element_double_clicked(tree->selected_element());
  } else if (gesture == "click") {
    QTest::mouseClick(tree->navigate_tree_view->viewport(), Qt::LeftButton, {}, at);
    QVERIFY(panel->preview_widget->isVisible());
    // A single click reports the loss in the preview's text area and not in a box, which is why
    // the box check further down leaves this gesture out.
    QCOMPARE(panel->preview_widget->ui->text_edit->toPlainText(), text);
    QVERIFY(!panel->sampling_settings_widget->isVisible());
  } else {
    p.click_ok();
  }
  QVERIFY(p.oks.isEmpty());
  QVERIFY(!p.mgr->explore2_result);
  QVERIFY(p.opened.isEmpty());
  if (gesture != "click") {
    // Exactly one box, so a refusal is not reported twice on its way through the page.
    QCOMPARE(recorder.boxes.size(), 1);
    QCOMPARE(recorder.boxes.first().text, text);
  }
  QVERIFY(!tree->model()->find_by_key(path));
  // The folder must still be in the tree: its content is listed again, and the row of the lost
  // file is the one that goes.
  QVERIFY(tree->model()->find_by_key(folder));
}

QTEST_MAIN(TestExp2LocalFilePage)
#include "tst_exp2_local_file_page.moc"
