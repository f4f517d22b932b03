/*
 * Checks how OPResult settles its status from partly given fields, how it takes over the exception
 * being handled and how it survives a trip through JSON. The exception tests throw first and build
 * the result inside the catch block, because the result and the Err helpers read the current
 * exception instead of receiving it as an argument. Outside a catch block there is nothing for
 * them to read.
 */
#include <QtTest>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/core_def/op_result.h"

using namespace tavrixcore;

class TestOPResult : public QObject {
  Q_OBJECT
 private slots:
  void status_rules_data();
  void status_rules();
  void exc_info_captures_exception();
  void exception_message_has_no_class_name_data();
  void exception_message_has_no_class_name();
  void json_round_trip();
  void traceback_outside_catch_is_empty();
};

void TestOPResult::status_rules_data() {
  // An int is used because the field has three states: -1 leaves it unset, 0 is false and 1 is
  // true.
  QTest::addColumn<int>("success");  // -1 = not given
  QTest::addColumn<bool>("error");
  QTest::addColumn<QString>("status");
  QTest::addColumn<QString>("expected_status");
  QTest::addColumn<bool>("expected_success");
  // With no field given the status is "unknown" and success is false, so a caller that tests
  // success alone treats it as not successful.
  QTest::newRow("nothing") << -1 << false << QString() << "unknown" << false;
  QTest::newRow("success true") << 1 << false << QString() << "success" << true;
  QTest::newRow("success false") << 0 << false << QString() << "error" << false;
  QTest::newRow("error flag") << -1 << true << QString() << "error" << false;
  QTest::newRow("status error") << -1 << false << "error"
                                << "error" << false;
  QTest::newRow("status success") << -1 << false << "success"
                                  << "success" << true;
  // A given success outranks the error flag: success 1 with error true still ends as "success".
  QTest::newRow("success wins over error") << 1 << true << QString() << "success" << true;
}

void TestOPResult::status_rules() {
  QFETCH(int, success);
  QFETCH(bool, error);
  QFETCH(QString, status);
  QFETCH(QString, expected_status);
  QFETCH(bool, expected_success);
  OPResultInit init;
  // For -1 the field stays untouched. Assigning false instead would turn the "nothing" row from
  // "unknown" into "error".
  if (success >= 0) init.success = success == 1;
  init.error = error;
  init.status = status;
  const OPResult r(init);
  QCOMPARE(r.status, expected_status);
  QCOMPARE(r.success, expected_success);
}

void TestOPResult::exc_info_captures_exception() {
  try {
    throw InvalidInputError(QStringLiteral("bad value"), QStringLiteral("more"));
  } catch (...) {
    // No exception is passed in; exc_info makes the constructor look up the one being handled. The
    // same line after the catch block would find none.
    const OPResult r({.msg = QStringLiteral("Load failed"), .exc_info = true});
    QCOMPARE(r.status, QStringLiteral("error"));
    // The reported type is the name "ValueError", not the C++ class name InvalidInputError.
    QCOMPARE(r.exc_type, QStringLiteral("ValueError"));
    QVERIFY(r.details.contains(QStringLiteral("ValueError: bad value")));
    QVERIFY(r.details.contains(QStringLiteral("more")));
    // Users read the message; the class name stays in exc_type and the details.
    QCOMPARE(r.msgs, QStringList({QStringLiteral("Load failed"), QStringLiteral("bad value")}));
    // The text is the type and message on the first line, followed by the second constructor
    // argument on its own line.
    QCOMPARE(Err::get_err_traceback(), QStringLiteral("ValueError: bad value\nmore"));
  }
}

void TestOPResult::exception_message_has_no_class_name_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("shown");
  QTest::addColumn<QString>("class_name");
  QTest::newRow("invalid input") << "invalid"
                                 << "bad value"
                                 << "bad value"
                                 << "ValueError";
  QTest::newRow("not supported, no text") << "unsupported"
                                          << ""
                                          << "This operation is not supported."
                                          << "NotImplementedError";
  // A message of blanks counts as no text, so the default sentence for a time-out takes its place.
  QTest::newRow("lock time-out, no text") << "timeout"
                                          << " "
                                          << "The operation timed out."
                                          << "TimeoutError";
  QTest::newRow("operation error") << "operation"
                                   << "Disk full"
                                   << "Disk full"
                                   << "OperationError";
  // Exceptions from outside the project's own classes are reported under the general name
  // "Exception".
  QTest::newRow("standard exception") << "std"
                                      << "plain failure"
                                      << "plain failure"
                                      << "Exception";
  QTest::newRow("unknown throw") << "int"
                                 << ""
                                 << "unknown error"
                                 << "Exception";
}

void TestOPResult::exception_message_has_no_class_name() {
  QFETCH(QString, kind);
  QFETCH(QString, message);
  QFETCH(QString, shown);
  QFETCH(QString, class_name);
  try {
    // Each kind in the table picks one throw. The kind "int" matches none of these lines and falls
    // through to the last one.
    if (kind == QLatin1String("invalid")) throw InvalidInputError(message);
    if (kind == QLatin1String("unsupported")) throw NotSupportedError(message);
    if (kind == QLatin1String("timeout")) throw LockTimeoutError(message);
    // OperationError carries a whole OPResult, and the shown text must come from the message
    // inside it.
    if (kind == QLatin1String("operation")) throw OperationError(OPResult::fail(message));
    if (kind == QLatin1String("std")) throw std::runtime_error(message.toStdString());
    // An int has no what() to ask, so the text becomes "unknown error".
    throw 42;
  } catch (...) {
    QCOMPARE(Err::current_exception_user_text(), shown);
    // With no msg given, the exception's text becomes the message and the single entry of msgs. In
    // the other case, below, it moves to second place.
    const OPResult r({.exc_info = true});
    QVERIFY(r.error);
    QCOMPARE(r.msg, shown);
    QCOMPARE(r.msgs, QStringList{shown});
    QCOMPARE(r.exc_type, class_name);
    // The class name is left out of the message but must still open the details, as in
    // "ValueError: bad value".
    QVERIFY2(r.details.startsWith(class_name + QStringLiteral(": ")), qPrintable(r.details));
    // A message given by the caller heads the result.
    const OPResult given = OPResult::from_exception(QStringLiteral("Load failed"));
    QCOMPARE(given.msg, QStringLiteral("Load failed"));
    // value(1) returns an empty string when the list is too short, so a missing entry fails the
    // comparison instead of stopping the program on a bad index.
    QCOMPARE(given.msgs.value(1), shown);
  }
}

void TestOPResult::json_round_trip() {
  // The third argument sets the error code. It has to come back as the code and also as the
  // is_unauthorized flag.
  OPResult r = OPResult::fail(QStringLiteral("no"), QStringLiteral("why"), OPResultErrorCode::UNAUTHORIZED);
  // A second message shows that the whole list is carried over, not just the first entry.
  r.add_msg(QStringLiteral("second"));
  const OPResult back = OPResult::from_json(r.to_json());
  QCOMPARE(back.status, r.status);
  QCOMPARE(back.msgs, r.msgs);
  QCOMPARE(back.error_code, OPResultErrorCode::UNAUTHORIZED);
  QVERIFY(back.is_unauthorized);
  // Unreadable JSON gives a result with the error flag set; from_json does not throw here.
  QVERIFY(OPResult::from_json(QStringLiteral("{not json")).error);
}

void TestOPResult::traceback_outside_catch_is_empty() { QVERIFY(Err::get_err_traceback().isEmpty()); }

QTEST_GUILESS_MAIN(TestOPResult)
#include "tst_op_result.moc"
