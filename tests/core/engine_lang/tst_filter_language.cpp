#include <QtTest>

#include "common/lang_fixture.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/lang/filter_compiler.h"

using namespace tavrixcore;
using namespace tavrixcore::engine::lang;

class TestFilterLanguage : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void rows_kept_data();
  void rows_kept();
  void errors_data();
  void errors();
  void values_are_bound_never_spliced();
  void unescaped_names_take_longest_match();
  void depth_is_bounded();

 private:
  QString run(const QString& expr);
  DuckTestDb db_;
  ColumnMetaList columns_;
};

void TestFilterLanguage::initTestCase() {
  create_lang_fixture(db_);
  columns_ = lang_fixture_columns(db_);
}

QString TestFilterLanguage::run(const QString& expr) {
  const CompiledSql where = FilterCompiler::compile(expr, columns_);
  return db_.column_text("SELECT id FROM t WHERE " + where.sql + " ORDER BY __tvx_pos", where.params);
}

void TestFilterLanguage::rows_kept_data() {
  QTest::addColumn<QString>("expr");
  QTest::addColumn<QString>("ids");
  // numbers: never narrowed, NaN and null are missing
  QTest::newRow("int greater") << "col[qty] > 5"
                               << "0,1";
  QTest::newRow("int column below fraction") << "col[qty] < 12.5"
                                             << "0,3,4,5,6";
  QTest::newRow("float below fraction") << "col[price] < 12.5"
                                        << "0,4,6";
  QTest::newRow("float equals") << "col[price] == 12.0"
                                << "0";
  QTest::newRow("not equal keeps missing") << "col[price] != 12.0"
                                           << "1,2,3,4,5,6";
  QTest::newRow("float blank covers NaN") << "col[price] == BLANK"
                                          << "2,3";
  QTest::newRow("float not blank") << "col[price] != BLANK"
                                   << "0,1,4,5,6";
  QTest::newRow("exponent literal") << "col[price] >= 1e2"
                                    << "5";
  QTest::newRow("leading dot literal") << "col[price] > -.5 and col[price] < .5"
                                       << "6";
  QTest::newRow("floor division") << "col[qty] // 2 == -4"
                                  << "4";
  QTest::newRow("modulo takes divisor sign") << "col[qty] % 5 == 3"
                                             << "1,4";
  QTest::newRow("division by zero is missing") << "col[qty] / 0 == BLANK"
                                               << "0,1,2,3,4,5,6";
  QTest::newRow("power") << "col[qty] ** 2 > 100"
                         << "0,1";
  QTest::newRow("negation") << "-col[qty] > 0"
                            << "4";
  QTest::newRow("arithmetic both sides") << "2 * col[a] < col[a]]b] / 3"
                                         << "0,1,3,4,5,6";
  QTest::newRow("dialog tip") << "(col[a] > col[qty] or col[qty] == 1) and col[a] < 7"
                              << "3,4,6";
  QTest::newRow("not comparison") << "not col[a] < 3"
                                  << "2,3,4,5,6";
  QTest::newRow("tilde") << "~(col[qty] > 5)"
                         << "2,3,4,5,6";
  QTest::newRow("and") << "col[qty] > 5 and col[flag]"
                       << "0";
  QTest::newRow("pipe") << "col[qty] > 5 | col[qty] < 0"
                        << "0,1,4";
  QTest::newRow("ampersand") << "col[qty] >= 0 & col[qty] <= 5"
                             << "3,5,6";
  QTest::newRow("line breaks") << "col[qty] > 5\nand\ncol[a] == 1"
                               << "0";
  QTest::newRow("int list") << "col[qty] == [12, 5.0]"
                            << "0,5";
  QTest::newRow("int not in list keeps missing") << "col[qty] != [12, 5]"
                                                 << "1,2,3,4,6";
  QTest::newRow("empty list") << "col[qty] == []"
                              << "";
  // text
  QTest::newRow("text equals") << "col[name] == 'Paris'"
                               << "0";
  QTest::newRow("text double quotes") << "col[name] == \"Rome\""
                                      << "1";
  QTest::newRow("text not equal keeps null") << "col[name] != 'Paris'"
                                             << "1,2,3,4,5,6";
  QTest::newRow("text blank covers empty") << "col[name] == BLANK"
                                           << "2,3";
  QTest::newRow("text list") << "col[name] == ['Paris', 'Rome']"
                             << "0,1";
  QTest::newRow("text not in list") << "col[name] != ['Paris', 'Rome']"
                                    << "2,3,4,5,6";
  QTest::newRow("list with blank") << "col[name] == [BLANK, 'Rome']"
                                   << "1,2,3";
  QTest::newRow("escaped quote") << "col[name] == 'O\\'Brien'"
                                 << "5";
  QTest::newRow("sql-looking text stays data") << "col[name] == \"x'); DROP TABLE t; --\""
                                               << "4";
  QTest::newRow("sql-looking escaped") << "col[name] == 'x\\'); DROP TABLE t; --'"
                                       << "4";
  QTest::newRow("or 1=1 text is data") << "col[name] == 'x\\' OR 1=1 --'"
                                       << "";
  QTest::newRow("startswith") << "col[name].startswith('Pa')"
                              << "0,6";
  QTest::newRow("endswith") << "col[name].endswith('e')"
                            << "1";
  QTest::newRow("contains is literal") << "col[name].contains('%')"
                                       << "";
  QTest::newRow("contains underscore literal") << "col[name].contains('_')"
                                               << "";
  QTest::newRow("contains quote") << "col[name].contains(\"'\")"
                                  << "4,5";
  QTest::newRow("method on number uses text form") << "col[price].startswith('12.')"
                                                   << "0,1";
  QTest::newRow("text plus text") << "col[name] + '!' == 'Rome!'"
                                  << "1";
  // booleans
  QTest::newRow("bool true") << "col[flag] == True"
                             << "0,3,5";
  QTest::newRow("bool as zero") << "col[flag] == 0.0"
                                << "1,4,6";
  QTest::newRow("bool as one") << "col[flag] == 1.0"
                               << "0,3,5";
  QTest::newRow("bool column alone") << "col[flag]"
                                     << "0,3,5";
  QTest::newRow("not bool") << "not col[flag]"
                            << "1,2,4,6";
  QTest::newRow("bool quoted") << "col[flag] == 'False'"
                               << "1,4,6";
  // datetimes
  QTest::newRow("datetime equals") << "col[day] == '2024-01-01 00:00:00'"
                                   << "0,5";
  QTest::newRow("datetime before date") << "col[day] < '2024-01-02'"
                                        << "0,4,5";
  QTest::newRow("datetime day first") << "col[day] >= '01/02/2024'"
                                      << "3,6";
  QTest::newRow("datetime iso T and zone") << "col[day] == '2024-01-02T12:00:00+02:00'"
                                           << "1";
  QTest::newRow("datetime list") << "col[day] == ['2024-03-01 00:00:00', '2024-02-01 00:00:00']"
                                 << "3,6";
  QTest::newRow("datetime blank") << "col[day] == BLANK"
                                  << "2";
  // names
  QTest::newRow("escaped bracket name") << "col[a]]b] > 35"
                                        << "4,5,6";
  QTest::newRow("plain a beside a]b") << "col[a] > 4"
                                      << "5,6";
  QTest::newRow("name with blank") << "col[My col] == 'x'"
                                   << "0,5";
  QTest::newRow("column against column") << "col[a] * 10 == col[a]]b]"
                                         << "0,1,3,4,5,6";
  QTest::newRow("constant true") << "1 == 1"
                                 << "0,1,2,3,4,5,6";
}

