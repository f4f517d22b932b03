// The readers of files other than delimited ones (JSON, workbooks) and of a pasted block: each column's kind, and
// the words for a missing value, decided by the counts of every value, and every number's text as the file holds it.
#include <QtTest>

#include "support/test_support.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/exporter.h"
#include "tavrixcore/engine/file_reader.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/frame/pasted_text.h"

using namespace tavrixcore;
using namespace tavrixcore::engine;

namespace {

QString write_file(const QString& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir + QLatin1Char('/') + name;
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write fixture");
  f.write(bytes);
  return path;
}

DataFramePtr read(const QString& path, QString* warning = nullptr) {
  auto& eng = Engine::instance();
  auto out = FileReader::read(eng.thread_connection(), path, eng.new_table_name(QStringLiteral("t")), {});
  if (warning) *warning = out.warning;
  return DataFrame::from_table(out.table);
}

// Every cell of column `col`, a missing one as "<missing>".
QStringList cells(const DataFrame& f, int col) {
  QStringList out;
  for (qint64 r = 0; r < f.row_count(); ++r)
    out << (f.is_null(r, col) ? QStringLiteral("<missing>") : f.value_text(r, col));
  return out;
}

QString tag() { return QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression("[^a-zA-Z0-9]"), "_"); }

// Records {"id": i, "v": values[i - 1]}, each value written as the JSON text given.
QByteArray json_records(const QStringList& values) {
  QByteArray out = "[";
  for (int i = 0; i < values.size(); ++i)
    out += (i ? ",\n" : "") + QStringLiteral("{\"id\": %1, \"v\": %2}").arg(i + 1).arg(values[i]).toUtf8();
  return out + "]";
}

// `n` ISO dates as JSON strings, the one at `at` (1-based) replaced by `odd` (written as given).
QStringList dates(int n, int at = 0, const QString& odd = {}) {
  QStringList out;
  const QDate first(2024, 1, 1);
  for (int i = 1; i <= n; ++i)
    out << (i == at ? odd : QStringLiteral("\"%1\"").arg(first.addDays(i % 400).toString(Qt::ISODate)));
  return out;
}

// The cells a read gives of dates(n, at, odd): a date column's (day only), a timestamp column's (midnight), or text.
QStringList date_cells(int n, int at, const QString& odd_cell, const QString& suffix = {}) {
  QStringList out;
  const QDate first(2024, 1, 1);
  for (int i = 1; i <= n; ++i) out << (i == at ? odd_cell : first.addDays(i % 400).toString(Qt::ISODate) + suffix);
  return out;
}

