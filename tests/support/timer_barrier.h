#pragma once

#include <QObject>
#include <QTimer>

#include "support/test_support.h"

namespace tavrix_test {

// Processes events until a timer armed now with `ms` has fired. Qt fires precise timers in the order they fall
// due, so every timer armed before it with a shorter interval (the code's single shots below two seconds) has
// fired by then: what a test checks afterwards did or did not happen for good.
inline bool timers_armed_before_fired(int ms, int timeout_ms = 30000) {
  QObject context;
  bool fired = false;
  QTimer::singleShot(ms, Qt::PreciseTimer, &context, [&fired] { fired = true; });
  return wait_until([&fired] { return fired; }, ms + timeout_ms);
}

}  // namespace tavrix_test
