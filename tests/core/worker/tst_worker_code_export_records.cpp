// The exported reader replays the record of the worksheet's read: files whose missing words, quoting, JSON values
// and encodings the reader decided, exported with no step and with a sort as the pandas and the Dask library and
// as the notebook, run with /usr/bin/python3: the output is the sheet's own Export Data, byte for byte.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_manager/generate_code_request.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/steps/ordered_map.h"
#include "tavrixcore/steps/step.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "worker_code_export.h"

using namespace tavrixcore;
using tavrixworker::WorkerCodeExport;

namespace {

struct RecordCase {
  const char* tag;
  QByteArray bytes;
  QString file_name = QStringLiteral("data.csv");
  QByteArray right;  // a joined right file's bytes ("" for no join)
};

QByteArray many_rows(const QByteArray& head, int n, const std::function<QByteArray(int)>& row) {
  QByteArray b = head;
  for (int i = 0; i < n; ++i) b += row(i) + '\n';
  return b;
}

// 300 rows below two comment lines, with a comment line among them every 50 rows from the file's line `first`.
QByteArray commented(int titles, int first, int every = 51) {
  QByteArray b;
  for (int k = 0; k < titles; ++k) b += "# title comment " + QByteArray::number(k + 1) + '\n';
  b += "id,name,n\n";
  qint64 line = titles + 1;
  for (int i = 0; i < 300; ++i) {
    if (first > 0 && (line + 1 - first) % every == 0 && line + 1 >= first) {
      b += "# checkpoint\n";
      ++line;
    }
    b += QByteArray::number(i + 1) + ",name " + QByteArray::number(i) + "," + QByteArray::number(i % 7) + '\n';
    ++line;
  }
  return b;
}

// 100 rows, the 25th with a quote left open when `stray`.
QByteArray stray_quote(bool stray) {
  return many_rows("id,name,amount\n", 100, [stray](int i) {
    return stray && i == 24
               ? QByteArray("25000,\"broken, field,250000")
               : QByteArray::number(i + 1) + ",name " + QByteArray::number(i) + "," + QByteArray::number(i * 10);
  });
}

// A paged export: the header repeated every 40 rows.
QByteArray paged(int every) {
  return many_rows("id,name,n\n", 120, [every](int i) {
    return (i > 0 && i % every == 0 ? QByteArray("id,name,n\n") : QByteArray()) + QByteArray::number(i + 1) + ",n" +
           QByteArray::number(i) + "," + QByteArray::number(i % 5);
  });
}

QList<RecordCase> record_cases() {
  return {
      {"dump nulls in every kind of column",
       "id,s,n,x,b,d\n1,a,5,1.5,true,2024-01-02\n2,\\N,\\N,\\N,\\N,\\N\n3,c,7,2.5,false,2024-03-04\n"},
      {"a text column of dump nulls", "id,s\n1,a\n2,\\N\n3,c\n"},
      {"missing words in a date column", "id,t\n1,2024-01-02\n2,n/a\n3,N/A\n4,NA\n5,-\n6,NULL\n7,null\n8,2024-02-29\n"},
      {"missing words in a timestamp column",
       "id,t\n1,2024-01-02 10:00:00\n2,n/a\n3,2024-02-29 23:59:01\n4,NULL\n5,-\n"},
      {"missing words in a time column", "id,t\n1,10:00:00\n2,n/a\n3,23:59:01\n4,null\n5,-\n"},
      {"a joined right file of dump nulls", "id,v\n1,a\n2,b\n3,c\n", QStringLiteral("data.csv"),
       "id,n,d\n1,\\N,2024-01-02\n2,7,\\N\n3,8,2024-03-04\n"},
      {"quoted fields after a comma and a space", "a, b, c\n1, \"x\", 2.5\n2, y, 3.5\n3, \"q, r\", 4\n"},
      {"quoted fields after a semicolon and a space", "a; b; c\n1; \"x; y\"; 2\n2; z; 3\n3; \"w\"; 4\n"},
      {"JSON floats and lists",
       "[{\"id\": 1, \"x\": 3.57, \"l\": [\"a\", \"b\"]}, {\"id\": 2, \"x\": 3.97, \"l\": [\"c\"]},"
       " {\"id\": 3, \"x\": 0.1, \"l\": []}]",
       QStringLiteral("data.json")},
      {"UTF-16 LE with a mark, one byte short",
       QByteArray("\xff\xfei\0d\0,\0n\0\n\0001\0,\0\xe9\0\n\0002\0,\0b\0\n", 29)},
      {"Windows-1252 with the undefined byte 0x81",
       "id,name\n1,a\x81"
       "b\n2,caf\xe9\n3,\x80uro\n"},
      {"two title comments and comment lines among the rows", commented(2, 54)},
      {"a quote left open", stray_quote(true)},
      {"a repeated header", paged(40)},
  };
}

void write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs Python with the given arguments in `cwd`; the error output when it fails.
QString python(const QStringList& args, const QString& cwd) {
  QProcess py;
  py.setWorkingDirectory(cwd);
  py.start("/usr/bin/python3", args);
  if (!py.waitForFinished(120000)) return QStringLiteral("python3 did not finish");
  return py.exitCode() == 0 ? QString() : QString::fromUtf8(py.readAllStandardError().right(3000));
}

// The first line where two texts differ, for the message.
QString first_difference(const QByteArray& got, const QByteArray& want) {
  const QList<QByteArray> a = got.split('\n'), b = want.split('\n');
  for (qsizetype k = 0; k < std::max(a.size(), b.size()); ++k)
    if (a.value(k) != b.value(k))
      return QStringLiteral("line %1: %2 where Export Data has %3")
          .arg(k + 1)
          .arg(QString::fromUtf8(a.value(k)), QString::fromUtf8(b.value(k)));
  return QString();
}

}  // namespace

