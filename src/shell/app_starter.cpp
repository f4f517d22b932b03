/*
 * Brings the application up: style, operating system, certificates, proxy and theme come first,
 * then the main window, background clean-up and the event loop. Most steps catch their own errors
 * and report them to the log or the console, so a failed step does not keep the window from
 * opening. The operating system flags steer the dark mode probes, which in turn decide the
 * palette. Separately, the supporting files are unpacked from a zip whenever the version noted in
 * a marker file differs from the running one.
 */
#include "shell/app_starter.h"

#include <quazip.h>
#include <quazipfile.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QMetaEnum>
#include <QProcess>
#include <QRegularExpression>
#include <QStyleFactory>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <initializer_list>

#ifdef Q_OS_WIN
#include <windows.h>
#include <QSettings>
#endif

#include "foundation/app_def.h"
#include "foundation/msg_box.h"
#include "shell/main_win.h"
#include "shell/tvx_application.h"
#include "shell/uncaught_exc_hook.h"
#include "tavrixcore/cloud_node/cloud_manager.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/util/safe_write.h"
#include "tavrixcore/util/write_journal.h"
#include "widgets/dialog_title_fitter.h"

using tavrixcore::CoreDef;
using tavrixcore::Error;

namespace {

// Flushed at once, so the text is out even if the process ends right after. It also serves as the
// last resort when logging itself fails.
void err_line(const QString& text) {
  std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stderr);
  std::fflush(stderr);
}

QString what_text(const std::exception& e) { return QString::fromUtf8(e.what()); }

// Runs a program to its end and collects its standard output. There is no time limit, so the
// caller blocks for as long as the program runs. Standard error is kept apart and dropped, so
// warnings cannot mix with output that is parsed later.
AppStarter::CommandOutput run_process(const QString& program, const QStringList& args) {
  QProcess proc;
  proc.setProcessChannelMode(QProcess::SeparateChannels);
  proc.start(program, args);
  AppStarter::CommandOutput out;
  if (!proc.waitForStarted(-1)) return out;
  proc.waitForFinished(-1);
  out.started = true;
  // A crashed program has no meaningful exit code; -1 makes _run_checked() treat it as a failure.
  out.exit_code = proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;
  out.std_out = proc.readAllStandardOutput();
  return out;
}

QString config_dir() { return QDir(tavrixcore::CorePaths::home()).filePath(AppDef::CONFIG_DIR); }

// A folder that already exists counts as success.
void make_path(const QString& path) {
  if (!QDir().mkpath(path)) throw Error(QStringLiteral("Cannot create folder %1").arg(path));
}

// A missing folder is no error, so callers can clear a place without looking first.
void remove_tree(const QString& path) {
  QDir dir(path);
  if (dir.exists() && !dir.removeRecursively()) throw Error(QStringLiteral("Cannot remove folder %1").arg(path));
}

// Copies a tree over another one. Files of the same name are replaced, and files found only in the
// target stay. With "a.sql" and "b.sql" in the target and a new "a.sql" in the source, the target
// ends with the new "a.sql" and its own "b.sql".
void copy_merge(const QString& from, const QString& to) {
  make_path(to);
  QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
  const QDir src(from);
  while (it.hasNext()) {
    const QString path = it.next();
    // The path relative to the source root is what carries the folder structure over.
    const QString target = QDir(to).filePath(src.relativeFilePath(path));
    if (it.fileInfo().isDir()) {
      make_path(target);
      continue;
    }
    // QFile::copy() refuses to overwrite, so an existing target has to go first.
    if (QFileInfo::exists(target) && !QFile::remove(target))
      throw Error(QStringLiteral("Cannot replace %1").arg(target));
    if (!QFile::copy(path, target)) throw Error(QStringLiteral("Cannot copy %1 to %2").arg(path, target));
  }
}

// The place of one archive entry inside base, or an error for a name that is absolute or leads out of base.
QString entry_target(const QString& base, const QString& shortened) {
  // The check on the second character also refuses drive-letter names such as "C:x" on systems
  // where Qt would not count them as absolute.
  if (shortened.startsWith(QLatin1Char('/')) || QDir::isAbsolutePath(shortened) ||
      (shortened.size() > 1 && shortened.at(1) == QLatin1Char(':')))
    throw Error(QStringLiteral("absolute entry path is not allowed"));
  const QString clean_base = QDir::cleanPath(base);
  // Cleaning resolves the ".." parts before the comparison. With base "/c/conf", "samples/a.sql"
  // gives "/c/conf/samples/a.sql" and passes, while "../x" gives "/c/x" and is refused.
  const QString target = QDir::cleanPath(clean_base + QLatin1Char('/') + shortened);
  // The closing slash matters: without it "../conf2/x" would become "/c/conf2/x" and still match
  // the prefix "/c/conf".
  if (!target.startsWith(clean_base + QLatin1Char('/')))
    throw Error(QStringLiteral("entry path leads out of the configuration folder"));
  return target;
}

}  // namespace