void TestFilterLanguage::rows_kept() {
  QFETCH(QString, expr);
  QFETCH(QString, ids);
  QCOMPARE(run(expr), ids);
}

void TestFilterLanguage::errors_data() {
  QTest::addColumn<QString>("expr");
  QTest::addColumn<QString>("type");
  QTest::addColumn<int>("pos");
  QTest::addColumn<QString>("fragment");
  QTest::newRow("Blank word") << "col[name] == Blank"
                              << "NameError" << 13 << "BLANK is the keyword";
  QTest::newRow("unescaped quote") << "col[name] == 'O'Brien'"
                                   << "SyntaxError" << 21 << "Unterminated";
  QTest::newRow("leading and") << " and col[qty] > 1"
                               << "SyntaxError" << 1 << "'and'";
  QTest::newRow("trailing and") << "col[qty] > 1 and"
                                << "SyntaxError" << 16 << "end";
  QTest::newRow("number for text column") << "col[name] > 5"
                                          << "TypeError" << 10 << "Compare text column 'name'";
  QTest::newRow("text not a number") << "col[qty] > 'abc'"
                                     << "TypeError" << 11 << "'abc'";
  QTest::newRow("text not a date") << "col[day] == 'notadate'"
                                   << "TypeError" << 12 << "date";
  QTest::newRow("unknown column") << "col[qty] > 1 and col[nope] > 1"
                                  << "NameError" << 17 << "Unknown column 'nope'";
  QTest::newRow("unclosed column") << "col[qty > 1"
                                   << "SyntaxError" << 0 << "closing";
  QTest::newRow("single equals") << "col[qty] = 1"
                                 << "SyntaxError" << 9 << "==";
  QTest::newRow("statement separator") << "col[name] == 'a'; DROP TABLE t"
                                       << "SyntaxError" << 16 << ";";
  QTest::newRow("sql comment") << "col[qty] > 1 -- x"
                               << "NameError" << 16 << "'x'";
  QTest::newRow("empty") << "   "
                         << "SyntaxError" << 0 << "Empty filter expression";
  QTest::newRow("whole number beyond 64 bits") << "col[qty] > 99999999999999999999"
                                               << "SyntaxError" << 11 << "99999999999999999999";
  QTest::newRow("stray paren") << "col[qty] > 1 )"
                               << "SyntaxError" << 13 << ")";
  QTest::newRow("unquoted list text") << "col[name] == [x"
                                      << "NameError" << 14 << "'x'";
  QTest::newRow("not a condition") << "col[qty] + 1"
                                   << "TypeError" << 9 << "condition";
  QTest::newRow("text plus number") << "col[qty] + col[name] > 1"
                                    << "TypeError" << 9 << "'+'";
  QTest::newRow("function in filter") << "SUM(col[qty]) > 1"
                                      << "NameError" << 0 << "SUM";
  QTest::newRow("blank with less") << "col[qty] < BLANK"
                                   << "TypeError" << 9 << "BLANK";
  QTest::newRow("lower-case true") << "col[flag] == true"
                                   << "NameError" << 13 << "True or False";
  QTest::newRow("escaped name wins over raw") << "col[a]b] == 20"
                                              << "NameError" << 6 << "'b'";
  QTest::newRow("bad method") << "col[name].lower()"
                              << "SyntaxError" << 10 << "startswith";
}

