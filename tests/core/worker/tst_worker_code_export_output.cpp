// Where the exported code writes and what it reads, run as a user runs it with /usr/bin/python3: a run without
// an output never writes over the worksheet's own Export Data file.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "support/full_disk.h"
#include "support/polluted_files.h"
#include "support/script_jobs.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_manager/generate_code_request.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/sql_quote.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/steps/ordered_map.h"
#include "tavrixcore/steps/step.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "worker_code_export.h"

using namespace tavrixcore;
using tavrixworker::WorkerCodeExport;

namespace {

const QByteArray MAIN_CSV =
    "id,name,qty\n"
    "3,Zoe,2.5\n"
    "1,amy,\n"
    "2,bob,4.0\n";

const QByteArray SAVED = "the worksheet's own export, kept\n";

void write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The sheet's rows as the exported code writes them, the header first.
QByteArray sheet_csv(const DataFrame& df) {
  QStringList lines;
  QStringList header;
  for (int c = 0; c < df.column_count(); ++c) header << df.column(c).name();
  lines << header.join(',');
  for (qint64 r = 0; r < df.row_count(); ++r) {
    QStringList cells;
    for (int c = 0; c < df.column_count(); ++c) cells << (df.column(c).is_null(r) ? QString() : df.column(c).text(r));
    lines << cells.join(',');
  }
  return (lines.join('\n') + '\n').toUtf8();
}

// Runs Python code with the given arguments; the error output when it fails.
QString python(const QStringList& args, const QString& cwd) {
  QProcess py;
  py.setWorkingDirectory(cwd);
  py.start("/usr/bin/python3", args);
  if (!py.waitForFinished(120000)) return QStringLiteral("python3 did not finish");
  return py.exitCode() == 0 ? QString() : QString::fromUtf8(py.readAllStandardError().right(3000));
}

}  // namespace

class TestWorkerCodeExportOutput : public QObject {
  Q_OBJECT

 private slots:
  // The library run without an output file, the notebook's cells run in order and the workflow's task run
  // without parameters: each writes the result beside the Export Data file, which keeps its bytes.
  void a_run_without_an_output_keeps_the_export_file_data() {
    QTest::addColumn<QString>("templ");
    QTest::addColumn<QString>("engine");
    for (const char* e : {"PANDAS", "DASK"}) {
      QTest::newRow(qPrintable(QStringLiteral("library %1").arg(e))) << "PYTHON_LIB" << e;
      QTest::newRow(qPrintable(QStringLiteral("notebook %1").arg(e))) << "JUPYTER" << e;
      QTest::newRow(qPrintable(QStringLiteral("workflow %1").arg(e))) << "AIRFLOW" << e;
    }
  }
  void a_run_without_an_output_keeps_the_export_file() {
    QFETCH(QString, templ);
    QFETCH(QString, engine);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString src = home.filePath("main.csv"), target = home.filePath("sales out.csv");
    write(src, MAIN_CSV);
    write(target, SAVED);
    auto wsm = WorksheetManager::create();
    QVERIFY(wsm->load(std::make_shared<LocalFileConnConf>(src)).success);
    const Step sort(StepType::SORT,
                    {{StepParam::COLUMN_LIST, QStringList{"id"}}, {StepParam::ASCENDING_LIST, QVariantList{true}}});
    for (const OPResult& r : wsm->run_step_list({sort}, false)) QVERIFY2(r.success, qPrintable(r.msg));
    const Step save(StepType::SAVE, {{StepParam::CONN_CONF,
                                      QVariant::fromValue<ConnConfPtr>(std::make_shared<LocalFileConnConf>(target))}});
    GenerateCodeRequest r(TVXEng_from_string(engine), {templ}, "Main", "", OrderedMap(), "ws1", save.to_dict(),
                          std::nullopt, std::nullopt, std::nullopt, std::nullopt, false);
    r.step_columns = wsm->step_columns_json();
    WorkerCodeExport::generate(home.path(), GenerateCodeRequest::from_json(r.to_json()), wsm->ws()->step_list());
    const QString dir = home.filePath("exports/ws1");
    QString err;
    if (templ == "PYTHON_LIB") {
      err = python({dir + "/ws1.py"}, home.path());
    } else if (templ == "JUPYTER") {
      // The code cells in order, as a notebook runs them.
      err = python({"-c",
                    "import json, sys\n"
                    "nb = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                    "scope = {'__name__': '__main__'}\n"
                    "for cell in nb['cells']:\n"
                    "    if cell['cell_type'] == 'code':\n"
                    "        exec(compile(''.join(cell['source']), 'cell', 'exec'), scope)\n",
                    dir + "/ws1.ipynb"},
                   home.path());
    } else {
      err = python({"-c",
                    "import importlib.util, sys\n"
                    "spec = importlib.util.spec_from_file_location('ws1_dag', sys.argv[1])\n"
                    "m = importlib.util.module_from_spec(spec)\n"
                    "spec.loader.exec_module(m)\n"
                    "print(m.run_steps())\n",
                    dir + "/ws1_dag.py"},
                   home.path());
    }
    QVERIFY2(err.isEmpty(), qPrintable(err));
    QCOMPARE(read(target), SAVED);
    QCOMPARE(read(home.filePath("sales out_ws1.csv")), sheet_csv(*wsm->ws()->df()));
    QVERIFY2(read(dir + "/README.md").contains("writes `sales out_ws1.csv` beside the worksheet's Export Data file"),
             read(dir + "/README.md").constData());
    // Given an output, the library writes there.
    if (templ == "PYTHON_LIB") {
      QVERIFY(QFile::remove(home.filePath("sales out_ws1.csv")));
      QVERIFY2(python({dir + "/ws1.py", src, home.filePath("given.csv")}, home.path()).isEmpty(), "run with output");
      QCOMPARE(read(home.filePath("given.csv")), sheet_csv(*wsm->ws()->df()));
      QVERIFY(!QFile::exists(home.filePath("sales out_ws1.csv")));
      QCOMPARE(read(target), SAVED);
    }
  }

