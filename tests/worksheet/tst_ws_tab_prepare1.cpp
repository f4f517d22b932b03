// The worksheet's delete, sort and filter commands, run on real worksheets in the main window with doubles for
// the dialogs they open: the step each records and the rows the engine then gives.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>
#include <cmath>

#include "cloud/cloud_app_manager.h"
#include "cloud/cloud_app_manager_factory.h"
#include "common/ws_fixture.h"
#include "common/ws_grid.h"
#include "common/ws_tab_driver.h"
#include "dialogs/filter_dialog.h"
#include "dialogs/formula_dialog.h"
#include "dialogs/pick_unique_value_dialog.h"
#include "dialogs/ws_tab_dialog_forms.h"
#include "feature_services.h"
#include "foundation/app_state.h"
#include "foundation/msg_box.h"
#include "foundation/signal_registry.h"
#include "shell/app_starter.h"
#include "shell/main_win.h"
#include "shell/tab.h"
#include "shell/tab_kind_registry.h"
#include "shell/tab_manager.h"
#include "shell_services.h"
#include "support/box_recorder.h"
#include "support/fake_feature_services.h"
#include "support/tab_requests.h"
#include "support/test_support.h"
#include "support/ws_tab_test_access.h"
#include "tab_kinds.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/steps/ordered_map.h"
#include "tavrixcore/ws/col_stats.h"
#include "tavrixcore/ws/sampling_settings.h"
#include "tavrixcore/ws/worksheet.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "worksheet/busy_notification_thread.h"
#include "worksheet/create_profile_thread.h"
#include "worksheet/step_builders.h"
#include "worksheet/ws_tab.h"
#include "worksheet/ws_tab_core.h"
#include "worksheet/ws_tab_dialogs.h"
#include "worksheet/ws_tab_ui.h"

using namespace tavrixcore;

// Qt Test keeps each cell of a data table in a QVariant, so a struct used as a column type, as in
// addColumn<QuickPivotTexts>() or addColumn<TimeSampleChoice>(), has to be known to the meta-type
// system. The macro belongs at global scope and ahead of the first use of the type, hence its
// place above the anonymous namespace.
Q_DECLARE_METATYPE(QuickPivotTexts)
Q_DECLARE_METATYPE(TimeSampleChoice)
using RenamePairs = QList<std::pair<QString, QString>>;
Q_DECLARE_METATYPE(RenamePairs)

namespace {

// Reads a step parameter that holds a list of flags, such as ASCENDING_LIST, into a typed list
// QCOMPARE can set against a QList<bool>. Elements go through toBool(), which converts, so the
// check is on the values and not on how the engine stored them.
QList<bool> bools(const Step& s, StepParam p) {
  QList<bool> out;
  for (const QVariant& v : s.step_params.value(p).toList()) out << v.toBool();
  return out;
}

// Reduces a step list to its kinds in order. A test can then compare the whole history in one
// line, for example LOAD, RUN_FILTER, SORT, and leave the parameters to separate checks.
QList<StepType> types(const QList<Step>& steps) {
  QList<StepType> out;
  for (const Step& s : steps) out << s.step_type;
  return out;
}

// Awkward names and values: blanks, "]", quotes, accents, the word BLANK, an empty cell.
const QByteArray FIXTURE =
    "id,\"my col\",\"a]b\",\"it's\",café,k\n"
    "1,b,x,3,é,2\n"
    "2,a,BLANK,1,e,1\n"
    "3,c,,2,f,2\n"
    "4,a,\"say \"\"hi\"\"\",4,g,1\n";

}  // namespace

// Each test follows one path: open a CSV in a real window, set the selection or mark a cell, store
// the answer a dialog double shall give, run the command, let the tab settle, then read the boxes
// shown, the recorded steps and the resulting rows. The doubles are lambdas that write to and read
// from the members below, so an answer may be set at any moment before the command runs. init()
// and cleanup() surround each data row, not just each test function, so no row may count on what
// another left in these members.
class TestWSTabPrepare1 : public QObject {
  Q_OBJECT

  tavrix_test::FakeWSServices fakes;

  // Both pass through start_window() in init() and close_window() in cleanup(). Members die in
  // reverse order of declaration, so a window still held when the object goes is destroyed before
  // its starter; keep win below starter.
  std::unique_ptr<AppStarter> starter;
  std::unique_ptr<MainWin> win;
  // Stands in for the message boxes. A test fills recorder.answers with the buttons to press, in
  // order, and reads back texts(), titles() and default_buttons(). An empty texts() after a
  // command is the usual proof that it ran without complaint.
  tavrix_test::BoxRecorder recorder{QMessageBox::Ok};
  QString dir;
  // what the dialog doubles saw and answer
  int sort_calls = 0;
  // The two lists the sort double was given. They differ on purpose: the first holds the whole
  // frame, hidden columns included, the second just the visible selection.
  QStringList sort_all_seen, sort_selected_seen;
  // Unset means the user cancelled. A set choice with empty lists means OK was pressed with no row
  // chosen, which the command answers with a message, so the two must not be mixed up.
  std::optional<SortChoice> sort_answer;
  int filter_calls = 0;
  QString filter_column_seen;
  QVariant filter_value_seen;
  QStringList filter_columns_seen, filter_types_seen;
  // Three states matter here: unset is Cancel, a set but empty text is OK on an empty filter, and
  // a set text is an expression. The first two record no step.
  std::optional<QString> filter_answer;
  using GroupByOutput = std::pair<QStringList, QList<std::pair<QString, QStringList>>>;
  std::optional<QuickPivotTexts> pivot_answer;
  // Holds three lists per call, in the order all columns, numeric columns, selected columns. Tests
  // index them as 0, 1 and 2, so the order in the double and in the checks has to stay the same.
  QList<QStringList> pivot_lists_seen;
  std::optional<TimeSampleChoice> time_sample_answer;
  // Same layout idea as the pivot lists, but with date columns first, then numeric columns, then
  // the selection.
  QList<QStringList> time_sample_lists_seen;
  bool time_sample_visualize_seen = false;
  std::optional<FormulaChoice> formula_answer;
  int group_by_calls = 0;
  QStringList group_by_all_seen, group_by_numeric_seen;
  // The first part names the group-by columns; the second lists each summary column with its
  // methods. The order in the second part is kept down to the recorded step, which is why it is a
  // list of pairs and not a hash.
  std::optional<GroupByOutput> group_by_answer;
  std::optional<SnippetChoice> snippet_answer;
  int snippet_calls = 0;
  // tab requests seen on the signal hub: "chart", or the code tab's mode; with the columns at that moment
  QStringList requests;
  // Runs parallel to requests: entry i holds the columns the asking worksheet had when request i
  // was made, or an empty list if the asking tab was no worksheet. This is how a test can tell
  // that a renaming was finished before the code tab was asked for.
  QList<QStringList> columns_at_request;
  int settings_requests = 0;
  // Kept so that cleanup() can cut them. Without that, handlers of an earlier data row could still
  // be connected on the hub, and one request would be noted twice.
  QList<QMetaObject::Connection> hub_connections;

  WSTab* open_file(const QString& path) { return ws_fixture::open_file(*win, path); }

  // A command may return while its step is still running, as commands_refused_while_busy shows
  // with a tab that is not ready right after a filter. So steps, rows and messages are read after
  // this call. It reports failure by returning false; wrap it in QVERIFY so that the test stops
  // there.
  bool settle(WSTab* tab) { return ws_fixture::settle(*win, tab); }

  // Arm this before running the command: a modal dialog holds the command until it is closed, so
  // nothing after the command in the test could answer it. Handlers that found no dialog are
  // removed in cleanup(), which deletes the timers that are children of this object.
  template <class D>
  void on_next_dialog(std::function<void(D*)> handle) {
    ws_fixture::on_next_dialog<D>(this, std::move(handle));
  }

  // Answers the next input boxes in turn (none: cancel) and records their presets.
  void answer_boxes(QList<std::optional<QString>> answers, QStringList* presets) {
    // End of the recursion: with no answers left, no further box is waited for. A test must
    // therefore give one entry for each box it expects, counting a box that is asked again after a
    // refused name.
    if (answers.isEmpty()) return;
    // The list is captured by value and the lambda is mutable, so each level takes the first
    // answer off its own copy and passes the rest on. The presets are reached through a pointer,
    // so the caller's list has to live until the last box is closed, in practice until settle()
    // has returned.
    on_next_dialog<QInputDialog>([this, answers, presets](QInputDialog* d) mutable {
      const std::optional<QString> a = answers.takeFirst();
      *presets << d->textValue();
      // The next handler is armed before this box is closed, because accept() or reject() lets the
      // command go on and open its next box. With answers "kk" and nullopt, the first box is
      // accepted with "kk" while the second one already has its handler, which rejects it.
      answer_boxes(answers, presets);
      if (a) {
        d->setTextValue(*a);
        d->accept();
      } else {
        d->reject();
      }
    });
  }

  // Goes through the menu action, so the wiring from action to command is tested too. A disabled
  // QAction ignores trigger(), and a name that matches no action triggers nothing; spell the name
  // exactly as the tab lists it.
  static void trigger(WSTab* tab, const QString& name) {
    for (const auto& a : tab->tab_action_list)
      if (a->name == name) a->popup_action->trigger();
  }
  // The commands behind the tab-opening actions, called directly (the actions are off while the tab is busy,
  // Snippets shows among the preview features only).
  static void command(WSTab* tab, const QString& name) {
    // The name has to be one of these six keys. QHash::value() gives a null member pointer for an
    // unknown name, and calling through it is undefined.
    const QHash<QString, void (WSTab::*)()> commands{
        {"graph", &WSTab::on_graph},     {"code", &WSTab::on_code},         {"sql", &WSTab::on_sql},
        {"open_ai_gpt", &WSTab::on_gpt}, {"snippets", &WSTab::on_snippets}, {"profile", &WSTab::on_profile}};
    (tab->*commands.value(name))();
  }

  // Writes the file anew for each call. Worth having at hand when reading expected ids: by id 1 to
  // 4, k is 2, 1, 2, 1; "it's" is 3, 1, 2, 4; "my col" is b, a, c, a; "a]b" is x, the word BLANK,
  // an empty cell, and a text with double quotes. The ties in k and "my col" are what the sort
  // tests rely on.
  WSTab* open_fixture() { return open_file(tavrix_test::write_file(dir, "awkward.csv", FIXTURE)); }

  // Returns a copy, so a list taken before a command remains as it was and can be compared with
  // the list afterwards.
  static QList<Step> steps(WSTab* tab) { return tab->wsm()->ws()->step_list(); }
  // Gives the cells as text in the current row order. An empty cell reads as "", and a whole
  // number in a decimal column reads with its point, such as "0.0" or "7.0", which is why expected
  // values in decimal columns look that way.
  static QStringList col(WSTab* tab, const QString& name) { return ws_fixture::column(tab->wsm(), name); }
  // Frame order with hidden columns included. Hiding is a matter of the view records, so it never
  // shortens this list.
  static QStringList columns(WSTab* tab) { return tab->wsm()->ws()->df()->columns(); }
  // Selects names in the given order; hidden ones are hidden.
  static void select(WSTab* tab, const QStringList& names, const QStringList& hidden = {}) {
    // Writes straight into the view records and visits every column, so an earlier selection is
    // replaced and not added to. The position in names becomes select_order, and -1 marks a column
    // not selected. A column may be selected and hidden at once: select(tab, {"k", "id"}, {"id"})
    // gives k order 0 and id order 1, with id hidden.
    for (ColViewStat& c : tab->wsm()->ws()->col_view_stat_list()) {
      c.is_hidden = hidden.contains(c.col_name);
      c.is_selected = names.contains(c.col_name);
      c.select_order = c.is_selected ? names.indexOf(c.col_name) : -1;
    }
  }
  // Marks a cell as clicked, by data-frame row and column.
  static void click(WSTab* tab, int row, const QString& column) {
    // The tab keeps the clicked column as a view index, so the name is translated through the view
    // records, while the row is stored as given. Commands that use the mark set both back to -1
    // when they are done, so click again before running another one. A name that is not found
    // leaves the column index as it was.
    tab->table_cell_click_row_index = row;
    const auto& list = tab->wsm()->ws()->col_view_stat_list();
    for (const ColViewStat& c : list)
      if (c.col_name == column) tab->table_cell_click_column_index = c.view_index;
  }

 private slots:
  // Runs once for the whole executable. What is installed here is shared by all tests; what a test
  // may change is set again in init().
  void initTestCase() {
    AppStarter::print_line = [](const QString&) {};
    register_tab_kinds(tab_kinds_glbl());
    install_shell_services();
    install_feature_services();
    // The doubles go in after the real services. Tests that call fakes.on.clear_dialogs() then
    // reach the installed dialogs instead of the lambdas set in init().
    fakes.install();
    BusyNotificationThread::set_wait_msec_for_tests(50);
    dir = tavrix_test::temp_dir(QStringLiteral("prepare1"));
  }

  // Qt Test calls this before each data row. The answers are reset to unset, meaning Cancel, and
  // the counters to zero; a left-over sort_answer would otherwise make
  // a_cancelled_sort_changes_nothing record a sort.
  void init() {
    recorder.clear();
    recorder.answers.clear();
    sort_calls = filter_calls = group_by_calls = 0;
    group_by_answer.reset();
    pivot_answer.reset();
    time_sample_answer.reset();
    formula_answer.reset();
    time_sample_lists_seen.clear();
    pivot_lists_seen.clear();
    sort_answer.reset();
    filter_answer.reset();
    sort_all_seen.clear();
    sort_selected_seen.clear();
    filter_column_seen.clear();
    // An invalid QVariant is a result of its own: it means the command passed no cell value to the
    // filter dialog. filter_dialog_preset compares isValid(), so an old value must not survive
    // here.
    filter_value_seen = QVariant();
    snippet_answer.reset();
    snippet_calls = 0;
    requests.clear();
    columns_at_request.clear();
    settings_requests = 0;
    // Comes before the rest because the lines below need the window and the signal hub. If it
    // fails, Qt Test does not run the test function for this row.
    QVERIFY(ws_fixture::start_window(starter, win));
    // The dialog doubles are assigned again for every row, since some tests replace one
    // (fakes.on.filter) or drop them with clear_dialogs(). Services not assigned here, such as
    // verify_wn_is_active, keep whatever a test leaves in them, so such a test has to put the old
    // one back itself.
    tavrix_test::WSServiceAnswers& d = fakes.on;
    // Returns the member as it stands when the dialog would open. The counter tells "opened and
    // cancelled" apart from "never opened", which give the same step list.
    d.sort = [this](QWidget*, const QStringList& all, const QStringList& selected) {
      ++sort_calls;
      sort_all_seen = all;
      sort_selected_seen = selected;
      return sort_answer;
    };
    d.group_by = [this](QWidget*, const QStringList& all, const QStringList& numeric) {
      ++group_by_calls;
      group_by_all_seen = all;
      group_by_numeric_seen = numeric;
      return group_by_answer;
    };
    // The order in this brace list defines the indexes used in quick_pivot_reads_the_form.
    d.quick_pivot = [this](QWidget*, const QStringList& all, const QStringList& numeric, const QStringList& selected) {
      pivot_lists_seen = {all, numeric, selected};
      return pivot_answer;
    };
    d.time_sample = [this](QWidget*, const QStringList& dates, const QStringList& numbers, const QStringList& selected,
                           bool visualize) {
      time_sample_lists_seen = {dates, numbers, selected};
      time_sample_visualize_seen = visualize;
      return time_sample_answer;
    };
    // Keeps no record of its arguments: the formula tests that care about what the builder is
    // given use the real dialog instead.
    d.formula = [this](QWidget*, const WorksheetManagerPtr&) { return formula_answer; };
    d.snippet = [this](QWidget*, Tab*) {
      ++snippet_calls;
      return snippet_answer;
    };
    // Offline: no Cloud Worker region at all, local containers included.
    tavrixcore::core_conf_glbl().cloud__local_container_enabled.set(false);
    // The manager is a singleton for the process, so one made for an earlier row may still be
    // there, and a new one is made only if there is none. The GPT and profile commands need it for
    // the question they ask when offline.
    if (!CloudAppManagerFactory::find_singleton()) win->create_cloud_node_mgr();
    SignalRegistry* hub = session_state_glbl().signal_hub.get();
    // Appends to both lists in one call, which keeps their indexes in step. The columns are read
    // at the moment of the signal; reading them at the end of the test would not show whether the
    // request came before or after a renaming.
    const auto note = [this](Tab* tab, const QString& what) {
      requests << what;
      auto* ws = qobject_cast<WSTab*>(tab);
      columns_at_request << (ws ? columns(ws) : QStringList());
    };
    // The chart request carries no mode, so it is noted under the fixed word "chart". Script
    // requests are noted by their mode, for instance "sql" or "python", which lets one list show
    // both what was asked for and in which order.
    hub_connections << connect_to_on_create_chart_tab(
        *hub, [note](Tab* tab, SignalRegistry::LayerStructPtr, QString) { note(tab, "chart"); });
    hub_connections << connect_to_on_create_script_tab(*hub,
                                                       [note](Tab* tab, QString mode, QString) { note(tab, mode); });
    // Counted and not noted in requests, so that a test can demand an empty request list and still
    // see that the settings were asked for.
    hub_connections << hub->connect_to_on_settings([this](QString, QString) { ++settings_requests; });
    // Takes the preset column and value as well as the column lists, because the filter dialog
    // opens differently for a clicked cell, a selected header and no selection.
    d.filter = [this](QWidget*, const UniqueValueProvider&, const QString& column, const QVariant& value,
                      const QStringList& cols, const QStringList& dtypes) {
      ++filter_calls;
      filter_column_seen = column;
      filter_value_seen = value;
      filter_columns_seen = cols;
      filter_types_seen = dtypes;
      return filter_answer;
    };
  }

