#pragma once

#include <QApplication>
#include <QByteArray>
#include <QPalette>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class MainWin;

// Prepares the process (style, names, system, certificates, proxy, theme), creates the main window and runs
// the event loop. Also owns the light and dark palettes and the first-run unpacking of the supporting files.
class AppStarter {
 public:
  explicit AppStarter(QApplication* tavrix_app);
  ~AppStarter();
  AppStarter(const AppStarter&) = delete;
  AppStarter& operator=(const AppStarter&) = delete;

  // Returns the event loop's exit code once the loop has ended.
  int start();
  static bool is_frozen();

  bool detect_dark_mode();
  void set_light_theme();
  void set_dark_theme();

  // Makes sure the working and snippet folders exist, then unpacks the supporting files on a version's
  // first run. Reports every failure on standard error and never throws.
  static void create_folders_and_save_supporting_files();
  static void unpack_supporting_files_if_required();

  QApplication* app;
  bool is_windows = false;
  bool is_mac = false;
  bool is_linux = false;
  std::unique_ptr<MainWin> main_window;
  std::optional<QPalette> light_palette;
  std::optional<QPalette> dark_palette;

  // What an external command gave back. started is false when it could not run at all.
  struct CommandOutput {
    bool started = false;
    int exit_code = -1;
    QByteArray std_out;
  };
  // Runs program with args and waits for it; replaced by tests.
  static std::function<CommandOutput(const QString& program, const QStringList& args)> command_runner;
  // Writes one diagnostic line on standard output; replaced by tests.
  static std::function<void(const QString& line)> print_line;
  // The operating system's name; replaced by tests.
  static std::function<QString()> os_name;
  // Folder holding "supporting_files.zip"; empty means the application's own folder.
  static QString library_dir;

  inline static const QString SUPPORTING_FILES_ZIP = QStringLiteral("supporting_files.zip");
  inline static const QString SUPPORTING_FILES_MARKER = QStringLiteral("supporting_files_version.txt");

 private:
  friend class TestAppStarter;

  void _detect_os();
  static void _set_cert_location();
  // Applies the stored proxy; the reason, naming the setting, when the stored values cannot be used.
  static std::optional<QString> _setup_proxy();
  void _handle_left_running_workers();
  void _remove_left_temporaries();
  bool _set_theme();
  // Developer aid, called by nothing: prints the application's palette, one palette assignment per line (one per
  // colour group for a role whose colour depends on the group), through print_line.
  void _print_palette();
  void _print_palette_line(QPalette::ColorRole role, bool is_dark_mode,
                           std::optional<QPalette::ColorGroup> group = std::nullopt);
  static bool _is_dark_mode_mac();
  static bool _is_dark_mode_windows();
  static bool _is_dark_mode_linux();
  // A shell command line (the shell expands "~"); throws when it cannot run or exits non-zero.
  static QByteArray _run_checked(const QString& program, const QStringList& args);
  static QString _kde_setting(const QString& group, const QString& key);
};
