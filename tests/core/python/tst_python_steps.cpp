/*
 * Runs code steps, snippets, formula functions and polynomial filling through a real Python
 * interpreter and compares the frames, texts and errors that come back. Steps go in at several
 * levels: PythonSteps directly, DataPrepC on a frame in memory, the engine's StepRunner on tables,
 * and WorksheetManager for whole worksheets. The worksheet cases also check that code from a file
 * waits for permission and that cancelling ends its processes. The cases share process-wide state,
 * namely the core configuration, the Python session and the list of started process ids, so a case
 * that changes a setting has to put it back.
 */
#include <signal.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QTimeZone>
#include <QtTest>
#include <cmath>

#include "common/python_fixtures.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/core_def/op_result.h"
#include "tavrixcore/dataprep/data_prep_c.h"
#include "tavrixcore/dataprep/script_namespace.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/step_compiler.h"
#include "tavrixcore/frame/value_type.h"
#include "tavrixcore/python/child_process.h"
#include "tavrixcore/python/python_bridge.h"
#include "tavrixcore/python/python_session.h"
#include "tavrixcore/python/python_steps.h"
#include "tavrixcore/python/tvxf.h"
#include "tavrixcore/steps/ordered_map.h"
#include "tavrixcore/ws/sampling_settings.h"
#include "tavrixcore/wsm/worksheet_manager.h"

using namespace tavrixcore;

using namespace python_fixtures;

// Qt Test calls the private slots in the order they are declared here. A slot ending in _data
// fills the table of rows for the slot of the same name, which then runs once per row.
class TestPythonSteps : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void cleanup();
  void run_code_results_data();
  void run_code_results();
  void run_code_as_worksheet_step();
  void calendar_dates_survive_code_data();
  void calendar_dates_survive_code();
  void snippet_parameters_in_order();
  void polynomial_interpolation();
  void polynomial_interpolation_of_exact_decimals();
  void udf_formula_column_data();
  void udf_formula_column();
  void udf_instant_eval();
  void untrusted_step_never_reaches_python();
  void foreign_worksheet_formula_udf();
  void foreign_worksheet_code_step();
  void closing_the_worksheet_ends_its_python();

 private:
  // Temporary folder set in initTestCase(). It holds the snippet and CSV inputs as well as the
  // marker and pid files by which Python code shows that it ran.
  QString home_;
};

void TestPythonSteps::initTestCase() {
  // A skip raised in initTestCase() skips the whole class, so no later case has to check for the
  // interpreter itself.
  if (!QFile::exists("/usr/bin/python3")) QSKIP("no /usr/bin/python3");
  home_ = tavrix_test::temp_dir("python");
  core_conf_glbl().python__interpreter.set("/usr/bin/python3");
}

// Qt Test calls this after each case and each data row, even when a check failed. It covers the
// interpreter path and the two timeouts; a case that changes another setting must reset it itself,
// as foreign_worksheet_code_step() does.
void TestPythonSteps::cleanup() {
  core_conf_glbl().python__interpreter.set("/usr/bin/python3");
  core_conf_glbl().python__step_timeout_sec.reset();
  core_conf_glbl().python__udf_timeout_sec.reset();
  // Every process any case started has ended (the session is stopped at the end).
  if (QTest::currentTestFunction() == QLatin1String("session_restarts_after_crash_and_timeout"))
    PythonSession::instance().stop();
}

