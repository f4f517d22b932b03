/*
 * Checks the preview and the row estimate that LocalFile::get_file_read_stats returns for small,
 * large, text, binary and broken files. Slots write their input under the directory made in
 * initTestCase, or take a fixture, and then look at one returned value. Tabular input fills
 * preview_df, plain text fills preview_text, and a file that is neither leaves both unset.
 */
#include <QtTest>

#include "support/test_support.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/util/local_file.h"

using namespace tavrixcore;

using tavrix_test::write_file;

class TestFileReadStats : public QObject {
  Q_OBJECT
  QString dir_;
 private slots:
  void initTestCase() { dir_ = tavrix_test::temp_dir("stats"); }

  void small_csv_is_exact() {
    auto s = LocalFile::get_file_read_stats(write_file(dir_, "a.csv", "a,b\n1,x\n2,y\n3,z\n"));
    QVERIFY(s.preview_df);
    QCOMPARE(s.preview_df->row_count(), 3);
    QCOMPARE(s.estimated_rows, 3);
    QCOMPARE(s.file_size, 16);
    QVERIFY(!s.preview_text);
  }

  void large_csv_is_bounded_and_estimated() {
    QByteArray big = "id,text\n";
    while (big.size() < 3 * 1024 * 1024) big += QByteArray::number(big.size()) + ",some words here\n";
    // The header's line break is taken off, so this is the count of data rows. The estimate may
    // miss it by less than a tenth.
    const qint64 lines = big.count('\n') - 1;
    auto s = LocalFile::get_file_read_stats(write_file(dir_, "big.csv", big));
    QCOMPARE(s.preview_df->row_count(), 1000);
    QVERIFY2(std::abs(s.estimated_rows - lines) < lines / 10, qPrintable(QString::number(s.estimated_rows)));
  }

  void large_json_array_is_cut_cleanly() {
    QByteArray big = "[";
    for (int i = 0; big.size() < 2 * 1024 * 1024; ++i)
      big += (i ? ",\n" : "\n") + QByteArray(R"({"k": )") + QByteArray::number(i) + "}";
    big += "\n]";
    auto s = LocalFile::get_file_read_stats(write_file(dir_, "big.json", big));
    QCOMPARE(s.preview_df->row_count(), 1000);
    // Keys count up from 0, so row 999 holding 999 shows that the preview is the first 1000
    // records with none lost at the cut.
    QCOMPARE(s.preview_df->value_text(999, 0), QStringLiteral("999"));
  }

  void xlsx_counts_from_its_dimension() {
    auto s = LocalFile::get_file_read_stats(QFINDTESTDATA("fixtures/typed.xlsx"));
    QCOMPARE(s.preview_df->row_count(), 4);
    QCOMPARE(s.estimated_rows, 4);
  }

  void text_and_binary() {
    auto t = LocalFile::get_file_read_stats(write_file(dir_, "notes.md", QString::fromUtf8("# Grüße\n").toUtf8()));
    QCOMPARE(t.preview_text, std::optional<QString>(QString::fromUtf8("# Grüße\n")));
    QVERIFY(!t.preview_df);
    // The length is given because the bytes begin with a zero, which would otherwise end the
    // literal at once and leave an empty file.
    auto b = LocalFile::get_file_read_stats(write_file(dir_, "blob.bin", QByteArray("\x00\x01\x02", 3)));
    QVERIFY(!b.preview_text);
    QVERIFY(!b.preview_df);
  }

  void bad_files_throw_with_the_name() {
    const QString p = write_file(dir_, "bad.json", "[{\"a\": ");
    try {
      LocalFile::get_file_read_stats(p);
      QFAIL("no failure");
    } catch (const Error& e) {
      QVERIFY2(e.message().contains(p), qPrintable(e.message()));
    }
    QVERIFY_THROWS_EXCEPTION(Error, LocalFile::get_file_read_stats(dir_ + "/none.csv"));
  }
};

QTEST_GUILESS_MAIN(TestFileReadStats)
#include "tst_file_read_stats.moc"
