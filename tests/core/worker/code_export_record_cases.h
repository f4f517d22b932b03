#pragma once

// The files whose read the load record decides (missing words, quoting after a separator and a space, JSON values,
// encodings, lines left out), and the run of one through exported code against the sheet's Export Data.

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "support/code_export_runs.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_manager/generate_code_request.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/steps/ordered_map.h"
#include "tavrixcore/steps/step.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "worker_code_export.h"

namespace tavrix_test {

using namespace tavrixcore;

struct RecordCase {
  const char* tag;
  QByteArray bytes;
  QString file_name = QStringLiteral("data.csv");
  QByteArray right;  // a joined right file's bytes ("" for no join)
};

// A workbook whose text column "when" holds whole days in a date format and in a format with a time, a date and time,
// and a text; "" where /usr/bin/python3 has no openpyxl to write it.
inline QByteArray dates_workbook() {
  static const QByteArray bytes = [] {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import datetime, sys, openpyxl\n"
                             "book = openpyxl.Workbook()\n"
                             "sheet = book.active\n"
                             "sheet.append(['id', 'when'])\n"
                             "D = datetime.datetime\n"
                             "for i, v, f in [(1, D(2024, 1, 2), 'yyyy-mm-dd'),\n"
                             "                (2, D(2024, 2, 28, 10, 30), 'yyyy-mm-dd hh:mm:ss'),\n"
                             "                (3, D(2024, 2, 29), 'yyyy-mm-dd'), (4, 'later', None),\n"
                             "                (5, D(2024, 3, 1), 'yyyy-mm-dd hh:mm')]:\n"
                             "    sheet.append([i, v])\n"
                             "    if f:\n"
                             "        sheet.cell(row=sheet.max_row, column=2).number_format = f\n"
                             "book.save(sys.argv[1])\n"),
              path});
    py.waitForFinished(60000);
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  return bytes;
}

inline QList<RecordCase> record_cases() {
  QList<RecordCase> out{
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
       QByteArray("\xff\xfei\0d\0,\0n\0\n\0001\0,\0\xe9\0\n\0002\0,\0b\0\n", 27)},
      {"Windows-1252 with the undefined byte 0x81",
       "id,name\n1,a\x81"
       "b\n2,caf\xe9\n3,\x80uro\n"},
      {"two title comments and comment lines among the rows", commented(2, 54)},
      {"a quote left open", stray_quote(true)},
      {"a repeated header", paged(40)},
      {"a report's footer total below a blank line", report(3, true)},
      {"comment titles, checkpoints, a stray quote and a footer", orders(2, 40, {24}, true)},
  };
  if (!dates_workbook().isEmpty())
    out << RecordCase{"a workbook's text column of dates and times", dates_workbook(), QStringLiteral("data.xlsx")};
  return out;
}

// Exports the sheet read from `bytes` (with a join of `right` and a sort where given) in the form and engine given,
// runs the code as a user runs it and compares its output with the sheet's Export Data.
// `known`: a difference the code still has, said as QtTest's expected failure ("refused: ..." where the code stops).
inline void check_read_by_the_record(const QByteArray& bytes, const QString& file_name, const QByteArray& right,
                                     const QString& form, const QString& engine, bool sorted,
                                     const QString& known = {}) {
  QTemporaryDir home;
  QVERIFY(home.isValid());
  const QString src = home.filePath(file_name), target = home.filePath("export.csv");
  write(src, bytes);
  auto wsm = WorksheetManager::create();
  // Every row in the sheet, as the script reads every row (a larger file's sheet is otherwise a sample).
  const OPResult loaded = wsm->load(std::make_shared<LocalFileConnConf>(src, QStringLiteral("ALL")));
  QVERIFY2(loaded.success, qPrintable(loaded.msg));
  QList<Step> steps;
  if (!right.isEmpty()) {
    const QString right_path = home.filePath("right.csv");
    write(right_path, right);
    steps << Step(StepType::JOIN, {{StepParam::CONN_CONF,
                                    QVariant::fromValue<ConnConfPtr>(std::make_shared<LocalFileConnConf>(right_path))},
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
  tavrixworker::WorkerCodeExport::generate(home.path(), GenerateCodeRequest::from_json(r.to_json()),
                                           wsm->ws()->step_list());
  const QString dir = home.filePath("exports/ws1");
  const bool lib = form == QLatin1String("PYTHON_LIB");
  const QString err = ScriptRunner::instance().run(dir + (lib ? "/ws1.py" : "/ws1.ipynb"), home.path(), !lib);
  // The record the code reads by, beside a failure.
  QByteArray record;
  for (const QByteArray& line : read(dir + "/ws1.py").split('\n'))
    if (line.startsWith("SOURCE_COLUMNS") || line.startsWith("SOURCE_DIALECT") || line.startsWith("RIGHT_"))
      record += line.left(600) + '\n';
  const bool refused = known.startsWith(QLatin1String("refused: "));
  if (refused) QEXPECT_FAIL("", qPrintable(known), Abort);
  QVERIFY2(err.isEmpty(), qPrintable(err + '\n' + record));
  const QByteArray got = read(home.filePath("export_ws1.csv")), want = read(target);
  if (!known.isEmpty() && !refused) QEXPECT_FAIL("", qPrintable(known), Abort);
  QVERIFY2(got == want, qPrintable(first_difference(got, want) + '\n' + record));
}

// The rows of a table of every case, with no step and with a sort, through `engine` ("PANDAS", "DASK"); `what`
// begins each row's name.
inline void record_rows(const char* what, const char* engine) {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("file_name");
  QTest::addColumn<QByteArray>("right");
  QTest::addColumn<QString>("engine");
  QTest::addColumn<bool>("sorted");
  for (const RecordCase& c : record_cases())
    for (const bool sorted : {false, true})
      QTest::newRow(qPrintable(QStringLiteral("%1 %2 %3%4")
                                   .arg(QLatin1String(what), QLatin1String(engine), QLatin1String(c.tag),
                                        sorted ? QStringLiteral(", sorted") : QString())))
          << c.bytes << c.file_name << c.right << QString::fromLatin1(engine) << sorted;
}

// The current row of a record_rows table, exported in `form`.
inline void check_record_row(const QString& form) {
  QFETCH(QByteArray, bytes);
  QFETCH(QString, file_name);
  QFETCH(QByteArray, right);
  QFETCH(QString, engine);
  QFETCH(bool, sorted);
  check_read_by_the_record(bytes, file_name, right, form, engine, sorted);
}

}  // namespace tavrix_test