// A row expects either a result or an error: a non-empty error text means that the step must
// throw. An empty column list without an error means that the function returned a plain value,
// which is compared as text.
void TestPythonSteps::run_code_results_data() {
  QTest::addColumn<QString>("code");
  QTest::addColumn<QStringList>("columns");
  QTest::addColumn<QString>("value_text");
  QTest::addColumn<QString>("error");
  QTest::newRow("frame") << "def f(df):\n    df['b'] = df['a'] * 2\n    print('hi')\n    return df\n"
                         << QStringList{"a", "s", "b"} << ""
                         << "";
  QTest::newRow("named series") << "def f(df):\n    return df['a'].rename('twice') * 2\n"
                                << QStringList{"twice"} << ""
                                << "";
  QTest::newRow("unnamed series") << "def f(df):\n    return pd.Series([1, 2])\n"
                                  << QStringList{"value"} << ""
                                  << "";
  QTest::newRow("first public function is called") << "def _helper(df):\n    return 1\ndef f(df):\n    return 7\n"
                                                   << QStringList{} << "7"
                                                   << "";
  // One object column with a value of many kinds. Bytes that are not valid UTF-8 arrive as the
  // replacement character, lists and dicts as JSON with double quotes, and None and NaN both as
  // null.
  QTest::newRow("mixed objects as text") << "def f(df):\n    return pd.DataFrame({'m': [1, 2.5, True, b'\\xff', [1, "
                                            "'a'], {'k': 1}, None, float('nan')]})\n"
                                         << QStringList{"m"} << ""
                                         << "";
  QTest::newRow("None") << "def f(df):\n    return None\n"
                        << QStringList{} << ""
                        << "The function returned None; return a data frame";
  // Joining the frame to itself side by side repeats its column names. The step has to refuse
  // that, because columns are looked up by name.
  QTest::newRow("duplicate names") << "def f(df):\n    return pd.concat([df, df], axis=1)\n"
                                   << QStringList{} << ""
                                   << "Duplicate column name 'a' in the result";
}

void TestPythonSteps::run_code_results() {
  QFETCH(QString, code);
  QFETCH(QStringList, columns);
  QFETCH(QString, value_text);
  QFETCH(QString, error);
  DataPrepC dp;
  try {
    const StepRunOutput out = dp.run_step(small_frame(), code_step(code));
    // Reached only when the step did not throw, so a row that expects an error fails here instead
    // of passing unnoticed.
    QVERIFY2(error.isEmpty(), "no error");
    QCOMPARE(out.value_text, value_text);
    if (columns.isEmpty()) {
      // A plain value such as 7 travels in value_text alone and leaves the frame pointer null, so
      // callers have to test the pointer before using it.
      QVERIFY(!out.df);
    } else {
      QVERIFY(out.df);
      QCOMPARE(out.df->columns(), columns);
    }
    if (code.contains("print")) QCOMPARE(out.console_output, QString("hi\n"));
    if (columns == QStringList{"m"}) {
      QCOMPARE(out.df->dtype_name(0), QString("object"));
      QStringList texts;
      for (qint64 r = 0; r < out.df->row_count(); ++r)
        texts << (out.df->is_null(r, 0) ? "<null>" : out.df->value_text(r, 0));
      QCOMPARE(texts, QStringList({"1", "2.5", "True", QString(QChar(0xFFFD)), "[1, \"a\"]", "{\"k\": 1}", "<null>",
                                   "<null>"}));
    }
  } catch (const Error& e) {
    QVERIFY2(!error.isEmpty(), qPrintable(e.message()));
    // Compares by containment, so the message may carry more text around the expected part.
    QVERIFY2(e.message().contains(error), qPrintable(e.message()));
  }
}

void TestPythonSteps::run_code_as_worksheet_step() {
  auto& eng = engine::Engine::instance();
  auto& con = eng.thread_connection();
  auto prev = eng.table_of(con, *DataFrame::from_columns({}, RowIndex::range(0)));
  // The labels 4, 2, 9 are out of order and differ from the row positions 0, 1, 2, so the checks
  // below can tell a kept label from a renumbered one.
  prev = eng.table_of(con, *typed_frame(false, int_index({4, 2, 9})));
  // A frame with a named index comes back with the index as its first column and new labels.
  const Step named = code_step("def f(df):\n    df.index.name = 'k'\n    return df[['i8']]\n");
  auto next = engine::StepRunner::run(con, prev, named, eng.new_table_name("t"));
  auto f = DataFrame::from_table(next);
  QCOMPARE(f->columns(), QStringList({"k", "i8"}));
  // The old label 9 of the third row is now data in column k, and the row's new label is its
  // position, 2.
  QCOMPARE(f->iat(2, 0).toLongLong(), 9);
  QCOMPARE(f->row_label(2).toLongLong(), 2);
  // An integer index becomes the labels.
  const Step kept = code_step("def f(df):\n    return df[df['i8'] > 0]\n");
  // The filter drops the first row, so labels 2 and 9 must stay with their rows rather than
  // restart at 0.
  f = DataFrame::from_table(engine::StepRunner::run(con, prev, kept, eng.new_table_name("t")));
  QCOMPARE(f->row_count(), 2);
  QCOMPARE(f->row_label(0).toLongLong(), 2);
  QCOMPARE(f->row_label(1).toLongLong(), 9);
  // Code steps never join a chain of views; a failing one leaves the data as it was.
  QVERIFY(!engine::StepRunner::run_as_view(con, prev, kept, eng.new_table_name("v")).view);
  const Step dup = code_step("def f(df):\n    return pd.concat([df, df], axis=1)\n");
  QVERIFY_THROWS_EXCEPTION(Error, engine::StepRunner::run(con, prev, dup, eng.new_table_name("t")));
  // The failed run was given prev as input and a new name for its output, so prev must still have
  // the columns it started with.
  QCOMPARE(DataFrame::from_table(prev)->column_count(), typed_frame(false)->column_count());
}

