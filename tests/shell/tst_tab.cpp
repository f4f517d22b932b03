#include <QtTest>
#include <QtWidgets>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "foundation/app_state.h"
#include "foundation/msg_box.h"
#include "foundation/signal_registry.h"
#include "foundation/thread_manager.h"
#include "foundation/tvx_thread.h"
#include "shell/deleted_tab.h"
#include "shell/tab.h"
#include "shell/tab_manager.h"
#include "support/box_recorder.h"
#include "support/lock_holder.h"
#include "support/tab_host_window.h"
#include "support/tab_requests.h"
#include "support/test_support.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"

// The tab framework on a main-window-like window offscreen: object names, merging into the shared toolbar and
// menu bar, toolbar sub-menus, state changes under the lock, release of closed tabs and opening local files.

namespace {

// What the tab framework needs of the main window: its bars, its tab widget, its own toolbar entries around
// the tab placeholder, and its answer to the toolbar-visibility request.
class TestMainWindow : public tavrix_test::TabHostWindow {
 public:
  // The order of these calls is the order in the toolbar, and the lookups below depend on it: the
  // cloud separator has to stand directly before the placeholder, so that whatever lies between
  // the two was put there by a tab.
  TestMainWindow() : TabHostWindow(BarsOnly{}) {
    setObjectName("test_main_window");

    action_open = _own_action("action_open");
    action_explore = _own_action("action_explore");
    toolbar_separator_cloud = _own_separator("toolbar_separator_cloud");
    action_placeholder_for_tabs = _own_action("action_placeholder_for_tabs");
    action_placeholder_for_tabs->setVisible(false);
    toolbar_separator_tabs = _own_separator("toolbar_separator_tabs");
    action_settings = _own_action("action_settings");

    menu_file = menubar->addMenu("File");
    // The placeholder menu is a hidden marker between File and Help. It is added through its
    // menuAction so that tab_menu_entries can find its position in the menu bar.
    menu_placeholder_for_tabs = new QMenu(menubar);
    menu_placeholder_for_tabs->setObjectName("menu_placeholder_for_tabs");
    menubar->addAction(menu_placeholder_for_tabs->menuAction());
    menu_placeholder_for_tabs->menuAction()->setVisible(false);
    menu_help = menubar->addMenu("Help");

    _register_as_main_window();
    AppState& s = session_state_glbl();
    // Stands in for the main window's answer to a visibility request. Placeholders are skipped by
    // name, because a request to show everything would otherwise reveal the marker that has to
    // stay hidden.
    _toggle = s.signal_hub->connect_to_on_mainwnd_toggle_toolbar_action_visibility([this](bool is_visible) {
      for (QAction* a : _toolbar_action_list)
        if (!a->objectName().contains("placeholder")) a->setVisible(is_visible);
    });
  }
  // The connected lambda captures this and walks the action list, while the hub belongs to the
  // session state and not to the window. Without the disconnect, a later request could run on a
  // destroyed window.
  ~TestMainWindow() override { QObject::disconnect(_toggle); }

  // The tab's entries: the toolbar between the two tab separators, the menu bar between File and Help.
  QList<QAction*> tab_toolbar_entries() const {
    const QList<QAction*> all = toolbar->actions();
    // With the entries open, explore and cloud separator at 0 to 2, from is 3. If one tab has
    // added only its Back action, the placeholder is at 4 and mid(3, 1) gives that action; with no
    // tab entries both positions are 3 and the list is empty.
    const qsizetype from = all.indexOf(toolbar_separator_cloud) + 1;
    const qsizetype to = all.indexOf(action_placeholder_for_tabs);
    return all.mid(from, to - from);
  }
  QList<QAction*> tab_menu_entries() const {
    const QList<QAction*> all = menubar->actions();
    // File is at 0, so from is 1. Two tab menus move the placeholder to 3 and mid(1, 2) returns
    // them in order; Help stands behind the placeholder and is never included.
    const qsizetype from = all.indexOf(menu_file->menuAction()) + 1;
    const qsizetype to = all.indexOf(menu_placeholder_for_tabs->menuAction());
    return all.mid(from, to - from);
  }
  // Leaves out the placeholder, which the constructor hides for good. QAction::isVisible reads the
  // action's own flag, so this works although most tests never show the window.
  bool own_entries_visible() const {
    for (QAction* a : _toolbar_action_list)
      if (a != action_placeholder_for_tabs && !a->isVisible()) return false;
    return true;
  }
  // Not the plain opposite of own_entries_visible: with some entries shown and others hidden, both
  // return false. The placeholder needs no exception here, since it is hidden anyway.
  bool own_entries_hidden() const {
    for (QAction* a : _toolbar_action_list)
      if (a->isVisible()) return false;
    return true;
  }

  QAction* action_open;
  QAction* action_explore;
  QAction* toolbar_separator_cloud;
  QAction* action_placeholder_for_tabs;
  QAction* toolbar_separator_tabs;
  QAction* action_settings;
  QMenu* menu_file;
  QMenu* menu_placeholder_for_tabs;
  QMenu* menu_help;

 private:
  // Adds the action to _toolbar_action_list as well as to the toolbar. The visibility handler and
  // the two own_entries checks see only what is in that list, so an entry added in another way
  // would escape them.
  QAction* _own_action(const QString& name) {
    auto* a = new QAction(name, this);
    a->setObjectName(name);
    toolbar->addAction(a);
    _toolbar_action_list << a;
    return a;
  }
  // The toolbar creates and owns the separator. It gets an object name because the visibility
  // handler tells entries apart by name, and it joins the same list so that it is hidden and shown
  // with the actions.
  QAction* _own_separator(const QString& name) {
    QAction* a = toolbar->addSeparator();
    a->setObjectName(name);
    _toolbar_action_list << a;
    return a;
  }

  // Holds the window's own entries only. A tab's actions never enter it, which lets a test tell
  // the two groups apart when a sub-menu opens.
  QList<QAction*> _toolbar_action_list;
  QMetaObject::Connection _toggle;
};

// A tab whose commands each test declares; the desktop hand-overs are recorded instead of run.
class SampleTab : public Tab {
 public:
  using Builder = std::function<void(SampleTab&)>;
  // The base constructor runs before _builder is set, and a virtual call made from there would not
  // reach this class. The hooks below therefore depend on being called once construction is done,
  // which is why tests make tabs through Tab::create.
  SampleTab(int tab_id, const QString& tab_name, Builder builder = {})
      : Tab(tab_id, tab_name), _builder(std::move(builder)) {}

  bool open(const std::optional<QVariantMap>&) override { return true; }

  using Tab::_change_action_visibility;
  using Tab::_find_action;
  using Tab::_state_lock;
  using Tab::_update_tab_text;

  // These lists record the paths handed to the two desktop hooks, in call order, so a test can
  // check both that a hook ran and that the other one did not.
  QStringList os_opened;
  QStringList folders_shown;
  bool os_fails = false;
  int created_widgets = 0;

 protected:
  void _create_actions() override {
    // The builder is optional, and calling an empty std::function would throw
    // std::bad_function_call. A tab without one simply has no commands.
    if (_builder) _builder(*this);
  }
  void _create_widgets() override {
    ++created_widgets;
    // The label is a child of the page, so it goes when the page is deleted. It also gives the
    // object count in deleted_tab_frees_everything something to notice if a page were left behind.
    new QLabel("content", tab_widget);
  }
  void _open_with_os(const QString& file_path) override {
    // Throws before the path is recorded, so a failed opening leaves os_opened unchanged.
    if (os_fails) throw tavrixcore::Error("no opener");
    os_opened << file_path;
  }
  void _show_in_file_manager(const QString& file_path) override { folders_shown << file_path; }

