#include "shell/main_win.h"
#include "shell/tab_payloads.h"

#include <QCloseEvent>
#include <QCursor>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QStringDecoder>
#include <QTabBar>
#include <QThread>
#include <QTimer>
#include <QVersionNumber>
#include <cstdio>

#include "foundation/app_conf.h"
#include "foundation/app_def.h"
#include "foundation/app_state.h"
#include "foundation/icon_manager.h"
#include "foundation/msg_box.h"
#include "foundation/notifier.h"
#include "foundation/thread_coordinator.h"
#include "foundation/thread_manager.h"
#include "shell/app_starter.h"
#include "shell/shell_services.h"
#include "shell/tab.h"
#include "shell/uncaught_exc_hook.h"
#include "shell/web_page_tab_request.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_conf/secret_store.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/tcp_tunnel/tcp_tunnel_manager.h"
#include "tavrixcore/util/local_file.h"
#include "tavrixcore/util/os_helper.h"
#include "tavrixcore/util/safe_write.h"
#include "widgets/get_available_container_image_versions_thread.h"
#include "widgets/tvx_status_bar.h"

using tavrixcore::CoreDef;
using tavrixcore::Error;

namespace {

tavrixcore::Logger& logger() { return tavrixcore::log_manager_glbl().get_logger(); }

SignalRegistry& hub() { return *session_state_glbl().signal_hub; }

}  // namespace

MainWin::MainWin(AppStarter* app_launcher, bool is_dark_mode, std::shared_ptr<QStringList> qt_open_file_requests)
    : QMainWindow(nullptr),
      app_launcher(app_launcher),
      qt_open_file_requests(qt_open_file_requests ? std::move(qt_open_file_requests) : std::make_shared<QStringList>()),
      is_dark_mode(is_dark_mode) {
  icons_glbl().is_dark_mode = is_dark_mode;
  icons_glbl().reset_icons();
  thread_manager = std::make_unique<ThreadManager>();
  _create_widgets();
  session_state_glbl().set_main_win(this);
  notifier_glbl().set_main_win(this);
  _toolbar_action_list.clear();
  _create_actions_menus();
  _register_signals_shortcuts();
  cloud_node_mgr = nullptr;
  tab_registry = std::make_unique<TabManager>(tab_kinds_glbl());
  _connect_events();
  _cosmetics();
  _enable_entry_count = 0;
  _shutdown_pause = [] { QThread::sleep(1); };
  _make_version_check_job = [](QObject* parent) { return new GetAvailableContainerImageVersionsThread(parent); };
  _open_in_browser = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  // Before the core stops the Cloud Workers it started at quitting, so that their processes can still be ended.
  if (QCoreApplication::instance())
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
            [this] { run_shutdown_cleanup_tasks(); });
}

MainWin::~MainWin() {
  for (const auto& c : std::as_const(_hub_connections)) QObject::disconnect(c);
  if (tab_holder) tab_holder->tabBar()->removeEventFilter(this);
  // Jobs are children of the window: never let Qt delete a thread that still runs. A job that does not end
  // within the bound is let go (taken from the window) so that quitting never hangs on it.
  const QList<QThread*> jobs = findChildren<QThread*>();
  for (QThread* job : jobs) {
    if (!job->isRunning()) continue;
    job->requestInterruption();
    job->quit();
  }
  QDeadlineTimer deadline(QUIT_WAIT_MS);
  for (QThread* job : jobs) {
    if (job->wait(deadline)) continue;
    job->setParent(nullptr);
    try {
      logger().warning(QStringLiteral("Quitting without waiting for job %1").arg(job->objectName()));
    } catch (...) {
    }
  }
  tab_registry.reset();
}

// ---- Construction and layout ----

