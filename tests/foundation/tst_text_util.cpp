/*
 * Pins the exact output of the TextUtil helpers with tables of rows: sizes and row counts as short
 * text, cleaned tab names and two search scores. Each _data() function fills the columns that the
 * test of the same name fetches, once per row. The fuzzy_search score is twice the number of
 * matched characters over the length of both texts together, so it runs from 0 to 1; the
 * multi-word form applies it word by word.
 */
#include <QtTest>
#include <optional>

#include "foundation/text_util.h"

class TestTextUtil : public QObject {
  Q_OBJECT
 private slots:
  void bytes_to_text_data();
  void bytes_to_text();
  void rows_to_text_data();
  void rows_to_text();
  void clean_tab_name_data();
  void clean_tab_name();
  void fuzzy_search_data();
  void fuzzy_search();
  void fuzzy_search_multi_word_data();
  void fuzzy_search_multi_word();
};

void TestTextUtil::bytes_to_text_data() {
  QTest::addColumn<qint64>("bytes");  // -1 = none
  QTest::addColumn<bool>("estimated");
  QTest::addColumn<QString>("expected");
  QTest::newRow("none") << qint64(-1) << false << "";
  QTest::newRow("zero is empty, not 0 bytes") << qint64(0) << false << "";
  QTest::newRow("one byte") << qint64(1) << false << "1 bytes";
  QTest::newRow("estimated small has no tilde") << qint64(512) << true << "512 bytes";
  QTest::newRow("1023") << qint64(1023) << false << "1023 bytes";
  QTest::newRow("1 KB") << qint64(1024) << false << "1 KB";
  // 1536 / 1024 is 1.5. A tie goes to the even neighbour, so 1.5 gives 2 and so does 2.5 in the
  // next row, where rounding half up would give 3.
  QTest::newRow("1.5 KB rounds to even 2") << qint64(1536) << false << "2 KB";
  QTest::newRow("2.5 KB rounds to even 2") << qint64(2560) << true << "~2 KB";
  QTest::newRow("3.5 KB rounds to even 4") << qint64(3584) << false << "4 KB";
  // The unit is chosen from the byte count before rounding: 1048575 is below 1 MB, so 1023.999 KB
  // becomes 1024 KB and does not move up to 1 MB.
  QTest::newRow("just below 1 MB") << qint64(1048575) << false << "1024 KB";
  QTest::newRow("1 MB") << qint64(1048576) << false << "1 MB";
  QTest::newRow("1.5 MB") << qint64(1572864) << false << "2 MB";
  QTest::newRow("2.5 MB rounds to even") << qint64(2621440) << true << "~2 MB";
  QTest::newRow("1 GB") << qint64(1073741824) << false << "1 GB";
  // GB keeps one decimal, KB and MB none: 1.5 MB above becomes 2 MB, but 1.5 GB stays as it is.
  QTest::newRow("1.5 GB estimated") << qint64(1610612736) << true << "~1.5 GB";
  // 2147483647 / 1073741824 is just under 2 and rounds to 2.0; the '.0' is dropped.
  QTest::newRow("int max") << qint64(2147483647) << false << "2 GB";
  QTest::newRow("1.25 GB ties to even one decimal") << qint64(1342177280) << false << "1.2 GB";
  // No unit follows GB, so a terabyte is written as 1024 GB.
  QTest::newRow("terabyte") << qint64(1099511627776) << false << "1024 GB";
}

void TestTextUtil::bytes_to_text() {
  QFETCH(qint64, bytes);
  QFETCH(bool, estimated);
  QFETCH(QString, expected);
  const std::optional<qint64> value = bytes < 0 ? std::nullopt : std::optional<qint64>(bytes);
  QCOMPARE(TextUtil::bytes_to_text(value, estimated), expected);
}

