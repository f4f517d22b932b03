#pragma once

// The files of the earlier reader tests' tables (the whole file's decisions, faults, records over lines, valid files,
// encodings and the file reader's own), shared by those tests and by the code export tests that run every file
// through exported code. Rows go to QtTest or to a collecting TableRows (support/reader_tables.h).

#include <QStringEncoder>

#include "support/reader_tables.h"
#include "tavrixcore/engine/csv_dialect.h"
#include "tavrixcore/engine/file_reader_delimited.h"

namespace tavrix_test::reader_tables {

using tavrixcore::engine::lines_text;

// The folder of the reader tests' fixture files on disk (tests/core/engine/fixtures), given by the build.
inline QString engine_fixtures_dir() {
#ifdef TAVRIX_ENGINE_FIXTURES_DIR
  return QStringLiteral(TAVRIX_ENGINE_FIXTURES_DIR);
#else
  return QString();
#endif
}

// ---- A file-wide decision weighs every line (tst_reader_whole_file).

// The issue's shapes beside the table: other words in date and time columns, two stray quotes far apart.
inline void whole_file_files_as_met_rows(TableRows& add) {
  add.addColumn<QByteArray>("bytes");
  add.addColumn<QStringList>("columns");
  add.addColumn<QStringList>("types");
  add.addColumn<QStringList>("rows");
  add.addColumn<QString>("warning");
  add.addColumn<qint64>("reads");  // the engine's reads of the file (-1: not asked)
  struct Case {
    const char* name;
    int at;
    QByteArray value;
    QString kind;  // "date", "stamp" or "time"
    QString type, cell, note;
  };
  const QList<Case> cases{
      {"n/a at row 25,000 of 30,000", 25000, "n/a", "date", "datetime64[ns]", "",
       "f.csv: the date column \"when\" holds \"n/a\" for a missing value, read as missing: line 25001."},
      {"n/a at row 20,000 of 30,000", 20000, "n/a", "date", "datetime64[ns]", "",
       "f.csv: the date column \"when\" holds \"n/a\" for a missing value, read as missing: line 20001."},
      {"12/25 at row 25,000 of 30,000", 25000, "12/25", "date", "object", "12/25",
       "f.csv: the column \"when\" holds date values and other text (\"12/25\") and was kept as text: line "
       "25001."},
      {"12/25 at row 3 of 30,000", 3, "12/25", "date", "object", "12/25",
       "f.csv: the column \"when\" holds date values and other text (\"12/25\") and was kept as text: line 4."},
      {"NA in a timestamp column", 25000, "NA", "stamp", "datetime64[ns]", "",
       "f.csv: the date and time column \"when\" holds \"NA\" for a missing value, read as missing: line 25001."},
      {"- in a time column", 25000, "-", "time", "object", "",
       "f.csv: the time column \"when\" holds \"-\" for a missing value, read as missing: line 25001."},
  };
  for (const Case& c : cases) {
    QByteArray b = "id,when,amount\n";
    QStringList rows;
    for (int i = 1; i <= 30000; ++i) {
      const QString when =
          c.kind == QLatin1String("date") ? date_of(i)
          : c.kind == QLatin1String("stamp")
              ? date_of(i) + QStringLiteral(" %1:%2:00")
                                 .arg(i % 24, 2, 10, QLatin1Char('0'))
                                 .arg(i % 60, 2, 10, QLatin1Char('0'))
              : QStringLiteral("%1:%2:05").arg(i % 24, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0'));
      const bool odd = i == c.at;
      b += QByteArray::number(i) + ',' + (odd ? c.value : when.toLatin1()) + ',' + QByteArray::number(i % 10) + ".5\n";
      rows << QStringLiteral("%1|%2|%3.5").arg(i).arg(odd ? c.cell : when).arg(i % 10);
    }
    add.newRow(c.name) << b << QStringList{"id", "when", "amount"} << QStringList{"int64", c.type, "float64"} << rows
                       << c.note << qint64(1);
  }
  {
    QByteArray b = "id,name,amount\n";
    QStringList rows;
    for (int i = 1; i <= 5000; ++i) {
      b += QByteArray::number(i) + ",name" + QByteArray::number(i) + "," + QByteArray::number(i * 3) + ".5\n";
      rows << QStringLiteral("%1|name%1|%2.5").arg(i).arg(i * 3);
      if (i % 1000 == 0 && i < 5000) b += "id,name,amount\n";
    }
    add.newRow("a paged export of 5,000 rows, its header every 1,000")
        << b << QStringList{"id", "name", "amount"} << QStringList{"int64", "object", "float64"} << rows
        << "f.csv: skipped 4 repeated header lines: lines 1002, 2003, 3004, 4005." << qint64(1);
  }
  {
    // Quoted notes: the scan keeps their first texts, so that no read of the first rows looks for numbers there.
    QByteArray b = "id,note,amount\n";
    QStringList rows;
    for (int i = 1; i <= 3000; ++i) {
      b += QByteArray::number(i) + ",\"Dear team, please see file " + QByteArray::number(i) + ".\"," +
           QByteArray::number(i % 10) + ".5\n";
      rows << QStringLiteral("%1|Dear team, please see file %1.|%2.5").arg(i).arg(i % 10);
    }
    add.newRow("quoted notes") << b << QStringList{"id", "note", "amount"} << QStringList{"int64", "object", "float64"}
                               << rows << QString() << qint64(1);
  }
  {
    // Words among the numbers past the first rows: the column is text, its words and their lines named.
    QByteArray b = "id,count\n";
    QStringList rows;
    QList<qint64> lines;
    for (int i = 1; i <= 30000; ++i) {
      const QByteArray v = i > 21000 && i % 1000 == 0  ? QByteArray("none")
                           : i > 21000 && i % 500 == 0 ? QByteArray("n/a")
                                                       : QByteArray::number(i * 3);
      if (v.startsWith('n')) lines << i + 1;
      b += QByteArray::number(i) + ',' + v + '\n';
      rows << QStringLiteral("%1|%2").arg(i).arg(v.startsWith('n') ? QString() : QString::fromLatin1(v));
    }
    add.newRow("words for a missing value in a number column past the first rows")
        << b << QStringList{"id", "count"} << QStringList{"int64", "int64"} << rows
        << QStringLiteral(
               "f.csv: the number column \"count\" holds \"n/a\", \"none\" for a missing value, read as "
               "missing: %1.")
               .arg(lines_text(lines, lines.size()))
        << qint64(1);
  }
  add.newRow("a missing separator before a quote, no other quoted field")
      << QByteArray(
             "id,name,url\n1,Red cup,https://example.com/1\n2,Blue mug\"Holds 300 ml, dishwasher safe\","
             "https://example.com/2\n3,Green bowl,https://example.com/3\n")
      << QStringList{"id", "name", "url"} << QStringList{"int64", "object", "object"}
      << QStringList{"1|Red cup|https://example.com/1",
                     "2|Blue mug\"Holds 300 ml, dishwasher safe\"|https://example.com/2",
                     "3|Green bowl|https://example.com/3"}
      << "f.csv: 1 row could not be read exactly under the file's quoting: line 3; its fields were kept as read."
      << qint64(-1);  // its row rewritten under the quoting, counted again
  add.newRow("the same with a number after it")
      << QByteArray(
             "id,name,amount,url\n1,Red cup,10,https://example.com/1\n2,Blue mug\"Holds 300 ml, dishwasher "
             "safe\",20,https://example.com/2\n3,Green bowl,30,https://example.com/3\n")
      << QStringList{"id", "name", "amount", "url"} << QStringList{"int64", "object", "int64", "object"}
      << QStringList{"1|Red cup|10|https://example.com/1",
                     "2|Blue mug\"Holds 300 ml, dishwasher safe\"|20|https://example.com/2",
                     "3|Green bowl|30|https://example.com/3"}
      << "f.csv: 1 row could not be read exactly under the file's quoting: line 3; its fields were kept as read."
      << qint64(-1);  // its row rewritten under the quoting, counted again
  for (const int count : {3, 25000}) {
    QByteArray b = "Sales report\nRegion: North\n\nid,product,amount\n";
    QStringList rows;
    for (int i = 1; i <= count; ++i) {
      b += QByteArray::number(i) + ",item " + QByteArray::number(i) + "," + QByteArray::number(i * 10) + "\n";
      rows << QStringLiteral("%1|item %1|%2").arg(i).arg(i * 10);
    }
    b += "\nTotal,," + QByteArray::number(count * 10) + "\n";
    add.addRow("a report of %d rows: title block, blank line, table, blank line, footer total", count)
        << b << QStringList{"id", "product", "amount"} << QStringList{"int64", "object", "int64"} << rows
        << QStringLiteral("f.csv: skipped 3 lines above the header; skipped 1 footer line below the table: line %1.")
               .arg(count + 6)
        << qint64(1);
  }
  add.newRow("a header-less tab dump of three rows with \\N")
      << QByteArray("1\tAnn\t\\N\n2\tBob\t34\n3\tCid\t\\N\n") << QStringList{"column0", "column1", "column2"}
      << QStringList{"int64", "object", "int64"} << QStringList{"1|Ann|", "2|Bob|34", "3|Cid|"}
      << "f.csv: the first line was read as data, not as column names (it looks like the other rows); the values "
         "\"\\N\" were read as missing (a database dump's mark for a missing value) in the column \"column2\": lines "
         "1, 3."
      << qint64(1);
  // As a database writes every value quoted with its escape a backslash: a quote and a line end escaped, \N bare.
  add.newRow("a quoted dump escaping with a backslash beside \\N")
      << QByteArray(
             "\"1\",\"name 1\",\"1.5\"\n\"2\",\"first\\\nsecond 2\",\"2.5\"\n\"3\",\"name 3\",\\N\n"
             "\"4\",\"say \\\"hi\\\" 4\",\"4.5\"\n")
      << QStringList{"column0", "column1", "column2"} << QStringList{"int64", "object", "float64"}
      << QStringList{"1|name 1|1.5", "2|first\nsecond 2|2.5", "3|name 3|", "4|say \"hi\" 4|4.5"}
      << "f.csv: quotes inside values were written escaped with \"\\\": line 5; the first line was read as data, not "
         "as column names (it looks like the other rows); the values "
         "\"\\N\" were read as missing (a database dump's mark for a missing value) in the column \"column2\": line 4."
      << qint64(1);
  // The same past the first lines: the escaped line end at row `at` and the escaped quotes beside \N at row `odd`, the
  // file read once, its columns typed by the whole file's scan.
  for (const auto& [at, odd, rows] : {std::tuple{4, 7, 30000}, std::tuple{20481, 7, 30000},
                                      std::tuple{30000, 500, 30000}, std::tuple{500, 4, 1000}}) {
    QByteArray b;
    QStringList cells;
    for (int i = 1; i <= rows; ++i) {
      const QByteArray n = QByteArray::number(i);
      const QByteArray name = i == at ? "first\\\nsecond " + n : i == odd ? "say \\\"hi\\\" " + n : "name " + n;
      b += "\"" + n + "\",\"" + name + "\"," + (i == odd ? QByteArray("\\N") : "\"" + n + ".5\"") + "\n";
      cells << QStringLiteral("%1|%2|%3")
                   .arg(i)
                   .arg(i == at    ? QStringLiteral("first\nsecond %1").arg(i)
                        : i == odd ? QStringLiteral("say \"hi\" %1").arg(i)
                                   : QStringLiteral("name %1").arg(i))
                   .arg(i == odd ? QString() : QStringLiteral("%1.5").arg(i));
    }
    add.addRow("a quoted dump escaping with a backslash beside \\N, an escaped line end at row %d of %d", at, rows)
        << b << QStringList{"column0", "column1", "column2"} << QStringList{"int64", "object", "float64"} << cells
        << QStringLiteral(
               "f.csv: quotes inside values were written escaped with \"\\\": line %1; the first line was read as "
               "data, not as column names (it looks like the other rows); the values \"\\N\" were read as missing (a "
               "database dump's mark for a missing value) in the column \"column2\": line %1.")
               .arg(odd + (at < odd ? 1 : 0))
        << qint64(1);
  }
  add.newRow("a comment holding the separator above the header")
      << QByteArray("# station export, units: mm, C\ndate,rain,temp\n2024-01-01,1.2,3.1\n2024-01-02,0.0,2.5\n")
      << QStringList{"date", "rain", "temp"} << QStringList{"datetime64[ns]", "float64", "float64"}
      << QStringList{"2024-01-01|1.2|3.1", "2024-01-02|0.0|2.5"}
      << "f.csv: skipped 1 comment line (\"#\") above the header." << qint64(1);
  add.newRow("two such comments")
      << QByteArray(
             "# station export, units: mm, C\n# second, line, here\ndate,rain,temp\n2024-01-01,1.2,3.1\n"
             "2024-01-02,0.0,2.5\n")
      << QStringList{"date", "rain", "temp"} << QStringList{"datetime64[ns]", "float64", "float64"}
      << QStringList{"2024-01-01|1.2|3.1", "2024-01-02|0.0|2.5"}
      << "f.csv: skipped 2 comment lines (\"#\") above the header." << qint64(1);
  add.newRow("comments above the header and among the rows")
      << QByteArray("# A few comments\n# second\na,b\n# mid\n1,3\n6,7\n# end\n") << QStringList{"a", "b"}
      << QStringList{"int64", "int64"} << QStringList{"1|3", "6|7"}
      << "f.csv: skipped 2 comment lines (\"#\") above the header; skipped 2 comment lines (\"#\") below the "
         "header: lines 4, 7."
      << qint64(1);
  {
    QByteArray b = "date,rain,temp\n";
    QStringList rows;
    for (int i = 0; i < 300; ++i) {
      if (i % 50 == 0 && i > 0) {
        b += "# checkpoint " + QByteArray::number(i) + ", sensor,ok\n";
      }
      const QString d = date_of(i), rain = QStringLiteral("%1.5").arg(i % 7);
      b += QStringLiteral("%1,%2,%3.25\n").arg(d, rain).arg(i % 9).toLatin1();
      rows << QStringLiteral("%1|%2|%3.25").arg(d, rain).arg(i % 9);
    }
    add.newRow("a weather export with checkpoint lines shaped like its rows")
        << b << QStringList{"date", "rain", "temp"} << QStringList{"datetime64[ns]", "float64", "float64"} << rows
        << "f.csv: skipped 5 comment lines (\"#\") below the header: lines 52, 103, 154, 205, 256." << qint64(1);
  }
  {
    QByteArray b = "id,name,amount\n";
    QStringList rows;
    for (int i = 1; i <= 30000; ++i) {
      const QByteArray n = QByteArray::number(i);
      const bool odd = i == 3 || i == 25000;
      b += n + (odd ? ",\"broken " : ",name ") + n + (odd ? ", field," : ",") + n + "0\n";
      rows << (odd ? QStringLiteral("%1|broken %1, field|%2") : QStringLiteral("%1|name %1|%2")).arg(i).arg(i * 10);
    }
    add.newRow("two stray quotes far apart")
        << b << QStringList{"id", "name", "amount"} << QStringList{"int64", "object", "int64"} << rows
        << "f.csv: 2 rows could not be read exactly under the file's quoting: lines 4, 25001; their fields were kept "
           "as read."
        << qint64(1);
  }
}

// ---- Faults the reader once had (tst_reader_faults).

// `count` well-quoted rows from `from` on (`7,"note 7, ok",t`), and their cells.
inline void quoted_rows(int from, int count, QByteArray& bytes, QStringList& rows) {
  for (int i = from; i < from + count; ++i) {
    const QByteArray n = QByteArray::number(i);
    bytes += n + ",\"note " + n + ", ok\",x\n";
    rows << QStringLiteral("%1|note %1, ok|x").arg(i);
  }
}

// A well-formed file whose quoted notes hold lines that look like records, over several 2 MB parts.
inline QByteArray record_like_notes(int rows, QStringList& cells) {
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
inline QByteArray wide_record_like_notes(int columns, int rows, QStringList& names, QStringList& types,
                                         QStringList& cells) {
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

// A semicolon file of `n` rows with decimal commas (plain or quoted) and a stray quote opening the address of row
// `stray`; `rows`: the rows as read.
inline QByteArray stray_quote_beside_decimal_commas(int n, int stray, bool quoted, QStringList& rows) {
  QByteArray b = "id;address;amount\n";
  for (int i = 1; i <= n; ++i) {
    const QByteArray k = QByteArray::number(i);
    const QByteArray amount = quoted ? "\"" + k + ",5\"" : k + ",5";
    b += i == stray ? k + ";\"Rue " + k + " bis;" + amount + "\n" : k + ";Rue " + k + ";" + amount + "\n";
    rows << (i == stray ? QStringLiteral("%1|\"Rue %1 bis|%1.5") : QStringLiteral("%1|Rue %1|%1.5")).arg(i);
  }
  return b;
}

// Three rows of four columns, the second's separator before its quoted description missing (`mug"Holds`).
inline QByteArray missing_separator_before_a_quote() {
  return "id,name,desc,url\n1,Red cup,\"Holds 200 ml, microwave safe\",\"https://example.com/1\"\n"
         "2,Blue mug\"Holds 300 ml, dishwasher safe, stackable\",\"https://example.com/2\"\n"
         "3,Green bowl,\"Holds 500 ml, oven safe\",\"https://example.com/3\"\n";
}

inline void reader_faults_fixtures_rows(TableRows& add) {
  add.addColumn<QByteArray>("bytes");
  add.addColumn<QStringList>("columns");
  add.addColumn<QStringList>("types");  // the value types; none for an error row
  add.addColumn<QStringList>("rows");   // every row, cells joined with '|'
  add.addColumn<QString>("warning");    // "" for none; the error's message when `columns` is empty

  add.newRow("stray quote in the first rows")
      << QByteArray(
             "id,desc,tag\n1,\"red, big\",x\n2,\"blue, small\",y\n3,\"\"broken, field,x\n"
             "4,\"green, tall\",z\n5,\"grey, wide\",w\n")
      << QStringList{"id", "desc", "tag"} << QStringList{"int64", "object", "object"}
      << QStringList{"1|red, big|x", "2|blue, small|y", "3|\"broken, field|x", "4|green, tall|z", "5|grey, wide|w"}
      << "f.csv: 1 row could not be read exactly under the file's quoting: line 4; its fields were kept as read.";
  add.newRow("stray quote in the header")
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
    add.newRow("stray quote after 1 MB")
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
    add.newRow("UTF-8 with one Latin-1 byte")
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
    add.newRow("Windows-1252 after 5 MB of ASCII")
        << b << QStringList{"id", "note"} << QStringList{"int64", "object"} << rows
        << "f.csv: the text is not UTF-8 and was read as Windows-1252.";
  }
  {
    QStringList rows;
    const QByteArray b = record_like_notes(15000, rows);
    QVERIFY(b.size() > 3 * 1024 * 1024);
    add.newRow("record-like lines in quoted fields over 2 MB parts")
        << b << QStringList{"id", "cat", "n", "score", "note"}
        << QStringList{"int64", "object", "int64", "float64", "object"} << rows << QString();
  }
  for (const int columns : {65, 100}) {
    QStringList names, types, rows;
    const QByteArray b = wide_record_like_notes(columns, 6000, names, types, rows);
    QVERIFY(b.size() > 3 * tavrixcore::engine::delimited::read_buffer_bytes(columns, b.size()));
    add.newRow(qPrintable(QStringLiteral("record-like lines in quoted fields, %1 columns").arg(columns)))
        << b << names << types << rows << QString();
  }
  add.newRow("comment line above a data line holding #")
      << QByteArray("# exported today\n10;7#2;4\n8;5\n") << QStringList{"column0", "column1", "column2"}
      << QStringList{"int64", "object", "int64"} << QStringList{"10|7#2|4", "8|5|"}
      << "f.csv: skipped 1 comment line (\"#\") above the first line; the first line was read as data, not as "
         "column names (its values hold digits and no letters, like the rows below); 1 row had fewer fields than the "
         "other rows and was padded "
         "with empty values: line 3.";
  add.newRow("quoted thousands without a header")
      << QByteArray("\"1,234\",\"5,678\"\n\"2,345\",\"6,789\"\n\"3,456\",\"7,890\"\n")
      << QStringList{"column0", "column1"} << QStringList{"int64", "int64"}
      << QStringList{"1234|5678", "2345|6789", "3456|7890"}
      << "f.csv: the first line was read as data, not as column names (its values hold digits and no letters, like "
         "the rows below); the column \"column0\" holds numbers such as \"1,234\" whose comma could be a "
         "decimal comma; it was read as a comma between thousands: lines 1, 2, 3; the column \"column1\" holds "
         "numbers such as \"5,678\" whose comma could be a decimal comma; it was read as a comma between "
         "thousands: lines 1, 2, 3.";
  add.newRow("all-text file whose first line never recurs")
      << QByteArray("Alice,London,Engineer\nBob,Paris,Teacher\nCarol,Rome,Doctor\n")
      << QStringList{"Alice", "London", "Engineer"} << QStringList{"object", "object", "object"}
      << QStringList{"Bob|Paris|Teacher", "Carol|Rome|Doctor"}
      << "f.csv: every column holds text, so the first line could be data or column names: it was read as "
         "column names.";
  add.newRow("three bytes around a zero byte")
      << QByteArray("x\0y", 3) << QStringList{"xy"} << QStringList{"object"} << QStringList{}
      << "f.csv: 1 zero byte (NUL) was removed from the values: line 1.";
  add.newRow("two lines, zeros around a word")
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
    add.newRow("zero byte beyond 64 KB")
        << b << QStringList{"id", "n"} << QStringList{"int64", "object"} << rows
        << QStringLiteral(
               "f.csv: 1 zero byte (NUL) was removed from the values: line %1; the column \"n\" holds number values "
               "and other text (\"ab\") and was kept as text: line %1.")
               .arg(rows.size() + 1);
  }
  static const char png[] =
      "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0\x1f\xf3\xff"
      "a\0\0\0\x01sRGB\0\xae\xce\x1c\xe9\0\0\0";
  add.newRow("PNG header") << QByteArray(png, sizeof png - 1) << QStringList{} << QStringList{} << QStringList{}
                           << "Cannot read %1: not a text file";
  add.newRow("space-separated file with commas in quoted descriptions")
      << QByteArray(
             "date time qty product description\n2024-01-05 10:00 3 mug \"Blue mug, holds 300 ml\"\n"
             "2024-01-06 11:30 1 plate \"Flat plate\"\n2024-01-07 09:15 2 bowl \"Deep, wide bowl\"\n")
      << QStringList{"date", "time", "qty", "product", "description"}
      << QStringList{"datetime64[ns]", "object", "int64", "object", "object"}
      << QStringList{"2024-01-05|10:00:00|3|mug|Blue mug, holds 300 ml", "2024-01-06|11:30:00|1|plate|Flat plate",
                     "2024-01-07|09:15:00|2|bowl|Deep, wide bowl"}
      << "f.csv: the values are separated by spaces.";
  add.newRow("missing separator before a quoted field")
      << missing_separator_before_a_quote() << QStringList{"id", "name", "desc", "url"}
      << QStringList{"int64", "object", "object", "object"}
      << QStringList{"1|Red cup|Holds 200 ml, microwave safe|https://example.com/1",
                     "2|Blue mug|Holds 300 ml, dishwasher safe, stackable|https://example.com/2",
                     "3|Green bowl|Holds 500 ml, oven safe|https://example.com/3"}
      << "f.csv: 1 row could not be read exactly under the file's quoting: line 3; its fields were kept as read.";
  // One stray quote costs its own row, in every shape of file.
  const QString one_row = QStringLiteral(
      "f.csv: 1 row could not be read exactly under the file's quoting: line %1; its fields were kept as read.");
  add.newRow("stray quote that is the file's only quote")
      << QByteArray("id,name,amount\n1,alpha,10\n2,beta,20\n3,\"broken, field,30\n4,delta,40\n5,eps,50\n")
      << QStringList{"id", "name", "amount"} << QStringList{"int64", "object", "int64"}
      << QStringList{"1|alpha|10", "2|beta|20", "3|broken, field|30", "4|delta|40", "5|eps|50"} << one_row.arg(4);
  // The lines around the one quote pass in large blocks: the quote on the first line below the header, on an unended
  // last line, and past a block's end in a CRLF file whose line end a block's end cuts.
  add.newRow("file's only quote on its first row")
      << QByteArray("id,name,amount\n1,\"broken, field,10\n2,beta,20\n3,gamma,30\n")
      << QStringList{"id", "name", "amount"} << QStringList{"int64", "object", "int64"}
      << QStringList{"1|broken, field|10", "2|beta|20", "3|gamma|30"} << one_row.arg(2);
  add.newRow("file's only quote on its unended last line")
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
    add.newRow("file's only quote past a block's end that cuts a CRLF")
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
    add.addRow("unclosed stray quote at row %d of %d", at, rows_count)
        << b << QStringList{"id", "text", "n"} << QStringList{"int64", "object", "object"} << rows
        << one_row.arg(at + 1);
  }
  // A semicolon file with decimal commas and one stray quote, plain or quoted decimals, for many row counts.
  for (const int n : {5, 6, 7, 8, 12, 20, 200}) {
    for (const bool quoted : {false, true}) {
      QStringList rows;
      const QByteArray b = stray_quote_beside_decimal_commas(n, 2, quoted, rows);
      add.addRow("semicolon file, %s decimal commas, one stray quote, %d rows", quoted ? "quoted" : "plain", n)
          << b << QStringList{"id", "address", "amount"} << QStringList{"int64", "object", "float64"} << rows
          << (quoted ? QStringLiteral("f.csv: 1 row could not be read exactly under the file's quoting: line 3; its "
                                      "fields were kept as read; ")
                     : QStringLiteral("f.csv: 1 value begins with a quote mark that nothing closes; the file quotes "
                                      "no value, so the quote mark was kept as written: line 3; ")) +
                 "the column \"amount\" was read as numbers written with a decimal comma.";
    }
  }
  // A line that begins with '#' is data unless the file plainly comments.
  add.newRow("'#' line among the rows") << QByteArray("id,sku\n1,A1\n#2,B2\n3,C3\n") << QStringList{"id", "sku"}
                                        << QStringList{"object", "object"} << QStringList{"1|A1", "#2|B2", "3|C3"}
                                        << QString();
  add.newRow("two '#' lines among the rows")
      << QByteArray("id,sku\n1,A1\n#2,B2\n3,C3\n#4,D4\n5,E5\n") << QStringList{"id", "sku"}
      << QStringList{"object", "object"} << QStringList{"1|A1", "#2|B2", "3|C3", "#4|D4", "5|E5"} << QString();
  add.newRow("'#' inside a value") << QByteArray("id,sku\n1,A#1\n2,B2\n3,C#3\n") << QStringList{"id", "sku"}
                                   << QStringList{"int64", "object"} << QStringList{"1|A#1", "2|B2", "3|C#3"}
                                   << QString();
  add.newRow("comment lines unlike the rows")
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
    add.newRow("a few UTF-8 names and one Latin-1 byte")
        << b << QStringList{"id", "name"} << QStringList{"int64", "object"} << rows
        << "f.csv: the text is UTF-8 except for 1 byte, which was read as Latin-1 (ISO-8859-1): line 34.";
  }
  for (const auto& [name, encoding] :
       {std::pair{"LE", QStringConverter::Utf16LE}, std::pair{"BE", QStringConverter::Utf16BE}}) {
    QStringEncoder encode(encoding);
    const QByteArray b = encode(QStringLiteral("id,city\n1,Łódź\n2,Kraków\n3,Gdańsk\n"));
    add.addRow("UTF-16 %s without a byte-order mark", name)
        << b << QStringList{"id", "city"} << QStringList{"int64", "object"}
        << QStringList{"1|Łódź", "2|Kraków", "3|Gdańsk"}
        << QStringLiteral("f.csv: the text was converted from UTF-16 %1 to UTF-8 (the file has no byte-order mark).")
               .arg(QLatin1String(name));
  }
  add.newRow("thousands dots in a decimal-comma file")
      << QByteArray("id;price;qty\n1;1.234,56;1.000\n2;2.000.000,00;2.500\n3;12,50;3.000\n")
      << QStringList{"id", "price", "qty"} << QStringList{"int64", "float64", "int64"}
      << QStringList{"1|1234.56|1000", "2|2000000.0|2500", "3|12.5|3000"}
      << "f.csv: the column \"price\" was read as numbers written with a decimal comma; the column \"qty\" was read "
         "as whole numbers with a dot between thousands.";
  add.newRow("dots between three digits in a semicolon file without decimal commas")
      << QByteArray("id;qty\n1;1.000\n2;2.500\n3;3.000\n") << QStringList{"id", "qty"}
      << QStringList{"int64", "float64"} << QStringList{"1|1.0", "2|2.5", "3|3.0"}
      << "f.csv: the column \"qty\" holds numbers such as \"2.500\" whose dot could separate thousands; it was read "
         "as a decimal point: lines 2, 3, 4.";
  add.newRow("missing separator before a quote holding one separator")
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
  add.newRow("two stray doubled quotes")
      << QByteArray(
             "id,name,amount\n1,a,10\n2,b,20\n3,\"\"broken, x\",30\n4,d,40\n5,e,50\n6,\"\"oops, y\",60\n7,g,70\n")
      << QStringList{"id", "name", "amount"} << QStringList{"int64", "object", "int64"}
      << QStringList{"1|a|10", "2|b|20", "3|\"broken, x|30", "4|d|40", "5|e|50", "6|\"oops, y|60", "7|g|70"}
      << "f.csv: 2 rows could not be read exactly under the file's quoting: lines 4, 7; their fields were kept as "
         "read.";
  add.newRow("header whose last name is empty")
      << QByteArray("id,name,\n1,a,x\n2,b,y\n3,c,z\n") << QStringList{"id", "name", "Unnamed: 2"}
      << QStringList{"int64", "object", "object"} << QStringList{"1|a|x", "2|b|y", "3|c|z"}
      << "f.csv: column 3 has no name in the header and was named \"Unnamed: 2\".";
  add.newRow("number beyond the float range")
      << QByteArray("id,x\n1,1.5\n2,1e400\n3,2.25\n") << QStringList{"id", "x"} << QStringList{"int64", "object"}
      << QStringList{"1|1.5", "2|1e400", "3|2.25"}
      << "f.csv: the column \"x\" holds numbers beyond the range of a float (\"1e400\") and was kept as text: line 3.";
}