void MainWin::_create_widgets() {
  if (objectName().isEmpty()) setObjectName(QStringLiteral("MainWindow"));
  main_size_policy = QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  main_size_policy.setHorizontalStretch(0);
  main_size_policy.setVerticalStretch(0);
  main_size_policy.setHeightForWidth(sizePolicy().hasHeightForWidth());
  setSizePolicy(main_size_policy);
  setWindowTitle(QStringLiteral("Tavrix AI"));
  setToolButtonStyle(Qt::ToolButtonTextUnderIcon);

  statusbar = new TVXStatusBar(this);
  statusbar->setObjectName(QStringLiteral("statusbar"));
  statusbar_font = QFont();
  statusbar_font.setBold(true);
  statusbar_font.setWeight(QFont::Bold);
  statusbar->setFont(statusbar_font);
  statusbar->setAutoFillBackground(false);
  statusbar->hide();
  setStatusBar(statusbar);

  toolbar = new QToolBar(this);
  toolbar->setObjectName(QStringLiteral("main_toolbar"));
  toolbar->setMouseTracking(false);
  toolbar->setAutoFillBackground(false);
  toolbar->setMovable(false);
  toolbar->setIconSize(QSize(32, 32));
  toolbar->hide();
  addToolBar(Qt::TopToolBarArea, toolbar);

  menubar = new QMenuBar(this);
  menubar->setObjectName(QStringLiteral("menubar"));
  menubar->setGeometry(QRect(0, 0, 720, 22));
  menubar->hide();
  setMenuBar(menubar);

  central_stacked_widget = new QStackedWidget();
  central_widget = new QWidget(this);
  central_widget->setObjectName(QStringLiteral("central_widget"));
  central_widget_h_layout = new QHBoxLayout(central_widget);
  central_widget_h_layout->setSpacing(0);
  central_widget_h_layout->setObjectName(QStringLiteral("central_widget_h_layout"));
  central_widget_h_layout->setContentsMargins(0, 0, 0, 0);

  tab_holder = new QTabWidget(central_widget);
  tab_holder->setObjectName(QStringLiteral("tab_holder"));
  tab_holder->setTabPosition(QTabWidget::South);
  tab_holder->setDocumentMode(true);
  tab_holder->tabBar()->installEventFilter(this);
  tab_holder->tabBar()->setProperty("previous_index", -1);
  tab_holder->hide();
  central_widget_h_layout->addWidget(tab_holder);
  central_widget->hide();

  welcome_holder_widget = new WelcomeHolderWidget(this, is_dark_mode);
  welcome_holder_widget->setObjectName(QStringLiteral("welcome_holder_widget"));
  central_stacked_widget->addWidget(welcome_holder_widget);
  central_stacked_widget->setCurrentWidget(welcome_holder_widget);
  setCentralWidget(central_stacked_widget);
}

void MainWin::_register_signals_shortcuts() {
  _hub_connections << hub().connect_to_on_mainwnd_toggle_toolbar_action_visibility(
      [this](bool is_visible) { _on_mainwnd_toggle_toolbar_action_visibility(is_visible); });
  _hub_connections << hub().connect_to_on_mainwnd_toggle_actions(
      [this](const QStringList& actions_to_hide) { _on_mainwnd_toggle_actions(actions_to_hide); });
}

void MainWin::_connect_events() {
  connect(welcome_holder_widget->ui->start_exploring_button, &QPushButton::clicked, this,
          [this] { _on_welcome_explore(); });
}

void MainWin::_cosmetics() {
  _main_win_default_size();
  central_widget->setContentsMargins(0, 0, 0, 0);
  tab_holder->setContentsMargins(0, 0, 0, 0);
  statusbar->setStyleSheet(QStringLiteral("padding: 2px;"));
  toolbar->toggleViewAction()->setVisible(false);
}

