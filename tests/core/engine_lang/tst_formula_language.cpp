#include <QtTest>

#include <QCryptographicHash>
#include <ctime>

#include "common/lang_fixture.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/lang/expr_compiler.h"
#include "tavrixcore/engine/lang/formula_compiler.h"
#include "tavrixcore/engine/lang/function_catalogue.h"

using namespace tavrixcore;
using namespace tavrixcore::engine::lang;

class TestFormulaLanguage : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void values_data();
  void values();
  void errors_data();
  void errors();
  void bad_format_fails_cleanly();
  void udf_calls_need_the_bridge();
  void value_of_one_row();
  void now_is_local_wall_clock();
  void catalogue_records();
  void catalogue_entries_are_fixed();

 private:
  QString run(const QString& formula);
  DuckTestDb db_;
  ColumnMetaList columns_;
};

void TestFormulaLanguage::initTestCase() {
  create_lang_fixture(db_);
  columns_ = lang_fixture_columns(db_);
}

QString TestFormulaLanguage::run(const QString& formula) {
  const CompiledSql e = FormulaCompiler::compile(formula, columns_);
  if (qEnvironmentVariableIsSet("LANG_TEST_DEBUG")) qDebug() << e.sql << e.params;
  QStringList out;
  for (const auto& row : db_.rows("SELECT " + e.sql + " FROM t ORDER BY __tvx_pos", e.params)) out << row[0];
  return out.join("|");
}

