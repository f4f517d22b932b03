// Valid delimited files as common writers make them, and the shapes a reader once split: quoted values over several
// lines, doubled quotes, separators inside quotes at any column, from a kilobyte to tens of megabytes. Every one
// loads exactly, with no note.
#include <QtTest>

#include "core/common/reader_checks.h"
#include "support/reader_fixture_files.h"
#include "support/test_support.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/csv_scan.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/file_reader.h"
#include "tavrixcore/frame/data_frame.h"

using namespace tavrixcore;
using namespace tavrixcore::engine;
using tavrix_test::check_frame;
using tavrix_test::joined_rows;
using tavrix_test::read_file;

using tavrix_test::reader_tables::quoted_line_breaks_rows;
using tavrix_test::reader_tables::TableRows;
using tavrix_test::reader_tables::writer_file;
using tavrix_test::reader_tables::WRITERS;

class TestReaderValidFiles : public QObject {
  Q_OBJECT
  QString dir_;

  void check(const QByteArray& bytes, const QStringList& columns, const QStringList& types, const QStringList& rows) {
    const QString path = tavrix_test::write_file(dir_, QStringLiteral("f.csv"), bytes);
    ReadOutcome out;
    try {
      out = read_file(path);
    } catch (const Error& e) {
      QFAIL(qPrintable(e.message()));
    }
    check_frame(out, columns, types, rows, QString());
  }

 private slots:
  void initTestCase() { dir_ = tavrix_test::temp_dir(QStringLiteral("reader_valid_files")); }

  // The shapes as users met them.
  void quoted_line_breaks_data() {
    TableRows rows;
    quoted_line_breaks_rows(rows);
  }
  void quoted_line_breaks() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, types);
    QFETCH(QStringList, rows);
    check(bytes, columns, types, rows);
  }

  // Each writer's file at 1 KB, 2 MB and 50 MB (made here, at run time).
  void writers_data() {
    QTest::addColumn<int>("writer");
    QTest::addColumn<qint64>("bytes");
    for (int w = 0; w < int(std::size(WRITERS)); ++w)
      for (const qint64 bytes : {qint64(1024), qint64(2) << 20, qint64(50) << 20})
        QTest::addRow("%s, %lld bytes", WRITERS[w].name, bytes) << w << bytes;
  }
  void writers() {
    QFETCH(int, writer);
    QFETCH(qint64, bytes);
    QStringList rows;
    const QByteArray b = writer_file(WRITERS[writer], bytes, rows);
    check(b, {"first", "id", "middle", "amount", "last"}, {"object", "int64", "object", "float64", "object"}, rows);
  }

  // The whole-file scan, in parts side by side whose bounds fall inside quoted values of many lines, counts every
  // record and every quoted line end once; a quote left open at the end, or text after a closing quote, is found.
  void scan_counts_every_record() {
    QStringList rows;
    QByteArray b = writer_file(WRITERS[0], qint64(60) << 20, rows);
    const qint64 line_ends = b.count('\n') - rows.size() - 1;
    const QString path = tavrix_test::write_file(dir_, QStringLiteral("scan.csv"), b);
    const QList<QuoteScan> scans = scan_quoting(path, ",;", '"');
    QVERIFY(scans[0].follows_quoting());
    QCOMPARE(scans[0].records_by_fields, (QMap<qint64, qint64>{{5, rows.size() + 1}}));
    QCOMPARE(scans[0].quoted_line_ends, line_ends);
    QVERIFY(!scans[1].follows_quoting());
    b += "7,\"open";
    QVERIFY(scan_quoting(tavrix_test::write_file(dir_, QStringLiteral("scan.csv"), b), ',', '"').open_at_end);
    b.insert(b.size() / 2, "\n1,\"closed\"text,2,3,4\n");
    QVERIFY(scan_quoting(tavrix_test::write_file(dir_, QStringLiteral("scan.csv"), b), ',', '"').breaks > 0);
  }
};

QTEST_GUILESS_MAIN(TestReaderValidFiles)
#include "tst_reader_valid_files.moc"
