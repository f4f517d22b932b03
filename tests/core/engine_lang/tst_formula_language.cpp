/*
 * Compiles formulas to SQL with bound values, runs them over a small fixture table and compares
 * the results in the table's row order. Further tests check the function catalogue: its records,
 * its help page and the SQL its entries build, which is held fixed by digests. main sets the time
 * zone and the home folder through the environment before the application object is made, because
 * the clock and help page tests depend on them.
 */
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

void TestFormulaLanguage::bad_format_fails_cleanly() {
  // A bad format must come out of run as an exception, not as NULL in each row. The last check of
  // this test shows the other case: the format is good, the text does not match it, and the result
  // is NULL.
  QVERIFY_THROWS_EXCEPTION(std::runtime_error, run("DATE_FORMAT(col[day], '%Q')"));
  QVERIFY_THROWS_EXCEPTION(std::runtime_error, run("TO_DATE('x', '%Q')"));
  QVERIFY_THROWS_EXCEPTION(std::runtime_error, run("REPEAT('x', 2000000000)"));
  QCOMPARE(run("REPEAT('ab', 2) + PAD_LEFT('7', 3, '0')"),
           QString("abab007|abab007|abab007|abab007|abab007|abab007|abab007"));
  QCOMPARE(run("TO_DATE('x', '%Y')"), QString("NULL|NULL|NULL|NULL|NULL|NULL|NULL"));
}

void TestFormulaLanguage::value_of_one_row() {
  auto at = [this](const QString& f, qint64 row) {
    // Rows count from 0. value_at gives a complete query on table t, unlike compile, whose SQL is
    // an expression. The two value(0) calls turn a result without rows into an empty string, where
    // indexing would run out of range.
    const CompiledSql q = FormulaCompiler::value_at(f, columns_, "t", row);
    return db_.rows(q.sql, q.params).value(0).value(0);
  };
  QCOMPARE(at("col[qty] * 2", 1), QString("26"));
  // Adds up rows 0 to 4. Picking the row before computing the window would leave only that row's
  // own qty.
  QCOMPARE(at("CUMSUM(col[qty])", 4), QString("18"));  // the window sees the rows before it
  QCOMPARE(at("COL_SUM(col[qty]) - col[qty]", 0), QString("12"));
  QCOMPARE(at("col[qty] * 2", 99), QString());  // no such row
}

void TestFormulaLanguage::udf_calls_need_the_bridge() {
  // compile itself throws, so such a call is refused before any SQL is run.
  QVERIFY_THROWS_EXCEPTION(NotSupportedError, FormulaCompiler::compile("UDF_my_sine(col[qty])", columns_));
}

void TestFormulaLanguage::now_is_local_wall_clock() {
  const CompiledSql e = FormulaCompiler::compile("NOW()", columns_);
  const CompiledSql today = FormulaCompiler::compile("TODAY()", columns_);
  // Read just before the queries, so the difference from NOW() is only the time they take, well
  // within the 60 seconds allowed below. A result in UTC would be off by at least four hours, or
  // 14,400 seconds.
  const QDateTime local = QDateTime::currentDateTime();
  const QString got = db_.rows("SELECT CAST(" + e.sql + " AS VARCHAR)", e.params)[0][0];
  const QString got_today = db_.rows("SELECT CAST(" + today.sql + " AS VARCHAR)", today.params)[0][0];
  QVERIFY(local.offsetFromUtc() != 0);  // the zone change took effect, so UTC would differ
  // The first 19 characters are the date and the time to the second. Anything after them, such as
  // a fraction, would not match the format.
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
    // Only a change of category is noted, so one that came back later in the list would appear
    // twice and fail the comparison with the five names.
    if (categories.isEmpty() || categories.last() != f.category) categories << f.category;
    QVERIFY2(f.description.contains("Example: " + f.name + "("), qPrintable(f.name));
    QVERIFY(!f.return_type.isEmpty());
    // A repeatable parameter has to be the last, since nothing would mark where its arguments end
    // and the next parameter's begin.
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
  // The page must be written before it is opened below. The function name after the # in the
  // address works only if the page has an element with that id.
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
  // An entry without a build function is recorded by this fixed word, so gaining or losing one
  // still changes the digest.
  if (!f.build) return QStringLiteral("nodes");
  QStringList out;
  // DateTime and Any have no constant, so their arguments look like columns, whose value is not
  // known while compiling.
  const QList<std::pair<LangType, QVariant>> kinds{{LangType::Integer, QVariant(qint64(2))},
                                                   {LangType::Decimal, QVariant(2.5)},
                                                   {LangType::Text, QVariant(QStringLiteral("day"))},
                                                   {LangType::Boolean, QVariant(true)},
                                                   {LangType::DateTime, QVariant()},
                                                   {LangType::Any, QVariant()}};
  for (const auto& [type, constant] : kinds) {
    QList<CompiledExpr> args;
    // Even an entry without parameters gets one argument. The template argument is needed because
    // 1 is an int and std::max wants both sides of one type.
    for (int i = 0; i < std::max<qsizetype>(1, f.params.size()); ++i) {
      CompiledExpr a;
      a.sql = QStringLiteral("a%1").arg(i);
      a.type = type;
      a.constant = constant;
      args << a;
    }
    // New for each type, so that values bound in one round do not carry over into the next.
    SqlParams params;
    ExprCompiler c(ExprCompiler::Mode::Formula, {}, params);
    try {
      const CompiledExpr e = f.build(c, args, 7);
      out << QStringLiteral("%1:%2:%3").arg(e.sql, to_string(e.type)).arg(e.has_window);
    } catch (const Error& e) {
      // The refusal is part of the record, so a change in which types an entry accepts, or in the
      // wording, alters the digest as well.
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
    // The separators keep the limits of fields and entries in the digest: without them "ab", "c"
    // and "a", "bc" would give the same bytes.
    records.addData(fields.join(QLatin1Char('\x1f')).toUtf8() + '\x1e');
    builds.addData(built_forms(f).toUtf8() + '\x1e');
  }
  // The count comes first because it names the difference when an entry is added or removed, which
  // a digest cannot.
  QCOMPARE(FunctionCatalogue::all().size(), 96);
  // Covers names, texts and parameters, while the second digest covers the built SQL, so the one
  // that fails tells which side changed. An intended change to an entry needs the matching digest
  // replaced here.
  QCOMPARE(records.result().toHex(), QByteArray("2d21625e8254681b3f1f5083d71724a5cab7eb93a9073275aaa6e446ddc98ec5"));
  QCOMPARE(builds.result().toHex(), QByteArray("2ce80e5bd7b7ee6c83bedbdbddc23cbcf5bbe0b50920390605234139be96ea45"));
}

// The whole test runs in a zone away from UTC, so that NOW() and TODAY() show local time.
int main(int argc, char** argv) {
  QTemporaryDir home;  // the help page is written below the home folder
  // A folder already set by the caller is kept. The temporary one lives until main returns, so it
  // outlasts all the tests, and is then removed.
  if (qEnvironmentVariableIsEmpty("TAVRIX_HOME")) qputenv("TAVRIX_HOME", home.path().toUtf8());
  qputenv("TZ", "America/New_York");
  // Makes the C library take up the new TZ value before anything in the tests asks for local time.
  tzset();
  QCoreApplication app(argc, argv);
  TestFormulaLanguage test;
  return QTest::qExec(&test, argc, argv);
}
#include "tst_formula_language.moc"
