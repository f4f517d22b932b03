/*
 * Checks data preparation from the formula to the stored function: instant evaluation, sampling,
 * running steps, user-defined functions on disk, filter text and the help page. Most tests share
 * one four-row frame, and their expected values follow from its contents. The slots run in the
 * order of their declaration and share one configuration folder, so a test that writes there
 * affects the ones after it. The catalogue test therefore has to come before the tests that save
 * functions.
 */
#include <QDir>
#include <QFile>
#include <QtTest>
#include <cmath>

#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/dataprep/data_prep_c.h"
#include "tavrixcore/dataprep/filter_expr.h"
#include "tavrixcore/dataprep/script_namespace.h"
#include "tavrixcore/dataprep/udf_store.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/frame/value_text.h"

using namespace tavrixcore;

namespace {

// a: int with a null; b: float with NaN; s: text with a quote and a null.
DataFramePtr fixture() {
  // Read across, the rows are (1, 0.5, x), (2, NaN, y's), (3, 2.0, null) and (null, 4.0, z). The
  // tests below rely on these positions, so a changed value changes their expected results.
  Column a("a", DType::INT64), b("b", DType::FLOAT64), s("s", DType::OBJECT);
  for (auto v : {1, 2, 3}) a.append_int(v);
  a.append_null();
  for (double v : {0.5, std::nan(""), 2.0, 4.0}) b.append_double(v);
  s.append_text(QString("x"));
  s.append_text(QString("y's"));
  s.append_null();
  s.append_text(QString("z"));
  std::vector<Column> cols;
  // The columns are moved in one at a time, since a braced initializer list would have to copy
  // them.
  cols.push_back(std::move(a));
  cols.push_back(std::move(b));
  cols.push_back(std::move(s));
  return DataFrame::from_columns(std::move(cols));
}

// Labels stay with their rows through sorting and sampling, so they tell which input rows came out
// and in what order.
QStringList labels(const DataFramePtr& f) {
  QStringList out;
  for (qint64 r = 0; r < f->row_count(); ++r) out << f->row_label(r).toString();
  return out;
}

}  // namespace

class TestDataPrepC : public QObject {
  Q_OBJECT
 private slots:
  void catalogue_records();
  void instant_eval_values_data();
  void instant_eval_values();
  void instant_eval_errors_data();
  void instant_eval_errors();
  void instant_eval_on_engine_backed_frame();
  void sample_methods();
  void run_step_engine_and_python_only();
  void udf_validation_data();
  void udf_validation();
  void udf_store_records();
  void filter_quoting();
  void udf_store_failure_throws();
  void help_page_holds_every_function();
};

void TestDataPrepC::catalogue_records() {
  DataPrepC dp;
  QVERIFY(dp.arr_f.size() > 50);
  QCOMPARE(dp.arr_f.first().category, QString("MATH"));
  // The address ends in the function's name as its fragment, which must match an id on the help
  // page.
  QVERIFY(dp.arr_f.first().help_url.endsWith("#" + dp.arr_f.first().name));
  // The list is empty only while no function has been saved, so this test depends on running
  // before udf_store_records.
  QVERIFY(dp.arr_udf.isEmpty());
}

void TestDataPrepC::instant_eval_values_data() {
  QTest::addColumn<QString>("formula");
  QTest::addColumn<qint64>("row");
  QTest::addColumn<QString>("expected");  // value_text, "<null>" for none
  QTest::newRow("add") << "col[a] + 1" << qint64(0) << "2";
  // Negative rows count from the end: -2 of four rows is row 2, where a is 3, so the result is 6.
  QTest::newRow("negative row") << "col[a] * 2" << qint64(-2) << "6";
  QTest::newRow("null propagates") << "col[a] * 2" << qint64(3) << "<null>";
  QTest::newRow("text function") << "UPPER(col[s])" << qint64(1) << "Y'S";
  // The quote and the semicolon belong to a text value and must come back unchanged, not be run as
  // a statement.
  QTest::newRow("sql-looking text is data")
      << "APPEND(col[s], '; DROP TABLE x; --')" << qint64(0) << "x; DROP TABLE x; --";
  // A column function looks at the whole column whatever row is asked for: 1 + 2 + 3 is 6, with
  // the null skipped.
  QTest::newRow("column function") << "COL_SUM(col[a])" << qint64(1) << "6";
  QTest::newRow("column function last row") << "COL_SUM(col[a])" << qint64(-1) << "6";
  // Only null is blank to a formula. Filter text treats NaN differently and writes it as BLANK, as
  // filter_quoting shows.
  QTest::newRow("NaN is a value, not blank") << "ISBLANK(col[b])" << qint64(1) << "False";
}

