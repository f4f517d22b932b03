// A text file's encoding as its bytes tell it: a handful of bytes beyond ASCII is Windows-1252 (Latin-1 where
// the bytes read alike), another code page only on strong evidence, and UTF-16 without a byte-order mark by
// where its line ends and separators stand, whatever its script.
#include <QtTest>

#include <QStringEncoder>
#include <functional>

#include "core/common/reader_checks.h"
#include "support/reader_fixture_files.h"
#include "support/test_support.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/file_reader.h"
#include "tavrixcore/frame/data_frame.h"

using namespace tavrixcore;
using namespace tavrixcore::engine;

using tavrix_test::reader_tables::conversion_in_parts_rows;
using tavrix_test::reader_tables::TableRows;
using tavrix_test::reader_tables::utf16_file;
using tavrix_test::reader_tables::utf16_without_a_mark_rows;
using tavrix_test::reader_tables::windows_1252_rows;

class TestTextEncodings : public QObject {
  Q_OBJECT
  QString dir_;

  QStringList rows_of(const QByteArray& bytes, QString& warning) {
    const auto out = tavrix_test::read_file(tavrix_test::write_file(dir_, QStringLiteral("f.csv"), bytes));
    warning = out.warning;
    return tavrix_test::joined_rows(DataFrame::from_table(out.table));
  }

 private slots:
  void initTestCase() { dir_ = tavrix_test::temp_dir(QStringLiteral("encodings")); }

  // One byte, or a few, beyond ASCII in a file that is not UTF-8.
  void a_handful_of_bytes_is_windows_1252_data() {
    TableRows rows;
    windows_1252_rows(rows);
  }
  void a_handful_of_bytes_is_windows_1252() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, rows);
    QFETCH(QString, warning);
    QString said;
    const QStringList got = rows_of(bytes, said);
    QCOMPARE(got.mid(got.size() - rows.size()), rows);
    QCOMPARE(said, warning);
  }

  // Words of a script beyond Latin: their bytes stand in runs, strong evidence of another code page, which the
  // note names with its reason.
  void runs_of_bytes_tell_another_code_page() {
    QStringList rows;
    QByteArray bytes = "id,city\n";
    const QStringList cities = {"Москва", "Казань", "Новосибирск", "Екатеринбург", "Нижний Новгород", "Самара"};
    QStringEncoder to_1251("windows-1251");
    if (!to_1251.isValid()) QSKIP("Qt has no Windows-1251 encoder here");
    for (int i = 0; i < cities.size(); ++i) {
      bytes += QByteArray::number(i + 1) + ',' + QByteArray(to_1251(cities[i])) + '\n';
      rows << QStringLiteral("%1|%2").arg(i + 1).arg(cities[i]);
    }
    QString said;
    QCOMPARE(rows_of(bytes, said), rows);
    QVERIFY2(said.startsWith("f.csv: the text is not UTF-8 and was read as Windows-1251, which its "),
             qPrintable(said));
  }

  // A file large enough to be converted in parts side by side (each starting at a line's start), a stray byte as the
  // text's last byte, and the stray lines numbered over the whole file: the cells and the note as one pass gives them.
  void conversion_in_parts_data() {
    TableRows rows;
    conversion_in_parts_rows(rows);
  }
  void conversion_in_parts() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, rows);
    QFETCH(QString, warning);
    QString said;
    const QStringList got = rows_of(bytes, said);
    QCOMPARE(got.size(), rows.size());
    for (qsizetype r = 0; r < rows.size(); ++r)
      if (got[r] != rows[r]) QFAIL(qPrintable(QStringLiteral("row %1: %2 != %3").arg(r).arg(got[r], rows[r])));
    QCOMPARE(said, warning);
  }

  // UTF-16 without a byte-order mark, decided by its structure: CJK and Cyrillic text holds next to no zero bytes.
  void utf16_without_a_mark_data() {
    TableRows rows;
    utf16_without_a_mark_rows(rows);
  }
  void utf16_without_a_mark() {
    QFETCH(QString, text);
    QFETCH(bool, little);
    QString said;
    QStringList rows = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(1);
    for (QString& r : rows) r.replace(QLatin1Char(','), QLatin1Char('|'));
    QCOMPARE(rows_of(utf16_file(text, little), said), rows);
    QCOMPARE(said, QStringLiteral("f.csv: the text was converted from UTF-16 %1 to UTF-8 (the file has no byte-order "
                                  "mark).")
                       .arg(little ? "LE" : "BE"));
  }

  // A lone surrogate is no UTF-16 text: such bytes are not read as UTF-16.
  void a_lone_surrogate_is_no_utf16() {
    QByteArray bytes = QByteArray("1\0,\0", 4) + QByteArray("\x00\xD8", 2) + QByteArray("a\0\n\0", 4);
    QString said;
    try {
      rows_of(bytes, said);
    } catch (const std::exception&) {
    }
    QVERIFY2(!said.contains(QLatin1String("UTF-16")), qPrintable(said));
  }
};

QTEST_GUILESS_MAIN(TestTextEncodings)
#include "tst_text_encodings.moc"