  // Runs after failed rows too, so whatever a QVERIFY broke off midway ends here. Signal handlers
  // go first, then waiting dialog handlers, then the window, so none of the test's own handlers is
  // still armed while the window closes.
  void cleanup() {
    for (const auto& c : hub_connections) QObject::disconnect(c);
    hub_connections.clear();
    // an answer no box took must not answer the next test's box
    for (QTimer* t : findChildren<QTimer*>()) delete t;
    ws_fixture::close_window(starter, win);
  }

  // ---- delete

  void delete_records_the_selection_in_order_data() {
    // The three columns are the names selected, in click order, the names hidden, and the names
    // expected in the step. A hidden name in the first list tests that the command leaves out what
    // the user cannot see.
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QStringList>("hidden");
    QTest::addColumn<QStringList>("deleted");  // empty: refused
    // The order differs from the frame's, where id comes first and café after "a]b". The step has
    // to repeat the order of selection, so a command that walked the frame instead would fail this
    // row.
    QTest::newRow("selection order kept")
        << QStringList{"café", "id", "a]b"} << QStringList{} << QStringList{"café", "id", "a]b"};
    QTest::newRow("names with blanks and quotes")
        << QStringList{"my col", "it's"} << QStringList{} << QStringList{"my col", "it's"};
    QTest::newRow("a hidden column stays") << QStringList{"k", "id"} << QStringList{"id"} << QStringList{"k"};
    // The selection is not empty in the records, but it is once hidden columns are left out. It
    // must then be refused with the same message as no selection at all.
    QTest::newRow("all hidden is no selection") << QStringList{"k"} << QStringList{"k"} << QStringList{};
    QTest::newRow("nothing selected") << QStringList{} << QStringList{} << QStringList{};
  }
  // Covers both outcomes. A refusal is checked by its message and an unchanged step list and
  // frame; a deletion by the step's kind and column list and by the columns left. Steps are
  // compared with a count taken before the command, because the list already holds the load.
  void delete_records_the_selection_in_order() {
    QFETCH(QStringList, selected);
    QFETCH(QStringList, hidden);
    QFETCH(QStringList, deleted);
    WSTab* tab = open_fixture();
    QVERIFY(tab);
    const QStringList before_cols = columns(tab);
    const int before = steps(tab).size();
    select(tab, selected, hidden);
    tab->on_delete_column();
    QVERIFY(settle(tab));
    if (deleted.isEmpty()) {
      QCOMPARE(recorder.texts(), QStringList{"Please select visible column(s) for this step."});
      QCOMPARE(steps(tab).size(), before);
      QCOMPARE(columns(tab), before_cols);
      return;
    }
    QVERIFY2(recorder.texts().isEmpty(), qPrintable(recorder.texts().join('|')));
    QCOMPARE(steps(tab).size(), before + 1);
    QCOMPARE(steps(tab).last().step_type, StepType::DELETE_COLUMNS);
    QCOMPARE(steps(tab).last().step_params.value(StepParam::COLUMN_LIST).toStringList(), deleted);
    // The expected frame is the old list without the deleted names, so it also proves that the
    // remaining columns keep their order. For café, id and "a]b" that leaves "my col", "it's", k.
    QStringList left = before_cols;
    for (const QString& d : deleted) left.removeAll(d);
    QCOMPARE(columns(tab), left);
  }

