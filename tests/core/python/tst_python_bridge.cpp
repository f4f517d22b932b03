/*
 * Runs Python code through the bridge, through engine steps and through the long-lived session,
 * and checks that values, errors, limits and processes come out as they should. The value tests
 * build a frame or an engine table, pass it through a frame file or a Python function and compare
 * what returns with the source. The process tests follow pids, taken from the bridge's own lists
 * or from files the Python code writes, until the processes are gone. The tests share the global
 * core configuration, the folder in home_ and any process left waiting, so cleanup() puts the
 * settings back and tests that need a fresh process call stop_spares() first. The program can also
 * run as a small helper of itself, which main() decides from its first argument.
 */
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QtTest>
#include <cmath>
#include <cstdio>
#include <memory>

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
#include "tavrixcore/engine/exact_decimal.h"
#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/engine/step_compiler.h"
#include "tavrixcore/python/child_process.h"
#include "tavrixcore/python/driver_files.h"
#include "tavrixcore/python/python_bridge.h"
#include "tavrixcore/python/python_session.h"
#include "tavrixcore/python/python_steps.h"
#include "tavrixcore/python/tvxf.h"
#include "tavrixcore/sim/sim_env.h"
#include "tavrixcore/steps/ordered_map.h"
#include "tavrixcore/ws/sampling_settings.h"
#include "tavrixcore/wsm/worksheet_manager.h"

using namespace tavrixcore;

using namespace python_fixtures;

// QtTest runs the slots in the order they are declared, and a slot whose name ends in _data fills
// the table for the test of the same name. A waiting Python process or the session can outlive the
// test that started it, so a new test must not assume that none is there.
class TestPythonBridge : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void cleanup();
  void driver_script_is_rewritten_when_it_differs();
  void driver_modules_are_rewritten_when_they_differ_data();
  void driver_modules_are_rewritten_when_they_differ();
  void tvxf_in_process_round_trip();
  void tvxf_scales_the_exact_decimals_that_fit_data();
  void tvxf_scales_the_exact_decimals_that_fit();
  void tvxf_from_the_engine_reads_as_the_engine_data();
  void tvxf_from_the_engine_reads_as_the_engine();
  void tvxf_names_a_time_beyond_a_frame();
  void code_step_keeps_awkward_values_data();
  void code_step_keeps_awkward_values();
  void nan_stays_apart_from_missing_data();
  void nan_stays_apart_from_missing();
  void nan_and_missing_follow_their_rows_data();
  void nan_and_missing_follow_their_rows();
  void frames_take_added_columns_and_edits_in_place_data();
  void frames_take_added_columns_and_edits_in_place();
  void exact_decimals_reach_python_as_decimals();
  void exact_decimals_keep_every_digit_through_a_step_data();
  void exact_decimals_keep_every_digit_through_a_step();
  void exact_decimals_of_many_rows_keep_their_rows_data();
  void exact_decimals_of_many_rows_keep_their_rows();
  void tvxf_round_trip_through_python_data();
  void tvxf_round_trip_through_python();
  void errors_carry_class_message_and_line_data();
  void errors_carry_class_message_and_line();
  void timeout_and_cancel_end_the_process_group();
  void memory_errors_name_the_limit_data();
  void memory_errors_name_the_limit();
  void memory_limit_setting_data();
  void memory_limit_setting();
  void finished_child_output_is_whole_data();
  void finished_child_output_is_whole();
  void session_restarts_after_crash_and_timeout();
  void not_configured_names_the_package();
  void parse_python_data();
  void parse_python();
  void parse_python_runs_nothing();
  void warm_runs_share_no_names();
  void crashed_warm_run_data();
  void crashed_warm_run();
  void stopped_warm_run_ends_its_process();
  void waiting_process_ends_with_the_application();
  void run_returns_before_the_interpreter_ends();
  void a_tear_down_that_does_not_end_is_ended();

 private:
  // Folder for the frame files, pid files and fake interpreters of the tests, set in
  // initTestCase(). Tests reuse names in it, which is why those that wait for a file to appear
  // remove it first.
  QString home_;
};

namespace {

// Runs a step so that a process waits for the next one; its pid (0 when none or more than one waits). The
// processes waiting before (a model process an earlier test started among them) are ended first.
qint64 waiting_process() {
  // Ending the earlier ones first is what makes the list below unambiguous: a process found there
  // after the run was made ready by this run.
  PythonBridge::stop_spares();
  PythonSteps::run_code(small_frame(), code_step("def f(df):\n    return df\n"));
  // The run has ended by itself, and that is when a process is made ready for the next step. With
  // two waiting, the pid a later step will use could not be told, so the result is 0 and the
  // callers' check for a positive pid fails.
  const QList<qint64> waiting = PythonBridge::spare_pids();
  return waiting.size() == 1 ? waiting.first() : 0;
}

// amount: an exact decimal's digits (a null among them); code: digit texts that are only text.
DataFramePtr decimal_frame() {
  // Only `amount` is marked as an exact decimal. `code` has texts such as "007" and "1.50" that
  // would lose their form if they were taken for numbers, so a round trip must keep the two object
  // columns apart. The first amount has 30 digits, more than a double or a 64-bit integer can
  // hold.
  Column amount("amount", DType::OBJECT), code("code", DType::OBJECT);
  amount.set_exact_decimal(true);
  for (const char* v : {"12345678901234567890.1234567890", "-0.0000000001", "0.0000000000"})
    amount.append_text(std::string_view(v));
  amount.append_null();
  for (const char* v : {"007", "1.50", "12", "3"}) code.append_text(std::string_view(v));
  return DataFrame::from_columns({amount, code});
}

// A table of one row per text, column v of the given type ("" = NULL), beside row numbers w.
engine::TableHandlePtr typed_values_table(const QString& type, const QStringList& values) {
  // The texts go into the SQL as quoted literals cast to a list of the wanted type, so a value
  // must not contain a quote. For "DECIMAL(18,0)" and the values "5" and "", v becomes (['5',
  // NULL]::DECIMAL(18,0)[])[i + 1]; the rows count from 0 and the list from 1, hence the + 1. No
  // values give an empty list and range(0), a table without rows that still has its column type.
  auto& eng = engine::Engine::instance();
  QStringList items;
  for (const QString& v : values) items << (v.isEmpty() ? QStringLiteral("NULL") : "'" + v + "'");
  return eng.create_table_as(eng.thread_connection(), eng.new_table_name("typed"),
                             QStringLiteral("SELECT i::BIGINT AS __tvx_label, i::BIGINT AS __tvx_pos, ([%1]::%2[])[i + "
                                            "1] AS v, i AS w FROM range(%3) t(i)")
                                 .arg(items.join(", "), type)
                                 .arg(values.size()));
}

// Gives the full report of a failing step as text, so that two failures can be compared as
// strings. Only PythonError is turned into text; another exception, such as one for a missing
// interpreter, leaves this function and fails the test that called it.
QString failure_of(const QString& code) {
  try {
    PythonSteps::run_code(small_frame(), code_step(code));
  } catch (const PythonError& e) {
    return PythonBridge::error_report(e);
  }
  return QStringLiteral("no error");
}

}  // namespace

void TestPythonBridge::initTestCase() {
  // A skip in initTestCase() skips the whole class, so the tests below can rely on this
  // interpreter and on home_.
  if (!QFile::exists("/usr/bin/python3")) QSKIP("no /usr/bin/python3");
  home_ = tavrix_test::temp_dir("python");
  core_conf_glbl().python__interpreter.set("/usr/bin/python3");
}

// Runs after each test and each data row, also when a check failed halfway. The tests can
// therefore change the interpreter, the time-outs and the memory limit without putting them back
// themselves; a new setting changed by a test has to be added here.
void TestPythonBridge::cleanup() {
  core_conf_glbl().python__interpreter.set("/usr/bin/python3");
  core_conf_glbl().python__step_timeout_sec.reset();
  core_conf_glbl().python__udf_timeout_sec.reset();
  core_conf_glbl().python__memory_limit.reset();
  // Every process any case started has ended (the session is stopped at the end).
  if (QTest::currentTestFunction() == QLatin1String("session_restarts_after_crash_and_timeout"))
    PythonSession::instance().stop();
}

void TestPythonBridge::driver_script_is_rewritten_when_it_differs() {
  // The first call puts the script on disk, so the bytes read next are the ones a later call has
  // to bring back.
  const QString path = PythonBridge::script_path();
  QCOMPARE(path, CorePaths::config_home() + "/python/tavrix_bridge.py");
  QFile f(path);
  QVERIFY(f.open(QIODevice::ReadOnly));
  const QByteArray original = f.readAll();
  f.close();
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write("raise SystemExit('tampered')\n");
  f.close();
  // Asking for the path is what checks the file: the call finds the changed text and writes the
  // script again, under the same name.
  QCOMPARE(PythonBridge::script_path(), path);
  QVERIFY(f.open(QIODevice::ReadOnly));
  QCOMPARE(f.readAll(), original);
  // The probe starts Python with the restored script. Had the changed text been run, it would have
  // raised SystemExit and the probe would not be ok.
  const PythonProbe p = PythonBridge::probe();
  QVERIFY2(p.ok, qPrintable(p.error));
  QVERIFY(p.python.startsWith("3."));
  QVERIFY(p.pandas.startsWith("1.") || p.pandas.startsWith("2."));
}

void TestPythonBridge::driver_modules_are_rewritten_when_they_differ_data() {
  QTest::addColumn<QString>("file");     // below CONFIG_HOME/python; {current} is this build's module folder
  QTest::addColumn<QByteArray>("text");  // written there; empty: the file is removed
  QTest::newRow("module changed") << QString("{current}/session.py") << QByteArray("raise SystemExit('tampered')\n");
  QTest::newRow("module missing") << QString("{current}/wire.py") << QByteArray();
  QTest::newRow("module cut short") << QString("{current}/tvxf.py") << QByteArray("import json\n");
  // An entry left by another build names that build's modules: the stale copy is never run.
  QTest::newRow("entry of another build")
      << QString("tavrix_bridge.py") << DriverFiles::entry("driver-0000000000000000");
}

void TestPythonBridge::driver_modules_are_rewritten_when_they_differ() {
  QFETCH(QString, file);
  QFETCH(QByteArray, text);
  // Called first so that the entry script and this build's module folder exist before one of them
  // is damaged.
  const QString path = PythonBridge::script_path();
  const QDir dir = QFileInfo(path).dir();
  const QString current = DriverFiles::versioned_folder();
  QVERIFY(current.startsWith("driver-"));
  // Fills the other build's folder with modules that raise as soon as they are imported. An entry
  // script that still pointed there would end the step at the bottom of this test with "stale"
  // instead of returning a frame.
  QVERIFY(dir.mkpath("driver-0000000000000000"));
  for (const auto& [name, bytes] : DriverFiles::modules()) {
    QFile stale(dir.filePath("driver-0000000000000000/" + name));
    QVERIFY(stale.open(QIODevice::WriteOnly | QIODevice::Truncate));
    stale.write("raise SystemExit('stale')\n");
  }
  QFile f(dir.filePath(QString(file).replace("{current}", current)));
  if (text.isEmpty()) {
    QVERIFY(f.remove());
  } else {
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    f.close();
  }
  // This one call has to repair whichever file the row damaged: the entry must name the current
  // folder again, and the modules in it must match the built-in bytes one by one.
  QCOMPARE(PythonBridge::script_path(), path);
  QFile entry(path);
  QVERIFY(entry.open(QIODevice::ReadOnly));
  QCOMPARE(entry.readAll(), DriverFiles::entry(current));
  QStringList names;
  for (const auto& [name, bytes] : DriverFiles::modules()) {
    names << name;
    QFile m(dir.filePath(current + "/" + name));
    QVERIFY2(m.open(QIODevice::ReadOnly), qPrintable(m.fileName()));
    QVERIFY2(m.readAll() == bytes, qPrintable(name));
  }
  QVERIFY(names.contains("__init__.py") && names.contains("session.py") && names.contains("model_build.py"));
  // A new process runs the rewritten driver.
  PythonBridge::stop_spares();
  // A process that was already waiting would have loaded its modules before the repair and prove
  // nothing, which is why the waiting ones are stopped before this run.
  const PythonStepResult r = PythonSteps::run_code(small_frame(), code_step("def f(df):\n    return df.head(1)\n"));
  QVERIFY(r.df);
  QCOMPARE(r.df->row_count(), 1);
}

