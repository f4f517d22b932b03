/*
 * Checks how sampling settings keep technique, row counts and percentage in step when one of them
 * is changed. The change table sets up a starting state, applies one named operation and compares
 * every field the operation could touch. The other tests cover the defaults, the constructor that
 * derives the percentage, the trip through the engine configuration and JSON, and how a stored
 * technique text is read. They work on plain values, with no worksheet or session behind them.
 */
#include <QtTest>

#include "tavrixcore/api_base/eng_conf.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/ws/sampling_settings.h"

using namespace tavrixcore;

namespace {
// An invalid QVariant stands for "no value", which lets a table column hold an optional number;
// zero stays a real value.
std::optional<qint64> opt(const QVariant& v) {
  return v.isValid() ? std::optional<qint64>(v.toLongLong()) : std::nullopt;
}
// The way back from opt(), so that an absent size compares equal to the `none` of a row.
QVariant var(const std::optional<qint64>& v) { return v ? QVariant(*v) : QVariant(); }
const QVariant none;
}  // namespace

class TestSamplingSettings : public QObject {
  Q_OBJECT
 private slots:
  void defaults();
  void change_rules_data();
  void change_rules();
  void four_keyword_constructor_sets_percentage();
  void eng_conf_and_json_round_trip();
  void stored_technique_text_data();
  void stored_technique_text();
};

void TestSamplingSettings::defaults() {
  const SamplingSettings s;
  QVERIFY(!s.sampling_technique);
  QVERIFY(!s.sample_size_app && !s.sample_size_node && !s.total_rows && !s.total_size_in_bytes);
  QCOMPARE(s.sample_size_app_percentage, 100);
  QCOMPARE(s.engine, std::optional<TVXEng>(TVXEng::AUTO));
  QVERIFY(!s.run_steps_only_on_cloud);
  // The plain constructor leaves technique and size unset; the default instance fills in both but
  // still sets no node size.
  const SamplingSettings d = SamplingSettings::create_default_instance();
  QCOMPARE(d.sampling_technique, std::optional<QString>(QStringLiteral("Top")));
  QCOMPARE(d.sample_size_app, std::optional<qint64>(CoreDef::DEFAULT_SAMPLE_SIZE_APP));
  QVERIFY(!d.sample_size_node);
  // A value type: copies are independent.
  SamplingSettings copy = d;
  copy.change_with_sample_size_app(5, false);
  QCOMPARE(d.sample_size_app, std::optional<qint64>(CoreDef::DEFAULT_SAMPLE_SIZE_APP));
}

