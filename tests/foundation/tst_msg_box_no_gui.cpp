/*
 * Sends standard error to a scratch file, raises three message boxes in a process that has no
 * widget application, restores the stream and then checks the answers and the captured text.
 */
#include <unistd.h>
#include <QFile>
#include <QtTest>
#include <cstdio>

#include "foundation/msg_box.h"
#include "support/test_support.h"

// Without a widget application the service writes to standard error and shows nothing.
class TestMsgBoxNoGui : public QObject {
  Q_OBJECT

 private slots:
  void writes_to_stderr_instead_of_showing();
};

void TestMsgBoxNoGui::writes_to_stderr_instead_of_showing() {
  const QString path = tavrix_test::temp_dir(QStringLiteral("no_gui")) + QStringLiteral("/stderr.txt");
  // Empties the buffer first, so earlier output does not land in the scratch file.
  std::fflush(stderr);
  const int saved = dup(fileno(stderr));
  FILE* out = std::fopen(path.toLocal8Bit().constData(), "w");
  QVERIFY(out);
  dup2(fileno(out), fileno(stderr));

  MsgBox box(nullptr);
  box.success(QStringLiteral("Saved"), QStringLiteral("to disk"));
  box.information(QStringLiteral("Plain"));
  const auto reply = box.question(QStringLiteral("Sure?"));

  // Flush while the descriptor still leads to the file, then restore it. The checks wait until
  // after this, since a failing QVERIFY returns at once and would leave standard error redirected.
  std::fflush(stderr);
  dup2(saved, fileno(stderr));
  close(saved);
  std::fclose(out);

  QVERIFY(!reply.has_value());
  QVERIFY(!box.additional_question_reply());
  QFile file(path);
  QVERIFY(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(file.readAll());
  QVERIFY2(text.contains(QStringLiteral("Error occurred. Saved\nDetails: to disk\n")), qPrintable(text));
  QVERIFY(text.contains(QStringLiteral("Error occurred while displaying success message. ")));
  QVERIFY(text.contains(QStringLiteral(".\n\nOriginal Message: Saved\nDetails: to disk\n")));
  // No details: no "Details:" line of its own.
  QVERIFY(text.contains(QStringLiteral("Error occurred. Plain\nError occurred while displaying info message. ")));
  QVERIFY(text.contains(QStringLiteral("Error occurred while displaying question message. ")));
}

// Creates only a QCoreApplication, which is the condition under test.
QTEST_GUILESS_MAIN(TestMsgBoxNoGui)
#include "tst_msg_box_no_gui.moc"