// The process runner, the output and the system name are replaceable functions, so the detection
// code below can run against other sources. Whatever is put in command_runner must set `started`
// and `exit_code`, because the callers judge success by them.
std::function<AppStarter::CommandOutput(const QString&, const QStringList&)> AppStarter::command_runner = run_process;
std::function<void(const QString&)> AppStarter::print_line = [](const QString& line) {
  std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
  std::fflush(stdout);
};
std::function<QString()> AppStarter::os_name = [] { return QSysInfo::kernelType(); };
QString AppStarter::library_dir;

AppStarter::AppStarter(QApplication* tavrix_app) : app(tavrix_app) {}

// Defined here, where MainWin is a complete type, as the unique_ptr needs that to destroy the
// window.
AppStarter::~AppStarter() = default;

// The order matters. The style is set before the theme, because a light start records the
// application palette of that moment. The system is detected before the theme, because the probe
// is chosen by it. The window comes after the theme and gets the detected mode. Returns the exit
// code of the event loop.
int AppStarter::start() {
  app->setStyle(QStringLiteral("Fusion"));
  QApplication::setApplicationName(QStringLiteral("Tavrix AI"));
  QApplication::setApplicationDisplayName(QStringLiteral("Tavrix AI"));
  app->installEventFilter(new DialogTitleFitter(app));
  _detect_os();
  _set_cert_location();
  const std::optional<QString> proxy_problem = _setup_proxy();
  const bool is_dark_mode = _set_theme();

  std::shared_ptr<QStringList> open_requests;
  if (auto* tvx_app = qobject_cast<TVXApplication*>(app)) open_requests = tvx_app->open_file_event_list;
  // The window gets a list in any case: an application object of another type, or one without a
  // list, is given a fresh empty one.
  if (!open_requests) open_requests = std::make_shared<QStringList>();

  main_window = std::make_unique<MainWin>(this, is_dark_mode, open_requests);
  _handle_left_running_workers();
  _remove_left_temporaries();
  qt_exception_hook().parent_window = main_window.get();
  QApplication::setWindowIcon(
      QIcon(is_windows ? QStringLiteral(":/rc/img/tavrix_app_win.png") : QStringLiteral(":/rc/img/tavrix_app.png")));
  main_window->show();
  if (proxy_problem) {
    // Said once, over the window, once it is up.
    QTimer::singleShot(0, main_window.get(), [window = main_window.get(), msg = *proxy_problem] {
      MsgBox(window).warning(msg, {}, QStringLiteral("Network proxy"));
    });
  }
  if (AppDef::TRACE_MEMORY) print_line(QStringLiteral("Starting memory trace"));
  return QApplication::exec();
}

void AppStarter::_handle_left_running_workers() {
  // Workers an ended application left running are stopped now, not once the Cloud Workers are first listed; the
  // Cloud Workers tab says what was done. The window waits for the job when it goes.
  QThread* job = QThread::create([] {
    // An exception that left the thread function would end the whole process, so failures are
    // turned into a log warning here.
    try {
      tavrixcore::CloudManager::handle_left_running_workers();
    } catch (const std::exception& e) {
      tavrixcore::log_manager_glbl().get_logger().warning(
          QStringLiteral("Could not check for Cloud Workers left running: ") + what_text(e));
    }
  });
  job->setObjectName(QStringLiteral("LeftRunningWorkers"));
  job->setParent(main_window.get());
  // The thread object deletes itself when done; until then it belongs to the window.
  QObject::connect(job, &QThread::finished, job, &QObject::deleteLater);
  job->start();
}