void TestFormulaLanguage::values_data() {
  QTest::addColumn<QString>("formula");
  QTest::addColumn<QString>("values");
  // operators and types
  QTest::newRow("int plus int") << "col[qty] + 1"
                                << "13|14|NULL|1|-6|6|2";
  QTest::newRow("true division") << "col[qty] / 2"
                                 << "6.0|6.5|NULL|0.0|-3.5|2.5|0.5";
  QTest::newRow("text plus text") << "col[name] + '!'"
                                  << "Paris!|Rome!|NULL|!|x'); DROP TABLE t; --!|O'Brien!|Pa!";
  QTest::newRow("number plus text") << "col[qty] + ' units'"
                                    << "12 units|13 units|NULL|0 units|-7 units|5 units|1 units";
  QTest::newRow("float text form") << "col[price] + ''"
                                   << "12.0|12.5|NULL|NULL|-3.5|100.0|0.0";
  QTest::newRow("bool text form") << "col[flag] + ''"
                                  << "True|False|NULL|True|False|True|False";
  QTest::newRow("datetime text form") << "'' + col[day]"
                                      << "2024-01-01 00:00:00|2024-01-02 10:00:00|NULL|2024-02-01 00:00:00|"
                                         "2023-12-31 23:59:59|2024-01-01 00:00:00|2024-03-01 00:00:00";
  QTest::newRow("bracketed name") << "col[a]]b] * 2"
                                  << "20|40|NULL|60|80|100|120";
  QTest::newRow("condition value") << "col[qty] > 5 and col[flag]"
                                   << "true|false|false|false|false|false|false";
  QTest::newRow("blank literal") << "BLANK"
                                 << "NULL|NULL|NULL|NULL|NULL|NULL|NULL";
  // MATH
  QTest::newRow("ADD") << "ADD(col[qty], col[a])"
                       << "13|15|NULL|3|-3|10|7";
  QTest::newRow("DIVIDE by zero") << "DIVIDE(col[qty], 0)"
                                  << "NULL|NULL|NULL|NULL|NULL|NULL|NULL";
  QTest::newRow("MOD") << "MOD(col[qty], 5)"
                       << "2|3|NULL|0|3|0|1";
  QTest::newRow("ROUND half even") << "ROUND(col[price])"
                                   << "12.0|12.0|NULL|NULL|-4.0|100.0|0.0";
  QTest::newRow("ROUND digits") << "ROUND(1.2345, 2)"
                                << "1.23|1.23|1.23|1.23|1.23|1.23|1.23";
  QTest::newRow("SQRT negative") << "SQRT(col[qty])"
                                 << "3.4641016151377544|3.605551275463989|NULL|0.0|NULL|2.23606797749979|1.0";
  QTest::newRow("LN of zero") << "LN(col[qty] - 1)"
                              << "2.3978952727983707|2.4849066497880004|NULL|NULL|NULL|"
                                 "1.3862943611198906|NULL";
  QTest::newRow("CLIP") << "CLIP(col[qty], 0, 10)"
                        << "10|10|NULL|0|0|5|1";
  // TEXT
  QTest::newRow("LEN") << "LEN(col[name])"
                       << "5|4|NULL|0|21|7|2";
  QTest::newRow("UPPER LEFT") << "UPPER(LEFT(col[name], 2))"
                              << "PA|RO|NULL||X'|O'|PA";
  QTest::newRow("PROPER") << "PROPER(MID('xhello wORLD', 2, 11))"
                          << "Hello World|Hello World|Hello World|Hello World|Hello World|Hello World|Hello World";
  QTest::newRow("FIND") << "FIND(col[name], 'a')"
                        << "2|0|NULL|0|0|0|2";
  QTest::newRow("REPLACE literal") << "REPLACE(col[name], '.', '?')"
                                   << "Paris|Rome|NULL||x'); DROP TABLE t; --|O'Brien|Pa";
  QTest::newRow("APPEND") << "APPEND(col[name], '-', col[qty])"
                          << "Paris-12|Rome-13|-|-0|x'); DROP TABLE t; ----7|O'Brien-5|Pa-1";
  QTest::newRow("SPLIT_PART") << "SPLIT_PART(col[My col] + ',b', ',', 2)"
                              << "b|b|NULL|b|b|b|b";
  QTest::newRow("PAD_LEFT") << "PAD_LEFT(TEXT(col[qty]), 3, '0')"
                            << "012|013|NULL|000|0-7|005|001";
  QTest::newRow("NUMBER") << "NUMBER(' 12.5 ') * 2"
                          << "25.0|25.0|25.0|25.0|25.0|25.0|25.0";
  // STATISTICS
  QTest::newRow("ROW_SUM ignores blanks") << "ROW_SUM(col[qty], col[a])"
                                          << "13|15|0|3|-3|10|7";
  QTest::newRow("ROW_COUNT") << "ROW_COUNT(col[name], col[price])"
                             << "2|2|0|1|2|2|2";
  QTest::newRow("ROW_MEDIAN") << "ROW_MEDIAN(col[qty], col[a], 100)"
                              << "12.0|13.0|100.0|3.0|4.0|5.0|6.0";
  QTest::newRow("COL_SUM") << "COL_SUM(col[qty])"
                           << "24|24|24|24|24|24|24";
  QTest::newRow("COL_MEAN skips NaN") << "COL_MEAN(col[price])"
                                      << "24.2|24.2|24.2|24.2|24.2|24.2|24.2";
  QTest::newRow("COL_COUNT") << "COL_COUNT(col[name])"
                             << "6|6|6|6|6|6|6";
  QTest::newRow("CUMSUM") << "CUMSUM(col[qty])"
                          << "12|25|NULL|25|18|23|24";
  QTest::newRow("RANK") << "RANK(col[qty])"
                        << "5|6|NULL|2|1|4|3";
  QTest::newRow("RANK descending") << "RANK(col[qty], False)"
                                   << "2|1|NULL|5|6|3|4";
  QTest::newRow("LAG") << "LAG(col[qty])"
                       << "NULL|12|13|NULL|0|-7|5";
  QTest::newRow("LEAD 2") << "LEAD(col[qty], 2)"
                          << "NULL|0|-7|5|1|NULL|NULL";
  QTest::newRow("ROLLING_MEAN") << "ROLLING_MEAN(col[a], 2)"
                                << "NULL|1.5|NULL|NULL|3.5|4.5|5.5";
  QTest::newRow("window inside arithmetic") << "col[qty] - COL_MIN(col[qty])"
                                            << "19|20|NULL|7|0|12|8";
  // DATETIME
  QTest::newRow("YEAR") << "YEAR(col[day])"
                        << "2024|2024|NULL|2024|2023|2024|2024";
  QTest::newRow("WEEKDAY monday 0") << "WEEKDAY(col[day])"
                                    << "0|1|NULL|3|6|0|4";
  QTest::newRow("DATE_DIFF") << "DATE_DIFF('day', col[day], DATE(2024, 3, 1))"
                             << "60|59|NULL|29|61|60|0";
  QTest::newRow("DATE invalid") << "DATE(2024, 2, 30)"
                                << "NULL|NULL|NULL|NULL|NULL|NULL|NULL";
  QTest::newRow("DATE_ADD month") << "DATE_ADD(col[day], 1, 'months') == '2024-02-01'"
                                  << "true|false|false|false|false|true|false";
  QTest::newRow("START_OF") << "START_OF(col[day], 'month') == '2024-01-01'"
                            << "true|true|false|false|false|true|false";
  QTest::newRow("TO_DATE default formats") << "TO_DATE('31/01/2024') + ''"
                                           << "2024-01-31 00:00:00|2024-01-31 00:00:00|2024-01-31 00:00:00|"
                                              "2024-01-31 00:00:00|2024-01-31 00:00:00|2024-01-31 00:00:00|"
                                              "2024-01-31 00:00:00";
  QTest::newRow("text form keeps a fraction") << "TEXT(TO_DATE('2024-01-01T10:00:00.25'))"
                                              << "2024-01-01 10:00:00.250000|2024-01-01 10:00:00.250000|"
                                                 "2024-01-01 10:00:00.250000|2024-01-01 10:00:00.250000|"
                                                 "2024-01-01 10:00:00.250000|2024-01-01 10:00:00.250000|"
                                                 "2024-01-01 10:00:00.250000";
  QTest::newRow("DATE_FORMAT") << "DATE_FORMAT(col[day], '%Y/%m')"
                               << "2024/01|2024/01|NULL|2024/02|2023/12|2024/01|2024/03";
  // LOGIC
  QTest::newRow("IF null condition is false") << "IF(col[qty] > 5, 'big', 'small')"
                                              << "big|big|small|small|small|small|small";
  QTest::newRow("IF widens numbers") << "IF(col[flag], col[qty], col[price])"
                                     << "12.0|12.5|NULL|0.0|-3.5|5.0|0.0";
  QTest::newRow("ISBLANK") << "ISBLANK(col[name])"
                           << "false|false|true|true|false|false|false";
  QTest::newRow("IFBLANK NaN") << "IFBLANK(col[price], -1)"
                               << "12.0|12.5|-1.0|-1.0|-3.5|100.0|0.0";
  QTest::newRow("IN") << "IN(col[name], 'Paris', 'Pa')"
                      << "true|false|false|false|false|false|true";
  QTest::newRow("BETWEEN dates") << "BETWEEN(col[day], '2024-01-01', '2024-01-31')"
                                 << "true|true|false|false|false|true|false";
  QTest::newRow("NOT and OR") << "NOT(OR(col[flag], col[qty] < 0))"
                              << "false|true|true|false|false|false|true";
}

