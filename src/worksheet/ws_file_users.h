#pragma once

#include <QString>
#include <QStringList>

// The worksheet files the applications on this home have open, one record per open tab in
// CONFIG_HOME/open_worksheets.json ({"open": [{"path", "app", "tab"}]}), read and written under a lock file.
// Records of applications that have ended are dropped at every change.
class WsFileUsers {
 public:
  // Records that the tab `tab` of the application `app` (an AppInstance id) has `path` open.
  static void note_open(const QString& path, const QString& app, const QString& tab);
  // Drops the record of the tab (any path).
  static void note_closed(const QString& tab);
  // The living applications other than `self` (their ids) that have `path` open.
  static QStringList other_apps_with(const QString& path, const QString& self);
  // The pid in an application id.
  static QString pid_of(const QString& app_id) { return app_id.section(QLatin1Char('-'), 0, 0); }
};
