// The lines of a delimited file the rows do not decide alone: titles, comments, a line under the header, a footer, the
// separator where one odd line holds another, a record whose quote is lost, apostrophes for quotes, the code page and
// rows of another width.
// Each row gives every cell, the columns, their types, the note and the engine's reads of the file.
#include <QtTest>

#include "core/common/reader_checks.h"
#include "support/reader_late_quotes.h"
#include "support/reader_quoting_left.h"
#include "support/reader_row_name_notes.h"
#include "support/reader_tables.h"
#include "support/test_support.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/sql_quote.h"

using tavrix_test::check_read;
using namespace tavrix_test::reader_tables;

class TestReaderFileLines : public QObject {
  Q_OBJECT
  QString dir_;

 private slots:
  void initTestCase() { dir_ = tavrix_test::temp_dir(QStringLiteral("reader_file_lines")); }
  void init() {
    if (tavrix_test::row_of_another_shard()) QSKIP("another part of this test runs the row");
  }

  void file_lines_data() {
    TableRows add;
    file_lines_rows(add);
  }
  void file_lines() {
    QFETCH(QString, name);
    tavrix_test::check_read_of_row(dir_, name);
  }

  // A dump's "\N" among other values, named with its columns and lines.
  void dump_null_lines_data() {
    TableRows add;
    file_lines_columns(add);
    dump_null_lines_rows(add);
  }
  void dump_null_lines() { file_lines(); }

  // A header of one name fewer than every row (R's write.table): the rows' names stand in a first column of their own.
  void row_names_data() {
    TableRows add;
    file_lines_columns(add);
    row_names_rows(add);
  }
  void row_names() { file_lines(); }