QRect MainWin::_default_geometry(int screen_width, int screen_height) {
  int w = AppDef::MAIN_WIN_DEF_WIDTH;
  int h = AppDef::MAIN_WIN_DEF_HEIGHT;
  if (screen_width * 0.9 < w) w = static_cast<int>(screen_width * 0.9);
  if (screen_height * 0.8 < h) h = static_cast<int>(screen_height * 0.8);
  const int x = static_cast<int>((screen_width - w) / 2.0);
  const int y = static_cast<int>((screen_height - h) / 3.0);
  return {x, y, w, h};
}

void MainWin::_main_win_default_size() {
  try {
    QScreen* s = screen();
    if (!s) throw Error(QStringLiteral("no screen"));
    const QRect full = s->geometry();
    const QRect g = _default_geometry(full.width(), full.height());
    resize(g.width(), g.height());
    move(g.x(), g.y());
  } catch (...) {
    logger().error(QStringLiteral("Can't resize main window"), true);
  }
}

void MainWin::resizeEvent(QResizeEvent* event) {
  if (statusbar) statusbar->clear_messages_and_hide();
  QMainWindow::resizeEvent(event);
}

// ---- Commands ----

void MainWin::_on_copy() { tab_registry->on_copy(); }
void MainWin::_on_paste() { tab_registry->on_paste(); }
void MainWin::_on_save() { tab_registry->on_save(SaveMode::SAVE); }
void MainWin::_on_save_as() { tab_registry->on_save(SaveMode::SAVE_AS); }
void MainWin::_on_export_data() { tab_registry->on_save(SaveMode::EXPORT_DATA); }
void MainWin::_on_apply_steps() { tab_registry->on_save(SaveMode::APPLY_STEPS); }

void MainWin::_on_rename() {
  const Tab* tab = tab_registry->get_current_tab();
  if (!tab) return;
  const int tab_id = tab->tab_id;
  bool ok = false;
  const QString text =
      QInputDialog::getText(this, QStringLiteral("Rename Tab"), QString(), QLineEdit::Normal, tab->tab_name(), &ok);
  if (!ok) return;
  hub().on_rename_tab(tab_id, text);
}

void MainWin::_on_close() { tab_registry->close_current_tab(); }
void MainWin::_on_explore2() { tab_registry->on_explore2(); }
void MainWin::_on_cloud() { tab_registry->on_cloud(); }
void MainWin::_on_settings() { hub().on_settings(); }
void MainWin::_on_help() { on_open_help(hub(), app_prefs_glbl().help__development_mode()); }
void MainWin::_on_tutorial() { on_open_tutorial(hub(), app_prefs_glbl().help__development_mode()); }

void MainWin::_on_about() { ShellDialogs::get().show_about(this); }

// ---- Opening files ----

void MainWin::_on_open() {
  try {
    const QStringList paths =
        QFileDialog::getOpenFileNames(this, QStringLiteral("Open File"), session_state_glbl().last_used_folder,
                                      QStringLiteral("Data and Tavrix AI files (*.csv *") + CoreDef::APP_FILE_TYPE +
                                          QStringLiteral(" *.xlsx *.json)"));
    if (paths.isEmpty()) return;
    for (const QString& path : paths) {
      if (_handle_auto_config(path)) continue;
      hub().on_open_tab(local_file_tab_opening(path));
    }
  } catch (...) {
    const QString cause = tavrixcore::Err::get_err_traceback();
    const QString reason = tavrixcore::Err::current_exception_user_text();
    try {
      throw Error(QStringLiteral("Couldn't open file") + QStringLiteral("\n\n") + reason, cause);
    } catch (...) {
      qt_exception_hook().report_current_exception();
    }
  }
}

bool MainWin::_is_configuration_text(const QByteArray& bytes) {
  if (bytes.isEmpty() || bytes.size() > MAX_CONFIGURATION_BYTES || bytes.contains('\0')) return false;
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString text = utf8.decode(bytes);
  if (utf8.hasError()) return false;
  // INI text: comments, section headers and "key = value" (or "key: value") entries, none before the first header.
  static const QRegularExpression header(QStringLiteral(R"(^\[[^\[\]]+\]$)"));
  static const QRegularExpression entry(QStringLiteral(R"(^[^=:\[\]\s][^=:]*[=:].*$)"));
  bool in_section = false;
  for (const QString& raw : text.split(QLatin1Char('\n'))) {
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';'))) continue;
    if (header.match(line).hasMatch()) {
      in_section = true;
    } else if (!in_section || !entry.match(line).hasMatch()) {
      return false;
    }
  }
  return in_section;
}

