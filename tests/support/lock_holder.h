#pragma once

#include <atomic>
#include <thread>

#include "tavrixcore/core_def/timed_mutex.h"

namespace tavrix_test {

// Holds `mutex` on a thread of its own from construction until release() (or destruction), so that code
// under test meets a lock another thread keeps.
class LockHolder {
 public:
  explicit LockHolder(tavrixcore::TimedMutex& mutex);
  ~LockHolder();
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  // Unlocks and waits for the holding thread to end.
  void release();

 private:
  std::atomic<bool> held_{false};
  std::atomic<bool> release_{false};
  std::thread thread_;
};

}  // namespace tavrix_test