void TestFormulaLanguage::values() {
  QFETCH(QString, formula);
  QFETCH(QString, values);
  QCOMPARE(run(formula), values);
}

void TestFormulaLanguage::errors_data() {
  QTest::addColumn<QString>("formula");
  QTest::addColumn<QString>("type");
  QTest::addColumn<int>("pos");
  QTest::addColumn<QString>("fragment");
  QTest::newRow("placeholder repeatable") << "ROW_SUM(___values 1___)"
                                          << "SyntaxError" << 8 << "Missing parameter values 1";
  QTest::newRow("placeholder in call") << "ADD(col[qty], ___d___)"
                                       << "SyntaxError" << 14 << "Missing parameter d";
  QTest::newRow("decimal for integer") << "LEFT(col[name], 2.5)"
                                       << "TypeError" << 16 << "'count'";
  QTest::newRow("integer for text") << "LEN(col[qty])"
                                    << "TypeError" << 4 << "'text'";
  QTest::newRow("text for number") << "ABS(col[name])"
                                   << "TypeError" << 4 << "Integer, Decimal";
  QTest::newRow("datetime plus number") << "col[day] + 1"
                                        << "TypeError" << 9 << "DATE_ADD";
  QTest::newRow("unknown function") << "col[qty] + NOPE(1)"
                                    << "NameError" << 11 << "NOPE";
  QTest::newRow("IF types differ") << "IF(col[qty] > 1, 'a', 2)"
                                   << "TypeError" << 0 << "different types";
  QTest::newRow("missing argument") << "LEFT(col[name])"
                                    << "TypeError" << 0 << "'count'";
  QTest::newRow("too many arguments") << "ABS(1, 2)"
                                      << "TypeError" << 0 << "at most 1";
  QTest::newRow("nested column functions") << "COL_SUM(CUMSUM(col[qty]))"
                                           << "TypeError" << 0 << "column function";
  QTest::newRow("bad unit") << "DATE_ADD(col[day], 1, 'fortnight')"
                            << "TypeError" << 0 << "unit";
  QTest::newRow("unit from a column") << "START_OF(col[day], col[name])"
                                      << "TypeError" << 0 << "unit";
  QTest::newRow("rank direction not literal") << "RANK(col[qty], col[flag])"
                                              << "TypeError" << 0 << "True or False";
  QTest::newRow("unknown column") << "col[zz] * 2"
                                  << "NameError" << 0 << "Unknown column 'zz'";
  QTest::newRow("unclosed call") << "ABS(col[qty]"
                                 << "SyntaxError" << 12 << "')'";
  QTest::newRow("empty") << ""
                         << "SyntaxError" << 0 << "Empty formula";
  QTest::newRow("whole number beyond 64 bits")
      << "99999999999999999999 + 0"
      << "SyntaxError" << 0 << "The whole number 99999999999999999999 at 0 is beyond the 64-bit range";
  QTest::newRow("just beyond 64 bits") << "col[qty] * 9223372036854775808"
                                       << "SyntaxError" << 11 << "9223372036854775808";
}