// Whether a column is still date-only depends on two things: it was one under the same name in the
// input, and its values are still midnights. Adding one day keeps both, adding five hours breaks
// the second, and the new column "copy" fails the first although its values are midnights.
void TestPythonSteps::calendar_dates_survive_code_data() {
  QTest::addColumn<QString>("code");
  QTest::addColumn<QString>("column");
  QTest::addColumn<bool>("date_only");
  QTest::addColumn<QString>("first_text");
  QTest::newRow("untouched") << "def f(df):\n    df['n'] = df['n'] * 2\n    return df\n"
                             << "day" << true << "2024-01-13";
  QTest::newRow("a day later") << "def f(df):\n    df['day'] = df['day'] + pd.Timedelta(days=1)\n    return df\n"
                               << "day" << true << "2024-01-14";
  QTest::newRow("a time of day") << "def f(df):\n    df['day'] = df['day'] + pd.Timedelta(hours=5)\n    return df\n"
                                 << "day" << false << "2024-01-13 05:00:00";
  QTest::newRow("a new column of midnights") << "def f(df):\n    df['copy'] = df['day']\n    return df\n"
                                             << "copy" << false << "2024-01-13 00:00:00";
  // Keeping n > 1 leaves rows 2 and 3, so the first remaining day is the null one. A null must not
  // cost the column its date-only mark.
  QTest::newRow("rows dropped, a null kept") << "def f(df):\n    return df[df['n'] > 1]\n"
                                             << "day" << true << "";
}

