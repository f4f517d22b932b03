// The lines of a delimited file the rows do not decide alone: titles, comments, a line under the header, a footer, the
// separator where one odd line holds another, a record whose quote is lost, apostrophes for quotes and the code page.
// Each row gives every cell, the columns, their types, the note and the engine's reads of the file.
#include <QtTest>

#include "core/common/reader_checks.h"
#include "support/test_support.h"

using tavrix_test::check_read;

namespace {

// 300 rows of a date and a decimal-comma number, `sep` between them; `cells` gets them as read.
QByteArray rain_rows(char sep, QStringList& cells) {
  QByteArray b;
  for (int i = 0; i < 300; ++i) {
    const QByteArray day = QStringLiteral("2024-%1-%2")
                               .arg(1 + i / 28, 2, 10, QLatin1Char('0'))
                               .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                               .toLatin1();
    b += day + sep + QByteArray::number(i % 10) + ",5\n";
    cells << QStringLiteral("%1|%2.5").arg(QString::fromLatin1(day)).arg(i % 10);
  }
  return b;
}

// `records` records `i,"a,\nb i",i` as Python's csv.writer writes them (`end` after each), the one at `lost` without
// its closing quote; `cells` gets them as read.
QByteArray lost_quote_records(int records, int lost, const QByteArray& end, QStringList& cells) {
  QByteArray b = "id,note,n" + end;
  for (int i = 1; i <= records; ++i) {
    const QByteArray n = QByteArray::number(i);
    b += n + ",\"a,\nb " + n + (i == lost ? "," : "\",") + n + end;
    cells << QStringLiteral("%1|a,\nb %1|%1").arg(i);
  }
  return b;
}

}  // namespace

class TestReaderFileLines : public QObject {
  Q_OBJECT
  QString dir_;

 private slots:
  void initTestCase() { dir_ = tavrix_test::temp_dir(QStringLiteral("reader_file_lines")); }

  void file_lines_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("note");
    QTest::addColumn<qint64>("reads");
    const QString csv = QStringLiteral("f.csv");

    // Header lines.
    QTest::newRow("a report title above two columns")
        << csv << QByteArray("Sales report\n\nregion,total\nnorth,10\nsouth,20\neast,30\n")
        << QStringList{"region", "total"} << QStringList{"object", "int64"}
        << QStringList{"north|10", "south|20", "east|30"} << "f.csv: skipped 2 lines above the header." << qint64(2);
    QTest::newRow("a report title above three columns")
        << csv << QByteArray("Sales report\n\nregion,units,total\nnorth,1,10\nsouth,2,20\neast,3,30\n")
        << QStringList{"region", "units", "total"} << QStringList{"object", "int64", "int64"}
        << QStringList{"north|1|10", "south|2|20", "east|3|30"} << "f.csv: skipped 2 lines above the header."
        << qint64(2);
    QTest::newRow("a title holding the separator")
        << csv
        << QByteArray("Report, Q1, 2024\n\nregion,units,revenue\nnorth,10,100.5\nsouth,20,200.5\neast,30,300.5\n")
        << QStringList{"region", "units", "revenue"} << QStringList{"object", "int64", "float64"}
        << QStringList{"north|10|100.5", "south|20|200.5", "east|30|300.5"}
        << "f.csv: skipped 2 lines above the header." << qint64(1);
    // R's write.csv: the row names' column has no name, every text quoted, NA for a missing value.
    QTest::newRow("R's write.csv header over a column of dates and NA")
        << csv << QByteArray("\"\",\"when\"\n\"1\",\"2024-01-01\"\n\"2\",NA\n\"3\",\"2024-01-03\"\n")
        << QStringList{"column0", "when"} << QStringList{"int64", "datetime64[ns]"}
        << QStringList{"1|2024-01-01", "2|", "3|2024-01-03"}
        << "f.csv: column 1 has no name in the header and was named \"column0\"; the date column \"when\" holds "
           "\"NA\" for a missing value, read as missing: line 3."
        << qint64(1);
    QTest::newRow("a header-less PostgreSQL COPY dump of 3 rows")
        << QStringLiteral("f.txt") << QByteArray("1\tAnn\t\\N\n2\tBob\t\\N\n3\tCy\t\\N\n")
        << QStringList{"column0", "column1", "column2"} << QStringList{"int64", "object", "object"}
        << QStringList{"1|Ann|", "2|Bob|", "3|Cy|"}
        << "f.txt: the first line was read as data, not as column names (it looks like the other rows); the values "
           "\"\\N\" were read as missing (a database dump's mark for a missing value)."
        << qint64(1);
    QTest::newRow("a header-less COPY dump of 3 rows of text")
        << QStringLiteral("f.tsv") << QByteArray("Ann\tRed\t\\N\nBob\tBlue\t\\N\nCy\tGreen\t\\N\n")
        << QStringList{"column0", "column1", "column2"} << QStringList{"object", "object", "object"}
        << QStringList{"Ann|Red|", "Bob|Blue|", "Cy|Green|"}
        << "f.tsv: the first line was read as data, not as column names (it holds \"\\N\", which names no column); the "
           "values \"\\N\" were read as missing (a database dump's mark for a missing value)."
        << qint64(1);
    QTest::newRow("a MySQL INTO OUTFILE file with an escaped line end")
        << QStringLiteral("f.txt") << QByteArray("1\tfirst\\\nsecond\tAnn\n2\tplain\tBob\n3\tx\tCy\n")
        << QStringList{"column0", "column1", "column2"} << QStringList{"int64", "object", "object"}
        << QStringList{"1|first\nsecond|Ann", "2|plain|Bob", "3|x|Cy"}
        << "f.txt: 1 line break written as \"\\\" before the line end was read as a line break in its value: line 1; "
           "the first line was read as data, not as column names (it looks like the other rows)."
        << qint64(1);
    QTest::newRow("a MySQL INTO OUTFILE file with an escaped line end beside \\N")
        << QStringLiteral("f.txt") << QByteArray("1\tfirst\\\nsecond\t\\N\n2\tplain\tBob\n3\tx\t\\N\n")
        << QStringList{"column0", "column1", "column2"} << QStringList{"int64", "object", "object"}
        << QStringList{"1|first\nsecond|", "2|plain|Bob", "3|x|"}
        << "f.txt: 1 line break written as \"\\\" before the line end was read as a line break in its value: line 1; "
           "the first line was read as data, not as column names (it looks like the other rows); the values "
           "\"\\N\" were read as missing (a database dump's mark for a missing value)."
        << qint64(1);
    QTest::newRow("sqlcmd's dashes under the names")
        << csv << QByteArray("id,name\n--,----\n1,Ann\n2,Bob\n3,Cid\n") << QStringList{"id", "name"}
        << QStringList{"int64", "object"} << QStringList{"1|Ann", "2|Bob", "3|Cid"}
        << "f.csv: skipped line 2, a line of dashes under the header." << qint64(1);