void MainWin::_dev_open() {
  const QString path = QDir(QDir::homePath()).filePath(QStringLiteral("tavrix/samples/boston.csv"));
  if (!QFileInfo::exists(path)) return;
  std::unique_ptr<Tab> tab = tab_registry->create_tab(local_file_tab_opening(path, QStringLiteral("boston")));
  if (!tab) return;
  tab->open();
  tab_registry->add_tab(std::move(tab));
}

bool MainWin::_handle_auto_config(const QString& file_path) {
  if (!file_path.endsWith(CoreDef::APP_FILE_TYPE)) return false;
  if (tavrixcore::LocalFile::is_zip_file(file_path)) return false;
  QFile file(file_path);
  if (!file.open(QIODevice::ReadOnly))
    throw Error(QStringLiteral("Cannot read %1: %2").arg(file_path, file.errorString()));
  const QByteArray bytes = file.read(MAX_CONFIGURATION_BYTES + 1);
  file.close();
  if (!_is_configuration_text(bytes)) {
    // Neither a worksheet archive nor configuration: never offered to the settings, never opened.
    MsgBox(this).error(QStringLiteral("\"%1\" is not a Tavrix worksheet file. It may be damaged or of another kind, "
                                      "so it was not opened.")
                           .arg(file_path),
                       {}, QStringLiteral("Cannot open file"), std::nullopt, false, true);
    return true;
  }
  MsgBox box(this);
  const auto answer = box.question(
      QStringLiteral("The file you are about to open contains some configuration, which can help you set up "
                     "quicker.\n\nWould you like to open app settings to view this configuration?"),
      {}, QStringLiteral("Add configuration?"), std::nullopt, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
  if (answer == box.Yes) hub().on_settings(QString::fromUtf8(bytes));
  return true;
}

// ---- Application log ----

QString MainWin::_log_text_to_view(const QString& log, const QString& log_path) {
  const qint64 max = AppDef::APP_LOG_TO_VIEW_MAX_BYTES;
  if (log.size() <= max) return log;
  return QStringLiteral("Truncated top of log, displaying bottom ") + QString::number(max / 1024) +
         QStringLiteral(" KBytes only.\nYou can view entire log file (") + QString::number(log.size() / 1024) +
         QStringLiteral(" KBytes) located in ") + log_path + QStringLiteral("\n\n... ") + log.right(max);
}

void MainWin::_on_app_log() {
  try {
    const QString log_path = tavrixcore::core_conf_glbl().log_path;
    QFile file(log_path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
      throw Error(QStringLiteral("Cannot read %1: %2").arg(log_path, file.errorString()));
    const QString text = _log_text_to_view(QString::fromLocal8Bit(file.readAll()), log_path);
    file.close();
    if (!ShellDialogs::get().show_log(this, text, QStringLiteral("Tavrix AI Application Log"))) return;
    logger().debug(QStringLiteral("Save Clicked"));
    QFileDialog file_dialog;
    file_dialog.setAcceptMode(QFileDialog::AcceptSave);
    file_dialog.setNameFilter(QStringLiteral("Log File (*.log)"));
    file_dialog.selectNameFilter(QStringLiteral("Log File (*.log)"));
    if (!file_dialog.exec()) return;
    for (const QString& path : file_dialog.selectedFiles()) {
      tavrixcore::SafeWrite::write_file(path, text.toUtf8());
      try {
        tavrixcore::OSHelper::open_file(path);
        MsgBox(this).information(QStringLiteral("App logs saved to : ") + path + QStringLiteral("\n\nOpening file."));
      } catch (...) {
      }
    }
  } catch (...) {
    qt_exception_hook().report_current_exception();
  }
}

// ---- Welcome screen ----

void MainWin::show() {
  QMainWindow::show();
  _start_ready_checker();
}

void MainWin::_start_ready_checker() {
  const bool ready = !QCoreApplication::startingUp() && isVisible();
  if (_enable_entry_count > 30 || ready) {
    if (tavrixcore::OSHelper::is_mac() && AppStarter::is_frozen()) {
      QTimer::singleShot(2000, this, [this] { _enable_entry(); });
    } else {
      _enable_entry();
    }
    return;
  }
  logger().debug(QStringLiteral("Main window still loading.."));
  ++_enable_entry_count;
  QTimer::singleShot(1000, this, [this] { _start_ready_checker(); });
}

void MainWin::_enable_entry() {
  welcome_holder_widget->ui->starting_up_label->hide();
  welcome_holder_widget->ui->start_exploring_button->show();
  _report_unreadable_secrets();
}

void MainWin::_report_unreadable_secrets() {
  static bool reported = false;
  if (reported) return;
  reported = true;
  try {
    const QString msg = tavrixcore::secret_store_glbl().check_stored_secrets();
    if (msg.isEmpty()) return;
    MsgBox box(this);
    box.warning(msg, {}, QStringLiteral("Stored secrets must be entered again"));
  } catch (...) {
    logger().error(QStringLiteral("Could not check the stored secrets"), true);
  }
}

void MainWin::_on_welcome_explore() {
  try {
    start_up_tasks();
    turn_welcome_screen_off();
  } catch (...) {
    qt_exception_hook().report_current_exception();
  }
}

void MainWin::turn_welcome_screen_off() {
  tab_holder->show();
  toolbar->show();
  menubar->show();
  if (central_stacked_widget->indexOf(central_widget) < 0) central_stacked_widget->addWidget(central_widget);
  central_stacked_widget->setCurrentWidget(central_widget);
  central_stacked_widget->removeWidget(welcome_holder_widget);
  welcome_holder_widget->hide();
}

// ---- Closing and shut-down ----

void MainWin::closeEvent(QCloseEvent* event) {
  if (tab_registry->can_safely_close_tabs()) {
    event->accept();
  } else {
    event->ignore();
  }
}

void MainWin::run_shutdown_cleanup_tasks() {
  if (_shutdown_done) return;
  _shutdown_done = true;
  const auto guarded = [](const char* step, const std::function<void()>& work) {
    try {
      work();
    } catch (...) {
      try {
        logger().error(QStringLiteral("Shut-down step failed: ") + QLatin1String(step), true);
      } catch (...) {
        std::fprintf(stderr, "Shut-down step failed: %s\n", step);
      }
    }
  };
  if (cloud_node_mgr)
    guarded("clean up Cloud Workers", [] { CloudWorkerManagerAccess::get().clean_up_workers_for_all_regions(); });
  guarded("disconnect TCP tunnels", [] {
    if (auto mgr = session_state_glbl().tcp_tunnel_manager) mgr->disconnect_all_tcp_tunnels();
  });
  guarded("pause", [this] {
    if (_shutdown_pause) _shutdown_pause();
  });
  guarded("stop background jobs", [] { thread_coordinator_glbl().kill_running_threads(); });
}

void MainWin::print_top_memory_trace() {
  if (!AppDef::TRACE_MEMORY) throw Error(QStringLiteral("Memory trace not enabled"));
  std::puts("[ Top 10 memory consumers ]");
  std::puts("[ Top Traceback ]");
}

// ---- Window events ----

void MainWin::changeEvent(QEvent* e) {
  try {
    if (e->type() == QEvent::PaletteChange) {
      if (CoreDef::DEBUG) logger().debug(QStringLiteral("Palette change (dark/light mode?) detected"));
      _dark_light_theme_changed();
    }
  } catch (...) {
    if (CoreDef::DEBUG) logger().error(QStringLiteral("Could not process main window change event"), true);
  }
}

void MainWin::_dark_light_theme_changed() {
  try {
    const bool previous = is_dark_mode;
    is_dark_mode = app_launcher->detect_dark_mode();
    if (is_dark_mode == previous) return;
    if (CoreDef::DEBUG)
      AppStarter::print_line(QStringLiteral("Dark mode change detected. prev is dark: ") +
                             (previous ? QStringLiteral("True") : QStringLiteral("False")) +
                             QStringLiteral(" current is dark: ") +
                             (is_dark_mode ? QStringLiteral("True") : QStringLiteral("False")));
    session_state_glbl().is_dark_mode = is_dark_mode;
    icons_glbl().is_dark_mode = is_dark_mode;
    icons_glbl().reset_icons();
    if (is_dark_mode) {
      app_launcher->set_dark_theme();
    } else {
      app_launcher->set_light_theme();
    }
  } catch (const std::exception& e) {
    if (CoreDef::DEBUG) std::fprintf(stderr, "Could not process dark theme change. %s\n", e.what());
  }
}

void MainWin::keyPressEvent(QKeyEvent* event) {
  session_state_glbl().shift_pressed = event->key() == Qt::Key_Shift;
  if (event->key() == Qt::Key_Control || event->key() == Qt::Key_Meta) session_state_glbl().ctl_pressed = true;
}

void MainWin::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Shift) session_state_glbl().shift_pressed = false;
  if (event->key() == Qt::Key_Control || event->key() == Qt::Key_Meta) session_state_glbl().ctl_pressed = false;
}

