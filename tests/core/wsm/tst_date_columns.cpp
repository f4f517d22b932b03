/*
 * Writes small CSV files and a workbook that hold a date column, opens them through a worksheet
 * manager and checks the column's type and shown text after every stage. One data-driven test
 * sends each source through steps, saving and reopening, then CSV, JSON, Parquet and workbook
 * exports. It then reopens the source for an hour shift and a monthly sample. The other test
 * changes, fills or retypes cells. Both compare cell texts, because those tell a plain date from a
 * date with a time, which the frame's type name does not.
 */
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "support/test_support.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/sql_quote.h"
#include "tavrixcore/frame/value_text.h"
#include "tavrixcore/wsm/worksheet_manager.h"

using namespace tavrixcore;
using tavrix_test::write_file;
using tavrix_test::write_zip;

namespace {

// Gives no sort direction, so callers rely on the default; the expected rows need it to be
// ascending.
Step sort_by(const QString& col) {
  return Step(StepType::SORT, StepParams{{StepParam::COLUMN_LIST, QStringList{col}}});
}

Step filter(const QString& expr) {
  return Step(StepType::RUN_FILTER, StepParams{{StepParam::FILTER_EXPRESSION, expr}});
}

Step formula(const QString& name, const QString& expr) {
  return Step(StepType::RUN_FORMULA,
              StepParams{{StepParam::NEW_COLUMN_NAME, name}, {StepParam::FORMULA_EXPRESSION, expr}});
}

Step time_sample(const QString& col, const QString& summary, const QString& freq) {
  return Step(StepType::TIME_SAMPLE, StepParams{{StepParam::TIME_SAMPLE_DATE_COL, col},
                                                {StepParam::TIME_SAMPLE_SUMMARY_COL, summary},
                                                {StepParam::TIME_SAMPLE_AGG_METHOD, QStringLiteral("sum")},
                                                {StepParam::TIME_SAMPLE_FREQUENCY, freq}});
}

// Reads the column in row order. The name must exist, since the index is used unchecked. A null
// cell appears in the expected lists as an empty string.
QStringList texts(const DataFramePtr& f, const QString& col) {
  QStringList out;
  const int c = f->column_index(col);
  for (qint64 r = 0; r < f->row_count(); ++r) out << f->value_text(r, c);
  return out;
}

// A file that can't be opened reads as empty bytes, so a missing export shows up as a failed
// comparison in the caller.
QByteArray read_all(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A workbook with one sheet: column "d" (cells styled 1 = yyyy-mm-dd, 2 = yyyy-mm-dd hh:mm) and "v".
void write_xlsx(const QString& path, const QList<QPair<double, int>>& dates) {
  // The header cells are inline strings, which lets the shared string table further down stay
  // empty.
  QByteArray rows = R"(<row r="1"><c r="A1" t="inlineStr"><is><t>d</t></is></c>)"
                    R"(<c r="B1" t="inlineStr"><is><t>v</t></is></c></row>)";
  // Sheet rows count from 1 and the header takes the first, so data starts at row 2.
  int r = 2;
  for (const auto& [serial, style] : dates) {
    const QByteArray n = QByteArray::number(r);
    rows += "<row r=\"" + n + "\">";
    // A negative serial writes no A cell at all, which is how a row gets an empty date while still
    // having a "v". Serial 45351 is written as 45351.00.
    if (serial >= 0)
      rows += "<c r=\"A" + n + "\" s=\"" + QByteArray::number(style) + "\"><v>" + QByteArray::number(serial, 'f', 2) +
              "</v></c>";
    // Sheet row 2 gets 1, row 3 gets 2 and so on, the same "v" values as in the CSV sources, so
    // all sources can share the expected export lines.
    rows += "<c r=\"B" + n + "\"><v>" + QByteArray::number(r - 1) + "</v></c></row>";
    ++r;
  }
  const QByteArray ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  // The parts refer to each other and must change together: the sheet's r:id matches the
  // relationship Id, whose target is relative to xl/. A cell's s attribute is a zero-based index
  // into cellXfs, so s="1" picks the second xf, number format 164, yyyy-mm-dd.
  write_zip(path, {{"xl/workbook.xml", "<workbook xmlns=\"" + ns + "\" xmlns:r=\"" + rel +
                                           "\"><sheets><sheet name=\"s\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
                                           "</workbook>"},
                   {"xl/_rels/workbook.xml.rels",
                    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                    "<Relationship Id=\"rId1\" Type=\"" +
                        rel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
                   {"xl/sharedStrings.xml", "<sst xmlns=\"" + ns + "\"/>"},
                   {"xl/styles.xml", "<styleSheet xmlns=\"" + ns +
                                         "\"><numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd\"/>"
                                         "<numFmt numFmtId=\"165\" formatCode=\"yyyy-mm-dd hh:mm\"/></numFmts>"
                                         "<cellXfs count=\"3\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/>"
                                         "<xf numFmtId=\"165\"/></cellXfs></styleSheet>"},
                   {"xl/worksheets/sheet1.xml",
                    "<worksheet xmlns=\"" + ns + "\"><sheetData>" + rows + "</sheetData></worksheet>"}});
}

}  // namespace

// The test functions share only the directory; each opens its own managers, so steps run in one
// can't affect another.
class TestDateColumns : public QObject {
  Q_OBJECT
  QString dir_;

  // Stops the whole run when loading fails, because QVERIFY returns without a value and can't be
  // used in a function that returns one.
  WorksheetManagerPtr open(const QString& path) {
    auto wsm = WorksheetManager::create({}, SamplingSettings());
    const OPResult r = wsm->load(std::make_shared<LocalFileConnConf>(path));
    if (!r.success) qFatal("%s", qPrintable(path + ": " + r.msgs_text() + r.details));
    // Runs the steps that the file brought along besides its load step, which matters for saved
    // worksheets. An empty frame is returned as loaded.
    if (!wsm->ws()->df()->empty()) wsm->run_step_list(wsm->ws()->steps_without_load_step(), true);
    return wsm;
  }

 private slots:
  // Qt Test calls this before the first test function, so the directory is set when sources are
  // written.
  void initTestCase() { dir_ = tavrix_test::temp_dir("dates"); }

  // Each source: the column "d" as loaded, after sort + filter on a date + YEAR formula, and the file types
  // that hold it (Parquet column type, JSON value of the first kept row).
  void dates_through_steps_save_and_exports_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");  // CSV text; "" for the workbook below
    QTest::addColumn<QStringList>("loaded");
    QTest::addColumn<QStringList>("kept");  // sorted, from 2024-01-01 on
    QTest::addColumn<QStringList>("years");
    QTest::addColumn<QString>("parquet_type");
    QTest::addColumn<QStringList>("monthly");  // time sample labels of month starts

    // The December row is absent from the kept rows but present in the monthly labels, because the
    // sample runs on a freshly opened source without the filter.
    QTest::newRow("csv dates") << "dates.csv" << QByteArray("d,v\n2024-02-29,1\n2023-12-01,2\n2024-01-31,3\n")
                               << QStringList{"2024-02-29", "2023-12-01", "2024-01-31"}
                               << QStringList{"2024-01-31", "2024-02-29"} << QStringList{"2024", "2024"} << "DATE"
                               << QStringList{"2023-12-01", "2024-01-01", "2024-02-01"};
    // The empty date passes loading as a null, then fails the filter and adds no month to the
    // sample.
    QTest::newRow("csv dates with nulls")
        << "nulls.csv" << QByteArray("d,v\n2024-02-29,1\n,2\n2024-01-31,3\n")
        << QStringList{"2024-02-29", "", "2024-01-31"} << QStringList{"2024-01-31", "2024-02-29"}
        << QStringList{"2024", "2024"} << "DATE" << QStringList{"2024-01-01", "2024-02-01"};
    // A single time of day turns the whole column into times, so the plain dates read back with
    // 00:00:00.
    QTest::newRow("csv dates and times")
        << "mixed.csv" << QByteArray("d,v\n2024-02-29 10:30:00,1\n2023-12-01,2\n2024-01-31,3\n")
        << QStringList{"2024-02-29 10:30:00", "2023-12-01 00:00:00", "2024-01-31 00:00:00"}
        << QStringList{"2024-01-31 00:00:00", "2024-02-29 10:30:00"} << QStringList{"2024", "2024"} << "TIMESTAMP"
        << QStringList{"2023-12-01 00:00:00", "2024-01-01 00:00:00", "2024-02-01 00:00:00"};
    // Same dates and gap as the CSV with nulls, so the expected values match it.
    QTest::newRow("xlsx dates") << "dates.xlsx" << QByteArray() << QStringList{"2024-02-29", "", "2024-01-31"}
                                << QStringList{"2024-01-31", "2024-02-29"} << QStringList{"2024", "2024"} << "DATE"
                                << QStringList{"2024-01-01", "2024-02-01"};
  }
  void dates_through_steps_save_and_exports() {
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, loaded);
    QFETCH(QStringList, kept);
    QFETCH(QStringList, years);
    QFETCH(QString, parquet_type);
    QFETCH(QStringList, monthly);
    QString src = dir_ + "/" + file;
    if (content.isEmpty())
      write_xlsx(src, {{45351, 1}, {-1, 1}, {45322, 1}});  // 2024-02-29, empty, 2024-01-31
    else
      write_file(dir_, file, content);

    auto wsm = open(src);
    // Holds for plain dates and for timed sources alike; the Parquet type checked further down
    // tells them apart.
    QCOMPARE(wsm->ws()->df()->dtype_name(0), QStringLiteral("datetime64[ns]"));
    QCOMPARE(texts(wsm->ws()->df(), "d"), loaded);
    // The unique values a filter picks from read as the cells do.
    QCOMPARE(value_text(wsm->get_unique_values("d", 1).first()), loaded[0]);

    // The steps run as one batch in this order. Of the three loaded rows, the filter leaves
    // January 31 and February 29, which the sort has put in ascending order.
    const QList<OPResult> rs =
        wsm->run_step_list({sort_by("d"), filter("col[d] >= '2024-01-01'"), formula("y", "YEAR(col[d])")}, false);
    for (const OPResult& r : rs) QVERIFY2(r.success, qPrintable(r.msgs_text() + r.details));
    QCOMPARE(texts(wsm->ws()->df(), "d"), kept);
    QCOMPARE(texts(wsm->ws()->df(), "y"), years);

    // The worksheet file keeps the type, with and without its rows.
    for (const bool with_data : {true, false}) {
      // The suffix keeps the two saved forms from overwriting each other, and the source name
      // keeps the data rows apart.
      const QString ws = dir_ + "/" + file + (with_data ? "_rows" : "_steps") + CoreDef::APP_FILE_TYPE;
      const OPResult saved = wsm->save_ws(std::make_shared<LocalFileConnConf>(ws), with_data);
      QVERIFY2(saved.success, qPrintable(saved.msgs_text() + saved.details));
      auto back = open(ws);
      QCOMPARE(back->ws()->df()->dtype_name(0), QStringLiteral("datetime64[ns]"));
      QCOMPARE(texts(back->ws()->df(), "d"), kept);
      QCOMPARE(texts(back->ws()->df(), "y"), years);
    }

    const QString csv = dir_ + "/" + file + ".out.csv";
    QVERIFY(wsm->export_to_csv(csv).success);
    // The "v" values show that rows moved as a whole: January 31 was the third source row and
    // February 29 the first, hence 3 before 1.
    QCOMPARE(read_all(csv), ("d,v,y\n" + kept[0] + ",3,2024\n" + kept[1] + ",1,2024\n").toUtf8());
    const QString json = dir_ + "/" + file + ".out.json";
    QVERIFY(wsm->export_to_json(json).success);
    const QJsonArray recs = QJsonDocument::fromJson(read_all(json)).array();
    QCOMPARE(recs.size(), 2);
    for (int i = 0; i < 2; ++i) {
      QString expect = kept[i];
      // A plain date has 10 characters and stays as it is. In a longer text, index 10 is the space
      // before the time, so "2024-01-31 00:00:00" is expected as "2024-01-31T00:00:00".
      if (expect.size() > 10) expect[10] = QLatin1Char('T');
      QCOMPARE(recs[i].toObject().value("d").toString(), expect);
    }
    const QString pq = dir_ + "/" + file + ".out.parquet";
    QVERIFY(wsm->export_to_parquet(pq).success);
    auto& con = engine::Engine::instance().thread_connection();
    // One row is enough, as a Parquet column has a single type. The path becomes part of the SQL
    // text and so is quoted as a literal.
    const QString back_type =
        con.query_value(QStringLiteral("SELECT typeof(d) FROM read_parquet(%1) LIMIT 1").arg(engine::quote_literal(pq)))
            .toString();
    QCOMPARE(back_type, parquet_type);

    const QString xl = dir_ + "/" + file + ".out.xlsx";
    const OPResult x = wsm->export_to_xl(xl);
    QVERIFY2(x.success, qPrintable(x.msgs_text() + x.details));
    // Loading the exported workbook again shows that its cells are still recognised as dates, with
    // their times where they had any.
    QCOMPARE(texts(open(xl)->ws()->df(), "d"), kept);

    // Adding hours makes times.
    auto times = open(src);
    const OPResult added = times->run_step_list({formula("h", "DATE_ADD(col[d], 3, 'hour')")}, false).first();
    QVERIFY2(added.success, qPrintable(added.msgs_text() + added.details));
    // Row 0 is February 29 in source order. The timed source goes from 10:30 to 13:30; a plain
    // date counts from midnight and gives 03:00.
    QCOMPARE(times->ws()->df()->value_text(0, times->ws()->df()->column_index("h")),
             QString(content.contains("10:30") ? "2024-02-29 13:30:00" : "2024-02-29 03:00:00"));

    auto sampled = open(src);
    // Only the month labels are compared, not the sums; they replace the dates in column "d".
    const OPResult ts = sampled->run_step_list({time_sample("d", "v", "MS")}, false).first();
    QVERIFY2(ts.success, qPrintable(ts.msgs_text() + ts.details));
    QCOMPARE(texts(sampled->ws()->df(), "d"), monthly);
  }

