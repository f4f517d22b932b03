// Small files that once came out of the reader altered: a stray quote, stray bytes of another encoding, a
// read buffer cutting quoted records, a header guessed after comment lines, zero bytes, spaces as the
// separator, a missing separator. Each row gives every cell the reader must load, the columns and the note.
#include <QStringEncoder>
#include <QtTest>

#include "core/common/reader_checks.h"
#include "support/test_support.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/file_reader.h"
#include "tavrixcore/engine/file_reader_delimited.h"
#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/engine/sql_quote.h"
#include "tavrixcore/frame/data_frame.h"

using namespace tavrixcore;
using namespace tavrixcore::engine;
using tavrix_test::check_frame;
using tavrix_test::joined_rows;
using tavrix_test::read_file;

namespace {

// `count` well-quoted rows from `from` on (`7,"note 7, ok",t`), and their cells.
void quoted_rows(int from, int count, QByteArray& bytes, QStringList& rows) {
  for (int i = from; i < from + count; ++i) {
    const QByteArray n = QByteArray::number(i);
    bytes += n + ",\"note " + n + ", ok\",x\n";
    rows << QStringLiteral("%1|note %1, ok|x").arg(i);
  }
}

// A well-formed file whose quoted notes hold lines that look like records, over several 2 MB parts.
QByteArray record_like_notes(int rows, QStringList& cells) {
  QByteArray b = "id,cat,n,score,note\n";
  for (int i = 0; i < rows; ++i) {
    const QByteArray id = QByteArray::number(i);
    const QByteArray note = QByteArray("\n123,cat_4,7,0.51,fake\n").repeated(i * 7 % 20 + 1);
    b += id + ",cat_" + QByteArray::number(i % 9) + ',' + QByteArray::number(i % 13) + ",0.5," + '"' + note + "\"\n";
    cells << QStringLiteral("%1|cat_%2|%3|0.5|%4").arg(i).arg(i % 9).arg(i % 13).arg(QString::fromLatin1(note));
  }
  return b;
}

// The same over a file of `columns` columns (id, fillers, note): its read buffer grows with the width.
QByteArray wide_record_like_notes(int columns, int rows, QStringList& names, QStringList& types, QStringList& cells) {
  names = {QStringLiteral("id")};
  types = {QStringLiteral("int64")};
  QByteArray head = "id", fake = "\n123";
  for (int c = 1; c < columns - 1; ++c) {
    names << QStringLiteral("v%1").arg(c);
    types << QStringLiteral("int64");
    head += ",v" + QByteArray::number(c);
    fake += ",7";
  }
  names << QStringLiteral("note");
  types << QStringLiteral("object");
  QByteArray b = head + ",note\n";
  fake += ",fake\n";
  for (int i = 0; i < rows; ++i) {
    const QByteArray note = fake.repeated(i * 7 % 20 + 1);
    QStringList row{QString::number(i)};
    b += QByteArray::number(i);
    for (int c = 1; c < columns - 1; ++c) {
      b += ',' + QByteArray::number((i + c) % 10);
      row << QString::number((i + c) % 10);
    }
    b += ",\"" + note + "\"\n";
    row << QString::fromLatin1(note);
    cells << row.join(QLatin1Char('|'));
  }
  return b;
}

}  // namespace

class TestReaderFaults : public QObject {
  Q_OBJECT
  QString dir_;

 private slots:
  void initTestCase() { dir_ = tavrix_test::temp_dir(QStringLiteral("reader_faults")); }

  void fixtures_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QStringList>("types");  // the value types; none for an error row
    QTest::addColumn<QStringList>("rows");   // every row, cells joined with '|'
    QTest::addColumn<QString>("warning");    // "" for none; the error's message when `columns` is empty

