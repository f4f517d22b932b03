/*
 * Follows a job through ThreadCoordinator: registered in a table and started, run on its own
 * thread, handed back to its callback on the main thread, then unregistered and deleted.
 * Semaphores and atomic flags hold a job at a known point so that a test can act while it runs,
 * and LogCapture shows the paths that leave a message. Once start_thread has succeeded the
 * coordinator deletes the job, so tests keep the job's probe and read that afterwards. Hand-backs
 * need the main event loop to turn, so the tests wait for them with wait_until and
 * wait_until_gone.
 */
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QtTest>
#include <chrono>
#include <thread>

#include "common/foundation_test_util.h"
#include "foundation/thread_coordinator.h"
#include "support/lock_holder.h"
#include "support/test_support.h"
#include "tavrixcore/core_def/errors.h"

using foundation_test::FnJob;
using foundation_test::gated_job;
using foundation_test::JobProbe;
using foundation_test::LogCapture;
using foundation_test::wait_until_gone;
using Clock = std::chrono::steady_clock;

class TestThreadCoordinator : public QObject {
  Q_OBJECT

 private:
  static int table_size(ThreadCoordinator& c) { return static_cast<int>(c._active_thread_dict.size()); }

 private slots:
  void job_runs_off_ui_thread_and_callback_on_it();
  void hand_backs_keep_order_and_spacing();
  void breathing_room_data();
  void breathing_room();
  void destroyed_owner_gets_nothing();
  void interruption_or_no_callback_purges_payload_data();
  void interruption_or_no_callback_purges_payload();
  void raising_callback_is_logged_and_job_still_released();
  void job_missing_from_table_is_still_handed_back();
  void missing_id_and_running_job_stay_put();
  void start_fails_on_lock_time_out();
  void hand_back_survives_lock_time_out();
  void shutdown_waits_for_writing_job();
  void shutdown_lets_polling_job_end_and_terminates_stuck_one();
};

void TestThreadCoordinator::job_runs_off_ui_thread_and_callback_on_it() {
  ThreadCoordinator coordinator;
  QObject owner;
  auto* job = new FnJob(&owner, {}, QStringLiteral("Done"));
  // Taken before the start, because the job is deleted after its hand-back while the probe must
  // still be readable.
  auto probe = job->probe;
  QThread* callback_thread = nullptr;
  QString payload_seen;
  coordinator.start_thread(job, [&](TVXThread* finished) {
    callback_thread = QThread::currentThread();
    // The callback gets the base type; the cast holds because this callback is registered for an
    // FnJob. The payload has to be copied out here, before the job is released.
    payload_seen = static_cast<FnJob*>(finished)->payload;
    QCOMPARE(finished->op_result.msg, QStringLiteral("Done"));
  });
  QVERIFY(tavrix_test::wait_until([&] { return callback_thread != nullptr; }));
  QVERIFY(probe->run_thread.load() != QCoreApplication::instance()->thread());
  QCOMPARE(callback_thread, QCoreApplication::instance()->thread());
  QCOMPARE(payload_seen, QStringLiteral("payload"));
  QVERIFY(!probe->purged);
  // The finished job is deleted and unregistered: jobs do not pile up.
  QVERIFY(wait_until_gone(probe));
  QCOMPARE(table_size(coordinator), 0);
}