// A date column that a code step leaves at midnights stays a date column, not a timestamp one.
void TestPythonSteps::calendar_dates_survive_code() {
  QFETCH(QString, code);
  QFETCH(QString, column);
  QFETCH(bool, date_only);
  QFETCH(QString, first_text);
  Column n(QStringLiteral("n"), DType::INT64);
  Column day(QStringLiteral("day"), DType::DATETIME);
  day.set_date_only(true);
  // DATETIME cells are filled with nanoseconds since the epoch, hence milliseconds times 1000000:
  // 1705104000000 ms becomes 1705104000000000000. Building the time in UTC keeps it at midnight
  // whatever the time zone of the machine.
  const qint64 jan13 = QDateTime(QDate(2024, 1, 13), QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch() * 1000000;
  n.append_int(1);
  day.append_int(jan13);
  n.append_int(2);
  day.append_null();
  n.append_int(3);
  // 86400 seconds times 1000000000 is one day in nanoseconds, so the third row is 2024-01-14,
  // again at midnight. The LL suffix keeps the product in 64 bits.
  day.append_int(jan13 + 86400LL * 1000000000);
  const auto frame = DataFrame::from_columns({n, day});
  DataPrepC dp;
  const StepRunOutput out = dp.run_step(frame, code_step(code));
  QVERIFY(out.df);
  const int c = out.df->column_index(column);
  QVERIFY(c >= 0);
  QCOMPARE(out.df->column_date_only(c), date_only);
  QCOMPARE(out.df->value_text(0, c), first_text);
}

void TestPythonSteps::snippet_parameters_in_order() {
  // The names are inserted in an order that is not alphabetical; a sorted map would give alpha,
  // flags, mid, none, zeta. The snippet receives them as keyword arguments and Python keeps their
  // order, so the keys in the result show whether the order survived the trip.
  OrderedMap params;
  params.insert("zeta", QVariant(qint64(3)));
  params.insert("alpha", 2.5);
  params.insert("mid", QString("it's"));
  params.insert("none", QVariant());
  params.insert("flags", QVariantList{true, qint64(1)});
  // The helper stands first, yet the expected k and v columns can come only from snip, so the step
  // must not simply call the first function it finds.
  const QString code =
      "def helper(x):\n    return x\n"
      "def snip(df, **kw):\n"
      "    return pd.DataFrame({'k': list(kw), 'v': [repr(v) for v in kw.values()]})\n";
  Step s(StepType::RUN_SNIPPET, {{StepParam::SNIPPET_PATH, "~/nowhere/snip.py"},
                                 {StepParam::CODE_BLOCK, b64(code)},
                                 {StepParam::SNIPPET_PARAMS, QVariant::fromValue(params)}});
  const auto out = PythonSteps::run_code(small_frame(), s);
  QVERIFY(out.df);
  QStringList keys, values;
  for (qint64 r = 0; r < out.df->row_count(); ++r) {
    keys << out.df->value_text(r, 0);
    values << out.df->value_text(r, 1);
  }
  QCOMPARE(keys, QStringList({"zeta", "alpha", "mid", "none", "flags"}));
  // The texts are Python's own repr, so they also show the types: 3 is an int and not 3.0, the
  // null variant is None, and inside the list true stays a bool while 1 stays an int.
  QCOMPARE(values, QStringList({"3", "2.5", "\"it's\"", "None", "[True, 1]"}));

  // Without code the snippet file is read.
  const QString file = tavrix_test::write_file(home_, "snip.py", "def s(df, n):\n    return df.head(n)\n");
  OrderedMap one;
  one.insert("n", QVariant(qint64(2)));
  Step from_file(StepType::RUN_SNIPPET, {{StepParam::SNIPPET_PATH, file},
                                         {StepParam::CODE_BLOCK, ""},
                                         {StepParam::SNIPPET_PARAMS, QVariant::fromValue(one)}});
  // The parameter n = 2 reaches head(n), so a row count of 2 shows both that the file was read and
  // that the parameter was passed.
  QCOMPARE(PythonSteps::run_code(small_frame(), from_file).df->row_count(), 2);

  // A leading "~" stands for the core's home folder, not the account's.
  QDir().mkpath(CorePaths::home() + "/snips");
  tavrix_test::write_file(CorePaths::home() + "/snips", "home_snip.py", "def s(df, n):\n    return df.head(n)\n");
  Step shared(StepType::RUN_SNIPPET, {{StepParam::SNIPPET_PATH, "~/snips/home_snip.py"},
                                      {StepParam::CODE_BLOCK, ""},
                                      {StepParam::SNIPPET_PARAMS, QVariant::fromValue(one)}});
  QCOMPARE(PythonSteps::run_code(small_frame(), shared).df->row_count(), 2);
}

void TestPythonSteps::polynomial_interpolation() {
  // Polynomial filling needs SciPy, which is installed apart from the interpreter, so its absence
  // skips this case instead of failing it.
  if (PythonBridge::probe().scipy.isEmpty()) QSKIP("python3-scipy is not installed");
  Column x("x", DType::FLOAT64), t("t", DType::OBJECT);
  for (double v : {0.0, 1.0, std::nan(""), 9.0, 16.0}) x.append_double(v);
  for (int i = 0; i < 5; ++i) t.append_text(QString("r%1").arg(i));
  std::vector<Column> cols;
  cols.push_back(std::move(x));
  cols.push_back(std::move(t));
  const auto df = DataFrame::from_columns(std::move(cols), int_index({10, 11, 12, 13, 14}));
  Step step(StepType::HANDLE_MISSING, {{StepParam::HANDLE_MISSING_TECHNIQUE, "polynomial"},
                                       {StepParam::COLUMN_LIST, QStringList{"x"}},
                                       {StepParam::HANDLE_MISSING_CUSTOM_VALUE, QVariant()}});
  DataPrepC dp;
  const auto out = dp.run_step(df, step).df;
  QCOMPARE(out->row_count(), 5);
  // The known points (0, 0), (1, 1), (3, 9) and (4, 16) lie on a parabola that gives 4 at position
  // 2. A straight line between the neighbours 1 and 9 would give 5, so the check tells the two
  // methods apart. The tolerance allows for floating-point rounding.
  QVERIFY(qAbs(out->iat(2, 0).toDouble() - 4.0) < 1e-6);  // x = i^2 over the row order
  QCOMPARE(out->row_label(2).toLongLong(), 12);
  QCOMPARE(out->value_text(2, 1), QString("r2"));
  // A text column that is named explicitly is an error. With an empty column list, as in the next
  // case, such a column does not stop the step.
  Step text_col = step;
  text_col.step_params.insert(StepParam::COLUMN_LIST, QStringList{"t"});
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, dp.run_step(df, text_col));
}

