// The explorer's preview: the pane's three branches and highlighters, the local-file manager over real files, the
// cloud manager's handling of finished jobs (failures, data, stale requests), and the preview job's defaults and
// request.
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTableView>
#include <QtTest>
#include <memory>
#include <optional>

#include "cloud/cloud_app_manager.h"
#include "cloud/common/cloud_fixture.h"
#include "explorer/exp2_cloud_preview_widget_mgr.h"
#include "explorer/exp2_local_file_preview_widget_mgr.h"
#include "explorer/exp2_preview_widget.h"
#include "explorer/preview_thread.h"
#include "forms/form_classes.h"
#include "foundation/app_state.h"
#include "foundation/msg_box.h"
#include "models/tvxtm.h"
#include "settle_jobs.h"
#include "support/box_recorder.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/api_base/relational_conn_conf.h"
#include "tavrixcore/api_base/s3_conn_conf.h"
#include "tavrixcore/api_manager/preview_request.h"
#include "tavrixcore/api_manager/preview_response.h"
#include "tavrixcore/api_manager/webs_client_manager.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/core_def/tvx_conn.h"
#include "widgets/tvx_python_highlighter.h"
#include "widgets/tvx_sql_highlighter.h"

using namespace tavrixcore;
using Opt = std::optional<qint64>;

namespace {

// One preview-ready emission.
struct Ready {
  bool has_df = false;
  std::optional<QString> key;
  // An unset figure means it is not known, which differs from zero: the header-only file in
  // local_manager reports 0 sample rows, while a text file reports none.
  Opt sample_rows;
  Opt total_rows;
  Opt total_size_in_bytes;
};

// Records the preview-ready emissions of a manager.
class Recorder {
 public:
  // The callback holds this recorder's address and is connected without a context object, so the
  // recorder must stay alive and in place for as long as the manager can still emit.
  explicit Recorder(Exp2PreviewWidgetMgr& mgr) {
    connection = mgr.events.connect_preview_ready(
        nullptr, [this](bool has_df, const std::optional<QString>& key, Opt s, Opt t, Opt b) {
          list.append({has_df, key, s, t, b});
        });
  }
  QList<Ready> list;
  // Kept so that a test can end the recording itself, as disconnect_twice does.
  QMetaObject::Connection connection;
};

// Tells highlighters apart by their runtime type. A null highlighter fails both casts and gives
// "none", while an unexpected class gives "other", so a wrong highlighter cannot pass for a
// missing one.
QString highlighter_kind(const Exp2PreviewWidget& pane) {
  if (qobject_cast<TVXPythonHighlighter*>(pane.highlighter.data())) return "python";
  if (qobject_cast<TVXSQLHighlighter*>(pane.highlighter.data())) return "sql";
  return pane.highlighter ? "other" : "none";
}

// Header-only text still gives a frame: "a,b\n" has two columns and no rows, and the pane treats
// that as a table.
DataFramePtr frame(const QString& csv) { return DataFrame::read_csv_text(csv); }

// The Cloud Worker manager with the worker-figure refreshes recorded instead of started.
class FakeCloudManager : public CloudAppManager {
 public:
  QList<NodePtr> refreshed;
  // Replaces the real refresh, so finishing a job in a test starts no further work. The list keeps
  // repeated nodes, which lets a test count the requests.
  void refresh_node_system_stat(const NodePtr& node) override { refreshed << node; }
};

// The cloud manager with its jobs kept back, so a test finishes them by hand in any order.
class HeldCloudMgr : public Exp2CloudPreviewWidgetMgr {
 public:
  using Exp2CloudPreviewWidgetMgr::Exp2CloudPreviewWidgetMgr;
  // Owns the jobs in the order they were started, so jobs[0] is the oldest request. Raw pointers
  // taken from an entry stay valid when the vector grows, because only the unique_ptr moves.
  std::vector<std::unique_ptr<PreviewThread>> jobs;
  // Calls the manager's completion handler directly on the test's thread. The test must first fill
  // in the job's op_result and, for a success, its preview_response, since the job's own thread is
  // not run.
  void finish(PreviewThread* job) { _on_api_get_preview_data(job); }

 protected:
  // Takes ownership of the job instead of starting it.
  void _start_job(PreviewThread* job) override { jobs.emplace_back(job); }
};

// A preview job whose worker answers from the test.
class AnsweredPreviewThread : public PreviewThread {
 public:
  using PreviewThread::PreviewThread;
  // A failed result here ends the job before any request is built, so sent stays empty.
  OPResult client_result = OPResult::ok();
  // Held as the base type so that a test can also answer with a plain Response, which carries no
  // preview.
  std::shared_ptr<Response> answer;
  bool raise = false;
  // Filled on the job's thread. Read it after wait() has returned, when that thread has ended.
  QList<ConnConfPtr> sent;

