// Each column's kind, format and words for a missing value come from the whole file's counts: one odd value gives the
// same column wherever it stands (the first or fourth row, the first row past what a sample reads, the middle of
// 1,000), quoted or not, and the engine reads the file once. Each row gives every cell, the columns, their types and
// the note.
#include <QDate>
#include <QtTest>

#include "core/common/odd_value_rows.h"
#include "core/common/reader_checks.h"
#include "support/reader_date_orders.h"
#include "support/reader_tables.h"
#include "support/test_support.h"
#include "tavrixcore/engine/load_record.h"
#include "tavrixcore/engine/table_handle.h"

using tavrix_test::check_read;
using namespace tavrix_test::reader_tables;

class TestReaderColumnKinds : public QObject {
  Q_OBJECT
  QString dir_;

 private slots:
  void initTestCase() { dir_ = tavrix_test::temp_dir(QStringLiteral("reader_column_kinds")); }
  void init() {
    if (tavrix_test::row_of_another_shard()) QSKIP("another part of this test runs the row");
  }

  // The odd value just past what a sample reads, and in the middle of a short file; the first rows of a long file are
  // in tst_reader_column_kinds_head, the rows far past a sample in tst_reader_column_kinds_late.
  void one_odd_value_data() { tavrix_test::add_odd_value_rows({{30000, 20481}, {1000, 500}, {2000, 1500}}); }
  void one_odd_value() { tavrix_test::check_odd_value(dir_); }

  // A timestamp on the first or last day a frame's times hold is within them or beyond them by its time of day: the
  // scan tells which, to the microsecond, and the file is read once.
  void edge_day_stamps_data() {
    QTest::addColumn<int>("shape");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("at");  // the odd value's data row
    const QList<Shape> all = edge_day_stamp_shapes();
    for (int s = 0; s < all.size(); ++s) {
      for (const int at : {4, 20481, 30000})
        QTest::addRow("%s, row %d of 30000", qPrintable(all[s].name), at) << s << 30000 << at;
      QTest::addRow("%s, row 500 of 1000", qPrintable(all[s].name)) << s << 1000 << 500;
    }
  }
  void edge_day_stamps() {
    QFETCH(int, shape);
    QFETCH(int, rows);
    QFETCH(int, at);
    const Shape s = edge_day_stamp_shapes()[shape];
    QStringList cells;
    const QByteArray bytes = shape_file(s, rows, at, &cells);
    check_read(tavrix_test::write_file(dir_, QStringLiteral("f.csv"), bytes), s.columns, s.types, cells, s.note,
               s.reads);
  }

  // A date with a time of day among dates of day and month, wherever it stands: one rule, the same column and note.
  void stamp_beside_dates_data() {
    QTest::addColumn<int>("shape");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("at");  // the odd value's data row
    const QList<Shape> all = stamp_beside_dates_shapes();
    for (int s = 0; s < all.size(); ++s) {
      for (const int at : {4, 20481, 30000})
        QTest::addRow("%s, row %d of 30000", qPrintable(all[s].name), at) << s << 30000 << at;
      QTest::addRow("%s, row 500 of 1000", qPrintable(all[s].name)) << s << 1000 << 500;
    }
  }
  void stamp_beside_dates() {
    QFETCH(int, shape);
    QFETCH(int, rows);
    QFETCH(int, at);
    const Shape s = stamp_beside_dates_shapes()[shape];
    QStringList cells;
    const QByteArray bytes = shape_file(s, rows, at, &cells);
    check_read(tavrix_test::write_file(dir_, QStringLiteral("f.csv"), bytes), s.columns, s.types, cells,
               s.note.arg(at + 1), s.reads);
  }

  // Dates every day of which is 12 or less: read day first and said at every size; one 13th anywhere (the fourth row,
  // the first past what the sniffer reads, the last) decides the order, read as written with no note.
  void date_orders_data() {
    QTest::addColumn<int>("form");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("at");  // the data row of the 13th (0: none)
    const QList<DateOrderForm> forms = date_order_forms();
    for (int f = 0; f < forms.size(); ++f) {
      const QByteArray name = forms[f].name().toUtf8();
      for (const auto& [rows, at] : {std::pair{4, 4}, std::pair{1000, 4}, std::pair{1000, 1000}, std::pair{30000, 4},
                                     std::pair{30000, 20481}, std::pair{30000, 30000}})
        QTest::addRow("%s, the 13th at row %d of %d", name.constData(), at, rows) << f << rows << at;
      for (const int rows : {4, 1000, 30000})
        QTest::addRow("%s, no 13th in %d", name.constData(), rows) << f << rows << 0;
    }
  }
  void date_orders() {
    QFETCH(int, form);
    QFETCH(int, rows);
    QFETCH(int, at);
    const DateOrderForm f = date_order_forms()[form];
    QStringList cells;
    const QByteArray bytes = date_order_file(f, rows, at, cells);
    const QString note =
        at > 0 ? QString()
               : "f.csv: " + day_first_note(QStringLiteral("when"), f.sep, listed_lines(rows_but(rows, 0))) + ".";
    check_read(tavrix_test::write_file(dir_, QStringLiteral("f.csv"), bytes), {"id", "when"},
               {"int64", "datetime64[ns]"}, cells, note, 1);
  }

