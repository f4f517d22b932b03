/*
 * Feeds errors to the process-wide exception hook from a worker thread, from the UI thread and
 * from inside an open box, then checks the boxes that result. They enter through run_guarded(),
 * report_current_exception() or exception_hook() itself, and the shared recorder lists the boxes
 * for the checks. The hook outlives the single test, so init() resets both it and the recorder
 * first.
 */
#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <QtTest>

#include "foundation/msg_box.h"
#include "shell/uncaught_exc_hook.h"
#include "support/box_recorder.h"
#include "support/test_support.h"
#include "tavrixcore/core_def/errors.h"

// Stands in for the main window: counts calls of the welcome switch the hook makes before its box.
class FakeMainWindow : public QWidget {
  Q_OBJECT

 public:
  // Q_INVOKABLE makes it callable by name through the meta-object, so a caller need not know this
  // type.
  Q_INVOKABLE void turn_welcome_screen_off() { ++welcome_off_calls; }
  int welcome_off_calls = 0;
};

class TestUncaughtExcHook : public QObject {
  Q_OBJECT

 private:
  tavrix_test::BoxRecorder recorder;

 private slots:
  void initTestCase() { qt_exception_hook(); }
  void init() {
    recorder.clear();
    // A test may have left the address of a window on its own stack here, gone by now.
    qt_exception_hook().parent_window = nullptr;
  }

  void error_in_background_thread_reaches_the_box() {
    FakeMainWindow win;
    qt_exception_hook().parent_window = &win;
    QThread* worker = QThread::create([] {
      UncaughtExcHook::run_guarded([] { throw tavrixcore::InvalidInputError(QStringLiteral("bad column name")); });
    });
    worker->setObjectName(QStringLiteral("column-job"));
    worker->start();
    // wait() blocks this thread without running its event loop, so a box due on the GUI thread has
    // to be polled for afterwards.
    QVERIFY(worker->wait(10000));
    delete worker;
    QVERIFY(tavrix_test::wait_until([&] { return !recorder.boxes.isEmpty(); }));
    QCOMPARE(recorder.boxes.size(), 1);
    QVERIFY(recorder.boxes[0].on_gui_thread);
    QVERIFY2(recorder.boxes[0].text.contains(QStringLiteral("bad column name")), qPrintable(recorder.boxes[0].text));
    // The class name is for the details and the log, not the message.
    QVERIFY2(!recorder.boxes[0].text.contains(QStringLiteral("ValueError")), qPrintable(recorder.boxes[0].text));
    QVERIFY2(recorder.boxes[0].details.startsWith(QStringLiteral("ValueError: bad column name")),
             qPrintable(recorder.boxes[0].details));
    // The first line names the cause.
    QVERIFY2(recorder.boxes[0].text.section('\n', 0, 0).contains(QStringLiteral("bad column name")),
             qPrintable(recorder.boxes[0].text));
    QVERIFY2(recorder.boxes[0].details.contains(QStringLiteral("\nException occurred in thread: <Thread column-job")),
             qPrintable(recorder.boxes[0].details));
    QCOMPARE(win.welcome_off_calls, 1);
  }

  void error_on_ui_thread_has_no_thread_line() {
    try {
      throw std::runtime_error("plain failure");
    } catch (...) {
      // Has to run inside the handler: outside it there is no current exception to report.
      qt_exception_hook().report_current_exception();
    }
    QCOMPARE(recorder.boxes.size(), 1);
    QVERIFY(recorder.boxes[0].text.contains(QStringLiteral("plain failure")));
    QVERIFY(!recorder.boxes[0].text.contains(QStringLiteral("Exception")));
    QVERIFY(!recorder.boxes[0].details.contains(QStringLiteral("Exception occurred in thread")));
  }

  // A second error while a box is open shows no second box; the next one after it closes does.
  void no_second_box_while_one_is_open() {
    bool raised = false;
    recorder.on_box = [&raised](QMessageBox&) {
      // exchange() returns the old value, so only the first box raises "second"; "third" must not
      // raise another.
      if (!std::exchange(raised, true))
        qt_exception_hook().exception_hook(QStringLiteral("Error"), QStringLiteral("second"), {});
    };
    // The callback refers to the local flag, so it is removed even when a failed check returns
    // early.
    const auto once = qScopeGuard([this] { recorder.on_box = {}; });
    qt_exception_hook().exception_hook(QStringLiteral("Error"), QStringLiteral("first"), {});
    QCOMPARE(recorder.boxes.size(), 1);
    qt_exception_hook().exception_hook(QStringLiteral("Error"), QStringLiteral("third"), {});
    QCOMPARE(recorder.boxes.size(), 2);
    QVERIFY(recorder.boxes[1].text.contains(QStringLiteral("third")));
  }
};

QTEST_MAIN(TestUncaughtExcHook)
#include "tst_uncaught_exc_hook.moc"
