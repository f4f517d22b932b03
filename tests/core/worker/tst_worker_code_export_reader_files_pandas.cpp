// Every file of the readers' tables (code_export_reader_cases.h), exported with no step and with a sort as the pandas
// library and run with /usr/bin/python3, writes the sheet's own Export Data, byte for byte.

#include <QtTest>

#include "code_export_reader_cases.h"

using namespace tavrix_test;

// Runs the groups of reader files through the library form of the pandas export. Each group has
// two slots: the one ending in _data asks reader_rows for the group's rows, and Qt Test then calls
// the other once per row, where check_reader_row is given the form PYTHON_LIB. The "library" and
// "PANDAS" of the first slot must agree with the form named in the second, since the two calls are
// written apart.
class TestWorkerCodeExportReaderFilesPandas : public QObject {
  Q_OBJECT

 private slots:
  void column_kinds_data() { reader_rows("library", "PANDAS", QStringLiteral("column kinds")); }
  void column_kinds() { check_reader_row(QStringLiteral("PYTHON_LIB")); }
  void file_lines_data() { reader_rows("library", "PANDAS", QStringLiteral("file lines")); }
  void file_lines() { check_reader_row(QStringLiteral("PYTHON_LIB")); }
  void other_readers_data() { reader_rows("library", "PANDAS", QStringLiteral("other readers")); }
  void other_readers() { check_reader_row(QStringLiteral("PYTHON_LIB")); }
  void whole_file_data() { reader_rows("library", "PANDAS", QStringLiteral("whole file")); }
  void whole_file() { check_reader_row(QStringLiteral("PYTHON_LIB")); }
  void reader_faults_data() { reader_rows("library", "PANDAS", QStringLiteral("faults")); }
  void reader_faults() { check_reader_row(QStringLiteral("PYTHON_LIB")); }
  void records_over_lines_data() { reader_rows("library", "PANDAS", QStringLiteral("records over lines")); }
  void records_over_lines() { check_reader_row(QStringLiteral("PYTHON_LIB")); }
  void valid_files_data() { reader_rows("library", "PANDAS", QStringLiteral("valid files")); }
  void valid_files() { check_reader_row(QStringLiteral("PYTHON_LIB")); }
  void text_encodings_data() { reader_rows("library", "PANDAS", QStringLiteral("encodings")); }
  void text_encodings() { check_reader_row(QStringLiteral("PYTHON_LIB")); }
  void file_reader_data() { reader_rows("library", "PANDAS", QStringLiteral("file reader")); }
  void file_reader() { check_reader_row(QStringLiteral("PYTHON_LIB")); }
};

// The guiless main makes a QCoreApplication, so the test runs on a machine with no display.
QTEST_GUILESS_MAIN(TestWorkerCodeExportReaderFilesPandas)
#include "tst_worker_code_export_reader_files_pandas.moc"