void TestFormulaLanguage::errors() {
  QFETCH(QString, formula);
  QFETCH(QString, type);
  QFETCH(int, pos);
  QFETCH(QString, fragment);
  try {
    FormulaCompiler::compile(formula, columns_);
    QFAIL("expected a FormulaError");
  } catch (const FormulaError& e) {
    QVERIFY2(e.message().contains(fragment), qPrintable(e.message()));
    QCOMPARE(e.type_name(), type);
    QCOMPARE(e.position(), pos);
  }
}

void TestFormulaLanguage::bad_format_fails_cleanly() {
  QVERIFY_THROWS_EXCEPTION(std::runtime_error, run("DATE_FORMAT(col[day], '%Q')"));
  QVERIFY_THROWS_EXCEPTION(std::runtime_error, run("TO_DATE('x', '%Q')"));
  QVERIFY_THROWS_EXCEPTION(std::runtime_error, run("REPEAT('x', 2000000000)"));
  QCOMPARE(run("REPEAT('ab', 2) + PAD_LEFT('7', 3, '0')"),
           QString("abab007|abab007|abab007|abab007|abab007|abab007|abab007"));
  QCOMPARE(run("TO_DATE('x', '%Y')"), QString("NULL|NULL|NULL|NULL|NULL|NULL|NULL"));
}

void TestFormulaLanguage::value_of_one_row() {
  auto at = [this](const QString& f, qint64 row) {
    const CompiledSql q = FormulaCompiler::value_at(f, columns_, "t", row);
    return db_.rows(q.sql, q.params).value(0).value(0);
  };
  QCOMPARE(at("col[qty] * 2", 1), QString("26"));
  QCOMPARE(at("CUMSUM(col[qty])", 4), QString("18"));  // the window sees the rows before it
  QCOMPARE(at("COL_SUM(col[qty]) - col[qty]", 0), QString("12"));
  QCOMPARE(at("col[qty] * 2", 99), QString());  // no such row
}

void TestFormulaLanguage::udf_calls_need_the_bridge() {
  QVERIFY_THROWS_EXCEPTION(NotSupportedError, FormulaCompiler::compile("UDF_my_sine(col[qty])", columns_));
}

void TestFormulaLanguage::now_is_local_wall_clock() {
  const CompiledSql e = FormulaCompiler::compile("NOW()", columns_);
  const CompiledSql today = FormulaCompiler::compile("TODAY()", columns_);
  const QDateTime local = QDateTime::currentDateTime();
  const QString got = db_.rows("SELECT CAST(" + e.sql + " AS VARCHAR)", e.params)[0][0];
  const QString got_today = db_.rows("SELECT CAST(" + today.sql + " AS VARCHAR)", today.params)[0][0];
  QVERIFY(local.offsetFromUtc() != 0);  // the zone change took effect, so UTC would differ
  QDateTime parsed = QDateTime::fromString(got.left(19), "yyyy-MM-dd HH:mm:ss");
  QVERIFY2(parsed.isValid(), qPrintable(got));
  // the naive local wall-clock value, not UTC (New York is 4 or 5 hours from UTC)
  QVERIFY2(qAbs(parsed.secsTo(QDateTime(local.date(), local.time()))) < 60, qPrintable(got));
  QCOMPARE(got_today, local.date().toString("yyyy-MM-dd") + " 00:00:00");
}

