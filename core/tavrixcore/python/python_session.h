#pragma once

#include <QJsonObject>
#include <QString>
#include <memory>
#include <mutex>

namespace tavrixcore {

class ChildProcess;

// The one long-lived Python process of the application (script namespace, UDF values while a formula is
// edited, parsing). Requests are "TVX1 <json>" lines on its standard input; replies are the lines of its
// standard output that begin with the record separator and "TVX1 ". A crashed or timed-out process is killed
// and a new one starts at the next request (definitions made before are lost).
class PythonSession {
 public:
  static PythonSession& instance();
  ~PythonSession();

  // Sends one request and waits for its reply. Throws OperationError (NOT_CONFIGURED) when Python cannot
  // start, PythonError "TimeoutError" after timeout_sec (the process is killed), PythonError when the
  // process ended during the request. A new process first loads pandas under a start-up time limit of its
  // own, so timeout_sec counts the request alone.
  QJsonObject request(QJsonObject req, int timeout_sec);
  // Kills the process (the next request starts a new one).
  void stop();
  qint64 pid() const;  // 0 when none runs

 private:
  PythonSession() = default;
  void start_locked();
  void stop_locked();
  QJsonObject exchange_locked(QJsonObject req, int timeout_sec);

  static constexpr int STARTUP_TIMEOUT_SEC = 120;

  mutable std::mutex mutex_;
  std::unique_ptr<ChildProcess> proc_;
  qint64 next_id_ = 1;
  QString cwd_;  // the process's private working folder, removed when it stops
};

}  // namespace tavrixcore
