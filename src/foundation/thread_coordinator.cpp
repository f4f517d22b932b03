#include "foundation/thread_coordinator.h"

#include <QStringList>
#include <QTimer>
#include <algorithm>

#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"

using tavrixcore::LockTimeoutError;
using tavrixcore::TimedLock;

namespace {

tavrixcore::Logger& logger() {
  static tavrixcore::Logger& log = tavrixcore::log_manager_glbl().get_logger();
  return log;
}

qint64 whole_msec(ThreadCoordinator::Clock::duration d) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

QString num(quint64 id) { return QString::number(id); }

}  // namespace

ThreadCoordinator& thread_coordinator_glbl() {
  static ThreadCoordinator coordinator;
  return coordinator;
}

ThreadCoordinator::ThreadCoordinator()
    : last_thread_finish_time(Clock::now()),
      final_estimated_thread_landing_time(Clock::now()),
      _receiver(std::make_unique<QObject>()) {}

ThreadCoordinator::~ThreadCoordinator() = default;

bool ThreadCoordinator::_verbose() const {
  try {
    return static_cast<bool>(tavrixcore::core_conf_glbl().verbose_logging__threading);
  } catch (...) {
    return false;
  }
}

QString ThreadCoordinator::_ids_text() const {
  QStringList ids;
  for (const auto& entry : _active_thread_dict) ids << num(entry.first);
  return QLatin1Char('[') + ids.join(QStringLiteral(", ")) + QLatin1Char(']');
}

void ThreadCoordinator::start_thread(TVXThread* thread, TVXThread::OnFinished final_on_finished) {
  if (!thread) throw tavrixcore::InvalidInputError(QStringLiteral("start_thread called without a thread"));
  const quint64 id = get_thread_id(thread);
  const QPointer<TVXThread> started_job(thread);
  // One hand-back per start, however often a job object is started.
  if (thread->_finished_connection) QObject::disconnect(thread->_finished_connection);
  thread->_finished_connection = QObject::connect(thread, &QThread::finished, _receiver.get(),
                                                  [this, id, started_job] { _on_thread_finished(id, started_job); });
  thread->final_on_finished = std::move(final_on_finished);
  thread->_log_initialized();
  try {
    _register_thread(thread);
  } catch (const LockTimeoutError&) {
    QObject::disconnect(thread->_finished_connection);
    throw;
  }
  thread->start();
}

void ThreadCoordinator::_register_thread(TVXThread* new_thread) {
  TimedLock lock(_active_thread_lock);
  try {
    const quint64 id = get_thread_id(new_thread);
    if (new_thread->verbose_logging) {
      logger().debug(QStringLiteral("Registering thread to active thread list ") + new_thread->class_name() +
                     QStringLiteral(". id: ") + num(id));
      logger().debug(QStringLiteral("Current threads list: ") + _ids_text());
    }
    // Entries of jobs destroyed without an unregistration are dropped here.
    std::erase_if(_active_thread_dict, [](const auto& entry) { return entry.second.isNull(); });
    auto it = std::find_if(_active_thread_dict.begin(), _active_thread_dict.end(),
                           [id](const auto& entry) { return entry.first == id; });
    if (it != _active_thread_dict.end())
      it->second = new_thread;
    else
      _active_thread_dict.emplace_back(id, new_thread);
  } catch (...) {
    // The job still starts; its hand-back finds it through its start connection.
    logger().error(QStringLiteral("Could not register thread"), true);
  }
}

void ThreadCoordinator::_unregister_thread(quint64 dying_thread_id) {
  TimedLock lock(_active_thread_lock);
  try {
    if (_verbose())
      logger().debug(QStringLiteral("Unregistering thread id: ") + num(dying_thread_id) +
                     QStringLiteral(". Current threads list: ") + _ids_text());
    auto it = std::find_if(_active_thread_dict.begin(), _active_thread_dict.end(),
                           [dying_thread_id](const auto& entry) { return entry.first == dying_thread_id; });
    if (it == _active_thread_dict.end()) return;
    if (!it->second.isNull() && it->second->isRunning()) {
      logger().error(QStringLiteral("Trying to unregister thread while it is still running ") +
                     it->second->class_name() + QStringLiteral(". id: ") + num(dying_thread_id));
      return;
    }
    _active_thread_dict.erase(it);
  } catch (...) {
    logger().error(QStringLiteral("Could not de-register thread"), true);
  }
}

std::optional<QPointer<TVXThread>> ThreadCoordinator::_find_thread(quint64 thread_id) {
  TimedLock lock(_active_thread_lock);
  try {
    for (const auto& entry : _active_thread_dict)
      if (entry.first == thread_id) return entry.second;
  } catch (...) {
    logger().error(QStringLiteral("Could not de-register thread id: ") + num(thread_id), true);
  }
  return std::nullopt;
}