// ---- Records whose note spans lines (tst_reader_records_over_lines).

// The file of `records` records whose note is `text`, the record `at` holding `value` in `column` (one past the last:
// an added field; -1: the record ends before the last field); `columns` and `rows` get what the reader reads of it,
// its columns of `types`.
inline QByteArray records_over_lines_file(const QByteArray& text, int records, int at, int column,
                                          const QByteArray& value, const QString& cell, const QStringList& types,
                                          QStringList& columns, QStringList& rows) {
  columns = QStringList{"id", "note", "when", "count", "amount", "flag"};
  if (column == columns.size()) columns << "Unnamed: 6";
  QByteArray b = "id,note,when,count,amount,flag\r\n";
  rows.clear();
  for (int i = 1; i <= records; ++i) {
    const QByteArray n = QByteArray::number(i), amount = QByteArray::number(i % 100) + ".25";
    const QString when = date_of(i);
    const bool flag = i % 2;
    QList<QByteArray> fields{n,      '"' + text + '"',       when.toLatin1(), QByteArray::number(i * 10),
                             amount, flag ? "true" : "false"};
    QStringList cells{QString::number(i),      QString::fromLatin1(text),   when,
                      QString::number(i * 10), QString::fromLatin1(amount), flag ? "True" : "False"};
    // Cells of the column's new type as the one-line file reads them.
    if (at && column >= 0 && types[column] == QLatin1String("float64")) cells[column] += ".0";
    if (at && column == 5 && types[column] == QLatin1String("object")) cells[column] = flag ? "true" : "false";
    if (column == 6) cells << QString();
    if (i == at && column < 0) {
      fields.removeLast();
      cells.last().clear();
    } else if (i == at) {
      if (column == 6) fields << QByteArray();
      fields[column] = value;
      cells[column] = cell;
    }
    b += fields.join(',') + "\r\n";
    rows << cells.join(QLatin1Char('|'));
  }
  return b;
}