  // Delete and Backspace pressed on the grid delete the selected columns; typed into an edit box of the tab they
  // edit its text and record no step.
  void delete_key_deletes_the_selected_columns_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("in_edit_box");
    QTest::addColumn<QString>("box_text_after");
    // The box holds "abc" with the cursor after the first letter. Keys sent to the grid leave it
    // alone; in the box Delete takes the letter behind the cursor, giving "ac", and Backspace the
    // one before it, giving "bc".
    QTest::newRow("Delete on the grid") << int(Qt::Key_Delete) << false << "abc";
    QTest::newRow("Backspace on the grid") << int(Qt::Key_Backspace) << false << "abc";
    QTest::newRow("Delete in an edit box") << int(Qt::Key_Delete) << true << "ac";
    QTest::newRow("Backspace in an edit box") << int(Qt::Key_Backspace) << true << "bc";
  }
  // The column is selected in every row, also when the key goes to the edit box. The box rows
  // therefore show that focus alone decides whether the key reaches the delete command.
  void delete_key_deletes_the_selected_columns() {
    QFETCH(int, key);
    QFETCH(bool, in_edit_box);
    QFETCH(QString, box_text_after);
    WSTab* tab = open_fixture();
    QVERIFY(tab);
    select(tab, {"my col"});
    const int before = steps(tab).size();
    // A filter box of the tab's own page.
    auto box = std::make_unique<QLineEdit>(QStringLiteral("abc"), tab->tab_widget);
    // The box has the tab's page as parent and a unique_ptr as owner. It is deleted when the
    // function ends, which takes it off its parent before cleanup() closes the window, so it is
    // not deleted a second time.
    box->show();
    box->setCursorPosition(1);
    QWidget* target = in_edit_box ? static_cast<QWidget*>(box.get()) : tab->ui->table_view;
    target->setFocus();
    // Focus may arrive only after pending events have run, so this keeps checking instead of
    // comparing once. The key must not be sent before the intended widget has the focus.
    QTRY_COMPARE(QApplication::focusWidget(), target);
    QTest::keyClick(target, Qt::Key(key));
    QVERIFY(settle(tab));
    QCOMPARE(box->text(), box_text_after);
    // The flag doubles as the expected value: the column is still there exactly when the key was
    // typed into the box. The step count below follows the same rule.
    QCOMPARE(columns(tab).contains("my col"), in_edit_box);
    QCOMPARE(steps(tab).size(), in_edit_box ? before : before + 1);
    if (!in_edit_box) QCOMPARE(steps(tab).last().step_type, StepType::DELETE_COLUMNS);
  }

  // Every command stops at the busy pop-up while a step runs: no dialog, no selection error, no tab request, no
  // step.
  void commands_refused_while_busy_data() {
    // The first four names are told apart in the test itself, the other six are keys of command().
    // A new command needs an entry in one of the two places as well as here.
    QTest::addColumn<QString>("name");
    for (const char* c : {"delete", "sort dialog", "sort ascending", "filter", "graph", "code", "sql", "open_ai_gpt",
                          "snippets", "profile"})
      QTest::newRow(c) << QString(c);
  }
  // Makes the tab busy with a real filter and starts the second command without settling in
  // between. The commands are called directly, since the menu actions are off during a run and
  // would hide whether the command itself checks.
  void commands_refused_while_busy() {
    QFETCH(QString, name);
    WSTab* tab = open_fixture();
    QVERIFY(tab);
    const int before = steps(tab).size();
    // With nothing selected, a delete or quick sort that looked at the selection before the busy
    // state would report the selection. The expected busy text thus fixes the order of the two
    // checks.
    select(tab, {});
    filter_answer = QString("col[id] > 0");
    QVERIFY(ws_grid::open_filter(*tab));
    // The filter that makes the tab busy uses the same double, so its call is confirmed here and
    // the counter is set to zero before the command under test. Otherwise the sum of dialog calls
    // at the end could not be zero.
    QCOMPARE(filter_calls, 1);
    QVERIFY(!tab->ready());
    filter_calls = 0;
    // Each double now has an answer that would record something. If a command got past the busy
    // check, it would show in the call counters and in the step count and not pass as a cancelled
    // dialog.
    sort_answer = SortChoice{{"id"}, {true}};
    filter_answer = QString("col[id] > 1");
    snippet_answer = SnippetChoice{};
    if (name == "delete")
      tab->on_delete_column();
    else if (name == "sort dialog")
      tab->on_sort_column();
    else if (name == "sort ascending")
      tab->on_sort_column(true, true);
    else if (name == "filter")
      tab->on_filter();
    else
      command(tab, name);
    QVERIFY(settle(tab));
    QCOMPARE(recorder.texts(), QStringList{"Worksheet is busy.."});
    QCOMPARE(sort_calls + filter_calls + snippet_calls, 0);
    QCOMPARE(requests, QStringList{});
    // The one extra step belongs to the filter that kept the tab busy; the refused command adds
    // none, also not later when the tab is free again.
    QCOMPARE(steps(tab).size(), before + 1);
  }

  // ---- sort

  void quick_sort_records_the_selection_data() {
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QStringList>("hidden");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<QStringList>("sort_columns");
    QTest::addColumn<QStringList>("ids");
    // Traced on the fixture: k = 1 holds ids 2 and 4, k = 2 holds 1 and 3. Within k = 1 "my col"
    // is a for both, so they keep the loaded order; within k = 2 b comes before c. That gives 2,
    // 4, 1, 3.
    QTest::newRow("two keys ascending") << QStringList{"k", "my col"} << QStringList{} << true
                                        << QStringList{"k", "my col"} << QStringList{"2", "4", "1", "3"};
    // Not the ascending result reversed. With k = 2 first, c comes before b, giving 3 and 1; ids 2
    // and 4 tie on both keys and still come in the loaded order, giving 3, 1, 2, 4 and not 3, 1,
    // 4, 2.
    QTest::newRow("two keys descending") << QStringList{"k", "my col"} << QStringList{} << false
                                         << QStringList{"k", "my col"} << QStringList{"3", "1", "2", "4"};
    QTest::newRow("name with quote") << QStringList{"it's"} << QStringList{} << false << QStringList{"it's"}
                                     << QStringList{"4", "1", "3", "2"};
    // The hidden k is dropped from the keys and "it's" sorts alone: its values 1, 2, 3, 4 belong
    // to ids 2, 3, 1, 4.
    QTest::newRow("hidden column left out") << QStringList{"k", "it's"} << QStringList{"k"} << true
                                            << QStringList{"it's"} << QStringList{"2", "3", "1", "4"};
    // Five is the largest number taken; sort_refuses_six_columns holds the other side of the
    // limit. Ids 2 and 4 tie on the first two keys and are settled by the third, where BLANK comes
    // before the text starting with "say".
    QTest::newRow("exactly five") << QStringList{"k", "my col", "a]b", "it's", "café"} << QStringList{} << true
                                  << QStringList{"k", "my col", "a]b", "it's", "café"}
                                  << QStringList{"2", "4", "1", "3"};
  }
  // The first argument of on_sort_column() picks the quick sort, which takes the selection as its
  // keys and opens no dialog; the second is the direction. sort_calls must therefore stay at 0.
  void quick_sort_records_the_selection() {
    QFETCH(QStringList, selected);
    QFETCH(QStringList, hidden);
    QFETCH(bool, ascending);
    QFETCH(QStringList, sort_columns);
    QFETCH(QStringList, ids);
    WSTab* tab = open_fixture();
    QVERIFY(tab);
    select(tab, selected, hidden);
    ascending ? tab->on_sort_column(true, true) : tab->on_sort_column(true, false);
    QVERIFY(settle(tab));
    QVERIFY2(recorder.texts().isEmpty(), qPrintable(recorder.texts().join('|')));
    QCOMPARE(sort_calls, 0);
    const Step last = steps(tab).last();
    QCOMPARE(last.step_type, StepType::SORT);
    // Compares the complete key list in order, so an extra parameter in the step fails the test as
    // well as a missing one.
    QCOMPARE(last.step_params.keys(), (QList<StepParam>{StepParam::COLUMN_LIST, StepParam::ASCENDING_LIST}));
    QCOMPARE(last.step_params.value(StepParam::COLUMN_LIST).toStringList(), sort_columns);
    // One direction for each key, all alike in a quick sort. The list has to be as long as the
    // column list, hence it is built from sort_columns and not from the selection, which may hold
    // hidden names.
    QCOMPARE(bools(last, StepParam::ASCENDING_LIST), QList<bool>(sort_columns.size(), ascending));
    QCOMPARE(col(tab, "id"), ids);
  }

  void sort_refuses_six_columns_data() {
    QTest::addColumn<int>("command");
    QTest::newRow("dialog") << 0;
    QTest::newRow("ascending") << 1;
    QTest::newRow("descending") << 2;
  }
  // Runs the three ways to sort through the same refusal. For the dialog command the refusal has
  // to come before the dialog opens, which the zero in sort_calls shows.
  void sort_refuses_six_columns() {
    QFETCH(int, command);
    WSTab* tab = open_fixture();
    QVERIFY(tab);
    const int before = steps(tab).size();
    // The fixture has six columns, one more than the limit, and none is hidden, so they all count.
    select(tab, columns(tab));
    sort_answer = SortChoice{{"id"}, {true}};
    command == 0   ? tab->on_sort_column()
    : command == 1 ? tab->on_sort_column(true, true)
                   : tab->on_sort_column(true, false);
    QVERIFY(settle(tab));
    QCOMPARE(recorder.texts(), QStringList{"Please select 5 or less columns to sort."});
    QCOMPARE(sort_calls, 0);
    QCOMPARE(steps(tab).size(), before);
  }

  // A sort without a column is refused with a message: the earlier sort and the rows stay as they were.
  void sort_without_a_column_is_refused_data() {
    QTest::addColumn<int>("command");
    QTest::newRow("quick ascending, nothing selected") << 1;
    QTest::newRow("quick descending, nothing selected") << 2;
    QTest::newRow("dialog with no row chosen") << 0;
  }
  // Starts from a sorted grid because a new sort normally replaces the earlier one. A refusal that
  // came after the old sort had been removed would show as a changed step list or as rows back in
  // the loaded order.
  void sort_without_a_column_is_refused() {
    QFETCH(int, command);
    WSTab* tab = open_fixture();
    QVERIFY(tab);
    select(tab, {"it's"});
    tab->on_sort_column(true, false);
    QVERIFY(settle(tab));
    const QList<StepType> before = types(steps(tab));
    const QStringList ids = col(tab, "id");
    // Now nothing is selected, which is what the two quick commands trip over. The dialog command
    // instead gets an accepted choice with no keys from the double; both ways must lead to the
    // same message.
    select(tab, {});
    sort_answer = SortChoice{{}, {}};
    command == 0   ? tab->on_sort_column()
    : command == 1 ? tab->on_sort_column(true, true)
                   : tab->on_sort_column(true, false);
    QVERIFY(settle(tab));
    QCOMPARE(recorder.texts(), QStringList{"Please select column(s) to sort."});
    QCOMPARE(types(steps(tab)), before);
    QCOMPARE(steps(tab).last().step_params.value(StepParam::COLUMN_LIST).toStringList(), QStringList{"it's"});
    QCOMPARE(col(tab, "id"), ids);
  }

  // The dialog may choose freely among the columns, so the recorded keys come from its answer and
  // not from the selection. The answer here sorts by the hidden id to show that.
  void sort_dialog_gets_every_column_and_the_selection() {
    WSTab* tab = open_fixture();
    QVERIFY(tab);
    select(tab, {"k", "id"}, {"id"});
    sort_answer = SortChoice{{"k", "id"}, {false, true}};
    tab->on_sort_column();
    QVERIFY(settle(tab));
    QCOMPARE(sort_calls, 1);
    QCOMPARE(sort_all_seen, columns(tab));  // hidden ones included
    QCOMPARE(sort_selected_seen, QStringList{"k"});
    const Step last = steps(tab).last();
    QCOMPARE(last.step_params.value(StepParam::COLUMN_LIST).toStringList(), (QStringList{"k", "id"}));
    QCOMPARE(bools(last, StepParam::ASCENDING_LIST), (QList<bool>{false, true}));
    // k descending puts ids 1 and 3 ahead of 2 and 4, and id ascending orders each pair, so the
    // result is 1, 3, 2, 4. Mixed directions also show that each flag is tied to its own key.
    QCOMPARE(col(tab, "id"), (QStringList{"1", "3", "2", "4"}));
  }

  // A new sort replaces the earlier ones through a replay: one SORT step, and rows equal to a replay of the
  // list (ties of the new key keep the loaded order, not the earlier sort's).
  void a_second_sort_replaces_the_first() {
    // Uses a filter between the two sorts, so that the replacement has to take a step out of the
    // middle of the list and not merely swap the last one.
    WSTab* tab = open_fixture();
    QVERIFY(tab);
    select(tab, {"it's"});
    tab->on_sort_column(true, false);
    QVERIFY(settle(tab));
    // "it's" descending is 4, 3, 2, 1, which belongs to ids 4, 1, 3, 2. This order is needed below
    // to tell a replay from a sort of the grid as it stands.
    QCOMPARE(col(tab, "id"), (QStringList{"4", "1", "3", "2"}));
    filter_answer = QString("col[id] != 3");
    QVERIFY(ws_grid::open_filter(*tab));
    QVERIFY(settle(tab));
    QCOMPARE(steps(tab).last().step_params.value(StepParam::FILTER_EXPRESSION).toString(), *filter_answer);
    select(tab, {"k"});
    tab->on_sort_column(true, true);
    QVERIFY(settle(tab));
    // The earlier SORT is gone and the new one stands after the filter. Replayed from the file,
    // the filter leaves 1, 2, 4; k ascending then puts 2 and 4, tied at 1, in loaded order ahead
    // of 1.
    QCOMPARE(types(steps(tab)), (QList<StepType>{StepType::LOAD, StepType::RUN_FILTER, StepType::SORT}));
    QCOMPARE(steps(tab).last().step_params.value(StepParam::COLUMN_LIST).toStringList(), QStringList{"k"});
    QCOMPARE(col(tab, "id"), (QStringList{"2", "4", "1"}));  // not 4, 2, 1 as sorting the sorted grid gives
    // undo gives back the sort it replaced; redo brings the new one again
    tab->on_undo();
    QVERIFY(settle(tab));
    // Undo has to bring back the replaced sort at its old place before the filter, not just drop
    // the newest step. Rows 4, 1, 2 are the first sort's order without id 3.
    QCOMPARE(types(steps(tab)), (QList<StepType>{StepType::LOAD, StepType::SORT, StepType::RUN_FILTER}));
    QCOMPARE(col(tab, "id"), (QStringList{"4", "1", "2"}));
    tab->on_redo();
    QVERIFY(settle(tab));
    QCOMPARE(col(tab, "id"), (QStringList{"2", "4", "1"}));
    QVERIFY2(recorder.texts().isEmpty(), qPrintable(recorder.texts().join('|')));
  }

  // Undo gives back exactly the rows before the step it undoes, also after a sort that replaced the earlier
  // ones: the grid, the Steps list and a formula over the rows' order added then; Redo the rows after it.
  void undo_after_a_replacing_sort_data() {
    // One row describes a whole session: the commands to run, how many to undo, what follows, and
    // then the rows, the step names after the load, and the formula's cells. The cells are
    // compared in the "cumsum" rows alone.
    QTest::addColumn<QStringList>("sorts");  // quick sorts, ascending, one key each; or "filter <expression>"
    QTest::addColumn<int>("undos");
    QTest::addColumn<QString>("then");  // "", "cumsum" or "redo"
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QStringList>("step_names");
    QTest::addColumn<QStringList>("cumsum");
    QTest::newRow("sort A, undo") << QStringList{"k"} << 1 << "" << QStringList{"1", "2", "3", "4"} << QStringList{}
                                  << QStringList{};
    // The formula adds up id in the order of the rows, so it reveals the order the engine works on
    // and not just what the grid shows. In loaded order the sums of 1, 2, 3, 4 are 1, 3, 6, 10.
    QTest::newRow("sort A, undo, CUMSUM")
        << QStringList{"k"} << 1 << "cumsum" << QStringList{"1", "2", "3", "4"}
        << QStringList{"Formula c = CUMSUM(col[id])"} << QStringList{"1", "3", "6", "10"};
    QTest::newRow("sort A, undo, redo") << QStringList{"k"} << 1 << "redo" << QStringList{"2", "4", "1", "3"}
                                        << QStringList{"Sort by k (ascending)"} << QStringList{};
    QTest::newRow("sort B replacing A, undo") << QStringList{"k", "id"} << 1 << "" << QStringList{"2", "4", "1", "3"}
                                              << QStringList{"Sort by k (ascending)"} << QStringList{};
    // After the undo the sort by k is in force again, with rows 2, 4, 1, 3, so the running sums
    // are 2, 6, 7, 10. Had undo restored the grid but not the engine's frame, the sums would be 1,
    // 3, 6, 10.
    QTest::newRow("sort B replacing A, undo, CUMSUM")
        << QStringList{"k", "id"} << 1 << "cumsum" << QStringList{"2", "4", "1", "3"}
        << QStringList{"Sort by k (ascending)", "Formula c = CUMSUM(col[id])"} << QStringList{"2", "6", "7", "10"};
    QTest::newRow("sort B replacing A, undo, redo")
        << QStringList{"k", "id"} << 1 << "redo" << QStringList{"1", "2", "3", "4"}
        << QStringList{"Sort by id (ascending)"} << QStringList{};
    // The first undo takes back the filter, which returns id 3; the second takes back the sort by
    // id, which returns the sort by k it had replaced.
    QTest::newRow("sort B replacing A, a filter, undo twice")
        << QStringList{"k", "id", "filter col[id] != 3"} << 2 << "" << QStringList{"2", "4", "1", "3"}
        << QStringList{"Sort by k (ascending)"} << QStringList{};
    QTest::newRow("sort C replacing B replacing A, undo twice")
        << QStringList{"k", "it's", "id"} << 2 << "" << QStringList{"2", "4", "1", "3"}
        << QStringList{"Sort by k (ascending)"} << QStringList{};
    // Each replacement is its own entry in the undo history: two undos lead from id over "it's"
    // back to k, and one redo leads to "it's" again, not straight to id.
    QTest::newRow("sort C replacing B replacing A, undo twice, redo")
        << QStringList{"k", "it's", "id"} << 2 << "redo" << QStringList{"2", "3", "1", "4"}
        << QStringList{"Sort by it's (ascending)"} << QStringList{};
  }
  // Replays the row's session through the real commands and settles after each one, because a
  // command given to a busy tab would be refused.
  void undo_after_a_replacing_sort() {
    QFETCH(QStringList, sorts);
    QFETCH(int, undos);
    QFETCH(QString, then);
    QFETCH(QStringList, ids);
    QFETCH(QStringList, step_names);
    QFETCH(QStringList, cumsum);
    WSTab* tab = open_fixture();
    QVERIFY(tab);
    for (const QString& key : sorts) {
      if (key.startsWith("filter ")) {
        // The text after the marker is the expression; "filter " is seven characters long, so
        // "filter col[id] != 3" yields "col[id] != 3".
        filter_answer = key.mid(7);
        QVERIFY(ws_grid::open_filter(*tab));
      } else {
        select(tab, {key});
        tab->on_sort_column(true, true);
      }
      QVERIFY(settle(tab));
    }
    // However many sorts were run, the list holds a single SORT before the undos begin. This
    // confirms that replacement took place, which the rest of the test depends on.
    QCOMPARE(types(steps(tab)).count(StepType::SORT), 1);
    for (int i = 0; i < undos; ++i) {
      tab->on_undo();
      QVERIFY(settle(tab));
    }
    if (then == "cumsum") {
      formula_answer = FormulaChoice{"c", "CUMSUM(col[id])", {}};
      trigger(tab, "formula");
      QVERIFY(settle(tab));
      QCOMPARE(col(tab, "c"), cumsum);
    } else if (then == "redo") {
      tab->on_redo();
      QVERIFY(settle(tab));
    }
    QVERIFY2(recorder.texts().isEmpty(), qPrintable(recorder.texts().join('|')));
    QCOMPARE(col(tab, "id"), ids);
    QStringList names;
    // Leaves out the first step, whose kind is checked on its own below; the expected names in the
    // data rows start after the load.
    for (const Step& s : steps(tab).mid(1)) names << s.get_friendly_name();
    QCOMPARE(names, step_names);
    QCOMPARE(steps(tab).first().step_type, StepType::LOAD);
  }

  // Sort, formula, sort: a formula over the rows' order keeps, row by row, the values it had in the first
  // order (the earlier sort stays before it); a row-wise one lets the new sort replace the earlier. Undo gives
  // back the rows before the new sort, cell by cell.
  void a_sort_after_an_order_formula_keeps_its_values_data() {
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QStringList>("by_id");  // the formula's value for id 1..4 in the first order (4, 1, 3, 2)
    QTest::addColumn<int>("sorts");
    // In the first order the ids run 4, 1, 3, 2 and the running sums are 4, 5, 8, 10. Listed by id
    // that is 5, 10, 8, 4. Replaying the formula on another order would give other sums, so the
    // earlier sort has to stay and two SORT steps remain.
    QTest::newRow("CUMSUM") << "CUMSUM(col[id])" << QStringList{"5", "10", "8", "4"} << 2;
    // Each row takes the id of the row above: 4 has none, 1 gets 4, 3 gets 1, 2 gets 3. Listed by
    // id that is 4, 3, 1 and an empty cell.
    QTest::newRow("LAG") << "LAG(col[id], 1)" << QStringList{"4", "3", "1", ""} << 2;
    // Depends on its own row only, so the values are the same in any order. The first sort can be
    // replaced and a single SORT remains.
    QTest::newRow("row-wise") << "col[id] * 2" << QStringList{"2", "4", "6", "8"} << 1;
  }
  // Checks the same values three times: after the formula, after the second sort, and in row order
  // after the undo. The values are compared by id in the first two cases, since the second sort
  // moves the rows.
  void a_sort_after_an_order_formula_keeps_its_values() {
    QFETCH(QString, formula);
    QFETCH(QStringList, by_id);
    QFETCH(int, sorts);
    WSTab* tab = open_fixture();
    QVERIFY(tab);
    select(tab, {"it's"});
    tab->on_sort_column(true, false);
    QVERIFY(settle(tab));
    formula_answer = FormulaChoice{"f", formula, {}};
    trigger(tab, "formula");
    QVERIFY(settle(tab));
    QVERIFY2(recorder.texts().isEmpty(), qPrintable(recorder.texts().join('|')));
    const QStringList ids_before = col(tab, "id"), f_before = col(tab, "f");
    const QList<Step> steps_before = steps(tab);
    QCOMPARE(ids_before, (QStringList{"4", "1", "3", "2"}));
    // Puts the formula's cells into slots by id, id 1 in slot 0 up to id 4 in slot 3, so the
    // result does not depend on the present row order. The list is made with four slots up front
    // because ids arrive in any order; ids outside 1 to 4 would not fit.
    const auto by_id_now = [tab] {
      QStringList out(4);
      const QStringList ids = col(tab, "id"), f = col(tab, "f");
      for (qsizetype i = 0; i < ids.size(); ++i) out[ids.at(i).toInt() - 1] = f.at(i);
      return out;
    };
    QCOMPARE(by_id_now(), by_id);
    select(tab, {"k"});
    tab->on_sort_column(true, true);
    QVERIFY(settle(tab));
    QVERIFY2(recorder.texts().isEmpty(), qPrintable(recorder.texts().join('|')));
    QCOMPARE(types(steps(tab)).count(StepType::SORT), sorts);
    QCOMPARE(steps(tab).last().step_params.value(StepParam::COLUMN_LIST).toStringList(), QStringList{"k"});
    QCOMPARE(col(tab, "k"), (QStringList{"1", "1", "2", "2"}));
    QCOMPARE(by_id_now(), by_id);
    tab->on_undo();
    QVERIFY(settle(tab));
    // Undo must take back the one sort and leave the earlier sort and the formula in the list, so
    // the number of steps is again what it was before the second sort.
    QCOMPARE(steps(tab).size(), steps_before.size());
    QCOMPARE(col(tab, "id"), ids_before);
    QCOMPARE(col(tab, "f"), f_before);
  }

  // A sort that fails leaves the grid as a replay of the recorded steps gives.
  void a_failed_sort_leaves_a_replayable_grid() {
    WSTab* tab = open_fixture();
    QVERIFY(tab);
    select(tab, {"k"});
    tab->on_sort_column(true, false);
    QVERIFY(settle(tab));
    // A column the frame does not have makes the step fail inside the engine, after the command
    // has accepted the dialog's answer. That is a later failure than the refusals tested above.
    sort_answer = SortChoice{{"no such column"}, {true}};
    tab->on_sort_column();
    QVERIFY(settle(tab));
    QVERIFY(!recorder.texts().isEmpty());  // the pipeline's report
    // the earlier sort is gone from the list, so the grid no longer carries it either
    const QList<Step> after = steps(tab);
    QVERIFY(std::none_of(after.begin(), after.end(), [](const Step& s) {
      return s.step_type == StepType::SORT &&
             s.step_params.value_or(StepParam::COLUMN_LIST, {}).toStringList() == QStringList{"k"};
    }));
    // With the earlier sort by k descending still in force, the rows would be 1, 3, 2, 4. The
    // loaded order shows that grid and step list agree: neither holds that sort any more.
    QCOMPARE(col(tab, "id"), (QStringList{"1", "2", "3", "4"}));
  }

  void a_cancelled_sort_changes_nothing() {
    WSTab* tab = open_fixture();
    QVERIFY(tab);
    select(tab, {"k"});
    tab->on_sort_column(true, false);
    QVERIFY(settle(tab));
    const QList<StepType> before = types(steps(tab));
    const QStringList ids = col(tab, "id");
    tab->on_sort_column();
    QVERIFY(settle(tab));
    // The dialog was opened once and gave no answer, as sort_answer is unset after init(). Without
    // this count, a command that never got as far as the dialog would pass too.
    QCOMPARE(sort_calls, 1);
    QCOMPARE(types(steps(tab)), before);
    QCOMPARE(col(tab, "id"), ids);
    QVERIFY(recorder.texts().isEmpty());
  }

  // ---- filter

  void filter_dialog_preset_data() {
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QStringList>("hidden");
    QTest::addColumn<int>("row");  // -1: no cell marked
    QTest::addColumn<QString>("cell_column");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");
    // A marked cell presets both its column and its value. The number arrives as a number, not as
    // text, so that the filter can compare it unquoted.
    QTest::newRow("clicked number") << QStringList{"it's"} << QStringList{} << 0 << "it's"
                                    << "it's" << QVariant(qint64(3));
    QTest::newRow("clicked text") << QStringList{"a]b"} << QStringList{} << 0 << "a]b"
                                  << "a]b" << QVariant(QString("x"));
    QTest::newRow("text holding BLANK") << QStringList{"a]b"} << QStringList{} << 1 << "a]b"
                                        << "a]b" << QVariant(QString("BLANK"));
    // An empty cell arrives as a missing value, given here as NaN, and the word BLANK in the row
    // above as plain text. The dialog can only write the right expression if the two remain
    // different.
    QTest::newRow("empty cell") << QStringList{"a]b"} << QStringList{} << 2 << "a]b"
                                << "a]b" << QVariant(std::nan(""));
    // k was selected first, but "my col" comes first in the frame and is the one preset. With no
    // marked cell there is a column but no value, hence the invalid QVariant.
    QTest::newRow("header selection: first in frame order") << QStringList{"k", "my col"} << QStringList{} << -1 << ""
                                                            << "my col" << QVariant();
    QTest::newRow("nothing selected") << QStringList{} << QStringList{} << -1 << ""
                                      << "" << QVariant();
    // The marked cell still names the column, but with no visible column selected its value is not
    // passed on.
    QTest::newRow("marked cell, only selected column hidden") << QStringList{"k"} << QStringList{"k"} << 0 << "k"
                                                              << "k" << QVariant();
  }
  // Looks at what the command hands to the dialog and not at what it records. The double answers
  // Cancel, so there is no run to wait for and the values can be read straight after on_filter().
  void filter_dialog_preset() {
    QFETCH(QStringList, selected);
    QFETCH(QStringList, hidden);
    QFETCH(int, row);
    QFETCH(QString, cell_column);
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    WSTab* tab = open_fixture();
    QVERIFY(tab);
    select(tab, selected, hidden);
    if (row >= 0) click(tab, row, cell_column);
    tab->on_filter();
    QCOMPARE(filter_calls, 1);
    QCOMPARE(filter_column_seen, column);
    QCOMPARE(filter_value_seen.isValid(), value.isValid());
    // only the empty cell arrives as a missing value
    QCOMPARE(PickUniqueValueDialog::is_missing(filter_value_seen), PickUniqueValueDialog::is_missing(value));
    // Compared as text, because what matters here is the value; the difference between a missing
    // and a present one has been checked above.
    if (value.isValid()) QCOMPARE(filter_value_seen.toString(), value.toString());
    QCOMPARE(filter_columns_seen, columns(tab));
    // The type list has to match the column list position by position, since the dialog is given
    // the two side by side.
    QCOMPARE(filter_types_seen, tab->wsm()->ws()->df()->dtype_names());
  }

  // The real dialog on a clicked cell, Add then OK: the filter keeps the rows holding that cell's value.
  void filter_dialog_from_a_clicked_cell_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QStringList>("ids");
    // Inside col[...] a closing bracket in the name is doubled, so the column "a]b" is written
    // col[a]]b]. Text values go in single quotes, which keeps the word BLANK apart from the
    // unquoted BLANK that matches empty cells.
    QTest::newRow("text") << 0 << "a]b"
                          << "col[a]]b] == 'x'" << QStringList{"1"};
    QTest::newRow("text holding BLANK") << 1 << "a]b"
                                        << "col[a]]b] == 'BLANK'" << QStringList{"2"};
    QTest::newRow("empty cell") << 2 << "a]b"
                                << "col[a]]b] == BLANK" << QStringList{"3"};
    QTest::newRow("number") << 1 << "it's"
                            << "col[it's] == 1" << QStringList{"2"};
  }
  // Runs the path from cell to rows without a double: the click gives the preset, the dialog turns
  // it into an expression, the command records it and the engine filters by it.
  void filter_dialog_from_a_clicked_cell() {
    QFETCH(int, row);
    QFETCH(QString, column);
    QFETCH(QString, expression);
    QFETCH(QStringList, ids);
    // Replaces the double for this row with a call to the real form; init() puts the double back
    // for the next one. The arguments are handed on unchanged, so the dialog sees what the command
    // gave.
    fakes.on.filter = [](QWidget* parent, const UniqueValueProvider& provider, const QString& col_name,
                         const QVariant& value, const QStringList& cols, const QStringList& dtypes) {
      return WSDataOpDialogForms().filter(parent, provider, col_name, value, cols, dtypes);
    };
    // Add takes the preset condition into the expression, and OK then accepts it. Nothing is typed
    // in between, so the recorded text is entirely the work of the preset.
    on_next_dialog<FilterDialog>([](FilterDialog* d) {
      d->ui.addPushButton->click();
      d->ui.buttonBox->button(QDialogButtonBox::Ok)->click();
    });
    WSTab* tab = open_fixture();
    QVERIFY(tab);
    // The click needs a visible selected column beside it, as filter_dialog_preset shows; without
    // the selection the value would not be preset.
    select(tab, {column}, {});
    click(tab, row, column);
    tab->on_filter();
    QVERIFY(settle(tab));
    QVERIFY2(recorder.texts().isEmpty(), qPrintable(recorder.texts().join('|')));
    QCOMPARE(steps(tab).last().step_params.value(StepParam::FILTER_EXPRESSION).toString(), expression);
    QCOMPARE(col(tab, "id"), ids);
  }

  void filter_records_the_text_unchanged_data() {
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<QStringList>("ids");  // empty: nothing recorded
    // Cancel and an accepted empty text are separate answers with the same outcome. An empty
    // expression must not end up as a filter step.
    QTest::newRow("cancelled") << std::optional<QString>() << QStringList{};
    QTest::newRow("accepted empty") << std::optional<QString>(QString()) << QStringList{};
    QTest::newRow("number") << std::optional<QString>(QString("col[it's] >= 3")) << QStringList{"1", "4"};
    QTest::newRow("text holding BLANK") << std::optional<QString>(QString("col[a]]b] == 'BLANK'")) << QStringList{"2"};
    QTest::newRow("empty cells") << std::optional<QString>(QString("col[a]]b] == BLANK")) << QStringList{"3"};
    // Double quotes need no escape inside single quotes. The first half matches id 4 and the
    // second, with an accented name and value, id 1.
    QTest::newRow("quoted value, accented name")
        << std::optional<QString>(QString("col[a]]b] == 'say \"hi\"' or col[café] == 'é'")) << QStringList{"1", "4"};
    // The blanks at both ends have to appear in the step exactly as typed, and the engine still
    // has to read the expression: k is 1 for ids 2 and 4.
    QTest::newRow("spaces kept") << std::optional<QString>(QString("  col[k] == 1 ")) << QStringList{"2", "4"};
  }
  // The comparison with *answer is reached only by rows with expected ids, and those all carry a
  // text, so the optional is never read while unset.
  void filter_records_the_text_unchanged() {
    QFETCH(std::optional<QString>, answer);
    QFETCH(QStringList, ids);
    WSTab* tab = open_fixture();
    QVERIFY(tab);
    const int before = steps(tab).size();
    filter_answer = answer;
    tab->on_filter();
    QVERIFY(settle(tab));
    QVERIFY2(recorder.texts().isEmpty(), qPrintable(recorder.texts().join('|')));
    if (ids.isEmpty()) {
      QCOMPARE(steps(tab).size(), before);
      return;
    }
    QCOMPARE(steps(tab).size(), before + 1);
    QCOMPARE(steps(tab).last().step_type, StepType::RUN_FILTER);
    QCOMPARE(steps(tab).last().step_params.keys(), QList<StepParam>{StepParam::FILTER_EXPRESSION});
    QCOMPARE(steps(tab).last().step_params.value(StepParam::FILTER_EXPRESSION).toString(), *answer);
    QCOMPARE(col(tab, "id"), ids);
  }
  // ---- cell pop-up: Change Values and the quick filters

  void change_values_parses_by_column_type_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("preset");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QVariant>("old_value");
    QTest::addColumn<QVariant>("new_value");
    QTest::addColumn<QStringList>("after");  // the column's cells afterwards
    // Changing a value works on the column and not on the clicked cell alone: the 7 in row 1 is
    // replaced by 10 in row 2 as well, so 5, 7, 7, 9 becomes 5, 10, 10, 9.
    QTest::newRow("integer") << 1 << "n"
                             << "7"
                             << "10" << QVariant(qint64(7)) << QVariant(qint64(10))
                             << QStringList{"5", "10", "10", "9"};
    // A text with a point but no fraction counts as a whole number, so the column keeps its
    // integer type. The test compares the type of the new value and would reject a double 7.0.
    QTest::newRow("7.0 is an integer") << 0 << "n"
                                       << "5"
                                       << "7.0" << QVariant(qint64(5)) << QVariant(qint64(7))
                                       << QStringList{"7", "7", "7", "9"};
    QTest::newRow("1e3 is an integer") << 3 << "n"
                                       << "9"
                                       << "1e3" << QVariant(qint64(9)) << QVariant(qint64(1000))
                                       << QStringList{"5", "7", "7", "1000"};
    // A double holds whole numbers exactly only up to 2^53, about 16 digits. These 19 digits come
    // back unchanged only if the text is parsed as a 64-bit integer directly.
    QTest::newRow("19 digits exact") << 3 << "n"
                                     << "9"
                                     << "1234567890123456789" << QVariant(qint64(9))
                                     << QVariant(qint64(1234567890123456789LL))
                                     << QStringList{"5", "7", "7", "1234567890123456789"};
    // For a number column the blanks around the text are ignored and 10.50 is stored as 10.5. Both
    // cells holding 2.5 change; the empty one is left alone.
    QTest::newRow("decimal") << 0 << "x"
                             << "2.5"
                             << " 10.50 " << QVariant(2.5) << QVariant(10.5) << QStringList{"10.5", "1.5", "", "10.5"};
    // Nothing typed means "make it empty": the new value is null and not the text "", and both
    // cells holding 7 are emptied.
    QTest::newRow("empty text empties") << 1 << "n"
                                        << "7"
                                        << "" << QVariant(qint64(7)) << QVariant() << QStringList{"5", "", "", "9"};
    // The old value is null here, so the empty cell is the one filled and the numbers stay. The
    // whole number 0 is recorded as an integer, yet the cell reads "0.0" because the column is
    // decimal.
    QTest::newRow("empty cell") << 2 << "x"
                                << ""
                                << "0" << QVariant() << QVariant(qint64(0)) << QStringList{"2.5", "1.5", "0.0", "2.5"};
    // In a text column the input is taken literally, so 007 keeps its zeros. The preset also shows
    // the trailing blank the cell really has.
    QTest::newRow("text column keeps 007") << 1 << "code"
                                           << "abc "
                                           << "007" << QVariant(QString("abc ")) << QVariant(QString("007"))
                                           << QStringList{"007", "007", "", "12345678901234567890"};
    // The counterpart to the trimmed " 10.50 ": in a text column the trailing blank is part of the
    // value.
    QTest::newRow("text kept untrimmed") << 0 << "code"
                                         << "007"
                                         << "abc " << QVariant(QString("007")) << QVariant(QString("abc "))
                                         << QStringList{"abc ", "abc ", "", "12345678901234567890"};
    // Twenty digits do not fit a 64-bit integer. In a text column no number is made of them, so
    // there is neither overflow nor rounding.
    QTest::newRow("20 digits in a text column")
        << 0 << "code"
        << "007"
        << "98765432109876543210" << QVariant(QString("007")) << QVariant(QString("98765432109876543210"))
        << QStringList{"98765432109876543210", "abc ", "", "12345678901234567890"};
  }
  // Follows one value from the box to the cells: the preset shows the cell, the step records the
  // old and new values with their types, and the column shows every replaced cell.
  void change_values_parses_by_column_type() {
    QFETCH(int, row);
    QFETCH(QString, column);
    QFETCH(QString, preset);
    QFETCH(QString, typed);
    QFETCH(QVariant, old_value);
    QFETCH(QVariant, new_value);
    QFETCH(QStringList, after);
    WSTab* tab = open_file(tavrix_test::write_file(dir, "values.csv",
                                                   "id,code,n,x\n"
                                                   "1,007,5,2.5\n"
                                                   "2,abc ,7,1.5\n"
                                                   "3,,7,\n"
                                                   "4,12345678901234567890,9,2.5\n"));
    QVERIFY(tab);
    const int before = steps(tab).size();
    click(tab, row, column);
    QString seen_preset, seen_title;
    on_next_dialog<QInputDialog>([&](QInputDialog* d) {
      seen_preset = d->textValue();
      seen_title = d->windowTitle();
      d->setTextValue(typed);
      d->accept();
    });
    trigger(tab, "change_value");
    QVERIFY(settle(tab));
    QVERIFY2(recorder.texts().isEmpty(), qPrintable(recorder.texts().join('|')));
    QCOMPARE(seen_title, "Change value for " + column);
    QCOMPARE(seen_preset, preset);
    // The command uses up the click mark. If the mark stayed, a later command could work on a cell
    // that has moved or changed since.
    QCOMPARE(tab->table_cell_click_column_index, -1);
    QCOMPARE(steps(tab).size(), before + 1);
    const Step last = steps(tab).last();
    QCOMPARE(last.step_type, StepType::UPDATE_VALUES);
    QCOMPARE(last.step_params.keys(),
             (QList<StepParam>{StepParam::COLUMN_NAME, StepParam::OLD_VALUE, StepParam::NEW_VALUE}));
    QCOMPARE(last.step_params.value(StepParam::COLUMN_NAME).toString(), column);
    const QVariant old_seen = last.step_params.value(StepParam::OLD_VALUE);
    const QVariant new_seen = last.step_params.value(StepParam::NEW_VALUE);
    // Null is checked before the text, because a null value and an empty text give the same
    // toString(). The new value is also compared by type, which is what separates 7 from 7.0 in
    // the integer rows.
    QCOMPARE(old_seen.isNull(), old_value.isNull());
    if (!old_value.isNull()) QCOMPARE(old_seen.toString(), old_value.toString());
    QCOMPARE(new_seen.isNull(), new_value.isNull());
    if (!new_value.isNull()) {
      QCOMPARE(new_seen.typeId(), new_value.typeId());
      QCOMPARE(new_seen, new_value);
    }
    QCOMPARE(col(tab, column), after);
  }

  // Text typed for a number column is refused, as Missing ▸ Custom refuses it: no step, the column unchanged.
  void change_values_refuses_text_in_a_number_column_data() {
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kind");
    QTest::newRow("word in an integer column") << "n"
                                               << "abc"
                                               << "Integer";
    // The whole text has to be a number; digits at its start are not enough, so 80ab does not
    // become 80.
    QTest::newRow("number and letters") << "n"
                                        << "80ab"
                                        << "Integer";
    // A comma is not taken as a decimal point, nor is the text cut at it. Both would change the
    // value without a word to the user.
    QTest::newRow("comma decimal") << "x"
                                   << "1,5"
                                   << "Decimal";
    QTest::newRow("inf") << "x"
                         << "inf"
                         << "Decimal";
  }
  // A refusal has three parts: the message naming value, column and kind, an unchanged step list,
  // and unchanged cells and type. The type matters because a text put into a number column would
  // turn the whole column into text.
  void change_values_refuses_text_in_a_number_column() {
    QFETCH(QString, column);
    QFETCH(QString, typed);
    QFETCH(QString, kind);
    WSTab* tab = open_file(tavrix_test::write_file(dir, "values.csv", "id,n,x\n1,5,2.5\n2,7,1.5\n"));
    QVERIFY(tab);
    const int before = steps(tab).size();
    const QStringList cells = col(tab, column);
    click(tab, 0, column);
    on_next_dialog<QInputDialog>([&](QInputDialog* d) {
      d->setTextValue(typed);
      d->accept();
    });
    trigger(tab, "change_value");
    QVERIFY(settle(tab));
    QCOMPARE(
        recorder.texts(),
        QStringList{QString("Value '%1' does not fit column '%2' (%3): nothing was changed").arg(typed, column, kind)});
    QCOMPARE(steps(tab).size(), before);
    QCOMPARE(col(tab, column), cells);
    QCOMPARE(tab->wsm()->ws()->df()->dtype_name(tab->wsm()->ws()->df()->column_index(column)),
             column == "n" ? QString("int64") : QString("float64"));
  }

  // Change Values asks the column's value type: a value that does not fit is refused, one that fits keeps the
  // column's kind (an exact decimal stays exact, a Boolean stays Boolean, a date a date).
  void change_values_keeps_the_column_kind_data() {
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refused");  // the kind named, or empty: taken
    QTest::addColumn<QString>("type");     // the column's value type afterwards
    QTest::addColumn<QString>("first");    // the first cell afterwards
    QTest::newRow("integer abc") << "n"
                                 << "abc"
                                 << "Integer"
                                 << "int64"
                                 << "5";
    QTest::newRow("integer 7") << "n"
                               << "7"
                               << ""
                               << "int64"
                               << "7";
    // A fraction in an integer column is a number and so is taken, but the column becomes float64.
    // This is the one accepted row in which the type changes.
    QTest::newRow("integer 2.25") << "n"
                                  << "2.25"
                                  << ""
                                  << "float64"
                                  << "2.25";
    QTest::newRow("float abc") << "x"
                               << "abc"
                               << "Decimal"
                               << "float64"
                               << "2.5";
    QTest::newRow("float 7") << "x"
                             << "7"
                             << ""
                             << "float64"
                             << "7.0";
    QTest::newRow("float 2.25") << "x"
                                << "2.25"
                                << ""
                                << "float64"
                                << "2.25";
    // The column holds 19 significant digits, more than a double can carry. A detour through
    // double would show in the cells that should have stayed the same as well as in the new one.
    QTest::newRow("exact decimal abc") << "amt"
                                       << "abc"
                                       << "Decimal"
                                       << "decimal"
                                       << "12345678901234567.25";
    // The column has two places after the point, so a plain 7 is shown as 7.00.
    QTest::newRow("exact decimal 7") << "amt"
                                     << "7"
                                     << ""
                                     << "decimal"
                                     << "7.00";
    QTest::newRow("exact decimal 2.25") << "amt"
                                        << "2.25"
                                        << ""
                                        << "decimal"
                                        << "2.25";
    QTest::newRow("exact decimal, many digits") << "amt"
                                                << "98765432109876543.21"
                                                << ""
                                                << "decimal"
                                                << "98765432109876543.21";
    QTest::newRow("text abc") << "code"
                              << "abc"
                              << ""
                              << "object"
                              << "abc";
    QTest::newRow("text 7") << "code"
                            << "7"
                            << ""
                            << "object"
                            << "7";
    QTest::newRow("text 2.25") << "code"
                               << "2.25"
                               << ""
                               << "object"
                               << "2.25";
    QTest::newRow("boolean False") << "flag"
                                   << "False"
                                   << ""
                                   << "bool"
                                   << "False";
    // Words such as "no" are understood as Booleans and shown as False. The first cell starts as
    // True, so the result proves that a change took place.
    QTest::newRow("boolean no") << "flag"
                                << "no"
                                << ""
                                << "bool"
                                << "False";
    QTest::newRow("boolean abc") << "flag"
                                 << "abc"
                                 << "Boolean"
                                 << "bool"
                                 << "True";
    // Numbers are not taken for Booleans, neither 7 nor 2.25, although many languages would treat
    // both as true.
    QTest::newRow("boolean 7") << "flag"
                               << "7"
                               << "Boolean"
                               << "bool"
                               << "True";
    QTest::newRow("boolean 2.25") << "flag"
                                  << "2.25"
                                  << "Boolean"
                                  << "bool"
                                  << "True";
    QTest::newRow("date hello") << "day"
                                << "hello"
                                << "Date Time"
                                << "datetime64[ns]"
                                << "2024-01-05";
    // A bare number is not taken for a date, although it could be read as a day or as a count of
    // seconds.
    QTest::newRow("date 7") << "day"
                            << "7"
                            << "Date Time"
                            << "datetime64[ns]"
                            << "2024-01-05";
    QTest::newRow("date 2.25") << "day"
                               << "2.25"
                               << "Date Time"
                               << "datetime64[ns]"
                               << "2024-01-05";
    QTest::newRow("date 2024-02-03") << "day"
                                     << "2024-02-03"
                                     << ""
                                     << "datetime64[ns]"
                                     << "2024-02-03";
  }
  // The same check for seven kinds of columns, with either a refusal or an accepted value. In both
  // cases the column's value type and first cell are compared at the end, so a refusal that had
  // already converted the column would be noticed.
  void change_values_keeps_the_column_kind() {
    QFETCH(QString, column);
    QFETCH(QString, typed);
    QFETCH(QString, refused);
    QFETCH(QString, type);
    QFETCH(QString, first);
    WSTab* tab = open_file(tavrix_test::write_file(dir, "kinds.csv",
                                                   "id,n,x,amt,code,flag,day\n"
                                                   "1,5,2.5,12345678901234567.25,abc,True,2024-01-05\n"
                                                   "2,7,1.5,-1.50,xyz,False,2024-01-06\n"));
    QVERIFY(tab);
    // Asks the worksheet for its frame each time. A step may give the worksheet a new frame, and a
    // pointer kept from before the command could still show the old one.
    const auto df_now = [&] { return tab->wsm()->ws()->df(); };
    const int c = df_now()->column_index(column);
    QVERIFY(c >= 0);
    const QString type_before = df_now()->value_type_name(c);
    const int before = steps(tab).size();
    click(tab, 0, column);
    on_next_dialog<QInputDialog>([&](QInputDialog* d) {
      d->setTextValue(typed);
      d->accept();
    });
    trigger(tab, "change_value");
    QVERIFY(settle(tab));
    if (refused.isEmpty()) {
      QVERIFY2(recorder.texts().isEmpty(), qPrintable(recorder.texts().join('|')));
      QCOMPARE(steps(tab).size(), before + 1);
    } else {
      QCOMPARE(
          recorder.texts(),
          QStringList{
              QString("Value '%1' does not fit column '%2' (%3): nothing was changed").arg(typed, column, refused)});
      QCOMPARE(steps(tab).size(), before);
      QCOMPARE(df_now()->value_type_name(c), type_before);
    }
    QCOMPARE(df_now()->value_type_name(df_now()->column_index(column)), type);
    QCOMPARE(col(tab, column).first(), first);
  }

  // Cancel clears the click mark too, row and column alike, just as a completed change does.
  void change_values_cancelled_records_nothing() {
    WSTab* tab = open_fixture();
    QVERIFY(tab);
    const int before = steps(tab).size();
    click(tab, 0, "k");
    on_next_dialog<QInputDialog>([](QInputDialog* d) { d->reject(); });
    trigger(tab, "change_value");
    QVERIFY(settle(tab));
    QCOMPARE(steps(tab).size(), before);
    QCOMPARE(tab->table_cell_click_row_index, -1);
    QCOMPARE(tab->table_cell_click_column_index, -1);
  }

  // The six pop-up filters: names and values stay data; only an empty cell gives BLANK.
  void cell_quick_filters_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QStringList>("ids");
    // "Remove" keeps the rows that differ from the cell, so it is written with != and drops id 1
    // alone. The other actions keep the rows that match.
    QTest::newRow("remove text") << "filter_to_remove" << 0 << "my col"
                                 << "col[my col] != 'b'" << QStringList{"2", "3", "4"};
    QTest::newRow("keep text with quotes") << "filter_to_show" << 3 << "a]b"
                                           << "col[a]]b] == 'say \"hi\"'" << QStringList{"4"};
    QTest::newRow("keep the word BLANK") << "filter_to_show" << 1 << "a]b"
                                         << "col[a]]b] == 'BLANK'" << QStringList{"2"};
    // Next to the row above, this shows the rule for BLANK: without quotes it stands for an empty
    // cell, in quotes it is the word.
    QTest::newRow("keep an empty cell") << "filter_to_show" << 2 << "a]b"
                                        << "col[a]]b] == BLANK" << QStringList{"3"};
    // The marked cell holds 2 and "it's" runs 3, 1, 2, 4. The four comparisons split around it:
    // below 2 is id 2; up to 2 adds id 3; above 2 leaves ids 1 and 4.
    QTest::newRow("less") << "filter_to_show_l" << 2 << "it's"
                          << "col[it's] < 2" << QStringList{"2"};
    QTest::newRow("less or equal") << "filter_to_show_le" << 2 << "it's"
                                   << "col[it's] <= 2" << QStringList{"2", "3"};
    QTest::newRow("greater") << "filter_to_show_g" << 2 << "it's"
                             << "col[it's] > 2" << QStringList{"1", "4"};
    // The cell holds a plain e. The accented é of id 1 ranks above it, as do f and g, so all four
    // rows stay.
    QTest::newRow("greater or equal, accented") << "filter_to_show_ge" << 1 << "café"
                                                << "col[café] >= 'e'" << QStringList{"1", "2", "3", "4"};
  }
  // Sets no selection: these actions take column, operator and value from the marked cell alone
  // and open no dialog.
  void cell_quick_filters() {
    QFETCH(QString, action);
    QFETCH(int, row);
    QFETCH(QString, column);
    QFETCH(QString, expression);
    QFETCH(QStringList, ids);
    WSTab* tab = open_fixture();
    QVERIFY(tab);
    click(tab, row, column);
    trigger(tab, action);
    QVERIFY(settle(tab));
    QVERIFY2(recorder.texts().isEmpty(), qPrintable(recorder.texts().join('|')));
    QCOMPARE(steps(tab).last().step_type, StepType::RUN_FILTER);
    QCOMPARE(steps(tab).last().step_params.value(StepParam::FILTER_EXPRESSION).toString(), expression);
    QCOMPARE(col(tab, "id"), ids);
    QCOMPARE(tab->table_cell_click_column_index, -1);
  }
  // ---- rename

  void rename_records_one_step_data() {
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QStringList>("hidden");
    QTest::addColumn<QList<std::optional<QString>>>("answers");
    QTest::addColumn<QStringList>("errors");
    QTest::addColumn<QStringList>("old_names");  // empty: nothing recorded
    QTest::addColumn<QStringList>("new_names");
    QTest::addColumn<QStringList>("presets_shown");  // what each box showed; a refused name is asked again
    using A = QList<std::optional<QString>>;
    QTest::newRow("one column") << QStringList{"my col"} << QStringList{} << A{QString("their col")} << QStringList{}
                                << QStringList{"my col"} << QStringList{"their col"} << QStringList{"my col"};
    // The brackets typed into a new name are part of the name and are not the escape used in
    // expressions, so "a]]b ü" is recorded with both of them.
    QTest::newRow("two in selection order")
        << QStringList{"k", "a]b"} << QStringList{} << A{QString("kk"), QString("a]]b ü")} << QStringList{}
        << QStringList{"k", "a]b"} << QStringList{"kk", "a]]b ü"} << QStringList{"k", "a]b"};
    // Cancelling the second box does not discard the first answer. One pair remains, so the
    // single-column step is recorded.
    QTest::newRow("second cancelled") << QStringList{"k", "a]b"} << QStringList{} << A{QString("kk"), std::nullopt}
                                      << QStringList{} << QStringList{"k"} << QStringList{"kk"}
                                      << QStringList{"k", "a]b"};
    // Names are compared without regard to case, so even a change of case of the column's own name
    // is refused. The box then returns with the refused text in it, which is why the second preset
    // is K and not k.
    QTest::newRow("case change refused, asked again, cancelled")
        << QStringList{"k"} << QStringList{} << A{QString("K"), std::nullopt}
        << QStringList{"Column name K already exists."} << QStringList{} << QStringList{} << QStringList{"k", "K"};
    QTest::newRow("refused, corrected") << QStringList{"k"} << QStringList{} << A{QString("id"), QString("id2")}
                                        << QStringList{"Column name id already exists."} << QStringList{"k"}
                                        << QStringList{"id2"} << QStringList{"k", "id"};
    QTest::newRow("empty name refused") << QStringList{"k"} << QStringList{} << A{QString(" "), std::nullopt}
                                        << QStringList{"Please enter a name for the column."} << QStringList{}
                                        << QStringList{} << QStringList{"k", " "};
    // Three columns need four boxes here. ID clashes with the hidden id, k's box comes back and is
    // cancelled, and the command goes on with the other two, which are recorded together.
    QTest::newRow("hidden column's name refused, the next goes on")
        << QStringList{"k", "it's", "café"} << QStringList{"id"}
        << A{QString("ID"), std::nullopt, QString("its"), QString("cafe")}
        << QStringList{"Column name ID already exists."} << QStringList{"it's", "café"} << QStringList{"its", "cafe"}
        << QStringList{"k", "ID", "it's", "café"};
    // OK without a change is neither an error nor a renaming: no message appears and no step is
    // recorded.
    QTest::newRow("unchanged name skipped") << QStringList{"k"} << QStringList{} << A{QString("k")} << QStringList{}
                                            << QStringList{} << QStringList{} << QStringList{"k"};
  }
  // Answers each box in turn and compares what the boxes showed, what was reported, the step, and
  // the names in the frame. The list of presets also proves the number of boxes, since one entry
  // is added for each.
  void rename_records_one_step() {
    QFETCH(QStringList, selected);
    QFETCH(QStringList, hidden);
    QFETCH(QList<std::optional<QString>>, answers);
    QFETCH(QStringList, errors);
    QFETCH(QStringList, old_names);
    QFETCH(QStringList, new_names);
    QFETCH(QStringList, presets_shown);
    WSTab* tab = open_fixture();
    QVERIFY(tab);
    const int before = steps(tab).size();
    const QStringList before_cols = columns(tab);
    select(tab, selected, hidden);
    QStringList presets;
    answer_boxes(answers, &presets);
    trigger(tab, "rename_column");
    QVERIFY(settle(tab));
    QCOMPARE(presets, presets_shown);
    QCOMPARE(recorder.texts(), errors);
    if (old_names.isEmpty()) {
      QCOMPARE(steps(tab).size(), before);
      QCOMPARE(columns(tab), before_cols);
      return;
    }
    QCOMPARE(steps(tab).size(), before + 1);
    const Step last = steps(tab).last();
    // One renamed column gives a RENAME_COLUMN step with a from and a to name; two or more give a
    // single RENAME_COLUMNS step with a map. Either way one undo takes back the whole command.
    if (old_names.size() == 1) {
      QCOMPARE(last.step_type, StepType::RENAME_COLUMN);
      QCOMPARE(last.step_params.keys(), (QList<StepParam>{StepParam::FROM_COLUMN_NAME, StepParam::TO_COLUMN_NAME}));
      QCOMPARE(last.step_params.value(StepParam::FROM_COLUMN_NAME).toString(), old_names.first());
      QCOMPARE(last.step_params.value(StepParam::TO_COLUMN_NAME).toString(), new_names.first());
    } else {
      QCOMPARE(last.step_type, StepType::RENAME_COLUMNS);
      const OrderedMap map = last.step_params.value(StepParam::COLUMNS_DICT).value<OrderedMap>();
      // The map keeps the order of selection, so its keys are compared as a list. For k and "a]b"
      // that order is the reverse of the frame's.
      QCOMPARE(map.keys(), old_names);
      QStringList values;
      for (const QVariant& v : map.values()) values << v.toString();
      QCOMPARE(values, new_names);
    }
    QStringList expected = before_cols;
    for (qsizetype i = 0; i < old_names.size(); ++i) expected[expected.indexOf(old_names[i])] = new_names[i];
    QCOMPARE(columns(tab), expected);
    // The grid keeps its own records of the columns beside the frame. Both have to carry the new
    // names, or a later selection would name a column the frame no longer has.
    QStringList view_names;
    for (const ColViewStat& c : tab->wsm()->ws()->col_view_stat_list()) view_names << c.col_name;
    QCOMPARE(view_names, expected);
  }

  // A renamed column keeps its width and selection under the new name.
  void rename_keeps_the_column_view() {
    // Width and selection hang on the column's view record, so a renaming has to change the name
    // in the record and not make a new one. The column also keeps its place, which is what allows
    // the width to be read at the same index.
    WSTab* tab = open_fixture();
    QVERIFY(tab);
    select(tab, {"k"});
    const int k_view = columns(tab).indexOf("k");
    tab->ui->table_view->setColumnWidth(k_view, 177);
    QStringList presets;
    answer_boxes({QString("kk")}, &presets);
    tab->on_rename_column();
    QVERIFY(settle(tab));
    QCOMPARE(columns(tab).indexOf("kk"), k_view);
    QCOMPARE(tab->ui->table_view->columnWidth(k_view), 177);
    QCOMPARE(tab->get_selected_columns(false), QStringList{"kk"});
  }

  // The core refuses an empty name and one new name for two columns: the grid's records keep the old names.
  void a_refused_rename_keeps_the_old_names_data() {
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QList<std::optional<QString>>>("answers");
    using A = QList<std::optional<QString>>;
    // refused before the step: asked again, then cancelled
    QTest::newRow("empty name") << QStringList{"k"} << A{QString(""), std::nullopt};
    // Each name passes its own box, because no existing column is called "same" when it is asked.
    // The clash appears only when the two are put together, so it is refused later than the empty
    // name.
    QTest::newRow("one name for two") << QStringList{"k", "café"} << A{QString("same"), QString("same")};
  }
  // Needs both refusals to leave frame, view records, width and selection as they were. Records
  // renamed before the engine agreed would show here as names the frame does not have.
  void a_refused_rename_keeps_the_old_names() {
    QFETCH(QStringList, selected);
    QFETCH(QList<std::optional<QString>>, answers);
    WSTab* tab = open_fixture();
    QVERIFY(tab);
    const QStringList before_cols = columns(tab);
    select(tab, selected);
    const int k_view = columns(tab).indexOf("k");
    tab->ui->table_view->setColumnWidth(k_view, 133);
    QStringList presets;
    answer_boxes(answers, &presets);
    tab->on_rename_column();
    QVERIFY(settle(tab));
    QVERIFY(!recorder.texts().isEmpty());  // the command's or the pipeline's report
    QCOMPARE(columns(tab), before_cols);
    QStringList view_names;
    for (const ColViewStat& c : tab->wsm()->ws()->col_view_stat_list()) view_names << c.col_name;
    QCOMPARE(view_names, before_cols);
    QCOMPARE(tab->ui->table_view->columnWidth(k_view), 133);
    QCOMPARE(tab->get_selected_columns(false), selected);
  }

  // ---- type conversion

  void convert_records_one_run() {
    // Three columns and three answers, with the middle one cancelled, show that a cancelled box
    // skips its column and does not end the command.
    WSTab* tab = open_fixture();
    QVERIFY(tab);
    const int before = steps(tab).size();
    select(tab, {"it's", "k", "id"});
    const QStringList items = ws_steps::convert_type_items(QDateTime::currentDateTime());
    QStringList presets, labels;
    // Each entry is an index into the box's list, or unset for Cancel: "it's" becomes entry 0,
    // Text, k is skipped, and id becomes entry 2, Decimal.
    const QList<std::optional<int>> picks{0, std::nullopt, 2};
    // Held in a std::function so that it can call itself from inside the handler. The inner lambda
    // takes i by value, because the call that had i as its parameter is over by the time the box
    // opens; the lists are taken by reference and live in the test function.
    const std::function<void(int)> answer = [&](int i) {
      if (i >= picks.size()) return;
      on_next_dialog<QInputDialog>([&, i](QInputDialog* d) {
        presets << d->textValue();
        labels << d->labelText();
        QCOMPARE(d->comboBoxItems().size(), 5);
        QVERIFY(d->comboBoxItems()[3].startsWith("Date Time ("));
        // Arms the handler for the next column before this box is closed, for the same reason as
        // in answer_boxes().
        answer(i + 1);
        if (picks[i]) {
          d->setTextValue(d->comboBoxItems()[*picks[i]]);
          d->accept();
        } else {
          d->reject();
        }
      });
    };
    answer(0);
    trigger(tab, "convert_column_type");
    QVERIFY(settle(tab));
    QCOMPARE(labels, (QStringList{"[it's] new data type:", "[k] new data type:", "[id] new data type:"}));
    // The boxes open with entry 1 preselected for all three columns, each of which holds whole
    // numbers. A preset equal to the first entry would point to a type that was not looked up.
    QCOMPARE(presets, (QStringList{items[1], items[1], items[1]}));
    QVERIFY2(recorder.texts().isEmpty(), qPrintable(recorder.texts().join('|')));
    // Each converted column gets its own step, and the skipped k gets none, hence two. The first
    // new one stands at index before, since that was the length of the list.
    QCOMPARE(steps(tab).size(), before + 2);
    const Step a = steps(tab)[before];
    QCOMPARE(a.step_type, StepType::CHANGE_COLUMN_TYPE);
    QCOMPARE(a.step_params.keys(), (QList<StepParam>{StepParam::COLUMN_NAME, StepParam::COLUMN_TYPE}));
    QCOMPARE(a.step_params.value(StepParam::COLUMN_NAME).toString(), QString("it's"));
    QCOMPARE(a.step_params.value(StepParam::COLUMN_TYPE).toString(), QString("Text"));
    QCOMPARE(steps(tab)[before + 1].step_params.value(StepParam::COLUMN_NAME).toString(), QString("id"));
    QCOMPARE(steps(tab)[before + 1].step_params.value(StepParam::COLUMN_TYPE).toString(), QString("Decimal"));
    const auto df = tab->wsm()->ws()->df();
    QCOMPARE(df->dtype_name(df->column_index("it's")), QString("object"));
    // The numbers become text as they were shown, 3 and not 3.0, and the rows keep their order.
    QCOMPARE(col(tab, "it's"), (QStringList{"3", "1", "2", "4"}));
    QCOMPARE(df->dtype_name(df->column_index("id")), QString("float64"));
    QCOMPARE(df->dtype_name(df->column_index("k")), QString("int64"));
  }

  void convert_refusals_data() {
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QStringList>("hidden");
    QTest::addColumn<QStringList>("errors");
    QTest::newRow("nothing selected") << QStringList{} << QStringList{}
                                      << QStringList{"Please select column(s) to change data type."};
    QTest::newRow("only hidden selected")
        << QStringList{"k"} << QStringList{"k"} << QStringList{"Please select column(s) to change data type."};
    QTest::newRow("every question cancelled") << QStringList{"k", "id"} << QStringList{} << QStringList{};
  }
  void convert_refusals() {
    QFETCH(QStringList, selected);
    QFETCH(QStringList, hidden);
    QFETCH(QStringList, errors);
    WSTab* tab = open_fixture();
    QVERIFY(tab);
    const int before = steps(tab).size();
    select(tab, selected, hidden);
    QStringList presets;
    // Boxes are waited for only in the row that expects them. The refused rows stop at the
    // message, and the count of presets confirms that no box was opened.
    if (errors.isEmpty()) answer_boxes({std::nullopt, std::nullopt}, &presets);
    tab->on_convert_column_type();
    QVERIFY(settle(tab));
    QCOMPARE(recorder.texts(), errors);
    QCOMPARE(presets.size(), errors.isEmpty() ? 2 : 0);
    QCOMPARE(steps(tab).size(), before);
  }
  // ---- split and group by

  void split_records_the_delimiter_as_typed_data() {
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QStringList>("hidden");
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<QStringList>("errors");
    QTest::addColumn<QStringList>("new_columns");  // empty: nothing recorded
    QTest::newRow("preset comma") << QStringList{"p"} << QStringList{} << std::optional<QString>(",") << QStringList{}
                                  << QStringList{"p_0", "p_1"};
    // The hidden id does not count, so this is a split of p alone and not the "only one column"
    // error. The delimiter keeps its blanks; trimmed, it would be a bare dash.
    QTest::newRow("text with blanks kept")
        << QStringList{"p", "id"} << QStringList{"id"} << std::optional<QString>(" - ") << QStringList{}
        << QStringList{"p_0", "p_1"};
    QTest::newRow("cancelled") << QStringList{"p"} << QStringList{} << std::optional<QString>() << QStringList{}
                               << QStringList{};
    QTest::newRow("nothing selected") << QStringList{} << QStringList{} << std::optional<QString>(",")
                                      << QStringList{"Please select a column to split."} << QStringList{};
    QTest::newRow("two selected") << QStringList{"p", "id"} << QStringList{} << std::optional<QString>(",")
                                  << QStringList{"Please select only one column to split."} << QStringList{};
  }
  // Splitting takes exactly one visible column. The selection is checked before the delimiter is
  // asked for, so an answer is armed only in the rows that get that far.
  void split_records_the_delimiter_as_typed() {
    QFETCH(QStringList, selected);
    QFETCH(QStringList, hidden);
    QFETCH(std::optional<QString>, answer);
    QFETCH(QStringList, errors);
    QFETCH(QStringList, new_columns);
    WSTab* tab = open_file(tavrix_test::write_file(dir, "split.csv", "id,p\n1,\"a,b\"\n2, - x - y\n"));
    QVERIFY(tab);
    const int before = steps(tab).size();
    select(tab, selected, hidden);
    QStringList presets;
    if (errors.isEmpty()) answer_boxes({answer}, &presets);
    trigger(tab, "split_column");
    QVERIFY(settle(tab));
    QCOMPARE(recorder.texts().mid(0, errors.size()), errors);
    if (new_columns.isEmpty()) {
      QCOMPARE(steps(tab).size(), before);
      return;
    }
    // The box opens with a comma in it, in the blank-delimiter row too, so the preset does not
    // depend on the cells.
    QCOMPARE(presets, QStringList{","});
    QVERIFY2(recorder.texts().isEmpty(), qPrintable(recorder.texts().join('|')));
    const Step last = steps(tab).last();
    QCOMPARE(last.step_type, StepType::SPLIT_COLUMN);
    QCOMPARE(last.step_params.keys(),
             (QList<StepParam>{StepParam::COLUMN_NAME, StepParam::SPLIT_USING, StepParam::NUMBER_OF_SPLITS}));
    QCOMPARE(last.step_params.value(StepParam::COLUMN_NAME).toString(), QString("p"));
    QCOMPARE(last.step_params.value(StepParam::SPLIT_USING).toString(), *answer);
    // The command does not ask for a number of splits; it records -1 together with the delimiter.
    QCOMPARE(last.step_params.value(StepParam::NUMBER_OF_SPLITS).toInt(), -1);
    for (const QString& c : new_columns) QVERIFY2(columns(tab).contains(c), qPrintable(columns(tab).join('|')));
  }

  void group_by_records_the_dialog_output() {
    WSTab* tab = open_fixture();
    QVERIFY(tab);
    const int before = steps(tab).size();
    // Groups by k and asks for two summaries of "it's" and one of id. Naming "it's" before id,
    // against the frame's order, makes it visible below whether the order of the dialog is kept.
    group_by_answer = GroupByOutput{{"k"}, {{"it's", {"sum", "max"}}, {"id", {"count"}}}};
    trigger(tab, "groupby_columns_data_prep");
    QVERIFY(settle(tab));
    QVERIFY2(recorder.texts().isEmpty(), qPrintable(recorder.texts().join('|')));
    QCOMPARE(group_by_all_seen, (QStringList{"id", "my col", "a]b", "it's", "café", "k"}));
    QCOMPARE(group_by_numeric_seen, (QStringList{"id", "it's", "k"}));
    QCOMPARE(steps(tab).size(), before + 1);
    const Step last = steps(tab).last();
    QCOMPARE(last.step_type, StepType::GROUP_BY);
    QVERIFY(!last.run_on_node);
    QCOMPARE(last.step_params.keys(), (QList<StepParam>{StepParam::COLUMN_LIST, StepParam::GROUP_BY_AGG_DICT}));
    QCOMPARE(last.step_params.value(StepParam::COLUMN_LIST).toStringList(), QStringList{"k"});
    const OrderedMap agg = last.step_params.value(StepParam::GROUP_BY_AGG_DICT).value<OrderedMap>();
    QCOMPARE(agg.keys(), (QStringList{"it's", "id"}));
    QCOMPARE(agg.value("it's").toStringList(), (QStringList{"sum", "max"}));
    // k has the two values 1 and 2, so four rows become two.
    QCOMPARE(tab->wsm()->ws()->df()->row_count(), 2);
  }

  void group_by_refusals_data() {
    QTest::addColumn<std::optional<GroupByOutput>>("answer");
    QTest::addColumn<QStringList>("errors");
    QTest::newRow("cancelled") << std::optional<GroupByOutput>() << QStringList{};
    QTest::newRow("no group-by column") << std::optional<GroupByOutput>(GroupByOutput{{}, {{"id", {"sum"}}}})
                                        << QStringList{"Please select one or more columns to group by."};
    QTest::newRow("no summary") << std::optional<GroupByOutput>(GroupByOutput{{"k"}, {}})
                                << QStringList{"Please select one or more columns to summarize (aggregate)."};
  }
  // The checks are made on the dialog's answer, so it is opened in each row, once. This runs the
  // analyze entry of the menu, while the test above uses the data preparation one.
  void group_by_refusals() {
    QFETCH(std::optional<GroupByOutput>, answer);
    QFETCH(QStringList, errors);
    WSTab* tab = open_fixture();
    QVERIFY(tab);
    const int before = steps(tab).size();
    group_by_answer = answer;
    trigger(tab, "groupby_columns_analyze");
    QVERIFY(settle(tab));
    QCOMPARE(group_by_calls, 1);
    QCOMPARE(recorder.texts(), errors);
    QCOMPARE(steps(tab).size(), before);
  }

  // ---- encodings

  WSTab* open_many_values() {
    // Stands among the slots but returns a value, so Qt Test does not run it as a test. The 51
    // rows give u50 exactly 50 different values, because row 50 repeats the value of row 0, and
    // u51 and t51 have 51. n and d have three each, d with more digits than a double can hold.
    QByteArray csv = "id,u50,u51,t51,n,d\n";
    for (int i = 0; i < 51; ++i)
      csv += QByteArray::number(i) + ",v" + QByteArray::number(i % 50) + ",w" + QByteArray::number(i) + ",t" +
             QByteArray::number(i) + "," + QByteArray::number(i % 3) + ",12345678901234567" +
             QByteArray::number(i % 3) + ".25\n";
    return open_file(tavrix_test::write_file(dir, "many.csv", csv));
  }

  void encodings_ask_and_record_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QList<QMessageBox::StandardButton>>("box_answers");
    QTest::addColumn<std::optional<QString>>("typed");
    QTest::addColumn<QStringList>("boxes");   // titles of the boxes shown
    QTest::addColumn<QString>("preset");      // of the input box; empty: none opened
    QTest::addColumn<QString>("text_param");  // empty: nothing recorded
    using B = QList<QMessageBox::StandardButton>;
    using T = std::optional<QString>;
    // Fifty different values are still taken without a question; the next row, with one more, is
    // the first that asks. A No there ends the command before the prefix box.
    QTest::newRow("one hot, 50 values, no question")
        << "one_hot" << QStringList{"u50"} << B{} << T("u50") << QStringList{} << "u50"
        << "u50";
    QTest::newRow("one hot, 51 values, yes") << "one_hot" << QStringList{"u51"} << B{QMessageBox::Yes} << T("p")
                                             << QStringList{"Many Unique Values"} << "u51"
                                             << "p";
    QTest::newRow("one hot, 51 values, no")
        << "one_hot" << QStringList{"u51"} << B{QMessageBox::No} << T("p") << QStringList{"Many Unique Values"} << ""
        << "";
    // An empty prefix is a valid answer and is recorded as such. It looks like a cancelled row in
    // the text_param column, so the test tells the two apart by the typed answer.
    QTest::newRow("one hot, empty prefix kept")
        << "one_hot" << QStringList{"u50"} << B{} << T("") << QStringList{} << "u50"
        << "";
    QTest::newRow("one hot, cancelled") << "one_hot" << QStringList{"u50"} << B{} << T() << QStringList{} << "u50"
                                        << "";
    QTest::newRow("one hot, two selected")
        << "one_hot" << QStringList{"u50", "n"} << B{} << T("p") << QStringList{"Error"} << ""
        << "";
    QTest::newRow("categorical, text") << "categorical_map" << QStringList{"u50"} << B{} << T("idx") << QStringList{}
                                       << "category"
                                       << "idx";
    QTest::newRow("categorical, numeric asks first")
        << "categorical_map" << QStringList{"n"} << B{QMessageBox::Yes} << T("idx")
        << QStringList{"Categorical mapping for non-text?"} << "category"
        << "idx";
    // An exact decimal is a number for this purpose too, even though it is not a plain float
    // column.
    QTest::newRow("categorical, exact decimal asks first")
        << "categorical_map" << QStringList{"d"} << B{QMessageBox::Yes} << T("idx")
        << QStringList{"Categorical mapping for non-text?"} << "category"
        << "idx";
    // id is numeric and also has 51 different values. The question about the type comes first, and
    // No ends the command there, so the one about unique values never appears.
    QTest::newRow("categorical, numeric, no") << "categorical_map" << QStringList{"id"} << B{QMessageBox::No}
                                              << T("idx") << QStringList{"Categorical mapping for non-text?"} << ""
                                              << "";
    QTest::newRow("categorical, text with 51 values") << "categorical_map" << QStringList{"t51"} << B{QMessageBox::Yes}
                                                      << T("idx") << QStringList{"Many Unique Values"} << "category"
                                                      << "idx";
  }
  void encodings_ask_and_record() {
    QFETCH(QString, action);
    QFETCH(QStringList, selected);
    QFETCH(QList<QMessageBox::StandardButton>, box_answers);
    QFETCH(std::optional<QString>, typed);
    QFETCH(QStringList, boxes);
    QFETCH(QString, preset);
    QFETCH(QString, text_param);
    WSTab* tab = open_many_values();
    QVERIFY(tab);
    const int before = steps(tab).size();
    select(tab, selected);
    recorder.answers = box_answers;
    QStringList presets;
    // The box is waited for only when the row expects it to open. In the other rows the command
    // ends at a question or an error.
    if (!preset.isEmpty()) answer_boxes({typed}, &presets);
    trigger(tab, action);
    QVERIFY(settle(tab));
    QCOMPARE(recorder.titles(), boxes);
    for (const auto d : recorder.default_buttons())
      QVERIFY(d != QMessageBox::Yes);  // No is the default of every question
    if (recorder.titles().contains("Many Unique Values")) {
      QVERIFY(recorder.texts().last().startsWith("Selected column " + selected.first() + " has 51 unique values."));
      // The two encodings share the question but not its whole text: the warning about a new
      // column for each value applies to one hot encoding alone.
      QCOMPARE(recorder.texts().last().contains("A new column will be created"), action == "one_hot");
    }
    if (recorder.titles().contains("Error"))
      QCOMPARE(recorder.texts(), QStringList{"Please select only one column to create one hot encoding."});
    QCOMPARE(presets, preset.isEmpty() ? QStringList{} : QStringList{preset});
    // An empty text_param normally means that nothing was recorded. The exception is the row with
    // an empty prefix, recognised by an answer that is set, empty, and given to a box that was
    // opened. For Cancel the answer is unset, and after No it is "p", so both stop here.
    if (text_param.isEmpty() && !(typed && typed->isEmpty() && !preset.isEmpty())) {
      QCOMPARE(steps(tab).size(), before);
      return;
    }
    QCOMPARE(steps(tab).size(), before + 1);
    const Step last = steps(tab).last();
    const bool one_hot = action == "one_hot";
    QCOMPARE(last.step_type, one_hot ? StepType::ONE_HOT : StepType::CATEGORICAL_MAP);
    const StepParam text_key = one_hot ? StepParam::COLUMN_PREFIX : StepParam::COLUMN_SUFFIX;
    QCOMPARE(last.step_params.keys(), (QList<StepParam>{StepParam::COLUMN_NAME, text_key}));
    QCOMPARE(last.step_params.value(StepParam::COLUMN_NAME).toString(), selected.first());
    QCOMPARE(last.step_params.value(text_key).toString(), text_param);
    QVERIFY(columns(tab).size() > 5);
  }

  void encodings_refuse_an_empty_selection_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("msg");
    QTest::newRow("one hot") << "one_hot"
                             << "Please select a column to create one hot encoding.";
    QTest::newRow("categorical") << "categorical_map"
                                 << "Please select a column to create categorical mapping.";
  }
  // The refusal comes straight from the command without a run, so the message can be read without
  // settling.
  void encodings_refuse_an_empty_selection() {
    QFETCH(QString, action);
    QFETCH(QString, msg);
    WSTab* tab = open_many_values();
    QVERIFY(tab);
    select(tab, {"n"}, {"n"});
    trigger(tab, action);
    QCOMPARE(recorder.texts(), QStringList{msg});
    select(tab, {"n", "id"});
    recorder.clear();
    trigger(tab, action);
    // With two columns the message differs in a few words, "only one column" in place of "a
    // column", so the expected text is made from the first one.
    QCOMPARE(recorder.texts(), QStringList{QString(msg).replace("a column", "only one column")});
  }
  // ---- quick statistics and pivots

  WSTab* wait_for_tab(const QString& name) {
    // Waits in two stages: first until a tab of that name exists, then until it is ready and has a
    // worksheet. Stopping after the first would return a tab whose frame cannot be read yet. The
    // result is null after a timeout or if the tab is of another kind, so callers check it first.
    Tab* t = nullptr;
    if (!tavrix_test::wait_until([&] { return (t = win->tab_registry->get_tab_by_name(name)) != nullptr; }, 30000))
      return nullptr;
    auto* ws = qobject_cast<WSTab*>(t);
    if (!ws || !tavrix_test::wait_until([&] { return ws->ready() && ws->wsm()->ws(); }, 30000)) return nullptr;
    return ws;
  }

  void quick_stats_opens_a_stats_worksheet() {
    WSTab* tab = open_fixture();
    QVERIFY(tab);
    const QList<StepType> before = types(steps(tab));
    trigger(tab, "stats");
    // The source tab is busy while its statistics are worked out, so it is settled below before
    // its steps are compared. The result goes to a new worksheet and leaves no step in this one.
    QVERIFY(!tab->ready());
    WSTab* stats = wait_for_tab(tab->tab_name() + " stats");
    QVERIFY(stats);
    QVERIFY(settle(tab));
    QCOMPARE(types(steps(tab)), before);
    QVERIFY(stats->wsm()->ws()->df()->row_count() > 0);
  }

  void quick_pivot_reads_the_form_data() {
    QTest::addColumn<QuickPivotTexts>("form");
    QTest::addColumn<QString>("error");        // empty: a pivot opens
    QTest::addColumn<QStringList>("columns");  // of the pivot
    // The form has five fixed levels, and those left on a placeholder are skipped wherever they
    // stand, in any of the three spellings used here. The pivot then has k and "my col" as levels
    // and one summary column.
    QTest::newRow("levels with a gap") << QuickPivotTexts{"it's",
                                                          "Select (optional)",
                                                          "Average",
                                                          {"k", "Select (optional)", "my col", "select", "Select"}}
                                       << "" << QStringList{"k", "my col", "Average of it's"};
    // Splitting by k turns its values into columns, so the pivot shows 1 and 2 beside the level
    // "my col" and no "Sum of" column.
    QTest::newRow("column split") << QuickPivotTexts{"id", "k", "Sum", {"my col", "Select (optional)", "", "", ""}}
                                  << "" << QStringList{"my col", "1", "2"};
    QTest::newRow("no summary column") << QuickPivotTexts{"Select", "Select (optional)", "Sum", {"k", "", "", "", ""}}
                                       << "Please select summary column to calculate the summary for" << QStringList{};
    // k is chosen, but on the second level. The first one must be filled, so this is refused
    // although a gap further down is allowed.
    QTest::newRow("no first level") << QuickPivotTexts{"id", "Select (optional)", "Sum", {"Select", "k", "", "", ""}}
                                    << "Please select at least one column to group by" << QStringList{};
  }
  // The doubles receive their lists while the command starts, so these are checked at once. After
  // that the row either ends with one message and no new tab, or waits for the pivot worksheet
  // under the source tab's name with " pivot" added.
  void quick_pivot_reads_the_form() {
    QFETCH(QuickPivotTexts, form);
    QFETCH(QString, error);
    QFETCH(QStringList, columns);
    // empty level texts stand for placeholders in the rows above
    for (QString& level : form.group_by)
      if (level.isEmpty()) level = "Select (optional)";
    WSTab* tab = open_fixture();
    QVERIFY(tab);
    select(tab, {"k", "it's"});
    pivot_answer = form;
    trigger(tab, "pivot");
    QCOMPARE(pivot_lists_seen.size(), 3);
    QCOMPARE(pivot_lists_seen[0], (QStringList{"id", "my col", "a]b", "it's", "café", "k"}));
    QCOMPARE(pivot_lists_seen[1], (QStringList{"id", "it's", "k"}));
    QCOMPARE(pivot_lists_seen[2], (QStringList{"k", "it's"}));
    if (!error.isEmpty()) {
      QVERIFY(settle(tab));
      QCOMPARE(recorder.texts().size(), 1);
      QVERIFY2(recorder.texts().first().endsWith(error), qPrintable(recorder.texts().first()));
      QVERIFY(!win->tab_registry->get_tab_by_name(tab->tab_name() + " pivot"));
      return;
    }
    WSTab* pivot = wait_for_tab(tab->tab_name() + " pivot");
    QVERIFY(pivot);
    QVERIFY(settle(tab));
    QCOMPARE(pivot->wsm()->ws()->df()->columns(), columns);
    QVERIFY2(recorder.texts().isEmpty(), qPrintable(recorder.texts().join('|')));
  }
  // ---- time sampling

  void time_sample_records_the_choice_data() {
    QTest::addColumn<bool>("visualize");
    QTest::newRow("without chart") << false;
    QTest::newRow("with chart") << true;
  }
  // Runs the same choice with and without a chart. The step has to be the same in both cases,
  // since the chart is an action that follows the run and not part of the step.
  void time_sample_records_the_choice() {
    QFETCH(bool, visualize);
    WSTab* tab = open_file(tavrix_test::write_file(
        dir, "times.csv",
        "d,v,name,w\n2023-01-01 10:00:00,1,a,5\n2023-01-01 12:00:00,2,b,6\n2023-01-02 09:00:00,5,c,7\n"));
    QVERIFY(tab);
    const auto df0 = tab->wsm()->ws()->df();
    // The whole test rests on d being read as dates. Checking that here makes a loading problem
    // show as such and not as a puzzling refusal later.
    QVERIFY2(df0->dtype_name(0).contains("date"), qPrintable(df0->dtype_name(0)));
    const int before = steps(tab).size();
    select(tab, {"w", "name"});
    time_sample_answer = TimeSampleChoice{"d", "v", "sum", "D", visualize};
    trigger(tab, "time_sample_analyze");
    QVERIFY(settle(tab));
    // The date list holds d, the numeric list v and w in frame order, and the selection w and name
    // as clicked, text column included.
    QCOMPARE(time_sample_lists_seen, (QList<QStringList>{{"d"}, {"v", "w"}, {"w", "name"}}));
    QVERIFY(time_sample_visualize_seen);
    QCOMPARE(steps(tab).size(), before + 1);
    const Step last = steps(tab).last();
    QCOMPARE(last.step_type, StepType::TIME_SAMPLE);
    QCOMPARE(last.step_params.keys(),
             (QList<StepParam>{StepParam::TIME_SAMPLE_DATE_COL, StepParam::TIME_SAMPLE_SUMMARY_COL,
                               StepParam::TIME_SAMPLE_AGG_METHOD, StepParam::TIME_SAMPLE_FREQUENCY}));
    QCOMPARE(last.step_params.value(StepParam::TIME_SAMPLE_AGG_METHOD).toString(), QString("sum"));
    QCOMPARE(last.step_params.value(StepParam::TIME_SAMPLE_FREQUENCY).toString(), QString("D"));
    // Summed by day: the first day holds 1 and 2, giving 3, the second holds 5.
    QCOMPARE(col(tab, "v"), (QStringList{"3", "5"}));
    // the queued chart is taken once the run has finished
    QCOMPARE(WSTabTestAccess::future_action_count(*tab), 0);
    QVERIFY2(recorder.texts().isEmpty(), qPrintable(recorder.texts().join('|')));
    bool chart = false;
    // The chart is found by its name, the worksheet's with " graph" added, and must have reached
    // the ready state. The result is compared with the flag, so the row without a chart also
    // proves that none was opened.
    for (Tab* t : win->tab_registry->tab_list)
      chart = chart || (t->tab_name() == tab->tab_name() + " graph" && t->state() == TabState::READY);
    QCOMPARE(chart, visualize);
  }

  // A time sample that fails opens no chart, then or after the next step; its error is shown.
  void failed_time_sample_opens_no_chart_data() {
    // Both choices ask for a chart and name something the engine does not know, once the frequency
    // and once the method, so the step fails during its run.
    QTest::addColumn<TimeSampleChoice>("choice");
    QTest::newRow("unknown frequency") << TimeSampleChoice{"d", "v", "sum", "fortnightly", true};
    QTest::newRow("unknown method") << TimeSampleChoice{"d", "v", "shout", "D", true};
  }
  void failed_time_sample_opens_no_chart() {
    QFETCH(TimeSampleChoice, choice);
    WSTab* tab = open_file(
        tavrix_test::write_file(dir, "times_failing.csv", "d,v\n2023-01-01 10:00:00,1\n2023-01-02 09:00:00,5\n"));
    QVERIFY(tab);
    const int before = steps(tab).size();
    time_sample_answer = choice;
    tab->on_time_sample({}, true);
    QVERIFY(settle(tab));
    QVERIFY(!recorder.texts().isEmpty());
    QCOMPARE(steps(tab).size(), before);
    QCOMPARE(WSTabTestAccess::future_action_count(*tab), 0);
    // A chart still waiting from the failed sample would be opened after the next successful step.
    // The filter is that step, and only after it are the requests and the tabs checked.
    filter_answer = QString("col[v] > 1");
    tab->on_filter();
    QVERIFY(settle(tab));
    QCOMPARE(steps(tab).size(), before + 1);
    QCOMPARE(requests, QStringList{});
    for (Tab* t : win->tab_registry->tab_list) QVERIFY2(!t->tab_name().endsWith(" graph"), qPrintable(t->tab_name()));
  }

  void time_sample_refusals_data() {
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<std::optional<TimeSampleChoice>>("choice");
    QTest::addColumn<QString>("msg");
    const QByteArray both = "d,v\n2023-01-01 10:00:00,1\n";
    // The first two rows leave the choice unset. Had the dialog been opened, that would mean a
    // cancel without a message, so the text shows that the check of the columns comes first.
    QTest::newRow("no date column") << QByteArray("name\nx\n") << std::optional<TimeSampleChoice>()
                                    << "No date columns detected.\n\nYou need at least one date column to calculate "
                                       "time sampled summary.";
    QTest::newRow("no numeric column") << QByteArray("d,name\n2023-01-01 10:00:00,x\n")
                                       << std::optional<TimeSampleChoice>()
                                       << "No numeric columns detected.\n\nYou need at least one numeric column "
                                          "calculate the time sampled summary for.";
    QTest::newRow("cancelled") << both << std::optional<TimeSampleChoice>() << "";
    // An accepted form may still lack a column. Each of the two has its own message, and the flag
    // for the chart is left at its default.
    QTest::newRow("no date chosen") << both << std::optional<TimeSampleChoice>(TimeSampleChoice{"", "v", "sum", "D"})
                                    << "Please select date column";
    QTest::newRow("no summary chosen") << both << std::optional<TimeSampleChoice>(TimeSampleChoice{"d", "", "sum", "D"})
                                       << "Please select a column";
  }
  void time_sample_refusals() {
    QFETCH(QByteArray, csv);
    QFETCH(std::optional<TimeSampleChoice>, choice);
    QFETCH(QString, msg);
    WSTab* tab = open_file(tavrix_test::write_file(dir, "times_refused.csv", csv));
    QVERIFY(tab);
    const int before = steps(tab).size();
    time_sample_answer = choice;
    tab->on_time_sample();
    QVERIFY(settle(tab));
    QCOMPARE(recorder.texts(), msg.isEmpty() ? QStringList{} : QStringList{msg});
    QCOMPARE(steps(tab).size(), before);
  }
  // ---- activity log

  // Saving the activity log: the chosen suffix picks plain text or Markdown; a failed write says so.
  void activity_log_saves_in_the_chosen_form_data() {
    QTest::addColumn<QString>("name");  // inside the test folder
    QTest::addColumn<bool>("markdown");
    QTest::addColumn<bool>("written");
    QTest::newRow("text") << "log.txt" << false << true;
    QTest::newRow("markdown") << "log.md" << true << true;
    QTest::newRow("failed write") << "no such folder/log.txt" << false << false;
  }
  void activity_log_saves_in_the_chosen_form() {
    QFETCH(QString, name);
    QFETCH(bool, markdown);
    QFETCH(bool, written);
    WSTab* tab = open_fixture();
    QVERIFY(tab);
    filter_answer = QString("col[k] == 1");
    tab->on_filter();  // an entry whose two forms differ
    QVERIFY(settle(tab));
    const auto ws = tab->wsm()->ws();
    // The comparison at the end could not tell the two forms apart if they happened to be equal,
    // so the difference is confirmed first. The filter above is there to produce it.
    QVERIFY(ws->get_activity_text(true) != ws->get_activity_text(false));
    // Each data row gets its own folder, named after its tag. The failing row's folder is not
    // created, which is what makes its write fail.
    const QString path = dir + "/" + QString(QTest::currentDataTag()).replace(' ', '_') + "/" + name;
    if (written) QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    // Removes a file left by an earlier run, so that its existence afterwards can only come from
    // this save.
    QFile::remove(path);
    WSTabTestAccess::save_activity_log(*tab, {path});  // the path the file dialog gives
    QFile file(path);
    QCOMPARE(file.exists(), written);
    if (written) {
      QVERIFY2(recorder.texts().isEmpty(), qPrintable(recorder.texts().join('|')));
      QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
      QCOMPARE(QString::fromUtf8(file.readAll()), ws->get_activity_text(markdown));
    } else {
      QCOMPARE(recorder.texts().size(), 1);
      QVERIFY2(recorder.texts().first().contains("Could not save the activity log to " + path + "."),
               qPrintable(recorder.texts().first()));
    }
  }

  // ---- formulas

  void formula_records_the_builder_answer() {
    WSTab* tab = open_fixture();
    QVERIFY(tab);
    const int before = steps(tab).size();
    // The name of the new column holds a blank and a quote and is recorded as typed. By row the
    // expression gives 3*2+1 = 7, 1*2+2 = 4, 2*2+3 = 7 and 4*2+4 = 12.
    formula_answer = FormulaChoice{"double it's", "col[it's]*2+col[id]", {}};
    trigger(tab, "formula");
    QVERIFY(settle(tab));
    QVERIFY2(recorder.texts().isEmpty(), qPrintable(recorder.texts().join('|')));
    QCOMPARE(steps(tab).size(), before + 1);
    const Step last = steps(tab).last();
    QCOMPARE(last.step_type, StepType::RUN_FORMULA);
    // There is no key for function code when the formula uses none; the step built below has it
    // because it is given one definition.
    QCOMPARE(last.step_params.keys(), (QList<StepParam>{StepParam::NEW_COLUMN_NAME, StepParam::FORMULA_EXPRESSION}));
    QCOMPARE(col(tab, "double it's"), (QStringList{"7", "4", "7", "12"}));
    // functions in use travel with the step
    const Step with_udf = ws_steps::formula_step("n", "f(col[id])", {"def f(x): return x"});
    QCOMPARE(with_udf.step_params.keys(), (QList<StepParam>{StepParam::NEW_COLUMN_NAME, StepParam::FORMULA_EXPRESSION,
                                                            StepParam::UDF_DEF_CODE_LIST}));
  }

  // The installed command opens the formula builder over the worksheet: Cancel records nothing, OK records the
  // formula as a step and the new column appears.
  void formula_opens_the_builder() {
    WSTab* tab = open_fixture();
    QVERIFY(tab);
    const int before = steps(tab).size();
    // From here on the installed dialogs answer instead of the doubles. init() assigns the doubles
    // again before the next test.
    fakes.on.clear_dialogs();
    QStringList seen_columns;
    on_next_dialog<FormulaDialog>([&seen_columns](FormulaDialog* d) {
      seen_columns = d->arr_column;
      d->ui.cancelPushButton->click();
    });
    trigger(tab, "formula");
    QVERIFY(settle(tab));
    QCOMPARE(seen_columns, tab->wsm()->ws()->df()->columns());
    QCOMPARE(steps(tab).size(), before);

    on_next_dialog<FormulaDialog>([](FormulaDialog* d) {
      d->ui.formulaTextEdit->setPlainText("col[id] * 2");
      // The name is typed key by key because a line edit reports user edits only for real key
      // events, not for setText(). The formula is set in one go, since a text edit reports its
      // change either way.
      QTest::keyClicks(d->ui.newColumnNameLineEdit, "twice");
      d->ui.okPushButton->click();
    });
    trigger(tab, "formula");
    QVERIFY(settle(tab));
    QVERIFY2(recorder.texts().isEmpty(), qPrintable(recorder.texts().join('|')));
    QCOMPARE(steps(tab).size(), before + 1);
    QCOMPARE(steps(tab).last().step_type, StepType::RUN_FORMULA);
    QVERIFY(tab->wsm()->ws()->df()->columns().contains("twice"));
  }

  // ---- SQL-friendly names

  // Query on awkward names asks first; Yes renames in one step and the code tab is asked for with the new names.
  void query_asks_sql_friendly_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
  }
  // Yes and No part after the same question. No ends the whole command: there is no renaming and
  // no code tab either.
  void query_asks_sql_friendly() {
    QFETCH(bool, yes);
    WSTab* tab = open_fixture();
    QVERIFY(tab);
    const int before = steps(tab).size();
    const QStringList before_cols = columns(tab);
    recorder.answers = {yes ? QMessageBox::Yes : QMessageBox::No};
    trigger(tab, "sql");
    QVERIFY(settle(tab));
    QCOMPARE(recorder.titles().value(0), QString("SQL friendly"));
    // The question lists the names to be changed, each followed by a blank. café is not among
    // them, so accented letters count as friendly.
    QVERIFY(recorder.texts().value(0).endsWith("\n\nmy col a]b it's "));
    QCOMPARE(recorder.default_buttons().value(0), QMessageBox::Yes);
    if (!yes) {
      QCOMPARE(recorder.texts().size(), 1);
      QCOMPARE(steps(tab).size(), before);
      QCOMPARE(columns(tab), before_cols);
      QCOMPARE(requests, QStringList{});
      return;
    }
    QCOMPARE(steps(tab).size(), before + 1);
    const Step last = steps(tab).last();
    QCOMPARE(last.step_type, StepType::RENAME_COLUMNS);
    const OrderedMap map = last.step_params.value(StepParam::COLUMNS_DICT).value<OrderedMap>();
    QCOMPARE(map.keys(), (QStringList{"my col", "a]b", "it's"}));
    QCOMPARE(map.value("my col").toString(), QString("my_col"));
    QCOMPARE(map.value("a]b").toString(), QString("a_b"));
    QCOMPARE(map.value("it's").toString(), QString("it_s"));
    const QStringList renamed{"id", "my_col", "a_b", "it_s", "café", "k"};
    QCOMPARE(columns(tab), renamed);
    QCOMPARE(col(tab, "my_col"), (QStringList{"b", "a", "c", "a"}));
    // asked for once the renaming ran, and answered by the tab manager
    QCOMPARE(requests, QStringList{"sql"});
    // The request was made when the new names were already in place, which shows that the code tab
    // waits for the renaming and does not open on the old columns.
    QCOMPARE(columns_at_request, QList<QStringList>{renamed});
    QCOMPARE(recorder.texts().size(), 1);
    QCOMPARE(win->tab_registry->get_current_tab()->tab_name(), tab->tab_name() + " sql");
  }

  // Names of letters, digits and underscores need no change, so the code tab is asked for at once
  // and the step list stays as it is.
  void query_on_friendly_names_asks_nothing() {
    WSTab* tab = open_file(tavrix_test::write_file(dir, "plain.csv", "id,name_2\n1,a\n"));
    QVERIFY(tab);
    const int before = steps(tab).size();
    trigger(tab, "sql");
    QVERIFY(settle(tab));
    QCOMPARE(requests, QStringList{"sql"});
    QCOMPARE(recorder.texts(), QStringList{});
    QCOMPARE(win->tab_registry->get_current_tab()->tab_name(), tab->tab_name() + " sql");
    QCOMPARE(steps(tab).size(), before);
  }

  // Graph and Code ask for their tab whatever the selection; GPT needs an AI service and stops at "Online".
  void tab_commands_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("expected_requests");
    QTest::addColumn<QStringList>("expected_texts");
    QTest::addColumn<int>("expected_settings");
    // The chart tab opens the graph dialog, cancelled here: nothing is left and nothing is said.
    QTest::newRow("graph") << "graph" << int(QMessageBox::Ok) << QStringList{"chart"} << QStringList{} << 0;
    QTest::newRow("code") << "code" << int(QMessageBox::Ok) << QStringList{"python"} << QStringList{} << 0;
    QTest::newRow("code in the menu") << "code2" << int(QMessageBox::Ok) << QStringList{"python"} << QStringList{} << 0;
    QTest::newRow("gpt, no") << "open_ai_gpt" << int(QMessageBox::No) << QStringList{}
                             << QStringList{CloudAppManager::ONLINE_QUESTION} << 0;
    QTest::newRow("gpt, yes opens the settings") << "open_ai_gpt" << int(QMessageBox::Yes) << QStringList{}
                                                 << QStringList{CloudAppManager::ONLINE_QUESTION} << 1;
  }
  // The selection is emptied on purpose: none of these commands may refuse for want of a selected
  // column. None of them records a step in the worksheet either.
  void tab_commands() {
    QFETCH(QString, action);
    QFETCH(int, answer);
    QFETCH(QStringList, expected_requests);
    QFETCH(QStringList, expected_texts);
    QFETCH(int, expected_settings);
    WSTab* tab = open_fixture();
    QVERIFY(tab);
    select(tab, {});
    const int before = steps(tab).size();
    recorder.answers = {QMessageBox::StandardButton(answer)};
    // Two kinds of rows lead to a modal dialog: the chart tab's own one, and the settings after
    // Yes to the online question. Left open, either would hold up the test, so it is rejected.
    if (expected_settings || action == "graph") on_next_dialog<QDialog>([](QDialog* d) { d->reject(); });
    trigger(tab, action);
    QVERIFY(settle(tab));
    QCOMPARE(requests, expected_requests);
    QCOMPARE(recorder.texts(), expected_texts);
    if (action.startsWith("code"))
      QCOMPARE(win->tab_registry->get_current_tab()->tab_name(), tab->tab_name() + " code");
    if (action == "open_ai_gpt") {
      QCOMPARE(recorder.titles(), QStringList{"Online"});
      QCOMPARE(recorder.default_buttons(), QList<QMessageBox::StandardButton>{QMessageBox::Yes});
    }
    QCOMPARE(settings_requests, expected_settings);
    QCOMPARE(steps(tab).size(), before);
  }

  // ---- snippets

  void snippets_record_the_dialog_step_data() {
    QTest::addColumn<int>("outcome");  // 0 cancelled, 1 accepted without a snippet, 2 a snippet
    QTest::newRow("cancelled") << 0;
    QTest::newRow("no snippet selected") << 1;
    QTest::newRow("a snippet") << 2;
  }
  void snippets_record_the_dialog_step() {
    QFETCH(int, outcome);
    // Only the row with a snippet runs Python, so the other two are tested on machines without it
    // as well.
    if (outcome == 2 && !QFile::exists("/usr/bin/python3")) QSKIP("no /usr/bin/python3");
    WSTab* tab = open_fixture();
    QVERIFY(tab);
    select(tab, {});
    const int before = steps(tab).size();
    const QString code = "def top(df, n):\n    return df.head(n)\n";
    OrderedMap params;
    params.insert("n", QVariant(qint64(2)));
    // The step carries the code itself as Base64 of its UTF-8 bytes; the path is kept beside it.
    // With n = 2 the function returns the first two rows, which gives ids 1 and 2 at the end.
    const Step snippet(StepType::RUN_SNIPPET, {{StepParam::SNIPPET_PATH, "~/snippets/top.py"},
                                               {StepParam::CODE_BLOCK, QString::fromLatin1(code.toUtf8().toBase64())},
                                               {StepParam::SNIPPET_PARAMS, QVariant::fromValue(params)}});
    // A set choice without a step stands for OK with nothing selected. It must end as quietly as
    // Cancel, with no step and no message.
    if (outcome == 1) snippet_answer = SnippetChoice{};
    if (outcome == 2) snippet_answer = SnippetChoice{snippet};
    command(tab, "snippets");
    QVERIFY(settle(tab));
    QCOMPARE(snippet_calls, 1);
    QVERIFY2(recorder.texts().isEmpty(), qPrintable(recorder.texts().join('|')));
    if (outcome < 2) {
      QCOMPARE(steps(tab).size(), before);
      return;
    }
    QCOMPARE(steps(tab).size(), before + 1);
    QCOMPARE(steps(tab).last().step_type, StepType::RUN_SNIPPET);
    const Step last = steps(tab).last();
    QCOMPARE(last.step_params.keys(), snippet.step_params.keys());
    QCOMPARE(last.step_params.value(StepParam::CODE_BLOCK), snippet.step_params.value(StepParam::CODE_BLOCK));
    QCOMPARE(last.step_params.value(StepParam::SNIPPET_PARAMS).value<OrderedMap>(), params);
    QCOMPARE(col(tab, "id"), (QStringList{"1", "2"}));
  }

  // The installed dialogs open the snippets dialog; cancelled, it records nothing.
  void snippet_dialog_cancelled() {
    WSTab* tab = open_fixture();
    QVERIFY(tab);
    const int before = steps(tab).size();
    fakes.on.clear_dialogs();
    QStringList opened;
    QTimer closer;
    // Looks every 20 ms for whatever dialog is modal, whichever its class, notes its name and
    // closes it. Comparing the names with a list of one then shows that the right dialog was
    // opened and that no second one followed.
    connect(&closer, &QTimer::timeout, this, [&] {
      if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        opened << dialog->objectName();
        dialog->reject();
      }
    });
    closer.start(20);
    command(tab, "snippets");
    QVERIFY(settle(tab));
    closer.stop();
    QCOMPARE(opened, QStringList{"SnippetsDialog"});
    QVERIFY2(recorder.texts().isEmpty(), qPrintable(recorder.texts().join('|')));
    QCOMPARE(steps(tab).size(), before);
  }

  // ---- profile

  // A local worksheet: offline, the "Online" question ends it; online, the upload offer does. No profile job.
  void profile_on_a_local_worksheet_data() {
    QTest::addColumn<bool>("online");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("expected_texts");
    QTest::newRow("offline, no") << false << int(QMessageBox::No) << QStringList{CloudAppManager::ONLINE_QUESTION};
    QTest::newRow("offline, yes") << false << int(QMessageBox::Yes) << QStringList{CloudAppManager::ONLINE_QUESTION};
    QTest::newRow("online") << true << int(QMessageBox::Ok) << QStringList{WSTab::UPLOAD_QUESTION};
  }
  // Follows the command up to the question at which it stops for a local file and makes sure that
  // nothing beyond it happened: no comparison question and no profile thread under the tab or the
  // window.
  void profile_on_a_local_worksheet() {
    QFETCH(bool, online);
    QFETCH(int, answer);
    QFETCH(QStringList, expected_texts);
    WSTab* tab = open_fixture();
    QVERIFY(tab);
    // a data change that would ask the comparison question once a profile is requested
    select(tab, {"k"});
    tab->on_delete_column();
    QVERIFY(settle(tab));
    // init() does not reset this service, so the old one is kept here and put back below. That is
    // done before the result of settle() is checked, because a failing QVERIFY leaves the function
    // and would carry the changed service into later tests.
    const auto real_check = fakes.on.verify_wn_is_active;
    if (online) fakes.on.verify_wn_is_active = [] { return true; };
    recorder.answers = {QMessageBox::StandardButton(answer)};
    if (answer == QMessageBox::Yes) on_next_dialog<QDialog>([](QDialog* d) { d->reject(); });
    trigger(tab, "profile");
    const bool settled = settle(tab);
    fakes.on.verify_wn_is_active = real_check;
    QVERIFY(settled);
    QCOMPARE(recorder.texts(), expected_texts);
    QCOMPARE(settings_requests, answer == QMessageBox::Yes ? 1 : 0);
    QVERIFY(!recorder.titles().contains("Compare to Original?"));
    QVERIFY(tab->findChildren<CreateProfileThread*>().isEmpty());
    QVERIFY(win->findChildren<CreateProfileThread*>().isEmpty());
  }

  void profile_title_and_comparison_data() {
    QTest::addColumn<QString>("tab_name");
    QTest::addColumn<QString>("title");
    // The first letter is raised and the rest lowered, so DATA becomes data. The accented row
    // shows that this works on letters and not on bytes, and the empty name gives the bare suffix
    // with its blank.
    QTest::newRow("mixed case") << "sales DATA"
                                << "Sales data Profile";
    QTest::newRow("accent first") << "été"
                                  << "Été Profile";
    QTest::newRow("empty") << ""
                           << " Profile";
  }
  void profile_title_and_comparison() {
    QFETCH(QString, tab_name);
    QFETCH(QString, title);
    QCOMPARE(CreateProfileThread::profile_title_for(tab_name), title);
    const Step load(StepType::LOAD, StepParams{});
    const Step save(StepType::SAVE, StepParams{});
    const Step convert = ws_steps::change_column_type_step("id", "Text");
    // Loading, saving and a change of type do not count as changing the data, so a worksheet with
    // just these has nothing to compare with its original. One filter anywhere among them is
    // enough to turn the answer.
    QVERIFY(!ws_steps::steps_change_data({}));
    QVERIFY(!ws_steps::steps_change_data({load, convert, save}));
    QVERIFY(ws_steps::steps_change_data({load, ws_steps::filter_step("col[id] > 1"), save}));
  }
};

// Supplies main() with the application object that widgets need and runs the slots of the class.
// As the class with Q_OBJECT is defined in a source file, its generated meta-object code has to be
// included at the end of that file.
QTEST_MAIN(TestWSTabPrepare1)
#include "tst_ws_tab_prepare1.moc"
