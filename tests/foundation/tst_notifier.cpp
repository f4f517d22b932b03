/*
 * Drives a Notifier with prepared results and checks where they are shown, how their text is put
 * together and what is written to the log. A test usually sets up a BoxRecorder, a LogCapture or
 * both, makes its calls, then reads back rec.boxes, status() and the log. Background jobs take a
 * longer path: an FnJob runs to its end first and is then handed to notify_thread_result(). The
 * window, status bar and notifier are rebuilt for each table row, so a message cannot carry over
 * from one row to the next.
 */
#include <QApplication>
#include <QMainWindow>
#include <QtTest>

#include "common/foundation_test_util.h"
#include "foundation/app_state.h"
#include "foundation/notifier.h"
#include "support/test_support.h"
#include "widgets/tvx_status_bar.h"

using foundation_test::BoxRecorder;
using foundation_test::FnJob;
using foundation_test::LogCapture;
using tavrixcore::OPResult;

namespace {

// Counts the " ERROR [" marker rather than the word, so a message such as "Error: Broken" does not
// add to the number.
int error_records(const LogCapture& log) { return log.count(QStringLiteral(" ERROR [")); }

// Sets neither an error code nor the user_error flag, so whatever the notifier concludes about
// such a result has to come from its success flag and its two texts.
OPResult result(bool success, const QString& msg, const QString& details = {}) {
  OPResult r({.success = success, .msg = msg, .details = details});
  return r;
}

}  // namespace

// Qt Test pairs a slot ending in _data with the slot of the same name: the first fills a table,
// the second runs once per row. init() and cleanup() run around each of those rows, not once per
// slot.
class TestNotifier : public QObject {
  Q_OBJECT

 private:
  QMainWindow* win = nullptr;
  // A child of win, deleted together with it; it must not be deleted separately.
  TVXStatusBar* bar = nullptr;
  std::unique_ptr<Notifier> notifier;

  // Empty text here is how the tests recognise that nothing was sent to the status bar.
  QString status() const { return bar->currentMessage(); }

 private slots:
  void init();
  void cleanup();
  void routing_data();
  void routing();
  void status_time_data();
  void status_time();
  void status_bar_warning();
  void popup_text_composition_data();
  void popup_text_composition();
  void popup_logging_rules();
  void known_connection_failure_is_explained();
  void worker_failures_lead_with_their_cause_data();
  void worker_failures_lead_with_their_cause();
  void result_list_data();
  void result_list();
  void thread_result_data();
  void thread_result();
  void error_box_first_line_names_the_cause_data();
  void error_box_first_line_names_the_cause();
};

// The bar is both set on the window and stored in session_state_glbl(), and both must name the
// same object, because status() reads this one.
void TestNotifier::init() {
  win = new QMainWindow;
  bar = new TVXStatusBar(win);
  win->setStatusBar(bar);
  session_state_glbl().statusbar = bar;
  notifier = std::make_unique<Notifier>();
  notifier->set_main_win(win);
}

// The notifier was given the window in init(), so it is destroyed while that window still exists.
void TestNotifier::cleanup() {
  notifier.reset();
  delete win;
}

