#include "foundation/thread_manager.h"

#include "foundation/thread_coordinator.h"
#include "tavrixcore/core_conf/log_manager.h"

ThreadManager::~ThreadManager() {
  if (_destructor_explicitly_called) return;
  try {
    disconnect();
  } catch (...) {
    try {
      tavrixcore::log_manager_glbl().get_logger().error(
          QStringLiteral("Could not disconnect threads of a destroyed owner"), true);
    } catch (...) {
    }
  }
}

void ThreadManager::start_thread(TVXThread* thread, TVXThread::OnFinished on_finished, bool auto_disconnect) {
  if (auto_disconnect) _instance_thread_id_history_list.append(ThreadCoordinator::get_thread_id(thread));
  thread_coordinator_glbl().start_thread(thread, std::move(on_finished));
}

void ThreadManager::disconnect() {
  _destructor_explicitly_called = true;
  thread_coordinator_glbl().disconnect_tvx_threads(_instance_thread_id_history_list);
}