void TestTextUtil::rows_to_text_data() {
  QTest::addColumn<qint64>("rows");  // -1 = none
  QTest::addColumn<bool>("estimated");
  QTest::addColumn<bool>("long_text");
  QTest::addColumn<QString>("expected");
  // An unknown count gives '?' without a tilde or a unit, although both flags are set.
  QTest::newRow("none") << qint64(-1) << true << true << "?";
  QTest::newRow("zero") << qint64(0) << false << false << "0";
  QTest::newRow("estimated small has no tilde") << qint64(999) << true << false << "999";
  QTest::newRow("1K") << qint64(1000) << false << false << "1K";
  QTest::newRow("1500 to even 2K") << qint64(1500) << false << false << "2K";
  QTest::newRow("2500 to even 2K") << qint64(2500) << false << false << "2K";
  // 999999 / 1000 is 999.999 and rounds to 1000, but the unit was already fixed as K.
  QTest::newRow("999999") << qint64(999999) << false << false << "1000K";
  QTest::newRow("thousand long estimated") << qint64(12000) << true << true << "~12 thousand";
  QTest::newRow("1 million long") << qint64(1000000) << false << true << "1 million";
  QTest::newRow("1.5 million estimated long") << qint64(1500000) << true << true << "~1.5 million";
  QTest::newRow("2.04 million short") << qint64(2040000) << false << false << "2M";
  // 2.05 has no exact binary form; the nearest double lies slightly below it, so one decimal gives
  // 2.0 and the text is 2M, not 2.1M.
  QTest::newRow("2.05 million rounds on its binary value") << qint64(2050000) << false << false << "2M";
  QTest::newRow("2.5 billion short") << qint64(2500000000) << false << false << "2.5B";
  QTest::newRow("3 billion long") << qint64(3000000000) << false << true << "3 billion";
}

void TestTextUtil::rows_to_text() {
  QFETCH(qint64, rows);
  QFETCH(bool, estimated);
  QFETCH(bool, long_text);
  QFETCH(QString, expected);
  const std::optional<qint64> value = rows < 0 ? std::nullopt : std::optional<qint64>(rows);
  QCOMPARE(TextUtil::rows_to_text(value, estimated, long_text), expected);
}

void TestTextUtil::clean_tab_name_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("expected");
  QTest::newRow("runs collapse") << "my__data  file"
                                 << "my_data file";
  QTest::newRow("separators") << "a/b\\c:d"
                              << "a_b_c_d";
  // The cut keeps the first 10 characters, two dots and the last 8, which makes 20: 'Quarterly ' +
  // '..' + 'nal.xlsx'.
  QTest::newRow("long name is cut to 20") << "Quarterly revenue report final.xlsx"
                                          << "Quarterly ..nal.xlsx";
  QTest::newRow("underscore runs at ends") << "__x__"
                                           << "_x_";
  QTest::newRow("leading blanks become one") << "   x"
                                             << " x";
  QTest::newRow("20 characters stay") << "abcdefghijklmnopqrst"
                                      << "abcdefghijklmnopqrst";
  QTest::newRow("21 characters are cut") << "abcdefghijklmnopqrstu"
                                         << "abcdefghij..nopqrstu";
  // The accented letter is replaced, yet the non-ASCII digits of the next row stay: letters and
  // digits follow different rules.
  QTest::newRow("accented letter") << QStringLiteral("caf\u00e9") << "caf_";
  QTest::newRow("arabic-indic digits stay") << QStringLiteral("q\u0661\u0662") << QStringLiteral("q\u0661\u0662");
  QTest::newRow("a tab is not a blank") << "a\tb"
                                        << "a_b";
  // Collapsing has to cover replaced characters too: '!?#' stands for three underscores, which
  // shrink to one.
  QTest::newRow("replaced chars merge") << "a!?#b"
                                        << "a_b";
  // One emoji is one character: one underscore, and lengths count code points.
  QTest::newRow("emoji is one character") << QStringLiteral("x\U0001F600y") << "x_y";
  // 2 digits, the hyphen and 18 letters make 21 code points but 23 UTF-16 units. The first 10 code
  // points end at 'g' and the last 8 start at 'k'; counting units would end the first part at 'e'.
  QTest::newRow("supplementary digits count once") << QStringLiteral("\U0001D7CE\U0001D7CF-abcdefghijklmnopqr")
                                                   << QStringLiteral("\U0001D7CE\U0001D7CF-abcdefg..klmnopqr");
  QTest::newRow("empty") << ""
                         << "";
}

void TestTextUtil::clean_tab_name() {
  QFETCH(QString, name);
  QFETCH(QString, expected);
  QCOMPARE(TextUtil::clean_tab_name(name), expected);
}