void TestThreadCoordinator::hand_backs_keep_order_and_spacing() {
  ThreadCoordinator coordinator;
  QObject owner;
  constexpr int n = 5;
  QList<int> order;
  QList<Clock::time_point> starts;
  QList<bool> postponed;
  QList<FnJob*> jobs;
  // One gate per job lets the test decide the order in which they finish.
  QSemaphore gates[n];
  for (int i = 0; i < n; ++i) {
    jobs << gated_job(&owner, gates[i]);
    // i is captured by value, since the callbacks run after the loop has moved on.
    coordinator.start_thread(jobs[i], [&, i](TVXThread* job) {
      starts << Clock::now();
      order << i;
      postponed << job->postponed_to_run_on_finished;
      QCOMPARE(QThread::currentThread(), QCoreApplication::instance()->thread());
    });
  }
  // A quiet spell: the first hand-back of the burst goes at once.
  QVERIFY(tavrix_test::wait_until([&] {
    const auto now = Clock::now();
    // Both conditions must hold, or the first hand-back would itself be postponed and the check on
    // postponed[0] would fail.
    return coordinator.final_estimated_thread_landing_time < now &&
           now - coordinator.last_thread_finish_time >
               std::chrono::milliseconds(ThreadCoordinator::BREATHING_ROOM_MSEC);
  }));
  // Finish them one after the other without letting the event loop run: a burst of hand-backs.
  for (int i = 0; i < n; ++i) {
    gates[i].release();
    // wait() returns when the job's thread has ended but runs no callbacks, so the five hand-backs
    // pile up for the loop below.
    QVERIFY(jobs[i]->wait(5000));
  }
  QVERIFY(tavrix_test::wait_until([&] { return order.size() == n; }));
  QCOMPARE(order, QList<int>({0, 1, 2, 3, 4}));
  QVERIFY(!postponed[0]);
  for (int i = 1; i < n; ++i) {
    QVERIFY2(postponed[i], "every hand-back after the first of a burst waits its turn");
    // Each is due 10 ms behind the one before (whole milliseconds, so at least 9 per step).
    const auto since_first = std::chrono::duration_cast<std::chrono::microseconds>(starts[i] - starts[0]).count();
    // The last job, i = 4, must start at least 36 ms after the first; the nominal gap is 40 ms,
    // less up to one lost to whole milliseconds per step.
    QVERIFY2(since_first >= 9000 * i, qPrintable(QStringLiteral("hand-back %1 after %2 us").arg(i).arg(since_first)));
  }
}

void TestThreadCoordinator::breathing_room_data() {
  QTest::addColumn<int>("landing_offset_us");  // final landing time relative to now
  QTest::addColumn<int>("msec_since_last");
  QTest::addColumn<int>("expected_wait");
  // The landing time has passed, so the wait is what remains of the room since the last finish: 10
  // - 3 = 7.
  QTest::newRow("quiet: rest of the 10 ms") << -5000 << 3 << 7;
  // 5700 us shorten to 5 whole milliseconds, plus 10 gives 15; the time since the last finish
  // plays no part.
  QTest::newRow("queue pending: whole ms to its end plus 10") << 5700 << 0 << 15;
  // Taken as pending it gives 0 + 10; taken as quiet it would be 10 - 2 = 8.
  QTest::newRow("landing exactly now counts as pending") << 0 << 2 << 10;
  // 10 - 25 is -15, which is reset to 0 and logged.
  QTest::newRow("long quiet: negative reset to 0") << -5000 << 25 << 0;
}

void TestThreadCoordinator::breathing_room() {
  QFETCH(int, landing_offset_us);
  QFETCH(int, msec_since_last);
  QFETCH(int, expected_wait);
  ThreadCoordinator coordinator;
  const Clock::time_point now = Clock::now();
  coordinator.final_estimated_thread_landing_time = now + std::chrono::microseconds(landing_offset_us);
  LogCapture log;
  QCOMPARE(coordinator._calculate_breathing_room_msec(now, msec_since_last), expected_wait);
  // The landing time moves to the end of this wait, so the next hand-back queues behind it: after
  // a wait of 7 ms, a second call with the same now would give 7 + 10 = 17.
  QVERIFY(coordinator.final_estimated_thread_landing_time == now + std::chrono::milliseconds(expected_wait));
  QCOMPARE(log.count(QStringLiteral("Thread wait_msec is calculated wrong")), expected_wait == 0 ? 1 : 0);
}

void TestThreadCoordinator::destroyed_owner_gets_nothing() {
  ThreadCoordinator coordinator;
  // On the heap so that it can be destroyed while the gate still holds the job; the job must live
  // on without its owner.
  auto* owner = new QObject;
  QSemaphore gate;
  auto* job = gated_job(owner, gate);
  auto probe = job->probe;
  bool called = false;
  coordinator.start_thread(job, [&](TVXThread*) { called = true; });
  delete owner;
  gate.release();
  QVERIFY(wait_until_gone(probe));
  QVERIFY(!called);
  // Unlike an interrupted job, one whose owner is gone is released without a purge.
  QVERIFY(!probe->purged);
  QCOMPARE(table_size(coordinator), 0);
}

void TestThreadCoordinator::interruption_or_no_callback_purges_payload_data() {
  QTest::addColumn<bool>("with_callback");
  QTest::addColumn<bool>("interrupt");
  QTest::newRow("interrupted") << true << true;
  QTest::newRow("no callback") << false << false;
}

