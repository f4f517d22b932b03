// A text file's encoding as its bytes tell it: a handful of bytes beyond ASCII is Windows-1252 (Latin-1 where
// the bytes read alike), another code page only on strong evidence, and UTF-16 without a byte-order mark by
// where its line ends and separators stand, whatever its script.
#include <QtTest>

#include <QStringEncoder>
#include <functional>

#include "core/common/reader_checks.h"
#include "support/test_support.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/file_reader.h"
#include "tavrixcore/engine/file_reader_delimited.h"
#include "tavrixcore/engine/load_record.h"
#include "tavrixcore/engine/text_input.h"
#include "tavrixcore/frame/data_frame.h"

using namespace tavrixcore;
using namespace tavrixcore::engine;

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
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("rows");  // the last rows
    QTest::addColumn<QString>("warning");
    const QString latin1 = QStringLiteral("f.csv: the text is not UTF-8 and was read as Latin-1 (ISO-8859-1).");
    const QString cp1252 = QStringLiteral("f.csv: the text is not UTF-8 and was read as Windows-1252.");
    QTest::newRow("José") << QByteArray("id,name\n1,Ann\n2,Jos\xE9\n3,Bob\n") << QStringList{"1|Ann", "2|José", "3|Bob"}
                          << latin1;
    const QList<std::pair<QByteArray, QString>> words = {{"na\xEFve", "naïve"},
                                                         {"don\x92t", "don’t"},
                                                         {"fa\xE7"
                                                          "ade",
                                                          "façade"},
                                                         {"No\xEBl", "Noël"},
                                                         {"pi\xF1"
                                                          "ata",
                                                          "piñata"},
                                                         {"Ra\xFAl", "Raúl"},
                                                         {"Se\xF1or", "Señor"}};
    for (const auto& [bytes, word] : words)
      QTest::addRow("%s", qPrintable(word)) << QByteArray("id,word\n1,") + bytes + "\n"
                                            << QStringList{"1|" + word} << (bytes.contains('\x92') ? cp1252 : latin1);
    QByteArray large = "id,name\n";
    for (int i = 1; i <= 5000; ++i) large += QByteArray::number(i) + ",Ann\n";
    large += "5001,Jos\xE9\n5002,Bob\n";
    QTest::newRow("José at row 5,001") << large << QStringList{"5001|José", "5002|Bob"} << latin1;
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
  // note names with its reason; also where they follow more than a megabyte of ASCII lines.
  void runs_of_bytes_tell_another_code_page_data() {
    QTest::addColumn<int>("ascii_rows");
    QTest::newRow("from the first row") << 0;
    QTest::newRow("after 1.3 MB of ASCII rows") << 40000;
  }
  void runs_of_bytes_tell_another_code_page() {
    QFETCH(int, ascii_rows);
    QStringList rows;
    QByteArray bytes = "id,city\n";
    for (int i = 0; i < ascii_rows; ++i) {
      bytes += QByteArray::number(i + 1) + ",Ulaanbaatar Sukhbaatar District\n";
      rows << QStringLiteral("%1|Ulaanbaatar Sukhbaatar District").arg(i + 1);
    }
    const QStringList cities = {"Москва", "Казань", "Новосибирск", "Екатеринбург", "Нижний Новгород", "Самара"};
    QStringEncoder to_1251("windows-1251");
    if (!to_1251.isValid()) QSKIP("Qt has no Windows-1251 encoder here");
    for (int i = 0; i < cities.size(); ++i) {
      bytes += QByteArray::number(ascii_rows + i + 1) + ',' + QByteArray(to_1251(cities[i])) + '\n';
      rows << QStringLiteral("%1|%2").arg(ascii_rows + i + 1).arg(cities[i]);
    }
    QString said;
    QCOMPARE(rows_of(bytes, said), rows);
    QVERIFY2(said.startsWith("f.csv: the text is not UTF-8 and was read as Windows-1251, which its "),
             qPrintable(said));
  }

  // A file large enough to be converted in parts side by side (each starting at a line's start), a stray byte as the
  // text's last byte, and the stray lines numbered over the whole file: the cells and the note as one pass gives them.
  void conversion_in_parts_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("rows");  // every row
    QTest::addColumn<QString>("warning");
    // Rows of 400 bytes of letters beyond ASCII, 90,000 of them (some 36 MB): a character lies across most places a
    // part could begin.
    const QStringList cities = {QStringLiteral("Zürich"), QStringLiteral("Málaga"),    QStringLiteral("Århus"),
                                QStringLiteral("Genève"), QStringLiteral("São Paulo"), QStringLiteral("Œuvre €")};
    auto rows_of_cities = [&](int n, const std::function<QByteArray(const QString&)>& encode, QByteArray& bytes,
                              QStringList& rows) {
      bytes = "id,city,note\n";
      for (int i = 0; i < n; ++i) {
        const QString city = cities[i % cities.size()];
        const QString note = QString(city + QLatin1Char(' ')).repeated(40).left(360);
        bytes += QByteArray::number(i) + ',' + encode(city) + ',' + encode(note) + '\n';
        rows << QStringLiteral("%1|%2|%3").arg(i).arg(city, note);
      }
    };
    {
      QByteArray bytes;
      QStringList rows;
      rows_of_cities(
          90000, [](const QString& t) { return t.toLatin1(); }, bytes, rows);
      // Latin-1 has no € and no Œ: their Windows-1252 bytes.
      bytes.replace(QByteArray("?uvre ?"), QByteArray("\x8Cuvre \x80"));
      QTest::newRow("Windows-1252 in parts")
          << bytes << rows << "f.csv: the text is not UTF-8 and was read as Windows-1252.";
    }
    {
      QByteArray bytes;
      QStringList rows;
      rows_of_cities(
          90000, [](const QString& t) { return t.toUtf8(); }, bytes, rows);
      // Two Latin-1 bytes far into the file, on lines 60,002 and 89,006, and one at its very end without a line end.
      for (const int row : {60000, 89004}) {
        const QByteArray line = QByteArray::number(row) + ",Z\xC3\xBCrich,";
        const qsizetype at = bytes.indexOf("\n" + line) + 1 + line.size();
        bytes[at] = '\xC9';  // the note's Z
        rows[row].replace(QStringLiteral("|Zürich|Z"), QStringLiteral("|Zürich|É"));
      }
      bytes += "90000,Jos\xE9,n\xE9";
      rows << QStringLiteral("90000|José|né");
      QTest::newRow("UTF-8 with stray bytes in parts")
          << bytes << rows
          << "f.csv: the text is UTF-8 except for 4 bytes, which were read as Latin-1 (ISO-8859-1): lines 60002, "
             "89006, 90002.";
    }
    QTest::newRow("a stray byte as the last byte")
        << QByteArray("id,name\n1,Z\xC3\xBCrich\n2,Jos\xE9") << QStringList{"1|Zürich", "2|José"}
        << "f.csv: the text is UTF-8 except for 1 byte, which was read as Latin-1 (ISO-8859-1): line 3.";
    QTest::newRow("Windows-1252 with CRLF line ends")
        << QByteArray("id,name\r\n1,caf\xE9\r\n2,\x93quoted\x94\r\n") << QStringList{"1|café", "2|“quoted”"}
        << "f.csv: the text is not UTF-8 and was read as Windows-1252.";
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

  // Latin-1 text (no byte 0x80-0x9F, where Windows-1252 reads otherwise) is read by the engine as it is, with no copy
  // converted to UTF-8; a Windows-1252 byte among its letters still makes one. Also when the text is found not to be
  // UTF-8 only once the engine refuses it (a few of its byte pairs form UTF-8 characters).
  void latin1_is_read_as_it_is_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("copies");  // the temporary copies made to read it
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("warning");
    const QString latin1 = QStringLiteral("f.csv: the text is not UTF-8 and was read as Latin-1 (ISO-8859-1).");
    const QByteArray names = "id,city\n1,Z\xFCrich\n2,M\xE1laga\n3,\xC5rhus\n4,Gen\xE8ve\n";
    const QStringList cities = {"1|Zürich", "2|Málaga", "3|Århus", "4|Genève"};
    QTest::newRow("Latin-1 names") << names << cities << 0 << "iso-8859-1" << latin1;
    QTest::newRow("a euro sign (0x80) among them") << names + "5,5 \x80\n"
                                                   << cities + QStringList{"5|5 €"} << 1 << "windows-1252"
                                                   << "f.csv: the text is not UTF-8 and was read as Windows-1252.";
    // The line ends made LF in a copy, read as Latin-1 with no second copy.
    QTest::newRow("Latin-1 with mixed line ends")
        << QByteArray("id,city\r\n1,Z\xFCrich\n2,M\xE1laga\r\n3,\xC5rhus\n")
        << QStringList{"1|Zürich", "2|Málaga", "3|Århus"} << 1 << "iso-8859-1" << latin1;
    QTest::newRow("UTF-8 pairs among Latin-1 bytes")
        << QByteArray("id,name\n1,\xC3\xA9t\xE9\n2,Jos\xE9\n3,M\xFCller\n")
        << QStringList{"1|Ã©té", "2|José", "3|Müller"} << 0 << "iso-8859-1" << latin1;
  }
  void latin1_is_read_as_it_is() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, rows);
    QFETCH(int, copies);
    QFETCH(QString, encoding);
    QFETCH(QString, warning);
    const QString path = tavrix_test::write_file(dir_, QStringLiteral("f.csv"), bytes);
    {
      // The input as the reader makes it ready, and as it is once the engine has refused its text as UTF-8.
      TextInput input(path, true, delimited::ENGINE_LINE_BYTES, delimited::MAX_LINE_BYTES);
      if (input.engine_encoding() == QLatin1String("utf-8") && input.codec() == QLatin1String("utf-8"))
        input.convert_from_detected_encoding();
      const QStringList made =
          QDir(CorePaths::temp_folder()).entryList({QStringLiteral("input_*")}, QDir::Files | QDir::NoDotAndDotDot);
      QCOMPARE(made.size(), copies);
      QCOMPARE(input.engine_encoding(), copies == 1 && encoding == "windows-1252" ? "utf-8" : "latin-1");
      QCOMPARE(input.read_path() == path, copies == 0);
    }
    const auto out = tavrix_test::read_file(path);
    QCOMPARE(tavrix_test::joined_rows(DataFrame::from_table(out.table)), rows);
    QCOMPARE(out.warning, warning);
    QVERIFY(out.table->load_record());
    QCOMPARE(out.table->load_record()->encoding, encoding);
  }

  // UTF-16 without a byte-order mark, decided by its structure: CJK and Cyrillic text holds next to no zero bytes.
  void utf16_without_a_mark_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("little");
    const QString cjk = QStringLiteral("id,city\n1,東京\n2,大阪\n");
    const QString cyrillic = QStringLiteral("id,city\n1,Москва\n2,Казань\n");
    const QString emoji = QStringLiteral("id,mark\n1,😀\n2,𝄞\n");
    QTest::newRow("CJK, little-endian") << cjk << true;
    QTest::newRow("CJK, big-endian") << cjk << false;
    QTest::newRow("Cyrillic, little-endian") << cyrillic << true;
    QTest::newRow("Cyrillic, big-endian") << cyrillic << false;
    QTest::newRow("surrogate pairs, little-endian") << emoji << true;
  }
  void utf16_without_a_mark() {
    QFETCH(QString, text);
    QFETCH(bool, little);
    QStringEncoder encode(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    QString said;
    QStringList rows = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(1);
    for (QString& r : rows) r.replace(QLatin1Char(','), QLatin1Char('|'));
    QCOMPARE(rows_of(encode(text), said), rows);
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