// Each row reads: starting total, technique, app size and percentage, then the operation and its
// argument, then the expected technique, app size, node size and percentage.
void TestSamplingSettings::change_rules_data() {
  QTest::addColumn<QVariant>("total");
  QTest::addColumn<QString>("technique");  // "" = none
  QTest::addColumn<QVariant>("app");
  QTest::addColumn<int>("pct");
  QTest::addColumn<QString>("op");  // technique | percentage | app | app_also_node | node | node_also_app
  QTest::addColumn<QVariant>("arg");
  QTest::addColumn<QString>("exp_technique");
  QTest::addColumn<QVariant>("exp_app");
  QTest::addColumn<QVariant>("exp_node");
  QTest::addColumn<int>("exp_pct");

  using V = QVariant;
  // technique
  QTest::newRow("All takes every row") << V(1000) << "Top" << V(100) << 10 << "technique" << V("All") << "All"
                                       << V(1000) << none << 100;
  QTest::newRow("all lower case") << V(1000) << "Top" << V(100) << 10 << "technique" << V("ALL") << "ALL" << V(1000)
                                  << none << 100;
  // Without a total there is no row count to raise the size to, so it stays at 100 while the
  // percentage still becomes 100.
  QTest::newRow("All with unknown total")
      << none << "Top" << V(100) << 10 << "technique" << V("All") << "All" << V(100) << none << 100;
  QTest::newRow("Random keeps sizes") << V(1000) << "Top" << V(100) << 10 << "technique" << V("Random") << "Random"
                                      << V(100) << none << 10;
  // percentage
  QTest::newRow("25 percent") << V(1000) << "Top" << V(100) << 10 << "percentage" << V(25) << "Top" << V(250) << none
                              << 25;
  // 50 percent of 7 rows is 3.5, which becomes 4.
  QTest::newRow("percentage rounds") << V(7) << "Top" << V(7) << 100 << "percentage" << V(50) << "Top" << V(4) << none
                                     << 50;
  // 37 percent of 1000 is 370 rows. A part of the rows can't be "All", so the technique falls back
  // to "Top".
  QTest::newRow("below 100 leaves All") << V(1000) << "All" << V(1000) << 100 << "percentage" << V(37) << "Top"
                                        << V(370) << none << 37;
  QTest::newRow("100 keeps All") << V(1000) << "All" << V(1000) << 100 << "percentage" << V(100) << "All" << V(1000)
                                 << none << 100;
  QTest::newRow("clamped above") << V(1000) << "Top" << V(100) << 10 << "percentage" << V(150) << "Top" << V(1000)
                                 << none << 100;
  QTest::newRow("clamped below") << V(1000) << "Top" << V(100) << 10 << "percentage" << V(-3) << "Top" << V(0) << none
                                 << 0;
  QTest::newRow("zero percent") << V(1000) << "All" << V(1000) << 100 << "percentage" << V(0) << "Top" << V(0) << none
                                << 0;
  // With no total the 40 percent is stored but no size can be worked out from it, so both the size
  // and "All" stay.
  QTest::newRow("unknown total keeps size")
      << none << "All" << V(500) << 100 << "percentage" << V(40) << "All" << V(500) << none << 40;
  // sample size app
  QTest::newRow("size sets percentage") << V(1000) << "Top" << V(100) << 10 << "app" << V(333) << "Top" << V(333)
                                        << none << 33;
  // 995 of 1000 is 99.5 percent, shown as 100. The size stays 995, so a percentage of 100 alone
  // doesn't prove that every row is taken.
  QTest::newRow("size rounds percentage")
      << V(1000) << "Top" << V(100) << 10 << "app" << V(995) << "Top" << V(995) << none << 100;
  // The size is capped at the total: 5000 becomes 1000.
  QTest::newRow("size above total") << V(1000) << "Top" << V(100) << 10 << "app" << V(5000) << "Top" << V(1000) << none
                                    << 100;
  QTest::newRow("size below total leaves All")
      << V(1000) << "All" << V(1000) << 100 << "app" << V(10) << "Top" << V(10) << none << 1;
  QTest::newRow("size equal total keeps All")
      << V(1000) << "All" << V(1000) << 100 << "app" << V(1000) << "All" << V(1000) << none << 100;
  QTest::newRow("negative size") << V(1000) << "Top" << V(100) << 10 << "app" << V(-5) << "Top" << V(0) << none << 0;
  QTest::newRow("zero size") << V(1000) << "Top" << V(100) << 10 << "app" << V(0) << "Top" << V(0) << none << 0;
  // An absent size means every row when the total is known, yet the technique stays "Top".
  QTest::newRow("no size means all") << V(1000) << "Top" << V(100) << 10 << "app" << none << "Top" << V(1000) << none
                                     << 100;
  // With no total there is neither a cap nor a share to compute, so the old 40 percent stays
  // beside the new size.
  QTest::newRow("size unknown total") << none << "Top" << V(100) << 40 << "app" << V(12345) << "Top" << V(12345) << none
                                      << 40;
  // The lower bound of zero holds without a total too.
  QTest::newRow("negative unknown total")
      << none << "All" << V(100) << 40 << "app" << V(-1) << "All" << V(0) << none << 40;
  // The size is capped at 0 rows, and the percentage stays 100 where 0 / 0 would have no value.
  QTest::newRow("size of empty source") << V(0) << "Top" << V(0) << 100 << "app" << V(10) << "Top" << V(0) << none
                                        << 100;
  QTest::newRow("size also node") << V(1000) << "Top" << V(100) << 10 << "app_also_node" << V(200) << "Top" << V(200)
                                  << V(200) << 20;
  // sample size node
  QTest::newRow("node stored") << V(1000) << "Top" << V(100) << 10 << "node" << V(700) << "Top" << V(100) << V(700)
                               << 10;
  QTest::newRow("node none is all") << none << "All" << none << 100 << "node" << none << "All" << none << none << 100;
  QTest::newRow("node negative") << V(1000) << "Top" << V(100) << 10 << "node" << V(-9) << "Top" << V(100) << V(0)
                                 << 10;
  // Passing the size on to the app applies the app's rules as well: 500 of 1000 gives 50 percent
  // and turns "All" into "Top".
  QTest::newRow("node also app") << V(1000) << "All" << V(1000) << 100 << "node_also_app" << V(500) << "Top" << V(500)
                                 << V(500) << 50;
}

void TestSamplingSettings::change_rules() {
  QFETCH(QVariant, total);
  QFETCH(QString, technique);
  QFETCH(QVariant, app);
  QFETCH(int, pct);
  QFETCH(QString, op);
  QFETCH(QVariant, arg);
  QFETCH(QString, exp_technique);
  QFETCH(QVariant, exp_app);
  QFETCH(QVariant, exp_node);
  QFETCH(int, exp_pct);

  // The fields are set directly, so the starting state may be any combination and only the
  // operation under test applies rules.
  SamplingSettings s;
  s.total_rows = opt(total);
  if (!technique.isEmpty()) s.sampling_technique = technique;
  s.sample_size_app = opt(app);
  s.sample_size_app_percentage = pct;

  // At most one of these matches. A misspelt operation in a row would change nothing and show up
  // only if the row expects a change.
  if (op == QLatin1String("technique")) s.change_with_sampling_technique(arg.toString());
  if (op == QLatin1String("percentage")) s.change_with_percentage(arg.toInt());
  if (op == QLatin1String("app")) s.change_with_sample_size_app(opt(arg), false);
  if (op == QLatin1String("app_also_node")) s.change_with_sample_size_app(opt(arg), true);
  if (op == QLatin1String("node")) s.change_with_sample_size_node(opt(arg), false);
  if (op == QLatin1String("node_also_app")) s.change_with_sample_size_node(opt(arg), true);

  QCOMPARE(s.sampling_technique.value_or(QString()), exp_technique);
  QCOMPARE(var(s.sample_size_app), exp_app);
  QCOMPARE(var(s.sample_size_node), exp_node);
  QCOMPARE(s.sample_size_app_percentage, exp_pct);
  // The total describes the source, so no operation may alter it.
  QCOMPARE(s.total_rows, opt(total));
}

