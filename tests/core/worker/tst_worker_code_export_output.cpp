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
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_manager/generate_code_request.h"
#include "tavrixcore/core_def/errors.h"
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
};

QTEST_GUILESS_MAIN(TestWorkerCodeExportOutput)
#include "tst_worker_code_export_output.moc"
