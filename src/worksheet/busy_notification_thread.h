#pragma once

#include "foundation/tvx_thread.h"

// Waits a moment so that the tab can say it is busy when its work takes longer; touches no shared data.
class BusyNotificationThread : public TVXThread {
  Q_OBJECT

 public:
  using TVXThread::TVXThread;

  // Shorter waits for tests; the tab always uses the application's default.
  static int wait_msec();
  static void set_wait_msec_for_tests(int msec);

 protected:
  void _run() override;
};
