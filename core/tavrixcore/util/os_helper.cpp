/*
 * Tells which platform the build is for and hands files to the desktop. The three platform tests
 * are fixed by the preprocessor, while opener_command branches on them at run time, so all its
 * forms compile everywhere. open_file checks the path first and only then starts that command as a
 * detached process.
 */
#include "tavrixcore/util/os_helper.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_def/errors.h"

namespace tavrixcore {

bool OSHelper::is_windows() {
#ifdef Q_OS_WIN
  return true;
#else
  return false;
#endif
}

bool OSHelper::is_mac() {
#ifdef Q_OS_MACOS
  return true;
#else
  return false;
#endif
}

bool OSHelper::is_linux() {
#ifdef Q_OS_LINUX
  return true;
#else
  return false;
#endif
}

std::pair<QString, QStringList> OSHelper::opener_command(const QString& absolute_path) {
  if (is_windows()) {
    // "start" takes its first argument as a window title, hence the empty one.
    return {QStringLiteral("cmd"), {QStringLiteral("/c"), QStringLiteral("start"), QString(), absolute_path}};
  }
  if (is_mac()) return {QStringLiteral("open"), {absolute_path}};
  return {QStringLiteral("xdg-open"), {absolute_path}};
}

void OSHelper::open_file(const QString& path) {
  const QFileInfo info(path);
  if (path.isEmpty() || !info.exists())
    throw Error(QStringLiteral("The file %1 does not exist").arg(path.isEmpty() ? QStringLiteral("''") : path));
  // An absolute path never starts with "-", so the opener cannot take it for an option.
  const auto [program, args] = opener_command(info.absoluteFilePath());
  // True means only that the opener was launched; what it makes of the file afterwards, such as
  // finding no application for it, is not reported.
  if (!QProcess::startDetached(program, args))
    throw Error(QStringLiteral("Could not open %1: %2 did not start").arg(info.absoluteFilePath(), program));
}

void OSHelper::make_windows_file_hidden(const QString& path) {
#ifdef Q_OS_WIN
  const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
  const DWORD attributes = GetFileAttributesW(native.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    throw Error(QStringLiteral("Could not read the attributes of %1").arg(path));
  // SetFileAttributesW replaces the whole set, so the bits just read are passed back with the
  // hidden one added.
  if (!(attributes & FILE_ATTRIBUTE_HIDDEN) && !SetFileAttributesW(native.c_str(), attributes | FILE_ATTRIBUTE_HIDDEN))
    throw Error(QStringLiteral("Could not hide %1").arg(path));
#else
  (void)path;
#endif
}

QString OSHelper::get_current_user_name() { return core_conf_glbl().current_username.get(); }

}  // namespace tavrixcore
