#include "tavrixcore/core_conf/log_manager.h"

#include <sys/stat.h>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>
#include <cstdio>
#include <exception>
#include <optional>

#include "tavrixcore/core_conf/ini_document.h"
#include "tavrixcore/core_conf/secret_fields.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"

namespace tavrixcore {

namespace {
bool same_file_on_disk(int fd, const QString& path) {
  struct stat open_st {};
  struct stat path_st {};
  if (fd < 0 || ::fstat(fd, &open_st) != 0) return false;
  if (::stat(QFile::encodeName(path).constData(), &path_st) != 0) return false;
  return open_st.st_dev == path_st.st_dev && open_st.st_ino == path_st.st_ino;
}
}  // namespace

void Logger::debug(const QString& msg, bool exc_info) { manager_->write(LogManager::Level::DEBUG, msg, exc_info); }
void Logger::info(const QString& msg, bool exc_info) { manager_->write(LogManager::Level::INFO, msg, exc_info); }
void Logger::warning(const QString& msg, bool exc_info) { manager_->write(LogManager::Level::WARNING, msg, exc_info); }
void Logger::error(const QString& msg, bool exc_info) { manager_->write(LogManager::Level::ERROR, msg, exc_info); }

LogManager::LogManager(const QString& log_path, qint64 max_bytes, int backup_count)
    : path_(log_path.isEmpty() ? CorePaths::log_path() : log_path),
      max_bytes_(max_bytes),
      backup_count_(backup_count),
      level_(static_cast<int>(CoreDef::DEBUG ? Level::DEBUG : Level::INFO)) {}

LogManager::~LogManager() {
  // The lock orders the last write of another thread before the close.
  try {
    TimedLock lock(file_mutex_);
    if (file_.isOpen()) file_.close();
  } catch (const LockTimeoutError&) {
    // QFile closes itself.
  }
}

QString LogManager::level_name(Level level) {
  switch (level) {
    case Level::DEBUG:
      return QStringLiteral("DEBUG");
    case Level::INFO:
      return QStringLiteral("INFO");
    case Level::WARNING:
      return QStringLiteral("WARNING");
    case Level::ERROR:
      return QStringLiteral("ERROR");
  }
  return QStringLiteral("INFO");
}

namespace {

const QString kHidden = QStringLiteral("***");

// The forms a known secret takes in text: as it is, URL-encoded (also with "+" for spaces), JSON-escaped
// and Base64.
QStringList encoded_forms(const QString& secret) {
  QStringList out{secret};
  const QString url = QString::fromLatin1(QUrl::toPercentEncoding(secret));
  out << url;
  out << QString::fromLatin1(QUrl::toPercentEncoding(secret, " ")).replace(QLatin1Char(' '), QLatin1Char('+'));
  const QByteArray json = QJsonDocument(QJsonArray{secret}).toJson(QJsonDocument::Compact);
  const QString json_form = QString::fromUtf8(json.mid(2, json.size() - 4));  // without [" and "]
  out << json_form;
  // Other JSON writers escape the slash too.
  out << QString(json_form).replace(QLatin1Char('/'), QStringLiteral("\\/"));
  QString b64 = QString::fromLatin1(secret.toUtf8().toBase64());
  while (b64.endsWith(QLatin1Char('='))) b64.chop(1);
  out << b64;
  out << QString::fromLatin1(secret.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
  out.removeDuplicates();
  return out;
}

// A percent-encoded form whose hex digits match in either case ("%2F", "%2f").
std::optional<QRegularExpression> percent_pattern(const QString& form) {
  static const QRegularExpression hex(QStringLiteral("%[0-9A-F]{2}"));
  if (!form.contains(hex)) return std::nullopt;
  QString pattern;
  qsizetype last = 0;
  for (auto it = hex.globalMatch(form); it.hasNext();) {
    const auto m = it.next();
    pattern += QRegularExpression::escape(form.mid(last, m.capturedStart() - last));
    pattern += QLatin1Char('%');
    for (const QChar c : m.captured().mid(1))
      pattern += c.isLetter() ? QStringLiteral("[%1%2]").arg(c, c.toLower()) : QString(c);
    last = m.capturedEnd();
  }
  pattern += QRegularExpression::escape(form.mid(last));
  return QRegularExpression(pattern);
}

// Index just past the value that starts at pos: a quoted value up to its closing quote (JSON-escaped
// quotes \" included), else up to a separator.
qsizetype value_end(const QString& text, qsizetype pos) {
  const qsizetype n = text.size();
  if (pos >= n) return pos;
  if (text.mid(pos, 2) == QStringLiteral("\\\"")) {
    const qsizetype close = text.indexOf(QStringLiteral("\\\""), pos + 2);
    return close < 0 ? n : close + 2;
  }
  const QChar q = text.at(pos);
  if (q == QLatin1Char('"') || q == QLatin1Char('\'')) {
    for (qsizetype i = pos + 1; i < n; ++i) {
      if (text.at(i) == QLatin1Char('\\')) {
        ++i;
        continue;
      }
      if (text.at(i) == q) return i + 1;
    }
    return n;
  }
  static const QString stops = QStringLiteral(";,&\"'}]<>|");
  qsizetype i = pos;
  while (i < n && !text.at(i).isSpace() && !stops.contains(text.at(i))) ++i;
  return i;
}

// The value [start, end) replaced by "***", its quotes kept.
QString hide_value(const QString& text, qsizetype start, qsizetype end) {
  const QString v = text.mid(start, end - start);
  if (v.isEmpty()) return v;
  if (v.startsWith(QStringLiteral("\\\"")) && v.endsWith(QStringLiteral("\\\"")) && v.size() >= 4)
    return QStringLiteral("\\\"") + kHidden + QStringLiteral("\\\"");
  const QChar q = v.at(0);
  if ((q == QLatin1Char('"') || q == QLatin1Char('\'')) && v.size() >= 2 && v.endsWith(q)) return q + kHidden + q;
  return kHidden;
}

}  // namespace

namespace {

bool is_key_char(QChar c) {
  return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
         (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_') || c == QLatin1Char('.') ||
         c == QLatin1Char('-');
}

bool is_ascii_letter(QChar c) {
  return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool is_ascii_alnum(QChar c) { return is_ascii_letter(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')); }

bool is_word_char(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

bool is_quote(QChar c) { return c == QLatin1Char('"') || c == QLatin1Char('\''); }

// Every scanner below looks at each character a bounded number of times, so that a long word, a Base64 body
// or a large JSON string costs time in proportion to its length.

// scheme://user:password@ keeps the scheme and the user.
QString hide_url_userinfo(const QString& text) {
  static const QString scheme_chars = QStringLiteral("+.-");
  static const QString user_stops = QStringLiteral("/@:'\"");
  static const QString pass_stops = QStringLiteral("/@'\"");
  const qsizetype n = text.size();
  QString out;
  qsizetype copied = 0;
  qsizetype from = 0;
  qsizetype c = text.indexOf(QStringLiteral("://"), from);
  while (c >= 0) {
    qsizetype r = c;
    while (r > from && (is_ascii_alnum(text.at(r - 1)) || scheme_chars.contains(text.at(r - 1)))) --r;
    qsizetype p = r;
    while (p < c && !(is_ascii_letter(text.at(p)) && (p == 0 || !is_word_char(text.at(p - 1))))) ++p;
    qsizetype next = c + 1;
    if (p < c) {
      qsizetype u = c + 3;
      while (u < n && !text.at(u).isSpace() && !user_stops.contains(text.at(u))) ++u;
      if (u < n && text.at(u) == QLatin1Char(':')) {
        qsizetype k = u + 1;
        while (k < n && !text.at(k).isSpace() && !pass_stops.contains(text.at(k))) ++k;
        if (k > u + 1 && k < n && text.at(k) == QLatin1Char('@')) {
          out += QStringView(text).mid(copied, u + 1 - copied);
          out += kHidden;
          copied = k;
          from = k + 1;
          next = from;
        }
      }
    }
    c = text.indexOf(QStringLiteral("://"), next);
  }
  if (copied == 0) return text;
  out += QStringView(text).mid(copied);
  return out;
}

// user:password@host without a scheme, after a separator (or at the start).
QString hide_bare_userinfo(const QString& text) {
  static const QString separators = QStringLiteral("'\"=(,;<");
  static const QString pass_stops = QStringLiteral("/@:'\"");
  static const QString user_extra = QStringLiteral("._%+-");
  const qsizetype n = text.size();
  QString out;
  qsizetype copied = 0;
  qsizetype from = 0;
  for (qsizetype a = text.indexOf(QLatin1Char('@')); a >= 0; a = text.indexOf(QLatin1Char('@'), a + 1)) {
    if (a + 1 >= n || !(is_ascii_alnum(text.at(a + 1)) || text.at(a + 1) == QLatin1Char('['))) continue;
    qsizetype q = a;
    while (q > from && !text.at(q - 1).isSpace() && !pass_stops.contains(text.at(q - 1))) --q;
    if (q == a || q - 1 < from || text.at(q - 1) != QLatin1Char(':')) continue;
    const qsizetype colon = q - 1;
    qsizetype r = colon;
    while (r > from && (is_ascii_alnum(text.at(r - 1)) || user_extra.contains(text.at(r - 1)))) --r;
    if (r == colon) continue;
    const bool at_separator =
        r == 0 ? from == 0 : (r - 1 >= from && (text.at(r - 1).isSpace() || separators.contains(text.at(r - 1))));
    if (!at_separator) continue;
    out += QStringView(text).mid(copied, colon + 1 - copied);
    out += kHidden;
    copied = a;
    from = a + 1;
  }
  if (copied == 0) return text;
  out += QStringView(text).mid(copied);
  return out;
}

// A cheap test before the full one: every secret key holds one of these words.
bool may_be_secret_key(QStringView key) {
  static const QString words[] = {QStringLiteral("pass"), QStringLiteral("pwd"),  QStringLiteral("token"),
                                  QStringLiteral("auth"), QStringLiteral("cred"), QStringLiteral("secret"),
                                  QStringLiteral("key")};
  if (key.size() < 3) return false;
  for (const QString& w : words)
    if (key.contains(w, Qt::CaseInsensitive)) return true;
  return false;
}

// key=value and key: value forms of secret keys, the key quoted or not (also JSON-escaped quotes). The key is
// a whole run of letters, digits, "_", "." and "-" from its first letter.
QString hide_secret_values(const QString& text) {
  const qsizetype n = text.size();
  QString out;
  qsizetype copied = 0;
  qsizetype from = 0;
  while (from < n) {
    const qsizetype start = from;
    qsizetype r = from;
    while (r < n && !is_key_char(text.at(r))) ++r;
    if (r >= n) break;
    qsizetype e = r;
    while (e < n && is_key_char(text.at(e))) ++e;
    qsizetype ks = r;
    while (ks < e && !is_ascii_letter(text.at(ks))) ++ks;
    from = e;
    if (ks == e) continue;
    // The quote before the key, if any, must close it.
    qsizetype after = -1;
    const auto closes = [&](QStringView q) {
      return QStringView(text).mid(e, q.size()) == q ? e + q.size() : qsizetype(-1);
    };
    if (ks == r) {
      if (r - 2 >= start && text.at(r - 2) == QLatin1Char('\\') && is_quote(text.at(r - 1)))
        after = closes(QStringView(text).mid(r - 2, 2));
      if (after < 0 && r - 1 >= start && (is_quote(text.at(r - 1)) || text.at(r - 1) == QLatin1Char('\\')))
        after = closes(QStringView(text).mid(r - 1, 1));
    }
    if (after < 0) after = e;
    qsizetype i = after;
    while (i < n && text.at(i).isSpace()) ++i;
    if (i >= n || (text.at(i) != QLatin1Char(':') && text.at(i) != QLatin1Char('='))) continue;
    ++i;
    while (i < n && text.at(i).isSpace()) ++i;
    const QStringView key = QStringView(text).mid(ks, e - ks);
    if (!may_be_secret_key(key) || !secret_fields::is_secret_key(key.toString())) continue;
    const qsizetype vend = value_end(text, i);
    out += QStringView(text).mid(copied, i - copied);
    out += hide_value(text, i, vend);
    copied = vend;
    from = std::max(vend, i + 1);
  }
  if (copied == 0) return text;
  out += QStringView(text).mid(std::min(copied, n));
  return out;
}

}  // namespace

QString LogManager::redact_patterns(const QString& text) {
  QString out = text;
  // Authorization headers: the whole value (scheme and credentials) up to a quote or the line end.
  static const QRegularExpression auth_re(QStringLiteral("(\\bauthorization[\"']?\\s*[:=]\\s*[\"']?)[^\\r\\n\"']+"),
                                          QRegularExpression::CaseInsensitiveOption);
  out.replace(auth_re, QStringLiteral("\\1") + kHidden);
  static const QRegularExpression bearer_re(QStringLiteral("\\b(bearer|basic)\\s+[A-Za-z0-9._~+/=-]{6,}"),
                                            QRegularExpression::CaseInsensitiveOption);
  out.replace(bearer_re, QStringLiteral("\\1 ") + kHidden);
  out = hide_url_userinfo(out);
  // After the URLs, so that they stay as they are.
  out = hide_bare_userinfo(out);
  // A password glued to -p on a command line (mysql -pSECRET); a number after -p is a port.
  static const QRegularExpression dash_p_re(QStringLiteral("(^|\\s)-p(?![0-9]+(?:\\s|$))[^\\s'\"]+"));
  out.replace(dash_p_re, QStringLiteral("\\1-p") + kHidden);
  // Signatures of pre-signed object-storage URLs.
  static const QRegularExpression amz_signature_re(QStringLiteral("(\\bX-Amz-Signature=)[^&\\s'\"<>]+"),
                                                   QRegularExpression::CaseInsensitiveOption);
  out.replace(amz_signature_re, QStringLiteral("\\1") + kHidden);
  return hide_secret_values(out);
}

void LogManager::add_redaction(const QString& secret) {
  // Very short values are left alone: hiding them everywhere would make the log unreadable.
  if (secret.size() < MIN_REDACTED_LENGTH) return;
  try {
    TimedLock lock(redaction_mutex_);
    bool added = false;
    for (const QString& form : encoded_forms(secret)) {
      if (form.size() < MIN_REDACTED_LENGTH || redactions_.contains(form)) continue;
      redactions_.append(form);
      if (auto re = percent_pattern(form)) percent_redactions_.append(*re);
      added = true;
    }
    if (!added) return;
    // Longest first, so a secret containing a shorter one is hidden whole.
    std::stable_sort(redactions_.begin(), redactions_.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
  } catch (const LockTimeoutError&) {
    report_failure(QStringLiteral("redaction list busy"));
  }
}

QString LogManager::redact(const QString& text) const {
  QStringList secrets;
  QList<QRegularExpression> percent;
  {
    TimedLock lock(redaction_mutex_);
    secrets = redactions_;
    percent = percent_redactions_;
  }
  QString out = text;
  for (const QString& s : secrets) out.replace(s, kHidden);
  for (const QRegularExpression& re : percent) out.replace(re, kHidden);
  return redact_patterns(out);
}

void LogManager::report_failure(const QString& reason) {
  // One line per failing spell, not one per log call.
  if (failing_.exchange(true)) return;
  const QByteArray line = "Could not write the log: " + reason.toUtf8() + '\n';
  std::fputs(line.constData(), stderr);
  std::fflush(stderr);
}

bool LogManager::open_locked(QString* err) {
  // A log removed or rotated away by someone else (another process of ours) is started afresh, so
  // new lines land in the live file that the log viewer follows.
  if (file_.isOpen() && same_file_on_disk(file_.handle(), path_)) return true;
  if (file_.isOpen()) file_.close();
  const QFileInfo info(path_);
  if (!info.absoluteDir().exists() && !CorePaths::make_private_dir(info.absolutePath())) {
    *err = QStringLiteral("cannot create the folder %1").arg(info.absolutePath());
    return false;
  }
  file_.setFileName(path_);
  if (!file_.open(QIODevice::WriteOnly | QIODevice::Append)) {
    *err = QStringLiteral("%1: %2").arg(path_, file_.errorString());
    return false;
  }
  // The owner's only, also for a log left more open by an earlier version.
  file_.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  return true;
}

bool LogManager::rotate_locked(QString* err) {
  if (file_.isOpen()) file_.close();
  if (backup_count_ <= 0) {
    if (!QFile::resize(path_, 0)) {
      *err = QStringLiteral("cannot truncate %1").arg(path_);
      return false;
    }
    return true;
  }
  const auto backup = [this](int n) { return path_ + QLatin1Char('.') + QString::number(n); };
  QFile::remove(backup(backup_count_));
  for (int n = backup_count_ - 1; n >= 1; --n) {
    if (QFile::exists(backup(n))) QFile::rename(backup(n), backup(n + 1));
  }
  if (!QFile::rename(path_, backup(1))) {
    *err = QStringLiteral("cannot rotate %1").arg(path_);
    return false;
  }
  return true;
}

void LogManager::write(Level level, const QString& msg, bool exc_info) {
  if (!is_enabled_for(level)) return;
  try {
    QString text = msg;
    if (exc_info && std::current_exception()) {
      const auto [type, what] = Err::current_exception_text();
      text += QStringLiteral("\n%1: %2").arg(type, what);
      const QString details = Err::current_exception_details();
      if (!details.isEmpty()) text += QLatin1Char('\n') + details;
    }
    const QString thread_id = QString::number(reinterpret_cast<quintptr>(QThread::currentThreadId()));
    QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss,zzz")) + QLatin1Char(' ') +
                   level_name(level) + QStringLiteral(" [") + thread_id + QStringLiteral("] ") + text;
    line = redact(line);
    const QByteArray bytes = line.toUtf8() + '\n';

    TimedLock lock(file_mutex_);
    QString err;
    if (!open_locked(&err)) {
      report_failure(err);
      return;
    }
    if (max_bytes_ > 0 && file_.size() > 0 && file_.size() + bytes.size() > max_bytes_) {
      if (!rotate_locked(&err) || !open_locked(&err)) {
        report_failure(err);
        return;
      }
    }
    if (file_.write(bytes) != bytes.size() || !file_.flush()) {
      report_failure(QStringLiteral("%1: %2").arg(path_, file_.errorString()));
      file_.close();
      return;
    }
    failing_.store(false);
  } catch (const std::exception& e) {
    report_failure(QString::fromUtf8(e.what()));
  } catch (...) {
    report_failure(QStringLiteral("unknown error"));
  }
}

namespace {
// The level from "core.conf", read directly: the settings classes log, so they cannot be asked here.
bool debug_mode_in_core_conf() {
  QFile in(QDir(CorePaths::config_home()).filePath(QStringLiteral("core.conf")));
  if (!in.open(QIODevice::ReadOnly)) return false;
  const IniDocument doc = IniDocument::parse(QString::fromUtf8(in.readAll()));
  const QString v = doc.value(QStringLiteral("logging"), QStringLiteral("debug_mode")).value_or(QString());
  const QString t = v.trimmed().toLower();
  return t == QLatin1String("true") || t == QLatin1String("1") || t == QLatin1String("yes") || t == QLatin1String("on");
}
}  // namespace

LogManager& log_manager_glbl() {
  static LogManager manager;
  static const bool level_set = [] {
    if (CoreDef::DEBUG || debug_mode_in_core_conf()) manager.set_debug_mode(true);
    return true;
  }();
  (void)level_set;
  return manager;
}

}  // namespace tavrixcore