void TestTextUtil::fuzzy_search_data() {
  QTest::addColumn<QString>("key");
  QTest::addColumn<QString>("text");
  QTest::addColumn<double>("expected");
  // 'cust' matches 4 characters, and the texts have 4 and 11: 2 * 4 / 15.
  QTest::newRow("prefix of a long text") << "cust"
                                         << "customer id" << 0.5333333333333333;
  QTest::newRow("no case folding") << "sum"
                                   << "SUM" << 0.0;
  QTest::newRow("both empty") << ""
                              << "" << 1.0;
  QTest::newRow("empty key") << ""
                             << "abc" << 0.0;
  QTest::newRow("empty text") << "abc"
                              << "" << 0.0;
  QTest::newRow("shifted overlap") << "abcd"
                                   << "bcde" << 0.75;
  // 'av' matches as a block, then the 'g' further on: 2 * 3 / (3 + 7).
  QTest::newRow("scattered letters") << "avg"
                                     << "average" << 0.6;
  QTest::newRow("nothing shared") << "xyz"
                                  << "abc" << 0.0;
  QTest::newRow("identical") << "sum"
                             << "sum" << 1.0;
  // 2 shared code points in texts of 2 and 3 give 4 / 5; counted in UTF-16 units it would be 6 /
  // 7.
  QTest::newRow("code points, not code units")
      << QStringLiteral("\U0001F600a") << QStringLiteral("x\U0001F600a") << 0.8;
  // Key of 201 characters: 'a' and 'b' are too common to start a block; only 'z' is matched.
  QTest::newRow("popular characters skipped") << QString("ab").repeated(100) + "z"
                                              << "zab" << 2.0 / 204.0;
  // With nothing to start from, the empty block at the start is still extended over equal characters.
  QTest::newRow("popular characters extended") << QString("ab").repeated(100) + "z"
                                               << "ababab" << 12.0 / 207.0;
  // The key has 199 characters here, and 'ababab' matches in full: 2 * 6 / (199 + 6).
  QTest::newRow("below 200 nothing is popular") << QString("ab").repeated(99) + "z"
                                                << "ababab" << 12.0 / 205.0;
  // The match starts at 'bcd' and grows over the 'aaa' behind it, 6 characters together: 12 / (253
  // + 8).
  QTest::newRow("block extended over popular neighbours")
      << QString("a").repeated(150) + "bcd" + QString("a").repeated(100) << "xbcdaaay" << 12.0 / 261.0;
}

void TestTextUtil::fuzzy_search() {
  QFETCH(QString, key);
  QFETCH(QString, text);
  QFETCH(double, expected);
  // 17 significant digits identify a double uniquely, so a failure shows the score without loss.
  QVERIFY2(qAbs(TextUtil::fuzzy_search(key, text) - expected) < 1e-12,
           qPrintable(QString::number(TextUtil::fuzzy_search(key, text), 'g', 17)));
}

void TestTextUtil::fuzzy_search_multi_word_data() {
  QTest::addColumn<QString>("key");
  QTest::addColumn<QString>("text");
  QTest::addColumn<double>("expected");
  // Words are scored one at a time: 'cust' gives 8 / 12 against 'customer' and 0 against 'id', and
  // the best counts. fuzzy_search gives only 8 / 15 for the same two texts.
  QTest::newRow("best word wins") << "cust"
                                  << "customer id" << 2.0 / 3.0;
  QTest::newRow("blanks only") << "cust"
                               << "   \t " << 0.0;
  // Two empty texts score 1 in fuzzy_search but 0 here, as there is no word to score.
  QTest::newRow("empty text") << ""
                              << "" << 0.0;
  QTest::newRow("runs of white space") << "id"
                                       << "customer \t\n id" << 1.0;
}

void TestTextUtil::fuzzy_search_multi_word() {
  QFETCH(QString, key);
  QFETCH(QString, text);
  QFETCH(double, expected);
  QVERIFY(qAbs(TextUtil::fuzzy_search_multi_word(key, text) - expected) < 1e-12);
}

QTEST_GUILESS_MAIN(TestTextUtil)
#include "tst_text_util.moc"
