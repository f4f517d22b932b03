/*
 * Pins the option tables of TVXGenericUtil and the translation from shown aggregation names to
 * engine names. Sizes, first and last entries and a few positions are fixed, so adding, dropping
 * or moving an option means changing these numbers too. The short lists must equal the first nine
 * entries of the full ones.
 */
#include <QtTest>

#include "foundation/tvx_generic_util.h"

class TestTVXGenericUtil : public QObject {
  Q_OBJECT
 private slots:
  void aggregation_options();
  void aggregation_gui_to_code_text_data();
  void aggregation_gui_to_code_text();
  void frequency_options();
};

// Passing false leaves out the last two of the eleven options, skew and mean absolute deviation,
// which leaves nine ending in "Product".
void TestTVXGenericUtil::aggregation_options() {
  const QStringList all = TVXGenericUtil::get_aggregation_gui_options();
  QCOMPARE(all.size(), 11);
  QCOMPARE(all.first(), QStringLiteral("Mean (Average)"));
  QCOMPARE(all.last(), QStringLiteral("Mean Abs. Dev."));
  const QStringList basic = TVXGenericUtil::get_aggregation_gui_options(false);
  QCOMPARE(basic.size(), 9);
  QCOMPARE(basic.last(), QStringLiteral("Product"));
  QCOMPARE(all.mid(0, 9), basic);
  // Every shown name translates to an engine name the table knows.
  const QStringList codes{"mean", "sum", "median", "min", "max", "count", "std", "var", "prod", "skew", "mad"};
  // Names and codes are paired by position, so both lists must keep the same order.
  for (int i = 0; i < all.size(); ++i) QCOMPARE(TVXGenericUtil::aggregation_gui_to_code_text(all[i]), codes[i]);
}

// Matching ignores case and accepts extra text: "AVERAGE of x" gives "mean" and "Various" gives
// "var". Text without a match comes back in lower case, which is also how plain "Mean" ends up as
// "mean".
void TestTVXGenericUtil::aggregation_gui_to_code_text_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("code");
  QTest::newRow("mean abs is not mean") << "Mean Abs. Dev."
                                        << "mad";
  QTest::newRow("average in capitals") << "AVERAGE of x"
                                       << "mean";
  QTest::newRow("std dev") << "Std. Dev"
                           << "std";
  QTest::newRow("anything starting with var") << "Various"
                                              << "var";
  QTest::newRow("product") << "Product"
                           << "prod";
  QTest::newRow("unknown comes back lower-cased") << "First Value"
                                                  << "first value";
  QTest::newRow("empty") << ""
                         << "";
  QTest::newRow("plain mean is unknown") << "Mean"
                                         << "mean";
}

void TestTVXGenericUtil::aggregation_gui_to_code_text() {
  QFETCH(QString, text);
  QFETCH(QString, code);
  QCOMPARE(TVXGenericUtil::aggregation_gui_to_code_text(text), code);
}

void TestTVXGenericUtil::frequency_options() {
  const auto [basic, default_name] = TVXGenericUtil::get_time_series_frequency_options();
  QCOMPARE(default_name, QStringLiteral("Days"));
  QCOMPARE(basic.size(), 9);
  QCOMPARE(basic.first(), (QPair<QString, QString>("ms", "Milliseconds")));
  QCOMPARE(basic.last(), (QPair<QString, QString>("Y", "Years")));
  QCOMPARE(basic[2], (QPair<QString, QString>("min", "Minutes")));
  QCOMPARE(basic[6], (QPair<QString, QString>("M", "Months")));

  const auto [all, all_default] = TVXGenericUtil::get_time_series_frequency_options(true);
  QCOMPARE(all_default, QStringLiteral("Days"));
  QCOMPARE(all.size(), 29);
  QCOMPARE(all.mid(0, 9), basic);
  QCOMPARE(all.last(), (QPair<QString, QString>("N", "Nanoseconds")));
  // An insert would silently replace an earlier entry, so a repeated alias is caught before it.
  // Names may repeat: "min" and "T" both stand for Minutes, "ms" and "L" for Milliseconds.
  QHash<QString, QString> by_alias;
  for (const auto& [alias, name] : all) {
    QVERIFY2(!by_alias.contains(alias), qPrintable(alias));
    by_alias.insert(alias, name);
  }
  QCOMPARE(by_alias["T"], QStringLiteral("Minutes"));
  QCOMPARE(by_alias["L"], QStringLiteral("Milliseconds"));
  QCOMPARE(by_alias["B"], QStringLiteral("Business Days"));
}

QTEST_GUILESS_MAIN(TestTVXGenericUtil)
#include "tst_tvx_generic_util.moc"