void TestFormulaLanguage::catalogue_records() {
  const QList<FuncDef>& all = FunctionCatalogue::all();
  QStringList categories;
  for (const auto& f : all) {
    if (categories.isEmpty() || categories.last() != f.category) categories << f.category;
    QVERIFY2(f.description.contains("Example: " + f.name + "("), qPrintable(f.name));
    QVERIFY(!f.return_type.isEmpty());
    for (int i = 0; i < f.params.size(); ++i)
      if (f.params[i].repeatable) QCOMPARE(i, f.params.size() - 1);
  }
  QCOMPARE(categories, QStringList({"MATH", "TEXT", "STATISTICS", "DATETIME", "LOGIC"}));
  QCOMPARE(all.first().name, QString("ADD"));
  QCOMPARE(all.first().param_entry(0), QStringList({"*!numbers", "Integer, Decimal", "numbers to add"}));
  QCOMPARE(all.last().name, QString("IN"));
  const QList<TVXFunction> records = FunctionCatalogue::records();
  QCOMPARE(records.size(), all.size());
  QCOMPARE(records[0].arr_param.first(), QStringList({"*!numbers", "Integer, Decimal", "numbers to add"}));
  QCOMPARE(records[0].help_url, FunctionCatalogue::help_url("ADD"));
  // the help page the records point into
  const QString url = FunctionCatalogue::help_url("ROUND");
  QVERIFY2(url.startsWith("file://") && url.endsWith("/docs/formula.html#ROUND"), qPrintable(url));
  FunctionCatalogue::write_help_page();
  QFile page(FunctionCatalogue::help_page_path());
  QVERIFY(page.open(QIODevice::ReadOnly));
  const QString html = QString::fromUtf8(page.readAll());
  QVERIFY(html.contains("id=\"ROUND\""));
  QVERIFY(html.contains("LEFT(!text, !count) &rarr; Text"));
}

namespace {

// What a function builds from arguments of one type each (text constants, numbers, columns), or the message it
// fails with.
QString built_forms(const FuncDef& f) {
  if (!f.build) return QStringLiteral("nodes");
  QStringList out;
  const QList<std::pair<LangType, QVariant>> kinds{{LangType::Integer, QVariant(qint64(2))},
                                                   {LangType::Decimal, QVariant(2.5)},
                                                   {LangType::Text, QVariant(QStringLiteral("day"))},
                                                   {LangType::Boolean, QVariant(true)},
                                                   {LangType::DateTime, QVariant()},
                                                   {LangType::Any, QVariant()}};
  for (const auto& [type, constant] : kinds) {
    QList<CompiledExpr> args;
    for (int i = 0; i < std::max<qsizetype>(1, f.params.size()); ++i) {
      CompiledExpr a;
      a.sql = QStringLiteral("a%1").arg(i);
      a.type = type;
      a.constant = constant;
      args << a;
    }
    SqlParams params;
    ExprCompiler c(ExprCompiler::Mode::Formula, {}, params);
    try {
      const CompiledExpr e = f.build(c, args, 7);
      out << QStringLiteral("%1:%2:%3").arg(e.sql, to_string(e.type)).arg(e.has_window);
    } catch (const Error& e) {
      out << e.message();
    }
  }
  return out.join(QLatin1Char('\n'));
}

}  // namespace

// The catalogue's order, records and built SQL, as one digest: a change to any entry shows here.
void TestFormulaLanguage::catalogue_entries_are_fixed() {
  QCryptographicHash records(QCryptographicHash::Sha256);
  QCryptographicHash builds(QCryptographicHash::Sha256);
  for (const FuncDef& f : FunctionCatalogue::all()) {
    QStringList fields{f.name, f.category, f.description, f.return_type, QString::number(f.column_function)};
    for (int i = 0; i < f.params.size(); ++i) fields << f.param_entry(i);
    records.addData(fields.join(QLatin1Char('\x1f')).toUtf8() + '\x1e');
    builds.addData(built_forms(f).toUtf8() + '\x1e');
  }
  QCOMPARE(FunctionCatalogue::all().size(), 96);
  QCOMPARE(records.result().toHex(), QByteArray("c87f742c9b7aeb17411abf551036fe030312d139ec0be69792f1e5d60ff8005e"));
  QCOMPARE(builds.result().toHex(), QByteArray("94bb143c0348f3cba18c45a3a32d3c0cb9be9852bcf48e025408c1525908dedc"));
}

// The whole test runs in a zone away from UTC, so that NOW() and TODAY() show local time.
int main(int argc, char** argv) {
  QTemporaryDir home;  // the help page is written below the home folder
  if (qEnvironmentVariableIsEmpty("TAVRIX_HOME")) qputenv("TAVRIX_HOME", home.path().toUtf8());
  qputenv("TZ", "America/New_York");
  tzset();
  QCoreApplication app(argc, argv);
  TestFormulaLanguage test;
  return QTest::qExec(&test, argc, argv);
}
#include "tst_formula_language.moc"