void AppStarter::_remove_left_temporaries() {
  // The temporaries of saves that a killed application never finished; a living one's writes are left alone.
  try {
    // The temporary is named ".<target name>.<32 hex digits>.tmp" beside its target (a save's or an export's).
    static const QRegularExpression temp_name(QStringLiteral("^\\.(.+)\\.[0-9a-fA-F]{32}\\.tmp$"));
    for (const QString& tmp : tavrixcore::WriteJournal::sweep()) {
      const QRegularExpressionMatch m = temp_name.match(QFileInfo(tmp).fileName());
      tavrixcore::log_manager_glbl().get_logger().info(
          m.hasMatch() ? QStringLiteral("Removed %1, left by a write of %2 that never ended")
                             .arg(tmp, QFileInfo(tmp).dir().filePath(m.captured(1)))
                       : QStringLiteral("Removed %1, left by a write that never ended").arg(tmp));
    }
  } catch (const std::exception& e) {
    tavrixcore::log_manager_glbl().get_logger().warning(
        QStringLiteral("Could not remove the temporaries of unfinished saves: ") + what_text(e));
  }
}

// Settled at compile time by TAVRIX_PACKAGED_BUILD.
bool AppStarter::is_frozen() {
#ifdef TAVRIX_PACKAGED_BUILD
  return true;
#else
  return false;
#endif
}

// Sets the flag that detect_dark_mode() and the window icon go by. The comparison is in lower case
// and by prefix. A name that fits no branch, such as "freebsd", counts as Windows, and so does a
// failed lookup.
void AppStarter::_detect_os() {
  try {
    const QString name = os_name().toLower();
    if (name.startsWith(QStringLiteral("windows")) || name.startsWith(QStringLiteral("winnt"))) {
      is_windows = true;
#ifdef Q_OS_WIN
      // Gives the taskbar an identity for grouping this application's windows; it has to be set
      // before the first window appears.
      SetCurrentProcessExplicitAppUserModelID(L"tavrix");
#endif
    } else if (name.startsWith(QStringLiteral("darwin"))) {
      is_mac = true;
    } else if (name.startsWith(QStringLiteral("linux"))) {
      is_linux = true;
    } else {
      is_windows = true;
    }
  } catch (const std::exception& e) {
    print_line(QStringLiteral("Could not detect OS.  ") + what_text(e));
    is_windows = true;
  }
}

void AppStarter::_set_cert_location() {
  try {
    static const QStringList bundles = {QStringLiteral("/etc/ssl/certs/ca-certificates.crt"),
                                        QStringLiteral("/etc/pki/tls/certs/ca-bundle.crt"),
                                        QStringLiteral("/etc/ssl/ca-bundle.pem"), QStringLiteral("/etc/ssl/cert.pem"),
                                        QStringLiteral("/usr/local/etc/openssl/cert.pem")};
    QString found;
    // The first existing file wins, so the order of the list is the order of preference.
    for (const QString& path : bundles) {
      if (QFileInfo(path).isFile()) {
        found = path;
        break;
      }
    }
    if (found.isEmpty()) throw Error(QStringLiteral("No certificate bundle found"));
    // Overwrites values already set in the environment. Child processes started later inherit both
    // variables.
    qputenv("SSL_CERT_FILE", QFile::encodeName(found));
    qputenv("REQUESTS_CA_BUNDLE", QFile::encodeName(found));
  } catch (...) {
    // Logging gets its own try block, here and in _setup_proxy(), so that a failing log ends in a
    // line on standard error and not in a failed start.
    try {
      tavrixcore::log_manager_glbl().get_logger().error(QStringLiteral("Could not set SSL certificates location"),
                                                        true);
    } catch (...) {
      err_line(QStringLiteral("Cannot log error about setting ssl cert.."));
    }
  }
}

// Gives a message for the user only when the settings themselves are refused. Any other failure is
// logged and yields no value, so start() shows no warning for it.
std::optional<QString> AppStarter::_setup_proxy() {
  try {
    tavrixcore::core_conf_glbl().apply_proxy_settings();
  } catch (const tavrixcore::InvalidInputError& e) {
    const QString msg =
        e.message() + QStringLiteral(": the network proxy is not used. Correct it under Settings ▸ Network.");
    try {
      tavrixcore::log_manager_glbl().get_logger().error(QStringLiteral("Proxy could not be configured: ") + msg);
    } catch (...) {
      err_line(QStringLiteral("Cannot log error about proxy settings.."));
    }
    return msg;
  } catch (...) {
    try {
      tavrixcore::log_manager_glbl().get_logger().error(QStringLiteral("Proxy could not be configured"), true);
    } catch (...) {
      err_line(QStringLiteral("Cannot log error about proxy settings.."));
    }
  }
  return std::nullopt;
}

