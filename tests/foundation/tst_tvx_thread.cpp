/*
 * Covers the life of a TVXThread: what op_result holds after the work, which lines are logged, how
 * the verbose flag is chosen and when the clock starts. Most jobs are FnJob objects whose work is
 * a lambda. Tests that start a job directly wait for it before reading its result, while the
 * verbose test goes through a ThreadCoordinator and waits for the callback.
 */
#include <QCoreApplication>
#include <QtTest>

#include "common/foundation_test_util.h"
#include "foundation/thread_coordinator.h"
#include "foundation/tvx_thread.h"
#include "support/test_support.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"

using foundation_test::FnJob;
using foundation_test::LogCapture;
using tavrixcore::OPResult;

namespace {

// A job class that does not provide its work.
class NoWorkJob : public TVXThread {
 public:
  using TVXThread::TVXThread;
};

}  // namespace

class TestTVXThread : public QObject {
  Q_OBJECT

 private slots:
  void outcome_data();
  void outcome();
  void job_without_work_fails();
  void owner_is_required();
  void verbose_lines();
  void verbose_default_is_read_once();
  void second_passed_counts_from_start();
};

// The rows fix who decides the outcome. A result stored by the work wins over both messages; with
// none stored the job succeeds with the success message. An exception gives the error message, or
// its own text when that message is empty, and is logged as one ERROR line.
void TestTVXThread::outcome_data() {
  QTest::addColumn<QString>("work");
  QTest::addColumn<QString>("success_msg");
  QTest::addColumn<QString>("error_msg");
  QTest::addColumn<bool>("expected_success");
  QTest::addColumn<QString>("expected_msg");
  QTest::addColumn<int>("error_lines");
  QTest::newRow("no outcome recorded: success message") << "nothing"
                                                        << "Loaded"
                                                        << "Load failed" << true << "Loaded" << 0;
  QTest::newRow("no outcome, no message") << "nothing"
                                          << ""
                                          << "" << true << "" << 0;
  QTest::newRow("stored failure kept") << "store_failure"
                                       << "Loaded"
                                       << "Load failed" << false << "own failure" << 0;
  QTest::newRow("stored success kept") << "store_success"
                                       << "Loaded"
                                       << "" << true << "own success" << 0;
  QTest::newRow("raise: error message, logged once") << "raise"
                                                     << "Loaded"
                                                     << "Load failed" << false << "Load failed" << 1;
  QTest::newRow("raise without error message: exception text") << "raise"
                                                               << ""
                                                               << "" << false << "broken input" << 1;
}

void TestTVXThread::outcome() {
  QFETCH(QString, work);
  QFETCH(QString, success_msg);
  QFETCH(QString, error_msg);
  QFETCH(bool, expected_success);
  QFETCH(QString, expected_msg);
  QFETCH(int, error_lines);
  // The owner is declared before the job, so it is destroyed after it.
  QObject owner;
  LogCapture log;
  FnJob job(
      &owner,
      [work](FnJob& self) {
        // The row value "nothing" matches none of these branches, so the work returns without
        // touching op_result.
        if (work == "store_failure") self.op_result = OPResult::fail(QStringLiteral("own failure"));
        if (work == "store_success") self.op_result = OPResult::ok(QStringLiteral("own success"));
        if (work == "raise") throw tavrixcore::InvalidInputError(QStringLiteral("broken input"));
      },
      success_msg.isEmpty() ? QString() : success_msg, error_msg.isEmpty() ? QString() : error_msg);
  // The spy has to exist before start(), or a quick job could finish unseen.
  QSignalSpy finished(&job, &QThread::finished);
  job.start();
  // Waiting for the thread to end makes it safe to read op_result from the test's thread.
  QVERIFY(job.wait(5000));
  QCOMPARE(finished.size(), 1);
  QCOMPARE(job.success(), expected_success);
  QCOMPARE(job.op_result.msg, expected_msg);
  QCOMPARE(log.count(QStringLiteral(" ERROR ")), error_lines);
  // The exception text must reach the log even when the job's message is the general "Load
  // failed".
  if (error_lines) QVERIFY(log.text().contains(QStringLiteral("broken input")));
}

// Without its own work the job fails: msg carries the caller's error message, while the hint to
// implement run() is kept in details.
void TestTVXThread::job_without_work_fails() {
  QObject owner;
  NoWorkJob job(&owner, QStringLiteral("ok"), QStringLiteral("Could not do it"));
  job.start();
  QVERIFY(job.wait(5000));
  QVERIFY(job.op_result.error);
  QCOMPARE(job.op_result.msg, QStringLiteral("Could not do it"));
  QVERIFY(job.op_result.details.contains(QStringLiteral("Implement thread run() code here")));
}

