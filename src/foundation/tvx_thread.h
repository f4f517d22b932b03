#pragma once

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <optional>

#include "tavrixcore/core_def/op_result.h"

namespace tavrixcore {
class Logger;
class CoreConf;
}  // namespace tavrixcore
class AppState;
class AppConf;

// Base of every background job. The work runs in _run() on the job's own thread and ends in exactly one
// op_result; the owner reads the results in its on-finished callback, which the coordinator runs on the
// user-interface thread. The coordinator deletes the job after that hand-back.
class TVXThread : public QThread {
  Q_OBJECT

 public:
  using OnFinished = std::function<void(TVXThread*)>;

  // parent: the owner that receives the result (required). The Qt parent is the main window.
  explicit TVXThread(QObject* parent, const QString& success_msg = {}, const QString& error_msg = {},
                     std::optional<bool> verbose_logging = std::nullopt);
  ~TVXThread() override;

  static AppState& session_state();
  static tavrixcore::CoreConf& core_conf();
  static AppConf& app_prefs();
  static tavrixcore::Logger& logger();

  // Drops large results nobody will read; runs on the user-interface thread instead of the callback.
  virtual void purge_payload() {}

  // Seconds since the work started (since construction before that).
  double second_passed() const;
  bool success() const { return op_result.success; }
  QDateTime start_time() const;

  // Identity of the job for the coordinator and the thread managers: unique for the whole process run,
  // so an id remembered by a manager can never name a later job.
  quint64 thread_id() const { return _thread_id; }
  // Name of the concrete job class, for log lines and messages.
  QString class_name() const;
  QString handling_parent_class_name() const { return _handling_parent_class_name; }

  // Qt forgets an interruption request once the thread has ended; the job remembers it for its hand-back.
  void requestInterruption();
  // A user's Stop: the work is interrupted as above, but the job still hands its result back.
  void request_stop();
  bool stop_requested() const { return _stop_requested.load(); }
  // Interrupted for good (shut-down, closed owner): its result is not handed back.
  bool dropped() const { return _interruption_requested.load() || (isInterruptionRequested() && !stop_requested()); }
  bool interruption_requested() const { return _interruption_requested.load() || isInterruptionRequested(); }

  // A job that writes (files, settings, uploads) is never hard-terminated at shut-down; it is waited for.
  bool writes_data() const { return _writes_data.load(); }

  QPointer<QObject> handling_parent;
  QString success_msg;
  QString error_msg;
  tavrixcore::OPResult op_result;
  OnFinished final_on_finished;
  bool postponed_to_run_on_finished = false;
  bool verbose_logging = false;

 protected:
  // The work; the base has none.
  virtual void _run();
  void run() override;

  void set_writes_data(bool writes) { _writes_data.store(writes); }
  // Runs work; an error it throws is logged and ends the job in a failed op_result saying `failed` (with the
  // error's text).
  void run_logging_failure(const QString& failed, const std::function<void()>& work);
  // For loops in _run(): throws CancelledError once the interruption was requested (shut-down, cancel).
  void raise_if_interrupted() const;

 private:
  friend class ThreadCoordinator;
  void _log_initialized();

  bool _initialized_logged = false;

  std::atomic<qint64> _start_msecs;
  std::atomic<bool> _writes_data{false};
  std::atomic<bool> _interruption_requested{false};
  std::atomic<bool> _stop_requested{false};
  quint64 _thread_id;
  QString _handling_parent_class_name;
  QMetaObject::Connection _finished_connection;
};