    // Two columns under another separator than one odd line's.
    {
      QStringList cells;
      const QByteArray rows = rain_rows(';', cells);
      const QStringList columns{"date", "rain"}, types{"datetime64[ns]", "float64"};
      const QString comma = QStringLiteral("the column \"rain\" was read as numbers written with a decimal comma.");
      QTest::newRow("a comment holding ; above a ; file of two columns")
          << csv << "# export; units; mm\ndate;rain\n" + rows << columns << types << cells
          << "f.csv: skipped 1 comment line (\"#\") above the header; " + comma << qint64(1);
      QTest::newRow("a comment holding , above a ; file of two columns")
          << csv << "# export, units, mm\ndate;rain\n" + rows << columns << types << cells
          << "f.csv: skipped 1 comment line (\"#\") above the header; " + comma << qint64(1);
      QTest::newRow("a title and a blank line above a ; file of two columns")
          << csv << "Rain export; mm\n\ndate;rain\n" + rows << columns << types << cells
          << "f.csv: skipped 2 lines above the header; " + comma << qint64(1);
      QTest::newRow("a footer Total;;1234,5 below a ; file of two columns")
          << csv << "date;rain\n" + rows + "Total;;1234,5\n"
          << columns << types << cells << "f.csv: skipped 1 footer line below the table: line 302; " + comma
          << qint64(2);
      // A decimal comma reads as one in a tab file too.
      QTest::newRow("a comment holding ; above a tab file of two columns")
          << csv << "# export; units; mm\ndate\train\n" + QByteArray(rows).replace(';', '\t') << columns << types
          << cells << "f.csv: skipped 1 comment line (\"#\") above the header; " + comma << qint64(1);
    }

    // A value's line break whose closing quote was lost costs only its own record.
    for (const auto& [records, lost] : {std::pair{5000, 4000}, std::pair{25000, 24000}}) {
      for (const QByteArray& end : {QByteArray("\r\n"), QByteArray("\n")}) {
        QStringList cells;
        const QByteArray b = lost_quote_records(records, lost, end, cells);
        QTest::addRow("%d records over two lines, record %d's closing quote lost, %s", records, lost,
                      end.size() == 2 ? "CRLF" : "LF")
            << csv << b << QStringList{"id", "note", "n"} << QStringList{"int64", "object", "int64"} << cells
            << QStringLiteral(
                   "f.csv: 1 row could not be read exactly under the file's quoting: line %1; its fields were kept as "
                   "read.")
                   .arg(2 * lost)
            << qint64(1);
      }
    }