  // Given a .jsonl or .ndjson output, the library writes JSON lines (a record a line, no array), which reopen in the
  // worksheet as the sheet it ran from.
  void a_json_lines_output_reopens_as_the_sheet_data() {
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("name");
    for (const char* e : {"PANDAS", "DASK"})
      for (const char* n : {"given.jsonl", "given.ndjson"})
        QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(e, n))) << e << n;
  }
  void a_json_lines_output_reopens_as_the_sheet() {
    QFETCH(QString, engine);
    QFETCH(QString, name);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString src = home.filePath("main.csv"), out = home.filePath(name);
    write(src, MAIN_CSV);
    auto wsm = WorksheetManager::create();
    QVERIFY(wsm->load(std::make_shared<LocalFileConnConf>(src)).success);
    GenerateCodeRequest r(TVXEng_from_string(engine), {"PYTHON_LIB"}, "Main", "", OrderedMap(), "ws1", std::nullopt,
                          std::nullopt, std::nullopt, std::nullopt, std::nullopt, false);
    r.step_columns = wsm->step_columns_json();
    WorkerCodeExport::generate(home.path(), GenerateCodeRequest::from_json(r.to_json()), wsm->ws()->step_list());
    const QString err = python({home.filePath("exports/ws1/ws1.py"), src, out}, home.path());
    QVERIFY2(err.isEmpty(), qPrintable(err));
    const QByteArray bytes = read(out);
    QVERIFY2(bytes.startsWith("{") && bytes.endsWith("}\n"), bytes.constData());
    const QList<QByteArray> lines = bytes.chopped(1).split('\n');
    const DataFrame& sheet = *wsm->ws()->df();
    QCOMPARE(lines.size(), sheet.row_count());
    for (const QByteArray& line : lines) QVERIFY2(QJsonDocument::fromJson(line).isObject(), line.constData());
    auto back = WorksheetManager::create();
    QVERIFY(back->load(std::make_shared<LocalFileConnConf>(out)).success);
    QCOMPARE(sheet_csv(*back->ws()->df()), sheet_csv(sheet));
  }

  // An output given on the command line that is the run's own input, by whatever path (a link among them), is
  // refused naming it, and the input keeps its bytes; a folder, or a folder that is not there, is named plainly.
  void a_given_output_that_is_an_input_is_refused_data() {
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("said");
    for (const char* e : {"PANDAS", "DASK"}) {
      const auto row_tag = [e](const char* tag) { return QStringLiteral("%1 %2").arg(tag, e).toUtf8(); };
      const QString reads = QStringLiteral("is a file this code reads (in.csv): give the run another output file");
      QTest::newRow(row_tag("the input").constData()) << e << "in.csv"
                                                      << "in.csv " + reads;
      QTest::newRow(row_tag("the input by ./").constData()) << e << "./in.csv"
                                                            << "./in.csv " + reads;
      QTest::newRow(row_tag("the input by a folder and ..").constData()) << e << "sub/../in.csv"
                                                                         << "sub/../in.csv " + reads;
      QTest::newRow(row_tag("a link to the input").constData()) << e << "link.csv"
                                                                << "link.csv " + reads;
      QTest::newRow(row_tag("a folder").constData()) << e << "sub"
                                                     << "sub is a folder: give the run an output file, not a folder";
      QTest::newRow(row_tag("a missing folder").constData()) << e << "gone/out.csv"
                                                             << "gone/out.csv cannot be written: its folder ";
    }
  }
  void a_given_output_that_is_an_input_is_refused() {
    QFETCH(QString, engine);
    QFETCH(QString, output);
    QFETCH(QString, said);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString src = home.filePath("in.csv");
    write(src, MAIN_CSV);
    QVERIFY(QDir(home.path()).mkdir("sub"));
    QVERIFY(QFile::link(src, home.filePath("link.csv")));
    auto wsm = WorksheetManager::create();
    QVERIFY(wsm->load(std::make_shared<LocalFileConnConf>(src)).success);
    GenerateCodeRequest r(TVXEng_from_string(engine), {"PYTHON_LIB"}, "Main", "", OrderedMap(), "r", std::nullopt,
                          std::nullopt, std::nullopt, std::nullopt, std::nullopt, false);
    WorkerCodeExport::generate(home.path(), r, wsm->ws()->step_list());
    QVERIFY(QFile::copy(home.filePath("exports/r/r.py"), home.filePath("r.py")));
    QProcess py;
    py.setWorkingDirectory(home.path());
    py.start("/usr/bin/python3", {"r.py", "in.csv", output});
    QVERIFY(py.waitForFinished(120000));
    const QString err = QString::fromUtf8(py.readAllStandardError());
    QVERIFY2(py.exitCode() != 0, qPrintable(err));
    QVERIFY2(err.startsWith(said), qPrintable(err));
    QVERIFY2(!err.contains("Traceback"), qPrintable(err));
    QCOMPARE(read(src), MAIN_CSV);
    QVERIFY(QFileInfo(home.filePath("sub")).isDir());
  }

  // Without an Export Data file nor an output argument, the library's command line says that it wrote nothing,
  // instead of ending silently, and writes no file.
  void a_run_without_any_output_says_so_data() {
    QTest::addColumn<QString>("engine");
    QTest::newRow("PANDAS") << "PANDAS";
    QTest::newRow("DASK") << "DASK";
  }
  void a_run_without_any_output_says_so() {
    QFETCH(QString, engine);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString src = home.filePath("main.csv");
    write(src, MAIN_CSV);
    auto wsm = WorksheetManager::create();
    QVERIFY(wsm->load(std::make_shared<LocalFileConnConf>(src)).success);
    GenerateCodeRequest r(TVXEng_from_string(engine), {"PYTHON_LIB"}, "Main", "", OrderedMap(), "ws1", std::nullopt,
                          std::nullopt, std::nullopt, std::nullopt, std::nullopt, false);
    WorkerCodeExport::generate(home.path(), r, wsm->ws()->step_list());
    QProcess py;
    py.setWorkingDirectory(home.path());
    py.start("/usr/bin/python3", {home.filePath("exports/ws1/ws1.py")});
    QVERIFY(py.waitForFinished(120000));
    const QString err = QString::fromUtf8(py.readAllStandardError());
    QVERIFY2(py.exitCode() == 0, qPrintable(err));
    QVERIFY2(err.contains("3 rows made; no output file was given, so nothing was written"), qPrintable(err));
    QCOMPARE(QDir(home.path()).entryList(QDir::Files), QStringList({"main.csv"}));
  }

  // The default output never names a file the code reads: the source q_q.csv beside the Export Data file q.csv
  // of the export q. The library, the notebook and the workflow's run_steps() write q_q_2.csv, and the source keeps
  // its bytes; a library run given that file as its input refuses to write over it.
  void the_default_output_is_never_the_source_data() {
    QTest::addColumn<QString>("templ");
    QTest::addColumn<QString>("engine");
    for (const char* e : {"PANDAS", "DASK"}) {
      QTest::newRow(qPrintable(QStringLiteral("library %1").arg(e))) << "PYTHON_LIB" << e;
      QTest::newRow(qPrintable(QStringLiteral("notebook %1").arg(e))) << "JUPYTER" << e;
      QTest::newRow(qPrintable(QStringLiteral("workflow %1").arg(e))) << "AIRFLOW" << e;
    }
  }
  void the_default_output_is_never_the_source() {
    QFETCH(QString, templ);
    QFETCH(QString, engine);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString src = home.filePath("q_q.csv"), target = home.filePath("q.csv");
    write(src, MAIN_CSV);
    auto wsm = WorksheetManager::create();
    QVERIFY(wsm->load(std::make_shared<LocalFileConnConf>(src)).success);
    const Step formula(StepType::RUN_FORMULA, {{StepParam::NEW_COLUMN_NAME, QString("twice")},
                                               {StepParam::FORMULA_EXPRESSION, QString("col[qty] * 2")}});
    for (const OPResult& r : wsm->run_step_list({formula}, false)) QVERIFY2(r.success, qPrintable(r.msg));
    const Step save(StepType::SAVE, {{StepParam::CONN_CONF,
                                      QVariant::fromValue<ConnConfPtr>(std::make_shared<LocalFileConnConf>(target))}});
    GenerateCodeRequest r(TVXEng_from_string(engine), {templ}, "Main", "", OrderedMap(), "q", save.to_dict(),
                          std::nullopt, std::nullopt, std::nullopt, std::nullopt, false);
    r.step_columns = wsm->step_columns_json();
    WorkerCodeExport::generate(home.path(), GenerateCodeRequest::from_json(r.to_json()), wsm->ws()->step_list());
    const QString dir = home.filePath("exports/q");
    QString err;
    if (templ == "PYTHON_LIB") {
      err = python({dir + "/q.py"}, home.path());
    } else if (templ == "JUPYTER") {
      err = python({"-c",
                    "import json, sys\n"
                    "nb = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                    "scope = {'__name__': '__main__'}\n"
                    "for cell in nb['cells']:\n"
                    "    if cell['cell_type'] == 'code':\n"
                    "        exec(compile(''.join(cell['source']), 'cell', 'exec'), scope)\n",
                    dir + "/q.ipynb"},
                   home.path());
    } else {
      err = python({"-c",
                    "import importlib.util, sys\n"
                    "spec = importlib.util.spec_from_file_location('q_dag', sys.argv[1])\n"
                    "m = importlib.util.module_from_spec(spec)\n"
                    "spec.loader.exec_module(m)\n"
                    "print(m.run_steps())\n",
                    dir + "/q_dag.py"},
                   home.path());
    }
    QVERIFY2(err.isEmpty(), qPrintable(err));
    QCOMPARE(read(src), MAIN_CSV);
    QCOMPARE(read(home.filePath("q_q_2.csv")), sheet_csv(*wsm->ws()->df()));
    if (templ == "PYTHON_LIB") {
      write(home.filePath("q_q_2.csv"), MAIN_CSV);
      err = python({dir + "/q.py", home.filePath("q_q_2.csv")}, home.path());
      QVERIFY2(err.contains("q_q_2.csv is a file this code reads: give the run an output file"), qPrintable(err));
      QCOMPARE(read(home.filePath("q_q_2.csv")), MAIN_CSV);
    }
  }

  // A write that fails part way (a disk with less room than the result) leaves the file there before it as it
  // was, and no part of the new one.
  void a_failed_write_keeps_the_file_before() {
    QTemporaryDir home;
    QVERIFY(home.isValid());
    tavrix_test::FullDisk disk(home.filePath("small"));
    if (!disk.mounted()) QSKIP(qPrintable(disk.why()));
    const QString src = home.filePath("main.csv"), out = disk.folder() + "/out.csv";
    QByteArray rows = "id,name,qty\n";
    for (int i = 0; i < 4000; ++i) rows += QByteArray::number(i) + ",name " + QByteArray::number(i) + ",2.5\n";
    write(src, rows);
    write(out, SAVED);
    auto wsm = WorksheetManager::create();
    QVERIFY(wsm->load(std::make_shared<LocalFileConnConf>(src)).success);
    GenerateCodeRequest r(TVXEng::PANDAS, {"PYTHON_LIB"}, "Main", "", OrderedMap(), "ws1", std::nullopt, std::nullopt,
                          std::nullopt, std::nullopt, std::nullopt, false);
    WorkerCodeExport::generate(home.path(), r, wsm->ws()->step_list());
    QVERIFY(disk.fill(16));
    const QString err = python({home.filePath("exports/ws1/ws1.py"), src, out}, home.path());
    QVERIFY2(err.contains("No space left on device"), qPrintable(err));
    QCOMPARE(read(out), SAVED);
    QCOMPARE(QDir(disk.folder()).entryList(QDir::Files | QDir::Hidden), QStringList({".filler", "out.csv"}));
  }

  // The reader's messy files: rows that break the quoting (which the worksheet's reader rewrites), other
  // separators and quote marks, lines above the header, no header, rows with more or fewer fields, zero bytes,
  // text in other encodings. The exported code reads each as the worksheet did, where pandas alone stops with a
  // parse error or splits the rows otherwise.
  void messy_files_read_as_the_sheet_data() {
    QTest::addColumn<int>("unused");
    for (const auto& p : tavrix_test::polluted_files()) QTest::newRow(p.tag) << 0;
  }
  void messy_files_read_as_the_sheet() {
    if (messy_.isEmpty()) run_messy();
    const QString tag = QString::fromUtf8(QTest::currentDataTag());
    QVERIFY(messy_.contains(tag));
    const MessyRow& row = messy_[tag];
    QVERIFY2(row.error.isEmpty(), qPrintable(row.error));
    const QJsonObject ran = messy_ran_.value(row.out).toObject();
    const QString err = ran.value("error").toString();
    QVERIFY2(err.isEmpty(), qPrintable(err));
    const QJsonArray got = ran.value("rows").toArray();
    QCOMPARE(got.size(), row.sheet.size() + 1);
    for (int r = 0; r < row.sheet.size(); ++r) {
      QStringList cells;
      for (const auto& v : got[r + 1].toArray()) cells << v.toString();
      QCOMPARE(cells, row.sheet[r]);
    }
  }

  // The exact decimal columns the code computes in floats (here a Parquet file's, read by a formula that divides)
  // are named first in the library, the notebook and the README; an exact formula's column is not (a fraction
  // times an exact decimal stays exact), nor is a file without them.
  void exact_decimal_columns_are_named_as_floats() {
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString src = home.filePath("amounts.parquet");
    engine::Engine::instance().thread_connection().execute(
        QStringLiteral("COPY (SELECT i AS id, CAST(i * 1.2345 AS DECIMAL(18,4)) AS amount, 'n' || i AS name FROM "
                       "range(5) t(i)) TO %1 (FORMAT parquet)")
            .arg(engine::quote_literal(src)));
    auto wsm = WorksheetManager::create();
    QVERIFY(wsm->load(std::make_shared<LocalFileConnConf>(src)).success);
    const QList<Step> formulas{
        Step(StepType::RUN_FORMULA, {{StepParam::NEW_COLUMN_NAME, QString("twice")},
                                     {StepParam::FORMULA_EXPRESSION, QString("col[amount] * 2")}}),
        Step(StepType::RUN_FORMULA, {{StepParam::NEW_COLUMN_NAME, QString("half")},
                                     {StepParam::FORMULA_EXPRESSION, QString("col[amount] / 2")}}),
        Step(StepType::RUN_FORMULA, {{StepParam::NEW_COLUMN_NAME, QString("part")},
                                     {StepParam::FORMULA_EXPRESSION, QString("col[amount] * 0.5")}}),
        Step(StepType::RUN_FORMULA,
             {{StepParam::NEW_COLUMN_NAME, QString("next")}, {StepParam::FORMULA_EXPRESSION, QString("col[id] + 1")}})};
    for (const OPResult& r : wsm->run_step_list(formulas, false)) QVERIFY2(r.success, qPrintable(r.msg));
    GenerateCodeRequest r(TVXEng::PANDAS, {"PYTHON_LIB", "JUPYTER"}, "Main", "", OrderedMap(), "ws1", std::nullopt,
                          std::nullopt, std::nullopt, std::nullopt, std::nullopt, false);
    r.step_columns = wsm->step_columns_json();
    QString note;
    WorkerCodeExport::generate(home.path(), GenerateCodeRequest::from_json(r.to_json()), wsm->ws()->step_list(), &note);
    const QString said = QStringLiteral(
        "Computes in floats (about 15 significant digits) what the worksheet keeps as exact decimals: the column "
        "'amount'.");
    QVERIFY2(note.startsWith(said), qPrintable(note));
    const QString dir = home.filePath("exports/ws1");
    QVERIFY2(read(dir + "/ws1.py").startsWith("\"\"\"" + said.toUtf8()), read(dir + "/ws1.py").left(400).constData());
    QVERIFY2(read(dir + "/README.md").contains(said.toUtf8()), read(dir + "/README.md").constData());
    const QJsonArray cells = QJsonDocument::fromJson(read(dir + "/ws1.ipynb")).object().value("cells").toArray();
    QVERIFY(cells.first().toObject().value("source").toArray().first().toString().startsWith(said));
    // A sheet of floats says nothing of them.
    const QString csv = home.filePath("main.csv");
    write(csv, MAIN_CSV);
    auto plain = WorksheetManager::create();
    QVERIFY(plain->load(std::make_shared<LocalFileConnConf>(csv)).success);
    WorkerCodeExport::generate(home.path(), r, plain->ws()->step_list(), &note);
    QCOMPARE(note, QString());
    QVERIFY(!read(dir + "/ws1.py").contains("Computes in floats"));
  }

 private:
  struct MessyRow {
    QString src, out, error;
    QList<QStringList> sheet;
  };
  QTemporaryDir messy_dir_;
  QHash<QString, MessyRow> messy_;
  QJsonObject messy_ran_;

  // Each messy file's sheet and export, then every script in one Python process, each in a namespace of its own
  // as its command line runs it.
  void run_messy() {
    QVERIFY(messy_dir_.isValid());
    QJsonArray jobs;
    int n = 0;
    for (const auto& p : tavrix_test::polluted_files()) {
      MessyRow row;
      const QString home = messy_dir_.filePath(QString::number(n++));
      QVERIFY(QDir().mkpath(home));
      row.src = home + "/polluted.csv";
      row.out = home + "/out.csv";
      write(row.src, p.bytes);
      auto wsm = WorksheetManager::create();
      const OPResult loaded = wsm->load(std::make_shared<LocalFileConnConf>(row.src));
      if (!loaded.success) {
        row.error = loaded.msg;
        messy_.insert(p.tag, row);
        continue;
      }
      GenerateCodeRequest r(TVXEng::PANDAS, {"PYTHON_LIB"}, "Main", "", OrderedMap(), "ws1", std::nullopt, std::nullopt,
                            std::nullopt, std::nullopt, std::nullopt, false);
      r.step_columns = wsm->step_columns_json();
      WorkerCodeExport::generate(home, GenerateCodeRequest::from_json(r.to_json()), wsm->ws()->step_list());
      const DataFrame& df = *wsm->ws()->df();
      for (qint64 k = 0; k < df.row_count(); ++k) {
        QStringList cells;
        for (int c = 0; c < df.column_count(); ++c)
          cells << (df.column(c).is_null(k) ? QString() : df.column(c).text(k));
        row.sheet << cells;
      }
      jobs.append(QJsonObject{{"script", home + "/exports/ws1/ws1.py"}, {"input", row.src}, {"output", row.out}});
      messy_.insert(p.tag, row);
    }
    QString problem;
    messy_ran_ = tavrix_test::run_script_jobs(messy_dir_.path(), jobs, &problem);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
  }
};

QTEST_GUILESS_MAIN(TestWorkerCodeExportOutput)
#include "tst_worker_code_export_output.moc"