// Records whose note spans three lines (as Python's csv.writer quotes it), with one odd value at a record past the
// sniffed rows or among them: the whole file's scan types every column as in the one-line file, the note names the
// line the record starts on, and the engine reads the file once.
inline void records_over_lines_rows(TableRows& add) {
  add.addColumn<int>("records");
  add.addColumn<int>("at");  // the odd record (0: none)
  add.addColumn<int>("column");
  add.addColumn<QByteArray>("value");
  add.addColumn<QString>("type");
  add.addColumn<QString>("cell");
  add.addColumn<QString>("note");  // %1: the line the odd record starts on
  add.addColumn<qint64>("reads");
  const QString na =
      QStringLiteral("f.csv: the date column \"when\" holds \"n/a\" for a missing value, read as missing: line %1.");
  add.newRow("no odd value") << 30000 << 0 << 0 << QByteArray() << QString() << QString() << QString() << qint64(1);
  for (const int at : {25000, 3}) {
    const QByteArray where = at == 3 ? "record 3" : "record 25,000";
    add.addRow("n/a in the date column at %s", where.constData())
        << 30000 << at << 2 << QByteArray("n/a") << "datetime64[ns]"
        << "" << na << qint64(1);
    add.addRow("12/25 in the date column at %s", where.constData())
        << 30000 << at << 2 << QByteArray("12/25") << "object"
        << "12/25"
        << "f.csv: the column \"when\" holds date values and other text (\"12/25\") and was kept as text: line %1."
        << qint64(1);
    add.addRow("a fraction in the integer column at %s", where.constData())
        << 30000 << at << 3 << QByteArray("7.5") << "float64"
        << "7.5" << QString() << qint64(1);
    add.addRow("20 digits in the float column at %s", where.constData())
        << 30000 << at << 4 << QByteArray("12345678901234567890") << "decimal"
        << "12345678901234567890.00" << QString() << qint64(1);
    add.addRow("yes in the true/false column at %s", where.constData())
        << 30000 << at << 5 << QByteArray("yes") << "object"
        << "yes"
        << "f.csv: the column \"flag\" holds true/false values and other text (\"yes\") and was kept as text: "
           "line %1."
        << qint64(1);
  }
  add.newRow("a word in the integer column at record 25,000")
      << 30000 << 25000 << 3 << QByteArray("unknown") << "object"
      << "unknown"
      << "f.csv: the column \"count\" holds number values and other text (\"unknown\") and was kept as text: line "
         "%1."
      << qint64(1);
  add.newRow("a word for a missing value in the integer column at record 25,000")
      << 30000 << 25000 << 3 << QByteArray("none") << "int64"
      << ""
      << "f.csv: the number column \"count\" holds \"none\" for a missing value, read as missing: line %1."
      << qint64(1);
  // Rows of another width: counted and named by the scan, at the line their record starts on.
  add.newRow("a field more at record 25,000")
      << 30000 << 25000 << 6 << QByteArray("extra") << "object"
      << "extra"
      << "f.csv: 1 row had more fields, kept in the added column \"Unnamed: 6\": line %1." << qint64(1);
  add.newRow("a field less at record 25,000")
      << 30000 << 25000 << -1 << QByteArray() << QString() << QString()
      << "f.csv: 1 row had fewer fields than the header and was padded with empty values: line %1." << qint64(1);
  // Among the sniffed rows a long row's width is the sniffed columns': the scan's counts of each field still tell the
  // text columns, with no read of the first rows.
  for (const int at : {4, 1000}) {
    add.addRow("a field more at record %d of 1,000", at)
        << 1000 << at << 6 << QByteArray("extra") << "object"
        << "extra"
        << "f.csv: 1 row had more fields, kept in the added column \"Unnamed: 6\": line %1." << qint64(1);
    add.addRow("a field less at record %d of 1,000", at)
        << 1000 << at << -1 << QByteArray() << QString() << QString()
        << "f.csv: 1 row had fewer fields than the header and was padded with empty values: line %1." << qint64(1);
  }
  // Over 32 MB the scan reads parts side by side, most of them begun inside a note.
  add.newRow("n/a in the date column at record 500,000 of 560,000")
      << 560000 << 500000 << 2 << QByteArray("n/a") << "datetime64[ns]"
      << "" << na << qint64(1);
}

// ---- Valid files as common writers make them (tst_reader_valid_files).

// How a writer puts a value: quoted when it holds the separator, a quote or a line end (doubled quotes inside), or
// always for text when the writer quotes all text.
struct Writer {
  const char* name;
  QByteArray line_end;
  bool quote_all_text;
};

inline QByteArray written(const QByteArray& value, const Writer& w, bool text) {
  const bool quote = (text && w.quote_all_text) || value.contains(',') || value.contains('"') || value.contains('\n') ||
                     value.contains('\r');
  if (!quote) return value;
  return '"' + QByteArray(value).replace("\"", "\"\"") + '"';
}

