// Each column's kind, format and words for a missing value come from the whole file's counts: one odd value gives the
// same column wherever it stands (the fourth row, past the rows a sample reads, the last row of 30,000, the middle of
// 1,000), quoted or not, and the engine reads the file once. Each row gives every cell, the columns, their types and
// the note.
#include <QDate>
#include <QtTest>

#include "core/common/reader_checks.h"
#include "support/test_support.h"
#include "tavrixcore/engine/load_record.h"
#include "tavrixcore/engine/table_handle.h"

using tavrix_test::check_read;

namespace {

QString date_of(int i) { return QDate(2024, 1, 1).addDays(i % 700).toString(Qt::ISODate); }

// One file's shape: its header and columns, and data row i's bytes and cells, `odd` holding the odd value.
struct Shape {
  QString name;
  QByteArray header;
  QStringList columns, types;
  std::function<std::pair<QByteArray, QString>(int i, bool odd)> row;
  QString note;  // %1: the odd row's line, %2: the first row's cell of column `first_cell` not the odd one
  bool quoted = false;
  int first_cell = -1;
  qint64 reads = 1;  // the engine's reads of the file (-1: not asked)
};

// An `id,n,day` file of ISO dates whose odd row holds `value` (quoted: between quotes) for its date; `cell`, `type`
// and `note` as read.
Shape date_shape(const QString& name, const QByteArray& value, bool quoted, const QString& type, const QString& cell,
                 const QString& note, const std::function<QString(const QString&)>& date_cell = {}) {
  return {name + (quoted ? QStringLiteral(", quoted") : QString()),
          "id,n,day\n",
          {"id", "n", "day"},
          {"int64", "int64", type},
          [=](int i, bool odd) {
            const QByteArray n = QByteArray::number(i);
            const QString d = date_of(i);
            const QByteArray v = odd ? (quoted ? '"' + value + '"' : value) : d.toLatin1();
            return std::pair{n + "," + n + "," + v + "\n", QStringLiteral("%1|%1|%2")
                                                               .arg(i)
                                                               .arg(odd         ? cell
                                                                    : date_cell ? date_cell(d)
                                                                                : d)};
          },
          note,
          quoted};
}

// An `id,x,name` file of `value(i)` whose odd row holds `odd_value`, read as `type` with `odd_cell`.
Shape number_shape(const QString& name, const std::function<QByteArray(int)>& value,
                   const std::function<QString(int)>& cell, const QByteArray& odd_value, const QString& type,
                   const QString& odd_cell, const QString& note) {
  return {name,
          "id,x,name\n",
          {"id", "x", "name"},
          {"int64", type, "object"},
          [=](int i, bool odd) {
            const QByteArray n = QByteArray::number(i);
            return std::pair{n + "," + (odd ? odd_value : value(i)) + ",name " + n + "\n",
                             QStringLiteral("%1|%2|name %1").arg(i).arg(odd ? odd_cell : cell(i))};
          },
          note};
}

QByteArray float_of(int i) { return QByteArray::number(i % 1000) + ".25"; }
QString float_cell(int i) { return QString::number(i % 1000) + ".25"; }
QByteArray whole_of(int i) { return QByteArray::number(i * 7); }
QString whole_cell(int i) { return QString::number(i * 7); }

QList<Shape> shapes() {
  QList<Shape> out;
  const QString kept = QStringLiteral(
      "f.csv: the column \"day\" holds date values and other text (\"%1\") and was kept as text: line %2.");
  const QString stamped = QStringLiteral(
      "f.csv: the date column \"day\" holds dates with a time of day too and was read as dates and times: line %1.");
  for (const bool quoted : {false, true}) {
    out << date_shape(QStringLiteral("a text after a date"), "2024-01-01 x", quoted, "object", "2024-01-01 x",
                      kept.arg(QStringLiteral("2024-01-01 x"), QStringLiteral("%1")));
    out << date_shape(QStringLiteral("Infinity among dates"), "Infinity", quoted, "object", "Infinity",
                      kept.arg(QStringLiteral("Infinity"), QStringLiteral("%1")));
    out << date_shape(QStringLiteral("-Infinity among dates"), "-Infinity", quoted, "object", "-Infinity",
                      kept.arg(QStringLiteral("-Infinity"), QStringLiteral("%1")));
    const auto midnight = [](const QString& d) { return d + QStringLiteral(" 00:00:00"); };
    out << date_shape(QStringLiteral("a date and time among dates"), "2024-01-01 10:00:00", quoted, "datetime64[ns]",
                      "2024-01-01 10:00:00", stamped, midnight);
    out << date_shape(QStringLiteral("a date and time of minutes after T among dates"), "2024-01-01T10:00", quoted,
                      "datetime64[ns]", "2024-01-01 10:00:00", stamped, midnight);
    out << date_shape(QStringLiteral("the day's last second among dates"), "2024-01-01 23:59:59", quoted,
                      "datetime64[ns]", "2024-01-01 23:59:59", stamped, midnight);
  }
  out << date_shape(QStringLiteral("a two-line value among dates"), "a\nb", true, "object", "a\nb",
                    kept.arg(QStringLiteral("a\nb"), QStringLiteral("%1")));
  out << Shape{
      QStringLiteral("a fraction among zip codes"),
      "id,zip\n",
      {"id", "zip"},
      {"int64", "object"},
      [](int i, bool odd) {
        const QString zip = odd ? QStringLiteral("1.5") : QStringLiteral("%1").arg(1000 + i, 5, 10, QChar('0'));
        return std::pair{QByteArray::number(i) + "," + zip.toLatin1() + "\n", QStringLiteral("%1|%2").arg(i).arg(zip)};
      },
      QStringLiteral("f.csv: the column \"zip\" holds whole numbers written with a leading zero (\"%2\") "
                     "and was kept as text, as written."),
      false,
      1};
  out << number_shape(QStringLiteral("inf among floats"), float_of, float_cell, "inf", "float64", "inf", QString());
  out << number_shape(QStringLiteral("-Infinity among floats"), float_of, float_cell, "-Infinity", "float64", "-inf",
                      QString());
  out << number_shape(QStringLiteral("a plus sign among whole numbers"), whole_of, whole_cell, "+5", "int64", "5",
                      QString());
  out << number_shape(QStringLiteral("a plus sign among floats"), float_of, float_cell, "+5.5", "float64", "5.5",
                      QString());
  const QString missing =
      QStringLiteral("f.csv: the number column \"x\" holds \"%1\" for a missing value, read as missing: line %2.");
  for (const char* word : {"NA", "#N/A", ".", "-", " ", "NULL", "n/a"}) {
    const QString w = QString::fromLatin1(word);
    out << number_shape(QStringLiteral("%1 among floats").arg(w), float_of, float_cell, word, "float64", QString(),
                        missing.arg(w, QStringLiteral("%1")));
  }
  for (const char* word : {"NA", ".", "nan"})
    out << number_shape(QStringLiteral("%1 among whole numbers").arg(QString::fromLatin1(word)), whole_of, whole_cell,
                        word, "int64", QString(), missing.arg(QString::fromLatin1(word), QStringLiteral("%1")));
  out << number_shape(QStringLiteral("nan among floats"), float_of, float_cell, "nan", "float64", "nan", QString());
  for (const char* padded : {"12 ", "\t7", " 3"})
    out << number_shape(QStringLiteral("\"%1\" among whole numbers").arg(QString::fromLatin1(padded)), whole_of,
                        whole_cell, padded, "int64", QString::fromLatin1(padded).trimmed(), QString());
  out << Shape{QStringLiteral("a decimal comma with dots between thousands in a tab file"),
               "id\tx\tname\n",
               {"id", "x", "name"},
               {"int64", "float64", "object"},
               [](int i, bool odd) {
                 const QByteArray n = QByteArray::number(i);
                 const QByteArray v = odd ? "1.234,5" : QByteArray::number(i % 100) + ",25";
                 return std::pair{n + "\t" + v + "\tname " + n + "\n",
                                  QStringLiteral("%1|%2|name %1")
                                      .arg(i)
                                      .arg(odd ? QStringLiteral("1234.5") : QStringLiteral("%1.25").arg(i % 100))};
               },
               QStringLiteral("f.csv: the column \"x\" was read as numbers written with a decimal comma.")};
  out << Shape{QStringLiteral("a million among thousands in a semicolon file"),
               "id;amount;name\n",
               {"id", "amount", "name"},
               {"int64", "int64", "object"},
               [](int i, bool odd) {
                 const QByteArray n = QByteArray::number(i);
                 const QByteArray v = odd ? "1.234.567" : i % 2 ? "1.234" : "999";
                 return std::pair{n + ";" + v + ";name " + n + "\n", QStringLiteral("%1|%2|name %1")
                                                                         .arg(i)
                                                                         .arg(odd     ? 1234567
                                                                              : i % 2 ? 1234
                                                                                      : 999)};
               },
               QStringLiteral("f.csv: the column \"amount\" was read as whole numbers with a dot between thousands."),
               false,
               -1};
  // Decimal commas in a semicolon file, read once: the engine reads plain ones itself.
  out << Shape{QStringLiteral("a decimal comma among whole numbers in a semicolon file"),
               "id;x;name\n",
               {"id", "x", "name"},
               {"int64", "float64", "object"},
               [](int i, bool odd) {
                 const QByteArray n = QByteArray::number(i);
                 return std::pair{n + ";" + (odd ? QByteArray("2,5") : whole_of(i)) + ";name " + n + "\n",
                                  QStringLiteral("%1|%2|name %1")
                                      .arg(i)
                                      .arg(odd ? QStringLiteral("2.5") : whole_cell(i) + QStringLiteral(".0"))};
               },
               QStringLiteral("f.csv: the column \"x\" was read as numbers written with a decimal comma.")};
  const auto comma_of = [](int i) { return QByteArray::number(i % 1000) + ",25"; };
  out << Shape{QStringLiteral("dots between thousands among decimal commas in a semicolon file"),
               "id;x;name\n",
               {"id", "x", "name"},
               {"int64", "float64", "object"},
               [=](int i, bool odd) {
                 const QByteArray n = QByteArray::number(i);
                 return std::pair{
                     n + ";" + (odd ? QByteArray("1.234.567,5") : comma_of(i)) + ";name " + n + "\n",
                     QStringLiteral("%1|%2|name %1").arg(i).arg(odd ? QStringLiteral("1234567.5") : float_cell(i))};
               },
               QStringLiteral("f.csv: the column \"x\" was read as numbers written with a decimal comma.")};
  out << Shape{QStringLiteral("NA among decimal commas in a semicolon file"),
               "id;x;name\n",
               {"id", "x", "name"},
               {"int64", "float64", "object"},
               [=](int i, bool odd) {
                 const QByteArray n = QByteArray::number(i);
                 return std::pair{n + ";" + (odd ? QByteArray("NA") : comma_of(i)) + ";name " + n + "\n",
                                  QStringLiteral("%1|%2|name %1").arg(i).arg(odd ? QString() : float_cell(i))};
               },
               QStringLiteral("f.csv: the column \"x\" was read as numbers written with a decimal comma; the number "
                              "column \"x\" holds \"NA\" for a missing value, read as missing: line %1.")};
  out << Shape{QStringLiteral("NA among dots between thousands in a semicolon file"),
               "id;amount;v\n",
               {"id", "amount", "v"},
               {"int64", "int64", "float64"},
               [=](int i, bool odd) {
                 const QByteArray n = QByteArray::number(i);
                 const QByteArray v = odd ? "NA" : i % 2 ? "1.234" : "999";
                 return std::pair{n + ";" + v + ";" + comma_of(i) + "\n", QStringLiteral("%1|%2|%3")
                                                                              .arg(i)
                                                                              .arg(odd     ? QString()
                                                                                   : i % 2 ? QStringLiteral("1234")
                                                                                           : QStringLiteral("999"))
                                                                              .arg(float_cell(i))};
               },
               QStringLiteral("f.csv: the column \"v\" was read as numbers written with a decimal comma; the column "
                              "\"amount\" was read as whole numbers with a dot between thousands; the number column "
                              "\"amount\" holds \"NA\" for a missing value, read as missing: line %1.")};
  // R's write.csv and write.csv2: a nameless column of quoted row names, NA in a float and a date column.
  for (const bool csv2 : {false, true}) {
    const char sep = csv2 ? ';' : ',';
    out << Shape{csv2 ? QStringLiteral("R's write.csv2 with NA") : QStringLiteral("R's write.csv with NA"),
                 QByteArray("\"\"") + sep + "\"height\"" + sep + "\"when\"\n",
                 {"column0", "height", "when"},
                 {"int64", "float64", "datetime64[ns]"},
                 [=](int i, bool odd) {
                   const QByteArray n = QByteArray::number(i);
                   QByteArray h = float_of(i);
                   if (csv2) h.replace('.', ',');
                   const QByteArray row = '"' + n + '"' + sep + (odd ? QByteArray("NA") : h) + sep +
                                          (odd ? QByteArray("NA") : '"' + date_of(i).toLatin1() + '"') + "\n";
                   return std::pair{row, odd ? QStringLiteral("%1||").arg(i)
                                             : QStringLiteral("%1|%2|%3").arg(i).arg(float_cell(i), date_of(i))};
                 },
                 QStringLiteral("f.csv: column 1 has no name in the header and was named \"column0\"; ") +
                     (csv2 ? QStringLiteral("the column \"height\" was read as numbers written with a decimal "
                                            "comma; the number column \"height\" holds \"NA\" for a missing value, "
                                            "read as missing: line %1; ")
                           : QStringLiteral("the number column \"height\" holds \"NA\" for a missing value, read "
                                            "as missing: line %1; ")) +
                     QStringLiteral("the date column \"when\" holds \"NA\" for a missing value, read as missing: "
                                    "line %1.")};
  }
  return out;
}

}  // namespace

