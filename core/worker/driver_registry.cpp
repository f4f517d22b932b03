/*
 * Keeps track of which extension drivers a home holds, through empty mark files under
 * .tavrix/drivers, and writes the shell scripts that make those marks. A mark comes from
 * mark_installed(), from mark_template_extension() or from running a script, and
 * driver_installed() looks for the same file each time. The mark's path is built in mark_path()
 * and again inside the script's text, so the two have to change together.
 */
#include "driver_registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "tavrixcore/util/safe_write.h"

namespace tavrixcore {
namespace driver_registry {

namespace {

QString mark_path(const QString& home_dir, TVXConn kind) {
  return home_dir + QStringLiteral("/.tavrix/drivers/") + lower_name(kind);
}

// The script finds the home from its own place (home/tavrix/connectors/), so it marks the right home
// whatever HOME says.
QByteArray script_text(TVXConn kind) {
  const QString name = lower_name(kind);
  return QStringLiteral(
             "#!/bin/sh\n"
             "# Installs the %1 driver on this Cloud Worker.\n"
             "set -e\n"
             "home=$(cd \"$(dirname \"$0\")/../..\" && pwd)\n"
             "mkdir -p \"$home/.tavrix/drivers\"\n"
             ": > \"$home/.tavrix/drivers/%2\"\n"
             "echo \"%1 driver installed\"\n")
      .arg(TVXConnNames::get_name(kind), name)
      .toUtf8();
}

}  // namespace

bool driver_installed(const QString& home_dir, TVXConn kind) {
  if (!is_extension(kind)) return true;
  return QFileInfo(mark_path(home_dir, kind)).isFile();
}

void mark_installed(const QString& home_dir, TVXConn kind) {
  if (!is_extension(kind)) return;
  const QString path = mark_path(home_dir, kind);
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  // Opening with truncation is enough, since the test looks only for the file and not for any
  // content.
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.close();
}

QString install_script_rel_path(TVXConn kind) {
  return QStringLiteral("tavrix/connectors/install_%1_driver.sh").arg(lower_name(kind));
}

void ensure_install_scripts(const QString& home_dir) {
  for (TVXConn kind : all_tvx_conns()) {
    if (!is_extension(kind)) continue;
    const QString path = home_dir + QLatin1Char('/') + install_script_rel_path(kind);
    const QByteArray text = script_text(kind);
    QFile cur(path);
    // A script that already has these exact bytes is skipped, so its permissions are left as they
    // are too.
    if (cur.open(QIODevice::ReadOnly) && cur.readAll() == text) continue;
    cur.close();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // A script cut short by a full disk is never left in place of a whole one.
    if (SafeWrite::try_write_file(path, text).isEmpty())
      QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
}

void mark_template_extension(const QString& home_dir, const QString& extension) {
  const QString wanted = extension.trimmed().toLower();
  // Stops here so that a blank name cannot match a kind whose extension_name() is empty.
  if (wanted.isEmpty()) return;
  for (TVXConn kind : all_tvx_conns())
    if (is_extension(kind) && extension_name(kind) == wanted) mark_installed(home_dir, kind);
}

}  // namespace driver_registry
}  // namespace tavrixcore
