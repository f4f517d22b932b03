// One odd value far past the rows a sample reads (row 25,000 and the last row of 30,000) gives the same column as at
// the file's head: each column's kind, format and words for a missing value come from the whole file's counts. Each
// row gives every cell, the columns, their types and the note.
#include <QtTest>

#include "core/common/odd_value_rows.h"
#include "support/test_support.h"

class TestReaderColumnKindsLate : public QObject {
  Q_OBJECT
  QString dir_;

 private slots:
  void initTestCase() { dir_ = tavrix_test::temp_dir(QStringLiteral("reader_column_kinds_late")); }

  void one_odd_value_data() { tavrix_test::add_odd_value_rows({{30000, 25000}, {30000, 30000}}); }
  void one_odd_value() { tavrix_test::check_odd_value(dir_); }
};

QTEST_GUILESS_MAIN(TestReaderColumnKindsLate)
#include "tst_reader_column_kinds_late.moc"