 protected:
  // The client is null even on success, which works because _get_response below ignores that
  // argument.
  std::pair<std::shared_ptr<WebsClient>, OPResult> _get_webs_client() override { return {nullptr, client_result}; }
  // The configuration is recorded before the throw, so sent shows that a request was attempted
  // even when the worker fails.
  std::shared_ptr<Response> _get_response(const PreviewRequest& request, const std::shared_ptr<WebsClient>&) override {
    sent << request.conn_conf;
    if (raise) throw Error("worker gone");
    return answer;
  }
};

// Builds a successful answer. Without stats the selection figures stay unset, which the manager
// reports as unknown and not as zero.
std::shared_ptr<PreviewResponse> response(const QString& csv, const QString& text,
                                          std::optional<SelectionStats> stats = std::nullopt) {
  auto r = std::make_shared<PreviewResponse>();
  r->op_result = OPResult::ok();
  r->csv_str = csv;
  r->preview_text = text;
  r->selection_stats = stats;
  return r;
}

// Reads the whole log as it stands at the time of the call. A log that cannot be opened gives an
// empty string, so a contains() check then fails instead of passing unnoticed.
QString log_text() {
  QFile f(log_manager_glbl().log_path());
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

// Qt Test runs the private slots in the order declared, and a slot ending in _data supplies the
// rows for the slot of the same name. The status bar, the box recorder and the cloud manager are
// shared by these tests, so init() empties them before each row.
class TestExp2Preview : public QObject {
  Q_OBJECT

  cloud_fixture::RecordingBar* bar = nullptr;
  tavrix_test::BoxRecorder boxes;
  // Preview managers get this as a raw pointer, so it has to outlive them. They are locals of the
  // test functions, while this lives until the test object goes.
  std::unique_ptr<FakeCloudManager> cloud;

 private slots:
  // No background job outlives the test.
  void cleanupTestCase() { tavrix_test::settle_jobs(); }
  void initTestCase();
  void init();

  void pane_starts_hidden();
  void pane_branches_data();
  void pane_branches();
  void suffix_rule_data();
  void suffix_rule();
  void highlighter_kept_without_path();
  void refresh_then_table_stays_hidden();

  void local_manager_data();
  void local_manager();
  void local_manager_rejects_other_confs();
  void result_without_content_still_announced();
  void disconnect_twice();

  void cloud_failures_data();
  void cloud_failures();
  void cloud_data_rows_data();
  void cloud_data_rows();
  void cloud_without_node_or_pane();
  void only_latest_request_is_shown();
  void hide_drops_pending_preview();

  void job_defaults_data();
  void job_defaults();
  void job_sends_copy_taken_at_construction();
  void job_failures();
};

// Runs once before the first test. The recording bar goes into the global session state, which is
// where the code under test finds its status bar.
void TestExp2Preview::initTestCase() {
  bar = new cloud_fixture::RecordingBar;
  session_state_glbl().statusbar = bar;
  cloud = std::make_unique<FakeCloudManager>();
}

// Qt Test calls this before each data row as well as each plain test, so comparisons with an exact
// list of messages, boxes or refreshes start from empty.
void TestExp2Preview::init() {
  bar->messages.clear();
  boxes.clear();
  cloud->refreshed.clear();
}

// ---- pane ----

void TestExp2Preview::pane_starts_hidden() {
  QWidget holder;
  auto* pane = new Exp2PreviewWidget(&holder);
  // Showing a parent also shows its children unless they were hidden explicitly. The pane exists
  // before this call, so finding it invisible afterwards proves that it hid itself.
  holder.show();
  QVERIFY(!pane->isVisible());
  pane->display_as_loading();
  QVERIFY(pane->isVisible());
  // isVisible() is true only when every ancestor is visible too, which is why the holder had to be
  // shown first.
  QVERIFY(pane->ui->loading_label->isVisible());
  QVERIFY(!pane->ui->selected_columns_label->isVisible());
  QVERIFY(!pane->ui->read_all_columns_check->isVisible());
  QVERIFY(!pane->highlighter);
  QVERIFY(!pane->df && !pane->grid_model);
}

// Each branch from the loading state, with an earlier text in the editor.
void TestExp2Preview::pane_branches_data() {
  QTest::addColumn<bool>("with_text");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("csv");  // empty: no frame
  QTest::addColumn<bool>("loading");
  QTest::addColumn<bool>("table");
  QTest::addColumn<bool>("edit");
  QTest::addColumn<QString>("edit_text");
  // The expected row count, where -1 means that no frame or grid model is expected and 0 means a
  // frame that has columns but no rows.
  QTest::addColumn<int>("rows");
  // With neither text nor frame the pane stays in its loading state, and the editor keeps the old
  // text.
  QTest::newRow("nothing") << false << ""
                           << "" << true << false << false << "earlier" << -1;
  // A frame takes precedence over a text given with it: "ignored" does not reach the editor, which
  // still holds "earlier".
  QTest::newRow("frame and text") << true << "ignored"
                                  << "a,b\n1,2\n3,4\n"
                                  << false << true << false << "earlier" << 2;
  QTest::newRow("frame without rows") << false << ""
                                      << "a,b\n"
                                      << false << true << false << "earlier" << 0;
  // An empty text counts as content. It opens the editor and clears it, unlike an absent text,
  // which leaves the pane loading.
  QTest::newRow("empty text") << true << ""
                              << "" << false << false << true << "" << -1;
  QTest::newRow("text") << true << "hello"
                        << "" << false << false << true << "hello" << -1;
}

void TestExp2Preview::pane_branches() {
  QFETCH(bool, with_text);
  QFETCH(QString, text);
  QFETCH(QString, csv);
  QFETCH(bool, loading);
  QFETCH(bool, table);
  QFETCH(bool, edit);
  QFETCH(QString, edit_text);
  QFETCH(int, rows);
  QWidget holder;
  holder.show();
  auto* pane = new Exp2PreviewWidget(&holder);
  // Seeds the editor so that a branch that writes to it can be told from one that leaves it alone.
  pane->display_data(QString("earlier"));
  pane->display_as_loading();

  pane->display_data(with_text ? std::optional<QString>(text) : std::nullopt, csv.isEmpty() ? nullptr : frame(csv));
  QVERIFY(pane->isVisible());
  QCOMPARE(pane->ui->loading_label->isVisible(), loading);
  QCOMPARE(pane->ui->table_view->isVisible(), table);
  QCOMPARE(pane->ui->table_view->isEnabled(), table);
  QCOMPARE(pane->ui->text_edit->isVisible(), edit);
  QCOMPARE(pane->ui->text_edit->isEnabled(), edit);
  QCOMPARE(pane->ui->text_edit->toPlainText(), edit_text);
  // The frame and its grid model come and go together, so both are checked against the same
  // condition.
  QCOMPARE(pane->df != nullptr, rows >= 0);
  QCOMPARE(pane->grid_model != nullptr, rows >= 0);
  if (rows >= 0) {
    QAbstractItemModel* model = pane->ui->table_view->model();
    QCOMPARE(model, pane->grid_model.get());
    QCOMPARE(model->rowCount(), rows);
    QCOMPARE(model->columnCount(), 2);
    // The shared grid model names columns only for frames with rows.
    if (rows > 0) {
      QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QString("a"));
      QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QString("b"));
    }
    // Preview headers carry names without type icons: the flag is off and the decoration role
    // returns nothing.
    QVERIFY(!pane->grid_model->display_column_types);
    QVERIFY(model->headerData(0, Qt::Horizontal, Qt::DecorationRole).isNull());
  }
}