// A file of `first,id,middle,amount,last` whose text columns hold separators, doubled quotes and line breaks in turn,
// of at least `bytes` bytes; `rows` gets every row's cells.
inline QByteArray writer_file(const Writer& w, qint64 bytes, QStringList& rows) {
  static const QList<QByteArray> firsts{"Smith, John", "plain", "line one\nline two, more",
                                        "He said \"no\", then left"};
  static const QList<QByteArray> middles{"a,b", "x", "q \"w\" e", "multi\nline\n\nend", "7,5"};
  static const QList<QByteArray> lasts{"end", "tail, with comma", "last\nline, and \"more\"", "\"quoted\""};
  QByteArray b = "first,id,middle,amount,last" + w.line_end;
  for (int i = 0; b.size() < bytes; ++i) {
    const QByteArray first = firsts[i % firsts.size()], middle = middles[i % middles.size()],
                     last = lasts[i % lasts.size()];
    const QByteArray id = QByteArray::number(i), amount = QByteArray::number(i) + ".5";
    b += written(first, w, true) + ',' + id + ',' + written(middle, w, true) + ',' + amount + ',' +
         written(last, w, true) + w.line_end;
    rows << QStringList{QString::fromUtf8(first), QString::fromLatin1(id), QString::fromUtf8(middle),
                        QString::fromLatin1(amount), QString::fromUtf8(last)}
                .join(QLatin1Char('|'));
  }
  return b;
}

inline const Writer WRITERS[] = {
    {"Python csv.writer", "\r\n", false},
    {"pandas to_csv", "\n", false},
    {"spreadsheet export", "\r\n", true},
};

// The shapes as users met them.
inline void quoted_line_breaks_rows(TableRows& add) {
  add.addColumn<QByteArray>("bytes");
  add.addColumn<QStringList>("columns");
  add.addColumn<QStringList>("types");
  add.addColumn<QStringList>("rows");
  {
    QByteArray b = "id,note\r\n";
    QStringList rows;
    for (int i = 0; i < 2000; ++i) {
      b += QByteArray::number(i) + ",\"Dear team,\nplease see file 7.\nThanks\"\r\n";
      rows << QStringLiteral("%1|Dear team,\nplease see file 7.\nThanks").arg(i);
    }
    add.newRow("csv.writer notes of three lines")
        << b << QStringList{"id", "note"} << QStringList{"int64", "object"} << rows;
  }
  add.newRow("a separator and two line breaks in the last column")
      << QByteArray("id,note\n1,\"a,\nb\nc\"\n2,\"plain\"\n") << QStringList{"id", "note"}
      << QStringList{"int64", "object"} << QStringList{"1|a,\nb\nc", "2|plain"};
  {
    // Notes holding lines that look like records, and doubled quotes.
    QByteArray b = "id,kind,note\n";
    QStringList rows;
    for (int i = 0; i < 40000; ++i) {
      const QByteArray n = QByteArray::number(i), next = QByteArray::number(i + 1);
      const QByteArray note = i % 3 == 0   ? n + ",k2,\"a\n" + next + ",k3,b\""
                              : i % 3 == 1 ? "note \"" + n + "\",\n\"fake\",1"
                                           : QByteArray("x,\"y\"");
      b += QByteArray::number(i) + ",k" + QByteArray::number(i % 7) + ",\"" + QByteArray(note).replace("\"", "\"\"") +
           "\"\n";
      rows << QStringLiteral("%1|k%2|%3").arg(i).arg(i % 7).arg(QString::fromLatin1(note));
    }
    add.newRow("40,000 quoted notes with record-like lines and doubled quotes")
        << b << QStringList{"id", "kind", "note"} << QStringList{"int64", "object", "object"} << rows;
  }
  {
    QByteArray blob;
    for (int i = 0; blob.size() < 5 * 1024 * 1024; ++i)
      blob += "part " + QByteArray::number(i) + ", with \"quotes\" and\na line break;\n";
    const QByteArray b = "id,blob,tail\n1,\"" + QByteArray(blob).replace("\"", "\"\"") + "\",end1\n2,small,end2\n";
    add.newRow("a 5 MB quoted value") << b << QStringList{"id", "blob", "tail"}
                                      << QStringList{"int64", "object", "object"}
                                      << QStringList{"1|" + QString::fromLatin1(blob) + "|end1", "2|small|end2"};
  }
}

// ---- Encodings (tst_text_encodings).

// One byte, or a few, beyond ASCII in a file that is not UTF-8.
inline void windows_1252_rows(TableRows& add) {
  add.addColumn<QByteArray>("bytes");
  add.addColumn<QStringList>("rows");  // the last rows
  add.addColumn<QString>("warning");
  const QString latin1 = QStringLiteral("f.csv: the text is not UTF-8 and was read as Latin-1 (ISO-8859-1).");
  const QString cp1252 = QStringLiteral("f.csv: the text is not UTF-8 and was read as Windows-1252.");
  add.newRow("José") << QByteArray("id,name\n1,Ann\n2,Jos\xE9\n3,Bob\n") << QStringList{"1|Ann", "2|José", "3|Bob"}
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
    add.addRow("%s", qPrintable(word)) << QByteArray("id,word\n1,") + bytes + "\n"
                                       << QStringList{"1|" + word} << (bytes.contains('\x92') ? cp1252 : latin1);
  // Windows-1252's bytes of no character among its letters in a UTF-8 text keep their Latin-1 code points.
  {
    QByteArray bytes = "id,word\n";
    for (int i = 1; i <= 20; ++i) bytes += QByteArray::number(i) + ",Z\xC3\xBCrich Gen\xC3\xA8ve\n";
    bytes +=
        "21,\x81"
        "caf\xE9 \x9D don\x92t\n";
    add.newRow("Windows-1252 holes among its letters in UTF-8")
        << bytes << QStringList{"20|Zürich Genève", QStringLiteral("21|\u0081café \u009D don’t")}
        << "f.csv: the text is UTF-8 except for 4 bytes, which were read as Windows-1252: line 22.";
  }
  QByteArray large = "id,name\n";
  for (int i = 1; i <= 5000; ++i) large += QByteArray::number(i) + ",Ann\n";
  large += "5001,Jos\xE9\n5002,Bob\n";
  add.newRow("José at row 5,001") << large << QStringList{"5001|José", "5002|Bob"} << latin1;
  // Japanese cities in Shift-JIS on lines of their own among UTF-8 ones. On five lines or more they are read as
  // Shift-JIS; on fewer, each byte that is no UTF-8 is read as Windows-1252 and the note names the lines as Shift-JIS
  // letters, not UTF-8.
  struct ShiftJisCity {
    QByteArray bytes;
    QString city, as_cp1252;
  };
  const QList<ShiftJisCity> shift_jis = {
      {QByteArray::fromHex("96bc8cc389ae"), "名古屋", QStringLiteral("\u2013\u00bc\u0152\u00c9\u00ae")},
      {QByteArray::fromHex("8e449679"), "札幌", QStringLiteral("\u017dD\u2013y")},
      {QByteArray::fromHex("8c46967b"), "熊本", QStringLiteral("\u0152F\u2013{")},
      {QByteArray::fromHex("938c8b9e"), "東京", QStringLiteral("\u201c\u0152\u2039\u017e")},
      {QByteArray::fromHex("89a1956c"), "横浜", QStringLiteral("\u2030\u00a1\u2022l")},
      {QByteArray::fromHex("8be091f2"), "金沢", QStringLiteral("\u2039\u00e0\u2018\u00f2")}};
  const QStringList utf8_cities = {"大阪", "京都", "神戸", "福岡", "仙台", "広島"};
  // `rows` rows, those from `first` on alternately in Shift-JIS, `count` of them; `tail` the rows from `from` on.
  const auto cities_file = [&](int rows, int first, int count, int from, QStringList& tail) {
    QByteArray bytes = "id,city\n";
    for (int i = 1; i <= rows; ++i) {
      const int k = (i - first) / 2;
      const bool japanese = i >= first && (i - first) % 2 == 0 && k < count;
      const ShiftJisCity& c = shift_jis[k % 6];
      bytes += QByteArray::number(i) + ',' + (japanese ? c.bytes : utf8_cities[i % 6].toUtf8()) + '\n';
      const QString cell = !japanese ? utf8_cities[i % 6] : count < 5 ? c.as_cp1252 : c.city;
      if (i >= from) tail << QStringLiteral("%1|%2").arg(i).arg(cell);
    }
    return bytes;
  };
  QStringList tail;
  QByteArray bytes = cities_file(26, 21, 3, 21, tail);
  add.newRow("Shift-JIS cities on 3 lines among UTF-8")
      << bytes << tail
      << "f.csv: the text is UTF-8 except for lines 22, 24, 26, which are not UTF-8 and read as Shift-JIS (Japanese) "
         "letters; their 8 bytes that are no UTF-8 were read as Windows-1252.";
  tail.clear();
  bytes = cities_file(32, 21, 6, 21, tail);
  add.newRow("Shift-JIS cities on 6 lines among UTF-8")
      << bytes << tail
      << "f.csv: the text is UTF-8 except for lines 22, 24, 26, 28, 30, 32, which were read as Shift-JIS (Japanese), "
         "in which their bytes beyond ASCII are letters.";
  tail.clear();
  bytes = cities_file(30000, 25000, 12, 24990, tail);
  add.newRow("Shift-JIS cities on 12 lines from row 25,000 of 30,000")
      << bytes << tail
      << "f.csv: the text is UTF-8 except for lines 25001, 25003, 25005, 25007, 25009, 25011, 25013, 25015, 25017, "
         "25019 and 2 more, which were read as Shift-JIS (Japanese), in which their bytes beyond ASCII are letters.";
}

// A file large enough to be converted in parts side by side (each starting at a line's start), a stray byte as the
// text's last byte, and the stray lines numbered over the whole file: the cells and the note as one pass gives them.
inline void conversion_in_parts_rows(TableRows& add) {
  add.addColumn<QByteArray>("bytes");
  add.addColumn<QStringList>("rows");  // every row
  add.addColumn<QString>("warning");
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
    add.newRow("Windows-1252 in parts") << bytes << rows
                                        << "f.csv: the text is not UTF-8 and was read as Windows-1252.";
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
    add.newRow("UTF-8 with stray bytes in parts")
        << bytes << rows
        << "f.csv: the text is UTF-8 except for 4 bytes, which were read as Latin-1 (ISO-8859-1): lines 60002, "
           "89006, 90002.";
  }
  add.newRow("a stray byte as the last byte")
      << QByteArray("id,name\n1,Z\xC3\xBCrich\n2,Jos\xE9") << QStringList{"1|Zürich", "2|José"}
      << "f.csv: the text is UTF-8 except for 1 byte, which was read as Latin-1 (ISO-8859-1): line 3.";
  add.newRow("Windows-1252 with CRLF line ends")
      << QByteArray("id,name\r\n1,caf\xE9\r\n2,\x93quoted\x94\r\n") << QStringList{"1|café", "2|“quoted”"}
      << "f.csv: the text is not UTF-8 and was read as Windows-1252.";
}

// UTF-16 without a byte-order mark, decided by its structure: CJK and Cyrillic text holds next to no zero bytes.
inline void utf16_without_a_mark_rows(TableRows& add) {
  add.addColumn<QString>("text");
  add.addColumn<bool>("little");
  const QString cjk = QStringLiteral("id,city\n1,東京\n2,大阪\n");
  const QString cyrillic = QStringLiteral("id,city\n1,Москва\n2,Казань\n");
  const QString emoji = QStringLiteral("id,mark\n1,😀\n2,𝄞\n");
  add.newRow("CJK, little-endian") << cjk << true;
  add.newRow("CJK, big-endian") << cjk << false;
  add.newRow("Cyrillic, little-endian") << cyrillic << true;
  add.newRow("Cyrillic, big-endian") << cyrillic << false;
  add.newRow("surrogate pairs, little-endian") << emoji << true;
}

