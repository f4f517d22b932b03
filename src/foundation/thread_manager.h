#pragma once

#include <QList>

#include "foundation/tvx_thread.h"

// Starts one owner's jobs through the coordinator and detaches them when the owner goes away.
class ThreadManager {
 public:
  ThreadManager() = default;
  ~ThreadManager();
  ThreadManager(const ThreadManager&) = delete;
  ThreadManager& operator=(const ThreadManager&) = delete;

  // on_finished may be empty (nobody takes the result). With auto_disconnect, disconnect() detaches the job.
  void start_thread(TVXThread* thread, TVXThread::OnFinished on_finished, bool auto_disconnect = true);
  // Detaches every job started with auto_disconnect; they run on, and their results are purged.
  // Throws LockTimeoutError when the coordinator's lock is not had within 3 seconds.
  void disconnect();

 private:
  friend class TestThreadManager;

  QList<quint64> _instance_thread_id_history_list;
  bool _destructor_explicitly_called = false;
};