 private:
  Builder _builder;
};

// A job that runs until its gate opens.
class GatedJob : public TVXThread {
 public:
  // The job keeps only a reference to the semaphore, so the semaphore has to outlive the running
  // job.
  GatedJob(QObject* owner, QSemaphore& gate) : TVXThread(owner), _gate(gate) {}

 protected:
  void _run() override {
    // Each try waits up to 20 ms for one permit and then starts again. The permit is not given
    // back, so two jobs on one gate need two permits to end.
    while (!_gate.tryAcquire(1, 20)) {
    }
  }

 private:
  QSemaphore& _gate;
};

// Returns a callable that does nothing, which still counts as a handler. An empty std::function
// counts as none and makes create_action refuse most locations.
std::function<void()> noop() {
  return [] {};
}

// Returns the whole log, including lines from earlier tests, or an empty string if the file cannot
// be opened. A test that must prove a line is absent has to cut off the part that was there before
// it began.
QString log_text() {
  QFile f(tavrixcore::log_manager_glbl().log_path());
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void flush_deletes() {
  // A plain processEvents call may leave deleteLater requests waiting, since Qt ties them to the
  // event loop level they were made in. Sending the DeferredDelete events explicitly carries them
  // out now; processEvents then handles what else is queued.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

QStringList visible_names(const QList<QAction*>& actions) {
  QStringList out;
  for (QAction* a : actions)
    if (a->isVisible()) out << (a->menu() ? a->menu()->objectName() : a->objectName());
  return out;
}

// What the tab manager does when the current tab changes.
void switch_to(const QList<Tab*>& tabs, Tab* current, Tab* previous) {
  // All tabs are cleared first, the current one too, because a tab already puts its entries into
  // the bars when it is created. Without this the bars would show the entries of several tabs at
  // once.
  for (Tab* t : tabs) t->remove_actions();
  // There is no previous tab on the first switch. When there is one, it gives up the focus before
  // the current tab takes it, so the two never both report it.
  if (previous) {
    previous->set_has_focus(false);
    previous->lost_focus();
  }
  current->set_has_focus(true);
  // The entries go in before the reset, which then sets which of them are visible: the top-level
  // ones, with any open sub-menu closed.
  current->insert_actions();
  current->on_reset_toolbar_actions();
  current->gained_focus();
}

// A tab with a "data_prep" parent, its children c1 and c2, an "analyze" parent with child a1, and a
// top-level t. Toolbar children name a pop-up parent too, since only a pop-up action can join a drop-down.
SampleTab::Builder sub_menu_builder() {
  // The children name "ctx" as their pop-up parent although it is created last. This works because
  // parents are looked up after the whole list is built and not while an action is being created.
  return [](SampleTab& t) {
    t.create_action("data_prep", {.text = "Prep", .on_action = noop(), .location = "toolbar"});
    t.create_action("c1", {.text = "C1",
                           .on_action = noop(),
                           .location = "both",
                           .toolbar_parent_name = "data_prep",
                           .popup_parent_name = "ctx"});
    t.create_action("c2", {.text = "C2",
                           .on_action = noop(),
                           .location = "both",
                           .toolbar_parent_name = "data_prep",
                           .popup_parent_name = "ctx"});
    t.create_action("analyze", {.text = "Analyze", .on_action = noop(), .location = "toolbar"});
    t.create_action("a1", {.text = "A1",
                           .on_action = noop(),
                           .location = "both",
                           .toolbar_parent_name = "analyze",
                           .popup_parent_name = "ctx"});
    t.create_action("t", {.text = "T", .on_action = noop(), .location = "toolbar"});
    // Needs no handler, since a pop-up action without a parent serves only as a menu that others
    // join.
    t.create_action("ctx", {.text = "Context", .location = "popup"});
  };
}

}  // namespace

// Qt Test calls init and cleanup around each test function and each data row. Tabs are local to
// the test functions, so they are destroyed before cleanup destroys the window whose bars they
// use.
class TestTab : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void page_and_back_action_names();
  void action_object_names_data();
  void action_object_names();
  void create_action_handler_rule_data();
  void create_action_handler_rule();
  void merge_and_remove_across_two_tabs_data();
  void merge_and_remove_across_two_tabs();
  void insert_and_remove_are_idempotent();
  void parent_menus_collect_children();
  void missing_parents_are_logged();
  void shared_shortcuts_reported_in_debug_mode();
  void toolbar_child_without_popup_action_fails();
  void toolbar_sub_menus_and_back();
  void main_window_entries_follow_visibility_requests();
  void visibility_switches();
  void enabling_and_icons();
  void ready_follows_state_data();
  void ready_follows_state();
  void state_write_waits_for_lock();
  void state_lock_timeout_is_caught_and_logged();
  void concurrent_state_writes();
  void names_and_titles();
  void deleted_tab_frees_everything();
  void deleted_tab_placeholder();
  void delete_detaches_jobs();
  void base_defaults();
  void open_local_file_by_kind_data();
  void open_local_file_by_kind();
  void open_local_file_question();
  void open_local_file_os_failure_is_logged();
  void highlight_and_fonts();

 private:
  std::unique_ptr<TestMainWindow> win;
  QString files;
};

void TestTab::init() {
  // Comes before any tab is created: the window registers itself as the main window in its
  // constructor, and a tab takes its toolbar, menu bar and tab widget from there.
  win = std::make_unique<TestMainWindow>();
  files = tavrix_test::temp_dir("tab_files");
}

void TestTab::cleanup() {
  win.reset();
  // Runs after the window is gone, so deletions still pending from this test are finished here and
  // do not reach into the next one.
  flush_deletes();
}

void TestTab::page_and_back_action_names() {
  auto tab = Tab::create<SampleTab>(7, "seven");
  // The tab id is part of the names: id 7 gives "tabwidget_7" for the page and
  // "action_tab_7__back" for the Back action, which keeps objects of different tabs apart in one
  // window.
  QCOMPARE(tab->tab_widget->objectName(), QString("tabwidget_7"));
  QCOMPARE(tab->tab_widget->parent(), win->tab_holder);
  QCOMPARE(tab->tab_widget->contentsMargins(), QMargins(0, 0, 0, 0));
  QCOMPARE(tab->created_widgets, 1);
  QCOMPARE(tab->back_toolbar_action->objectName(), QString("action_tab_7__back"));
  QCOMPARE(tab->back_toolbar_action->text(), QString("Back"));
  QCOMPARE(tab->back_toolbar_action->toolTip(), QString("Return to main menu (Cmd + B)"));
  QCOMPARE(tab->back_toolbar_action->shortcut(), QKeySequence("Ctrl+B"));
  QVERIFY(!tab->back_toolbar_action->isVisible());
  // The Back action stands in the toolbar right after construction, in front of the placeholder.
  QCOMPARE(win->tab_toolbar_entries(), QList<QAction*>{tab->back_toolbar_action});
}

void TestTab::action_object_names_data() {
  QTest::addColumn<int>("tab_id");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("location");
  QTest::addColumn<bool>("with_popup_parent");
  QTest::addColumn<bool>("drop_down");
  QTest::addColumn<QString>("popup_action");
  QTest::addColumn<QString>("popup_menu");
  QTest::addColumn<QString>("toolbar_action");
  QTest::addColumn<QString>("main_menu");

  // The expected names build on each other. The start is "action_tab_3_both__sort"; the pop-up
  // menu puts "both_" in front and "_popup" behind, and the toolbar action then puts another
  // "both_" in front of the menu's name. The main menu is named on its own, without a location.
  QTest::newRow("both, top level") << 3 << "sort"
                                   << "both" << false << false << ""
                                   << "both_action_tab_3_both__sort_popup"
                                   << "both_both_action_tab_3_both__sort_popup"
                                   << "main_menu_tab_3__sort";
  // With a pop-up parent there is also a pop-up action, and it takes the first prefix:
  // "popup_action_tab_0_popup__reload". The menu is named after it and so starts with
  // "popup_popup_".
  QTest::newRow("popup child") << 0 << "reload"
                               << "popup" << true << false << "popup_action_tab_0_popup__reload"
                               << "popup_popup_action_tab_0_popup__reload_popup"
                               << ""
                               << "";
  QTest::newRow("toolbar") << 12 << "filter_column"
                           << "toolbar" << false << false << ""
                           << "toolbar_action_tab_12_toolbar__filter_column_popup"
                           << "toolbar_toolbar_action_tab_12_toolbar__filter_column_popup"
                           << "";
  QTest::newRow("main menu") << 4 << "file"
                             << "main_menu" << false << false << ""
                             << "main_menu_action_tab_4_main_menu__file_popup"
                             << ""
                             << "main_menu_tab_4__file";
  // The drop-down kind is the pop-up menu's own action, which keeps the menu's name.
  QTest::newRow("toolbar drop-down") << 5 << "save"
                                     << "toolbar" << false << true << ""
                                     << "toolbar_action_tab_5_toolbar__save_popup"
                                     << "toolbar_action_tab_5_toolbar__save_popup"
                                     << "";
  // Location "all" gives a pop-up menu but neither a toolbar action nor a main menu, so nothing of
  // it shows in the bars.
  QTest::newRow("all") << 6 << "x"
                       << "all" << false << false << ""
                       << "all_action_tab_6_all__x_popup"
                       << ""
                       << "";
}

void TestTab::action_object_names() {
  QFETCH(int, tab_id);
  QFETCH(QString, name);
  QFETCH(QString, location);
  QFETCH(bool, with_popup_parent);
  QFETCH(bool, drop_down);
  QFETCH(QString, popup_action);
  QFETCH(QString, popup_menu);
  QFETCH(QString, toolbar_action);
  QFETCH(QString, main_menu);

  // The builder copies the shared pointer out, so the checks below can look at the action after
  // Tab::create has finished connecting parents and children.
  std::shared_ptr<TabAction> made;
  auto tab = Tab::create<SampleTab>(tab_id, "t", [&](SampleTab& t) {
    // The parent is created only for rows that name it. The pop-up action exists only with a
    // pop-up parent, so in the other rows popup_action is null and its expected name is empty.
    if (with_popup_parent) t.create_action("ctx", {.text = "Ctx", .location = "popup"});
    made = t.create_action(name, {.text = "Label",
                                  .on_action = noop(),
                                  .location = location,
                                  .shortcut = "Ctrl+D",
                                  .popup_parent_name = with_popup_parent ? std::optional<QString>("ctx") : std::nullopt,
                                  .add_drop_down_menu_to_toolbar = drop_down});
  });
  QCOMPARE(made->popup_action ? made->popup_action->objectName() : QString(), popup_action);
  QVERIFY(made->popup_menu);
  QCOMPARE(made->popup_menu->objectName(), popup_menu);
  QVERIFY(made->popup_menu->toolTipsVisible());
  // There are three cases: no toolbar action gives an empty name, a drop-down gives the name of
  // its menu, and a plain action gives its own name.
  const QString tb = !made->toolbar_action          ? QString()
                     : made->toolbar_action->menu() ? made->toolbar_action->menu()->objectName()
                                                    : made->toolbar_action->objectName();
  QCOMPARE(tb, toolbar_action);
  QCOMPARE(made->main_menu ? made->main_menu->objectName() : QString(), main_menu);
  if (made->main_menu) QCOMPARE(made->main_menu->title(), QString("Label"));
  if (made->toolbar_action) {
    QCOMPARE(made->toolbar_action->text(), QString("Label"));
    QVERIFY(made->toolbar_action->shortcut().isEmpty());  // shortcuts belong to pop-up actions only
  }
  if (made->popup_action) QCOMPARE(made->popup_action->shortcut(), QKeySequence("Ctrl+D"));
}

void TestTab::create_action_handler_rule_data() {
  QTest::addColumn<QString>("location");
  QTest::addColumn<bool>("with_handler");
  QTest::addColumn<QString>("parent_kind");
  QTest::addColumn<bool>("ok");
  // A handler may be missing only for a main menu or pop-up action that has no parent, since such
  // an action just opens a menu. The rows try that rule from both sides, and the last one shows
  // that a handler does not help an unknown location.
  QTest::newRow("both needs a handler") << "both" << false << "" << false;
  QTest::newRow("toolbar needs a handler") << "toolbar" << false << "" << false;
  QTest::newRow("main menu root") << "main_menu" << false << "" << true;
  QTest::newRow("popup root") << "popup" << false << "" << true;
  QTest::newRow("popup child without handler") << "popup" << false << "popup" << false;
  QTest::newRow("menu child without handler") << "main_menu" << false << "menu" << false;
  QTest::newRow("popup child with handler") << "popup" << true << "popup" << true;
  QTest::newRow("unknown location") << "sidebar" << true << "" << false;
}

void TestTab::create_action_handler_rule() {
  QFETCH(QString, location);
  QFETCH(bool, with_handler);
  QFETCH(QString, parent_kind);
  QFETCH(bool, ok);
  auto tab = Tab::create<SampleTab>(1, "t");
  // The size is taken first so that a refused action can be shown to leave the list as it was, and
  // an accepted one to add exactly one entry.
  const qsizetype before = tab->tab_action_list.size();
  QString error;
  try {
    // The parent "p" does not exist, yet the row with a handler succeeds: create_action checks
    // only whether a parent is named, not whether it can be found.
    tab->create_action("x", {.on_action = with_handler ? noop() : std::function<void()>(),
                             .location = location,
                             .menu_parent_name = parent_kind == "menu" ? std::optional<QString>("p") : std::nullopt,
                             .popup_parent_name = parent_kind == "popup" ? std::optional<QString>("p") : std::nullopt});
  } catch (const tavrixcore::Error& e) {
    error = e.message();
  }
  QCOMPARE(error.isEmpty(), ok);
  QCOMPARE(tab->tab_action_list.size(), before + (ok ? 1 : 0));
  // An unknown location is refused with a different message, so the text is compared only for the
  // handler rule.
  if (!ok && location != "sidebar")
    QCOMPARE(error, QString("No event handler provided for action. Only main menu and parent popup actions with no "
                            "parents can have no event handler"));
  if (ok && !with_handler) {
    // An action without a handler must have nothing that can be triggered, so it has neither a
    // toolbar nor a pop-up action. It always has a pop-up menu, and a main menu only for location
    // "main_menu".
    const auto a = tab->tab_action_list.last();
    QVERIFY(!a->toolbar_action && !a->popup_action && a->popup_menu);
    QCOMPARE(bool(a->main_menu), location == "main_menu");
  }
}

void TestTab::merge_and_remove_across_two_tabs_data() {
  QTest::addColumn<QString>("location");
  QTest::addColumn<bool>("in_toolbar");
  QTest::addColumn<bool>("in_menubar");
  QTest::newRow("toolbar") << "toolbar" << true << false;
  QTest::newRow("main_menu") << "main_menu" << false << true;
  QTest::newRow("both") << "both" << true << true;
  QTest::newRow("popup") << "popup" << false << false;
  QTest::newRow("all") << "all" << false << false;
}

void TestTab::merge_and_remove_across_two_tabs() {
  QFETCH(QString, location);
  QFETCH(bool, in_toolbar);
  QFETCH(bool, in_menubar);
  auto build = [location](SampleTab& t) {
    t.create_action("first", {.text = "First", .on_action = noop(), .location = location});
    t.create_action("second", {.text = "Second", .on_action = noop(), .location = location});
  };
  // Both tabs put their entries into the bars when created, so before the first switch the toolbar
  // holds a mixture. The comparison after that switch also proves that the other tab's entries
  // were taken out.
  auto a = Tab::create<SampleTab>(2, "a", build);
  auto b = Tab::create<SampleTab>(3, "b", build);
  const QList<Tab*> tabs{a.get(), b.get()};

  auto expected_toolbar = [&](SampleTab& t) {
    // Back leads the tab's entries for every location, followed by the commands in the order they
    // were created. Back has no menu, so the menu bar list starts empty.
    QList<QAction*> out{t.back_toolbar_action};
    if (in_toolbar)
      for (const auto& act : t.tab_action_list) out << act->toolbar_action;
    return out;
  };
  auto expected_menus = [&](SampleTab& t) {
    QList<QAction*> out;
    if (in_menubar)
      for (const auto& act : t.tab_action_list) out << act->main_menu->menuAction();
    return out;
  };

  switch_to(tabs, b.get(), a.get());
  QCOMPARE(win->tab_toolbar_entries(), expected_toolbar(*b));
  QCOMPARE(win->tab_menu_entries(), expected_menus(*b));
  // The focus is an optional value: it is unset until the first switch, so a definite false
  // differs from a tab that never had the focus.
  QCOMPARE(a->has_focus(), std::optional<bool>(false));
  QCOMPARE(b->has_focus(), std::optional<bool>(true));

  switch_to(tabs, a.get(), b.get());
  QCOMPARE(win->tab_toolbar_entries(), expected_toolbar(*a));
  QCOMPARE(win->tab_menu_entries(), expected_menus(*a));
  // The own entries around the placeholder stay in place.
  QCOMPARE(win->toolbar->actions().first(), win->action_open);
  QCOMPARE(win->toolbar->actions().last(), win->action_settings);
  QCOMPARE(win->menubar->actions().last(), win->menu_help->menuAction());

  // Closing the current tab takes everything out.
  a->remove_actions();
  QVERIFY(win->tab_toolbar_entries().isEmpty());
  QVERIFY(win->tab_menu_entries().isEmpty());
}

void TestTab::insert_and_remove_are_idempotent() {
  auto tab = Tab::create<SampleTab>(2, "a", [](SampleTab& t) {
    t.create_action("one", {.text = "One", .on_action = noop()});
    t.create_action("two", {.text = "Two", .on_action = noop()});
  });
  const QList<QAction*> toolbar_once = win->tab_toolbar_entries();
  const QList<QAction*> menus_once = win->tab_menu_entries();
  // Back, "one" and "two" make three toolbar entries, and the two commands make two menus. Neither
  // command names a location, so the default one serves both bars.
  QCOMPARE(toolbar_once.size(), 3);
  QCOMPARE(menus_once.size(), 2);
  // The tab's entries are already in the bars. A second insert must neither add them twice nor
  // change their order, since a tab may be switched to more than once.
  tab->insert_actions();
  QCOMPARE(win->tab_toolbar_entries(), toolbar_once);
  QCOMPARE(win->tab_menu_entries(), menus_once);
  tab->remove_actions();
  const QList<QAction*> bare_toolbar = win->toolbar->actions();
  const QList<QAction*> bare_menus = win->menubar->actions();
  // Removing again must leave the window's own entries in place, as switch_to calls remove_actions
  // on tabs that are not in the bars.
  tab->remove_actions();
  QCOMPARE(win->toolbar->actions(), bare_toolbar);
  QCOMPARE(win->menubar->actions(), bare_menus);
}

void TestTab::parent_menus_collect_children() {
  auto tab = Tab::create<SampleTab>(4, "p", [](SampleTab& t) {
    // A child listed before its parent still lands in the parent's menus.
    t.create_action("k0",
                    {.text = "K0", .on_action = noop(), .menu_parent_name = "parent", .toolbar_parent_name = "parent"});
    t.create_action("parent", {.text = "Parent", .on_action = noop(), .add_drop_down_menu_to_toolbar = true});
    t.create_action("k1", {.text = "K1",
                           .on_action = noop(),
                           .menu_parent_name = "parent",
                           .toolbar_parent_name = "parent",
                           .add_seperator_after = true,
                           .add_seperator_before = true});
    t.create_action("k2",
                    {.text = "K2", .on_action = noop(), .menu_parent_name = "parent", .toolbar_parent_name = "parent"});
  });
  const auto parent = tab->_find_action("parent");
  QStringList popup_entries;
  for (QAction* a : parent->popup_menu->actions()) popup_entries << (a->isSeparator() ? "-" : a->text());
  // Only k1 asks for separators, before and after itself, which gives the two dashes around K1.
  // The main menu below gets the same children without any separators.
  QCOMPARE(popup_entries, (QStringList{"K0", "-", "K1", "-", "K2"}));
  QStringList menu_entries;
  for (QAction* a : parent->main_menu->actions()) menu_entries << (a->isSeparator() ? "-" : a->text());
  QCOMPARE(menu_entries, (QStringList{"K0", "K1", "K2"}));

  // The toolbar holds the parent's drop-down and the three children, hidden, in list order.
  const QList<QAction*> entries = win->tab_toolbar_entries();
  // The five entries are Back, k0, parent, k1 and k2. Back comes first and k0 was created before
  // its parent, so the parent is at index 2.
  QCOMPARE(entries.size(), 5);
  QCOMPARE(entries[2], parent->toolbar_action.data());
  QCOMPARE(entries[2]->menu(), parent->popup_menu.data());
  QCOMPARE(visible_names(entries), QStringList{parent->popup_menu->objectName()});
  // Only the top-level command has a menu in the menu bar.
  QCOMPARE(win->tab_menu_entries(), QList<QAction*>{parent->main_menu->menuAction()});

  // A trigger of a child's menu entry runs its handler once.
  int runs = 0;
  auto counted = Tab::create<SampleTab>(5, "c", [&runs](SampleTab& t) {
    t.create_action("root", {.text = "Root", .location = "popup"});
    t.create_action("leaf", {.text = "Leaf", .on_action = [&runs] { ++runs; }, .popup_parent_name = "root"});
  });
  counted->_find_action("leaf")->popup_action->trigger();
  counted->_find_action("leaf")->toolbar_action->trigger();
  // One trigger through the pop-up action and one through the toolbar action make two runs. A
  // handler connected twice to either of them would raise the count.
  QCOMPARE(runs, 2);
}

void TestTab::missing_parents_are_logged() {
  auto tab = Tab::create<SampleTab>(6, "m", [](SampleTab& t) {
    t.create_action("holder", {.text = "Holder", .on_action = noop(), .location = "both"});
    // A pop-up child finds no parent of location "both"; a toolbar child does.
    t.create_action("pc", {.text = "PC", .on_action = noop(), .location = "popup", .popup_parent_name = "holder"});
    // Names a pop-up parent besides the missing toolbar parent, because a toolbar child without a
    // pop-up action is an error that ends the creation of the tab instead of a line in the log.
    t.create_action("tc", {.text = "TC",
                           .on_action = noop(),
                           .location = "toolbar",
                           .toolbar_parent_name = "nowhere",
                           .popup_parent_name = "holder"});
    t.create_action("mc", {.text = "MC", .on_action = noop(), .location = "main_menu", .menu_parent_name = "ghost"});
  });
  const QString log = log_text();
  QVERIFY(log.contains("Could not find popup for parent popup menu. Parent: holder"));
  QVERIFY(log.contains("Could not find popup for parent toolbar menu. Parent: nowhere"));
  QVERIFY(log.contains("Could not find parent main menu. parent_name: ghost. tab_action.name: mc"));
  // An action that names a toolbar parent stays hidden even if that parent is not found; it does
  // not fall back to the top level.
  QVERIFY(!tab->_find_action("tc")->toolbar_action->isVisible());
  // The pop-up child was not attached to "holder", because the search for a pop-up parent also
  // looks at the location and "both" does not match.
  QVERIFY(tab->_find_action("holder")->popup_menu->actions().isEmpty());
}

void TestTab::shared_shortcuts_reported_in_debug_mode() {
  // The log keeps growing across tests, so its length is noted here and only the text added after
  // it is searched. The checks for absent lines would otherwise depend on what ran earlier.
  const QString before = log_text();
  auto tab = Tab::create<SampleTab>(7, "k", [](SampleTab& t) {
    t.create_action("ctx", {.text = "Ctx", .location = "popup"});
    t.create_action("up", {.text = "Up", .on_action = noop(), .shortcut = "Ctrl+U", .popup_parent_name = "ctx"});
    t.create_action("lift", {.text = "Lift", .on_action = noop(), .shortcut = "Ctrl+U", .popup_parent_name = "ctx"});
    // These two share their name as well as their shortcut. Such a pair must not be reported,
    // which the last check of this test confirms.
    t.create_action("same", {.text = "S1", .on_action = noop(), .shortcut = "Ctrl+S", .popup_parent_name = "ctx"});
    t.create_action("same", {.text = "S2", .on_action = noop(), .shortcut = "Ctrl+S", .popup_parent_name = "ctx"});
  });
  const QString added = log_text().mid(before.size());
  if (!tavrixcore::CoreDef::DEBUG) {
    QVERIFY(!added.contains("share the same shortcut"));
    // The debug flag is read at start-up: check the reports in a run of this test with the flag on.
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TAVRIX_DEBUG", "1");
    run.setProcessEnvironment(env);
    // Starts this same test program with only this function selected. In that run DEBUG is set, so
    // it passes over this branch, does the checks below and does not start another process; its
    // exit code carries the result back.
    run.start(QCoreApplication::applicationFilePath(), {"shared_shortcuts_reported_in_debug_mode"});
    QVERIFY(run.waitForFinished(60000));
    QVERIFY2(run.exitCode() == 0, run.readAllStandardOutput().constData());
    return;
  }
  // Each pair is reported once from either side, in the order of the action list: first "up and
  // lift", then "lift and up".
  QCOMPARE(added.count("up and lift actions share the same shortcut Ctrl+U"), 1);
  QCOMPARE(added.count("lift and up actions share the same shortcut Ctrl+U"), 1);
  QVERIFY(added.indexOf("up and lift") < added.indexOf("lift and up"));
  QVERIFY(!added.contains("same and same"));
}

void TestTab::toolbar_child_without_popup_action_fails() {
  const int before = win->toolbar->actions().size();
  QString error;
  try {
    Tab::create<SampleTab>(8, "x", [](SampleTab& t) {
      t.create_action("parent", {.text = "P", .on_action = noop(), .location = "toolbar"});
      // Names a toolbar parent but no pop-up parent, so it gets no pop-up action and could not be
      // put into the parent's drop-down menu. The creation of the whole tab fails with an error.
      t.create_action("child",
                      {.text = "C", .on_action = noop(), .location = "toolbar", .toolbar_parent_name = "parent"});
    });
  } catch (const tavrixcore::Error& e) {
    error = e.message();
  }
  QCOMPARE(error, QString("child doesn't have popup_action"));
  // Objects of the failed tab may still be waiting for their deferred deletion, so the toolbar is
  // counted only after the flush.
  flush_deletes();
  QCOMPARE(win->toolbar->actions().size(), before);  // the failed tab left nothing behind
}

void TestTab::toolbar_sub_menus_and_back() {
  auto tab = Tab::create<SampleTab>(9, "s", sub_menu_builder());
  switch_to({tab.get()}, tab.get(), nullptr);
  auto tb = [&](const QString& n) { return tab->_find_action(n)->toolbar_action.data(); };
  QAction* back = tab->back_toolbar_action;
  // Lists the visible commands in a fixed order with Back at the end, so one comparison covers
  // both what is shown and what is hidden.
  auto shown = [&] {
    QStringList out;
    for (const QString n : {"data_prep", "c1", "c2", "analyze", "a1", "t"})
      if (tb(n)->isVisible()) out << n;
    if (back->isVisible()) out << "back";
    return out;
  };
  QCOMPARE(shown(), (QStringList{"data_prep", "analyze", "t"}));

  tab->show_toolbar_sub_menu("data_prep");
  QCOMPARE(shown(), (QStringList{"c1", "c2", "back"}));
  QVERIFY(win->own_entries_visible());  // the sub-menu leaves the window's own entries alone

  tab->show_toolbar_sub_menu("analyze");  // replaces the open sub-menu
  QCOMPARE(shown(), (QStringList{"a1", "back"}));

  back->trigger();
  QCOMPARE(shown(), (QStringList{"data_prep", "analyze", "t"}));
  // Back at the top level changes nothing, so a repeated trigger does no harm.
  back->trigger();
  QCOMPARE(shown(), (QStringList{"data_prep", "analyze", "t"}));

  tab->show_toolbar_sub_menu("unknown");
  // The name is not checked: all commands are hidden because none has "unknown" as its parent, and
  // Back stays as the way to return.
  QCOMPARE(shown(), QStringList{"back"});

  // A sub-menu left open is closed when the tab becomes current again.
  tab->show_toolbar_sub_menu("data_prep");
  // The same tab is passed as both current and previous. It loses and regains the focus, and the
  // reset within the switch closes the sub-menu.
  switch_to({tab.get()}, tab.get(), tab.get());
  QCOMPARE(shown(), (QStringList{"data_prep", "analyze", "t"}));

  // An empty toolbar parent name counts as top level.
  auto flat = Tab::create<SampleTab>(10, "f", [](SampleTab& t) {
    t.create_action("e", {.text = "E", .on_action = noop(), .location = "toolbar", .toolbar_parent_name = ""});
  });
  flat->on_reset_toolbar_actions();
  QVERIFY(flat->_find_action("e")->toolbar_action->isVisible());
  flat->show_toolbar_sub_menu("data_prep");
  QVERIFY(!flat->_find_action("e")->toolbar_action->isVisible());
}

void TestTab::main_window_entries_follow_visibility_requests() {
  auto tab = Tab::create<SampleTab>(11, "s", sub_menu_builder());
  switch_to({tab.get()}, tab.get(), nullptr);
  // The request travels through the session's signal hub to the handler connected in
  // TestMainWindow, which hides the window's own entries. Opening the sub-menu afterwards must not
  // bring them back.
  tab->set_mainwnd_toolbar_action_visibility(false);
  tab->show_toolbar_sub_menu("data_prep");
  QVERIFY(win->own_entries_hidden());
  QStringList visible;
  for (QAction* a : win->toolbar->actions())
    if (a->isVisible()) visible << a->objectName();
  QCOMPARE(visible.size(), 3);  // c1, c2 and Back only
  QVERIFY(visible.contains("action_tab_11__back"));

  // Besides closing the sub-menu, the reset asks for the window's own entries to be shown again.
  // The placeholder stays hidden because the handler skips it.
  tab->on_reset_toolbar_actions();
  QVERIFY(win->own_entries_visible());
  QVERIFY(!win->action_placeholder_for_tabs->isVisible());
}

void TestTab::visibility_switches() {
  auto tab = Tab::create<SampleTab>(12, "v", sub_menu_builder());
  tab->change_actions_visibility(false);
  for (const auto& a : tab->tab_action_list) {
    if (a->toolbar_action) QVERIFY(!a->toolbar_action->isVisible());
    if (a->popup_action) QVERIFY(!a->popup_action->isVisible());
  }
  QVERIFY(tab->_find_action("ctx")->popup_menu);  // menus are not touched
  tab->on_reset_toolbar_actions();
  QVERIFY(tab->_find_action("t")->toolbar_action->isVisible());
  // The reset brings back top-level toolbar actions only. Pop-up actions hidden by
  // change_actions_visibility stay hidden until they are switched on again.
  QVERIFY(!tab->_find_action("c1")->popup_action->isVisible());

  // A null action has to be accepted without effect, as _find_action returns null for an unknown
  // name.
  SampleTab::_change_action_visibility(nullptr, true);
  SampleTab::_change_action_visibility(tab->_find_action("c1").get(), true);
  QVERIFY(tab->_find_action("c1")->toolbar_action->isVisible());
  QVERIFY(tab->_find_action("c1")->popup_action->isVisible());
}

void TestTab::enabling_and_icons() {
  const QIcon red = [] {
    QPixmap p(8, 8);
    p.fill(Qt::red);
    return QIcon(p);
  }();
  const QIcon blue = [] {
    QPixmap p(8, 8);
    p.fill(Qt::blue);
    return QIcon(p);
  }();
  auto tab = Tab::create<SampleTab>(13, "e", [&](SampleTab& t) {
    t.create_action("ctx", {.text = "Ctx", .location = "popup"});
    t.create_action("dup", {.text = "D1", .icon = red, .on_action = noop(), .popup_parent_name = "ctx"});
    t.create_action("dup", {.text = "D2", .on_action = noop(), .popup_parent_name = "ctx"});
    t.create_action("other", {.text = "O", .on_action = noop(), .location = "toolbar"});
    t.create_action("plain", {.text = "P", .on_action = noop(), .location = "toolbar"});
  });
  // The order of creation gives the indexes used below: 0 is ctx, 1 and 2 are the two actions
  // named "dup", 3 is other and 4 is plain.
  const auto& list = tab->tab_action_list;
  QCOMPARE(tab->_find_action("dup"), list[1]);
  QCOMPARE(tab->_find_action("missing"), nullptr);

  // The list names the exceptions, not the targets. Both "dup" actions keep their state, "other"
  // is disabled, and "nobody", which matches no action, is ignored.
  tab->set_actions_enabled(false, {"dup", "nobody"});
  QVERIFY(list[1]->toolbar_action->isEnabled() && list[2]->popup_action->isEnabled());
  QVERIFY(!list[3]->toolbar_action->isEnabled());
  tab->set_actions_enabled(true, {});
  QVERIFY(list[3]->toolbar_action->isEnabled());
  // Switching by name reaches every action of that name, here both "dup" entries, while
  // change_action_icon below stops at the first.
  tab->set_action_enabled("dup", false);
  QVERIFY(!list[1]->toolbar_action->isEnabled() && !list[1]->popup_action->isEnabled());
  QVERIFY(!list[2]->toolbar_action->isEnabled() && !list[2]->popup_action->isEnabled());
  QVERIFY(list[0]->popup_menu->isEnabled());  // menus are never switched

  tab->change_action_icon("dup", blue);
  // Copies of a QIcon share one cache key, so equal keys show that this very icon was passed on,
  // without comparing pixels.
  QCOMPARE(list[1]->icon->cacheKey(), blue.cacheKey());
  QCOMPARE(list[1]->toolbar_action->icon().cacheKey(), blue.cacheKey());
  QVERIFY(list[2]->toolbar_action->icon().isNull());  // only the first of that name
  tab->change_action_icon("plain", blue);
  QVERIFY(!list[4]->icon);  // built without icon: the stored icon stays none
  QCOMPARE(list[4]->toolbar_action->icon().cacheKey(), blue.cacheKey());
}

void TestTab::ready_follows_state_data() {
  QTest::addColumn<int>("start");
  QTest::addColumn<bool>("ready");
  // The state is passed as an int and cast back in the test, so the enum needs no metatype
  // declaration for the data table.
  QTest::newRow("UNKNOWN") << int(TabState::UNKNOWN) << false;
  QTest::newRow("LOADING") << int(TabState::LOADING) << false;
  QTest::newRow("READY") << int(TabState::READY) << true;
  QTest::newRow("PROCESSING") << int(TabState::PROCESSING) << false;
  QTest::newRow("ERROR") << int(TabState::ERROR) << false;
  QTest::newRow("DELETED") << int(TabState::DELETED) << false;
}

void TestTab::ready_follows_state() {
  QFETCH(int, start);
  QFETCH(bool, ready);
  auto tab = Tab::create<SampleTab>(14, "r");
  QCOMPARE(tab->state(), TabState::READY);
  QVERIFY(tab->set_state(TabState(start)));
  QCOMPARE(tab->ready(), ready);
  // set_ready does not look at the current state: false always gives PROCESSING and true always
  // gives READY, even in the ERROR and DELETED rows. A caller that must keep a tab deleted cannot
  // rely on set_ready to do so.
  QVERIFY(tab->set_ready(false));
  QCOMPARE(tab->state(), TabState::PROCESSING);
  QVERIFY(tab->set_ready(true));
  QCOMPARE(tab->state(), TabState::READY);
}

void TestTab::state_write_waits_for_lock() {
  auto tab = Tab::create<SampleTab>(15, "w");
  std::atomic<bool> held{false};
  std::thread holder([&] {
    tab->_state_lock.lock();
    // Set only after the lock is taken, and the main thread spins until it sees it. Otherwise
    // set_state could win the lock first and the test would measure no wait.
    held = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    tab->_state_lock.unlock();
  });
  while (!held) std::this_thread::yield();
  QElapsedTimer t;
  t.start();
  QVERIFY(tab->set_state(TabState::LOADING));
  // The lock is held for 400 ms, but the clock starts slightly later, after the flag was seen. The
  // lower limit of 300 ms leaves room for that delay.
  QVERIFY(t.elapsed() >= 300);
  QCOMPARE(tab->state(), TabState::LOADING);
  holder.join();
}

void TestTab::state_lock_timeout_is_caught_and_logged() {
  auto tab = Tab::create<SampleTab>(16, "w");
  tavrix_test::LockHolder holder(tab->_state_lock);
  // The write runs as a queued call on the event loop, as a job's callback would: nothing may escape.
  bool stored = true;
  // Two flags are needed: ran tells that the queued call has finished, and stored starts as true
  // so that only a returned false can change it.
  bool ran = false;
  QElapsedTimer t;
  t.start();
  QMetaObject::invokeMethod(
      tab.get(),
      [&] {
        stored = tab->set_state(TabState::ERROR);
        ran = true;
      },
      Qt::QueuedConnection);
  QVERIFY(tavrix_test::wait_until([&] { return ran; }, 10000));
  holder.release();
  // The write gives up only after waiting for about three seconds, and the 10-second limit above
  // leaves time for that. The state must remain READY, so a failed write changes nothing.
  QVERIFY(t.elapsed() >= 2900);
  QVERIFY(!stored);
  QCOMPARE(tab->state(), TabState::READY);
  QVERIFY(log_text().contains("Could not change the state of tab 16 to ERROR"));
}

void TestTab::concurrent_state_writes() {
  auto tab = Tab::create<SampleTab>(17, "c");
  std::atomic<int> stored{0};
  std::vector<std::thread> writers;
  for (int i = 0; i < 8; ++i)
    writers.emplace_back([&, i] {
      for (int n = 0; n < 200; ++n)
        if (tab->set_state(i % 2 ? TabState::PROCESSING : TabState::LOADING)) ++stored;
    });
  // The reads run while the writers are busy. Each must give the starting state or one of the two
  // written ones, never another value.
  for (int n = 0; n < 1000; ++n) {
    const TabState s = tab->state();
    QVERIFY(s == TabState::READY || s == TabState::PROCESSING || s == TabState::LOADING);
  }
  for (auto& w : writers) w.join();
  // Eight writers with 200 writes each make 1600. A lower count would mean that a write gave up
  // waiting for the lock under this load.
  QCOMPARE(stored.load(), 1600);
}

void TestTab::names_and_titles() {
  auto tab = Tab::create<SampleTab>(18, "my data (1).csv");
  QCOMPARE(tab->tab_name(), QString("my data (1).csv"));  // stored unchanged at construction
  tab->set_tab_name("my data (1).csv");
  // The setter replaces the parentheses with underscores, while the constructor keeps the name as
  // given. The same text can therefore lead to two different stored names.
  QCOMPARE(tab->tab_name(), QString("my data _1_.csv"));

  // Not in the tab widget yet: the title cannot change.
  tab->_update_tab_text("ignored");
  QCOMPARE(win->tab_holder->count(), 0);

  win->tab_holder->addTab(tab->tab_widget, tab->tab_name());
  tab->update_tab_name("sales (2).csv");
  // The visible title keeps the text as passed in, and only the stored name is changed. The title
  // and tab_name() may therefore differ and should not be compared with each other.
  QCOMPARE(win->tab_holder->tabText(0), QString("sales (2).csv"));
  QCOMPARE(tab->tab_name(), QString("sales _2_.csv"));
  tab->_update_tab_text("sales _2_.csv *");
  QCOMPARE(win->tab_holder->tabText(0), QString("sales _2_.csv *"));
  // _update_tab_text changes the title alone, so a mark such as the trailing asterisk never gets
  // into the stored name.
  QCOMPARE(tab->tab_name(), QString("sales _2_.csv"));
}

void TestTab::deleted_tab_frees_everything() {
  // Finishes older deletions before the counts are taken. An object that vanished later would
  // lower the final count and could hide one that was left behind.
  flush_deletes();
  const qsizetype objects_before = win->findChildren<QObject*>().size();
  const qsizetype toolbar_before = win->toolbar->actions().size();
  std::vector<std::unique_ptr<Tab>> tabs;
  // Five rounds make a leak add up, and each closed tab is destroyed at the end of its round.
  for (int id = 20; id < 25; ++id) {
    auto tab = Tab::create<SampleTab>(id, "closing", sub_menu_builder());
    win->tab_holder->addTab(tab->tab_widget, "closing");
    // What the tab manager does on close: mark, take the page out, remove, delete, put a placeholder.
    tab->set_state(TabState::DELETED);
    win->tab_holder->removeTab(win->tab_holder->indexOf(tab->tab_widget));
    tab->remove_actions();
    tab->delete_();
    tab->delete_();  // a second call has no further effect
    QCOMPARE(tab->state(), TabState::DELETED);
    // The page and the Back action must read as null at once after delete_, before the deferred
    // deletions have run, so that later calls do not touch them.
    QVERIFY(!tab->tab_widget && !tab->back_toolbar_action);
    tab->set_actions_enabled(false);  // still safe on a closed tab
    tab->change_actions_visibility(false);
    tabs.push_back(Tab::create<DeletedTab>(id, tab->tab_name() + "_deleted"));
  }
  flush_deletes();
  // The five placeholders in the vector are still alive here. Equal counts therefore show that the
  // closed tabs left nothing under the window and that a DeletedTab adds nothing to it.
  QCOMPARE(win->findChildren<QObject*>().size(), objects_before);
  QCOMPARE(win->toolbar->actions().size(), toolbar_before);
}

void TestTab::delete_detaches_jobs() {
  auto closing = Tab::create<SampleTab>(32, "closing");
  auto staying = Tab::create<SampleTab>(33, "staying");
  QSemaphore gate;
  bool closing_called = false;
  bool staying_called = false;
  // A QPointer turns null when its object is destroyed, which lets the wait below notice that a
  // job has ended and been deleted without touching a dangling pointer.
  QPointer<TVXThread> closing_job = new GatedJob(closing.get(), gate);
  QPointer<TVXThread> staying_job = new GatedJob(staying.get(), gate);
  closing->thread_manager->start_thread(closing_job, [&](TVXThread*) { closing_called = true; });
  // The job of the tab that stays open is the control: its callback arriving shows that callbacks
  // were delivered, so the silence of the closed tab is due to delete_.
  staying->thread_manager->start_thread(staying_job, [&](TVXThread*) { staying_called = true; });
  closing->delete_();
  QVERIFY(closing_job && closing_job->isRunning());  // the job goes on
  // One permit for each job; with a single one, the other job would keep waiting and the test
  // would run into its time limit.
  gate.release(2);
  QVERIFY(tavrix_test::wait_until(
      [&] {
        // The wait needs the job objects gone and not just finished, so their deferred deletions
        // are sent on each pass.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !closing_job && !staying_job;
      },
      10000));
  QVERIFY(staying_called);
  QVERIFY(!closing_called);
}

void TestTab::deleted_tab_placeholder() {
  auto tab = Tab::create<DeletedTab>(30, "gone_deleted");
  QCOMPARE(tab->state(), TabState::DELETED);
  QVERIFY(!tab->ready());
  QVERIFY(!tab->has_changes());
  QVERIFY(!tab->icon());
  QVERIFY(tab->open());
  QVERIFY(tab->tab_action_list.isEmpty());
  QVERIFY(tab->is_hidden_tab);
  QCOMPARE(tab->tab_name(), QString("gone_deleted"));
  // Unlike an ordinary tab, a placeholder adds no Back action, so the toolbar stays empty between
  // the markers from the start.
  QVERIFY(win->tab_toolbar_entries().isEmpty());
  // Switching tabs around a placeholder is harmless.
  tab->remove_actions();
  tab->insert_actions();
  tab->on_reset_toolbar_actions();
  QVERIFY(win->tab_toolbar_entries().isEmpty());
}

void TestTab::base_defaults() {
  auto tab = Tab::create<SampleTab>(31, "d");
  QVERIFY(!tab->has_focus().has_value());
  QCOMPARE(tab->tool_tip, QString());
  QVERIFY(tab->is_hidden_tab);
  const auto [names_list, extra] = tab->get_tab_name_right_click_actions();
  QVERIFY(!names_list && !extra);
  QStringList hide = tab->get_mainwnd_actions_to_hide();
  QCOMPARE(hide, (QStringList{"copy", "save", "save_as", "rename", "export_data", "apply_steps"}));
  // Clears only the local copy. The next call must return all six names again, so a caller may
  // change the list it gets.
  hide.clear();
  QCOMPARE(tab->get_mainwnd_actions_to_hide().size(), 6);  // a new list each time
  QCOMPARE(tab->mainwnd(), win.get());
  QCOMPARE(tab->toolbar(), win->toolbar);
  QCOMPARE(tab->menubar(), win->menubar);
  QCOMPARE(tab->statusbar(), win->statusbar);

  // gained_focus shows a hidden toolbar and leaves a shown one alone.
  win->show();
  QVERIFY(QTest::qWaitForWindowExposed(win.get()));
  win->toolbar->setVisible(false);
  tab->gained_focus();
  QVERIFY(win->toolbar->isVisible());
  tab->gained_focus();
  QVERIFY(win->toolbar->isVisible());
}

void TestTab::open_local_file_by_kind_data() {
  QTest::addColumn<QString>("file_name");
  QTest::addColumn<QString>("outcome");  // worksheet, os, folder or nothing
  QTest::newRow("data file") << "sales.csv"
                             << "worksheet";
  QTest::newRow("spreadsheet") << "book.xlsx"
                               << "worksheet";
  QTest::newRow("pdf") << "report.pdf"
                       << "os";
  QTest::newRow("upper-case pdf") << "REPORT.PDF"
                                  << "os";
  QTest::newRow("picture") << "chart.png"
                           << "os";
  QTest::newRow("markdown") << "notes.md"
                            << "os";
  QTest::newRow("shell script") << "install.sh"
                                << "folder";
  QTest::newRow("windows program") << "setup.exe"
                                   << "folder";
  // The last suffix decides and upper or lower case does not matter: "invoice.pdf.exe" counts as
  // exe and is shown in its folder, while "REPORT.PDF" is opened like any pdf.
  QTest::newRow("double suffix") << "invoice.pdf.exe"
                                 << "folder";
  QTest::newRow("desktop launcher") << "app.desktop"
                                    << "folder";
  QTest::newRow("web page") << "page.html"
                            << "folder";
  QTest::newRow("macro workbook") << "book.xlsm"
                                  << "folder";
  QTest::newRow("jar") << "tool.jar"
                       << "folder";
  QTest::newRow("no suffix") << "runme"
                             << "folder";
  // The type is taken from the file the link leads to and not from the link's own name, so a
  // script behind a name ending in pdf is only shown in its folder.
  QTest::newRow("link named pdf to a script") << "link.pdf"
                                              << "folder";
  QTest::newRow("folder") << "a_folder"
                          << "nothing";
  QTest::newRow("missing") << "missing.pdf"
                           << "nothing";
}

void TestTab::open_local_file_by_kind() {
  QFETCH(QString, file_name);
  QFETCH(QString, outcome);
  const QString path = QDir(files).filePath(file_name);
  if (file_name == "a_folder") {
    QVERIFY(QDir().mkpath(path));
  } else if (file_name == "link.pdf") {
    const QString script = QDir(files).filePath("evil.sh");
    QFile s(script);
    QVERIFY(s.open(QIODevice::WriteOnly));
    s.write("#!/bin/sh\n");
    s.close();
    QVERIFY(QFile::link(script, path));
  } else if (file_name != "missing.pdf") {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Every ordinary file gets the same text, whatever its suffix, so the outcome of a row can
    // depend only on the name.
    f.write("a,b\n1,2\n");
  }

  auto tab = Tab::create<SampleTab>(40, "web");
  QStringList worksheets;
  // Takes the place of the receiver that would open a worksheet tab. It checks the proposed tab
  // name and that the file is not marked for deletion, then records the path.
  auto conn = connect_to_on_open_file_tab(*session_state_glbl().signal_hub,
                                          [&](const QString& p, const QString& name, bool delete_after) {
                                            QCOMPARE(name, TabManager::_tab_name_base_of_file_path(p));
                                            QVERIFY(!delete_after);
                                            worksheets << p;
                                          });
  // The second argument turns off the question; left out, the user is asked first, as
  // open_local_file_question shows.
  tab->open_local_file(path, false);
  // The lambda refers to local variables while the hub lives on, so the connection must end before
  // this function returns.
  QObject::disconnect(conn);

  QCOMPARE(worksheets, outcome == "worksheet" ? QStringList{path} : QStringList{});
  QCOMPARE(tab->os_opened, outcome == "os" ? QStringList{path} : QStringList{});
  // The three comparisons together show that a file goes one way only. For the link, the recorded
  // path is that of the link itself, not of the script it leads to.
  QCOMPARE(tab->folders_shown, outcome == "folder" ? QStringList{path} : QStringList{});
}

void TestTab::open_local_file_question() {
  const QString path = QDir(files).filePath("report.pdf");
  QFile f(path);
  // The file has to exist, because a missing one is ignored without a question. Its content does
  // not matter here, so it stays empty.
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.close();
  auto tab = Tab::create<SampleTab>(41, "web");

  tavrix_test::BoxRecorder boxes{QMessageBox::No};
  tab->open_local_file(path);
  QCOMPARE(boxes.titles(), QStringList{"Open File?"});
  QCOMPARE(boxes.texts(), QStringList{QString("Would you like to open the below file?\n\n") + path});
  QVERIFY(tab->os_opened.isEmpty());

  // Changes the answer for later boxes. The list below must then hold the path once, which shows
  // that the refused attempt was not carried out afterwards.
  boxes.answer = QMessageBox::Yes;
  tab->open_local_file(path);
  QCOMPARE(tab->os_opened, QStringList{path});

  // No question at all for a folder.
  boxes.clear();
  tab->open_local_file(files);
  QVERIFY(boxes.boxes.isEmpty());
}

void TestTab::open_local_file_os_failure_is_logged() {
  const QString path = QDir(files).filePath("broken.pdf");
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.close();
  auto tab = Tab::create<SampleTab>(42, "web");
  // Makes the hand-over throw. open_local_file has to catch that error and write it to the log,
  // since its caller expects no exception.
  tab->os_fails = true;
  tab->open_local_file(path, false);  // must not throw
  QVERIFY(log_text().contains("Issue opening " + path + " with OS"));
}

void TestTab::highlight_and_fonts() {
  auto tab = Tab::create<SampleTab>(43, "h");
  auto* label = new QLabel("x", tab->tab_widget);
  label->setStyleSheet("QLabel { margin: 1px; }");
  win->tab_holder->addTab(tab->tab_widget, "h");
  win->show();
  QVERIFY(QTest::qWaitForWindowExposed(win.get()));
  tab->highlight_widget(label, 200);
  QVERIFY(label->styleSheet().contains("font-weight: bold;"));
  // The bold style is placed inside the label's existing rule, so the sheet still ends with the
  // closing brace. After the 200 ms the original text must be back exactly as it was.
  QVERIFY(label->styleSheet().endsWith("}"));
  QVERIFY(tavrix_test::wait_until([&] { return label->styleSheet() == "QLabel { margin: 1px; }"; }, 5000));

  QFont base = label->font();
  // Fixes the starting size, because a font set in pixels reports a point size of -1 and the sums
  // below would mean nothing.
  base.setPointSize(10);
  label->setFont(base);
  // Both changes apply in one call: 10 + 2 - 2 stays 10. The next call adds 4 and gives 14.
  Tab::change_font_size(label, {.increment_size = 2, .decrement_size = 2});
  QCOMPARE(label->font().pointSize(), 10);
  Tab::change_font_size(label, {.increment_size = 4});
  QCOMPARE(label->font().pointSize(), 14);
  Tab::change_font_size(label, {.is_bold = false, .weight = QFont::Light});
  // An explicit is_bold of false takes precedence over the weight passed with it, so the result is
  // Normal and not Light.
  QCOMPARE(label->font().weight(), QFont::Normal);
  Tab::change_font_size(nullptr, {.increment_size = 1});  // logged, never thrown
}

// The test class is declared in this source file, so the code moc generates for it has to be
// included here as well; without it the program would not link.
QTEST_MAIN(TestTab)
#include "tst_tab.moc"
