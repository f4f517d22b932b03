// Each function of the formula catalogue alone in a one-formula worksheet, exported as the pandas and the Dask
// library and run as a user runs it (python3 ws.py in.csv out.csv, /usr/bin/python3): the file it writes holds
// the worksheet's own rows. Each script runs in a namespace of its own, so a helper another row's code brings
// cannot stand in for one that is missing; one Python process runs them all.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include "support/script_jobs.h"

#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_manager/generate_code_request.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/lang/function_catalogue.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/steps/ordered_map.h"
#include "tavrixcore/steps/step.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "worker_code_export.h"

using namespace tavrixcore;
using tavrixworker::WorkerCodeExport;

namespace {

// Ties, missing values, negative and zero numbers, padded and non-ASCII text, dates of several forms as text.
const QByteArray MAIN_CSV =
    "id,name,price,qty,flag,day,when,amt\n"
    "0,Paris,12.0,12,true,2024-01-01 00:00:00,31/01/2024, 12.5\n"
    "1,Zürich,12.5,13,false,2024-01-02 10:30:15,2024-01-05T10:00:00,1e3\n"
    "2,,,,,,,\n"
    "3,\"  São Paulo \",,0,true,2024-02-29 23:59:59,01/13/2024,abc\n"
    "4,O'Brien,-3.5,-7,false,2023-12-31 23:59:59,bad,-4\n"
    "5,paris,100.0,12,true,2024-01-01 00:00:00,2024/03/04 05:06,.5\n"
    "6,Pa,0.0,1,false,2024-03-31 12:00:00,5.6.2024,7\n"
    "7,a-b-c,2.25,5,true,2020-06-15 08:05:00,2024-02-30,007\n";

// One formula for each function, naming no other function where the function allows it.
const QList<QPair<const char*, const char*>>& formulas() {
  // Built on the first call and handed out by reference. The key must spell the catalogue's name
  // exactly, since every_listed_function_has_a_row compares the two, and it also names files and
  // keys rows_, so a second entry with the same key would replace the first one's result. The
  // formulas use the columns of MAIN_CSV, so a renamed column has to change in both places. NOW
  // and TODAY are compared with past dates, because the sheet and the script read the clock at
  // different moments.
  static const QList<QPair<const char*, const char*>> list = {
      // MATH
      {"ADD", "ADD(col[qty], col[price], 1)"},
      {"SUBTRACT", "SUBTRACT(col[qty], 1)"},
      {"MULTIPLY", "MULTIPLY(col[qty], col[price], 2)"},
      {"DIVIDE", "DIVIDE(col[qty], col[price])"},
      {"MOD", "MOD(col[qty], 5)"},
      {"POWER", "POWER(col[price], 2)"},
      {"ABS", "ABS(col[price])"},
      {"ROUND", "ROUND(col[price], 1)"},
      {"FLOOR", "FLOOR(col[price])"},
      {"CEIL", "CEIL(col[price])"},
      {"TRUNC", "TRUNC(col[price])"},
      {"SIGN", "SIGN(col[price])"},
      {"SQRT", "SQRT(col[price])"},
      {"EXP", "EXP(col[qty])"},
      {"LN", "LN(col[price])"},
      {"LOG10", "LOG10(col[price])"},
      {"LOG", "LOG(col[price], 2)"},
      {"SIN", "SIN(col[price])"},
      {"COS", "COS(col[price])"},
      {"TAN", "TAN(col[price])"},
      {"ASIN", "ASIN(col[price] / 100)"},
      {"ACOS", "ACOS(col[price] / 20)"},
      {"ATAN", "ATAN(col[price])"},
      {"ATAN2", "ATAN2(col[qty], col[price])"},
      {"PI", "PI()"},
      {"CLIP", "CLIP(col[qty], 0, 10)"},
      // TEXT
      {"APPEND", "APPEND(col[name], ' ', col[qty], '/', col[flag])"},
      {"LEFT", "LEFT(col[name], 3)"},
      {"RIGHT", "RIGHT(col[name], 2)"},
      {"MID", "MID(col[name], 2, 3)"},
      {"LEN", "LEN(col[name])"},
      {"UPPER", "UPPER(col[name])"},
      {"LOWER", "LOWER(col[name])"},
      {"PROPER", "PROPER(col[name])"},
      {"TRIM", "TRIM(col[name])"},
      {"LTRIM", "LTRIM(col[name])"},
      {"RTRIM", "RTRIM(col[name])"},
      {"REPLACE", "REPLACE(col[name], 'a', 'A')"},
      {"FIND", "FIND(col[name], 'a')"},
      {"CONTAINS", "CONTAINS(col[name], 'ar')"},
      {"STARTSWITH", "STARTSWITH(col[name], 'P')"},
      {"ENDSWITH", "ENDSWITH(col[name], 's')"},
      {"SPLIT_PART", "SPLIT_PART(col[name], '-', 2)"},
      {"REPEAT", "REPEAT(col[name], 2)"},
      {"PAD_LEFT", "PAD_LEFT(col[name], 8, '0')"},
      {"TEXT", "TEXT(col[price])"},
      {"NUMBER", "NUMBER(col[amt])"},
      // STATISTICS
      {"ROW_SUM", "ROW_SUM(col[qty], col[price])"},
      {"ROW_MEAN", "ROW_MEAN(col[qty], col[price])"},
      {"ROW_MIN", "ROW_MIN(col[qty], col[price])"},
      {"ROW_MAX", "ROW_MAX(col[qty], col[price])"},
      {"ROW_COUNT", "ROW_COUNT(col[name], col[qty], col[price], col[day])"},
      {"ROW_MEDIAN", "ROW_MEDIAN(col[qty], col[price], col[id])"},
      {"COL_SUM", "COL_SUM(col[price])"},
      {"COL_MEAN", "COL_MEAN(col[qty])"},
      {"COL_MEDIAN", "COL_MEDIAN(col[qty])"},
      {"COL_MIN", "COL_MIN(col[price])"},
      {"COL_MAX", "COL_MAX(col[qty])"},
      {"COL_STD", "COL_STD(col[price])"},
      {"COL_COUNT", "COL_COUNT(col[name])"},
      {"ZSCORE", "ZSCORE(col[qty])"},
      {"RANK", "RANK(col[qty])"},
      {"PERCENT_RANK", "PERCENT_RANK(col[qty])"},
      {"CUMSUM", "CUMSUM(col[price])"},
      {"PCT_CHANGE", "PCT_CHANGE(col[price])"},
      {"LAG", "LAG(col[qty], 2)"},
      {"LEAD", "LEAD(col[day])"},
      {"ROLLING_MEAN", "ROLLING_MEAN(col[qty], 2)"},
      // DATETIME
      {"NOW", "NOW() > col[day]"},
      {"TODAY", "TODAY() > col[day]"},
      {"YEAR", "YEAR(col[day])"},
      {"MONTH", "MONTH(col[day])"},
      {"DAY", "DAY(col[day])"},
      {"HOUR", "HOUR(col[day])"},
      {"MINUTE", "MINUTE(col[day])"},
      {"SECOND", "SECOND(col[day])"},
      {"WEEKDAY", "WEEKDAY(col[day])"},
      {"WEEK", "WEEK(col[day])"},
      {"QUARTER", "QUARTER(col[day])"},
      {"DATE", "DATE(2024, 2, col[qty])"},
      {"TO_DATE", "TO_DATE(col[when])"},
      {"DATE_FORMAT", "DATE_FORMAT(col[day], '%Y/%m/%d %H')"},
      {"DATE_ADD", "DATE_ADD(col[day], 1, 'month')"},
      {"DATE_DIFF", "DATE_DIFF('day', col[day], col[day])"},
      {"START_OF", "START_OF(col[day], 'week')"},
      // LOGIC
      {"IF", "IF(col[qty] > 5, 'big', 'small')"},
      {"AND", "AND(col[flag], col[qty] > 0)"},
      {"OR", "OR(col[flag], col[qty] > 12)"},
      {"NOT", "NOT(col[flag])"},
      {"ISBLANK", "ISBLANK(col[name])"},
      {"IFBLANK", "IFBLANK(col[price], 0)"},
      {"EQUAL", "EQUAL(col[name], 'Paris')"},
      {"GREATER", "GREATER(col[qty], 5)"},
      {"LESS", "LESS(col[price], 12.5)"},
      {"BETWEEN", "BETWEEN(col[qty], 1, 12)"},
      {"IN", "IN(col[name], 'Paris', 'Pa')"},
  };
  return list;
}

// The checks here return from this helper alone: a failure marks the running test as failed, but
// the caller goes on. The file is closed, and so flushed, when f leaves scope, which is before
// anyone reads the path.
void write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  QCOMPARE(f.write(bytes), bytes.size());
}