void TestDataPrepC::instant_eval_values() {
  QFETCH(QString, formula);
  QFETCH(qint64, row);
  QFETCH(QString, expected);
  DataPrepC dp;
  const auto df = fixture();
  const QVariant v = dp.instant_eval(formula, df, row, {});
  // An invalid QVariant stands for null. It is turned into "<null>" so that it can be told from an
  // empty text.
  QCOMPARE(v.isValid() ? value_text(v) : QString("<null>"), expected);
  // Repeated calls (cache hits for column functions) give the same value.
  const QVariant again = dp.instant_eval(formula, df, row, {});
  QCOMPARE(again.isValid() ? value_text(again) : QString("<null>"), expected);
}

void TestDataPrepC::instant_eval_errors_data() {
  QTest::addColumn<QString>("formula");
  QTest::addColumn<qint64>("row");
  QTest::addColumn<QString>("type");
  QTest::addColumn<QString>("message");
  QTest::newRow("unknown column") << "col[nope] + 1" << qint64(0) << "NameError"
                                  << "nope";
  QTest::newRow("missing parameter") << "ROW_SUM(___values 1___)" << qint64(0) << "SyntaxError"
                                     << "Missing parameter values 1";
  // Four rows allow 0 to 3 and, from the end, -1 to -4. The rows 4 and -5 are the first ones
  // outside on either side.
  QTest::newRow("row after end") << "col[a]" << qint64(4) << "ValueError"
                                 << "Row 4 is outside the data (0..3)";
  QTest::newRow("row before start") << "col[a]" << qint64(-5) << "ValueError"
                                    << "Row -5 is outside the data (0..3)";
  // The message names the function in lower case, although the formula has it in upper case.
  QTest::newRow("udf not defined") << "UDF_MY_SINE(col[a])" << qint64(0) << "NameError"
                                   << "udf_my_sine";
  QTest::newRow("syntax") << "col[a] +" << qint64(0) << "SyntaxError"
                          << "";
}

void TestDataPrepC::instant_eval_errors() {
  QFETCH(QString, formula);
  QFETCH(qint64, row);
  QFETCH(QString, type);
  QFETCH(QString, message);
  DataPrepC dp;
  try {
    dp.instant_eval(formula, fixture(), row, {});
    QFAIL("no error");
  } catch (const Error& e) {
    // The errors are caught by their base class, so the type name is what separates a NameError
    // from a SyntaxError or a ValueError.
    QCOMPARE(e.type_name(), type);
    QVERIFY2(e.message().contains(message), qPrintable(e.message()));
  }
}

