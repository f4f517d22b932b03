/*
 * Locks and unlocks the mutex on one thread, steered by two atomic flags.
 */
#include "support/lock_holder.h"

#include <chrono>

namespace tavrix_test {

LockHolder::LockHolder(tavrixcore::TimedMutex& mutex) {
  thread_ = std::thread([this, &mutex] {
    mutex.lock();
    held_ = true;
    while (!release_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    mutex.unlock();
  });
  while (!held_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LockHolder::~LockHolder() { release(); }

void LockHolder::release() {
  release_ = true;
  // A second call, as from the destructor after release(), finds nothing to join.
  if (thread_.joinable()) thread_.join();
}

}  // namespace tavrix_test
