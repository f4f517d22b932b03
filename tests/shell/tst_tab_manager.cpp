/*
 * Drives a TabManager on a host window with fake worksheet and code tabs, and checks the tab list,
 * the pages of the tab holder and the message boxes it leaves. Tabs come in either straight
 * through add_tab or by a request on the session's signal hub, which goes through the registered
 * kinds. A closed tab loses its page but leaves a placeholder in the list, so the two counts
 * differ after a close. The window, the kinds and the manager are built anew for each test in that
 * order and taken down in reverse. Preferences and the hub are shared by the whole session, so
 * tests that change them rely on init() or clean up after themselves.
 */
#include <QtTest>
#include <QtWidgets>
#include <memory>

#include "explorer/exp2_tab.h"
#include "explorer/exp2_tab_kind.h"
#include "explorer/file_transfer_tab_request.h"
#include "foundation/app_conf.h"
#include "foundation/app_state.h"
#include "foundation/explore2_result.h"
#include "foundation/msg_box.h"
#include "foundation/signal_registry.h"
#include "foundation/text_util.h"
#include "shell/deleted_tab.h"
#include "shell/shell_services.h"
#include "shell/tab.h"
#include "shell/tab_kind_registry.h"
#include "shell/tab_manager.h"
#include "shell/tab_payloads.h"
#include "shell/web_page_tab_request.h"
#include "support/box_recorder.h"
#include "support/full_disk.h"
#include "support/tab_host_window.h"
#include "support/tab_manager_test_access.h"
#include "support/tab_requests.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/in_memory_conn_conf.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/cloud_def/local_test_cloud_node.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/steps/step.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "worksheet/chart_tab_request.h"
#include "worksheet/code_tab_request.h"
#include "worksheet/ws_tab_request.h"

using tavrix_test::temp_dir;
using tavrix_test::wait_until;

// The tab registry on a main-window-like window offscreen, with fake tabs standing in for the tab kinds.

namespace {

using TestMainWindow = tavrix_test::TabHostWindow;

// A tab that records what the registry calls on it.
class FakeTab : public Tab {
 public:
  // The log is optional and not owned; without one the calls pass unrecorded.
  FakeTab(int tab_id, const QString& tab_name, QStringList* log) : Tab(tab_id, tab_name), _log(log) {}

  bool open(const std::optional<QVariantMap>&) override { return true; }
  bool has_changes() override { return changed; }
  QString running_work_question() const override { return running; }
  void end_running_work_for_close() override { ++ended; }
  void save(SaveMode save_mode) override { saved << save_mode; }
  void remove_actions() override {
    // Thrown before anything is recorded and before the base class runs, so a failing removal
    // leaves no "remove" entry and the base class's removal is not reached.
    if (fail_remove) throw std::runtime_error("remove failed");
    _record("remove");
    Tab::remove_actions();
  }
  void insert_actions() override {
    _record("insert");
    Tab::insert_actions();
  }
  void on_reset_toolbar_actions() override {
    _record("reset");
    Tab::on_reset_toolbar_actions();
  }
  void lost_focus() override { _record("lost"); }
  void gained_focus() override { _record("gained"); }
  // The tab's own name stands in for an action name, so the list that reaches the window shows
  // which tab it came from.
  QStringList get_mainwnd_actions_to_hide() override { return {tab_name()}; }

  // Null when the tab has no action called "run".
  QAction* toolbar_action() const {
    const auto a = _find_action("run");
    return a ? a->toolbar_action.data() : nullptr;
  }

  bool changed = false;
  QString running;  // the question about its running work; none without
  int ended = 0;    // times its running work was ended for a close
  bool fail_remove = false;
  QList<SaveMode> saved;

 protected:
  void _create_widgets() override {}
  void _create_actions() override {
    // One toolbar action for each fake tab is enough to see whose actions are on the toolbar.
    create_action("run", {.text = "Run", .on_action = [] {}, .location = "toolbar"});
  }

 private:
  void _record(const QString& what) {
    // Entries look like "A:remove", so one log shared by several tabs shows the order of calls
    // across them.
    if (_log) *_log << tab_name() + ":" + what;
  }
  QStringList* _log;
};

// The parts of a worksheet the registry relies on: a kind, a load that ends later, a frame it was given.
class FakeSheet : public FakeTab {
 public:
  FakeSheet(int tab_id, const QString& tab_name, std::shared_ptr<tavrixcore::ConnConf> conn)
      : FakeTab(tab_id, tab_name, nullptr), conn_conf(std::move(conn)) {}
  // Reports success but stays in PROCESSING, as a worksheet does while it loads; a test ends the
  // load by setting READY. The dictionary is kept so that the replacement test can look at what
  // the manager passed.
  bool open(const std::optional<QVariantMap>& open_dict) override {
    set_state(TabState::PROCESSING);
    last_open_dict = open_dict;
    return true;
  }
  std::shared_ptr<tavrixcore::ConnConf> conn_conf;
  std::optional<QVariantMap> last_open_dict;
  // Filled by FakeSheetKind from the activity text of the payload, if there is one.
  QStringList activity;
};

class FakeCodeTab : public FakeTab {
 public:
  using FakeTab::FakeTab;
  // Read through FakeCodeKind::is_sql; it decides between "SQL" and "code" in the closing
  // question.
  bool is_sql = false;
};

using Box = tavrix_test::ShownBox;

}  // namespace

