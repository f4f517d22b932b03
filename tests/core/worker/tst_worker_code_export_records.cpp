// The exported reader replays the record of the worksheet's read: each file whose missing words, quoting, JSON values,
// encodings, workbook dates and left-out lines the reader decided (code_export_record_cases.h), exported with no step
// and with a sort as the pandas library and run with /usr/bin/python3, writes the sheet's own Export Data, byte for
// byte.

#include <QtTest>

#include "code_export_record_cases.h"

using namespace tavrix_test;

class TestWorkerCodeExportRecords : public QObject {
  Q_OBJECT

 private slots:
  void files_read_by_the_record_data() { record_rows("library", "PANDAS"); }
  void files_read_by_the_record() { check_record_row(QStringLiteral("PYTHON_LIB")); }
};

QTEST_GUILESS_MAIN(TestWorkerCodeExportRecords)
#include "tst_worker_code_export_records.moc"
