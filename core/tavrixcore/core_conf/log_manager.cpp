#include "tavrixcore/core_conf/log_manager.h"

#include <sys/stat.h>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <cstdio>
#include <exception>

#include "tavrixcore/core_conf/core_paths.h"
#include "tavrixcore/core_conf/ini_document.h"
#include "tavrixcore/core_def/core_def.h"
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
  if (file_.isOpen()) file_.close();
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

void LogManager::add_redaction(const QString& secret) {
  if (secret.isEmpty()) return;
  try {
    TimedLock lock(redaction_mutex_);
    if (redactions_.contains(secret)) return;
    redactions_.append(secret);
    // Longest first, so a secret containing a shorter one is hidden whole.
    std::stable_sort(redactions_.begin(), redactions_.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
  } catch (const LockTimeoutError&) {
    report_failure(QStringLiteral("redaction list busy"));
  }
}

QString LogManager::redact(const QString& text) const {
  QStringList secrets;
  {
    TimedLock lock(redaction_mutex_);
    secrets = redactions_;
  }
  QString out = text;
  for (const QString& s : secrets) out.replace(s, QStringLiteral("***"));
  return out;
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
  if (!QDir().mkpath(info.absolutePath())) {
    *err = QStringLiteral("cannot create the folder %1").arg(info.absolutePath());
    return false;
  }
  file_.setFileName(path_);
  if (!file_.open(QIODevice::WriteOnly | QIODevice::Append)) {
    *err = QStringLiteral("%1: %2").arg(path_, file_.errorString());
    return false;
  }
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