void TestNotifier::routing_data() {
  QTest::addColumn<bool>("success");
  QTest::addColumn<QString>("msg");
  QTest::addColumn<QString>("details");
  QTest::addColumn<bool>("flagged_user_error");
  QTest::addColumn<bool>("force_popup");
  QTest::addColumn<bool>("force_status_bar");
  QTest::addColumn<QString>("intro");
  QTest::addColumn<QString>("expected_box");  // "", "success" or "error"
  QTest::addColumn<QString>("expected_text");
  // Counted with error_records(). A failed result accounts for one record, and an ordinary error
  // that goes to a box for a second; the status bar route and the user's own errors stay at one.
  QTest::addColumn<int>("expected_error_records");

  QTest::newRow("success: status bar") << true << "Saved"
                                       << "" << false << false << false << ""
                                       << ""
                                       << "Saved" << 0;
  // On the status bar the introduction stands in front of the message, joined by " - " to stay on
  // one line. Compare the failure with an introduction below, where it follows the message.
  QTest::newRow("success with intro") << true << "Saved"
                                      << "" << false << false << false << "Export"
                                      << ""
                                      << "Export - Saved" << 0;
  QTest::newRow("success forced to pop-up") << true << "Saved"
                                            << "" << false << true << false << ""
                                            << "success"
                                            << "Saved" << 0;
  QTest::newRow("failure: pop-up, logged twice") << false << "Broken"
                                                 << "trace" << false << false << false << ""
                                                 << "error"
                                                 << "Broken" << 2;
  // The bar has no title to show that something failed, so the text itself gets the "Error: "
  // mark; the box rows have none because their title is already "Error".
  QTest::newRow("failure forced to status bar: marked, logged once") << false << "Broken"
                                                                     << "trace" << false << false << true << ""
                                                                     << ""
                                                                     << "Error: Broken" << 1;
  QTest::newRow("both forced: pop-up wins") << false << "Broken"
                                            << "" << false << true << true << ""
                                            << "error"
                                            << "Broken" << 2;
  QTest::newRow("user's own error: no heading, logged once") << false << "Bad value"
                                                             << "" << true << false << false << ""
                                                             << "error"
                                                             << "Bad value" << 1;
  // In an error box the cause comes first and the introduction moves below it after a blank line:
  // "Broken", then "Saving failed".
  QTest::newRow("failure with intro") << false << "Broken"
                                      << "" << false << false << false << "Saving failed"
                                      << "error"
                                      << "Broken\n\nSaving failed" << 2;
  // A failure must not vanish because it has nothing to say: the box gets a default sentence, and
  // the two log records are written as for any ordinary failure.
  QTest::newRow("failure without any text is still shown") << false << ""
                                                           << "" << false << false << false << ""
                                                           << "error"
                                                           << "The operation failed without an error message." << 2;
}

void TestNotifier::routing() {
  QFETCH(bool, success);
  QFETCH(QString, msg);
  QFETCH(QString, details);
  QFETCH(bool, flagged_user_error);
  QFETCH(bool, force_popup);
  QFETCH(bool, force_status_bar);
  QFETCH(QString, intro);
  QFETCH(QString, expected_box);
  QFETCH(QString, expected_text);
  QFETCH(int, expected_error_records);

  BoxRecorder rec;
  LogCapture log;
  // An empty table cell becomes a null QString, so the row stands for a result that carries no
  // message or details at all.
  OPResult r({.success = success,
              .msg = msg.isEmpty() ? QString() : msg,
              .details = details.isEmpty() ? QString() : details,
              .user_error = flagged_user_error});
  notifier->notify_op_result(&r,
                             {.force_popup = force_popup, .force_status_bar = force_status_bar, .intro_msg = intro});
  // Box and status bar exclude each other. An empty expected_box means that no box may appear and
  // the text must be on the bar; otherwise there is exactly one box and the bar stays empty.
  if (expected_box.isEmpty()) {
    QCOMPARE(rec.boxes.size(), 0);
    QCOMPARE(status(), expected_text);
  } else {
    QCOMPARE(rec.boxes.size(), 1);
    QCOMPARE(rec.boxes[0].title, expected_box == "success" ? QStringLiteral("Success") : QStringLiteral("Error"));
    QCOMPARE(rec.boxes[0].text, expected_text);
    QVERIFY(status().isEmpty());
  }
  QCOMPARE(error_records(log), expected_error_records);
}

// The time follows from the length at 90 ms per character, up to 10000 ms: 50 characters give
// 4500, 111 give 9990, and 112 would give 10080 and are cut to 10000. A positive time from the
// caller is used as it is, even above that limit.
void TestNotifier::status_time_data() {
  QTest::addColumn<int>("length");
  QTest::addColumn<int>("given");  // -100 = none
  QTest::addColumn<int>("expected");
  QTest::newRow("50 characters") << 50 << -100 << 4500;
  QTest::newRow("111 characters") << 111 << -100 << 9990;
  QTest::newRow("112 characters capped") << 112 << -100 << 10000;
  // There is no lower limit: 0 characters times 90 is 0.
  QTest::newRow("empty") << 0 << -100 << 0;
  QTest::newRow("given time kept above the cap") << 10 << 20000 << 20000;
  // Zero and negative times count as not given, so the length decides again: 10 characters times
  // 90 is 900.
  QTest::newRow("zero replaced") << 10 << 0 << 900;
  QTest::newRow("negative replaced") << 10 << -5 << 900;
}

