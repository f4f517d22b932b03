// The readers of files other than delimited ones (JSON, workbooks) and of a pasted block: each column's kind, and
// the words for a missing value, decided by the counts of every value, and every number's text as the file holds it.
#include <QtTest>

#include "core/common/reader_checks.h"
#include "support/reader_json_dates.h"
#include "support/reader_tables.h"
#include "support/test_support.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/exporter.h"
#include "tavrixcore/engine/file_reader.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/frame/pasted_text.h"

using namespace tavrixcore;
using namespace tavrixcore::engine;
using namespace tavrix_test::reader_tables;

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

}  // namespace

class TestOtherReaders : public QObject {
  Q_OBJECT
  QString dir_;

 private slots:
  void initTestCase() { dir_ = tavrix_test::temp_dir(QStringLiteral("other_readers")); }

  // A JSON key's values decide its kind by their counts over every record: numbers beside strings, dates beside
  // one odd string wherever it stands, timestamps written with 'T'.
  void json_columns_data() {
    TableRows add;
    json_columns_rows(add);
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

  // Strings of day and month (or month and day) then the year: dates in the order every record's values tell, day
  // first where both orders read them (named), text where another string stands among them (named).
  void json_day_month_dates_data() {
    TableRows add;
    json_day_month_dates_rows(add);
  }
  void json_day_month_dates() { key_v_reads_as_told(); }

  // Strings of such dates with a time of day: dates and times by the same rule and notes.
  void json_year_last_stamps_data() {
    TableRows add;
    json_year_last_stamps_rows(add);
  }
  void json_year_last_stamps() { key_v_reads_as_told(); }

  // Dates and times beyond what a datetime column holds: the key is text, as the file writes it, and named.
  void json_far_years_data() {
    TableRows add;
    json_far_years_rows(add);
  }
  void json_far_years() { key_v_reads_as_told(); }

  // Dates and times that no one form reads, years no datetime column holds: text, the first value that stops it named.
  void json_mixed_stamps_data() {
    TableRows add;
    json_mixed_stamps_rows(add);
  }
  void json_mixed_stamps() { key_v_reads_as_told(); }

  // Dates beside dates and times of one order: dates and times, a date at midnight, named as in a delimited file.
  void json_stamps_beside_dates_data() {
    TableRows add;
    json_stamps_beside_dates_rows(add);
  }
  void json_stamps_beside_dates() { key_v_reads_as_told(); }

 private:
  // The row's file read: "id" and "v", "v" of the row's type and cells, the row's note.
  void key_v_reads_as_told() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(QString, type);
    QFETCH(QStringList, texts);
    QFETCH(QString, note);
    const QString file = tag() + QLatin1Char('_') + name;
    QString warning;
    auto f = read(write_file(dir_, file, bytes), &warning);
    QCOMPARE(f->columns(), (QStringList{"id", "v"}));
    QCOMPARE(f->value_type_names(), (QStringList{"int64", type}));
    QCOMPARE(f->row_count(), qint64(texts.size()));
    const QStringList got = cells(*f, 1);
    for (qsizetype i = 0; i < texts.size(); ++i)
      if (got[i] != texts[i])
        QFAIL(qPrintable(QStringLiteral("record %1: %2, not %3").arg(i + 1).arg(got[i], texts[i])));
    QCOMPARE(warning, note.isEmpty() ? QString() : file + ": " + note + ".");
  }

