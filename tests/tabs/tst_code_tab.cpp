/*
 * Drives one main window with one shared worksheet, opened in initTestCase from a five-row CSV. A
 * typical test opens a code tab through the signal hub, sets the editor, triggers a command, waits
 * until the tab's job has ended, and then compares the console, the recorded message boxes and the
 * worksheet's step list. Because the worksheet is shared, a test that records a step on it has to
 * undo that step. After each row, cleanup closes the code tabs and puts the preferences and GPT
 * hooks back. The jobs without a tab are built and run directly.
 */
#include <QElapsedTimer>
// The code tab over a real worksheet in a running main window: its modes, panes and commands, the test job on the
// real bridge and engine (and on a scripted Cloud Worker), applying, GPT answers through a scripted service call,
// and saving snippets.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTextCursor>
#include <QToolButton>
#include <QtTest>

#include "feature_services.h"
#include "foundation/app_conf.h"
#include "foundation/app_def.h"
#include "foundation/app_state.h"
#include "foundation/msg_box.h"
#include "foundation/signal_registry.h"
#include "models/tvxtm.h"
#include "shell/app_starter.h"
#include "shell/main_win.h"
#include "shell/tab_kind_registry.h"
#include "shell/tab_manager.h"
#include "support/box_recorder.h"
#include "support/fake_feature_services.h"
#include "support/full_disk.h"
#include "support/test_support.h"
#include "tab_kinds.h"
#include "tabs/code_tab.h"
#include "tabs/gpt_thread.h"
#include "tabs/test_code_thread.h"
#include "tavrixcore/api_base/eng_conf.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_manager/test_code_request.h"
#include "tavrixcore/api_manager/test_code_response.h"
#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/python/python_bridge.h"
#include "tavrixcore/steps/step.h"
#include "tavrixcore/ws/worksheet.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "widgets/tvx_code_text_edit.h"
#include "widgets/tvx_sql_text_edit.h"
#include "widgets/tvx_status_bar.h"
#include "worksheet/code_tab_request.h"
#include "worksheet/common/ws_tab_driver.h"
#include "worksheet/ws_tab.h"
#include "worksheet/ws_tab_core.h"

using namespace tavrixcore;

namespace {

// The order of the columns matters: order_id is the first numeric one, so the Python template
// doubles it, and the insertion tests address columns by position, from 0 for order_id to 4 for
// qty. The header and the first row are the sample sent with a GPT question.
const QByteArray ORDERS =
    "order_id,customer,region,amount,qty\n1,alice,north,120.5,3\n2,bob,south,80.0,1\n"
    "3,carol,north,45.25,2\n4,dave,east,300.0,5\n5,erin,south,60.75,4\n";

// The form in which code travels to the Cloud Worker and the result CSV comes back: UTF-8 bytes as
// Base64 text.
QString b64(const QString& text) { return QString::fromLatin1(text.toUtf8().toBase64()); }

// Runs a job to its end on its own thread, without the coordinator.
void run_job(TVXThread* job) {
  // wait() blocks the test's thread, so no events are processed meanwhile. Tests that use this
  // read the result from the job object and not from a signal.
  job->start();
  job->wait();
}

// Needed only so that a region exists. The scripted GPT call gets it and ignores it, so nothing
// connects to its address.
std::shared_ptr<K8sRegion> service_region() {
  return std::make_shared<K8sRegion>(std::make_shared<K8sConfig>("http://127.0.0.1:1", "dev@example.com"));
}

// A code tab whose snippet save dialog is answered by the test.
class ScriptedCodeTab : public CodeTab {
 public:
  using CodeTab::CodeTab;
  // Gets one entry per question, so its size tells how often the dialog would have opened.
  QStringList proposed;
  // An empty answer stands for a dialog that was cancelled.
  QString answer;

 protected:
  QString _ask_snippet_path(const QString& p) override {
    proposed << p;
    return answer;
  }
};

}  // namespace

// Qt Test runs the private slots in the order they are declared. A slot with a partner ending in
// _data runs once per row of that partner's table, with init before and cleanup after each row.
// The helpers above the slots are therefore not slots themselves, or they would run as tests.
class TestCodeTab : public QObject {
  Q_OBJECT

  std::unique_ptr<AppStarter> starter;
  // Declared after the starter, so it is destroyed first if cleanupTestCase did not get to close
  // it.
  std::unique_ptr<MainWin> win;
  tavrix_test::FakeWSServices services;
  tavrix_test::BoxRecorder boxes{QMessageBox::Ok};
  QString dir, orders_csv;
  WSTab* orders = nullptr;

  TabManager& tabs() { return *win->tab_registry; }

  // The request goes out on the signal hub and the new tab is read back as the current one, so the
  // opening must be handled before the call returns. If another kind of tab is current the cast
  // gives null.
  CodeTab* open_code(WSTab* ws, const QString& mode, const QString& code = {}) {
    on_create_script_tab(*session_state_glbl().signal_hub, ws, mode, code);
    return qobject_cast<CodeTab*>(tabs().get_current_tab());
  }

