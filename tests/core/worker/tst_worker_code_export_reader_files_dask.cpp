// Every file of the readers' tables (code_export_reader_cases.h), exported with no step and with a sort as the Dask
// library and run with /usr/bin/python3, writes the sheet's own Export Data, byte for byte.

#include <QtTest>

#include "code_export_reader_cases.h"

using namespace tavrix_test;

class TestWorkerCodeExportReaderFilesDask : public QObject {
  Q_OBJECT

 private slots:
  void column_kinds_data() { reader_rows("library", "DASK", QStringLiteral("column kinds")); }
  void column_kinds() { check_reader_row(QStringLiteral("PYTHON_LIB")); }
  void file_lines_data() { reader_rows("library", "DASK", QStringLiteral("file lines")); }
  void file_lines() { check_reader_row(QStringLiteral("PYTHON_LIB")); }
  void other_readers_data() { reader_rows("library", "DASK", QStringLiteral("other readers")); }
  void other_readers() { check_reader_row(QStringLiteral("PYTHON_LIB")); }
};

QTEST_GUILESS_MAIN(TestWorkerCodeExportReaderFilesDask)
#include "tst_worker_code_export_reader_files_dask.moc"