// ---- Dark mode ----

bool AppStarter::_is_dark_mode_mac() {
  try {
    // The exit code is left out of the decision on purpose of the logic: in light mode the setting
    // is normally absent, `defaults` fails and prints nothing to standard output, and the empty
    // text counts as light.
    const CommandOutput out = command_runner(
        QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("defaults read -g AppleInterfaceStyle")});
    if (!out.started) throw Error(QStringLiteral("the shell could not be started"));
    return out.std_out.startsWith("Dark");
  } catch (const std::exception& e) {
    print_line(QStringLiteral("Could not detect dark mode for MacOS.  ") + what_text(e));
    return false;
  }
}

// Any failure, including a run on another system, is printed and counts as light.
bool AppStarter::_is_dark_mode_windows() {
  try {
#ifdef Q_OS_WIN
    QSettings key(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
        QSettings::NativeFormat);
    const QVariant value = key.value(QStringLiteral("AppsUseLightTheme"));
    bool ok = false;
    const int number = value.toInt(&ok);
    if (!value.isValid() || !ok) throw Error(QStringLiteral("AppsUseLightTheme is missing or not a number"));
    // The value says whether applications use the light theme: 0 means dark, and any other number
    // means light.
    return number == 0;
#else
    throw Error(QStringLiteral("the Windows registry is not available on this system"));
#endif
  } catch (const std::exception& e) {
    print_line(QStringLiteral("Could not detect dark mode for Windows.  ") + what_text(e));
    return false;
  }
}

// Turns both ways of failing, not starting and a non-zero exit code, into an Error, so callers
// deal with valid output only. The Linux probes use it; the macOS probe does not.
QByteArray AppStarter::_run_checked(const QString& program, const QStringList& args) {
  const CommandOutput out = command_runner(program, args);
  if (!out.started) throw Error(QStringLiteral("%1 could not be started").arg(program));
  if (out.exit_code != 0)
    throw Error(
        QStringLiteral("'%1' returned non-zero exit status %2").arg(args.join(QLatin1Char(' '))).arg(out.exit_code));
  return out.std_out;
}

QString AppStarter::_kde_setting(const QString& group, const QString& key) {
  // The shell is needed to expand "~". The group and key enter the command unquoted, so they have
  // to be plain words, like the fixed ones passed below.
  const QString cmd = QStringLiteral("kreadconfig5 --file ~/.config/kdeglobals --group %1 --key %2").arg(group, key);
  const QByteArray raw = _run_checked(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), cmd});
  auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // decode() does its work when the result is turned into a QString, so the error check must come
  // after this line. The stateless flag makes a character cut off at the end count as an error
  // too.
  const QString text = decoder.decode(raw);
  if (decoder.hasError()) throw Error(QStringLiteral("output of kreadconfig5 is not UTF-8"));
  // Lower case lets callers search for "dark" whatever the spelling, and trimming drops the line
  // end, which would otherwise count towards the length they test.
  return text.toLower().trimmed();
}

// Asks KDE's settings on a KDE desktop and the GTK theme name everywhere else. Unlike the macOS
// and Windows probes, a failure or an unclear answer here ends in dark mode.
bool AppStarter::_is_dark_mode_linux() {
  try {
    QString desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP", QStringLiteral("false"));
    if (!qEnvironmentVariableIsSet("XDG_CURRENT_DESKTOP")) desktop = QStringLiteral("false");
    desktop = desktop.toLower();
    // The whole value must be "kde" after lowering; a combined value such as "ubuntu:GNOME" takes
    // the gsettings branch.
    if (desktop == QStringLiteral("kde")) {
      print_line(QStringLiteral("KDE detected"));
      const QString look = _kde_setting(QStringLiteral("KDE"), QStringLiteral("LookAndFeelPackage"));
      // A name of 5 characters or fewer is taken as not set, and the next setting is asked.
      // "org.kde.breezedark.desktop" is long enough and contains "dark", so the answer is dark.
      // When both settings are too short, control falls to the default at the end.
      if (look.size() > 5) {
        print_line(QStringLiteral("KDE LookAndFeelPackage is defined"));
        return look.contains(QStringLiteral("dark"));
      }
      const QString scheme = _kde_setting(QStringLiteral("General"), QStringLiteral("ColorScheme"));
      if (scheme.size() > 5) {
        print_line(QStringLiteral("KDE ColorScheme is defined"));
        return scheme.contains(QStringLiteral("dark"));
      }
    } else {
      const QByteArray raw = _run_checked(
          QStringLiteral("gsettings"),
          {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("gtk-theme")});
      auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
      // The conversion to QString has to happen before hasError() is asked. gsettings prints the
      // name in quotes with a line end, so the test below looks for "dark" inside the text:
      // 'Adwaita-dark' gives dark and 'Adwaita' gives light.
      const QString theme = QString(decoder.decode(raw)).toLower();
      if (decoder.hasError()) throw Error(QStringLiteral("output of gsettings is not UTF-8"));
      // Empty output counts as dark, in line with the default at the end.
      if (!theme.isEmpty() && !theme.contains(QStringLiteral("dark"))) {
        print_line(QStringLiteral("Dark mode NOT detected"));
        return false;
      }
      print_line(QStringLiteral("Dark mode detected"));
      return true;
    }
  } catch (const std::exception& e) {
    print_line(QStringLiteral("Could not detect dark mode for Linux.  ") + what_text(e));
  }
  print_line(QStringLiteral("No scheme detected, will default to dark mode"));
  return true;
}