  // Such dates beside words for a missing value, times of day and other date columns.
  void date_order_files_data() {
    TableRows add;
    date_order_files_rows(add);
  }
  void date_order_files() { files_as_met(); }

  // Date columns of orders no one date format reads, each in its own.
  void date_orders_per_column_data() {
    TableRows add;
    date_orders_per_column_rows(add);
  }
  void date_orders_per_column() { files_as_met(); }

  // Timestamps of hours and minutes alone: read with their format where every value has it, kept as text with the
  // first of the other form named where some have seconds.
  void minute_stamps_data() {
    TableRows add;
    minute_stamps_rows(add);
  }
  void minute_stamps() { files_as_met(); }

  // Small files as exports write them.
  void files_as_met_data() {
    TableRows add;
    files_as_met_rows(add);
  }
  // Files whose columns only the whole file's counts decide: one column, long integers beside fractions, words for a
  // missing value beside exact decimals, a value longer than the texts the scan keeps. Each is read once.
  void counts_decide_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("warning");
    QTest::newRow("+5 alone in one column")
        << QByteArray("n\n+5\n") << QStringList{"n"} << QStringList{"int64"} << QStringList{"5"} << QString();
    {
      QByteArray b = "n\n";
      QStringList rows;
      for (int i = 1; i <= 30000; ++i) {
        b += "+" + QByteArray::number(i) + "\n";
        rows << QString::number(i);
      }
      QTest::newRow("+1 to +30000 in one column") << b << QStringList{"n"} << QStringList{"int64"} << rows << QString();
    }
    {
      QByteArray b = "v\n";
      QStringList rows;
      for (int i = 1; i <= 30000; ++i) {
        b += QByteArray::number(i % 1000) + ".5\n";
        rows << QStringLiteral("%1.5").arg(i % 1000);
      }
      b += "1.25e3\n";
      rows << QStringLiteral("1250.0");
      QTest::newRow("one column of 30,001 floats")
          << b << QStringList{"v"} << QStringList{"float64"} << rows << QString();
    }
    for (const char sep : {',', ';'}) {
      QByteArray b = QByteArray("id") + sep + "x\n1" + sep + "12 \n2" + sep + "\t7\n3" + sep + " 3\n";
      QTest::addRow("12 , tab and 7,  3 (separator %c)", sep)
          << b << QStringList{"id", "x"} << QStringList{"int64", "int64"} << QStringList{"1|12", "2|7", "3|3"}
          << QString();
    }
    // NaN beside decimal commas is a float's NaN, said as beside decimal points.
    for (const auto& [rows, at] : {std::pair{30000, 4}, std::pair{1000, 500}, std::pair{30000, 30000}}) {
      QByteArray b = "id;x\n";
      QStringList cells;
      for (int i = 1; i <= rows; ++i) {
        b += QByteArray::number(i) + ";" + (i == at ? QByteArray("NaN") : QByteArray::number(i % 1000) + ",25") + "\n";
        cells << QStringLiteral("%1|%2").arg(i).arg(i == at ? QStringLiteral("nan") : float_cell(i));
      }
      QTest::addRow("NaN among decimal commas at row %d of %d", at, rows)
          << b << QStringList{"id", "x"} << QStringList{"int64", "float64"} << cells
          << QStringLiteral(
                 "f.csv: the column \"x\" was read as numbers written with a decimal comma; the number column "
                 "\"x\" holds \"NaN\" for not a number, read as NaN: line %1.")
                 .arg(at + 1);
    }
    QTest::newRow("7, nan, 9007199254740993")
        << QByteArray("x\n7\nnan\n9007199254740993\n") << QStringList{"x"} << QStringList{"int64"}
        << QStringList{"7", "", "9007199254740993"}
        << "f.csv: the number column \"x\" holds \"nan\" for a missing value, read as missing: line 3.";
    QTest::newRow("a 17-digit integer beside fractions")
        << QByteArray("id,v\n1,1.5\n2,12345678901234567\n3,2.25\n") << QStringList{"id", "v"}
        << QStringList{"int64", "decimal"} << QStringList{"1|1.50", "2|12345678901234567.00", "3|2.25"} << QString();
    QTest::newRow("a 16-digit integer a float holds beside fractions")
        << QByteArray("id,v\n1,1.5\n2,9007199254740992\n3,2.25\n") << QStringList{"id", "v"}
        << QStringList{"int64", "float64"} << QStringList{"1|1.5", "2|9007199254740992.0", "3|2.25"} << QString();
    QTest::newRow("NA beside exact decimals")
        << QByteArray("id,v\n1,0.12345678901234567891\n2,NA\n3,1.5\n") << QStringList{"id", "v"}
        << QStringList{"int64", "decimal"} << QStringList{"1|0.12345678901234567891", "2|", "3|1.50000000000000000000"}
        << "f.csv: the number column \"v\" holds \"NA\" for a missing value, read as missing: line 3.";
    {
      // A text longer than the texts the scan keeps, past the rows the sniffer reads.
      const QByteArray long_text = QByteArray(250, 'x');
      QByteArray b = "id,v\n";
      QStringList rows;
      for (int i = 1; i <= 30000; ++i) {
        b += QByteArray::number(i) + "," + (i == 25000 ? long_text : float_of(i)) + "\n";
        rows << QStringLiteral("%1|%2").arg(i).arg(i == 25000 ? QString::fromLatin1(long_text) : float_cell(i));
      }
      QTest::newRow("a text of 250 bytes at row 25,000 of floats")
          << b << QStringList{"id", "v"} << QStringList{"int64", "object"} << rows
          << "f.csv: the column \"v\" holds number values and other text (\"" +
                 QString::fromLatin1(long_text.left(40)) + "\") and was kept as text: line 25001.";
    }
  }
  void counts_decide() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, types);
    QFETCH(QStringList, rows);
    QFETCH(QString, warning);
    check_read(tavrix_test::write_file(dir_, QStringLiteral("f.csv"), bytes), columns, types, rows, warning, 1);
  }

  // A date or timestamp that names no day ("2024-02-30", month 13) among ISO dates or timestamps: the column is text
  // and the note names the value and its line, wherever it stands; text with fewer dates than other values is text
  // with no note.
  void impossible_days_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("warning");
    auto file = [](int n, int at, const QByteArray& odd, bool quoted, bool times) {
      QByteArray b = "id,when\n";
      QStringList rows;
      for (int i = 1; i <= n; ++i) {
        QByteArray v = i == at ? odd : "2024-01-" + QByteArray::number(i % 28 + 1).rightJustified(2, '0');
        if (i != at && times) v += " 10:00:00";
        b += QByteArray::number(i) + "," + (quoted ? "\"" + v + "\"" : v) + "\n";
        rows << QStringLiteral("%1|%2").arg(i).arg(QString::fromLatin1(v));
      }
      return std::pair{b, rows};
    };
    struct Case {
      const char* name;
      int n, at;
      QByteArray odd;
      bool quoted, times;
      const char* kind;
    };
    const Case cases[] = {
        {"2024-02-30 at row 4 of 1000", 1000, 4, "2024-02-30", false, false, "date"},
        {"2024-02-30 at row 500 of 1000", 1000, 500, "2024-02-30", false, false, "date"},
        {"2024-02-30 at row 1000 of 1000", 1000, 1000, "2024-02-30", false, false, "date"},
        {"quoted 2024-02-30 at row 500 of 1000", 1000, 500, "2024-02-30", true, false, "date"},
        {"2024-13-01 at row 500 of 1000", 1000, 500, "2024-13-01", false, false, "date"},
        {"2023-02-29 at row 500 of 1000", 1000, 500, "2023-02-29", false, false, "date"},
        {"2024-02-30 at row 25000 of 30000", 30000, 25000, "2024-02-30", false, false, "date"},
        {"2024-02-30 10:00:00 among timestamps", 1000, 500, "2024-02-30 10:00:00", false, true, "date and time"},
        {"quoted 2024-13-01 10:00:00 among timestamps", 1000, 500, "2024-13-01 10:00:00", true, true, "date and time"},
    };
    for (const Case& c : cases) {
      const auto [bytes, rows] = file(c.n, c.at, c.odd, c.quoted, c.times);
      QTest::newRow(c.name) << bytes << rows
                            << QStringLiteral(
                                   "f.csv: the column \"when\" holds %1 values and other text (\"%2\") and was kept as "
                                   "text: line %3.")
                                   .arg(QString::fromLatin1(c.kind), QString::fromLatin1(c.odd))
                                   .arg(c.at + 1);
    }
    {
      // Day-first dates, and ISO dates in a `;` file.
      QByteArray day_first = "id,when\n", semicolons = "id;when\n";
      QStringList day_first_rows, semicolon_rows;
      for (int i = 1; i <= 1000; ++i) {
        const QByteArray day = QByteArray::number(i % 28 + 1).rightJustified(2, '0');
        const QByteArray a = i == 500 ? "31/02/2024" : day + "/01/2024";
        const QByteArray b = i == 500 ? "2024-02-30" : "2024-01-" + day;
        day_first += QByteArray::number(i) + "," + a + "\n";
        semicolons += QByteArray::number(i) + ";" + b + "\n";
        day_first_rows << QStringLiteral("%1|%2").arg(i).arg(QString::fromLatin1(a));
        semicolon_rows << QStringLiteral("%1|%2").arg(i).arg(QString::fromLatin1(b));
      }
      const QString note = QStringLiteral(
          "f.csv: the column \"when\" holds date values and other text (\"%1\") and was kept as text: line 501.");
      QTest::newRow("31/02/2024 among day-first dates") << day_first << day_first_rows << note.arg("31/02/2024");
      QTest::newRow("2024-02-30 in a ; file") << semicolons << semicolon_rows << note.arg("2024-02-30");
    }
    {
      // Timestamps of day and month in one order (the engine's sniffer reads those of hours and minutes alone as text).
      struct Stamps {
        const char* name;
        const char* form;  // of the other values, as QDateTime writes them
        int n, at;
        QByteArray odd;
        bool quoted;
      };
      const Stamps cases[] = {
          {"31/02/2024 10:00 among day-first timestamps at row 4 of 1000", "dd/MM/yyyy HH:mm", 1000, 4,
           "31/02/2024 10:00", false},
          {"31/02/2024 10:00 among day-first timestamps at row 500 of 1000", "dd/MM/yyyy HH:mm", 1000, 500,
           "31/02/2024 10:00", false},
          {"31/02/2024 10:00 among day-first timestamps at row 1000 of 1000", "dd/MM/yyyy HH:mm", 1000, 1000,
           "31/02/2024 10:00", false},
          {"quoted 31/02/2024 10:00 among day-first timestamps", "dd/MM/yyyy HH:mm", 1000, 500, "31/02/2024 10:00",
           true},
          {"31/02/2024 10:00 among day-first timestamps at row 25000 of 30000", "dd/MM/yyyy HH:mm", 30000, 25000,
           "31/02/2024 10:00", false},
          {"31/02/2024 10:00:00 among day-first timestamps with seconds", "dd/MM/yyyy HH:mm:ss", 1000, 500,
           "31/02/2024 10:00:00", false},
          {"02/31/2024 10:00 among month-first timestamps", "MM/dd/yyyy HH:mm", 1000, 500, "02/31/2024 10:00", false},
          {"31.02.2024 10:00 among day-first timestamps with dots", "dd.MM.yyyy HH:mm", 1000, 500, "31.02.2024 10:00",
           false},
          {"31/13/2024T10:00 among day-first timestamps with T", "dd/MM/yyyy'T'HH:mm", 1000, 500, "31/13/2024T10:00",
           false},
      };
      for (const Stamps& c : cases) {
        QByteArray b = "id,when\n";
        QStringList rows;
        for (int i = 1; i <= c.n; ++i) {
          const QDateTime t(QDate(2024, 1, i % 28 + 1), QTime(i % 24, i % 60));
          const QByteArray v = i == c.at ? c.odd : t.toString(QString::fromLatin1(c.form)).toLatin1();
          b += QByteArray::number(i) + "," + (c.quoted ? "\"" + v + "\"" : v) + "\n";
          rows << QStringLiteral("%1|%2").arg(i).arg(QString::fromLatin1(v));
        }
        QTest::newRow(c.name)
            << b << rows
            << QStringLiteral(
                   "f.csv: the column \"when\" holds date and time values and other text (\"%1\") and "
                   "was kept as text: line %2.")
                   .arg(QString::fromLatin1(c.odd))
                   .arg(c.at + 1);
      }
    }
    QTest::newRow("text with one day-first timestamp")
        << QByteArray("id,when\n1,abc\n2,def\n3,15/01/2024 10:00\n")
        << QStringList{"1|abc", "2|def", "3|15/01/2024 10:00"} << QString();
    QTest::newRow("text with one date") << QByteArray("id,when\n1,abc\n2,def\n3,2024-01-01\n")
                                        << QStringList{"1|abc", "2|def", "3|2024-01-01"} << QString();
  }
  void impossible_days() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, rows);
    QFETCH(QString, warning);
    check_read(tavrix_test::write_file(dir_, QStringLiteral("f.csv"), bytes), {"id", "when"}, {"int64", "object"}, rows,
               warning, 1);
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

  // Values of a semicolon file that the number rule reads with a decimal comma, though of no form the counts take
  // apart: the column's kind by the whole file's counts, and one read.
  void counted_marks_data() {
    TableRows add;
    counted_marks_rows(add);
  }
  void counted_marks() { files_as_met(); }
  void counted_marks_far_data() {
    TableRows add;
    counted_marks_far_rows(add);
  }
  void counted_marks_far() { files_as_met(); }

  // A few texts among numbers or true/false are named at every size and place; words holding some numbers are not.
  void text_among_numbers_data() {
    TableRows add;
    text_among_numbers_rows(add);
  }
  void text_among_numbers() { files_as_met(); }

  // Ten texts or more among numbers or true/false are counted to the last: named where they are a few, wherever they
  // stand; words holding numbers beyond one in ten.
  void many_texts_among_numbers_data() {
    TableRows add;
    many_texts_among_numbers_rows(add);
  }
  void many_texts_among_numbers() { files_as_met(); }

  // A file quoted with apostrophes is typed by the whole file's counts, in one read.
  void odd_dialect_numbers_data() {
    TableRows add;
    odd_dialect_numbers_rows(add);
  }
  void odd_dialect_numbers() { files_as_met(); }

  // Files whose quoting is settled before the read (rows rewritten, apostrophes, no escape sniffed) are typed by the
  // counts of the file the engine reads.
  void quoting_settled_data() {
    TableRows add;
    quoting_settled_rows(add);
  }
  void quoting_settled() { files_as_met(); }

  // A file that quotes no value keeps a quote mark that opens one as written, wherever it stands.
  void lone_quote_data() {
    TableRows add;
    lone_quote_rows(add);
  }
  void lone_quote() { files_as_met(); }

  // An apostrophe-quoted file with a line end a backslash escapes is read from its joined copy once, every cell kept.
  void apostrophes_over_escaped_line_ends_data() {
    TableRows add;
    apostrophes_over_escaped_line_ends_rows(add);
  }
  void apostrophes_over_escaped_line_ends() { files_as_met(); }

  // The load record holds each column's decision, and keeps it through its JSON.
  void load_record_columns() {
    using tavrixcore::engine::LoadRecord;
    const QString path = tavrix_test::write_file(
        dir_, QStringLiteral("r.csv"),
        "id,x,day,code,when\n1,1.5,2024-01-01,007,2024-01-01\n2,NA,2024-01-02 10:00:00,012,NA\n3,+2.5,2024-01-03,1.5,"
        "2024-01-03\n");
    const tavrixcore::engine::ReadOutcome out = tavrix_test::read_file(path);
    QVERIFY(out.table && out.table->load_record());
    const LoadRecord r = *out.table->load_record();
    const QList<LoadRecord::Column> want{
        {"id", "integer", "", ".", false, {}},
        {"x", "float", "", ".", false, {"NA"}},
        {"day", "timestamp", "", ".", false, {}},
        {"code", "text", "", ".", false, {}},
        {"when", "date", r.date_format, ".", false, {"NA"}},
    };
    QCOMPARE(r.columns, want);
    const LoadRecord back = tavrixcore::engine::load_record_from_json(tavrixcore::engine::load_record_to_json(r));
    QCOMPARE(back.columns, want);
    QJsonObject bad = tavrixcore::engine::load_record_to_json(r);
    QJsonArray columns = bad.value(QStringLiteral("columns")).toArray();
    QJsonObject first = columns[0].toObject();
    first.insert(QStringLiteral("kind"), QStringLiteral("number"));
    columns[0] = first;
    bad.insert(QStringLiteral("columns"), columns);
    QVERIFY_THROWS_EXCEPTION(tavrixcore::Error, tavrixcore::engine::load_record_from_json(bad));
  }
};

QTEST_GUILESS_MAIN(TestReaderColumnKinds)
#include "tst_reader_column_kinds.moc"
