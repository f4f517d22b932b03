// The lines of a delimited file the rows do not decide alone: titles, comments, a line under the header, a footer, the
// separator where one odd line holds another, a record whose quote is lost, apostrophes for quotes, the code page and
// rows of another width.
// Each row gives every cell, the columns, their types, the note and the engine's reads of the file.
#include <QtTest>

#include "core/common/reader_checks.h"
#include "support/reader_tables.h"
#include "support/test_support.h"

using tavrix_test::check_read;
using namespace tavrix_test::reader_tables;

class TestReaderFileLines : public QObject {
  Q_OBJECT
  QString dir_;

 private slots:
  void initTestCase() { dir_ = tavrix_test::temp_dir(QStringLiteral("reader_file_lines")); }

  void file_lines_data() {
    TableRows add;
    file_lines_rows(add);
  }
  void file_lines() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, types);
    QFETCH(QStringList, rows);
    QFETCH(QString, note);
    QFETCH(qint64, reads);
    check_read(tavrix_test::write_file(dir_, name, bytes), columns, types, rows, note, reads);
  }

  // Rows of another width than the header's, counted and named by the whole file's scan.
  void uneven_rows_data() {
    TableRows add;
    uneven_rows_rows(add);
  }
  void uneven_rows() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, types);
    QFETCH(QStringList, rows);
    QFETCH(QString, note);
    QFETCH(qint64, sample);
    QFETCH(qint64, reads);
    tavrixcore::engine::SampleSpec spec;
    if (sample > 0) spec = {.technique = tavrixcore::SamplingTechnique::TOP, .sample_size = sample};
    check_read(tavrix_test::write_file(dir_, QStringLiteral("f.csv"), bytes), columns, types, rows, note, reads, spec);
  }
};

QTEST_GUILESS_MAIN(TestReaderFileLines)
#include "tst_reader_file_lines.moc"
