// The files of the pandas library's table (code_export_record_cases.h) through the Dask library, with no step and with
// a sort: the output is the sheet's own Export Data, byte for byte.

#include <QtTest>

#include "code_export_record_cases.h"

using namespace tavrix_test;

class TestWorkerCodeExportRecordsDask : public QObject {
  Q_OBJECT

 private slots:
  void files_read_by_the_record_data() { record_rows("library", "DASK"); }
  void files_read_by_the_record() { check_record_row(QStringLiteral("PYTHON_LIB")); }
};

QTEST_GUILESS_MAIN(TestWorkerCodeExportRecordsDask)
#include "tst_worker_code_export_records_dask.moc"