    QTest::newRow("stray quote in the first rows")
        << QByteArray(
               "id,desc,tag\n1,\"red, big\",x\n2,\"blue, small\",y\n3,\"\"broken, field,x\n"
               "4,\"green, tall\",z\n5,\"grey, wide\",w\n")
        << QStringList{"id", "desc", "tag"} << QStringList{"int64", "object", "object"}
        << QStringList{"1|red, big|x", "2|blue, small|y", "3|\"broken, field|x", "4|green, tall|z", "5|grey, wide|w"}
        << "f.csv: 1 row could not be read exactly under the file's quoting: line 4; its fields were kept as read.";
    QTest::newRow("stray quote in the header")
        << QByteArray("id,\"desc,tag\n1,\"red, big\",x\n2,\"blue, small\",y\n3,\"green, tall\",z\n")
        << QStringList{"id", "\"desc", "tag"} << QStringList{"int64", "object", "object"}
        << QStringList{"1|red, big|x", "2|blue, small|y", "3|green, tall|z"}
        << "f.csv: the header could not be read exactly under the file's quoting: line 1; its names were kept as "
           "read.";
    {
      QByteArray b = "id,desc,tag\n";
      QStringList rows;
      quoted_rows(0, 60000, b, rows);
      QVERIFY(b.size() > 1024 * 1024);
      b += "60000,\"\"broken, field,x\n";
      rows << "60000|\"broken, field|x";
      quoted_rows(60001, 3, b, rows);
      QTest::newRow("stray quote after 1 MB")
          << b << QStringList{"id", "desc", "tag"} << QStringList{"int64", "object", "object"} << rows
          << "f.csv: 1 row could not be read exactly under the file's quoting: line 60002; its fields were kept as "
             "read.";
    }
    {
      QByteArray b = "id,city\n";
      QStringList rows;
      for (int i = 1; i <= 199; ++i) {
        b += QByteArray::number(i) + ",Caf\xc3\xa9 Z\xc3\xbcrich\n";
        rows << QStringLiteral("%1|Café Zürich").arg(i);
      }
      b += "200,Caf\xe9 Bern\n";
      rows << QStringLiteral("200|Café Bern");
      QTest::newRow("UTF-8 with one Latin-1 byte")
          << b << QStringList{"id", "city"} << QStringList{"int64", "object"} << rows
          << "f.csv: the text is UTF-8 except for 1 byte, which was read as Latin-1 (ISO-8859-1): line 201.";
    }
    {
      QByteArray b = "id,note\n";
      QStringList rows;
      for (int i = 0; b.size() < 5 * 1024 * 1024 + 100; ++i) {
        b += QByteArray::number(i) + ",plain ascii text of a row\n";
        rows << QStringLiteral("%1|plain ascii text of a row").arg(i);
      }
      b += QByteArray::number(rows.size()) + ",It\x92s 12 \x80\n";
      rows << QStringLiteral("%1|It’s 12 €").arg(rows.size());
      QTest::newRow("Windows-1252 after 5 MB of ASCII")
          << b << QStringList{"id", "note"} << QStringList{"int64", "object"} << rows
          << "f.csv: the text is not UTF-8 and was read as Windows-1252.";
    }
    {
      QStringList rows;
      const QByteArray b = record_like_notes(15000, rows);
      QVERIFY(b.size() > 3 * 1024 * 1024);
      QTest::newRow("record-like lines in quoted fields over 2 MB parts")
          << b << QStringList{"id", "cat", "n", "score", "note"}
          << QStringList{"int64", "object", "int64", "float64", "object"} << rows << QString();
    }
    for (const int columns : {65, 100}) {
      QStringList names, types, rows;
      const QByteArray b = wide_record_like_notes(columns, 6000, names, types, rows);
      QVERIFY(b.size() > 3 * delimited::read_buffer_bytes(columns, b.size()));
      QTest::newRow(qPrintable(QStringLiteral("record-like lines in quoted fields, %1 columns").arg(columns)))
          << b << names << types << rows << QString();
    }
    QTest::newRow("comment line above a data line holding #")
        << QByteArray("# exported today\n10;7#2;4\n8;5\n") << QStringList{"column0", "column1", "column2"}
        << QStringList{"int64", "object", "int64"} << QStringList{"10|7#2|4", "8|5|"}
        << "f.csv: skipped 1 comment line (\"#\") above the first line; the first line was read as data, not as "
           "column names (its values hold digits and no letters, like the rows below); 1 row had fewer fields than the "
           "other rows and was padded "
           "with empty values: line 3.";
    QTest::newRow("quoted thousands without a header")
        << QByteArray("\"1,234\",\"5,678\"\n\"2,345\",\"6,789\"\n\"3,456\",\"7,890\"\n")
        << QStringList{"column0", "column1"} << QStringList{"object", "object"}
        << QStringList{"1,234|5,678", "2,345|6,789", "3,456|7,890"}
        << "f.csv: the first line was read as data, not as column names (its values hold digits and no letters, like "
           "the rows below).";
    QTest::newRow("all-text file whose first line never recurs")
        << QByteArray("Alice,London,Engineer\nBob,Paris,Teacher\nCarol,Rome,Doctor\n")
        << QStringList{"Alice", "London", "Engineer"} << QStringList{"object", "object", "object"}
        << QStringList{"Bob|Paris|Teacher", "Carol|Rome|Doctor"}
        << "f.csv: every column holds text, so the first line could be data or column names: it was read as "
           "column names.";
    QTest::newRow("three bytes around a zero byte")
        << QByteArray("x\0y", 3) << QStringList{"xy"} << QStringList{"object"} << QStringList{}
        << "f.csv: 1 zero byte (NUL) was removed from the values: line 1.";
    QTest::newRow("two lines, zeros around a word")
        << QByteArray("name\n\0\0word\0\0\n", 14) << QStringList{"name"} << QStringList{"object"} << QStringList{"word"}
        << "f.csv: 4 zero bytes (NUL) were removed from the values: line 2.";
    {
      QByteArray b = "id,n\n";
      QStringList rows;
      for (int i = 0; b.size() < 70 * 1024; ++i) {
        b += QByteArray::number(i) + ",7\n";
        rows << QStringLiteral("%1|7").arg(i);
      }
      b += QByteArray::number(rows.size()) + ",a" + QByteArray(1, '\0') + "b\n";
      rows << QStringLiteral("%1|ab").arg(rows.size());
      QTest::newRow("zero byte beyond 64 KB")
          << b << QStringList{"id", "n"} << QStringList{"int64", "object"} << rows
          << QStringLiteral("f.csv: 1 zero byte (NUL) was removed from the values: line %1.").arg(rows.size() + 1);
    }
    static const char png[] =
        "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0\x1f\xf3\xff"
        "a\0\0\0\x01sRGB\0\xae\xce\x1c\xe9\0\0\0";
    QTest::newRow("PNG header") << QByteArray(png, sizeof png - 1) << QStringList{} << QStringList{} << QStringList{}
                                << "Cannot read %1: not a text file";
    QTest::newRow("space-separated file with commas in quoted descriptions")
        << QByteArray(
               "date time qty product description\n2024-01-05 10:00 3 mug \"Blue mug, holds 300 ml\"\n"
               "2024-01-06 11:30 1 plate \"Flat plate\"\n2024-01-07 09:15 2 bowl \"Deep, wide bowl\"\n")
        << QStringList{"date", "time", "qty", "product", "description"}
        << QStringList{"datetime64[ns]", "object", "int64", "object", "object"}
        << QStringList{"2024-01-05|10:00:00|3|mug|Blue mug, holds 300 ml", "2024-01-06|11:30:00|1|plate|Flat plate",
                       "2024-01-07|09:15:00|2|bowl|Deep, wide bowl"}
        << "f.csv: the values are separated by spaces.";
    QTest::newRow("missing separator before a quoted field")
        << QByteArray(
               "id,name,desc,url\n1,Red cup,\"Holds 200 ml, microwave safe\",\"https://example.com/1\"\n"
               "2,Blue mug\"Holds 300 ml, dishwasher safe, stackable\",\"https://example.com/2\"\n"
               "3,Green bowl,\"Holds 500 ml, oven safe\",\"https://example.com/3\"\n")
        << QStringList{"id", "name", "desc", "url"} << QStringList{"int64", "object", "object", "object"}
        << QStringList{"1|Red cup|Holds 200 ml, microwave safe|https://example.com/1",
                       "2|Blue mug|Holds 300 ml, dishwasher safe, stackable|https://example.com/2",
                       "3|Green bowl|Holds 500 ml, oven safe|https://example.com/3"}
        << "f.csv: 1 row could not be read exactly under the file's quoting: line 3; its fields were kept as read.";
    // One stray quote costs its own row, in every shape of file.
    const QString one_row = QStringLiteral(
        "f.csv: 1 row could not be read exactly under the file's quoting: line %1; its fields were kept as read.");
    QTest::newRow("stray quote that is the file's only quote")
        << QByteArray("id,name,amount\n1,alpha,10\n2,beta,20\n3,\"broken, field,30\n4,delta,40\n5,eps,50\n")
        << QStringList{"id", "name", "amount"} << QStringList{"int64", "object", "int64"}
        << QStringList{"1|alpha|10", "2|beta|20", "3|broken, field|30", "4|delta|40", "5|eps|50"} << one_row.arg(4);
    // The lines around the one quote pass in large blocks: the quote on the first line below the header, on an unended
    // last line, and past a block's end in a CRLF file whose line end a block's end cuts.
    QTest::newRow("file's only quote on its first row")
        << QByteArray("id,name,amount\n1,\"broken, field,10\n2,beta,20\n3,gamma,30\n")
        << QStringList{"id", "name", "amount"} << QStringList{"int64", "object", "int64"}
        << QStringList{"1|broken, field|10", "2|beta|20", "3|gamma|30"} << one_row.arg(2);
    QTest::newRow("file's only quote on its unended last line")
        << QByteArray("id,name,amount\n1,alpha,10\n2,beta,20\n3,\"broken, field,30")
        << QStringList{"id", "name", "amount"} << QStringList{"int64", "object", "int64"}
        << QStringList{"1|alpha|10", "2|beta|20", "3|broken, field|30"} << one_row.arg(4);
    {
      QByteArray b = "id,names,amount\r\n";
      QStringList rows;
      // Rows of 15 bytes with CRLF: a row's CR is the block's last byte and its LF the next block's first.
      for (int i = 10000; b.size() < (1 << 20) + 200; ++i) {
        b += QByteArray::number(i) + ",alpha," + QByteArray::number(i % 10) + "\r\n";
        rows << QStringLiteral("%1|alpha|%2").arg(i).arg(i % 10);
      }
      QVERIFY(b.indexOf("\r\n", (1 << 20) - 15) == (1 << 20) - 1);
      b += "99999,\"broken, field,30\r\n100000,beta,20\r\n";
      rows << "99999|broken, field|30"
           << "100000|beta|20";
      QTest::newRow("file's only quote past a block's end that cuts a CRLF")
          << b << QStringList{"id", "names", "amount"} << QStringList{"int64", "object", "int64"} << rows
          << one_row.arg(rows.size());
    }
    for (const auto& [rows_count, at] : {std::pair{5000, 2500}, std::pair{200000, 100000}, std::pair{5000, 10}}) {
      QByteArray b = "id,text,n\n";
      QStringList rows;
      for (int i = 1; i <= rows_count; ++i) {
        if (i == at) {
          b += QByteArray::number(i) + ",\"broken " + QByteArray::number(i) + ", x,t\n";
          rows << QStringLiteral("%1|broken %1, x|t").arg(i);
        } else {
          b += QByteArray::number(i) + ",\"text, " + QByteArray::number(i) + "\",t\n";
          rows << QStringLiteral("%1|text, %1|t").arg(i);
        }
      }
      QTest::addRow("unclosed stray quote at row %d of %d", at, rows_count)
          << b << QStringList{"id", "text", "n"} << QStringList{"int64", "object", "object"} << rows
          << one_row.arg(at + 1);
    }
    // A semicolon file with decimal commas and one stray quote, plain or quoted decimals, for many row counts.
    for (const int n : {5, 6, 7, 8, 12, 20, 200}) {
      for (const bool quoted : {false, true}) {
        QByteArray b = "id;address;amount\n";
        QStringList rows;
        for (int i = 1; i <= n; ++i) {
          const QByteArray k = QByteArray::number(i);
          const QByteArray amount = quoted ? "\"" + k + ",5\"" : k + ",5";
          b += i == 2 ? QByteArray("2;\"Rue 2 bis;") + amount + "\n" : k + ";Rue " + k + ";" + amount + "\n";
          rows << (i == 2 ? QStringLiteral("2|\"Rue 2 bis|2.5") : QStringLiteral("%1|Rue %1|%1.5").arg(i));
        }
        QTest::addRow("semicolon file, %s decimal commas, one stray quote, %d rows", quoted ? "quoted" : "plain", n)
            << b << QStringList{"id", "address", "amount"} << QStringList{"int64", "object", "float64"} << rows
            << "f.csv: 1 row could not be read exactly under the file's quoting: line 3; its fields were kept as read; "
               "the column \"amount\" was read as numbers written with a decimal comma.";
      }
    }
    // A line that begins with '#' is data unless the file plainly comments.
    QTest::newRow("'#' line among the rows")
        << QByteArray("id,sku\n1,A1\n#2,B2\n3,C3\n") << QStringList{"id", "sku"} << QStringList{"object", "object"}
        << QStringList{"1|A1", "#2|B2", "3|C3"} << QString();
    QTest::newRow("two '#' lines among the rows")
        << QByteArray("id,sku\n1,A1\n#2,B2\n3,C3\n#4,D4\n5,E5\n") << QStringList{"id", "sku"}
        << QStringList{"object", "object"} << QStringList{"1|A1", "#2|B2", "3|C3", "#4|D4", "5|E5"} << QString();
    QTest::newRow("'#' inside a value") << QByteArray("id,sku\n1,A#1\n2,B2\n3,C#3\n") << QStringList{"id", "sku"}
                                        << QStringList{"int64", "object"} << QStringList{"1|A#1", "2|B2", "3|C#3"}
                                        << QString();
    QTest::newRow("comment lines unlike the rows")
        << QByteArray("id,sku,n\n1,A1,4\n# subtotal\n2,B2,5\n# by hand\n3,C#3,6\n") << QStringList{"id", "sku", "n"}
        << QStringList{"int64", "object", "int64"} << QStringList{"1|A1|4", "2|B2|5", "3|C#3|6"}
        << "f.csv: skipped 2 comment lines (\"#\") below the header: lines 3, 5.";
    {
      // A few UTF-8 names and one Latin-1 byte.
      QByteArray b = "id,name\n";
      QStringList rows;
      const QStringList plain{"Anna", "Bob", "Carl", "Dora"};
      for (int i = 1; i <= 39; ++i) {
        QString name = i == 5    ? QStringLiteral("José")
                       : i == 12 ? QStringLiteral("Zoë")
                       : i == 20 ? QStringLiteral("Renée")
                                 : plain[i % 4];
        b += QByteArray::number(i) + ',' + (i == 33 ? QByteArray("Caf\xe9") : name.toUtf8()) + '\n';
        rows << QStringLiteral("%1|%2").arg(i).arg(i == 33 ? QStringLiteral("Café") : name);
      }
      QTest::newRow("a few UTF-8 names and one Latin-1 byte")
          << b << QStringList{"id", "name"} << QStringList{"int64", "object"} << rows
          << "f.csv: the text is UTF-8 except for 1 byte, which was read as Latin-1 (ISO-8859-1): line 34.";
    }
    for (const auto& [name, encoding] :
         {std::pair{"LE", QStringConverter::Utf16LE}, std::pair{"BE", QStringConverter::Utf16BE}}) {
      QStringEncoder encode(encoding);
      const QByteArray b = encode(QStringLiteral("id,city\n1,Łódź\n2,Kraków\n3,Gdańsk\n"));
      QTest::addRow("UTF-16 %s without a byte-order mark", name)
          << b << QStringList{"id", "city"} << QStringList{"int64", "object"}
          << QStringList{"1|Łódź", "2|Kraków", "3|Gdańsk"}
          << QStringLiteral("f.csv: the text was converted from UTF-16 %1 to UTF-8 (the file has no byte-order mark).")
                 .arg(QLatin1String(name));
    }
    QTest::newRow("thousands dots in a decimal-comma file")
        << QByteArray("id;price;qty\n1;1.234,56;1.000\n2;2.000.000,00;2.500\n3;12,50;3.000\n")
        << QStringList{"id", "price", "qty"} << QStringList{"int64", "float64", "int64"}
        << QStringList{"1|1234.56|1000", "2|2000000.0|2500", "3|12.5|3000"}
        << "f.csv: the column \"price\" was read as numbers written with a decimal comma; the column \"qty\" was read "
           "as whole numbers with a dot between thousands.";
    QTest::newRow("dots between three digits in a semicolon file without decimal commas")
        << QByteArray("id;qty\n1;1.000\n2;2.500\n3;3.000\n") << QStringList{"id", "qty"}
        << QStringList{"int64", "float64"} << QStringList{"1|1.0", "2|2.5", "3|3.0"}
        << "f.csv: the column \"qty\" holds numbers such as \"2.500\" whose dot could separate thousands; it was read "
           "as "
           "a decimal point.";
    QTest::newRow("missing separator before a quote holding one separator")
        << QByteArray(
               "id,name,desc,url\n1,Red cup,\"Holds 200 ml, microwave safe\",\"https://example.com/1\"\n"
               "2,Blue mug\"Holds 300 ml, dishwasher safe\",\"https://example.com/2\"\n"
               "3,Green bowl,\"Holds 500 ml, oven safe\",\"https://example.com/3\"\n")
        << QStringList{"id", "name", "desc", "url"} << QStringList{"int64", "object", "object", "object"}
        << QStringList{"1|Red cup|Holds 200 ml, microwave safe|https://example.com/1",
                       "2|Blue mug|Holds 300 ml, dishwasher safe|https://example.com/2",
                       "3|Green bowl|Holds 500 ml, oven safe|https://example.com/3"}
        << one_row.arg(3);
    // A note counts and names exactly the lines it changed.
    QTest::newRow("two stray doubled quotes")
        << QByteArray(
               "id,name,amount\n1,a,10\n2,b,20\n3,\"\"broken, x\",30\n4,d,40\n5,e,50\n6,\"\"oops, y\",60\n7,g,70\n")
        << QStringList{"id", "name", "amount"} << QStringList{"int64", "object", "int64"}
        << QStringList{"1|a|10", "2|b|20", "3|\"broken, x|30", "4|d|40", "5|e|50", "6|\"oops, y|60", "7|g|70"}
        << "f.csv: 2 rows could not be read exactly under the file's quoting: lines 4, 7; their fields were kept as "
           "read.";
    QTest::newRow("header whose last name is empty")
        << QByteArray("id,name,\n1,a,x\n2,b,y\n3,c,z\n") << QStringList{"id", "name", "column2"}
        << QStringList{"int64", "object", "object"} << QStringList{"1|a|x", "2|b|y", "3|c|z"}
        << "f.csv: column 3 has no name in the header and was named \"column2\".";
    QTest::newRow("number beyond the float range")
        << QByteArray("id,x\n1,1.5\n2,1e400\n3,2.25\n") << QStringList{"id", "x"} << QStringList{"int64", "object"}
        << QStringList{"1|1.5", "2|1e400", "3|2.25"}
        << "f.csv: the column \"x\" holds numbers beyond the range of a float (\"1e400\") and was kept as text.";
  }
  void fixtures() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, types);
    QFETCH(QStringList, rows);
    QFETCH(QString, warning);
    const QString path = tavrix_test::write_file(dir_, QStringLiteral("f.csv"), bytes);
    if (columns.isEmpty()) {
      QString message;
      try {
        read_file(path);
      } catch (const Error& e) {
        message = e.message();
      }
      QCOMPARE(message, warning.arg(path));
      return;
    }
    ReadOutcome out;
    try {
      out = read_file(path);
    } catch (const Error& e) {
      QFAIL(qPrintable(e.message()));
    }
    check_frame(out, columns, types, rows, warning);
  }

  // The read buffer grows with the columns at the same bytes per column, from the narrow files' on, up to the
  // engine's own: no width costs a step in memory over the one before it.
  void read_buffer_has_no_step_between_widths() {
    for (const qint64 file : {qint64(100) << 20, qint64(1) << 30}) {
      qint64 before = delimited::read_buffer_bytes(1, file);
      QVERIFY(before > 0);
      QCOMPARE(delimited::read_buffer_bytes(delimited::SMALL_BUFFER_COLUMNS, file), before);
      for (int columns = 2; columns <= 5000; ++columns) {
        const qint64 now = delimited::read_buffer_bytes(columns, file);
        const qint64 engine = delimited::ENGINE_BUFFER_BYTES;
        const qint64 used = now > 0 ? now : engine, was = before > 0 ? before : engine;
        QVERIFY2(used >= was && used <= engine && used * (columns - 1) <= was * columns + columns,
                 qPrintable(QStringLiteral("%1 columns: %2 bytes after %3").arg(columns).arg(used).arg(was)));
        before = now;
      }
      QCOMPARE(delimited::read_buffer_bytes(5000, file), qint64(0));
    }
    // Nor a step by the file's size: a larger buffer costs short rows CPU past some hundred megabytes too.
    for (const int columns : {1, 6, 64, 200})
      QCOMPARE(delimited::read_buffer_bytes(columns, qint64(1) << 30), delimited::read_buffer_bytes(columns, 1 << 20));
  }

  // Beyond the engine's own buffer its parts lose the records' starts as well: the file is read in one part,
  // every record whole, with no word of uneven rows.
  void record_like_notes_beyond_the_engine_buffer() {
    QStringList cells;
    const QByteArray bytes = record_like_notes(150000, cells);
    QVERIFY(bytes.size() > 36 * 1024 * 1024);
    ReadOutcome out;
    try {
      out = read_file(tavrix_test::write_file(dir_, QStringLiteral("many_notes.csv"), bytes));
    } catch (const Error& e) {
      QFAIL(qPrintable(e.message()));
    }
    auto f = DataFrame::from_table(out.table);
    QCOMPARE(f->row_count(), qint64(cells.size()));
    QCOMPARE(f->column_count(), 5);
    QCOMPARE(out.warning, QString());
    const QStringList got = joined_rows(f);
    for (int r = 0; r < cells.size(); ++r)
      if (got[r] != cells[r]) QFAIL(qPrintable(QStringLiteral("row %1: %2").arg(r).arg(got[r])));
  }

  // The record-like notes read by the engine alone, with its defaults: the reader's rows and columns match.
  void record_like_notes_match_the_engine() {
    QStringList cells;
    const QString path = tavrix_test::write_file(dir_, QStringLiteral("notes.csv"), record_like_notes(15000, cells));
    auto& con = Engine::instance().thread_connection();
    const QString lit = quote_literal(path);
    const qint64 engine_rows = con.query_int(QStringLiteral("SELECT count(*) FROM read_csv(%1)").arg(lit));
    QueryResult r = con.query(QStringLiteral("SELECT * FROM read_csv(%1) LIMIT 1").arg(lit));
    const int engine_columns = result_to_frame(r)->column_count();
    auto f = DataFrame::from_table(read_file(path).table);
    QCOMPARE(f->row_count(), engine_rows);
    QCOMPARE(f->column_count(), engine_columns);
  }
};

QTEST_GUILESS_MAIN(TestReaderFaults)
#include "tst_reader_faults.moc"