// A cell as compared: a date at midnight without its time, a time's fraction without trailing zeros, a boolean in
// lower case.
QString norm(QString t) {
  // The nine characters are the space and the eight of the time: "2024-01-01 00:00:00" becomes
  // "2024-01-01".
  if (t.endsWith(QLatin1String(" 00:00:00"))) t.chop(9);
  // The lazy second group leaves the trailing zeros to 0*, so "10:30:15.1200" gives "10:30:15.12".
  // With "10:30:15.000" the group is empty and the point is dropped too.
  static const QRegularExpression frac(QStringLiteral("^(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d)\\.(\\d*?)0*$"));
  const auto m = frac.match(t);
  if (m.hasMatch()) t = m.captured(2).isEmpty() ? m.captured(1) : m.captured(1) + '.' + m.captured(2);
  if (t == QLatin1String("True") || t == QLatin1String("False")) t = t.toLower();
  return t;
}

// Text is compared first and numbers second, so "12.0" and "12" agree although their texts differ.
bool same_cell(const QString& sheet, const QString& file) {
  const QString a = norm(sheet), b = norm(file);
  if (a == b) return true;
  bool ok_a = false, ok_b = false;
  const double x = a.toDouble(&ok_a), y = b.toDouble(&ok_b);
  // An empty cell does not parse as a number, so a missing value agrees only with another empty
  // cell and never with 0.
  if (!ok_a || !ok_b) return false;
  // Infinities have to be settled before the tolerance: with x infinite the allowed difference is
  // infinite as well, and any finite y would pass.
  if (std::isinf(x) || std::isinf(y)) return x == y;
  // The tolerance is absolute up to 1 and relative above it: 1e-9 for x = 0.5, 1e-6 for x = 1000.
  return std::fabs(x - y) <= 1e-9 * std::max(1.0, std::fabs(x));
}

