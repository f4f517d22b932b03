// A library made from one file, run on another file of its shape with /usr/bin/python3, as a library exists to run:
// the lines the reader left out by a rule are left out of the other file wherever they stand, a line it rewrote is
// not written into the other file, and a file that breaks the shape is refused, naming the line.

#include <QFile>
#include <QJsonArray>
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
    QTest::addColumn<QString>("form");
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
        // A stray quote is repaired by the reader's rule wherever it stands.
        {"a quote left open, then one elsewhere", stray_quote(true), stray_quote(true, {69})},
        {"a quote left open, then two elsewhere", stray_quote(true), stray_quote(true, {9, 80})},
        {"a quote left open on the last row", stray_quote(true), stray_quote(true, {99})},
        {"a quote left open, then a value over two lines", stray_quote(true),
         "id,name,amount\n1,a,10\n2,\"two\nlines\",20\n3,c,30\n4,d,40\n"},
        // Lines a backslash joins are joined by the reader's rule wherever they stand.
        {"a line end escaped, then one elsewhere", escaped_line_ends({0}), escaped_line_ends({6})},
        {"a line end escaped, then two elsewhere", escaped_line_ends({0}), escaped_line_ends({3, 11})},
        {"a line end escaped, then a file without", escaped_line_ends({0}), escaped_line_ends({})},
        // A footer is told by the reader's footer rule, and a file without one keeps every row.
        {"a footer total, then another", report(3, true), report(7, true, "Q2")},
        {"a footer total, then a file without", report(3, true), report(7, false, "Q2")},
        {"a footer total, then a last row below a blank line", report(3, true),
         report(5, false) + "\nregion 9,1,1.5\n"},
        // Every rule at once: titles, checkpoints, a stray quote and a footer, each standing elsewhere or missing.
        {"orders, then each line elsewhere", orders(2, 40, {24}, true), orders(1, 25, {60, 101}, true)},
        {"orders, then a clean file", orders(2, 40, {24}, true), orders(2, 0, {}, false)},
        {"orders, then a stray quote and no footer", orders(2, 40, {24}, true), orders(3, 70, {5}, false)},
        // No line above the header: a file whose first line is not that header is refused, naming the line.
        {"a header, then a title line above it", "id,name,n\n1,a,5\n2,b,6\n3,c,7\n",
         "Sales report\nid,name,n\n1,a,5\n2,b,6\n", "Line 1 of"},
        {"a header, then its columns in another order", "id,name,n\n1,a,5\n2,b,6\n3,c,7\n", "name,id,n\na,1,5\nb,2,6\n",
         "Line 1 of"},
        {"a header, then the same file", "id,name,n\n1,a,5\n2,b,6\n3,c,7\n", "id,name,n\n4,d,8\n5,e,9\n"},
    };
    for (const auto& [e, form] : QList<std::pair<const char*, const char*>>{
             {"PANDAS", "PYTHON_LIB"}, {"DASK", "PYTHON_LIB"}, {"PANDAS", "JUPYTER"}})
      for (const Other& o : others)
        QTest::newRow(qPrintable(QStringLiteral("%1 %2%3").arg(
            QLatin1String(e), QLatin1String(form) == QLatin1String("JUPYTER") ? "notebook " : "",
            QLatin1String(o.tag))))
            << o.made_from << o.other << QString::fromLatin1(e) << QString::fromLatin1(form)
            << QString::fromLatin1(o.refusal);
  }
  void another_file_of_the_shape() {
    QFETCH(QByteArray, made_from);
    QFETCH(QByteArray, other);
    QFETCH(QString, engine);
    QFETCH(QString, form);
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
    GenerateCodeRequest r(TVXEng_from_string(engine), {form}, "Main", "", OrderedMap(), "ws1", std::nullopt,
                          std::nullopt, std::nullopt, std::nullopt, std::nullopt, false);
    r.step_columns = wsm->step_columns_json();
    WorkerCodeExport::generate(home.path(), GenerateCodeRequest::from_json(r.to_json()), wsm->ws()->step_list());
    const QString err = form == QLatin1String("PYTHON_LIB")
                            ? python({home.filePath("exports/ws1/ws1.py"), next, out}, home.path())
                            // The cells in order, the input and output set below the first as a user sets them.
                            : python({"-c",
                                      "import json, sys\n"
                                      "nb = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                                      "scope = {'__name__': '__main__'}\n"
                                      "cells = [c for c in nb['cells'] if c['cell_type'] == 'code']\n"
                                      "for k, cell in enumerate(cells):\n"
                                      "    exec(compile(''.join(cell['source']), 'cell', 'exec'), scope)\n"
                                      "    if k == 0:\n"
                                      "        scope['SOURCE_PATH'], scope['OUTPUT_PATH'] = sys.argv[2], sys.argv[3]\n"
                                      "        scope['READ_PATHS'] = [sys.argv[2]]\n",
                                      home.filePath("exports/ws1/ws1.ipynb"), next, out},
                                     home.path());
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

  // A record saved before a repaired record over lines was counted whole names the fields of its first line alone:
  // read back, its repair rewrites a line to the fields of the file's records (its columns, else its header's).
  void an_older_repair_count_is_the_records_width_data() {
    QTest::addColumn<QJsonObject>("record");
    QTest::addColumn<int>("fields");
    const QJsonArray three{QJsonObject{{"name", "id"}, {"kind", "integer"}},
                           QJsonObject{{"name", "note"}, {"kind", "text"}},
                           QJsonObject{{"name", "n"}, {"kind", "integer"}}};
    const QJsonObject base{{"encoding", "utf-8"}, {"delim", ","}, {"quote", "\""}, {"header_line", "id,note,n"}};
    const auto with = [&](std::initializer_list<std::pair<const char*, QJsonValue>> more) {
      QJsonObject o = base;
      for (const auto& [k, v] : more) o.insert(QLatin1String(k), v);
      return o;
    };
    QTest::newRow("the first line's two fields of three columns")
        << with({{"quote_fields", 2}, {"columns", three}}) << 3;
    QTest::newRow("no columns: the header's fields")
        << with({{"quote_fields", 1}, {"delim", ";"}, {"header_line", "a;\"b;c\";d;e"}}) << 4;
    QTest::newRow("the record's width stays") << with({{"quote_fields", 3}, {"columns", three}}) << 3;
    QTest::newRow("more fields than columns stay") << with({{"quote_fields", 5}, {"columns", three}}) << 5;
    QTest::newRow("no repair stays none") << with({{"columns", three}}) << 0;
  }
  void an_older_repair_count_is_the_records_width() {
    QFETCH(QJsonObject, record);
    QFETCH(int, fields);
    QCOMPARE(engine::load_record_from_json(record).quote_fields, fields);
  }
};

QTEST_GUILESS_MAIN(TestWorkerCodeExportOtherFiles)
#include "tst_worker_code_export_other_files.moc"