// Asks the system anew on each call and keeps no result. It depends on _detect_os() having run:
// with no flag set, the answer is light.
bool AppStarter::detect_dark_mode() {
  bool is_dark = false;
  try {
    if (is_windows) {
      is_dark = _is_dark_mode_windows();
    } else if (is_mac) {
      is_dark = _is_dark_mode_mac();
    } else if (is_linux) {
      is_dark = _is_dark_mode_linux();
    }
  } catch (const std::exception& e) {
    print_line(QStringLiteral("Could not detect dark mode.  ") + what_text(e));
  }
  return is_dark;
}

bool AppStarter::_set_theme() {
  const bool is_dark = detect_dark_mode();
  try {
    if (is_dark) {
      set_dark_theme();
    } else {
      // On a light start the application's own palette is kept, and set_light_theme() returns to
      // it after a switch to dark. On a dark start nothing is kept, so the fixed light table is
      // used when needed.
      light_palette = QApplication::palette();
    }
  } catch (const std::exception& e) {
    print_line(QStringLiteral("Could not set theme.  ") + what_text(e));
  }
  // The detected mode is returned even when setting the theme failed.
  return is_dark;
}

// ---- Palettes ----

namespace {

void set_groups(QPalette& p, QPalette::ColorRole role, const QColor& active, const QColor& disabled,
                const QColor& inactive) {
  p.setColor(QPalette::Active, role, active);
  p.setColor(QPalette::Disabled, role, disabled);
  p.setColor(QPalette::Inactive, role, inactive);
  p.setColor(p.currentColorGroup(), role, active);
}

// One role's colours; `disabled` left invalid means one colour in every group.
struct RoleColours {
  QPalette::ColorRole role;
  QColor active;
  QColor disabled = {};
  QColor inactive = {};
};

// Builds a palette from a table of roles. A row with one colour applies to every group. A row that
// gives a disabled colour must give the inactive one as well, since both are then passed on. The
// dark Base row, for example, is 23 when active or inactive and 50 when disabled.
QPalette palette_of(std::initializer_list<RoleColours> table) {
  QPalette p;
  for (const RoleColours& c : table) {
    if (c.disabled.isValid())
      set_groups(p, c.role, c.active, c.disabled, c.inactive);
    else
      p.setColor(c.role, c.active);
  }
  return p;
}

}  // namespace