class TestTabManager : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TestMainWindow> _win;
  std::unique_ptr<TabManager> _mgr;
  // Message boxes are answered from here instead of by a user. The answer is No unless a test sets
  // another one, so a close that asks is refused by default.
  tavrix_test::BoxRecorder recorder{QMessageBox::No};

  // The kinds the fakes stand in for; the worksheet kind's answers can be replaced per test.
  struct FakeSheetKind : WorksheetTabFactory {
    std::unique_ptr<Tab> create(const TabOpening& opening) const override {
      const auto* source = opening.payload_as<DataSourceTabPayload>();
      // The id is taken without a check, so the opening must carry one; the manager sets it before
      // it calls the factory. A payload of another type gives a sheet without a connection.
      auto tab = Tab::create<FakeSheet>(*opening.tab_id, opening.tab_name, source ? source->conn_conf : nullptr);
      if (source && !source->activity_log.isEmpty()) tab->activity << source->activity_log;
      return tab;
    }
    bool is_kind_of(const Tab* t) const override { return dynamic_cast<const FakeSheet*>(t) != nullptr; }
    // A sheet that no test has entered in wsms gets an empty pointer.
    TabManager::WsmPtr wsm_of(Tab* t) const override { return wsms.value(t); }
    // Keyed by tab address and filled by the tests; the map owns the worksheet managers' pointers
    // but not the tabs.
    QHash<const Tab*, TabManager::WsmPtr> wsms;
  };
  struct FakeCodeKind : CodeTabFactory {
    std::unique_ptr<Tab> create(const TabOpening& opening) const override {
      return Tab::create<FakeCodeTab>(*opening.tab_id, opening.tab_name, nullptr);
    }
    bool is_kind_of(const Tab* t) const override { return dynamic_cast<const FakeCodeTab*>(t) != nullptr; }
    // The cast is unchecked, so this may be asked only about tabs that is_kind_of() has accepted.
    bool is_sql(const Tab* t) const override { return static_cast<const FakeCodeTab*>(t)->is_sql; }
  };

  std::unique_ptr<TabKindRegistry> _kinds;
  // Not owned. It points into the registry and is good only as long as the registration made in
  // _register_kinds() stands.
  FakeSheetKind* _sheet_kind = nullptr;

  void _register_kinds() {
    _kinds = std::make_unique<TabKindRegistry>();
    auto sheets = std::make_unique<FakeSheetKind>();
    // Taken before the move below, which leaves the unique_ptr empty.
    _sheet_kind = sheets.get();
    _kinds->register_kind(TabKind::WORKSHEET, std::move(sheets));
    _kinds->register_kind(TabKind::CODE, std::make_unique<FakeCodeKind>());
    // The Explore tab comes from its real kind, since the tests on hiding, pasting and picking
    // need its own behaviour.
    register_exp2_tab_kind(*_kinds);
  }

  template <class T = FakeTab>
  T* _add(const QString& name, QStringList* log = nullptr) {
    // Goes round create_tab, so no kind is asked and the tab limit is not checked; the id must
    // therefore be counted up here. The cast relies on add_tab returning the tab it was handed.
    ++_mgr->last_tab_id;
    return static_cast<T*>(_mgr->add_tab(Tab::create<T>(_mgr->last_tab_id, name, log)));
  }

  // Takes the way through the registry, unlike _add, so the sheet counts to the limit. create_tab
  // returns null once the limit is reached, and the result is used unchecked here, so callers must
  // stay within 100 open tabs.
  FakeSheet* _add_sheet(const QString& name) {
    auto tab = _mgr->create_tab(worksheet_tab_opening(std::make_shared<tavrixcore::InMemoryConnConf>(), name));
    // create_tab only builds the tab. Opening it leaves the sheet in PROCESSING, which is where
    // tests that do nothing more find it.
    tab->open();
    return static_cast<FakeSheet*>(_mgr->add_tab(std::move(tab)));
  }

  // Plays the moment when a source has been picked in the explorer. A failed check returns from
  // this helper only, so the calling test carries on after it.
  void _on_ok_with(const std::shared_ptr<tavrixcore::ConnConf>& conn, const QString& expected_name) {
    TabManagerTestAccess::explore_2_ok(*_mgr, Explore2Result(conn, nullptr));
    auto* sheet = dynamic_cast<FakeSheet*>(_mgr->get_current_tab());
    QVERIFY(sheet);
    QCOMPARE(sheet->conn_conf, conn);
    QCOMPARE(sheet->tab_name(), expected_name);
  }

  QStringList _names() const {
    QStringList out;
    for (Tab* t : _mgr->tab_list) out << t->tab_name();
    return out;
  }

 private slots:
  void init() {
    // The window comes first so that it is there when the manager is built, and the kinds come
    // before the manager because its constructor takes them.
    _win = std::make_unique<TestMainWindow>();
    _register_kinds();
    _mgr = std::make_unique<TabManager>(*_kinds);
    recorder.clear();
    recorder.answer = QMessageBox::No;
    // The preference outlives a single test and some tests switch it off, so it is set again here.
    app_prefs_glbl().set_confirmation_settings__warn_for_unsaved_while_closing(true);
  }

  // The manager uses both the registry and the window, so it goes first. Leaving this to the
  // destructor would not do: _kinds is declared after _mgr and would be destroyed before it.
  void cleanup() {
    _mgr.reset();
    _kinds.reset();
    _win.reset();
  }

  // Names.

  void increment_tab_name_data() {
    // A number counts only when it follows a blank at the end of the name; otherwise " 2" is
    // appended.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "Sheet"
                           << "Sheet 2";
    QTest::newRow("numbered") << "Sheet 2"
                              << "Sheet 3";
    QTest::newRow("carry") << "Sheet 9"
                           << "Sheet 10";
    // The digits are read as a number, 7, and written back as 8, so the leading zeros are lost.
    QTest::newRow("leading zeros") << "Sheet 007"
                                   << "Sheet 8";
    QTest::newRow("year") << "sales 2023"
                          << "sales 2024";
    // The digits follow a hyphen and not a blank, so they belong to the name and a new number is
    // added.
    QTest::newRow("no blank") << "Q4-2023"
                              << "Q4-2023 2";
    QTest::newRow("not digits") << "Sheet x"
                                << "Sheet x 2";
    QTest::newRow("leading blank") << " 5"
                                   << " 6";
    // A blank with no digits after it is ordinary text. The appended " 2" brings its own blank,
    // which makes two.
    QTest::newRow("trailing blank") << "Sheet "
                                    << "Sheet  2";
    // Twenty nines are more than a 64-bit integer holds (at most 18446744073709551615 unsigned),
    // so the step must not go through one.
    QTest::newRow("huge number") << "s 99999999999999999999"
                                 << "s 100000000000000000000";
  }
  void increment_tab_name() {
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(TabManagerTestAccess::increment_tab_name(name), expected);
  }

  void session_unique_names_data() {
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<QString>("expected");
    // An empty proposal falls back to "Sheet", which is then made unique like any other name, as
    // the next row shows.
    QTest::newRow("empty, nothing taken") << QStringList{} << ""
                                          << "Sheet";
    QTest::newRow("empty, Sheet taken") << QStringList{"Sheet"} << ""
                                        << "Sheet 2";
    QTest::newRow("two taken") << QStringList{"Sheet", "Sheet 2"} << "Sheet"
                               << "Sheet 3";
    QTest::newRow("numbered taken") << QStringList{"Sheet 2"} << "Sheet 2"
                                    << "Sheet 3";
    // The taken name is compared as it is written, but its successor drops the zeros: "Sheet 007"
    // leads to "Sheet 8".
    QTest::newRow("zeros taken") << QStringList{"Sheet 007"} << "Sheet 007"
                                 << "Sheet 8";
    // Names that differ only in case count as different.
    QTest::newRow("case differs") << QStringList{"sheet"} << "Sheet"
                                  << "Sheet";
    // The slash becomes an underscore before the name is looked up.
    QTest::newRow("cleaned") << QStringList{} << "a/b"
                             << "a_b";
    // The name is already at the shortened length of 20 characters (10, two dots, 8). Its final 12
    // does not follow a blank, so " 2" is appended, and the result of 22 characters is not
    // shortened again.
    QTest::newRow("long name") << QStringList{"abcdefghij..opqrst12"} << "abcdefghij..opqrst12"
                               << "abcdefghij..opqrst12 2";
  }
  void session_unique_names() {
    QFETCH(QStringList, taken);
    QFETCH(QString, proposed);
    QFETCH(QString, expected);
    // add_tab makes names unique as well. The names in each row differ from one another, so they
    // are taken over unchanged.
    for (const QString& name : taken) _add(name);
    QCOMPARE(TabManagerTestAccess::session_unique_tab_name(*_mgr, proposed), expected);
  }

  void names_from_file_paths_data() {
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    // Backslashes separate folders on every platform, since a path may have been written on
    // another system.
    QTest::newRow("windows") << QStringList{} << R"(C:\data\Sales Report.xlsx)"
                             << "Sales Report";
    QTest::newRow("posix, two dots") << QStringList{} << "/home/ana/q1.sales.csv"
                                     << "q1.sales";
    QTest::newRow("mixed separators") << QStringList{} << R"(C:\data/sub\orders.csv)"
                                      << "orders";
    // The colon after a drive letter ends the folder part even without a separator.
    QTest::newRow("drive only") << QStringList{} << "C:orders.csv"
                                << "orders";
    // Only the last extension is cut off.
    QTest::newRow("double extension") << QStringList{} << "archive.tar.gz"
                                      << "archive.tar";
    // A leading dot does not start an extension, otherwise nothing would be left of the name.
    QTest::newRow("dot file") << QStringList{} << "/x/.env"
                              << ".env";
    // Each bracket becomes an underscore, so "report(final)" turns into "report_final_".
    QTest::newRow("cleaned") << QStringList{} << R"(C:\data\report(final).csv)"
                             << "report_final_";
    // The name without its extension has 26 characters. The first 10, "a_very_lon", and the last
    // 8, "ame_2023", are kept with two dots between them.
    QTest::newRow("shortened") << QStringList{} << "a_very_long_file_name_2023.csv"
                               << "a_very_lon..ame_2023";
    // Nothing follows the last separator, so the name is empty and falls back to "Sheet".
    QTest::newRow("trailing separator") << QStringList{} << R"(D:\exports\)"
                                        << "Sheet";
    QTest::newRow("trailing separator, Sheet taken") << QStringList{"Sheet"} << "/tmp/"
                                                     << "Sheet 2";
    QTest::newRow("duplicate") << QStringList{"orders"} << "/a/orders.csv"
                               << "orders 2";
    QTest::newRow("duplicates") << QStringList{"orders", "orders 2"} << R"(\\srv\share\orders.csv)"
                                << "orders 3";
  }
  void names_from_file_paths() {
    QFETCH(QStringList, taken);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    for (const QString& name : taken) _add(name);
    QCOMPARE(_mgr->generate_tab_name_from_file_path(path), expected);
  }

  void no_path_gives_lower_case_sheet() {
    _add("sheet");
    // A missing path gives the fixed name as it is: "sheet" is taken here and still comes back
    // without a number. Making it unique is left to add_tab.
    QCOMPARE(_mgr->generate_tab_name_from_file_path(std::nullopt), QString("sheet"));
  }

  void name_try_limit() {
    // "S" and 10,000 increments taken: the 10,001st candidate is refused; one fewer still succeeds.
    std::vector<std::unique_ptr<DeletedTab>> holders;
    // Placeholders go straight into the list, because add_tab would search for a unique name and
    // build a page for each of the 10,000. The list holds plain pointers, so holders must keep the
    // tabs alive.
    auto take = [&](const QString& name) {
      holders.push_back(Tab::create<DeletedTab>(1000 + static_cast<int>(holders.size()), name));
      _mgr->tab_list << holders.back().get();
    };
    take("S");
    for (int i = 2; i <= 10000; ++i) take(QString("S %1").arg(i));
    // "S 2" is the first increment and "S 10001" the 10,000th, which is the last one that is
    // tried.
    QCOMPARE(TabManagerTestAccess::session_unique_tab_name(*_mgr, QString("S")), QString("S 10001"));
    take("S 10001");
    QVERIFY_THROWS_EXCEPTION(TabNameError, TabManagerTestAccess::session_unique_tab_name(*_mgr, QString("S")));
    // holders destroys its tabs at the end of this method, while the manager lives until
    // cleanup(); the list must not keep pointers to them.
    _mgr->tab_list.clear();
  }

  void added_tabs_get_unique_names_and_rename() {
    FakeTab* a = _add("Sheet");
    FakeTab* b = _add("Sheet");
    QCOMPARE(b->tab_name(), QString("Sheet 2"));
    QCOMPARE(_win->tab_holder->tabText(1), QString("Sheet 2"));
    // Renaming to its own name gives the next increment; the title follows.
    session_state_glbl().signal_hub->on_rename_tab(a->tab_id, "Sheet");
    // "Sheet" is still this tab's own name and counts as taken, and b holds "Sheet 2", so the
    // search ends at 3.
    QCOMPARE(a->tab_name(), QString("Sheet 3"));
    QCOMPARE(_win->tab_holder->tabText(0), QString("Sheet 3"));
    // A deleted tab's name is free again; its placeholder's name is taken.
    _mgr->delete_tab(b);
    QCOMPARE(TabManagerTestAccess::session_unique_tab_name(*_mgr, QString("Sheet 2")), QString("Sheet 2"));
    // The placeholder's name does not end in a blank and a number, so the increment is appended
    // after "_deleted".
    QCOMPARE(TabManagerTestAccess::session_unique_tab_name(*_mgr, QString("Sheet 2_deleted")),
             QString("Sheet 2_deleted 2"));
    // An unknown id renames nothing and shows nothing.
    session_state_glbl().signal_hub->on_rename_tab(999, "X");
    // The placeholder stands where the deleted tab stood, in second place.
    QCOMPARE(_names(), (QStringList{"Sheet 3", "Sheet 2_deleted"}));
    QVERIFY(recorder.boxes.isEmpty());
  }

  // Registry and switching.

  void fresh_registry_lookups() {
    // -1 stands for no tab, both for the current id and for a page index that does not exist.
    QCOMPARE(_mgr->get_current_tab_id(), -1);
    QVERIFY(!_mgr->get_current_tab());
    QVERIFY(!_mgr->get_current_datasheet_tab());
    QVERIFY(_mgr->get_active_wsm_list().isEmpty());
    QCOMPARE(_mgr->get_tab_id(3), -1);
    FakeTab* a = _add("A");
    // A new manager starts counting at 1, so the first tab gets 2.
    QCOMPARE(a->tab_id, 2);
    // get_tab_id takes a page index, not an id: page 0 holds the tab with id 2.
    QCOMPARE(_mgr->get_tab_id(0), 2);
    QCOMPARE(_mgr->get_current_tab(), a);
  }

  void switching_swaps_actions_between_two_tabs() {
    QStringList log;
    QStringList hidden;
    const auto connection = session_state_glbl().signal_hub->connect_to_on_mainwnd_toggle_actions(
        [&](const QStringList& names) { hidden = names; });
    // The hub outlives this test and the slot refers to a local variable. The guard cuts the
    // connection even when a failed check returns early.
    const auto disconnect_at_end = qScopeGuard([&] { QObject::disconnect(connection); });
    FakeTab* a = _add("A", &log);
    QCOMPARE(_mgr->active_tab_id, a->tab_id);
    // No tab came before the first one, which is told by -1.
    QCOMPARE(_mgr->previous_tab_id, -1);
    FakeTab* b = _add("B", &log);
    QVERIFY(_win->toolbar->actions().contains(b->toolbar_action()));
    QVERIFY(!_win->toolbar->actions().contains(a->toolbar_action()));
    QCOMPARE(hidden, QStringList{"B"});

    // Adding the two tabs has already logged their own switches; only the one that follows is of
    // interest.
    log.clear();
    _win->tab_holder->setCurrentIndex(0);
    // Both tabs first take their actions off, in list order. Only then is B told that it lost the
    // focus, and A puts its actions in, resets them and gains the focus. Were A to insert earlier,
    // both tabs' actions would be on the toolbar together.
    QCOMPARE(log, (QStringList{"A:remove", "B:remove", "B:lost", "A:insert", "A:reset", "A:gained"}));
    QCOMPARE(_mgr->previous_tab_id, b->tab_id);
    QCOMPARE(_mgr->active_tab_id, a->tab_id);
    QVERIFY(_win->toolbar->actions().contains(a->toolbar_action()));
    QVERIFY(!_win->toolbar->actions().contains(b->toolbar_action()));
    // has_focus() returns an optional, so the expected value is wrapped to give QCOMPARE equal
    // types.
    QCOMPARE(a->has_focus(), std::optional<bool>(true));
    QCOMPARE(b->has_focus(), std::optional<bool>(false));
    QCOMPARE(hidden, QStringList{"A"});
  }

  void failing_tab_change_is_reported_once() {
    QStringList log;
    FakeTab* a = _add("A", &log);
    _add("B", &log);
    // Removing actions is the first step of a switch and A is first in the list, so the switch
    // breaks off before any other step.
    a->fail_remove = true;
    log.clear();
    _win->tab_holder->setCurrentIndex(0);
    QCOMPARE(recorder.boxes.size(), 1);
    a->fail_remove = false;
    // Only the end is compared, which leaves the text before it free.
    QVERIFY(recorder.boxes[0].text.endsWith("Could not handle tab change"));
    // A switch that failed half way must not tell the new tab that it has the focus.
    QVERIFY(!log.contains("A:gained"));
  }

  // Closing.

  void close_worksheet_confirmation_data() {
    // The question appears only if the setting is on, the sheet has changes and the caller wants
    // confirmation. When it is not asked, the recorder's No has no effect and the tab closes.
    QTest::addColumn<bool>("setting_on");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("ask");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("closed");
    QTest::newRow("unsaved, No keeps") << true << true << true << int(QMessageBox::No) << true << false;
    // NoButton is what a dismissed box returns; it must count as a refusal.
    QTest::newRow("unsaved, Escape keeps") << true << true << true << int(QMessageBox::NoButton) << true << false;
    QTest::newRow("unsaved, Yes closes") << true << true << true << int(QMessageBox::Yes) << true << true;
    QTest::newRow("setting off") << false << true << true << int(QMessageBox::No) << false << true;
    QTest::newRow("saved") << true << false << true << int(QMessageBox::No) << false << true;
    QTest::newRow("no confirmation asked for") << true << true << false << int(QMessageBox::No) << false << true;
  }
  void close_worksheet_confirmation() {
    QFETCH(bool, setting_on);
    QFETCH(bool, changed);
    QFETCH(bool, ask);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, closed);
    app_prefs_glbl().set_confirmation_settings__warn_for_unsaved_while_closing(setting_on);
    // A tab in front of the sheet puts it at index 1, so the check on the placeholder's position
    // means something.
    _add("Other");
    FakeSheet* sheet = _add_sheet("Data");
    sheet->changed = changed;
    recorder.answer = static_cast<QMessageBox::StandardButton>(answer);
    // The id is kept because the sheet is replaced by a placeholder when it closes; the entry is
    // looked up by id afterwards.
    const int id = sheet->tab_id;
    // With a null tab and -1 for both id and index, the current tab is meant, which is the sheet
    // added last.
    _mgr->close_tab(nullptr, -1, -1, ask);
    QCOMPARE(recorder.boxes.size(), asked ? 1 : 0);
    if (asked) {
      QCOMPARE(recorder.boxes[0].title, QString("Not Saved"));
      QCOMPARE(recorder.boxes[0].text, QString("Worksheet is not saved.\n\nDo you still want to close it?"));
      QCOMPARE(recorder.boxes[0].default_button, QMessageBox::No);
    }
    Tab* entry = _mgr->get_tab(id);
    QCOMPARE(entry->state() == TabState::DELETED, closed);
    QCOMPARE(_win->tab_holder->count(), closed ? 1 : 2);
    if (closed) {
      // The placeholder takes over the sheet's index in the list instead of going to the end.
      QCOMPARE(_mgr->tab_list.indexOf(entry), 1);
      QCOMPARE(entry->tab_name(), QString("Data_deleted"));
      QVERIFY(dynamic_cast<DeletedTab*>(entry));
    }
  }

  void close_code_tab_asks_with_yes_preselected_data() {
    QTest::addColumn<bool>("is_sql");
    QTest::addColumn<QString>("word");
    QTest::newRow("sql") << true << "SQL";
    QTest::newRow("python") << false << "code";
  }
  void close_code_tab_asks_with_yes_preselected() {
    QFETCH(bool, is_sql);
    QFETCH(QString, word);
    auto* code = _add<FakeCodeTab>("Data code");
    code->is_sql = is_sql;
    code->changed = true;
    recorder.answer = QMessageBox::Yes;
    _mgr->close_current_tab();
    QCOMPARE(recorder.boxes.size(), 1);
    QCOMPARE(recorder.boxes[0].title, QString("Code not Applied"));
    QCOMPARE(recorder.boxes[0].text,
             "Your " + word + " is not applied to the worksheet.\nAre you sure you want to close it?");
    // Unlike the question for a worksheet, which preselects No.
    QCOMPARE(recorder.boxes[0].default_button, QMessageBox::Yes);
    QVERIFY(_mgr->tab_list[0]->state() == TabState::DELETED);
    // A widget inside a hidden window reports itself as not visible, so the toolbar is judged only
    // when the window is shown.
    QVERIFY(_win->toolbar->isVisible() || !_win->isVisible());
  }

  void close_request_naming_no_tab_closes_nothing() {
    FakeTab* a = _add("A");
    FakeTab* b = _add("B");
    // -1 means that no id or index is given. A number that is given but matches nothing must not
    // fall back to the current tab, or a stale request would close the wrong one.
    _mgr->close_tab(nullptr, -1, 7);  // index past the last page
    _mgr->close_tab(nullptr, 42);     // unknown id
    QCOMPARE(_win->tab_holder->count(), 2);
    // An index takes precedence over an id.
    _mgr->close_tab(nullptr, b->tab_id, 0);
    QCOMPARE(a->state(), TabState::DELETED);
    QCOMPARE(_win->tab_holder->count(), 1);
    // Without index or id the current tab closes; with none left nothing happens.
    _mgr->close_current_tab();
    QCOMPARE(_win->tab_holder->count(), 0);
    _mgr->close_current_tab();
    // No page is left, but the list still has one placeholder for each closed tab.
    QCOMPARE(_mgr->tab_list.size(), 2);
    QVERIFY(!session_state_glbl().shift_pressed && !session_state_glbl().ctl_pressed);
  }

  void closing_the_app_asks_once() {
    // Two sheets with changes, so that one box for both can be told from one box each.
    _add_sheet("S1")->changed = true;
    _add_sheet("S2")->changed = true;
    recorder.answer = QMessageBox::No;
    QVERIFY(!_mgr->can_safely_close_tabs());
    QCOMPARE(recorder.boxes.size(), 1);
    QCOMPARE(recorder.boxes[0].text, QString("You have unsaved work.\n\nDo you still want to close the app?"));
    recorder.answer = QMessageBox::Yes;
    QVERIFY(_mgr->can_safely_close_tabs());
    app_prefs_glbl().set_confirmation_settings__warn_for_unsaved_while_closing(false);
    recorder.answer = QMessageBox::No;
    QVERIFY(_mgr->can_safely_close_tabs());
    // The last call did not ask, because the setting was off: the two boxes come from the No and
    // the Yes before it.
    QCOMPARE(recorder.boxes.size(), 2);
  }

  // A build running at quit: the one question names its worksheet (and says there is unsaved work too); No keeps
  // the app, Yes ends the build as closing its tab does.
  void closing_the_app_names_the_running_build() {
    FakeSheet* building = _add_sheet("Sales");
    // A text that is not empty is what marks the tab as having running work; it also opens the
    // question.
    building->running = "A model build is running on the worksheet Sales.";
    _add_sheet("S2")->changed = true;
    recorder.answer = QMessageBox::No;
    QVERIFY(!_mgr->can_safely_close_tabs());
    QCOMPARE(recorder.boxes.size(), 1);
    QCOMPARE(recorder.boxes[0].title, QString("Model build running"));
    QCOMPARE(recorder.boxes[0].text,
             QString("A model build is running on the worksheet Sales.\n\nClosing the app aborts the build. You "
                     "also have unsaved work. Do you still want to close the app?"));
    QCOMPARE(recorder.boxes[0].default_button, QMessageBox::No);
    // Nothing may be ended before the answer is known, as No has to leave the build running.
    QCOMPARE(building->ended, 0);
    recorder.answer = QMessageBox::Yes;
    QVERIFY(_mgr->can_safely_close_tabs());
    QCOMPARE(recorder.boxes.size(), 2);
    QCOMPARE(building->ended, 1);
    // Asked even when unsaved work is not asked about.
    app_prefs_glbl().set_confirmation_settings__warn_for_unsaved_while_closing(false);
    recorder.answer = QMessageBox::No;
    QVERIFY(!_mgr->can_safely_close_tabs());
    // S2 still has changes, but with the setting off the question leaves out the sentence on
    // unsaved work.
    QCOMPARE(recorder.boxes.last().text,
             QString("A model build is running on the worksheet Sales.\n\nClosing the app aborts the build. Do you "
                     "still want to close the app?"));
    app_prefs_glbl().set_confirmation_settings__warn_for_unsaved_while_closing(true);
  }

  void tab_limit_counts_open_tabs_only() {
    for (int i = 0; i < 99; ++i) _add_sheet("S");
    // The 100th sheet can still be created. The result is dropped at once without being added, so
    // 99 tabs stay open and there is room for the next line.
    QVERIFY(_mgr->create_tab(worksheet_tab_opening(nullptr, "S")));
    _add_sheet("S");
    QCOMPARE(_mgr->open_tab_count(), 100);
    const int id_before = _mgr->last_tab_id;
    QVERIFY(!_mgr->create_tab(worksheet_tab_opening(nullptr, "S")));
    // The id is drawn before the limit is checked, so a refused request uses one up. Ids therefore
    // have gaps, and code must not derive a count of tabs from them.
    QCOMPARE(_mgr->last_tab_id, id_before + 1);
    QCOMPARE(recorder.boxes.size(), 1);
    QVERIFY(recorder.boxes[0].text.endsWith("You can have a maximum of 100 number of worksheets."));
    // Closed tabs no longer count, although their placeholders stay listed.
    _mgr->close_current_tab();
    // 99 open sheets and one placeholder. If placeholders counted, the next create_tab would be
    // refused.
    QCOMPARE(_mgr->tab_list.size(), 100);
    QVERIFY(_mgr->create_tab(worksheet_tab_opening(nullptr, "S")));
  }

  // Worksheets.

  void file_deleted_after_open_only_once_loaded() {
    const QString dir = temp_dir("tab_manager_delete_after_open");
    const QString path = dir + "/orders.csv";
    {
      // The file object ends with this block, which closes the file and writes out its contents
      // before the tab is asked for.
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("a,b\n1,2\n");
    }
    // The last argument asks for the file to be removed once the worksheet has read it.
    session_state_glbl().signal_hub->on_open_tab(local_file_tab_opening(path, QString(), true));
    auto* sheet = dynamic_cast<FakeSheet*>(_mgr->get_current_tab());
    QVERIFY(sheet);
    QCOMPARE(sheet->tab_name(), QString("orders"));
    QCOMPARE(std::static_pointer_cast<tavrixcore::LocalFileConnConf>(sheet->conn_conf)->file_path, path);
    // Keeps the event loop running while the sheet is in PROCESSING, so a removal that did not
    // wait for the load would show up here.
    QTest::qWait(250);
    QVERIFY2(QFile::exists(path), "removed while the worksheet was still loading");
    // Ends the pretended load. The removal may follow later from the event loop, which is why the
    // next line waits instead of checking at once.
    sheet->set_state(TabState::READY);
    QVERIFY(wait_until([&] { return !QFile::exists(path); }));
    QCOMPARE(_mgr->pending_file_removal_count(), 0);
  }

  void refused_open_keeps_the_file() {
    const QString path = temp_dir("tab_manager_refused") + "/keep.csv";
    {
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("a\n1\n");
    }
    // Fills the limit, so the request below gets no tab. Nothing will read the file then, and it
    // must not be put down for removal.
    for (int i = 0; i < 100; ++i) _add_sheet("S");
    session_state_glbl().signal_hub->on_open_tab(local_file_tab_opening(path, QString(), true));
    QVERIFY(QFile::exists(path));
    QCOMPARE(_mgr->pending_file_removal_count(), 0);
  }

  // A tab deleted on request (the code tab once its code ran) goes without a question, even with changes, and
  // leaves its placeholder; a second request, or one for a tab that is not listed, does nothing.
  void deleting_on_request_asks_nothing() {
    FakeSheet* sheet = _add_sheet("Data");
    auto* code = _add<FakeCodeTab>("Data code");
    code->changed = true;
    SignalRegistry& hub = *session_state_glbl().signal_hub;
    hub.on_delete_tab(code->tab_id);
    QCOMPARE(_mgr->get_tab(code->tab_id)->tab_name(), QString("Data code_deleted"));
    QCOMPARE(_mgr->get_tab(code->tab_id)->state(), TabState::DELETED);
    hub.on_delete_tab(code->tab_id);
    hub.on_delete_tab(999);
    // Neither the repeated request nor the one for an unknown id touched the other tab.
    QCOMPARE(_mgr->get_tab(sheet->tab_id), sheet);
    QVERIFY(recorder.boxes.isEmpty());
  }

  void worker_capacity_checks_data() {
    // Worker count and percentages go in, and the outcome comes back. Only a lack of free
    // processes stops the tab; low disk or memory gives a warning and the tab is made.
    QTest::addColumn<bool>("local");
    QTest::addColumn<int>("free_workers");
    QTest::addColumn<int>("disk_free_pct");
    QTest::addColumn<int>("mem_free_pct");
    QTest::addColumn<bool>("created");
    QTest::addColumn<QStringList>("boxes");
    const QString disk =
        "Your Cloud Worker : w1 is running low on disk space. \nPlease free up some space to use the "
        "Cloud Worker as expected.";
    const QString mem =
        "Your Cloud Worker : w1 is running low on memory (% 10.0). \nPlease consider launching a new "
        "Cloud Worker with more memory capacity";
    QTest::newRow("plenty") << false << 1 << 50 << 50 << true << QStringList{};
    QTest::newRow("no free process") << false << 0 << 50 << 50 << false
                                     << QStringList{
                                            "You have used all the processes available on the Cloud Worker."
                                            "\n\nPlease try opening with another Cloud Worker, or free "
                                            "resources on the existing one."};
    // The level itself counts as low: 10 of 100 free already warns.
    QTest::newRow("disk at the level") << false << 2 << 10 << 50 << true << QStringList{disk};
    // Each shortage has its own box, and the order is fixed, with the disk before the memory.
    QTest::newRow("both low, disk first") << false << 2 << 5 << 10 << true << QStringList{disk, mem};
    QTest::newRow("local container, disk not checked") << true << 2 << 5 << 10 << true << QStringList{mem};
  }
  void worker_capacity_checks() {
    QFETCH(bool, local);
    QFETCH(int, free_workers);
    QFETCH(int, disk_free_pct);
    QFETCH(int, mem_free_pct);
    QFETCH(bool, created);
    QFETCH(QStringList, boxes);
    tavrixcore::CloudNodeData data{.instance_id = "i-1", .name = "w1"};
    // With totals of 100, here and for the memory below, the free amounts are percentages at the
    // same time.
    data.disk_total = 100;
    data.disk_free = disk_free_pct;
    data.max_workers = 4;
    // Busy workers are what is left of the four: with none free the count is 4, equal to
    // max_workers.
    data.system_stat = tavrixcore::NodeSystemStat{
        .free_mem_bytes = mem_free_pct, .total_mem_bytes = 100, .workers_count = 4 - free_workers};
    std::shared_ptr<tavrixcore::CloudNode> current =
        local ? std::make_shared<tavrixcore::LocalTestCloudNode>(data) : std::make_shared<tavrixcore::CloudNode>(data);
    struct Workers : QObject, CloudWorkerLookup {
      std::shared_ptr<tavrixcore::CloudNode> current;
      // Mutable because the lookup is a const method; it shows which id the manager asked for.
      mutable QString looked_up;
      std::shared_ptr<tavrixcore::CloudNode> find_node_by_instance_id(
          const QString& id, const std::shared_ptr<tavrixcore::CloudRegion>&) const override {
        looked_up = id;
        return current;
      }
    } workers;
    workers.current = current;
    _mgr->cloud_node_mgr = &workers;
    // The request carries an older copy of the worker; the manager's record decides.
    auto requested = std::make_shared<tavrixcore::CloudNode>(tavrixcore::CloudNodeData{
        .instance_id = "i-1", .region = tavrixcore::CloudRegions::get_local_container_region()});
    const bool made = _mgr->create_tab(worksheet_tab_opening(std::make_shared<tavrixcore::InMemoryConnConf>(), "S",
                                                             requested)) != nullptr;
    QCOMPARE(workers.looked_up, QString("i-1"));
    QCOMPARE(made, created);
    QStringList texts;
    for (const Box& b : recorder.boxes) texts << b.text;
    // Compared as a list, so the order of the boxes is checked along with their texts.
    QCOMPARE(texts, boxes);
  }

  void worksheet_lookups_skip_other_kinds_and_closed_tabs() {
    QHash<const Tab*, TabManager::WsmPtr>& wsms = _sheet_kind->wsms;
    FakeSheet* first = _add_sheet("A");
    FakeSheet* second = _add_sheet("B");
    wsms[first] = tavrixcore::WorksheetManager::create();
    wsms[second] = tavrixcore::WorksheetManager::create();
    // A tab of another kind is in the list but must not appear among the worksheet managers.
    FakeTab* chart = _add("A graph");
    QCOMPARE(_mgr->get_active_wsm_list(), (QList<TabManager::WsmPtr>{wsms[first], wsms[second]}));
    // The chart was added last and is current, so the second sheet has to be shown before
    // close_current_tab can close it.
    session_state_glbl().signal_hub->on_display_tab(second->tab_id);
    _mgr->close_current_tab();
    QCOMPARE(_mgr->get_active_wsm_list(), QList<TabManager::WsmPtr>{wsms[first]});
    QVERIFY(!_mgr->get_current_datasheet_tab() || _mgr->get_current_datasheet_tab() != second);
    Q_UNUSED(chart);
  }

  // Worksheet replacement.

  void replacement_takes_old_place_and_name_data() {
    QTest::addColumn<bool>("replicate");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QStringList>("titles_while_loading");
    QTest::addColumn<QStringList>("titles_after");
    // While loading, the new tab stands in front of the old one as "Sales 2", since "Sales" is
    // still in use. On success the old tab goes and the new one takes its name.
    QTest::newRow("replace") << false << true << QStringList{"Other", "Sales 2", "Sales"}
                             << QStringList{"Other", "Sales"};
    // A replica goes behind the original and keeps its own number, as both tabs stay.
    QTest::newRow("replicate") << true << true << QStringList{"Other", "Sales", "Sales 2"}
                               << QStringList{"Other", "Sales", "Sales 2"};
    // Looks the same while loading as a replacement, but at the end the new tab is dropped and the
    // old one stays untouched.
    QTest::newRow("failed load") << false << false << QStringList{"Other", "Sales 2", "Sales"}
                                 << QStringList{"Other", "Sales"};
  }
  void replacement_takes_old_place_and_name() {
    QFETCH(bool, replicate);
    QFETCH(bool, success);
    QFETCH(QStringList, titles_while_loading);
    QFETCH(QStringList, titles_after);
    auto titles = [&] {
      QStringList out;
      for (int i = 0; i < _win->tab_holder->count(); ++i) out << _win->tab_holder->tabText(i);
      return out;
    };
    _add("Other");
    FakeSheet* sales = _add_sheet("Sales");
    SignalRegistry& hub = *session_state_glbl().signal_hub;
    hub.on_open_tab(worksheet_replacement_opening(sales->tab_id, nullptr,
                                                  std::make_shared<tavrixcore::InMemoryConnConf>(), nullptr, nullptr,
                                                  QList<tavrixcore::Step>{}, replicate));
    auto* fresh = dynamic_cast<FakeSheet*>(_mgr->get_current_tab());
    QVERIFY(fresh && fresh != sales);
    QCOMPARE(titles(), titles_while_loading);
    // A QVariantMap returns its keys in sorted order, so the expected list is alphabetical and
    // says nothing about the order of insertion.
    QCOMPARE(fresh->last_open_dict->keys(), (QStringList{"replacing_current_tab_id", "replicate"}));
    QCOMPARE(fresh->last_open_dict->value("replacing_current_tab_id").toInt(), sales->tab_id);
    // Replacing takes two steps: the request opens the new tab next to the old one, and this
    // report, sent when the load has ended, decides which of them stays.
    hub.on_replace_datasheet_tab_finished(sales->tab_id, fresh->tab_id, success, replicate);
    QCOMPARE(titles(), titles_after);
    QCOMPARE(sales->state() == TabState::DELETED, success && !replicate);
    QCOMPARE(fresh->state() == TabState::DELETED, !success);
    if (success && !replicate) QCOMPARE(fresh->tab_name(), QString("Sales"));
    // A report naming a tab that is not listed changes nothing.
    hub.on_replace_datasheet_tab_finished(sales->tab_id, 999, true, false);
    QCOMPARE(titles(), titles_after);
  }

  void explorer_result_named_after_file_or_source() {
    _on_ok_with(std::make_shared<tavrixcore::LocalFileConnConf>(R"(C:\data\orders.csv)"), "orders");
    auto conn = std::make_shared<tavrixcore::InMemoryConnConf>();
    // Without a file the name comes from the connection's own description. It is computed here
    // with the same cleaning, so the test does not depend on its wording.
    _on_ok_with(conn, TextUtil::clean_tab_name(conn->friendly_desc()));
  }

  // The label shortens a long name; the tab keeps it in full until a name of another label replaces it.
  void long_names_are_kept_in_full_behind_the_label() {
    _on_ok_with(std::make_shared<tavrixcore::LocalFileConnConf>("/data/quarterly sales by region.csv"),
                "quarterly ..y region");
    Tab* sheet = _mgr->get_current_tab();
    // The label keeps 10 characters, two dots and the last 8 of these 25; the tab remembers the
    // whole name.
    QCOMPARE(sheet->full_name(), QString("quarterly sales by region"));
    session_state_glbl().signal_hub->on_rename_tab(sheet->tab_id, "Cloud Worker: people.csv");
    QCOMPARE(sheet->tab_name(), QString("Cloud Work..ople.csv"));
    // The full name is cleaned too, with the colon turned into an underscore, but it is not
    // shortened.
    QCOMPARE(sheet->full_name(), QString("Cloud Worker_ people.csv"));
    sheet->set_tab_name("short");
    QCOMPARE(sheet->full_name(), QString("short"));
  }

  // Singleton tabs.

  void explore_tab_is_hidden_on_close_and_shown_again_behind_open_tabs() {
    _mgr->on_explore2();
    Tab* explore = _mgr->get_current_tab();
    QVERIFY(dynamic_cast<Exp2Tab*>(explore));
    QCOMPARE(explore->tab_id, 0);
    // The Explore tab has the fixed id 0, yet the request drew number 2 from the counter, so the
    // first sheet gets 3.
    QCOMPARE(_mgr->last_tab_id, 2);
    FakeSheet* first = _add_sheet("Data");
    QCOMPARE(first->tab_id, 3);
    _add_sheet("Data");
    _mgr->close_tab(explore);
    // The tab is kept as it is and only loses its page; it gets no placeholder and keeps its
    // state.
    QCOMPARE(explore->state(), TabState::READY);
    QVERIFY(explore->is_hidden_tab);
    QCOMPARE(_mgr->tab_list.first(), explore);
    // A hidden tab's name is still taken, because the tab may be shown again under it.
    QCOMPARE(TabManagerTestAccess::session_unique_tab_name(*_mgr, QString("Explore")), QString("Explore 2"));
    _add_sheet("Data");
    const int ids = _mgr->last_tab_id;
    _mgr->on_explore2();
    // Showing the hidden tab again draws no id, which proves that no new tab was made.
    QCOMPARE(_mgr->last_tab_id, ids);
    // The three sheets hold pages 0 to 2, so the tab comes back at the end and not at its old
    // place, although it is still first in the list.
    QCOMPARE(_win->tab_holder->indexOf(explore->tab_widget), 3);
    QCOMPARE(_mgr->get_current_tab(), explore);
    QCOMPARE(_mgr->tab_list.size(), 4);
  }

  void explore_paste_ignores_clipboard_text() {
    _mgr->on_explore2();
    QGuiApplication::clipboard()->setText("a\tb\n1\t2\n");
    _mgr->on_paste();
    // The clipboard holds a table that would open a worksheet from another tab. With Explore
    // current, the paste is taken as one of explorer items, and no sheet appears.
    QCOMPARE(_mgr->tab_list.size(), 1);
    QCOMPARE(recorder.boxes.size(), 1);
    QCOMPARE(recorder.boxes[0].text, QString("Please copy an item first before pasting"));
  }

  void explore_tab_picks_open_as_worksheets() {
    _mgr->on_explore2();
    auto* explore = dynamic_cast<Exp2Tab*>(_mgr->get_current_tab());
    QVERIFY(explore);
    const auto conn = std::make_shared<tavrixcore::LocalFileConnConf>("/data/orders.csv");
    // Sent through the tab's own events object, as a pick in its explorer would be; the manager
    // must be listening to it.
    explore->events->on_explore2_ok(std::make_shared<Explore2Result>(conn, nullptr));
    auto* sheet = dynamic_cast<FakeSheet*>(_mgr->get_current_tab());
    QVERIFY(sheet);
    QCOMPARE(sheet->tab_name(), QString("orders"));
    QCOMPARE(_mgr->tab_list.first(), explore);
    QVERIFY(recorder.boxes.isEmpty());
  }

  void requests_for_kinds_not_registered_are_internal_errors() {
    // The application registers every kind; a registry that lacks some stands for a fault in its start-up.
    _mgr.reset();
    // The manager was dropped first because it refers to the registry that is about to be
    // replaced.
    auto without_code = std::make_unique<TabKindRegistry>();
    without_code->register_kind(TabKind::WORKSHEET, std::make_unique<FakeSheetKind>());
    _kinds = std::move(without_code);
    _mgr = std::make_unique<TabManager>(*_kinds);
    SignalRegistry& hub = *session_state_glbl().signal_hub;
    on_open_help(hub, false);
    on_open_web_page(hub, "Page", "https://example.org");
    FakeSheet* sheet = _add_sheet("Data");
    on_create_script_tab(hub, sheet, "sql", QString());
    // One box each for the help, web page and code requests; the worksheet kind is registered, so
    // the sheet between them opens without one.
    QCOMPARE(recorder.boxes.size(), 3);
    for (const Box& box : recorder.boxes)
      QVERIFY2(box.text.startsWith("internal error: no ") && box.text.endsWith(" tab kind was installed"),
               qPrintable(box.text));
    QCOMPARE(_mgr->tab_list.size(), 1);
  }

  // Once a code kind is registered, the worksheet's request opens it with the mode and code it asked for.
  void code_tab_request_opens_a_registered_code_kind() {
    struct RecordingCodeKind : FakeCodeKind {
      // Mutable because create() is const; keeps what the manager passed on for the checks.
      mutable QList<TabOpening> specs;
      std::unique_ptr<Tab> create(const TabOpening& spec) const override {
        specs << spec;
        return FakeCodeKind::create(spec);
      }
    };
    // The registry takes ownership on the next line and replaces the code kind from init(). The
    // plain pointer stays usable for the checks as long as that registration stands.
    auto* codes = new RecordingCodeKind;
    _kinds->register_kind(TabKind::CODE, std::unique_ptr<TabFactory>(codes));
    FakeSheet* sheet = _add_sheet("Data");
    on_create_script_tab(*session_state_glbl().signal_hub, sheet, "sql", "select 1");
    QCOMPARE(codes->specs.size(), 1);
    const auto* code = codes->specs[0].payload_as<CodeTabPayload>();
    QVERIFY(code);
    QCOMPARE(code->parent_tab, sheet);
    QCOMPARE(code->mode, QString("sql"));
    QCOMPARE(code->initial_code_block, QString("select 1"));
    // The name is made from the parent sheet's name and the mode.
    QCOMPARE(_mgr->get_current_tab()->tab_name(), QString("Data sql"));
    QVERIFY(recorder.boxes.isEmpty());
  }

  // The one path every request for a new tab takes.
  void open_tab_path_data() {
    QTest::addColumn<bool>("registered");
    QTest::addColumn<bool>("full");        // the open tabs are at the limit
    QTest::addColumn<bool>("counts");      // the request counts to the limit
    QTest::addColumn<bool>("allowed");     // the request's own check
    QTest::addColumn<bool>("opens");       // the new tab's open()
    QTest::addColumn<bool>("throws");      // the kind's factory
    QTest::addColumn<QString>("context");  // error box title
    QTest::addColumn<QString>("name");     // of the opened tab; "" for none
    QTest::addColumn<QStringList>("boxes");
    const QString limit = "You can have a maximum of 100 number of worksheets.";
    // The test adds a tab called "Report" beforehand, so an opened one becomes "Report 2".
    QTest::newRow("opens under a unique name, focused") << true << false << true << true << true << false << ""
                                                        << "Report 2" << QStringList{};
    QTest::newRow("kind not registered") << false << false << true << true << true << false << ""
                                         << "" << QStringList{"internal error: no report tab kind was installed"};
    QTest::newRow("at the tab limit") << true << true << true << true << true << false << ""
                                      << "" << QStringList{limit};
    // A kind that does not count to the limit opens even with 100 tabs there.
    QTest::newRow("not counted at the limit") << true << true << false << true << true << false << ""
                                              << "Report 2" << QStringList{};
    QTest::newRow("refused by its own check") << true << false << true << false << true << false << ""
                                              << "" << QStringList{};
    QTest::newRow("tab does not open") << true << false << true << true << false << false << ""
                                       << "" << QStringList{};
    // The error context decides who hears of a failing factory: with one, the manager shows a box
    // under that title; without one, as in the next row, the exception reaches the caller.
    QTest::newRow("factory fails, error box")
        << true << false << true << true << true << true << "Could not open the report"
        << "" << QStringList{"no data"};
    QTest::newRow("factory fails, caller told") << true << false << true << true << true << true << ""
                                                << "" << QStringList{};
  }
  void open_tab_path() {
    QFETCH(bool, registered);
    QFETCH(bool, full);
    QFETCH(bool, counts);
    QFETCH(bool, allowed);
    QFETCH(bool, opens);
    QFETCH(bool, throws);
    QFETCH(QString, context);
    QFETCH(QString, name);
    QFETCH(QStringList, boxes);
    struct Payload : TabPayload {
      QString topic = "sales";
    };
    struct ReportTab : FakeTab {
      ReportTab(int id, const QString& tab_name, bool opens) : FakeTab(id, tab_name, nullptr), opens(opens) {}
      bool open(const std::optional<QVariantMap>&) override { return opens; }
      bool opens;
    };
    struct ReportKind : TabFactory {
      bool opens = true;
      bool throws = false;
      mutable QString topic;
      std::unique_ptr<Tab> create(const TabOpening& spec) const override {
        // Thrown before the payload is read, so no tab and no topic come out of a failing factory.
        if (throws) throw tavrixcore::InvalidInputError("no data");
        topic = spec.payload_as<Payload>()->topic;
        return Tab::create<ReportTab>(*spec.tab_id, spec.tab_name, opens);
      }
      bool is_kind_of(const Tab* tab) const override { return dynamic_cast<const ReportTab*>(tab); }
    };
    // Ownership depends on the row: the registry takes the kind, or it is deleted below. In the
    // row that deletes it no tab opens, so the method returns before it looks at kind again.
    auto* kind = new ReportKind;
    kind->opens = opens;
    kind->throws = throws;
    if (registered)
      _kinds->register_kind("report", std::unique_ptr<TabFactory>(kind));
    else
      delete kind;
    _add("Report");
    // One "Report" and 99 others make 100 open tabs.
    for (int i = 1; full && i < 100; ++i) _add("Other");
    // The state before the request is noted, so that the rows without a tab can show that nothing
    // has changed.
    Tab* current = _mgr->get_current_tab();
    const qsizetype listed = _mgr->tab_list.size();
    const int next_id = _mgr->last_tab_id + 1;
    TabOpening opening{.kind = "report",
                       .tab_name = "Report",
                       .payload = std::make_shared<Payload>(),
                       .error_context = context,
                       .counts_to_limit = counts,
                       .precondition = [allowed] { return allowed; }};
    Tab* tab = nullptr;
    if (throws && context.isEmpty())
      QVERIFY_THROWS_EXCEPTION(tavrixcore::InvalidInputError, _mgr->open_tab(opening));
    else
      tab = _mgr->open_tab(opening);
    // Holds for every row: one id is drawn for each request, even if the kind is missing, the
    // check refuses or the factory throws.
    QCOMPARE(_mgr->last_tab_id, next_id);
    QCOMPARE(recorder.boxes.size(), boxes.size());
    // Only the ends are compared, so a box may put other text in front.
    for (qsizetype i = 0; i < boxes.size(); ++i)
      QVERIFY2(recorder.boxes[i].text.endsWith(boxes[i]), qPrintable(recorder.boxes[i].text));
    if (!context.isEmpty()) QCOMPARE(recorder.boxes.value(0).title, context);
    if (name.isEmpty()) {
      QVERIFY(!tab);
      QCOMPARE(_mgr->tab_list.size(), listed);
      QCOMPARE(_mgr->get_current_tab(), current);
      return;
    }
    QVERIFY(tab);
    QCOMPARE(tab->tab_id, next_id);
    QCOMPARE(tab->tab_name(), name);
    // The payload reached the factory with its own type and contents.
    QCOMPARE(kind->topic, QString("sales"));
    QCOMPARE(_mgr->tab_list.size(), listed + 1);
    QCOMPARE(_mgr->get_current_tab(), tab);
  }

  void chart_profile_and_transfer_requests_open_their_tabs() {
    // A kind that records what it was asked for; its tabs refuse to open while `refuse` is set.
    struct OpeningTab : FakeTab {
      OpeningTab(int id, const QString& name, bool refuse) : FakeTab(id, name, nullptr), refuse(refuse) {}
      bool open(const std::optional<QVariantMap>&) override { return !refuse; }
      bool refuse;
    };
    struct RecordingKind : TabFactory {
      mutable QList<TabOpening> specs;
      bool refuse = false;
      std::unique_ptr<Tab> create(const TabOpening& spec) const override {
        specs << spec;
        return Tab::create<OpeningTab>(*spec.tab_id, spec.tab_name, refuse);
      }
      bool is_kind_of(const Tab* tab) const override { return dynamic_cast<const OpeningTab*>(tab); }
    };
    // The registry owns the three kinds; the plain pointers serve to read the recorded openings
    // and to set `refuse` later.
    auto* charts = new RecordingKind;
    auto* profiles = new RecordingKind;
    auto* transfers = new RecordingKind;
    _kinds->register_kind(TabKind::CHART, std::unique_ptr<TabFactory>(charts));
    _kinds->register_kind(TabKind::PROFILE, std::unique_ptr<TabFactory>(profiles));
    _kinds->register_kind(TabKind::FILE_TRANSFER, std::unique_ptr<TabFactory>(transfers));
    SignalRegistry& hub = *session_state_glbl().signal_hub;
    FakeSheet* sheet = _add_sheet("Data");
    // One layer, itself an empty list. The check below compares the shared pointer, so the very
    // same list must arrive and not a copy of it.
    const auto layers = std::make_shared<QVariantList>(QVariantList{QVariant(QVariantList{})});

    on_create_chart_tab(hub, sheet, layers, "Income");
    // Without layers and title the defaults apply. The name is taken by the chart before, so this
    // one gets a number.
    on_create_chart_tab(hub, sheet);
    on_create_profiling_tab(hub, nullptr, "Data profile", "p1");
    on_file_transfer_request(hub, nullptr);
    on_file_transfer_request(hub, nullptr);
    QCOMPARE(charts->specs.size(), 2);
    QCOMPARE(charts->specs[0].tab_name, QString("Data graph"));
    const auto* chart = charts->specs[0].payload_as<ChartTabPayload>();
    QVERIFY(chart);
    QCOMPARE(chart->parent_tab, sheet);
    QCOMPARE(chart->layer_struct, layers);
    QCOMPARE(chart->graph_title, QString("Income"));
    QCOMPARE(charts->specs[1].tab_name, QString("Data graph 2"));
    QVERIFY(charts->specs[1].payload_as<ChartTabPayload>()->graph_title.isEmpty());
    // Asking a payload for a type it does not have gives null, which is how a kind can tell what
    // it was handed.
    QVERIFY(!charts->specs[1].payload_as<ProfileTabPayload>());
    QCOMPARE(profiles->specs[0].payload_as<ProfileTabPayload>()->profile_uuid, QString("p1"));
    QVERIFY(transfers->specs[1].payload_as<FileTransferTabPayload>());
    QCOMPARE(transfers->specs[1].tab_name, QString("File Transfer 2"));
    // One sheet, two charts, one profile and two transfers.
    QCOMPARE(_mgr->tab_list.size(), 6);
    QCOMPARE(_mgr->get_current_tab()->tab_name(), QString("File Transfer 2"));

    // A tab that refuses to open is dropped without a word (a cancelled chart dialog).
    charts->refuse = true;
    // The factory reads `refuse` when it is called, so only this chart is affected and the two
    // that are already open stay.
    on_create_chart_tab(hub, sheet);
    QCOMPARE(_mgr->tab_list.size(), 6);
    QVERIFY(recorder.boxes.isEmpty());
  }

  void code_tab_names_data() {
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("expected");
    QTest::newRow("sql") << QStringList{} << "sql"
                         << "Sales sql";
    // The mode "python" is named "code" in the title, unlike the other two modes, which appear as
    // they are.
    QTest::newRow("python") << QStringList{} << "python"
                            << "Sales code";
    QTest::newRow("gpt") << QStringList{} << "gpt"
                         << "Sales gpt";
    QTest::newRow("taken") << QStringList{"Sales code"} << "python"
                           << "Sales code 2";
    // Modes are matched with their case, so "Python" is unknown. The empty name tells the test to
    // expect an error box instead of a tab.
    QTest::newRow("unknown mode") << QStringList{} << "Python"
                                  << "";
  }
  void code_tab_names() {
    QFETCH(QStringList, taken);
    QFETCH(QString, mode);
    QFETCH(QString, expected);
    for (const QString& name : taken) _add(name);
    FakeSheet* sheet = _add_sheet("Sales");
    const int tabs_before = static_cast<int>(_mgr->tab_list.size());
    on_create_script_tab(*session_state_glbl().signal_hub, sheet, mode);
    if (expected.isEmpty()) {
      // The mode is checked before a tab is added: the list is unchanged, and the one box carries
      // the title of the request.
      QCOMPARE(_mgr->tab_list.size(), tabs_before);
      QCOMPARE(recorder.boxes.size(), 1);
      QVERIFY2(recorder.boxes[0].text.contains("Unknown coding mode " + mode), qPrintable(recorder.boxes[0].text));
      QCOMPARE(recorder.boxes[0].title, QString("Could not open the code tab"));
      return;
    }
    QCOMPARE(_mgr->get_current_tab()->tab_name(), expected);
  }

  // File commands and clipboard.

  void save_goes_to_current_tab() {
    FakeTab* a = _add("A");
    // The sheet or tab that is current gets the call, with the mode passed on unchanged.
    _mgr->on_save(SaveMode::SAVE_AS);
    QCOMPARE(a->saved, QList<SaveMode>{SaveMode::SAVE_AS});
  }

  void clipboard_round_trip_data() {
    QTest::addColumn<QString>("line_end");
    // The line ends differ between platforms; both must give the same table, including the cell
    // that has a line break inside it.
    QTest::newRow("lf") << "\n";
    QTest::newRow("crlf") << "\r\n";
  }
  void clipboard_round_trip() {
    QFETCH(QString, line_end);
    // What a worksheet's Copy writes: tab-separated, quoted where a cell holds a quote, a tab or a line break.
    const auto source = tavrixcore::DataFrame::read_csv_text(
        "name,note,n\n"
        "\"say \"\"hi\"\"\",\"a\tb\",1\n"
        "\"two\nlines\",plain,2\n"
        "x,\"\"\"\",3\n");
    // The quoted cell "two, line break, lines" spans two lines of text but is part of one row.
    // This makes sure that the source is right before it is copied.
    QCOMPARE(source->row_count(), 3);
    const QString copied = source->to_csv({.sep = QLatin1Char('\t'), .line_terminator = line_end});
    QGuiApplication::clipboard()->setText(copied);
    // Some tab other than Explore has to be current, as Explore would take the paste for itself.
    _add("Other");
    _mgr->on_paste();
    auto* sheet = dynamic_cast<FakeSheet*>(_mgr->get_current_tab());
    QVERIFY(sheet);
    QCOMPARE(sheet->tab_name(), QString("Sheet"));
    QCOMPARE(sheet->activity, QStringList{"Pasted from clipboard"});
    // The unchecked cast relies on a paste giving its sheet an in-memory connection.
    const auto df = std::static_pointer_cast<tavrixcore::InMemoryConnConf>(sheet->conn_conf)->df();
    QCOMPARE(df->columns(), source->columns());
    QCOMPARE(df->row_count(), source->row_count());
    for (qint64 r = 0; r < df->row_count(); ++r)
      for (int c = 0; c < df->column_count(); ++c) QCOMPARE(df->value_text(r, c), source->value_text(r, c));
  }

  void paste_drops_empty_columns_and_rows() {
    // Column b has no value in any row and is dropped, and so is the second row. The rows with "1"
    // and "z" stay, each with one empty cell.
    const auto df = TabManagerTestAccess::df_from_clipboard("a\tb\tc\n1\t\t\n\t\t\n\t\tz\n");
    QVERIFY(df);
    QCOMPARE(df->columns(), (QStringList{"a", "c"}));
    QCOMPARE(df->row_count(), 2);
    // A single column has no tab character at all and must still be taken as a table.
    const auto single = TabManagerTestAccess::df_from_clipboard("only\nv1\nv2\n");
    QVERIFY(single);
    QCOMPARE(single->columns(), QStringList{"only"});
  }

  // Pasted decimals are read as a file of them is: 300 amounts of 20 digits (two after the point) keep every
  // digit, as an exact decimal column; plain floats stay floats.
  void paste_keeps_decimal_digits() {
    QString text = "amount\tratio\n";
    QStringList amounts;
    for (int i = 0; i < 300; ++i) {
      // 18 digits, a point and two more, negative for odd numbers. For i = 5 this gives
      // -123456789012385273.05, which is more than a double can hold exactly.
      amounts << QStringLiteral("%1%2.%3")
                     .arg(i % 2 ? "-" : "")
                     .arg(123456789012345678LL + i * 7919LL)
                     .arg(i % 100, 2, 10, QLatin1Char('0'));
      text += amounts.last() + QStringLiteral("\t%1\n").arg(i / 4.0);
    }
    const auto df = TabManagerTestAccess::df_from_clipboard(text);
    QVERIFY(df);
    QCOMPARE(df->value_type_name(0), QString("decimal"));
    QCOMPARE(df->dtype_name(1), QString("float64"));
    int changed = 0;
    // Differences are counted, so that a failure tells how many of the 300 values changed instead
    // of stopping at the first.
    for (qint64 r = 0; r < 300; ++r) changed += df->value_text(r, 0) == amounts[int(r)] ? 0 : 1;
    QCOMPARE(changed, 0);
    // Row 299 holds 299 / 4 = 74.75, which a double represents exactly.
    QCOMPARE(df->iat(299, 1).toDouble(), 74.75);
  }

  void nothing_to_paste_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    // Column names without any row of values are nothing to paste either.
    QTest::newRow("header only") << "a\tb\n";
  }
  void nothing_to_paste() {
    QFETCH(QString, text);
    QGuiApplication::clipboard()->setText(text);
    _mgr->on_paste();
    QCOMPARE(_mgr->tab_list.size(), 0);
    QCOMPARE(recorder.boxes.size(), 1);
    QCOMPARE(recorder.boxes[0].text, QString("Nothing to paste"));
  }

  // 100,000 rows on the clipboard with the temporary folder on a disk without room: the paste says the reader's
  // reason (the disk and the folder), never "Nothing to paste", and opens no tab.
  void paste_without_room_in_the_temporary_folder_says_why_data() {
    // The disk can fail at two points: after part of the data has been written, or at the first
    // write. Both must give the same reason.
    QTest::addColumn<int>("leave_kib");
    QTest::newRow("room for part of it") << 8;
    QTest::newRow("full") << 0;
  }
  void paste_without_room_in_the_temporary_folder_says_why() {
    QFETCH(int, leave_kib);
    QString text = "id\tdesc\tn\n";
    // Makes more than a megabyte of text, far beyond the 8 KiB that are left at most.
    for (int i = 0; i < 100000; ++i) text += QString::number(i) + "\ta, b\tx\n";
    tavrix_test::FullDisk disk(tavrixcore::CorePaths::temp_folder(), 8192);
    // Where such a disk cannot be set up the test is skipped with the reason and does not fail.
    if (!disk.mounted()) QSKIP(qPrintable(disk.why()));
    QVERIFY(disk.fill(leave_kib));
    QGuiApplication::clipboard()->setText(text);
    _mgr->on_paste();
    // Gives the room back for the second paste at the end.
    disk.free_up();
    QCOMPARE(_mgr->tab_list.size(), 0);
    QCOMPARE(recorder.boxes.size(), 1);
    // Only the first line of the box is looked at, so the reason and the folder must stand at its
    // beginning and not in some later detail.
    const QString first = recorder.boxes[0].text.section('\n', 0, 0);
    QVERIFY2(first.contains("No space left on device") && first.contains(tavrixcore::CorePaths::temp_folder()),
             qPrintable(recorder.boxes[0].text));
    // With room again the same rows paste.
    _mgr->on_paste();
    // The clipboard is unchanged, so the failed attempt must have left nothing behind that blocks
    // the next one. On failure the recorded boxes are printed as the reason.
    QVERIFY2(_mgr->tab_list.size() == 1, qPrintable(recorder.texts().join('|')));
  }
};

QTEST_MAIN(TestTabManager)
#include "tst_tab_manager.moc"
