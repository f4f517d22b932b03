/*
 * Checks what AppState holds before it knows a main window, what set_main_win() takes from one,
 * and how the list of active worksheets is fetched through the window's tab registry. A fake
 * window with real Qt widgets stands in for the application's own. Only the first test uses the
 * global state; the others create their own AppState, so their windows never reach the global one.
 */
#include <QtTest>

#include "foundation/app_state.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_def/core_def.h"

using tavrixcore::WorksheetManager;

namespace {

// set_main_win() writes itself into session_state, so the status bar can reach the state.
struct FakeStatusBar : QStatusBar {
  AppState* session_state = nullptr;
};

struct FakeTabRegistry : WsmListProvider {
  QList<std::shared_ptr<WorksheetManager>> managers;
  QList<std::shared_ptr<WorksheetManager>> get_active_wsm_list() const override { return managers; }
};

// The members the session state takes from the main window, nothing more.
struct FakeMainWin : QMainWindow {
  // The window becomes the parent of the tool bar, status bar and tab widget through these calls,
  // so the plain pointers below need no delete and die with the window.
  explicit FakeMainWin(bool dark)
      : toolbar(addToolBar("main")), statusbar(new FakeStatusBar), tab_holder(new QTabWidget), is_dark_mode(dark) {
    menubar = menuBar();
    setStatusBar(statusbar);
    setCentralWidget(tab_holder);
  }
  QToolBar* toolbar;
  QMenuBar* menubar = nullptr;
  FakeStatusBar* statusbar;
  QTabWidget* tab_holder;
  bool is_dark_mode;
  std::unique_ptr<FakeTabRegistry> tab_registry;
};

// Stands for a worksheet manager; only the pointer value is compared.
std::shared_ptr<WorksheetManager> fake_wsm() {
  // The shared_ptr shares ownership of an int but carries its address under another type.
  // Releasing it destroys the int, so no WorksheetManager destructor runs; the pointer must never
  // be dereferenced. Two results held together always differ in address.
  auto owner = std::make_shared<int>(0);
  return std::shared_ptr<WorksheetManager>(owner, reinterpret_cast<WorksheetManager*>(owner.get()));
}

}  // namespace

class TestAppState : public QObject {
  Q_OBJECT
 private slots:
  void state_before_main_window();
  void set_main_win_takes_the_window_parts();
  void active_worksheets_come_from_the_tab_registry();
  void second_set_main_win_replaces_everything();
  void signal_hub_lives_on_ui_thread_when_created_by_a_job();
};

void TestAppState::state_before_main_window() {
  AppState& state = session_state_glbl();
  QCOMPARE(&state, &session_state_glbl());
  QVERIFY(state.signal_hub);
  int calls = 0;
  state.signal_hub->connect_to_on_rename_tab([&](int, QString) { ++calls; });
  // The count is checked straight after the call, with no event loop between, so the callback must
  // run directly.
  state.signal_hub->on_rename_tab(1, "x");
  QCOMPARE(calls, 1);
  QCOMPARE(state.last_used_folder, tavrixcore::CoreDef::WORKING_DIR());
  QCOMPARE(state.core_conf, &tavrixcore::core_conf_glbl());
  QVERIFY(!state.is_dark_mode && !state.shift_pressed && !state.ctl_pressed);
  QVERIFY(!state.mainwnd && !state.toolbar && !state.menubar && !state.statusbar && !state.tab_holder);
  QVERIFY(!state.tcp_tunnel_manager);
  // Having no main window is an error, unlike a window without worksheets, which gives an empty
  // list.
  QVERIFY_THROWS_EXCEPTION(tavrixcore::Error, state.get_active_wsm_list());
}

void TestAppState::set_main_win_takes_the_window_parts() {
  AppState state;
  FakeMainWin win(true);
  state.set_main_win(&win);
  QCOMPARE(state.mainwnd.data(), &win);
  QCOMPARE(state.toolbar.data(), win.toolbar);
  QCOMPARE(state.menubar.data(), win.menubar);
  QCOMPARE(state.statusbar.data(), win.statusbar);
  QCOMPARE(state.tab_holder.data(), win.tab_holder);
  QCOMPARE(win.statusbar->session_state, &state);
  QVERIFY(state.is_dark_mode);
  QVERIFY(state.tcp_tunnel_manager);
}

void TestAppState::active_worksheets_come_from_the_tab_registry() {
  AppState state;
  auto win = std::make_unique<FakeMainWin>(false);
  state.set_main_win(win.get());
  // The registry is created after the call, as the main window may do.
  win->tab_registry = std::make_unique<FakeTabRegistry>();
  // An empty list and no error shows that the registry is looked up at the time of the call, not
  // remembered by set_main_win(), when it was still null.
  QVERIFY(state.get_active_wsm_list().isEmpty());
  const auto a = fake_wsm();
  const auto b = fake_wsm();
  win->tab_registry->managers = {a, b};
  QCOMPARE(state.get_active_wsm_list(), (QList<std::shared_ptr<WorksheetManager>>{a, b}));
  // A destroyed main window is reported, not read.
  win.reset();
  QVERIFY_THROWS_EXCEPTION(tavrixcore::Error, state.get_active_wsm_list());
}

void TestAppState::second_set_main_win_replaces_everything() {
  AppState state;
  FakeMainWin first(false);
  FakeMainWin second(true);
  state.set_main_win(&first);
  // Kept to show that the second call makes a new tunnel manager and does not go on with the one
  // made for the first window.
  const auto first_tunnels = state.tcp_tunnel_manager;
  state.set_main_win(&second);
  QCOMPARE(state.mainwnd.data(), &second);
  QCOMPARE(state.toolbar.data(), second.toolbar);
  QCOMPARE(state.tab_holder.data(), second.tab_holder);
  QVERIFY(state.is_dark_mode);
  QVERIFY(state.tcp_tunnel_manager && state.tcp_tunnel_manager != first_tunnels);
}

void TestAppState::signal_hub_lives_on_ui_thread_when_created_by_a_job() {
  std::unique_ptr<AppState> state;
  // A QObject belongs to the thread that creates it, so the hub would normally stay with this job,
  // whose thread ends at once, and queued calls to it would never be delivered. AppState therefore
  // has to hand the hub to the UI thread.
  std::unique_ptr<QThread> job(QThread::create([&] { state = std::make_unique<AppState>(); }));
  job->start();
  // The wait must come before state is read, since the job's thread writes it.
  QVERIFY(job->wait(10000));
  QCOMPARE(state->signal_hub->thread(), QThread::currentThread());
}

QTEST_MAIN(TestAppState)
#include "tst_app_state.moc"