class TestReaderColumnKinds : public QObject {
  Q_OBJECT
  QString dir_;

 private slots:
  void initTestCase() { dir_ = tavrix_test::temp_dir(QStringLiteral("reader_column_kinds")); }

  void one_odd_value_data() {
    QTest::addColumn<int>("shape");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("at");  // the odd value's data row
    const QList<Shape> all = shapes();
    for (int s = 0; s < all.size(); ++s) {
      for (const int at : {1, 4, 20481, 30000})
        QTest::addRow("%s, row %d of 30000", qPrintable(all[s].name), at) << s << 30000 << at;
      QTest::addRow("%s, row 500 of 1000", qPrintable(all[s].name)) << s << 1000 << 500;
    }
  }
  void one_odd_value() {
    QFETCH(int, shape);
    QFETCH(int, rows);
    QFETCH(int, at);
    const Shape s = shapes()[shape];
    QByteArray bytes = s.header;
    QStringList cells;
    for (int i = 1; i <= rows; ++i) {
      const auto [line, row] = s.row(i, i == at);
      bytes += line;
      cells << row;
    }
    const QString path = tavrix_test::write_file(dir_, QStringLiteral("f.csv"), bytes);
    QString note = s.note.contains(QLatin1String("%1")) ? s.note.arg(at + 1) : s.note;
    if (s.first_cell >= 0) note = note.arg(cells[at == 1 ? 1 : 0].split(QLatin1Char('|'))[s.first_cell]);
    check_read(path, s.columns, s.types, cells, note, s.reads);
  }