GenerateCodeRequest request(TVXEng engine, const QString& name) {
  return GenerateCodeRequest(engine, {"PYTHON_LIB"}, "Main", "", OrderedMap(), name, std::nullopt, std::nullopt,
                             std::nullopt, std::nullopt, std::nullopt, false);
}

// One row's sheet and exports: the sheet's rows (the header first), and per dialect the export's refusal or the
// script written.
struct Row {
  // Cells as text, with a null held as an empty string. Index 0 is the header, so the indices line
  // up with the lines read back from the written file.
  QList<QStringList> sheet;
  QString sheet_error;
  // Both are keyed by dialect_name. An exported dialect has an entry in one of the two, and
  // neither is filled when sheet_error is set.
  QHash<QString, QString> refusal, script;
};

}  // namespace

// The first data row to run triggers run_batch, which fills rows_ and ran_ for the whole table;
// each data row then only looks up its own function and dialect and compares cells. The data rows
// therefore share one Python run, and their order does not matter.
class TestWorkerCodeExportFunctions : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  QString main_;
  QHash<QString, Row> rows_;
  QJsonObject ran_;  // output path -> what the runner gave
  // Set on entry to run_batch, so a batch that fails is not started again by each later data row.
  bool batch_done_ = false;

  static QString dialect_name(TVXEng e) {
    return e == TVXEng::DASK ? QStringLiteral("dask") : QStringLiteral("pandas");
  }

  // This path is both the output argument given to the script and the key its result is looked up
  // by in ran_, so both uses must go through this function.
  QString output_of(const QString& fn, TVXEng e) const {
    return home_.filePath(QStringLiteral("out_%1_%2.csv").arg(fn, dialect_name(e)));
  }

  // The sheet of main.csv and the one formula, and its two exports.
  Row build_row(const QString& fn, const QString& formula) {
    // A fresh manager for each formula keeps the column r of one out of the sheet of the next.
    // Failures are stored in the row because QVERIFY expands to a bare return, which does not fit
    // a function returning a value.
    Row row;
    auto wsm = WorksheetManager::create();
    const OPResult loaded = wsm->load(std::make_shared<LocalFileConnConf>(main_));
    if (!loaded.success) {
      row.sheet_error = loaded.msg;
      return row;
    }
    const Step step(StepType::RUN_FORMULA,
                    {{StepParam::NEW_COLUMN_NAME, QString("r")}, {StepParam::FORMULA_EXPRESSION, formula}});
    for (const OPResult& r : wsm->run_step_list({step}, false))
      if (!r.success) row.sheet_error = r.msg + " " + r.details;
    // A formula the sheet itself cannot compute is not exported; the test reports sheet_error
    // instead.
    if (!row.sheet_error.isEmpty()) return row;
    // Read after the step has run, so that the new column r is among those compared.
    const DataFrame& df = *wsm->ws()->df();
    QStringList header;
    for (int c = 0; c < df.column_count(); ++c) header << df.column(c).name();
    row.sheet << header;
    for (qint64 r = 0; r < df.row_count(); ++r) {
      QStringList cells;
      for (int c = 0; c < df.column_count(); ++c) cells << (df.column(c).is_null(r) ? QString() : df.column(c).text(r));
      row.sheet << cells;
    }
    const QList<Step> steps = wsm->ws()->step_list();
    for (const TVXEng e : {TVXEng::PANDAS, TVXEng::DASK}) {
      const QString name = QStringLiteral("ws_%1_%2").arg(fn.toLower(), dialect_name(e));
      // Caught inside the loop, so a refusal by one dialect leaves the other's script in place.
      try {
        WorkerCodeExport::generate(home_.path(), request(e, name), steps, nullptr, wsm->ws()->step_columns(),
                                   wsm->ws()->step_reads());
        // The path follows from the name given to request(): for ROW_SUM in pandas it is
        // exports/ws_row_sum_pandas/ws_row_sum_pandas.py.
        row.script[dialect_name(e)] = home_.filePath(QStringLiteral("exports/%1/%1.py").arg(name));
      } catch (const Error& err) {
        row.refusal[dialect_name(e)] = err.message();
      }
    }
    return row;
  }

  // Every row's sheet and exports, then every script in one Python process.
  void run_batch() {
    batch_done_ = true;
    QJsonArray jobs;
    for (const auto& [fn, formula] : formulas()) {
      const Row row = build_row(fn, formula);
      rows_.insert(fn, row);
      // A refused dialect has no script and so adds no job.
      for (const TVXEng e : {TVXEng::PANDAS, TVXEng::DASK})
        if (row.script.contains(dialect_name(e)))
          jobs.append(
              QJsonObject{{"script", row.script[dialect_name(e)]}, {"input", main_}, {"output", output_of(fn, e)}});
    }
    // Filled for trouble with the batch as a whole. A single script's failure comes back as
    // "error" in its own entry of ran_ and fails only its own data row.
    QString problem;
    ran_ = tavrix_test::run_script_jobs(home_.path(), jobs, &problem);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
  }

 private slots:
  // Runs before the other tests; build_row and the scripts both read the file written here.
  void initTestCase() {
    QVERIFY(home_.isValid());
    main_ = home_.filePath("main.csv");
    write(main_, MAIN_CSV);
  }

  // The functions the formula builder lists, each with a row below.
  void every_listed_function_has_a_row() {
    // Names are gathered before the check, so one failure lists every function that lacks a
    // formula.
    QStringList missing;
    for (const TVXFunction& f : engine::lang::FunctionCatalogue::records()) {
      bool found = false;
      for (const auto& [fn, formula] : formulas()) found = found || f.name == QLatin1String(fn);
      if (!found) missing << f.name;
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));
  }

  void each_function_alone_gives_the_sheet_data() {
    QTest::addColumn<QString>("fn");
    QTest::addColumn<QString>("dialect");
    // The two dialect strings must equal what dialect_name returns, since the test uses them as
    // keys into refusal.
    for (const auto& [fn, formula] : formulas())
      for (const char* d : {"pandas", "dask"})
        QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(fn, d))) << QString(fn) << QString(d);
  }
  void each_function_alone_gives_the_sheet() {
    QFETCH(QString, fn);
    QFETCH(QString, dialect);
    // Started here and not in initTestCase, so running every_listed_function_has_a_row alone needs
    // no Python.
    if (!batch_done_) run_batch();
    QVERIFY(rows_.contains(fn));
    const Row& row = rows_[fn];
    // Checked first, because a row with a sheet error has neither a refusal nor a script to judge.
    QVERIFY2(row.sheet_error.isEmpty(), qPrintable(row.sheet_error));
    if (row.refusal.contains(dialect)) {
      // A refusal names the step and why, and is never a file that dies.
      const QString why = row.refusal[dialect];
      // Only Dask may refuse, and only with this wording; a refusal from pandas fails the test. An
      // accepted one is shown as skipped, with its first two lines joined into one.
      QVERIFY2(dialect == QLatin1String("dask") && why.contains("has no Dask form"), qPrintable(why));
      QSKIP(qPrintable(why.section('\n', 0, 1).replace('\n', ' ')));
    }
    const TVXEng e = dialect == QLatin1String("dask") ? TVXEng::DASK : TVXEng::PANDAS;
    // An output absent from ran_ gives an empty object, which has no "error" but also no rows, so
    // the size check below fails it: the sheet has at least its header.
    const QJsonObject got = ran_.value(output_of(fn, e)).toObject();
    QVERIFY2(!got.contains("error"), qPrintable(got.value("error").toString()));
    const QJsonArray lines = got.value("rows").toArray();
    QCOMPARE(lines.size(), row.sheet.size());
    for (int r = 0; r < lines.size(); ++r) {
      const QJsonArray cells = lines[r].toArray();
      // The widths must agree before the loop indexes the sheet's row by the file's columns.
      QCOMPARE(cells.size(), row.sheet[r].size());
      // Row 0 compares the column names by the same rule as the data. The three texts enter the
      // message through one arg call, so a "%1" inside a cell is not taken for a placeholder.
      for (int c = 0; c < cells.size(); ++c)
        QVERIFY2(same_cell(row.sheet[r][c], cells[c].toString()),
                 qPrintable(QStringLiteral("row %1, column %2: the sheet holds '%3', the file '%4'")
                                .arg(r)
                                .arg(row.sheet[0][c], row.sheet[r][c], cells[c].toString())));
    }
  }
};

// Runs on a core application, so no display is needed. The moc include has to follow because the
// Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestWorkerCodeExportFunctions)
#include "tst_worker_code_export_functions.moc"