// An exact decimal column is a number column to interpolate, named or not, and stays one: its values keep their
// digits, a filled value takes the column's scale.
void TestPythonSteps::polynomial_interpolation_of_exact_decimals() {
  if (PythonBridge::probe().scipy.isEmpty()) QSKIP("python3-scipy is not installed");
  Column d("d", DType::OBJECT), t("t", DType::OBJECT), b("b", DType::BOOL);
  d.set_exact_decimal(true);
  // The last value has 19 significant digits. Near 1.2e16 neighbouring doubles are 2 apart, so a
  // trip through a double would lose the .25; the value must come back from its original text.
  for (const char* v : {"0.00", "1.00", "", "9.00", "12345678901234567.25"}) {
    if (*v)
      d.append_text(std::string_view(v));
    else
      d.append_null();
  }
  for (int i = 0; i < 5; ++i) {
    t.append_text(QString("r%1").arg(i));
    b.append_bool(i % 2 == 0);
  }
  std::vector<Column> cols;
  cols.push_back(std::move(d));
  cols.push_back(std::move(t));
  cols.push_back(std::move(b));
  const auto df = DataFrame::from_columns(std::move(cols), int_index({10, 11, 12, 13, 14}));
  // The first pass names the column, the second gives an empty list and leaves the choice to the
  // step, which then also meets a text and a bool column.
  for (const QStringList& named : {QStringList{"d"}, QStringList{}}) {
    Step step(StepType::HANDLE_MISSING, {{StepParam::HANDLE_MISSING_TECHNIQUE, "polynomial"},
                                         {StepParam::COLUMN_LIST, named},
                                         {StepParam::HANDLE_MISSING_CUSTOM_VALUE, QVariant()}});
    DataPrepC dp;
    std::shared_ptr<const DataFrame> out;
    // Catching the error here puts its message into the test report.
    try {
      out = dp.run_step(df, step).df;
    } catch (const Error& e) {
      QFAIL(qPrintable(e.message()));
    }
    QCOMPARE(out->row_count(), 5);
    QCOMPARE(value_type_of(*out, 0).decimal, true);
    QCOMPARE(out->value_text(4, 0), QString("12345678901234567.25"));
    QCOMPARE(out->value_text(1, 0), QString("1.00"));
    // Only the form of the filled value is checked: the part after the point must have two digits,
    // the scale of the column.
    QVERIFY2(!out->value_text(2, 0).isEmpty() && out->value_text(2, 0).section('.', 1).size() == 2,
             qPrintable(out->value_text(2, 0)));
    // The bool column must not be turned into numbers just because the step went over the whole
    // frame.
    QCOMPARE(out->dtype_name(2), QString("bool"));
  }
}

