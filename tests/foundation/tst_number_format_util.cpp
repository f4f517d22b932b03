/*
 * Feeds fixed values to NumberFormatUtil and compares the text it returns in normal and compact
 * form. The number of decimals depends on the size of the value, in steps called rungs, and
 * trailing zeros are removed afterwards. Most cases sit in tables written with a decimal point,
 * which local() turns into the mark of the running process before the comparison.
 */
#include <QtTest>
#include <cmath>
#include <limits>
#include <optional>

#include "foundation/number_format_util.h"

namespace {

// The cases are written with a point; the formatter uses the process's decimal mark.
QString local(const NumberFormatUtil& fmt, QString text) { return text.replace(QLatin1Char('.'), fmt.decimal_point); }

}  // namespace

class TestNumberFormatUtil : public QObject {
  Q_OBJECT
 private slots:
  void format_float_data();
  void format_float();
  void ladder_bounds_data();
  void ladder_bounds();
  void none_gives_empty_text();
  void format_int_data();
  void format_int();
  void format_number_data();
  void format_number();
  void unformattable_value_comes_back();
  void separators_never_shown();
};

void TestNumberFormatUtil::format_float_data() {
  QTest::addColumn<double>("value");
  QTest::addColumn<QString>("normal");
  QTest::addColumn<QString>("compact");
  QTest::newRow("zero") << 0.0 << "0"
                        << "0";
  // Five decimals are the most a value gets, so 0.000001 rounds to zero, while 0.00001 just
  // survives in normal form. Compact form has one decimal less at this size and shows 0.
  QTest::newRow("below five decimals") << 0.000001 << "0"
                                       << "0";
  QTest::newRow("five decimals") << 0.00001 << "0.00001"
                                 << "0";
  QTest::newRow("0.005") << 0.005 << "0.005"
                         << "0.005";
  QTest::newRow("0.123456789") << 0.123456789 << "0.1235"
                               << "0.123";
  QTest::newRow("whole") << 12.0 << "12"
                         << "12";
  // Three decimals give 1000.000. Stripping zeros must stop at the decimal mark, or the 1000
  // itself would be shortened.
  QTest::newRow("rounds up to 1000") << 999.9999 << "1000"
                                     << "1000";
  QTest::newRow("1234.56789") << 1234.56789 << "1234.5679"
                              << "1234.6";
  QTest::newRow("12345.6789") << 12345.6789 << "12345.679"
                              << "12345.7";
  QTest::newRow("123456.789") << 123456.789 << "123456.79"
                              << "123456.8";
  QTest::newRow("12345678.91") << 12345678.91 << "12345678.9"
                               << "12345678.9";
  QTest::newRow("negative takes first rung") << -1234.5 << "-1234.5"
                                             << "-1234.5";
  // The rung is chosen by the signed value, so a negative number falls below the first bound and
  // gets five decimals, whatever its size: -0.1234567 gives -0.12346, whereas a positive 0.123456
  // gives 0.1235.
  QTest::newRow("negative with many decimals") << -0.1234567 << "-0.12346"
                                               << "-0.1235";
  // The sign of a negative zero is kept.
  QTest::newRow("negative zero") << -0.0 << "-0"
                                 << "-0";
  // Exact binary ties round to even; 2.675 is really 2.67499... and rounds down.
  QTest::newRow("exact tie to even down") << 0.125 << "0.125"
                                          << "0.125";
  // Compact form has two decimals here, so 1.125 lies exactly between 1.12 and 1.13 and goes to
  // the even 2. By the same rule 1.375 goes up to 1.38.
  QTest::newRow("exact tie compact") << 1.125 << "1.125"
                                     << "1.12";
  QTest::newRow("exact tie compact up") << 1.375 << "1.375"
                                        << "1.38";
  QTest::newRow("binary value below tie") << 2.675 << "2.675"
                                          << "2.67";
  QTest::newRow("trailing zeros stripped") << 1.5 << "1.5"
                                           << "1.5";
  QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "nan"
                       << "nan";
  QTest::newRow("inf") << std::numeric_limits<double>::infinity() << "inf"
                       << "inf";
  QTest::newRow("-inf") << -std::numeric_limits<double>::infinity() << "-inf"
                        << "-inf";
  QTest::newRow("large whole") << 1e15 << "1000000000000000"
                               << "1000000000000000";
  // Past 17 digits a double's fixed text would print digits it does not hold: its shortest exact text, or six
  // significant digits where space is short.
  QTest::newRow("sum of a decimal column") << -93052851595887105255.81 << "-9.30528515958871e+19"
                                           << "-9.30529e+19";
  QTest::newRow("an axis tick") << 6468265512699707785216.0 << "6.468265512699708e+21"
                                << "6.46827e+21";
  QTest::newRow("1e17") << 1e17 << "1e+17"
                        << "1e+17";
  // The nearest double below 1e17, as doubles are 16 apart at this size. It has 17 digits and is
  // still written out in full, while 1e17 has 18 and switches to the exponent form.
  QTest::newRow("below 1e17") << 99999999999999984.0 << "99999999999999984"
                              << "99999999999999984";
}

// Each value is checked in both forms; the constructor argument true selects the compact one.
void TestNumberFormatUtil::format_float() {
  QFETCH(double, value);
  QFETCH(QString, normal);
  QFETCH(QString, compact);
  const NumberFormatUtil fmt;
  QCOMPARE(fmt.format_float(value), local(fmt, normal));
  QCOMPARE(NumberFormatUtil(true).format_float(value), local(fmt, compact));
}

