// The notebook of each file of the library's table (code_export_record_cases.h), its code cells run in order with
// /usr/bin/python3, with no step and with a sort: it writes the sheet's own Export Data, byte for byte.

#include <QtTest>

#include "code_export_record_cases.h"

using namespace tavrix_test;

class TestWorkerCodeExportRecordsNotebook : public QObject {
  Q_OBJECT

 private slots:
  void files_read_by_the_record_data() { record_rows("notebook", "PANDAS"); }
  void files_read_by_the_record() { check_record_row(QStringLiteral("JUPYTER")); }
};

QTEST_GUILESS_MAIN(TestWorkerCodeExportRecordsNotebook)
#include "tst_worker_code_export_records_notebook.moc"
