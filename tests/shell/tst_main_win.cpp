/*
 * Exercises the main window as a whole: menus, toolbar and shortcuts, the start page, opening and
 * pasting data, configuration files, closing, shut-down, theme changes and the version check.
 * init() builds a new AppStarter and MainWin for each test, and cleanup() destroys the window
 * before the starter it was given. Tests trigger actions or call the session's signal hub, then
 * look at the window, the tab registry and the recorded message boxes. Fake tabs, jobs and
 * services take the place of slow or outside work. Session state and preferences belong to the
 * process and outlive each window.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTabBar>
#include <QTimer>
#include <QtTest>

#include "explorer/exp2_widget.h"
#include "feature_services.h"
#include "foundation/app_conf.h"
#include "foundation/app_state.h"
#include "foundation/icon_manager.h"
#include "foundation/msg_box.h"
#include "foundation/thread_manager.h"
#include "foundation/tvx_thread.h"
#include "settings/settings_dialog.h"
#include "shell/app_starter.h"
#include "shell/main_win.h"
#include "shell/shell_services.h"
#include "shell/tab.h"
#include "shell/tab_kind_registry.h"
#include "shell_services.h"
#include "support/box_recorder.h"
#include "support/tab_requests.h"
#include "support/test_support.h"
#include "tab_kinds.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/cloud_def/cloud_region.h"
#include "tavrixcore/cloud_node/cloud_manager.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/ws/worksheet.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "widgets/get_available_container_image_versions_thread.h"
#include "widgets/tvx_status_bar.h"
#include "worksheet/common/worker_fixture.h"
#include "worksheet/ws_tab.h"

namespace {

// A tab with an empty page, with or without unsaved work.
class PlainTab : public Tab {
 public:
  PlainTab(int tab_id, const QString& tab_name, bool changes = false) : Tab(tab_id, tab_name), _changes(changes) {}
  bool open(const std::optional<QVariantMap>&) override { return true; }
  // Fixed at construction; this answer is what makes the window ask about unsaved work when it
  // closes.
  bool has_changes() override { return _changes; }

 protected:
  void _create_widgets() override {}
  void _create_actions() override {}

 private:
  bool _changes;
};

void add_plain_tab(TabManager& registry, const QString& name, bool changes = false) {
  // The registry's own counter is raised first, so the id is new and tabs opened later continue
  // from it.
  registry.add_tab(Tab::create<PlainTab>(++registry.last_tab_id, name, changes));
}

QStringList names_of(const QList<QAction*>& actions) {
  QStringList names;
  // Separators become "|", so a compared list also pins where they stand.
  for (QAction* a : actions) names << (a->isSeparator() ? QStringLiteral("|") : a->objectName());
  return names;
}

// A job that runs until it is asked to stop.
class WaitingJob : public TVXThread {
 public:
  using TVXThread::TVXThread;

 protected:
  // Looks for the stop request about every 5 ms, so it ends soon after it is asked.
  void _run() override {
    while (!interruption_requested()) QThread::msleep(5);
  }
};

// A version-check job with a set outcome, so no container engine is asked.
class PresetVersionJob : public GetAvailableContainerImageVersionsThread {
 public:
  PresetVersionJob(QObject* parent, bool ok, std::optional<QString> possible, QStringList installed)
      : GetAvailableContainerImageVersionsThread(parent),
        _ok(ok),
        _possible(std::move(possible)),
        _installed(std::move(installed)) {}

 protected:
  void _run() override {
    // Throwing takes the base class down its failure path, as a real check without an engine
    // would.
    if (!_ok) throw tavrixcore::Error(QStringLiteral("No container engine found"));
    latest_possible_image_v = _possible;
    installed_image_versions = _installed;
  }

 private:
  bool _ok;
  std::optional<QString> _possible;
  QStringList _installed;
};

// Counts in the whole log file, which can hold lines from earlier tests, so a caller that expects
// new lines has to compare a count from before with one from after. A log that cannot be opened
// counts as 0.
int log_count(const QString& needle) {
  QFile f(tavrixcore::log_manager_glbl().log_path());
  if (!f.open(QIODevice::ReadOnly)) return 0;
  return int(QString::fromUtf8(f.readAll()).count(needle));
}

// What the window asked of its services, in order.
struct ServiceLog {
  QStringList calls;
  // Returned by show_settings(); true is what leads the window to report a successful save.
  bool settings_saved = true;
};

class FakeCloudWorkers : public CloudWorkerManagerAccess {
 public:
  explicit FakeCloudWorkers(ServiceLog& log) : _log(log) {}
  QObject* create_manager(QWidget* parent) override {
    _log.calls << QStringLiteral("create");
    // The parent owns the object. The QPointer turns null when the parent deletes it, so a later
    // call makes a new one instead of returning a dead pointer.
    if (!_manager) _manager = new QObject(parent);
    return _manager;
  }
  QObject* get_manager() const override { return _manager; }
  int known_worker_count() const override { return 0; }
  void clean_up_workers_for_all_regions() override { _log.calls << QStringLiteral("clean up"); }

 private:
  // Only a reference, so the log has to be declared before the fake and outlive it.
  ServiceLog& _log;
  QPointer<QObject> _manager;
};

class FakeShellDialogs : public ShellDialogs {
 public:
  explicit FakeShellDialogs(ServiceLog& log) : _log(log) {}
  void show_about(QWidget*) override { _log.calls << QStringLiteral("about"); }
  bool show_log(QWidget*, const QString&, const QString& title) override {
    _log.calls << QStringLiteral("log ") + title;
    // Returned after logging the title alone; the log text itself is not recorded.
    return false;
  }
  bool show_settings(QWidget*, const QString& view_tab_name) override {
    _log.calls << QStringLiteral("settings ") + view_tab_name;
    return _log.settings_saved;
  }
  void show_settings_with_config(QWidget*, const QString& auto_config, const QString&) override {
    // Trimmed, so "[proxy]\n" is logged as "settings with [proxy]".
    _log.calls << QStringLiteral("settings with ") + auto_config.trimmed();
  }

 private:
  ServiceLog& _log;
};

}  // namespace

class TestMainWin : public QObject {
  Q_OBJECT

 private:
  // Declared before the window, so member destruction, which runs in reverse order, also takes the
  // window first.
  std::unique_ptr<AppStarter> starter;
  std::unique_ptr<MainWin> win;
  // Message boxes shown while a test runs, answered with the next queued button (No when none is queued).
  tavrix_test::BoxRecorder boxes{QMessageBox::No};

  // Finds an action by its object name; null when no action has that name.
  QAction* action(const QString& name) { return win->findChild<QAction*>(name); }

 private slots:
  // The registrations are process-wide, so they are made once here and not for each window.
  void initTestCase() {
    AppStarter::print_line = [](const QString&) {};
    register_tab_kinds(tab_kinds_glbl());
    install_shell_services();
    install_feature_services();
  }

  void init() {
    boxes.clear();
    // An answer left unused by the last test would otherwise be given to the first question of
    // this one.
    boxes.answers.clear();
    starter = std::make_unique<AppStarter>(qApp);
    win = std::make_unique<MainWin>(starter.get(), false, std::make_shared<QStringList>());
    // Replaces the pause in the shut-down steps, so that tests which run them do not wait for it.
    win->_shutdown_pause = [] {};
  }

  void cleanup() {
    win.reset();
    starter.reset();
  }

  void construction_state() {
    QCOMPARE(session_state_glbl().mainwnd.data(), win.get());
    QCOMPARE(session_state_glbl().tab_holder.data(), win->tab_holder);
    QCOMPARE(win->central_stacked_widget->currentWidget(), win->welcome_holder_widget);
    // The window has not been shown, so isVisible() would be false for all its children;
    // isHidden() tells which ones were hidden explicitly.
    QVERIFY(win->statusbar->isHidden());
    QVERIFY(win->toolbar->isHidden());
    QVERIFY(win->menubar->isHidden());
    QVERIFY(win->tab_holder->isHidden());
    // Construction leaves the manager out; create_cloud_node_mgr() or the start-up path makes it.
    QVERIFY(!win->cloud_node_mgr);
    QCOMPARE(win->windowTitle(), QStringLiteral("Tavrix AI"));
  }

  void menus_and_toolbar_order() {
    QStringList menus;
    for (QAction* a : win->menubar->actions())
      if (a->isVisible()) menus << a->text();
    QCOMPARE(menus, (QStringList{"File", "Help"}));
    QStringList file;
    for (QAction* a : win->menu_file->actions()) file << a->text();
    QCOMPARE(file, (QStringList{"Open", "Copy", "Paste", "Save", "Save As", "Export Data", "Apply Steps to Other Data",
                                "Rename", "Close", "Explore", "Application Log", "Cloud Workers"}));
    QStringList help;
    for (QAction* a : win->menu_help->actions()) help << a->text();
    QCOMPARE(help, (QStringList{"Settings", "Help", "Tutorial", "About"}));
    const QStringList toolbar = {"action_main_open_1",          "save_toolbar",
                                 "action_main_close_1",         "|",
                                 "action_main_explore_1",       "|",
                                 "action_placeholder_for_tabs", "|",
                                 "action_main_cloud_1",         "action_main_settings_1"};
    QCOMPARE(names_of(win->toolbar->actions()), toolbar);
    QCOMPARE(names_of(win->popup_menu_save->actions()),
             (QStringList{"action_main_save_as_1", "action_main_export_data_1", "action_main_apply_steps_1"}));
    QVERIFY(!win->action_placeholder_for_tabs->isVisible());
    // Equal cache keys mean that both actions share one icon.
    QCOMPARE(win->action_paste_menu->icon().cacheKey(), win->action_copy_menu->icon().cacheKey());
  }

  // Several commands exist twice, as a menu action ending in _0 and a toolbar action ending in _1.
  // Qt treats a key with two active owners as ambiguous and triggers neither, so only one of them
  // may carry the shortcut.
  void each_shortcut_has_one_action_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("owner");
    QTest::newRow("open") << "Ctrl+O"
                          << "action_main_open_0";
    QTest::newRow("copy") << "Ctrl+C"
                          << "action_main_copy";
    QTest::newRow("paste") << "Ctrl+V"
                           << "action_main_paste";
    QTest::newRow("save") << "Ctrl+S"
                          << "action_main_save_0";
    QTest::newRow("close") << "Ctrl+W"
                           << "action_main_close_0";
    QTest::newRow("explore") << "Ctrl+E"
                             << "action_main_explore_0";
    QTest::newRow("log") << "Ctrl+L"
                         << "action_main_app_log_0";
    QTest::newRow("quit") << "Ctrl+Q"
                          << "action_main_quit";
  }
  void each_shortcut_has_one_action() {
    QFETCH(QString, keys);
    QFETCH(QString, owner);
    QStringList owners;
    // Searches all descendants of the window, which also finds the quit action that the File menu
    // does not list.
    for (QAction* a : win->findChildren<QAction*>())
      if (a->shortcut() == QKeySequence(keys)) owners << a->objectName();
    QCOMPARE(owners, QStringList{owner});
  }

  void hide_rules_data() {
    QTest::addColumn<QStringList>("hide");
    QTest::addColumn<QStringList>("hidden");
    // The complete set that the hide names below can reach. The menu entries for settings and
    // cloud, ending in _0, are left out because they must stay visible.
    const QStringList all = {"action_main_copy",
                             "action_main_paste",
                             "action_main_save_0",
                             "action_main_save_1",
                             "action_main_save_as_0",
                             "action_main_save_as_1",
                             "save_toolbar",
                             "action_main_rename_0",
                             "action_main_export_data_0",
                             "action_main_export_data_1",
                             "action_main_apply_steps_0",
                             "action_main_apply_steps_1",
                             "action_main_settings_1",
                             "action_main_cloud_1"};
    QTest::newRow("nothing") << QStringList{} << QStringList{};
    // Names that no action answers to are ignored.
    QTest::newRow("unknown names") << QStringList{"help", "about"} << QStringList{};
    // One hide name can cover both the menu and the toolbar action: "save" hides _0 and _1, while
    // the toolbar button with its menu has a name of its own.
    QTest::newRow("save group") << QStringList{"save", "save_as", "save_toolbar"}
                                << QStringList{"action_main_save_0", "action_main_save_1", "action_main_save_as_0",
                                               "action_main_save_as_1", "save_toolbar"};
    QTest::newRow("cloud and settings keep menu entries")
        << QStringList{"cloud", "settings"} << QStringList{"action_main_settings_1", "action_main_cloud_1"};
    QTest::newRow("everything") << QStringList{"copy",        "paste",        "save",
                                               "save_as",     "save_toolbar", "rename",
                                               "export_data", "apply_steps",  "settings_separator",
                                               "settings",    "cloud"}
                                << all;
  }
  void hide_rules() {
    QFETCH(QStringList, hide);
    QFETCH(QStringList, hidden);
    // A first call hides everything, so the second call must show again what it does not hide.
    session_state_glbl().signal_hub->on_mainwnd_toggle_actions({"copy", "paste", "save", "save_as", "save_toolbar",
                                                                "rename", "export_data", "apply_steps",
                                                                "settings_separator", "settings", "cloud"});
    // The list is the full new state and not an addition to the previous one.
    session_state_glbl().signal_hub->on_mainwnd_toggle_actions(hide);
    QStringList now_hidden;
    for (QAction* a : win->findChildren<QAction*>()) {
      // The placeholder is invisible at all times and nameless actions are not commands, so
      // neither counts as hidden by the rules.
      if (a->objectName().isEmpty() || a->objectName().contains(QStringLiteral("placeholder"))) continue;
      if (!a->isVisible()) now_hidden << a->objectName();
    }
    // findChildren() returns the actions in tree order, so both lists are sorted before they are
    // compared.
    now_hidden.sort();
    hidden.sort();
    QCOMPARE(now_hidden, hidden);
    // The separator is checked on its own through this member, because its name is not in the
    // expected lists.
    QCOMPARE(win->toolbar_separator_tabs->isVisible(), !hide.contains(QStringLiteral("settings_separator")));
    QVERIFY(action("action_main_cloud_0")->isVisible());
    QVERIFY(action("action_main_settings_0")->isVisible());
  }

  void toolbar_visibility_leaves_tab_actions_alone() {
    // Taken before the tab's action is inserted, so the loops below cover only the window's own
    // actions.
    const QList<QAction*> own_actions = win->toolbar->actions();
    auto* tab_action = new QAction(QStringLiteral("Tab thing"), win.get());
    win->toolbar->insertAction(win->action_placeholder_for_tabs, tab_action);
    session_state_glbl().signal_hub->on_mainwnd_toggle_toolbar_action_visibility(false);
    QVERIFY(tab_action->isVisible());
    for (QAction* a : own_actions) QVERIFY(!a->isVisible());
    session_state_glbl().signal_hub->on_mainwnd_toggle_toolbar_action_visibility(true);
    int visible = 0;
    for (QAction* a : own_actions) visible += a->isVisible() ? 1 : 0;
    // The toolbar has ten entries, separators included; the placeholder must not be shown with the
    // rest, which leaves nine.
    QCOMPARE(visible, 9);
    QVERIFY(!win->action_placeholder_for_tabs->isVisible());
  }

  // The rows fit one rule: 90% of the screen width up to 1456, 80% of the height up to 791,
  // centred across, with a third of the free height above the window, and fractions dropped.
  void default_geometry_data() {
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QRect>("expected");
    // 1728 and 864 are both over the limits, so the size is 1456 by 791; x is (1920 - 1456) / 2 =
    // 232 and y is (1080 - 791) / 3 = 96.
    QTest::newRow("1920x1080") << QSize(1920, 1080) << QRect(232, 96, 1456, 791);
    // Below both limits: 1229.4 becomes 1229 and 614.4 becomes 614, then x is 137 / 2 = 68 and y
    // is 154 / 3 = 51.
    QTest::newRow("1366x768") << QSize(1366, 768) << QRect(68, 51, 1229, 614);
    QTest::newRow("1600x900") << QSize(1600, 900) << QRect(80, 60, 1440, 720);
    QTest::newRow("800x600") << QSize(800, 600) << QRect(40, 40, 720, 480);
    // Either side of the width limit: 90% of 1617 is 1455.3, giving 1455, and 90% of 1618 is
    // 1456.2, giving 1456.
    QTest::newRow("width 1617") << QSize(1617, 1080) << QRect(81, 96, 1455, 791);
    QTest::newRow("width 1618") << QSize(1618, 1080) << QRect(81, 96, 1456, 791);
    // Either side of the height limit: 80% of 988 is 790.4, giving 790, and 80% of 989 is 791.2,
    // giving 791.
    QTest::newRow("height 988") << QSize(1920, 988) << QRect(232, 66, 1456, 790);
    QTest::newRow("height 989") << QSize(1920, 989) << QRect(232, 66, 1456, 791);
    QTest::newRow("4k") << QSize(3840, 2160) << QRect(1192, 456, 1456, 791);
  }
  void default_geometry() {
    QFETCH(QSize, screen);
    QFETCH(QRect, expected);
    // The function takes the screen size as numbers, so no screen of that size is needed.
    QCOMPARE(MainWin::_default_geometry(screen.width(), screen.height()), expected);
  }

  void welcome_start_shows_tab_area_with_explore() {
    win->show();
    // The button appears only some time after the window is shown, when the starting-up label has
    // gone.
    QVERIFY(
        tavrix_test::wait_until([&] { return win->welcome_holder_widget->ui->start_exploring_button->isVisible(); }));
    QVERIFY(!win->welcome_holder_widget->ui->starting_up_label->isVisible());
    QTest::mouseClick(win->welcome_holder_widget->ui->start_exploring_button, Qt::LeftButton);
    QCOMPARE(win->central_stacked_widget->currentWidget(), win->central_widget);
    // The start page is taken out of the stack and not merely switched away from.
    QCOMPARE(win->central_stacked_widget->indexOf(win->welcome_holder_widget), -1);
    QVERIFY(win->menubar->isVisible());
    QVERIFY(win->toolbar->isVisible());
    QVERIFY(win->cloud_node_mgr);
    // The tab manager checks new worksheets' workers with the manager made at start-up.
    QCOMPARE(win->tab_registry->cloud_node_mgr.data(), win->cloud_node_mgr);
    QCOMPARE(win->tab_holder->count(), 1);
    QVERIFY(win->tab_holder->currentWidget()->findChild<Exp2Widget*>());
    // The Explore page hides the save commands it cannot serve.
    QVERIFY(!win->action_save_menu->isVisible());
    QVERIFY(win->action_open_menu->isVisible());
  }

  // The about, log and settings commands, the Cloud Worker manager and its shut-down go through the shell's
  // services.
  void commands_reach_the_shell_services() {
    // Remembered apart from the pointers, so that a service which was not installed goes back to
    // null and not to whatever get() returned.
    const bool had_workers = CloudWorkerManagerAccess::installed();
    const bool had_dialogs = ShellDialogs::installed();
    CloudWorkerManagerAccess* app_workers = &CloudWorkerManagerAccess::get();
    ShellDialogs* app_dialogs = &ShellDialogs::get();
    ServiceLog log;
    FakeCloudWorkers workers(log);
    FakeShellDialogs dialogs(log);
    CloudWorkerManagerAccess::install(&workers);
    ShellDialogs::install(&dialogs);
    tavrixcore::log_manager_glbl().get_logger().error(QStringLiteral("a line for the log viewer"));
    win->create_cloud_node_mgr();
    QVERIFY(win->cloud_node_mgr);
    action("action_main_about_0")->trigger();
    action("action_main_app_log_0")->trigger();
    // Without configuration text the plain settings dialog is used, and because the fake reports a
    // save, the status bar shows the success message.
    session_state_glbl().signal_hub->on_settings({}, QStringLiteral("Proxy"));
    QCOMPARE(win->statusbar->currentMessage(), QStringLiteral("Successfully saved settings"));
    // Emptied so that the check after the next call sees only what that call leaves.
    win->statusbar->clearMessage();
    // Text in the first argument selects the other dialog, which returns nothing, so no success
    // message follows.
    session_state_glbl().signal_hub->on_settings(QStringLiteral("[proxy]\n"), {});
    QVERIFY(win->statusbar->currentMessage().isEmpty());
    win->run_shutdown_cleanup_tasks();
    // The fakes are locals of this test, so the earlier services go back in before it ends.
    CloudWorkerManagerAccess::install(had_workers ? app_workers : nullptr);
    ShellDialogs::install(had_dialogs ? app_dialogs : nullptr);
    // The order matters here as well: the manager is created first and the workers are cleaned up
    // last.
    QCOMPARE(log.calls, (QStringList{"create", "about", "log Tavrix AI Application Log", "settings Proxy",
                                     "settings with [proxy]", "clean up"}));
    QVERIFY(boxes.texts().isEmpty());
  }

  // The developer's open: the sample in the home folder becomes the worksheet "boston"; without it nothing opens.
  void dev_open_opens_the_sample_when_there() {
    const QByteArray home = qgetenv("HOME");
    const QString dir = tavrix_test::temp_dir(QStringLiteral("dev_home"));
    qputenv("HOME", dir.toUtf8());
    // Runs on every way out, also when a check fails, so HOME does not stay pointed at the scratch
    // folder.
    auto restore = qScopeGuard([&] { qputenv("HOME", home); });
    const int tabs = win->tab_holder->count();
    // The sample does not exist yet, so the tab count must stay as it was.
    win->_dev_open();
    QCOMPARE(win->tab_holder->count(), tabs);
    QVERIFY(QDir().mkpath(dir + QStringLiteral("/tavrix/samples")));
    QFile f(dir + QStringLiteral("/tavrix/samples/boston.csv"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("crim,medv\n0.006,24\n");
    f.close();
    win->_dev_open();
    QCOMPARE(win->tab_holder->count(), tabs + 1);
    // The tab is named after the file without its extension.
    QCOMPARE(win->tab_registry->get_current_tab()->tab_name(), QStringLiteral("boston"));
    win->tab_registry->close_current_tab();
  }

  void open_asks_for_file_and_opens_a_worksheet() {
    const QString dir = tavrix_test::temp_dir(QStringLiteral("open"));
    const QString csv = QDir(dir).filePath(QStringLiteral("data.csv"));
    QFile f(csv);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("a\n1\n");
    f.close();
    session_state_glbl().last_used_folder = dir;
    QStringList captions, filters;
    // Triggering the action blocks in a modal dialog. The zero timer is queued first, so it fires
    // inside the dialog's own event loop, fills it in and closes it.
    QTimer::singleShot(0, this, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      captions << dialog->windowTitle();
      filters << dialog->nameFilters();
      dialog->selectFile(csv);
      // accept() is protected in QFileDialog, so it is called by name through the meta-object.
      QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
    });
    QStringList opened;
    const auto c = connect_to_on_open_file_tab(*session_state_glbl().signal_hub,
                                               [&](const QString& path, const QString&, bool) { opened << path; });
    win->action_open_menu->trigger();
    // The handler refers to locals, and the signal hub outlives this test.
    QObject::disconnect(c);
    QCOMPARE(captions, QStringList{QStringLiteral("Open File")});
    QCOMPARE(filters, QStringList{QStringLiteral("Data and Tavrix AI files (*.csv *.tvxw *.xlsx *.json)")});
    QCOMPARE(opened, QStringList{csv});
    QVERIFY(boxes.texts().isEmpty());
    // The tab arrives before its data does, so waiting for the tab alone is not enough.
    QVERIFY(tavrix_test::wait_until([&] {
      const Tab* tab = win->tab_registry->get_current_tab();
      return tab && tab->inherits("WSTab") && tab->ready();
    }));
    QCOMPARE(win->tab_registry->get_current_tab()->tab_name(), QStringLiteral("data"));
    QCOMPARE(session_state_glbl().last_used_folder, dir);
  }

  // Paste of copied cells opens a new worksheet holding exactly those cells.
  void paste_opens_a_worksheet_from_copied_cells() {
    // The quotes keep the tab inside "New York" from splitting the cell. The first line becomes
    // the header, so three lines give two rows.
    QGuiApplication::clipboard()->setText(QStringLiteral("city\tcount\n\"New\tYork\"\t3\nParis\t5\n"));
    win->action_paste_menu->trigger();
    QVERIFY(boxes.texts().isEmpty());
    const WSTab* ws_tab = nullptr;
    QVERIFY(tavrix_test::wait_until([&] {
      // Null while the current tab is of another kind, which keeps the wait going; afterwards it
      // points to the ready worksheet.
      ws_tab = qobject_cast<const WSTab*>(win->tab_registry->get_current_tab());
      return ws_tab && ws_tab->ready();
    }));
    const auto df = ws_tab->wsm()->ws()->df();
    QVERIFY(df);
    QCOMPARE(df->row_count(), qint64(2));
    QCOMPARE(df->value_text(0, 0), QStringLiteral("New\tYork"));
    QCOMPARE(df->value_text(1, 1), QStringLiteral("5"));
  }

  // Yes to a file's configuration opens the settings dialog without blocking, which applies the text; the dialog is
  // deleted when it closes. No opens nothing.
  void auto_config_opens_the_settings_without_blocking() {
    win->create_cloud_node_mgr();
    const QString path = QDir(tavrix_test::temp_dir(QStringLiteral("conf"))).filePath(QStringLiteral("team.tvxw"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[add_cloud_config]\ncloud_region = us-east-1\naccess_key = AKIAEXAMPLE1\nsecret_key = s3cret\n");
    f.close();
    QStringList configs;
    const auto c = session_state_glbl().signal_hub->connect_to_on_settings(
        [&](const QString& text, const QString&) { configs << text; });
    QStringList registered;
    // Takes the place of the real account registration, so the values parsed from the file are
    // only recorded. The next line turns a region that was not recognised into an empty name.
    SettingsDialog::set_account_registration([&](SettingsDialog&, const SettingsDialog::AutoConfigAccount& a) {
      registered << (a.region ? a.region->name : QString()) << a.access_key.value_or(QString())
                 << a.secret_key.value_or(QString());
    });
    boxes.answers = {QMessageBox::Yes};
    QVERIFY(win->_handle_auto_config(path));
    QObject::disconnect(c);
    // The callback refers to a local list, so it is removed before the test ends.
    SettingsDialog::set_account_registration({});
    QCOMPARE(boxes.titles(), QStringList{"Add configuration?"});
    QCOMPARE(configs.size(), 1);
    QCOMPARE(registered, (QStringList{"us-east-1", "AKIAEXAMPLE1", "s3cret"}));
    const QList<SettingsDialog*> dialogs = win->findChildren<SettingsDialog*>();
    QCOMPARE(dialogs.size(), 1);
    QPointer<SettingsDialog> dialog = dialogs.first();
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->parentWidget(), win.get());
    QCOMPARE(dialog->ui.tab_holder->count(), int(SettingsDialog::page_rows().size()));
    // The secret key from the file must not reach the log.
    QCOMPARE(log_count(QStringLiteral("s3cret")), 0);
    dialog->reject();
    // The deletion comes through the event loop after the dialog closes; the QPointer turns null
    // when it has happened.
    QVERIFY(tavrix_test::wait_until([&] { return dialog.isNull(); }));

    boxes.clear();
    // With no answer queued the recorder answers No, which is the second case.
    boxes.answers.clear();
    QVERIFY(win->_handle_auto_config(path));  // No: nothing else happens
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY(win->findChildren<SettingsDialog*>().isEmpty());
    QVERIFY(!win->_handle_auto_config(path.toUpper().replace(QStringLiteral(".TVXW"), QStringLiteral(".TVXW"))));
  }

  // A file with the worksheet extension is a worksheet archive, configuration text, or reported as neither.
  void worksheet_extension_files_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("handled");   // taken off the worksheet open
    QTest::addColumn<QString>("title");  // of the one box shown; "" for none
    QTest::newRow("configuration") << "team.tvxw" << QByteArray("# team\n[add_cloud_config]\ncloud_region = eu\n")
                                   << true << "Add configuration?";
    // The explicit length keeps the zero byte, where a conversion from a plain C string would
    // stop.
    QTest::newRow("damaged, binary") << "sales.tvxw" << QByteArray("\x1f\x8b\x08\0garbage", 12) << true
                                     << "Cannot open file";
    QTest::newRow("plain text") << "notes.tvxw" << QByteArray("just some words\n") << true << "Cannot open file";
    // Looks like configuration text, but its first entry stands before a section header, so it is
    // not accepted as one.
    QTest::newRow("entry before any section")
        << "half.tvxw" << QByteArray("a = 1\n[s]\nb = 2\n") << true << "Cannot open file";
    QTest::newRow("empty") << "empty.tvxw" << QByteArray() << true << "Cannot open file";
    // Begins with the zip signature, so it is left to the normal worksheet open and no box is
    // shown.
    QTest::newRow("worksheet archive") << "real.tvxw" << QByteArray("PK\x03\x04rest") << false << "";
    // The extension is matched with its case, so this name is not handled here even though its
    // content is junk.
    QTest::newRow("other letter case") << "upper.TVXW" << QByteArray("junk") << false << "";
    QTest::newRow("data file") << "data.csv" << QByteArray("a,b\n1,2\n") << false << "";
  }
  void worksheet_extension_files() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, handled);
    QFETCH(QString, title);
    const QString path = QDir(tavrix_test::temp_dir(QStringLiteral("wsext"))).filePath(name);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    QStringList configs;
    const auto c = session_state_glbl().signal_hub->connect_to_on_settings(
        [&](const QString& text, const QString&) { configs << text; });
    QCOMPARE(win->_handle_auto_config(path), handled);
    QObject::disconnect(c);
    // An empty title stands for no box at all; otherwise exactly one box is expected.
    QCOMPARE(boxes.titles(), title.isEmpty() ? QStringList() : QStringList{title});
    QVERIFY(configs.isEmpty());  // answered No
    if (title == QStringLiteral("Cannot open file")) {
      // value(0) gives an empty text when no box was shown, so the check fails instead of reading
      // past the end.
      QVERIFY2(boxes.texts().value(0).startsWith(QLatin1Char('"') + path +
                                                 QStringLiteral("\" is not a Tavrix worksheet file.")),
               qPrintable(boxes.texts().value(0)));
    } else if (!title.isEmpty()) {
      QVERIFY(boxes.texts().value(0).contains(QStringLiteral("help you set up quicker")));
    }
  }

  void missing_initial_files_are_listed_once() {
    const QString dir = tavrix_test::temp_dir(QStringLiteral("initial_missing"));
    const QString present = QDir(dir).filePath(QStringLiteral("here.csv"));
    QFile f(present);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Opening for writing has already created the file; an empty file is enough, since only its
    // existence is tested.
    f.close();
    const QString gone1 = QDir(dir).filePath(QStringLiteral("gone1.csv"));
    const QString gone2 = QDir(dir).filePath(QStringLiteral("gone2.xlsx"));
    *win->qt_open_file_requests << gone1 << present << gone2 << gone1;
    QStringList opened;
    const auto c = connect_to_on_open_file_tab(*session_state_glbl().signal_hub,
                                               [&](const QString& p, const QString&, bool) { opened << p; });
    win->_open_initial_files_startup_blocking();
    QObject::disconnect(c);
    // The missing files do not hold back the one that exists.
    QCOMPARE(opened, QStringList{present});
    QCOMPARE(boxes.titles(), QStringList{QStringLiteral("Files not found")});
    // gone1 was requested twice but is listed once, in the order of the first requests.
    QCOMPARE(boxes.texts().value(0), QStringLiteral("These files could not be opened because they do not exist:\n\n") +
                                         gone1 + QLatin1Char('\n') + gone2);
  }

  void initial_files_are_filtered_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("opens");
    QTest::newRow("csv") << "data.csv" << true;
    QTest::newRow("python") << "tool.py" << false;
    QTest::newRow("exe") << "setup.exe" << false;
    // The filter compares extensions with their case, so ".EXE" passes where ".exe" is dropped.
    QTest::newRow("capital extension") << "SETUP.EXE" << true;
    QTest::newRow("start_app") << "start_app" << false;
    QTest::newRow("missing") << "<missing>" << false;
  }
  void initial_files_are_filtered() {
    QFETCH(QString, name);
    QFETCH(bool, opens);
    const QString dir = tavrix_test::temp_dir(QStringLiteral("initial"));
    QString path = QDir(dir).filePath(name == QStringLiteral("<missing>") ? QStringLiteral("gone.csv") : name);
    if (name != QStringLiteral("<missing>")) {
      // The inner scope closes the empty file before the window looks at it.
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QStringList opened;
    const auto c = connect_to_on_open_file_tab(*session_state_glbl().signal_hub,
                                               [&](const QString& p, const QString&, bool) { opened << p; });
    win->qt_open_file_requests->append(path);
    // Requested twice and expected twice: repeated requests are not merged when the file opens.
    win->qt_open_file_requests->append(path);
    win->_open_initial_files_startup_blocking();
    QObject::disconnect(c);
    QCOMPARE(opened.size(), opens ? 2 : 0);
  }

  // Closing the window and Ctrl+Q on it take the same path.
  void close_asks_only_with_unsaved_work_data() {
    QTest::addColumn<bool>("by_keys");
    QTest::addColumn<bool>("setting");
    QTest::addColumn<bool>("changes");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("closes");
    for (const bool keys : {false, true}) {
      const char* how = keys ? "Ctrl+Q, " : "close, ";
      // In this row and the next the queued answer is No, so a question that should not appear
      // would also keep the window open and fail twice.
      QTest::addRow("%sno changes", how) << keys << true << false << int(QMessageBox::No) << false << true;
      QTest::addRow("%ssetting off", how) << keys << false << true << int(QMessageBox::No) << false << true;
      QTest::addRow("%sunsaved, No", how) << keys << true << true << int(QMessageBox::No) << true << false;
      QTest::addRow("%sunsaved, Yes", how) << keys << true << true << int(QMessageBox::Yes) << true << true;
    }
  }
  void close_asks_only_with_unsaved_work() {
    QFETCH(bool, by_keys);
    QFETCH(bool, setting);
    QFETCH(bool, changes);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, closes);
    app_prefs_glbl().set_confirmation_settings__warn_for_unsaved_while_closing(setting);
    add_plain_tab(*win->tab_registry, QStringLiteral("Sheet"), changes);
    win->show();
    boxes.answers = {QMessageBox::StandardButton(answer)};
    if (by_keys) {
      win->activateWindow();
      // A shortcut is matched against the active window, so the key press has to wait for
      // activation.
      QVERIFY(QTest::qWaitForWindowActive(win.get(), 10000));
      QTest::keyClick(win.get(), Qt::Key_Q, Qt::ControlModifier);
    } else {
      win->close();
    }
    QCOMPARE(!boxes.texts().isEmpty(), asked);
    if (asked) {
      QCOMPARE(boxes.titles()[0], QStringLiteral("Not Saved"));
      QCOMPARE(boxes.texts()[0], QStringLiteral("You have unsaved work.\n\nDo you still want to close the app?"));
    }
    QCOMPARE(win->isVisible(), !closes);
    // The tab stays in the list whether or not the window closed.
    QCOMPARE(win->tab_registry->tab_list.size(), 1);
    // The preference outlives the window and init() does not reset it, so it is set back to true
    // for the tests that follow.
    app_prefs_glbl().set_confirmation_settings__warn_for_unsaved_while_closing(true);
  }

  // A failing step must not skip the later ones: the running job is still stopped.
  void shutdown_runs_every_step() {
    win->start_up_tasks();
    auto* job = new WaitingJob(win.get());
    // The job may be deleted once it has ended, so it is watched through a QPointer.
    QPointer<TVXThread> watched(job);
    win->thread_manager->start_thread(job, {});
    // The stop means something only if the job is really running by then.
    QVERIFY(tavrix_test::wait_until([&] { return watched && watched->isRunning(); }));
    bool paused = false;
    win->_shutdown_pause = [&] {
      paused = true;
      // A real exception from a step in the middle of the shut-down.
      throw std::runtime_error("pause failed");
    };
    win->run_shutdown_cleanup_tasks();
    QVERIFY(paused);
    // Either the job is already deleted or it has finished; both mean that it was stopped.
    QVERIFY(!watched || watched->isFinished());
  }

  // A job that does not heed the stop (blocked on a busy network thread, a long engine call) does not hold
  // quitting for more than a few seconds; it is left to end on its own.
  void quitting_does_not_wait_for_a_stuck_job() {
    std::atomic<bool> release{false};
    QThread* stuck = QThread::create([&] {
      // The job ends by itself after 20 seconds, so it cannot run on for ever if it is never
      // released.
      QElapsedTimer spin;
      spin.start();
      while (!release && spin.elapsed() < 20000) QThread::msleep(5);
    });
    // As a child of the window the thread would be deleted with it, and Qt aborts the program when
    // a running QThread is destroyed.
    stuck->setParent(win.get());
    stuck->start();
    QElapsedTimer t;
    t.start();
    win.reset();
    // The job would run for 20 seconds, so returning within 5 shows that the window gave up
    // waiting for it.
    QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
    QVERIFY(stuck->isRunning());
    // The window must have let go of the thread before its children were deleted.
    QVERIFY(stuck->parent() == nullptr);
    release = true;
    QVERIFY(stuck->wait(5000));
    // The thread has no parent any more, so the test has to delete it, and only after wait() has
    // confirmed its end.
    delete stuck;
  }

  // Quitting with a ready worker whose worksheets hold worker processes ends those processes.
  void shutdown_ends_the_worker_processes() {
    tavrix_test::fast_simulation();
    tavrixcore::core_conf_glbl().cloud__local_container_enabled.set(true);
    const auto node = ws_fixture::launch_worker();
    QVERIFY(node);
    // Marked ready by hand, since the shut-down of workers on a ready node is what is being
    // tested.
    node->set_ready(true);
    QList<qint64> pids;
    for (int i = 0; i < 2; ++i) {
      auto [client, id, r] = tavrixcore::api_manager_glbl().create_worker(node);
      QVERIFY2(r.success, qPrintable(r.msg));
      // The node is refreshed before its worker statistics are read, because the process id is
      // taken from them.
      QVERIFY(tavrixcore::api_manager_glbl().refresh_node(node).success);
      const auto [pid, mem] = node->get_worker_stat(id);
      QVERIFY(pid);
      pids << *pid;
    }
    win->start_up_tasks();
    win->run_shutdown_cleanup_tasks();
    // A process may end a little after the clean-up returns, so each id gets up to five seconds.
    for (qint64 pid : pids) QVERIFY(QTest::qWaitFor([&] { return ws_fixture::gone(pid); }, 5000));
    QVERIFY(ws_fixture::stop_all_workers());
    // init() does not reset this setting, so it is switched off here for the tests that follow.
    tavrixcore::core_conf_glbl().cloud__local_container_enabled.set(false);
  }

  void theme_follows_the_system_data() {
    QTest::addColumn<QByteArray>("theme");
    QTest::addColumn<bool>("dark");
    QTest::newRow("turns dark") << QByteArray("'Adwaita-dark'") << true;
    QTest::newRow("stays light") << QByteArray("'Adwaita'") << false;
  }
  void theme_follows_the_system() {
    QFETCH(QByteArray, theme);
    QFETCH(bool, dark);
    const auto saved_runner = AppStarter::command_runner;
    AppStarter::command_runner = [theme](const QString&, const QStringList&) {
      return AppStarter::CommandOutput{.started = true, .exit_code = 0, .std_out = theme};
    };
    qputenv("XDG_CURRENT_DESKTOP", "GNOME");
    // Set by hand so that the Linux probe, which the fake runner answers, is used on whatever
    // system runs the test.
    starter->is_linux = true;
    // Gives set_light_theme() at the end the present palette to go back to.
    starter->light_palette = QApplication::palette();
    QEvent change(QEvent::PaletteChange);
    // sendEvent() delivers at once, so the window has reacted by the next line.
    QApplication::sendEvent(win.get(), &change);
    // The runner is static; it is restored before the checks, since a failing check leaves the
    // function.
    AppStarter::command_runner = saved_runner;
    qunsetenv("XDG_CURRENT_DESKTOP");
    QCOMPARE(win->is_dark_mode, dark);
    // The mode is kept by the window, the session state and the icon manager, and the three must
    // agree.
    QCOMPARE(session_state_glbl().is_dark_mode, dark);
    QCOMPARE(icons_glbl().is_dark_mode, dark);
    // The dark palette is built only when the theme really turns dark.
    QCOMPARE(starter->dark_palette.has_value(), dark);
    if (dark) QCOMPARE(QApplication::palette().color(QPalette::Active, QPalette::Link), QColor(53, 134, 255));
    // The palette belongs to the application, so the dark case must not be left to later tests.
    starter->set_light_theme();
  }

  // Both variants are built side by side without a window, so that each dark rule can be compared
  // with its light counterpart.
  void dark_welcome_page_restyles() {
    auto dark = std::make_unique<WelcomeHolderWidget>(nullptr, true);
    auto light = std::make_unique<WelcomeHolderWidget>(nullptr, false);
    QVERIFY(dark->ui->welcome_layout_widget->styleSheet().contains(QStringLiteral("bgDark.png")));
    QVERIFY(!light->ui->welcome_layout_widget->styleSheet().contains(QStringLiteral("bgDark.png")));
    QVERIFY(dark->ui->start_exploring_button->styleSheet().contains(QStringLiteral("#3b8af1")));
    QCOMPARE(dark->ui->explore_label_2->font().weight(), QFont::Weight(200));
    QCOMPARE(light->ui->explore_label_2->font().weight(), QFont::Weight(300));
    // The button starts hidden; it appears only when start-up has finished.
    QVERIFY(dark->ui->start_exploring_button->isHidden());
  }

  void log_view_text_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("header");
    QTest::newRow("empty") << 0 << QString();
    // 25600 is 25 * 1024, and a log of just that length is still shown whole.
    QTest::newRow("exactly the limit") << 25600 << QString();
    // One character more brings the header. The full size is given in whole KBytes: 25601 / 1024
    // gives 25.
    QTest::newRow("one over") << 25601 << QStringLiteral("bottom 25 KBytes only.\nYou can view entire log file (25 ");
    // 30000 / 1024 is 29.3, shown as 29.
    QTest::newRow("30000") << 30000 << QStringLiteral("(29 KBytes) located in /logs/x.log\n\n... ");
  }
  void log_view_text() {
    QFETCH(int, length);
    QFETCH(QString, header);
    QString log;
    // Cycling through the alphabet makes neighbouring characters differ, so a tail cut one place
    // off would not match.
    for (int i = 0; i < length; ++i) log += QChar(QLatin1Char('a' + i % 26));
    const QString shown = MainWin::_log_text_to_view(log, QStringLiteral("/logs/x.log"));
    if (header.isEmpty()) {
      QCOMPARE(shown, log);
    } else {
      QVERIFY(shown.startsWith(QStringLiteral("Truncated top of log, displaying bottom 25")));
      QVERIFY2(shown.contains(header), qPrintable(shown.left(200)));
      // Whatever the header says, the last 25600 characters must follow unchanged.
      QVERIFY(shown.endsWith(log.right(25600)));
    }
  }

  void modifier_keys() {
    QTest::keyPress(win.get(), Qt::Key_Shift);
    QVERIFY(session_state_glbl().shift_pressed);
    // Another key pressed with Shift clears the Shift flag at once, whereas the Ctrl flag below
    // stays set through B until Ctrl itself is released.
    QTest::keyPress(win.get(), Qt::Key_A, Qt::ShiftModifier);
    QVERIFY(!session_state_glbl().shift_pressed);
    QTest::keyPress(win.get(), Qt::Key_Control);
    QTest::keyPress(win.get(), Qt::Key_B, Qt::ControlModifier);
    QVERIFY(session_state_glbl().ctl_pressed);
    QTest::keyRelease(win.get(), Qt::Key_Control);
    QVERIFY(!session_state_glbl().ctl_pressed);
  }

  // Runs the version check with a job of the given outcome; returns how many jobs were started.
  int run_version_check(bool ok, const std::optional<QString>& possible, QStringList* opened = nullptr,
                        const QStringList& installed = {QStringLiteral("24.1.0")}) {
    int started = 0;
    QPointer<GetAvailableContainerImageVersionsThread> job;
    // This hook refers to locals of the helper and stays on the window afterwards, so a further
    // check has to be started through the helper again.
    win->_make_version_check_job = [&](QObject* parent) {
      ++started;
      job = new PresetVersionJob(parent, ok, possible, installed);
      return job.data();
    };
    win->_open_in_browser = [opened](const QUrl& url) {
      if (opened) *opened << url.toString();
    };
    win->_check_for_newer_node_versions_async();
    // QVERIFY contains a plain return, which does not compile in a function that returns int; the
    // void lambda gives it a place. The job's deletion marks the end of the check. When no job was
    // started there is nothing to wait for.
    if (started) [&] { QVERIFY(tavrix_test::wait_until([&] { return job.isNull(); }, 20000)); }();
    return started;
  }

  // Each run has nothing stored before it: a first run.
  void version_check_result_data() {
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("possible");
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("prompt");
    QTest::addColumn<bool>("browser");
    QTest::addColumn<int>("error_lines");
    const QStringList worker = {QStringLiteral("24.1.0")};
    QTest::newRow("newer version, yes") << true << "25.0.0" << worker << QMessageBox::Yes << true << true << 0;
    QTest::newRow("newer version, no") << true << "25.0.0" << worker << QMessageBox::No << true << false << 0;
    // Yes is queued although no question is expected, so a wrong prompt would also open the
    // browser.
    QTest::newRow("nothing newer") << true << "" << worker << QMessageBox::Yes << false << false << 0;
    // The failure shows only as one line in the log; the user gets no box.
    QTest::newRow("no container engine") << false << "" << worker << QMessageBox::Yes << false << false << 1;
    // A newer version exists, but with no worker image installed there is nothing to update, so
    // nobody is asked.
    QTest::newRow("first run, nothing to update")
        << true << "25.0.0" << QStringList() << QMessageBox::Yes << false << false << 0;
    QTest::newRow("default catalogue, nothing installed")
        << true << "" << QStringList() << QMessageBox::Yes << false << false << 0;
  }
  void version_check_result() {
    QFETCH(bool, ok);
    QFETCH(QString, possible);
    QFETCH(QStringList, installed);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, prompt);
    QFETCH(bool, browser);
    QFETCH(int, error_lines);
    const QString failed = QStringLiteral("GetAvailableContainerImageVersionsThread failed. ");
    const int errors_before = log_count(failed);
    // Removes the date of the last check, since a recent one would keep the job from starting.
    app_prefs_glbl()._remove_value(QStringLiteral("last_check_dates"), QStringLiteral("node_version"));
    // One second earlier, which leaves room for a stored time that has lost its fraction of a
    // second.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    boxes.answers = {answer};
    QStringList opened;
    QCOMPARE(
        run_version_check(ok, possible.isEmpty() ? std::nullopt : std::optional<QString>(possible), &opened, installed),
        1);

    QCOMPARE(boxes.texts().size(), prompt ? 1 : 0);
    if (prompt) {
      QCOMPARE(boxes.titles().value(0), QStringLiteral("New version available"));
      // The application's version is written out in this text, so the text has to change together
      // with it.
      QCOMPARE(boxes.texts().value(0),
               QStringLiteral("A newer Tavrix AI Cloud Worker version 25.0.0 is available and it "
                              "is not compatible with your app version 24.1.0\n\nWould you "
                              "like to open the download page to update your app?"));
      QCOMPARE(boxes.default_buttons().value(0), QMessageBox::Yes);
    }
    QCOMPARE(opened, browser ? QStringList{MainWin::DOWNLOAD_PAGE_URL.toString()} : QStringList{});
    // Only lines added by this run count, because the log file can hold older failures.
    QCOMPARE(log_count(failed) - errors_before, error_lines);
    // Stored when the check started, whatever the outcome.
    const auto stored = app_prefs_glbl().last_check_dates__node_version();
    // The date is stored after failures too, so a check that fails is not repeated at the next
    // start on the same day.
    QVERIFY(stored && *stored >= before);
  }

  // An offer needs a version that can be read, that is higher than the application's own, and
  // something to update: an installed image or a known worker.
  void version_prompt_decision_data() {
    QTest::addColumn<QString>("newer");  // "" for none
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<int>("known_workers");
    QTest::addColumn<bool>("offered");
    const QStringList worker = {QStringLiteral("24.1.0")};
    QTest::newRow("newer, worker image installed") << "25.0.0" << worker << 0 << true;
    // No image is installed, but one known worker is reason enough.
    QTest::newRow("newer, a known worker") << "24.2.0" << QStringList() << 1 << true;
    QTest::newRow("newer, nothing to update") << "25.0.0" << QStringList() << 0 << false;
    QTest::newRow("none found") << "" << worker << 2 << false;
    QTest::newRow("the application's own version") << "24.1.0" << worker << 1 << false;
    QTest::newRow("older than the application") << "24.0.9" << worker << 1 << false;
    // Text that is not a version gives no offer and no error.
    QTest::newRow("not a version") << "latest" << worker << 1 << false;
    QTest::newRow("the application's version with trailing zeros") << "24.1.0.0" << worker << 1 << false;
  }
  void version_prompt_decision() {
    QFETCH(QString, newer);
    QFETCH(QStringList, installed);
    QFETCH(int, known_workers);
    QFETCH(bool, offered);
    QCOMPARE(MainWin::_offer_newer_node_version(newer.isEmpty() ? std::nullopt : std::optional<QString>(newer),
                                                installed, known_workers),
             offered);
  }

  void version_check_runs_at_most_once_a_day_data() {
    QTest::addColumn<qint64>("stored_secs_ago");  // -1: nothing stored
    QTest::addColumn<bool>("due");
    QTest::newRow("never checked") << qint64(-1) << true;
    QTest::newRow("two days ago") << qint64(2 * 86400) << true;
    // Five seconds past the 86400 of a full day, to sit just beyond the limit.
    QTest::newRow("just over a day ago") << qint64(86400 + 5) << true;
    QTest::newRow("23 hours ago") << qint64(23 * 3600) << false;
    QTest::newRow("a minute ago") << qint64(60) << false;
    // Minus three days puts the stored time ahead of now. That is not due, so a clock that was set
    // back does not start a check.
    QTest::newRow("in the future") << qint64(-3 * 86400) << false;
  }
  void version_check_runs_at_most_once_a_day() {
    QFETCH(qint64, stored_secs_ago);
    QFETCH(bool, due);
    const QDateTime now = QDateTime::currentDateTime();
    if (stored_secs_ago == -1)
      app_prefs_glbl()._remove_value(QStringLiteral("last_check_dates"), QStringLiteral("node_version"));
    else
      app_prefs_glbl().set_last_check_dates__node_version(now.addSecs(-stored_secs_ago));
    // Read back instead of reusing the computed time, so that precision lost in storing does not
    // affect the comparison below. It is empty for the first row, which is due and therefore never
    // reads it.
    const auto stored_before = app_prefs_glbl().last_check_dates__node_version();
    // No version is offered, so these rows test only whether a job starts.
    QCOMPARE(run_version_check(true, std::nullopt), due ? 1 : 0);
    const auto stored_after = app_prefs_glbl().last_check_dates__node_version();
    QVERIFY(stored_after);
    if (due)
      QVERIFY(*stored_after >= now.addSecs(-1));
    else
      QCOMPARE(*stored_after, *stored_before);
    QVERIFY(boxes.texts().isEmpty());
  }

  void middle_click_on_same_tab_closes_it() {
    add_plain_tab(*win->tab_registry, QStringLiteral("A"));
    add_plain_tab(*win->tab_registry, QStringLiteral("B"));
    // The tabs were added behind the start page, and the tab bar has to be on screen to be
    // clicked.
    win->turn_welcome_screen_off();
    win->show();
    QTabBar* bar = win->tab_holder->tabBar();
    QVERIFY(QTest::qWaitForWindowExposed(win.get()));
    const QPoint pa = bar->tabRect(0).center();
    const QPoint pb = bar->tabRect(1).center();
    QTest::mousePress(bar, Qt::MiddleButton, {}, pa);
    // Pressed on A and released on B: nothing closes, and the remembered index goes back to -1 so
    // that it cannot pair with a later release.
    QTest::mouseRelease(bar, Qt::MiddleButton, {}, pb);
    QCOMPARE(win->tab_holder->count(), 2);
    QCOMPARE(bar->property("previous_index").toInt(), -1);
    QTest::mousePress(bar, Qt::MiddleButton, {}, pb);
    // Press and release on the same tab close that one only; A is still there.
    QTest::mouseRelease(bar, Qt::MiddleButton, {}, pb);
    QCOMPARE(win->tab_holder->count(), 1);
    QCOMPARE(win->tab_registry->get_current_tab()->tab_name(), QStringLiteral("A"));
  }
};

// The .moc include that follows is needed because the Q_OBJECT class is declared in this source
// file and not in a header.
QTEST_MAIN(TestMainWin)
#include "tst_main_win.moc"