int ThreadCoordinator::_calculate_breathing_room_msec(Clock::time_point now, qint64 msec_since_last_on_finished) {
  qint64 wait_msec = 0;
  if (final_estimated_thread_landing_time < now) {
    wait_msec = BREATHING_ROOM_MSEC - msec_since_last_on_finished;
  } else {
    const qint64 msec_till_end_of_queue = whole_msec(final_estimated_thread_landing_time - now);
    wait_msec = msec_till_end_of_queue + BREATHING_ROOM_MSEC;
  }
  if (wait_msec < 0) {
    logger().error(QStringLiteral("Thread wait_msec is calculated wrong: ") + QString::number(wait_msec) +
                   QStringLiteral(". Will reset to 0"));
    wait_msec = 0;
  }
  final_estimated_thread_landing_time = now + std::chrono::milliseconds(wait_msec);
  return static_cast<int>(wait_msec);
}

void ThreadCoordinator::_on_thread_finished(quint64 thread_id, QPointer<TVXThread> started_job) {
  // Called from the event loop, which must never see an exception.
  try {
    _hand_back(thread_id, started_job);
  } catch (...) {
    try {
      logger().error(QStringLiteral("Could not hand back thread id: ") + num(thread_id), true);
    } catch (...) {
    }
  }
}

// A result is never dropped because the table cannot tell: the job connected at its start is handed back
// instead. None when there is nothing to hand back (already settled here).
std::optional<QPointer<TVXThread>> ThreadCoordinator::_look_up_finished(quint64 thread_id,
                                                                        const QPointer<TVXThread>& started_job) {
  QPointer<TVXThread> job;
  try {
    const auto found = _find_thread(thread_id);
    if (found) {
      job = *found;
      if (job.isNull()) {
        if (_verbose())
          logger().debug(QStringLiteral("Underlying c/c++ instance of TVXThread is deleted. id: ") + num(thread_id));
        last_thread_finish_time = Clock::now();
        _unregister_thread(thread_id);
        return std::nullopt;
      }
    } else if (started_job) {
      logger().error(QStringLiteral("Thread finished but could not be located. ") + num(thread_id) +
                     QStringLiteral(". Handing it back all the same"));
      job = started_job;
    } else {
      logger().error(QStringLiteral("Thread finished but could not be located. ") + num(thread_id));
      return std::nullopt;
    }
  } catch (const LockTimeoutError&) {
    logger().error(QStringLiteral("Could not look up finished thread id: ") + num(thread_id) +
                       QStringLiteral(" in time. Handing it back all the same"),
                   true);
    job = started_job;
  }
  return job;
}

// Breathing room for the user-interface thread between hand-backs: true when the hand-back was put off.
bool ThreadCoordinator::_postpone_for_breathing_room(quint64 thread_id, const QPointer<TVXThread>& job,
                                                     const QPointer<TVXThread>& started_job) {
  try {
    if (!job->postponed_to_run_on_finished) {
      const Clock::time_point now = Clock::now();
      const qint64 msec_since_last_on_finished = whole_msec(now - last_thread_finish_time);
      if (msec_since_last_on_finished < BREATHING_ROOM_MSEC || final_estimated_thread_landing_time > now) {
        const int wait_msec = _calculate_breathing_room_msec(now, msec_since_last_on_finished);
        if (_verbose())
          logger().debug(QStringLiteral("Main thread breathing room: will wait ") + QString::number(wait_msec) +
                         QStringLiteral(" msec to execute on_finished code for ") + num(thread_id));
        job->postponed_to_run_on_finished = true;
        QTimer::singleShot(wait_msec, Qt::PreciseTimer, _receiver.get(),
                           [this, thread_id, started_job] { _on_thread_finished(thread_id, started_job); });
        return true;
      }
    }
  } catch (...) {
    logger().error(QStringLiteral("Could not give thread ") + num(thread_id) +
                       QStringLiteral(" breathing room. Will continue running immediately"),
                   true);
  }
  return false;
}

void ThreadCoordinator::_deliver(quint64 thread_id, const QPointer<TVXThread>& job) {
  try {
    if (job->final_on_finished && !job->dropped()) {
      if (job->handling_parent.isNull()) {
        if (_verbose())
          logger().debug(QStringLiteral("Underlying c/c++ instance of ") + job->handling_parent_class_name() +
                         QStringLiteral(" is deleted after thread ") + job->class_name() +
                         QStringLiteral(" with id: ") + num(thread_id) + QStringLiteral(" is finished"));
      } else {
        // A copy: the callback may detach its own job, which clears the stored one.
        const TVXThread::OnFinished callback = job->final_on_finished;
        callback(job.data());
      }
    } else {
      job->purge_payload();
    }
  } catch (...) {
    logger().error(QStringLiteral("Could not run thread on finish code"), true);
  }
}