void TestPythonBridge::tvxf_in_process_round_trip() {
  // All the writes below go to this one path, so a write must replace what the previous form left
  // there.
  const QString path = home_ + "/frame.tvxf";
  for (bool nulls : {false, true}) {
    // The labels 7, -3, 9 are neither sorted nor a range, so a reader that made up labels from the
    // row numbers would be found out.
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
  // A date column stays a date, in memory and from its table.
  Column day("day", DType::DATETIME);
  day.set_date_only(true);
  // 19753 days after 1970-01-01, in nanoseconds, is 2024-01-31 at midnight. The value read back
  // has to show as that date without a time, which depends on the date flag and not on the number.
  day.append_int(19753LL * 86400000000000LL);
  day.append_null();
  const auto dated = DataFrame::from_columns({day});
  for (const auto& d : {dated, DataFrame::from_table(eng.table_of(con, *dated))}) {
    Tvxf::write(*d, path);
    const auto back = Tvxf::read(path);
    QVERIFY(back->column_date_only(0));
    QCOMPARE(back->value_text(0, 0), QStringLiteral("2024-01-31"));
    QVERIFY(back->is_null(1, 0));
  }

  // An exact decimal stays one, in memory and from its table (a DECIMAL column there); digit texts stay text.
  const auto exact = decimal_frame();
  const auto exact_table = eng.table_of(con, *exact);
  QCOMPARE(exact_table->columns()[0].decimal, QStringLiteral("DECIMAL(38,10)"));
  // Written as Python takes them too: each decimal text ended by a NUL, other texts as they are. Scaled, a
  // table's values of more than 18 digits go as 128-bit integers.
  for (const auto decimals : {Tvxf::Decimals::PLAIN, Tvxf::Decimals::ENDED, Tvxf::Decimals::SCALED})
    for (const auto& d : {exact, DataFrame::from_table(exact_table)}) {
      Tvxf::write(*d, path, decimals);
      QFile written(path);
      QVERIFY(written.open(QIODevice::ReadOnly));
      const QByteArray bytes = written.readAll();
      // Only a frame backed by a table can be written as scaled integers. The frame in memory
      // holds its decimals as texts, so asking for SCALED gives it the same form as ENDED, and the
      // file then says "ended". The table's column is wide because its first value has 30 digits.
      const bool wide = decimals == Tvxf::Decimals::SCALED && d->is_engine_backed();
      QCOMPARE(bytes.contains("\"ended\":true"), decimals != Tvxf::Decimals::PLAIN && !wide);
      QCOMPARE(bytes.contains("\"scaled\":10") && bytes.contains("\"wide\":true"), wide);
      written.close();
      const auto back = Tvxf::read(path);
      QVERIFY(back->column_exact_decimal(0));
      QVERIFY(!back->column_exact_decimal(1));
      QCOMPARE(back->value_type_names(), (QStringList{"decimal", "object"}));
      const QString diff = difference(*exact, *back);
      QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }
  // Over many blocks of the table's scan, nulls among them.
  const auto many = DataFrame::from_table(
      eng.create_table_as(con, eng.new_table_name("many"),
                          "SELECT i::BIGINT AS __tvx_label, i::BIGINT AS __tvx_pos, CASE WHEN i % 7 = 3 THEN NULL ELSE "
                          "(i * 1.25 - 40000)::DECIMAL(38,10) END AS amount FROM range(70000) t(i)"));
  // The plain form is the reference for the other two: the ended and the scaled file of the same
  // table are read back and compared with it.
  Tvxf::write(*many, path, Tvxf::Decimals::PLAIN);
  const auto plain = Tvxf::read(path);
  Tvxf::write(*many, path, Tvxf::Decimals::ENDED);
  const auto ended = Tvxf::read(path);
  QCOMPARE(ended->row_count(), qint64(70000));
  // Row 69999 is 69999 * 1.25 - 40000 = 47498.75, shown with the ten places of DECIMAL(38,10). As
  // a scaled integer it has 15 digits, so this column fits 64 bits although its type allows 38
  // digits. Row 3 is null because 3 % 7 = 3.
  QCOMPARE(ended->value_text(69999, 0), QStringLiteral("47498.7500000000"));
  QVERIFY(ended->is_null(3, 0));
  const QString many_diff = difference(*plain, *ended);
  QVERIFY2(many_diff.isEmpty(), qPrintable(many_diff));
  // Values of at most 18 digits go as integers, nulls among them.
  Tvxf::write(*many, path, Tvxf::Decimals::SCALED);
  {
    // The block closes the file before the path is read again.
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    QVERIFY(bytes.contains("\"scaled\":10") && !bytes.contains("\"ended\""));
  }
  const auto scaled = Tvxf::read(path);
  QVERIFY(scaled->column_exact_decimal(0));
  const QString scaled_diff = difference(*plain, *scaled);
  QVERIFY2(scaled_diff.isEmpty(), qPrintable(scaled_diff));
  // Beside text labels and a second decimal, one that does not fit 18 digits: 128-bit integers.
  const auto labelled = DataFrame::from_table(eng.create_table_as(
      con, eng.new_table_name("labelled"),
      "SELECT 'r' || i AS __tvx_label, i::BIGINT AS __tvx_pos, (i * 1.25 - 40000)::DECIMAL(38,10) AS amount, "
      "CAST(i::VARCHAR || '00000000000000000.5' AS DECIMAL(38,1)) AS big FROM range(70000) t(i)"));
  // The two decimals take different forms in one file: `amount` stays below 18 digits, while `big`
  // puts a run of zeros behind the row number and needs 128-bit integers. A row's values must
  // still line up across the two widths and the text labels.
  QVERIFY(labelled->column_exact_decimal(0) && labelled->column_exact_decimal(1));
  Tvxf::write(*labelled, path, Tvxf::Decimals::PLAIN);
  const auto labelled_plain = Tvxf::read(path);
  Tvxf::write(*labelled, path, Tvxf::Decimals::SCALED);
  {
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    // The comma in "scaled":1, matters: without it the search would also find "scaled":10 of the
    // other column and pass even if `big` had not been scaled.
    QVERIFY(bytes.contains("\"scaled\":10") && bytes.contains("\"scaled\":1,") && bytes.contains("\"wide\":true"));
    QVERIFY(!bytes.contains("\"ended\""));
  }
  const auto labelled_scaled = Tvxf::read(path);
  QCOMPARE(labelled_scaled->row_label(69999).toString(), QStringLiteral("r69999"));
  const QString labelled_diff = difference(*labelled_plain, *labelled_scaled);
  QVERIFY2(labelled_diff.isEmpty(), qPrintable(labelled_diff));
  // The same table once more through a Python process, to check that the driver's reader and
  // writer handle the mix of widths as the reader in this process does.
  const auto through = PythonSteps::run_code(labelled, code_step("def same(df):\n    return df\n"));
  QVERIFY(through.df);
  const QString through_diff = difference(*labelled_plain, *through.df);
  QVERIFY2(through_diff.isEmpty(), qPrintable(through_diff));

  // Damaged files fail with a message naming the file.
  QFile f(path);
  // ReadWrite keeps the contents, so the resize leaves the first 40 bytes of a real file, a cut
  // one and not an empty one.
  QVERIFY(f.open(QIODevice::ReadWrite));
  f.resize(40);
  f.close();
  try {
    Tvxf::read(path);
    // QFAIL returns from the test, so a read that succeeds cannot pass as the expected error.
    QFAIL("no error");
  } catch (const InvalidInputError& e) {
    QVERIFY2(e.message().contains(path), qPrintable(e.message()));
  }
}

// Exact decimals of a table written for Python as 64-bit integers where every value of the column has at most 18
// digits, else as 128-bit ones; read back, the same digits either way.
void TestPythonBridge::tvxf_scales_the_exact_decimals_that_fit_data() {
  QTest::addColumn<QString>("type");
  QTest::addColumn<QStringList>("values");  // as the frame writes them; "" = NULL
  QTest::addColumn<bool>("wide");
  QTest::newRow("the narrowest exact decimal")
      << "DECIMAL(16,2)" << QStringList{"99999999999999.99", "-99999999999999.99", "", "0.00", "0.05"} << false;
  QTest::newRow("18 digits after the point")
      << "DECIMAL(18,18)" << QStringList{"0.999999999999999999", "-0.000000000000000001", "", "0.000000000000000000"}
      << false;
  QTest::newRow("18 digits, scale 0") << "DECIMAL(18,0)"
                                      << QStringList{"999999999999999999", "-999999999999999999", "", "0"} << false;
  QTest::newRow("38 wide, values of 18 digits")
      << "DECIMAL(38,10)" << QStringList{"99999999.9999999999", "-99999999.9999999999", "", "0.0000000000"} << false;
  // -100000000.0000000000 without its point is 19 digits. One such value makes the whole column
  // wide, since the width is chosen per column and not per value.
  QTest::newRow("38 wide, one value of 19 digits")
      << "DECIMAL(38,10)" << QStringList{"99999999.9999999999", "-100000000.0000000000", ""} << true;
  // What counts is the digits of the scaled integer and not the number of decimal places:
  // 0.00999999999999999999 at scale 20 is 999999999999999999, 18 digits, and fits.
  QTest::newRow("more than 18 digits after the point, small values")
      << "DECIMAL(38,20)" << QStringList{"0.00999999999999999999", "-0.00000000000000000001", ""} << false;
  // One step more, 0.01 at scale 20, is 1 followed by 18 zeros. That is 19 digits, so this is the
  // smallest positive value that forces the wide form at this scale.
  QTest::newRow("more than 18 digits after the point, one too large")
      << "DECIMAL(38,20)" << QStringList{"0.00999999999999999999", "0.01000000000000000000"} << true;
  // Values past 18 digits: each power of ten, signs, and every digit after the point.
  QTest::newRow("38 wide, 25 digits at the powers of ten") << "DECIMAL(38,10)"
                                                           << QStringList{"999999999999999.9999999999",
                                                                          "1000000000000000.0000000000",
                                                                          "-0.0000000001",
                                                                          "9.9999999999",
                                                                          "10.0000000000",
                                                                          "",
                                                                          "-123456789012345.1234567890",
                                                                          "0.0000000000"}
                                                           << true;
  // 35 digits: past the 64-bit integers, every one kept.
  QTest::newRow("38 wide, 25 digits before the point") << "DECIMAL(38,10)"
                                                       << QStringList{"1234567890123456789012345.1234567890",
                                                                      "-9999999999999999999999999.9999999999",
                                                                      "",
                                                                      "1000000000000000000000000.0000000001",
                                                                      "-0.0000000001",
                                                                      "0.0000000000"}
                                                       << true;
  QTest::newRow("38 digits, scale 0") << "DECIMAL(38,0)"
                                      << QStringList{"99999999999999999999999999999999999999", "-10", "9", "0", "",
                                                     "-99999999999999999999999999999999999999"}
                                      << true;
  QTest::newRow("38 digits, all after the point")
      << "DECIMAL(38,38)"
      << QStringList{"0.12345678901234567890123456789012345678", "-0.00000000000000000000000000000000000001", "",
                     "0.00000000000000000000000000000000000000"}
      << true;
  // With no value beyond the limit the narrow form is chosen, also when there is no value at all,
  // as here and in the next row.
  QTest::newRow("every value missing") << "DECIMAL(38,10)" << QStringList{"", ""} << false;
  QTest::newRow("no rows") << "DECIMAL(38,10)" << QStringList{} << false;
}

void TestPythonBridge::tvxf_scales_the_exact_decimals_that_fit() {
  QFETCH(QString, type);
  QFETCH(QStringList, values);
  QFETCH(bool, wide);
  // The frame stays backed by its table, which the scaled form needs.
  const auto df = DataFrame::from_table(typed_values_table(type, values));
  QVERIFY(df->column_exact_decimal(0));
  const QString path = home_ + "/scaled.tvxf";
  Tvxf::write(*df, path, Tvxf::Decimals::SCALED);
  QFile written(path);
  QVERIFY(written.open(QIODevice::ReadOnly));
  const QByteArray bytes = written.readAll();
  QVERIFY(bytes.contains("\"scaled\":"));
  QCOMPARE(bytes.contains("\"wide\":true"), wide);
  QVERIFY(!bytes.contains("\"ended\""));
  const auto back = Tvxf::read(path);
  QVERIFY(back->column_exact_decimal(0));
  // Null is turned into the empty text the data rows use for it, so values and nulls are compared
  // in one list.
  QStringList got;
  for (qint64 r = 0; r < back->row_count(); ++r) got << (back->is_null(r, 0) ? QString() : back->value_text(r, 0));
  QCOMPARE(got, values);
  // `w` holds the row number, so the last row must show its own index. That would fail if the
  // decimal column before it had been read with the wrong width.
  if (!values.isEmpty()) QCOMPARE(back->value_text(values.size() - 1, 1), QString::number(values.size() - 1));
  // Scaled values are read as integers, and stored again as the same type and values.
  QCOMPARE(back->column(0).decimal_scale(), engine::DecimalType::of(type)->scale);
  // The wide values are present exactly when the file said wide; a narrow column must give a null
  // pointer here.
  QCOMPARE(back->column(0).scaled_wide_values() != nullptr, wide);
  auto& eng = engine::Engine::instance();
  auto& con = eng.thread_connection();
  const auto source = df->table_handle();
  // Stages the frame that was read as a table again, with the type of v named so that it returns
  // to the source's type and not to one worked out from the values.
  const auto stored = eng.stage_frame(con, *back, {{"v", type}});
  QCOMPARE(stored->columns().front().decimal, type);
  // EXCEPT ALL leaves the source rows that have no equal partner in the stored table. With w in
  // each row a value moved to another row counts as a difference, and the equal row counts checked
  // below rule out extra rows on the other side.
  QCOMPARE(con.query_int(QStringLiteral("SELECT count(*) FROM (SELECT v, w FROM %1 EXCEPT ALL SELECT v, w FROM %2)")
                             .arg(source->quoted_name(), stored->quoted_name())),
           qint64(0));
  QCOMPARE(stored->row_count(), qint64(values.size()));
  // And through Python, the frame returned as it came and with another column changed: the same digits come
  // back, the type kept.
  for (const char* code :
       {"def same(df):\n    return df\n", "def same(df):\n    df['w'] = df['w'] + 1\n    return df\n"}) {
    const auto out = PythonSteps::run_code(df, code_step(QString::fromLatin1(code)));
    QVERIFY2(out.df && out.df->column_exact_decimal(0), code);
    // The list still holds the digits read from the file and is emptied before the result of this
    // run is collected.
    got.clear();
    for (qint64 r = 0; r < out.df->row_count(); ++r)
      got << (out.df->is_null(r, 0) ? QString() : out.df->value_text(r, 0));
    QCOMPARE(got, values);
    // A returned frame without a table has no stored column type, so the type is compared only
    // when there is a handle.
    QCOMPARE(out.df->table_handle() ? out.df->table_handle()->columns().front().decimal : type, type);
  }
}

// Awkward values of every engine type, one list per column (five rows): extremes, infinities, NaN beside null,
// -0.0, text with a NUL byte, out-of-range timestamps the frame keeps at its limits.
const char* const kEveryEngineType =
    "([-9223372036854775808, 9223372036854775807, NULL, 0, 5]::BIGINT[])[i + 1] AS i64, "
    "([-128, 127, NULL, 0, 1]::TINYINT[])[i + 1] AS i8, "
    "([0, 18446744073709551615, NULL, 1, 2]::UBIGINT[])[i + 1] AS u64, "
    "([0, 4294967295, 7, NULL, 1]::UINTEGER[])[i + 1] AS u32, "
    "(['nan', 'inf', NULL, '-0.0', '-inf']::DOUBLE[])[i + 1] AS f64, "
    "(['nan', NULL, '1.5', '-0.0', 'inf']::FLOAT[])[i + 1] AS f32, "
    "([true, NULL, false, true, false])[i + 1] AS b, "
    "(['', NULL, 'a' || chr(0) || 'b', 'Zürich 日本 \"q\" \\n', repeat('long text ', 40)])[i + 1] AS s, "
    "CAST((['x', NULL, 'y', 'x', 'z'])[i + 1] AS ENUM('x', 'y', 'z')) AS cat, "
    "(['infinity', '-infinity', NULL, '1677-09-21 00:12:43.145225', '2024-02-29 12:34:56.789012']::TIMESTAMP[])[i + 1] "
    "AS ts, "
    "(['2024-01-01 00:00:00.123456789', NULL, '1900-01-01', '2200-12-31 23:59:59.999999999', "
    "'1970-01-01']::TIMESTAMP_NS[])[i + 1] AS ts_ns, "
    "(['2024-01-01 00:00:01', NULL, '1677-09-22', '2262-04-11 23:47:16', '1970-01-01']::TIMESTAMP_S[])[i + 1] "
    "AS ts_s, "
    "(['2024-01-01 00:00:01.5', NULL, '1677-09-22', '2262-04-11 23:47:16.854', '1970-01-01']::TIMESTAMP_MS[])[i + 1] "
    "AS ts_ms, "
    "(['2024-01-01 00:00:00+00', NULL, 'infinity', '1950-06-01 12:00:00+02', "
    "'1970-01-01 00:00:00.000001+00']::TIMESTAMPTZ[])[i + 1] AS tz, "
    "(['2024-01-31', NULL, '1970-01-01', '1900-03-01', '2100-12-31']::DATE[])[i + 1] AS d, "
    "([INTERVAL '1 month', NULL, INTERVAL '36 hours', INTERVAL '-1 day 3 microseconds', "
    "INTERVAL '0 seconds'])[i + 1] AS iv, "
    "(['1.234', NULL, '-99999999999999.999', '0', '0.001']::DECIMAL(18, 3)[])[i + 1] AS dec, "
    "(['12345678901234567890.123456789', NULL, '-1', '0', '0.0000000001']::DECIMAL(38, 10)[])[i + 1] AS dec38, "
    "(['170141183460469231731687303715884105727', NULL, '-1', '0', '18446744073709551616']::HUGEINT[])[i + 1] "
    "AS huge";

void TestPythonBridge::tvxf_from_the_engine_reads_as_the_engine_data() {
  QTest::addColumn<QString>("select");
  QTest::addColumn<QStringList>("window");
  // The constant contains non-ASCII text and is UTF-8, so it is decoded as such before it becomes
  // part of the query.
  const QString every = QString::fromUtf8(kEveryEngineType);
  QTest::newRow("every engine type") << "SELECT i::BIGINT AS __tvx_label, i::BIGINT AS __tvx_pos, " + every +
                                            " FROM range(5) t(i)"
                                     << QStringList();
  // The labels run from L4 down to L0 while the positions run up, so rows ordered by label would
  // come out reversed. The window names four columns in an order other than the table's, and the
  // file has to follow the window.
  QTest::newRow("text labels, some columns")
      << "SELECT 'L' || (4 - i) AS __tvx_label, i::BIGINT AS __tvx_pos, " + every + " FROM range(5) t(i)"
      << QStringList{"s", "cat", "i64", "d"};
  // Positions are checked as the rows come; a table not stored in their order is sorted.
  QTest::newRow("rows stored out of position order")
      << QString(
             "SELECT (i * 7 - 3)::BIGINT AS __tvx_label, i::BIGINT AS __tvx_pos, i AS v, "
             "CASE WHEN i % 3 = 0 THEN NULL ELSE 'r' || i END AS s FROM range(5000) t(i) ORDER BY i DESC")
      << QStringList();
  // Rows 0 to 99999 are stored in order. The rest have sort keys from 150000 down to 100001, so
  // row 149999 comes next and row 100000 last. The break in the order shows only after many rows
  // have been taken as sorted.
  QTest::newRow("rows out of position order after many in order")
      << QString(
             "SELECT i::BIGINT AS __tvx_label, i::BIGINT AS __tvx_pos, i * 2 AS v, 'r' || i AS s, "
             "CASE WHEN i % 4 = 0 THEN NULL ELSE i % 3 = 0 END AS b FROM range(150000) t(i) "
             "ORDER BY CASE WHEN i < 100000 THEN i ELSE 250000 - i END")
      << QStringList();
  // Exact decimals wider than a double: their texts, every digit; a narrow one as a float.
  QTest::newRow("exact decimals")
      << QString(
             "SELECT i::BIGINT AS __tvx_label, i::BIGINT AS __tvx_pos, "
             "(['12345678901234567890.1234567890', NULL, '-0.5', '0', '-99999999999999999999.9999999999']"
             "::DECIMAL(38,10)[])[i + 1] AS d38, (i * 1.25)::DECIMAL(18,4) AS d18, (i * 0.5)::DECIMAL(6,2) AS d6 "
             "FROM range(5) t(i)")
      << QStringList();
  // The nulls fall on i % 7 = 3 in one column and on i % 5 = 0 in the other, so the two validity
  // patterns differ and cannot be swapped unnoticed. Both columns run from negative to positive
  // values.
  QTest::newRow("exact decimals over many blocks, nulls among them")
      << QString(
             "SELECT i::BIGINT AS __tvx_label, i::BIGINT AS __tvx_pos, "
             "CASE WHEN i % 7 = 3 THEN NULL ELSE CAST(i * 12345.6789012345 - 9e8 AS DECIMAL(38,10)) END AS d38, "
             "CASE WHEN i % 5 = 0 THEN NULL ELSE CAST(i * 0.5 - 5e4 AS DECIMAL(21,1)) END AS d21 "
             "FROM range(150000) t(i)")
      << QStringList();
  // Many blocks of the file, the only null of a column in the last row, texts of every length.
  QTest::newRow("many blocks, a null in the last row")
      << QString(
             "SELECT 'row ' || i AS __tvx_label, i::BIGINT AS __tvx_pos, "
             "CASE WHEN i = 199999 THEN NULL ELSE i END AS v, "
             "CASE WHEN i % 3 = 0 THEN NULL ELSE repeat('x', (i % 20)::INTEGER) END AS s, "
             "(i % 2 = 0) AS b FROM range(200000) t(i) ORDER BY i")
      << QStringList();
}

void TestPythonBridge::tvxf_from_the_engine_reads_as_the_engine() {
  // Two ways of reading one table are compared: the frame written to a file and read back, and a
  // plain query turned into a frame by the engine's reader. The comparison is of the stored form,
  // so a NaN that became null or a lost sign of -0.0 counts as a difference.
  QFETCH(QString, select);
  QFETCH(QStringList, window);
  auto& eng = engine::Engine::instance();
  auto& con = eng.thread_connection();
  auto table = eng.create_table_as(con, eng.new_table_name("awkward"), select);
  const auto frame = DataFrame::from_table(table, window);
  QStringList cols;
  // The names come from the frame and not from the table, so the reference query has the same
  // columns in the same order as a frame with a window.
  for (const QString& c : frame->columns()) cols << "\"" + c + "\"";
  // What the frame reads from its table, by the engine's reader.
  engine::QueryResult r = con.query(
      QString("SELECT __tvx_label, %1 FROM %2 ORDER BY __tvx_pos").arg(cols.join(", "), table->quoted_name()));
  const auto expected = engine::result_to_frame(r);
  const QString path = home_ + "/engine.tvxf";
  // Exact decimal texts as every other text, and each followed by its end mark.
  for (const Tvxf::Decimals decimals : {Tvxf::Decimals::PLAIN, Tvxf::Decimals::ENDED}) {
    Tvxf::write(*frame, path, decimals);
    const QString diff = storage_difference(*expected, *Tvxf::read(path));
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
  }
}

// A time beyond what a frame holds stops the file with the value it holds, as the frame's own read does.
void TestPythonBridge::tvxf_names_a_time_beyond_a_frame() {
  auto& eng = engine::Engine::instance();
  auto& con = eng.thread_connection();
  auto table = eng.create_table_as(con, eng.new_table_name("far"),
                                   "SELECT i::BIGINT AS __tvx_label, i::BIGINT AS __tvx_pos, CASE WHEN i = 2 THEN "
                                   "TIMESTAMP '9999-12-31 23:59:59' ELSE TIMESTAMP '2024-01-01' END AS ts "
                                   "FROM range(3) t(i)");
  const auto frame = DataFrame::from_table(table);
  // Rows 0 and 1 are within the range and row 2 is not, so the failure comes from a value found
  // while writing and not from the column's type. The whole message is compared because it must
  // name the column, the value and the range.
  const QString expected =
      "The column \"ts\" holds 9999-12-31 23:59:59, outside the range a datetime column holds (1677-09-22 to "
      "2262-04-11)";
  try {
    Tvxf::write(*frame, home_ + "/far.tvxf");
    QFAIL("no failure");
  } catch (const Error& e) {
    QCOMPARE(e.message(), expected);
  }
}

void TestPythonBridge::code_step_keeps_awkward_values_data() {
  QTest::addColumn<QString>("labels");
  QTest::addColumn<QString>("label_type");
  // Labels from -7 in steps of 3: negative, with gaps, and different from the positions.
  QTest::newRow("number labels") << "(i * 3 - 7)::BIGINT"
                                 << "BIGINT";
  // The text labels repeat: 250000 rows share 1000 labels, 250 rows each. A label therefore does
  // not identify a row, and the comparison below joins on the position.
  QTest::newRow("text labels") << "'row ' || (i % 1000)"
                               << "VARCHAR";
}

// A frame through Python and back as the next version, over rows enough for several parts of every stage.
// Every value comes back as it was: NaN as NaN, apart from the missing values beside it, -0.0 with its sign.
void TestPythonBridge::code_step_keeps_awkward_values() {
  QFETCH(QString, labels);
  QFETCH(QString, label_type);
  auto& eng = engine::Engine::instance();
  auto& con = eng.thread_connection();
  // The remainders used in the query (3, 4, 5 and 6) give the columns different patterns of nulls
  // and special values, so a block put in the wrong place or a mask of another column changes some
  // row.
  const qint64 n = 250000;
  auto in = eng.create_table_as(
      con, eng.new_table_name("awkward"),
      QString("SELECT %1 AS __tvx_label, i::BIGINT AS __tvx_pos, "
              "CASE i % 5 WHEN 0 THEN -9223372036854775808 WHEN 1 THEN 9223372036854775807 WHEN 2 THEN NULL "
              "ELSE i END::BIGINT AS i64, "
              "CASE i % 4 WHEN 0 THEN 18446744073709551615 WHEN 1 THEN NULL ELSE i END::UBIGINT AS u64, "
              "(i % 256 - 128)::TINYINT AS i8, "
              "CASE i % 6 WHEN 0 THEN 'nan'::DOUBLE WHEN 1 THEN 'inf'::DOUBLE WHEN 2 THEN '-inf'::DOUBLE "
              "WHEN 3 THEN NULL WHEN 4 THEN '-0.0'::DOUBLE ELSE i / 7 END AS f64, "
              "CASE i % 3 WHEN 0 THEN NULL WHEN 1 THEN 'nan'::FLOAT ELSE (i * 0.25)::FLOAT END AS f32, "
              "CASE i % 3 WHEN 0 THEN NULL ELSE i % 2 = 0 END AS b, "
              "CASE i % 6 WHEN 0 THEN NULL WHEN 1 THEN '' WHEN 2 THEN 'nul' || chr(0) || 'byte' "
              "WHEN 3 THEN 'Zürich 日本 ✓ ' || i WHEN 4 THEN repeat('long ', 30) || i ELSE 'x' || i END AS s, "
              "CASE i % 5 WHEN 0 THEN NULL ELSE "
              "(TIMESTAMP '2000-01-01' + to_microseconds(i * 1234567))::TIMESTAMP_NS END AS ts, "
              "CASE i % 4 WHEN 0 THEN NULL ELSE TIMESTAMPTZ '2020-06-01 00:00:00+00' + to_microseconds(i * 999) "
              "END AS tz, "
              "CASE i % 3 WHEN 0 THEN NULL ELSE to_microseconds(i * 7 - 100000) END AS iv "
              "FROM range(%2) t(i) ORDER BY i")
          .arg(labels)
          .arg(n));
  auto out = engine::StepRunner::run(con, in, code_step("def same(df):\n    return df\n"), eng.new_table_name("out"));
  QCOMPARE(out->row_count(), n);
  // Lists "name type" for each column in table order, so one comparison covers names, types and
  // order. The `out` inside is the list being built and hides the result table of the same name.
  auto types = [&](const engine::TableHandlePtr& t) {
    QStringList out;
    engine::QueryResult r =
        con.query("SELECT column_name || ' ' || column_type FROM (DESCRIBE " + t->quoted_name() + ")");
    const auto f = engine::result_to_frame(r);
    for (qint64 i = 0; i < f->row_count(); ++i) out << f->value_text(i, 0);
    return out;
  };
  QCOMPARE(types(out), types(in));
  QVERIFY(types(out).contains("__tvx_label " + label_type));
  // IS DISTINCT FROM treats two nulls as equal and a null and a value as different, where <> would
  // give null and the row would not be counted. The values are compared as text so that NaN equals
  // NaN and -0.0 differs from 0.0.
  QStringList differs{"a.__tvx_label IS DISTINCT FROM b.__tvx_label"};
  for (const QString& c : in->column_names()) {
    differs << QString("CAST(a.%1 AS VARCHAR) IS DISTINCT FROM CAST(b.%1 AS VARCHAR)").arg(c);
  }
  // The full join keeps a position that exists in one table only. Its label on the other side is
  // null, so a missing or an extra row is counted as wrong too.
  const qint64 wrong =
      con.query_int(QString("SELECT count(*) FROM %1 a FULL JOIN %2 b ON a.__tvx_pos = b.__tvx_pos WHERE %3")
                        .arg(in->quoted_name(), out->quoted_name(), differs.join(" OR ")));
  QCOMPARE(wrong, 0);
  // Counted once more by themselves: a NaN turned into null or a null into NaN would change both
  // counts.
  for (const QString& where : {QStringLiteral("isnan(f64)"), QStringLiteral("f64 IS NULL")})
    QCOMPARE(con.query_int("SELECT count(*) FROM " + out->quoted_name() + " WHERE " + where),
             con.query_int("SELECT count(*) FROM " + in->quoted_name() + " WHERE " + where));
  // The rows with i % 6 = 4 hold -0.0. 250000 is 6 * 41666 + 4, and the four left over have the
  // remainders 0 to 3, so the count is exactly n / 6.
  QCOMPARE(con.query_int("SELECT count(*) FROM " + out->quoted_name() + " WHERE f64::VARCHAR = '-0.0'"), n / 6);
}

void TestPythonBridge::nan_stays_apart_from_missing_data() {
  QTest::addColumn<QString>("code");
  QTest::addColumn<QString>("want");  // f in row order of k: NaN, missing or the value
  QTest::newRow("returned as it is") << "def f(df):\n    return df\n"
                                     << "1.5 nan NULL nan NULL";
  // The sort moves the rows but keeps their index, so the order by label below brings them back to
  // the order of k and the expected text is the same as for the unchanged frame.
  QTest::newRow("sorted") << "def f(df):\n    return df.sort_values('k', ascending=False)\n"
                          << "1.5 nan NULL nan NULL";
  // 1.5 * 2 gives 3.0. The new column is computed by the code, yet its NaN and its missing values
  // must still be told apart on the rows they came from.
  QTest::newRow("column computed") << "def f(df):\n    df['f'] = df['f'] * 2\n    return df\n"
                                   << "3.0 nan NULL nan NULL";
  QTest::newRow("other column changed") << "def f(df):\n    df['k'] = df['k'] + 1\n    return df\n"
                                        << "1.5 nan NULL nan NULL";
}

// A float column's NaN comes back from Python as NaN, its missing values as missing, whatever the code did to the
// frame: pandas holds both as NaN, so a NaN is missing only where the column read was.
void TestPythonBridge::nan_stays_apart_from_missing() {
  QFETCH(QString, code);
  QFETCH(QString, want);
  auto& eng = engine::Engine::instance();
  auto& con = eng.thread_connection();
  auto in = eng.create_table_as(con, eng.new_table_name("nan"),
                                "SELECT i AS __tvx_label, i AS __tvx_pos, i AS k, "
                                "(['1.5', 'nan', NULL, 'nan', NULL]::DOUBLE[])[i + 1] AS f FROM range(5) t(i)");
  auto out = engine::StepRunner::run(con, in, code_step(code), eng.new_table_name("out"));
  QStringList got;
  // The cast writes NaN as "nan" and coalesce turns a null into "NULL", so the two differ in the
  // text that is compared.
  engine::QueryResult r =
      con.query("SELECT coalesce(CAST(f AS VARCHAR), 'NULL') FROM " + out->quoted_name() + " ORDER BY __tvx_label");
  const auto frame = engine::result_to_frame(r);
  for (qint64 i = 0; i < frame->row_count(); ++i) got << frame->value_text(i, 0);
  QCOMPARE(got.join(' '), want);
}

void TestPythonBridge::nan_and_missing_follow_their_rows_data() {
  QTest::addColumn<QString>("code");
  QTest::addColumn<QString>("want");  // id:f64:f32 of each row returned, by id
  // Rows 4 and 5 hold a null in one float column and a NaN in the other, the opposite way round.
  // Using one column's missing rows for the other would therefore change the result.
  const QString all = "0:1.5:1.5 1:nan:nan 2:NULL:NULL 3:3.0:3.0 4:NULL:nan 5:nan:NULL";
  QTest::newRow("unchanged") << "def f(df):\n    return df\n" << all;
  QTest::newRow("sorted, index reset")
      << "def f(df):\n    return df.sort_values('id', ascending=False).reset_index(drop=True)\n"
      << all;
  // After the filter and the reset, the row with id 1 has index 0. A lookup by index in the source
  // would find 1.5 there, so the missing values have to follow the rows in another way.
  QTest::newRow("filtered, index reset") << "def f(df):\n    return df[df['id'] != 0].reset_index(drop=True)\n"
                                         << "1:nan:nan 2:NULL:NULL 3:3.0:3.0 4:NULL:nan 5:nan:NULL";
  QTest::newRow("reversed") << "def f(df):\n    return df.iloc[::-1]\n" << all;
  QTest::newRow("reversed, index reset") << "def f(df):\n    return df.iloc[::-1].reset_index(drop=True)\n" << all;
  QTest::newRow("negated, sorted")
      << "def f(df):\n    df['f64'] = -df['f64']\n    df['f32'] = df['f32'].astype('float64')\n"
         "    return df.sort_values('id', ascending=False, ignore_index=True)\n"
      << "0:-1.5:1.5 1:-nan:nan 2:NULL:NULL 3:-3.0:3.0 4:NULL:nan 5:-nan:NULL";  // a negated NaN keeps its sign
  // A NaN the code assigns itself counts as missing, even on row 1, where the source held a NaN.
  // The f32 value of the same row was not touched and stays a NaN.
  QTest::newRow("set missing by the code")
      << "import numpy as np\ndef f(df):\n    df.loc[df['id'] == 1, 'f64'] = np.nan\n    return df\n"
      << "0:1.5:1.5 1:NULL:nan 2:NULL:NULL 3:3.0:3.0 4:NULL:nan 5:nan:NULL";
}

// Each row's NaN comes back NaN and its missing value missing, whatever the code does to the rows and the index.
void TestPythonBridge::nan_and_missing_follow_their_rows() {
  QFETCH(QString, code);
  QFETCH(QString, want);
  auto& eng = engine::Engine::instance();
  auto& con = eng.thread_connection();
  auto in = eng.create_table_as(con, eng.new_table_name("nan"),
                                "SELECT i AS __tvx_label, i AS __tvx_pos, i AS id, "
                                "(['1.5', 'nan', NULL, '3.0', NULL, 'nan']::DOUBLE[])[i + 1] AS f64, "
                                "(['1.5', 'nan', NULL, '3.0', 'nan', NULL]::FLOAT[])[i + 1] AS f32 "
                                "FROM range(6) t(i)");
  auto out = engine::StepRunner::run(con, in, code_step(code), eng.new_table_name("out"));
  QStringList got;
  // Ordered by id, since the code may have reset the index and the labels then no longer say which
  // source row it was.
  engine::QueryResult r = con.query(
      "SELECT id || ':' || coalesce(CAST(f64 AS VARCHAR), 'NULL') || ':' || "
      "coalesce(CAST(f32 AS VARCHAR), 'NULL') FROM " +
      out->quoted_name() + " ORDER BY id");
  const auto frame = engine::result_to_frame(r);
  for (qint64 i = 0; i < frame->row_count(); ++i) got << frame->value_text(i, 0);
  QCOMPARE(got.join(' '), want);
}

void TestPythonBridge::frames_take_added_columns_and_edits_in_place_data() {
  QTest::addColumn<int>("columns");
  QTest::newRow("narrow") << 8;
  QTest::newRow("at the narrow limit") << 16;
  QTest::newRow("wide") << 60;
}

// The frame the code gets takes columns added one by one without pandas warning of fragments, and values its
// code changes in place (numbers, texts) come back changed.
void TestPythonBridge::frames_take_added_columns_and_edits_in_place() {
  QFETCH(int, columns);
  QStringList cols;
  // The columns take turns as integers (i * c), floats (i * 0.5 + c) and texts, so the frame mixes
  // three kinds of storage whatever its width. Column 0 is an integer and column 2 a text, the two
  // the code edits in place.
  for (int c = 0; c < columns; ++c)
    cols << (c % 3 == 0   ? QString("i * %1 AS c%1").arg(c)
             : c % 3 == 1 ? QString("i * 0.5 + %1 AS c%1").arg(c)
                          : QString("'t' || i AS c%1").arg(c));
  auto& eng = engine::Engine::instance();
  auto& con = eng.thread_connection();
  auto in = eng.create_table_as(
      con, eng.new_table_name("cols"),
      QString("SELECT i::BIGINT AS __tvx_label, i::BIGINT AS __tvx_pos, %1 FROM range(5) t(i)").arg(cols.join(", ")));
  const QString code =
      "def f(df):\n"
      "    df.iloc[1, 0] = 700\n"
      "    df.iloc[2, 2] = 'edited'\n"
      "    for k in range(80):\n"
      "        df['added%d' % k] = k\n"
      "    return df\n";
  BridgeResult r;
  try {
    // Calls the bridge itself because its result carries the warnings Python gave. An empty list
    // below means that pandas did not complain while 80 columns were added one by one.
    r = PythonBridge::run("run_code", QJsonObject{{"code", code}, {"entry", "f"}}, {DataFrame::from_table(in)});
  } catch (const Error& e) {
    QFAIL(qPrintable(e.message() + e.details()));
  }
  QCOMPARE(r.warnings, QStringList());
  const auto& out = r.frames.front();
  QCOMPARE(out->column_count(), columns + 80);
  // Row 1 of column 0 was 1 * 0 = 0 and has the edit. Row 2 of the same column still shows 0, so
  // the edit reached one cell. Column 1 was left alone and has 3 * 0.5 + 1 = 2.5 in row 3.
  QCOMPARE(out->value_text(1, 0), QStringLiteral("700"));
  QCOMPARE(out->value_text(2, 0), QStringLiteral("0"));
  QCOMPARE(out->value_text(2, 2), QStringLiteral("edited"));
  QCOMPARE(out->value_text(3, 1), QStringLiteral("2.5"));
  QCOMPARE(out->value_text(4, columns + 79), QStringLiteral("79"));
}

// An exact decimal column reaches user code as decimal.Decimal values of every digit (as pandas holds such
// numbers), so arithmetic on them stays exact; they come back as their digits.
void TestPythonBridge::exact_decimals_reach_python_as_decimals() {
  auto& eng = engine::Engine::instance();
  auto& con = eng.thread_connection();
  auto in =
      eng.create_table_as(con, eng.new_table_name("exact"),
                          "SELECT i::BIGINT AS __tvx_label, i::BIGINT AS __tvx_pos, "
                          "(['12345678901234567890.1234567890', NULL, '-0.5']::DECIMAL(38,10)[])[i + 1] AS amount "
                          "FROM range(3) t(i)");
  engine::TableHandlePtr out;
  try {
    // `kind` records the type the code sees, `twice` turns the product into text inside Python,
    // and `tiny` is a division whose Decimal results travel back as numbers. A missing amount
    // reaches the list as None, which the code has to test for.
    out = engine::StepRunner::run(con, in,
                                  code_step("def f(df):\n"
                                            "    df['kind'] = [type(v).__name__ for v in df['amount']]\n"
                                            "    df['twice'] = [None if v is None else str(v * 2) for v in "
                                            "df['amount']]\n"
                                            "    df['tiny'] = df['amount'] / 10**15\n"
                                            "    return df\n"),
                                  eng.new_table_name("out"));
  } catch (const Error& e) {
    QFAIL(qPrintable(e.message() + e.details()));
  }
  const auto df = DataFrame::from_table(out);
  QCOMPARE(df->columns(), (QStringList{"amount", "kind", "twice", "tiny"}));
  QCOMPARE(df->value_text(0, 0), QStringLiteral("12345678901234567890.1234567890"));
  QCOMPARE(df->value_text(0, 1), QStringLiteral("Decimal"));
  // The product has 30 digits, and Python's decimal module rounds to 28 by default. Getting all of
  // them back shows that the step runs with a larger precision.
  QCOMPARE(df->value_text(0, 2), QStringLiteral("24691357802469135780.2469135780"));
  QVERIFY(df->column(0).is_null(1));
  QCOMPARE(df->value_text(2, 2), QStringLiteral("-1.0000000000"));
  // Decimal values come back as exact decimals, stored as DECIMAL (their digits, never an exponent); texts as text.
  QCOMPARE(df->value_type_names(), (QStringList{"decimal", "object", "object", "decimal"}));
  QCOMPARE(out->columns()[0].decimal, QStringLiteral("DECIMAL(38,10)"));
  // The scale follows from the values: 12345.678901234567890123456789 has 24 places after the
  // point. -0.5 / 10**15 is filled up to the same 24 places below.
  QCOMPARE(out->columns()[3].decimal, QStringLiteral("DECIMAL(38,24)"));
  QCOMPARE(df->value_text(0, 3), QStringLiteral("12345.678901234567890123456789"));
  QCOMPARE(df->value_text(2, 3), QStringLiteral("-0.000000000000000500000000"));
  // Arithmetic in SQL shows that the column is a number in the table: twice 12345.67 is above
  // 24691 in row 0, while the null and the small negative value do not count.
  QCOMPARE(con.query_int("SELECT count(*) FROM " + out->quoted_name() + " WHERE tiny * 2 > 24691"), 1);
}

// Every digit of an exact decimal column survives a Python step, and the column keeps its source's type where its
// values fit it (a wider one where they do not); a column Python changed is written from its new values.
void TestPythonBridge::exact_decimals_keep_every_digit_through_a_step_data() {
  QTest::addColumn<QString>("type");          // of the source column v
  QTest::addColumn<QStringList>("values");    // its texts as the engine shows them; "" = NULL
  QTest::addColumn<QString>("code");          // the step's function
  QTest::addColumn<QString>("result_type");   // of v after the step
  QTest::addColumn<QStringList>("expected");  // v after the step
  const QString same = "def f(df):\n    return df\n";
  // The largest and the smallest value of 38 digits; no wider decimal column is used in these
  // tests, so there is no spare digit to hide a rounding error.
  const QStringList d38_0{"99999999999999999999999999999999999999", "-99999999999999999999999999999999999999", "", "0",
                          "-1"};
  QTest::newRow("38 digits, negatives, NULL, scale 0") << "DECIMAL(38,0)" << d38_0 << same << "DECIMAL(38,0)" << d38_0;
  const QStringList d38_38{"0.99999999999999999999999999999999999999", "-0.00000000000000000000000000000000000001", "",
                           "0.00000000000000000000000000000000000000", "-0.50000000000000000000000000000000000000"};
  QTest::newRow("the widest scale") << "DECIMAL(38,38)" << d38_38 << same << "DECIMAL(38,38)" << d38_38;
  const QStringList halves{"0.0", "0.5", "-1.0", "", "499999.5"};
  QTest::newRow("i * 0.5 keeps its width") << "DECIMAL(21,1)" << halves << same << "DECIMAL(21,1)" << halves;
  const QStringList d38_10{"12345678901234567890.1234567890", "-0.0000000001", "", "0.0000000000",
                           "-9999999999999999999999999999.9999999999"};
  QTest::newRow("DECIMAL(38,10)") << "DECIMAL(38,10)" << d38_10 << same << "DECIMAL(38,10)" << d38_10;
  QTest::newRow("one value changed")
      << "DECIMAL(38,10)" << d38_10
      << "import decimal\ndef f(df):\n    df.loc[2, 'v'] = decimal.Decimal('-7.25')\n    return df\n"
      << "DECIMAL(38,10)"
      << QStringList{"12345678901234567890.1234567890", "-0.0000000001", "-7.2500000000", "0.0000000000",
                     "-9999999999999999999999999999.9999999999"};
  // Joining 20 text columns and copying makes pandas store the columns together in blocks. The
  // change to v then reaches a block and not an object of its own, and must still be noticed. The
  // code uses pd without importing it because steps are given that name.
  QTest::newRow("one value changed in a frame joined into blocks")
      << "DECIMAL(38,10)" << d38_10
      << "import decimal\ndef f(df):\n    df = pd.concat([df] + [pd.Series(['t'] * len(df), name='x%d' % i) for i in "
         "range(20)], axis=1).copy()\n    df.loc[2, 'v'] = decimal.Decimal('-7.25')\n    return df[['v']]\n"
      << "DECIMAL(38,10)"
      << QStringList{"12345678901234567890.1234567890", "-0.0000000001", "-7.2500000000", "0.0000000000",
                     "-9999999999999999999999999999.9999999999"};
  // The values are the same but sit on other rows. A check that looked only at which values exist
  // would take the column for unchanged and write the source order back.
  QTest::newRow("the same values in another order")
      << "DECIMAL(21,1)" << halves << "def f(df):\n    df['v'] = df['v'].values[::-1]\n    return df\n"
      << "DECIMAL(21,1)" << QStringList{"499999.5", "", "-1.0", "0.5", "0.0"};
  QTest::newRow("38 digits in another order")
      << "DECIMAL(38,0)" << d38_0 << "def f(df):\n    df['v'] = df['v'].values[::-1]\n    return df\n"
      << "DECIMAL(38,0)"
      << QStringList{"-1", "0", "", "-99999999999999999999999999999999999999",
                     "99999999999999999999999999999999999999"};
  // 123456789012345678.25 * 1000 has 21 digits before the point, more than the 18 that
  // DECIMAL(20,2) leaves there. The width grows to 38 and the scale stays 2.
  QTest::newRow("values beyond the source's width")
      << "DECIMAL(20,2)" << QStringList{"123456789012345678.25", "", "-1.00"}
      << "def f(df):\n    df['v'] = df['v'] * 1000\n    return df\n"
      << "DECIMAL(38,2)" << QStringList{"123456789012345678250.00", "", "-1000.00"};
  // 1.25 / 8 = 0.15625 needs five places where the source has two, so the scale becomes 5 and
  // -0.375 is shown as -0.37500.
  QTest::newRow("more digits after the point than the source")
      << "DECIMAL(20,2)" << QStringList{"1.25", "", "-3.00"} << "def f(df):\n    df['v'] = df['v'] / 8\n    return df\n"
      << "DECIMAL(38,5)" << QStringList{"0.15625", "", "-0.37500"};
  // The smallest exponent decides the scale: 1E-7 needs seven places, so 1E+3 is written as
  // 1000.0000000. A Decimal NaN has no counterpart in a DECIMAL column and comes back as missing,
  // like None.
  QTest::newRow("exponents and NaN written as digits")
      << "DECIMAL(21,1)" << halves
      << "from decimal import Decimal as D\ndef f(df):\n    df['v'] = [D('1E+3'), D('NaN'), None, D('-1E-6'), "
         "D('1E-7')]\n    return df\n"
      << "DECIMAL(38,7)" << QStringList{"1000.0000000", "", "", "-0.0000010", "0.0000001"};
  const QStringList edge{"99999999.9999999999", "-99999999.9999999999", "", "0.0000000000", "-0.0000000001"};
  QTest::newRow("DECIMAL(38,10) of at most 18 digits") << "DECIMAL(38,10)" << edge << same << "DECIMAL(38,10)" << edge;
  // The doubled value 24691357802468.50 uses all 16 digits of the type, so the column can just
  // keep it.
  QTest::newRow("the narrowest exact decimal, doubled")
      << "DECIMAL(16,2)" << QStringList{"12345678901234.25", "", "-0.01"}
      << "def f(df):\n    df['v'] = df['v'] * 2\n    return df\n"
      << "DECIMAL(16,2)" << QStringList{"24691357802468.50", "", "-0.02"};
  // Each value as Python makes it of its text: the same digits and exponent, missing ones None.
  const auto as_made_of_texts = [](const QStringList& texts) {
    // Builds code that checks the values inside Python before they come back. as_tuple() compares
    // sign, digits and exponent, which == does not: Decimal('0.5') equals Decimal('0.50'). A
    // mismatch raises an AssertionError with both lists, which the test then shows.
    QStringList items;
    for (const QString& t : texts) items << (t.isEmpty() ? QStringLiteral("None") : "'" + t + "'");
    return "import decimal\nTEXTS = [" + items.join(", ") +
           "]\ndef f(df):\n    got = [None if v is None else (type(v), v.as_tuple()) for v in df['v']]\n    want = "
           "[None if t is None else (decimal.Decimal, decimal.Decimal(t).as_tuple()) for t in TEXTS]\n    assert got "
           "== want, (got, want)\n    return df\n";
  };
  QTest::newRow("the Decimal values of the texts")
      << "DECIMAL(38,10)" << edge << as_made_of_texts(edge) << "DECIMAL(38,10)" << edge;
  // Past 18 digits (128-bit integers): 25 digits before the point, the largest and least values, negatives whose
  // high half is all ones, and the integers beside 2^63 and 2^64.
  const QStringList wide{"1234567890123456789012345.1234567890",
                         "-1234567890123456789012345.1234567890",
                         "9999999999999999999999999999.9999999999",
                         "-9999999999999999999999999999.9999999999",
                         "",
                         "0.0000000000",
                         "-0.0000000001",
                         "922337203.6854775807",
                         "922337203.6854775808",
                         "-922337203.6854775808",
                         "-922337203.6854775809",
                         "1844674407.3709551615",
                         "1844674407.3709551616",
                         "-1844674407.3709551616",
                         "-1844674407.3709551617"};
  QTest::newRow("the Decimal values of 128-bit integers")
      << "DECIMAL(38,10)" << wide << as_made_of_texts(wide) << "DECIMAL(38,10)" << wide;
  // Adds 2^64 and -2^63 - 1, the first integers past the unsigned and the signed 64-bit ranges on
  // those sides.
  const QStringList d38_0_texts = d38_0 + QStringList{"18446744073709551616", "-9223372036854775809"};
  QTest::newRow("the Decimal values of 38 digits, scale 0")
      << "DECIMAL(38,0)" << d38_0_texts << as_made_of_texts(d38_0_texts) << "DECIMAL(38,0)" << d38_0_texts;
  QTest::newRow("the Decimal values of the widest scale")
      << "DECIMAL(38,38)" << d38_38 << as_made_of_texts(d38_38) << "DECIMAL(38,38)" << d38_38;
  // The name v is the source's but the values are all new, so the source's DECIMAL(21,1) must not
  // be forced on them: 1.125 needs three places.
  QTest::newRow("another column of the name")
      << "DECIMAL(21,1)" << halves
      << "import decimal\ndef f(df):\n    df['v'] = [decimal.Decimal('1.125')] * len(df)\n    return df\n"
      << "DECIMAL(38,3)" << QStringList{"1.125", "1.125", "1.125", "1.125", "1.125"};
}

void TestPythonBridge::exact_decimals_keep_every_digit_through_a_step() {
  QFETCH(QString, type);
  QFETCH(QStringList, values);
  QFETCH(QString, code);
  QFETCH(QString, result_type);
  QFETCH(QStringList, expected);
  auto& eng = engine::Engine::instance();
  auto& con = eng.thread_connection();
  auto in = typed_values_table(type, values);
  // Checks the starting point: if the engine had given the source another type, the type found
  // after the step would say nothing.
  QCOMPARE(con.query_value("SELECT typeof(v) FROM " + in->quoted_name() + " LIMIT 1").toString(), type);
  engine::TableHandlePtr out;
  try {
    out = engine::StepRunner::run(con, in, code_step(code), eng.new_table_name("out"));
  } catch (const Error& e) {
    // The details are added because they can hold the Python traceback, for example that of the
    // assertion in the data rows.
    QFAIL(qPrintable(e.message() + e.details()));
  }
  QCOMPARE(con.query_value("SELECT typeof(v) FROM " + out->quoted_name() + " LIMIT 1").toString(), result_type);
  const auto df = DataFrame::from_table(out);
  QVERIFY(df->column_exact_decimal(0));
  QStringList got;
  for (qint64 r = 0; r < df->row_count(); ++r) got << (df->is_null(r, 0) ? QString() : df->value_text(r, 0));
  QCOMPARE(got, expected);
  // The engine holds the numbers the texts say.
  QStringList rows;
  for (int i = 0; i < expected.size(); ++i)
    rows << QStringLiteral("(%1, %2)")
                .arg(i)
                .arg(expected[i].isEmpty() ? QStringLiteral("NULL") : "'" + expected[i] + "'");
  // Joined by position and compared as numbers of the result type, so that the texts above and the
  // stored values are checked separately. A matching pair counts once, also null with null, and
  // the count must reach the number of rows expected.
  QCOMPARE(con.query_int(QStringLiteral("SELECT count(*) FROM %1 o JOIN (VALUES %2) e(pos, t) ON o.__tvx_pos = e.pos "
                                        "WHERE o.v IS NOT DISTINCT FROM CAST(e.t AS %3)")
                             .arg(out->quoted_name(), rows.join(", "), result_type)),
           qint64(expected.size()));
}

// Python makes the Decimal values of a long column in blocks of rows: each value stays on its row, missing ones
// too, on both sides of every block's edge.
void TestPythonBridge::exact_decimals_of_many_rows_keep_their_rows_data() {
  QTest::addColumn<int>("rows");
  QTest::addColumn<QString>("missing");                     // the rows whose value is NULL
  QTest::addColumn<QString>("value");                       // of row i
  const QString wide = "i * 1234567.0000000001 - 7000.25";  // past 18 digits: 128-bit integers
  // 8191 and 8192, and 16383 and 16384, lie on the two sides of a multiple of 8192; 0 and 19999
  // are the first and last rows. The test i % 997 = 5 scatters more nulls inside the blocks.
  const QString edges = "i % 997 = 5 OR i IN (0, 8191, 8192, 16383, 16384, 19999)";
  QTest::newRow("a part block at the end, missing values at the edges") << 20000 << edges << wide;
  // 16384 is exactly two times 8192, so no part block is left at the end; the 20000 rows of the
  // other cases leave one.
  QTest::newRow("whole blocks, none missing") << 16384 << "false" << wide;
  QTest::newRow("every value missing") << 9000 << "true" << wide;
  // The largest value is about 13000, which with ten places is 15 digits. The same rows therefore
  // go through the narrow form as well.
  QTest::newRow("values of at most 18 digits, missing values at the edges")
      << 20000 << edges << "i * 1.0000000001 - 7000.25";
}

void TestPythonBridge::exact_decimals_of_many_rows_keep_their_rows() {
  QFETCH(int, rows);
  QFETCH(QString, missing);
  QFETCH(QString, value);
  auto& eng = engine::Engine::instance();
  auto& con = eng.thread_connection();
  // The chained arg() calls fill the lowest marker still open, so %1 is the null condition, %2 the
  // row count and %3 the value, although %3 stands before %2 in the text. The condition itself
  // contains "% 997"; the space after the sign keeps it from being taken for a marker.
  auto in = eng.create_table_as(con, eng.new_table_name("exact_rows"),
                                QStringLiteral("SELECT i::BIGINT AS __tvx_label, i::BIGINT AS __tvx_pos, CASE WHEN %1 "
                                               "THEN NULL ELSE CAST(%3 AS DECIMAL(38,10)) END AS v FROM range(%2) t(i)")
                                    .arg(missing)
                                    .arg(rows)
                                    .arg(value));
  engine::TableHandlePtr out;
  try {
    // The code reads v to compute w but does not change v. The step thus returns one column that
    // came through as it was and one made of new Decimal values.
    out = engine::StepRunner::run(con, in, code_step("def f(df):\n    df['w'] = df['v'] * 2\n    return df\n"),
                                  eng.new_table_name("out"));
  } catch (const Error& e) {
    QFAIL(qPrintable(e.message() + e.details()));
  }
  QCOMPARE(con.query_int("SELECT count(*) FROM " + out->quoted_name()), qint64(rows));
  // Both columns must match on the same position, nulls included. A value shifted by one row at
  // the edge of a block lowers the count below the number of rows.
  QCOMPARE(con.query_int(QStringLiteral("SELECT count(*) FROM %1 o JOIN %2 s ON o.__tvx_pos = s.__tvx_pos WHERE "
                                        "o.v IS NOT DISTINCT FROM s.v AND o.w IS NOT DISTINCT FROM s.v * 2")
                             .arg(out->quoted_name(), in->quoted_name())),
           qint64(rows));
}

void TestPythonBridge::tvxf_round_trip_through_python_data() {
  QTest::addColumn<DataFramePtr>("frame");
  QTest::newRow("every type, no nulls, range index") << typed_frame(false);
  QTest::newRow("every type with nulls, int index") << typed_frame(true, int_index({10, 5, -1}));
  QTest::newRow("text index, unicode") << typed_frame(true, text_index({QString::fromUtf8("ä"), "b", ""}));
  QTest::newRow("empty frame") << DataFrame::empty_frame();
  // head(0) keeps the columns and their types without rows, unlike the empty frame above it, so
  // the types have to travel without a value to infer them from.
  QTest::newRow("no rows, typed columns") << typed_frame(true)->head(0);
  QTest::newRow("exact decimals beside digit texts") << decimal_frame();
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
  // Python itself puts the line into the message of a syntax error, together with the name
  // <string>. The line must not be added a second time.
  QTest::newRow("syntax error on line 3") << "x = 1\ny = 2\nz = = 3\n"
                                          << "SyntaxError"
                                          << "invalid syntax (<string>, line 3)";
  QTest::newRow("raises on line 3") << "a = 1\nb = 0\nc = a / b\n"
                                    << "ZeroDivisionError"
                                    << "division by zero (line 3)";
  QTest::newRow("raises in a function called on line 3") << "def g():\n    raise KeyError('k')\ng()\n"
                                                         << "KeyError"
                                                         << "'k' (line 2)";
  // sys.exit() in the code is reported as an error like the others, with the exit value as its
  // message.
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
    // A syntax error is found before any of the code runs, so it may come without a traceback.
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

// Out of memory reads as the core's words with the limit that was hit, never an empty Python message; the
// Python processes run within the limit, so a runaway allocation fails in the code instead of taking the machine.
void TestPythonBridge::memory_errors_name_the_limit_data() {
  QTest::addColumn<QString>("setting");
  QTest::addColumn<QString>("passed");  // the setting a Cloud Worker daemon was started with
  QTest::addColumn<QString>("code");
  QTest::addColumn<QString>("expected");
  const QString limit_note =
      " Python code may use at most %1 of memory (memory_limit in the [python] section of core.conf).";
  // Python's own message for a bare MemoryError is empty. The limit in the expected text is
  // computed here, because 75% depends on the memory of the machine.
  QTest::newRow("raised by the code, default limit")
      << "75%"
      << ""
      << "def f(df):\n    x = 1\n    y = 2\n    raise MemoryError\n"
      << "There is not enough memory." +
             limit_note.arg(PythonBridge::memory_size_text(PythonBridge::memory_limit_bytes("75%"))) + " (line 4)";
  // Without a limit there is no setting to point to, so the note about core.conf must be left out.
  QTest::newRow("no limit set") << "none"
                                << ""
                                << "def f(df):\n    raise MemoryError()\n"
                                << "There is not enough memory. (line 2)";
  // Untouched memory: without a limit this allocation succeeds.
  QTest::newRow("a runaway allocation hits the limit")
      << "1GB"
      << ""
      << "def f(df):\n    big = np.empty(3 * 1024 ** 3, dtype=np.uint8)\n    return df\n"
      << "There is not enough memory." + limit_note.arg("1.0 GB") + " (line 2)";
  // In a worker the application started: the application's setting, whatever the worker's own core.conf says.
  QTest::newRow("a worker keeps the application's limit")
      << "75%"
      << "1GB"
      << "def f(df):\n    big = np.empty(3 * 1024 ** 3, dtype=np.uint8)\n    return df\n"
      << "There is not enough memory. Python code may use at most 1.0 GB of memory (memory_limit in the [python] "
         "section of core.conf; a Cloud Worker keeps the value it was started with). (line 2)";
}

void TestPythonBridge::memory_errors_name_the_limit() {
  QFETCH(QString, setting);
  QFETCH(QString, passed);
  QFETCH(QString, code);
  QFETCH(QString, expected);
  core_conf_glbl().python__memory_limit.set(setting);
  // Stands for a worker started by the application: the variable has to win over the 75% in the
  // configuration.
  if (!passed.isEmpty()) qputenv(SimEnv::PYTHON_MEMORY_LIMIT_ENV, passed.toUtf8());
  const QString failure = failure_of(code);
  // Cleared before the comparison, because a failing QCOMPARE returns at once and cleanup() does
  // not reset the environment; later tests would then run under this limit.
  qunsetenv(SimEnv::PYTHON_MEMORY_LIMIT_ENV);
  QCOMPARE(failure, expected);
  // The process after it runs as before.
  const PythonStepResult after = PythonSteps::run_code(small_frame(), code_step("def f(df):\n    return df\n"));
  QVERIFY(after.df);
  QCOMPARE(after.df->row_count(), small_frame()->row_count());
}

void TestPythonBridge::memory_limit_setting_data() {
  QTest::addColumn<QString>("setting");
  QTest::addColumn<double>("share");  // of the machine's memory; negative: the bytes in "bytes"
  QTest::addColumn<qint64>("bytes");
  QTest::newRow("default") << "75%" << 0.75 << qint64(0);
  // Spaces around the number and before the percent sign are accepted.
  QTest::newRow("a share") << " 50 % " << 0.5 << qint64(0);
  QTest::newRow("megabytes") << "512MB" << -1.0 << qint64(512) * 1024 * 1024;
  QTest::newRow("gigabytes, lower case") << "2gb" << -1.0 << qint64(2) * 1024 * 1024 * 1024;
  QTest::newRow("bytes") << "1000000" << -1.0 << qint64(1000000);
  // 0 bytes means that no limit is set.
  QTest::newRow("none") << "none" << -1.0 << qint64(0);
  // Text that is no size, and a share above 100% in the next row, fall back to 75% and not to
  // unlimited memory.
  QTest::newRow("not a size: the default") << "lots" << 0.75 << qint64(0);
  QTest::newRow("over all of it: the default") << "150%" << 0.75 << qint64(0);
}

void TestPythonBridge::memory_limit_setting() {
  QFETCH(QString, setting);
  QFETCH(double, share);
  QFETCH(qint64, bytes);
  // Physical pages times page size, in double because the result is then multiplied by a share.
  const double machine = double(sysconf(_SC_PHYS_PAGES)) * double(sysconf(_SC_PAGE_SIZE));
  const qint64 got = PythonBridge::memory_limit_bytes(setting);
  if (share < 0)
    QCOMPARE(got, bytes);
  else
    QVERIFY2(std::abs(double(got) - machine * share) < 1024 * 1024, qPrintable(QString::number(got)));
}

void TestPythonBridge::timeout_and_cancel_end_the_process_group() {
  // Long enough for a loaded machine to start Python and reach the code that writes the pid file.
  core_conf_glbl().python__step_timeout_sec.set(6);
  PythonBridge::stop_spares();  // each run below starts a process of its own
  const QString pid_file = home_ + "/child.pid";
  QFile::remove(pid_file);
  // The list of started pids only grows, so its length now marks where the processes of the next
  // run begin.
  const auto before = ChildProcess::started_pids().size();
  try {
    PythonSteps::run_code(small_frame(), code_step(sleeper_code(pid_file)));
    QFAIL("no time-out");
  } catch (const PythonError& e) {
    QCOMPARE(e.type_name(), QString("TimeoutError"));
    QCOMPARE(e.message(), QString("The code did not finish within 6 seconds"));
  }
  QList<qint64> pids = ChildProcess::started_pids().mid(before);
  // One process, because none was waiting. If a step also started a spare after a time-out, there
  // would be two here.
  QCOMPARE(pids.size(), 1);
  // This is the process started by the Python code, not the interpreter. Ending the interpreter
  // alone would leave it running, so its end shows that the whole group was stopped.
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
  // Waits until the code has started its child; an interruption before that would not test that
  // the child is ended too.
  QVERIFY(tavrix_test::wait_until([&] { return read_pid(pid_file) > 0; }, 15000));
  job->requestInterruption();
  // `caught` is written by the other thread and may be read only after this wait has succeeded.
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

// A child that writes to one stream and ends right after writing to the other: once finished() is true both
// streams hold all it wrote, on every one of many runs.
void TestPythonBridge::finished_child_output_is_whole_data() {
  QTest::addColumn<QString>("script");
  QTest::addColumn<QByteArray>("out");
  QTest::addColumn<QByteArray>("err");
  QTest::newRow("stdout, then stderr") << "printf out; printf err >&2" << QByteArray("out") << QByteArray("err");
  QTest::newRow("stderr, then stdout") << "printf err >&2; printf out" << QByteArray("out") << QByteArray("err");
  // 200000 bytes are more than a Linux pipe holds by default, so the child blocks until the parent
  // reads. A parent that waited for the end first would wait for good.
  QTest::newRow("a full pipe, then stderr")
      << "head -c 200000 /dev/zero | tr '\\0' x; printf end >&2" << QByteArray(200000, 'x') << QByteArray("end");
}

void TestPythonBridge::finished_child_output_is_whole() {
  QFETCH(QString, script);
  QFETCH(QByteArray, out);
  QFETCH(QByteArray, err);
  ChildProcess::Options o;
  o.program = QStringLiteral("/bin/sh");
  o.args = QStringList{QStringLiteral("-c"), script};
  // Whether the end of the child is seen before its last output depends on timing, so a single run
  // would rarely show the loss.
  for (int run = 0; run < 150; ++run) {
    ChildProcess p(o);
    while (!p.finished()) p.pump(200);
    QVERIFY(p.exited_normally());
    QVERIFY2(p.stdout_data() == out,
             qPrintable(QStringLiteral("run %1: %2 bytes of stdout").arg(run).arg(p.stdout_data().size())));
    QVERIFY2(p.stderr_data() == err,
             qPrintable(QStringLiteral("run %1: stderr \"%2\"").arg(run).arg(QString::fromUtf8(p.stderr_data()))));
  }
}

void TestPythonBridge::session_restarts_after_crash_and_timeout() {
  auto& ns = script_namespace_glbl();
  ns.exec("x = 1");
  const qint64 first = PythonSession::instance().pid();
  QVERIFY(first > 0);
  try {
    // os._exit() ends the interpreter on the spot, without an answer to the bridge, as a crash
    // would.
    ns.exec("import os\nos._exit(3)\n");
    QFAIL("no error");
  } catch (const PythonError& e) {
    QCOMPARE(e.message(), QString("The Python process ended unexpectedly"));
  }
  // Checked without waiting: when the error arrives, the old process has already ended.
  QVERIFY(process_gone(first));
  ns.exec("y = 2");  // a new process
  const qint64 second = PythonSession::instance().pid();
  QVERIFY(second > 0 && second != first);
  QVERIFY_THROWS_EXCEPTION(PythonError, ns.eval_text("x"));  // definitions went with the old process

  // The session follows the UDF time-out; the step time-out used in other tests applies to steps
  // run once.
  core_conf_glbl().python__udf_timeout_sec.set(1);
  try {
    ns.exec("import time\ntime.sleep(30)\n");
    QFAIL("no time-out");
  } catch (const PythonError& e) {
    QCOMPARE(e.type_name(), QString("TimeoutError"));
  }
  QVERIFY(tavrix_test::wait_until([second] { return process_gone(second); }, 3000));
  // The time-out ended the process, and the next call starts a new one by itself.
  QCOMPARE(ns.eval_text("6 * 7"), QString("42"));
  PythonSession::instance().stop();
  // Stopping the session also removes its folder, the one kind of folder that
  // timeout_and_cancel_end_the_process_group() allows to remain.
  QVERIFY(QDir(CorePaths::temp_folder() + "/py").entryList({"session-*"}, QDir::Dirs).isEmpty());
}

void TestPythonBridge::not_configured_names_the_package() {
  // This Python starts without its site packages, so pandas is missing.
  const QString fake =
      tavrix_test::write_file(home_, "python-no-pandas", "#!/bin/sh\nexec /usr/bin/python3 -S \"$@\"\n");
  // The file is started as a program, so it needs the execute permission.
  QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  struct Case {
    QString interpreter, needle;
  };
  // The wrapper is a working Python without pandas; the other path does not exist at all. Both are
  // problems of the installation and not of the code, so they must come as OperationError with
  // NOT_CONFIGURED and name what to install.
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
  // A Python without scikit-learn: model builds name its package.
  const QString no_sklearn = tavrix_test::write_file(
      home_, "python-no-sklearn",
      "#!/usr/bin/python3\nimport runpy, sys\nsys.modules['sklearn'] = None\nargv = sys.argv[1:]\n"
      "while argv and argv[0].startswith('-'):\n    argv = argv[2:] if argv[0] == '-X' else argv[1:]\n"
      "sys.argv = argv\nrunpy.run_path(argv[0], run_name='__main__')\n");
  QFile::setPermissions(no_sklearn, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // The wrapper sets sys.modules['sklearn'] to None, which makes Python's import of it fail. It
  // then drops the interpreter options, two words for -X and one for the others, so that argv[0]
  // is the driver script, and runs that as the main program. pandas stays available, unlike in the
  // first case above.
  core_conf_glbl().python__interpreter.set(no_sklearn);
  try {
    // The config is empty on purpose: the missing package has to be reported before the contents
    // of the config matter.
    PythonBridge::run("model_build", QJsonObject{{"config", QJsonObject()}, {"out_dir", home_ + "/m"}},
                      {small_frame()});
    QFAIL("no error");
  } catch (const OperationError& e) {
    QCOMPARE(e.op_result().error_code, OPResultErrorCode::NOT_CONFIGURED);
    QCOMPARE(e.message(), QStringLiteral("Model building needs scikit-learn: install python3-sklearn"));
  }
}

void TestPythonBridge::parse_python_data() {
  QTest::addColumn<QString>("code");
  QTest::addColumn<QStringList>("names");  // "kind name line:col = value" in order

  // Lines count from 1 and columns from 0. The assignment to `a` inside the function is not
  // listed, so only names at the top level of the code are.
  QTest::newRow("def") << "import os\n\ndef main(df):\n    a = 1\n    return df\n" << QStringList{"def main 3:0"};
  // Adjacent strings are joined and brackets ignored, as Python's parser does; escapes are already
  // resolved in the value.
  QTest::newRow("literals") << "a = 12\nb = 2.5\nc = 'it\\'s\\n'\nd = \"x\" 'y'\ne = (7)\nf = None\ng = True\n"
                            << QStringList{"assign a 1:0 = 12",  "assign b 2:0 = 2.5", "assign c 3:0 = it's\n",
                                           "assign d 4:0 = xy",  "assign e 5:0 = 7",   "assign f 6:0 = <none>",
                                           "assign g 7:0 = true"};
  // In Python's syntax tree -3 is a minus applied to 3, so it is not a literal, just as the list
  // and the call are not.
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
  // The marker would be created by either of two statements if the code ran; parsing must leave
  // both undone and still find the name x.
  const QString code = QString("open('%1', 'w').close()\nimport os\nos.system('touch %1')\nx = 1\n").arg(marker);
  const PythonParseResult ok = PythonBridge::parse_python(code);
  QVERIFY(ok.ok);
  QCOMPARE(ok.names.size(), 1);
  QVERIFY(!QFile::exists(marker));

  const PythonParseResult bad = PythonBridge::parse_python("x = 1\ndef f(:\n    pass\n");
  QVERIFY(!bad.ok);
  QCOMPARE(bad.error_type, QString("SyntaxError"));
  // The error is on the line of the broken def, the second one, and no exception is thrown for it:
  // the result itself says that the parse failed.
  QCOMPARE(bad.error_line, 2);
  QVERIFY(!bad.error_message.isEmpty());
  PythonSession::instance().stop();
}

// A step handed to a waiting process sees none of the names, module attributes or environment an earlier step
// left behind, and the next step runs in another process again.
void TestPythonBridge::warm_runs_share_no_names() {
  const qint64 first = waiting_process();
  QVERIFY(first > 0);
  // Leaves traces in four places: the globals of the code, builtins, the pandas module and the
  // environment. It returns its pid to show that it ran in the waiting process.
  const PythonStepResult a = PythonSteps::run_code(
      small_frame(), code_step("import builtins, os\nleak = 1\nbuiltins.tvx_leak = 1\npd.tvx_leak = 1\n"
                               "os.environ['TVX_LEAK'] = '1'\ndef f(df):\n    return os.getpid()\n"));
  QCOMPARE(a.value_text, QString::number(first));
  const QList<qint64> waiting = PythonBridge::spare_pids();
  QCOMPARE(waiting.size(), 1);
  // The process that ran the step is not used again; another one has been made ready.
  QVERIFY(waiting.first() != first);
  const PythonStepResult b = PythonSteps::run_code(
      small_frame(), code_step("import builtins, os\ndef f(df):\n    return ' '.join([str(os.getpid()), "
                               "str('leak' in globals()), str(hasattr(builtins, 'tvx_leak')), "
                               "str(hasattr(pd, 'tvx_leak')), os.environ.get('TVX_LEAK', '-')])\n"));
  // The pid shows that the second step did run in the waiting process, so the three False and the
  // "-" are not merely the result of a cold start.
  QCOMPARE(b.value_text, QString("%1 False False False -").arg(waiting.first()));
  QVERIFY(tavrix_test::wait_until([first] { return process_gone(first); }, 10000));
}

// A step that ends its interpreter fails as it does in a process of its own, and the next step runs.
void TestPythonBridge::crashed_warm_run_data() {
  QTest::addColumn<QString>("code");
  QTest::newRow("os._exit") << "import os\ndef f(df):\n    os._exit(3)\n";
  QTest::newRow("segfault") << "import os, signal\ndef f(df):\n    os.kill(os.getpid(), signal.SIGSEGV)\n";
  // 1 << 60 bytes cannot be allocated, so this one raises an ordinary exception and the process
  // can still report it, unlike in the two cases above.
  QTest::newRow("MemoryError") << "def f(df):\n    return bytearray(1 << 60)\n";
}
void TestPythonBridge::crashed_warm_run() {
  QFETCH(QString, code);
  PythonBridge::stop_spares();
  // The failure of a process started for this run alone is the reference. The same code is then
  // run in a waiting process and must give the same report, word for word.
  const QString cold = failure_of(code);
  QVERIFY2(cold != "no error", qPrintable(cold));
  const qint64 spare = waiting_process();
  QVERIFY(spare > 0);
  QCOMPARE(failure_of(code), cold);
  QVERIFY(tavrix_test::wait_until([spare] { return process_gone(spare); }, 10000));
  const PythonStepResult next =
      PythonSteps::run_code(small_frame(), code_step("import os\ndef f(df):\n    return os.getpid()\n"));
  QVERIFY(next.value_text.toLongLong() > 0);
  // The next step runs in a process other than the one the failed step used.
  QVERIFY(next.value_text.toLongLong() != spare);
}

// Stopping a step that a waiting process took ends that process and what it started; no process is made ready
// in its place until a step ends by itself.
void TestPythonBridge::stopped_warm_run_ends_its_process() {
  // Long enough that the end of the step below comes from the token and not from the time-out.
  core_conf_glbl().python__step_timeout_sec.set(60);
  const qint64 spare = waiting_process();
  QVERIFY(spare > 0);
  const QString pid_file = home_ + "/warm_child.pid";
  QFile::remove(pid_file);
  // Held by shared pointers and copied into the thread's function, so both live as long as either
  // side uses them, also when a failed check leaves the test early.
  auto token = std::make_shared<CancelToken>();
  auto caught = std::make_shared<QString>();
  const Step step = code_step(sleeper_code(pid_file));
  const DataFramePtr frame = small_frame();
  // The run ends before the test does, whatever it finds: the guard stops it and waits for its thread.
  struct Job {
    QThread* thread;
    CancelTokenPtr token;
    // The order matters: the cancel lets the run end, the wait lets the thread finish, and only
    // then may the QThread be deleted, since deleting one that still runs aborts the program.
    ~Job() {
      token->cancel();
      thread->wait();
      delete thread;
    }
    QThread* operator->() const { return thread; }
  } job{QThread::create([token, caught, step, frame] {
          // Ties the token to the run for as long as the scope lives, so it is made in the job's
          // thread, around the call.
          const PythonCancelScope scope(token);
          try {
            PythonSteps::run_code(frame, step);
            *caught = "no error";
          } catch (const CancelledError&) {
            *caught = "CancelledError";
          } catch (const std::exception& e) {
            *caught = e.what();
          }
        }),
        token};
  job->start();
  QVERIFY(tavrix_test::wait_until([&] { return read_pid(pid_file) > 0; }, 20000));
  // The step has taken the waiting process, and no other is made ready while it runs.
  QVERIFY(PythonBridge::spare_pids().isEmpty());
  token->cancel();
  QVERIFY(tavrix_test::wait_until([&] { return job->isFinished(); }, 10000));
  QCOMPARE(*caught, QString("CancelledError"));
  const qint64 child = read_pid(pid_file);
  QVERIFY(tavrix_test::wait_until([spare] { return process_gone(spare); }, 3000));
  QVERIFY(tavrix_test::wait_until([child] { return process_gone(child); }, 3000));
  // Still none after the cancel: only a step that ends by itself leaves a process waiting.
  QVERIFY(PythonBridge::spare_pids().isEmpty());
  QVERIFY(waiting_process() > 0);  // the next step starts a process of its own
}

// A process left waiting ends when the application does: a copy of this program runs one step and returns.
void TestPythonBridge::waiting_process_ends_with_the_application() {
  QProcess app;
  // Starts this same executable in its other mode, handled at the top of main().
  app.start(QCoreApplication::applicationFilePath(), {"--one-warm-step"});
  QVERIFY(app.waitForFinished(120000));
  // The pid must be all that the copy prints on its standard output; any other text makes the
  // conversion give 0, and the next check then shows its error output.
  const qint64 spare = QString::fromUtf8(app.readAllStandardOutput()).trimmed().toLongLong();
  QVERIFY2(spare > 0, qPrintable(app.readAllStandardError()));
  // By now the copy has ended, and nobody else is left to stop the process it had waiting.
  QVERIFY(tavrix_test::wait_until([spare] { return process_gone(spare); }, 10000));
  PythonBridge::stop_spares();
  QVERIFY(PythonBridge::spare_pids().isEmpty());
}

// A step's result comes back once it is written: the interpreter's tear-down runs after it and is not cut short
// (an exit handler still writes its file, the run's own output stays whole, the driver's mark is not in it).
void TestPythonBridge::run_returns_before_the_interpreter_ends() {
  core_conf_glbl().python__step_timeout_sec.set(60);
  const QString late = home_ + "/late.txt";
  const QString code = QStringLiteral(
                           "import atexit, sys, time\n"
                           "def later():\n    time.sleep(3)\n    open(%1, 'w').write('written')\n"
                           "atexit.register(later)\n"
                           "def f(df):\n    print('to the console')\n    sys.stderr.write('and a warning\\n')\n"
                           "    return df\n")
                           .arg("'" + late + "'");
  for (const bool spare : {true, false}) {
    if (spare)
      QVERIFY(waiting_process() > 0);
    else
      PythonBridge::stop_spares();  // a process of its own
    // Removed in each round, or the file of the first round would make the second look as if the
    // result had waited for the handler.
    QFile::remove(late);
    const auto before = ChildProcess::started_pids().size();
    const PythonStepResult r = PythonSteps::run_code(small_frame(), code_step(code));
    // The handler sleeps for three seconds before it writes, so a file that is not there yet shows
    // that the result was returned before the tear-down ended.
    QVERIFY2(!QFile::exists(late), spare ? "spare" : "own process");
    // Both streams are in the console output, and nothing else is: a mark the driver prints for
    // its own use would make this comparison fail.
    QCOMPARE(r.console_output, QString("to the console\nand a warning\n"));
    QVERIFY(r.df && r.df->row_count() == small_frame()->row_count());
    // The handler makes the file before it writes to it.
    const auto written = [&] {
      QFile f(late);
      return f.open(QIODevice::ReadOnly) && f.readAll() == QByteArray("written");
    };
    QVERIFY(tavrix_test::wait_until(written, 20000));
    if (!spare) {
      // The first pid started since `before` is the step's own process; a later one may be the
      // next waiting process. In the spare round the step's process was started before the mark,
      // so this check would follow the wrong one.
      const QList<qint64> started = ChildProcess::started_pids().mid(before);
      QVERIFY(!started.isEmpty());
      QVERIFY(tavrix_test::wait_until([p = started.first()] { return process_gone(p); }, 5000));
    }
  }
}

// A tear-down that does not end (an exit handler that waits) is ended once the run's time-out has passed again; the
// step itself came back with its result.
void TestPythonBridge::a_tear_down_that_does_not_end_is_ended() {
  // Long enough for a loaded machine to start Python and run the step.
  core_conf_glbl().python__step_timeout_sec.set(6);
  const QString pid_file = home_ + "/stuck.pid";
  QFile::remove(pid_file);
  // The handler writes its own pid, that of the interpreter, and then sleeps far longer than the
  // time-out.
  const QString code = QStringLiteral(
                           "import atexit, os, time\n"
                           "def stuck():\n    open(%1, 'w').write(str(os.getpid()))\n    time.sleep(120)\n"
                           "atexit.register(stuck)\n"
                           "def f(df):\n    return df\n")
                           .arg("'" + pid_file + "'");
  const PythonStepResult r = PythonSteps::run_code(small_frame(), code_step(code));
  QVERIFY(r.df && r.df->row_count() == small_frame()->row_count());
  QVERIFY(tavrix_test::wait_until([&] { return read_pid(pid_file) > 0; }, 10000));
  const qint64 stuck = read_pid(pid_file);
  // The result is here and the process still runs: the step did not wait for its tear-down.
  QVERIFY(!process_gone(stuck));
  // The wait leaves room for the six seconds of the time-out and for a slow machine, but is much
  // shorter than the handler's 120 seconds, so the process must have been ended.
  QVERIFY(tavrix_test::wait_until([stuck] { return process_gone(stuck); }, 20000));
}

int main(int argc, char** argv) {
  // Helper mode for waiting_process_ends_with_the_application(). It is handled before QtTest sees
  // the arguments, and it sets the interpreter itself because initTestCase() does not run here.
  // The pid goes to standard output and the process is left waiting on purpose when main()
  // returns.
  if (argc > 1 && QByteArray(argv[1]) == "--one-warm-step") {
    QCoreApplication app(argc, argv);
    core_conf_glbl().python__interpreter.set("/usr/bin/python3");
    const qint64 spare = waiting_process();
    std::printf("%lld\n", static_cast<long long>(spare));
    return spare > 0 ? 0 : 1;
  }
  QCoreApplication app(argc, argv);
  TestPythonBridge t;
  // Needed because this main() is written by hand; QtTest's own main macros set the source path
  // themselves.
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&t, argc, argv);
}
#include "tst_python_bridge.moc"