  // Change Values, a custom missing-value fill and a change to text keep a date column's dates as they show;
  // a time of day makes times.
  void changed_values_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("texts");
    // The change rows replace January 31, the third cell; the null in the second must stay empty.
    QTest::newRow("change to a date") << "change"
                                      << "2024-03-01" << QStringList{"2024-02-29", "", "2024-03-01"};
    // The new value's time affects the untouched first cell too, which now shows midnight.
    QTest::newRow("change to a time") << "change"
                                      << "2024-03-01 10:00"
                                      << QStringList{"2024-02-29 00:00:00", "", "2024-03-01 10:00:00"};
    // A value that is no date is accepted, and the remaining date must keep its short form without
    // a time.
    QTest::newRow("change to a text") << "change"
                                      << "soon" << QStringList{"2024-02-29", "", "soon"};
    QTest::newRow("fill with a date") << "fill"
                                      << "2020-05-06" << QStringList{"2024-02-29", "2020-05-06", "2024-01-31"};
    QTest::newRow("type Text") << "type"
                               << "Text" << QStringList{"2024-02-29", "", "2024-01-31"};
  }
  void changed_values() {
    QFETCH(QString, kind);
    QFETCH(QString, value);
    QFETCH(QStringList, texts);
    // Any kind other than "fill" or "type" builds the value change, which names the old date by
    // its shown text.
    const Step step =
        kind == "fill"
            ? Step(StepType::HANDLE_MISSING, StepParams{{StepParam::COLUMN_LIST, QStringList{"d"}},
                                                        {StepParam::HANDLE_MISSING_TECHNIQUE, QStringLiteral("custom")},
                                                        {StepParam::HANDLE_MISSING_CUSTOM_VALUE, value}})
        : kind == "type"
            ? Step(StepType::CHANGE_COLUMN_TYPE,
                   StepParams{{StepParam::COLUMN_NAME, QStringLiteral("d")}, {StepParam::COLUMN_TYPE, value}})
            : Step(StepType::UPDATE_VALUES, StepParams{{StepParam::COLUMN_NAME, QStringLiteral("d")},
                                                       {StepParam::OLD_VALUE, QStringLiteral("2024-01-31")},
                                                       {StepParam::NEW_VALUE, value}});
    // The file is written anew for each data row, so every kind of step starts from the same three
    // rows.
    auto wsm = open(write_file(dir_, "change.csv", "d,v\n2024-02-29,1\n,2\n2024-01-31,3\n"));
    const OPResult r = wsm->run_step_list({step}, false).first();
    QVERIFY2(r.success, qPrintable(r.msgs_text() + r.details));
    // The fetched list named texts hides the helper function, so the call needs the leading ::.
    QCOMPARE(::texts(wsm->ws()->df(), "d"), texts);
  }
};

// Runs without a GUI application object. The moc include after it is needed because the Q_OBJECT
// class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(TestDateColumns)
#include "tst_date_columns.moc"
