// A library made from one file, run on another file of its shape with /usr/bin/python3, as a library exists to run:
// the lines the reader left out by a rule are left out of the other file wherever they stand, a line it rewrote is
// not written into the other file, and a file that breaks the shape is refused, naming the line.

#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include "code_export_forms.h"
#include "support/code_export_runs.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_manager/generate_code_request.h"
#include "tavrixcore/engine/load_record.h"
#include "tavrixcore/engine/table_handle.h"
#include "tavrixcore/steps/ordered_map.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "worker_code_export.h"

using namespace tavrixcore;
using tavrixworker::WorkerCodeExport;
using namespace tavrix_test;

class TestWorkerCodeExportOtherFiles : public QObject {
  Q_OBJECT

 private slots:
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
        {"title comments alone, three in place of two", commented(2, 0), commented(3, 0)},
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

  // A record saved before the rules names the comment lines by number alone: the code holds the rules found in the
  // file it was read from, and no line number.
  void an_older_record_gives_the_rules() {
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString src = home.filePath("data.csv");
    const QByteArray bytes = commented(2, 54);
    write(src, bytes);
    auto wsm = WorksheetManager::create();
    QVERIFY(wsm->load(std::make_shared<LocalFileConnConf>(src)).success);
    const auto record = wsm->current_table()->load_record();
    QVERIFY(record);
    QJsonObject o = engine::load_record_to_json(*record);
    for (const char* k : {"repaired_from", "header_line", "title_comments", "comment_lines", "repeated_header"})
      o.remove(QLatin1String(k));
    QJsonObject lines;
    const QList<QByteArray> text = bytes.split('\n');
    for (qsizetype k = 3; k < text.size(); ++k)
      if (text[k].startsWith('#')) lines.insert(QString::number(k + 1), QString());
    QCOMPARE(lines.size(), 5);  // lines 54, 105, 156, 207 and 258
    o.insert("repaired", lines);
    const QString dialect = tavrixworker::code_export::csv_dialect_literal(engine::load_record_from_json(o), src);
    QVERIFY2(dialect.contains("\"title_comments\": True") && dialect.contains("\"comment_lines\": \"#\"") &&
                 !dialect.contains("repaired"),
             qPrintable(dialect));
  }
};

QTEST_GUILESS_MAIN(TestWorkerCodeExportOtherFiles)
#include "tst_worker_code_export_other_files.moc"