  // R's row names under a header one name short, read through the copy whose header gains an empty first name: the
  // first sniff settles the copy's columns too, with no sniff of the copy, whatever the separator, quoting, width or
  // file's length (the other sniff is the separator's choice of a space file, and its types: the quote's is settled by
  // the lines, most of which break it under the first sniff's separator).
  void row_names_one_sniff_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("note");
    QTest::addColumn<int>("sniffs");
    QTest::newRow("tabs, quoted names, NA in a float column")
        << QStringLiteral("f.tsv") << QByteArray("\"id\"\t\"x\"\n\"1\"\t1\t1.5\n\"2\"\t2\tNA\n\"3\"\t3\t2.5\n")
        << QStringList{"Unnamed: 0", "id", "x"} << QStringList{"int64", "int64", "float64"}
        << QStringList{"1|1|1.5", "2|2|", "3|3|2.5"}
        << row_names_note(QStringLiteral("f.tsv"), false, "; " + na_x_note(3)) << 1;
    QTest::newRow("commas, unquoted words for names (CRLF)")
        << QStringLiteral("f.csv") << QByteArray("n,x\r\na,1,1.5\r\nb,2,2.5\r\nc,3,3.5\r\n")
        << QStringList{"Unnamed: 0", "n", "x"} << QStringList{"object", "int64", "float64"}
        << QStringList{"a|1|1.5", "b|2|2.5", "c|3|3.5"}
        << row_names_note(QStringLiteral("f.csv"), false, QStringLiteral(".")) << 1;
    QTest::newRow("spaces, quoted names, NA in a float column (R's default)")
        << QStringLiteral("f.txt") << QByteArray("\"id\" \"x\"\n\"1\" 1 1.5\n\"2\" 2 NA\n\"3\" 3 2.5\n")
        << QStringList{"Unnamed: 0", "id", "x"} << QStringList{"int64", "int64", "float64"}
        << QStringList{"1|1|1.5", "2|2|", "3|3|2.5"}
        << row_names_note(QStringLiteral("f.txt"), true, "; " + na_x_note(3)) << 2;
    QTest::newRow("spaces, a quote escaped by a backslash")
        << QStringLiteral("f.txt")
        << QByteArray("\"id\" \"name\"\n\"1\" 1 \"say \\\"hi\\\"\"\n\"2\" 2 \"Ann Lee\"\n\"3\" 3 \"Lee, B\"\n")
        << QStringList{"Unnamed: 0", "id", "name"} << QStringList{"int64", "int64", "object"}
        << QStringList{"1|1|say \"hi\"", "2|2|Ann Lee", "3|3|Lee, B"}
        << row_names_note(QStringLiteral("f.txt"), true,
                          QStringLiteral("; quotes inside values were written escaped with \"\\\": line 2."))
        << 2;
    {
      // Eleven columns: the engine names the empty first one with two digits, as it numbers the last.
      QByteArray b;
      QStringList names{"Unnamed: 0"}, types{"object"}, rows;
      for (int c = 1; c <= 10; ++c) {
        b += (c > 1 ? "," : "") + QByteArray("v") + QByteArray::number(c);
        names << QStringLiteral("v%1").arg(c);
        types << QStringLiteral("int64");
      }
      b += '\n';
      for (const char* r : {"a", "b", "c"}) {
        QByteArray line = r;
        QString cells = QString::fromLatin1(r);
        for (int c = 1; c <= 10; ++c) {
          line += ',' + QByteArray::number(c * 10);
          cells += QStringLiteral("|%1").arg(c * 10);
        }
        b += line + '\n';
        rows << cells;
      }
      QTest::newRow("commas, eleven columns")
          << QStringLiteral("f.csv") << b << names << types << rows
          << row_names_note(QStringLiteral("f.csv"), false, QStringLiteral(".")) << 1;
    }
    for (const int at : {500, 20481}) {
      QByteArray b = "\"id\" \"x\"\n";
      QStringList rows;
      for (int i = 1; i <= 30000; ++i) {
        const QByteArray k = QByteArray::number(i), x = i == at ? QByteArray("NA") : k + ".5";
        b += "\"" + k + "\" " + k + ' ' + x + '\n';
        rows << QStringLiteral("%1|%1|%2").arg(QString::fromLatin1(k), i == at ? QString() : k + ".5");
      }
      QTest::addRow("spaces, NA at row %d of 30000", at)
          << QStringLiteral("f.txt") << b << QStringList{"Unnamed: 0", "id", "x"}
          << QStringList{"int64", "int64", "float64"} << rows
          << row_names_note(QStringLiteral("f.txt"), true, "; " + na_x_note(at + 1)) << 2;
    }
  }
  void row_names_one_sniff() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, types);
    QFETCH(QStringList, rows);
    QFETCH(QString, note);
    QFETCH(int, sniffs);
    check_read(tavrix_test::write_file(dir_, name, bytes), columns, types, rows, note,
               tavrix_test::EngineCounts{.reads = 1, .sniffs = sniffs});
  }

  // The same shapes as the file lines table's quote marks that wrap no field and repaired rows below comment lines, at
  // 30,000 rows: the odd value beyond the first 20,480 rows decides its column as one in the first rows does.
  void described_lines_far_data() {
    TableRows add;
    file_lines_columns(add);
    described_lines_rows(add, 30000, {4, 20481, 30000});
  }
  void described_lines_far() { file_lines(); }

  // A quote mark that breaks the quoting (sqlcmd's unquoted name, a dump's stray beside its escapes, R's backslash
  // before a quote) costs only its own value, wherever it stands.
  void late_quotes_data() {
    TableRows add;
    file_lines_columns(add);
    late_quote_rows(add, false);
    late_quote_rows(add, true);
  }
  void late_quotes() { file_lines(); }

  // The file lines table's empty rows of a worksheet at 30,000 rows: the footer and the empty rows at the end lie far
  // below the engine's sample.
  void empty_rows_far_data() {
    TableRows add;
    file_lines_columns(add);
    empty_row_rows(add, 30000);
  }
  void empty_rows_far() { file_lines(); }

  // What the engine reads under a comment mark after a closing quote, which the reader's comments follow: the blanks
  // before the mark are left out (pandas keeps them, so the reader puts them back), and a mark right after the quote
  // begins a comment (pandas reads it as the value's text, so the reader reads such a file by no mark).
  void engine_comments_after_quotes_data() {
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<QString>("value");
    QTest::newRow("a blank then a comment") << QByteArray("3;\"x#3\" # checked") << "x#3";
    QTest::newRow("three blanks then a comment") << QByteArray("3;\"x\"   # checked") << "x";
    QTest::newRow("a comment right after the quote") << QByteArray("3;\"x\"#c") << "x";
    QTest::newRow("a mark inside quotes") << QByteArray("3;\"a#b\"") << "a#b";
  }
  void engine_comments_after_quotes() {
    QFETCH(QByteArray, row);
    QFETCH(QString, value);
    const QString path = tavrix_test::write_file(dir_, QStringLiteral("engine.csv"), "a;b\n1;\"y\"\n" + row + "\n");
    auto& con = tavrixcore::engine::Engine::instance().thread_connection();
    const QString read =
        con.query_value(QStringLiteral(
                            "SELECT b FROM read_csv(%1, auto_detect = false, delim = ';', quote = '\"', escape = '\"', "
                            "comment = '#', header = true, columns = {'a': 'BIGINT', 'b': 'VARCHAR'}) WHERE a = 3")
                            .arg(tavrixcore::engine::quote_literal(path)))
            .toString();
    QCOMPARE(read, value);
  }

  // A sample of the rows keeps each value's blanks before its comment, wherever the rows stood in the file.
  void blanks_before_comments_in_samples_data() {
    QTest::addColumn<int>("technique");
    QTest::newRow("top") << int(tavrixcore::SamplingTechnique::TOP);
    QTest::newRow("bottom") << int(tavrixcore::SamplingTechnique::BOTTOM);
    QTest::newRow("random") << int(tavrixcore::SamplingTechnique::RANDOM);
  }
  void blanks_before_comments_in_samples() {
    QFETCH(int, technique);
    QStringList cells, commented;
    qint64 comment_line = 0;
    const QString path = tavrix_test::write_file(dir_, QStringLiteral("sampled.csv"),
                                                 commented_quote_rows(1000, 500, cells, comment_line, commented));
    auto& eng = tavrixcore::engine::Engine::instance();
    const tavrixcore::engine::ReadOutcome out =
        tavrixcore::engine::FileReader::read(eng.thread_connection(), path, eng.new_table_name(QStringLiteral("t")),
                                             {static_cast<tavrixcore::SamplingTechnique>(technique), 100, {}});
    const QStringList rows = tavrix_test::joined_rows(tavrixcore::DataFrame::from_table(out.table));
    QCOMPARE(rows.size(), 100);
    for (const QString& row : rows) {
      const int a = row.section(QLatin1Char('|'), 0, 0).toInt();
      QCOMPARE(row, cells.value(a - 1));
    }
  }

  // Quoting one odd line decides among plain rows, wherever it stands.
  void quoting_left_data() {
    TableRows add;
    quoting_left_rows(add);
  }
  void quoting_left() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, types);
    QFETCH(QStringList, rows);
    QFETCH(QString, warning);
    QFETCH(qint64, reads);
    check_read(tavrix_test::write_file(dir_, QStringLiteral("f.csv"), bytes), columns, types, rows, warning, reads);
  }

  // A comma and a space between fields, the columns typed by the whole file's scan.
  void comma_space_data() {
    TableRows add;
    comma_space_rows(add);
  }
  void comma_space() { tavrix_test::check_read_of_row(dir_); }
  // The same of a semicolon and a space.
  void semicolon_space_data() {
    TableRows add;
    semicolon_space_rows(add);
  }
  void semicolon_space() { comma_space(); }

  // Rows of another width than the header's, counted and named by the whole file's scan.
  void uneven_rows_data() {
    TableRows add;
    uneven_rows_rows(add);
  }
  void uneven_rows() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, types);
    QFETCH(QStringList, rows);
    QFETCH(QString, note);
    QFETCH(qint64, sample);
    QFETCH(qint64, reads);
    tavrixcore::engine::SampleSpec spec;
    if (sample > 0) spec = {.technique = tavrixcore::SamplingTechnique::TOP, .sample_size = sample};
    tavrixcore::engine::ReadOutcome out;
    tavrix_test::EngineCounts got;
    tavrix_test::counted_read(tavrix_test::write_file(dir_, QStringLiteral("f.csv"), bytes), out, got, spec);
    if (QTest::currentTestFailed()) return;
    tavrix_test::check_frame(out, columns, types, rows, note);
    if (QTest::currentTestFailed()) return;
    // A sample that filled up tells the source's rows: each line below the header here.
    if (sample > 0 && rows.size() >= sample) QCOMPARE(out.total_rows, std::optional<qint64>(bytes.count('\n') - 1));
    tavrix_test::check_counts(got, tavrix_test::EngineCounts{.reads = reads});
  }

  // Rows of two widths, neither nine in ten records: each column by the counts of its fields' position.
  void mixed_widths_data() {
    TableRows add;
    mixed_width_rows(add);
  }
  void mixed_widths() { uneven_rows(); }
};

QTEST_GUILESS_MAIN(TestReaderFileLines)
#include "tst_reader_file_lines.moc"