void TestNotifier::status_time() {
  QFETCH(int, length);
  QFETCH(int, given);
  QFETCH(int, expected);
  // The marker -100 becomes nullopt, meaning that the caller gave no time. Other negative numbers,
  // such as the -5 in the table, are passed on as real arguments, so a new row must not use -100
  // as a given time.
  const std::optional<int> timeout = given == -100 ? std::nullopt : std::optional<int>(given);
  QCOMPARE(Notifier::status_timeout_msec(QString(length, QLatin1Char('x')), timeout), expected);
}

void TestNotifier::status_bar_warning() {
  LogCapture log;
  notifier->show_status_bar_warning(QStringLiteral("Low disk space left!"));
  // The "Warning: " mark belongs to the bar; in the log the level does that job and the message is
  // written without it.
  QCOMPARE(status(), QStringLiteral("Warning: Low disk space left!"));
  QVERIFY(log.text().contains(QStringLiteral(" WARNING ")));
  // "None" is what the log prints in the place of the details when there are none.
  QVERIFY(log.text().contains(QStringLiteral("Low disk space left! None")));
  // A second capture is used because the first already holds the earlier warning. The last
  // argument, false, turns logging off while the message still goes to the bar.
  LogCapture quiet;
  notifier->show_status_bar_warning(QStringLiteral("Again"), {}, false);
  QVERIFY(quiet.text().isEmpty());
}

// A success box keeps the introduction above the message, the reverse of an error box. An
// introduction equal to the message is dropped, so "Done" with "Done" is shown once rather than as
// two paragraphs.
void TestNotifier::popup_text_composition_data() {
  QTest::addColumn<QString>("intro");
  QTest::addColumn<QString>("msg");
  QTest::addColumn<QString>("expected");
  QTest::newRow("intro equal to message shown once") << "Done"
                                                     << "Done"
                                                     << "Done";
  // Two empty texts still raise one box, with empty text; popup_success() does not suppress it.
  QTest::newRow("neither") << ""
                           << ""
                           << "";
  QTest::newRow("message only") << ""
                                << "Done"
                                << "Done";
  QTest::newRow("both") << "Export"
                        << "Done"
                        << "Export\n\nDone";
}

void TestNotifier::popup_text_composition() {
  QFETCH(QString, intro);
  QFETCH(QString, msg);
  QFETCH(QString, expected);
  BoxRecorder rec;
  notifier->popup_success(msg, {}, {}, intro);
  QCOMPARE(rec.boxes.size(), 1);
  QCOMPARE(rec.boxes[0].text, expected);
}

void TestNotifier::popup_logging_rules() {
  // One recorder spans the three blocks, so boxes.last() is the box of the current block, while a
  // LogCapture per block keeps the record counts apart.
  BoxRecorder rec;
  {
    LogCapture log;
    // With just the fifth argument set, the box appears but leaves no error record. The next block
    // adds the sixth argument and a context: one record is then written, and the context leads it,
    // as in "Rename: Typo in name".
    notifier->popup_error(QStringLiteral("Typo in name"), {}, {}, {}, true);
    QCOMPARE(error_records(log), 0);
    QCOMPARE(rec.boxes.last().text, QStringLiteral("Typo in name"));
  }
  {
    LogCapture log;
    notifier->popup_error(QStringLiteral("Typo in name"), {}, {}, {}, true, true, QStringLiteral("Rename"));
    QCOMPARE(error_records(log), 1);
    QVERIFY(log.text().contains(QStringLiteral("Rename: Typo in name\nNone")));
  }
  {
    LogCapture log;
    // A success box writes nothing to the log, even when a context is passed along.
    notifier->popup_success(QStringLiteral("Fine"), {}, {}, {}, true, QStringLiteral("ctx"));
    QVERIFY(log.text().isEmpty());
  }
}