void TestDataPrepC::instant_eval_on_engine_backed_frame() {
  DataPrepC dp;
  auto& eng = engine::Engine::instance();
  // The frame is registered on this thread's connection and wrapped again as a table, so the
  // formulas run against engine data and not the columns in memory.
  auto ef = DataFrame::from_table(eng.register_frame(eng.thread_connection(), *fixture()));
  QVERIFY(ef->is_engine_backed());
  // Row 2 holds 3 and 2.0. An integer plus a float gives a float, hence "5.0".
  QCOMPARE(value_text(dp.instant_eval("col[a] + col[b]", ef, 2)), QString("5.0"));
  QCOMPARE(value_text(dp.instant_eval("LAG(col[a])", ef, 1)), QString("1"));
  // Another table version gets its own column-function result, not the cached one.
  auto sorted = DataFrame::from_table(eng.register_frame(eng.thread_connection(), *ef->sort_by("a", false)));
  // Sorted downwards, a reads 3, 2, 1, null. The first row has no row before it, so LAG gives
  // null.
  QVERIFY(!dp.instant_eval("LAG(col[a])", sorted, 0).isValid());
  // This is the check that reveals a wrong cache hit: the unsorted frame gives 1 for this row, the
  // sorted one must give 3.
  QCOMPARE(value_text(dp.instant_eval("LAG(col[a])", sorted, 1)), QString("3"));
}

void TestDataPrepC::sample_methods() {
  DataPrepC dp;
  const auto df = fixture();
  QCOMPARE(labels(dp.sample(df, "top", 2)), QStringList({"0", "1"}));
  QCOMPARE(labels(dp.sample(df, "BOTTOM", 2)), QStringList({"2", "3"}));
  // "All" needs no size, whereas "TOP" without one is refused below. The method names are accepted
  // in any of the cases used here.
  QCOMPARE(labels(dp.sample(df, "All", std::nullopt)), QStringList({"0", "1", "2", "3"}));
  // A size above the row count gives the rows there are, without an error.
  QCOMPARE(labels(dp.sample(df, "top", 10)), QStringList({"0", "1", "2", "3"}));
  const QStringList r1 = labels(dp.sample(df, "Random", 3));
  QCOMPARE(r1.size(), 3);
  // The random choice must be repeatable: the same frame and size give the same rows again.
  QCOMPARE(labels(dp.sample(df, "RANDOM", 3)), r1);
  QStringList sorted = r1;
  // Labels are compared as numbers, since as text "10" would sort before "2". The sample has to
  // keep the order of the input rows.
  std::sort(sorted.begin(), sorted.end(), [](const QString& x, const QString& y) { return x.toInt() < y.toInt(); });
  QCOMPARE(r1, sorted);
  // Zero, a negative size and no size at all lead to the same message.
  for (auto bad : {std::optional<qint64>(0), std::optional<qint64>(-3), std::optional<qint64>()}) {
    try {
      dp.sample(df, "TOP", bad);
      QFAIL("no error");
    } catch (const InvalidInputError& e) {
      QCOMPARE(e.message(), QString("Sample size must be at least 1"));
    }
  }
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, dp.sample(df, "SOMETIMES", 2));
}

void TestDataPrepC::run_step_engine_and_python_only() {
  DataPrepC dp;
  const auto df = fixture();
  Step sort(StepType::SORT,
            {{StepParam::COLUMN_LIST, QStringList{"a"}}, {StepParam::ASCENDING_LIST, QVariantList{false}}});
  const StepRunOutput out = dp.run_step(df, sort);
  QVERIFY(out.df);
  // Descending order of a is 3, 2, 1, found in rows 2, 1 and 0. The null of row 3 goes last even
  // though the order is reversed.
  QCOMPARE(labels(out.df), QStringList({"2", "1", "0", "3"}));  // null last
  QCOMPARE(labels(df), QStringList({"0", "1", "2", "3"}));      // input unchanged

  Step bad(StepType::DELETE_COLUMNS, {{StepParam::COLUMN_LIST, QStringList{"nope"}}});
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, dp.run_step(df, bad));
  Step code(StepType::RUN_CODE, {{StepParam::CODE_BLOCK, "cHJpbnQoMSk="}});  // print(1): no function to call
  try {
    dp.run_step(df, code);
    QFAIL("no error");
  } catch (const InvalidInputError& e) {
    QCOMPARE(e.message(), QString("The code defines no public function to call"));
  }
  // A table name made of blanks counts as missing, and the step is refused.
  Step sql(StepType::RUN_SQL, {{StepParam::CODE_BLOCK, "U0VMRUNUIDE="}, {StepParam::TABLE_NAME, " "}});
  try {
    dp.run_step(df, sql);
    QFAIL("no error");
  } catch (const InvalidInputError& e) {
    QCOMPARE(e.message(), QString("No SQL table name defined"));
  }
}