void AppStarter::set_light_theme() {
  // Built at most once. A palette recorded by _set_theme() on a light start takes the place of
  // this table.
  if (!light_palette)
    light_palette = palette_of({
        {QPalette::WindowText, {0, 0, 0}},
        {QPalette::Button, {236, 236, 236}},
        {QPalette::Light, {255, 255, 255}},
        {QPalette::Midlight, {245, 245, 245}},
        {QPalette::Dark, {191, 191, 191}},
        {QPalette::Mid, {169, 169, 169}},
        {QPalette::Text, {0, 0, 0}},
        {QPalette::BrightText, {255, 255, 255}},
        {QPalette::ButtonText, {0, 0, 0}},
        {QPalette::Base, {255, 255, 255}, {236, 236, 236}, {255, 255, 255}},
        {QPalette::Window, {236, 236, 236}},
        {QPalette::Shadow, {0, 0, 0}},
        {QPalette::Highlight, {165, 205, 255}, {212, 212, 212}, {212, 212, 212}},
        {QPalette::HighlightedText, {0, 0, 0}},
        {QPalette::Link, {9, 79, 209}, {0, 0, 255}, {0, 0, 255}},
        {QPalette::LinkVisited, {255, 0, 255}},
        {QPalette::AlternateBase, {245, 245, 245}},
        {QPalette::ToolTipBase, {255, 255, 255}},
        {QPalette::ToolTipText, {0, 0, 0}},
        {QPalette::PlaceholderText, {0, 0, 0}},
        {QPalette::NoRole, {0, 0, 0}},
    });
  QApplication::setPalette(*light_palette);
  // Removes the tooltip rule that set_dark_theme() puts in place; without this, tooltips would
  // stay dark in the light theme.
  qApp->setStyleSheet(QString());
}

void AppStarter::set_dark_theme() {
  if (!dark_palette)
    dark_palette = palette_of({
        {QPalette::WindowText, {255, 255, 255}},
        {QPalette::Button, {50, 50, 50}},
        {QPalette::Light, {55, 55, 55}},
        {QPalette::Midlight, {52, 52, 52}},
        {QPalette::Dark, {191, 191, 191}},
        {QPalette::Mid, {36, 36, 36}},
        {QPalette::Text, {255, 255, 255}},
        {QPalette::BrightText, {55, 55, 55}},
        {QPalette::ButtonText, {255, 255, 255}, {255, 255, 255}, {0, 0, 0}},
        {QPalette::Base, {23, 23, 23}, {50, 50, 50}, {23, 23, 23}},
        {QPalette::Window, {50, 50, 50}},
        {QPalette::Shadow, {0, 0, 0}},
        {QPalette::Highlight, {49, 79, 120}, {54, 54, 54}, {54, 54, 54}},
        {QPalette::HighlightedText, {255, 255, 255}},
        {QPalette::Link, {53, 134, 255}, {48, 140, 198}, {48, 140, 198}},
        {QPalette::LinkVisited, {255, 0, 255}},
        {QPalette::AlternateBase, {152, 152, 152}},
        {QPalette::ToolTipBase, {255, 255, 255}},
        {QPalette::ToolTipText, {0, 0, 0}},
        {QPalette::NoRole, {0, 0, 0}},
    });
  // Set outside the table and for all groups, replacing whatever the new palette held for this
  // role.
  dark_palette->setColor(QPalette::PlaceholderText, QColor(95, 95, 95));
  qApp->setStyleSheet(
      QStringLiteral("QToolTip { color: #ffffff; background-color: rgb(53, 53, 53); border: 1px solid Gray; }"));
  QApplication::setPalette(*dark_palette);
}

// Prints the current palette as lines of code. A role whose groups share one colour takes one
// line, otherwise it takes one line per group. With the dark palette, Window gives a single line,
// while Base gives four because its disabled colour differs.
void AppStarter::_print_palette() {
  // Only the palette name in the printed lines depends on this; the colours are read from the
  // application's palette.
  const bool is_dark_mode = detect_dark_mode();
  const QPalette palette = QApplication::palette();
  static const QList<QPalette::ColorGroup> groups = {QPalette::Active, QPalette::Disabled, QPalette::Inactive,
                                                     QPalette::Current};
  for (int r = 0; r < QPalette::NColorRoles; ++r) {
    const auto role = static_cast<QPalette::ColorRole>(r);
    const QColor active = palette.color(QPalette::Active, role);
    // Alpha does not count.
    bool by_group = false;
    for (QPalette::ColorGroup g : groups) {
      const QColor c = palette.color(g, role);
      by_group = by_group || c.red() != active.red() || c.green() != active.green() || c.blue() != active.blue();
    }
    if (!by_group) {
      _print_palette_line(role, is_dark_mode);
      continue;
    }
    for (QPalette::ColorGroup g : groups) _print_palette_line(role, is_dark_mode, g);
  }
}