 private slots:
  // An array or object is its JSON text as the file writes it, apart from a string written like one.
  void json_nested_values_data() {
    TableRows add;
    json_nested_rows(add);
  }
  void json_nested_values() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, texts);
    QFETCH(QString, note);
    QString warning;
    auto f = read(write_file(dir_, tag() + ".json", bytes), &warning);
    QCOMPARE(f->columns(), (QStringList{"id", "v"}));
    QCOMPARE(f->value_type_names(), (QStringList{"int64", "object"}));
    QCOMPARE(f->row_count(), qint64(texts.size()));
    const QStringList got = cells(*f, 1);
    for (qsizetype i = 0; i < texts.size(); ++i)
      if (got[i] != texts[i])
        QFAIL(qPrintable(QStringLiteral("record %1: %2, not %3").arg(i + 1).arg(got[i], texts[i])));
    QCOMPARE(warning, note.isEmpty() ? QString() : tag() + ".json: " + note + ".");
  }

  // A file of one object of arrays is read by the same counts, one array a column.
  void json_object_of_arrays() {
    QString warning;
    auto f = read(write_file(dir_, "arrays.json", OBJECT_OF_ARRAYS), &warning);
    QCOMPARE(f->value_type_names(), (QStringList{"object", "datetime64[ns]"}));
    QCOMPARE(cells(*f, 0), (QStringList{"7", "007", "12"}));
    QCOMPARE(cells(*f, 1), (QStringList{"2024-01-01 00:00:00", "<missing>", "2024-01-03 10:00:00"}));
    QCOMPARE(warning,
             QString("arrays.json: the column \"z\" holds number values and other text (\"007\") and was kept as text: "
                     "record 2; the date column \"d\" holds dates with a time of day too and was read as dates and "
                     "times: record 3; the date and time column \"d\" holds \"n/a\" for a missing value, read as "
                     "missing: record "
                     "2; the file is one object of arrays: each array was read as a column."));
  }

  // A column of numbers and strings exports its values, not their JSON texts.
  void json_numbers_and_strings_export_their_values() {
    auto f = read(write_file(dir_, "codes.json", NUMBERS_AND_STRINGS));
    const QString out = dir_ + "/codes_out.csv";
    Exporter::write_csv(*f, out);
    QFile in(out);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QCOMPARE(in.readAll(), QByteArray("z\n7\n007\n\"a \"\"b\"\"\"\n"));
  }

  // The application's own JSON export reopens as it was: the same columns, types and cells.
  void json_export_reopens_as_it_was() {
    auto f = read(write_file(dir_, "sheet.csv", EVERY_KIND_SHEET));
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
  // Written a record a line, for a .jsonl or .ndjson path: no array around them, every line one object, and the file
  // reopens as it was.
  void json_lines_export_reopens_as_it_was_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("jsonl") << "sheet_out.jsonl";
    QTest::newRow("ndjson") << "sheet_out.ndjson";
  }
  void json_lines_export_reopens_as_it_was() {
    QFETCH(QString, name);
    auto f = read(write_file(dir_, "sheet.csv", EVERY_KIND_SHEET));
    const QString out = dir_ + "/" + name;
    Exporter::write_json_lines(*f, out);
    QFile in(out);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    QVERIFY(bytes.endsWith("}\n"));
    const QList<QByteArray> lines = bytes.chopped(1).split('\n');
    QCOMPARE(lines.size(), f->row_count());
    for (const QByteArray& line : lines) {
      QJsonParseError e;
      QVERIFY2(QJsonDocument::fromJson(line, &e).isObject(), line.constData());
    }
    QString warning;
    auto back = read(out, &warning);
    QCOMPARE(back->columns(), f->columns());
    QCOMPARE(back->value_type_names(), f->value_type_names());
    for (int c = 0; c < f->columns().size(); ++c) QCOMPARE(cells(*back, c), cells(*f, c));
    QCOMPARE(warning, QString());
  }
  // A number cell's text is the one its XML holds, by the number rule, with the notes of a delimited file.
  void workbook_number_cells_data() {
    TableRows add;
    workbook_number_cells_rows(add);
    // A column of a missing word alone is its text, as in a delimited file (pandas reads it as missing, so the row
    // stays out of the exported code's table).
    QTest::newRow("n/a alone") << QStringList{} << QStringList{"n/a"} << "object" << QStringList{"n/a"} << "";
    // A dump's "\N" is named with its column and rows, wherever it stands.
    const QString dump = QStringLiteral(
        "the values \"\\N\" were read as missing (a database dump's mark for a missing value) in the column \"v\": ");
    QStringList wholes, cells;
    for (int i = 1; i <= 1000; ++i) wholes << QString::number(i * 7);
    cells = wholes;
    QTest::newRow("\\N after 1,000 whole numbers")
        << wholes << QStringList{"\\N"} << "int64" << (cells << QStringLiteral("<missing>")) << dump + "row 1002";
    QTest::newRow("\\N twice after floats")
        << QStringList{"1.5", "2.5"} << QStringList{"\\N", "\\N"} << "float64"
        << QStringList{"1.5", "2.5", "<missing>", "<missing>"} << dump + "rows 4, 5";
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
    // One column of commas before three digits is read as a tab file's is, with a word.
    QTest::newRow("commas before three digits, one column")
        << "v\n1,234\n12,500\n"
        << QStringList{"float64"} << QStringList{"1.234", "12.5"}
        << "The column \"v\" holds numbers such as \"1,234\" whose comma could separate thousands; it was read as "
           "a decimal comma: lines 2, 3.";
    QTest::newRow("words stay text") << "v\n0,1\nabc\n"
                                     << QStringList{"object"} << QStringList{"0,1", "abc"}
                                     << "The column \"v\" holds number values and other text (\"abc\") and was kept "
                                        "as text: line 3.";
  }
  // A pasted column of whole numbers with one odd value far down is typed by the whole paste's counts, in one read.
  void pasted_column_counts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QString>("note");
    struct Odd {
      const char* name;
      bool commas;                      // the other values: decimal commas ("7,25"), or whole numbers
      QString value, cell, type, note;  // note: %1 the odd value's line
    };
    const QString commas = QStringLiteral("The column \"v\" was read as numbers written with a decimal comma.");
    const QString text =
        QStringLiteral("The column \"v\" holds number values and other text (\"%1\") and was kept as text: line %2.");
    const QList<Odd> odds{
        {"1,5 among whole numbers", false, "1,5", "1.5", "float64", commas},
        {"1.5 among whole numbers", false, "1.5", "1.5", "float64", ""},
        {"abc among whole numbers", false, "abc", "abc", "object", text.arg("abc")},
        {"abc among decimal commas", true, "abc", "abc", "object", text.arg("abc")},
        {"1.5 among decimal commas", true, "1.5", "1.5", "object", text.arg("1.5")},
    };
    for (const Odd& o : odds)
      for (const auto& [rows, at] : {std::pair{30000, 25000}, std::pair{30000, 30000}, std::pair{1000, 500}}) {
        QString t = QStringLiteral("v\n");
        QStringList cells;
        for (int i = 1; i <= rows; ++i) {
          const QString v = o.commas ? QStringLiteral("%1,25").arg(i % 1000) : QString::number(i * 7);
          t += (i == at ? o.value : v) + QLatin1Char('\n');
          cells << (i == at                             ? o.cell
                    : o.type == QLatin1String("object") ? v
                    : o.commas                          ? QStringLiteral("%1.25").arg(i % 1000)
                                                        : v + QStringLiteral(".0"));
        }
        const QString note = o.note.contains(QLatin1String("%2")) ? o.note.arg(at + 1) : o.note;
        QTest::addRow("%s at row %d of %d", o.name, at, rows) << t << o.type << cells << note;
      }
  }
  void pasted_column_counts() {
    QFETCH(QString, text);
    QFETCH(QString, type);
    QFETCH(QStringList, cells);
    QFETCH(QString, note);
    QString notes;
    std::shared_ptr<const DataFrame> f;
    const qint64 reads = tavrix_test::engine_reads([&] { f = read_pasted_text(text, &notes); });
    QCOMPARE(f->value_type_names(), QStringList{type});
    QCOMPARE(::cells(*f, 0), cells);
    QCOMPARE(notes, note);
    QCOMPARE(reads, qint64(1));
  }
  // A column's decimal marks are decided by the counts of its values, whatever the separator: a semicolon file, a tab
  // file and a pasted block of the same values give the same cells, types and words. Commas or dots that stand
  // before three digits alone are read as decimal marks, with a word that they could separate thousands, unless
  // another column writes decimal commas.
  void marks_whatever_the_separator_data() {
    QTest::addColumn<QString>("separator");  // ";", "\t", or "paste" (tab-separated, pasted)
    QTest::addColumn<QStringList>("rows");   // "|" between fields, under "id|v" (or "id|w|v")
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<QStringList>("cells");  // of the last column
    QTest::addColumn<QString>("note");       // as a file's is, after "f.csv: "
    struct Form {
      const char* name;
      QStringList rows, types, cells;
      QString note;
    };
    const QString commas = QStringLiteral("the column \"v\" was read as numbers written with a decimal comma");
    const QString comma_doubt = QStringLiteral(
        "the column \"v\" holds numbers such as \"%1\" whose comma could separate thousands; it was read as a "
        "decimal comma: %2");
    const QString dot_doubt = QStringLiteral(
        "the column \"v\" holds numbers such as \"%1\" whose dot could separate thousands; it was read as a "
        "decimal point: %2");
    const QStringList num{"int64", "float64"};
    QList<Form> forms{
        {"commas before three digits",
         {"1|1,234", "2|12,500", "3|7,000"},
         num,
         {"1.234", "12.5", "7.0"},
         comma_doubt.arg("1,234", "lines 2, 3, 4")},
        {"dots before three digits",
         {"1|1.234", "2|12.500", "3|7.000"},
         num,
         {"1.234", "12.5", "7.0"},
         dot_doubt.arg("1.234", "lines 2, 3, 4")},
        {"decimal commas", {"1|0,5", "2|12,5", "3|1.234,5"}, num, {"0.5", "12.5", "1234.5"}, commas},
        {"commas before three digits beside 0,500",
         {"1|1,234", "2|0,500", "3|7,000"},
         num,
         {"1.234", "0.5", "7.0"},
         commas},
        {"a million of two dots",
         {"1|1.234.567", "2|1.234", "3|999"},
         {"int64", "int64"},
         {"1234567", "1234", "999"},
         QStringLiteral("the column \"v\" was read as whole numbers with a dot between thousands")},
        {"commas before three digits beside decimal commas",
         {"1|0,5|1,234", "2|2,5|12,500", "3|1,5|7,000"},
         {"int64", "float64", "float64"},
         {"1.234", "12.5", "7.0"},
         QStringLiteral("the columns \"w\", \"v\" were read as numbers written with a decimal comma")},
        // Commas before three digits make the dots of the other column separate thousands, as decimal commas do.
        {"commas before three digits beside dots before three digits",
         {"1|1.234|1,234", "2|12.500|12,500", "3|7.000|7,000"},
         {"int64", "int64", "float64"},
         {"1.234", "12.5", "7.0"},
         QStringLiteral("the column \"w\" was read as whole numbers with a dot between thousands; ") +
             comma_doubt.arg("1,234", "lines 2, 3, 4")},
    };
    // The same far past the rows the scan keeps apart: every value is counted as the first are.
    const QString every_line = QStringLiteral("lines 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 and 29990 more");
    Form many_commas{"30,000 commas before three digits", {}, num, {}, comma_doubt.arg("2,250", every_line)};
    Form many_dots{"30,000 dots before three digits", {}, num, {}, dot_doubt.arg("2.250", every_line)};
    for (int i = 1; i <= 30000; ++i) {
      const QString whole = QString::number(i % 999 + 1);
      many_commas.rows << QStringLiteral("%1|%2,%3").arg(i).arg(whole, i % 2 ? "250" : "500");
      many_dots.rows << QStringLiteral("%1|%2.%3").arg(i).arg(whole, i % 2 ? "250" : "500");
      many_commas.cells << QStringLiteral("%1.%2").arg(whole, i % 2 ? "25" : "5");
    }
    many_dots.cells = many_commas.cells;
    forms << many_commas << many_dots;
    for (const Form& f : forms)
      for (const char* sep : {";", "\t", "paste"})
        QTest::addRow("%s, %s", f.name, sep[0] == '\t' ? "tab" : sep)
            << QString::fromLatin1(sep) << f.rows << f.types << f.cells << f.note;
  }
  void marks_whatever_the_separator() {
    QFETCH(QString, separator);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, types);
    QFETCH(QStringList, cells);
    QFETCH(QString, note);
    const bool paste = separator == QLatin1String("paste");
    const QString sep = paste ? QStringLiteral("\t") : separator;
    QString text = QString(types.size() == 3 ? "id|w|v\n" : "id|v\n") + rows.join(QLatin1Char('\n')) + "\n";
    text.replace(QLatin1Char('|'), sep);
    QString notes;
    DataFramePtr f;
    if (paste) {
      f = read_pasted_text(text, &notes);
      note[0] = note[0].toUpper();
    } else {
      f = read(write_file(dir_, tag() + ".csv", text.toUtf8()), &notes);
      note.prepend(tag() + ".csv: ");
    }
    QCOMPARE(f->value_type_names(), types);
    QCOMPARE(::cells(*f, int(types.size()) - 1), cells);
    QCOMPARE(notes, note + QLatin1Char('.'));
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
