/*
 * Puts a time limit on taking a recursive mutex and throws LockTimeoutError when it runs out.
 * TimedLock takes the mutex in its constructor and releases it in its destructor.
 */
#include "tavrixcore/core_def/timed_mutex.h"

#include <chrono>

#include "tavrixcore/core_def/errors.h"

namespace tavrixcore {

namespace {
[[noreturn]] void throw_timeout(const QString& name) {
  throw LockTimeoutError(name.isEmpty() ? QStringLiteral("Could not acquire a lock within 3 seconds")
                                        : QStringLiteral("Could not acquire the lock '%1' within 3 seconds").arg(name));
}
}  // namespace

bool TimedMutex::try_lock_for_ms(int ms) {
  // An uncontended lock, or one this thread already holds, is taken here without any timed wait.
  if (m_.try_lock()) return true;
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer does not see the steady-clock wait (pthread_mutex_clocklock); the system-clock one it does.
  return m_.try_lock_until(std::chrono::system_clock::now() + std::chrono::milliseconds(ms));
#else
  return m_.try_lock_for(std::chrono::milliseconds(ms));
#endif
}

void TimedMutex::lock() {
  if (!try_lock_for_ms(TIMEOUT_MS)) throw_timeout(name_);
}

TimedLock::TimedLock(TimedMutex& m, int timeout_ms) : m_(m) {
  // When this throws, the guard was never constructed, so its destructor does not run and nothing
  // is unlocked by mistake.
  if (!m_.try_lock_for_ms(timeout_ms)) throw_timeout(m_.name());
}

TimedLock::~TimedLock() { m_.unlock(); }

}  // namespace tavrixcore