// The suffix runs from the last dot of the last path component, and it is empty when that dot
// starts or ends the component. So "a.tar.py" gives ".py", while ".bashrc", "x." and
// "folder.old/data" give an empty suffix.
void TestExp2Preview::suffix_rule_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("suffix");
  QTest::addColumn<QString>("kind");
  QTest::newRow(".sql") << ".sql"
                        << ""
                        << "none";
  // The suffix keeps its case and is matched as written, so ".SQL" gets no highlighter although
  // ".sql" does.
  QTest::newRow("a.SQL") << "a.SQL"
                         << ".SQL"
                         << "none";
  QTest::newRow(".bashrc") << ".bashrc"
                           << ""
                           << "none";
  QTest::newRow("x.") << "x."
                      << ""
                      << "none";
  QTest::newRow("a.tar.py") << "a.tar.py"
                            << ".py"
                            << "python";
  QTest::newRow("job.py") << "/home/u/job.py"
                          << ".py"
                          << "python";
  // JSON files and notebooks share the Python highlighter.
  QTest::newRow("conf.json") << "conf.json"
                             << ".json"
                             << "python";
  QTest::newRow("book.ipynb") << "book.ipynb"
                              << ".ipynb"
                              << "python";
  QTest::newRow("query.sql") << "dir/query.sql"
                             << ".sql"
                             << "sql";
  QTest::newRow("folder with a dot") << "folder.old/data"
                                     << ""
                                     << "none";
  // The directory ends in ".py", but the file's own ".txt" decides, so the Python highlighter is
  // not chosen.
  QTest::newRow("last component only") << "folder.py/data.txt"
                                       << ".txt"
                                       << "none";
  QTest::newRow("Makefile") << "Makefile"
                            << ""
                            << "none";
}

// Each case follows a SQL preview, so "none" shows the held highlighter is dropped.
void TestExp2Preview::suffix_rule() {
  QFETCH(QString, path);
  QFETCH(QString, suffix);
  QFETCH(QString, kind);
  QCOMPARE(Exp2PreviewWidget::path_suffix(path), suffix);
  // This pane has no parent and is not shown, which is enough here because the highlighter and the
  // text do not depend on visibility.
  Exp2PreviewWidget pane(nullptr);
  pane.display_data(QString("select 1"), nullptr, QString("first.sql"));
  QCOMPARE(highlighter_kind(pane), QString("sql"));
  pane.display_data(QString("x = 1"), nullptr, path);
  QCOMPARE(highlighter_kind(pane), kind);
  QCOMPARE(pane.ui->text_edit->toPlainText(), QString("x = 1"));
  // A highlighter colours only the document it is attached to, so the right class on another
  // document would have no effect in the editor.
  if (pane.highlighter) QCOMPARE(pane.highlighter->document(), pane.ui->text_edit->document());
}

// Leaving out the path means "no new information", so the SQL highlighter stays. That differs from
// a path with an unknown suffix, which drops it.
void TestExp2Preview::highlighter_kept_without_path() {
  Exp2PreviewWidget pane(nullptr);
  pane.display_data(QString("select 1"), nullptr, QString("query.sql"));
  pane.display_data(QString("select 2"));
  QCOMPARE(highlighter_kind(pane), QString("sql"));
  // A path with another known suffix replaces the highlighter. The old one must leave the document
  // as well, or both would go on formatting the same text.
  pane.display_data(QString("def f(): pass"), nullptr, QString("job.py"));
  QCOMPARE(highlighter_kind(pane), QString("python"));
  // Only the held highlighter stays on the document.
  QCOMPARE(pane.ui->text_edit->document()->findChildren<QSyntaxHighlighter*>().size(), 1);
}

// Once refresh() has hidden the pane, display_data() fills it without showing it again. Whoever
// wants the preview seen must make the pane visible, as the managers do.
void TestExp2Preview::refresh_then_table_stays_hidden() {
  QWidget holder;
  holder.show();
  auto* pane = new Exp2PreviewWidget(&holder);
  pane->display_data(QString("text"));
  pane->setVisible(true);
  pane->refresh();
  QVERIFY(!pane->isVisible());
  QVERIFY(pane->ui->text_edit->toPlainText().isEmpty());
  pane->display_data(std::nullopt, frame("a\n1\n"));
  QVERIFY(!pane->isVisible());
  QVERIFY(pane->ui->table_view->isEnabled());
  // isVisible() would be false here just because the pane is hidden. isHidden() reads the table's
  // own flag and shows that the table branch was chosen inside the hidden pane.
  QVERIFY(!pane->ui->table_view->isHidden());
  QCOMPARE(pane->grid_model->rowCount(), 1);
}

// ---- local manager ----