void AppStarter::_print_palette_line(QPalette::ColorRole role, bool is_dark_mode,
                                     std::optional<QPalette::ColorGroup> group) {
  const QMetaEnum roles = QMetaEnum::fromType<QPalette::ColorRole>();
  const QMetaEnum groups = QMetaEnum::fromType<QPalette::ColorGroup>();
  const QPalette palette = QApplication::palette();
  const QColor c = group ? palette.color(*group, role) : palette.color(role);
  // The second closing bracket ends the setColor( call opened in the line below. For the dark
  // Window role the whole line reads self.dark_palette.setColor(QPalette.ColorRole.Window,
  // QColor(50, 50, 50)) plus the trailing remark.
  const QString rgb = QStringLiteral("QColor(%1, %2, %3))").arg(c.red()).arg(c.green()).arg(c.blue());
  QString line =
      QStringLiteral("self.") + (is_dark_mode ? QStringLiteral("dark_palette") : QStringLiteral("light_palette"));
  if (group)
    line += QStringLiteral(".setColor(QPalette.ColorGroup.") + QString::fromLatin1(groups.valueToKey(*group)) +
            QStringLiteral(", QPalette.ColorRole.") + QString::fromLatin1(roles.valueToKey(role)) +
            QStringLiteral(", ") + rgb + QStringLiteral("  # generated code - changes by color group!");
  else
    line += QStringLiteral(".setColor(QPalette.ColorRole.") + QString::fromLatin1(roles.valueToKey(role)) +
            QStringLiteral(", ") + rgb + QStringLiteral("  # generated code");
  print_line(line);
}

// ---- Supporting files ----

void AppStarter::create_folders_and_save_supporting_files() {
  // The first failure skips the steps after it, so a folder that cannot be created also means no
  // unpacking. The error is written out and not passed on to the caller.
  try {
    make_path(CoreDef::WORKING_DIR());
    make_path(AppDef::SYSTEM_SNIPPET_PATH());
    make_path(AppDef::USER_SNIPPET_PATH());
    unpack_supporting_files_if_required();
  } catch (const std::exception& e) {
    err_line(QStringLiteral("Could not verify mandatory folders and save supporting files. ") + what_text(e));
  }
}

namespace {

// Writes the entries of the zip below conf_dir; false when any entry could not be written.
bool extract_supporting_files(const QString& zip_path, const QString& conf_dir) {
  QuaZip zip(zip_path);
  // A zip that cannot be opened ends the whole unpacking through the exception, so the marker is
  // not written and a later call tries again.
  if (!zip.open(QuaZip::mdUnzip)) throw Error(QStringLiteral("Cannot open %1").arg(zip_path));
  bool all_written = true;
  const QStringList names = zip.getFileNameList();
  for (const QString& name : names) {
    // Each entry has its own try block: a bad one is reported and clears all_written, and the
    // remaining entries are still unpacked.
    try {
      const QString upper = name.toUpper();
      // Leaves out the metadata that macOS adds to archives. Skipped entries do not count as
      // failures.
      if (upper.contains(QStringLiteral("__MACOSX")) || upper.contains(QStringLiteral(".DS_STORE"))) continue;
      const QString file_name = name.section(QLatin1Char('/'), -1);
      // An entry ending in "/" is a folder and has no file name. Folders are made on demand below,
      // for the files in them.
      if (file_name.isEmpty()) continue;
      QString shortened = name;
      const int at = shortened.indexOf(QStringLiteral("supporting_files/"));
      // Drops the archive's top folder: "supporting_files/samples/a.sql" becomes "samples/a.sql"
      // and lands directly below conf_dir.
      if (at >= 0) shortened.remove(at, QStringLiteral("supporting_files/").size());
      QString target_file;
      try {
        target_file = entry_target(conf_dir, shortened);
      } catch (const std::exception& e) {
        // Unsafe entries are refused for good; retrying them at the next start would not help.
        err_line(QStringLiteral("Could not extract ") + name + QStringLiteral(" from supporting_files.zip. ") +
                 what_text(e));
        continue;
      }
      make_path(QFileInfo(target_file).absolutePath());
      if (!zip.setCurrentFile(name)) throw Error(QStringLiteral("entry not found"));
      QuaZipFile entry(&zip);
      if (!entry.open(QIODevice::ReadOnly)) throw Error(QStringLiteral("cannot read the entry"));
      tavrixcore::SafeWrite::File out(target_file);
      out.open();
      // The entry is copied in pieces of at most 65536 bytes, so its size does not decide how much
      // memory is needed.
      char buffer[64 * 1024];
      qint64 n = 0;
      while ((n = entry.read(buffer, sizeof(buffer))) > 0) out.write(buffer, n);
      // read() gives 0 at the end and a negative number on an error, and both end the loop, so the
      // two cases are told apart here.
      if (n < 0 || entry.getZipError() != 0) throw Error(QStringLiteral("damaged entry"));
      entry.close();
      // The zip library compares the checksum when the entry is closed. For that reason the second
      // check follows close(), and commit() comes after both: a damaged entry does not reach it.
      if (entry.getZipError() != 0) throw Error(QStringLiteral("damaged entry (checksum)"));
      out.commit();
    } catch (const std::exception& e) {
      all_written = false;
      err_line(QStringLiteral("Could not extract ") + name + QStringLiteral(" from supporting_files.zip. ") +
               what_text(e));
    }
  }
  zip.close();
  return all_written;
}

// The old system snippets give way only to a freshly unpacked set.
void install_system_snippets(const QString& snippets_area) {
  const QString system_snippets = AppDef::SYSTEM_SNIPPET_PATH();
  // An empty or missing folder means that the archive brought no snippets; the installed set then
  // stays untouched.
  if (QDir(snippets_area).exists() && !QDir(snippets_area).isEmpty()) {
    const QString old_copy = system_snippets + QStringLiteral(".old");
    // A copy left by an earlier interrupted run would be in the way of the rename below.
    remove_tree(old_copy);
    // The current set is moved aside and not deleted, so it can be put back if the new one cannot
    // take its place.
    if (QDir(system_snippets).exists() && !QDir().rename(system_snippets, old_copy))
      throw Error(QStringLiteral("Cannot move %1 aside").arg(system_snippets));
    if (!QDir().rename(snippets_area, system_snippets)) {
      // Puts the previous set back under its name before the error is reported.
      QDir().rename(old_copy, system_snippets);
      throw Error(QStringLiteral("Cannot move %1 to %2").arg(snippets_area, system_snippets));
    }
    // The old copy goes last, once the new set is in place.
    remove_tree(old_copy);
  } else {
    remove_tree(snippets_area);
  }
}

}  // namespace

