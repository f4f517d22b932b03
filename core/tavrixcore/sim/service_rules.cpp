/*
 * Checks and reduces strings for sign-in and deployment without touching disk or network.
 * Functions that judge a path return an empty string for acceptance and a readable reason
 * otherwise, so callers test for emptiness. The deploy key and the segments of a relative file
 * path go through one shared segment test and therefore obey the same character set. The patterns
 * are function-local statics, built on first use and kept.
 */
#include "tavrixcore/sim/service_rules.h"

#include <QRegularExpression>

namespace tavrixcore {

bool ServiceRules::is_plain_email(const QString& email) {
  static const QRegularExpression re(QStringLiteral(R"(^[a-z0-9._%+-]{1,64}@[a-z0-9-]+(\.[a-z0-9-]+)*\.[a-z]{2,}$)"));
  return email.size() <= 254 && re.match(email).hasMatch();
}

QString ServiceRules::user_name_base(const QString& email) {
  QString out;
  for (const QChar c : email.section(QLatin1Char('@'), 0, 0).toLower())
    if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
        c == QLatin1Char('.') || c == QLatin1Char('_') || c == QLatin1Char('-'))
      out += c;
  while (out.startsWith(QLatin1Char('.'))) out.remove(0, 1);
  return out.isEmpty() ? QStringLiteral("user") : out.left(40);
}

QString ServiceRules::safe_next(const QString& next, const QUrl& own) {
  const QString home = QStringLiteral("/");
  // Browsers treat a backslash like a slash, so "/\host" would otherwise pass as a local path and
  // lead to another host.
  if (next.isEmpty() || next.contains(QLatin1Char('\\'))) return home;
  for (const QChar c : next)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) return home;
  // "//host/x" has no scheme but still names another host, hence the second slash is refused.
  if (next.startsWith(QLatin1Char('/'))) return next.startsWith(QLatin1String("//")) ? home : next;
  const QUrl u(next, QUrl::StrictMode);
  if (!u.isValid() || !u.userInfo().isEmpty()) return home;
  if (u.scheme().compare(own.scheme(), Qt::CaseInsensitive) != 0) return home;
  if (u.host().compare(own.host(), Qt::CaseInsensitive) != 0) return home;
  if (u.port(u.scheme() == QLatin1String("https") ? 443 : 80) !=
      own.port(own.scheme() == QLatin1String("https") ? 443 : 80))
    return home;
  return u.toString();
}

namespace {
bool plain_segment(const QString& s) {
  static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_.-]+$"));
  // The character set includes the dot, so "." and ".." match the pattern and have to be excluded
  // by name. An empty segment fails the "+".
  return s != QLatin1String(".") && s != QLatin1String("..") && re.match(s).hasMatch();
}
}  // namespace

QString ServiceRules::check_deploy_destination(const QString& destination, const QString& user_name) {
  if (destination.contains(QLatin1Char('\\'))) return QStringLiteral("The destination must not contain a backslash");
  const QStringList parts = destination.split(QLatin1Char('/'));
  if (parts.size() != 2 || parts[0].isEmpty() || parts[1].isEmpty())
    return QStringLiteral("The destination must be \"<user name>/<key>\"");
  if (parts[0] != user_name) return QStringLiteral("The destination must be in your own folder \"%1/\"").arg(user_name);
  if (!plain_segment(parts[1]))
    return QStringLiteral("The workflow key may hold only letters, digits, \"_\", \".\" and \"-\"");
  return {};
}

QString ServiceRules::check_relative_file(const QString& path) {
  if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\')))
    return QStringLiteral("Not a relative file path: %1").arg(path);
  // Empty parts are kept by split, so "a//b" and "a/" are refused as well.
  for (const QString& s : path.split(QLatin1Char('/')))
    if (!plain_segment(s)) return QStringLiteral("Not a plain file path: %1").arg(path);
  return {};
}

QString ServiceRules::docstring_first_line(const QString& source) {
  const QStringList lines = source.split(QLatin1Char('\n'));
  qsizetype i = 0;
  while (i < lines.size()) {
    const QString t = lines[i].trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char('#'))) {
      ++i;
      continue;
    }
    break;
  }
  if (i >= lines.size()) return {};
  QString t = lines[i].trimmed();
  // The triple quotes stand first in the alternation; otherwise three quotes would be captured as
  // a single one and read as an empty string.
  static const QRegularExpression open(QStringLiteral(R"(^[rRuU]?("""|'''|"|'))"));
  const auto m = open.match(t);
  if (!m.hasMatch()) return {};
  const QString quote = m.captured(1);
  t = t.mid(m.capturedLength());
  for (;;) {
    const qsizetype end = t.indexOf(quote);
    const QString part = (end >= 0 ? t.left(end) : t).trimmed();
    if (!part.isEmpty()) return part;
    // Text may begin below the opening quotes, so blank lines are passed over, but just for triple
    // quotes: a string in single quotes ends on its own line.
    if (end >= 0 || quote.size() == 1 || ++i >= lines.size()) return {};
    t = lines[i].trimmed();
  }
}

QStringList ServiceRules::known_model_files() {
  return {QStringLiteral("model.json"), QStringLiteral("model.pkl"), QStringLiteral("prepare.tvxw"),
          QStringLiteral("model.ipynb")};
}

}  // namespace tavrixcore
