// Records whose note spans lines, as Python's csv.writer quotes it, beside the same records with a one-line note: every
// file-wide decision weighs every record, wherever its line ends fall. Each row gives every cell, the columns, their
// types, the note and the engine's reads.
#include <QDate>
#include <QtTest>

#include "core/common/reader_checks.h"
#include "support/test_support.h"

using tavrix_test::check_read;

namespace {

QString date_of(int i) { return QDate(2024, 1, 1).addDays(i % 700).toString(Qt::ISODate); }

}  // namespace

class TestReaderRecordsOverLines : public QObject {
  Q_OBJECT
  QString dir_;

  // Reads `records` records of `text` for a note, the record `at` holding `value` in `column` (one past the last: an
  // added field; -1: the record ends before the last field).
  void check_records(const QByteArray& text, int records, int at, int column, const QByteArray& value,
                     const QString& cell, const QStringList& types, const QString& note, qint64 engine_reads_expected) {
    QStringList columns{"id", "note", "when", "count", "amount", "flag"};
    if (column == columns.size()) columns << "Unnamed: 6";
    QByteArray b = "id,note,when,count,amount,flag\r\n";
    QStringList rows;
    for (int i = 1; i <= records; ++i) {
      const QByteArray n = QByteArray::number(i), amount = QByteArray::number(i % 100) + ".25";
      const QString when = date_of(i);
      const bool flag = i % 2;
      QList<QByteArray> fields{n,      '"' + text + '"',       when.toLatin1(), QByteArray::number(i * 10),
                               amount, flag ? "true" : "false"};
      QStringList cells{QString::number(i),      QString::fromLatin1(text),   when,
                        QString::number(i * 10), QString::fromLatin1(amount), flag ? "True" : "False"};
      // Cells of the column's new type as the one-line file reads them.
      if (at && column >= 0 && types[column] == QLatin1String("float64")) cells[column] += ".0";
      if (at && column == 5 && types[column] == QLatin1String("object")) cells[column] = flag ? "true" : "false";
      if (column == 6) cells << QString();
      if (i == at && column < 0) {
        fields.removeLast();
        cells.last().clear();
      } else if (i == at) {
        if (column == 6) fields << QByteArray();
        fields[column] = value;
        cells[column] = cell;
      }
      b += fields.join(',') + "\r\n";
      rows << cells.join(QLatin1Char('|'));
    }
    check_read(tavrix_test::write_file(dir_, QStringLiteral("f.csv"), b), columns, types, rows, note,
               engine_reads_expected);
  }

 private slots:
  void initTestCase() { dir_ = tavrix_test::temp_dir(QStringLiteral("reader_records_over_lines")); }