void TestPythonSteps::udf_formula_column_data() {
  QTest::addColumn<QString>("formula");
  QTest::addColumn<QStringList>("values");  // value texts of the new column, "" for null
  QTest::addColumn<QString>("error");
  // With a = 1, 2, 3, null the function gives 2, 4, 6 and None, and adding 1 gives 3, 5, 7 and
  // null.
  QTest::newRow("over nulls") << "UDF_TWICE(col[a]) + 1" << QStringList{"3", "5", "7", ""} << "";
  QTest::newRow("nested, any case") << "udf_twice(UDF_TWICE(col[a]))" << QStringList{"4", "8", "12", ""} << "";
  // The last row has a null in a, yet the result is the text "-". The function is therefore called
  // for nulls too and receives None, which it handles itself.
  QTest::newRow("text result") << "UDF_TAG(col[s], col[a])" << QStringList{"x1", "y2", "z3", "-"} << "";
  // For x = 2, in the second row, the divisor is 0. That row has position 1 but label 11, and the
  // message names the label.
  QTest::newRow("raises, naming the row label")
      << "UDF_BAD(col[a])" << QStringList{} << "ZeroDivisionError: division by zero (line 8) at row label 11";
}

void TestPythonSteps::udf_formula_column() {
  QFETCH(QString, formula);
  QFETCH(QStringList, values);
  QFETCH(QString, error);
  Column a("a", DType::INT64), s("s", DType::OBJECT);
  for (int i = 1; i <= 3; ++i) a.append_int(i);
  a.append_null();
  for (const char* t : {"x", "y", "z", "-"}) s.append_text(QString(t));
  std::vector<Column> cols;
  cols.push_back(std::move(a));
  cols.push_back(std::move(s));
  const auto df = DataFrame::from_columns(std::move(cols), int_index({10, 11, 12, 13}));
  const QStringList code{"def udf_twice(x: int) -> int:\n    return None if x is None else x * 2\n",
                         "def udf_tag(t, n):\n    return t if n is None else t + str(n)\n",
                         "import math\n\n\n\n\ndef udf_bad(x):\n    y = 0\n    return 1 / (x - 2)\n"};
  Step step(StepType::RUN_FORMULA, {{StepParam::NEW_COLUMN_NAME, "y"},
                                    {StepParam::FORMULA_EXPRESSION, formula},
                                    {StepParam::UDF_DEF_CODE_LIST, code}});
  DataPrepC dp;
  try {
    const auto out = dp.run_step(df, step).df;
    QVERIFY2(error.isEmpty(), "no error");
    QCOMPARE(out->columns(), QStringList({"a", "s", "y"}));
    QStringList got;
    for (qint64 r = 0; r < out->row_count(); ++r) got << out->value_text(r, 2);
    QCOMPARE(got, values);
    // The formula adds a column and must leave the labels 10 to 13 as they were.
    QCOMPARE(out->row_label(3).toLongLong(), 13);
  } catch (const PythonError&) {
    // The message is read from the stored traceback, whose first line must equal the expected text
    // exactly, with line and row label.
    QCOMPARE(Err::get_err_traceback().section('\n', 0, 0), error);
  }
}

void TestPythonSteps::udf_instant_eval() {
  Column a("a", DType::FLOAT64);
  for (double v : {1.0, 2.5, -1.0}) a.append_double(v);
  std::vector<Column> cols;
  cols.push_back(std::move(a));
  const auto df = DataFrame::from_columns(std::move(cols));
  DataPrepC dp;
  const QString twice = "def udf_twice(x):\n    return x * 2\n";
  // The third argument picks the row by position: row 1 holds 2.5, which gives 2.5 * 2 + 1 = 6.
  QCOMPARE(dp.instant_eval("UDF_TWICE(col[a]) + 1", df, 1, {twice}).toDouble(), 6.0);
  // A negative row counts from the end: -1 is the last row, whose value -1.0 gives -1.0 * 2 + 1 =
  // -1.0.
  QCOMPARE(dp.instant_eval("UDF_TWICE(col[a]) + 1", df, -1, {twice}).toDouble(), -1.0);
  // Warnings are errors for that call only.
  const QString warns = "import warnings\ndef udf_warn(x):\n    warnings.warn('careful')\n    return x\n";
  try {
    dp.instant_eval("UDF_WARN(col[a])", df, 0, {warns});
    QFAIL("no error");
  } catch (const PythonError& e) {
    QCOMPARE(e.type_name(), QString("UserWarning"));
  }
  // The final false switches off the treatment of warnings as errors, so the same function now
  // warns and still returns its value.
  QCOMPARE(dp.instant_eval("UDF_WARN(col[a])", df, 0, {warns}, false).toDouble(), 1.0);
  // If the previous calls had left their warning filter in place, this plain warning would raise
  // and the exception would fail the case.
  script_namespace_glbl().exec("import warnings\nwarnings.warn('after')\n");  // the filter was restored
  PythonSession::instance().stop();
}

