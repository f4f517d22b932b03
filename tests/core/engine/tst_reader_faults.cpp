// Small files that once came out of the reader altered: a stray quote, stray bytes of another encoding, a
// read buffer cutting quoted records, a header guessed after comment lines, zero bytes, spaces as the
// separator, a missing separator. Each row gives every cell the reader must load, the columns and the note.
#include <QStringEncoder>
#include <QtTest>

#include "core/common/reader_checks.h"
#include "support/reader_fixture_files.h"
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
using tavrix_test::check_counts;
using tavrix_test::check_frame;
using tavrix_test::check_read;
using tavrix_test::counted_read;
using tavrix_test::EngineCounts;
using tavrix_test::joined_rows;
using tavrix_test::read_file;

using tavrix_test::reader_tables::reader_faults_fixtures_rows;
using tavrix_test::reader_tables::record_like_notes;
using tavrix_test::reader_tables::TableRows;
using tavrix_test::reader_tables::wide_record_like_notes;

class TestReaderFaults : public QObject {
  Q_OBJECT
  QString dir_;

 private slots:
  void initTestCase() { dir_ = tavrix_test::temp_dir(QStringLiteral("reader_faults")); }

  void fixtures_data() {
    TableRows rows;
    reader_faults_fixtures_rows(rows);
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

  // A stray quote in the header, whose fields outnumber the rows': the columns are typed by every row, wherever the
  // odd value stands, and the file is read once. `odd`: the row of the odd value, as loaded; `reads`: as in
  // reads_a_file_needs.
  void undescribed_columns_by_every_row_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<int>("at");
    QTest::addColumn<QString>("odd");
    QTest::addColumn<QString>("note");
    QTest::addColumn<qint64>("reads");
    const auto file = [](const QByteArray& header, int rows, int at, const QByteArray& odd,
                         const std::function<QByteArray(int)>& row) {
      QByteArray b = header;
      for (int i = 1; i <= rows; ++i) b += i == at ? odd : row(i);
      return b;
    };
    const auto plus = [](int i) {
      return QByteArray::number(i) + ",\"y\"\"z\",+" + QByteArray::number(i).rightJustified(4, '0') + ".5\n";
    };
    const auto padded = [](int rows) {
      return QStringLiteral(
                 "%1 rows had fewer fields than the header and were padded with empty values: lines 2, 3, 4, "
                 "5, 6, 7, 8, 9, 10, 11 and %2 more")
          .arg(rows)
          .arg(rows - 10);
    };
    const QStringList decimal{"int64", "object", "decimal", "object"}, text{"int64", "object", "object", "object"};
    for (const auto& [rows, at] : {std::pair{30000, 25000}, std::pair{1000, 500}}) {
      const QByteArray n = QByteArray::number(at);
      const QString tag = QStringLiteral(" at row %1 of %2").arg(at).arg(rows);
      QTest::addRow("%s", qPrintable("an exact decimal among floats" + tag))
          << file("a,b,c\",x\n", rows, at, n + ",\"y\"\"z\",+0012.1234567890123456789\n", plus) << decimal << at
          << QString(n + "|y\"z|12.1234567890123456789|") << padded(rows) + QStringLiteral(".") << qint64(1);
      QTest::addRow("%s", qPrintable("a text among floats" + tag))
          << file("a,b,c\",x\n", rows, at, n + ",\"y\"\"z\",abc\n", plus) << text << at << QString(n + "|y\"z|abc|")
          << padded(rows) + QStringLiteral(
                                "; the column \"c\"\" holds number values and other text (\"abc\") and was "
                                "kept as text: line %1.")
                                .arg(at + 1)
          << qint64(1);
      // A semicolon file's one decimal comma: its dots between three digits separate thousands in every row.
      const auto dots = [](int i) {
        return QByteArray::number(i) + ";\"y\"\"z\";" + QByteArray::number(i % 7) + "." +
               QByteArray::number(i * 37 % 1000).rightJustified(3, '0') + ";" + QByteArray::number(i) + "\n";
      };
      QTest::addRow("%s", qPrintable("a decimal comma beside dots between thousands" + tag))
          << file("a;b;c\";x\n", rows, at, n + ";\"y\"\"z\";3.000;1,5\n", dots)
          << QStringList{"int64", "object", "int64", "float64"} << at << QString(n + "|y\"z|3000|1.5")
          << QStringLiteral(
                 "the column \"x\" was read as numbers written with a decimal comma; the column \"c\"\" was "
                 "read as whole numbers with a dot between thousands.")
          << qint64(1);
    }
    // A header wider than the rows, with a quoted field, over rows that each break the quoting: the file is read with
    // no quote, as the whole file's scan without one counts its columns (the rows are counted apart), and its lines
    // tell that no row's quotes give the header's fields: the engine reads it once.
    const auto broken = [](int i) { return QByteArray::number(i) + ",\"y\"z\",+" + QByteArray::number(i) + ".5\n"; };
    const QStringList wide_text{"int64", "object", "object", "object", "object"};
    const QByteArray long_digits = "1.12345678901234567890123456789012345678901";
    for (const auto& [rows, at] : {std::pair{30000, 25000}, std::pair{1000, 500}}) {
      const QByteArray n = QByteArray::number(at);
      const QString tag = QStringLiteral(" at row %1 of %2").arg(at).arg(rows);
      const QString head = QStringLiteral(
                               "quote marks were kept as part of the values: most rows do not follow the quoting; "
                               "%1; ")
                               .arg(padded(rows));
      QTest::addRow("%s", qPrintable("a number beyond a float's range among signed floats, quotes broken" + tag))
          << file("a,b,c,\"x\",2.5\n", rows, at, n + ",\"y\"z\",1.5e400\n", broken) << wide_text << at
          << QString(n + "|\"y\"z\"|1.5e400||")
          << head + QStringLiteral(
                        "the column \"c\" holds numbers beyond the range of a float (\"1.5e400\") and was kept as "
                        "text: line %1.")
                        .arg(at + 1)
          << qint64(1);
      QTest::addRow("%s", qPrintable("more digits than a decimal holds among signed floats, quotes broken" + tag))
          << file("a,b,c,\"x\",2.5\n", rows, at, n + ",\"y\"z\"," + long_digits + "\n", broken) << wide_text << at
          << QString(n + "|\"y\"z\"|" + long_digits + "||")
          << head + FileReader::long_digits_note({QStringLiteral("c")}) + QStringLiteral(".") << qint64(1);
      const auto signed_whole = [](int i) {
        return QByteArray::number(i) + ",\"y\"z\",+" + QByteArray::number(i) + "\n";
      };
      QTest::addRow("%s", qPrintable("a whole number beyond 64 bits among signed whole numbers, quotes broken" + tag))
          << file("a,b,c,\"x\",2.5\n", rows, at, n + ",\"y\"z\",123456789012345678901234\n", signed_whole) << wide_text
          << at << QString(n + "|\"y\"z\"|123456789012345678901234||")
          << head + QStringLiteral(
                        "the column \"c\" holds whole numbers beyond the 64-bit range and was kept as text so that "
                        "every value stays exact: line %1.")
                        .arg(at + 1)
          << qint64(1);
      // A few texts among whole numbers, signed or not, are named as among floats (past the sniffed rows, unsigned
      // whole numbers are the sniff's integers, met by the read).
      for (const QByteArray& sign : {QByteArray(), QByteArray("+")}) {
        if (sign.isEmpty() && at > 20480) continue;
        const auto whole = [sign](int i) {
          return QByteArray::number(i) + ",\"y\"z\"," + sign + QByteArray::number(i) + "\n";
        };
        QTest::addRow("%s", qPrintable("a text among " + QString(sign.isEmpty() ? "" : "signed ") +
                                       "whole numbers, quotes broken" + tag))
            << file("a,b,c,\"x\",2.5\n", rows, at, n + ",\"y\"z\",abc\n", whole) << wide_text << at
            << QString(n + "|\"y\"z\"|abc||")
            << head +
                   QStringLiteral(
                       "the column \"c\" holds number values and other text (\"abc\") and was kept as text: line %1.")
                       .arg(at + 1)
            << qint64(1);
      }
    }
  }
  void undescribed_columns_by_every_row() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, types);
    QFETCH(int, at);
    QFETCH(QString, odd);
    QFETCH(QString, note);
    QFETCH(qint64, reads);
    ReadOutcome out;
    EngineCounts got;
    counted_read(tavrix_test::write_file(dir_, QStringLiteral("u.csv"), bytes), out, got);
    if (QTest::currentTestFailed()) return;
    auto f = DataFrame::from_table(out.table);
    QCOMPARE(f->value_type_names(), types);
    QCOMPARE(joined_rows(f).value(at - 1), odd);
    QCOMPARE(out.warning, QStringLiteral("u.csv: ") + note);
    check_counts(got, {.reads = reads});
  }

  // What a file needs of the read is decided before it: records the engine's parts would lose are read in one part
  // at once, ordinary notes over lines in parts, and a quote the whole file's scan found broken, or a short file's
  // uneven rows, go straight to what mends them. `reads`: the engine's reads of the load; `cells`: every row's cells
  // joined with '|' (none: not asked).
  void reads_a_file_needs_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("rows");
    QTest::addColumn<qint64>("reads");
    QTest::addColumn<qint64>("in_one_part");  // of them, reads in one part
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QString>("note");  // after the file's name and a colon
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QStringList>("types");  // none: not asked
    QStringList cells, names, types;
    const QStringList notes_names{"id", "cat", "n", "score", "note"},
        notes_types{"int64", "object", "int64", "float64", "object"};
    const QByteArray notes = record_like_notes(15000, cells);
    QTest::newRow("record-like lines in notes over 2 MB parts")
        << notes << qint64(15000) << qint64(1) << qint64(1) << cells << QString() << notes_names << notes_types;
    cells.clear();
    const QByteArray wide = wide_record_like_notes(65, 6000, names, types, cells);
    QTest::newRow("record-like lines in notes, 65 columns")
        << wide << qint64(6000) << qint64(1) << qint64(1) << cells << QString() << names << types;
    const QStringList id_note_n{"id", "note", "n"}, id_desc_n{"id", "desc", "n"}, id_name_n{"id", "name", "n"};
    const QStringList whole_text_whole{"int64", "object", "int64"}, whole_text_text{"int64", "object", "object"};
    QByteArray plain = "id,note,n\n", record_like = plain;
    QStringList plain_cells, record_like_cells;
    for (int i = 1; i <= 1000; ++i) {
      const QByteArray k = QByteArray::number(i);
      plain += k + ",\"order " + k + "\nhandle, with care\"," + k + "\n";
      plain_cells << k + "|order " + k + "\nhandle, with care|" + k;
      record_like += k + ",\"see\n" + k + ",x," + k + "\nthanks\"," + k + "\n";
      record_like_cells << k + "|see\n" + k + ",x," + k + "\nthanks|" + k;
    }
    QTest::newRow("notes of two lines, 1,000 records")
        << plain << qint64(1000) << qint64(1) << qint64(0) << plain_cells << QString() << id_note_n << whole_text_whole;
    QTest::newRow("notes holding a line of a record's form, 1,000 records")
        << record_like << qint64(1000) << qint64(1) << qint64(1) << record_like_cells << QString() << id_note_n
        << whole_text_whole;
    // A quote that closes before more text breaks its row: the rows that do are found line by line where no quoted
    // value runs over lines, the copy is repaired before the read and its own scan types the columns. Doubled quotes
    // inside a value and a quote inside an unquoted field follow the quoting, as the engine reads them.
    const auto broken = [](int rows, int at, const QByteArray& end, QStringList& out) {
      QByteArray b = "id,desc,n" + end;
      out.clear();
      for (int i = 1; i <= rows; ++i) {
        const QByteArray k = QByteArray::number(i);
        const bool odd = rows == 1000 && (i == 300 || i == 600);
        b += k +
             (i == at           ? ",\"a, \"b\",\"\"x"
              : i == 300 && odd ? ",\"say \"\"hi\"\"\",x"
              : odd             ? ",12\" pipe,x"
                                : ",\"a, b\",x") +
             end;
        out << k + (i == at ? "|a, \"b|\"x" : i == 300 && odd ? "|say \"hi\"|x" : odd ? "|12\" pipe|x" : "|a, b|x");
      }
      return b;
    };
    const auto broken_note = [](int at) {
      return QStringLiteral(
                 "1 row could not be read exactly under the file's quoting: line %1; its fields were kept "
                 "as read.")
          .arg(at + 1);
    };
    for (const auto& [rows, at, end] : {std::tuple{30000, 25000, "\n"}, std::tuple{30000, 25000, "\r\n"},
                                        std::tuple{1000, 4, "\n"}, std::tuple{1000, 900, "\r\n"}}) {
      const QByteArray b = broken(rows, at, end, cells);
      QTest::addRow("a broken quote at row %d of %d%s%s", at, rows,
                    rows == 1000 ? ", doubled quotes, an inch mark" : "", QByteArray(end) == "\r\n" ? ", CRLF" : "")
          << b << qint64(rows) << qint64(1) << qint64(0) << cells << broken_note(at) << id_desc_n << whole_text_text;
    }
    // The same among notes whose quoted line breaks make records of two lines: the scan follows each record over its
    // lines, so that the broken row is found without the engine and the file is read once.
    const auto broken_over_lines = [](int rows, int at, const QByteArray& end, QStringList& out, qint64& line) {
      QByteArray b = "id,desc,n" + end;
      out.clear();
      line = 0;
      for (int i = 1, at_line = 2; i <= rows; ++i) {
        const QByteArray k = QByteArray::number(i), note = "note " + k + end + "second";
        const bool two = i % 7 == 0;
        if (i == at) line = at_line;
        b += k + (i == at ? ",\"a, \"b\",\"\"x" : two ? ",\"" + note + "\",x" : ",\"a, b\",x") + end;
        out << k + (i == at ? "|a, \"b|\"x" : two ? "|" + note + "|x" : "|a, b|x");
        at_line += two ? 2 : 1;
      }
      return b;
    };
    for (const auto& [rows, at, end] : {std::tuple{30000, 25000, "\n"}, std::tuple{30000, 25000, "\r\n"},
                                        std::tuple{1000, 4, "\n"}, std::tuple{1000, 500, "\r\n"}}) {
      qint64 line = 0;
      const QByteArray b = broken_over_lines(rows, at, end, cells, line);
      QTest::addRow("a broken quote at row %d of %d among notes of two lines%s", at, rows,
                    QByteArray(end) == "\r\n" ? ", CRLF" : "")
          << b << qint64(rows) << qint64(1) << qint64(0) << cells << broken_note(static_cast<int>(line) - 1)
          << id_desc_n << whole_text_text;
    }
    // Comment lines above the header and among the rows, and a quote never closed: the copy without the comment lines
    // keeps the quoting's escape, so that the whole file's counts type its columns and it is read once.
    QByteArray orders = "# orders export, part 1\n# orders export, part 2\nid,name,amount\n";
    for (int i = 1; i <= 120; ++i) {
      if (i % 30 == 8) orders += "# checkpoint\n";
      orders += QByteArray::number(i) + (i == 25 ? ",\"broken, field," : ",name " + QByteArray::number(i) + ",") +
                QByteArray::number(i * 10) + "\n";
    }
    QTest::newRow("comment lines and a quote never closed, 120 rows")
        << orders << qint64(120) << qint64(1) << qint64(0) << QStringList() << QString()
        << QStringList{"id", "name", "amount"} << whole_text_whole;
    // A quote mark inside an unquoted field is text to the engine, as to the scan: the scan's records are the engine's,
    // so the rows of another width are known before the one read, in one part as every ragged read.
    QTest::newRow("a stray quote in a short file's header")
        << QByteArray("a,b,c\",2.5\n2,\"y\"\"z\",\n3,,7\n") << qint64(2) << qint64(1) << qint64(1)
        << QStringList{"2|y\"z||", "3||7|"}
        << "2 rows had fewer fields than the header and were padded with empty values: lines 2, 3."
        << QStringList{"a", "b", "c\"", "2.5"} << QStringList{"int64", "object", "int64", "object"};
    QTest::newRow("a stray quote in a header over a shorter row")
        << QByteArray("a,b,c=1,\"x\",2.5\"z\",\n3,7\n") << qint64(1) << qint64(1) << qint64(1) << QStringList{"3|7||||"}
        << "column 6 has no name in the header and was named \"Unnamed: 5\"; 1 row had fewer fields than the header "
           "and was padded with empty values: line 2."
        << QStringList{"a", "b", "c=1", "x", "2.5\"z\"", "Unnamed: 5"}
        << QStringList{"int64", "int64", "object", "object", "object", "object"};
    // A header whose quoted name has text after its closing quote, over a row whose quote is never closed: both are
    // rewritten, so that the engine's quote does not run on from the header into the row, and the copy's own scan
    // counts its rows of another width, so that the file is read once.
    QTest::newRow("a stray quote in the header over a quote never closed")
        << QByteArray("a1,\"x\"U2.5\n2,\"y\"\"3,,7\n") << qint64(1) << qint64(1) << qint64(1)
        << QStringList{"2|y\"\"3,,7"}
        << "the header could not be read exactly under the file's quoting: line 1; its names were kept as read; 1 row "
           "could not be read exactly under the file's quoting: line 2; its fields were kept as read."
        << QStringList{"a1", "x\"U2.5"} << QStringList{"int64", "object"};
    // Most rows break the quoting (`1,"y"z",1`), so that the file is read with its quotes as text, and one row read so
    // is too long (`4,"a,b"c,4`): that row is rewritten as a broken quoted row, the others kept with their quotes.
    for (const auto& [rows, at] : {std::pair{10, 4}, std::pair{1000, 4}, std::pair{1000, 500}, std::pair{30000, 4},
                                   std::pair{30000, 20481}, std::pair{30000, 30000}}) {
      QByteArray b = "a,b,c\n";
      cells.clear();
      for (int i = 1; i <= rows; ++i) {
        const QByteArray k = QByteArray::number(i);
        b += k + (i == at ? ",\"a,b\"c," : ",\"y\"z\",") + k + "\n";
        cells << k + (i == at ? "|a,b\"c|" : "|\"y\"z\"|") + k;
      }
      QTest::addRow("a broken row too long among rows read with their quotes, row %d of %d", at, rows)
          << b << qint64(rows) << qint64(1) << qint64(1) << cells
          << QStringLiteral(
                 "quote marks were kept as part of the values: most rows do not follow the quoting; 1 row could not "
                 "be read exactly under the file's quoting: line %1; its fields were kept as read.")
                 .arg(at + 1)
          << QStringList{"a", "b", "c"} << whole_text_whole;
    }
    // A broken quote that defeats even the lenient sniff, beside a longer row: the rewritten rows are read with the
    // quote, so that no field shows the quotes of the rewriting.
    QTest::newRow("a broken quote that defeats the lenient sniff, beside a longer row")
        << QByteArray("a,bc\n1,\"x\"Z2.5\n2,\"y\"\"z\",\n3,,7\n") << qint64(3) << qint64(1) << qint64(1)
        << QStringList{"1|x\"Z2.5|", "2|y\"z|", "3||7"}
        << "1 row could not be read exactly under the file's quoting: line 2; its fields were kept as read; 1 row had "
           "more fields, kept in the added column \"Unnamed: 2\": line 4."
        << QStringList{"a", "bc", "Unnamed: 2"} << whole_text_whole;
    // The value over two lines closes into a record whose next field holds a quote: the first line is its own row.
    QTest::newRow("a quote inside a field after a value over lines")
        << QByteArray("a,b,c\n1,\"x.5\nq\",z\"\n3,,7\n") << qint64(3) << qint64(1) << qint64(1)
        << QStringList{"1|x.5|", "q\"|z\"|", "3||7"}
        << "1 row could not be read exactly under the file's quoting: line 2; its fields were kept as read; 2 rows "
           "had fewer fields than the header and were padded with empty values: lines 2, 3."
        << QStringList{"a", "b", "c"} << QStringList{"object", "object", "int64"};
    // Inch marks inside unquoted fields of a file whose other fields are quoted, one row of another width.
    const auto inches = [](int rows, int at, const QByteArray& odd, const QByteArray& odd_cells, QStringList& out) {
      QByteArray b = "id,name,n\n";
      out.clear();
      for (int i = 1; i <= rows; ++i) {
        const QByteArray k = QByteArray::number(i);
        b += i == at ? k + odd + "\n" : k + ",\"city " + k + "\"," + k + "\" pipe\n";
        out << (i == at ? k + odd_cells : k + "|city " + k + "|" + k + "\" pipe");
      }
      return b;
    };
    QTest::newRow("inch marks, a short row at 700 of 1,000")
        << inches(1000, 700, ",x", "|x|", cells) << qint64(1000) << qint64(1) << qint64(1) << cells
        << "1 row had fewer fields than the header and was padded with empty values: line 701." << id_name_n
        << whole_text_text;
    const QByteArray long_row = inches(1000, 700, ",\"x\",7,8", "|x|7|8", cells);
    for (QString& row : cells)
      if (!row.endsWith(QLatin1String("|7|8"))) row += QLatin1Char('|');
    QTest::newRow("inch marks, a long row at 700 of 1,000")
        << long_row << qint64(1000) << qint64(1) << qint64(1) << cells
        << "1 row had more fields, kept in the added column \"Unnamed: 3\": line 701."
        << QStringList{"id", "name", "n", "Unnamed: 3"} << QStringList{"int64", "object", "object", "int64"};
    // With no quoted field anywhere the file is read with no quote, its inch marks text all the same.
    QByteArray unquoted = "id,name,n\n";
    QStringList unquoted_cells;
    for (int i = 1; i <= 1000; ++i) {
      const QByteArray k = QByteArray::number(i);
      unquoted += i == 500 ? k + ",half\n" : k + "," + k + "\" pipe," + QByteArray::number(i * 3) + "\n";
      unquoted_cells << (i == 500 ? k + "|half|" : k + "|" + k + "\" pipe|" + QByteArray::number(i * 3));
    }
    QTest::newRow("inch marks and no quoted field, a short row at 500 of 1,000")
        << unquoted << qint64(1000) << qint64(1) << qint64(1) << unquoted_cells
        << "1 row had fewer fields than the header and was padded with empty values: line 501." << id_name_n
        << whole_text_whole;
    QTest::newRow("inch marks, a short row at 25,000 of 30,000")
        << inches(30000, 25000, ",x", "|x|", cells) << qint64(30000) << qint64(1) << qint64(1) << cells
        << "1 row had fewer fields than the header and was padded with empty values: line 25001." << id_name_n
        << whole_text_text;
    // A title block above and a footer wider than the rows below them: both are left out before the one read.
    QByteArray rain = "Rain, daily\n\ndate;rain\n";
    QStringList rain_cells;
    for (int i = 0; i < 1000; ++i) {
      const QString day = QDate(2024, 1, 1).addDays(i).toString(Qt::ISODate);
      rain += day.toLatin1() + ";" + QByteArray::number(i % 10) + ",5\n";
      rain_cells << QStringLiteral("%1|%2.5").arg(day).arg(i % 10);
    }
    QTest::newRow("a title above and Total;;1234,5 below 1,000 rows of two columns")
        << rain + "\nTotal;;1234,5\n"
        << qint64(1000) << qint64(1) << qint64(0) << rain_cells
        << "skipped 2 lines above the header; skipped 1 footer line below the table: line 1005; the column \"rain\" "
           "was read as numbers written with a decimal comma."
        << QStringList{"date", "rain"} << QStringList{"datetime64[ns]", "float64"};
    // A title right above and a total one field wider right below the rows, no blank line at either end: both are left
    // out before the one read, the total's empty last field with it.
    QByteArray sales = "Sales report\nregion,total,n\n";
    QStringList sales_cells;
    for (int i = 1; i <= 1000; ++i) {
      sales += "r" + QByteArray::number(i) + "," + QByteArray::number(i * 3) + "," + QByteArray::number(i % 4) + "\n";
      sales_cells << QStringLiteral("r%1|%2|%3").arg(i).arg(i * 3).arg(i % 4);
    }
    QTest::newRow("a title above and Total,,60, right below 1,000 rows of three columns")
        << sales + "Total,,60,\n"
        << qint64(1000) << qint64(1) << qint64(0) << sales_cells
        << "skipped 1 line above the header; skipped 1 footer line below the table: line 1003."
        << QStringList{"region", "total", "n"} << QStringList{"object", "int64", "int64"};
    // Separators after a row's last field, past the rows the sniff reads: the engine reads such a row as one of the
    // header's width, and so does the whole file's scan where every field beyond the header is empty (in one part, as
    // every ragged read).
    const auto trailing = [](int rows, const std::function<QByteArray(int)>& after, bool quoted, const QByteArray& end,
                             QStringList& out) {
      QByteArray b = "id,name,n" + end;
      out.clear();
      for (int i = 1; i <= rows; ++i) {
        const QByteArray k = QByteArray::number(i), name = "name " + k, n = QByteArray::number(i * 3);
        b += k + "," + (quoted ? '"' + name + '"' : name) + "," + n + after(i) + end;
        out << k + "|" + name + "|" + n;
      }
      return b;
    };
    const auto every_thousandth = [](int i) { return i > 20480 && i % 1000 == 0 ? QByteArray(",") : QByteArray(); };
    const auto at_25000 = [](int i) { return i == 25000 ? QByteArray(",,") : QByteArray(); };
    QByteArray b = trailing(30000, every_thousandth, false, "\n", cells);
    QTest::newRow("a trailing separator on every 1,000th row past 20,480 of 30,000")
        << b << qint64(30000) << qint64(1) << qint64(1) << cells << QString() << id_name_n << whole_text_whole;
    b = trailing(30000, at_25000, false, "\r\n", cells);
    QTest::newRow("two trailing separators at row 25,000 of 30,000, CRLF")
        << b << qint64(30000) << qint64(1) << qint64(1) << cells << QString() << id_name_n << whole_text_whole;
    b = trailing(30000, at_25000, true, "\n", cells);
    QTest::newRow("two trailing separators at row 25,000 of 30,000, quoted names")
        << b << qint64(30000) << qint64(1) << qint64(1) << cells << QString() << id_name_n << whole_text_whole;
    // Within the rows the sniff reads, such a row's width is the columns': its empty field is kept in an added column,
    // and named.
    const auto at_500 = [](int i) { return i == 500 ? QByteArray(",") : QByteArray(); };
    for (const QByteArray& end : {QByteArray("\n"), QByteArray("\r\n")}) {
      b = trailing(1000, at_500, false, end, cells);
      for (QString& row : cells) row += QLatin1Char('|');
      QTest::addRow("a trailing separator at row 500 of 1,000%s", end.size() == 2 ? ", CRLF" : "")
          << b << qint64(1000) << qint64(1) << qint64(1) << cells
          << "1 row had more fields, kept in the added column \"Unnamed: 3\": line 501."
          << QStringList{"id", "name", "n", "Unnamed: 3"} << QStringList{"int64", "object", "int64", "object"};
    }
    // Longer rows beside rows whose fields beyond the header are empty (`7,y,7,`), which the engine takes for the
    // header's: each longer record's fields, kept by the whole file's scan, tell them apart before the one read. The
    // added columns are the sniffer's where it took such a row's width.
    QByteArray mixed = "a,b,c\n";
    for (int i = 1; i <= 40; ++i)
      mixed += QByteArray::number(i) + (i == 7 ? ",y,7,\n" : i == 9 ? ",z,9,,\n" : i == 12 ? ",q,12,w\n" : ",x,1\n");
    cells.clear();
    for (int i = 1; i <= 40; ++i)
      cells << QByteArray::number(i) + (i == 7 ? "|y|7||" : i == 9 ? "|z|9||" : i == 12 ? "|q|12|w|" : "|x|1||");
    QTest::newRow("an empty field past the header beside a longer row")
        << mixed << qint64(40) << qint64(1) << qint64(1) << cells
        << "1 row had more fields, kept in the added columns \"Unnamed: 3\", \"Unnamed: 4\": line 13."
        << QStringList{"a", "b", "c", "Unnamed: 3", "Unnamed: 4"}
        << QStringList{"int64", "object", "int64", "object", "object"};
    mixed = "a,b,c\n";
    cells.clear();
    for (int i = 1; i <= 30000; ++i) {
      const QByteArray k = QByteArray::number(i);
      mixed += k + (i == 25000 ? ",y,7,\n" : i == 26000 ? ",q,12,w\n" : ",x,1\n");
      cells << k + (i == 25000 ? "|y|7|" : i == 26000 ? "|q|12|w" : "|x|1|");
    }
    QTest::newRow("an empty field past the header beside a longer row past the sniffed rows")
        << mixed << qint64(30000) << qint64(1) << qint64(1) << cells
        << "1 row had more fields, kept in the added column \"Unnamed: 3\": line 26001."
        << QStringList{"a", "b", "c", "Unnamed: 3"} << QStringList{"int64", "object", "int64", "object"};
    // A longer row whose fields past the header are partly empty (`4,y,4,4,,7`) is a long row of all its fields, and
    // one whose fields past it are two quotes alone (`2,"",2,""`) is one of the header's, as the engine takes them.
    // Past the engine's sample the added columns' kinds are not asked: they are its sample's (text where the same row
    // at row 4 gives whole numbers).
    for (const auto& [rows, at, end] : {std::tuple{30000, 4, "\n"}, std::tuple{30000, 20481, "\r\n"},
                                        std::tuple{30000, 30000, "\n"}, std::tuple{1000, 500, "\n"}}) {
      const int quoted_empty = at > 2 ? at - 2 : at + 2;
      mixed = "a,b,c" + QByteArray(end);
      cells.clear();
      for (int i = 1; i <= rows; ++i) {
        const QByteArray k = QByteArray::number(i);
        mixed += (i == at             ? k + ",\"y\"," + k + "," + k + ",,7"
                  : i == quoted_empty ? k + ",\"\"," + k + ",\"\""
                                      : k + ",x," + k) +
                 end;
        cells << (i == at ? k + "|y|" + k + "|" + k + "||7" : k + (i == quoted_empty ? "||" : "|x|") + k + "|||");
      }
      QTest::addRow("fields past the header partly empty at row %d of %d%s", at, rows,
                    QByteArray(end) == "\r\n" ? ", CRLF" : "")
          << mixed << qint64(rows) << qint64(1) << qint64(1) << cells
          << QStringLiteral(
                 "1 row had more fields, kept in the added columns \"Unnamed: 3\", \"Unnamed: 4\", \"Unnamed: 5\": "
                 "line %1.")
                 .arg(at + 1)
          << QStringList{"a", "b", "c", "Unnamed: 3", "Unnamed: 4", "Unnamed: 5"}
          << (at > 20480 ? QStringList() : QStringList{"int64", "object", "int64", "int64", "object", "int64"});
    }
    // With no longer row beside it, a record whose field past the header is two quotes alone adds no column.
    QTest::newRow("two quotes alone past the header, no longer row")
        << QByteArray("a,b,c\n1,\"x\",2,\"\"\n2,y,3\n") << qint64(2) << qint64(1) << qint64(1)
        << QStringList{"1|x|2", "2|y|3"} << QString() << QStringList{"a", "b", "c"} << whole_text_whole;
    QTest::newRow("a field past a widened header, empty in another row, a short row")
        << QByteArray("a,\n1,\"x\",2.5\n2,\"y\"\"z\",\n3,,7\n4\n") << qint64(4) << qint64(1) << qint64(1)
        << QStringList{"1|x|2.5", "2|y\"z|", "3||7.0", "4||"}
        << "column 2 has no name in the header and was named \"Unnamed: 1\"; 1 row had fewer fields than the header "
           "and was padded with empty values: line 5; 2 rows had more fields, "
           "kept in the added column \"Unnamed: 2\": lines 2, 4."
        << QStringList{"a", "Unnamed: 1", "Unnamed: 2"} << QStringList{"int64", "object", "float64"};
    // A value whose quote breaks, under a header of one field more than the rows: its row is found line by line, so
    // that the engine reads the file once. In Latin-1 the text is converted first and read as its UTF-8 twin, the
    // quote marks no part of the values.
    const QString twin_note = QStringLiteral(
        "1 row could not be read exactly under the file's quoting: line 2; its fields were kept as read; line breaks "
        "and other control characters in the header name \"c 1\" were replaced by spaces; 2 rows had fewer fields than "
        "the header and were padded with empty values: lines 2, 3.");
    for (const bool latin1 : {false, true})
      QTest::addRow("a broken quoted value holding %s, a control byte in the header", latin1 ? "Latin-1" : "UTF-8")
          << QByteArray(
                 "a,b,c\x0f"
                 "1,\"x\",2.5\n2,\"y") +
                 (latin1 ? "\xB9" : "\xC2\xB9") + "\"z\",\n3,,7\n"
          << qint64(2) << qint64(1) << qint64(1) << QStringList{"2|y\u00b9\"z|||", "3||7||"}
          << (latin1 ? "the text is not UTF-8 and was read as Latin-1 (ISO-8859-1); " + twin_note : twin_note)
          << QStringList{"a", "b", "c 1", "x", "2.5"} << QStringList{"int64", "object", "int64", "object", "object"};
    // A character cut by the text's end is no UTF-8: the text is converted before the engine reads it.
    QTest::newRow("a Latin-1 byte as the file's last byte")
        << QByteArray("id,name\n1,Z\xC3\xBCrich\n2,Jos\xE9") << qint64(2) << qint64(1) << qint64(0)
        << QStringList{"1|Z\u00fcrich", "2|Jos\u00e9"}
        << "the text is UTF-8 except for 1 byte, which was read as Latin-1 (ISO-8859-1): line 3."
        << QStringList{"id", "name"} << QStringList{"int64", "object"};
    // Two quotes alone are a missing value, as the engine reads them: in a quote-everything file, and in the row the
    // repair of a broken quote writes so. The whole file's counts type the numbers beside them ("+12.5" is the
    // sniffer's text), with no tally of every value.
    const auto signed_numbers = [](int rows, int at, bool quoted, bool whole, const QByteArray& end, QStringList& out) {
      QByteArray b = (quoted ? QByteArray("\"id\",\"b\",\"v\"") : QByteArray("id,b,v")) + end;
      out.clear();
      for (int i = 1; i <= rows; ++i) {
        const QByteArray k = QByteArray::number(i), v = whole ? k : k + ".5";
        if (i == at && quoted)
          b += "\"" + k + "\",\"x\",\"\"" + end;
        else if (i == at)
          b += k + ",\"y\"z\"," + end;
        else
          b += quoted ? "\"" + k + "\",\"x\",\"+" + v + "\"" + end : k + ",x,+" + v + end;
        out << QString(k + (i == at ? QByteArray(quoted ? "|x|" : "|y\"z|") : "|x|" + v));
      }
      return b;
    };
    for (const auto& [rows, at, quoted, whole, end] :
         {std::tuple{30000, 25000, false, false, "\n"}, std::tuple{30000, 20481, false, true, "\n"},
          std::tuple{1000, 4, false, false, "\r\n"}, std::tuple{1000, 500, false, true, "\n"},
          std::tuple{30000, 25000, true, false, "\n"}, std::tuple{30000, 4, true, true, "\r\n"},
          std::tuple{1000, 1000, true, false, "\n"}}) {
      const QByteArray b = signed_numbers(rows, at, quoted, whole, end, cells);
      QTest::addRow("signed %s, %s at row %d of %d%s", whole ? "whole numbers" : "floats",
                    quoted ? "two quotes alone" : "a broken quote", at, rows, QByteArray(end) == "\r\n" ? ", CRLF" : "")
          << b << qint64(rows) << qint64(1) << qint64(0) << cells << (quoted ? QString() : broken_note(at))
          << QStringList{"id", "b", "v"} << QStringList{"int64", "object", whole ? "int64" : "float64"};
    }
  }
  void reads_a_file_needs() {
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, rows);
    QFETCH(qint64, reads);
    QFETCH(qint64, in_one_part);
    QFETCH(QStringList, cells);
    QFETCH(QString, note);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, types);
    ReadOutcome out;
    EngineCounts got;
    counted_read(tavrix_test::write_file(dir_, QStringLiteral("shape.csv"), bytes), out, got);
    if (QTest::currentTestFailed()) return;
    const auto f = DataFrame::from_table(out.table);
    QCOMPARE(f->columns(), columns);
    if (!types.isEmpty()) QCOMPARE(f->value_type_names(), types);
    QCOMPARE(f->row_count(), rows);
    if (!cells.isEmpty()) {
      const QStringList got_cells = joined_rows(f);
      QCOMPARE(got_cells.size(), cells.size());
      for (int r = 0; r < cells.size(); ++r)
        if (got_cells[r] != cells[r])
          QFAIL(qPrintable(QStringLiteral("row %1: %2 != %3").arg(r).arg(got_cells[r], cells[r])));
      QCOMPARE(out.warning, note.isEmpty() ? QString() : QStringLiteral("shape.csv: ") + note);
    }
    check_counts(got, {.reads = reads, .in_one_part = in_one_part});
  }

  // A header name whose quote closes before more text (`"x"U2.5`) is read as the rows' broken fields are, its opening
  // quote dropped, where the rows below break the quoting too and the file is first read with no quote (as where
  // plain rows follow it).
  void broken_header_names_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("note");  // after the file's name and a colon
    QTest::addColumn<qint64>("reads");
    const QString header = QStringLiteral(
        "the header could not be read exactly under the file's quoting: line 1; its names were kept as read");
    QTest::newRow("one row, never closed")
        << QByteArray("a1,\"x\"U2.5\n2,\"y\"\"3,,7\n") << QStringList{"2|y\"\"3,,7"}
        << header + "; 1 row could not be read exactly under the file's quoting: line 2; its fields were kept as read."
        << qint64(1);
    QTest::newRow("two rows, never closed")
        << QByteArray("a1,\"x\"U2.5\n2,\"y\"\"3,,7\n3,\"z\"\"4,,8\n") << QStringList{"2|y\"\"3,,7", "3|z\"\"4,,8"}
        << header +
               "; 2 rows could not be read exactly under the file's quoting: lines 2, 3; their fields were kept as "
               "read."
        << qint64(1);
  }
  void broken_header_names() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, rows);
    QFETCH(QString, note);
    QFETCH(qint64, reads);
    tavrix_test::check_read(tavrix_test::write_file(dir_, QStringLiteral("h.csv"), bytes),
                            {QStringLiteral("a1"), QStringLiteral("x\"U2.5")},
                            {QStringLiteral("int64"), QStringLiteral("object")}, rows, "h.csv: " + note, reads);
  }

  // Every row a field longer than the header (the rows' names in the first field), numbers beside one word for a
  // missing value: the last column is read as numbers, the word missing, and named by the column's own name, in one
  // read.
  void missing_word_past_the_header_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QString>("note");  // after the file's name and a colon
    for (const auto& [rows, at, word, end] :
         {std::tuple{30000, 4, "NA", "\n"}, std::tuple{30000, 20481, "n/a", "\r\n"},
          std::tuple{30000, 30000, "NA", "\n"}, std::tuple{1000, 500, "NULL", "\n"}, std::tuple{1000, 7, " ", "\n"}}) {
      QByteArray b = "a,b" + QByteArray(end);
      QStringList cells;
      for (int i = 1; i <= rows; ++i) {
        const QByteArray k = QByteArray::number(i), v = i == at ? QByteArray(word) : QByteArray::number(i * 3);
        b += k + "," + k + "," + v + end;
        cells << k + "|" + k + "|" + (i == at ? QByteArray() : v);
      }
      QTest::addRow("\"%s\" at row %d of %d%s", word, at, rows, QByteArray(end) == "\r\n" ? ", CRLF" : "")
          << b << cells
          << QStringLiteral(
                 "column 1 has no name in the header and was named \"Unnamed: 0\"; the header has one name fewer "
                 "than the rows: the first column was read as the rows' names; the number column \"b\" holds \"%1\" "
                 "for a missing value, read as missing: line %2.")
                 .arg(QString::fromLatin1(word))
                 .arg(at + 1);
    }
  }
  void missing_word_past_the_header() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, cells);
    QFETCH(QString, note);
    check_read(tavrix_test::write_file(dir_, QStringLiteral("past.csv"), bytes), {"Unnamed: 0", "a", "b"},
               {"int64", "int64", "int64"}, cells, QStringLiteral("past.csv: ") + note, 1);
  }
  // A record of short lines longer than the engine's line limit: the whole file's scan measures its records, so that
  // the sniff and the read allow long lines from the start and the engine refuses neither. Also where the record
  // crosses the parts the scan reads side by side, and where the sniff reads the record's doubled quotes.
  // `sniffs`: the engine's sniffs of the load.
  void long_records_read_once_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<qint64>("sniffs");
    QStringList cells;
    const QStringList columns{"id", "text", "n"}, types{"int64", "object", "int64"};
    const QByteArray note = QByteArray("a line of the note\n").repeated(160000);
    const auto long_record = [&note](int before, int after, QStringList& out) {
      QByteArray b = "id,text,n\n";
      out.clear();
      for (int i = 1; i <= before + after + 1; ++i) {
        const QByteArray k = QByteArray::number(i);
        const bool at = i == before + 1;
        b += k + ",\"" + (at ? note : "note " + k) + "\"," + k + "\n";
        out << QString::fromLatin1(k + "|" + (at ? note : "note " + k) + "|" + k);
      }
      return b;
    };
    const QByteArray one_record = long_record(0, 1, cells);
    QTest::newRow("a record of 3 MB over short lines") << one_record << columns << types << cells << qint64(0);
    const QByteArray in_parts = long_record(150000, 150000, cells);
    QTest::newRow("a record of 3 MB over short lines, in the middle of 9 MB")
        << in_parts << columns << types << cells << qint64(0);
    QByteArray blob;
    for (int i = 0; blob.size() < 5 * 1024 * 1024; ++i)
      blob += "part " + QByteArray::number(i) + ", with \"quotes\" and\na line break;\n";
    QTest::newRow("a value of 5 MB over lines with doubled quotes, in the first record")
        << "id,blob,tail\n1,\"" + QByteArray(blob).replace("\"", "\"\"") + "\",end1\n2,small,end2\n"
        << QStringList{"id", "blob", "tail"} << QStringList{"int64", "object", "object"}
        << QStringList{"1|" + QString::fromLatin1(blob) + "|end1", "2|small|end2"} << qint64(1);
  }
  void long_records_read_once() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, types);
    QFETCH(QStringList, cells);
    QFETCH(qint64, sniffs);
    check_read(tavrix_test::write_file(dir_, QStringLiteral("long.csv"), bytes), columns, types, cells, QString(),
               {.reads = 1, .sniffs = sniffs});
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

  // Quote marks that stand only inside fields (`12" pipe`) are read from the file itself, with no copy written for
  // them, wherever they stand (past the engine's sample too); a quote that makes its row uneven is rewritten in a copy.
  void quotes_inside_fields_are_read_from_the_file_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("rows");       // data rows of the file
    QTest::addColumn<int>("at");         // the row of the odd value, in the second field
    QTest::addColumn<QString>("cell");   // that row's second field as loaded
    QTest::addColumn<qint64>("copies");  // reads of a rewritten copy
    const auto file = [](const char* delim, int rows, int at, const QByteArray& odd) {
      QByteArray b = QByteArray("id") + delim + "name" + delim + "n\n";
      for (int i = 1; i <= rows; ++i)
        b += QByteArray::number(i) + delim + (i == at ? odd : "city " + QByteArray::number(i)) + delim +
             QByteArray::number(i * 3) + "\n";
      return b;
    };
    const auto add = [&](const char* name, const char* delim, int rows, int at, const QByteArray& odd, qint64 copies) {
      QTest::newRow(name) << file(delim, rows, at, odd) << rows << at << QString::fromUtf8(odd) << copies;
    };
    add("an inch mark, commas", ",", 1000, 500, "12\" pipe", 0);
    add("an inch mark, semicolons", ";", 1000, 500, "12\" pipe", 0);
    add("two quote marks inside a field", ",", 1000, 500, "a \"b\" c", 0);
    add("a missing separator before a quote", ",", 1000, 500, "Blue mug\"Holds 300 ml, dishwasher safe\"", 1);
    add("an inch mark, commas, row 4 of 30,000", ",", 30000, 4, "12\" pipe", 0);
    add("an inch mark, commas, row 20,481 of 30,000", ",", 30000, 20481, "12\" pipe", 0);
    add("an inch mark, commas, row 30,000 of 30,000", ",", 30000, 30000, "12\" pipe", 0);
    add("an inch mark, tabs", "\t", 1000, 500, "12\" pipe", 0);
    add("an inch mark, tabs, row 20,481 of 30,000", "\t", 30000, 20481, "12\" pipe", 0);
    add("an inch mark, tabs, row 30,000 of 30,000", "\t", 30000, 30000, "12\" pipe", 0);
    add("an inch mark, bars", "|", 1000, 500, "12\" pipe", 0);
    add("an inch mark, bars, row 20,481 of 30,000", "|", 30000, 20481, "12\" pipe", 0);
    add("an inch mark, bars, row 30,000 of 30,000", "|", 30000, 30000, "12\" pipe", 0);
    add("two quote marks inside a field, row 30,000 of 30,000", ",", 30000, 30000, "a \"b\" c", 0);
  }
  void quotes_inside_fields_are_read_from_the_file() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, rows);
    QFETCH(int, at);
    QFETCH(QString, cell);
    QFETCH(qint64, copies);
    ReadOutcome out;
    EngineCounts got;
    counted_read(tavrix_test::write_file(dir_, QStringLiteral("inch.csv"), bytes), out, got);
    if (QTest::currentTestFailed()) return;
    check_counts(got, {.reads = 1, .copies = copies});
    auto f = DataFrame::from_table(out.table);
    QCOMPARE(f->row_count(), qint64(rows));
    QCOMPARE(f->columns(), (QStringList{"id", "name", "n"}));
    QCOMPARE(f->dtype_names(), (QStringList{"int64", "object", "int64"}));
    QCOMPARE(f->iat(at - 1, 1).toString(), cell);
    QCOMPARE(f->iat(at - 1, 2).toLongLong(), qint64(at) * 3);
    QCOMPARE(f->iat(at % rows, 1).toString(), QStringLiteral("city %1").arg(at % rows + 1));
    // A quote mark kept as text is the file's own: no word of it. The sniff is the one beside the whole file's scan, or
    // none where the first lines settle it (the mark far below them): never another after the scan.
    if (copies > 0) return;
    QCOMPARE(out.warning, QString());
    QVERIFY2(got.sniffs <= (at > 25000 ? 0 : 1), qPrintable(QStringLiteral("%1 sniffs").arg(got.sniffs)));
  }

  // Signed numbers beside a row the quoting broke, whose values the whole file's scan does not hold: the number rule
  // over every row types the column, a value no float holds, a text among the numbers and whole numbers written with a
  // leading zero named, wherever the row and the odd value stand. `form`: each other row's value, "%1" its number;
  // `odd`: the odd value's data row (0: none).
  void numbers_beside_a_row_the_quoting_broke_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("broken");
    QTest::addColumn<QString>("form");
    QTest::addColumn<int>("odd");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("note");  // after the broken row's words
    for (const auto& [rows, broken] :
         {std::pair{1000, 4}, std::pair{1000, 500}, std::pair{30000, 4}, std::pair{30000, 25000}}) {
      const QString tag = QStringLiteral(", the quoting broken at row %1 of %2").arg(broken).arg(rows);
      const int odd = rows == 1000 ? 700 : 28000;
      QTest::addRow("%s", qPrintable("signed floats" + tag))
          << rows << broken << "+%1.5" << 0 << QByteArray() << "float64" << QString();
      QTest::addRow("%s", qPrintable("a text among signed floats" + tag))
          << rows << broken << "+%1.5" << odd << QByteArray("abc") << "object"
          << QStringLiteral(
                 "; the column \"c\" holds number values and other text (\"abc\") and was kept as text: line %1")
                 .arg(odd + 1);
      QTest::addRow("%s", qPrintable("1.5e400 among signed floats" + tag))
          << rows << broken << "+%1.5" << odd << QByteArray("1.5e400") << "object"
          << QStringLiteral(
                 "; the column \"c\" holds numbers beyond the range of a float (\"1.5e400\") and was kept as text: "
                 "line %1")
                 .arg(odd + 1);
      QTest::addRow("%s", qPrintable("signed whole numbers" + tag))
          << rows << broken << "+%1" << 0 << QByteArray() << "int64" << QString();
      QTest::addRow("%s", qPrintable("signed whole numbers, one with a leading zero" + tag))
          << rows << broken << "+%1" << odd << QByteArray("+007") << "object"
          << QStringLiteral(
                 "; the column \"c\" holds whole numbers written with a leading zero (\"+007\") and was kept as "
                 "text, as written: line %1")
                 .arg(odd + 1);
    }
  }
  void numbers_beside_a_row_the_quoting_broke() {
    QFETCH(int, rows);
    QFETCH(int, broken);
    QFETCH(QString, form);
    QFETCH(int, odd);
    QFETCH(QByteArray, value);
    QFETCH(QString, type);
    QFETCH(QString, note);
    QByteArray b = "a,b,c\n";
    QStringList cells;
    for (int i = 1; i <= rows; ++i) {
      const QByteArray n = QByteArray::number(i);
      if (i == broken) {
        b += n + ",\"y\"z\",\n";
        cells << QString(n + "|y\"z|");
      } else if (i == odd) {
        b += n + ",," + value + "\n";
        cells << QString(n + "||" + value);
      } else {
        const QString v = form.arg(i);
        b += n + ",," + v.toLatin1() + "\n";
        cells << QString(n + "||") + (type == QLatin1String("object") ? v : v.mid(1));
      }
    }
    const QString path = tavrix_test::write_file(dir_, QStringLiteral("b.csv"), b);
    tavrix_test::check_read(path, {"a", "b", "c"}, {"int64", "object", type}, cells,
                            QStringLiteral("b.csv: 1 row could not be read exactly under the file's quoting: line %1; "
                                           "its fields were kept as read%2.")
                                .arg(broken + 1)
                                .arg(note),
                            1);
  }

  // Beside a row the quoting broke, the notes name the lines of the values they name,
  // as the file counts them: a title above the header, blank lines, notes of two lines, CRLF line ends. `multi`: the
  // rows whose note takes two lines; `blank`: the rows a blank line stands above; `odd`: the rows of `value`. Each file
  // is read once: the broken row is found line by line, records over lines and all.
  void undescribed_notes_name_lines_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("broken");
    QTest::addColumn<QList<int>>("odd");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QList<int>>("multi");
    QTest::addColumn<QList<int>>("blank");
    QTest::addColumn<bool>("title");
    QTest::addColumn<QByteArray>("eol");
    QTest::addColumn<QString>("note");  // its lines as %1
    QTest::addColumn<char>("sep");      // ';': a file of decimal commas
    const QString text =
        QStringLiteral("the column \"c\" holds number values and other text (\"abc\") and was kept as text: %1");
    const QString beyond = QStringLiteral(
        "the column \"c\" holds numbers beyond the range of a float (\"1.5e400\") and was kept as text: %1");
    QTest::newRow("two texts below notes of two lines")
        << 1000 << 500 << QList<int>{700, 900} << QByteArray("abc") << QList<int>{10, 20, 600, 800} << QList<int>{}
        << false << QByteArray("\n") << text << ',';
    QTest::newRow("a text below blank lines") << 1000 << 500 << QList<int>{700} << QByteArray("abc") << QList<int>{}
                                              << QList<int>{100, 650} << false << QByteArray("\n") << text << ',';
    QTest::newRow("a text below a title and a blank line")
        << 1000 << 500 << QList<int>{700} << QByteArray("abc") << QList<int>{} << QList<int>{} << true
        << QByteArray("\n") << text << ',';
    QTest::newRow("a text below a note of two lines and a blank line, CRLF")
        << 1000 << 500 << QList<int>{700} << QByteArray("abc") << QList<int>{10, 600} << QList<int>{650} << false
        << QByteArray("\r\n") << text << ',';
    QTest::newRow("1.5e400 below a note of two lines and a blank line")
        << 1000 << 4 << QList<int>{700} << QByteArray("1.5e400") << QList<int>{3} << QList<int>{200} << false
        << QByteArray("\n") << beyond << ',';
    QList<int> twelve;
    for (int i = 26000; i < 26012; ++i) twelve << i;
    QTest::newRow("twelve texts between notes of two lines, 30,000 rows")
        << 30000 << 25000 << twelve << QByteArray("abc") << QList<int>{3, 26005, 27000} << QList<int>{} << false
        << QByteArray("\n") << text << ',';
    // A semicolon file's decimal commas beside a number no float holds.
    const QString comma_beyond = QStringLiteral(
        "the column \"c\" holds numbers beyond the range of a float (\"1,5e400\") and was kept as text: %1");
    QTest::newRow("1,5e400 among decimal commas, semicolons")
        << 1000 << 500 << QList<int>{700} << QByteArray("1,5e400") << QList<int>{} << QList<int>{} << false
        << QByteArray("\n") << comma_beyond << ';';
    QTest::newRow("1,5e400 below notes of two lines and a blank line, semicolons, 30,000 rows")
        << 30000 << 25000 << QList<int>{28000} << QByteArray("1,5e400") << QList<int>{3, 26000} << QList<int>{27000}
        << false << QByteArray("\n") << comma_beyond << ';';
  }
  void undescribed_notes_name_lines() {
    QFETCH(int, rows);
    QFETCH(int, broken);
    QFETCH(QList<int>, odd);
    QFETCH(QByteArray, value);
    QFETCH(QList<int>, multi);
    QFETCH(QList<int>, blank);
    QFETCH(bool, title);
    QFETCH(QByteArray, eol);
    QFETCH(QString, note);
    QFETCH(char, sep);
    const QByteArray s(1, sep);
    QByteArray b = title ? "Report of things" + eol + eol : QByteArray();
    b += "a" + s + "b" + s + "c" + eol;
    qint64 line = title ? 4 : 2, broken_line = 0;
    QList<qint64> odd_lines;
    QStringList cells;
    for (int i = 1; i <= rows; ++i) {
      const QByteArray n = QByteArray::number(i);
      if (blank.contains(i)) {
        b += eol;
        ++line;
      }
      if (i == broken) {
        b += n + s + "\"y\"z\"" + s + eol;
        cells << QString(n + "|y\"z|");
        broken_line = line++;
        continue;
      }
      const QByteArray v = odd.contains(i) ? value : sep == ';' ? n + ",5" : "+" + n + ".5";
      const QByteArray note_text = multi.contains(i) ? "note " + n + eol + "second" : QByteArray();
      b += n + s + (note_text.isEmpty() ? QByteArray() : "\"" + note_text + "\"") + s + v + eol;
      cells << QString(n + "|" + note_text + "|" + v);
      if (odd.contains(i)) odd_lines << line;
      line += multi.contains(i) ? 2 : 1;
    }
    const QString path = tavrix_test::write_file(dir_, QStringLiteral("l.csv"), b);
    const QString skipped = title ? QStringLiteral("skipped 2 lines above the header; ") : QString();
    QStringList first;
    for (int i = 0; i < odd_lines.size() && i < 10; ++i) first << QString::number(odd_lines[i]);
    const QString lines =
        (odd_lines.size() == 1 ? QStringLiteral("line ") : QStringLiteral("lines ")) +
        first.join(QStringLiteral(", ")) +
        (odd_lines.size() > 10 ? QStringLiteral(" and %1 more").arg(odd_lines.size() - 10) : QString());
    tavrix_test::check_read(path, {"a", "b", "c"}, {"int64", "object", "object"}, cells,
                            QStringLiteral("l.csv: 1 row could not be read exactly under the file's quoting: line %1; "
                                           "its fields were kept as read; %2%3.")
                                .arg(broken_line)
                                .arg(skipped, note.arg(lines)),
                            1);
  }

  // A semicolon file of decimal commas whose one stray quote is rewritten: the decimal commas are read by the whole
  // file's counts, the file read once, wherever the stray stands.
  void stray_quote_beside_decimal_commas_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("stray");  // the stray quote's data row
    for (const auto& [n, stray] :
         {std::pair{5, 2}, std::pair{8, 2}, std::pair{20, 2}, std::pair{200, 2}, std::pair{1000, 2},
          std::pair{1000, 500}, std::pair{30000, 2}, std::pair{30000, 25000}}) {
      for (const bool quoted : {false, true}) {
        QStringList rows;
        const QByteArray b = tavrix_test::reader_tables::stray_quote_beside_decimal_commas(n, stray, quoted, rows);
        QTest::addRow("%s decimal commas, stray quote at row %d of %d", quoted ? "quoted" : "plain", stray, n)
            << b << rows << stray;
      }
    }
  }
  void stray_quote_beside_decimal_commas() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, rows);
    QFETCH(int, stray);
    const QString path = tavrix_test::write_file(dir_, QStringLiteral("f.csv"), bytes);
    tavrix_test::check_read(
        path, {"id", "address", "amount"}, {"int64", "object", "float64"}, rows,
        (bytes.contains("\"1") ? QStringLiteral("f.csv: 1 row could not be read exactly under the file's "
                                                "quoting: line %1; its fields were kept as read; ")
                               : QStringLiteral("f.csv: 1 value begins with a quote mark that nothing "
                                                "closes; the file quotes no value, so the quote mark was "
                                                "kept as written: line %1; "))
                .arg(stray + 1) +
            QStringLiteral("the column \"amount\" was read as numbers written with a decimal comma."),
        1);
  }
};

QTEST_GUILESS_MAIN(TestReaderFaults)
#include "tst_reader_faults.moc"