void TestDataPrepC::udf_validation_data() {
  QTest::addColumn<QString>("code");
  QTest::addColumn<QString>("reason");
  // The helper _h starts with an underscore and is not public, so this code still defines exactly
  // one public function.
  QTest::newRow("valid") << "import math\ndef _h(x):\n  return x\ndef udf_my_sine(x: float) -> float:\n  return x\n"
                         << "";
  QTest::newRow("no function") << "x = 1\n"
                               << "The code does not define a function";
  QTest::newRow("two functions") << "def udf_a(x):\n  pass\ndef udf_b(x):\n  pass\n"
                                 << "A UDF must define exactly one public function";
  QTest::newRow("bad name") << "def MySine(x):\n  pass\n"
                            << "The function name must start with udf_ and use lower-case letters, digits and "
                               "underscores";
  // The prefix is right, but the capital S after it is enough to refuse the name.
  QTest::newRow("upper case after prefix") << "def udf_Sine(x):\n  pass\n"
                                           << "The function name must start with udf_ and use lower-case "
                                              "letters, digits and underscores";
}

void TestDataPrepC::udf_validation() {
  QFETCH(QString, code);
  QFETCH(QString, reason);
  // validate_udf reports a problem as its return value and does not throw, so valid and invalid
  // code can share one comparison.
  QCOMPARE(DataPrepC::validate_udf(code), reason);
}

void TestDataPrepC::udf_store_records() {
  // The three parameters cover a type without a default, a type with a default and a default
  // without a type. The docstring has a second paragraph that must not reach the description.
  const QString code =
      "def udf_my_sine(x: float, times: int = 1, label='a') -> float:\n"
      "    \"\"\"Sine of x\n\n    More text.\n    \"\"\"\n    return x\n";
  QVERIFY(DataPrepC::save_udf("udf_My_Sine", code).success);
  // The file name is in lower case, although the function was saved as "udf_My_Sine".
  QVERIFY(QFile::exists(CorePaths::config_home() + "/udf/udf_my_sine.py"));
  QCOMPARE(DataPrepC::get_udf_code("UDF_MY_SINE"), code);
  // The udf_ prefix may be left out, and case does not matter.
  QCOMPARE(DataPrepC::get_udf_code("my_sine"), code);
  QCOMPARE(DataPrepC::get_udf_code("udf_missing"), QString());
  // Created after the save, because the constructor reads the stored functions into arr_udf.
  DataPrepC dp;
  QCOMPARE(dp.arr_udf.size(), 1);
  const TVXFunction& r = dp.arr_udf.first();
  QCOMPARE(r.name, QString("UDF_MY_SINE"));
  QCOMPARE(r.category, QString("UDF"));
  // Only the first line of the docstring becomes the description.
  QCOMPARE(r.description, QString("Sine of x"));
  QCOMPARE(r.return_type, QString("Decimal"));
  QCOMPARE(r.arr_param.size(), 3);
  // The "!" marks a parameter without a default, so x has it while times and label do not. float
  // is shown as Decimal, int as Integer and a missing type as Any. Only the first two parts of
  // each record are compared.
  QCOMPARE(r.arr_param[0].mid(0, 2), QStringList({"!x", "Decimal"}));
  QCOMPARE(r.arr_param[1].mid(0, 2), QStringList({"times", "Integer"}));
  QCOMPARE(r.arr_param[2].mid(0, 2), QStringList({"label", "Any"}));

  QVERIFY(DataPrepC::delete_udf("udf_my_sine"));
  // Deleting what is already gone returns false and does not throw.
  QVERIFY(!DataPrepC::delete_udf("udf_my_sine"));
  // This object still lists the function from before the deletion. The refresh keeps the record
  // and changes its category, so its name remains known.
  dp.populate_arr_udf_related();
  QCOMPARE(dp.arr_udf.size(), 1);
  QCOMPARE(dp.arr_udf.first().name, QString("UDF_MY_SINE"));
  QCOMPARE(dp.arr_udf.first().category, QString("DELETED"));

  // Names become file names: anything but an identifier is refused before touching the disk.
  for (const QString& bad : {QString("../evil"), QString("a/b"), QString(""), QString("x.py")}) {
    QVERIFY_THROWS_EXCEPTION(InvalidInputError, DataPrepC::save_udf(bad, code));
    QVERIFY_THROWS_EXCEPTION(InvalidInputError, DataPrepC::get_udf_code(bad));
  }
  // From the udf folder, "../evil" would lead to this file one level up, so its absence shows that
  // nothing was written there.
  QVERIFY(!QFile::exists(CorePaths::config_home() + "/evil.py"));
}

