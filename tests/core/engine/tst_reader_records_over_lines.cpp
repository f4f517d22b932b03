// Records whose note spans lines, as Python's csv.writer quotes it, beside the same records with a one-line note: every
// file-wide decision weighs every record, wherever its line ends fall. Each row gives every cell, the columns, their
// types, the note and the engine's reads.
#include <QDate>
#include <QtTest>

#include "core/common/reader_checks.h"
#include "support/reader_fixture_files.h"
#include "support/test_support.h"

using tavrix_test::check_read;

using tavrix_test::reader_tables::date_of;
using tavrix_test::reader_tables::records_over_lines_file;
using tavrix_test::reader_tables::records_over_lines_rows;
using tavrix_test::reader_tables::TableRows;

class TestReaderRecordsOverLines : public QObject {
  Q_OBJECT
  QString dir_;

  // Reads `records` records of `text` for a note, the record `at` holding `value` in `column` (one past the last: an
  // added field; -1: the record ends before the last field).
  void check_records(const QByteArray& text, int records, int at, int column, const QByteArray& value,
                     const QString& cell, const QStringList& types, const QString& note, qint64 engine_reads_expected) {
    QStringList columns, rows;
    const QByteArray b = records_over_lines_file(text, records, at, column, value, cell, types, columns, rows);
    check_read(tavrix_test::write_file(dir_, QStringLiteral("f.csv"), b), columns, types, rows, note,
               engine_reads_expected);
  }

 private slots:
  void initTestCase() { dir_ = tavrix_test::temp_dir(QStringLiteral("reader_records_over_lines")); }

  // Records whose note spans three lines (as Python's csv.writer quotes it), with one odd value at a record past the
  // sniffed rows or among them: the whole file's scan types every column as in the one-line file, the note names the
  // line the record starts on, and the engine reads the file once.
  void records_over_lines_data() {
    TableRows rows;
    records_over_lines_rows(rows);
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

  // Records over lines are read in the engine's parts, typed by the whole file's scan. A file whose notes hold a line
  // of a record's own form, where parts would lose the records' starts, is read in one part at once: every cell as
  // written either way, in one read.
  void records_over_lines_in_parts_data() {
    QTest::addColumn<QByteArray>("note");  // %1: the next record's id
    QTest::addColumn<qint64>("reads");
    QTest::addColumn<qint64>("reads_in_one_part");
    QTest::newRow("notes of three lines")
        << QByteArray("Dear team,\nplease see file 7.\nThanks") << qint64(1) << qint64(0);
    QTest::newRow("notes holding a line of a record's form")
        << QByteArray("Dear team,\n%1,x,2024-01-05,7,1.5,true\nThanks") << qint64(1) << qint64(1);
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
               {"int64", "object", "datetime64[ns]", "int64", "float64", "bool"}, rows, QString(),
               {.reads = reads, .in_one_part = reads_in_one_part});
  }
};

QTEST_GUILESS_MAIN(TestReaderRecordsOverLines)
#include "tst_reader_records_over_lines.moc"