void TestThreadCoordinator::interruption_or_no_callback_purges_payload() {
  QFETCH(bool, with_callback);
  QFETCH(bool, interrupt);
  ThreadCoordinator coordinator;
  QObject owner;
  std::atomic<bool> go{false};
  // Polls the interruption request like every long job should.
  auto* job = new FnJob(&owner, [&go, interrupt](FnJob& self) {
    while (!go) QThread::msleep(2);
    if (interrupt) {
      for (;;) {
        // Throws once the interruption is requested, which is the only way out of this endless
        // loop.
        self.raise_if_interrupted();
        QThread::msleep(2);
      }
    }
  });
  auto probe = job->probe;
  bool called = false;
  coordinator.start_thread(
      job, with_callback ? TVXThread::OnFinished([&](TVXThread*) { called = true; }) : TVXThread::OnFinished());
  // Requested before go is set, so the job's first check already finds the request.
  if (interrupt) job->requestInterruption();
  go = true;
  QVERIFY(wait_until_gone(probe));
  QVERIFY(!called);
  QVERIFY(probe->purged);
  QCOMPARE(table_size(coordinator), 0);
}

void TestThreadCoordinator::raising_callback_is_logged_and_job_still_released() {
  ThreadCoordinator coordinator;
  QObject owner;
  auto* job = new FnJob(&owner, {});
  auto probe = job->probe;
  LogCapture log;
  // The exception is thrown on the main thread and must be caught before it reaches Qt's event
  // loop, which does not support exceptions passing through it.
  coordinator.start_thread(job, [](TVXThread*) { throw tavrixcore::InvalidInputError(QStringLiteral("boom")); });
  QVERIFY(wait_until_gone(probe));
  QCOMPARE(table_size(coordinator), 0);
  QVERIFY(log.text().contains(QStringLiteral("Could not run thread on finish code")));
  QVERIFY(log.text().contains(QStringLiteral("boom")));
}

void TestThreadCoordinator::job_missing_from_table_is_still_handed_back() {
  ThreadCoordinator coordinator;
  QObject owner;
  // Keeps the job running while its table entry is taken away, so that the finish is sure to come
  // after the loss.
  QSemaphore gate;
  auto* job = gated_job(&owner, gate);
  auto probe = job->probe;
  bool called = false;
  coordinator.start_thread(job, [&](TVXThread*) { called = true; });
  // As if its registration had failed.
  coordinator._active_thread_dict.clear();
  LogCapture log;
  gate.release();
  QVERIFY(wait_until_gone(probe));
  QVERIFY(called);
  QVERIFY(log.text().contains(QStringLiteral("Thread finished but could not be located. ")));
}

void TestThreadCoordinator::missing_id_and_running_job_stay_put() {
  ThreadCoordinator coordinator;
  QObject owner;
  QSemaphore gate;
  auto* job = gated_job(&owner, gate);
  auto probe = job->probe;
  coordinator.start_thread(job, {});
  LogCapture log;
  // Called by hand, not by a finishing job, so there is no id to look up; it must log this and
  // leave the table alone.
  coordinator._on_thread_finished();
  QVERIFY(log.text().contains(QStringLiteral("thread_id None cannot be located in _on_thread_finished()")));
  // Refused while the job runs: the entry stays, as the table size of 1 shows, and goes only after
  // the real finish.
  coordinator._unregister_thread(job->thread_id());
  QVERIFY(log.text().contains(QStringLiteral("Trying to unregister thread while it is still running")));
  QCOMPARE(table_size(coordinator), 1);
  gate.release();
  QVERIFY(wait_until_gone(probe));
  QCOMPARE(table_size(coordinator), 0);
}

void TestThreadCoordinator::start_fails_on_lock_time_out() {
  ThreadCoordinator coordinator;
  QObject owner;
  // Held across start_thread, so that registering the job times out; the throw must come before
  // the thread starts and leave no entry behind.
  tavrix_test::LockHolder holder(coordinator._active_thread_lock);
  auto* job = new FnJob(&owner, {});
  QVERIFY_THROWS_EXCEPTION(tavrixcore::LockTimeoutError, coordinator.start_thread(job, [](TVXThread*) {}));
  holder.release();
  QVERIFY(!job->isRunning());
  QVERIFY(!job->probe->ran);
  QCOMPARE(table_size(coordinator), 0);
  delete job;  // not started: still the caller's
}

