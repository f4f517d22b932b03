#pragma once

#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <atomic>

#include "tavrixcore/core_def/timed_mutex.h"

namespace tavrixcore {

class LogManager;

// Writes to the log of its manager. exc_info = true (inside a catch) appends the exception in flight.
class Logger {
 public:
  void debug(const QString& msg, bool exc_info = false);
  void info(const QString& msg, bool exc_info = false);
  void warning(const QString& msg, bool exc_info = false);
  void error(const QString& msg, bool exc_info = false);

 private:
  friend class LogManager;
  explicit Logger(LogManager* manager) : manager_(manager) {}
  LogManager* manager_;
};

// The core's log: lines "yyyy-MM-dd hh:mm:ss,zzz LEVEL [thread-id] message", rotated by size. Every line
// (message, exception text and details) is redacted: registered secrets in clear, URL-encoded (hex digits in
// either case), JSON-escaped (slashes escaped or not) and Base64 form, and by pattern the values of secret keys
// (password=..., "token": "..."), user-info passwords (with or without a scheme), -p passwords of command
// lines, X-Amz-Signature values and Authorization/Bearer values become "***". Logging never fails: an I/O failure
// prints one line "Could not write the log: ..." to standard error and the caller carries on.
class LogManager {
 public:
  enum class Level : int { DEBUG = 10, INFO = 20, WARNING = 30, ERROR = 40 };
  static constexpr qint64 DEFAULT_MAX_BYTES = 10 * 1024 * 1024;
  static constexpr int DEFAULT_BACKUP_COUNT = 3;
  // Known values shorter than this are not hidden by value (patterns still apply).
  static constexpr int MIN_REDACTED_LENGTH = 6;

  // An empty path means the core's log file (CorePaths::log_path()).
  explicit LogManager(const QString& log_path = {}, qint64 max_bytes = DEFAULT_MAX_BYTES,
                      int backup_count = DEFAULT_BACKUP_COUNT);
  ~LogManager();
  LogManager(const LogManager&) = delete;
  LogManager& operator=(const LogManager&) = delete;

  Logger& get_logger() { return logger_; }
  void add_redaction(const QString& secret);
  // Known values, then patterns. Anything that writes secrets-bearing text elsewhere (traffic logs) uses it too.
  QString redact(const QString& text) const;
  // The pattern part of redact() alone.
  static QString redact_patterns(const QString& text);

  void set_level(Level level) { level_.store(static_cast<int>(level)); }
  Level level() const { return static_cast<Level>(level_.load()); }
  void set_debug_mode(bool on) { set_level(on ? Level::DEBUG : Level::INFO); }
  bool is_enabled_for(Level level) const { return static_cast<int>(level) >= level_.load(); }
  QString log_path() const { return path_; }

  void write(Level level, const QString& msg, bool exc_info = false);
  static QString level_name(Level level);

 private:
  bool open_locked(QString* err);
  bool rotate_locked(QString* err);
  void report_failure(const QString& reason);

  QString path_;
  qint64 max_bytes_;
  int backup_count_;
  std::atomic<int> level_;
  Logger logger_{this};
  mutable TimedMutex redaction_mutex_{QStringLiteral("log redactions")};
  QStringList redactions_;                        // longest first
  QList<QRegularExpression> percent_redactions_;  // percent-encoded forms, hex digits in either case
  TimedMutex file_mutex_{QStringLiteral("log file")};
  QFile file_;
  std::atomic<bool> failing_{false};
};

LogManager& log_manager_glbl();

}  // namespace tavrixcore