// Read from the rows, the decimals are 5 below 0.01, 4 up to 1, 3 up to 1000, then 4 again up to
// 10000, 3 up to 100000, 2 below 9999999 and 1 from there on. They do not simply fall as the value
// grows.
void TestNumberFormatUtil::ladder_bounds_data() {
  // Values on either side of each bound, with decimals that show which rung was taken.
  QTest::addColumn<double>("value");
  QTest::addColumn<QString>("expected");
  QTest::newRow("below 0.01") << 0.00123456 << "0.00123";
  QTest::newRow("above 0.01") << 0.0123456 << "0.0123";
  QTest::newRow("below 1") << 0.123456 << "0.1235";
  QTest::newRow("above 1") << 1.123456 << "1.123";
  QTest::newRow("below 1000") << 999.12345 << "999.123";
  QTest::newRow("above 1000") << 1000.12345 << "1000.1235";
  QTest::newRow("below 10000, binary value under the tie") << 9999.12345 << "9999.1234";
  QTest::newRow("above 10000") << 10000.12345 << "10000.123";
  QTest::newRow("below 100000") << 99999.12345 << "99999.123";
  QTest::newRow("above 100000") << 100000.12345 << "100000.12";
  QTest::newRow("below 9999999") << 9999998.12345 << "9999998.12";
  QTest::newRow("9999999 takes the last rung") << 9999999.12345 << "9999999.1";
  // Shows that the single decimal of the last rung is stripped when it is zero.
  QTest::newRow("9999999 exactly") << 9999999.0 << "9999999";
}

void TestNumberFormatUtil::ladder_bounds() {
  QFETCH(double, value);
  QFETCH(QString, expected);
  const NumberFormatUtil fmt;
  QCOMPARE(fmt.format_float(value), local(fmt, expected));
}

// A missing value gives empty text, not "0" or "nan". For format_number() both an invalid QVariant
// and one holding nullptr count as missing.
void TestNumberFormatUtil::none_gives_empty_text() {
  NumberFormatUtil fmt;
  QCOMPARE(fmt.format_float(std::nullopt), QString());
  QCOMPARE(fmt.format_int(std::nullopt), QString());
  QCOMPARE(fmt.format_number(QVariant()), QVariant(QString()));
  QCOMPARE(fmt.format_number(QVariant::fromValue(nullptr)), QVariant(QString()));
}

void TestNumberFormatUtil::format_int_data() {
  QTest::addColumn<qint64>("value");
  QTest::addColumn<QString>("expected");
  QTest::newRow("zero") << qint64(0) << "0";
  QTest::newRow("no grouping") << qint64(1234567) << "1234567";
  QTest::newRow("negative") << qint64(-42) << "-42";
  // The smallest qint64 has no positive counterpart, so code that negates first and adds the sign
  // later would fail here.
  QTest::newRow("min") << std::numeric_limits<qint64>::min() << "-9223372036854775808";
}

void TestNumberFormatUtil::format_int() {
  QFETCH(qint64, value);
  QFETCH(QString, expected);
  QCOMPARE(NumberFormatUtil().format_int(value), expected);
}

void TestNumberFormatUtil::format_number_data() {
  QTest::addColumn<QVariant>("value");
  QTest::addColumn<QVariant>("expected");
  QTest::newRow("double") << QVariant(1234.56789) << QVariant("1234.5679");
  QTest::newRow("float") << QVariant(0.5f) << QVariant("0.5");
  QTest::newRow("int") << QVariant(1234567) << QVariant("1234567");
  QTest::newRow("long long") << QVariant(qint64(-5000000000)) << QVariant("-5000000000");
  // The largest quint64 does not fit a qint64; passing it through a signed type would print -1.
  QTest::newRow("unsigned long long") << QVariant(quint64(18446744073709551615ULL)) << QVariant("18446744073709551615");
  QTest::newRow("true") << QVariant(true) << QVariant("1");
  QTest::newRow("false") << QVariant(false) << QVariant("0");
  // Text is not parsed as a number, so the trailing zero of "12.50" stays.
  QTest::newRow("text stays text") << QVariant("12.50") << QVariant("12.50");
  QTest::newRow("date as text") << QVariant(QDate(2024, 1, 31)) << QVariant("2024-01-31");
}

void TestNumberFormatUtil::format_number() {
  QFETCH(QVariant, value);
  QFETCH(QVariant, expected);
  const NumberFormatUtil fmt;
  const QVariant got = fmt.format_number(value);
  // Only floating-point values take the process's decimal mark. The text row "12.50" must keep its
  // point under any locale, so it is compared unchanged.
  if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
    QCOMPARE(got, QVariant(local(fmt, expected.toString())));
  else
    QCOMPARE(got, expected);
}

// A type of our own that QVariant can hold but has no conversion to text for.
struct Opaque {
  int x = 0;
};

void TestNumberFormatUtil::unformattable_value_comes_back() {
  // TAVRIX_DEBUG is not set under the test runner, so a value without a text form is handed back unchanged.
  const QVariant value = QVariant::fromValue(Opaque{7});
  const QVariant result = NumberFormatUtil().format_number(value);
  // Checks the type as well as the content, since an empty text in place of the object would mean
  // the value was lost.
  QCOMPARE(result.metaType(), value.metaType());
  QCOMPARE(result.value<Opaque>().x, 7);
}

// Even with the second constructor argument set to true, thousands_sep stays empty and the digits
// are not grouped, for whole numbers and fractions alike.
void TestNumberFormatUtil::separators_never_shown() {
  const NumberFormatUtil fmt(false, true);
  QCOMPARE(fmt.thousands_sep, QString());
  QCOMPARE(fmt.format_float(1234567.891), local(fmt, "1234567.89"));
  QCOMPARE(fmt.format_int(1234567), QStringLiteral("1234567"));
}

QTEST_GUILESS_MAIN(TestNumberFormatUtil)
#include "tst_number_format_util.moc"