  // Records whose note spans three lines (as Python's csv.writer quotes it), with one odd value at a record past the
  // sniffed rows or among them: the whole file's scan types every column as in the one-line file, the note names the
  // line the record starts on, and the engine reads the file once (ragged records: counted, then read).
  void records_over_lines_data() {
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("at");  // the odd record (0: none)
    QTest::addColumn<int>("column");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("note");  // %1: the line the odd record starts on
    QTest::addColumn<qint64>("reads");
    const QString na =
        QStringLiteral("f.csv: the date column \"when\" holds \"n/a\" for a missing value, read as missing: line %1.");
    QTest::newRow("no odd value") << 30000 << 0 << 0 << QByteArray() << QString() << QString() << QString()
                                  << qint64(1);
    for (const int at : {25000, 3}) {
      const QByteArray where = at == 3 ? "record 3" : "record 25,000";
      QTest::addRow("n/a in the date column at %s", where.constData())
          << 30000 << at << 2 << QByteArray("n/a") << "datetime64[ns]"
          << "" << na << qint64(1);
      QTest::addRow("12/25 in the date column at %s", where.constData())
          << 30000 << at << 2 << QByteArray("12/25") << "object"
          << "12/25"
          << "f.csv: the column \"when\" holds date values and other text (\"12/25\") and was kept as text: line %1."
          << qint64(1);
      QTest::addRow("a fraction in the integer column at %s", where.constData())
          << 30000 << at << 3 << QByteArray("7.5") << "float64"
          << "7.5" << QString() << qint64(1);
      QTest::addRow("20 digits in the float column at %s", where.constData())
          << 30000 << at << 4 << QByteArray("12345678901234567890") << "decimal"
          << "12345678901234567890.00" << QString() << qint64(1);
      QTest::addRow("yes in the true/false column at %s", where.constData())
          << 30000 << at << 5 << QByteArray("yes") << "object"
          << "yes"
          << "f.csv: the column \"flag\" holds true/false values and other text (\"yes\") and was kept as text: "
             "line %1."
          << qint64(1);
    }
    QTest::newRow("a word in the integer column at record 25,000")
        << 30000 << 25000 << 3 << QByteArray("unknown") << "object"
        << "unknown"
        << "f.csv: the column \"count\" holds number values and other text (\"unknown\") and was kept as text: line "
           "%1."
        << qint64(1);
    QTest::newRow("a word for a missing value in the integer column at record 25,000")
        << 30000 << 25000 << 3 << QByteArray("none") << "int64"
        << ""
        << "f.csv: the number column \"count\" holds \"none\" for a missing value, read as missing: line %1."
        << qint64(1);
    QTest::newRow("a field more at record 25,000")
        << 30000 << 25000 << 6 << QByteArray("extra") << "object"
        << "extra"
        << "f.csv: 1 row had more fields, kept in the added column \"Unnamed: 6\": line %1." << qint64(2);
    QTest::newRow("a field less at record 25,000")
        << 30000 << 25000 << -1 << QByteArray() << QString() << QString()
        << "f.csv: 1 row had fewer fields than the header and was padded with empty values: line %1." << qint64(2);
    // Over 32 MB the scan reads parts side by side, most of them begun inside a note.
    QTest::newRow("n/a in the date column at record 500,000 of 560,000")
        << 560000 << 500000 << 2 << QByteArray("n/a") << "datetime64[ns]"
        << "" << na << qint64(1);
  }
  // The same values with a one-line note give the same types, cells and note (its line that of the record).
  void records_over_lines() {
    QFETCH(int, records);
    QFETCH(int, at);
    QFETCH(int, column);
    QFETCH(QByteArray, value);
    QFETCH(QString, type);
    QFETCH(QString, cell);
    QFETCH(QString, note);
    QFETCH(qint64, reads);
    QStringList types{"int64", "object", "datetime64[ns]", "int64", "float64", "bool"};
    if (column == types.size()) types << type;
    if (at && column >= 0 && column < types.size()) types[column] = type;
    for (const bool spanning : {true, false}) {
      const QByteArray text =
          spanning ? "Dear team,\nplease see file 7.\nThanks" : "Dear team, please see file 7. Thanks";
      // Record i starts on line 3i - 1 of the file whose notes span lines.
      check_records(text, records, at, column, value, cell, types,
                    note.isEmpty() ? note : note.arg(spanning ? 3 * at - 1 : at + 1), reads);
      if (QTest::currentTestFailed()) return;
    }
  }

  // Records over lines are read in the engine's parts, typed by the whole file's scan. Parts that lose the records'
  // starts (a note holding a line of a record's own form) are refused by the engine, and the file is read again in one
  // part: every cell as written either way.
  void records_over_lines_in_parts_data() {
    QTest::addColumn<QByteArray>("note");  // %1: the next record's id
    QTest::addColumn<qint64>("reads");
    QTest::addColumn<qint64>("reads_in_one_part");
    QTest::newRow("notes of three lines")
        << QByteArray("Dear team,\nplease see file 7.\nThanks") << qint64(1) << qint64(0);
    QTest::newRow("notes holding a line of a record's form")
        << QByteArray("Dear team,\n%1,x,2024-01-05,7,1.5,true\nThanks") << qint64(2) << qint64(1);
  }
  void records_over_lines_in_parts() {
    QFETCH(QByteArray, note);
    QFETCH(qint64, reads);
    QFETCH(qint64, reads_in_one_part);
    // Some 17 MB: parts of the read buffer, many of them begun inside a note.
    constexpr int records = 200000;
    QByteArray b = "id,note,when,count,amount,flag\n";
    QStringList rows;
    for (int i = 1; i <= records; ++i) {
      const QByteArray n = QByteArray::number(i), amount = QByteArray::number(i % 100) + ".25";
      const QByteArray text = QByteArray(note).replace("%1", QByteArray::number(i + 1));
      const QString when = date_of(i);
      const bool flag = i % 2;
      b += n + ",\"" + text + "\"," + when.toLatin1() + ',' + QByteArray::number(i * 10) + ',' + amount + ',' +
           (flag ? "true" : "false") + '\n';
      rows << QStringList{QString::number(i),      QString::fromLatin1(text),   when,
                          QString::number(i * 10), QString::fromLatin1(amount), flag ? "True" : "False"}
                  .join(QLatin1Char('|'));
    }
    check_read(tavrix_test::write_file(dir_, QStringLiteral("parts.csv"), b),
               {"id", "note", "when", "count", "amount", "flag"},
               {"int64", "object", "datetime64[ns]", "int64", "float64", "bool"}, rows, QString(), reads);
    if (QTest::currentTestFailed()) return;
    QCOMPARE(tavrix_test::logged_queries("%read_csv(%parallel = false%"), reads_in_one_part);
  }
};

QTEST_GUILESS_MAIN(TestReaderRecordsOverLines)
#include "tst_reader_records_over_lines.moc"
