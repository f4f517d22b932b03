// Numbers written with commas between thousands are numbers, in a file of any separator and in a pasted block: every
// cell, the columns, their types, the note and one read; the load record names the mark.
#include <QtTest>

#include "core/common/reader_checks.h"
#include "support/reader_comma_thousands.h"
#include "support/test_support.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/file_reader.h"
#include "tavrixcore/engine/load_record.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/frame/pasted_text.h"

using namespace tavrixcore;

// Qt Test pairs each private slot with the slot of the same name ending in `_data`, and runs it
// once per row added there, so the two names must change together.
class TestReaderCommaThousands : public QObject {
  Q_OBJECT
  QString dir_;

 private slots:
  // Runs once before the other slots. The tests that read files share this folder; those that
  // write `f.csv` write it afresh for each row.
  void initTestCase() { dir_ = tavrix_test::temp_dir(QStringLiteral("reader_comma_thousands")); }

  void files_as_met_data() {
    tavrix_test::reader_tables::TableRows add;
    tavrix_test::reader_tables::comma_thousands_rows(add);
  }
  // QFETCH looks a column up by name and type, so these names and types must match the ones the
  // row table declares, `qint64` for `reads` included.
  void files_as_met() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, types);
    QFETCH(QStringList, rows);
    QFETCH(QString, warning);
    QFETCH(qint64, reads);
    tavrix_test::check_read(tavrix_test::write_file(dir_, QStringLiteral("f.csv"), bytes), columns, types, rows,
                            warning, reads);
  }

  // Beside a row whose quote breaks the quoting, the column is still read by its counts.
  void beside_a_row_the_quoting_broke_data() {
    QTest::addColumn<QByteArray>("sep");
    QTest::newRow("tab") << QByteArray("\t");
    QTest::newRow("comma, quoted") << QByteArray(",");
  }
  // Builds 1,000 rows with grouped numbers in "c" and one badly quoted text in "b", then expects
  // "c" to be typed as if that row were sound.
  void beside_a_row_the_quoting_broke() {
    QFETCH(QByteArray, sep);
    QByteArray bytes = "a" + sep + "b" + sep + "c\n";
    QStringList rows;
    for (int i = 1; i <= 1000; ++i) {
      // Values run from 1,001,111 (row 1) to 2,111,000 (row 1000), so each has two commas.
      QByteArray v = tavrix_test::reader_tables::comma_grouped(1000000 + qint64(i) * 1111);
      // In a comma-separated file a bare 1,001,111 would split into three fields; the quotes keep
      // it one.
      if (sep == ",") v = '"' + v + '"';
      bytes += QByteArray::number(i) + sep + (i == 300 ? "\"y\"z\"" : "x") + sep + v + "\n";
      rows << QStringLiteral("%1|%2|%3").arg(i).arg(i == 300 ? "y\"z" : "x").arg(1000000 + qint64(i) * 1111);
    }
    tavrix_test::check_read(tavrix_test::write_file(dir_, QStringLiteral("f.csv"), bytes), {"a", "b", "c"},
                            {"int64", "object", "int64"}, rows,
                            QStringLiteral("f.csv: 1 row could not be read exactly under the file's quoting: line 301; "
                                           "its fields were kept as read; the column \"c\" was read as numbers with a "
                                           "comma between thousands."),
                            1);
  }

  // A pasted block (tab-separated, as a sheet copies it) is read as a file is.
  void pasted_block_data() {
    QTest::addColumn<QStringList>("values");  // of the column "v", under "id\tv"
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QString>("note");
    const QString read = QStringLiteral("The column \"v\" was read as numbers with a comma between thousands.");
    QTest::newRow("millions") << QStringList{"1,000,000", "1,001,111", "12,345,678"} << "int64"
                              << QStringList{"1000000", "1001111", "12345678"} << read;
    // 1,234 and 12,500 could each be a decimal comma with three digits after it; 1,234,567 has two
    // commas and cannot, so the column is expected to be whole numbers.
    QTest::newRow("a million among commas before three digits")
        << QStringList{"1,234", "12,500", "1,234,567", "999"} << "int64"
        << QStringList{"1234", "12500", "1234567", "999"} << read;
    // One fraction makes the column float64, so the whole numbers beside it show as 1000000.0 and
    // 7.0.
    QTest::newRow("a decimal point among millions") << QStringList{"1,000,000", "12,345.67", "7"} << "float64"
                                                    << QStringList{"1000000.0", "12345.67", "7.0"} << read;
    // `chopped(1)` drops the full stop so the second note can follow after a semicolon. NA leaves
    // the type int64.
    QTest::newRow("a word for a missing value among millions")
        << QStringList{"1,000,000", "NA", "2,000,000"} << "int64" << QStringList{"1000000", "<missing>", "2000000"}
        << read.chopped(1) + "; the number column \"v\" holds \"NA\" for a missing value, read as missing: line 3.";
    // Nine of the ten values are well-formed numbers, yet the single 1,23,4 keeps the column as
    // text, with the commas left in each cell.
    QTest::newRow("a broken group among millions")
        << QStringList{"1,000,000", "1,23,4",    "2,000,000", "3,000,000", "4,000,000",
                       "5,000,000", "6,000,000", "7,000,000", "8,000,000", "9,000,000"}
        << "object" << QStringList{"1,000,000", "1,23,4",    "2,000,000", "3,000,000", "4,000,000",
                                   "5,000,000", "6,000,000", "7,000,000", "8,000,000", "9,000,000"}
        << QStringLiteral(
               "The column \"v\" holds number values and other text (\"1,23,4\") and was kept as text: line 3.");
  }
  void pasted_block() {
    QFETCH(QStringList, values);
    QFETCH(QString, type);
    QFETCH(QStringList, cells);
    QFETCH(QString, note);
    QString text = QStringLiteral("id\tv\n");
    for (int i = 0; i < values.size(); ++i) text += QStringLiteral("%1\t%2\n").arg(i + 1).arg(values[i]);
    QString notes;
    const auto f = read_pasted_text(text, &notes);
    QCOMPARE(f->value_type_names(), (QStringList{"int64", type}));
    QStringList got;
    // A missing cell gets its own word, so it cannot pass for a cell of empty text.
    for (qint64 r = 0; r < f->row_count(); ++r)
      got << (f->is_null(r, 1) ? QStringLiteral("<missing>") : f->value_text(r, 1));
    QCOMPARE(got, cells);
    QCOMPARE(notes, note);
  }

  // The load record keeps the mark between thousands of each column, and reads it back.
  void load_record_names_the_mark() {
    QByteArray bytes = "id\tv\tw\n";
    for (int i = 1; i <= 300; ++i)
      bytes += QByteArray::number(i) + "\t" + tavrix_test::reader_tables::comma_grouped(1000000 + i) + "\t" +
               QByteArray::number(i) + ".5\n";
    const engine::ReadOutcome out =
        tavrix_test::read_file(tavrix_test::write_file(dir_, QStringLiteral("r.tsv"), bytes));
    // QVERIFY leaves the test on failure, so the record is not dereferenced when absent; the size
    // check below guards the indexing likewise.
    QVERIFY(out.table && out.table->load_record());
    const engine::LoadRecord r = *out.table->load_record();
    QCOMPARE(r.columns.size(), 3);
    const engine::LoadRecord::Column v = r.columns[1];
    QCOMPARE(v.kind, QStringLiteral("integer"));
    QCOMPARE(v.decimal_mark, QStringLiteral("."));
    QVERIFY(v.thousands);
    QCOMPARE(v.thousands_mark, QStringLiteral(","));
    // Column "w" holds 1.5 to 300.5 with no grouping, so the flag belongs to a column, not to the
    // file; the record's own `thousands` stays empty even though "v" has a mark.
    QVERIFY(!r.columns[2].thousands);
    QVERIFY(r.thousands.isEmpty());
    const engine::LoadRecord back = engine::load_record_from_json(engine::load_record_to_json(r));
    QCOMPARE(back.columns, r.columns);
  }
};

QTEST_GUILESS_MAIN(TestReaderCommaThousands)
#include "tst_reader_comma_thousands.moc"