void ThreadCoordinator::_hand_back(quint64 thread_id, const QPointer<TVXThread>& started_job) {
  if (_verbose())
    logger().debug(QStringLiteral("Thread finished id: ") + num(thread_id) +
                   QStringLiteral(". Current threads list: ") + _ids_text());
  if (thread_id == 0) {
    logger().error(QStringLiteral("thread_id None cannot be located in _on_thread_finished()"));
    return;
  }

  const std::optional<QPointer<TVXThread>> found = _look_up_finished(thread_id, started_job);
  if (!found) return;
  const QPointer<TVXThread> job = *found;
  if (job.isNull()) {
    if (_verbose())
      logger().debug(QStringLiteral("Underlying c/c++ instance of TVXThread is deleted. id: ") + num(thread_id));
    return;
  }
  if (_postpone_for_breathing_room(thread_id, job, started_job)) return;
  _deliver(thread_id, job);

  last_thread_finish_time = Clock::now();
  try {
    _unregister_thread(thread_id);
  } catch (const LockTimeoutError&) {
    // The stale entry is dropped by a later registration once the job object is gone.
    logger().error(QStringLiteral("Could not unregister thread id: ") + num(thread_id) + QStringLiteral(" in time"),
                   true);
  }
  // The results were read in the callback (or purged): the job goes now, not with the main window.
  if (job && !job->isRunning()) job->deleteLater();
}

void ThreadCoordinator::disconnect_tvx_threads(const QList<quint64>& thread_id_list) {
  TimedLock lock(_active_thread_lock);
  try {
    for (const auto& [id, job] : _active_thread_dict) {
      if (job.isNull() || !thread_id_list.contains(id)) continue;
      if (job->verbose_logging)
        logger().debug(QStringLiteral("Disconnecting thread on_finished event ") + job->class_name() +
                       QStringLiteral(" id: ") + num(id));
      job->final_on_finished = nullptr;
    }
  } catch (...) {
    logger().error(QStringLiteral("Could not disconnect thread"), true);
  }
}

QList<QPointer<TVXThread>> ThreadCoordinator::_running_jobs() const {
  // Read without the lock: the table changes only on this (the user-interface) thread, busy here.
  QList<QPointer<TVXThread>> jobs;
  for (const auto& entry : _active_thread_dict)
    if (!entry.second.isNull() && entry.second->isRunning()) jobs << entry.second;
  return jobs;
}

void ThreadCoordinator::_quit_threads() {
  for (const auto& job : _running_jobs()) {
    try {
      job->requestInterruption();
      job->quit();
    } catch (...) {
      logger().error(QStringLiteral("Could not quit() thread"), true);
    }
  }
}

void ThreadCoordinator::_wait_threads() {
  for (const auto& job : _running_jobs()) {
    try {
      job->wait(SHUTDOWN_WAIT_MSEC);
    } catch (...) {
      logger().error(QStringLiteral("Could not wait() thread"), true);
    }
  }
}

void ThreadCoordinator::_terminate_threads() {
  for (const auto& job : _running_jobs()) {
    try {
      if (job->writes_data()) {
        logger().warning(QStringLiteral("Not terminating thread ") + job->class_name() + QStringLiteral(" id: ") +
                         num(job->thread_id()) + QStringLiteral(": it writes data. Waiting for it to finish"));
        continue;
      }
      job->terminate();
    } catch (...) {
      logger().error(QStringLiteral("Could not terminate() thread"), true);
    }
  }
}

void ThreadCoordinator::_wait_writing_threads() {
  for (const auto& job : _running_jobs()) {
    if (!job->writes_data()) continue;
    try {
      while (!job->wait(SHUTDOWN_WAIT_MSEC))
        logger().warning(QStringLiteral("Still waiting for thread ") + job->class_name() + QStringLiteral(" id: ") +
                         num(job->thread_id()) + QStringLiteral(" to finish writing"));
    } catch (...) {
      logger().error(QStringLiteral("Could not wait() thread"), true);
    }
  }
}

void ThreadCoordinator::kill_running_threads() {
  try {
    logger().debug(QStringLiteral("Killing active threads"));
    _quit_threads();
    _wait_threads();
    _terminate_threads();
    _wait_threads();
    _wait_writing_threads();
  } catch (...) {
    try {
      logger().error(QStringLiteral("kill_running_threads had errors"), true);
    } catch (...) {
    }
  }
}