void TestPythonSteps::untrusted_step_never_reaches_python() {
  // The code would create this file as its first action, so its absence at the end shows that no
  // line of the function ran.
  const QString marker = home_ + "/ran";
  Step s = code_step(QString("def f(df):\n    open('%1', 'w').close()\n    return df\n").arg(marker));
  s.trusted = false;
  // Taken before both attempts, through the engine and through DataPrepC. An unchanged count
  // afterwards shows that the refusal came before a process was started, not after.
  const auto before = ChildProcess::started_pids().size();
  auto& eng = engine::Engine::instance();
  auto& con = eng.thread_connection();
  auto prev = eng.table_of(con, *small_frame());
  QVERIFY_THROWS_EXCEPTION(Error, engine::StepRunner::run(con, prev, s, eng.new_table_name("t")));
  DataPrepC dp;
  QVERIFY_THROWS_EXCEPTION(Error, dp.run_step(small_frame(), s));
  QCOMPARE(ChildProcess::started_pids().size(), before);
  QVERIFY(!QFile::exists(marker));
}

void TestPythonSteps::foreign_worksheet_code_step() {
  // The variable lets the caller choose the folder for the two worksheet files; otherwise a
  // temporary one is used. This case loads only "doubled".
  QString dir = qEnvironmentVariable("TAVRIX_FOREIGN_WS_DIR");
  if (dir.isEmpty()) dir = tavrix_test::temp_dir("foreign");
  QDir().mkpath(dir);
  write_foreign_worksheet(dir, "sleeper", "import time\ndef wait(df):\n    time.sleep(600)\n    return df\n");
  const QString path = write_foreign_worksheet(
      dir, "doubled", "def doubled(df):\n    df['doubled'] = df['a'] * 2\n    print('ran')\n    return df\n");

  auto wsm = WorksheetManager::create({}, SamplingSettings());
  // The step waits for the user's answer: the load reports no failure for it (with "never" it does).
  core_conf_glbl().security__code_from_files.set("never");
  const OPResult refused = wsm->load(std::make_shared<LocalFileConnConf>(path));
  // Reset before the first check, because a failed QVERIFY returns from the function at once and
  // cleanup() does not restore this setting.
  core_conf_glbl().security__code_from_files.reset();
  QVERIFY(refused.success && refused.warning);
  QVERIFY2(refused.msg.contains("Run Python code"), qPrintable(refused.msg));
  const OPResult loaded = wsm->load(std::make_shared<LocalFileConnConf>(path));
  QVERIFY(loaded.success);
  QVERIFY2(!loaded.warning && !loaded.msg.contains("failed"), qPrintable(loaded.msg));
  QCOMPARE(wsm->untrusted_code_steps().size(), 1);
  const auto before = ChildProcess::started_pids().size();
  auto res = wsm->run_step_list(wsm->ws()->steps_without_load_step(), true);
  QCOMPARE(res.first().error_code, OPResultErrorCode::UNTRUSTED_CODE);
  QCOMPARE(ChildProcess::started_pids().size(), before);  // refused before any Python started
  // The refused run must leave the worksheet's frame as the load made it, without the "doubled"
  // column.
  QCOMPARE(wsm->ws()->df()->columns(), QStringList({"a", "city"}));

  QVERIFY(wsm->load(std::make_shared<LocalFileConnConf>(path)).success);
  // Permission has to come after the load that brings the steps in and before the run. The same
  // step list that was refused above then succeeds, and the third row gives 3 * 2 = 6.
  wsm->trust_code_steps();
  res = wsm->run_step_list(wsm->ws()->steps_without_load_step(), true);
  QVERIFY2(res.first().success, qPrintable(res.first().msgs_text() + res.first().details));
  const auto df = wsm->ws()->df();
  QCOMPARE(df->columns(), QStringList({"a", "city", "doubled"}));
  QCOMPARE(df->value_text(2, 2), QString("6"));
}

