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
  void json_round_trip();
  void traceback_outside_catch_is_empty();
};

void TestOPResult::status_rules_data() {
  QTest::addColumn<int>("success");  // -1 = not given
  QTest::addColumn<bool>("error");
  QTest::addColumn<QString>("status");
  QTest::addColumn<QString>("expected_status");
  QTest::addColumn<bool>("expected_success");
  QTest::newRow("nothing") << -1 << false << QString() << "unknown" << false;
  QTest::newRow("success true") << 1 << false << QString() << "success" << true;
  QTest::newRow("success false") << 0 << false << QString() << "error" << false;
  QTest::newRow("error flag") << -1 << true << QString() << "error" << false;
  QTest::newRow("status error") << -1 << false << "error" << "error" << false;
  QTest::newRow("status success") << -1 << false << "success" << "success" << true;
  QTest::newRow("success wins over error") << 1 << true << QString() << "success" << true;
}

void TestOPResult::status_rules() {
  QFETCH(int, success);
  QFETCH(bool, error);
  QFETCH(QString, status);
  QFETCH(QString, expected_status);
  QFETCH(bool, expected_success);
  OPResultInit init;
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
    const OPResult r({.msg = QStringLiteral("Load failed"), .exc_info = true});
    QCOMPARE(r.status, QStringLiteral("error"));
    QCOMPARE(r.exc_type, QStringLiteral("ValueError"));
    QVERIFY(r.details.contains(QStringLiteral("ValueError: bad value")));
    QVERIFY(r.details.contains(QStringLiteral("more")));
    QCOMPARE(r.msgs, QStringList({QStringLiteral("Load failed"), QStringLiteral("ValueError: bad value")}));
    QCOMPARE(Err::get_err_traceback(), QStringLiteral("ValueError: bad value\nmore"));
  }
}

void TestOPResult::json_round_trip() {
  OPResult r = OPResult::fail(QStringLiteral("no"), QStringLiteral("why"), OPResultErrorCode::UNAUTHORIZED);
  r.add_msg(QStringLiteral("second"));
  const OPResult back = OPResult::from_json(r.to_json());
  QCOMPARE(back.status, r.status);
  QCOMPARE(back.msgs, r.msgs);
  QCOMPARE(back.error_code, OPResultErrorCode::UNAUTHORIZED);
  QVERIFY(back.is_unauthorized);
  QVERIFY(OPResult::from_json(QStringLiteral("{not json")).error);
}

void TestOPResult::traceback_outside_catch_is_empty() { QVERIFY(Err::get_err_traceback().isEmpty()); }

QTEST_GUILESS_MAIN(TestOPResult)
#include "tst_op_result.moc"