// Unpacks into the configuration folder, then moves the snippets to their place and merges the
// samples into the working folder. An exception at any step leaves the marker as it was, so the
// work is repeated at the next call.
void AppStarter::unpack_supporting_files_if_required() {
  const QString conf_dir = config_dir();
  const QString marker_path = QDir(conf_dir).filePath(SUPPORTING_FILES_MARKER);
  QString marker_text;
  if (QFileInfo::exists(marker_path)) {
    QFile marker(marker_path);
    if (!marker.open(QIODevice::ReadOnly)) throw Error(QStringLiteral("Cannot read %1").arg(marker_path));
    marker_text = QString::fromUtf8(marker.readAll());
  }
  // The whole text must match exactly, so a marker from either an older or a newer version leads
  // to a new unpacking.
  if (marker_text == AppDef::APP_VERSION) return;

  const QString dir = library_dir.isEmpty() ? QCoreApplication::applicationDirPath() : library_dir;
  const QString zip_path = QDir(dir).filePath(SUPPORTING_FILES_ZIP);
  if (!QFileInfo::exists(zip_path)) {
    err_line(QStringLiteral("Could not locate supporting_files.zip in library dir"));
    // Returns without writing the marker, so the zip is looked for again next time.
    return;
  }

  const QString snippets_area = QDir(conf_dir).filePath(QStringLiteral("system_snippets"));
  const QString samples_area = QDir(conf_dir).filePath(QStringLiteral("samples"));
  // Both staging folders are emptied first; otherwise files of an earlier, interrupted unpacking
  // would be installed along with the new ones.
  remove_tree(snippets_area);
  remove_tree(samples_area);

  const bool all_written = extract_supporting_files(zip_path, conf_dir);

  // Runs even when some entries failed: what could be unpacked is installed now, and the missing
  // marker brings a repeat later.
  install_system_snippets(snippets_area);

  const QString samples = QDir(CoreDef::WORKING_DIR()).filePath(QStringLiteral("samples"));
  make_path(samples);
  if (QDir(samples_area).exists()) {
    // A merge and not a replacement, so files that the user added to the samples folder survive. A
    // sample of the same name is overwritten, including changes made to it.
    copy_merge(samples_area, samples);
    remove_tree(samples_area);
  }

  // Only a complete unpacking settles this version; otherwise the next start tries again.
  if (all_written) {
    tavrixcore::SafeWrite::write_file(marker_path, AppDef::APP_VERSION.toUtf8());
  }
}