void TestFilterLanguage::errors() {
  QFETCH(QString, expr);
  QFETCH(QString, type);
  QFETCH(int, pos);
  QFETCH(QString, fragment);
  try {
    FilterCompiler::compile(expr, columns_);
    QFAIL("expected a FilterError");
  } catch (const FilterError& e) {
    QVERIFY2(e.message().contains(fragment), qPrintable(e.message()));
    QCOMPARE(e.type_name(), type);
    QCOMPARE(e.position(), pos);
  }
}

void TestFilterLanguage::values_are_bound_never_spliced() {
  const QString evil = "x'); DROP TABLE t; --";
  const CompiledSql c = FilterCompiler::compile("col[name] == \"" + evil + "\" or col[My col] == 'y'", columns_);
  QVERIFY(!c.sql.contains("DROP"));
  QVERIFY(c.params.contains(evil));
  QVERIFY(c.sql.contains("\"My col\""));
  QCOMPARE(db_.column_text("SELECT count(*) FROM t"), QString("7"));
  // placeholder numbering never touches a quoted name that looks like one
  const CompiledSql d = FilterCompiler::compile("col[p$1\"] == 5", {{"p$1\"", "BIGINT"}});
  QVERIFY2(d.sql.contains("\"p$1\"\"\""), qPrintable(d.sql));
  QCOMPARE(d.params, QVariantList({QVariant::fromValue<qint64>(5)}));
}

void TestFilterLanguage::unescaped_names_take_longest_match() {
  // as the filter dialog writes them: blanks and a single "]" inside the name
  const ColumnMetaList cols = {{"a", "BIGINT"}, {"a b]c", "BIGINT"}, {"a b]c d", "BIGINT"}};
  QVERIFY(FilterCompiler::compile("col[a b]c] == 1", cols).sql.contains("\"a b]c\""));
  QVERIFY(FilterCompiler::compile("col[a b]c d] == 1", cols).sql.contains("\"a b]c d\""));
  QVERIFY(FilterCompiler::compile("col[a] == 1", cols).sql.contains("\"a\" "));
}

void TestFilterLanguage::depth_is_bounded() {
  const QString parens = QString("(").repeated(100000) + "col[qty] > 1" + QString(")").repeated(100000);
  QStringList chain(20000, "col[qty]");
  const QStringList deep = {parens, QString("not ").repeated(50000) + "col[flag]",
                            "col[qty] > " + QString("-").repeated(50000) + "1", chain.join(" + ") + " > 1",
                            QString("col[flag] and ").repeated(5000) + "col[flag]"};
  for (const QString& text : deep) {
    try {
      FilterCompiler::compile(text, columns_);
      QFAIL("expected a FilterError");
    } catch (const FilterError& e) {
      QVERIFY2(e.message().contains("nested too deeply"), qPrintable(e.message()));
    }
  }
  // ordinary depth works
  QCOMPARE(run(QString("(").repeated(50) + "col[qty] > 5" + QString(")").repeated(50)), QString("0,1"));
  QStringList terms(60, "col[qty]");
  QCOMPARE(run(terms.join(" + ") + " > 600"), QString("0,1"));
}

QTEST_GUILESS_MAIN(TestFilterLanguage)
#include "tst_filter_language.moc"
