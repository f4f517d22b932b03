#include <signal.h>

#include <QDir>
#include <QFile>
#include <QThread>
#include <QtTest>
#include <cmath>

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
#include "tavrixcore/python/child_process.h"
#include "tavrixcore/python/python_bridge.h"
#include "tavrixcore/python/python_session.h"
#include "tavrixcore/python/python_steps.h"
#include "tavrixcore/python/tvxf.h"
#include "tavrixcore/steps/ordered_map.h"
#include "tavrixcore/ws/sampling_settings.h"
#include "tavrixcore/wsm/worksheet_manager.h"

using namespace tavrixcore;

namespace {

// One column of every dtype; with_nulls puts a null in the second row of each.
DataFramePtr typed_frame(bool with_nulls, RowIndex index = RowIndex::range(3)) {
  std::vector<Column> cols;
  auto add_fixed = [&](const QString& name, DType t, QList<qint64> values, const QString& tz = {}) {
    Column c(name, t, tz);
    for (int i = 0; i < values.size(); ++i) {
      if (with_nulls && i == 1)
        c.append_null();
      else if (t == DType::UINT64)
        c.append_uint(static_cast<quint64>(values[i]));
      else
        c.append_int(values[i]);
    }
    cols.push_back(std::move(c));
  };
  add_fixed("i8", DType::INT8, {-128, 1, 127});
  add_fixed("i16", DType::INT16, {-32768, 2, 32767});
  add_fixed("i32", DType::INT32, {-2147483647, 3, 2147483647});
  add_fixed("i64", DType::INT64, {std::numeric_limits<qint64>::min() + 1, 4, std::numeric_limits<qint64>::max()});
  add_fixed("u8", DType::UINT8, {0, 5, 255});
  add_fixed("u16", DType::UINT16, {0, 6, 65535});
  add_fixed("u32", DType::UINT32, {0, 7, 4294967295LL});
  add_fixed("u64", DType::UINT64, {0, 8, std::numeric_limits<qint64>::max()});
  add_fixed("b", DType::BOOL, {1, 0, 0});
  add_fixed("when", DType::DATETIME, {0, 1'600'000'000'123'456'789LL, -86'400'000'000'000LL});
  add_fixed("when_utc", DType::DATETIME, {0, 1'600'000'000'000'000'000LL, 5000},
            "UTC");  // the engine keeps microseconds
  add_fixed("took", DType::TIMEDELTA, {0, 1'500'000'000LL, -7000});
  for (DType t : {DType::FLOAT32, DType::FLOAT64}) {
    Column c(t == DType::FLOAT32 ? "f32" : "f64", t);
    for (double v : {1.5, -0.25, 1e300 * (t == DType::FLOAT64 ? 1 : 0) + 3.0}) {
      if (with_nulls && v == -0.25)
        c.append_null();
      else
        c.append_double(v);
    }
    cols.push_back(std::move(c));
  }
  for (DType t : {DType::OBJECT, DType::CATEGORY}) {
    Column c(t == DType::OBJECT ? QString::fromUtf8("städte €") : QString("kind"), t);
    const QStringList texts{QString::fromUtf8("Zürich"), QString::fromUtf8("日本 \"q\" \\n"), ""};
    for (int i = 0; i < 3; ++i) {
      if (with_nulls && i == 1)
        c.append_null();
      else
        c.append_text(texts[i]);
    }
    cols.push_back(std::move(c));
  }
  return DataFrame::from_columns(std::move(cols), std::move(index));
}

RowIndex int_index(QList<qint64> labels) {
  Column c(QString(), DType::INT64);
  for (qint64 l : labels) c.append_int(l);
  return RowIndex::stored(std::move(c));
}

RowIndex text_index(QStringList labels) {
  Column c(QString(), DType::OBJECT);
  for (const QString& l : labels) c.append_text(l);
  return RowIndex::stored(std::move(c));
}

// Frames equal in names, types, zones, nulls, values and labels.
QString difference(const DataFrame& a, const DataFrame& b) {
  if (a.columns() != b.columns()) return "columns " + a.columns().join(",") + " vs " + b.columns().join(",");
  if (a.dtype_names() != b.dtype_names())
    return "types " + a.dtype_names().join(",") + " vs " + b.dtype_names().join(",");
  if (a.row_count() != b.row_count()) return "row counts";
  for (qint64 r = 0; r < a.row_count(); ++r) {
    if (a.row_label(r) != b.row_label(r) || a.row_label(r).typeId() != b.row_label(r).typeId())
      return QString("label of row %1: %2 vs %3").arg(r).arg(a.row_label(r).toString(), b.row_label(r).toString());
    for (int c = 0; c < a.column_count(); ++c) {
      if (a.is_null(r, c) != b.is_null(r, c)) return QString("null at %1,%2").arg(r).arg(a.column_name(c));
      if (!a.is_null(r, c) && a.iat(r, c) != b.iat(r, c))
        return QString("value at %1,%2: %3 vs %4").arg(r).arg(a.column_name(c), a.value_text(r, c), b.value_text(r, c));
    }
  }
  return {};
}

QString b64(const QString& code) { return QString::fromLatin1(code.toUtf8().toBase64()); }

Step code_step(const QString& code) {
  return Step(StepType::RUN_CODE, {{StepParam::CODE_BLOCK, b64(code)}, {StepParam::CODE_BLOCK_IS_ENCODED, true}});
}

DataFramePtr small_frame() {
  Column a("a", DType::INT64), s("s", DType::OBJECT);
  for (int i = 0; i < 3; ++i) {
    a.append_int(i + 1);
    s.append_text(QString("t%1").arg(i));
  }
  std::vector<Column> cols;
  cols.push_back(std::move(a));
  cols.push_back(std::move(s));
  return DataFrame::from_columns(std::move(cols));
}

bool process_gone(qint64 pid) {
  if (::kill(static_cast<pid_t>(pid), 0) != 0) return true;
  // A killed child that its new parent has not reaped yet is a zombie: gone as far as work goes.
  QFile status(QString("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return true;
  return status.readAll().contains("State:\tZ");
}

qint64 read_pid(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return 0;
  return f.readAll().trimmed().toLongLong();
}

// Code whose function starts a child process, records its pid and then sleeps.
QString sleeper_code(const QString& pid_file) {
  return QString(
             "import subprocess, time\n"
             "def f(df):\n"
             "    p = subprocess.Popen(['sleep', '60'])\n"
             "    with open(%1, 'w') as fh:\n"
             "        fh.write(str(p.pid))\n"
             "    time.sleep(60)\n"
             "    return df\n")
      .arg("'" + pid_file + "'");
}

QByteArray json(const QJsonValue& v) {
  return v.isArray() ? QJsonDocument(v.toArray()).toJson() : QJsonDocument(v.toObject()).toJson();
}

// A worksheet file as another installation writes it (no signature of this one): the CSV next to it is
// loaded again, then the code step runs.
QString write_foreign_worksheet(const QString& dir, const QString& name, const QString& code) {
  const QString csv = tavrix_test::write_file(dir, name + ".csv", "a,city\n1,Bern\n2,Chur\n3,Sion\n");
  Step load(StepType::LOAD, StepParams{{StepParam::CONN_CONF,
                                        QVariant::fromValue(ConnConfPtr(std::make_shared<LocalFileConnConf>(csv)))}});
  const QJsonObject manifest{
      {"format", "tavrix-worksheet"}, {"format_version", 1},  {"ws_uuid", "foreign-" + name},        {"name", name},
      {"include_data", false},        {"data", QJsonValue()}, {"signature", "not-this-installation"}};
  const QString path = dir + "/" + name + CoreDef::APP_FILE_TYPE;
  tavrix_test::write_zip(path, {{"manifest.json", json(manifest)},
                                {"steps.json", json(QJsonArray{load.to_dict(), code_step(code).to_dict()})},
                                {"sampling.json", json(SamplingSettings().to_json())},
                                {"activity.json", json(QJsonArray())}});
  return path;
}

}  // namespace

class TestPythonBridge : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void cleanup();
  void tvxf_in_process_round_trip();
  void tvxf_round_trip_through_python_data();
  void tvxf_round_trip_through_python();
  void errors_carry_class_message_and_line_data();
  void errors_carry_class_message_and_line();
  void run_code_results_data();
  void run_code_results();
  void run_code_as_worksheet_step();
  void snippet_parameters_in_order();
  void polynomial_interpolation();
  void untrusted_step_never_reaches_python();
  void udf_formula_column_data();
  void udf_formula_column();
  void udf_instant_eval();
  void timeout_and_cancel_end_the_process_group();
  void session_restarts_after_crash_and_timeout();
  void not_configured_names_the_package();
  void foreign_worksheet_code_step();
  void closing_the_worksheet_ends_its_python();
  void parse_python_data();
  void parse_python();
  void parse_python_runs_nothing();

 private:
  QString home_;
};

void TestPythonBridge::initTestCase() {
  if (!QFile::exists("/usr/bin/python3")) QSKIP("no /usr/bin/python3");
  home_ = tavrix_test::temp_dir("python");
  core_conf_glbl().python__interpreter.set("/usr/bin/python3");
}

void TestPythonBridge::cleanup() {
  core_conf_glbl().python__interpreter.set("/usr/bin/python3");
  core_conf_glbl().python__step_timeout_sec.reset();
  core_conf_glbl().python__udf_timeout_sec.reset();
  // Every process any case started has ended (the session is stopped at the end).
  if (QTest::currentTestFunction() == QLatin1String("session_restarts_after_crash_and_timeout"))
    PythonSession::instance().stop();
}

void TestPythonBridge::tvxf_in_process_round_trip() {
  const QString path = home_ + "/frame.tvxf";
  for (bool nulls : {false, true}) {
    const auto df = typed_frame(nulls, int_index({7, -3, 9}));
    Tvxf::write(*df, path);
    const QString diff = difference(*df, *Tvxf::read(path));
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
  }
  // An engine-backed frame is written block by block from its table.
  auto& eng = engine::Engine::instance();
  auto& con = eng.thread_connection();
  auto table = eng.table_of(con, *typed_frame(true, text_index({"x", "y", "z"})));
  const auto backed = DataFrame::from_table(table);
  Tvxf::write(*backed, path);
  const QString diff = difference(*typed_frame(true, text_index({"x", "y", "z"})), *Tvxf::read(path));
  QVERIFY2(diff.isEmpty(), qPrintable(diff));

  // Damaged files fail with a message naming the file.
  QFile f(path);
  QVERIFY(f.open(QIODevice::ReadWrite));
  f.resize(40);
  f.close();
  try {
    Tvxf::read(path);
    QFAIL("no error");
  } catch (const InvalidInputError& e) {
    QVERIFY2(e.message().contains(path), qPrintable(e.message()));
  }
}

void TestPythonBridge::tvxf_round_trip_through_python_data() {
  QTest::addColumn<DataFramePtr>("frame");
  QTest::newRow("every type, no nulls, range index") << typed_frame(false);
  QTest::newRow("every type with nulls, int index") << typed_frame(true, int_index({10, 5, -1}));
  QTest::newRow("text index, unicode") << typed_frame(true, text_index({QString::fromUtf8("ä"), "b", ""}));
  QTest::newRow("empty frame") << DataFrame::empty_frame();
  QTest::newRow("no rows, typed columns") << typed_frame(true)->head(0);
}

void TestPythonBridge::tvxf_round_trip_through_python() {
  QFETCH(DataFramePtr, frame);
  const auto out = PythonSteps::run_code(frame, code_step("def same(df):\n    return df\n"));
  QVERIFY(out.df);
  const QString diff = difference(*frame, *out.df);
  QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

void TestPythonBridge::errors_carry_class_message_and_line_data() {
  QTest::addColumn<QString>("code");
  QTest::addColumn<QString>("type");
  QTest::addColumn<QString>("message");
  QTest::newRow("syntax error on line 3") << "x = 1\ny = 2\nz = = 3\n"
                                          << "SyntaxError"
                                          << "invalid syntax (<string>, line 3)";
  QTest::newRow("raises on line 3") << "a = 1\nb = 0\nc = a / b\n"
                                    << "ZeroDivisionError"
                                    << "division by zero (line 3)";
  QTest::newRow("raises in a function called on line 3") << "def g():\n    raise KeyError('k')\ng()\n"
                                                         << "KeyError"
                                                         << "'k' (line 2)";
  QTest::newRow("exit") << "import sys\nsys.exit(4)\n"
                        << "SystemExit"
                        << "4 (line 2)";
}

void TestPythonBridge::errors_carry_class_message_and_line() {
  QFETCH(QString, code);
  QFETCH(QString, type);
  QFETCH(QString, message);
  try {
    script_namespace_glbl().exec(code);
    QFAIL("no error");
  } catch (const PythonError& e) {
    QCOMPARE(e.type_name(), type);
    QCOMPARE(e.message(), message);
    QVERIFY(e.details().contains("Traceback") || type == "SyntaxError");
    const QString text = Err::get_err_traceback();
    QVERIFY2(text.startsWith(type + ": " + message), qPrintable(text));
    const qsizetype at = text.indexOf("line ");
    const QString line = message.section("line ", 1).section(')', 0, 0);
    QCOMPARE(text.mid(at + 5, line.size() + 1), line + ")");
  }
  // The namespace goes on working after a failure, and keeps its definitions.
  script_namespace_glbl().exec("kept = 41");
  QCOMPARE(script_namespace_glbl().eval_text("kept + 1"), QString("42"));

  // The same mapping for a step run once.
  try {
    PythonSteps::run_code(small_frame(), code_step("def f(df):\n    x = 1\n    return df['missing']\n"));
    QFAIL("no error");
  } catch (const PythonError& e) {
    QCOMPARE(e.type_name(), QString("KeyError"));
    QCOMPARE(e.message(), QString("'missing' (line 3)"));
  }
}

void TestPythonBridge::run_code_results_data() {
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
  QTest::newRow("None") << "def f(df):\n    return None\n"
                        << QStringList{} << ""
                        << "The function returned None; return a data frame";
  QTest::newRow("duplicate names") << "def f(df):\n    return pd.concat([df, df], axis=1)\n"
                                   << QStringList{} << ""
                                   << "Duplicate column name 'a' in the result";
}

void TestPythonBridge::run_code_results() {
  QFETCH(QString, code);
  QFETCH(QStringList, columns);
  QFETCH(QString, value_text);
  QFETCH(QString, error);
  DataPrepC dp;
  try {
    const StepRunOutput out = dp.run_step(small_frame(), code_step(code));
    QVERIFY2(error.isEmpty(), "no error");
    QCOMPARE(out.value_text, value_text);
    if (columns.isEmpty()) {
      QVERIFY(!out.df);
    } else {
      QVERIFY(out.df);
      QCOMPARE(out.df->columns(), columns);
    }
    if (code.contains("print")) QCOMPARE(out.console_output, QString("hi\n"));
  } catch (const Error& e) {
    QVERIFY2(!error.isEmpty(), qPrintable(e.message()));
    QVERIFY2(e.message().contains(error), qPrintable(e.message()));
  }
}

void TestPythonBridge::run_code_as_worksheet_step() {
  auto& eng = engine::Engine::instance();
  auto& con = eng.thread_connection();
  auto prev = eng.table_of(con, *DataFrame::from_columns({}, RowIndex::range(0)));
  prev = eng.table_of(con, *typed_frame(false, int_index({4, 2, 9})));
  // A frame with a named index comes back with the index as its first column and new labels.
  const Step named = code_step("def f(df):\n    df.index.name = 'k'\n    return df[['i8']]\n");
  auto next = engine::StepRunner::run(con, prev, named, eng.new_table_name("t"));
  auto f = DataFrame::from_table(next);
  QCOMPARE(f->columns(), QStringList({"k", "i8"}));
  QCOMPARE(f->iat(2, 0).toLongLong(), 9);
  QCOMPARE(f->row_label(2).toLongLong(), 2);
  // An integer index becomes the labels.
  const Step kept = code_step("def f(df):\n    return df[df['i8'] > 0]\n");
  f = DataFrame::from_table(engine::StepRunner::run(con, prev, kept, eng.new_table_name("t")));
  QCOMPARE(f->row_count(), 2);
  QCOMPARE(f->row_label(0).toLongLong(), 2);
  QCOMPARE(f->row_label(1).toLongLong(), 9);
  // Code steps never join a chain of views; a failing one leaves the data as it was.
  QVERIFY(!engine::StepRunner::run_as_view(con, prev, kept, eng.new_table_name("v")).view);
  const Step dup = code_step("def f(df):\n    return pd.concat([df, df], axis=1)\n");
  QVERIFY_THROWS_EXCEPTION(Error, engine::StepRunner::run(con, prev, dup, eng.new_table_name("t")));
  QCOMPARE(DataFrame::from_table(prev)->column_count(), typed_frame(false)->column_count());
}

void TestPythonBridge::snippet_parameters_in_order() {
  OrderedMap params;
  params.insert("zeta", QVariant(qint64(3)));
  params.insert("alpha", 2.5);
  params.insert("mid", QString("it's"));
  params.insert("none", QVariant());
  params.insert("flags", QVariantList{true, qint64(1)});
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
  QCOMPARE(values, QStringList({"3", "2.5", "\"it's\"", "None", "[True, 1]"}));

  // Without code the snippet file is read.
  const QString file = tavrix_test::write_file(home_, "snip.py", "def s(df, n):\n    return df.head(n)\n");
  OrderedMap one;
  one.insert("n", QVariant(qint64(2)));
  Step from_file(StepType::RUN_SNIPPET, {{StepParam::SNIPPET_PATH, file},
                                         {StepParam::CODE_BLOCK, ""},
                                         {StepParam::SNIPPET_PARAMS, QVariant::fromValue(one)}});
  QCOMPARE(PythonSteps::run_code(small_frame(), from_file).df->row_count(), 2);
}

void TestPythonBridge::polynomial_interpolation() {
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
  QVERIFY(qAbs(out->iat(2, 0).toDouble() - 4.0) < 1e-6);  // x = i^2 over the row order
  QCOMPARE(out->row_label(2).toLongLong(), 12);
  QCOMPARE(out->value_text(2, 1), QString("r2"));
  Step text_col = step;
  text_col.step_params.insert(StepParam::COLUMN_LIST, QStringList{"t"});
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, dp.run_step(df, text_col));
}

void TestPythonBridge::udf_formula_column_data() {
  QTest::addColumn<QString>("formula");
  QTest::addColumn<QStringList>("values");  // value texts of the new column, "" for null
  QTest::addColumn<QString>("error");
  QTest::newRow("over nulls") << "UDF_TWICE(col[a]) + 1" << QStringList{"3", "5", "7", ""} << "";
  QTest::newRow("nested, any case") << "udf_twice(UDF_TWICE(col[a]))" << QStringList{"4", "8", "12", ""} << "";
  QTest::newRow("text result") << "UDF_TAG(col[s], col[a])" << QStringList{"x1", "y2", "z3", "-"} << "";
  QTest::newRow("raises, naming the row label")
      << "UDF_BAD(col[a])" << QStringList{} << "ZeroDivisionError: division by zero (line 8) at row label 11";
}

void TestPythonBridge::udf_formula_column() {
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
    QCOMPARE(out->row_label(3).toLongLong(), 13);
  } catch (const PythonError&) {
    QCOMPARE(Err::get_err_traceback().section('\n', 0, 0), error);
  }
}

void TestPythonBridge::udf_instant_eval() {
  Column a("a", DType::FLOAT64);
  for (double v : {1.0, 2.5, -1.0}) a.append_double(v);
  std::vector<Column> cols;
  cols.push_back(std::move(a));
  const auto df = DataFrame::from_columns(std::move(cols));
  DataPrepC dp;
  const QString twice = "def udf_twice(x):\n    return x * 2\n";
  QCOMPARE(dp.instant_eval("UDF_TWICE(col[a]) + 1", df, 1, {twice}).toDouble(), 6.0);
  QCOMPARE(dp.instant_eval("UDF_TWICE(col[a]) + 1", df, -1, {twice}).toDouble(), -1.0);
  // Warnings are errors for that call only.
  const QString warns = "import warnings\ndef udf_warn(x):\n    warnings.warn('careful')\n    return x\n";
  try {
    dp.instant_eval("UDF_WARN(col[a])", df, 0, {warns});
    QFAIL("no error");
  } catch (const PythonError& e) {
    QCOMPARE(e.type_name(), QString("UserWarning"));
  }
  QCOMPARE(dp.instant_eval("UDF_WARN(col[a])", df, 0, {warns}, false).toDouble(), 1.0);
  script_namespace_glbl().exec("import warnings\nwarnings.warn('after')\n");  // the filter was restored
  PythonSession::instance().stop();
}

void TestPythonBridge::untrusted_step_never_reaches_python() {
  const QString marker = home_ + "/ran";
  Step s = code_step(QString("def f(df):\n    open('%1', 'w').close()\n    return df\n").arg(marker));
  s.trusted = false;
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

void TestPythonBridge::timeout_and_cancel_end_the_process_group() {
  core_conf_glbl().python__step_timeout_sec.set(2);
  const QString pid_file = home_ + "/child.pid";
  QFile::remove(pid_file);
  const auto before = ChildProcess::started_pids().size();
  try {
    PythonSteps::run_code(small_frame(), code_step(sleeper_code(pid_file)));
    QFAIL("no time-out");
  } catch (const PythonError& e) {
    QCOMPARE(e.type_name(), QString("TimeoutError"));
    QCOMPARE(e.message(), QString("The code did not finish within 2 seconds"));
  }
  QList<qint64> pids = ChildProcess::started_pids().mid(before);
  QCOMPARE(pids.size(), 1);
  const qint64 child = read_pid(pid_file);
  QVERIFY(child > 0);
  pids << child;
  for (qint64 p : pids) QVERIFY(tavrix_test::wait_until([p] { return process_gone(p); }, 3000));

  // Interrupting the calling thread ends the run as well.
  core_conf_glbl().python__step_timeout_sec.set(60);
  QFile::remove(pid_file);
  const auto before2 = ChildProcess::started_pids().size();
  QString caught;
  QThread* job = QThread::create([&] {
    try {
      PythonSteps::run_code(small_frame(), code_step(sleeper_code(pid_file)));
    } catch (const CancelledError&) {
      caught = "CancelledError";
    } catch (const std::exception& e) {
      caught = e.what();
    }
  });
  job->start();
  QVERIFY(tavrix_test::wait_until([&] { return read_pid(pid_file) > 0; }, 15000));
  job->requestInterruption();
  QVERIFY(job->wait(5000));
  delete job;
  QCOMPARE(caught, QString("CancelledError"));
  pids = ChildProcess::started_pids().mid(before2);
  pids << read_pid(pid_file);
  for (qint64 p : pids) QVERIFY(tavrix_test::wait_until([p] { return process_gone(p); }, 3000));
  // Run folders are removed.
  const QStringList left = QDir(CorePaths::temp_folder() + "/py").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& d : left) QVERIFY2(d.startsWith("session-"), qPrintable(d));
}

void TestPythonBridge::session_restarts_after_crash_and_timeout() {
  auto& ns = script_namespace_glbl();
  ns.exec("x = 1");
  const qint64 first = PythonSession::instance().pid();
  QVERIFY(first > 0);
  try {
    ns.exec("import os\nos._exit(3)\n");
    QFAIL("no error");
  } catch (const PythonError& e) {
    QCOMPARE(e.message(), QString("The Python process ended unexpectedly"));
  }
  QVERIFY(process_gone(first));
  ns.exec("y = 2");  // a new process
  const qint64 second = PythonSession::instance().pid();
  QVERIFY(second > 0 && second != first);
  QVERIFY_THROWS_EXCEPTION(PythonError, ns.eval_text("x"));  // definitions went with the old process

  core_conf_glbl().python__udf_timeout_sec.set(1);
  try {
    ns.exec("import time\ntime.sleep(30)\n");
    QFAIL("no time-out");
  } catch (const PythonError& e) {
    QCOMPARE(e.type_name(), QString("TimeoutError"));
  }
  QVERIFY(tavrix_test::wait_until([second] { return process_gone(second); }, 3000));
  QCOMPARE(ns.eval_text("6 * 7"), QString("42"));
  PythonSession::instance().stop();
  QVERIFY(QDir(CorePaths::temp_folder() + "/py").entryList({"session-*"}, QDir::Dirs).isEmpty());
}

void TestPythonBridge::not_configured_names_the_package() {
  // This Python starts without its site packages, so pandas is missing.
  const QString fake =
      tavrix_test::write_file(home_, "python-no-pandas", "#!/bin/sh\nexec /usr/bin/python3 -S \"$@\"\n");
  QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  struct Case {
    QString interpreter, needle;
  };
  for (const Case& c : {Case{fake, "install python3-pandas"}, Case{home_ + "/no-such-python", "install python3"}}) {
    core_conf_glbl().python__interpreter.set(c.interpreter);
    try {
      PythonSteps::run_code(small_frame(), code_step("def f(df):\n    return df\n"));
      QFAIL("no error");
    } catch (const OperationError& e) {
      QCOMPARE(e.op_result().error_code, OPResultErrorCode::NOT_CONFIGURED);
      QVERIFY2(e.message().contains(c.needle), qPrintable(e.message()));
    }
  }
}

// Also writes the files for trying this in the application: set TAVRIX_FOREIGN_WS_DIR to a folder and run
// this case; it leaves doubled.tvxw (a step that adds a column) and sleeper.tvxw (a step that sleeps ten
// minutes) there, each with its CSV.
void TestPythonBridge::foreign_worksheet_code_step() {
  QString dir = qEnvironmentVariable("TAVRIX_FOREIGN_WS_DIR");
  if (dir.isEmpty()) dir = tavrix_test::temp_dir("foreign");
  QDir().mkpath(dir);
  write_foreign_worksheet(dir, "sleeper", "import time\ndef wait(df):\n    time.sleep(600)\n    return df\n");
  const QString path = write_foreign_worksheet(
      dir, "doubled", "def doubled(df):\n    df['doubled'] = df['a'] * 2\n    print('ran')\n    return df\n");

  auto wsm = WorksheetManager::create({}, SamplingSettings());
  QVERIFY(wsm->load(std::make_shared<LocalFileConnConf>(path)).success);
  QCOMPARE(wsm->untrusted_code_steps().size(), 1);
  const auto before = ChildProcess::started_pids().size();
  auto res = wsm->run_step_list(wsm->ws()->steps_without_load_step(), true);
  QCOMPARE(res.first().error_code, OPResultErrorCode::UNTRUSTED_CODE);
  QCOMPARE(ChildProcess::started_pids().size(), before);  // refused before any Python started
  QCOMPARE(wsm->ws()->df()->columns(), QStringList({"a", "city"}));

  QVERIFY(wsm->load(std::make_shared<LocalFileConnConf>(path)).success);
  wsm->trust_code_steps();
  res = wsm->run_step_list(wsm->ws()->steps_without_load_step(), true);
  QVERIFY2(res.first().success, qPrintable(res.first().msgs_text() + res.first().details));
  const auto df = wsm->ws()->df();
  QCOMPARE(df->columns(), QStringList({"a", "city", "doubled"}));
  QCOMPARE(df->value_text(2, 2), QString("6"));
}

void TestPythonBridge::closing_the_worksheet_ends_its_python() {
  const QString pid_file = home_ + "/close.pid";
  QFile::remove(pid_file);
  auto wsm = WorksheetManager::create({}, SamplingSettings());
  const QString csv = tavrix_test::write_file(home_, "close.csv", "a\n1\n");
  QVERIFY(wsm->load(std::make_shared<LocalFileConnConf>(csv)).success);
  QList<OPResult> res;
  QThread* job = QThread::create([&] { res = wsm->run_step_list({code_step(sleeper_code(pid_file))}, false); });
  const auto before = ChildProcess::started_pids().size();
  job->start();
  QVERIFY(tavrix_test::wait_until([&] { return read_pid(pid_file) > 0; }, 15000));
  wsm->cancel_running_code();
  QVERIFY(job->wait(5000));
  delete job;
  QCOMPARE(res.size(), 1);
  QVERIFY(!res.first().success);
  QVERIFY2(res.first().details.contains("Cancelled"), qPrintable(res.first().details));
  QList<qint64> pids = ChildProcess::started_pids().mid(before);
  pids << read_pid(pid_file);
  for (qint64 p : pids) QVERIFY(tavrix_test::wait_until([p] { return process_gone(p); }, 3000));
  QCOMPARE(wsm->ws()->df()->columns(), QStringList({"a"}));
}

void TestPythonBridge::parse_python_data() {
  QTest::addColumn<QString>("code");
  QTest::addColumn<QStringList>("names");  // "kind name line:col = value" in order

  QTest::newRow("def") << "import os\n\ndef main(df):\n    a = 1\n    return df\n" << QStringList{"def main 3:0"};
  QTest::newRow("literals") << "a = 12\nb = 2.5\nc = 'it\\'s\\n'\nd = \"x\" 'y'\ne = (7)\nf = None\ng = True\n"
                            << QStringList{"assign a 1:0 = 12",  "assign b 2:0 = 2.5", "assign c 3:0 = it's\n",
                                           "assign d 4:0 = xy",  "assign e 5:0 = 7",   "assign f 6:0 = <none>",
                                           "assign g 7:0 = true"};
  QTest::newRow("not literals") << "n = -3\nl = [1, 2]\nk = len('x')\n"
                                << QStringList{"assign n 1:0 not a literal", "assign l 2:0 not a literal",
                                               "assign k 3:0 not a literal"};
  QTest::newRow("same name twice, in order") << "x = 1\nx = 2\n" << QStringList{"assign x 1:0 = 1", "assign x 2:0 = 2"};
  QTest::newRow("chained and attribute targets left out") << "a = b = 1\nx.y = 1\nz = 3\n"
                                                          << QStringList{"assign z 3:0 = 3"};
}

void TestPythonBridge::parse_python() {
  QFETCH(QString, code);
  QFETCH(QStringList, names);
  const PythonParseResult r = PythonBridge::parse_python(code);
  QVERIFY(r.ok);
  QStringList got;
  for (const PythonName& n : r.names) {
    QString s = QString("%1 %2 %3:%4").arg(n.kind, n.name).arg(n.line).arg(n.col);
    if (n.kind == "assign") {
      if (!n.literal)
        s += " not a literal";
      else
        s += " = " + (n.value.isValid()
                          ? (n.value.typeId() == QMetaType::Bool ? QString(n.value.toBool() ? "true" : "false")
                                                                 : n.value.toString())
                          : QString("<none>"));
    }
    got << s;
  }
  QCOMPARE(got, names);
}

void TestPythonBridge::parse_python_runs_nothing() {
  const QString marker = home_ + "/parsed-marker";
  QFile::remove(marker);
  const QString code = QString("open('%1', 'w').close()\nimport os\nos.system('touch %1')\nx = 1\n").arg(marker);
  const PythonParseResult ok = PythonBridge::parse_python(code);
  QVERIFY(ok.ok);
  QCOMPARE(ok.names.size(), 1);
  QVERIFY(!QFile::exists(marker));

  const PythonParseResult bad = PythonBridge::parse_python("x = 1\ndef f(:\n    pass\n");
  QVERIFY(!bad.ok);
  QCOMPARE(bad.error_type, QString("SyntaxError"));
  QCOMPARE(bad.error_line, 2);
  QVERIFY(!bad.error_message.isEmpty());
  PythonSession::instance().stop();
}

QTEST_GUILESS_MAIN(TestPythonBridge)
#include "tst_python_bridge.moc"
