#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "foundation/tvx_thread.h"
#include "tavrixcore/core_def/timed_mutex.h"

// The one registry of running background jobs. Starts them, and hands each finished job back to its
// owner's callback on the user-interface thread, at least BREATHING_ROOM_MSEC apart.
class ThreadCoordinator {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr int BREATHING_ROOM_MSEC = 10;
  // Shut-down: how long each wait pass waits for one job.
  static constexpr int SHUTDOWN_WAIT_MSEC = 1000;

  ThreadCoordinator();
  ~ThreadCoordinator();
  ThreadCoordinator(const ThreadCoordinator&) = delete;
  ThreadCoordinator& operator=(const ThreadCoordinator&) = delete;

  // Takes over the job once it is started: it is deleted after its hand-back. Throws LockTimeoutError
  // (the job then is not started and stays the caller's).
  void start_thread(TVXThread* thread, TVXThread::OnFinished final_on_finished);

  // Detaches the listed jobs from their callbacks; they run on and their payload is purged on finish.
  void disconnect_tvx_threads(const QList<quint64>& thread_id_list);

  // Shut-down: interrupt and quit every job, wait, terminate those that still run and write nothing,
  // wait again, and wait for writing jobs until they are done.
  void kill_running_threads();
  // Jobs started and not yet handed back (read on the user-interface thread).
  int active_job_count() const { return static_cast<int>(_active_thread_dict.size()); }

  static quint64 get_thread_id(const TVXThread* thread) { return thread ? thread->thread_id() : 0; }

 private:
  friend class TestThreadCoordinator;
  friend class TestThreadManager;

  void _register_thread(TVXThread* new_thread);
  void _unregister_thread(quint64 dying_thread_id);
  // nullopt: not registered; a null pointer: registered, but the job object was destroyed.
  std::optional<QPointer<TVXThread>> _find_thread(quint64 thread_id);
  int _calculate_breathing_room_msec(Clock::time_point now, qint64 msec_since_last_on_finished);
  // started_job: the job as connected at its start, used when the table cannot tell.
  void _on_thread_finished(quint64 thread_id = 0, QPointer<TVXThread> started_job = {});
  void _hand_back(quint64 thread_id, const QPointer<TVXThread>& started_job);
  std::optional<QPointer<TVXThread>> _look_up_finished(quint64 thread_id, const QPointer<TVXThread>& started_job);
  bool _postpone_for_breathing_room(quint64 thread_id, const QPointer<TVXThread>& job,
                                    const QPointer<TVXThread>& started_job);
  // Runs the job's hand-back, or drops its payload when nobody takes it.
  void _deliver(quint64 thread_id, const QPointer<TVXThread>& job);
  void _quit_threads();
  void _wait_threads();
  void _terminate_threads();
  void _wait_writing_threads();

  bool _verbose() const;
  QString _ids_text() const;
  QList<QPointer<TVXThread>> _running_jobs() const;

  std::vector<std::pair<quint64, QPointer<TVXThread>>> _active_thread_dict;
  tavrixcore::TimedMutex _active_thread_lock{QStringLiteral("active threads")};
  Clock::time_point last_thread_finish_time;
  Clock::time_point final_estimated_thread_landing_time;
  // Lives on the user-interface thread: finished signals and timers are delivered through it.
  std::unique_ptr<QObject> _receiver;
};

ThreadCoordinator& thread_coordinator_glbl();