bool MainWin::eventFilter(QObject* event_object, QEvent* event) {
  if (!tab_holder || event_object != tab_holder->tabBar()) return false;
  if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease) return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  if (mouse->button() == Qt::LeftButton) return false;
  QTabBar* bar = tab_holder->tabBar();
  const int index = bar->tabAt(mouse->position().toPoint());
  if (event->type() == QEvent::MouseButtonPress) {
    bar->setProperty("previous_index", index);
    return true;
  }
  bool ok = false;
  int previous = bar->property("previous_index").toInt(&ok);
  if (!ok) {
    logger().debug(QStringLiteral("Cannot read previous_index"));
    previous = index;
  }
  if (index != -1 && index == previous) {
    if (mouse->button() == Qt::MiddleButton) {
      _on_tab_middle_click(index);
    } else if (mouse->button() == Qt::RightButton) {
      _on_tab_right_click(index);
    }
  }
  bar->setProperty("previous_index", -1);
  return true;
}

void MainWin::_on_tab_middle_click(int tab_holder_index) { tab_registry->close_tab(nullptr, -1, tab_holder_index); }

void MainWin::_on_tab_right_click(int tab_holder_index) {
  const auto [names, extra_actions] = tab_registry->get_get_tab_name_right_click_actions(tab_holder_index);
  popup_menu_tab_widget->clear();
  if (extra_actions && !extra_actions->isEmpty())
    for (QAction* a : *extra_actions) popup_menu_tab_widget->addAction(a);
  if (names) {
    if (names->contains(QStringLiteral("save"))) popup_menu_tab_widget->addAction(action_save_menu);
    if (names->contains(QStringLiteral("save_as"))) popup_menu_tab_widget->addAction(action_save_as_menu);
    if (names->contains(QStringLiteral("rename"))) popup_menu_tab_widget->addAction(action_rename_menu);
  }
  popup_menu_tab_widget->addAction(action_close);
  tab_holder->setCurrentIndex(tab_holder_index);
  const QPoint pos = QCursor::pos();
  popup_menu_tab_widget->popup(QPoint(pos.x() + 7, pos.y() + 7));
}