void TestThreadCoordinator::hand_back_survives_lock_time_out() {
  ThreadCoordinator coordinator;
  QObject owner;
  QSemaphore gate;
  auto* job = gated_job(&owner, gate);
  auto probe = job->probe;
  std::atomic<bool> called{false};
  coordinator.start_thread(job, [&](TVXThread*) { called = true; });
  std::atomic<bool> held{false};
  // Takes the lock only after start_thread, which needs it to register the job, and keeps it until
  // the callback has run. The callback can therefore come only if the hand-back goes on without
  // the lock.
  std::thread holder([&] {
    coordinator._active_thread_lock.lock();
    held = true;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!called && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    coordinator._active_thread_lock.unlock();
  });
  while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  LogCapture log;
  gate.release();
  // 15 s is shorter than the holder's 20 s limit, so a callback that came only once the lock was
  // free would fail here.
  QVERIFY(tavrix_test::wait_until([&] { return called.load(); }, 15000));
  holder.join();
  QVERIFY(log.text().contains(QStringLiteral("in time. Handing it back all the same")));
  QVERIFY(wait_until_gone(probe));
  // The entry may outlast the job, as it can go only when the lock is free again, so the size is
  // waited for, not compared at once.
  QVERIFY(tavrix_test::wait_until([&] { return table_size(coordinator) == 0; }));
}

void TestThreadCoordinator::shutdown_waits_for_writing_job() {
  ThreadCoordinator coordinator;
  QObject owner;
  // Ignores the interruption request and outlasts both wait passes.
  auto* job = new FnJob(&owner, [](FnJob&) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 2600) QThread::msleep(10);
  });
  // This flag makes the shutdown wait for the job's own end; the stuck job in the next test has no
  // such flag and is terminated.
  job->set_writes_data(true);
  auto probe = job->probe;
  LogCapture log;
  coordinator.start_thread(job, {});
  // The body must have begun, or the shutdown would not meet a job in the middle of its work.
  QVERIFY(tavrix_test::wait_until([&] { return probe->ran.load(); }));
  coordinator.kill_running_threads();
  // Checked with no wait in between: kill_running_threads() may return only when the writing job
  // has run to its end.
  QVERIFY(probe->completed);
  QVERIFY(!job->isRunning());
  QVERIFY(log.text().contains(QStringLiteral("it writes data. Waiting for it to finish")));
  QVERIFY(wait_until_gone(probe));
}

void TestThreadCoordinator::shutdown_lets_polling_job_end_and_terminates_stuck_one() {
  ThreadCoordinator coordinator;
  QObject owner;
  // Returns normally once asked, so its probe ends up completed. The other job ignores the request
  // and can only be terminated, which leaves completed false.
  auto* polite = new FnJob(&owner, [](FnJob& self) {
    while (!self.isInterruptionRequested()) QThread::msleep(2);
  });
  auto* stuck = new FnJob(&owner, [](FnJob&) {
    for (;;) QThread::msleep(10);
  });
  auto polite_probe = polite->probe;
  auto stuck_probe = stuck->probe;
  coordinator.start_thread(polite, {});
  coordinator.start_thread(stuck, {});
  QVERIFY(tavrix_test::wait_until([&] { return polite_probe->ran && stuck_probe->ran; }));
  QElapsedTimer t;
  t.start();
  coordinator.kill_running_threads();
  QVERIFY(!polite->isRunning());
  QVERIFY(!stuck->isRunning());
  QVERIFY(polite_probe->completed);
  QVERIFY(!stuck_probe->completed);
  // The lower bound shows that the stuck job got time to end by itself before it was terminated;
  // the upper one that the shutdown does not hang on it.
  QVERIFY2(t.elapsed() >= 900 && t.elapsed() < 4000, qPrintable(QString::number(t.elapsed())));
  QVERIFY(wait_until_gone(polite_probe));
  // A terminated job has to be released as well, not only one that ended by itself.
  QVERIFY(wait_until_gone(stuck_probe));
}

QTEST_GUILESS_MAIN(TestThreadCoordinator)
#include "tst_thread_coordinator.moc"