  // Python driver processes started by this test program that run something (not those waiting for a step).
  static int bridge_processes() {
    int count = 0;
    QStringList found;
    const QString me = QString::number(QCoreApplication::applicationPid());
    // Linux lists one folder per process here, named by its id. Entries that are no process, or
    // that ended since the listing, have no readable stat file and are skipped.
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
      QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
      if (!stat.open(QIODevice::ReadOnly)) continue;
      const QString text = QString::fromUtf8(stat.readAll());
      // The command name stands in brackets and may itself hold blanks or brackets, so the split
      // starts two characters after the last ')'. From "42 (python3) S 7 ..." this leaves "S 7
      // ...": field 0 is the state and field 1 the parent's id.
      const QStringList fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
      // Keeps direct children only. A process in state Z has ended and just waits to be collected;
      // counting it would make a stopped test look alive.
      if (fields.size() < 2 || fields.at(1) != me || fields.at(0) == "Z") continue;
      QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(pid));
      if (cmd.open(QIODevice::ReadOnly) && cmd.readAll().contains("tavrix_bridge")) found << pid;
    }
    const QList<qint64> waiting = PythonBridge::spare_pids();  // read after the scan: a new one is listed by now
    // Spare processes are alive even when no code runs, so only the others tell that a test is
    // under way.
    for (const QString& pid : found)
      if (!waiting.contains(pid.toLongLong())) ++count;
    return count;
  }

  // True at once when no job was started, so tests of refused commands can call it too. False
  // means that the job was still running after a minute.
  bool wait_job(CodeTab* tab) {
    return tavrix_test::wait_until([tab] { return !tab->job_running(); }, 60000);
  }

  QString console(CodeTab* tab) { return tab->console_text_edit->toPlainText(); }

  // The editor follows is_sql, so on a GPT tab the text goes to the language chosen at that
  // moment. The cast gives both branches of the conditional the same pointer type.
  void set_code(CodeTab* tab, const QString& code) {
    (tab->is_sql ? static_cast<QPlainTextEdit*>(tab->code_sql_text_edit) : tab->code_python_text_edit)
        ->setPlainText(code);
  }

  QStringList action_names(CodeTab* tab) {
    QStringList names;
    for (const auto& a : tab->tab_action_list) names << a->name;
    return names;
  }

  void close_code_tabs() {
    // Walks a copy of the list, because deleting a tab changes the original.
    for (Tab* t : QList<Tab*>(tabs().tab_list))
      if (auto* c = qobject_cast<CodeTab*>(t)) {
        // Lets a running job end first, so that the next test does not meet a busy worksheet.
        wait_job(c);
        tabs().delete_tab(c);
      }
  }

  // Returns a copy: a list taken before a command still shows the old steps afterwards.
  QList<Step> steps(WSTab* ws) { return ws->wsm()->ws()->step_list(); }

 private slots:
  void initTestCase() {
    // Keeps the starter's own lines out of the test output.
    AppStarter::print_line = [](const QString&) {};
    // Tab kinds and services are in place before the window starts, so the first tab that opens
    // finds them.
    register_tab_kinds(tab_kinds_glbl());
    install_feature_services();
    services.install();
    // The Cloud Worker manager counts as active, so the tests get past that check. The one test
    // that needs it offline changes this and sets it back.
    services.on.verify_wn_is_active = [] { return true; };
    QVERIFY(ws_fixture::start_window(starter, win));
    dir = tavrix_test::temp_dir(QStringLiteral("code_tab"));
    orders_csv = tavrix_test::write_file(dir, QStringLiteral("orders.csv"), ORDERS);
    orders = ws_fixture::open_file(*win, orders_csv);
    // When this fails Qt Test skips the test functions, which is why they use `orders` without
    // checking it for null.
    QVERIFY(orders);
  }

  void cleanupTestCase() {
    // Code tabs go before the window because they refer to its worksheet.
    close_code_tabs();
    ws_fixture::close_window(starter, win);
  }

  void init() {
    boxes.clear();
    // Answers are dropped as well as recorded boxes; one left unused by a row would otherwise
    // answer the first box of the next.
    boxes.answers.clear();
  }

  void cleanup() {
    // The hooks hold lambdas that capture the test's local variables, so they must not outlive the
    // row. Qt Test calls cleanup after a failed check too.
    GptThread::gpt_call_for_tests = {};
    GptThread::region_for_tests = {};
    close_code_tabs();
    // The preferences are stored as text. These three values are the state that rows rely on when
    // they do not set the preference themselves.
    app_prefs_glbl()._save_value(QStringLiteral("gpt"), QStringLiteral("advanced_on"), QStringLiteral("false"));
    app_prefs_glbl()._save_value(QStringLiteral("gpt"), QStringLiteral("max_words"), QStringLiteral("250"));
    app_prefs_glbl()._save_value(QStringLiteral("preview"), QStringLiteral("view_preview_features"),
                                 QStringLiteral("false"));
  }

  // ---- construction and modes

  void sql_table_names_data() {
    QTest::addColumn<QString>("worksheet");
    QTest::addColumn<QString>("table");
    // The rows show the rules one at a time: lower case, blanks, dots and dashes as underscores,
    // an underscore before a leading digit, and runs of underscores made one. In "Café Orders" the
    // accented letter and the blank together leave a single underscore, which gives "caf_orders".
    QTest::newRow("spaces and dot") << "Sales Data.csv"
                                    << "sales_data_csv";
    QTest::newRow("leading digit") << "2023 sales"
                                   << "_2023_sales";
    QTest::newRow("dash") << "data-2024"
                          << "data_2024";
    QTest::newRow("underscore run") << "a__b"
                                    << "a_b";
    QTest::newRow("non-ascii letters") << "Café Orders"
                                       << "caf_orders";
  }
  void sql_table_names() {
    QFETCH(QString, worksheet);
    QFETCH(QString, table);
    QCOMPARE(CodeTab::sql_table_name_for(worksheet), table);
  }

  void modes_open_with_their_code_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("python_text");
    QTest::addColumn<QString>("sql_text");
    QTest::addColumn<QStringList>("actions");
    // The template for the orders data: its function is some_operation and its column is order_id,
    // the first numeric one.
    const QString py =
        "def some_operation(df):\n    print('hello')\n    \n    # Multiply order_id column by 2 and add "
        "as a new column \n    df['order_id x 2'] = df['order_id'] * 2\n\n    return df\n";
    const QStringList base{"code_menu", "test", "apply", "cancel"};
    // In Python and SQL mode both editors start with the same text, so the row gives it twice.
    // Only GPT mode fills them differently.
    QTest::newRow("python") << "python"
                            << ""
                            << "orders code" << py << py << base;
    QTest::newRow("sql") << "sql"
                         << ""
                         << "orders sql"
                         << "SELECT * \nFROM \"orders\""
                         << "SELECT * \nFROM \"orders\"" << base;
    // Code passed in with the request replaces the template, while the tab's name stays the same.
    QTest::newRow("snippet code") << "python"
                                  << "def f(df):\n    return df"
                                  << "orders code"
                                  << "def f(df):\n    return df"
                                  << "def f(df):\n    return df" << base;
    // Each placeholder is written as a comment of its own language, with # for Python and -- for
    // SQL.
    QTest::newRow("gpt") << "gpt"
                         << ""
                         << "orders gpt"
                         << "# Type your GPT question and click Test GPT button\n# You will see the generated Python "
                            "code here.."
                         << "-- Type your GPT question and click 'Test GPT' button\n-- You will see the generated SQL "
                            "code here.."
                         << base;
  }
  void modes_open_with_their_code() {
    QFETCH(QString, mode);
    QFETCH(QString, initial);
    QFETCH(QString, name);
    QFETCH(QString, python_text);
    QFETCH(QString, sql_text);
    QFETCH(QStringList, actions);
    CodeTab* tab = open_code(orders, mode, initial);
    QVERIFY(tab);
    QCOMPARE(tab->tab_name(), name);
    QCOMPARE(tab->code_python_text_edit->toPlainText(), python_text);
    QCOMPARE(tab->code_sql_text_edit->toPlainText(), sql_text);
    QCOMPARE(action_names(tab), actions);
    QVERIFY(console(tab).startsWith("Test results will appear here..\nTips: \n"));
    QCOMPARE(tab->sample_size_edit->text(), QString("10000"));
    QCOMPARE(tab->sampling_combo->count(), 4);
    QCOMPARE(tab->engine_combo->currentText(), CodeTab::RUN_LOCAL);
    // The result table is filled from the worksheet before a test has run, so all five rows are
    // there.
    QCOMPARE(tab->grid_model->df->row_count(), 5);
    QVERIFY(!tab->has_changes());
    QVERIFY(orders->ready());
    if (mode == "gpt") {
      // In GPT mode the editor is compared with the generated code. An answer of "SELECT 1" beside
      // an editor that still holds the placeholder therefore counts as a change.
      tab->gpt_generated_sql_code = "SELECT 1";
      QVERIFY(tab->has_changes());
    } else {
      // A freshly opened tab is unchanged although its editor holds text; one added line break is
      // enough to change that.
      set_code(tab, tab->current_code() + "\n");
      QVERIFY(tab->has_changes());
    }
  }

  void sql_tips_by_engine_data() {
    QTest::addColumn<int>("engine");  // -1: no engine configuration
    QTest::addColumn<QString>("paragraph");
    // %1 is the name of the worksheet's engine and %2 the one it would be converted to.
    const QString t =
        "- Since %1 cannot run SQL,  your Cloud Worker engine will be converted to %2.\n   You can load "
        "your data with a SQL compatible engine at first place to save on the conversion time.";
    QTest::newRow("pandas") << int(TVXEng::PANDAS) << t.arg("Pandas", "DASK");
    QTest::newRow("auto") << int(TVXEng::AUTO) << t.arg("Auto (Pandas)", "DASK");
    QTest::newRow("rapids") << int(TVXEng::RAPIDS) << t.arg("RAPIDS", "RAPIDS+DASK");
    // These engines run SQL themselves, so no paragraph is expected. The row without a
    // configuration expects none either.
    QTest::newRow("dask") << int(TVXEng::DASK) << QString();
    QTest::newRow("spark") << int(TVXEng::SPARK) << QString();
    QTest::newRow("none") << -1 << QString();
  }
  void sql_tips_by_engine() {
    QFETCH(int, engine);
    QFETCH(QString, paragraph);
    EngConfPtr conf;
    // For -1 `conf` stays null, the case of a worksheet without an engine configuration.
    if (engine >= 0) {
      auto c = std::make_shared<EngConf>();
      c->eng_type = TVXEng(engine);
      conf = c;
    }
    // Built directly and not through the tab manager, so each row can choose an engine. The
    // manager does not know this tab or the code tabs below, so the test deletes them itself, each
    // code tab before the sheet it refers to.
    auto sheet =
        Tab::create<WSTab>(9001, "Sales Data.csv", std::make_shared<LocalFileConnConf>(orders_csv), nullptr, conf);
    for (const QString mode : {"sql", "python"}) {
      auto tab = Tab::create<CodeTab>(9002, "code", sheet.get(), mode);
      QVERIFY(tab->open());
      const QString tips = console(tab.get());
      const bool expect = mode == QLatin1String("sql") && !paragraph.isEmpty();
      // Every text ends with an empty paragraph, so for those rows the search for "Since" decides.
      // Where a paragraph is given, the Python tab must not end with it.
      QCOMPARE(tips.endsWith(paragraph) && tips.contains("Since"), expect);
      if (mode == QLatin1String("sql")) QCOMPARE(tab->current_code(), QString("SELECT * \nFROM \"sales_data_csv\""));
      tab->delete_();
    }
    sheet->delete_();
  }

  void column_with_space_tip() {
    // SQL needs quotes round such a name and Python code does not, so only the SQL tab gives the
    // tip. The Python template passes over "my col", which holds text, and takes n.
    WSTab* ws = ws_fixture::open_file(*win, tavrix_test::write_file(dir, "spaced.csv", "my col,n\na,1\n"));
    QVERIFY(ws);
    CodeTab* sql = open_code(ws, "sql");
    QVERIFY(console(sql).contains("\n- Worksheet has column(s) with space in it e.g. \"my column\""));
    CodeTab* py = open_code(ws, "python");
    QVERIFY(!console(py).contains("with space"));
    QVERIFY(py->current_code().contains("df['n x 2'] = df['n'] * 2"));
  }

  // ---- panes, actions and the advanced face

  void visibility_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("advanced_setting");
    QTest::addColumn<bool>("preview");
    QTest::addColumn<QString>("visible");  // p: python editor, s: sql editor, t: test row, c: console, g: gpt engine
    QTest::addColumn<QString>("menu");
    QTest::addColumn<bool>("snippet_action");
    QTest::newRow("python") << "python" << false << false << "ptc"
                            << "Python Code" << false;
    // The rows show that saving a snippet is offered only when the mode is Python and preview
    // features are on.
    QTest::newRow("python, preview") << "python" << false << true << "ptc"
                                     << "Python Code" << true;
    QTest::newRow("python, advanced setting") << "python" << true << false << "ptc"
                                              << "Python Code" << false;
    QTest::newRow("sql, preview") << "sql" << false << true << "stc"
                                  << "SQL" << false;
    // The advanced setting matters in GPT mode alone: without it just the question box shows, with
    // it the editor, test row, console and engine choice appear too.
    QTest::newRow("gpt simple") << "gpt" << false << true << ""
                                << "GPT" << false;
    QTest::newRow("gpt advanced") << "gpt" << true << false << "ptcg"
                                  << "GPT" << false;
  }
  void visibility() {
    QFETCH(QString, mode);
    QFETCH(bool, advanced_setting);
    QFETCH(bool, preview);
    QFETCH(QString, visible);
    QFETCH(QString, menu);
    QFETCH(bool, snippet_action);
    // Saved before the tab opens, because these tests check what the tab reads while it is being
    // built.
    app_prefs_glbl()._save_value("gpt", "advanced_on", advanced_setting ? "true" : "false");
    app_prefs_glbl()._save_value("preview", "view_preview_features", preview ? "true" : "false");
    CodeTab* tab = open_code(orders, mode);
    QVERIFY(tab);
    QString shown;
    // The letters are added in a fixed order, so the expected strings must keep the order p, s, t,
    // c, g. isVisibleTo asks whether a widget would show inside the tab, whatever the state of the
    // window.
    if (tab->code_python_text_edit->isVisibleTo(tab->tab_widget)) shown += 'p';
    if (tab->code_sql_text_edit->isVisibleTo(tab->tab_widget)) shown += 's';
    if (tab->test_code_group_widget->isVisibleTo(tab->tab_widget)) shown += 't';
    if (tab->console_text_edit->isVisibleTo(tab->tab_widget)) shown += 'c';
    if (tab->gpt_engine_combo->isVisibleTo(tab->tab_widget)) shown += 'g';
    QCOMPARE(shown, visible);
    QCOMPARE(tab->gpt_text_edit->isVisibleTo(tab->tab_widget), mode == "gpt");
    QCOMPARE(tab->tab_action_list.first()->text, menu);
    QCOMPARE(action_names(tab).contains("save_as_snippet"), snippet_action);
    // A press never changes Python and SQL tabs; the remembered setting is not rewritten by opening.
    QCOMPARE(app_prefs_glbl().gpt__advanced_on(), advanced_setting);
    QCOMPARE(tab->advanced_options_on(), mode != "gpt" || advanced_setting);
  }

  void advanced_button_toggles_and_remembers() {
    CodeTab* tab = open_code(orders, "gpt");
    QVERIFY(!tab->advanced_options_on());
    // Chosen while the simple face is on, to show that the button puts the engine back to local: a
    // choice the user cannot see must not stay in force.
    tab->engine_combo->setCurrentText(CodeTab::RUN_ON_NODE);
    tab->_on_advanced_button();
    QVERIFY(tab->advanced_options_on());
    QVERIFY(app_prefs_glbl().gpt__advanced_on());
    QCOMPARE(tab->engine_combo->currentText(), CodeTab::RUN_LOCAL);
    // One choice switches the language flags, the comment mark, the icon and the visible editor
    // together. A language added later has to cover all of them.
    tab->gpt_engine_combo->setCurrentText(CodeTab::GPT_SQL);
    QVERIFY(tab->is_sql && !tab->is_python);
    QCOMPARE(tab->comment_text, QString("--"));
    QCOMPARE(tab->code_err_icon_resource, QString(":/rc/img/toolbar/sql.png"));
    QVERIFY(tab->code_sql_text_edit->isVisibleTo(tab->tab_widget));
    QVERIFY(tab->icon().has_value());
    // The second press hides the options and saves that as well, so the preference follows the
    // button both ways.
    tab->_on_advanced_button();
    QVERIFY(!tab->advanced_options_on());
    QVERIFY(!app_prefs_glbl().gpt__advanced_on());
  }

  // ---- result table and column insertion

  void column_insertion_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("sel_start");
    QTest::addColumn<int>("sel_end");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("expected");
    // Equal start and end mean no selection. The name then goes to a comment line at the end of
    // the code: "x = 1\n" gets another line break and "# 'customer'".
    QTest::newRow("python appends a comment line") << "python"
                                                   << "x = 1\n"
                                                   << 2 << 2 << 1 << "x = 1\n\n# 'customer'";
    // The last line already is a comment, so the name joins it after a comma and no new line is
    // made.
    QTest::newRow("python joins the comment line") << "python"
                                                   << "x = 1\n# 'a'" << 0 << 0 << 1 << "x = 1\n# 'a', 'customer'";
    // A last line that merely ends with # also counts as the comment line.
    QTest::newRow("one line ending with #") << "python"
                                            << "x #" << 0 << 0 << 2 << "x #, 'region'";
    // SQL uses its own comment mark and writes the name without quotes.
    QTest::newRow("sql bare names") << "sql"
                                    << "SELECT * \nFROM \"orders\"" << 0 << 0 << 2
                                    << "SELECT * \nFROM \"orders\"\n-- region";
    QTest::newRow("sql second name") << "sql"
                                     << "SELECT 1\n-- region" << 0 << 0 << 3 << "SELECT 1\n-- region, amount";
    // The name replaces the selection. In Python a quote is added on a side only if a character
    // stands there that is not a quote already. Here both neighbours are quotes, so none is added.
    QTest::newRow("selection between quotes") << "python"
                                              << "df['x']" << 4 << 5 << 3 << "df['amount']";
    // With the quotes selected too, the neighbours are [ and ], so both quotes are written again.
    QTest::newRow("selection with the quotes") << "python"
                                               << "df['x']" << 3 << 6 << 3 << "df['amount']";
    // Nothing stands before the selection, so only the side with a neighbour gets a quote. The
    // next row is the mirror image, and a selection of the whole text gets none.
    QTest::newRow("selection at the start") << "python"
                                            << "x + 1" << 0 << 1 << 4 << "qty' + 1";
    QTest::newRow("selection at the end") << "python"
                                          << "1 + x" << 4 << 5 << 4 << "1 + 'qty";
    QTest::newRow("selection is the text") << "python"
                                           << "x" << 0 << 1 << 4 << "qty";
    QTest::newRow("between double quotes") << "python"
                                           << "df[\"x\"]" << 4 << 5 << 4 << "df[\"qty\"]";
    QTest::newRow("sql selection") << "sql"
                                   << "SELECT x FROM t" << 7 << 8 << 1 << "SELECT customer FROM t";
  }
  void column_insertion() {
    QFETCH(QString, mode);
    QFETCH(QString, code);
    QFETCH(int, sel_start);
    QFETCH(int, sel_end);
    QFETCH(int, column);
    QFETCH(QString, expected);
    CodeTab* tab = open_code(orders, mode);
    set_code(tab, code);
    QPlainTextEdit* editor =
        tab->is_sql ? static_cast<QPlainTextEdit*>(tab->code_sql_text_edit) : tab->code_python_text_edit;
    QTextCursor c = editor->textCursor();
    c.setPosition(sel_start);
    // Keeping the anchor while moving turns the range into a selection; with equal positions it
    // stays a plain cursor.
    c.setPosition(sel_end, QTextCursor::KeepAnchor);
    editor->setTextCursor(c);
    // Emits the header's signal directly, so the connection to the tab is tested without a mouse.
    emit tab->code_result_table_view->horizontalHeader()->sectionDoubleClicked(column);
    QCOMPARE(tab->current_code(), expected);
    // A position outside the table changes nothing.
    tab->_on_table_double_clicked(99);
    QCOMPARE(tab->current_code(), expected);
  }

  void first_numeric_column_data() {
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QString>("column");
    QTest::newRow("int after text") << QByteArray("t,n\na,1\n") << "n";
    // Text columns are passed over however many come first, and a float column serves as well as
    // an integer one.
    QTest::newRow("only a later float") << QByteArray("t,u,f\na,b,1.5\n") << "f";
    // Without a numeric column a placeholder name is given; true and false do not count as
    // numbers.
    QTest::newRow("no numbers") << QByteArray("t,b\na,true\n") << "some_column";
    // Twenty digits are more than a double can hold, so the column is read as an exact decimal. It
    // still counts as numeric and comes before n.
    QTest::newRow("an exact decimal first") << QByteArray("t,d,n\na,123456789012345678.25,1\n") << "d";
  }
  void first_numeric_column() {
    QFETCH(QByteArray, csv);
    QFETCH(QString, column);
    // The file name is made from the row's tag, for example num_int_after_text.csv, so each row
    // loads a file of its own.
    WSTab* ws = ws_fixture::open_file(
        *win, tavrix_test::write_file(dir, QString("num_%1.csv").arg(QTest::currentDataTag()).replace(' ', '_'), csv));
    QVERIFY(ws);
    CodeTab* tab = open_code(ws, "python");
    QCOMPARE(tab->get_first_numeric_column(), column);
    QVERIFY(tab->current_code().contains("df['" + column + "']"));
    // Python code gets exact decimals as decimal.Decimal: the tips say so, with the conversion to floats.
    const bool decimal = column == QLatin1String("d");
    QCOMPARE(console(tab).contains("Exact decimal columns (d) come as decimal.Decimal values"), decimal);
    QCOMPARE(console(tab).contains("df['d'].astype(float) * 1.1"), decimal);
  }

  // ---- the test command

  void sample_sizes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("value");
    // Blanks around the number and a sign are accepted; other text beside it is not. Parsing does
    // not check the range: -5 and 0 are valid here, and a size of 0 is refused only when the test
    // runs.
    QTest::newRow("plain") << "10000" << true << qint64(10000);
    QTest::newRow("blanks around") << " 500 " << true << qint64(500);
    QTest::newRow("minus") << "-5" << true << qint64(-5);
    QTest::newRow("zero") << "0" << true << qint64(0);
    QTest::newRow("plus") << "+7" << true << qint64(7);
    QTest::newRow("word after") << "10 rows" << false << qint64(0);
    QTest::newRow("exponent") << "1e3" << false << qint64(0);
    QTest::newRow("empty") << "" << false << qint64(0);
  }
  void sample_sizes() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(qint64, value);
    const auto got = CodeTab::parse_sample_size(text);
    QCOMPARE(got.has_value(), valid);
    // An empty optional must not be dereferenced, so the value is compared only where one is
    // expected.
    if (valid) QCOMPARE(*got, value);
  }

  void console_time_data() {
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("text");
    // Milliseconds are written as six digits, so 123 becomes .123000. A whole second gets no
    // fraction at all.
    QTest::newRow("with fraction") << QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 123))
                                   << "2024-03-05 14:07:09.123000";
    QTest::newRow("whole second") << QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)) << "2024-03-05 14:07:09";
  }
  void console_time() {
    QFETCH(QDateTime, time);
    QFETCH(QString, text);
    QCOMPARE(CodeTab::console_time(time), text);
  }

  void console_rules() {
    CodeTab* tab = open_code(orders, "python");
    tab->console_text_edit->setPlainText("T");
    // An empty message changes nothing, whatever the flags.
    tab->add_to_console_text("");
    QCOMPARE(console(tab), QString("T"));
    tab->add_to_console_text("", true, true);
    QCOMPARE(console(tab), QString("T"));
    // The newest message goes on top, with a separator between it and the older text. Other tests
    // rely on this when they check how the console starts.
    tab->add_to_console_text("new");
    QCOMPARE(console(tab), QString("new\n\n--- Previous message ---\nT"));
    tab->console_text_edit->clear();
    // With false there is no separator, and the line break comes before the message.
    tab->add_to_console_text("m", false);
    QCOMPARE(console(tab), QString("\nm"));
    tab->console_text_edit->clear();
    // The separator is written even when the console was empty.
    tab->add_to_console_text("first");
    QCOMPARE(console(tab), QString("first\n\n--- Previous message ---\n"));
  }

  void test_checks_in_order_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("sampling");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("expected");
    // The size is wrong here as well, yet only the message about the function is expected: that
    // check comes first and stops the rest.
    QTest::newRow("no function") << "x = 1"
                                 << "Top"
                                 << "abc" << CodeTab::NO_METHOD_MSG;
    // A function whose name starts with an underscore does not count as the one to run.
    QTest::newRow("underscore function only") << "def _f(df):\n    return df"
                                              << "Top"
                                              << "10" << CodeTab::NO_METHOD_MSG;
    QTest::newRow("bad size") << "def f(df):\n    return df"
                              << "Top"
                              << "10 rows"
                              << "Please enter an integer for sample row count";
    // With "All" the size is not read, so "abc" does no harm and the test runs.
    QTest::newRow("all ignores the size") << "def f(df):\n    return df"
                                          << "All"
                                          << "abc" << QString();
  }
  void test_checks_in_order() {
    QFETCH(QString, code);
    QFETCH(QString, sampling);
    QFETCH(QString, size);
    QFETCH(QString, expected);
    CodeTab* tab = open_code(orders, "python");
    set_code(tab, code);
    tab->sampling_combo->setCurrentText(sampling);
    tab->sample_size_edit->setText(size);
    // A real click on the button, so its connection to the command is covered too.
    QTest::mouseClick(tab->test_code_button, Qt::LeftButton);
    QVERIFY(wait_job(tab));
    if (expected.isEmpty()) {
      QVERIFY(boxes.texts().isEmpty());
      QVERIFY(console(tab).startsWith("Completed running code, displaying new data in table.."));
    } else {
      // A refused test shows one box and must not write a start note to the console.
      QCOMPARE(boxes.texts(), QStringList{expected});
      QVERIFY(!console(tab).contains("Started testing"));
    }
    QVERIFY(orders->ready());
  }

  void local_tests_on_the_bridge_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("console_start");
    QTest::addColumn<QString>("box_title");
    QTest::addColumn<QString>("box_text");     // part of the box text
    QTest::addColumn<QString>("box_details");  // part of the details
    QTest::addColumn<QStringList>("columns");
    const QStringList all{"order_id", "customer", "region", "amount", "qty", "order_id x 2"};
    // Empty code leaves the template in the editor, so the result has the extra column "order_id x
    // 2".
    QTest::newRow("template prints hello")
        << "python"
        << ""
        << "10000"
        << "Completed running code, displaying new data in table..\nConsole Output:\nhello"
        << ""
        << ""
        << "" << all;
    // Nothing was printed, so the separator follows without a "Console Output" part.
    QTest::newRow("quiet code") << "python"
                                << "def f(df):\n    return df"
                                << "2"
                                << "Completed running code, displaying new data in table..\n\n---"
                                << ""
                                << ""
                                << "" << all.mid(0, 5);
    // The line number counts in the user's code and not in the code wrapped round it for the run.
    QTest::newRow("raising on line 3") << "python"
                                       << "def f(df):\n    print('x')\n    return 1 / 0\n"
                                       << "10"
                                       << "ZeroDivisionError: division by zero"
                                       << "Code error"
                                       << "ZeroDivisionError: division by zero (line 3)"
                                       << "line 3, in f" << QStringList();
    QTest::newRow("missing column names its type")
        << "python"
        << "def f(df):\n    x = 1\n    return df['no_such_column']\n"
        << "10"
        << "KeyError: 'no_such_column'"
        << "Code error"
        << "KeyError: 'no_such_column' (line 3)"
        << "Traceback (most recent call last):\n  File \"<string>\", line 3" << QStringList();
    // The wording after the error's name is Python's own, so it can differ between interpreters.
    QTest::newRow("syntax error shows the user's lines only")
        << "python"
        << "def f(df):\n    while True:\n    pass\n"
        << "10"
        << "IndentationError: expected an indented block"
        << "Code error"
        << "IndentationError: expected an indented block after 'while' statement on line 2"
        << "File \"<string>\", line 3" << QStringList();
    // The size parses, so the refusal comes from the job and reaches the user as a code error with
    // the reason in the details.
    QTest::newRow("sample size 0") << "python"
                                   << "def f(df):\n    return df"
                                   << "0"
                                   << "Could not test code"
                                   << "Code error"
                                   << "Could not test code"
                                   << "Sample size must be at least 1" << QStringList();
    QTest::newRow("group by") << "sql"
                              << "SELECT region, SUM(qty) AS n FROM \"orders\" GROUP BY region ORDER BY region"
                              << "10000"
                              << "Completed running SQL, displaying new data in table.."
                              << ""
                              << ""
                              << "" << QStringList{"region", "n"};
    // The engine's words are not fixed here. The row leaves them empty and a later check asks only
    // that the worksheet's table name appears.
    QTest::newRow("sql error names the worksheet table") << "sql"
                                                         << "SELECT nope FROM \"orders\""
                                                         << "10"
                                                         << ""
                                                         << "SQL error"
                                                         << ""
                                                         << "" << QStringList();
    // A query may use the worksheet's table; one that opens a file must end in an error.
    QTest::newRow("files are refused") << "sql"
                                       << "SELECT * FROM read_text('/etc/hostname')"
                                       << "10"
                                       << ""
                                       << "SQL error"
                                       << "file system operations are disabled"
                                       << "" << QStringList();
    // The code runs without an exception, yet its result cannot be shown as a table, so it is
    // reported like an error and the value is named.
    QTest::newRow("not a table") << "python"
                                 << "def f(df):\n    return 5"
                                 << "10"
                                 << "The function returned a value, not a data frame: 5"
                                 << "Code error"
                                 << "The function returned a value, not a data frame: 5"
                                 << "" << QStringList();
  }
  void local_tests_on_the_bridge() {
    QFETCH(QString, mode);
    QFETCH(QString, code);
    QFETCH(QString, size);
    QFETCH(QString, console_start);
    QFETCH(QString, box_title);
    QFETCH(QString, box_text);
    QFETCH(QString, box_details);
    QFETCH(QStringList, columns);
    CodeTab* tab = open_code(orders, mode);
    if (!code.isEmpty()) set_code(tab, code);
    tab->sample_size_edit->setText(size);
    const QList<Step> before = steps(orders);
    tab->_on_test_toolbar();
    // Checked before any event is processed: the command itself must mark the worksheet busy and
    // switch the buttons, or a second command could slip in.
    QVERIFY(!orders->ready());
    QVERIFY(!tab->test_code_button->isEnabled());
    QVERIFY(tab->cancel_button->isEnabled());
    QVERIFY(wait_job(tab));
    QVERIFY(orders->ready());
    QVERIFY(tab->test_code_button->isEnabled());
    const QString text = console(tab);
    QVERIFY2(text.startsWith(console_start), qPrintable(text));
    // The newest message is on top, so the part after the first separator is the one before it,
    // the start note.
    const QString started = text.section("--- Previous message ---\n", 1, 1);
    QVERIFY2(
        started.startsWith(QStringLiteral("Started testing ") + (tab->is_sql ? "SQL" : "code") + " in the app at "),
        qPrintable(started));
    // Empty title and text together mean that no box may appear. A row with only a title still
    // expects a box, and its empty text matches any wording.
    if (box_title.isEmpty() && box_text.isEmpty()) {
      QCOMPARE(boxes.texts(), QStringList{});
    } else {
      QCOMPARE(boxes.texts().size(), 1);
      if (!box_title.isEmpty())
        QVERIFY2(boxes.titles().first().startsWith(box_title), qPrintable(boxes.titles().first()));
      QVERIFY2(boxes.texts().first().contains(box_text), qPrintable(boxes.texts().first()));
      QVERIFY2(boxes.details().first().contains(box_details), qPrintable(boxes.details().first()));
      // Names that belong to the wrapper round the user's code, and its own files, must not reach
      // the user.
      QVERIFY(!boxes.texts().first().contains("__") && !boxes.details().first().contains("tvx_"));
      QVERIFY2(!boxes.details().first().contains("tavrix_bridge"), qPrintable(boxes.details().first()));
    }
    if (!columns.isEmpty()) QCOMPARE(tab->grid_model->df->columns(), columns);
    const QByteArray row = QTest::currentDataTag();
    if (row.contains("names the worksheet table"))
      QVERIFY2(boxes.texts().first().contains("orders") || boxes.details().first().contains("orders"),
               qPrintable(boxes.texts().first()));
    // A test never records a step, whether it worked or failed.
    QCOMPARE(steps(orders).size(), before.size());
  }

  // One failure, one box, the same words in Test and Apply; the line named in the message is marked in the editor.
  void errors_read_alike_in_test_and_apply_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("box_text");
    QTest::addColumn<int>("marked_line");  // 0: nothing marked
    // Python puts the line into the message of a syntax error itself. For errors raised while the
    // code runs, as in the next rows, the line is added at the end.
    QTest::newRow("syntax error") << "def f(df):\n    x = 1\n    if x\n        return df\n"
                                  << "SyntaxError: expected ':' (<string>, line 3)" << 3;
    QTest::newRow("missing column") << "def f(df):\n    x = 1\n    return df['no_such_column']\n"
                                    << "KeyError: 'no_such_column' (line 3)" << 3;
    QTest::newRow("raising on line 2") << "def f(df):\n    return 1 / 0\n"
                                       << "ZeroDivisionError: division by zero (line 2)" << 2;
    // The code ran to its end, so there is no line to blame and nothing is marked.
    QTest::newRow("not a frame") << "def f(df):\n    return 40432\n"
                                 << "The function returned a value, not a data frame: 40432" << 0;
    // Python gives None for a function without a return, and the message tells the user what to
    // add.
    QTest::newRow("none") << "def f(df):\n    df['a'] = 1\n"
                          << "The function returned None; return a data frame" << 0;
  }
  void errors_read_alike_in_test_and_apply() {
    QFETCH(QString, code);
    QFETCH(QString, box_text);
    QFETCH(int, marked_line);
    CodeTab* tab = open_code(orders, "python");
    set_code(tab, code);
    tab->sample_size_edit->setText("10");
    const QList<Step> before = steps(orders);
    tab->_on_test_toolbar();
    QVERIFY(wait_job(tab));
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY2(boxes.texts().first().startsWith(box_text), qPrintable(boxes.texts().first()));
    QVERIFY2(console(tab).startsWith(box_text), qPrintable(console(tab)));
    QTextCursor cursor = tab->code_python_text_edit->textCursor();
    if (marked_line > 0) {
      QCOMPARE(cursor.selectedText(), code.split('\n').at(marked_line - 1));
      QCOMPARE(tab->code_python_text_edit->document()->findBlock(cursor.selectionStart()).blockNumber(),
               marked_line - 1);
    } else {
      QVERIFY(!cursor.hasSelection());
    }
    // Only the first line is kept for the comparison, because Apply adds more below it.
    const QString test_text = boxes.texts().first().section('\n', 0, 0);
    boxes.clear();
    tab->_on_apply_toolbar();
    // The worksheet may be settled before the box is up, so the test waits for the first box and
    // then a little longer. A second box for the same failure would be caught by the count.
    QVERIFY(ws_fixture::settle(*win, orders));
    QVERIFY(tavrix_test::wait_until([&] { return !boxes.texts().isEmpty(); }));
    QTest::qWait(200);
    QVERIFY2(boxes.texts().size() == 1, qPrintable(boxes.texts().join("\n|\n")));
    // The cause leads as in Test; the step's name follows it.
    QVERIFY2(boxes.texts().first().startsWith(test_text), qPrintable(boxes.texts().first()));
    QCOMPARE(steps(orders).size(), before.size());
  }

  void endless_loop_ends_at_the_bridge_time_out() {
    auto& timeout = core_conf_glbl().python__step_timeout_sec;
    const int before = timeout.get();
    timeout.set(2);
    // The time-out is shared by the whole process. The guard puts it back even when a check fails
    // and returns early.
    const auto restore = qScopeGuard([&] { timeout.set(before); });
    CodeTab* tab = open_code(orders, "python");
    set_code(tab, "def f(df):\n    while True:\n        pass\n");
    // Ends after about two seconds through the time-out, well within the minute that wait_job
    // allows.
    tab->_on_test_code();
    QVERIFY(!orders->ready());
    QVERIFY(wait_job(tab));
    QVERIFY(orders->ready());
    QCOMPARE(boxes.titles(), QStringList{"Code error"});
    QVERIFY(tab->test_code_button->isEnabled());
  }

  // ---- the Cloud Worker path of the job

  void local_test_keeps_every_decimal_digit_data() {
    QTest::addColumn<QString>("sampling");
    QTest::addColumn<int>("held_scale");  // the result's price held as integers of this scale; -1: as texts
    // The prices have ten decimals, so at scale 10 the first is held as 123456789012345678 and the
    // last as -1.
    QTest::newRow("every row") << "ALL" << 10;
    QTest::newRow("the top rows") << "TOP" << -1;
  }

  // A local test's result keeps every digit of an exact decimal; decimals Python sends back as integers reach the
  // grid with their texts made in the job, not at its first paint.
  void local_test_keeps_every_decimal_digit() {
    QFETCH(QString, sampling);
    QFETCH(int, held_scale);
    // Hides the member of the same name; this folder is removed when the test ends.
    QTemporaryDir dir;
    const QString csv = dir.filePath("prices.csv");
    QFile f(csv);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("id,price\n1,12345678.9012345678\n2,\n3,-0.0000000001\n");
    f.close();
    auto wsm = WorksheetManager::create();
    // Loads the file without a window or tab, because only the job's result matters here.
    QVERIFY(wsm->load(std::make_shared<LocalFileConnConf>(csv)).success);
    QObject owner;
    auto* job = new TestCodeThread(&owner, wsm, sampling, 10, "def f(df):\n    return df\n", false);
    run_job(job);
    QVERIFY2(job->success(), qPrintable(job->op_result.msg));
    const Column& price = job->test_df->column(job->test_df->column_index("price"));
    QCOMPARE(price.decimal_scale(), held_scale);
    // Taken before a value is read as text and compared again at the end. An equal size shows that
    // reading the texts created nothing new.
    const qint64 held = price.memory_bytes();
    QCOMPARE(job->test_df->value_text(0, 1), QStringLiteral("12345678.9012345678"));
    // The empty field in the second row must stay null and not turn into zero.
    QVERIFY(job->test_df->is_null(1, 1));
    QCOMPARE(job->test_df->value_text(2, 1), QStringLiteral("-0.0000000001"));
    QCOMPARE(price.memory_bytes(), held);
  }

  void worker_path_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("answer");  // 0 failure, 1 good CSV, 2 bad Base64, 3 bad UTF-8, 5 other type
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("msg");
    // The first answer is the only one that succeeds; the others fail at different points: the
    // worker's own refusal, the Base64, the text encoding and the type of the response.
    QTest::newRow("empty table name, good csv") << "" << 1 << true << "ran";
    QTest::newRow("worker failure kept") << "orders" << 0 << false << "worker says no";
    QTest::newRow("bad base64") << "orders" << 2 << false << "Could not test SQL";
    QTest::newRow("bad utf-8") << "orders" << 3 << false << "Could not test SQL";
    QTest::newRow("other response") << "orders" << 5 << false << "The Cloud Worker sent an unexpected answer";
  }
  void worker_path() {
    QFETCH(QString, table);
    QFETCH(int, answer);
    QFETCH(bool, success);
    QFETCH(QString, msg);
    QObject owner;
    // The manager is empty, since the data would be at the worker. The last text is the message
    // used when the answer cannot be read.
    auto* job = new TestCodeThread(&owner, WorksheetManager::create(), "TOP", 10, "SELECT 1", true, true, table, false,
                                   {}, "Could not test SQL");
    std::optional<TestCodeRequest> sent;
    // Takes the place of the network call. It runs on the job's thread, but run_job waits for that
    // thread, so the captured locals stay alive and `sent` can be read afterwards.
    job->get_response = [&](const Request& r, const std::shared_ptr<WebsClient>&) -> std::shared_ptr<Response> {
      // Keeps a copy of the request, which is only lent for the call. The cast to a reference
      // throws if the job sends another type.
      sent = dynamic_cast<const TestCodeRequest&>(r);
      // This response reports success but is not a test response; the job must still fail instead
      // of taking it for a result.
      if (answer == 5) {
        auto other = std::make_shared<Response>();
        other->op_result = OPResult::ok();
        return other;
      }
      auto response = std::make_shared<TestCodeResponse>();
      response->op_result = answer == 0 ? OPResult::fail("worker says no") : OPResult::ok("ran");
      if (answer == 1) response->test_result_csv_b = b64("a,b\n1,x\n");
      if (answer == 2) response->test_result_csv_b = "@@not base64@@";
      // These bytes make valid Base64 but not valid UTF-8, so the first decoding step passes and
      // the second must refuse them.
      if (answer == 3) response->test_result_csv_b = QString::fromLatin1(QByteArray("\xff\xfe,a\n").toBase64());
      return response;
    };
    run_job(job);
    QVERIFY(sent);
    // An empty table name is left out of the request and not sent as an empty text.
    QCOMPARE(sent->sql_table_name.has_value(), !table.isEmpty());
    QCOMPARE(sent->code_block_encoded, b64("SELECT 1"));
    QCOMPARE(sent->is_sql, std::optional<bool>(true));
    QCOMPARE(sent->sample_size, std::optional<qint64>(10));
    QCOMPARE(job->success(), success);
    QCOMPARE(job->op_result.msg, msg);
    // There is a data frame exactly when the job succeeded, so a caller can rely on either sign.
    QCOMPARE(job->test_df != nullptr, success);
    if (success) QCOMPARE(job->test_df->columns(), (QStringList{"a", "b"}));
    delete job;
  }

  void cloud_worker_choice_on_a_local_worksheet() {
    CodeTab* tab = open_code(orders, "python");
    // The worksheet lives in the app and has no Cloud Worker, so this choice cannot be carried
    // out.
    tab->engine_combo->setCurrentText(CodeTab::RUN_ON_NODE);
    QVERIFY(tab->run_on_node());
    const QList<Step> before = steps(orders);
    tab->_on_test_code();
    QCOMPARE(boxes.titles(), QStringList{"Cloud Worker needed"});
    QVERIFY(boxes.texts().first().contains("on the orders worksheet tab AND refresh"));
    QVERIFY(!tab->job_running());
    // Apply meets the same check as Test: a second box, and the tab stays open with its code.
    tab->_on_apply_code();
    QCOMPARE(boxes.titles().size(), 2);
    QVERIFY(tabs().get_tab(tab->tab_id) == tab);
    // Offline: the manager's own question only.
    services.on.verify_wn_is_active = [] { return false; };
    tab->_on_test_code();
    QCOMPARE(boxes.titles().size(), 2);
    // cleanup does not reset this service, so the test does it here for those that follow.
    services.on.verify_wn_is_active = [] { return true; };
    QCOMPARE(steps(orders).size(), before.size());
  }

  // ---- applying, cancelling and the busy worksheet

  void apply_records_one_step_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("friendly");
    // Empty code applies the template. A Python step is named after its function, an SQL step
    // after the worksheet's table.
    QTest::newRow("python") << "python"
                            << ""
                            << "Run Python code (some_operation)";
    QTest::newRow("sql") << "sql"
                         << "SELECT region, SUM(qty) AS n FROM \"orders\" GROUP BY region"
                         << "Run SQL on orders";
  }
  void apply_records_one_step() {
    QFETCH(QString, mode);
    QFETCH(QString, code);
    QFETCH(QString, friendly);
    WSTab* ws = orders;
    CodeTab* tab = open_code(ws, mode);
    if (!code.isEmpty()) set_code(tab, code);
    // Remembered as a number because a successful apply deletes the tab, and the pointer must not
    // be used after that.
    const int id = tab->tab_id;
    const int before = steps(ws).size();
    const QStringList columns_before = ws->wsm()->ws()->df()->columns();
    tab->_on_apply_toolbar();
    QVERIFY(ws_fixture::settle(*win, ws));
    // The tab may be gone from the manager or still listed as deleted; both mean that it was
    // closed.
    QVERIFY(tavrix_test::wait_until(
        [&] { return !tabs().get_tab(id) || tabs().get_tab(id)->state() == TabState::DELETED; }));
    QCOMPARE(boxes.texts(), QStringList{});
    QCOMPARE(steps(ws).size(), before + 1);
    QCOMPARE(steps(ws).last().get_friendly_name(), friendly);
    QCOMPARE(tabs().get_current_tab(), ws);
    const QStringList applied = ws->wsm()->ws()->df()->columns();
    // Makes sure that the step changed the columns, or the comparisons after reopening, undo and
    // redo would prove nothing.
    QVERIFY(applied != columns_before);
    // Saved and opened again, the step runs without a trust question.
    const QString saved = dir + "/applied_" + mode + CoreDef::APP_FILE_TYPE;
    ws->wsm()->save_ws_to_local_path(saved, false);
    WSTab* reopened = ws_fixture::open_file(*win, saved);
    QVERIFY(reopened);
    QVERIFY(ws_fixture::settle(*win, reopened));
    QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('|')));
    // The reopened worksheet must have the step as well as its result, so the columns were not
    // merely stored.
    QCOMPARE(steps(reopened).last().get_friendly_name(), friendly);
    QCOMPARE(reopened->wsm()->ws()->df()->columns(), applied);
    tabs().delete_tab(reopened);
    ws->on_undo();
    QVERIFY(ws_fixture::settle(*win, ws));
    QCOMPARE(ws->wsm()->ws()->df()->columns(), columns_before);
    ws->on_redo();
    QVERIFY(ws_fixture::settle(*win, ws));
    QCOMPARE(ws->wsm()->ws()->df()->columns(), applied);
    // The last undo gives the shared worksheet back with its first columns, which later tests
    // compare against.
    ws->on_undo();
    QVERIFY(ws_fixture::settle(*win, ws));
  }

  void cancel_closes_and_asks_with_changes_data() {
    QTest::addColumn<bool>("changed");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    // The queued No must not matter here: without changes nothing is asked and the tab closes.
    QTest::newRow("no changes") << false << int(QMessageBox::No) << true;
    QTest::newRow("changes, yes") << true << int(QMessageBox::Yes) << true;
    QTest::newRow("changes, no") << true << int(QMessageBox::No) << false;
  }
  void cancel_closes_and_asks_with_changes() {
    QFETCH(bool, changed);
    QFETCH(int, answer);
    QFETCH(bool, closed);
    CodeTab* tab = open_code(orders, "sql");
    const int id = tab->tab_id;
    if (changed) set_code(tab, "SELECT 2");
    // Set before the click, because the box is answered while the click is being handled.
    boxes.answers = {QMessageBox::StandardButton(answer)};
    QTest::mouseClick(tab->cancel_button, Qt::LeftButton);
    QCOMPARE(boxes.titles(), changed ? QStringList{"Code not Applied"} : QStringList{});
    if (changed)
      QCOMPARE(boxes.texts().first(),
               QString("Your SQL is not applied to the worksheet.\nAre you sure you want to close it?"));
    // The tab is looked up by id again, since the pointer may be dangling after a close.
    Tab* now = tabs().get_tab(id);
    QCOMPARE(!now || now->state() == TabState::DELETED, closed);
  }

  // An endless test is stopped by the tab's Stop, by its Cancel or by closing the tab: the Python process ends
  // within a second, the worksheet is free and nothing is recorded.
  void stopping_an_endless_test_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Stop") << "stop";
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("closing the tab") << "close";
  }
  void stopping_an_endless_test() {
    QFETCH(QString, how);
    CodeTab* tab = open_code(orders, "python");
    set_code(tab, "def f(df):\n    while True:\n        pass\n");
    const QList<Step> before = steps(orders);
    tab->_on_test_code();
    QVERIFY(tab->job_running());
    QVERIFY(tab->stop_button->isEnabled());
    QVERIFY(tab->cancel_button->isEnabled());
    // Waits until Python really runs the code. Stopping earlier would only show that a test can be
    // called off before it starts.
    QVERIFY(tavrix_test::wait_until([] { return bridge_processes() > 0; }, 20000));
    QElapsedTimer t;
    t.start();
    if (how == "stop") tab->stop_button->click();
    if (how == "cancel") tab->_on_cancel();
    if (how == "close") tabs().delete_tab(tab);
    // The wait allows five seconds and the next line demands less than one, so a slow stop fails
    // with its measured time.
    QVERIFY(tavrix_test::wait_until([] { return bridge_processes() == 0; }, 5000));
    QVERIFY2(t.elapsed() < 1000, qPrintable(QString::number(t.elapsed())));
    // The tab no longer exists in this case, so only the worksheet is checked and the test returns
    // before it would touch the pointer.
    if (how == "close") {
      QVERIFY(ws_fixture::settle(*win, orders));
      QVERIFY(orders->ready());
      QCOMPARE(steps(orders).size(), before.size());
      return;
    }
    QVERIFY(wait_job(tab));
    QVERIFY(orders->ready());
    // Stopping is the user's own wish, so it is reported in the console and not as an error box.
    QCOMPARE(boxes.texts(), QStringList{});
    QCOMPARE(steps(orders).size(), before.size());
    QCOMPARE(tabs().get_tab(tab->tab_id), tab);
    QVERIFY2(console(tab).startsWith("Test stopped"), qPrintable(console(tab)));
    QVERIFY(tab->test_code_button->isEnabled());
    QVERIFY(!tab->stop_button->isVisibleTo(tab->tab_widget));
    // The tab works again.
    set_code(tab, "def f(df):\n    return df\n");
    // A second run shows that stopping left nothing behind that blocks the tab, the worksheet or
    // the start of Python.
    tab->_on_test_code();
    QVERIFY(wait_job(tab));
    QVERIFY2(console(tab).startsWith("Completed running code"), qPrintable(console(tab)));
  }

  // Applied code stopped on the worksheet: the code tab is back with its code, and the note that says so stays
  // long enough to be read.
  void applied_code_stopped_on_the_worksheet() {
    CodeTab* tab = open_code(orders, "python");
    set_code(tab, "def f(df):\n    while True:\n        pass\n");
    const QList<Step> before = steps(orders);
    // From here on the code runs as a step of the worksheet and no longer as the tab's test job,
    // so it is the worksheet that has to be stopped.
    tab->_on_apply_toolbar();
    QVERIFY(tavrix_test::wait_until([] { return bridge_processes() > 0; }, 20000));
    QVERIFY(orders->core->stop_steps());
    QVERIFY(ws_fixture::settle(*win, orders));
    // Coming back to the code tab takes a few rounds of events after the worksheet has settled.
    QVERIFY(tavrix_test::wait_until([&] { return tabs().get_current_tab() == tab; }, 10000));
    QCOMPARE(boxes.texts(), QStringList{});
    QCOMPARE(steps(orders).size(), before.size());
    TVXStatusBar* bar = win->statusbar;
    QCOMPARE(bar->currentMessage(), QStringLiteral("The code was not applied; it is kept in its tab."));
    // A note without an end time would leave the optional empty, so this is checked before it is
    // read below.
    QVERIFY(bar->time_to_hide);
    QVERIFY2(QDateTime::currentDateTime().msecsTo(*bar->time_to_hide) > 2000,
             qPrintable(QString::number(QDateTime::currentDateTime().msecsTo(*bar->time_to_hide))));
  }

  // Code the worksheet refuses, or a worksheet that was removed meanwhile: one box says why, the code tab stays
  // current with its code and the worksheet records nothing.
  void refused_apply_keeps_the_code_tab_data() {
    QTest::addColumn<QString>("why");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("detail");
    QTest::newRow("query without a table name") << "no table"
                                                << "The code was not applied; it is kept in its tab."
                                                << "No SQL able name defined";
    QTest::newRow("worksheet removed")
        << "removed"
        << "Cannot apply code to removed worksheet tab. Please load data into a new worksheet and try again."
        << "";
  }
  void refused_apply_keeps_the_code_tab() {
    QFETCH(QString, why);
    QFETCH(QString, text);
    QFETCH(QString, detail);
    CodeTab* tab = open_code(orders, "sql");
    set_code(tab, "SELECT 1");
    // Clears the name the query needs, so the worksheet refuses the step when Apply hands it over.
    if (why == "no table") tab->sql_table_name.clear();
    // The flag alone makes the worksheet count as removed; the tab itself stays alive for the
    // other tests.
    if (why == "removed") orders->is_hidden_tab = true;
    const QList<Step> before = steps(orders);
    tab->_on_apply_code();
    // Set back before the checks: a failed one returns at once and would leave the shared
    // worksheet hidden.
    orders->is_hidden_tab = false;
    QCOMPARE(boxes.texts(), QStringList{text});
    QCOMPARE(boxes.details(), QStringList{detail});
    QCOMPARE(tabs().get_tab(tab->tab_id), tab);
    QCOMPARE(tabs().get_current_tab(), tab);
    QVERIFY(orders->ready());
    QCOMPARE(steps(orders).size(), before.size());
  }

  void deleting_during_a_test_frees_the_worksheet() {
    CodeTab* tab = open_code(orders, "python");
    // The sleep keeps the job running while the tab is deleted.
    set_code(tab, "import time\ndef f(df):\n    time.sleep(1)\n    return df\n");
    tab->_on_test_code();
    QVERIFY(!orders->ready());
    tabs().delete_tab(tab);
    // The worksheet is free as soon as the tab is deleted, without waiting for the Python code.
    QVERIFY(orders->ready());
    QVERIFY(ws_fixture::settle(*win, orders));
    // Asked again after everything has settled, so a late end of the job cannot leave the
    // worksheet busy.
    QVERIFY(orders->ready());
  }

  // ---- GPT

  void gpt_questions_data() {
    QTest::addColumn<QString>("question");
    QTest::addColumn<int>("max_words");
    QTest::addColumn<QString>("error");
    const QString short_msg = "Please type a GPT request";
    const QString long_msg = "Your GPT request is too long. Please make your query shorter.";
    QTest::newRow("empty") << "" << 250 << short_msg;
    // The minimum is three characters, counted with blanks: "ab" is too short, while three spaces
    // pass.
    QTest::newRow("two characters") << "ab" << 250 << short_msg;
    QTest::newRow("three spaces") << "   " << 250 << QString();
    // Words are counted by splitting at each single space, so 249 spaces make 250 words and are
    // just allowed. One space more makes 251, which is too long.
    QTest::newRow("249 spaces") << QString(249, ' ') << 250 << QString();
    QTest::newRow("250 spaces") << QString(250, ' ') << 250 << long_msg;
    // The split gives "a", an empty word and "b": three words against a limit of two.
    QTest::newRow("double space is a word") << "a  b" << 2 << long_msg;
    QTest::newRow("line breaks do not count") << "a\nb\nc\nd" << 1 << QString();
    // Two spaces are also fewer than three characters, yet the message about length is expected,
    // so the word limit is checked first.
    QTest::newRow("limit below 3") << "  " << 2 << long_msg;
  }
  void gpt_questions() {
    QFETCH(QString, question);
    QFETCH(int, max_words);
    QFETCH(QString, error);
    app_prefs_glbl()._save_value("gpt", "max_words", QString::number(max_words));
    CodeTab* tab = open_code(orders, "gpt");
    tab->gpt_text_edit->setPlainText(question);
    const auto got = tab->_get_user_query();
    QCOMPARE(got.has_value(), error.isEmpty());
    QCOMPARE(boxes.texts(), error.isEmpty() ? QStringList{} : QStringList{error});
    if (!error.isEmpty()) QCOMPARE(boxes.titles(), QStringList{"GPT query error"});
    if (got) QCOMPARE(*got, question);
  }

  void gpt_python_shaping_data() {
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("shaped");
    // The outer quotes go and each written \n becomes a line break. The question's lines are
    // trimmed, its blank line is dropped, and they become comments above the code, which is
    // indented by four spaces to fit into the function.
    QTest::newRow("worked example")
        << "Average of sales grouped by country\n\n  with missing values as zero  "
        << "\"df = df.fillna(0)\\ndf = df.groupby('country', as_index=False)['sales'].mean()\""
        << "def gpt_code(df):\n    # GPT request:\n    # Average of sales grouped by country\n    # with missing "
           "values "
           "as zero\n\n    df = df.fillna(0)\n    df = df.groupby('country', as_index=False)['sales'].mean()\n\n    "
           "return "
           "df\n    ";
    QTest::newRow("empty answer and question") << "  "
                                               << ""
                                               << "def gpt_code(df):\n    # GPT request:\n\n\n    return df\n    ";
    // The indent of the first line is taken off and four spaces are put in its place: depths 2, 6
    // and 10 become 4, 8 and 12. Blocks stay nested and the blank line goes.
    QTest::newRow("nested blocks keep their depth")
        << "q"
        << "  for c in df.columns:\n      if c:\n          df[c] = 1\n\n  df = df"
        << "def gpt_code(df):\n    # GPT request:\n    # q\n\n    for c in df.columns:\n        if c:\n            "
           "df[c] "
           "= 1\n    df = df\n\n    return df\n    ";
    // A lone quote is the start and the end of the text at once; what is left is empty, and the
    // function just returns its input.
    QTest::newRow("one quote") << "q"
                               << "\""
                               << "def gpt_code(df):\n    # GPT request:\n    # q\n\n\n    return df\n    ";
  }
  void gpt_python_shaping() {
    QFETCH(QString, question);
    QFETCH(QString, answer);
    QFETCH(QString, shaped);
    QCOMPARE(CodeTab::prepare_gpt_python(question, answer), shaped);
  }

  // An answer that is a whole function is called on the data; one with statements of its own is not. The shaped
  // code is run by Python with pandas: the column it adds is there.
  void gpt_function_answer_is_called_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("called");
    QTest::addColumn<QString>("b_after");  // the column b gpt_code(df) gives, empty: no column b
    QTest::newRow("a function that returns the frame")
        << "import pandas as pd\n\ndef add_b(df):\n    df['b'] = df['a'] * 2\n    return df" << true << "2,4";
    // This function returns nothing, so the frame it changed has to be used as the result. Its
    // parameter has another name, which must not matter.
    QTest::newRow("a function that changes the frame in place")
        << "def add_b(data):\n    data['b'] = data['a'] + 1" << true << "2,3";
    // The helper comes first and must not get the frame; the last function is the one that uses
    // it.
    QTest::newRow("helper and main: the last one is called")
        << "def twice(x):\n    return x * 2\n\ndef add_b(df):\n    df['b'] = twice(df['a'])\n    return df" << true
        << "2,4";
    // The answer already calls its function, and another call would run it twice.
    QTest::newRow("a function and its call")
        << "def add_b(df):\n    df['b'] = df['a']\n    return df\ndf = add_b(df)" << false << "1,2";
    QTest::newRow("plain statements") << "df['b'] = df['a'] - 1" << false << "0,1";
    // A function that takes no argument cannot be given the frame, so it is only defined and the
    // data stays as it was.
    QTest::newRow("a function without arguments") << "def hello():\n    return 1" << false << "";
  }
  void gpt_function_answer_is_called() {
    QFETCH(QString, answer);
    QFETCH(bool, called);
    QFETCH(QString, b_after);
    const QString code = CodeTab::prepare_gpt_python("q", answer);
    // This name appears in the shaped code only where a call was added.
    QCOMPARE(code.contains("_gpt_result"), called);
    QProcess py;
    // Column a holds 1 and 2, so doubling gives "2,4" and subtracting one gives "0,1". Without a
    // column b an empty line is printed.
    py.start("/usr/bin/python3", {"-c", code + "\nimport pandas as pd\nout = gpt_code(pd.DataFrame({'a': [1, 2]}))\n"
                                               "print(','.join(str(v) for v in out['b']) if 'b' in out else '')\n"});
    QVERIFY(py.waitForFinished(60000));
    QVERIFY2(py.exitCode() == 0, qPrintable(QString::fromUtf8(py.readAllStandardError())));
    QCOMPARE(QString::fromUtf8(py.readAllStandardOutput()).trimmed(), b_after);
  }

  void gpt_clean_data() {
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("clean");
    // A quote is removed at either end on its own; it need not have a partner.
    QTest::newRow("quote at start only") << "\"abc"
                                         << "abc";
    QTest::newRow("quote at end only") << "x = 'a\""
                                       << "x = 'a";
    // The answer holds a backslash and an n as two characters, and they become one line break.
    QTest::newRow("escaped breaks") << "a\\nb"
                                    << "a\nb";
    QTest::newRow("fences stay") << "```sql\nx\n```"
                                 << "```sql\nx\n```";
  }
  void gpt_clean() {
    QFETCH(QString, raw);
    QFETCH(QString, clean);
    QCOMPARE(CodeTab::basic_gpt_clean(raw), clean);
  }

  void gpt_sql_shaping_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("warned");
    QTest::newRow("worked example") << "SELECT country, AVG(revenue) AS avg_revenue\nFROM my_table\nGROUP BY country"
                                    << "SELECT country, AVG(revenue) AS avg_revenue\nFROM \"orders\"\nGROUP BY country"
                                    << false;
    // my_table is the placeholder for the worksheet's table. Each place where it stands as a whole
    // word is replaced by the quoted name.
    QTest::newRow("every whole name") << "my_table JOIN my_table"
                                      << "\"orders\" JOIN \"orders\"" << false;
    // The placeholder is only part of a longer name here, so nothing is replaced and the user is
    // warned that the query may not run. The match is also case-sensitive, as the next row shows.
    QTest::newRow("longer name stays") << "SELECT * FROM my_table_old"
                                       << "SELECT * FROM my_table_old" << true;
    QTest::newRow("capitals stay") << "SELECT * FROM MY_TABLE"
                                   << "SELECT * FROM MY_TABLE" << true;
    // Quotes round the placeholder are replaced with it, so the name does not end up quoted twice.
    QTest::newRow("quoted placeholder") << "SELECT * FROM \"my_table\" LIMIT 1"
                                        << "SELECT * FROM \"orders\" LIMIT 1" << false;
    QTest::newRow("empty") << ""
                           << "" << true;
  }
  void gpt_sql_shaping() {
    QFETCH(QString, answer);
    QFETCH(QString, sql);
    QFETCH(bool, warned);
    CodeTab* tab = open_code(orders, "gpt");
    const QString before = console(tab);
    // The question is trimmed and follows the query as a comment, also when the answer is empty.
    QCOMPARE(tab->prepare_gpt_sql(" Average of sales \n\n", answer),
             sql + "\n\n-- GPT request:\n-- Average of sales\n");
    QCOMPARE(console(tab) != before, warned);
    if (warned)
      QVERIFY(console(tab).startsWith("SQL might not run. Please replace table name with \"orders\" and try again\n"));
  }

  void gpt_answer_is_shown_not_run_data() {
    QTest::addColumn<QString>("language");  // asked in
    QTest::addColumn<bool>("switch_meanwhile");
    QTest::addColumn<bool>("from_apply");
    // Each row changes one circumstance: the language asked for, the selector moved while the job
    // runs, and Apply pressed when there is no answer to apply yet.
    QTest::newRow("python") << "Python" << false << false;
    QTest::newRow("sql, selector switched meanwhile") << "SQL" << true << false;
    QTest::newRow("apply before a question") << "Python" << false << true;
  }
  void gpt_answer_is_shown_not_run() {
    QFETCH(QString, language);
    QFETCH(bool, switch_meanwhile);
    QFETCH(bool, from_apply);
    QString asked_language;
    std::optional<QString> sample;
    // Called on the job's thread. The captured variables are read only after wait_job, when the
    // call has ended.
    GptThread::gpt_call_for_tests = [&](const std::shared_ptr<K8sRegion>&, const QString&, const QString& lang,
                                        const std::optional<QString>& s) -> std::pair<QString, OPResult> {
      asked_language = lang;
      sample = s;
      // Leaves the test time to move the selector while the question is still open.
      QThread::msleep(300);
      if (lang == "sql") return {"SELECT region FROM my_table", OPResult::ok()};
      return {"df['big'] = df['amount'] > 100", OPResult::ok()};
    };
    GptThread::region_for_tests = [] { return service_region(); };
    CodeTab* tab = open_code(orders, "gpt");
    if (language == "SQL") tab->gpt_engine_combo->setCurrentText(CodeTab::GPT_SQL);
    tab->gpt_text_edit->setPlainText("Orders over one hundred");
    const int before = steps(orders).size();
    if (from_apply)
      tab->_on_apply_toolbar();
    else
      tab->_on_test_toolbar();
    QVERIFY(tab->job_running());
    // The answer belongs to the language it was asked in. Although Python is chosen now, the
    // checks below expect the tab to end up in SQL again.
    if (switch_meanwhile) tab->gpt_engine_combo->setCurrentText(CodeTab::GPT_PYTHON);
    QVERIFY(wait_job(tab));
    QCOMPARE(tab->gpt_last_user_query, QString("Orders over one hundred"));
    QCOMPARE(asked_language, language.toLower());
    // Only the header and the first data row go out with the question.
    QCOMPARE(sample, std::optional<QString>("order_id,customer,region,amount,qty\n1,alice,north,120.5,3\n"));
    QVERIFY(boxes.texts().isEmpty());
    if (language == "SQL") {
      QVERIFY(tab->is_sql);
      QCOMPARE(tab->code_sql_text_edit->toPlainText(),
               QString("SELECT region FROM \"orders\"\n\n-- GPT request:\n-- Orders over one hundred\n"));
      QCOMPARE(tab->gpt_generated_sql_code, tab->code_sql_text_edit->toPlainText());
    } else {
      QVERIFY(tab->code_python_text_edit->toPlainText().startsWith("def gpt_code(df):\n"));
    }
    // The answer has to be visible, so the tab opens its advanced options. That is for this tab
    // only; the saved preference stays off.
    QVERIFY(tab->advanced_options_on());
    QVERIFY(!app_prefs_glbl().gpt__advanced_on());
    QVERIFY(console(tab).startsWith("The generated "));
    // The answer is put into the editor for the user to read. Neither a test nor a step may follow
    // by itself, not even when Apply started the question.
    QVERIFY(!console(tab).contains("Started testing"));
    QCOMPARE(steps(orders).size(), before);
    QVERIFY(tabs().get_tab(tab->tab_id) == tab);
  }

  void gpt_failures_name_their_reason_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("box");
    QTest::newRow("not configured") << int(OPResultErrorCode::NOT_CONFIGURED)
                                    << "GPT code generation is not configured on this service";
    QTest::newRow("no answer") << int(OPResultErrorCode::NOT_FOUND) << "No answer was found for the question";
    // A code without a message of its own shows the general GPT error, and the service's "boom"
    // must not appear in the box.
    QTest::newRow("other failure") << int(OPResultErrorCode::INTERNAL) << CodeTab::GPT_ERROR_MSG;
    // The empty text marks the row in which no region is found; the service is not at fault here.
    QTest::newRow("no region") << int(OPResultErrorCode::NONE) << QString();
  }
  void gpt_failures_name_their_reason() {
    QFETCH(int, code);
    QFETCH(QString, box);
    GptThread::gpt_call_for_tests = [&](const std::shared_ptr<K8sRegion>&, const QString&, const QString&,
                                        const std::optional<QString>&) -> std::pair<QString, OPResult> {
      const QString msg = code == int(OPResultErrorCode::NOT_CONFIGURED)
                              ? "GPT code generation is not configured on this service"
                          : code == int(OPResultErrorCode::NOT_FOUND) ? "No answer was found for the question"
                                                                      : "boom";
      return {QString(), OPResult::fail(msg, "d", OPResultErrorCode(code))};
    };
    // Captures the text by copy. The null region makes the job end with its own message.
    GptThread::region_for_tests = [box] { return box.isEmpty() ? nullptr : service_region(); };
    CodeTab* tab = open_code(orders, "gpt");
    tab->gpt_text_edit->setPlainText("question");
    tab->_on_exec_gpt();
    QVERIFY(!orders->ready());
    QVERIFY(wait_job(tab));
    QCOMPARE(boxes.titles(), QStringList{"GPT error"});
    QCOMPARE(boxes.texts().first(), box.isEmpty() ? GptThread::NO_REGION_MSG : box);
    if (box.isEmpty()) QVERIFY(boxes.details().first().startsWith("Could not use GPT"));
    QVERIFY(orders->ready());
    // The question is remembered even though it failed, while the editor still counts as
    // unchanged.
    QCOMPARE(tab->gpt_last_user_query, QString("question"));
    QVERIFY(!tab->has_changes());
  }

  void gpt_sql_choice_asks_for_friendly_names_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("sql");
    QTest::newRow("declined stays python") << int(QMessageBox::No) << false;
    QTest::newRow("accepted renames") << int(QMessageBox::Yes) << true;
  }
  void gpt_sql_choice_asks_for_friendly_names() {
    QFETCH(int, answer);
    QFETCH(bool, sql);
    // The blank in "my col" makes the name awkward in SQL. A separate file is used because
    // accepting records a step.
    WSTab* ws = ws_fixture::open_file(*win, tavrix_test::write_file(dir, "awkward.csv", "my col,n\na,1\n"));
    QVERIFY(ws);
    const int before = steps(ws).size();
    CodeTab* tab = open_code(ws, "gpt");
    boxes.answers = {QMessageBox::StandardButton(answer)};
    tab->gpt_engine_combo->setCurrentText(CodeTab::GPT_SQL);
    QCOMPARE(boxes.titles(), QStringList{"SQL friendly"});
    // Declining takes the selector back to Python too, so it never shows a language the tab is not
    // in.
    QCOMPARE(tab->is_sql, sql);
    QCOMPARE(tab->gpt_engine_combo->currentText(), sql ? CodeTab::GPT_SQL : CodeTab::GPT_PYTHON);
    QVERIFY(ws_fixture::settle(*win, ws));
    // Renaming the columns is an ordinary step of the worksheet, so it is recorded once if
    // accepted and not at all if declined.
    QCOMPARE(steps(ws).size(), before + (sql ? 1 : 0));
  }

  void gpt_overwrite_question_data() {
    QTest::addColumn<bool>("edited");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("started");
    // The editor still holds exactly what was generated, so nothing of the user's would be lost
    // and no question is needed.
    QTest::newRow("editor holds the answer") << false << int(QMessageBox::Yes) << false << true;
    QTest::newRow("edited, yes") << true << int(QMessageBox::Yes) << true << true;
    QTest::newRow("edited, no") << true << int(QMessageBox::No) << true << false;
  }
  void gpt_overwrite_question() {
    QFETCH(bool, edited);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, started);
    CodeTab* tab = open_code(orders, "gpt");
    tab->gpt_generated_python_code = "def gpt_code(df):\n    return df\n";
    // One added line is enough to make the generated code the user's own work.
    tab->code_python_text_edit->setPlainText(tab->gpt_generated_python_code + (edited ? "# mine\n" : ""));
    // The other language's edited answer is never compared.
    tab->gpt_generated_sql_code = "SELECT 1";
    tab->gpt_text_edit->setPlainText("new question");
    // The second answer is for a box that may come after the question, as no GPT hook is set in
    // this test.
    boxes.answers = {QMessageBox::StandardButton(answer), QMessageBox::Ok};
    const QString before = console(tab);
    tab->_on_exec_gpt();
    QCOMPARE(boxes.titles().contains("Overwrite code?"), asked);
    if (asked)
      QCOMPARE(boxes.texts().first(),
               QString("You have made some changes to the previously generated Python code. Running "
                       "the GPT query again will overwrite your changes.\n\nWould you like to "
                       "continue?"));
    QCOMPARE(tab->job_running(), started);
    // The question is remembered only when the job starts, so declining leaves no trace, in the
    // console either.
    QCOMPARE(tab->gpt_last_user_query.isEmpty(), !started);
    if (!started) QCOMPARE(console(tab), before);
    QVERIFY(wait_job(tab));
  }

  // ---- snippets

  void save_snippet() {
    // The command is offered only with preview features on, and must be on before the tab is
    // built.
    app_prefs_glbl()._save_value("preview", "view_preview_features", "true");
    const QString target = dir + "/some_operation.py";
    // A file left by an earlier run would hide a save that writes nothing.
    QFile::remove(target);
    // Created directly because the manager would build an ordinary code tab, whose save dialog
    // would wait for a user.
    auto tab = Tab::create<ScriptedCodeTab>(9100, "orders code", orders, "python");
    QVERIFY(tab->open());
    QVERIFY(action_names(tab.get()).contains("save_as_snippet"));
    // First the dialog is cancelled: the proposed name comes from the function in the code, and no
    // path is remembered.
    tab->answer = QString();
    tab->_on_save_as_snippet();
    QCOMPARE(tab->proposed, QStringList{QDir(AppDef::USER_SNIPPET_PATH()).filePath("some_operation.py")});
    QVERIFY(!tab->last_saved_snippet_location);
    tab->answer = target;
    tab->_on_save_as_snippet();
    // Remembering the path is what lets the next save go ahead without a dialog.
    QCOMPARE(tab->last_saved_snippet_location, std::optional<QString>(target));
    QCOMPARE(boxes.texts().last(), "Saved snippet to:\n\n" + target);
    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromLocal8Bit(f.readAll()), tab->current_code());
    f.close();
    // The next save writes without asking; invalid code writes nothing.
    set_code(tab.get(), tab->current_code() + "# more\n");
    tab->_on_save_as_snippet();
    // Still two questions, the cancelled one and the answered one, so the third save did not ask.
    QCOMPARE(tab->proposed.size(), 2);
    const QString saved = tab->current_code();
    // Code without a function is not a snippet. The file is read again below and must still hold
    // the previous save.
    set_code(tab.get(), "x = 1\n");
    tab->_on_save_as_snippet();
    QVERIFY2(boxes.texts().last().startsWith("Could not parse snippet code.\n\n") &&
                 boxes.texts().last().endsWith("\n\nPlease view details in log."),
             qPrintable(boxes.texts().last()));
    QVERIFY(console(tab.get()).startsWith("Error validating snippet.\n"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromLocal8Bit(f.readAll()), saved);
    f.close();
    // A target that cannot be written names itself and keeps the remembered path.
    set_code(tab.get(), saved);
    // The folder does not exist, so the write must fail. The path is set directly to get past the
    // dialog.
    tab->last_saved_snippet_location = dir + "/missing/folder/s.py";
    tab->_on_save_as_snippet();
    QVERIFY(boxes.texts().last().contains(dir + "/missing/folder/s.py"));
    QVERIFY(!boxes.texts().last().startsWith("Saved"));
    // The manager does not know this tab, so cleanup would not close it.
    tab->delete_();
  }

  // A snippet saved over an earlier file on a disk without room for it: the box gives the disk's reason and never
  // "Saved", and the earlier file stays byte for byte, with no temporary left beside it.
  void save_snippet_to_a_disk_without_room_data() {
    QTest::addColumn<int>("leave_kib");
    // With some room left a write can begin and break off in the middle; with none it fails at the
    // start. Both must leave the old file alone.
    QTest::newRow("room for part of it") << 8;
    QTest::newRow("full") << 0;
  }
  void save_snippet_to_a_disk_without_room() {
    QFETCH(int, leave_kib);
    app_prefs_glbl()._save_value("preview", "view_preview_features", "true");
    tavrix_test::FullDisk disk(dir + "/small_disk", 256);
    // Where the small disk cannot be set up the test is skipped with the reason and does not fail.
    if (!disk.mounted()) QSKIP(qPrintable(disk.why()));
    const QString target = disk.folder() + "/kept.py";
    const QByteArray earlier = "# the earlier snippet\n";
    {
      QFile f(target);
      // The block closes the file before the disk is filled, so the earlier text is already stored
      // when the room runs out.
      QVERIFY(f.open(QIODevice::WriteOnly) && f.write(earlier) == earlier.size() && f.flush());
    }
    QVERIFY(disk.fill(leave_kib));
    auto tab = Tab::create<ScriptedCodeTab>(9101, "orders code", orders, "python");
    QVERIFY(tab->open());
    // Over 64 KiB of code cannot fit into the 8 KiB that the roomier row leaves.
    set_code(tab.get(), tab->current_code() + "# " + QString(64 * 1024, 'x') + "\n");
    // A remembered path makes the save go straight to the existing file without a dialog.
    tab->last_saved_snippet_location = target;
    tab->_on_save_as_snippet();
    // The box's first line is the cause.
    const QStringList lines = boxes.texts().last().split('\n', Qt::SkipEmptyParts);
    QVERIFY2(!lines.isEmpty() && lines.at(0) == "Cannot save to " + target + ": No space left on device.",
             qPrintable(boxes.texts().last()));
    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), earlier);
    // Hidden files are listed too, since a temporary could have a name with a leading dot. The
    // .filler file is the one that uses up the disk.
    QCOMPARE(QDir(disk.folder()).entryList(QDir::Files | QDir::Hidden), (QStringList{".filler", "kept.py"}));
    tab->delete_();
  }
};

// Makes the main function with its application object and runs the class. The include after it is
// needed because a class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestCodeTab)
#include "tst_code_tab.moc"