const QByteArray NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const QByteArray REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// A workbook of one sheet: header "id", "v"; row i holds id i and, in "v", a number cell whose XML holds
// numbers[i] as written, then a text cell for each of `texts`.
QString numbers_workbook(const QString& path, const QStringList& numbers, const QStringList& texts) {
  QByteArray rows =
      "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>id</t></is></c>"
      "<c r=\"B1\" t=\"inlineStr\"><is><t>v</t></is></c></row>";
  const QStringList all = numbers + texts;
  for (int i = 0; i < all.size(); ++i) {
    const QByteArray r = QByteArray::number(i + 2);
    const QByteArray v = i < numbers.size()
                             ? "<c r=\"B" + r + "\"><v>" + all[i].toUtf8() + "</v></c>"
                             : "<c r=\"B" + r + "\" t=\"inlineStr\"><is><t>" + all[i].toUtf8() + "</t></is></c>";
    rows += "<row r=\"" + r + "\"><c r=\"A" + r + "\"><v>" + QByteArray::number(i + 1) + "</v></c>" + v + "</row>";
  }
  tavrix_test::write_zip(
      path, {{"xl/workbook.xml", "<workbook xmlns=\"" + NS + "\" xmlns:r=\"" + REL +
                                     "\"><sheets><sheet name=\"s\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
             {"xl/_rels/workbook.xml.rels",
              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
              "Id=\"rId1\" Type=\"" +
                  REL + "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
             {"xl/worksheets/sheet1.xml",
              "<worksheet xmlns=\"" + NS + "\"><sheetData>" + rows + "</sheetData></worksheet>"}});
  return path;
}

}  // namespace

class TestOtherReaders : public QObject {
  Q_OBJECT
  QString dir_;

 private slots:
  void initTestCase() { dir_ = tavrix_test::temp_dir(QStringLiteral("other_readers")); }

  // A JSON key's values decide its kind by their counts over every record: numbers beside strings, dates beside
  // one odd string wherever it stands, timestamps written with 'T'.
  void json_columns_data() {
    QTest::addColumn<QStringList>("values");  // the JSON texts of "v", record by record
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("note");  // after the file's name; "" for none
    const QString ts = QStringLiteral("datetime64[ns]"), d = ts, o = QStringLiteral("object");
    QTest::newRow("a whole number and a code") << QStringList{"7", "\"007\""} << o << QStringList{"7", "007"}
                                               << "the column \"v\" holds number values and other text (\"007\") and "
                                                  "was kept as text: record 2";
    QTest::newRow("a float and n/a") << QStringList{"1.5", "\"n/a\""} << "float64" << QStringList{"1.5", "<missing>"}
                                     << "the number column \"v\" holds \"n/a\" for a missing value, read as missing: "
                                        "record 2";
    QTest::newRow("whole numbers, NA and an empty string")
        << QStringList{"\"NA\"", "3", "\"\"", "-4"} << "int64" << QStringList{"<missing>", "3", "<missing>", "-4"}
        << "the number column \"v\" holds \"NA\", \"\" for a missing value, read as missing: records 1, 3";
    QTest::newRow("numbers and words") << QStringList{"1", "\"abc\"", "2.5", "\"x y\""} << o
                                       << QStringList{"1", "abc", "2.5", "x y"}
                                       << "the column \"v\" holds number values and other text (\"abc\", \"x y\") "
                                          "and was kept as text: records 2, 4";
    for (const auto& [rows, at] : {std::pair{1000, 500}, std::pair{30000, 25000}}) {
      const QString where = QStringLiteral(" at record %1 of %2").arg(at).arg(rows);
      QTest::newRow(qPrintable("a timestamp among dates" + where))
          << dates(rows, at, "\"2024-01-01 10:00:00\"") << ts
          << date_cells(rows, at, "2024-01-01 10:00:00", " 00:00:00")
          << "the column \"v\" holds dates and dates with a time of day and was read as date and time";
      QTest::newRow(qPrintable("n/a among dates" + where))
          << dates(rows, at, "\"n/a\"") << d << date_cells(rows, at, "<missing>")
          << QStringLiteral("the date column \"v\" holds \"n/a\" for a missing value, read as missing: record %1")
                 .arg(at);
      QTest::newRow(qPrintable("a date and text" + where))
          << dates(rows, at, "\"2024-01-01 x\"") << o << date_cells(rows, at, "2024-01-01 x")
          << QStringLiteral(
                 "the column \"v\" holds date values and other text (\"2024-01-01 x\") and was kept as text: "
                 "record %1")
                 .arg(at);
      QTest::newRow(qPrintable("Infinity among dates" + where))
          << dates(rows, at, "\"Infinity\"") << o << date_cells(rows, at, "Infinity")
          << QStringLiteral(
                 "the column \"v\" holds date values and other text (\"Infinity\") and was kept as text: record %1")
                 .arg(at);
    }
    QTest::newRow("Infinity alone") << QStringList{"\"Infinity\""} << o << QStringList{"Infinity"} << "";
    QTest::newRow("timestamps with T") << QStringList{"\"2024-01-02T03:04:05\"", "\"2024-12-31T23:59:59\""} << ts
                                       << QStringList{"2024-01-02 03:04:05", "2024-12-31 23:59:59"} << "";
    QTest::newRow("timestamps with T and microseconds")
        << QStringList{"\"2024-01-02T03:04:05.123456\"", "null", "\"2024-01-02T03:04:05.000001\""} << ts
        << QStringList{"2024-01-02 03:04:05.123456", "<missing>", "2024-01-02 03:04:05.000001"} << "";
    QTest::newRow("timestamps with a UTC offset")
        << QStringList{"\"2024-01-02T01:04:05+00:00\"", "\"2024-06-01T00:00:00Z\"", "\"2024-01-02T03:04:05+02:00\"",
                       "\"n/a\""}
        << "datetime64[ns, UTC]"
        << QStringList{"2024-01-02 01:04:05+00:00", "2024-06-01 00:00:00+00:00", "2024-01-02 01:04:05+00:00",
                       "<missing>"}
        << "the date and time column \"v\" holds \"n/a\" for a missing value, read as missing: record 4";
    QTest::newRow("timestamps with and without a UTC offset")
        << QStringList{"\"2024-01-02T01:04:05+00:00\"", "\"2024-06-01T00:00:00\""} << o
        << QStringList{"2024-01-02T01:04:05+00:00", "2024-06-01T00:00:00"}
        << "the column \"v\" holds date and time values and other text (\"2024-01-02T01:04:05+00:00\", "
           "\"2024-06-01T00:00:00\") and was kept as text: records 1, 2";
    QTest::newRow("times of day") << QStringList{"\"10:00:00\"", "\"-\"", "\"23:59:59.5\""} << o
                                  << QStringList{"10:00:00", "<missing>", "23:59:59.5"}
                                  << "the time column \"v\" holds \"-\" for a missing value, read as missing: record 2";
    QTest::newRow("UUIDs") << QStringList{"\"a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11\"", "null",
                                          "\"B0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A12\""}
                           << o
                           << QStringList{"a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11", "<missing>",
                                          "b0eebc99-9c0b-4ef8-bb6d-6bb9bd380a12"}
                           << "";
    QTest::newRow("a UUID and a word") << QStringList{"\"a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11\"", "\"none yet\""} << o
                                       << QStringList{"a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11", "none yet"} << "";
    {
      // An odd value far past the engine's sample of UUIDs and of times.
      QStringList uuids, uuid_cells, times, time_cells;
      for (int i = 1; i <= 30000; ++i) {
        const QString u = QStringLiteral("a0eebc99-9c0b-4ef8-bb6d-%1").arg(i, 12, 10, QLatin1Char('0'));
        const QString t = QTime(0, 0).addSecs(i).toString(QStringLiteral("HH:mm:ss"));
        uuids << (i == 25000 ? QStringLiteral("\"none yet\"") : "\"" + u + "\"");
        uuid_cells << (i == 25000 ? QStringLiteral("none yet") : u);
        times << (i == 25000 ? QStringLiteral("\"soon\"") : "\"" + t + "\"");
        time_cells << (i == 25000 ? QStringLiteral("soon") : t);
      }
      QTest::newRow("a word among UUIDs at record 25000 of 30000") << uuids << o << uuid_cells << "";
      QTest::newRow("a word among times at record 25000 of 30000") << times << o << time_cells << "";
    }
    QTest::newRow("an impossible day among dates")
        << QStringList{"\"2024-02-28\"", "\"2024-02-30\"", "\"2024-03-01\""} << o
        << QStringList{"2024-02-28", "2024-02-30", "2024-03-01"}
        << "the column \"v\" holds date values and other text (\"2024-02-30\") and was kept as text: record 2";
    QTest::newRow("dates") << QStringList{"\"2024-01-02\"", "\"2024-12-31\""} << d
                           << QStringList{"2024-01-02", "2024-12-31"} << "";
    QTest::newRow("true, false and null")
        << QStringList{"true", "\"null\"", "false"} << "bool" << QStringList{"True", "<missing>", "False"}
        << "the true/false column \"v\" holds \"null\" for a missing value, read "
           "as missing: record 2";
    QTest::newRow("true and a word") << QStringList{"true", "\"yes\""} << "object" << QStringList{"true", "yes"}
                                     << "the column \"v\" holds true/false values and other text (\"yes\") and was "
                                        "kept as text: record 2";
    QTest::newRow("a text of digits and dates stays text")
        << QStringList{"\"Ann\"", "\"2024-01-02\"", "\"Bob\""} << o << QStringList{"Ann", "2024-01-02", "Bob"} << "";
  }
  void json_columns() {
    QFETCH(QStringList, values);
    QFETCH(QString, type);
    QFETCH(QStringList, texts);
    QFETCH(QString, note);
    QString warning;
    auto f = read(write_file(dir_, tag() + ".json", json_records(values)), &warning);
    QCOMPARE(f->columns(), (QStringList{"id", "v"}));
    QCOMPARE(f->value_type_names(), (QStringList{"int64", type}));
    QCOMPARE(f->row_count(), qint64(values.size()));
    const QStringList got = cells(*f, 1);
    for (qsizetype i = 0; i < texts.size(); ++i)
      if (got[i] != texts[i])
        QFAIL(qPrintable(QStringLiteral("record %1: %2, not %3").arg(i + 1).arg(got[i], texts[i])));
    QCOMPARE(warning, note.isEmpty() ? QString() : tag() + ".json: " + note + ".");
  }

  // A file of one object of arrays is read by the same counts, one array a column.
  void json_object_of_arrays() {
    QString warning;
    auto f = read(
        write_file(dir_, "arrays.json", R"({"z": [7, "007", 12], "d": ["2024-01-01", "n/a", "2024-01-03T10:00:00"]})"),
        &warning);
    QCOMPARE(f->value_type_names(), (QStringList{"object", "datetime64[ns]"}));
    QCOMPARE(cells(*f, 0), (QStringList{"7", "007", "12"}));
    QCOMPARE(cells(*f, 1), (QStringList{"2024-01-01 00:00:00", "<missing>", "2024-01-03 10:00:00"}));
    QCOMPARE(warning,
             QString("arrays.json: the column \"z\" holds number values and other text (\"007\") and was kept as text: "
                     "record 2; the column \"d\" holds dates and dates with a time of day and was read as date and "
                     "time; the date and time column \"d\" holds \"n/a\" for a missing value, read as missing: record "
                     "2; the file is one object of arrays: each array was read as a column."));
  }

  // A column of numbers and strings exports its values, not their JSON texts.
  void json_numbers_and_strings_export_their_values() {
    auto f = read(write_file(dir_, "codes.json", "[{\"z\": 7}, {\"z\": \"007\"}, {\"z\": \"a \\\"b\\\"\"}]"));
    const QString out = dir_ + "/codes_out.csv";
    Exporter::write_csv(*f, out);
    QFile in(out);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QCOMPARE(in.readAll(), QByteArray("z\n7\n007\n\"a \"\"b\"\"\"\n"));
  }

  // The application's own JSON export reopens as it was: the same columns, types and cells.
  void json_export_reopens_as_it_was() {
    const QByteArray csv =
        "id,x,name,day,at,flag,instant\n"
        "1,1.5,Ann,2024-01-02,2024-01-02 03:04:05.123456,true,2024-01-02 03:04:05+02:00\n"
        "2,,n/a,2024-12-31,2024-12-31 23:59:59,false,\n"
        "3,-2.25,\"a, b\",,2024-06-01 00:00:00,,2024-06-01 00:00:00+00:00\n";
    auto f = read(write_file(dir_, "sheet.csv", csv));
    QCOMPARE(f->value_type_names(), (QStringList{"int64", "float64", "object", "datetime64[ns]", "datetime64[ns]",
                                                 "bool", "datetime64[ns, UTC]"}));
    const QString json = dir_ + "/sheet_out.json";
    Exporter::write_json(*f, json);
    QString warning;
    auto back = read(json, &warning);
    QCOMPARE(back->columns(), f->columns());
    QCOMPARE(back->value_type_names(), f->value_type_names());
    for (int c = 0; c < f->columns().size(); ++c) QCOMPARE(cells(*back, c), cells(*f, c));
    QCOMPARE(warning, QString());
  }
  // A number cell's text is the one its XML holds, by the number rule, with the notes of a delimited file.
  void workbook_number_cells_data() {
    QTest::addColumn<QStringList>("numbers");  // the <v> texts of number cells
    QTest::addColumn<QStringList>("texts");    // text cells after them
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QString>("note");
    const QString o = QStringLiteral("object");
    QTest::newRow("a whole number with an exponent beside text")
        << QStringList{"6.21997647042339e+16", "7"} << QStringList{"x"} << o
        << QStringList{"62199764704233900", "7", "x"} << "";
    QTest::newRow("a whole number with an exponent in an integer column")
        << QStringList{"1.234567890123457e+17", "7"} << QStringList{} << "int64"
        << QStringList{"123456789012345700", "7"} << "";
    QTest::newRow("2.5e-324") << QStringList{"2.5e-324", "1.5"} << QStringList{} << o << QStringList{"2.5e-324", "1.5"}
                              << "the column \"v\" holds numbers of more digits than a float keeps that no exact "
                                 "decimal of up to 38 digits holds, and was kept as text so that every digit stays";
    QTest::newRow("1e400") << QStringList{"1e400", "1.5"} << QStringList{} << o << QStringList{"1e400", "1.5"}
                           << "the column \"v\" holds numbers beyond the range of a float (\"1e400\") and was kept "
                              "as text";
    QTest::newRow("a 20-digit whole number")
        << QStringList{"12345678901234567890", "7"} << QStringList{} << o << QStringList{"12345678901234567890", "7"}
        << "the column \"v\" holds whole numbers beyond the 64-bit range and was kept as text so that every value "
           "stays exact";
    QTest::newRow("short numbers") << QStringList{"1.5", "-2"} << QStringList{} << "float64"
                                   << QStringList{"1.5", "-2.0"} << "";
  }
  void workbook_number_cells() {
    QFETCH(QStringList, numbers);
    QFETCH(QStringList, texts);
    QFETCH(QString, type);
    QFETCH(QStringList, cells);
    QFETCH(QString, note);
    QString warning;
    auto f = read(numbers_workbook(dir_ + "/" + tag() + ".xlsx", numbers, texts), &warning);
    QCOMPARE(f->columns(), (QStringList{"id", "v"}));
    QCOMPARE(f->value_type_names(), (QStringList{"int64", type}));
    QCOMPARE(::cells(*f, 1), cells);
    QCOMPARE(warning, note.isEmpty() ? QString() : tag() + ".xlsx: " + note + ".");
  }
  // A pasted block's decimal commas are read by the column's counts, as a ';' file's are.
  void pasted_decimal_commas_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<QStringList>("cells");  // of the last column
    QTest::addColumn<QString>("note");
    QTest::newRow("decimal commas") << "v\n0,1\n2,5\n1.234,5\n"
                                    << QStringList{"float64"} << QStringList{"0.1", "2.5", "1234.5"}
                                    << "The column \"v\" was read as numbers written with a decimal comma.";
    QTest::newRow("beside an id") << "id\tv\n1\t-0,5\n2\t\n3\t10\n"
                                  << QStringList{"int64", "float64"} << QStringList{"-0.5", "<missing>", "10.0"}
                                  << "The column \"v\" was read as numbers written with a decimal comma.";
    QTest::newRow("commas between thousands stay text")
        << "v\n1,234\n12,500\n"
        << QStringList{"object"} << QStringList{"1,234", "12,500"} << "";
    QTest::newRow("words stay text") << "v\n0,1\nabc\n" << QStringList{"object"} << QStringList{"0,1", "abc"} << "";
  }
  void pasted_decimal_commas() {
    QFETCH(QString, text);
    QFETCH(QStringList, types);
    QFETCH(QStringList, cells);
    QFETCH(QString, note);
    QString notes;
    auto f = read_pasted_text(text, &notes);
    QCOMPARE(f->value_type_names(), types);
    QCOMPARE(::cells(*f, int(types.size()) - 1), cells);
    QCOMPARE(notes, note);
  }
};

QTEST_GUILESS_MAIN(TestOtherReaders)
#include "tst_other_readers.moc"
