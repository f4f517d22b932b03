#pragma once

#include <QString>
#include <mutex>

namespace tavrixcore {

// The one lock of the project: every acquisition waits at most 3 seconds, then throws LockTimeoutError.
class TimedMutex {
 public:
  static constexpr int TIMEOUT_MS = 3000;
  explicit TimedMutex(QString name = {}) : name_(std::move(name)) {}
  void lock();
  void unlock() { m_.unlock(); }
  bool try_lock_for_ms(int ms);
  const QString& name() const { return name_; }

 private:
  std::recursive_timed_mutex m_;
  QString name_;
};

// RAII guard over TimedMutex; throws LockTimeoutError when the lock is not had within the time-out.
class TimedLock {
 public:
  explicit TimedLock(TimedMutex& m, int timeout_ms = TimedMutex::TIMEOUT_MS);
  ~TimedLock();
  TimedLock(const TimedLock&) = delete;
  TimedLock& operator=(const TimedLock&) = delete;

 private:
  TimedMutex& m_;
};

}  // namespace tavrixcore