void TestDataPrepC::udf_store_failure_throws() {
  // a file where the store's folder belongs
  QDir(UdfStore::folder()).removeRecursively();
  // A plain file now occupies the folder's path, so the folder cannot be created and the save has
  // to fail with an exception.
  QFile blocker(UdfStore::folder());
  QVERIFY(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  QVERIFY_THROWS_EXCEPTION(Error, DataPrepC::save_udf("udf_x", "def udf_x(a):\n    return a\n"));
  // Reading from the blocked store gives an empty text, unlike saving, which throws.
  QVERIFY(DataPrepC::get_udf_code("udf_x").isEmpty());
  // The blocker has to go, because the configuration folder is shared with the tests that follow.
  QFile::remove(UdfStore::folder());
}

void TestDataPrepC::help_page_holds_every_function() {
  DataPrepC::write_help_page();
  DataPrepC dp;
  const QUrl url(dp.arr_f.first().help_url);
  // toLocalFile drops the fragment, which leaves the path of the page itself.
  QFile page(url.toLocalFile());
  QVERIFY2(page.open(QIODevice::ReadOnly), qPrintable(url.toString()));
  const QString html = QString::fromUtf8(page.readAll());
  // Each function needs an element with its name as the id, or the fragment in its help address
  // would lead nowhere.
  for (const TVXFunction& f : dp.arr_f) QVERIFY2(html.contains("id=\"" + f.name + "\""), qPrintable(f.name));
  QCOMPARE(url.fragment(), dp.arr_f.first().name);
}

void TestDataPrepC::filter_quoting() {
  // A closing bracket inside a name is doubled, an opening one stays: a]b [c] becomes a]]b [c]],
  // and the last bracket closes the reference.
  QCOMPARE(FilterExpr::column_ref("a]b [c]"), QString("col[a]]b [c]]]"));
  QCOMPARE(FilterExpr::text_literal("it's a \\ path"), QString("'it\\'s a \\\\ path'"));
  QCOMPARE(FilterExpr::value_literal(QVariant(), "int64"), QString("BLANK"));
  QCOMPARE(FilterExpr::value_literal(std::nan(""), "float64"), QString("BLANK"));
  QCOMPARE(FilterExpr::value_literal(2.5, "float64"), QString("2.5"));
  QCOMPARE(FilterExpr::value_literal(qint64(7), "int64"), QString("7"));
  // Booleans are written as True, with a capital letter.
  QCOMPARE(FilterExpr::value_literal(true, "bool"), QString("True"));
  QCOMPARE(FilterExpr::value_literal(QString("O'Neil"), "object"), QString("'O\\'Neil'"));
  // Timestamp 0 is the start of 1970. It is written as quoted text down to the second.
  QCOMPARE(FilterExpr::value_literal(QVariant::fromValue(Timestamp{0, ""}), "datetime64[ns]"),
           QString("'1970-01-01 00:00:00'"));
}

QTEST_GUILESS_MAIN(TestDataPrepC)
#include "tst_data_prep_c.moc"
