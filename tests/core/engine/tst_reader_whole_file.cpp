// A file-wide decision weighs every line: one odd line gives the same file wherever it stands (the fourth line, the
// middle, the last) and at any size (under and over the rows a sample reads, and at 2 MB). Each row gives every cell,
// the columns, their types and the note.
#include <QDate>
#include <QtTest>

#include "core/common/reader_checks.h"
#include "support/reader_date_texts.h"
#include "support/reader_fixture_files.h"
#include "support/reader_quoting_more.h"
#include "support/reader_row_name_notes.h"
#include "support/reader_zoned_stamps.h"
#include "support/test_support.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/csv_dialect.h"
#include "tavrixcore/engine/csv_first_lines.h"
#include "tavrixcore/engine/db_connection.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/file_reader.h"
#include "tavrixcore/engine/sql_quote.h"
#include "tavrixcore/frame/data_frame.h"

using namespace tavrixcore;
using namespace tavrixcore::engine;
using tavrix_test::check_frame;
using tavrix_test::check_read;
using tavrix_test::joined_rows;
using tavrix_test::read_file;

using tavrix_test::reader_tables::date_texts_named_rows;
using tavrix_test::reader_tables::missing_separator_before_a_quote;
using tavrix_test::reader_tables::TableRows;
using tavrix_test::reader_tables::whole_file_files_as_met_rows;

namespace {

// One file's shape: its header, a usual row and the odd row (the bytes and the cells of data row i).
struct Shape {
  const char* name;
  QByteArray header;
  QStringList columns, types;
  std::function<std::pair<QByteArray, QString>(int i, bool odd)> row;
  QString note;  // %1: the odd row's line
  int header_lines = 1;
  bool last_only = false;  // the odd row stands at the end only (a footer)
  int note_after = 0;      // the lines between the odd row and the line the note names
};

// The columns of the read_without_sniff tables: a file's bytes, the frame it reads to and the engine's sniffs
// (-1: at least one).
void add_read_without_sniff_columns() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QStringList>("columns");
  QTest::addColumn<QStringList>("types");
  QTest::addColumn<QStringList>("rows");
  QTest::addColumn<QString>("warning");
  QTest::addColumn<int>("sniffs");
}

// The columns of the tables that set the first lines' sniff beside the engine's under a separator: a file's bytes, the
// separator and whether the lines settle the sniff.
void add_delim_sniff_columns() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<char>("delim");
  QTest::addColumn<bool>("settled");
}

QString date_of(int i) { return QDate(2024, 1, 1).addDays(i % 700).toString(Qt::ISODate); }

// An `id,when,amount` file of dates whose odd row holds `value` for its date.
Shape date_shape(const char* name, const QByteArray& value, const QString& note) {
  const bool missing = value != "unknown";
  return {name,
          "id,when,amount\n",
          {"id", "when", "amount"},
          {"int64", missing ? "datetime64[ns]" : "object", "float64"},
          [value, missing](int i, bool odd) {
            const QByteArray n = QByteArray::number(i), a = QByteArray::number(i % 100) + ".5";
            const QString d = date_of(i);
            const QString cell = odd ? (missing ? QString() : QString::fromLatin1(value)) : d;
            return std::pair{n + "," + (odd ? value : d.toLatin1()) + "," + a + "\n",
                             QStringLiteral("%1|%2|%3").arg(i).arg(cell, QString::fromLatin1(a))};
          },
          note};
}

QList<Shape> shapes() {
  const QString one_row = QStringLiteral(
      "f.csv: 1 row could not be read exactly under the file's quoting: line %1; its fields were kept as read.");
  return {
      {"stray quote",
       "id,name,amount\n",
       {"id", "name", "amount"},
       {"int64", "object", "int64"},
       [](int i, bool odd) {
         const QByteArray n = QByteArray::number(i), v = QByteArray::number(i * 10);
         if (odd)
           return std::pair{n + ",\"broken " + n + ", field," + v + "\n",
                            QStringLiteral("%1|broken %1, field|%2").arg(i).arg(i * 10)};
         return std::pair{n + ",name " + n + "," + v + "\n", QStringLiteral("%1|name %1|%2").arg(i).arg(i * 10)};
       },
       one_row},
      {"semicolon file with decimal commas and a stray quote",
       "id;address;amount\n",
       {"id", "address", "amount"},
       {"int64", "object", "float64"},
       [](int i, bool odd) {
         const QByteArray n = QByteArray::number(i);
         if (odd)
           return std::pair{n + ";\"Rue " + n + " bis;" + n + ",5\n", QStringLiteral("%1|\"Rue %1 bis|%1.5").arg(i)};
         return std::pair{n + ";Rue " + n + ";" + n + ",5\n", QStringLiteral("%1|Rue %1|%1.5").arg(i)};
       },
       QStringLiteral("f.csv: 1 value begins with a quote mark that nothing closes; the file quotes no value, so the "
                      "quote mark was kept as written: line %1; the column \"amount\" was read as numbers written "
                      "with a decimal comma.")},
      {"n/a in a date column",
       "id,when,amount\n",
       {"id", "when", "amount"},
       {"int64", "datetime64[ns]", "float64"},
       [](int i, bool odd) {
         const QByteArray n = QByteArray::number(i), a = QByteArray::number(i % 100) + ".5";
         const QString d = date_of(i);
         if (odd) return std::pair{n + ",n/a," + a + "\n", QStringLiteral("%1||%2").arg(i).arg(QString::fromLatin1(a))};
         return std::pair{n + "," + d.toLatin1() + "," + a + "\n",
                          QStringLiteral("%1|%2|%3").arg(i).arg(d, QString::fromLatin1(a))};
       },
       QStringLiteral("f.csv: the date column \"when\" holds \"n/a\" for a missing value, read as missing: line %1.")},
      // A missing separator before a quote holding a separator, in a file that quotes no other field.
      {"missing separator before a quote",
       "id,name,amount,url\n",
       {"id", "name", "amount", "url"},
       {"int64", "object", "int64", "object"},
       [](int i, bool odd) {
         const QByteArray n = QByteArray::number(i);
         const QByteArray name = odd ? "Blue mug\"Holds " + n + " ml, dishwasher safe\"" : "Red cup " + n;
         return std::pair{
             n + "," + name + "," + n + "0,https://example.com/" + n + "\n",
             QStringLiteral("%1|%2|%3|https://example.com/%1").arg(i).arg(QString::fromLatin1(name)).arg(i * 10)};
       },
       one_row},
      // A paged export's header repeated before the odd row.
      {"repeated header",
       "id,name,amount\n",
       {"id", "name", "amount"},
       {"int64", "object", "float64"},
       [](int i, bool odd) {
         const QByteArray n = QByteArray::number(i);
         return std::pair{QByteArray(odd ? "id,name,amount\n" : "") + n + ",name " + n + "," + n + ".5\n",
                          QStringLiteral("%1|name %1|%1.5").arg(i)};
       },
       QStringLiteral("f.csv: skipped 1 repeated header line: line %1.")},
      // A comment holding the separator above the header, and one among the rows (before the odd row).
      {"comments above and among the rows",
       "# station export, units: mm, C\ndate,rain,temp\n",
       {"date", "rain", "temp"},
       {"datetime64[ns]", "float64", "float64"},
       [](int i, bool odd) {
         const QString d = date_of(i), rain = QStringLiteral("%1.5").arg(i % 7),
                       temp = QStringLiteral("%1.25").arg(i % 9);
         const QByteArray row = QStringLiteral("%1,%2,%3\n").arg(d, rain, temp).toLatin1();
         const QByteArray comment = odd ? "# checkpoint " + QByteArray::number(i) + ", sensor,ok\n" : QByteArray();
         return std::pair{comment + row, QStringLiteral("%1|%2|%3").arg(d, rain, temp)};
       },
       QStringLiteral("f.csv: skipped 1 comment line (\"#\") above the header; skipped 1 comment line (\"#\") below "
                      "the header: line %1."),
       2},
      // One date with no year in a date column.
      {"other text in a date column",
       "id,when,amount\n",
       {"id", "when", "amount"},
       {"int64", "object", "float64"},
       [](int i, bool odd) {
         const QByteArray n = QByteArray::number(i), a = QByteArray::number(i % 100) + ".5";
         const QString d = odd ? QStringLiteral("12/25") : date_of(i);
         return std::pair{n + "," + d.toLatin1() + "," + a + "\n",
                          QStringLiteral("%1|%2|%3").arg(i).arg(d, QString::fromLatin1(a))};
       },
       QStringLiteral("f.csv: the column \"when\" holds date values and other text (\"12/25\") and was kept as text: "
                      "line %1.")},
      // A database dump without a header, whose \N stands for a missing value.
      {"a header-less tab dump with \\N",
       "",
       {"column0", "column1", "column2"},
       {"int64", "object", "int64"},
       [](int i, bool odd) {
         const QByteArray n = QByteArray::number(i);
         return std::pair{n + "\tname " + n + "\t" + (odd ? QByteArray("\\N") : QByteArray::number(i % 90)) + "\n",
                          QStringLiteral("%1|name %1|%2").arg(i).arg(odd ? QString() : QString::number(i % 90))};
       },
       QStringLiteral("f.csv: the first line was read as data, not as column names (it looks like the other rows); the "
                      "values \"\\N\" were read as missing (a database dump's mark for a missing value) in the "
                      "column \"column2\": line %1."),
       0},
      // A footer total below a blank line, which ends the file.
      {"a footer total",
       "id,product,amount\n",
       {"id", "product", "amount"},
       {"int64", "object", "int64"},
       [](int i, bool odd) {
         const QByteArray n = QByteArray::number(i);
         return std::pair{n + ",item " + n + "," + n + "0\n" + (odd ? "\nTotal,," + n + "0\n" : QByteArray()),
                          QStringLiteral("%1|item %1|%2").arg(i).arg(i * 10)};
       },
       QStringLiteral("f.csv: skipped 1 footer line below the table: line %1."),
       1,
       true,
       2},
      // A report: a title block, a blank line, the table, a blank line and a footer total.
      {"a report's title block and footer",
       "Sales report\nRegion: North\n\nid,product,amount\n",
       {"id", "product", "amount"},
       {"int64", "object", "int64"},
       [](int i, bool odd) {
         const QByteArray n = QByteArray::number(i);
         return std::pair{n + ",item " + n + "," + n + "0\n" + (odd ? "\nTotal,," + n + "0\n" : QByteArray()),
                          QStringLiteral("%1|item %1|%2").arg(i).arg(i * 10)};
       },
       QStringLiteral("f.csv: skipped 3 lines above the header; skipped 1 footer line below the table: line %1."),
       4,
       true,
       2},
  };
}

// A value of another kind than its column's in one row: the column's type and the note come from the whole file's
// values, decided before the engine reads it, which it then does once.
QList<Shape> value_shapes() {
  return {
      // Other words for a missing date, and a word that is no date: the column keeps its dates, or its text.
      date_shape(
          "NA in a date column", "NA",
          QStringLiteral("f.csv: the date column \"when\" holds \"NA\" for a missing value, read as missing: line "
                         "%1.")),
      date_shape(
          "- in a date column", "-",
          QStringLiteral("f.csv: the date column \"when\" holds \"-\" for a missing value, read as missing: line "
                         "%1.")),
      date_shape(
          "a word in a date column", "unknown",
          QStringLiteral("f.csv: the column \"when\" holds date values and other text (\"unknown\") and was kept "
                         "as text: line %1.")),
      // Month-first dates whose first rows could be day-first: the one date that only month-first reads settles
      // the order of every date.
      {"a day past 12 in month-first dates",
       "id,when,amount\n",
       {"id", "when", "amount"},
       {"int64", "datetime64[ns]", "float64"},
       [](int i, bool odd) {
         const QDate d = odd ? QDate(2024, 1, 13) : QDate(2024, 1 + i % 12, 1 + (i / 12) % 12);
         return std::pair{QByteArray::number(i) + "," + d.toString(QStringLiteral("MM/dd/yyyy")).toLatin1() + ",1.5\n",
                          QStringLiteral("%1|%2|1.5").arg(i).arg(d.toString(Qt::ISODate))};
       },
       QString()},
      // One fraction among whole numbers: floats.
      {"a fraction in an integer column",
       "id,count,name\n",
       {"id", "count", "name"},
       {"int64", "float64", "object"},
       [](int i, bool odd) {
         const QByteArray n = QByteArray::number(i), v = odd ? n + ".5" : QByteArray::number(i * 10);
         return std::pair{n + "," + v + ",name " + n + "\n",
                          QStringLiteral("%1|%2|name %1").arg(i).arg(odd ? QString::fromLatin1(v) : v + ".0")};
       },
       QString()},
      // One number of 20 digits among short floats: exact decimals, every digit kept.
      {"20 digits in a float column",
       "id,amount,name\n",
       {"id", "amount", "name"},
       {"int64", "decimal", "object"},
       [](int i, bool odd) {
         const QByteArray n = QByteArray::number(i), v = odd ? QByteArray("12345678901234567890") : n + ".25";
         return std::pair{n + "," + v + ",name " + n + "\n",
                          QStringLiteral("%1|%2|name %1").arg(i).arg(QString::fromLatin1(odd ? v + ".00" : v))};
       },
       QString()},
      // Another word among true and false: the column is its text, said.
      {"yes in a true/false column",
       "id,flag,name\n",
       {"id", "flag", "name"},
       {"int64", "object", "object"},
       [](int i, bool odd) {
         const QByteArray n = QByteArray::number(i), v = odd ? QByteArray("yes") : QByteArray(i % 2 ? "true" : "false");
         return std::pair{n + "," + v + ",name " + n + "\n",
                          QStringLiteral("%1|%2|name %1").arg(i).arg(QString::fromLatin1(v))};
       },
       QStringLiteral("f.csv: the column \"flag\" holds true/false values and other text (\"yes\") and was kept as "
                      "text: line %1.")},
  };
}

// Rows of `n` data lines after `header`: line i's bytes and cells by `row`.
std::pair<QByteArray, QStringList> rows_of(const QByteArray& header, int n,
                                           const std::function<std::pair<QByteArray, QString>(int)>& row) {
  QByteArray b = header;
  QStringList cells;
  for (int i = 1; i <= n; ++i) {
    const auto [bytes, text] = row(i);
    b += bytes;
    cells << text;
  }
  return {b, cells};
}
}  // namespace

class TestReaderWholeFile : public QObject {
  Q_OBJECT
  QString dir_;

  static void add_rows(const QList<Shape>& all) {
    QTest::addColumn<int>("shape");
    QTest::addColumn<int>("rows");   // data rows; 0: as many as 2 MB hold
    QTest::addColumn<int>("where");  // 0: line 4, 1: the middle, 2: the last line
    static const char* const places[] = {"line 4", "the middle", "the last line"};
    for (int s = 0; s < all.size(); ++s)
      for (const int rows : {5000, 25000, 0})
        for (int where = all[s].last_only ? 2 : 0; where < 3; ++where)
          QTest::addRow("%s, %s, %s", all[s].name, rows ? qPrintable(QString::number(rows) + " rows") : "2 MB",
                        places[where])
              << s << rows << where;
  }
  // `once`: the engine reads the file once; else once but for the shapes in `reread` (rows rewritten under their
  // quoting, counted again).
  void check_row(const QList<Shape>& all, bool once, const QStringList& reread = {}) {
    QFETCH(int, shape);
    QFETCH(int, rows);
    QFETCH(int, where);
    const Shape s = all[shape];
    // The 2 MB file's rows, counted from their lengths.
    int count = rows;
    for (qint64 size = s.header.size(); !rows && size < (2 << 20) + 100;) size += s.row(++count, false).first.size();
    const int odd = where == 0 ? 3 : where == 1 ? count / 2 : count;
    QByteArray bytes = s.header;
    QStringList cells;
    for (int i = 1; i <= count; ++i) {
      const auto [line, row] = s.row(i, i == odd);
      bytes += line;
      cells << row;
    }
    if (!rows) QVERIFY(bytes.size() >= 2 << 20);
    const qint64 line = odd + s.header_lines + s.note_after;
    check_read(tavrix_test::write_file(dir_, QStringLiteral("f.csv"), bytes), s.columns, s.types, cells,
               s.note.contains(QLatin1String("%1")) ? s.note.arg(line) : s.note,
               once || !reread.contains(QLatin1String(s.name)) ? 1 : -1);
  }

 private slots:
  void initTestCase() { dir_ = tavrix_test::temp_dir(QStringLiteral("reader_whole_file")); }
  void init() {
    if (tavrix_test::row_of_another_shard()) QSKIP("another part of this test runs the row");
  }

  void one_odd_line_data() { add_rows(shapes()); }
  void one_odd_line() {
    check_row(shapes(), false,
              {"semicolon file with decimal commas and a stray quote", "missing separator before a quote"});
  }
  void one_odd_value_data() { add_rows(value_shapes()); }
  void one_odd_value() { check_row(value_shapes(), true); }