void TestExp2Preview::local_manager_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<bool>("ok");
  QTest::addColumn<bool>("has_df");
  QTest::addColumn<Opt>("sample_rows");
  QTest::addColumn<Opt>("total_rows");
  QTest::addColumn<bool>("table");
  QTest::addColumn<QString>("text");
  // The loop completes the text "id,name\n0,n0\n1,n1\n2,n2\n", which has 3 rows and 8 + 3 * 5 = 23
  // bytes. The manager must report that size along with 3 sample rows and 3 total rows.
  QByteArray csv = "id,name\n";
  for (int i = 0; i < 3; ++i) csv += QByteArray::number(i) + ",n" + QByteArray::number(i) + "\n";
  QTest::newRow("csv") << "data.csv" << csv << true << true << Opt(3) << Opt(3) << true << "";
  // A header without rows is still a table, and both row figures are a known 0 instead of being
  // unset.
  QTest::newRow("header only") << "head.csv" << QByteArray("id,name\n") << true << true << Opt(0) << Opt(0) << true
                               << "";
  QTest::newRow("text") << "job.py" << QByteArray("print(1)\n") << true << false << Opt() << Opt(0) << false
                        << "print(1)\n";
  // An empty name makes the test point at "missing.csv", a file it does not create, so opening it
  // fails.
  QTest::newRow("unreadable") << "" << QByteArray() << false << false << Opt() << Opt() << false << "";
}

void TestExp2Preview::local_manager() {
  QFETCH(QString, name);
  QFETCH(QByteArray, bytes);
  QFETCH(bool, ok);
  QFETCH(bool, has_df);
  QFETCH(Opt, sample_rows);
  QFETCH(Opt, total_rows);
  QFETCH(bool, table);
  QFETCH(QString, text);
  const QString dir = tavrix_test::temp_dir("local");
  const QString path = name.isEmpty() ? dir + "/missing.csv" : tavrix_test::write_file(dir, name, bytes);
  QWidget holder;
  holder.show();
  auto* pane = new Exp2PreviewWidget(&holder);
  pane->setVisible(true);
  // The pane was made visible just before this, so the check below shows that constructing the
  // manager hides it.
  Exp2LocalFilePreviewWidgetMgr mgr(pane);
  QVERIFY(!pane->isVisible());
  // Records whether the pane was already visible at the moment of the announcement. Checking after
  // start_preview() returns could not tell whether showing came before or after the signal.
  bool pane_ready_at_emit = false;
  mgr.events.connect_preview_ready(
      nullptr, [&](bool, const std::optional<QString>&, Opt, Opt, Opt) { pane_ready_at_emit = pane->isVisible(); });
  Recorder rec(mgr);

  // The local manager finishes its work inside this call, so the outcome can be checked at once
  // without running an event loop. The return value says whether the file could be previewed.
  QCOMPARE(mgr.start_preview(std::make_shared<LocalFileConnConf>(path), QString("key/") + name), ok);
  // A file that cannot be read gives false and a log line. Nothing is announced and the pane stays
  // hidden.
  if (!ok) {
    QVERIFY(rec.list.isEmpty());
    QVERIFY(!pane->isVisible());
    QVERIFY(log_text().contains("Could not preview " + path));
    return;
  }
  QCOMPARE(rec.list.size(), 1);
  const Ready r = rec.list.first();
  QCOMPARE(r.has_df, has_df);
  // The key is handed back unchanged and is not derived from the path: "key/data.csv" returns as
  // it was given, although the file lies in a temporary directory.
  QCOMPARE(r.key, std::optional<QString>("key/" + name));
  QCOMPARE(r.sample_rows, sample_rows);
  // The total is compared for frames alone, so the value in the text row of the data table plays
  // no part.
  if (has_df) QCOMPARE(r.total_rows, total_rows);
  QCOMPARE(r.total_size_in_bytes, Opt(bytes.size()));
  QVERIFY(pane_ready_at_emit);
  QVERIFY(pane->isVisible() && pane->isEnabled());
  QCOMPARE(pane->ui->table_view->isVisible(), table);
  QCOMPARE(pane->ui->text_edit->isVisible(), !table);
  if (!table) {
    QCOMPARE(pane->ui->text_edit->toPlainText(), text);
    QCOMPARE(highlighter_kind(*pane), QString("python"));
  } else {
    QCOMPARE(pane->ui->table_view->model()->rowCount(), int(*sample_rows));
    QVERIFY(pane->ui->table_view->model()->headerData(0, Qt::Horizontal, Qt::DecorationRole).isNull());
  }
}

// The local manager accepts its own kind of configuration only. A node file configuration raises
// Error, and nothing is announced.
void TestExp2Preview::local_manager_rejects_other_confs() {
  Exp2PreviewWidget pane(nullptr);
  Exp2LocalFilePreviewWidgetMgr mgr(&pane);
  Recorder rec(mgr);
  QVERIFY_THROWS_EXCEPTION(Error, mgr.start_preview(std::make_shared<NodeFileConnConf>("a.csv")));
  QVERIFY(rec.list.isEmpty());
}

namespace {
// Makes the result handler callable from the tests, so a result can be injected without reading a
// file.
class OpenLocalMgr : public Exp2LocalFilePreviewWidgetMgr {
 public:
  using Exp2LocalFilePreviewWidgetMgr::_on_preview_result;
  using Exp2LocalFilePreviewWidgetMgr::Exp2LocalFilePreviewWidgetMgr;
};
}  // namespace

void TestExp2Preview::result_without_content_still_announced() {
  QWidget holder;
  holder.show();
  auto* pane = new Exp2PreviewWidget(&holder);
  OpenLocalMgr mgr(pane);
  Recorder rec(mgr);
  // The result has figures but neither frame nor text. The pane stays hidden, yet the page is
  // still told the key and the figures, 5 and 7, and the size that was left out arrives as unset.
  mgr._on_preview_result({.key = QString("k"), .sample_rows = 5, .total_rows = 7});
  QVERIFY(!pane->isVisible());
  QCOMPARE(rec.list.size(), 1);
  QCOMPARE(rec.list[0].has_df, false);
  QCOMPARE(rec.list[0].key, std::optional<QString>("k"));
  QCOMPARE(rec.list[0].sample_rows, Opt(5));
  QCOMPARE(rec.list[0].total_rows, Opt(7));
  QCOMPARE(rec.list[0].total_size_in_bytes, Opt());
}

