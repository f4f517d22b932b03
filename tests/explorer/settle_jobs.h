#pragma once

#include "foundation/thread_coordinator.h"
#include "support/test_support.h"

namespace tavrix_test {

// Lets every background job a test started finish and be handed back, so that none outlives the test.
inline bool settle_jobs(int timeout_ms = 20000) {
  return wait_until([] { return thread_coordinator_glbl().active_job_count() == 0; }, timeout_ms);
}

}  // namespace tavrix_test
