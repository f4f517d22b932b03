#include <QElapsedTimer>
#include <QtTest>
#include <atomic>
#include <thread>

#include "support/moved_clock.h"
#include "tavrixcore/core_def/core_clock.h"

using namespace tavrixcore;

// Waits on the core's clock: they end when the clock gets to their time, however it got there.
class TestCoreClock : public QObject {
  Q_OBJECT
 private slots:
  void a_wait_follows_the_clock() {
    MovedClock clock;
    QElapsedTimer t;
    t.start();
    QVERIFY(CoreClock::wait_until(CoreClock::now_ms() - 1));
    QVERIFY(t.elapsed() < 50);
    // An hour ahead: still waiting until the clock is moved on by that hour.
    std::atomic<bool> done{false};
    std::thread waiter([&, due = CoreClock::now_ms() + 3600 * 1000] { done = CoreClock::wait_until(due); });
    QTest::qWait(150);
    QVERIFY(!done);
    clock.move_on(3600);
    waiter.join();
    QVERIFY(done);
    QVERIFY(t.elapsed() < 5000);
  }

  void a_stop_ends_the_wait() {
    std::atomic<bool> stop{false};
    std::atomic<int> outcome{-1};
    std::thread waiter([&, due = CoreClock::now_ms() + 3600 * 1000] {
      outcome = CoreClock::wait_until(due, [&] { return stop.load(); }) ? 1 : 0;
    });
    QTest::qWait(100);
    QCOMPARE(outcome.load(), -1);
    stop = true;
    waiter.join();
    QCOMPARE(outcome.load(), 0);
  }
};

QTEST_GUILESS_MAIN(TestCoreClock)
#include "tst_core_clock.moc"