// A null owner makes the constructor throw, so the QFAIL line is reached only if the check is
// gone. The log must stay empty, as the caller gets the exception and nothing else is reported.
void TestTVXThread::owner_is_required() {
  LogCapture log;
  try {
    FnJob job(nullptr, {});
    QFAIL("a job without an owner was built");
  } catch (const tavrixcore::Error& e) {
    QCOMPARE(e.message(), QStringLiteral("TVXThread parent is none"));
  }
  QVERIFY(log.text().isEmpty());
}

void TestTVXThread::verbose_lines() {
  // Debug mode is on for both rounds, so a difference in the log can come only from the job's
  // verbose flag.
  tavrixcore::log_manager_glbl().set_debug_mode(true);
  QObject owner;
  for (const bool verbose : {true, false}) {
    // A new coordinator and log capture per round keep the lines of the verbose round out of the
    // quiet one.
    ThreadCoordinator coordinator;
    LogCapture log;
    auto* job = new FnJob(&owner, {}, {}, {}, verbose);
    // The id is read before the start, while the job surely still exists.
    const QString id = QString::number(job->thread_id());
    bool handed_back = false;
    coordinator.start_thread(job, [&](TVXThread*) { handed_back = true; });
    QVERIFY(tavrix_test::wait_until([&] { return handed_back; }));
    const QString text = log.text();
    const QString name = QStringLiteral("foundation_test::FnJob");
    // This line has two spaces before "id:", the other two have one, and the search is for exact
    // text. indexOf gives -1 when the text is absent.
    const int initialized = text.indexOf(QStringLiteral("Initialized thread ") + name + QStringLiteral("  id: ") + id);
    const int starting = text.indexOf(QStringLiteral("Starting thread ") + name + QStringLiteral(" id: ") + id);
    const int finished = text.indexOf(QStringLiteral("Finished thread ") + name + QStringLiteral(" id: ") + id);
    if (verbose) {
      QVERIFY(initialized >= 0 && initialized < starting && starting < finished);
      QVERIFY(text.contains(QStringLiteral("Registering thread to active thread list ") + name));
    } else {
      QCOMPARE(initialized, -1);
      QCOMPARE(starting, -1);
      QCOMPARE(finished, -1);
    }
  }
  tavrixcore::log_manager_glbl().set_debug_mode(false);
}

// The first job fixes the default. Flipping the setting afterwards does not change what the next
// job gets, but a flag passed to the constructor still wins.
void TestTVXThread::verbose_default_is_read_once() {
  QObject owner;
  FnJob before(&owner, {});
  tavrixcore::core_conf_glbl().verbose_logging__threading = !before.verbose_logging;
  FnJob after(&owner, {});
  QCOMPARE(after.verbose_logging, before.verbose_logging);
  FnJob explicit_flag(&owner, {}, {}, {}, !before.verbose_logging);
  QCOMPARE(explicit_flag.verbose_logging, !before.verbose_logging);
  // Puts the shared setting back for whatever runs later in this process.
  tavrixcore::core_conf_glbl().verbose_logging__threading = before.verbose_logging;
}

void TestTVXThread::second_passed_counts_from_start() {
  QObject owner;
  // Both values cross between the test's thread and the worker, hence the atomics. A seen value of
  // -1 means the work has not read its clock yet.
  std::atomic<bool> go{false};
  std::atomic<double> seen{-1};
  FnJob job(&owner, [&](FnJob& self) {
    seen = self.second_passed();
    while (!go) QThread::msleep(2);
  });
  // Letting 0.1 s pass before the start is what gives the later check its meaning: a clock still
  // counting from construction would read at least 0.1 in the work.
  QVERIFY(tavrix_test::wait_until([&] { return job.second_passed() >= 0.1; }));  // from construction, unstarted
  job.start();
  QVERIFY(tavrix_test::wait_until([&] { return seen.load() >= 0; }));
  QVERIFY(seen.load() < 0.1);  // reset when the work starts
  // Ends the loop in the work; without it the wait below would run into its 5 s limit.
  go = true;
  QVERIFY(job.wait(5000));
}

QTEST_GUILESS_MAIN(TestTVXThread)
#include "tst_tvx_thread.moc"
