/*
 * Table-driven checks of font changes on a label, of writing and reading counts with thousands
 * separators, and of a delay that keeps the event queue running. The data functions fill rows with
 * an input and its expected result, and the function of the same name without the suffix fetches
 * one row and compares. The font rows describe the result for a label that starts at Sans, 10
 * points, normal weight. Nothing is shared between rows, as the widgets are local to the test
 * function.
 */
#include <QLabel>
#include <QtTest>
#include <optional>

#include "widgets/count_text.h"
#include "widgets/delay_ui_tool.h"
#include "widgets/font_helper.h"

using FontChange = FontHelper::FontChange;

// Qt Test runs a slot once per row of the slot with the same name plus "_data"; the two without
// such a partner run once.
class TestFontAndCounts : public QObject {
  Q_OBJECT
 private slots:
  void change_font_size_data();
  void change_font_size();
  void change_font_refusals_keep_the_font();
  void grouped_data();
  void grouped();
  void parse_data();
  void parse();
  void delay_ui_returns();
};

void TestFontAndCounts::change_font_size_data() {
  QTest::addColumn<FontChange>("change");
  QTest::addColumn<int>("points");
  QTest::addColumn<int>("weight");
  QTest::addColumn<bool>("italic");
  QTest::addColumn<QString>("family");
  const int normal = QFont::Normal;
  QTest::newRow("nothing: font set again unchanged") << FontChange{} << 10 << normal << false << "Sans";
  // Both steps apply to the starting size: 10 + 2 - 1 = 11.
  QTest::newRow("up 2 and down 1") << FontChange{.increment_size = 2, .decrement_size = 1} << 11 << normal << false
                                   << "Sans";
  QTest::newRow("bold") << FontChange{.increment_size = 3, .is_bold = true} << 13 << int(QFont::Bold) << false
                        << "Sans";
  // A given is_bold decides alone, even when false: the requested Black is dropped and the weight
  // is Normal.
  QTest::newRow("bold false overrides weight")
      << FontChange{.is_bold = false, .weight = QFont::Black} << 10 << normal << false << "Sans";
  QTest::newRow("weight alone") << FontChange{.weight = QFont::Light} << 10 << int(QFont::Light) << false << "Sans";
  QTest::newRow("italic and family") << FontChange{.family = QStringLiteral("Serif"), .is_italic = true} << 10 << normal
                                     << true << "Serif";
  QTest::newRow("zero increment is applied") << FontChange{.increment_size = 0} << 10 << normal << false << "Sans";
}

void TestFontAndCounts::change_font_size() {
  QFETCH(FontChange, change);
  QFETCH(int, points);
  QFETCH(int, weight);
  QFETCH(bool, italic);
  QFETCH(QString, family);
  QLabel label;
  QFont start(QStringLiteral("Sans"));
  start.setPointSize(10);
  label.setFont(start);
  FontHelper::change_font_size(&label, change);
  QCOMPARE(label.font().pointSize(), points);
  QCOMPARE(int(label.font().weight()), weight);
  QCOMPARE(label.font().italic(), italic);
  QCOMPARE(label.font().family(), family);
}

void TestFontAndCounts::change_font_refusals_keep_the_font() {
  QLabel label;
  QFont start = label.font();
  start.setPointSize(10);
  label.setFont(start);
  // A size the font cannot take changes nothing else either.
  FontHelper::change_font_size(&label, {.decrement_size = 10, .is_bold = true});
  // 10 - 10 would leave 0 points, which QFont does not accept. Comparing the whole font also
  // proves that bold was not applied on its own.
  QCOMPARE(label.font(), start);
  // A null widget must be ignored; returning without a crash is the whole check.
  FontHelper::change_font_size(nullptr, {.increment_size = 2});
}

void TestFontAndCounts::grouped_data() {
  QTest::addColumn<qint64>("count");
  QTest::addColumn<QString>("text");
  QTest::newRow("0") << qint64(0) << "0";
  QTest::newRow("950") << qint64(950) << "950";
  QTest::newRow("1000") << qint64(1000) << "1,000";
  QTest::newRow("12500") << qint64(12500) << "12,500";
  QTest::newRow("1234567") << qint64(1234567) << "1,234,567";
  // Larger than 4,294,967,295, so a 32-bit step anywhere in the formatting would show up here.
  QTest::newRow("beyond 32 bits") << qint64(9876543210LL) << "9,876,543,210";
}

void TestFontAndCounts::grouped() {
  QFETCH(qint64, count);
  QFETCH(QString, text);
  QCOMPARE(CountText::grouped(count), text);
}

void TestFontAndCounts::parse_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<qint64>("count");  // -1 = not a count
  QTest::newRow("plain") << "1500" << qint64(1500);
  QTest::newRow("grouped") << "12,345" << qint64(12345);
  // The position of commas is not checked: without them "1,2,3" reads as 123.
  QTest::newRow("commas anywhere") << "1,2,3" << qint64(123);
  QTest::newRow("zero") << "0" << qint64(0);
  QTest::newRow("beyond 32 bits") << "5,000,000,000" << qint64(5000000000LL);
  QTest::newRow("empty") << "" << qint64(-1);
  // Once the commas are gone no digit is left, so this counts as empty and not as 0.
  QTest::newRow("commas only") << ",," << qint64(-1);
  QTest::newRow("letter") << "12a" << qint64(-1);
  QTest::newRow("sign") << "-5" << qint64(-1);
  QTest::newRow("plus") << "+5" << qint64(-1);
  QTest::newRow("decimal point") << "1.5" << qint64(-1);
  QTest::newRow("blank") << " 15" << qint64(-1);
  // Twenty digits exceed the qint64 maximum of 9,223,372,036,854,775,807; the result must be no
  // value, not a wrapped or clamped one.
  QTest::newRow("too long for 64 bits") << "99999999999999999999" << qint64(-1);
  QTest::newRow("All") << "All" << qint64(-1);
}

void TestFontAndCounts::parse() {
  QFETCH(QString, text);
  QFETCH(qint64, count);
  const std::optional<qint64> parsed = CountText::parse(text);
  // -1 can stand for "no value" in the table because parse refuses signs, so no accepted text
  // gives a negative count.
  if (count < 0)
    QVERIFY(!parsed);
  else
    QCOMPARE(parsed, std::optional<qint64>(count));
}

void TestFontAndCounts::delay_ui_returns() {
  bool fired = false;
  // A zero timer fires when the event queue is processed, so the flag tells whether delay_ui has
  // run a pass.
  QTimer::singleShot(0, this, [&] { fired = true; });
  QElapsedTimer clock;
  clock.start();
  DelayUITool::delay_ui(0);
  QVERIFY(!fired);  // no pass at all for zero seconds
  DelayUITool::delay_ui(5);
  QVERIFY(fired);
  QVERIFY(clock.elapsed() < 4000);  // a quiet queue ends the passes early
}

QTEST_MAIN(TestFontAndCounts)
#include "tst_font_and_counts.moc"
