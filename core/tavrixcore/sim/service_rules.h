#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace tavrixcore {

// Checks shared by the hosted service and its clients.
class ServiceRules {
 public:
  // A plain address "local@domain.tld" (lower-case letters, digits and ._%+- on the left).
  static bool is_plain_email(const QString& email);
  // The e-mail's local part reduced to [a-z0-9._-], without leading dots; "user" when nothing is left.
  static QString user_name_base(const QString& email);
  // Where the login page may send the browser: next when it is a path with a single leading "/" or a URL of
  // own's scheme, host and port; else "/".
  static QString safe_next(const QString& next, const QUrl& own);
  // "" when destination is exactly "<user_name>/<key>" with a key of [A-Za-z0-9_.-], not "." or ".."; else
  // the reason.
  static QString check_deploy_destination(const QString& destination, const QString& user_name);
  // "" when a deployed file's relative path has only plain segments ([A-Za-z0-9_.-], none "." or "..");
  // else the reason.
  static QString check_relative_file(const QString& path);
  // The first line of a Python module's docstring; "" when it has none.
  static QString docstring_first_line(const QString& source);
  // The model files an upload sends and the hosting accepts.
  static QStringList known_model_files();
};

}  // namespace tavrixcore
