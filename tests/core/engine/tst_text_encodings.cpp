// A text file's encoding as its bytes tell it: a handful of bytes beyond ASCII is Windows-1252 (Latin-1 where
// the bytes read alike), another code page only on strong evidence, and UTF-16 without a byte-order mark by
// where its line ends and separators stand, whatever its script.
#include <QtTest>

#include <malloc.h>

#include <QStringEncoder>
#include <functional>

#include "core/common/reader_checks.h"
#include "support/reader_fixture_files.h"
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

  // The check of an 80 MB Latin-1 file reads its parts and uchardet's megabyte on threads of their own: once done, no
  // thread's heap keeps their chunks (the engine's thresholds keep a freed megabyte in the heap it came from). First,
  // so that no earlier thread's heap is taken up again.
  void a_latin1_check_leaves_no_chunk_in_thread_heaps() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    QSKIP("the sanitizers' allocator keeps freed memory apart from the C library's heaps");
#endif
    Engine::instance();
    const QByteArray line = "1,Z\xFCrich,M\xFCller in K\xF6ln,12.5\n";
    QByteArray bytes = "id,city,note,amount\n";
    bytes.reserve(80 << 20);
    while (bytes.size() < (80 << 20)) bytes += line;
    const QString path = tavrix_test::write_file(dir_, QStringLiteral("large_latin1.csv"), bytes);
    bytes = QByteArray();
    auto anon_kb = [] {
      malloc_trim(0);
      QFile status(QStringLiteral("/proc/self/status"));
      if (!status.open(QIODevice::ReadOnly)) return qint64(-1);
      for (const QByteArray& l : status.readAll().split('\n'))
        if (l.startsWith("RssAnon:")) return l.mid(8).trimmed().split(' ').first().toLongLong();
      return qint64(-1);
    };
    const qint64 before = anon_kb();
    QVERIFY(before > 0);
    {
      TextInput input(path, true, delimited::ENGINE_LINE_BYTES, delimited::MAX_LINE_BYTES);
      if (input.engine_encoding() == QLatin1String("utf-8")) input.convert_from_detected_encoding();
      QCOMPARE(input.engine_encoding(), QStringLiteral("latin-1"));
    }
    const qint64 kept = anon_kb() - before;
    // uchardet's own state (some 0.8 MB) stays in its thread's heap; a part's chunk is a megabyte more each.
    QVERIFY2(kept < 2048, qPrintable(QStringLiteral("%1 KB kept").arg(kept)));
    QFile::remove(path);
  }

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
  // Also a stray byte in the first lines, where the bytes are scanned in the same read as the lines.
  void conversion_in_parts_data() {
    TableRows rows;
    conversion_in_parts_rows(rows);
    TableRows all(true);
    conversion_in_parts_rows(all);
    for (const TableRows::Row& r : all.rows()) {
      if (r.tag != QLatin1String("UTF-8 with stray bytes in parts")) continue;
      QByteArray bytes = r.cells.value("bytes").toByteArray();
      const qsizetype first = bytes.indexOf("\n0,Z\xC3\xBCrich,") + 4;
      bytes.replace(first, 2, "\xFC");  // line 2's city, its ü as a Latin-1 byte
      QTest::newRow("UTF-8 with stray bytes in parts, one in the first lines")
          << bytes << r.cells.value("rows").toStringList()
          << "f.csv: the text is UTF-8 except for 5 bytes, which were read as Latin-1 (ISO-8859-1): lines 2, 60002, "
             "89006, 90002.";
    }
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

  // Letters that Windows-1252 holds too (`Zürich`, `Århus`) are read so whatever other Latin code page uchardet names
  // for them, at any count; another code page's own letters (`Łódź`, `Świętokrzyskie`) still tell it. `times`: the
  // rows repeated, so that the bytes beyond ASCII pass the count at which uchardet's guess is taken.
  void west_european_letters_data() {
    QTest::addColumn<QStringList>("cities");
    QTest::addColumn<QString>("encoding");  // the file's code page
    QTest::addColumn<int>("times");
    QTest::addColumn<QString>("read_as");  // the note's code page
    const QStringList west = {"Zürich", "Málaga", "Besançon", "Göteborg"};
    const QStringList six = west + QStringList{"Liège", "Århus"};
    const QStringList polish = {"Łódź", "Kraków", "Gdańsk", "Wrocław", "Świętokrzyskie"};
    const QString latin1 = QStringLiteral("Latin-1 (ISO-8859-1)");
    QTest::newRow("four West-European cities") << west << "iso-8859-1" << 1 << latin1;
    QTest::newRow("four West-European cities, 17 times") << west << "iso-8859-1" << 17 << latin1;
    QTest::newRow("six West-European cities, 20 times") << six << "iso-8859-1" << 20 << latin1;
    QTest::newRow("six West-European cities, 500 times") << six << "iso-8859-1" << 500 << latin1;
    // Each town a word of its own language, the list of several: no Central European page reads it better.
    const QStringList towns = {"Zürich", "Málaga", "Århus", "Köln", "Göteborg", "Ærø", "São Paulo", "Besançon"};
    QTest::newRow("towns of eight languages") << towns << "iso-8859-1" << 1 << latin1;
    QTest::newRow("towns of eight languages, 25 times") << towns << "iso-8859-1" << 25 << latin1;
    QTest::newRow("five Polish cities in Windows-1250")
        << polish << "windows-1250" << 1 << "Windows-1250 (Central European)";
    QTest::newRow("five Polish cities in Windows-1250, 20 times")
        << polish << "windows-1250" << 20 << "Windows-1250 (Central European)";
    QTest::newRow("five Polish cities in ISO-8859-2, 20 times")
        << polish << "iso-8859-2" << 20 << "ISO-8859-2 (Central European)";
    // Five lines of Central European words, in either page: the page whose reading fits the words, whatever uchardet
    // guesses of so few bytes. Where both pages read every byte alike, Windows-1250 is named.
    const QString cp1250 = QStringLiteral("Windows-1250 (Central European)");
    const QString latin2 = QStringLiteral("ISO-8859-2 (Central European)");
    const QList<std::pair<const char*, QStringList>> central = {
        {"Polish cities", polish},
        {"a Polish pangram", {"Zażółć", "gęślą", "jaźń", "Źdźbło", "Śląsk"}},
        {"Czech cities", {"Příbram", "Česká Lípa", "Ústí nad Labem", "Šumperk", "Žďár nad Sázavou"}},
        {"Czech words", {"Příliš", "žluťoučký", "kůň", "úpěl", "ďábelské ódy"}},
        {"Slovak cities", {"Košice", "Žilina", "Banská Bystrica", "Ľubochňa", "Prešov"}},
        {"Slovak words", {"Ľudovít", "ľad", "Ťahanovce", "päť", "Šťastný"}},
        {"Croatian cities", {"Zagreb", "Đakovo", "Čakovec", "Šibenik", "Požega"}}};
    for (const auto& [what, words] : central) {
      QTest::addRow("%s in Windows-1250", what) << words << "windows-1250" << 1 << cp1250;
      QTest::addRow("%s in ISO-8859-2", what) << words << "iso-8859-2" << 1 << latin2;
    }
    const QStringList hungarian = {"Győr", "Pécs", "Székesfehérvár", "Kőszeg", "Hódmezővásárhely"};
    QTest::newRow("Hungarian cities in Windows-1250") << hungarian << "windows-1250" << 1 << cp1250;
    QTest::newRow("Hungarian cities in ISO-8859-2") << hungarian << "iso-8859-2" << 1 << cp1250;
    QTest::newRow("Hungarian words in ISO-8859-2")
        << QStringList{"Árvíztűrő", "tükörfúrógép", "Őrség", "Ütő", "ünnepély"} << "iso-8859-2" << 1 << cp1250;
    QTest::newRow("two Polish cities on one line in Windows-1250")
        << QStringList{"Łódź i Kraków"} << "windows-1250" << 1 << cp1250;
    // Letters that a Central European page reads as other letters of its own, in West-European words.
    QTest::newRow("Spanish cities") << QStringList{"Málaga", "Cádiz", "León", "Logroño"} << "iso-8859-1" << 1 << latin1;
    QTest::newRow("French cities") << QStringList{"Genève", "Orléans", "Besançon", "Périgueux"} << "iso-8859-1" << 1
                                   << latin1;
    QTest::newRow("Danish towns") << QStringList{"Århus", "Ærø", "Køge", "Helsingør"} << "iso-8859-1" << 1 << latin1;
    QTest::newRow("Portuguese cities") << QStringList{"São Paulo", "Guimarães", "Évora", "Olhão"} << "iso-8859-1" << 1
                                       << latin1;
    QTest::newRow("German cities, a pound sign")
        << QStringList{"München", "Köln", "£5 in Düsseldorf", "Zürich"} << "iso-8859-1" << 1 << latin1;
  }
  void west_european_letters() {
    QFETCH(QStringList, cities);
    QFETCH(QString, encoding);
    QFETCH(int, times);
    QFETCH(QString, read_as);
    QStringEncoder to(encoding.toLatin1().constData());
    if (!to.isValid()) QSKIP("Qt has no encoder of this code page here");
    QString text = QStringLiteral("id,city\n");
    QStringList rows;
    for (int t = 0; t < times; ++t)
      for (const QString& city : cities) {
        rows << QStringLiteral("%1|%2").arg(rows.size() + 1).arg(city);
        text += QStringLiteral("%1,%2\n").arg(rows.size()).arg(city);
      }
    QString said;
    QCOMPARE(rows_of(QByteArray(to(text)), said), rows);
    QVERIFY2(said.startsWith(QStringLiteral("f.csv: the text is not UTF-8 and was read as %1").arg(read_as)),
             qPrintable(said));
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

  // Each mark the line scan looks for, alone in a file of plain lines, found wherever it stands: at the file's start
  // and end, and at the edges of the 1 MiB chunks and of the 16 bytes the scan takes at a time. The marks that make a
  // copy (a carriage return among LF line ends, a zero byte) show by the copy, a byte that is no UTF-8 by the
  // encoding the text is read in.
  void marks_anywhere_in_the_file_data() {
    QTest::addColumn<QByteArray>("mark");
    QTest::addColumn<qint64>("at");  // the offset of the mark's byte
    constexpr qint64 MIB = 1 << 20;
    const QList<std::pair<const char*, qint64>> places = {{"at the start", 0},
                                                          {"at 1", 1},
                                                          {"at 15", 15},
                                                          {"at 16", 16},
                                                          {"at 17", 17},
                                                          {"17 before a chunk's end", MIB - 17},
                                                          {"16 before a chunk's end", MIB - 16},
                                                          {"a chunk's last byte", MIB - 1},
                                                          {"a chunk's first byte", MIB},
                                                          {"a chunk's second byte", MIB + 1},
                                                          {"a second chunk's last byte", 2 * MIB - 1},
                                                          {"near the end", 2 * MIB + 990}};
    for (const char* mark : {"\"", "'", "#", "e-", "\r", "\0", "\xE9"})
      for (const auto& [where, at] : places)
        QTest::addRow("%s %s",
                      mark[0] == '\0'   ? "zero byte"
                      : mark[0] == '\r' ? "CRLF"
                      : mark[0] == 'e'  ? "e-308"
                      : mark[0] == '#'  ? "# line"
                      : mark[0] == '"'  ? "double quote"
                      : mark[0] == '\'' ? "apostrophe"
                                        : "byte E9",
                      where)
            << QByteArray(mark, mark[0] == '\0' ? 1 : -1) << at;
  }
  void marks_anywhere_in_the_file() {
    QFETCH(QByteArray, mark);
    QFETCH(qint64, at);
    constexpr qint64 SIZE = (2 << 20) + 1000;
    const QByteArray line = "12,abc,3.5\n";
    QByteArray bytes = QByteArray("n,s,x\n") + line.repeated(SIZE / line.size());
    bytes.truncate(SIZE);
    bytes[SIZE - 1] = '\n';
    const char m = mark[0];
    if (m == '#') {
      // At a line's start.
      if (at > 0) bytes[at - 1] = '\n';
      bytes[at] = '#';
    } else if (m == 'e') {
      // An exponent beyond a float's range: "e-308", its '-' at `at` (at the start: "-308", which counts alike).
      if (at > 0) bytes[at - 1] = 'e';
      bytes.replace(at, 4, "-308");
    } else if (m == '\r') {
      bytes[at] = '\r';
      bytes[at + 1] = '\n';
    } else {
      bytes[at] = m;
    }
    bytes.truncate(SIZE);
    const QString path = tavrix_test::write_file(dir_, QStringLiteral("marks.csv"), bytes);
    TextInput input(path, true, delimited::ENGINE_LINE_BYTES, delimited::MAX_LINE_BYTES);
    const QuoteMarks marks = input.quote_marks();
    const bool copied = m == '\r' || m == '\0' || m == '\xE9';
    QCOMPARE(input.read_path() != path || input.engine_encoding() != QLatin1String("utf-8"), copied);
    if (copied) return;
    QCOMPARE(marks.double_quote, m == '"');
    QCOMPARE(marks.single_quote, m == '\'');
    QCOMPARE(marks.hash_line, m == '#');
    QCOMPARE(marks.far_exponent, m == 'e');
  }

  // Near misses of the marks at the same edges: no mark.
  void no_mark_in_near_misses_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("at");
    constexpr qint64 MIB = 1 << 20;
    for (const qint64 at : {qint64(1), MIB - 17, MIB - 16, MIB - 5, MIB + 1, 2 * MIB + 990}) {
      QTest::addRow("two exponent digits at %lld", at) << QByteArray("e-30,") << at;
      QTest::addRow("a date's dashes at %lld", at) << QByteArray("2024-01-02") << at;
      QTest::addRow("a '#' inside a line at %lld", at) << QByteArray("a#b") << at;
    }
  }
  void no_mark_in_near_misses() {
    QFETCH(QByteArray, text);
    QFETCH(qint64, at);
    constexpr qint64 SIZE = (2 << 20) + 1000;
    const QByteArray line = "12,abc,3.5\n";
    QByteArray bytes = QByteArray("n,s,x\n") + line.repeated(SIZE / line.size());
    bytes.replace(at, text.size(), text);
    bytes.truncate(SIZE);
    bytes[SIZE - 1] = '\n';
    const QString path = tavrix_test::write_file(dir_, QStringLiteral("near.csv"), bytes);
    TextInput input(path, true, delimited::ENGINE_LINE_BYTES, delimited::MAX_LINE_BYTES);
    const QuoteMarks marks = input.quote_marks();
    QCOMPARE(input.read_path(), path);
    QVERIFY(!marks.double_quote && !marks.single_quote && !marks.hash_line && !marks.far_exponent);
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