// UDF code that a formula step brings in a worksheet file runs only once the user allowed it.
void TestPythonSteps::foreign_worksheet_formula_udf() {
  const QString dir = tavrix_test::temp_dir("foreign_udf");
  const QString marker = home_ + "/udf_ran";
  // A marker left by an earlier run would make the check after the refusal fail.
  QFile::remove(marker);
  const QString code = QString("def udf_mark(x):\n    open('%1', 'w').close()\n    return x * 2\n").arg(marker);
  const Step step(StepType::RUN_FORMULA, {{StepParam::NEW_COLUMN_NAME, "m"},
                                          {StepParam::FORMULA_EXPRESSION, "UDF_MARK(col[a])"},
                                          {StepParam::UDF_DEF_CODE_LIST, QStringList{code}}});
  const QString path = write_foreign_worksheet(dir, "marked", step);
  auto wsm = WorksheetManager::create({}, SamplingSettings());
  QVERIFY(wsm->load(std::make_shared<LocalFileConnConf>(path)).success);
  QCOMPARE(wsm->untrusted_code_steps().size(), 1);
  auto res = wsm->run_step_list(wsm->ws()->steps_without_load_step(), true);
  QCOMPARE(res.first().error_code, OPResultErrorCode::UNTRUSTED_CODE);
  QVERIFY(!QFile::exists(marker));
  // Here permission is given without loading again, so a refused step must stay in the worksheet
  // and be able to run later.
  wsm->trust_code_steps();
  res = wsm->run_step_list(wsm->ws()->steps_without_load_step(), true);
  QVERIFY2(res.first().success, qPrintable(res.first().msgs_text() + res.first().details));
  QVERIFY(QFile::exists(marker));
  QCOMPARE(wsm->ws()->df()->value_text(2, 2), QString("6"));
}

void TestPythonSteps::closing_the_worksheet_ends_its_python() {
  const QString pid_file = home_ + "/close.pid";
  QFile::remove(pid_file);
  auto wsm = WorksheetManager::create({}, SamplingSettings());
  const QString csv = tavrix_test::write_file(home_, "close.csv", "a\n1\n");
  QVERIFY(wsm->load(std::make_shared<LocalFileConnConf>(csv)).success);
  QList<OPResult> res;
  // The step blocks for as long as its code sleeps, so it runs on a second thread while this one
  // cancels it. The lambda writes res by reference, so res must not be read before the thread has
  // finished.
  QThread* job = QThread::create([&] { res = wsm->run_step_list({code_step(sleeper_code(pid_file))}, false); });
  // Read before the thread starts, so that everything beyond this index in the list was started
  // during the job.
  const auto before = ChildProcess::started_pids().size();
  job->start();
  // Cancelling too early would test nothing: a pid in the file shows that the user's code is
  // really running. The limit is generous because it includes starting the interpreter.
  QVERIFY(tavrix_test::wait_until([&] { return read_pid(pid_file) > 0; }, 15000));
  wsm->cancel_running_code();
  // The job must end soon after the cancel and not when the sleep is over. It also has to be
  // finished before the delete below, since destroying a running QThread aborts the program.
  QVERIFY(job->wait(5000));
  delete job;
  QCOMPARE(res.size(), 1);
  QVERIFY(!res.first().success);
  QVERIFY2(res.first().details.contains("Cancelled"), qPrintable(res.first().details));
  QList<qint64> pids = ChildProcess::started_pids().mid(before);
  // The pid that the code wrote itself is added to those the core recorded, so both the started
  // processes and the one running the code have to be gone.
  pids << read_pid(pid_file);
  for (qint64 p : pids) QVERIFY(tavrix_test::wait_until([p] { return process_gone(p); }, 3000));
  QCOMPARE(wsm->ws()->df()->columns(), QStringList({"a"}));
}

// Supplies main() with a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestPythonSteps)
#include "tst_python_steps.moc"