void TestExp2Preview::disconnect_twice() {
  Exp2PreviewWidget pane(nullptr);
  OpenLocalMgr mgr(&pane);
  Recorder rec(mgr);
  mgr.events.disconnect_preview_ready(rec.connection);
  // The handle is already spent here and the second call does nothing more. The result sent
  // afterwards must reach no listener.
  mgr.events.disconnect_preview_ready(rec.connection);
  mgr._on_preview_result({.key = QString("k")});
  QVERIFY(rec.list.isEmpty());
}

// ---- cloud manager ----

void TestExp2Preview::cloud_failures_data() {
  QTest::addColumn<TVXConn>("kind");
  QTest::addColumn<bool>("error");
  QTest::addColumn<bool>("warning");
  QTest::addColumn<QStringList>("msgs");
  QTest::addColumn<bool>("status_bar");
  QTest::addColumn<QString>("box");
  // The expected box text is the intro, the connection's display name, " database" and this
  // advice, compared in full.
  const QString advice =
      ".\n\nPlease install the driver by clicking 'Install Driver' at the top, or use a cloud option with the "
      "required driver already installed.";
  const QString intro = "The Cloud Worker you are using does not have the necessary driver installed for ";
  QTest::newRow("error") << TVXConn::NODE_FILE << true << false << QStringList{"bad file", "line 3"} << true << "";
  QTest::newRow("warning") << TVXConn::NODE_FILE << false << true << QStringList{"odd file"} << false << "";
  QTest::newRow("neither") << TVXConn::NODE_FILE << false << false << QStringList{"something"} << false << "";
  // An error without messages still reaches the status bar, but there is nothing to write into the
  // editor.
  QTest::newRow("no messages") << TVXConn::NODE_FILE << true << false << QStringList{} << true << "";
  // The driver box needs both an extension connection and a message that names a missing module.
  // The status bar depends on the error flag alone, so the warning row below opens the same box
  // without a status message.
  QTest::newRow("oracle, module not found")
      << TVXConn::ORACLE << true << false << QStringList{"ModuleNotFoundError: No module named 'oracledb'"} << true
      << intro + TVXConnNames::get_name(TVXConn::ORACLE) + " database" + advice;
  QTest::newRow("oracle, no such module")
      << TVXConn::ORACLE << false << true << QStringList{"sqlalchemy NoSuchModuleError: oracle"} << false
      << intro + TVXConnNames::get_name(TVXConn::ORACLE) + " database" + advice;
  // An extension connection with an ordinary database error gets no driver advice.
  QTest::newRow("oracle, other failure") << TVXConn::ORACLE << true << false << QStringList{"ORA-00942"} << true << "";
  // The message names a missing module, but this connection is not an extension, so no box opens.
  QTest::newRow("not an extension") << TVXConn::POSTGRESQL << true << false
                                    << QStringList{"ModuleNotFoundError: psycopg"} << true << "";
}

void TestExp2Preview::cloud_failures() {
  QFETCH(TVXConn, kind);
  QFETCH(bool, error);
  QFETCH(bool, warning);
  QFETCH(QStringList, msgs);
  QFETCH(bool, status_bar);
  QFETCH(QString, box);
  // The rows above rely on how these two kinds are classified. If that changed, the test would
  // stop here instead of failing later with a misleading box comparison.
  QVERIFY(is_extension(TVXConn::ORACLE) && is_relational(TVXConn::ORACLE));
  QVERIFY(!is_extension(TVXConn::POSTGRESQL));
  QWidget holder;
  holder.show();
  auto* pane = new Exp2PreviewWidget(&holder);
  auto node = std::make_shared<CloudNode>();
  HeldCloudMgr mgr(pane, std::make_shared<WebsClientManager>(node), cloud.get());
  Recorder rec(mgr);
  ConnConfPtr conf = kind == TVXConn::NODE_FILE ? ConnConfPtr(std::make_shared<NodeFileConnConf>("home/bad.py"))
                                                : ConnConfPtr(std::make_shared<RelationalConnConf>(kind));
  QVERIFY(mgr.start_preview(conf, QString("k1")));
  QCOMPARE(mgr.jobs.size(), size_t(1));
  PreviewThread* job = mgr.jobs[0].get();
  QCOMPARE(job->handling_parent.data(), pane);
  QCOMPARE(job->error_msg, QString("Could not preview data"));
  // The flags are set separately so that a row can have an error, a warning or neither.
  job->op_result = OPResult();
  job->op_result.status = "failed";
  job->op_result.error = error;
  job->op_result.warning = warning;
  job->op_result.msgs = msgs;
  pane->ui->text_edit->setPlainText("earlier");

  // The listener copies the boxes present at the time of the announcement. An empty copy proves
  // that the driver box opens after listeners have been told, an order that could not be seen once
  // finish() has returned.
  QStringList boxes_at_emit;
  mgr.events.connect_preview_ready(
      nullptr, [&](bool, const std::optional<QString>&, Opt, Opt, Opt) { boxes_at_emit = boxes.texts(); });
  mgr.finish(job);

  QCOMPARE(rec.list.size(), 1);
  QCOMPARE(rec.list[0].has_df, false);
  QCOMPARE(rec.list[0].key, std::optional<QString>("k1"));
  QCOMPARE(rec.list[0].sample_rows, Opt());
  QCOMPARE(rec.list[0].total_rows, Opt());
  QVERIFY(boxes_at_emit.isEmpty());
  // The bar shows the job's general error message with a fixed ending, not the worker's own
  // messages, which go to the pane and the log.
  QCOMPARE(bar->messages, status_bar ? QStringList{"Could not preview data, please try again later.."} : QStringList{});
  if (msgs.isEmpty()) {
    QVERIFY(!pane->ui->text_edit->isEnabled());
    QCOMPARE(pane->ui->text_edit->toPlainText(), QString("earlier"));
  } else {
    QVERIFY(pane->isVisible() && pane->isEnabled());
    QVERIFY(pane->ui->text_edit->isVisible() && pane->ui->text_edit->isEnabled());
    QCOMPARE(pane->ui->text_edit->toPlainText(), msgs.join("\n"));
  }
  if (error) QVERIFY(log_text().contains("Explore preview error: " + msgs.join("\n")));
  if (warning && !msgs.isEmpty()) QVERIFY(log_text().contains("Explore preview warning: " + msgs.join("\n")));
  QCOMPARE(boxes.texts(), box.isEmpty() ? QStringList{} : QStringList{box});
  if (!box.isEmpty()) {
    const QPixmap expected(TVXConnIcons::get_icon_path(kind));
    // Two empty images would compare equal, so the expected icon must be shown to have loaded
    // first.
    QVERIFY(!expected.isNull());
    QCOMPARE(boxes.boxes[0].pixmap.toImage(), expected.toImage());
  }
  // A failed job asks for no new worker figures, unlike a successful one.
  QVERIFY(cloud->refreshed.isEmpty());
}