void TestNotifier::known_connection_failure_is_explained() {
  BoxRecorder rec;
  LogCapture log;
  // No error code is set here, so the failure has to be recognised from its text.
  OPResult r = result(false, QStringLiteral("Could not reach worker"),
                      QStringLiteral("websocket: WebSocketBadStatusException 502"));
  notifier->notify_op_result(&r, {.log_context = QStringLiteral("Run steps")});
  const QString text = log.text();
  // The original details must be logged before they are replaced by the advice, since afterwards
  // the log is the one place that still has them. The second check finds the later record, written
  // with the advice already in place.
  QVERIFY(
      text.contains(QStringLiteral("Run steps: Could not reach worker\nwebsocket: WebSocketBadStatusException 502")));
  QVERIFY(text.contains(QStringLiteral("Could not reach worker\n") + Notifier::CONNECTION_ERROR_ADVICE));
  QCOMPARE(rec.boxes.last().details, Notifier::CONNECTION_ERROR_ADVICE);
  // The advice is written back into the caller's result through the pointer, so anyone who reads r
  // after the call sees the advice and not the original details.
  QCOMPARE(r.details, Notifier::CONNECTION_ERROR_ADVICE);
  // A worker process the Cloud Worker no longer knows is not a network fault.
  OPResult gone = OPResult::fail(QStringLiteral("The Cloud Worker does not know this worker process (404)"),
                                 QStringLiteral("WebSocketBadStatusException: no worker 7 (404)"),
                                 tavrixcore::OPResultErrorCode::NOT_FOUND);
  notifier->notify_op_result(&gone);
  QCOMPARE(rec.boxes.last().details, Notifier::WORKER_PROCESS_GONE_ADVICE);
  QVERIFY(!rec.boxes.last().details.contains(QStringLiteral("online")));
}

// A worker that cannot be reached leads the box in its own words, never with the generic lead-in; what the user
// was doing follows; a stopped local worker is not explained as being offline.
void TestNotifier::worker_failures_lead_with_their_cause_data() {
  QTest::addColumn<QString>("msg");
  QTest::addColumn<QString>("details");
  QTest::addColumn<int>("code");
  QTest::addColumn<QString>("intro");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("shown_details");
  QTest::newRow("stopped worker, load failed")
      << "The Cloud Worker w1 is stopped"
      << "WebSocketBadStatusException: the Cloud Worker is not running"
      << int(tavrixcore::OPResultErrorCode::WEBS_ERROR) << "Load failed"
      << "The Cloud Worker w1 is stopped\n\nLoad failed" << Notifier::WORKER_NOT_RUNNING_ADVICE;
  // This row and the next share message and code and differ in their details. "Connection refused"
  // means that nothing is listening, so the message itself is replaced by
  // WORKER_SERVICE_STOPPED_MSG; "timed out" proves no such thing, so the message stays and the
  // general connection advice is given.
  QTest::newRow("killed worker service, SQL load")
      << "Could not connect to the Cloud Worker"
      << "WebSocketBadStatusException: Connection refused" << int(tavrixcore::OPResultErrorCode::WEBS_ERROR)
      << "Could not load the SQL table" << Notifier::WORKER_SERVICE_STOPPED_MSG + "\n\nCould not load the SQL table"
      << Notifier::WORKER_NOT_ANSWERING_ADVICE;
  QTest::newRow("no intro") << "Could not connect to the Cloud Worker"
                            << "WebSocketBadStatusException: timed out"
                            << int(tavrixcore::OPResultErrorCode::WEBS_ERROR) << ""
                            << "Could not connect to the Cloud Worker" << Notifier::CONNECTION_ERROR_ADVICE;
}

