// Every file of the readers' tables (code_export_reader_cases.h), exported with no step and with a sort as the
// notebook, its code cells run in order with /usr/bin/python3, writes the sheet's own Export Data, byte for byte.

#include <QtTest>

#include "code_export_reader_cases.h"

using namespace tavrix_test;

// Runs the groups of reader files through the notebook form of the pandas export, one pair of
// slots to a group. Qt Test calls the slot ending in _data first, where reader_rows is asked for
// one group by name, then calls its partner once for each row made there, where check_reader_row
// is given the form JUPYTER. The class holds no state of its own, so a single pair can be run
// alone.
class TestWorkerCodeExportReaderFilesNotebook : public QObject {
  Q_OBJECT

 private slots:
  void column_kinds_data() { reader_rows("notebook", "PANDAS", QStringLiteral("column kinds")); }
  void column_kinds() { check_reader_row(QStringLiteral("JUPYTER")); }
  void file_lines_data() { reader_rows("notebook", "PANDAS", QStringLiteral("file lines")); }
  void file_lines() { check_reader_row(QStringLiteral("JUPYTER")); }
  void other_readers_data() { reader_rows("notebook", "PANDAS", QStringLiteral("other readers")); }
  void other_readers() { check_reader_row(QStringLiteral("JUPYTER")); }
  void whole_file_data() { reader_rows("notebook", "PANDAS", QStringLiteral("whole file")); }
  void whole_file() { check_reader_row(QStringLiteral("JUPYTER")); }
  // Qt Test pairs slots by name alone: reader_faults_data must stay reader_faults plus _data,
  // while the group string, here "faults", is free to differ from the slot's name.
  void reader_faults_data() { reader_rows("notebook", "PANDAS", QStringLiteral("faults")); }
  void reader_faults() { check_reader_row(QStringLiteral("JUPYTER")); }
  void records_over_lines_data() { reader_rows("notebook", "PANDAS", QStringLiteral("records over lines")); }
  void records_over_lines() { check_reader_row(QStringLiteral("JUPYTER")); }
  void valid_files_data() { reader_rows("notebook", "PANDAS", QStringLiteral("valid files")); }
  void valid_files() { check_reader_row(QStringLiteral("JUPYTER")); }
  void text_encodings_data() { reader_rows("notebook", "PANDAS", QStringLiteral("encodings")); }
  void text_encodings() { check_reader_row(QStringLiteral("JUPYTER")); }
  void file_reader_data() { reader_rows("notebook", "PANDAS", QStringLiteral("file reader")); }
  void file_reader() { check_reader_row(QStringLiteral("JUPYTER")); }
};

QTEST_GUILESS_MAIN(TestWorkerCodeExportReaderFilesNotebook)
#include "tst_worker_code_export_reader_files_notebook.moc"