class TestWorkerCodeExportRecords : public QObject {
  Q_OBJECT

 private slots:
  void files_read_by_the_record_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("file_name");
    QTest::addColumn<QByteArray>("right");
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("sorted");
    const QList<std::pair<const char*, const char*>> forms{
        {"PYTHON_LIB", "PANDAS"}, {"PYTHON_LIB", "DASK"}, {"JUPYTER", "PANDAS"}};
    for (const RecordCase& c : record_cases())
      for (const auto& [form, engine] : forms)
        for (const bool sorted : {false, true})
          QTest::newRow(qPrintable(QStringLiteral("%1 %2 %3%4")
                                       .arg(QLatin1String(form == QLatin1String("JUPYTER") ? "notebook" : "library"),
                                            QLatin1String(engine), QLatin1String(c.tag),
                                            sorted ? QStringLiteral(", sorted") : QString())))
              << c.bytes << c.file_name << c.right << QString::fromLatin1(form) << QString::fromLatin1(engine)
              << sorted;
  }
  void files_read_by_the_record() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, file_name);
    QFETCH(QByteArray, right);
    QFETCH(QString, form);
    QFETCH(QString, engine);
    QFETCH(bool, sorted);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString src = home.filePath(file_name), target = home.filePath("export.csv");
    write(src, bytes);
    auto wsm = WorksheetManager::create();
    const OPResult loaded = wsm->load(std::make_shared<LocalFileConnConf>(src));
    QVERIFY2(loaded.success, qPrintable(loaded.msg));
    QList<Step> steps;
    if (!right.isEmpty()) {
      const QString right_path = home.filePath("right.csv");
      write(right_path, right);
      steps << Step(
          StepType::JOIN,
          {{StepParam::CONN_CONF, QVariant::fromValue<ConnConfPtr>(std::make_shared<LocalFileConnConf>(right_path))},
           {StepParam::RIGHT_WS_UUID, QString("right-ws")},
           {StepParam::LEFT_KEY_COLUMN_NAME, QString("id")},
           {StepParam::RIGHT_KEY_COLUMN_NAME, QString("id")},
           {StepParam::JOIN_TECHNIQUE, QString("left")},
           {StepParam::JOIN_SUFFIX_FOR_OVERLAP, QString("_right")},
           {StepParam::JOIN_SUMMARY_COLUMN, false}});
    }
    if (sorted) {
      const QString first = wsm->ws()->df()->column(0).name();
      steps << Step(StepType::SORT,
                    {{StepParam::COLUMN_LIST, QStringList{first}}, {StepParam::ASCENDING_LIST, QVariantList{false}}});
    }
    for (const OPResult& ran : wsm->run_step_list(steps, false)) QVERIFY2(ran.success, qPrintable(ran.msg));
    const OPResult exported = wsm->export_to_csv(target);
    QVERIFY2(exported.success, qPrintable(exported.msg));
    const Step save(StepType::SAVE, {{StepParam::CONN_CONF,
                                      QVariant::fromValue<ConnConfPtr>(std::make_shared<LocalFileConnConf>(target))}});
    GenerateCodeRequest r(TVXEng_from_string(engine), {form}, "Main", "", OrderedMap(), "ws1", save.to_dict(),
                          std::nullopt, std::nullopt, std::nullopt, std::nullopt, false);
    r.step_columns = wsm->step_columns_json();
    WorkerCodeExport::generate(home.path(), GenerateCodeRequest::from_json(r.to_json()), wsm->ws()->step_list());
    const QString dir = home.filePath("exports/ws1");
    const QString err = form == QLatin1String("PYTHON_LIB")
                            ? python({dir + "/ws1.py"}, home.path())
                            // The code cells in order, as a notebook runs them.
                            : python({"-c",
                                      "import json, sys\n"
                                      "nb = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                                      "scope = {'__name__': '__main__'}\n"
                                      "for cell in nb['cells']:\n"
                                      "    if cell['cell_type'] == 'code':\n"
                                      "        exec(compile(''.join(cell['source']), 'cell', 'exec'), scope)\n",
                                      dir + "/ws1.ipynb"},
                                     home.path());
    // The record the code reads by, beside a failure.
    QByteArray record;
    for (const QByteArray& line : read(dir + "/ws1.py").split('\n'))
      if (line.startsWith("SOURCE_DIALECT") || line.startsWith("RIGHT_")) record += line.left(600) + '\n';
    QVERIFY2(err.isEmpty(), qPrintable(err + '\n' + record));
    const QByteArray got = read(home.filePath("export_ws1.csv")), want = read(target);
    QVERIFY2(got == want, qPrintable(first_difference(got, want) + '\n' + record));
  }

  // A library made from one file, run on another of its shape: the lines the reader left out by a rule are left out
  // of the other file wherever they stand, a line it rewrote is not written into the other file, and a file that
  // breaks the shape is refused, naming the line.
  void another_file_of_the_shape_data() {
    QTest::addColumn<QByteArray>("made_from");
    QTest::addColumn<QByteArray>("other");
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("refusal");  // "" where the other file's Export Data is written
    struct Other {
      const char* tag;
      QByteArray made_from, other;
      const char* refusal = "";
    };
    const QList<Other> others{
        {"the comment lines left out", commented(2, 54), commented(2, 0)},
        {"one title comment in place of two", commented(2, 54), commented(1, 54)},
        {"comment lines elsewhere", commented(2, 54), commented(2, 20, 37)},
        {"a quote left open, then a clean file", stray_quote(true), stray_quote(false)},
        {"a repeated header elsewhere", paged(40), paged(25)},
        {"a title line, then two", "Sales report\nid,name,n\n1,a,5\n2,b,6\n3,c,7\n4,d,8\n",
         "Sales report\nRegion north\nid,name,n\n1,a,5\n2,b,6\n", "Line 2 of"},
    };
    for (const char* e : {"PANDAS", "DASK"})
      for (const Other& o : others)
        QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(e), QLatin1String(o.tag))))
            << o.made_from << o.other << QString::fromLatin1(e) << QString::fromLatin1(o.refusal);
  }
  void another_file_of_the_shape() {
    QFETCH(QByteArray, made_from);
    QFETCH(QByteArray, other);
    QFETCH(QString, engine);
    QFETCH(QString, refusal);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString src = home.filePath("data.csv"), next = home.filePath("next.csv");
    const QString want_path = home.filePath("want.csv"), out = home.filePath("out.csv");
    write(src, made_from);
    write(next, other);
    auto wsm = WorksheetManager::create();
    const OPResult loaded = wsm->load(std::make_shared<LocalFileConnConf>(src));
    QVERIFY2(loaded.success, qPrintable(loaded.msg));
    GenerateCodeRequest r(TVXEng_from_string(engine), {"PYTHON_LIB"}, "Main", "", OrderedMap(), "ws1", std::nullopt,
                          std::nullopt, std::nullopt, std::nullopt, std::nullopt, false);
    r.step_columns = wsm->step_columns_json();
    WorkerCodeExport::generate(home.path(), GenerateCodeRequest::from_json(r.to_json()), wsm->ws()->step_list());
    const QString err = python({home.filePath("exports/ws1/ws1.py"), next, out}, home.path());
    if (!refusal.isEmpty()) {
      QVERIFY2(err.contains(refusal), qPrintable(err));
      QVERIFY(!QFile::exists(out));
      return;
    }
    QVERIFY2(err.isEmpty(), qPrintable(err));
    auto sheet = WorksheetManager::create();
    const OPResult other_loaded = sheet->load(std::make_shared<LocalFileConnConf>(next));
    QVERIFY2(other_loaded.success, qPrintable(other_loaded.msg));
    QVERIFY(sheet->export_to_csv(want_path).success);
    const QByteArray got = read(out), want = read(want_path);
    QVERIFY2(got == want, qPrintable(first_difference(got, want)));
  }
};

QTEST_GUILESS_MAIN(TestWorkerCodeExportRecords)
#include "tst_worker_code_export_records.moc"