void TestNotifier::worker_failures_lead_with_their_cause() {
  QFETCH(QString, msg);
  QFETCH(QString, details);
  QFETCH(int, code);
  QFETCH(QString, intro);
  QFETCH(QString, text);
  QFETCH(QString, shown_details);
  BoxRecorder rec;
  // The table carries the code as an int, so it is cast back to the enumeration here.
  OPResult r = OPResult::fail(msg, details, tavrixcore::OPResultErrorCode(code));
  notifier->notify_op_result(&r, {.intro_msg = intro});
  QCOMPARE(rec.boxes.size(), 1);
  QCOMPARE(rec.boxes.last().text, text);
  QVERIFY(!rec.boxes.last().text.startsWith(QStringLiteral("An error occurred")));
  QCOMPARE(rec.boxes.last().details, shown_details);
  // Only the row with the general connection advice is let off this check; the other advice texts
  // must not send the user looking at the network.
  if (shown_details != Notifier::CONNECTION_ERROR_ADVICE) QVERIFY(!rec.boxes.last().details.contains("online"));
}

void TestNotifier::result_list_data() {
  // Each result: 's' success or 'f' failure, followed by its message (may be empty); ';' separates results.
  QTest::addColumn<QString>("results_text");
  // Up to two results are reported one by one; the rows with three or more get at most one
  // combined message.
  QTest::addColumn<int>("expected_boxes");
  QTest::addColumn<QString>("expected_first_text");
  QTest::addColumn<QString>("expected_status");
  // Text that must appear somewhere in the log; an empty cell skips the check.
  QTest::addColumn<QString>("must_log");

  // Handled singly, each failure has its own box and its text has no "- " in front.
  QTest::newRow("two failures: two boxes") << "fA;fB" << 2 << "A"
                                           << ""
                                           << "A";
  // The combined text lists successes and failures in their original order, one "- " line each, so
  // the failure B keeps its place between A and C. One failure is enough to turn the whole list
  // into a box.
  QTest::newRow("three with one failure: one combined box") << "sA;fB;sC" << 1 << "- A\n- B\n- C\n"
                                                            << ""
                                                            << "- B";
  // The same list text goes to the status bar when nothing failed.
  QTest::newRow("three successes: status bar") << "sA;sB;sC" << 0 << ""
                                               << "- A\n- B\n- C\n"
                                               << "";
  // Builds 24 successes, "ok0" to "ok23", then the letter f and the message "late failure". The
  // box lists just the first three messages, so the failure in 25th place is not in its text; it
  // must still cause the box and be found in the log.
  QString late_failure;
  for (int i = 0; i < 24; ++i) late_failure += QStringLiteral("sok%1;").arg(i);
  late_failure += QStringLiteral("flate failure");
  QTest::newRow("failure 25th of 25 is shown and logged") << late_failure << 1 << "- ok0\n- ok1\n- ok2\n"
                                                          << ""
                                                          << "- late failure";
  // Results without a message do not use up the three places. Otherwise the four blank successes
  // would fill them and the box would not mention "Disk full".
  QTest::newRow("first three without message, later failure") << "s;s;s;s;fDisk full" << 1 << "- Disk full\n"
                                                              << ""
                                                              << "Disk full";
  // The blank successes are left out, but the blank failure gets the default sentence, so the box
  // always has something to say about it.
  QTest::newRow("failure without message in a list")
      << "s;f;s" << 1 << "- The operation failed without an error message.\n"
      << ""
      << "without";
  // Successes without messages produce neither a box nor a status bar text.
  QTest::newRow("nothing to tell") << "s;s;s" << 0 << ""
                                   << ""
                                   << "";
}

