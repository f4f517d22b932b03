// One odd value in the first or fourth row of a 30,000-row file gives the same column as anywhere else in it: the
// kind, format and words for a missing value come from the whole file's counts. Each row gives every cell, the
// columns, their types and the note.
#include <QtTest>

#include "core/common/odd_value_rows.h"
#include "support/test_support.h"

class TestReaderColumnKindsHead : public QObject {
  Q_OBJECT
  QString dir_;

 private slots:
  void initTestCase() { dir_ = tavrix_test::temp_dir(QStringLiteral("reader_column_kinds_head")); }

  void one_odd_value_data() { tavrix_test::add_odd_value_rows({{30000, 1}, {30000, 4}}); }
  void one_odd_value() { tavrix_test::check_odd_value(dir_); }
};

QTEST_GUILESS_MAIN(TestReaderColumnKindsHead)
#include "tst_reader_column_kinds_head.moc"