void TestExp2Preview::cloud_data_rows_data() {
  QTest::addColumn<QString>("csv");
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("with_stats");
  QTest::addColumn<qint64>("total");
  QTest::addColumn<bool>("emitted");
  QTest::addColumn<bool>("has_df");
  QTest::addColumn<int>("rows");
  QTest::addColumn<bool>("shows_text");
  // Without a text, a csv of 3 characters or fewer counts as no data, so "a,b" hides the pane. One
  // more character, as in "a,b\n" below, makes it a table with no rows.
  QTest::newRow("csv of 3 characters") << "a,b"
                                       << "" << true << qint64(9) << false << false << -1 << false;
  QTest::newRow("csv of 4 characters") << "a,b\n"
                                       << "" << true << qint64(9) << true << true << 0 << false;
  // With a text present the length limit does not apply: "abc" is parsed into a frame without
  // rows, and that frame is shown in preference to the text.
  QTest::newRow("short csv with text") << "abc"
                                       << "some text" << true << qint64(9) << true << true << 0 << false;
  QTest::newRow("rows") << "a,b\n1,2\n3,4\n"
                        << "" << true << qint64(9) << true << true << 2 << false;
  QTest::newRow("text only") << ""
                             << "print(1)" << true << qint64(9) << true << false << -1 << true;
  QTest::newRow("no stats") << "a,b\n1,2\n"
                            << "" << false << qint64(0) << true << true << 1 << false;
  // A negative total means that the worker does not know it, so it is announced as unset and not
  // as -1.
  QTest::newRow("unknown total") << "a,b\n1,2\n"
                                 << "" << true << qint64(-1) << true << true << 1 << false;
  // The row has one field for three columns, so no frame can be read. The text is not used as a
  // fallback, and nothing is announced.
  QTest::newRow("unparsable") << "a,b,c\n1\n"
                              << "text" << true << qint64(9) << false << false << -1 << false;
  QTest::newRow("nothing") << ""
                           << "" << true << qint64(9) << false << false << -1 << false;
}

void TestExp2Preview::cloud_data_rows() {
  QFETCH(QString, csv);
  QFETCH(QString, text);
  QFETCH(bool, with_stats);
  QFETCH(qint64, total);
  QFETCH(bool, emitted);
  QFETCH(bool, has_df);
  QFETCH(int, rows);
  QFETCH(bool, shows_text);
  QWidget holder;
  holder.show();
  auto* pane = new Exp2PreviewWidget(&holder);
  auto node = std::make_shared<CloudNode>();
  HeldCloudMgr mgr(pane, std::make_shared<WebsClientManager>(node), cloud.get());
  Recorder rec(mgr);
  // Makes the pane visible first, so the hidden pane expected for unannounced rows is not merely
  // its initial state.
  mgr.display_as_loading();
  mgr.start_preview(std::make_shared<NodeFileConnConf>("home/job.py"), QString("job.py"));
  PreviewThread* job = mgr.jobs[0].get();
  job->op_result = OPResult::ok();
  // The figures 5, total and 77 come out as sample rows, total rows and size in bytes. They are
  // passed on and not counted from the csv: the case "rows" holds 2 rows and still announces 5.
  job->preview_response =
      response(csv, text, with_stats ? std::optional<SelectionStats>(SelectionStats{5, total, 77}) : std::nullopt);
  mgr.finish(job);

  QCOMPARE(rec.list.size(), emitted ? 1 : 0);
  QCOMPARE(pane->isVisible(), emitted);
  // The worker's figures are refreshed once after each successful job, even when its data could
  // not be shown.
  QCOMPARE(cloud->refreshed.size(), 1);
  QCOMPARE(cloud->refreshed[0], node);
  if (!emitted) return;
  const Ready r = rec.list[0];
  QCOMPARE(r.has_df, has_df);
  QCOMPARE(r.key, std::optional<QString>("job.py"));
  QCOMPARE(r.sample_rows, with_stats ? Opt(5) : Opt());
  QCOMPARE(r.total_rows, with_stats && total >= 0 ? Opt(total) : Opt());
  QCOMPARE(r.total_size_in_bytes, with_stats ? Opt(77) : Opt());
  QCOMPARE(pane->ui->table_view->isVisible(), has_df);
  if (has_df) QCOMPARE(pane->ui->table_view->model()->rowCount(), rows);
  QCOMPARE(pane->ui->text_edit->isVisible(), shows_text);
  if (shows_text) {
    QCOMPARE(pane->ui->text_edit->toPlainText(), text);
    QCOMPARE(highlighter_kind(*pane), QString("python"));
  }
}

