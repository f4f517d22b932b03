/*
 * Checks how a ThreadManager cuts the link between running jobs and their callbacks, by
 * disconnect() or by destruction. The gated jobs block on a semaphore, so a test can start a job,
 * detach it while it still runs, and then release the gate. That order matters: with an early
 * release the job might finish and call back before it is detached. The probe is copied out of the
 * job before the start because the checks run after the job is gone.
 */
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QtTest>
#include <chrono>
#include <thread>

#include "common/foundation_test_util.h"
#include "foundation/thread_coordinator.h"
#include "foundation/thread_manager.h"
#include "support/lock_holder.h"
#include "support/test_support.h"
#include "tavrixcore/core_def/errors.h"

using foundation_test::FnJob;
using foundation_test::gated_job;
using foundation_test::JobProbe;
using foundation_test::wait_until_gone;

class TestThreadManager : public QObject {
  Q_OBJECT

 private slots:
  void detached_jobs_run_on_and_are_purged();
  void destructor_detaches_recorded_jobs();
  void repeated_disconnect_and_finished_jobs();
  void disconnect_fails_on_lock_time_out();
};

// Two jobs differ in the last argument of start_thread. With false, the job stays off the history
// list, so disconnect() passes it over and its callback still runs; the recorded job completes its
// work without one.
void TestThreadManager::detached_jobs_run_on_and_are_purged() {
  QObject owner;
  ThreadManager manager;
  QSemaphore gate;
  auto* detached = gated_job(&owner, gate);
  auto* kept = gated_job(&owner, gate);
  auto detached_probe = detached->probe;
  auto kept_probe = kept->probe;
  bool detached_called = false;
  bool kept_called = false;
  manager.start_thread(detached, [&](TVXThread*) { detached_called = true; });
  manager.start_thread(
      kept, [&](TVXThread*) { kept_called = true; }, false);
  QCOMPARE(manager._instance_thread_id_history_list, QList<quint64>({detached->thread_id()}));
  manager.disconnect();
  QVERIFY(detached->isRunning());
  // One permit for each of the two gated jobs.
  gate.release(2);
  QVERIFY(wait_until_gone(detached_probe));
  QVERIFY(wait_until_gone(kept_probe));
  QVERIFY(detached_probe->completed);
  QVERIFY(!detached_called);
  QVERIFY(detached_probe->purged);
  QVERIFY(kept_called);
  QVERIFY(!kept_probe->purged);
}

void TestThreadManager::destructor_detaches_recorded_jobs() {
  QObject owner;
  QSemaphore gate;
  bool called = false;
  // Declared outside the block, so it can still be read after the manager and the job are gone.
  std::shared_ptr<JobProbe> probe;
  {
    ThreadManager manager;
    auto* job = gated_job(&owner, gate);
    probe = job->probe;
    manager.start_thread(job, [&](TVXThread*) { called = true; });
  }
  gate.release();
  QVERIFY(wait_until_gone(probe));
  QVERIFY(!called);
  QVERIFY(probe->purged);
}

void TestThreadManager::repeated_disconnect_and_finished_jobs() {
  QObject owner;
  ThreadManager manager;
  manager.disconnect();  // nothing recorded yet
  auto* early = new FnJob(&owner, {});
  auto early_probe = early->probe;
  bool early_called = false;
  manager.start_thread(early, [&](TVXThread*) { early_called = true; });
  // The early job ends before the second disconnect(), so its callback has already run and
  // early_called stays true.
  QVERIFY(wait_until_gone(early_probe));
  // Detached managers still start jobs; a further disconnect detaches them, finished ones are passed over.
  QSemaphore gate;
  auto* late = gated_job(&owner, gate);
  auto late_probe = late->probe;
  bool late_called = false;
  manager.start_thread(late, [&](TVXThread*) { late_called = true; });
  manager.disconnect();
  gate.release();
  QVERIFY(wait_until_gone(late_probe));
  QVERIFY(early_called);
  QVERIFY(!late_called);
  QVERIFY(late_probe->purged);
}

// Holding the coordinator's lock makes disconnect() time out and throw. The flag checked
// afterwards is set even though the call failed.
void TestThreadManager::disconnect_fails_on_lock_time_out() {
  QObject owner;
  QSemaphore gate;
  auto* job = gated_job(&owner, gate);
  auto probe = job->probe;
  bool called = false;
  // Held by pointer so that the test picks the moment of destruction and can time it.
  auto manager = std::make_unique<ThreadManager>();
  manager->start_thread(job, [&](TVXThread*) { called = true; });

  ThreadCoordinator& coordinator = thread_coordinator_glbl();
  tavrix_test::LockHolder holder(coordinator._active_thread_lock);
  QVERIFY_THROWS_EXCEPTION(tavrixcore::LockTimeoutError, manager->disconnect());
  holder.release();
  QVERIFY(manager->_destructor_explicitly_called);
  // The destructor does not try again: the job keeps its callback.
  QElapsedTimer t;
  t.start();
  manager.reset();
  QVERIFY(t.elapsed() < 1000);
  gate.release();
  QVERIFY(wait_until_gone(probe));
  QVERIFY(called);
}

QTEST_GUILESS_MAIN(TestThreadManager)
#include "tst_thread_manager.moc"
