// One odd value far past the rows a sample reads (row 25,000 and the last row of 30,000) gives the same column as at
// the file's head: each column's kind, format and words for a missing value come from the whole file's counts. Each
// row gives every cell, the columns, their types and the note.
#include <QtTest>

#include "core/common/odd_value_rows.h"
#include "core/common/reader_checks.h"
#include "support/reader_tables.h"
#include "support/test_support.h"

class TestReaderColumnKindsLate : public QObject {
  Q_OBJECT
  QString dir_;

 private slots:
  void initTestCase() { dir_ = tavrix_test::temp_dir(QStringLiteral("reader_column_kinds_late")); }

  void one_odd_value_data() { tavrix_test::add_odd_value_rows({{30000, 25000}, {30000, 30000}}); }
  void one_odd_value() { tavrix_test::check_odd_value(dir_); }

  // A row whose quote breaks the quoting past the rows the sniffer reads is rewritten before the read, and the columns
  // are typed by the rewritten copy's counts.
  void quote_broken_late_data() {
    tavrix_test::reader_tables::TableRows add;
    tavrix_test::reader_tables::quote_broken_late_rows(add);
  }
  void quote_broken_late() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, types);
    QFETCH(QStringList, rows);
    QFETCH(QString, warning);
    QFETCH(qint64, reads);
    tavrix_test::check_read(tavrix_test::write_file(dir_, QStringLiteral("f.csv"), bytes), columns, types, rows,
                            warning, reads);
  }
};

QTEST_GUILESS_MAIN(TestReaderColumnKindsLate)
#include "tst_reader_column_kinds_late.moc"