void TestExp2Preview::cloud_without_node_or_pane() {
  // Held by a unique_ptr so that the pane can be destroyed while a request is pending.
  auto pane = std::make_unique<Exp2PreviewWidget>(nullptr);
  HeldCloudMgr mgr(pane.get(), std::make_shared<WebsClientManager>(nullptr), cloud.get());
  Recorder rec(mgr);
  mgr.start_preview(std::make_shared<NodeFileConnConf>("a.csv"), QString("a.csv"));
  mgr.start_preview(std::make_shared<NodeFileConnConf>("b.csv"), QString("b.csv"));
  // No worker: shown, but no refresh is asked for.
  PreviewThread* second = mgr.jobs[1].get();
  second->op_result = OPResult::ok();
  second->preview_response = response("a\n1\n", "");
  mgr.finish(second);
  QCOMPARE(rec.list.size(), 1);
  QVERIFY(cloud->refreshed.isEmpty());
  // No pane any more: nothing is shown or announced.
  mgr.start_preview(std::make_shared<NodeFileConnConf>("c.csv"), QString("c.csv"));
  PreviewThread* third = mgr.jobs[2].get();
  // The pane goes away between the start and the end of the request, as when its page is closed.
  // The handler has to notice this before it touches the pane, and it leaves a log line instead.
  pane.reset();
  third->op_result = OPResult::ok();
  third->preview_response = response("a\n1\n", "");
  mgr.finish(third);
  QCOMPARE(rec.list.size(), 1);
  QVERIFY(log_text().contains("Exp2CloudPreviewWidgetMgr preview_widget is None"));
}

// A slow preview of an earlier selection neither reaches the pane nor the page; the worker's figures still refresh.
void TestExp2Preview::only_latest_request_is_shown() {
  QWidget holder;
  holder.show();
  auto* pane = new Exp2PreviewWidget(&holder);
  auto node = std::make_shared<CloudNode>();
  HeldCloudMgr mgr(pane, std::make_shared<WebsClientManager>(node), cloud.get());
  Recorder rec(mgr);
  // Two requests are started and then finished in reverse order, so the older answer arrives last
  // and would overwrite the newer one if it were accepted.
  mgr.start_preview(std::make_shared<NodeFileConnConf>("big.csv"), QString("big.csv"));
  mgr.start_preview(std::make_shared<NodeFileConnConf>("small.csv"), QString("small.csv"));
  PreviewThread* first = mgr.jobs[0].get();
  PreviewThread* second = mgr.jobs[1].get();
  second->op_result = OPResult::ok();
  second->preview_response = response("s\n1\n", "", SelectionStats{1, 1, 4});
  mgr.finish(second);
  first->op_result = OPResult::ok();
  first->preview_response = response("b\n1\n2\n", "", SelectionStats{2, 1000, 9000});
  mgr.finish(first);

  // The single announcement carries the second request's key and its total of 1. The first answer
  // would have brought a total of 1000 and a column named "b".
  QCOMPARE(rec.list.size(), 1);
  QCOMPARE(rec.list[0].key, std::optional<QString>("small.csv"));
  QCOMPARE(rec.list[0].total_rows, Opt(1));
  QCOMPARE(pane->grid_model->headerData(0, Qt::Horizontal).toString(), QString("s"));
  // Both jobs succeeded, so both ask for a refresh, including the one whose preview was dropped.
  QCOMPARE(cloud->refreshed.size(), 2);

  // A stale failure is not announced either, and shows nothing.
  mgr.start_preview(std::make_shared<NodeFileConnConf>("x.csv"), QString("x.csv"));
  mgr.start_preview(std::make_shared<NodeFileConnConf>("y.csv"), QString("y.csv"));
  // jobs[2] is the request for "x.csv", already replaced by the one for "y.csv", which is left
  // unfinished.
  mgr.jobs[2]->op_result = OPResult::fail("x is broken");
  mgr.finish(mgr.jobs[2].get());
  QCOMPARE(rec.list.size(), 1);
  QVERIFY(bar->messages.isEmpty());
  QCOMPARE(pane->grid_model->headerData(0, Qt::Horizontal).toString(), QString("s"));
}

void TestExp2Preview::hide_drops_pending_preview() {
  QWidget holder;
  holder.show();
  auto* pane = new Exp2PreviewWidget(&holder);
  HeldCloudMgr mgr(pane, std::make_shared<WebsClientManager>(nullptr), cloud.get());
  Recorder rec(mgr);
  // Both ways of clearing the pane must cancel the pending request, even though no newer one has
  // replaced it. The manager is reused, so jobs.back() picks the job started in this round.
  for (const bool use_refresh : {false, true}) {
    mgr.start_preview(std::make_shared<NodeFileConnConf>("a.csv"), QString("a.csv"));
    use_refresh ? mgr.refresh() : mgr.hide();  // a folder selected meanwhile
    PreviewThread* job = mgr.jobs.back().get();
    job->op_result = OPResult::ok();
    job->preview_response = response("a\n1\n", "");
    mgr.finish(job);
    QVERIFY(rec.list.isEmpty());
    QVERIFY(!pane->isVisible());
  }
}

// ---- preview job ----