void TestNotifier::result_list() {
  QFETCH(QString, results_text);
  QFETCH(int, expected_boxes);
  QFETCH(QString, expected_first_text);
  QFETCH(QString, expected_status);
  QFETCH(QString, must_log);
  QList<OPResult> results;
  // A message cannot contain a semicolon, and the list must not end with one: the empty last item
  // would not start with 's' and would be read as a failure without a message.
  for (const QString& item : results_text.split(QLatin1Char(';'))) {
    const QString msg = item.mid(1);
    results << result(item.startsWith(QLatin1Char('s')), msg.isEmpty() ? QString() : msg);
  }
  BoxRecorder rec;
  LogCapture log;
  notifier->notify_op_result_list(&results);
  QCOMPARE(rec.boxes.size(), expected_boxes);
  // Guarded because boxes[0] does not exist in the rows that expect no box.
  if (expected_boxes) QCOMPARE(rec.boxes[0].text, expected_first_text);
  QCOMPARE(status(), expected_status);
  if (!must_log.isEmpty()) QVERIFY2(log.text().contains(must_log), qPrintable(log.text()));
  if (expected_boxes == 0) QCOMPARE(error_records(log), 0);
}

void TestNotifier::thread_result_data() {
  QTest::addColumn<QString>("work");  // "ok:<msg>", "fail:<msg>", "raise"
  QTest::addColumn<QString>("success_msg");
  QTest::addColumn<QString>("error_msg");
  QTest::addColumn<QString>("expected_status");
  QTest::addColumn<QString>("expected_box_text");
  // The result already begins with "Loaded", so the success message is not put in front again;
  // otherwise the bar would read "Loaded - Loaded 10 rows". The next row shows the joined form,
  // "Loaded - 10 rows".
  QTest::newRow("result begins with success message") << "ok:Loaded 10 rows"
                                                      << "Loaded"
                                                      << ""
                                                      << "Loaded 10 rows"
                                                      << "";
  QTest::newRow("result after success message") << "ok:10 rows"
                                                << "Loaded"
                                                << ""
                                                << "Loaded - 10 rows"
                                                << "";
  QTest::newRow("no result message") << "ok:"
                                     << "Loaded"
                                     << ""
                                     << "Loaded"
                                     << "";
  // The job's own failure text leads and the caller's error message follows it, the same order as
  // for an operation result with an introduction.
  QTest::newRow("failure introduced by error message") << "fail:disk full"
                                                       << ""
                                                       << "Could not save"
                                                       << ""
                                                       << "disk full\n\nCould not save";
  // With neither a result message nor an error message, a default sentence of its own is used,
  // different from the one for operation results.
  QTest::newRow("failure without any message is still reported")
      << "fail:"
      << ""
      << ""
      << ""
      << "A background task failed without an error message.";
}

void TestNotifier::thread_result() {
  QFETCH(QString, work);
  QFETCH(QString, success_msg);
  QFETCH(QString, error_msg);
  QFETCH(QString, expected_status);
  QFETCH(QString, expected_box_text);
  // Declared before the job, so it is still alive when the job is destroyed at the end of the
  // function.
  QObject owner;
  FnJob job(
      &owner,
      [work](FnJob& self) {
        // Takes everything after the first colon, so a message may contain further colons: "ok:10
        // rows" gives "10 rows" and "ok:" gives empty text.
        const QString msg = work.section(QLatin1Char(':'), 1);
        // For "ok:" without a message the job leaves op_result untouched, which tests a job that
        // finishes without reporting anything.
        if (work.startsWith(QStringLiteral("ok:")) && !msg.isEmpty()) self.op_result = OPResult::ok(msg);
        if (work.startsWith(QStringLiteral("fail:")))
          self.op_result = OPResult({.success = false, .msg = msg.isEmpty() ? QString() : msg});
      },
      success_msg.isEmpty() ? QString() : success_msg, error_msg.isEmpty() ? QString() : error_msg);
  job.start();
  // The job must have ended before its result is read; the limit of five seconds keeps a stuck job
  // from hanging the run.
  QVERIFY(job.wait(5000));
  BoxRecorder rec;
  LogCapture log;
  notifier->notify_thread_result(&job);
  QCOMPARE(status(), expected_status);
  if (expected_box_text.isEmpty()) {
    QCOMPARE(rec.boxes.size(), 0);
    QCOMPARE(error_records(log), 0);
  } else {
    QCOMPARE(rec.boxes.size(), 1);
    QCOMPARE(rec.boxes[0].text, expected_box_text);
    // The log record names the class of the job, so a failure can be traced to its source even
    // when the box text is general.
    QVERIFY(log.text().contains(QStringLiteral("Error in foundation_test::FnJob: ")));
  }
}