// The text in UTF-16 without a byte-order mark.
inline QByteArray utf16_file(const QString& text, bool little) {
  QStringEncoder encode(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
  return encode(text);
}

// ---- The file reader's own tables (tst_file_reader).

// A load followed by a CSV export writes back the text it read: only true/false columns are booleans (written
// "True"/"False"); yes/no, y/n, on/off and t/f stay the file's text, 1/0 integers.
inline void boolean_spellings_rows(TableRows& add) {
  add.addColumn<QByteArray>("file");
  add.addColumn<QString>("dtype");
  add.addColumn<QByteArray>("exported");
  add.addColumn<QString>("note");  // %1: the file's name
  add.newRow("true/false") << QByteArray("id,flag\n1,true\n2,false\n") << "bool"
                           << QByteArray("id,flag\n1,True\n2,False\n") << QString();
  add.newRow("TRUE/False") << QByteArray("id,flag\n1,TRUE\n2,False\n") << "bool"
                           << QByteArray("id,flag\n1,True\n2,False\n") << QString();
  add.newRow("yes/no") << QByteArray("id,flag\n1,yes\n2,no\n") << "object" << QByteArray("id,flag\n1,yes\n2,no\n")
                       << QString();
  add.newRow("Yes/NO") << QByteArray("id,flag\n1,Yes\n2,NO\n") << "object" << QByteArray("id,flag\n1,Yes\n2,NO\n")
                       << QString();
  add.newRow("y/n") << QByteArray("id,flag\n1,y\n2,n\n") << "object" << QByteArray("id,flag\n1,y\n2,n\n") << QString();
  add.newRow("on/off") << QByteArray("id,flag\n1,on\n2,off\n") << "object" << QByteArray("id,flag\n1,on\n2,off\n")
                       << QString();
  add.newRow("t/f") << QByteArray("id,flag\n1,t\n2,f\n") << "object" << QByteArray("id,flag\n1,t\n2,f\n") << QString();
  add.newRow("1/0") << QByteArray("id,flag\n1,1\n2,0\n") << "int64" << QByteArray("id,flag\n1,1\n2,0\n") << QString();
  add.newRow("true/false with a null") << QByteArray("id,flag\n1,true\n2,\n3,false\n") << "bool"
                                       << QByteArray("id,flag\n1,True\n2,\n3,False\n") << QString();
  // Beyond the rows the types are sniffed from: the whole column is its text, and the note names the line.
  QByteArray late = "id,flag\n", late_out = "id,flag\n";
  for (int i = 0; i < 30000; ++i) {
    late += QByteArray::number(i) + (i % 2 ? ",true\n" : ",false\n");
    late_out += QByteArray::number(i) + (i % 2 ? ",true\n" : ",false\n");
  }
  late += "30000,yes\n";
  late_out += "30000,yes\n";
  add.newRow("yes after 30,000 true/false rows")
      << late << "object" << late_out
      << QStringLiteral(
             "%1: the column \"flag\" holds true/false values and other text (\"yes\") and was "
             "kept as text: line 30002.");
}

// JSON values as the file holds them: integers exact to 64 bits (unsigned too), decimals exact to 38 digits,
// text with a word beyond; a byte-order mark read past; a top object of arrays read by its columns. Rows are
// the cells joined by "|", as the grid shows them and as a CSV export writes them.
inline void json_values_rows(TableRows& add) {
  add.addColumn<QByteArray>("json");
  add.addColumn<QStringList>("dtypes");
  add.addColumn<QStringList>("rows");
  add.addColumn<QString>("note");
  add.newRow("2^53+1, 2^63-1 and 10^29")
      << QByteArray(R"([{"n": 9007199254740993}, {"n": 9223372036854775807}, {"n": 100000000000000000000000000000}])")
      << QStringList{"object"}
      << QStringList{"9007199254740993", "9223372036854775807", "100000000000000000000000000000"} << "";
  add.newRow("2^64-1") << QByteArray(R"([{"n": 18446744073709551615}, {"n": 1}, {"n": null}])") << QStringList{"uint64"}
                       << QStringList{"18446744073709551615", "1", ""} << "";
  add.newRow("2^53+1 beside a real") << QByteArray(R"([{"n": 9007199254740993}, {"n": 0.5}])") << QStringList{"object"}
                                     << QStringList{"9007199254740993.0", "0.5"} << "";
  add.newRow("20-digit decimals") << QByteArray(R"([{"d": 12345678901234567890.123, "k": 1}, {"d": -0.5, "k": 2}])")
                                  << QStringList{"object", "int64"}
                                  << QStringList{"12345678901234567890.123|1", "-0.500|2"} << "";
  add.newRow("beyond 38 digits")
      << QByteArray(R"([{"d": 1234567890123456789012345678901234567890.5}, {"d": 1}])") << QStringList{"object"}
      << QStringList{"1234567890123456789012345678901234567890.5", "1"}
      << "the column \"d\" holds numbers of more digits than a float keeps that no exact decimal of up to 38 digits "
         "holds, and was kept as text so that every digit stays";
  add.newRow("long numbers beside text")
      << QByteArray(R"([{"v": "abc"}, {"v": 12345678901234567890.123}])") << QStringList{"object"}
      << QStringList{"abc", "12345678901234567890.123"}
      << "the column \"v\" holds number values and other text (\"abc\") and was kept as text: record 1";
  add.newRow("long numbers beside a word for a missing value")
      << QByteArray(R"([{"v": "n/a"}, {"v": 12345678901234567890.123}])") << QStringList{"object"}
      << QStringList{"", "12345678901234567890.123"}
      << "the number column \"v\" holds \"n/a\" for a missing value, read as missing: record 1";
  add.newRow("plain numbers") << QByteArray(R"([{"i": 1, "f": 2.5}, {"i": -3, "f": 1e300}])")
                              << QStringList{"int64", "float64"} << QStringList{"1|2.5", "-3|1e+300"} << "";
  add.newRow("an array of records with a byte-order mark")
      << QByteArray("\xEF\xBB\xBF[{\"x\": 1, \"y\": \"a\"}, {\"x\": 2, \"y\": \"b\"}]")
      << QStringList{"int64", "object"} << QStringList{"1|a", "2|b"} << "";
  add.newRow("records one per line with a byte-order mark")
      << QByteArray("\xEF\xBB\xBF{\"x\": 1}\n{\"x\": 18446744073709551615}\n") << QStringList{"uint64"}
      << QStringList{"1", "18446744073709551615"} << "";
  // Keys that differ only in letter case: each later one a column of its own name, every value kept.
  add.newRow("keys that differ only in case, in some records")
      << QByteArray(R"([{"Id": 1}, {"Id": 2, "UserUPN": "a"}, {"Id": 3, "UserUpn": "b"}])")
      << QStringList{"int64", "object", "object"} << QStringList{"1||", "2|a|", "3||b"}
      << "the keys \"UserUPN\" and \"UserUpn\" differ only in letter case: \"UserUpn\" was read as the column "
         "\"UserUpn_1\"";
  add.newRow("keys that differ only in case beside a key of the new name")
      << QByteArray("{\"x\": 1, \"X\": 2.5, \"X_1\": \"a\"}\n{\"x\": 3, \"X\": 4.5, \"X_1\": \"b\"}\n")
      << QStringList{"int64", "float64", "object"} << QStringList{"1|2.5|a", "3|4.5|b"}
      << "the keys \"x\" and \"X\" differ only in letter case: \"X\" was read as the column \"X_2\"";
  add.newRow("an object of arrays") << QByteArray(R"({"a": [1, 2, 3], "b": ["x", "y", "z"]})")
                                    << QStringList{"int64", "object"} << QStringList{"1|x", "2|y", "3|z"}
                                    << "the file is one object of arrays: each array was read as a column";
  add.newRow("an object of arrays of two lengths")
      << QByteArray(R"({"a": [1, 18446744073709551615], "b": ["x"]})") << QStringList{"uint64", "object"}
      << QStringList{"1|x", "18446744073709551615|"}
      << "the arrays hold from 1 to 2 values: the shorter ones end in missing values";
  add.newRow("NaN and the infinities") << QByteArray(R"([{"a": NaN}, {"a": 1.5}, {"a": null}, {"a": -Infinity}])")
                                       << QStringList{"float64"} << QStringList{"nan", "1.5", "", "-inf"} << "";
  add.newRow("NaN and the infinities as the exporter writes them")
      << QByteArray(R"([{"a": "nan"}, {"a": 1.5}, {"a": null}, {"a": "-inf"}])") << QStringList{"float64"}
      << QStringList{"nan", "1.5", "", "-inf"} << "";
  add.newRow("a key name with an escape") << QByteArray("[{\"a\\\"b\": 12345678901234567890.5}]")
                                          << QStringList{"object"} << QStringList{"12345678901234567890.5"} << "";
  // Numbers, true/false and a float's text in one key: text, each as written, missing values missing.
  add.newRow("numbers of every form beside true/false and null")
      << QByteArray(R"([{"v": 1.50}, {"v": null}, {"v": true}, {"v": -0.0}, {"v": 1E+2}])") << QStringList{"object"}
      << QStringList{"1.50", "", "true", "-0.0", "1E+2"}
      << "the column \"v\" holds numbers and true/false, each read as written: record 3";
  add.newRow("an object of arrays of a number, true and \"nan\"")
      << QByteArray(R"({"id": [1, 2, 3], "v": [1.50, true, "nan"]})") << QStringList{"int64", "object"}
      << QStringList{"1|1.50", "2|true", "3|nan"}
      << "the column \"v\" holds numbers, true/false and the text \"nan\", each read as written: record 1";
  // A dump's "\N" in arrays read as columns is missing, named with each array and its places.
  add.newRow("an object of arrays holding \"\\N\"")
      << QByteArray(R"({"id": [1, 2, 3], "x": [1.5, "\\N", 2.5], "w": ["\\N", "a", "\\N"]})")
      << QStringList{"int64", "float64", "object"} << QStringList{"1|1.5|", "2||a", "3|2.5|"}
      << "the values \"\\N\" were read as missing (a database dump's mark for a missing value) in the columns \"x\" "
         "(record 2), \"w\" (records 1, 3)";
}

// A JSON file of records in a layout: "one a line", "an array", "a pretty array", "CRLF line ends", "a byte-order
// mark" or "no final line end" (one a line each); a record is its keys with the JSON text of their values.
inline QByteArray json_records_file(const QList<QList<QPair<QString, QString>>>& records, const QString& layout) {
  QStringList texts;
  for (const auto& record : records) {
    QStringList pairs;
    const bool pretty = layout == QLatin1String("a pretty array");
    for (const auto& [key, value] : record)
      pairs << QStringLiteral("%1\"%2\": %3").arg(pretty ? QStringLiteral("    ") : QString(), key, value);
    texts << (pretty ? "  {\n" + pairs.join(",\n") + "\n  }" : "{" + pairs.join(", ") + "}");
  }
  if (layout == QLatin1String("an array")) return ("[" + texts.join(",\n") + "]").toUtf8();
  if (layout == QLatin1String("a pretty array")) return ("[\n" + texts.join(",\n") + "\n]\n").toUtf8();
  const QString end = layout == QLatin1String("CRLF line ends") ? QStringLiteral("\r\n") : QStringLiteral("\n");
  QByteArray out = (texts.join(end) + end).toUtf8();
  if (layout == QLatin1String("no final line end")) out.chop(1);
  return layout == QLatin1String("a byte-order mark") ? "\xEF\xBB\xBF" + out : out;
}

// The keys of a JSON file's records, each a column wherever it is first met, in every layout: records
// {"id": i, "UserUPN": "a<i>"} (or {"id": i, "x": an array or object}) with one odd record, at records 4, 20,481 and
// 30,000 of 30,000 (past the engine's sample of its first records) and 500 of 1,000. The engine reads the file once,
// told every key and its type.
inline void json_record_keys_rows(TableRows& add) {
  add.addColumn<QByteArray>("json");
  add.addColumn<QStringList>("columns");
  add.addColumn<QStringList>("types");
  add.addColumn<QStringList>("rows");
  add.addColumn<QString>("note");  // after "f.json: "; "" for none
  add.addColumn<qint64>("reads");  // the engine's queries of the file
  struct Shape {
    const char* name;
    QList<QPair<QString, QString>> odd;  // the odd record, %1 its number
    QStringList columns, types;
    QString cell, odd_cell, note;  // a row's cells and the odd one's (%1 the record), the note (%1 the record)
    QList<QPair<QString, QString>> base = {};  // every other record, %1 its number; {"id", "UserUPN"} for none
  };
  // Arrays and objects whose values at one place change kind in one record: each kept as written.
  const QString kinds_note = QStringLiteral(
      "the column \"x\" holds arrays or objects whose values at one place are of more than one kind (%1), each read "
      "as its JSON text: record %2");
  const QString mixed_note = QStringLiteral("the column \"v\" holds %1, each read as written: record %2");
  const QList<Shape> shapes{
      {"a key first met",
       {{"id", "%1"}, {"other", "\"b%1\""}},
       {"id", "UserUPN", "other"},
       {"int64", "object", "object"},
       "%1|a%1|",
       "%1||b%1",
       ""},
      {"a key that differs only in case",
       {{"id", "%1"}, {"UserUpn", "\"b%1\""}},
       {"id", "UserUPN", "UserUpn_1"},
       {"int64", "object", "object"},
       "%1|a%1|",
       "%1||b%1",
       "the keys \"UserUPN\" and \"UserUpn\" differ only in letter case: \"UserUpn\" was read as the column "
       "\"UserUpn_1\""},
      {"a record holding a key twice",
       {{"id", "%1"}, {"UserUPN", "\"x%1\""}, {"UserUPN", "\"a%1\""}},
       {"id", "UserUPN"},
       {"int64", "object"},
       "%1|a%1",
       "%1|a%1",
       "record %1 holds the key \"UserUPN\" twice: the last value was read"},
      {"a record holding a key twice, first with a text",
       {{"id", "\"x%1\""}, {"id", "%1"}, {"UserUPN", "\"a%1\""}},
       {"id", "UserUPN"},
       {"int64", "object"},
       "%1|a%1",
       "%1|a%1",
       "record %1 holds the key \"id\" twice: the last value was read"},
      {"a fraction among whole numbers",
       {{"id", "%1.5"}, {"UserUPN", "\"a%1\""}},
       {"id", "UserUPN"},
       {"float64", "object"},
       "%1.0|a%1",
       "%1.5|a%1",
       ""},
      {"a text inside objects of numbers",
       {{"id", "%1"}, {"x", "{\"a\": \"b%1\"}"}},
       {"id", "x"},
       {"int64", "object"},
       "%1|{\"a\":%1}",
       "%1|{\"a\":\"b%1\"}",
       kinds_note.arg("numbers and texts", "%1"),
       {{"id", "%1"}, {"x", "{\"a\": %1}"}}},
      {"a text inside arrays of numbers",
       {{"id", "%1"}, {"x", "[\"a%1\"]"}},
       {"id", "x"},
       {"int64", "object"},
       "%1|[%1]",
       "%1|[\"a%1\"]",
       kinds_note.arg("numbers and texts", "%1"),
       {{"id", "%1"}, {"x", "[%1]"}}},
      {"a number inside objects of texts",
       {{"id", "%1"}, {"x", "{\"a\": %1}"}},
       {"id", "x"},
       {"int64", "object"},
       "%1|{\"a\":\"b%1\"}",
       "%1|{\"a\":%1}",
       kinds_note.arg("texts and numbers", "%1"),
       {{"id", "%1"}, {"x", "{\"a\": \"b%1\"}"}}},
      {"a number inside arrays of texts",
       {{"id", "%1"}, {"x", "[%1]"}},
       {"id", "x"},
       {"int64", "object"},
       "%1|[\"a%1\"]",
       "%1|[%1]",
       kinds_note.arg("texts and numbers", "%1"),
       {{"id", "%1"}, {"x", "[\"a%1\"]"}}},
      // Numbers beside true/false: the engine's JSON, each as written, named by the first of the fewer.
      {"true/false among numbers",
       {{"id", "%1"}, {"v", "true"}},
       {"id", "v"},
       {"int64", "object"},
       "%1|%1",
       "%1|true",
       mixed_note.arg("numbers and true/false", "%1"),
       {{"id", "%1"}, {"v", "%1"}}},
      {"a number among true/false",
       {{"id", "%1"}, {"v", "%1"}},
       {"id", "v"},
       {"int64", "object"},
       "%1|false",
       "%1|%1",
       mixed_note.arg("true/false and numbers", "%1"),
       {{"id", "%1"}, {"v", "false"}}},
  };
  const auto add_row = [&](const Shape& s, int records, int at, const QString& layout) {
    QList<QList<QPair<QString, QString>>> file;
    QStringList rows;
    for (int i = 1; i <= records; ++i) {
      const QString n = QString::number(i);
      QList<QPair<QString, QString>> record{{"id", n}, {"UserUPN", QStringLiteral("\"a%1\"").arg(i)}};
      if (!s.base.isEmpty()) {
        record.clear();
        for (const auto& [key, value] : s.base)
          record << QPair<QString, QString>{key, value.contains("%1") ? QString(value).arg(i) : value};
      }
      if (i == at) {
        record.clear();
        for (const auto& [key, value] : s.odd)
          record << QPair<QString, QString>{key, value.contains("%1") ? QString(value).arg(i) : value};
      }
      file << record;
      rows << QString(i == at ? s.odd_cell : s.cell).arg(i);
    }
    add.newRow(qPrintable(QStringLiteral("%1 at record %2 of %3, %4").arg(s.name).arg(at).arg(records).arg(layout)))
        << json_records_file(file, layout) << s.columns << s.types << rows
        << (s.note.isEmpty() ? QString() : QStringLiteral("f.json: %1.").arg(QString(s.note).arg(at))) << qint64(1);
  };
  for (const Shape& s : shapes) {
    for (const char* layout : {"one a line", "an array"})
      for (const auto& [records, at] :
           {std::pair{30000, 4}, std::pair{30000, 20481}, std::pair{30000, 30000}, std::pair{1000, 500}})
        add_row(s, records, at, QString::fromLatin1(layout));
    if (s.types.first() == QLatin1String("int64"))
      for (const char* layout : {"a pretty array", "CRLF line ends", "a byte-order mark", "no final line end"})
        add_row(s, 30000, 30000, QString::fromLatin1(layout));
  }
  // Numbers and a float's text ("nan") beside true/false: text, each value as written in the file (no quote marks),
  // named by the odd record, at records 1 and 500 of 1,000 and 20,481, 25,000 and 30,000 of 30,000.
  struct Beside {
    const char* name;
    QString base, odd;            // the JSON text of v in every other record and in the odd one (%1 the record)
    QString cell, odd_cell;       // their cells
    QString base_kind, odd_kind;  // as the note names them
  };
  const QList<Beside> beside_true_false{
      {"a decimal of a trailing zero among true/false", "true", "1.50", "true", "1.50", "true/false", "numbers"},
      {"a number with an exponent among true/false", "false", "1e2", "false", "1e2", "true/false", "numbers"},
      {"a string \"nan\" among true/false", "true", "\"nan\"", "true", "nan", "true/false", "the text \"nan\""},
      {"true among decimals of a trailing zero", "%1.50", "true", "%1.50", "true", "numbers", "true/false"},
  };
  for (const Beside& b : beside_true_false)
    for (const char* layout : {"one a line", "an array"})
      for (const auto& [records, at] : {std::pair{1000, 1}, std::pair{1000, 500}, std::pair{30000, 20481},
                                        std::pair{30000, 25000}, std::pair{30000, 30000}}) {
        QList<QList<QPair<QString, QString>>> file;
        QStringList rows;
        for (int i = 1; i <= records; ++i) {
          const QString n = QString::number(i);
          file << QList<QPair<QString, QString>>{{"id", n}, {"v", QString(i == at ? b.odd : b.base).replace("%1", n)}};
          rows << n + '|' + QString(i == at ? b.odd_cell : b.cell).replace("%1", n);
        }
        const QString kinds = at == 1 ? b.odd_kind + " and " + b.base_kind : b.base_kind + " and " + b.odd_kind;
        add.newRow(qPrintable(QStringLiteral("%1 at record %2 of %3, %4").arg(b.name).arg(at).arg(records).arg(layout)))
            << json_records_file(file, QString::fromLatin1(layout)) << QStringList{"id", "v"}
            << QStringList{"int64", "object"} << rows
            << QStringLiteral("f.json: %1.").arg(mixed_note.arg(kinds).arg(at)) << qint64(1);
      }
}

// JSON records {"id", "x": a float, "day": a date} whose x or day is the string "\N" (a dump's mark for a missing
// value) at some records, in records one a line and in an array: the note names each key holding it and its records,
// wherever they stand. Rows as json_record_keys'.
inline void json_dump_null_rows(TableRows& add) {
  add.addColumn<QByteArray>("json");
  add.addColumn<QStringList>("columns");
  add.addColumn<QStringList>("types");
  add.addColumn<QStringList>("rows");
  add.addColumn<QString>("note");
  add.addColumn<qint64>("reads");
  const QString dump = QStringLiteral(
      "f.json: the values \"\\N\" were read as missing (a database dump's mark for a missing value) in the ");
  const auto add_row = [&](const QString& name, int records, const QList<int>& x_at, const QList<int>& day_at,
                           const QString& layout, const QString& note) {
    QList<QList<QPair<QString, QString>>> file;
    QStringList rows;
    for (int i = 1; i <= records; ++i) {
      const bool nx = x_at.contains(i), nd = day_at.contains(i);
      file << QList<QPair<QString, QString>>{
          {"id", QString::number(i)},
          {"x", nx ? QStringLiteral("\"\\\\N\"") : float_cell(i)},
          {"day", QStringLiteral("\"%1\"").arg(nd ? QStringLiteral("\\\\N") : date_of(i))}};
      rows << QStringLiteral("%1|%2|%3").arg(i).arg(nx ? QString() : float_cell(i), nd ? QString() : date_of(i));
    }
    add.newRow(qPrintable(name + ", " + layout))
        << json_records_file(file, layout) << QStringList{"id", "x", "day"}
        << QStringList{"int64", "float64", "datetime64[ns]"} << rows << dump + note + "." << qint64(1);
  };
  QList<int> every_thousandth;
  for (int i = 1000; i <= 30000; i += 1000) every_thousandth << i;
  for (const QString& layout : {QStringLiteral("one a line"), QStringLiteral("an array")}) {
    for (const auto& [records, at] : {std::pair{1000, 1}, std::pair{1000, 500}, std::pair{30000, 25000}})
      add_row(QStringLiteral("\\N in x at record %1 of %2").arg(at).arg(records), records, {at}, {}, layout,
              QStringLiteral("column \"x\": record %1").arg(at));
    add_row(QStringLiteral("\\N in x and day, far apart"), 30000, {2, 25000}, {3}, layout,
            QStringLiteral("columns \"x\" (records 2, 25000), \"day\" (record 3)"));
    add_row(QStringLiteral("\\N in day at every 1,000th of 30,000"), 30000, {}, every_thousandth, layout,
            QStringLiteral("column \"day\": records 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000, "
                           "11000 and 19 more"));
  }
}

// Arrays and objects whose keys and kinds agree at every place, read once in the type the whole file's values build:
// texts inside them kept as written wherever a time of day or a UUID stands beside them, or none does. Records
// {"id": i, "x": base} with record `at` holding `odd`, at records 4, 20,481 and 30,000 of 30,000 and 500 of 1,000;
// then small files of one shape each.
inline void json_nested_types_rows(TableRows& add) {
  add.addColumn<QByteArray>("json");
  add.addColumn<QStringList>("columns");
  add.addColumn<QStringList>("types");
  add.addColumn<QStringList>("rows");
  add.addColumn<QString>("note");  // after "f.json: "; "" for none
  add.addColumn<qint64>("reads");  // the engine's queries of the file
  struct Shape {
    const char* name;
    QString base, odd;       // the value of "x", %1 the record, %2 its UUID
    QString cell, odd_cell;  // as shown
  };
  const auto uuid = [](int i) { return QStringLiteral("A0EEBC99-9C0B-4EF8-BB6D-%1").arg(i, 12, 10, QLatin1Char('0')); };
  const QList<Shape> shapes{
      {"a word among times of day inside objects", "{\"t\": \"12:00:00\"}", "{\"t\": \"late %1\"}",
       "{\"t\":\"12:00:00\"}", "{\"t\":\"late %1\"}"},
      {"a word among short times of day inside arrays", "[\"12:30\", \"7:05\"]", "[\"now %1\"]", "[\"12:30\",\"7:05\"]",
       "[\"now %1\"]"},
      {"a word among capital UUIDs inside objects", "{\"u\": \"%2\"}", "{\"u\": \"none %1\"}", "{\"u\":\"%2\"}",
       "{\"u\":\"none %1\"}"},
      {"an empty array among arrays of objects", "[{\"a\": %1, \"b\": true}]", "[]", "[{\"a\":%1,\"b\":true}]", "[]"},
      {"missing values inside objects of numbers and arrays", "{\"a\": %1, \"b\": [%1, null]}",
       "{\"a\": null, \"b\": null}", "{\"a\":%1,\"b\":[%1,null]}", "{\"a\":null,\"b\":null}"},
  };
  for (const Shape& s : shapes)
    for (const auto& [records, at] :
         {std::pair{30000, 4}, std::pair{30000, 20481}, std::pair{30000, 30000}, std::pair{1000, 500}}) {
      QList<QList<QPair<QString, QString>>> file;
      QStringList rows;
      for (int i = 1; i <= records; ++i) {
        const QString n = QString::number(i);
        const auto fill = [&](QString t) {
          return t.replace(QLatin1String("%1"), n).replace(QLatin1String("%2"), uuid(i));
        };
        file << QList<QPair<QString, QString>>{{"id", n}, {"x", fill(i == at ? s.odd : s.base)}};
        rows << n + QLatin1Char('|') + fill(i == at ? s.odd_cell : s.cell);
      }
      add.addRow("%s at record %d of %d", s.name, at, records)
          << json_records_file(file, QStringLiteral("one a line")) << QStringList{"id", "x"}
          << QStringList{"int64", "object"} << rows << QString() << qint64(1);
    }
  add.newRow("keys with a blank, a quote mark and an escape inside objects")
      << QByteArray(
             "{\"id\": 1, \"x\": {\"a b\": 1, \"c\\\"d\": [true], \"\\u00e9\": \"s\"}}\n"
             "{\"id\": 2, \"x\": {\"a b\": 2, \"c\\\"d\": [], \"\\u00e9\": \"t\"}}\n")
      << QStringList{"id", "x"} << QStringList{"int64", "object"}
      << QStringList{QString::fromUtf8("1|{\"a b\":1,\"c\\\"d\":[true],\"é\":\"s\"}"),
                     QString::fromUtf8("2|{\"a b\":2,\"c\\\"d\":[],\"é\":\"t\"}")}
      << QString() << qint64(1);
  // The engine's sample would take them for times and UUIDs, and show them in its own forms.
  add.newRow("short times of day and capital UUIDs alone inside objects")
      << QByteArray(
             "{\"id\": 1, \"x\": {\"t\": \"12:30\", \"u\": \"A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11\"}}\n"
             "{\"id\": 2, \"x\": {\"t\": \"7:5:3\", \"u\": \"A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A12\"}}\n")
      << QStringList{"id", "x"} << QStringList{"int64", "object"}
      << QStringList{"1|{\"t\":\"12:30\",\"u\":\"A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11\"}",
                     "2|{\"t\":\"7:5:3\",\"u\":\"A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A12\"}"}
      << QString() << qint64(1);
  add.newRow("missing values alone and empty objects alone at places inside objects")
      << QByteArray("{\"id\": 1, \"x\": {\"a\": null, \"m\": {}}}\n{\"id\": 2, \"x\": {\"a\": null, \"m\": {}}}\n")
      << QStringList{"id", "x"} << QStringList{"int64", "object"}
      << QStringList{"1|{\"a\":null,\"m\":{}}", "2|{\"a\":null,\"m\":{}}"} << QString() << qint64(1);
  add.newRow("one object of arrays of objects and of arrays")
      << QByteArray("{\"a\": [{\"k\": 1}, {\"k\": 2}], \"b\": [[\"x\"], [\"y\", \"12:00\"]]}") << QStringList{"a", "b"}
      << QStringList{"object", "object"} << QStringList{"{\"k\":1}|[\"x\"]", "{\"k\":2}|[\"y\",\"12:00\"]"}
      << QStringLiteral("f.json: the file is one object of arrays: each array was read as a column.") << qint64(1);
}

// Rows with fewer or more fields than the header: every row kept, short rows padded with nulls, extra
// fields in added columns, and a warning that says so.
inline void ragged_rows_rows(TableRows& add) {
  add.addColumn<QByteArray>("bytes");
  add.addColumn<QStringList>("columns");
  add.addColumn<QStringList>("dtypes");
  add.addColumn<QStringList>("rows");  // cells joined with '|', first and last row
  add.addColumn<qint64>("row_count");
  add.addColumn<QString>("warning");
  add.newRow("short and long rows")
      << QByteArray("a,b,c\n1,2,3\n4,5\n6,7,8,9\n") << QStringList{"a", "b", "c", "Unnamed: 3"}
      << QStringList{"int64", "int64", "int64", "int64"} << QStringList{"1|2|3|", "6|7|8|9"} << qint64(3)
      << "ragged.csv: 1 row had fewer fields than the header and was padded with empty values: line 3; 1 row had "
         "more fields, kept in the added column \"Unnamed: 3\": line 4.";
  // Every row one field wider: the rows' names stand first, under a name of their own.
  add.newRow("first line shorter")
      << QByteArray("a,b\n1,2,3\n4,5,6\n7,8,9\n") << QStringList{"Unnamed: 0", "a", "b"}
      << QStringList{"int64", "int64", "int64"} << QStringList{"1|2|3", "7|8|9"} << qint64(3)
      << "ragged.csv: column 1 has no name in the header and was named \"Unnamed: 0\"; the header has one name fewer "
         "than the rows: the first column was read as the rows' names.";
  add.newRow("quoted fields and two extra")
      << QByteArray("name,city,n\n\"x, y\",K\xc3\xb6ln,1\nz,Rom\nq,Paris,3,e1,e2\n")
      << QStringList{"name", "city", "n", "Unnamed: 3", "Unnamed: 4"}
      << QStringList{"object", "object", "int64", "object", "object"}
      << QStringList{QString::fromUtf8("x, y|Köln|1||"), "q|Paris|3|e1|e2"} << qint64(3)
      << "ragged.csv: 1 row had fewer fields than the header and was padded with empty values: line 3; 1 row had "
         "more fields, kept in the added columns \"Unnamed: 3\", \"Unnamed: 4\": line 4.";
  QByteArray late = "a,b,c\n";
  for (int i = 0; i < 30000; ++i) late += QByteArray::number(i) + ",x," + QByteArray::number(i) + '\n';
  late += "1,2\n3,4,5,6\n";
  add.newRow("ragged rows after the sniffed rows")
      << late << QStringList{"a", "b", "c", "Unnamed: 3"} << QStringList{"int64", "object", "int64", "int64"}
      << QStringList{"0|x|0|", "3|4|5|6"} << qint64(30002)
      << "ragged.csv: 1 row had fewer fields than the header and was padded with empty values: line 30002; 1 row "
         "had more fields, kept in the added column \"Unnamed: 3\": line 30003.";
  add.newRow("regular file") << QByteArray("a,b\n1,\n2,x\n") << QStringList{"a", "b"} << QStringList{"int64", "object"}
                             << QStringList{"1|", "2|x"} << qint64(2) << QString();
}

// A row one field longer than the header, its extra field in the added column "Unnamed: 3", typed by the values of
// the whole file wherever the row stands: at rows 1 and 500 of 1,000 and 20,481, 25,000 and 30,000 of 30,000, every
// other row "<i>,x<i>,<i>" with no field there.
inline void added_column_by_position_rows(TableRows& add) {
  add.addColumn<QByteArray>("bytes");
  add.addColumn<QStringList>("columns");
  add.addColumn<QStringList>("types");
  add.addColumn<QStringList>("rows");
  add.addColumn<QString>("note");  // after "f.csv: "
  add.addColumn<qint64>("reads");  // the engine's queries of the file
  struct Extra {
    const char* name;
    QString field, cell, type;  // %1 the row
  };
  const QList<Extra> extras{{"a whole number", "%17", "%17", "int64"},
                            {"a decimal", "%1.25", "%1.25", "float64"},
                            {"a word", "w%1", "w%1", "object"}};
  for (const Extra& e : extras)
    for (const auto& [count, at] : {std::pair{1000, 1}, std::pair{1000, 500}, std::pair{30000, 20481},
                                    std::pair{30000, 25000}, std::pair{30000, 30000}}) {
      QByteArray bytes = "a,b,c\n";
      QStringList rows;
      for (int i = 1; i <= count; ++i) {
        const QString n = QString::number(i);
        const QString line = n + ",x" + n + ',' + n;
        bytes += (i == at ? line + ',' + QString(e.field).replace("%1", n) : line).toUtf8() + '\n';
        rows << QString(line).replace(',', '|') + '|' + (i == at ? QString(e.cell).replace("%1", n) : QString());
      }
      add.newRow(qPrintable(QStringLiteral("%1 in a long row at row %2 of %3").arg(e.name).arg(at).arg(count)))
          << bytes << QStringList{"a", "b", "c", "Unnamed: 3"} << QStringList{"int64", "object", "int64", e.type}
          << rows
          << QStringLiteral("f.csv: 1 row had more fields, kept in the added column \"Unnamed: 3\": line %1.")
                 .arg(at + 1)
          << qint64(1);
    }
}

// Numbers stay exact: integer columns 64-bit, integers beyond 64 bits as text, decimal commas as numbers.
// Decimals of more digits than a float keeps are exact numbers, typed from the whole column (DECIMAL up to 38
// digits), or text with a word beyond.
inline void csv_decimals_rows(TableRows& add) {
  add.addColumn<QByteArray>("bytes");
  add.addColumn<QString>("type");
  add.addColumn<QStringList>("cells");  // the first and the last value of "amount"
  add.addColumn<QString>("warning");
  {
    QByteArray b = "id,amount\n";
    for (int i = 0; i < 2000; ++i)
      b += QByteArray::number(i) + ",88061518658671249" + QByteArray::number(25167 + i) + ".813651\n";
    add.newRow("2,000 decimals of 28 digits")
        << b << "decimal" << QStringList{"8806151865867124925167.813651", "8806151865867124927166.813651"} << QString();
  }
  {
    QByteArray b = "id,amount\n";
    for (int i = 0; i < 25000; ++i) b += QByteArray::number(i) + ',' + QByteArray::number(i) + ".5\n";
    b += "25000,-1.234567890123456789\n";
    add.newRow("a decimal of 19 digits after 25,000 short ones")
        << b << "decimal" << QStringList{"0.500000000000000000", "-1.234567890123456789"} << QString();
  }
  {
    QByteArray b = "id,amount\n";
    for (int i = 0; i < 3; ++i) b += QByteArray::number(i) + ",1234567890123456789012345." + QByteArray(16, '7') + "\n";
    add.newRow("decimals of 41 digits")
        << b << "object"
        << QStringList{"1234567890123456789012345.7777777777777777", "1234567890123456789012345.7777777777777777"}
        << "f.csv: the column \"amount\" holds numbers of more digits than a float keeps that no exact decimal of up "
           "to 38 digits holds, and was kept as text so that every digit stays.";
  }
  add.newRow("15 significant digits stay floats")
      << QByteArray("id,amount\n1,0.000123456789012345\n2,-98765.4321098765\n") << "float64"
      << QStringList{"0.000123456789012345", "-98765.4321098765"} << QString();
  // A float's shortest text, as pandas writes it, gives the float back: nothing to keep exactly.
  add.newRow("floats as pandas writes them stay floats")
      << QByteArray("id,amount\n1,0.30000000000000004\n2,-0.0026176666530555006\n3,0.3333333333333333\n") << "float64"
      << QStringList{"0.30000000000000004", "0.3333333333333333"} << QString();
  // The same far below one and above it, written without an exponent; one digit more than the float gives back
  // makes the column exact.
  add.newRow("a float's 17 digits far below one, written without an exponent")
      << QByteArray("id,amount\n1,0.00000012345678901234566\n2,123456.78901234567\n") << "float64"
      << QStringList{"1.2345678901234566e-07", "123456.78901234567"} << QString();
  add.newRow("17 digits the float does not give back")
      << QByteArray("id,amount\n1,0.00000012345678901234567\n2,1.5\n") << "decimal"
      << QStringList{"0.00000012345678901234567", "1.50000000000000000000000"} << QString();
}

inline void number_columns_rows(TableRows& add) {
  add.addColumn<QString>("name");
  add.addColumn<QByteArray>("bytes");
  add.addColumn<QStringList>("dtypes");
  add.addColumn<QList<QStringList>>("values");  // per column
  add.addColumn<QString>("warning");
  add.addColumn<qint64>("reads");  // the engine's reads of the file
  add.newRow("beyond 64 bits")
      << "big.csv"
      << QByteArray("id,v,w\n1,9223372036854775807,5\n2,99999999999999999999,-9223372036854775808\n3,-12,7\n")
      << QStringList{"int64", "object", "int64"}
      << QList<QStringList>{{"1", "2", "3"},
                            {"9223372036854775807", "99999999999999999999", "-12"},
                            {"5", "-9223372036854775808", "7"}}
      << "big.csv: the column \"v\" holds whole numbers beyond the 64-bit range and was kept as text so that every "
         "value stays exact: line 3."
      << qint64(1);
  QByteArray late = "n\n";
  for (int i = 0; i < 25000; ++i) late += QByteArray::number(i) + '\n';
  late += "18446744073709551616\n";
  add.newRow("beyond 64 bits after the sniffed rows")
      << "late.csv" << late << QStringList{"object"} << QList<QStringList>{{}}
      << "late.csv: the column \"n\" holds whole numbers beyond the 64-bit range and was kept as text so that every "
         "value stays exact: line 25002."
      << qint64(1);
  QByteArray huge = "n\n";
  for (int i = 0; i < 25000; ++i) huge += "1" + QByteArray::number(100000000 + i) + "0000000000000\n";
  huge += "0.5\n";
  // Whole numbers beyond 64 bits beside a fraction: an exact decimal column.
  add.newRow("beyond 64 bits, a fraction after the sniffed rows")
      << "huge.csv" << huge << QStringList{"object"} << QList<QStringList>{{}} << QString() << qint64(1);
  add.newRow("whole floats written with a point stay floats")
      << "wf.csv" << QByteArray("a,b\n1.0,x\n-2.0,y\n1e3,z\n") << QStringList{"float64", "object"}
      << QList<QStringList>{{"1.0", "-2.0", "1000.0"}, {"x", "y", "z"}} << QString() << qint64(1);
  add.newRow("decimal comma")
      << "semi.csv" << QByteArray("name;price;qty;code\nx;1,25;3;1.5\ny;-0,5;4;2\nz;1.234,5;5;2.25\n")
      << QStringList{"object", "float64", "int64", "float64"}
      << QList<QStringList>{{"x", "y", "z"}, {"1.25", "-0.5", "1234.5"}, {"3", "4", "5"}, {"1.5", "2.0", "2.25"}}
      << "semi.csv: the column \"price\" was read as numbers written with a decimal comma." << qint64(1);
  add.newRow("quoted decimal commas in a comma file")
      << "c.csv" << QByteArray("a,b\n\"1,25\",x\n\"2,5\",y\n") << QStringList{"float64", "object"}
      << QList<QStringList>{{"1.25", "2.5"}, {"x", "y"}}
      << "c.csv: the column \"a\" was read as numbers written with a decimal comma." << qint64(1);
  add.newRow("mixed decimal column stays text")
      << "m.csv" << QByteArray("a;b\n1,25;x\nabc;y\n") << QStringList{"object", "object"}
      << QList<QStringList>{{"1,25", "abc"}, {"x", "y"}}
      << "m.csv: the column \"a\" holds number values and other text (\"abc\") and was kept as text: line 3."
      << qint64(1);
  add.newRow("floats stay floats") << "f.csv" << QByteArray("a\n1.5\n2\n1e3\n") << QStringList{"float64"}
                                   << QList<QStringList>{{"1.5", "2.0", "1000.0"}} << QString() << qint64(1);
}

// Values beyond the rows that typed a column: the column is read again in a looser type, nothing is
// nulled or altered, and the warning names the column.
inline void values_beyond_the_sniffed_rows_rows(TableRows& add) {
  add.addColumn<QByteArray>("head");
  add.addColumn<QByteArray>("row");  // repeated 25,000 times, %1 the row number
  add.addColumn<QByteArray>("tail");
  add.addColumn<QStringList>("dtypes");
  add.addColumn<QStringList>("first");
  add.addColumn<QStringList>("last");
  add.addColumn<QString>("warning");
  // Text among numbers the whole file's scan counts: its values and lines are named.
  const QString named =
      "late.csv: the column \"n\" holds number values and other text (\"abc\") and was kept as text: line %1.";
  add.newRow("exponent beyond 64 bits in an integer column")
      << QByteArray("n,t\n") << QByteArray("%1,x\n") << QByteArray("2.5e30,y\n") << QStringList{"float64", "object"}
      << QStringList{"0.0", "x"} << QStringList{"2.5e+30", "y"} << QString();
  add.newRow("fraction in an integer column")
      << QByteArray("n,t\n") << QByteArray("%1,x\n") << QByteArray("2.5,y\n-0.25,z\n")
      << QStringList{"float64", "object"} << QStringList{"0.0", "x"} << QStringList{"-0.25", "z"} << QString();
  add.newRow("exponent in an integer column")
      << QByteArray("n,t\n") << QByteArray("%1,x\n") << QByteArray("1e3,y\n") << QStringList{"float64", "object"}
      << QStringList{"0.0", "x"} << QStringList{"1000.0", "y"} << QString();
  add.newRow("capital exponent in an integer column")
      << QByteArray("n,t\n") << QByteArray("%1,x\n") << QByteArray("2E1,y\n") << QStringList{"float64", "object"}
      << QStringList{"0.0", "x"} << QStringList{"20.0", "y"} << QString();
  add.newRow("signs and leading zeros in an integer column")
      << QByteArray("n,t\n") << QByteArray("%1,x\n") << QByteArray("+7,y\n-0,z\n007,w\n")
      << QStringList{"object", "object"} << QStringList{"0", "x"} << QStringList{"007", "w"}
      << "late.csv: the column \"n\" holds whole numbers written with a leading zero (\"007\") and was kept as text, "
         "as written: line 25004.";
  add.newRow("signs in an integer column")
      << QByteArray("n,t\n") << QByteArray("%1,x\n") << QByteArray("+7,y\n-0,z\n") << QStringList{"int64", "object"}
      << QStringList{"0", "x"} << QStringList{"0", "z"} << QString();
  add.newRow("text in an integer column")
      << QByteArray("n,t\n") << QByteArray("%1,x\n") << QByteArray("abc,y\n") << QStringList{"object", "object"}
      << QStringList{"0", "x"} << QStringList{"abc", "y"} << named.arg(25002);
  add.newRow("exponent then text in an integer column")
      << QByteArray("n,t\n") << QByteArray("%1,x\n") << QByteArray("2.5e30,y\nabc,z\n")
      << QStringList{"object", "object"} << QStringList{"0", "x"} << QStringList{"abc", "z"} << named.arg(25003);
  add.newRow("text in a float column") << QByteArray("n,t\n") << QByteArray("%1.5,x\n") << QByteArray(",y\nabc,z\n")
                                       << QStringList{"object", "object"} << QStringList{"0.5", "x"}
                                       << QStringList{"abc", "z"} << named.arg(25003);
  add.newRow("text in a decimal comma column")
      << QByteArray("t;n\n") << QByteArray("x;%1,5\n") << QByteArray("y;abc\n") << QStringList{"object", "object"}
      << QStringList{"x", "0,5"} << QStringList{"y", "abc"} << named.arg(25002);
  add.newRow("decimal point in a decimal comma column")
      << QByteArray("t;n\n") << QByteArray("x;%1,5\n") << QByteArray("y;1.5\n") << QStringList{"object", "object"}
      << QStringList{"x", "0,5"} << QStringList{"y", "1.5"}
      << "late.csv: the column \"n\" holds number values and other text (\"1.5\") and was kept as text: line 25002.";
  add.newRow("grouped decimal comma number")
      << QByteArray("t;n\n") << QByteArray("x;%1,5\n") << QByteArray("y;1.234.567,25\n")
      << QStringList{"object", "float64"} << QStringList{"x", "0.5"} << QStringList{"y", "1234567.25"}
      << "late.csv: the column \"n\" was read as numbers written with a "
         "decimal comma.";
  add.newRow("decimal comma in an integer column")
      << QByteArray("t;n\n") << QByteArray("x;%1\n") << QByteArray("y;2,5\n") << QStringList{"object", "float64"}
      << QStringList{"x", "0.0"} << QStringList{"y", "2.5"}
      << "late.csv: the column \"n\" was read as numbers written with a decimal comma.";
  add.newRow("decimal comma in a column of dots between thousands")
      << QByteArray("t;p;n\n") << QByteArray("x;1,5;2.500\n") << QByteArray("y;1,5;3,25\n")
      << QStringList{"object", "float64", "float64"} << QStringList{"x", "1.5", "2500.0"}
      << QStringList{"y", "1.5", "3.25"}
      << "late.csv: the columns \"p\", \"n\" were read as numbers written with a decimal comma.";
  add.newRow("short row and decimal commas")
      << QByteArray("t;n\n") << QByteArray("x;%1,5\n") << QByteArray("y\n") << QStringList{"object", "float64"}
      << QStringList{"x", "0.5"} << QStringList{"y", ""}
      << "late.csv: 1 row had fewer fields than the header and was padded with empty values: line 25002; the "
         "column \"n\" was read as numbers written with a decimal comma.";
  // Rows of another width leave the columns to the read, which meets the odd value and reads the column again.
  add.newRow("short row and a fraction in an integer column")
      << QByteArray("n,t\n") << QByteArray("%1,x\n") << QByteArray("2.5,y\n7\n") << QStringList{"float64", "object"}
      << QStringList{"0.0", "x"} << QStringList{"7.0", ""}
      << "late.csv: 1 row had fewer fields than the header and was padded with empty values: line 25003.";
  add.newRow("short row and a decimal of 28 digits in a float column")
      << QByteArray("n,t\n") << QByteArray("%1.5,x\n") << QByteArray("8806151865867124925167.813651,y\n7\n")
      << QStringList{"object", "object"} << QStringList{"0.500000", "x"} << QStringList{"7.000000", ""}
      << "late.csv: 1 row had fewer fields than the header and was padded with empty values: line 25003.";
  add.newRow("short row and a date and time in a date column")
      << QByteArray("n,d\n") << QByteArray("%1,2024-01-02\n") << QByteArray("1,2024-01-02 x\n7\n")
      << QStringList{"int64", "object"} << QStringList{"0", "2024-01-02"} << QStringList{"7", ""}
      << "late.csv: 1 row had fewer fields than the header and was padded with empty values: line 25003; the column "
         "\"d\" holds date values and other text (\"2024-01-02 x\") and was kept as text: "
         "line 25002.";
  add.newRow("text in a column of dots between thousands")
      << QByteArray("t;n;p\n") << QByteArray("x;1.234;1,5\n") << QByteArray("y;abc;1,5\n")
      << QStringList{"object", "object", "float64"} << QStringList{"x", "1.234", "1.5"}
      << QStringList{"y", "abc", "1.5"}
      << "late.csv: the column \"p\" was read as numbers written with a decimal comma; " + named.arg(25002).mid(10);
  add.newRow("long row") << QByteArray("a,b\n") << QByteArray("%1,x\n") << QByteArray("1,y,z\n")
                         << QStringList{"int64", "object", "object"} << QStringList{"0", "x", ""}
                         << QStringList{"1", "y", "z"}
                         << "late.csv: 1 row had more fields, kept in the added column \"Unnamed: 2\": line "
                            "25002.";
  // The first quotes of the file: the sniffed rows hold none.
  add.newRow("quoted separator") << QByteArray("a,b\n") << QByteArray("%1,x\n") << QByteArray("1,\"y, z\"\n")
                                 << QStringList{"int64", "object"} << QStringList{"0", "x"} << QStringList{"1", "y, z"}
                                 << QString();
  add.newRow("apostrophe") << QByteArray("a,b\n") << QByteArray("%1,x\n") << QByteArray("1,O'Brien\n")
                           << QStringList{"int64", "object"} << QStringList{"0", "x"} << QStringList{"1", "O'Brien"}
                           << QString();
  add.newRow("text after a closing quote")
      << QByteArray("a,b\n") << QByteArray("%1,x\n") << QByteArray("1,\"abc\"def\n") << QStringList{"int64", "object"}
      << QStringList{"0", "x"} << QStringList{"1", "abc\"def"}
      << QString(
             "late.csv: 1 row could not be read exactly under the file's quoting: line 25002; its fields were "
             "kept as read.");
}

// The file of a values_beyond_the_sniffed_rows row: `head`, `row` 25,000 times (%1 the row number), `tail`.
inline QByteArray late_file(const QByteArray& head, const QByteArray& row, const QByteArray& tail) {
  QByteArray bytes = head;
  for (int i = 0; i < 25000; ++i) bytes += QByteArray(row).replace("%1", QByteArray::number(i));
  return bytes + tail;
}

}  // namespace tavrix_test::reader_tables