void TestExp2Preview::job_defaults_data() {
  QTest::addColumn<Opt>("size");
  QTest::addColumn<std::optional<QString>>("method");
  QTest::addColumn<qint64>("expected_size");
  QTest::addColumn<QString>("expected_method");
  // An unset sample size becomes 1000 and an unset method becomes "TOP".
  QTest::newRow("none and none") << Opt() << std::optional<QString>() << qint64(1000) << "TOP";
  QTest::newRow("200 and BOTTOM") << Opt(200) << std::optional<QString>("BOTTOM") << qint64(200) << "BOTTOM";
  // Zero is a value that was set, so the default does not replace it. The empty method in the last
  // row is kept for the same reason.
  QTest::newRow("0") << Opt(0) << std::optional<QString>() << qint64(0) << "TOP";
  QTest::newRow("empty method") << Opt() << std::optional<QString>("") << qint64(1000) << "";
}

void TestExp2Preview::job_defaults() {
  QFETCH(Opt, size);
  QFETCH(std::optional<QString>, method);
  QFETCH(qint64, expected_size);
  QFETCH(QString, expected_method);
  // The job needs a parent object, since job_failures shows that a null one raises Error.
  QObject owner;
  auto conf = std::make_shared<NodeFileConnConf>("data.csv");
  conf->sample_size = size;
  conf->sampling_method = method;
  AnsweredPreviewThread job(&owner, nullptr, conf, QString("data.csv"));
  job.answer = response("a\n1\n", "");
  // Written into the starter's object on this thread, at construction.
  QCOMPARE(conf->sample_size, Opt(expected_size));
  QCOMPARE(conf->sampling_method, std::optional<QString>(expected_method));
  job.start();
  // Waits at most 10 seconds and returns false if the job is still running, so a stuck job fails
  // the test here. What the thread wrote may be read after this.
  QVERIFY(job.wait(10000));
  QVERIFY(job.success());
  QCOMPARE(job.sent.size(), 1);
  QCOMPARE(job.sent[0]->sample_size, Opt(expected_size));
  QCOMPARE(job.sent[0]->sampling_method, std::optional<QString>(expected_method));
  QCOMPARE(job.key, std::optional<QString>("data.csv"));
  QCOMPARE(job.preview_response, job.answer);
}

// The job never reads the starter's object on its own thread: what it sends is the copy taken at construction.
void TestExp2Preview::job_sends_copy_taken_at_construction() {
  QObject owner;
  auto conf = std::make_shared<NodeFileConnConf>("first.csv");
  AnsweredPreviewThread job(&owner, nullptr, conf);
  job.answer = response("a\n1\n", "");
  // Both changes come after construction, so the request must still carry "first.csv" and the
  // default of 1000, which was filled in before the copy was taken.
  conf->file_path = "changed.csv";
  conf->sample_size = 5;
  job.start();
  QVERIFY(job.wait(10000));
  QCOMPARE(job.sent.size(), 1);
  // Compares addresses: the request holds a different object from the starter's, so later changes
  // cannot reach it.
  QVERIFY(job.sent[0] != conf);
  QCOMPARE(job.sent[0]->field("file_path").toString(), QString("first.csv"));
  QCOMPARE(job.sent[0]->sample_size, Opt(1000));
  // The job's public conn_conf still points to the starter's own object. The copy is used for the
  // request alone.
  QCOMPARE(job.conn_conf, ConnConfPtr(conf));
}

void TestExp2Preview::job_failures() {
  QObject owner;
  QVERIFY_THROWS_EXCEPTION(Error, PreviewThread(nullptr, nullptr, std::make_shared<NodeFileConnConf>("a.csv")));
  {
    AnsweredPreviewThread job(&owner, nullptr, std::make_shared<NodeFileConnConf>("a.csv"));
    // Without a client the job stops early with the client's own message, and no request is sent.
    job.client_result = OPResult::fail("no worker");
    job.start();
    QVERIFY(job.wait(10000));
    QVERIFY(!job.success());
    QCOMPARE(job.op_result.msg, QString("no worker"));
    QVERIFY(job.sent.isEmpty());
    QVERIFY(!job.preview_response);
  }
  {
    AnsweredPreviewThread job(&owner, nullptr, std::make_shared<NodeFileConnConf>("a.csv"), std::nullopt, true, {},
                              "Could not preview data");
    job.raise = true;
    job.start();
    QVERIFY(job.wait(10000));
    QVERIFY(!job.success());
    // The text of the exception, "worker gone", does not become the result's message. The message
    // given by the starter is used instead.
    QCOMPARE(job.op_result.msg, QString("Could not preview data"));
    QVERIFY(!job.preview_response);
    QVERIFY(job.popup_error);
  }
  {
    // A failure answered as a plain response: no preview, the worker's result.
    AnsweredPreviewThread job(&owner, nullptr, std::make_shared<NodeFileConnConf>("a.csv"));
    // A plain Response is not a PreviewResponse, so the job has no preview to keep and takes over
    // only the result, with its message "bad query".
    auto plain = std::make_shared<Response>();
    plain->op_result = OPResult::fail("bad query");
    job.answer = plain;
    job.start();
    QVERIFY(job.wait(10000));
    QVERIFY(!job.success());
    QCOMPARE(job.op_result.msg, QString("bad query"));
    QVERIFY(!job.preview_response);
  }
  {
    // An answer whose result was never set is a success with the starter's message.
    AnsweredPreviewThread job(&owner, nullptr, std::make_shared<NodeFileConnConf>("a.csv"), std::nullopt, false,
                              "done");
    auto r = response("a\n1\n", "");
    // Replaces the ok result with a default one, which stands for an answer whose status was left
    // unset.
    r->op_result = OPResult();
    job.answer = r;
    job.start();
    QVERIFY(job.wait(10000));
    QVERIFY(job.success());
    QCOMPARE(job.op_result.msg, QString("done"));
  }
}

// Creates the application object that widgets need and then runs the test class. The moc file has
// to be included below because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(TestExp2Preview)
#include "tst_exp2_preview.moc"