// 250 of 1000 rows gives 25 percent. With nothing known the result equals a default instance,
// percentage 100 included.
void TestSamplingSettings::four_keyword_constructor_sets_percentage() {
  const SamplingSettings s(1000, 250, 250, 4096);
  QCOMPARE(s.sample_size_app_percentage, 25);
  QVERIFY(!s.sampling_technique);
  const SamplingSettings empty(std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  QCOMPARE(empty, SamplingSettings());
}

void TestSamplingSettings::eng_conf_and_json_round_trip() {
  // 10 percent of 1000 rows makes the app size 100. The node size is set afterwards without
  // touching the app, so the configuration has to carry two different sizes.
  SamplingSettings s(1000, std::nullopt, std::nullopt, 123456);
  s.change_with_sampling_technique(QStringLiteral("Bottom"));
  s.change_with_percentage(10);
  s.change_with_sample_size_node(800, false);
  s.engine = TVXEng::DASK;
  s.run_steps_only_on_cloud = true;
  const EngConf e = s.create_eng_conf();
  QCOMPARE(e.eng_type, TVXEng::DASK);
  QCOMPARE(e.sampling_method, std::optional<QString>(QStringLiteral("Bottom")));
  QCOMPARE(e.sample_size_app, std::optional<qint64>(100));
  QCOMPARE(e.sample_size_node, std::optional<qint64>(800));
  QCOMPARE(SamplingSettings::from_json(s.to_json()), s);
  // An absent engine stays absent through JSON; only the engine configuration replaces it with
  // AUTO.
  SamplingSettings no_engine;
  no_engine.engine.reset();
  QCOMPARE(SamplingSettings::from_json(no_engine.to_json()), no_engine);
  QCOMPARE(no_engine.create_eng_conf().eng_type, TVXEng::AUTO);
}

void TestSamplingSettings::stored_technique_text_data() {
  QTest::addColumn<QVariant>("stored");    // invalid = none
  QTest::addColumn<QString>("technique");  // member name, or "ERR" for an unknown text
  QTest::addColumn<bool>("is_all");
  // technique() reads a missing or blank text as ALL, but is_all() is true only when the text
  // itself says so, in either case.
  QTest::newRow("none reads every row") << QVariant() << "ALL" << false;
  QTest::newRow("blank reads every row") << QVariant("  ") << "ALL" << false;
  QTest::newRow("All") << QVariant("All") << "ALL" << true;
  QTest::newRow("upper case") << QVariant("ALL") << "ALL" << true;
  // Blanks around the text and its case don't matter for the lookup.
  QTest::newRow("lower case with blanks") << QVariant(" top ") << "TOP" << false;
  QTest::newRow("Random") << QVariant("Random") << "RANDOM" << false;
  QTest::newRow("bottom") << QVariant("bottom") << "BOTTOM" << false;
  QTest::newRow("unknown") << QVariant("Sideways") << "ERR" << false;
}

void TestSamplingSettings::stored_technique_text() {
  QFETCH(QVariant, stored);
  QFETCH(QString, technique);
  QFETCH(bool, is_all);
  SamplingSettings s;
  if (stored.isValid()) s.sampling_technique = stored.toString();
  QCOMPARE(s.is_all(), is_all);
  if (technique == QLatin1String("ERR")) {
    try {
      s.technique();
      // Reached only if technique() returns; an exception of another type isn't caught here and
      // fails the test as well.
      QFAIL("an unknown technique was accepted");
    } catch (const InvalidInputError& e) {
      QCOMPARE(e.message(), QStringLiteral("Unknown sampling technique 'Sideways'"));
    }
  } else {
    // name() gives the upper-case member name, to_string() the title-case text.
    QCOMPARE(name(s.technique()), technique);
    // The stored text is the one written, in its own case.
    QCOMPARE(SamplingSettings::from_json(s.to_json()).sampling_technique, s.sampling_technique);
  }
  // Forms show and store the title-case texts.
  QCOMPARE(SamplingSettings::ALL, QStringLiteral("All"));
  QCOMPARE(to_string(SamplingTechnique::BOTTOM), QStringLiteral("Bottom"));
}

QTEST_GUILESS_MAIN(TestSamplingSettings)
#include "tst_sampling_settings.moc"
