#pragma once

#include <QString>

namespace tavrixcore {

class OSHelper {
 public:
  static bool is_windows();
  static bool is_mac();
  static bool is_linux();
  // Opens the file with the desktop's default application (no shell involved). Throws Error when the
  // file does not exist or no opener starts.
  static void open_file(const QString& path);
  // Sets the file's hidden attribute on Windows (throws Error when it cannot); elsewhere does nothing, the
  // callers' leading dot hides the file.
  static void make_windows_file_hidden(const QString& path);
  // The user name recorded in the core settings (the OS user name unless changed).
  static QString get_current_user_name();
  // Program and arguments open_file starts for an existing path (exposed for tests).
  static std::pair<QString, QStringList> opener_command(const QString& absolute_path);
};

}  // namespace tavrixcore