// Every error box leads with its cause: a job's failure, an operation's with the caller's introduction, a box
// asked for directly; what was being done follows below, and no generic heading stands above.
void TestNotifier::error_box_first_line_names_the_cause_data() {
  QTest::addColumn<QString>("route");  // "thread": job error message; "intro": notify_op_result; "box": MsgBox
  QTest::addColumn<QString>("msg");
  QTest::addColumn<QString>("lead");  // the job's error message or the introduction
  QTest::addColumn<QString>("first_line");
  QTest::addColumn<QString>("below");
  QTest::newRow("code export refused") << "thread"
                                       << "Step 2, Sort by qty (ascending), has no Dask form"
                                       << "Could not export code."
                                       << "Step 2, Sort by qty (ascending), has no Dask form"
                                       << "Could not export code.";
  QTest::newRow("data export to a read-only folder") << "thread"
                                                     << "Could not write /data/ro/out.csv: Permission denied"
                                                     << "Error occurred during Data Export"
                                                     << "Could not write /data/ro/out.csv: Permission denied"
                                                     << "Error occurred during Data Export";
  QTest::newRow("introduced operation failure") << "intro"
                                                << "No space left on device: /home/u/s.tvx"
                                                << "Could not save"
                                                << "No space left on device: /home/u/s.tvx"
                                                << "Could not save";
  // Without a cause from the job, the caller's error message moves up to the first line and must
  // not be repeated below.
  QTest::newRow("job without a message: its own words") << "thread"
                                                        << ""
                                                        << "Could not generate quick stat"
                                                        << "Could not generate quick stat"
                                                        << "";
  QTest::newRow("a box asked for directly") << "box"
                                            << "Please select a Cloud Worker"
                                            << ""
                                            << "Please select a Cloud Worker"
                                            << "";
  // The text already holds its cause and its context, separated by a blank line. It has to come
  // through in that order, without a heading in front.
  QTest::newRow("a multi-line box keeps its lines") << "box"
                                                    << "Sample size must be at least 1\n\nCould not export to Excel"
                                                    << ""
                                                    << "Sample size must be at least 1"
                                                    << "Could not export to Excel";
}

void TestNotifier::error_box_first_line_names_the_cause() {
  QFETCH(QString, route);
  QFETCH(QString, msg);
  QFETCH(QString, lead);
  QFETCH(QString, first_line);
  QFETCH(QString, below);
  BoxRecorder rec;
  LogCapture log;
  // Three ways to an error box that must agree on the layout. The first two go through the
  // notifier; the last calls MsgBox directly, so nothing but the box itself shapes the text.
  if (route == "thread") {
    QObject owner;
    FnJob job(
        &owner,
        [msg](FnJob& self) { self.op_result = OPResult({.success = false, .msg = msg.isEmpty() ? QString() : msg}); },
        QString(), lead);
    job.start();
    QVERIFY(job.wait(5000));
    notifier->notify_thread_result(&job);
  } else if (route == "intro") {
    OPResult r({.success = false, .msg = msg});
    notifier->notify_op_result(&r, {.intro_msg = lead});
  } else {
    MsgBox box(nullptr);
    box.error(msg);
  }
  QCOMPARE(rec.boxes.size(), 1);
  // Blank lines between paragraphs are dropped, so "A", a blank line and "B" give A as the first
  // line and B as the rest. value(0) returns empty text if there are no lines, which fails the
  // comparison instead of reading out of range.
  const QStringList lines = rec.boxes[0].text.split('\n', Qt::SkipEmptyParts);
  QCOMPARE(lines.value(0), first_line);
  QCOMPARE(lines.mid(1).join('\n'), below);
}

// The tests build real widgets and so need the QApplication that this macro provides when Qt
// Widgets is in use.
QTEST_MAIN(TestNotifier)
#include "tst_notifier.moc"
