/*
 * Checks the text that value_text() gives for a QVariant of each kind a frame cell can hold, using
 * a table of values and expected texts. A second test parses the output of float_text() back into
 * a double, which guards the digits that the table cannot cover one by one.
 */
#include <QtTest>

#include "tavrixcore/frame/timedelta.h"
#include "tavrixcore/frame/timestamp.h"
#include "tavrixcore/frame/value_text.h"

using namespace tavrixcore;

class TestValueText : public QObject {
  Q_OBJECT
 private slots:
  void formats_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << QVariant() << "";
    QTest::newRow("text") << QVariant(QStringLiteral("abc")) << "abc";
    QTest::newRow("unicode text") << QVariant(QString::fromUtf8("Zürich ✓ 東京")) << QString::fromUtf8("Zürich ✓ 東京");
    QTest::newRow("int") << QVariant(qint64(-42)) << "-42";
    QTest::newRow("uint64 max") << QVariant(quint64(18446744073709551615ULL)) << "18446744073709551615";
    QTest::newRow("true") << QVariant(true) << "True";
    QTest::newRow("false") << QVariant(false) << "False";
    QTest::newRow("2.5") << QVariant(2.5) << "2.5";
    // A whole number keeps one decimal, so a float can be told from an integer by its text.
    QTest::newRow("3.0") << QVariant(3.0) << "3.0";
    QTest::newRow("0.0") << QVariant(0.0) << "0.0";
    QTest::newRow("-0.5") << QVariant(-0.5) << "-0.5";
    QTest::newRow("0.1") << QVariant(0.1) << "0.1";
    // Plain notation reaches down to 0.0001 and the next row, 1e-05, uses an exponent. At the
    // upper end 1e15 is still plain and 1e16 is not. Exponents have at least two digits.
    QTest::newRow("0.0001") << QVariant(0.0001) << "0.0001";
    QTest::newRow("1e-05") << QVariant(1e-05) << "1e-05";
    QTest::newRow("1.5e-07") << QVariant(1.5e-07) << "1.5e-07";
    QTest::newRow("1e+15 plain") << QVariant(1e15) << "1000000000000000.0";
    QTest::newRow("1e+16") << QVariant(1e16) << "1e+16";
    QTest::newRow("-1.25e+17") << QVariant(-1.25e17) << "-1.25e+17";
    QTest::newRow("1e+100") << QVariant(1e100) << "1e+100";
    QTest::newRow("shortest") << QVariant(0.1 + 0.2) << "0.30000000000000004";
    QTest::newRow("nan") << QVariant(std::nan("")) << "nan";
    QTest::newRow("-inf") << QVariant(-HUGE_VAL) << "-inf";
    QTest::newRow("ts whole second") << QVariant::fromValue(Timestamp{1700000000LL * 1000000000LL, {}})
                                     << "2023-11-14 22:13:20";
    // The fraction has no digits, six or nine: 123456000 ns is a whole number of microseconds and
    // shows six, while 123456789 ns needs all nine.
    QTest::newRow("ts micro") << QVariant::fromValue(Timestamp{1700000000LL * 1000000000LL + 123456000, {}})
                              << "2023-11-14 22:13:20.123456";
    QTest::newRow("ts nano") << QVariant::fromValue(Timestamp{1700000000LL * 1000000000LL + 123456789, {}})
                             << "2023-11-14 22:13:20.123456789";
    // One nanosecond before 1970 must round down to the previous second, giving 59.999999999 and
    // not a negative fraction.
    QTest::newRow("ts before 1970") << QVariant::fromValue(Timestamp{-1, {}}) << "1969-12-31 23:59:59.999999999";
    // The first and last instants a frame holds, and the first day's first microsecond held.
    QTest::newRow("ts first held") << QVariant::fromValue(Timestamp{-9223372036854775807LL, {}})
                                   << "1677-09-21 00:12:43.145224193";
    // This lies 807 ns after the first instant, and .145224193 plus 807 ns is .145225000, so six
    // digits are enough.
    QTest::newRow("ts first whole microsecond held")
        << QVariant::fromValue(Timestamp{-9223372036854775000LL, {}}) << "1677-09-21 00:12:43.145225";
    QTest::newRow("ts last held") << QVariant::fromValue(Timestamp{9223372036854775807LL, {}})
                                  << "2262-04-11 23:47:16.854775807";
    QTest::newRow("ts utc") << QVariant::fromValue(Timestamp{0, QStringLiteral("UTC")}) << "1970-01-01 00:00:00+00:00";
    QTest::newRow("timedelta") << QVariant::fromValue(Timedelta{(86400LL + 3723) * 1000000000LL + 500000000})
                               << "1 days 01:02:03.500000";
    // Only the day part carries the sign: minus one second is one day back plus 23:59:59.
    QTest::newRow("negative timedelta") << QVariant::fromValue(Timedelta{-1000000000LL}) << "-1 days +23:59:59";
  }
  void formats() {
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QCOMPARE(value_text(value), text);
  }
  void floats_read_back() {
    // The text form is the shortest that reads back as the same double.
    for (double d : {0.1, 1.0 / 3.0, 123456.789, 5e-324, 1.7976931348623157e308, 2.0 / 3.0 * 1e20}) {
      const QString t = float_text(d);
      QCOMPARE(t.toDouble(), d);
    }
  }
};

QTEST_GUILESS_MAIN(TestValueText)
#include "tst_value_text.moc"