  // Small files as exports write them.
  void files_as_met_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<qint64>("reads");  // the engine's reads of the file (-1: not asked)
    QTest::newRow("+5 alone") << QByteArray("id,n\n1,+5\n") << QStringList{"id", "n"} << QStringList{"int64", "int64"}
                              << QStringList{"1|5"} << QString() << qint64(1);
    QTest::newRow("signed whole numbers")
        << QByteArray("n,v\n1,+1\n2,+2\n3,-3\n") << QStringList{"n", "v"} << QStringList{"int64", "int64"}
        << QStringList{"1|1", "2|2", "3|-3"} << QString() << qint64(1);
    QTest::newRow("007 beside 1.5")
        << QByteArray("id,code\n1,007\n2,1.5\n3,12\n") << QStringList{"id", "code"} << QStringList{"int64", "object"}
        << QStringList{"1|007", "2|1.5", "3|12"}
        << "f.csv: the column \"code\" holds whole numbers written with a leading zero (\"007\") and was kept as "
           "text, as written."
        << qint64(1);
    QTest::newRow("007 beside 1.5, every field quoted")
        << QByteArray("\"id\",\"code\"\n\"1\",\"007\"\n\"2\",\"1.5\"\n\"3\",\"12\"\n") << QStringList{"id", "code"}
        << QStringList{"int64", "object"} << QStringList{"1|007", "2|1.5", "3|12"}
        << "f.csv: the column \"code\" holds whole numbers written with a leading zero (\"007\") and was kept as "
           "text, as written."
        << qint64(1);
    QTest::newRow("007 beside 1.5, semicolons")
        << QByteArray("id;code;name\n1;007;a\n2;1.5;b\n3;12;c\n") << QStringList{"id", "code", "name"}
        << QStringList{"int64", "object", "object"} << QStringList{"1|007|a", "2|1.5|b", "3|12|c"}
        << "f.csv: the column \"code\" holds whole numbers written with a leading zero (\"007\") and was kept as "
           "text, as written."
        << qint64(1);
    QTest::newRow("decimal commas in a tab file")
        << QByteArray("id\tx\n1\t0,1\n2\t2,5\n3\t1.234,5\n") << QStringList{"id", "x"}
        << QStringList{"int64", "float64"} << QStringList{"1|0.1", "2|2.5", "3|1234.5"}
        << "f.csv: the column \"x\" was read as numbers written with a decimal comma." << qint64(1);
    QTest::newRow("1.001.000 among thousands, semicolons")
        << QByteArray("id;n;v\n1;1.234;0,5\n2;999;1,5\n3;1.001.000;2,5\n") << QStringList{"id", "n", "v"}
        << QStringList{"int64", "int64", "float64"} << QStringList{"1|1234|0.5", "2|999|1.5", "3|1001000|2.5"}
        << "f.csv: the column \"v\" was read as numbers written with a decimal comma; the column \"n\" was read as "
           "whole numbers with a dot between thousands."
        << qint64(1);
    QTest::newRow("007 beside decimal commas, semicolons")
        << QByteArray("id;code;v\n1;007;0,5\n2;1,5;1,5\n3;12;2,5\n") << QStringList{"id", "code", "v"}
        << QStringList{"int64", "object", "float64"} << QStringList{"1|007|0.5", "2|1,5|1.5", "3|12|2.5"}
        << "f.csv: the column \"v\" was read as numbers written with a decimal comma; the column \"code\" holds "
           "whole numbers written with a leading zero (\"007\") and was kept as text, as written."
        << qint64(1);
    QTest::newRow("dots between three digits, semicolons without decimal commas")
        << QByteArray("id;qty\n1;1.000\n2;2.500\n3;3.000\n") << QStringList{"id", "qty"}
        << QStringList{"int64", "float64"} << QStringList{"1|1.0", "2|2.5", "3|3.0"}
        << "f.csv: the column \"qty\" holds numbers such as \"2.500\" whose dot could separate thousands; it was "
           "read as a decimal point."
        << qint64(1);
    QTest::newRow("decimal commas beside decimal points, semicolons")
        << QByteArray("name;price;qty;code\nx;1,25;3;1.5\ny;-0,5;4;2\nz;7,5;5;2.25\n")
        << QStringList{"name", "price", "qty", "code"} << QStringList{"object", "float64", "int64", "float64"}
        << QStringList{"x|1.25|3|1.5", "y|-0.5|4|2.0", "z|7.5|5|2.25"}
        << "f.csv: the column \"price\" was read as numbers written with a decimal comma." << qint64(1);
    QTest::newRow("decimal commas with exponents, semicolons")
        << QByteArray("id;r\n1;0,048271\n2;1,1e-05\n3;3e-05\n") << QStringList{"id", "r"}
        << QStringList{"int64", "float64"} << QStringList{"1|0.048271", "2|1.1e-05", "3|3e-05"}
        << "f.csv: the column \"r\" was read as numbers written with a decimal comma." << qint64(1);
    // A total below a blank line, its numbers written with dots between thousands and a decimal comma.
    QTest::newRow("a footer total of decimal commas with dots between thousands")
        << QByteArray(
               "region;revenue;cost\nNord;1.200,50;900,25\nSüd;800,25;1.100,00\nOst;2.400,75;300,50\n"
               "West;100,00;50,25\n\nTotal;4.501,50;2.351,00\n")
        << QStringList{"region", "revenue", "cost"} << QStringList{"object", "float64", "float64"}
        << QStringList{"Nord|1200.5|900.25", "Süd|800.25|1100.0", "Ost|2400.75|300.5", "West|100.0|50.25"}
        << "f.csv: skipped 1 footer line below the table: line 7; the columns \"revenue\", \"cost\" were read as "
           "numbers written with a decimal comma."
        << qint64(1);
    QTest::newRow("a column of Infinity and -Infinity")
        << QByteArray("id,until\n1,Infinity\n2,-Infinity\n3,Infinity\n") << QStringList{"id", "until"}
        << QStringList{"int64", "float64"} << QStringList{"1|inf", "2|-inf", "3|inf"} << QString() << qint64(1);
    QTest::newRow("7, nan, 9007199254740993")
        << QByteArray("id,v\n1,7\n2,nan\n3,9007199254740993\n") << QStringList{"id", "v"}
        << QStringList{"int64", "int64"} << QStringList{"1|7", "2|", "3|9007199254740993"}
        << "f.csv: the number column \"v\" holds \"nan\" for a missing value, read as missing: line 3." << qint64(1);
    QTest::newRow("numbers with blanks around")
        << QByteArray("id,v\n1,12 \n2,\t7\n3, 3\n") << QStringList{"id", "v"} << QStringList{"int64", "int64"}
        << QStringList{"1|12", "2|7", "3|3"} << QString() << qint64(1);
    QTest::newRow("R's write.csv with NA")
        << QByteArray("\"\",\"id\",\"x\",\"when\"\n\"1\",1,1.5,2024-01-01\n\"2\",2,NA,NA\n\"3\",3,2.25,2024-01-03\n")
        << QStringList{"column0", "id", "x", "when"} << QStringList{"int64", "int64", "float64", "datetime64[ns]"}
        << QStringList{"1|1|1.5|2024-01-01", "2|2||", "3|3|2.25|2024-01-03"}
        << "f.csv: column 1 has no name in the header and was named \"column0\"; the number column \"x\" holds \"NA\" "
           "for a missing value, read as missing: line 3; the date "
           "column \"when\" holds \"NA\" for a missing value, read as missing: line 3."
        << qint64(1);
  }
  void files_as_met() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, types);
    QFETCH(QStringList, rows);
    QFETCH(QString, warning);
    QFETCH(qint64, reads);
    check_read(tavrix_test::write_file(dir_, QStringLiteral("f.csv"), bytes), columns, types, rows, warning, reads);
  }

  // The load record holds each column's decision, and keeps it through its JSON.
  void load_record_columns() {
    using tavrixcore::engine::LoadRecord;
    const QString path = tavrix_test::write_file(
        dir_, QStringLiteral("r.csv"),
        "id,x,day,code,when\n1,1.5,2024-01-01,007,2024-01-01\n2,NA,2024-01-02 10:00:00,012,NA\n3,+2.5,2024-01-03,1.5,"
        "2024-01-03\n");
    const tavrixcore::engine::ReadOutcome out = tavrix_test::read_file(path);
    QVERIFY(out.table && out.table->load_record());
    const LoadRecord r = *out.table->load_record();
    const QList<LoadRecord::Column> want{
        {"id", "integer", "", ".", false, {}},
        {"x", "float", "", ".", false, {"NA"}},
        {"day", "timestamp", "", ".", false, {}},
        {"code", "text", "", ".", false, {}},
        {"when", "date", r.date_format, ".", false, {"NA"}},
    };
    QCOMPARE(r.columns, want);
    const LoadRecord back = tavrixcore::engine::load_record_from_json(tavrixcore::engine::load_record_to_json(r));
    QCOMPARE(back.columns, want);
    QJsonObject bad = tavrixcore::engine::load_record_to_json(r);
    QJsonArray columns = bad.value(QStringLiteral("columns")).toArray();
    QJsonObject first = columns[0].toObject();
    first.insert(QStringLiteral("kind"), QStringLiteral("number"));
    columns[0] = first;
    bad.insert(QStringLiteral("columns"), columns);
    QVERIFY_THROWS_EXCEPTION(tavrixcore::Error, tavrixcore::engine::load_record_from_json(bad));
  }
};

QTEST_GUILESS_MAIN(TestReaderColumnKinds)
#include "tst_reader_column_kinds.moc"