  // The issue's shapes beside the table: other words in date and time columns, two stray quotes far apart.
  void files_as_met_data() {
    TableRows rows;
    whole_file_files_as_met_rows(rows);
  }
  void files_as_met() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, types);
    QFETCH(QStringList, rows);
    QFETCH(QString, warning);
    QFETCH(qint64, reads);
    check_read(tavrix_test::write_file(dir_, QStringLiteral("f.csv"), bytes), columns, types, rows, warning, reads);
  }
  // A clean file is read from the whole file's scan and its first lines with every option given: the engine's
  // sniffer is not asked (sniffs 0) and the engine reads the file once. A file the scan cannot settle is sniffed as
  // before (sniffs -1: at least one). Either way the frame is the one the sniff gives.
  void read_without_sniff_data() {
    const QString latin1_note = QStringLiteral("f.csv: the text is not UTF-8 and was read as Latin-1 (ISO-8859-1).");
    add_read_without_sniff_columns();
    QTest::newRow("every kind of a clean file")
        << QByteArray(
               "id,price,day,at,note,ok,empty,clock\n"
               "1,1.5,2024-01-31,2024-01-31 10:00:00,apple,true,,09:05:00\n"
               "2,-2.25,2024-02-01,2024-02-01T11:30:00.5,\"Oslo, \"\"north\"\"\",False,,23:59:59\n"
               "3,,2024-02-29,,\xC3\x89mile,,,\n")
        << QStringList{"id", "price", "day", "at", "note", "ok", "empty", "clock"}
        << QStringList{"int64", "float64", "datetime64[ns]", "datetime64[ns]", "object", "bool", "object", "object"}
        << QStringList{"1|1.5|2024-01-31|2024-01-31 10:00:00|apple|True||09:05:00",
                       "2|-2.25|2024-02-01|2024-02-01 11:30:00.500000|Oslo, \"north\"|False||23:59:59",
                       "3||2024-02-29||\u00C9mile|||"}
        << QString() << 0;
    QTest::newRow("CRLF line ends, no quotes")
        << QByteArray("a,b,c\r\n1,x y,2024-01-01\r\n2,z,2024-01-02\r\n") << QStringList{"a", "b", "c"}
        << QStringList{"int64", "object", "datetime64[ns]"} << QStringList{"1|x y|2024-01-01", "2|z|2024-01-02"}
        << QString() << 0;
    {
      const auto [b, rows] = rows_of("n,amount\n", 30000, [](int i) {
        const QByteArray a = i > 25000 ? QByteArray::number(i) + ".5" : QByteArray::number(i);
        return std::pair{QByteArray::number(i) + "," + a + "\n",
                         QStringLiteral("%1|%2%3").arg(i).arg(QString::fromLatin1(a), i > 25000 ? "" : ".0")};
      });
      QTest::newRow("decimals only past the sniffed rows")
          << b << QStringList{"n", "amount"} << QStringList{"int64", "float64"} << rows << QString() << 0;
    }
    // Floats the number rule takes (an exponent, a double's 17 digits) are doubles to the sniffer too.
    {
      const auto [b, rows] = rows_of("n,ratio\n", 1000, [](int i) {
        const QByteArray r = i % 10 == 7 ? "3.5e-05" : "0.25";
        return std::pair{QByteArray::number(i) + "," + r + "\n",
                         QStringLiteral("%1|%2").arg(i).arg(i % 10 == 7 ? "3.5e-05" : "0.25")};
      });
      QTest::newRow("exponent floats among decimals")
          << b << QStringList{"n", "ratio"} << QStringList{"int64", "float64"} << rows << QString() << 0;
    }
    {
      const auto [b, rows] = rows_of("n,ratio\n", 1000, [](int i) {
        const QByteArray r = i == 900 ? "0.30000000000000004" : "0.5";
        return std::pair{QByteArray::number(i) + "," + r + "\n",
                         QStringLiteral("%1|%2").arg(i).arg(i == 900 ? "0.30000000000000004" : "0.5")};
      });
      QTest::newRow("0.1 + 0.2 at row 900 among decimals")
          << b << QStringList{"n", "ratio"} << QStringList{"int64", "float64"} << rows << QString() << 0;
    }
    {
      const auto [b, rows] = rows_of("n,ratio\n", 1000, [](int i) {
        const QByteArray r = i == 500 ? "1e400" : "0.5";
        return std::pair{QByteArray::number(i) + "," + r + "\n",
                         QStringLiteral("%1|%2").arg(i).arg(QString::fromLatin1(r))};
      });
      QTest::newRow("1e400 at row 500 among decimals")
          << b << QStringList{"n", "ratio"} << QStringList{"int64", "object"} << rows
          << "f.csv: the column \"ratio\" holds numbers beyond the range of a float (\"1e400\") and was kept as text: "
             "line 501."
          << 0;
    }
    {
      const auto [b, rows] = rows_of("n,word\n", 30000, [](int i) {
        const QByteArray w = i == 25000 ? "1e5" : "w" + QByteArray::number(i % 7);
        return std::pair{QByteArray::number(i) + "," + w + "\n",
                         QStringLiteral("%1|%2").arg(i).arg(QString::fromLatin1(w))};
      });
      QTest::newRow("1e5 past the sniffed rows among words")
          << b << QStringList{"n", "word"} << QStringList{"int64", "object"} << rows << QString() << 0;
    }
    {
      // A quoted value over lines, longer than the engine's line limit though no line is: read with a larger limit,
      // which changes nothing of the first lines' sniff.
      const QByteArray part(1200000, 'a');
      QTest::newRow("a record longer than the line limit")
          << ("id,note,n\n1,\"" + part + "\n" + part + "\",5\n2,x,6\n") << QStringList{"id", "note", "n"}
          << QStringList{"int64", "object", "int64"}
          << QStringList{"1|" + QString::fromLatin1(part + "\n" + part) + "|5", "2|x|6"} << QString() << 0;
    }
    // Values the sniffer reads as numbers, text or times where the scan counts other text.
    QTest::newRow("1e5 among whole numbers")
        << QByteArray("n,v\n1,2\n2,1e5\n3,4\n") << QStringList{"n", "v"} << QStringList{"int64", "float64"}
        << QStringList{"1|2.0", "2|100000.0", "3|4.0"} << QString() << 0;
    QTest::newRow("+7 among whole numbers")
        << QByteArray("n,v\n1,2\n2,+7\n3,4\n") << QStringList{"n", "v"} << QStringList{"int64", "int64"}
        << QStringList{"1|2", "2|7", "3|4"} << QString() << 0;
    QTest::newRow("times and timestamps without seconds")
        << QByteArray("id,clock,at\n1,09:05,2024-01-01 10:00\n2,23:59,2024-01-02T11:30\n")
        << QStringList{"id", "clock", "at"} << QStringList{"int64", "object", "datetime64[ns]"}
        << QStringList{"1|09:05:00|2024-01-01 10:00:00", "2|23:59:00|2024-01-02 11:30:00"} << QString() << 0;
    QTest::newRow("names not beginning with a letter, spaces around them")
        << QByteArray("n,#id, 2024 ,_x,\" (a)\"\n1,2,x,2,3\n2,3,y,4,5\n")
        << QStringList{"n", "#id", "2024", "_x", "(a)"} << QStringList{"int64", "int64", "object", "int64", "int64"}
        << QStringList{"1|2|x|2|3", "2|3|y|4|5"} << QString() << 0;
    QTest::newRow("a leading zero")
        << QByteArray("n,v\n1,007\n2,12\n3,4\n") << QStringList{"n", "v"} << QStringList{"int64", "object"}
        << QStringList{"1|007", "2|12", "3|4"}
        << "f.csv: the column \"v\" holds whole numbers written with a leading zero (\"007\") and was kept as text, "
           "as written: line 2."
        << 0;
    // Codes with leading zeros beside a fraction the sniffer sees: text to it and to the whole file's counts.
    {
      const auto [b, rows] = rows_of("id,zip\n", 30000, [](int i) {
        const QByteArray zip = i == 20479 ? "1.5" : QByteArray::number(i).rightJustified(5, '0');
        return std::pair{QByteArray::number(i) + "," + zip + "\n",
                         QStringLiteral("%1|%2").arg(i).arg(QString::fromLatin1(zip))};
      });
      QTest::newRow("zip codes with a fraction at row 20,479 of 30,000")
          << b << QStringList{"id", "zip"} << QStringList{"int64", "object"} << rows
          << "f.csv: the column \"zip\" holds whole numbers written with a leading zero (\"00001\") and was kept as "
             "text, as written: lines 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 and 9989 more."
          << 0;
    }
    QTest::newRow("leading zeros after a minus among whole numbers")
        << QByteArray("n,v\n1,-007\n2,5\n3,-12\n") << QStringList{"n", "v"} << QStringList{"int64", "object"}
        << QStringList{"1|-007", "2|5", "3|-12"}
        << "f.csv: the column \"v\" holds whole numbers written with a leading zero (\"-007\") and was kept as text, "
           "as written: line 2."
        << 0;
    // Text alone: the first line is the header, as the sniffer takes it over any columns of text.
    QTest::newRow("one column of text") << QByteArray("name\nAnn\nBob Lee\n") << QStringList{"name"}
                                        << QStringList{"object"} << QStringList{"Ann", "Bob Lee"} << QString() << 0;
    QTest::newRow("quoted text with a separator, a doubled quote and a line end inside")
        << QByteArray("id,note\n\"a1\",\"Oslo, north\"\n\"b2\",\"say \"\"hi\"\"\"\n\"c3\",\"two\nlines\"\n")
        << QStringList{"id", "note"} << QStringList{"object", "object"}
        << QStringList{"a1|Oslo, north", "b2|say \"hi\"", "c3|two\nlines"} << QString() << 0;
    {
      const auto [b, rows] = rows_of("city,code\n", 30000, [](int i) {
        const QByteArray c = "c" + QByteArray::number(i % 9);
        return std::pair{"\"town " + QByteArray::number(i) + ", north\"," + c + "\n",
                         QStringLiteral("town %1, north|%2").arg(i).arg(QString::fromLatin1(c))};
      });
      QTest::newRow("quoted text with a separator inside, 30,000 rows")
          << b << QStringList{"city", "code"} << QStringList{"object", "object"} << rows << QString() << 0;
    }
    // Empty names and one-column files: the sniffer's names and types come from the first lines.
    {
      const auto [b, rows] = rows_of("\"\",\"x\",\"y\"\n", 1000, [](int i) {
        return std::pair{"\"" + QByteArray::number(i) + "\"," + QByteArray::number(i) + ".25,\"c" +
                             QByteArray::number(i % 3) + "\"\n",
                         QStringLiteral("%1|%1.25|c%2").arg(i).arg(i % 3)};
      });
      QTest::newRow("R's write.csv: an empty first name")
          << b << QStringList{"Unnamed: 0", "x", "y"} << QStringList{"int64", "float64", "object"} << rows
          << "f.csv: column 1 has no name in the header and was named \"Unnamed: 0\"." << 0;
    }
    QTest::newRow("an empty name among twelve columns")
        << QByteArray("a,b,,d,e,f,g,h,i,j,k,l\n1,2,3,4,5,6,7,8,9,10,11,x\n2,3,4,5,6,7,8,9,10,11,12,y\n")
        << QStringList{"a", "b", "Unnamed: 2", "d", "e", "f", "g", "h", "i", "j", "k", "l"}
        << QStringList{"int64", "int64", "int64", "int64", "int64", "int64",
                       "int64", "int64", "int64", "int64", "int64", "object"}
        << QStringList{"1|2|3|4|5|6|7|8|9|10|11|x", "2|3|4|5|6|7|8|9|10|11|12|y"}
        << "f.csv: column 3 has no name in the header and was named \"Unnamed: 2\"." << 0;
    QTest::newRow("a name twice, the second in capitals")
        << QByteArray("id,amount,AMOUNT\n1,1.5,2\n2,2.5,3\n") << QStringList{"id", "amount", "AMOUNT_1"}
        << QStringList{"int64", "float64", "int64"} << QStringList{"1|1.5|2", "2|2.5|3"}
        << "f.csv: the header names \"amount\" more than once: column 3 was named \"AMOUNT_1\"." << 0;
    QTest::newRow("one column of decimals")
        << QByteArray("amount\n1.5\n2\n-3.25\n") << QStringList{"amount"} << QStringList{"float64"}
        << QStringList{"1.5", "2.0", "-3.25"} << QString() << 0;
    QTest::newRow("one column of dates, CRLF")
        << QByteArray("day\r\n2024-01-31\r\n2024-02-01\r\n") << QStringList{"day"} << QStringList{"datetime64[ns]"}
        << QStringList{"2024-01-31", "2024-02-01"} << QString() << 0;
    QTest::newRow("timestamps with a time zone")
        << QByteArray("n,at\n1,2024-01-31 10:00:00+02\n2,2024-02-01 11:00:00+02\n") << QStringList{"n", "at"}
        << QStringList{"int64", "datetime64[ns, UTC]"}
        << QStringList{"1|2024-01-31 08:00:00+00:00", "2|2024-02-01 09:00:00+00:00"} << QString() << -1;
    QTest::newRow("day-first dates") << QByteArray("n,day\n1,31/01/2024\n2,01/02/2024\n") << QStringList{"n", "day"}
                                     << QStringList{"int64", "datetime64[ns]"}
                                     << QStringList{"1|2024-01-31", "2|2024-02-01"} << QString() << 0;
    QTest::newRow("a word for a missing value")
        << QByteArray("n,v\n1,2\n2,NA\n3,4\n") << QStringList{"n", "v"} << QStringList{"int64", "int64"}
        << QStringList{"1|2", "2|", "3|4"}
        << "f.csv: the number column \"v\" holds \"NA\" for a missing value, read as missing: line 3." << 0;
    // Words for a missing value are text to the sniffer: the first lines tell it, the whole file's counts the rest.
    {
      const auto [b, rows] = rows_of("id,x,y\n", 1000, [](int i) {
        const bool na = i == 500;
        const QByteArray half = QByteArray::number(i) + ".5";
        return std::pair{QByteArray::number(i) + "," + (na ? QByteArray("NA") : half) + "," + half + "\n",
                         QStringLiteral("%1|%2|%1.5").arg(i).arg(na ? QString() : QString::number(i) + ".5")};
      });
      // As R's write.csv writes it, but for its row names.
      QTest::newRow("NA at row 500 of 1000 floats")
          << b << QStringList{"id", "x", "y"} << QStringList{"int64", "float64", "float64"} << rows
          << "f.csv: the number column \"x\" holds \"NA\" for a missing "
             "value, read as missing: line 501."
          << 0;
    }
    QTest::newRow("- among whole numbers beside n/a among words")
        << QByteArray("n,v,w\n1,2,x\n2,-,n/a\n3,4,z\n") << QStringList{"n", "v", "w"}
        << QStringList{"int64", "int64", "object"} << QStringList{"1|2|x", "2||n/a", "3|4|z"}
        << "f.csv: the number column \"v\" holds \"-\" for a missing value, read as missing: line 3." << 0;
    QTest::newRow("NA among decimal commas in a semicolon file")
        << QByteArray("n;v\n1;2,5\n2;NA\n3;3,25\n") << QStringList{"n", "v"} << QStringList{"int64", "float64"}
        << QStringList{"1|2.5", "2|", "3|3.25"}
        << "f.csv: the column \"v\" was read as numbers written with a decimal comma; the number column \"v\" holds "
           "\"NA\" for a missing value, read as missing: line 3."
        << 0;
    // Beside dates the column is read as text, and the whole file's scan settles it.
    QTest::newRow("NA among dates") << QByteArray("n,d\n1,2024-01-31\n2,NA\n3,2024-02-01\n") << QStringList{"n", "d"}
                                    << QStringList{"int64", "datetime64[ns]"}
                                    << QStringList{"1|2024-01-31", "2|", "3|2024-02-01"}
                                    << "f.csv: the date column \"d\" holds \"NA\" for a missing value, read as "
                                       "missing: line 3."
                                    << 0;
    {
      const auto [b, rows] = rows_of("n,v\n", 30000, [](int i) {
        const QByteArray v = i == 25000 ? "1e5" : QByteArray::number(i % 50);
        return std::pair{QByteArray::number(i) + "," + v + "\n",
                         QStringLiteral("%1|%2.0").arg(i).arg(i == 25000 ? 100000 : i % 50)};
      });
      QTest::newRow("1e5 past the sniffed rows among whole numbers")
          << b << QStringList{"n", "v"} << QStringList{"int64", "float64"} << rows << QString() << 0;
    }
    // Values of other kinds past the lines the sniffer samples: its answer is the first lines', the counts do the rest.
    {
      const auto [b, rows] = rows_of("n,day,ok\n", 30000, [](int i) {
        const QByteArray day = i == 25000 ? "x" : "2024-01-" + QByteArray::number(10 + i % 20);
        const QByteArray ok = i == 29000 ? "maybe" : i % 2 ? "true" : "false";
        return std::pair{QByteArray::number(i) + "," + day + "," + ok + "\n",
                         QStringLiteral("%1|%2|%3").arg(i).arg(QString::fromLatin1(day), QString::fromLatin1(ok))};
      });
      QTest::newRow("a word past the sniffed rows among dates and among true and false")
          << b << QStringList{"n", "day", "ok"} << QStringList{"int64", "object", "object"} << rows
          << "f.csv: the column \"day\" holds date values and other text (\"x\") and was kept as text: line 25001; the "
             "column \"ok\" holds true/false values and other text (\"maybe\") and was kept as text: line 29001."
          << 0;
    }
    // Decimal commas are text to the sniffer: the scan's counts read them as numbers.
    QTest::newRow("a semicolon file") << QByteArray("n;v\n1;2,5\n2;3,25\n") << QStringList{"n", "v"}
                                      << QStringList{"int64", "float64"} << QStringList{"1|2.5", "2|3.25"}
                                      << "f.csv: the column \"v\" was read as numbers written with a decimal comma."
                                      << 0;
    QTest::newRow("a semicolon file of decimal commas, text and times")
        << QByteArray(
               "id;city;amount;ratio;ts\n1;Oslo;12,5;0,25;2020-01-01 10:00:00\n"
               "2;Rome;1.234,75;0,5;2020-01-02 11:30:00\n3;Lima;7;1,5e-05;2020-01-03 00:00:00\n")
        << QStringList{"id", "city", "amount", "ratio", "ts"}
        << QStringList{"int64", "object", "float64", "float64", "datetime64[ns]"}
        << QStringList{"1|Oslo|12.5|0.25|2020-01-01 10:00:00", "2|Rome|1234.75|0.5|2020-01-02 11:30:00",
                       "3|Lima|7.0|1.5e-05|2020-01-03 00:00:00"}
        << "f.csv: the columns \"amount\", \"ratio\" were read as numbers written with a decimal comma." << 0;
    QTest::newRow("a Latin-1 file") << QByteArray("n,city,amount\n1,Z\xFCrich,1.5\n2,\xC5rhus,2.25\n3,Gen\xE8ve,\n")
                                    << QStringList{"n", "city", "amount"} << QStringList{"int64", "object", "float64"}
                                    << QStringList{"1|Z\u00FCrich|1.5", "2|\u00C5rhus|2.25", "3|Gen\u00E8ve|"}
                                    << latin1_note << 0;
    {
      const auto [b, rows] = rows_of("id,note,amount\n", 1000, [](int i) {
        return std::pair{QByteArray::number(i) + ",\"order " + QByteArray::number(i) + "\nhandle, with care\"," +
                             QByteArray::number(i) + ".5\n",
                         QStringLiteral("%1|order %1\nhandle, with care|%1.5").arg(i)};
      });
      QTest::newRow("records over lines") << b << QStringList{"id", "note", "amount"}
                                          << QStringList{"int64", "object", "float64"} << rows << QString() << 0;
    }
    QTest::newRow("a Latin-1 file with names beyond ASCII")
        << QByteArray("\xC9tat,n\n\xC9mile,1\nZo\xEB,2\n") << QStringList{"\u00C9tat", "n"}
        << QStringList{"object", "int64"} << QStringList{"\u00C9mile|1", "Zo\u00EB|2"} << latin1_note << 0;
    {
      const auto [b, rows] = rows_of("id\tamount\n", 1000, [](int i) {
        const qint64 v = 1000000 + qint64(i) * 1111;
        const QByteArray grouped = QByteArray::number(v / 1000000) + "," +
                                   QByteArray::number(v / 1000 % 1000).rightJustified(3, '0') + "," +
                                   QByteArray::number(v % 1000).rightJustified(3, '0');
        return std::pair{QByteArray::number(i) + "\t" + grouped + "\n", QStringLiteral("%1|%2").arg(i).arg(v)};
      });
      QTest::newRow("a tab file of grouped numbers")
          << b << QStringList{"id", "amount"} << QStringList{"int64", "int64"} << rows
          << "f.csv: the column \"amount\" was read as numbers with a comma between thousands." << 0;
    }
    // Values in doubt the sniffer reads as numbers or as true and false, with no sniff.
    QTest::newRow("numbers between blanks, t and f")
        << QByteArray("id,qty,price,ok\n1, 5,1.5,t\n2,12 , 2.25,F\n3,\t7,3,yes\n")
        << QStringList{"id", "qty", "price", "ok"} << QStringList{"int64", "int64", "float64", "object"}
        << QStringList{"1|5|1.5|t", "2|12|2.25|F", "3|7|3.0|yes"} << QString() << 0;
    QTest::newRow("not-a-number among whole numbers and decimals")
        << QByteArray("n,v,w\n1,nan,1.5\n2,3,NaN\n3,4,-2\n") << QStringList{"n", "v", "w"}
        << QStringList{"int64", "int64", "float64"} << QStringList{"1||1.5", "2|3|nan", "3|4|-2.0"}
        << "f.csv: the number column \"v\" holds \"nan\" for a missing value, read as missing: line 2; the number "
           "column \"w\" holds \"NaN\" for not a number, read as NaN: line 3."
        << 0;
    {
      const auto [b, rows] = rows_of("n,v\n", 1000, [](int i) {
        const QByteArray v = i % 100 == 0 ? " " + QByteArray::number(i) : QByteArray::number(i);
        return std::pair{QByteArray::number(i) + "," + v + "\n", QStringLiteral("%1|%1").arg(i)};
      });
      QTest::newRow("ten padded whole numbers in 1000 rows")
          << b << QStringList{"n", "v"} << QStringList{"int64", "int64"} << rows << QString() << 0;
    }
    // Codes written with leading zeros, a sign or as hex among words: text, with no sniff.
    QTest::newRow("codes in doubt among words")
        << QByteArray("id,code,ref\n1,007,+5\n2,A12,x\n3,0042,0x1F\n") << QStringList{"id", "code", "ref"}
        << QStringList{"int64", "object", "object"} << QStringList{"1|007|+5", "2|A12|x", "3|0042|0x1F"} << QString()
        << 0;
    {
      const auto [b, rows] = rows_of("n,zip\n", 30000, [](int i) {
        const QByteArray zip = i == 3  ? "NA"
                               : i % 7 ? "0" + QByteArray::number(1000 + i % 9000)
                                       : "B-" + QByteArray::number(i);
        return std::pair{QByteArray::number(i) + "," + zip + "\n",
                         QStringLiteral("%1|%2").arg(i).arg(QString::fromLatin1(zip))};
      });
      QTest::newRow("codes with leading zeros among words, 30,000 rows")
          << b << QStringList{"n", "zip"} << QStringList{"int64", "object"} << rows << QString() << 0;
    }
    // Fields of blanks alone are text to the sniffer; the whole file's counts read them as missing numbers.
    QTest::newRow("fields of blanks alone among whole numbers")
        << QByteArray("n,v,w\n1, ,x\n2,5,y\n3,\t,z\n") << QStringList{"n", "v", "w"}
        << QStringList{"int64", "int64", "object"} << QStringList{"1||x", "2|5|y", "3||z"}
        << "f.csv: the number column \"v\" holds \" \" for a missing value, read as missing: lines 2, 4." << 0;
    {
      const auto [b, rows] = rows_of("a,b\n", 1000, [](int i) {
        const QByteArray v = i == 500 ? QByteArray("\t") : QByteArray::number(i * 2);
        return std::pair{QByteArray::number(i) + "," + v + "\n",
                         QStringLiteral("%1|%2").arg(i).arg(i == 500 ? QString() : QString::number(i * 2))};
      });
      QTest::newRow("a tab alone at row 500 of 1,000")
          << b << QStringList{"a", "b"} << QStringList{"int64", "int64"} << rows
          << "f.csv: the number column \"b\" holds \" \" for a missing value, read as missing: line 501." << 0;
    }
    // Dots between thousands are text to the sniffer; the whole file's counts read them as whole numbers.
    QTest::newRow("; whole numbers with two dots between thousands")
        << QByteArray("n;v\n1;1.234.567\n2;1.234\n3;999\n") << QStringList{"n", "v"} << QStringList{"int64", "int64"}
        << QStringList{"1|1234567", "2|1234", "3|999"}
        << "f.csv: the column \"v\" was read as whole numbers with a dot between thousands." << 0;
    // Whole numbers beyond 64 bits are doubles to the sniffer; the whole file's counts keep them as text.
    QTest::newRow("whole numbers beyond 64 bits")
        << QByteArray("n,big\n1,12345678901234567890\n2,-99900000000000000000\n3,7\n") << QStringList{"n", "big"}
        << QStringList{"int64", "object"} << QStringList{"1|12345678901234567890", "2|-99900000000000000000", "3|7"}
        << "f.csv: the column \"big\" holds whole numbers beyond the 64-bit range and was kept as text so that every "
           "value stays exact: lines 2, 3."
        << 0;
  }
  // Lines above the header: the sniff below the skipped lines is the first lines' own, the first one too (sniffs 0),
  // however far past them a value of another kind stands. Comments after values: the sniff under the mark is the first
  // lines' too, and so is the one below the comment lines without it (sniffs 1).
  void read_without_sniff_below_titles_data() {
    add_read_without_sniff_columns();
    const QStringList days{"1|2024-01-01|0.5", "2|2024-01-02|1.25", "3|2024-01-03|0.0"};
    const QByteArray rain = "id,day,rain\n1,2024-01-01,0.5\n2,2024-01-02,1.25\n3,2024-01-03,0\n";
    const QStringList columns{"id", "day", "rain"}, types{"int64", "datetime64[ns]", "float64"};
    QTest::newRow("comment lines above the header")
        << "# exported by logger 2.1\n# units: mm\n" + rain << columns << types << days
        << "f.csv: skipped 2 comment lines (\"#\") above the header." << 0;
    QTest::newRow("comment lines above the header, comments after values")
        << QByteArray(
               "# exported by logger 2.1\nid,day,rain\n1,2024-01-01,0.5\n2,2024-01-02,1.25#wet\n"
               "3,2024-01-03,0 # dry\n")
        << columns << types << days
        << "f.csv: skipped 1 comment line (\"#\") above the header; the text after \"#\" was read as a comment: "
           "lines 4, 5."
        << 1;
    QTest::newRow("a title block holding the separator") << "Rain report, Q1, 2024\n\n" + rain << columns << types
                                                         << days << "f.csv: skipped 2 lines above the header." << 0;
    QTest::newRow("a title line over the header, CRLF")
        << QByteArray("Monthly rainfall\n" + rain).replace("\n", "\r\n") << columns << types << days
        << "f.csv: skipped 1 line above the header." << 0;
    const auto [b, rows] = rows_of("Rain report\n\nid,rain\n", 30000, [](int i) {
      const QByteArray r = i == 25000 ? "2.5" : QByteArray::number(i % 40);
      return std::pair{QByteArray::number(i) + "," + r + "\n",
                       QStringLiteral("%1|%2").arg(i).arg(i == 25000 ? "2.5" : QString::number(i % 40) + ".0")};
    });
    QTest::newRow("a decimal past the sniffed rows below a title")
        << b << QStringList{"id", "rain"} << QStringList{"int64", "float64"} << rows
        << "f.csv: skipped 2 lines above the header." << 0;
  }
  void read_without_sniff_below_titles() { read_without_sniff(); }
  // Title or comment lines holding another separator than the rows' (a comma above a semicolon file of decimal
  // commas, which the comma splits in two as well): the rows' separator is the one scanned, and the sniff below the
  // titles is the first lines' own (sniffs 0).
  void read_without_sniff_under_titles_with_separators_data() {
    add_read_without_sniff_columns();
    const QString comma = QStringLiteral("the column \"rain\" was read as numbers written with a decimal comma.");
    for (const int n : {4, 1000}) {
      const auto [rain, cells] = rows_of("date;rain\n", n, [](int i) {
        const QString day = QDate(2024, 1, 1).addDays(i).toString(Qt::ISODate);
        return std::pair{day.toLatin1() + ";" + QByteArray::number(i % 10) + ",5\n",
                         QStringLiteral("%1|%2.5").arg(day).arg(i % 10)};
      });
      const QStringList columns{"date", "rain"}, types{"datetime64[ns]", "float64"};
      const QString of = QStringLiteral(", %1 rows").arg(n);
      QTest::addRow("%s", qPrintable("a title holding , and a blank line above a ; file" + of))
          << "Rain, daily\n\n" + rain << columns << types << cells
          << "f.csv: skipped 2 lines above the header; " + comma << 0;
      QTest::addRow("%s", qPrintable("two title lines holding , above a ; file, CRLF" + of))
          << QByteArray("Rain, daily\nGenerated 2024-04-01, by hand\n\n" + rain).replace("\n", "\r\n") << columns
          << types << cells << "f.csv: skipped 3 lines above the header; " + comma << 0;
      QTest::addRow("%s", qPrintable("two comment lines holding , above a ; file" + of))
          << "# export, units\n# station, 7\n" + rain << columns << types << cells
          << "f.csv: skipped 2 comment lines (\"#\") above the header; " + comma << 0;
    }
  }
  void read_without_sniff_under_titles_with_separators() { read_without_sniff(); }
  // A title holding commas right above the header of a file of two columns under another separator: under either
  // one line is of another width, and the rows below the first line decide (no sniff).
  void read_without_sniff_titles_with_commas_right_above_data() {
    add_read_without_sniff_columns();
    const QString comma = QStringLiteral("the column \"rain\" was read as numbers written with a decimal comma.");
    const QStringList columns{"date", "rain"}, types{"datetime64[ns]", "float64"};
    const auto rain = [](int n, char sep) {
      return rows_of(QByteArray("date") + sep + "rain\n", n, [sep](int i) {
        const QString day = QDate(2024, 1, 1).addDays(i).toString(Qt::ISODate);
        return std::pair{day.toLatin1() + sep + QByteArray::number(i % 10) + ",5\n",
                         QStringLiteral("%1|%2.5").arg(day).arg(i % 10)};
      });
    };
    const QString skipped = QStringLiteral("f.csv: skipped 1 line above the header; ");
    for (const int n : {3, 1000}) {
      const QString of = QStringLiteral(", %1 rows").arg(n);
      const auto [b, cells] = rain(n, ';');
      QTest::addRow("%s", qPrintable("Rain, daily right above a ; file" + of))
          << "Rain, daily\n" + b << columns << types << cells << skipped + comma << 0;
      QTest::addRow("%s", qPrintable("Rain, daily right above a ; file, CRLF" + of))
          << QByteArray("Rain, daily\n" + b).replace("\n", "\r\n") << columns << types << cells << skipped + comma << 0;
      const auto [t, tab_cells] = rain(n, '\t');
      QTest::addRow("%s", qPrintable("Rain, daily right above a tab file" + of))
          << "Rain, daily\n" + t << columns << types << tab_cells << skipped + comma << 0;
    }
    // A comma file whose values hold semicolons: its header is no title, though it holds no semicolon.
    QTest::newRow("a , header above values holding ;")
        << QByteArray("a,b\n1;2,3\n4;5,6\n") << QStringList{"a", "b"} << QStringList{"object", "int64"}
        << QStringList{"1;2|3", "4;5|6"} << QString() << 0;
  }
  void read_without_sniff_titles_with_commas_right_above() { read_without_sniff(); }
  // Lines above the header over a footer of another width: the footer is left out before the rows are sniffed, and
  // the first lines of the copy give the rows' sniff (sniffs 1: the first sniff's alone; none where the footer is of
  // another width than the rows, set aside before the first lines are typed).
  void read_without_sniff_titles_over_footers_data() {
    add_read_without_sniff_columns();
    const QByteArray sales = "region,total\nnorth,10\nsouth,20\neast,30\n";
    const QStringList columns{"region", "total"}, types{"object", "int64"};
    const QStringList cells{"north|10", "south|20", "east|30"};
    QTest::newRow("a title and a blank line above, a blank line and Total,,60 below")
        << "Sales report\n\n" + sales + "\nTotal,,60\n"
        << columns << types << cells
        << "f.csv: skipped 2 lines above the header; skipped 1 footer line below the table: line 8." << 0;
    QTest::newRow("a title right above and Total,,60 right below")
        << "Sales report\n" + sales + "Total,,60\n"
        << columns << types << cells
        << "f.csv: skipped 1 line above the header; skipped 1 footer line below the table: line 6." << 0;
    QTest::newRow("a title and a blank line above and Total,,60 right below, CRLF")
        << QByteArray("Sales report\n\n" + sales + "Total,,60\n").replace("\n", "\r\n") << columns << types << cells
        << "f.csv: skipped 2 lines above the header; skipped 1 footer line below the table: line 7." << 1;
    // A decimal in the last row: the rows' types are the copy's whole rows', not the first sniff's.
    QTest::newRow("a title holding the separator over a decimal in the last row and Total,,61.5 below")
        << QByteArray("Report, Q1\n\nregion,total\nnorth,10\nsouth,20\neast,31.5\nTotal,,61.5\n") << columns
        << QStringList{"object", "float64"} << QStringList{"north|10.0", "south|20.0", "east|31.5"}
        << "f.csv: skipped 2 lines above the header; skipped 1 footer line below the table: line 7." << 1;
    {
      const auto [b, rows] = rows_of("Rain report\nid,rain\n", 1000, [](int i) {
        return std::pair{QByteArray::number(i) + "," + QByteArray::number(i % 9) + "\n",
                         QStringLiteral("%1|%2").arg(i).arg(i % 9)};
      });
      QTest::newRow("a title right above 1,000 rows and Total,,4000 right below")
          << b + "Total,,4000\n"
          << QStringList{"id", "rain"} << QStringList{"int64", "int64"} << rows
          << "f.csv: skipped 1 line above the header; skipped 1 footer line below the table: line 1003." << 0;
    }
    // A total as wide as the rows below a blank line: left out before the sniff as well.
    QTest::newRow("two title lines and a blank line above, a blank line and Total,60,601.5 below")
        << QByteArray(
               "Sales report Q1 2024\nGenerated 2024-04-01\n\nregion,units,revenue\nnorth,10,100.5\n"
               "south,20,200.5\neast,30,300.5\n\nTotal,60,601.5\n")
        << QStringList{"region", "units", "revenue"} << QStringList{"object", "int64", "float64"}
        << QStringList{"north|10|100.5", "south|20|200.5", "east|30|300.5"}
        << "f.csv: skipped 3 lines above the header; skipped 1 footer line below the table: line 9." << 1;
  }
  void read_without_sniff_titles_over_footers() { read_without_sniff(); }
  // A footer of another width than the rows, right below them or below a blank line, in a file the sniff's sample
  // holds whole: the table above it is typed from its lines, the footer set aside (no sniff).
  void read_without_sniff_footers_right_below_data() {
    add_read_without_sniff_columns();
    const auto sales = [](int n, char sep) {
      return rows_of(QByteArray("region") + sep + "total\n", n, [sep](int i) {
        return std::pair{"r" + QByteArray::number(i) + sep + QByteArray::number(i * 3) + "\n",
                         QStringLiteral("r%1|%2").arg(i).arg(i * 3)};
      });
    };
    // Dates beside decimal-comma numbers, which the engine reads as text and the reader as numbers.
    const auto rain = [](int n, char sep) {
      return rows_of(QByteArray("date") + sep + "rain\n", n, [sep](int i) {
        const QString day = QDate(2024, 1, 1).addDays(i).toString(Qt::ISODate);
        return std::pair{day.toLatin1() + sep + QByteArray::number(i % 10) + ",5\n",
                         QStringLiteral("%1|%2.5").arg(day).arg(i % 10)};
      });
    };
    const QStringList named{"region", "total"}, named_types{"object", "int64"};
    const QStringList dated{"date", "rain"}, dated_types{"datetime64[ns]", "float64"};
    const QString comma = QStringLiteral("the column \"rain\" was read as numbers written with a decimal comma.");
    const QString footer = QStringLiteral("skipped 1 footer line below the table: line %1");
    for (const int n : {3, 1000}) {
      const QString of = QStringLiteral(", %1 rows").arg(n);
      const auto [s, s_cells] = sales(n, ',');
      QTest::addRow("%s", qPrintable("Total,,60 right below rows named by text" + of))
          << s + "Total,,60\n"
          << named << named_types << s_cells << "f.csv: " + footer.arg(n + 2) + "." << 0;
      QTest::addRow("%s", qPrintable("a title right above and Total,,60 right below rows named by text, CRLF" + of))
          << QByteArray("Sales report\n" + s + "Total,,60\n").replace("\n", "\r\n") << named << named_types << s_cells
          << "f.csv: skipped 1 line above the header; " + footer.arg(n + 3) + "." << 0;
      const auto [s3, s3_cells] = rows_of("region,total,n\n", n, [](int i) {
        return std::pair{
            "r" + QByteArray::number(i) + "," + QByteArray::number(i * 3) + "," + QByteArray::number(i % 4) + "\n",
            QStringLiteral("r%1|%2|%3").arg(i).arg(i * 3).arg(i % 4)};
      });
      // Fewer rows than the first lines settle a separator or a date column by are the sniffer's still.
      if (n == 3) continue;
      QTest::addRow("%s", qPrintable("a title and a blank line above and Total,,60, right below three columns" + of))
          << "Sales report\n\n" + s3 + "Total,,60,\n"
          << QStringList{"region", "total", "n"} << QStringList{"object", "int64", "int64"} << s3_cells
          << "f.csv: skipped 2 lines above the header; " + footer.arg(n + 4) + "." << 0;
      const auto [r, r_cells] = rain(n, ';');
      QTest::addRow("%s", qPrintable("Total;;1234,5 right below dated rows" + of))
          << r + "Total;;1234,5\n"
          << dated << dated_types << r_cells << "f.csv: " + footer.arg(n + 2) + "; " + comma << 0;
      QTest::addRow("%s", qPrintable("a title of one field above and Total;;1234,5 right below dated rows" + of))
          << "Rain daily\n" + r + "Total;;1234,5\n"
          << dated << dated_types << r_cells
          << "f.csv: skipped 1 line above the header; " + footer.arg(n + 3) + "; " + comma << 0;
      QTest::addRow("%s", qPrintable("a blank line and Total;;1234,5 below dated rows, CRLF" + of))
          << QByteArray(r + "\nTotal;;1234,5\n").replace("\n", "\r\n") << dated << dated_types << r_cells
          << "f.csv: " + footer.arg(n + 3) + "; " + comma << 0;
      QTest::addRow("%s", qPrintable("a title and two footer lines below a blank line under dated rows" + of))
          << "Rain daily\n\n" + r + "\nTotal;;1234,5\nMean;;4,1\n"
          << dated << dated_types << r_cells
          << "f.csv: skipped 2 lines above the header; " +
                 QStringLiteral("skipped 2 footer lines below the table: lines %1, %2").arg(n + 5).arg(n + 6) + "; " +
                 comma
          << 0;
      const auto [t, t_cells] = rain(n, '\t');
      QTest::addRow("%s", qPrintable("a title of one field above and a wider footer right below a tab file" + of))
          << "Rain daily\n" + t + "Total\t\t1234,5\n"
          << dated << dated_types << t_cells
          << "f.csv: skipped 1 line above the header; " + footer.arg(n + 3) + "; " + comma << 0;
    }
  }
  void read_without_sniff_footers_right_below() { read_without_sniff(); }
  // Lines left out below the header (comments, a line of dashes, a footer): the columns' types are asked again of the
  // rows alone, from the first lines where they settle them (sniffs 1: the first sniff's; none where the dashes are
  // names no type reads over columns in doubt).
  void read_without_sniff_past_left_out_lines_data() {
    add_read_without_sniff_columns();
    const QStringList columns{"id", "day", "rain"}, types{"int64", "datetime64[ns]", "float64"};
    const QStringList days{"1|2024-01-01|0.5", "2|2024-01-02|1.25", "3|2024-01-03|0.0"};
    QTest::newRow("a comment line among the rows")
        << QByteArray("id,day,rain\n1,2024-01-01,0.5\n# sensor reset\n2,2024-01-02,1.25\n3,2024-01-03,0\n") << columns
        << types << days << "f.csv: skipped 1 comment line (\"#\") below the header: line 3." << 1;
    QTest::newRow("a line of dashes under the header")
        << QByteArray("id,day,rain\n--,----------,----\n1,2024-01-01,0.5\n2,2024-01-02,1.25\n3,2024-01-03,0\n")
        << columns << types << days << "f.csv: skipped line 2, a line of dashes under the header." << 0;
    QTest::newRow("a footer total below a blank line")
        << QByteArray("id,day,rain\n1,2024-01-01,0.5\n2,2024-01-02,1.25\n3,2024-01-03,0\n\nTotal,,1.75\n") << columns
        << types << days << "f.csv: skipped 1 footer line below the table: line 6." << 1;
    QTest::newRow("a footer total below a blank line, no line of names")
        << QByteArray("1,2024-01-01,0.5\n2,2024-01-02,1.25\n3,2024-01-03,0\n\nTotal,,1.75\n")
        << QStringList{"column0", "column1", "column2"} << types << days
        << "f.csv: the first line was read as data, not as column names (it looks like the other rows); skipped 1 "
           "footer line below the table: line 5."
        << 1;
  }
  void read_without_sniff_past_left_out_lines() { read_without_sniff(); }
  // Lines left out in more than one step (comments among the rows, then a footer), over values the first lines leave
  // in doubt (an apostrophe in a text): the columns' types are asked of the rows once, below all of them (sniffs 2:
  // the first sniff and that one; a number beside the missing word leaves no time to ask for). A dump's "\\N" for a
  // missing value: the first lines type the columns with it missing (sniffs 1: the first sniff's).
  void read_without_sniff_types_asked_once_data() {
    add_read_without_sniff_columns();
    QTest::newRow("a comment line among the rows and a footer, a missing word")
        << QByteArray(
               "id,day,rain,site\n1,2024-01-01,0.5,O'Hara\n# sensor reset\n2,2024-01-02,NA,Lee\n3,2024-01-03,0,Ash\n\n"
               "Total,,0.5,\n")
        << QStringList{"id", "day", "rain", "site"} << QStringList{"int64", "datetime64[ns]", "float64", "object"}
        << QStringList{"1|2024-01-01|0.5|O'Hara", "2|2024-01-02||Lee", "3|2024-01-03|0.0|Ash"}
        << "f.csv: skipped 1 comment line (\"#\") below the header: line 3; skipped 1 footer line below the table: "
           "line 7; the number column \"rain\" holds \"NA\" for a missing value, read as missing: line 4."
        << 2;
    QTest::newRow("a dump's \\N")
        << QByteArray("id,name,score\n1,ann,\\N\n2,\\N,3.5\n3,bob,4\n") << QStringList{"id", "name", "score"}
        << QStringList{"int64", "object", "float64"} << QStringList{"1|ann|", "2||3.5", "3|bob|4.0"}
        << "f.csv: the values \"\\N\" were read as missing (a database dump's mark for a missing value) in the columns "
           "\"name\" (line 3), \"score\" (line 2)."
        << 1;
  }
  void read_without_sniff_types_asked_once() { read_without_sniff(); }
  // A database client's result: sqlcmd's or psql's names, a rule of dashes under them, the rows and the count of them
  // below. The first lines give the sniffer's answer (the rule and the count read as text), and the rows are typed
  // below the lines left out, with no sniff (sniffs 0), whether the file is short or long.
  void read_without_sniff_client_dumps_data() {
    add_read_without_sniff_columns();
    const QString rule_and_count = QStringLiteral(
        "f.csv: skipped line 2, a line of dashes under the header; skipped 1 footer line below the table: line %1.");
    QTest::newRow("sqlcmd's dashes, a blank line and rows affected")
        << QByteArray("id,name\n--,----\n1,Ann\n2,Bob\n\n(2 rows affected)\n") << QStringList{"id", "name"}
        << QStringList{"int64", "object"} << QStringList{"1|Ann", "2|Bob"} << rule_and_count.arg(6) << 0;
    QTest::newRow("sqlcmd's dashes and rows affected right below, CRLF")
        << QByteArray("id,name,score\r\n--,----,-----\r\n1,Ann,1.5\r\n2,Bob,2\r\n3,Cy,\r\n(3 rows affected)\r\n")
        << QStringList{"id", "name", "score"} << QStringList{"int64", "object", "float64"}
        << QStringList{"1|Ann|1.5", "2|Bob|2.0", "3|Cy|"} << rule_and_count.arg(6) << 0;
    QTest::newRow("rows affected right below two rows, no dashes")
        << QByteArray("id,name\n1,Ann\n2,Bob\n(2 rows affected)\n") << QStringList{"id", "name"}
        << QStringList{"int64", "object"} << QStringList{"1|Ann", "2|Bob"}
        << QStringLiteral("f.csv: skipped 1 footer line below the table: line 4.") << 0;
    // psql pads every value with blanks (a field of blanks alone is an empty value), writes '+' under each '|' of
    // the rule and a blank line below the count.
    QTest::newRow("psql's aligned table of three rows, an empty value")
        << QByteArray(
               " id | name  |  x  \n----+-------+-----\n  1 | Ann   | 1.5\n  2 | Bob   |    \n  3 | Cid   | 2.5\n"
               "(3 rows)\n\n")
        << QStringList{"id", "name", "x"} << QStringList{"int64", "object", "float64"}
        << QStringList{"1|Ann|1.5", "2|Bob|", "3|Cid|2.5"} << rule_and_count.arg(6) << 0;
    QTest::newRow("psql's aligned table named by text")
        << QByteArray(" name | x   \n------+-----\n Ann  | 1.5\n Bob  | 2.5\n Cy   | 3.5\n(3 rows)\n\n")
        << QStringList{"name", "x"} << QStringList{"object", "float64"} << QStringList{"Ann|1.5", "Bob|2.5", "Cy|3.5"}
        << rule_and_count.arg(6) << 0;
    {
      auto [b, rows] = rows_of(" id   |   name   |  x  \n------+----------+-----\n", 1000, [](int i) {
        const QByteArray name = "Ann " + QByteArray::number(i);
        const QByteArray x = i == 2 ? QByteArray() : QByteArray::number(i % 100) + ".5";
        return std::pair{" " + QByteArray::number(i).rightJustified(4) + " | " + name.leftJustified(8) + " | " +
                             x.rightJustified(4) + "\n",
                         QStringLiteral("%1|%2|%3").arg(i).arg(QString::fromLatin1(name), QString::fromLatin1(x))};
      });
      QTest::newRow("psql's aligned table of 1000 rows")
          << b + "(1000 rows)\n\n"
          << QStringList{"id", "name", "x"} << QStringList{"int64", "object", "float64"} << rows
          << rule_and_count.arg(1003) << 0;
    }
    {
      auto [b, rows] = rows_of("id|name|x\n", 1000, [](int i) {
        const QByteArray x = i % 7 == 0 ? QByteArray() : QByteArray::number(i % 100) + ".5";
        return std::pair{QByteArray::number(i) + "|Ann " + QByteArray::number(i) + "|" + x + "\n",
                         QStringLiteral("%1|Ann %1|%2").arg(i).arg(QString::fromLatin1(x))};
      });
      QTest::newRow("psql's unaligned output of 1000 rows")
          << b + "(1000 rows)\n"
          << QStringList{"id", "name", "x"} << QStringList{"int64", "object", "float64"} << rows
          << QStringLiteral("f.csv: skipped 1 footer line below the table: line 1002.") << 0;
    }
  }
  void read_without_sniff_client_dumps() { read_without_sniff(); }
  // A file that begins with a UTF-8 byte order mark: the first lines past it settle the sniff as they do without it
  // (below left-out lines, sniffs 1: the first sniff's).
  void read_without_sniff_past_byte_order_mark_data() {
    add_read_without_sniff_columns();
    const QByteArray bom = "\xEF\xBB\xBF";
    const QByteArray rain = "id,day,rain\n1,2024-01-01,0.5\n2,2024-01-02,1.25\n3,2024-01-03,0\n";
    const QStringList columns{"id", "day", "rain"}, types{"int64", "datetime64[ns]", "float64"};
    const QStringList days{"1|2024-01-01|0.5", "2|2024-01-02|1.25", "3|2024-01-03|0.0"};
    QTest::newRow("a clean file") << bom + rain << columns << types << days << QString() << 0;
    QTest::newRow("CRLF, quoted names")
        << bom + QByteArray(rain).replace("\n", "\r\n").replace("id,day,rain", "\"id\",\"day\",\"rain\"") << columns
        << types << days << QString() << 0;
    QTest::newRow("; decimal commas, CRLF")
        << bom + QByteArray("Region;Menge;Umsatz\r\nr1;10;1,5\r\nr2;20;2,5\r\nr3;30;3,5\r\n")
        << QStringList{"Region", "Menge", "Umsatz"} << QStringList{"object", "int64", "float64"}
        << QStringList{"r1|10|1.5", "r2|20|2.5", "r3|30|3.5"}
        << "f.csv: the column \"Umsatz\" was read as numbers written with a decimal comma." << 0;
    QTest::newRow("a footer total below a blank line")
        << bom + rain + "\nTotal,,1.75\n"
        << columns << types << days << "f.csv: skipped 1 footer line below the table: line 6." << 1;
    QTest::newRow("a line of dashes under the header")
        << bom + QByteArray(rain).replace("id,day,rain\n", "id,day,rain\n--,----------,----\n") << columns << types
        << days << "f.csv: skipped line 2, a line of dashes under the header." << 0;
  }
  void read_without_sniff_past_byte_order_mark() { read_without_sniff(); }
  // Quoting that breaks, settled by the whole file's scan before any sniff: rows a stray or unclosed quote broke,
  // rewritten in a copy, and a file that quotes no value, its quote marks text. The copy's (or the file's) first lines
  // settle the sniff (sniffs 0) where the scan keeps them; where a value of another kind stands among the sampled
  // lines, the engine is asked (sniffs -1).
  void read_without_sniff_quoting_settled_data() {
    add_read_without_sniff_columns();
    const QString one_row = QStringLiteral(
        "f.csv: 1 row could not be read exactly under the file's quoting: line %1; its fields were kept as read.");
    QTest::newRow("a stray doubled quote opening a value")
        << QByteArray(
               "id,desc,tag\n1,\"red, big\",x\n2,\"blue, small\",y\n3,\"\"broken, field,x\n"
               "4,\"green, tall\",z\n5,\"grey, wide\",w\n")
        << QStringList{"id", "desc", "tag"} << QStringList{"int64", "object", "object"}
        << QStringList{"1|red, big|x", "2|blue, small|y", "3|\"broken, field|x", "4|green, tall|z", "5|grey, wide|w"}
        << one_row.arg(4) << 0;
    // The fixture table's file, its sniff counted.
    QTest::newRow("a missing separator before a quoted field")
        << missing_separator_before_a_quote() << QStringList{"id", "name", "desc", "url"}
        << QStringList{"int64", "object", "object", "object"}
        << QStringList{"1|Red cup|Holds 200 ml, microwave safe|https://example.com/1",
                       "2|Blue mug|Holds 300 ml, dishwasher safe, stackable|https://example.com/2",
                       "3|Green bowl|Holds 500 ml, oven safe|https://example.com/3"}
        << one_row.arg(3) << 0;
    // Typed columns beside the rewritten row: their kinds are the whole file's, the broken row's among them.
    {
      const auto [b, rows] = rows_of("id,amount,day,text,n\n", 1000, [](int i) {
        const QByteArray k = QByteArray::number(i);
        const QByteArray day = "2024-01-" + QByteArray::number(10 + i % 18);
        const QByteArray text = i == 500 ? "\"broken " + k + ", x" : "\"text, " + k + "\"";
        return std::pair{k + "," + k + ".5," + day + "," + text + "," + QByteArray::number(i * 3) + "\n",
                         QStringLiteral("%1|%1.5|%2|%3|%4")
                             .arg(i)
                             .arg(QString::fromLatin1(day))
                             .arg(i == 500 ? QStringLiteral("broken %1, x").arg(i) : QStringLiteral("text, %1").arg(i))
                             .arg(i * 3)};
      });
      QTest::newRow("an unclosed quote at row 500 of 1000 beside numbers and dates")
          << b << QStringList{"id", "amount", "day", "text", "n"}
          << QStringList{"int64", "float64", "datetime64[ns]", "object", "int64"} << rows << one_row.arg(501) << 0;
    }
    QTest::newRow("a quote mark nothing closes, tabs")
        << QByteArray("id\tcode\tn\n1\t01001\t1.5\n2\t\"Smith, J\t2.5\n3\t01003\t3\n4\t01004\t4.5\n")
        << QStringList{"id", "code", "n"} << QStringList{"int64", "object", "float64"}
        << QStringList{"1|01001|1.5", "2|\"Smith, J|2.5", "3|01003|3.0", "4|01004|4.5"}
        << "f.csv: 1 value begins with a quote mark that nothing closes; the file quotes no value, so the quote mark "
           "was kept as written: line 3."
        << 0;
    QTest::newRow("a quote mark nothing closes beside inch marks, pipes")
        << QByteArray("id|item|day\n1|12\" pipe|2024-01-01\n2|\"Smith J|2024-01-02\n3|bolt|2024-01-03\n")
        << QStringList{"id", "item", "day"} << QStringList{"int64", "object", "datetime64[ns]"}
        << QStringList{"1|12\" pipe|2024-01-01", "2|\"Smith J|2024-01-02", "3|bolt|2024-01-03"}
        << "f.csv: 1 value begins with a quote mark that nothing closes; the file quotes no value, so the quote mark "
           "was kept as written: line 3."
        << 0;
  }
  void read_without_sniff_quoting_settled() { read_without_sniff(); }

  // Rows of other widths beside quoted values: the constructor leaves the quote to the sniffer, which takes the double
  // quote the sniff beside the scan was asked with and, no quote doubled, no escape; that sniff is taken, the engine
  // not asked again (the one sniff, beside the scan).
  void read_without_sniff_constructor_quote_data() {
    add_read_without_sniff_columns();
    QTest::newRow("an extra trailing field, a quoted value holding the separator")
        << QByteArray("name,city,n\n\"x, y\",Rom,1\n\"z\",Paris,2,e1\n\"w\",Oslo,3\n")
        << QStringList{"name", "city", "n", "Unnamed: 3"} << QStringList{"object", "object", "int64", "object"}
        << QStringList{"x, y|Rom|1|", "z|Paris|2|e1", "w|Oslo|3|"}
        << "f.csv: 1 row had more fields, kept in the added column \"Unnamed: 3\": line 3." << 1;
    QTest::newRow("a short row below a quoted line break")
        << QByteArray("a,b,c\n1,\"x\ny\",3\n4,5\n6,z,7\n") << QStringList{"a", "b", "c"}
        << QStringList{"int64", "object", "int64"} << QStringList{"1|x\ny|3", "4|5|", "6|z|7"}
        << "f.csv: 1 row had fewer fields than the header and was padded with empty values: line 4." << 1;
    QTest::newRow("a short row and one two fields longer, semicolons")
        << QByteArray("name;city;n\n\"x; y\";K\xc3\xb6ln;1\nz;Rom\nq;Paris;3;e1;e2\n")
        << QStringList{"name", "city", "n", "Unnamed: 3", "Unnamed: 4"}
        << QStringList{"object", "object", "int64", "object", "object"}
        << QStringList{QString::fromUtf8("x; y|Köln|1||"), "z|Rom|||", "q|Paris|3|e1|e2"}
        << "f.csv: 1 row had fewer fields than the header and was padded with empty values: line 3; 1 row had "
           "more fields, kept in the added columns \"Unnamed: 3\", \"Unnamed: 4\": line 4."
        << 1;
  }
  void read_without_sniff_constructor_quote() { read_without_sniff(); }
  // A first line read as data: the columns are asked again of every line, the first among them, with no header; the
  // first lines answer as the engine would, its generated names included: over text to the sniffer (quoted thousands
  // among it) neither sniff is the engine's (sniffs 0).
  void read_without_sniff_first_line_a_row_data() {
    add_read_without_sniff_columns();
    const QString recurs = QStringLiteral(
        "f.csv: the first line was read as data, not as column names (each of its values also occurs in its column "
        "below).");
    QTest::newRow("text whose first line recurs below")
        << QByteArray("red,apple\nblue,pear\nred,apple\n") << QStringList{"column0", "column1"}
        << QStringList{"object", "object"} << QStringList{"red|apple", "blue|pear", "red|apple"} << recurs << 0;
    {
      // Eleven columns: the engine pads its numbers to two digits.
      QByteArray line;
      QStringList names, types;
      for (int c = 0; c <= 10; ++c) {
        line += (c ? "," : "") + QByteArray("v") + QByteArray::number(c);
        names << QStringLiteral("column%1").arg(c, 2, 10, QLatin1Char('0'));
        types << QStringLiteral("object");
      }
      QString cells = QString::fromLatin1(line).replace(QLatin1Char(','), QLatin1Char('|'));
      QTest::newRow("eleven text columns whose first line recurs below")
          << line + "\n" + line + "\n" + line + "\n"
          << names << types << QStringList{cells, cells, cells} << recurs << 0;
    }
    {
      const auto [b, rows] = rows_of("red,apple\n", 30000, [](int i) {
        const QByteArray v = i == 25000 ? "pink" : i % 2 ? "red" : "blue";
        return std::pair{v + ",apple\n", QStringLiteral("%1|apple").arg(QString::fromLatin1(v))};
      });
      QStringList cells = rows;
      cells.prepend(QStringLiteral("red|apple"));
      QTest::newRow("a word past the sniffed rows of 30,000, first line recurring")
          << b << QStringList{"column0", "column1"} << QStringList{"object", "object"} << cells << recurs << 0;
    }
    QTest::newRow("quoted thousands without a header")
        << QByteArray("\"1,234\",\"5,678\"\n\"2,345\",\"6,789\"\n\"3,456\",\"7,890\"\n")
        << QStringList{"column0", "column1"} << QStringList{"int64", "int64"}
        << QStringList{"1234|5678", "2345|6789", "3456|7890"}
        << "f.csv: the first line was read as data, not as column names (its values hold digits and no letters, like "
           "the rows below); the column \"column0\" holds numbers such as \"1,234\" whose comma could be a "
           "decimal comma; it was read as a comma between thousands: lines 1, 2, 3; the column \"column1\" holds "
           "numbers such as \"5,678\" whose comma could be a decimal comma; it was read as a comma between "
           "thousands: lines 1, 2, 3."
        << 0;
  }
  void read_without_sniff_first_line_a_row() { read_without_sniff(); }
  // Values that leave the engine's type of a column in doubt (values in doubt, text or words for a missing value beside
  // dates and times): the column is read as text and the whole file's scan settles it, as the sniffer's reading did.
  void read_without_sniff_values_in_doubt_data() {
    add_read_without_sniff_columns();
    const QStringList nv{"n", "v"}, date{"int64", "datetime64[ns]"}, text{"int64", "object"};
    const QStringList days{"1|2024-01-31", "2|", "3|2024-02-01"};
    QTest::newRow("day-first dates beside NA")
        << QByteArray("n,v\n1,31/01/2024\n2,NA\n3,01/02/2024\n") << nv << date << days
        << "f.csv: the date column \"v\" holds \"NA\" for a missing value, read as missing: line 3." << 0;
    QTest::newRow("a dash among dates, text beside")
        << QByteArray("n,v,w\n1,2024-01-31,x\n2,-,y\n3,2024-02-01,z\n") << QStringList{"n", "v", "w"}
        << QStringList{"int64", "datetime64[ns]", "object"} << QStringList{"1|2024-01-31|x", "2||y", "3|2024-02-01|z"}
        << "f.csv: the date column \"v\" holds \"-\" for a missing value, read as missing: line 3." << 0;
    QTest::newRow("a field of blanks among dates")
        << QByteArray("n,v\n1,2024-01-31\n2, \n3,2024-02-01\n") << nv << date << days
        << "f.csv: the date column \"v\" holds \" \" for a missing value, read as missing: line 3." << 0;
    QTest::newRow("n/a among times") << QByteArray("n,v\n1,10:00:00\n2,n/a\n") << nv << text
                                     << QStringList{"1|10:00:00", "2|"}
                                     << "f.csv: the time column \"v\" holds \"n/a\" for a missing value, read as "
                                        "missing: line 3."
                                     << 0;
    QTest::newRow("a word among dates") << QByteArray("id,day\n1,2024-01-01\n2,soon\n3,2024-01-03\n")
                                        << QStringList{"id", "day"} << text
                                        << QStringList{"1|2024-01-01", "2|soon", "3|2024-01-03"} << QString() << 0;
    QTest::newRow("null among whole numbers")
        << QByteArray("n,v\n1,2\n2,null\n3,4\n") << nv << QStringList{"int64", "int64"}
        << QStringList{"1|2", "2|", "3|4"}
        << "f.csv: the number column \"v\" holds \"null\" for a missing value, read as missing: line 3." << 0;
    // Forms a cast of the engine's may read as numbers are kept as written.
    QTest::newRow("hex digits among whole numbers")
        << QByteArray("n,v\n1,0x1F\n2,5\n") << nv << text << QStringList{"1|0x1F", "2|5"} << QString() << 0;
    QTest::newRow("digits parted by an underscore among whole numbers")
        << QByteArray("n,v\n1,1_000\n2,5\n") << nv << text << QStringList{"1|1_000", "2|5"} << QString() << 0;
    QTest::newRow("a percent among whole numbers")
        << QByteArray("n,v\n1,5%\n2,7\n") << nv << text << QStringList{"1|5%", "2|7"} << QString() << 0;
    // Dates no more than the values in doubt beside them: the engine's type of the few rows names the odd value.
    QTest::newRow("Infinity beside one date")
        << QByteArray("id,n,day\n1,1,Infinity\n2,2,2024-01-03\n") << QStringList{"id", "n", "day"}
        << QStringList{"int64", "int64", "object"} << QStringList{"1|1|Infinity", "2|2|2024-01-03"}
        << "f.csv: the column \"day\" holds date values and other text (\"Infinity\") and was kept as text: line 2."
        << -1;
    QTest::newRow("one date beside Infinity")
        << QByteArray("id,n,day\n1,1,2024-01-02\n2,2,Infinity\n") << QStringList{"id", "n", "day"}
        << QStringList{"int64", "int64", "object"} << QStringList{"1|1|2024-01-02", "2|2|Infinity"}
        << "f.csv: the column \"day\" holds date values and other text (\"Infinity\") and was kept as text: line 3."
        << -1;
  }
  void read_without_sniff_values_in_doubt() { read_without_sniff(); }
  // Blank lines that end a file, which the sniffer reads past, and blank lines of a one-column file, empty values to
  // it (a title and a blank line above one column too): the first lines and the scan settle the sniff (sniffs 0).
  void read_without_sniff_blank_end_data() {
    add_read_without_sniff_columns();
    const QStringList columns{"id", "day", "rain"}, types{"int64", "datetime64[ns]", "float64"};
    const QStringList days{"1|2024-01-01|0.5", "2|2024-01-02|1.25", "3|2024-01-03|0.0"};
    const QByteArray rain = "id,day,rain\n1,2024-01-01,0.5\n2,2024-01-02,1.25\n3,2024-01-03,0\n";
    QTest::newRow("a blank line at the end") << rain + "\n" << columns << types << days << QString() << 0;
    QTest::newRow("three blank lines at the end, CRLF")
        << QByteArray(rain + "\n\n\n").replace("\n", "\r\n") << columns << types << days << QString() << 0;
    QTest::newRow("a blank line at the end of text and numbers in semicolons")
        << QByteArray("name;n\nAnna;1\nBo;2\nCy;3\n\n") << QStringList{"name", "n"} << QStringList{"object", "int64"}
        << QStringList{"Anna|1", "Bo|2", "Cy|3"} << QString() << 0;
    QTest::newRow("blank lines among and after one column of whole numbers")
        << QByteArray("v\n1\n\n3\n4\n\n") << QStringList{"v"} << QStringList{"int64"}
        << QStringList{"1", "", "3", "4", ""} << QString() << 0;
    QTest::newRow("a title and a blank line above one column of numbers")
        << QByteArray("Report\n\nv\n1\n2\n3\n") << QStringList{"v"} << QStringList{"int64"}
        << QStringList{"1", "2", "3"} << "f.csv: skipped 2 lines above the header." << 0;
    QTest::newRow("a blank line among one column of dates, CRLF")
        << QByteArray("day\r\n2024-01-01\r\n\r\n2024-01-03\r\n") << QStringList{"day"} << QStringList{"datetime64[ns]"}
        << QStringList{"2024-01-01", "", "2024-01-03"} << QString() << 0;
  }
  void read_without_sniff_blank_end() { read_without_sniff(); }
  // The first lines' sniff of such files is the engine's own, field by field.
  void first_lines_sniff_blank_end_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("settled");
    QTest::newRow("a blank line at the end") << QByteArray("n,day\n1,2024-01-01\n2,2024-01-02\n\n") << true;
    QTest::newRow("two blank lines at the end, CRLF") << QByteArray("n,v\r\n1,x\r\n2,y\r\n\r\n\r\n") << true;
    QTest::newRow("blank lines among one column of decimals") << QByteArray("v\n1.5\n\n\n2\n\n") << true;
    QTest::newRow("a blank line among one column of text, CRLF") << QByteArray("w\r\nab\r\n\r\ncd\r\n") << true;
    QTest::newRow("a title and a blank line above one column of numbers")
        << QByteArray("Report\n\nv\n1\n2\n3\n") << true;
    QTest::newRow("a blank line right below the name of one column") << QByteArray("v\n\n1\n2\n") << true;
  }
  void first_lines_sniff_blank_end() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, settled);
    compare_first_lines_sniff(bytes, ',', false, settled);
  }
  // Dates and times whose format the first lines leave to the sniffer (day and month in either order, dots, several
  // formats): read as text, the whole file's counts give each column its type and format, with no sniff.
  void read_without_sniff_dates_by_counts_data() {
    add_read_without_sniff_columns();
    const QStringList nv{"n", "v"}, date{"int64", "datetime64[ns]"}, text{"int64", "object"};
    const QStringList days{"1|2024-01-31", "2|2024-02-01", "3|2024-02-13"};
    QTest::newRow("day-first dates with dots")
        << QByteArray("n,v\n1,31.01.2024\n2,01.02.2024\n3,13.02.2024\n") << nv << date << days << QString() << 0;
    QTest::newRow("month-first dates") << QByteArray("n,v\n1,01/31/2024\n2,02/01/2024\n3,02/13/2024\n") << nv << date
                                       << days << QString() << 0;
    QTest::newRow("a day-first and a month-first column")
        << QByteArray("n,a,b\n1,31/01/2024,01/31/2024\n2,01/02/2024,02/01/2024\n") << QStringList{"n", "a", "b"}
        << QStringList{"int64", "datetime64[ns]", "datetime64[ns]"}
        << QStringList{"1|2024-01-31|2024-01-31", "2|2024-02-01|2024-02-01"} << QString() << 0;
    QTest::newRow("day-first dates and times")
        << QByteArray("n,v\n1,31/01/2024 10:00:00\n2,01/02/2024 23:59:59\n") << nv
        << QStringList{"int64", "datetime64[ns]"} << QStringList{"1|2024-01-31 10:00:00", "2|2024-02-01 23:59:59"}
        << QString() << 0;
    QTest::newRow("dates of either order, days up to 12")
        << QByteArray("n,v\n1,01/02/2024\n2,03/04/2024\n") << nv << date << QStringList{"1|2024-02-01", "2|2024-04-03"}
        << "f.csv: the dates in \"v\" read as day/month or month/day alike; they were read as day/month "
           "(31/12/2024): lines 2, 3."
        << 0;
    QTest::newRow("dates of two columns alone, names above")
        << QByteArray("from,to\n31/01/2024,13/02/2024\n01/02/2024,14/02/2024\n") << QStringList{"from", "to"}
        << QStringList{"datetime64[ns]", "datetime64[ns]"}
        << QStringList{"2024-01-31|2024-02-13", "2024-02-01|2024-02-14"} << QString() << 0;
    {
      // A date only month first reads, past the sniffed rows of day-first dates: no one order reads the column, whose
      // dates are text then, the other one named.
      const auto [b, rows] = rows_of("n,v\n", 30000, [](int i) {
        const QByteArray v = i == 25000 ? "01/31/2024" : "13/01/2024";
        return std::pair{QByteArray::number(i) + "," + v + "\n",
                         QStringLiteral("%1|%2").arg(i).arg(i == 25000 ? "01/31/2024" : "13/01/2024")};
      });
      QTest::newRow("a month-first date at row 25,000 of day-first ones")
          << b << nv << text << rows
          << "f.csv: the column \"v\" holds date values and other text (\"01/31/2024\") and was kept as text: line "
             "25001."
          << -1;
    }
    // Other values past the sniffed rows: a word for a missing value is missing, a word leaves the dates as text (as
    // written), and an ISO date leaves the column of no one form, the sniffer's to name.
    const QString kept =
        "f.csv: the column \"v\" holds date values and other text (\"%1\") and was kept as text: line "
        "25001.";
    for (const auto& [name, odd, as_dates, warning, sniffs] :
         {std::tuple{
              "NA at row 25,000 of day-first dates", "NA", true,
              QString("f.csv: the date column \"v\" holds \"NA\" for a missing value, read as missing: line 25001."),
              0},
          std::tuple{"a word at row 25,000 of day-first dates", "soon", false, kept.arg("soon"), 0},
          std::tuple{"an ISO date at row 25,000 of day-first dates", "2024-01-31", false, kept.arg("2024-01-31"),
                     -1}}) {
      const QByteArray v = odd;
      const QString day = as_dates ? "2024-01-13" : "13/01/2024";
      const auto [b, rows] = rows_of("n,v\n", 30000, [&](int i) {
        return std::pair{
            QByteArray::number(i) + "," + (i == 25000 ? v : QByteArray("13/01/2024")) + "\n",
            QStringLiteral("%1|%2").arg(i).arg(i == 25000 ? (as_dates ? "" : QString::fromLatin1(v)) : day)};
      });
      QTest::newRow(name) << b << nv << (as_dates ? date : text) << rows << warning << sniffs;
    }
  }
  void read_without_sniff_dates_by_counts() { read_without_sniff(); }
  // Names no type reads over text and columns in doubt are the header, whatever the sniffer would make of the doubts;
  // a value of another kind at the sample's end (the sniffer may or may not see it) is the whole file's scan's to
  // settle, as one further on is (sniffs 0).
  void read_without_sniff_named_or_late_data() {
    add_read_without_sniff_columns();
    QTest::newRow("names over text and dates beside NA")
        << QByteArray("name,day\nann,2024-01-31\nbob,NA\ncy,2024-02-01\n") << QStringList{"name", "day"}
        << QStringList{"object", "datetime64[ns]"} << QStringList{"ann|2024-01-31", "bob|", "cy|2024-02-01"}
        << "f.csv: the date column \"day\" holds \"NA\" for a missing value, read as missing: line 3." << 0;
    QTest::newRow("names over text and a word among dates")
        << QByteArray("city,day\nOslo,2024-01-01\nBergen,soon\nMolde,2024-01-03\n") << QStringList{"city", "day"}
        << QStringList{"object", "object"} << QStringList{"Oslo|2024-01-01", "Bergen|soon", "Molde|2024-01-03"}
        << QString() << 0;
    // 20,500 rows of `i,i`, row `at` holding `odd` for its second value, read as `cell` (the others as `i.0` where
    // `floats`).
    const auto late = [](int at, const QByteArray& odd, const QString& cell, QStringList& rows, bool floats = false) {
      QByteArray b = "n,v\n";
      for (int i = 1; i <= 20500; ++i) {
        const QByteArray n = QByteArray::number(i);
        b += n + "," + (i == at ? odd : n) + "\n";
        rows << QStringLiteral("%1|%2").arg(i).arg(i == at ? cell : QString::number(i) + (floats ? ".0" : ""));
      }
      return b;
    };
    QStringList na_rows, float_rows, text_rows;
    const QByteArray na = late(20481, "NA", QString(), na_rows);
    QTest::newRow("NA among whole numbers at the sample's end")
        << na << QStringList{"n", "v"} << QStringList{"int64", "int64"} << na_rows
        << "f.csv: the number column \"v\" holds \"NA\" for a missing value, read as missing: line 20482." << 0;
    const QByteArray fraction = late(20481, "2.5", QStringLiteral("2.5"), float_rows, true);
    QTest::newRow("a fraction among whole numbers at the sample's end")
        << fraction << QStringList{"n", "v"} << QStringList{"int64", "float64"} << float_rows << QString() << 0;
    const QByteArray word = late(20440, "soon", QStringLiteral("soon"), text_rows);
    QTest::newRow("a word among whole numbers at the sample's end")
        << word << QStringList{"n", "v"} << QStringList{"int64", "object"} << text_rows
        << "f.csv: the column \"v\" holds number values and other text (\"soon\") and was kept as text: line 20441."
        << 0;
  }
  void read_without_sniff_named_or_late() { read_without_sniff(); }
  // A comma or semicolon with a space after it on every line: the first lines settle the sniff under the spaced
  // separator as the engine's sniffer would answer it (a file whose quoting breaks under the plain comma keeps the
  // first sniff only).
  void read_without_sniff_separators_and_repairs_data() {
    add_read_without_sniff_columns();
    const QString comma = QStringLiteral("every separator is followed by a space: \", \" was read as the separator");
    const QString semicolon =
        QStringLiteral("every separator is followed by a space: \"; \" was read as the separator");
    QByteArray zips = "id, zip, city\n";
    QStringList zip_rows;
    for (int i = 1; i <= 40; ++i) {
      zips +=
          QByteArray::number(i) + ", " + QByteArray::number(2000 + i) + ", town " + QByteArray::number(i % 7) + "\n";
      zip_rows << QStringLiteral("%1|%2|town %3").arg(i).arg(2000 + i).arg(i % 7);
    }
    QTest::newRow("comma-space, numbers and texts with spaces")
        << zips << QStringList{"id", "zip", "city"} << QStringList{"int64", "int64", "object"} << zip_rows
        << QStringLiteral("f.csv: ") + comma + "." << 1;
    QByteArray quoted = "id, n, x, name\n";
    QStringList quoted_rows;
    for (int i = 1; i <= 40; ++i) {
      const QByteArray k = QByteArray::number(i);
      quoted += k + ", " + QByteArray::number(7 * i) + ", " + k + ".25, \"name, " + k + "\"\n";
      quoted_rows << QStringLiteral("%1|%2|%1.25|name, %1").arg(i).arg(7 * i);
    }
    QTest::newRow("comma-space, quoted names holding the separator")
        << quoted << QStringList{"id", "n", "x", "name"} << QStringList{"int64", "int64", "float64", "object"}
        << quoted_rows << QStringLiteral("f.csv: ") + comma + "." << 1;
    QByteArray semi = "id; t; n\n";
    QStringList semi_rows;
    for (int i = 1; i <= 40; ++i) {
      const QByteArray k = QByteArray::number(i);
      semi += k + "; \"x; " + k + "\"; " + QByteArray::number(3 * i) + "\n";
      semi_rows << QStringLiteral("%1|x; %1|%2").arg(i).arg(3 * i);
    }
    QTest::newRow("semicolon-space, quoted texts holding the separator")
        << semi << QStringList{"id", "t", "n"} << QStringList{"int64", "object", "int64"} << semi_rows
        << QStringLiteral("f.csv: ") + semicolon + "." << 1;
  }
  void read_without_sniff_separators_and_repairs() { read_without_sniff(); }
  // Lines above a table of two columns (titles, '#' comments, a title block over a blank line): their first lines'
  // sniff below the skipped lines is the engine's where the whole file's scan finds every record below them as wide,
  // and the whole file's counts type the rest (sniffs 0). Rows of another width among them: the engine is asked.
  void read_without_sniff_around_two_columns_data() {
    add_read_without_sniff_columns();
    const auto rain = [](const QByteArray& above, char sep, int n) {
      return rows_of(above + "date" + sep + "rain\n", n, [sep](int i) {
        const QByteArray day = QDate(2024, 1, 1).addDays(i - 1).toString(Qt::ISODate).toLatin1();
        return std::pair{day + sep + QByteArray::number(i % 10) + ",5\n",
                         QStringLiteral("%1|%2.5").arg(QString::fromLatin1(day)).arg(i % 10)};
      });
    };
    const QStringList columns{"date", "rain"}, types{"datetime64[ns]", "float64"};
    const QString comma = QStringLiteral("the column \"rain\" was read as numbers written with a decimal comma.");
    const QString comment = QStringLiteral("f.csv: skipped 1 comment line (\"#\") above the header; ");
    {
      const auto [b, rows] = rain("# export; units; mm\n", ';', 300);
      QTest::newRow("a comment holding ; above 300 rows of decimal commas")
          << b << columns << types << rows << comment + comma << 0;
    }
    {
      const auto [b, rows] = rain("# export, units, mm\n", ';', 1000);
      QTest::newRow("a comment holding , above 1,000 rows of decimal commas")
          << b << columns << types << rows << comment + comma << 0;
    }
    {
      const auto [b, rows] = rain("Rain daily\n", '\t', 1000);
      QTest::newRow("a title of one field above 1,000 tab rows")
          << b << columns << types << rows << "f.csv: skipped 1 line above the header; " + comma << 0;
    }
    {
      const auto [b, rows] = rain("Rain daily\n\n", ';', 3);
      QTest::newRow("a title and a blank line above 3 rows, CRLF")
          << QByteArray(b).replace("\n", "\r\n") << columns << types << rows
          << "f.csv: skipped 2 lines above the header; " + comma << 0;
    }
  }
  void read_without_sniff_around_two_columns() { read_without_sniff(); }
  // Dumps whose quoted values escape the quote with a backslash (`"say \"hi\""`): the first lines, read under that
  // escape, settle the sniff as the engine's own (sniffs 0) where the whole file's scan keeps them. The note names the
  // line where the escape stands.
  void read_without_sniff_dumps_data() {
    add_read_without_sniff_columns();
    QTest::newRow("quotes escaped with a backslash, three rows")
        << QByteArray("id,name,v\n1,\"say \\\"hi\\\"\",1.5\n2,\"plain\",2.5\n3,\"x, y\",3\n")
        << QStringList{"id", "name", "v"} << QStringList{"int64", "object", "float64"}
        << QStringList{"1|say \"hi\"|1.5", "2|plain|2.5", "3|x, y|3.0"}
        << "f.csv: quotes inside values were written escaped with \"\\\": line 2." << 0;
    // Quotes counted alike, the escaped one would leave the value open past its line end.
    QTest::newRow("an escaped quote beside a separator, a backslash escaped before the closing quote")
        << QByteArray("id,path,n\n1,\"12\\\" pipe, x\",7\n2,\"C:\\\\\",8\n3,\"d\",9\n")
        << QStringList{"id", "path", "n"} << QStringList{"int64", "object", "int64"}
        << QStringList{"1|12\" pipe, x|7", "2|C:\\|8", "3|d|9"}
        << "f.csv: quotes inside values were written escaped with \"\\\": line 2." << 0;
    QTest::newRow("an escaped quote inside a value over two lines")
        << QByteArray("id,note,v\n1,\"two\nlines \\\"q\\\"\",1\n2,\"x\",2\n3,\"y\",3\n")
        << QStringList{"id", "note", "v"} << QStringList{"int64", "object", "int64"}
        << QStringList{"1|two\nlines \"q\"|1", "2|x|2", "3|y|3"}
        << "f.csv: quotes inside values were written escaped with \"\\\": line 3." << 0;
    {
      const auto [b, rows] = rows_of("id,t,n\n", 1000, [](int i) {
        const QByteArray t = i == 500 ? "say \\\"hi\\\"" : "t" + QByteArray::number(i);
        return std::pair{QByteArray::number(i) + ",\"" + t + "\"," + QByteArray::number(i % 7) + ".5\n",
                         QStringLiteral("%1|%2|%3.5")
                             .arg(i)
                             .arg(i == 500 ? QStringLiteral("say \"hi\"") : QStringLiteral("t%1").arg(i))
                             .arg(i % 7)};
      });
      QTest::newRow("an escaped quote at row 500 of 1000")
          << b << QStringList{"id", "t", "n"} << QStringList{"int64", "object", "float64"} << rows
          << "f.csv: quotes inside values were written escaped with \"\\\": line 501." << 0;
    }
  }
  void read_without_sniff_dumps() { read_without_sniff(); }
  // The first lines under a backslash escape give the engine's own sniff under it, field by field; a doubled quote
  // or a backslash before another byte inside a quoted value leaves the doubt.
  void first_lines_sniff_under_backslash_data() {
    add_delim_sniff_columns();
    QTest::newRow("an escaped quote") << QByteArray("id,name\n1,\"say \\\"hi\\\"\"\n2,\"plain\"\n") << ',' << true;
    QTest::newRow("an escaped quote before a separator, numbers beside")
        << QByteArray("id,t,v\n1,\"a \\\", b\",1.5\n2,\"c\",2\n3,\"d\",-1\n") << ',' << true;
    QTest::newRow("a backslash escaped before the closing quote")
        << QByteArray("id,p,n\n1,\"C:\\\\\",5\n2,\"x\",6\n") << ',' << true;
    QTest::newRow("an escaped quote inside a value over two lines")
        << QByteArray("id,note,n\n1,\"two\nlines \\\"q\\\"\",1\n2,x,2\n") << ',' << true;
    QTest::newRow("tab, escaped quotes") << QByteArray("id\tname\n1\t\"a \\\"b\\\"\"\n2\t\"c\"\n") << '\t' << true;
    QTest::newRow("a backslash outside quotes") << QByteArray("id,p,q\n1,C:\\dir,\"x\"\n2,D:\\,\"y\"\n") << ',' << true;
    QTest::newRow("a doubled quote") << QByteArray("id,t\n1,\"a \"\"b\"\"\"\n2,\"c\"\n") << ',' << false;
    QTest::newRow("a backslash before a letter inside quotes")
        << QByteArray("id,t\n1,\"a\\nb\"\n2,\"c\"\n") << ',' << false;
  }
  void first_lines_sniff_under_backslash() {
    QFETCH(QByteArray, bytes);
    QFETCH(char, delim);
    QFETCH(bool, settled);
    compare_first_lines_sniff(bytes, delim, false, settled, '\0', '\\');
  }
  // Comment lines above the header over rows whose first lines hold a comment line or a comment after a value: the
  // values they leave in doubt are text to the sniff below the comment lines, as to the engine's, and the whole file's
  // scan types the columns (sniffs 1: the first sniff's alone, none forced below the comment lines).
  void read_without_sniff_forced_again_data() {
    add_read_without_sniff_columns();
    QTest::newRow("a comment holding the separator above the header and one among the rows")
        << QByteArray(
               "# station export, units: mm, C\ndate,rain,temp\n2024-01-01,1.5,0.25\n# checkpoint 2, sensor,ok\n"
               "2024-01-02,2.5,1.25\n2024-01-03,3.5,2.25\n")
        << QStringList{"date", "rain", "temp"} << QStringList{"datetime64[ns]", "float64", "float64"}
        << QStringList{"2024-01-01|1.5|0.25", "2024-01-02|2.5|1.25", "2024-01-03|3.5|2.25"}
        << "f.csv: skipped 1 comment line (\"#\") above the header; skipped 1 comment line (\"#\") below the header: "
           "line 4."
        << 1;
    const auto rows = [](const QByteArray& above, int n, int at) {
      QByteArray b = above + "a;b\n";
      QStringList cells;
      for (int i = 1; i <= n; ++i) {
        b += QByteArray::number(i) + ";" + QByteArray::number(i % 7) + (i == at ? "#bla\n" : "\n");
        cells << QStringLiteral("%1|%2").arg(i).arg(i % 7);
      }
      return std::pair{b, cells};
    };
    const QString after = QStringLiteral(
        "f.csv: skipped 2 comment lines (\"#\") above the header; the text after \"#\" was read as a comment: line "
        "%1.");
    for (const auto& [above, name] :
         {std::pair{QByteArray("# comment\n# another\n"), "comment lines"},
          std::pair{QByteArray("\xEF\xBB\xBF# comment\n# another\n"), "a byte-order mark and comment lines"}}) {
      for (const int at : {4, 150}) {
        const auto [b, cells] = rows(above, 300, at);
        QTest::addRow("%s above the header, a comment after a value at row %d of 300", name, at)
            << b << QStringList{"a", "b"} << QStringList{"int64", "int64"} << cells << after.arg(at + 3) << 1;
      }
    }
  }
  void read_without_sniff_forced_again() { read_without_sniff(); }
  // R's space-separated tables (write.table), whose first lines hold no comma: the first sniff reads one column, under
  // which most rows break the double quote; the lines tell the quote is not that column's, with no sniff of it, and
  // the space separator's sniff is the only one beside the first (sniffs 2).
  void read_without_sniff_quote_and_separator_choice_data() {
    add_read_without_sniff_columns();
    using tavrix_test::reader_tables::na_x_note;
    using tavrix_test::reader_tables::row_names_note;
    using tavrix_test::reader_tables::spaces_note;
    QTest::newRow("a header one name short, quoted names over quoted texts with spaces")
        << QByteArray("\"id\" \"name\"\n\"1\" 1 \"Ann Lee\"\n\"2\" 2 \"Bo Ek\"\n\"3\" 3 \"Cy Do\"\n")
        << QStringList{"Unnamed: 0", "id", "name"} << QStringList{"int64", "int64", "object"}
        << QStringList{"1|1|Ann Lee", "2|2|Bo Ek", "3|3|Cy Do"}
        << row_names_note(QStringLiteral("f.txt"), true, QStringLiteral(".")) << 2;
    QTest::newRow("a full header, quoted texts beside numbers with NA")
        << QByteArray("\"id\" \"x\"\n\"a\" 1.5\n\"b\" NA\n\"c\" 2.5\n") << QStringList{"id", "x"}
        << QStringList{"object", "float64"} << QStringList{"a|1.5", "b|", "c|2.5"}
        << "f.txt: " + spaces_note() + na_x_note(3) << 2;
    QTest::newRow("a header one name short, quoted names, CRLF")
        << QByteArray("\"id\" \"x\"\r\n\"1\" 1 1.5\r\n\"2\" 2 NA\r\n\"3\" 3 2.5\r\n")
        << QStringList{"Unnamed: 0", "id", "x"} << QStringList{"int64", "int64", "float64"}
        << QStringList{"1|1|1.5", "2|2|", "3|3|2.5"}
        << row_names_note(QStringLiteral("f.txt"), true, "; " + na_x_note(3)) << 2;
  }
  void read_without_sniff_quote_and_separator_choice() { read_without_sniff_as(QStringLiteral("f.txt")); }
  // Quoting one record decides, read as written and named, never a record split.
  void quoting_left_over_data() {
    TableRows add;
    tavrix_test::reader_tables::quoting_left_over_rows(add);
  }
  void quoting_left_over() { tavrix_test::check_read_of_row(dir_); }
  void read_without_sniff() { read_without_sniff_as(QStringLiteral("f.csv")); }
  // The sniff the first lines settle is the engine's own, field by field; where they leave a doubt they give none.
  void first_lines_sniff_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("settled");
    QTest::newRow("every kind")
        << QByteArray(
               "id,price,day,at,note,ok,empty,clock\n"
               "1,1.5,2024-01-31,2024-01-31 10:00:00,apple,true,,09:05:00\n"
               "2,-2.25,2024-2-1,2024-02-01T11:30:00.5,\"Oslo, \"\"north\"\"\",False,,3:59:59\n")
        << true;
    QTest::newRow("timestamps without dates")
        << QByteArray("id,at\n1,2024-01-31 10:00:00\n2,2024-02-01 11:00:00\n") << true;
    QTest::newRow("CRLF, names beyond ASCII")
        << QByteArray("\xC3\x89tat,n\r\n\xC3\x89mile,1\r\nZo\xC3\xAB,2\r\n") << true;
    QTest::newRow("names that read as true and false over numbers") << QByteArray("n,true\n1,false\n2,true\n") << true;
    QTest::newRow("long integers and decimals") << QByteArray("a,b\n123456789012345678,1\n-5,2.50\n") << true;
    auto lines = [](int text_at) {
      QByteArray b = "n,v\n";
      for (int i = 2; i <= 21000; ++i) b += QByteArray::number(i) + (i == text_at ? ",text\n" : ",7\n");
      return b;
    };
    QTest::newRow("text well inside the sniffed lines") << lines(20000) << true;
    QTest::newRow("text past the sniffed lines") << lines(20700) << true;
    QTest::newRow("text at the end of the sniffed lines") << lines(20480) << false;
    {
      // A larger file: the sniffer samples its first lines still.
      QByteArray b = "n,v\n";
      for (int i = 2; i <= 200000; ++i) b += QByteArray::number(i) + (i == 150000 ? ",text\n" : ",7\n");
      QTest::newRow("text far past the sniffed lines, 200,000 lines") << b << true;
    }
    QTest::newRow("1e5") << QByteArray("n,v\n1,2\n2,1e5\n") << true;
    QTest::newRow("an exponent among decimals") << QByteArray("n,v\n1,0.25\n2,3.5e-05\n3,-1.5E+10\n") << true;
    QTest::newRow("17 digits a double rounds") << QByteArray("n,v\n1,0.25\n2,0.12345678901234567\n") << false;
    QTest::newRow("an exponent past a double") << QByteArray("n,v\n1,0.25\n2,1e400\n") << false;
    QTest::newRow("a leading zero") << QByteArray("n,v\n1,2\n2,007\n") << true;
    // An unsigned leading zero makes a number text to the sniffer, a signed one does not.
    QTest::newRow("leading zeros on whole numbers and decimals, signed or not")
        << QByteArray("n,v,w,x,y\n1,007,00.5,-007,1\n2,12,1.5,-00.5,00\n3,,2,5,2\n") << true;
    QTest::newRow("a leading zero beside true and false") << QByteArray("n,v\n1,007\n2,true\n") << true;
    // Empty names the sniffer makes "column" and the index, as many digits as the last index has.
    QTest::newRow("an empty name") << QByteArray("n,,w\n1,2,x\n2,3,y\n") << true;
    QTest::newRow("an empty name first and one of blanks") << QByteArray(",  ,v\n1,2,3\n2,3,4\n") << true;
    QTest::newRow("an empty name among twelve columns")
        << QByteArray("a,b,,d,e,f,g,h,i,j,k,\n1,2,3,4,5,6,7,8,9,10,11,12\n2,3,4,5,6,7,8,9,10,11,12,13\n") << true;
    QTest::newRow("a quoted empty name") << QByteArray("\"\",\"x\"\n\"1\",1.5\n\"2\",-2\n") << true;
    // One column: a name over a typed column is the header, as over many.
    QTest::newRow("one column of whole numbers") << QByteArray("v\n1\n2\n") << true;
    QTest::newRow("one column of dates, CRLF") << QByteArray("day\r\n2024-01-01\r\n2024-01-02\r\n") << true;
    QTest::newRow("one column of decimals, no last line end") << QByteArray("v w\n1.5\n2") << true;
    // Beside a value no type reads, values in doubt leave the sniffer text alone.
    QTest::newRow("a leading zero beside text") << QByteArray("n,v\n1,007\n2,x12\n") << true;
    QTest::newRow("+7 beside text") << QByteArray("n,v\n1,+7\n2,abc\n") << true;
    QTest::newRow("a code and an exponent past a double beside text")
        << QByteArray("n,v,w\n1,0x1F,1e400\n2,id,x\n") << true;
    QTest::newRow("a leading zero beside a word for a missing value") << QByteArray("n,v\n1,007\n2,NA\n") << true;
    // Words for a missing value no type reads are text to the sniffer, but beside dates, and "nan" is a float.
    QTest::newRow("a word for a missing value") << QByteArray("n,v\n1,2\n2,NA\n") << true;
    QTest::newRow("words for a missing value among floats, true and false and text")
        << QByteArray("n,v,ok,w,z\n1,2.5,true,x,N/A\n2,-,n/a,?,.\n3,.,#N/A,none,\n") << true;
    QTest::newRow("NA among dates") << QByteArray("n,v\n1,2024-01-31\n2,NA\n") << false;
    QTest::newRow("null among whole numbers") << QByteArray("n,v\n1,2\n2,null\n") << false;
    // Values in doubt whose reading the sniffer leaves certain: numbers between blanks, t, f, yes and no.
    QTest::newRow("t and f") << QByteArray("n,v\n1,t\n2,f\n") << true;
    QTest::newRow("yes, no, T and True in any case") << QByteArray("n,v,w\n1,Yes,T\n2,NO,True\n3,,f\n") << true;
    QTest::newRow("whole numbers between blanks and tabs")
        << QByteArray("n,v,w\n1, 5,5 \n2,  -6, 7\t\n3,\t8,9\n") << true;
    QTest::newRow("nan among floats") << QByteArray("n,v\n1,2.5\n2,nan\n") << true;
    // Fields of blanks alone no type reads: text, whatever stands beside them but dates.
    QTest::newRow("blanks and a tab alone among whole numbers") << QByteArray("n,v,w\n1, ,x\n2,5,y\n3,\t,z\n") << true;
    QTest::newRow("blanks alone beside +7") << QByteArray("n,v\n1,+7\n2, \n3,4\n") << true;
    QTest::newRow("a column of blanks alone") << QByteArray("n,v\n1, \n2,   \n3,\n") << true;
    QTest::newRow("quoted blanks alone") << QByteArray("n,v\n1,\" \"\n2,\"5\"\n") << true;
    QTest::newRow("two dots between thousands") << QByteArray("n,v\n1,1.234.567\n2,5\n3,-12.000.000\n") << true;
    // Whole numbers beyond 64 bits are doubles to the sniffer.
    QTest::newRow("whole numbers beyond 64 bits")
        << QByteArray("n,v\n1,12345678901234567890\n2,-99900000000000000000\n3,7\n") << true;
    QTest::newRow("a whole number of 42 digits beside a decimal")
        << QByteArray("n,v\n1,123456789012345678901234567890123456789012\n2,0.5\n") << true;
    QTest::newRow("NaN and -nan among whole numbers") << QByteArray("n,v,w\n1,NaN,-nan\n2,3,\n3, nan,4\n") << true;
    QTest::newRow("a padded whole number beside decimals") << QByteArray("n,v\n1, 5\n2, 1.5\n3,-2.5\n") << true;
    // A leading plus makes a number text to the sniffer.
    QTest::newRow("+7 among whole numbers") << QByteArray("n,v\n1,2\n2,+7\n") << true;
    QTest::newRow("plus signs alone, on a decimal and a zero")
        << QByteArray("n,v,w\n1,+2,+2.5\n2,+7,7\n3,+0,-1\n") << true;
    // Times and timestamps of hours and minutes alone.
    QTest::newRow("times without seconds") << QByteArray("n,v,w\n1,09:05,9:05\n2,23:59,23:59:10\n") << true;
    QTest::newRow("timestamps without seconds")
        << QByteArray("n,v,w\n1,2024-01-01 10:00,2024-01-01T10:00\n2,2024-01-02 11:30:05,2024-01-02T11:30\n") << true;
    // Names of any first character; the sniffer drops the spaces around them, quoted or not.
    QTest::newRow("names of digits over text and numbers") << QByteArray("n,2024,1st,1.5\n1,x,2,3\n2,y,4,5\n") << true;
    QTest::newRow("names of signs and marks")
        << QByteArray("#,#id,_x,(a),%,$,-,.,v\n1,2,3,4,5,6,7,8,9\n2,3,4,5,6,7,8,9,0\n") << true;
    QTest::newRow("a quoted name of a sign") << QByteArray("\"#id\",v\n1,2\n2,3\n") << true;
    QTest::newRow("a name of digits") << QByteArray("n,2024\n1,2\n2,3\n") << true;
    QTest::newRow("a name with a blank before it") << QByteArray("n, v\n1,2\n2,3\n") << true;
    QTest::newRow("names with spaces around them") << QByteArray(" n,v ,\" w \"\n1,2,3\n2,3,4\n") << true;
    QTest::newRow("day-first dates") << QByteArray("n,v\n1,31/01/2024\n2,01/02/2024\n") << false;
    QTest::newRow("a date among text") << QByteArray("n,v\n1,x\n2,2024-01-31\n") << false;
    QTest::newRow("a blank line") << QByteArray("n,v\n1,2\n\n2,3\n") << false;
    QTest::newRow("a row of another width") << QByteArray("n,v\n1,2\n2,3,4\n") << false;
    // Over columns of text alone any first line is the header to the sniffer, whatever it holds.
    QTest::newRow("text alone") << QByteArray("a,b\nx,y\nz,w\n") << true;
    QTest::newRow("one column of text") << QByteArray("name\nAnn\nBob\n") << true;
    QTest::newRow("one column of text, quoted, CRLF")
        << QByteArray("\"name\"\r\n\"Ann, Lee\"\r\n\"Bob \"\"B\"\"\"\r\n") << true;
    QTest::newRow("a first line of numbers and words over text")
        << QByteArray("1,2024-01-01,true\nx,q,z\n2,3,w\n") << true;
    QTest::newRow("a first line of empty names over text") << QByteArray(",\nx,q\nz,\n") << true;
    QTest::newRow("quoted text with a separator, a doubled quote and a line end inside")
        << QByteArray("id,note\n\"a1\",\"Oslo, north\"\n\"b2\",\"say \"\"hi\"\"\"\n\"c3\",\"two\nlines\"\n") << true;
    QTest::newRow("text and words for a missing value") << QByteArray("a,b\nx,NA\n-,y\n") << true;
    QTest::newRow("text beside whole numbers in one column") << QByteArray("a,b\n1,x\nz,2\n") << true;
    QTest::newRow("names alike but for case") << QByteArray("n,N\n1,2\n2,3\n") << true;
    // A repeated name is numbered until it is new, whatever the case.
    QTest::newRow("a name three times, beside the name its repeat would take")
        << QByteArray("a,a,A_1,a,a_2\n1,2,3,4,5\n2,3,4,5,6\n") << true;
    QTest::newRow("an empty name beside the name it would take") << QByteArray("column1,,w\n1,2,3\n2,3,4\n") << true;
    QTest::newRow("only words for true over true and false") << QByteArray("true,false\ntrue,false\n") << false;
    QTest::newRow("bytes that are not UTF-8") << QByteArray("n,name\n1,Caf\xE9\n2,Tea\n") << false;
    // The engine reads past a UTF-8 byte order mark, as the first lines' sniff does.
    QTest::newRow("a byte order mark") << QByteArray("\xEF\xBB\xBFn,name\n1,Tea\n") << true;
    QTest::newRow("a byte order mark before a quoted name")
        << QByteArray("\xEF\xBB\xBF\"id\",\"name\"\n1,\"Ann, Lee\"\n2,Bob\n") << true;
  }
  void first_lines_sniff() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, settled);
    compare_first_lines_sniff(bytes, ',', false, settled);
  }
  // The same of semicolon files, whose decimal commas the sniffer reads as text, and of Latin-1 text.
  void first_lines_sniff_of_other_files_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<char>("delim");
    QTest::addColumn<bool>("latin1");
    QTest::addColumn<bool>("settled");
    QTest::newRow("; decimal commas") << QByteArray("n;v;w\n1;2,5;ab\n2;3,25;cd\n") << ';' << false << true;
    QTest::newRow("a byte order mark read as Latin-1")
        << QByteArray("\xEF\xBB\xBFn,name\n1,Caf\xE9\n2,Tea\n") << ',' << true << false;
    QTest::newRow("; a byte order mark, decimal commas, CRLF")
        << QByteArray("\xEF\xBB\xBFRegion;Menge;Umsatz\r\nr1;10;1,5\r\nr2;20;2,5\r\n") << ';' << false << true;
    QTest::newRow("; decimal commas beside whole numbers") << QByteArray("n;v\n1;2\n2;2,5\n") << ';' << false << true;
    QTest::newRow("; dots between thousands") << QByteArray("n;v\n1;1.234,5\n2;-2,5\n") << ';' << false << true;
    QTest::newRow("; a decimal comma with an exponent")
        << QByteArray("n;v\n1;1,5e-05\n2;0,25\n") << ';' << false << true;
    QTest::newRow("; 1e5 beside decimal commas") << QByteArray("n;v\n1;2,5\n2;1e5\n") << ';' << false << true;
    QTest::newRow("; decimal points") << QByteArray("n;v\n1;2.5\n2;3.25\n") << ';' << false << true;
    QTest::newRow("; a whole number with dots between thousands")
        << QByteArray("n;v\n1;1.234\n2;5\n") << ';' << false << true;
    QTest::newRow("; quoted decimal commas") << QByteArray("n;v\n1;\"2,5\"\n2;\"3,5\"\n") << ';' << false << true;
    QTest::newRow("; a date beside decimal commas")
        << QByteArray("n;v\n1;2,5\n2;2024-01-31\n") << ';' << false << false;
    QTest::newRow("; two commas") << QByteArray("n;v\n1;2,5\n2;1,2,3\n") << ';' << false << true;
    // Digits parted by commas are text to the sniffer in any file.
    QTest::newRow("tab grouped numbers") << QByteArray("n\tv\n1\t1,234\n2\t-12,345,678.5\n") << '\t' << false << true;
    QTest::newRow("; two dots between thousands beside one")
        << QByteArray("n;v\n1;1.234.567\n2;1.234\n3;999\n") << ';' << false << true;
    QTest::newRow("tab blanks alone among whole numbers") << QByteArray("n\tv\n1\t \n2\t5\n") << '\t' << false << true;
    QTest::newRow("tab decimal commas beside whole numbers")
        << QByteArray("n\tv\n1\t2,5\n2\t3\n") << '\t' << false << true;
    QTest::newRow("| grouped numbers and a sign") << QByteArray("n|v\n1|+1,000\n2|2,000,000\n") << '|' << false << true;
    QTest::newRow(", quoted grouped numbers") << QByteArray("n,v\n1,\"1,234\"\n2,\"5\"\n") << ',' << false << true;
    QTest::newRow("Latin-1 letters") << QByteArray("n,city\n1,Z\xFCrich\n2,\xC5rhus\n") << ',' << true << true;
    QTest::newRow("Latin-1 names") << QByteArray("\xC9tat,n\n\xC9mile,1\nZo\xEB,2\n") << ',' << true << true;
    QTest::newRow("Latin-1 ; decimal commas")
        << QByteArray("n;ville;v\n1;Gen\xE8ve;2,5\n2;\xC5rhus;3\n") << ';' << true << true;
    QTest::newRow("Latin-1 no-break space first") << QByteArray("n,v\n1,\xA0x\n2,y\n") << ',' << true << false;
    QTest::newRow("Latin-1 sign first") << QByteArray("n,v\n1,\xB1x\n2,y\n") << ',' << true << false;
    // Records over lines: the sniffer's sample is of records, not of lines.
    QTest::newRow("values over lines") << QByteArray("n,note,v\n1,\"a\nb\",1.5\n2,\"c \"\"d\"\"\ne\nf\",2\n") << ','
                                       << false << true;
    auto over_lines = [](int text_at) {
      QByteArray b = "n,note,v\n";
      for (int i = 2; i <= 21000; ++i) b += QByteArray::number(i) + ",\"x\ny\"" + (i == text_at ? ",text\n" : ",7\n");
      return b;
    };
    QTest::newRow("over lines: text inside the sniffed records, past their lines")
        << over_lines(15000) << ',' << false << true;
    QTest::newRow("over lines: text past the sniffed records") << over_lines(20700) << ',' << false << true;
    QTest::newRow("over lines: text at the end of the sniffed records") << over_lines(20480) << ',' << false << false;
    QTest::newRow("over lines: CRLF records") << QByteArray("n,note\r\n1,\"a\nb\"\r\n2,x\r\n") << ',' << false << false;
    QTest::newRow("over lines: CRLF inside a value")
        << QByteArray("n,note\n1,\"a\r\nb\"\n2,x\n") << ',' << false << false;
    QTest::newRow("over lines: a value left open") << QByteArray("n,note\n1,\"a\nb\n2,x\n") << ',' << false << false;
  }
  void first_lines_sniff_of_other_files() {
    QFETCH(QByteArray, bytes);
    QFETCH(char, delim);
    QFETCH(bool, latin1);
    QFETCH(bool, settled);
    compare_first_lines_sniff(bytes, delim, latin1, settled);
  }
  // The same under a comment mark, as a file commenting after its values is sniffed: comment lines are passed over and
  // the text after the mark is no part of a value.
  void first_lines_sniff_under_comments_data() {
    add_delim_sniff_columns();
    QTest::newRow("comments after values") << QByteArray("id,n,w\n1,2,x\n2,3,y#checked\n3,4,z # end\n") << ',' << true;
    QTest::newRow("a comment before a row's last values")
        << QByteArray("id,n,w\n1,2,x\n2,3#checked,y\n3,4,z\n") << ',' << false;
    QTest::newRow("comment lines above the header and among the rows, ; decimal commas")
        << QByteArray("# logger 2.1\nid;day;rain\n1;2024-01-01;0,5\n# sensor reset\n2;2024-01-02;1#ok\n") << ';'
        << true;
    QTest::newRow("a comment after a date and a blank")
        << QByteArray("id,day\n1,2024-01-01 #a\n2,2024-01-02\n") << ',' << false;
    QTest::newRow("a comment after the names") << QByteArray("id,n # counts\n1,2\n2,3#x\n") << ',' << true;
    QTest::newRow("a name cut by the mark") << QByteArray("id,#n\n1,2\n2,3\n") << ',' << true;
    QTest::newRow("blanks before a mark") << QByteArray("id,n\n1,2\n  # indented\n2,3\n") << ',' << false;
    QTest::newRow("text cut to a number") << QByteArray("id,n\n1,2\n2,3#x\n3,4 # y\n") << ',' << true;
    QTest::newRow("CRLF comment lines") << QByteArray("id,n\r\n# a\r\n1,2\r\n2,3#b\r\n") << ',' << true;
    QTest::newRow("text alone under comments") << QByteArray("a,b\n# x\nx,q\nz,w#v\n") << ',' << true;
  }
  void first_lines_sniff_under_comments() {
    QFETCH(QByteArray, bytes);
    QFETCH(char, delim);
    QFETCH(bool, settled);
    compare_first_lines_sniff(bytes, delim, false, settled, '#');
  }
  // A text that follows the quoting splits into the records the quoting rule gives, told by its quotes alone.
  void records_by_quotes_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("plain lines") << QByteArray("a,b\n1,2\n3,4\n");
    QTest::newRow("a last line without its end") << QByteArray("a,b\n1,2\n3,4");
    QTest::newRow("CRLF") << QByteArray("a,b\r\n1,2\r\n3,4\r\n");
    QTest::newRow("a value over lines") << QByteArray("a,b\n1,\"x\ny\"\n2,\"z\"\n");
    QTest::newRow("a value over CRLF lines") << QByteArray("a,b\r\n1,\"x\r\ny\"\r\n2,z\r\n");
    QTest::newRow("doubled quotes over lines") << QByteArray("a,b\n1,\"x \"\"q\"\"\n\"\"y\"\n2,\"\"\n");
    QTest::newRow("a lone CR inside and outside quotes") << QByteArray("a,b\n1,\"x\ry\"\n2,z\rw\n3,4\n");
    QTest::newRow("cut inside a value") << QByteArray("a,b\n1,2\n3,\"x\ny");
    QTest::newRow("blank lines") << QByteArray("a,b\n\n1,2\n\n");
  }
  void records_by_quotes() {
    QFETCH(QByteArray, text);
    for (const int max : {SNIFF_ROWS, 2})
      for (const bool whole : {true, false})
        QCOMPARE(records_of_quoted_text(text, '"', max, whole), records_of(text, ',', '"', max, whole));
  }
  // Files quoted with apostrophes and no double quote, whose first lines wrap a value in them: the sniffer's quote is
  // told by those lines, and the frame is the one a sniff gives (sniffs 0); an apostrophe the first lines leave in
  // doubt keeps a sniff.
  void read_without_sniff_apostrophes_data() {
    add_read_without_sniff_columns();
    // `rows` rows of `id,name`, row `at` holding `odd` for its name (read as `cell`), every other name wrapped where
    // `wrapped`.
    const auto names = [](int rows, bool wrapped, int at, const QByteArray& odd, const QString& cell,
                          QStringList& cells) {
      QByteArray b = "id,name\n";
      for (int i = 1; i <= rows; ++i) {
        const QByteArray n = QByteArray::number(i);
        b += n + "," + (i == at ? odd : wrapped ? "'name " + n + "'" : "name " + n) + "\n";
        cells << QStringLiteral("%1|%2").arg(i).arg(i == at ? cell : QStringLiteral("name %1").arg(i));
      }
      return b;
    };
    const auto wrapped_note = [](int rows) {
      return QStringLiteral(
                 "f.csv: the values are quoted with apostrophes ('): lines 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 and %1 "
                 "more.")
          .arg(rows - 10);
    };
    for (const int rows : {1000, 2100}) {
      QStringList cells;
      const QByteArray b = names(rows, true, 0, {}, {}, cells);
      QTest::addRow("every name in apostrophes over %d rows", rows)
          << b << QStringList{"id", "name"} << QStringList{"int64", "object"} << cells << wrapped_note(rows) << 0;
    }
    {
      QStringList cells;
      const QByteArray b = names(1000, false, 500, "'quoted'", QStringLiteral("'quoted'"), cells);
      QTest::newRow("one name in apostrophes at row 500 of 1000")
          << b << QStringList{"id", "name"} << QStringList{"int64", "object"} << cells << QString() << 0;
    }
    // The first lines hold no apostrophe: the sniffer takes no quote, as they show, and the name past them keeps its
    // apostrophes.
    {
      QStringList cells;
      const QByteArray b = names(30000, false, 25000, "'quoted'", QStringLiteral("'quoted'"), cells);
      QTest::newRow("one name in apostrophes at row 25000 of 30000")
          << b << QStringList{"id", "name"} << QStringList{"int64", "object"} << cells << QString() << 0;
    }
    {
      QStringList cells;
      const QByteArray b = names(1000, false, 500, "'it''s'", QStringLiteral("it's"), cells);
      QTest::newRow("a name in apostrophes holding a doubled apostrophe at row 500 of 1000")
          << b << QStringList{"id", "name"} << QStringList{"int64", "object"} << cells
          << QStringLiteral(
                 "f.csv: the values are quoted with apostrophes ('), which keep the separator, a line end or a "
                 "doubled apostrophe inside a value: line 501.")
          << 0;
    }
    QTest::newRow("two of three names in apostrophes over 3 rows")
        << QByteArray("'a','b',c\n1,2,3\n4,5,6\n7,8,9\n") << QStringList{"a", "b", "c"}
        << QStringList{"int64", "int64", "int64"} << QStringList{"1|2|3", "4|5|6", "7|8|9"}
        << QStringLiteral("f.csv: the values are quoted with apostrophes ('): line 1.") << 0;
    // An apostrophe of a word (`'90s hits`) breaks the quote among the first lines: the sniffer's own choice. Nothing
    // needs the apostrophes for a quote, and every name keeps them.
    {
      QStringList cells;
      const QByteArray b = names(1000, true, 500, "'90s hits", QStringLiteral("'90s hits"), cells);
      for (int i = 0; i < cells.size(); ++i)
        if (i != 499) cells[i] = QStringLiteral("%1|'name %1'").arg(i + 1);
      QTest::newRow("'90s hits among names in apostrophes at row 500 of 1000")
          << b << QStringList{"id", "name"} << QStringList{"int64", "object"} << cells << QString() << -1;
    }
  }
  void read_without_sniff_apostrophes() { read_without_sniff(); }
  // The sniff the first lines of a file quoted with apostrophes settle is the engine's own, asked for no quote, field
  // by field; where they leave a doubt they give none.
  void apostrophe_lines_sniff_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("settled");
    // `rows` rows of `id,n,name`, the name of each row `wrap` tells wrapped in apostrophes, row `at` holding `odd`.
    const auto file = [](int rows, const std::function<bool(int)>& wrap, int at = 0, const QByteArray& odd = {},
                         bool last_line_end = true) {
      QByteArray b = "id,n,name\n";
      for (int i = 1; i <= rows; ++i) {
        const QByteArray n = QByteArray::number(i);
        b += n + "," + n + "," + (i == at ? odd : wrap(i) ? "'name " + n + "'" : "name " + n) + "\n";
      }
      if (!last_line_end) b.chop(1);
      return b;
    };
    const auto every = [](int) { return true; };
    QTest::newRow("every name wrapped, 10 rows") << file(10, every) << true;
    QTest::newRow("every name wrapped, 2040 rows") << file(2040, every) << true;
    QTest::newRow("every name wrapped, 2100 rows") << file(2100, every) << true;
    QTest::newRow("every name wrapped, 2047 rows: the escape in doubt") << file(2047, every) << false;
    QTest::newRow("one name wrapped at row 5 of 3000") << file(3000, [](int i) { return i == 5; }) << true;
    QTest::newRow("one name wrapped at row 5 of 1000, a doubled apostrophe at row 7")
        << file(
               1000, [](int i) { return i == 5; }, 7, "'it''s'")
        << true;
    QTest::newRow("names wrapped, a number wrapped at row 4")
        << QByteArray("id,n,name\n1,1,'a'\n2,2,'b'\n3,'3','c'\n4,4,'d'\n") << true;
    QTest::newRow("the header alone wrapped") << QByteArray("'id','n',name\n1,2,x\n3,4,y\n5,6,z\n") << true;
    QTest::newRow("no apostrophe among the first lines, a name wrapped past them")
        << file(30000, [](int i) { return i == 25000; }) << true;
    QTest::newRow("apostrophes among the first lines wrapping no value")
        << file(
               1000, [](int) { return false; }, 4, "'quoted")
        << false;
    QTest::newRow("'90s hits among wrapped names") << file(1000, every, 4, "'90s hits") << false;
    QTest::newRow("O'Brien among wrapped names") << file(1000, every, 4, "O'Brien") << false;
  }
  void apostrophe_lines_sniff() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, settled);
    const QString path = tavrix_test::write_file(dir_, QStringLiteral("f.csv"), bytes);
    const std::optional<CsvSniff> mine = sniff_of_apostrophe_lines(path, ',');
    QCOMPARE(mine.has_value(), settled);
    if (!settled) return;
    const CsvSniff engine = sniff_csv(
        Engine::instance().thread_connection(), quote_literal(path),
        QStringLiteral(", encoding = 'utf-8', delim = ',', buffer_size = %1, comment = ''").arg(SMALL_BUFFER_BYTES));
    QCOMPARE(mine->names, engine.names);
    QCOMPARE(mine->types, engine.types);
    QCOMPARE(mine->header, engine.header);
    QCOMPARE(mine->delim, engine.delim);
    QCOMPARE(mine->quote, engine.quote);
    QCOMPARE(mine->escape, engine.escape);
    QCOMPARE(mine->new_line, engine.new_line);
  }

  // A column only rows far down hold (the rows above one field narrower): typed by the whole file's counts of its
  // values as any column is, dates with their format and true/false; codes of leading zeros stay text. The note names
  // the added column and its lines, and what its values tell.
  void added_columns_far_down_data() {
    add_read_without_sniff_columns();
    struct Extra {
      const char* name;
      QList<QByteArray> fields;  // the long rows' extra fields, in order
      QStringList cells;
      QString type, note;  // note: after the rows' note, %1 the long rows' lines, %2 and %3 the first and second's
      int sniffs_met = 1;  // the sniffs where the sniffer meets the column (row 500 of 1,000)
    };
    const QString zeros =
        "; the column \"Unnamed: 3\" holds whole numbers written with a leading zero (\"007\") and "
        "was kept as text, as written: %2";
    const QList<Extra> extras{
        {"an ISO date", {"2024-03-05"}, {"2024-03-05"}, "datetime64[ns]", QString()},
        {"a day-first date", {"25/02/2024"}, {"2024-02-25"}, "datetime64[ns]", QString()},
        {"a month-first date", {"02/25/2024"}, {"2024-02-25"}, "datetime64[ns]", QString()},
        {"dates of either order",
         {"01/02/2024", "03/04/2024"},
         {"2024-02-01", "2024-04-03"},
         "datetime64[ns]",
         "; the dates in \"Unnamed: 3\" read as day/month or month/day alike; they were read as day/month "
         "(31/12/2024): %1"},
        {"a day-first date and time", {"25/02/2024 10:30:00"}, {"2024-02-25 10:30:00"}, "datetime64[ns]", QString()},
        {"dates and times told month first",
         {"01/02/2024 10:30", "02/25/2024 10:30"},
         {"2024-01-02 10:30:00", "2024-02-25 10:30:00"},
         "datetime64[ns]",
         QString()},
        {"true and false", {"true", "False"}, {"True", "False"}, "bool", QString()},
        {"true, NA and false",
         {"true", "NA", "false"},
         {"True", "", "False"},
         "bool",
         "; the true/false column \"Unnamed: 3\" holds \"NA\" for a missing value, read as missing: %3",
         2},
        {"a code of leading zeros", {"007"}, {"007"}, "object", zeros},
        {"codes of leading zeros and a number", {"007", "12"}, {"007", "12"}, "object", zeros}};
    for (const Extra& e : extras)
      for (const auto& [count, at] : {std::pair{1000, 500}, std::pair{30000, 25000}}) {
        QList<int> long_at;
        for (int k = 0; k < e.fields.size(); ++k) long_at << at + k * 7;
        const auto [b, rows] = rows_of("a,b,c\n", count, [&](int i) {
          const QByteArray n = QByteArray::number(i), line = n + ",x" + n + "," + n;
          const int k = static_cast<int>(long_at.indexOf(i));
          return std::pair{line + (k >= 0 ? "," + e.fields[k] : QByteArray()) + "\n",
                           QString::fromLatin1(line).replace(',', '|') + '|' + (k >= 0 ? e.cells[k] : QString())};
        });
        QStringList lines;
        for (const int i : long_at) lines << QString::number(i + 1);
        const QString line_text = (lines.size() == 1 ? "line " : "lines ") + lines.join(", ");
        QTest::newRow(qPrintable(QStringLiteral("%1 at row %2 of %3").arg(e.name).arg(at).arg(count)))
            << b << QStringList{"a", "b", "c", "Unnamed: 3"} << QStringList{"int64", "object", "int64", e.type} << rows
            << QStringLiteral("f.csv: %1 had more fields, kept in the added column \"Unnamed: 3\": %2")
                       .arg(lines.size() == 1 ? "1 row" : QString("%1 rows").arg(lines.size()), line_text) +
                   QString(e.note)
                       .replace("%2", "line " + lines.first())
                       .replace("%3", "line " + lines.value(1))
                       .replace("%1", line_text) +
                   "."
            << (count == 1000 ? e.sniffs_met : 0);
      }
  }
  void added_columns_far_down() { read_without_sniff(); }

  // Values past the rows the sniffer reads that the whole file's scan does not keep under the first lines' sniff (a
  // date and time among dates, a row of another width): the sniffer would answer the
  // first lines alone, so their sniff stands for it and the scan's counts settle the rest, with no sniff.
  void read_without_sniff_constructor_data() {
    add_read_without_sniff_columns();
    const QStringList nv{"n", "v"};
    const QString with_times =
        "f.csv: the date column \"v\" holds dates with a time of day too and was read as dates and times: line 25001.";
    // A file of 30,000 rows "n,v" whose row 25,000 holds `odd` (and its cell `cell`), every other one `usual`.
    auto late = [](const QByteArray& usual, const QString& usual_cell, const QByteArray& odd, const QString& cell) {
      return rows_of("n,v\n", 30000, [=](int i) {
        const bool at = i == 25000;
        return std::pair{QByteArray::number(i) + "," + (at ? odd : usual) + "\n",
                         QStringLiteral("%1|%2").arg(i).arg(at ? cell : usual_cell)};
      });
    };
    {
      const auto [b, rows] = late("2024-01-13", "2024-01-13 00:00:00", "2024-01-13 10:30:00", "2024-01-13 10:30:00");
      QTest::newRow("a date and time at row 25,000 of dates")
          << b << nv << QStringList{"int64", "datetime64[ns]"} << rows << with_times << 0;
    }
    {
      const auto [b, rows] =
          late("\"2024-01-13\"", "2024-01-13 00:00:00", "\"2024-01-13 10:30:00\"", "2024-01-13 10:30:00");
      QTest::newRow("a date and time at row 25,000 of quoted dates")
          << b << nv << QStringList{"int64", "datetime64[ns]"} << rows << with_times << 0;
    }
    {
      const auto [b, rows] = rows_of("a,b,c\n", 30000, [](int i) {
        const QByteArray n = QByteArray::number(i);
        return i == 25000 ? std::pair{n + ",x\n", QStringLiteral("%1|x|").arg(i)}
                          : std::pair{n + ",x," + n + "\n", QStringLiteral("%1|x|%1").arg(i)};
      });
      QTest::newRow("a short row at row 25,000 of 30,000")
          << b << QStringList{"a", "b", "c"} << QStringList{"int64", "object", "int64"} << rows
          << "f.csv: 1 row had fewer fields than the header and was padded with empty values: line 25001." << 0;
    }
  }
  void read_without_sniff_constructor() { read_without_sniff(); }
  // Day and month dates with a time of day whose order only a value past the sampled rows tells: the whole file's
  // counts choose the order for every value; where either order reads them all, the day first and a note that says
  // so; where none reads them all, text as written and named.
  void timestamps_ordered_past_sample_data() {
    add_read_without_sniff_columns();
    const QStringList nv{"n", "when"}, stamp{"int64", "datetime64[ns]"}, text{"int64", "object"};
    struct Case {
      const char* name;
      QByteArray usual, odd;  // the value of every row, and of row 25,000
      QString usual_cell, odd_cell;
      bool stamps;
      QString note;
    };
    const QString either =
        "f.csv: the dates in \"when\" read as day/month or month/day alike; they were read as day/month (31/12/2024): "
        "lines 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 and 29990 more.";
    const QList<Case> cases{
        {"day first with minutes", "01/02/2024 10:30", "25/02/2024 10:30", "2024-02-01 10:30:00", "2024-02-25 10:30:00",
         true, QString()},
        {"month first with minutes", "01/02/2024 10:30", "02/25/2024 10:30", "2024-01-02 10:30:00",
         "2024-02-25 10:30:00", true, QString()},
        {"day first with seconds", "01/02/2024 10:30:15", "25/02/2024 10:30:15", "2024-02-01 10:30:15",
         "2024-02-25 10:30:15", true, QString()},
        {"month first with seconds", "01/02/2024 10:30:15", "02/25/2024 10:30:15", "2024-01-02 10:30:15",
         "2024-02-25 10:30:15", true, QString()},
        {"day first with dashes and minutes", "01-02-2024 10:30", "25-02-2024 10:30", "2024-02-01 10:30:00",
         "2024-02-25 10:30:00", true, QString()},
        {"either order with seconds", "01/02/2024 10:30:15", "03/04/2024 10:30:15", "2024-02-01 10:30:15",
         "2024-04-03 10:30:15", true, either},
        {"either order with minutes", "01/02/2024 10:30", "03/04/2024 10:30", "2024-02-01 10:30:00",
         "2024-04-03 10:30:00", true, either},
        {"month first at row 25,000 and day first at the end", "01/02/2024 10:30:15", "02/25/2024 10:30:15",
         "01/02/2024 10:30:15", "02/25/2024 10:30:15", false,
         "f.csv: the column \"when\" holds date and time values and other text (\"02/25/2024 10:30:15\") and was kept "
         "as text: line 25001."}};
    for (const Case& c : cases) {
      const bool crossed = !c.stamps;
      const auto [b, rows] = rows_of("n,when\n", 30000, [&](int i) {
        const bool odd = i == 25000;
        const QByteArray v = odd ? c.odd : crossed && i == 30000 ? QByteArray("25/02/2024 10:30:15") : c.usual;
        const QString cell = odd ? c.odd_cell : crossed && i == 30000 ? QString("25/02/2024 10:30:15") : c.usual_cell;
        return std::pair{QByteArray::number(i) + "," + v + "\n", QStringLiteral("%1|%2").arg(i).arg(cell)};
      });
      QTest::newRow(c.name) << b << nv << (c.stamps ? stamp : text) << rows << c.note << (c.stamps ? 0 : -1);
    }
  }
  void timestamps_ordered_past_sample() { read_without_sniff(); }
  // The same beside other columns and values: a word for a missing value, a second column told the other way, dates
  // of their own order, dots.
  void timestamps_ordered_past_sample_beside_others_data() {
    add_read_without_sniff_columns();
    const QStringList stamp{"int64", "datetime64[ns]"};
    // 30,000 rows `i,<value>`, the value and its cell by `at(i)`.
    const auto file = [](const QByteArray& header, const std::function<std::pair<QByteArray, QString>(int)>& at) {
      return rows_of(header, 30000, [&](int i) {
        const auto [v, cell] = at(i);
        return std::pair{QByteArray::number(i) + "," + v + "\n", QStringLiteral("%1|%2").arg(i).arg(cell)};
      });
    };
    {
      const auto [b, rows] = file("n,when\n", [](int i) {
        if (i == 10) return std::pair{QByteArray("NA"), QString()};
        if (i == 25000) return std::pair{QByteArray("25/02/2024 10:30:15"), QString("2024-02-25 10:30:15")};
        return std::pair{QByteArray("01/02/2024 10:30:15"), QString("2024-02-01 10:30:15")};
      });
      QTest::newRow("day first past the sample beside NA")
          << b << QStringList{"n", "when"} << stamp << rows
          << "f.csv: the date and time column \"when\" holds \"NA\" for a missing value, read as missing: line 11."
          << 0;
    }
    {
      const auto [b, rows] = file("n,when\n", [](int i) {
        if (i == 25000) return std::pair{QByteArray("25.02.2024 10:30:15"), QString("2024-02-25 10:30:15")};
        return std::pair{QByteArray("01.02.2024 10:30:15"), QString("2024-02-01 10:30:15")};
      });
      QTest::newRow("day first with dots") << b << QStringList{"n", "when"} << stamp << rows << QString() << 0;
    }
    {
      const auto [b, rows] = file("n,from,to\n", [](int i) {
        const QByteArray from = i == 25000 ? "25/02/2024 10:30:15" : "01/02/2024 10:30:15";
        const QByteArray to = i == 26000 ? "02/25/2024 11:00:00" : "01/02/2024 11:00:00";
        return std::pair{from + "," + to, QString("%1|%2")
                                              .arg(i == 25000 ? "2024-02-25 10:30:15" : "2024-02-01 10:30:15")
                                              .arg(i == 26000 ? "2024-02-25 11:00:00" : "2024-01-02 11:00:00")};
      });
      QTest::newRow("two columns told in other orders")
          << b << QStringList{"n", "from", "to"} << QStringList{"int64", "datetime64[ns]", "datetime64[ns]"} << rows
          << QString() << 0;
    }
    {
      const auto [b, rows] = file("n,day,when\n", [](int i) {
        const QByteArray when = i == 25000 ? "25/02/2024 10:30:15" : "01/02/2024 10:30:15";
        return std::pair{"01/31/2024," + when,
                         QString("2024-01-31|%1").arg(i == 25000 ? "2024-02-25 10:30:15" : "2024-02-01 10:30:15")};
      });
      QTest::newRow("beside month-first dates")
          << b << QStringList{"n", "day", "when"} << QStringList{"int64", "datetime64[ns]", "datetime64[ns]"} << rows
          << QString() << 0;
    }
  }
  void timestamps_ordered_past_sample_beside_others() { read_without_sniff(); }
  // Timestamps with a UTC offset beside timestamps without one: text as written, the instants named.
  void timestamps_with_and_without_offsets_data() {
    TableRows rows;
    tavrix_test::reader_tables::zoned_beside_local_stamps_rows(rows);
  }
  void timestamps_with_and_without_offsets() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, types);
    QFETCH(QStringList, rows);
    QFETCH(QString, warning);
    QFETCH(qint64, reads);
    QFETCH(int, sniffs);
    check_read(tavrix_test::write_file(dir_, QStringLiteral("f.csv"), bytes), columns, types, rows, warning,
               {.reads = reads, .sniffs = sniffs});
  }
  // Dates and times no datetime column holds (years of a sign or five digits, a 'T' beside a blank) are text as
  // written, named with the first that stops them and its line, wherever it stands.
  void date_texts_named_data() {
    TableRows rows;
    date_texts_named_rows(rows);
  }
  void date_texts_named() { read_without_sniff(); }

  // A quote mark a backslash escapes right before a separator inside a quoted value (`"12\", pipe"`): under the
  // plain rule the value closes there and the record gains a field; only the escape gives every record the header's
  // width, a title or comment line above the header keeping its own. Read with the escape and named, at any place in
  // files of any size, beside doubled quotes or quote marks inside unquoted values too.
  void backslash_quotes_in_values_data() {
    add_read_without_sniff_columns();
    const QStringList cols{"id", "path", "n"}, types{"int64", "object", "int64"};
    const QString note = QStringLiteral("f.csv: quotes inside values were written escaped with \"\\\": line %1");
    const QString title = QStringLiteral("; skipped 1 line above the header.");
    const QString comment = QStringLiteral("; skipped 1 comment line (\"#\") above the header.");
    QTest::newRow("a quote mark inside an unquoted value elsewhere")
        << QByteArray("id,path,n\n1,\"12\\\", pipe\",7\n2,12\" x,8\n") << cols << types
        << QStringList{"1|12\", pipe|7", "2|12\" x|8"} << note.arg(2) + "." << 1;
    // `id,path,n` rows below `top`, row `at` of `rows` holding `odd` (read as `cell`), every 11th `other` (`cell2`).
    const auto file = [&](const QByteArray& top, int at, int rows, const QByteArray& odd, const QString& cell,
                          const QByteArray& other, const QString& cell2) {
      return rows_of(top + "id,path,n\n", rows, [&](int i) {
        const QByteArray n = QByteArray::number(i);
        const bool odd_too = !other.isEmpty() && i % 11 == 0 && i != at;
        return std::pair{n + "," +
                             (i == at   ? odd
                              : odd_too ? other
                                        : "p " + n) +
                             "," + n + "\n",
                         QStringLiteral("%1|%2|%1")
                             .arg(i)
                             .arg(i == at   ? cell
                                  : odd_too ? cell2
                                            : QStringLiteral("p %1").arg(i))};
      });
    };
    const QByteArray escaped = "\"12\\\", pipe\"";
    const QString escaped_cell = QStringLiteral("12\", pipe");
    // The engine's sniff, and again below the title. (Past the engine's sample, at row 25,000 of 30,000, the rows
    // read so before.)
    for (const auto& [at, rows] : QList<std::pair<int, int>>{{1, 1}, {4, 4}, {500, 1000}}) {
      for (const auto& [top, said, what] : {std::tuple{QByteArray("my export\n"), title, "a title line"},
                                            std::tuple{QByteArray("# my export\n"), comment, "a comment line"}}) {
        const auto [b, cells] = file(top, at, rows, escaped, escaped_cell, {}, {});
        QTest::addRow("an escaped quote before a separator below %s at row %d of %d", what, at, rows)
            << b << cols << types << cells << note.arg(at + 2) + said << 2;
      }
    }
    for (const auto& [at, rows] : QList<std::pair<int, int>>{{1, 1}, {4, 4}}) {
      const auto [b, cells] =
          file("my export\n", at, rows, escaped, escaped_cell, "\"say \"\"hi\"\"\"", QStringLiteral("say \"hi\""));
      QTest::addRow("an escaped quote before a separator beside doubled quotes below a title at row %d of %d", at, rows)
          << b << cols << types << cells << note.arg(at + 2) + title << 2;
    }
    // A value over two lines in a file that doubles its quotes, the escaped quote on its second line, past the
    // lines the engine's sniff reads it under: read whole, the note naming that line.
    {
      const auto [b, cells] = file({}, 500, 1000, "\"a\nb \\\"c\\\" d\"", QStringLiteral("a\nb \"c\" d"),
                                   "\"say \"\"hi\"\"\"", QStringLiteral("say \"hi\""));
      QTest::newRow("an escaped quote on the second line of a value beside doubled quotes at row 500 of 1000")
          << b << cols << types << cells << note.arg(502) + "." << 0;
    }
  }
  void backslash_quotes_in_values() { read_without_sniff(); }

 private:
  // One row of a read_without_sniff table, its bytes written as `name`.
  void read_without_sniff_as(const QString& name) {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, types);
    QFETCH(QStringList, rows);
    QFETCH(QString, warning);
    QFETCH(int, sniffs);
    const QString path = tavrix_test::write_file(dir_, name, bytes);
    if (sniffs >= 0) {
      check_read(path, columns, types, rows, warning, {.reads = 1, .sniffs = sniffs});
      return;
    }
    ReadOutcome out;
    tavrix_test::EngineCounts got;
    tavrix_test::counted_read(path, out, got);
    if (QTest::currentTestFailed()) return;
    check_frame(out, columns, types, rows, warning);
    if (QTest::currentTestFailed()) return;
    QVERIFY(got.sniffs > 0);
  }
  // `escape`: the engine is told it escapes the quote (none: the quote itself).
  void compare_first_lines_sniff(const QByteArray& bytes, char delim, bool latin1, bool settled, char comment = '\0',
                                 char escape = '\0') {
    const QString path = tavrix_test::write_file(dir_, QStringLiteral("f.csv"), bytes);
    const char quote = bytes.contains('"') ? '"' : '\0';
    const std::optional<CsvSniff> mine =
        sniff_of_first_lines(path, delim, quote, nullptr, latin1, 0, false, true, comment, false, {}, escape);
    QCOMPARE(mine.has_value(), settled);
    if (!settled) return;
    const CsvSniff engine =
        sniff_csv(Engine::instance().thread_connection(), quote_literal(path),
                  QStringLiteral(", encoding = '%1', delim = %2%3, buffer_size = %4, comment = %5")
                      .arg(latin1 ? QStringLiteral("latin-1") : QStringLiteral("utf-8"),
                           quote_literal(QString(QLatin1Char(delim))),
                           quote == '\0'    ? QStringLiteral(", quote = '', escape = ''")
                           : escape != '\0' ? QStringLiteral(", quote = '\"', escape = '%1'").arg(QLatin1Char(escape))
                                            : QStringLiteral(", quote = '\"', escape = '\"'"))
                      .arg(SMALL_BUFFER_BYTES)
                      .arg(quote_literal(comment == '\0' ? QString() : QString(QLatin1Char(comment)))));
    QCOMPARE(mine->names, engine.names);
    QCOMPARE(mine->types, engine.types);
    QCOMPARE(mine->header, engine.header);
    QCOMPARE(mine->skip, engine.skip);
    QCOMPARE(mine->delim, engine.delim);
    QCOMPARE(mine->quote, engine.quote);
    QCOMPARE(mine->escape, engine.escape);
    QCOMPARE(mine->new_line, engine.new_line);
    QCOMPARE(mine->comment, engine.comment);
    QCOMPARE(mine->date_format, engine.date_format);
    QCOMPARE(mine->timestamp_format, engine.timestamp_format);
  }
};

QTEST_GUILESS_MAIN(TestReaderWholeFile)
#include "tst_reader_whole_file.moc"
