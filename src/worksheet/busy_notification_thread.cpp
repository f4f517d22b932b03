/*
 * Sleeps on its own thread for the time wait_msec picks, then ends.
 */
#include "worksheet/busy_notification_thread.h"

#include <QDeadlineTimer>
#include <atomic>

#include "foundation/app_def.h"

namespace {
std::atomic<int>& wait_override() {
  static std::atomic<int> msec{-1};
  return msec;
}
}  // namespace

int BusyNotificationThread::wait_msec() {
  const int o = wait_override().load();
  // Zero counts as an override; a negative value, such as the initial -1, selects the default,
  // converted from seconds to milliseconds.
  return o >= 0 ? o : AppDef::SLEEP_TO_DISPLAY_TAB_IS_BUSY_SEC * 1000;
}

void BusyNotificationThread::set_wait_msec_for_tests(int msec) { wait_override().store(msec); }

void BusyNotificationThread::_run() { QThread::msleep(static_cast<unsigned long>(wait_msec())); }

// Compiled here, after the core metatype declarations this class relies on.
#include "moc_busy_notification_thread.cpp"