    QTest::newRow("a report's footer total below a blank line")
        << csv
        << QByteArray(
               "Sales report Q1 2024\nGenerated 2024-04-01\n\nregion,units,revenue\nnorth,10,100.5\nsouth,20,200.5\n"
               "east,30,300.5\n\nTotal,60,601.5\n")
        << QStringList{"region", "units", "revenue"} << QStringList{"object", "int64", "float64"}
        << QStringList{"north|10|100.5", "south|20|200.5", "east|30|300.5"}
        << "f.csv: skipped 3 lines above the header; skipped 1 footer line below the table: line 9." << qint64(2);
    QTest::newRow("a last row below a blank line, smaller than the rows above")
        << csv << QByteArray("name,n\nann,1\nbob,3\ncy,2\n\ndan,2\n") << QStringList{"name", "n"}
        << QStringList{"object", "int64"} << QStringList{"ann|1", "bob|3", "cy|2", "dan|2"} << QString() << qint64(1);
    QTest::newRow("values in apostrophes, no double quote")
        << csv << QByteArray("id,name\n1,'quoted'\n2,'other'\n3,plain\n") << QStringList{"id", "name"}
        << QStringList{"int64", "object"} << QStringList{"1|quoted", "2|other", "3|plain"}
        << "f.csv: the values are quoted with apostrophes (')." << qint64(2);
    QTest::newRow("rows beginning with # in a file without comments")
        << csv << QByteArray("color,name\n#FF0000,red\n#00FF00,green\n#0000FF,blue\n") << QStringList{"color", "name"}
        << QStringList{"object", "object"} << QStringList{"#FF0000|red", "#00FF00|green", "#0000FF|blue"} << QString()
        << qint64(1);
    QTest::newRow("mid-line comments in a file that comments")
        << csv << QByteArray("# comment\n# another\na;b\n1;3\n6;7#bla\n1;3#1;5\n") << QStringList{"a", "b"}
        << QStringList{"int64", "int64"} << QStringList{"1|3", "6|7", "1|3"}
        << "f.csv: skipped 2 comment lines (\"#\") above the header; the text after \"#\" was read as a comment: "
           "lines 5, 6."
        << qint64(1);
    QTest::newRow("mid-line comments and a comment line among the rows")
        << csv << QByteArray("# comment\n# another\na;b\n1;\"x#y\"\n# mid\n6;7#bla\n1;3#1;5\n") << QStringList{"a", "b"}
        << QStringList{"int64", "object"} << QStringList{"1|x#y", "6|7", "1|3"}
        << "f.csv: skipped 2 comment lines (\"#\") above the header; skipped 1 comment line (\"#\") below the header: "
           "line 5; the text after \"#\" was read as a comment: lines 6, 7."
        << qint64(2);
    QTest::newRow("Windows-1250")
        << csv
        << QByteArray(
               "id,miasto\n1,\xa3\xf3\x64\x9f\n2,Krak\xf3w\n3,Gda\xf1sk\n4,Wroc\xb3\x61w\n5,\x8cwi\xeatokrzyskie\n")
        << QStringList{"id", "miasto"} << QStringList{"int64", "object"}
        << QStringList{QStringLiteral("1|Łódź"), QStringLiteral("2|Kraków"), QStringLiteral("3|Gdańsk"),
                       QStringLiteral("4|Wrocław"), QStringLiteral("5|Świętokrzyskie")}
        << "f.csv: the text is not UTF-8 and was read as Windows-1250 (Central European), in which its bytes beyond "
           "ASCII are letters: lines 2, 3, 4, 5, 6."
        << qint64(1);
    // Windows-1252's inverted question marks open words as Windows-1250's ż would: before a capital they tell nothing.
    QTest::newRow("Windows-1252 questions in Spanish")
        << csv
        << QByteArray("id,pregunta\n1,\xbfQu\xe9 hora es?\n2,\xbf\x44\xf3nde est\xe1?\n3,\xbf\x43u\xe1nto cuesta?\n")
        << QStringList{"id", "pregunta"} << QStringList{"int64", "object"}
        << QStringList{QStringLiteral("1|¿Qué hora es?"), QStringLiteral("2|¿Dónde está?"),
                       QStringLiteral("3|¿Cuánto cuesta?")}
        << "f.csv: the text is not UTF-8 and was read as Latin-1 (ISO-8859-1)." << qint64(1);
    QTest::newRow("a missing separator before a quote among unquoted rows")
        << csv
        << QByteArray(
               "id,name,url\n1,Red cup,https://example.com/1\n2,Blue mug\"Holds 300 ml, dishwasher "
               "safe\",https://example.com/2\n3,Green bowl,https://example.com/3\n")
        << QStringList{"id", "name", "url"} << QStringList{"int64", "object", "object"}
        << QStringList{"1|Red cup|https://example.com/1",
                       "2|Blue mug\"Holds 300 ml, dishwasher safe\"|https://example.com/2",
                       "3|Green bowl|https://example.com/3"}
        << "f.csv: 1 row could not be read exactly under the file's quoting: line 3; its fields were kept as read."
        << qint64(5);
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
};

QTEST_GUILESS_MAIN(TestReaderFileLines)
#include "tst_reader_file_lines.moc"
