/*
 * Checks how identifiers and string literals are quoted for SQL: each _data slot fills a table of
 * inputs and expected results, and Qt Test runs the slot of the matching name once per row.
 */
#include <QtTest>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/sql_quote.h"

using namespace tavrixcore;
using namespace tavrixcore::engine;

class TestSqlQuote : public QObject {
  Q_OBJECT
 private slots:
  void identifiers_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("plain") << "a"
                           << "\"a\"";
    QTest::newRow("quote") << "a\"b"
                           << "\"a\"\"b\"";
    // The inner quote is doubled, so the name does not end at x and the DROP stays part of it.
    QTest::newRow("sql") << "x\"; DROP TABLE t; --"
                         << "\"x\"\"; DROP TABLE t; --\"";
    QTest::newRow("unicode") << QString::fromUtf8("größe") << QString::fromUtf8("\"größe\"");
    QTest::newRow("empty") << ""
                           << "\"\"";
  }
  void identifiers() {
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(quote_identifier(in), out);
  }
  void literals_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("plain") << "abc"
                           << "'abc'";
    QTest::newRow("quote") << "O'Brien"
                           << "'O''Brien'";
    // A tab passes through unchanged, unlike the newline and the zero character refused below.
    QTest::newRow("tab kept") << "a\tb"
                              << "'a\tb'";
  }
  void literals() {
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(quote_literal(in), out);
  }
  void control_characters_refused() {
    QVERIFY_THROWS_EXCEPTION(InvalidInputError, quote_literal("a\nb"));
    // The zero character is appended as a QChar because a C string would end at it.
    QVERIFY_THROWS_EXCEPTION(InvalidInputError, quote_identifier(QString("a") + QChar(0)));
  }
};

QTEST_GUILESS_MAIN(TestSqlQuote)
#include "tst_sql_quote.moc"
