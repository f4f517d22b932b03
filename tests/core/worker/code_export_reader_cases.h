#pragma once

// Every file of the readers' tables (support/reader_tables.h), one shape a case where the odd value's place does not
// change what the exported reader does, run through exported code against the sheet's Export Data.

#include <QTemporaryDir>

#include "code_export_record_cases.h"
#include "support/reader_comma_thousands.h"
#include "support/reader_date_orders.h"
#include "support/reader_date_texts.h"
#include "support/reader_fixture_files.h"
#include "support/reader_json_dates.h"
#include "support/reader_late_quotes.h"
#include "support/reader_tables.h"
#include "support/reader_zoned_stamps.h"
#include "support/test_support.h"

namespace tavrix_test {

// The files of one reader table: "column kinds", "file lines" or "other readers".
struct ReaderCase {
  QString tag;
  QByteArray bytes;
  QString file_name;
  QString known;  // a difference the exported code still has (see check_read_by_the_record)
};

// What the exported reader does not replay yet, by the case's tag.
inline QString known_difference(const QString& tag) {
  static const QHash<QString, QString> known{
      {QStringLiteral("a separator after the last field at row 20481 of 30000"),
       QStringLiteral("refused: pandas stops at a row of a separator after its last field, one field more than the "
                      "columns, which the sheet reads as a row of the header's")},
      {QStringLiteral("comma-space a comma with no space after it at row 700 of 1000"),
       QStringLiteral("refused: pandas reads a comma-space file at each comma, skipping the space after it, so a comma "
                      "with no space is one field more than the columns, where the sheet keeps it in the value")}};
  return known.value(tag);
}

inline QList<ReaderCase> reader_cases(const QString& table) {
  using namespace reader_tables;
  QList<ReaderCase> out;
  const auto add = [&](const QString& tag, const QByteArray& bytes, const QString& name) {
    out << ReaderCase{tag, bytes, name, known_difference(tag)};
  };
  if (table == QLatin1String("column kinds")) {
    for (const Shape& s : shapes())
      add(s.name + QStringLiteral(", row 500 of 1000"), shape_file(s, 1000, 500), "f.csv");
    TableRows met(true);
    files_as_met_rows(met);
    for (const auto& r : met.rows()) add(r.tag, r.cells.value("bytes").toByteArray(), "f.csv");
    for (const Shape& s : edge_day_stamp_shapes())
      add(s.name + QStringLiteral(", row 500 of 1000"), shape_file(s, 1000, 500), "f.csv");
    for (const Shape& s : stamp_beside_dates_shapes())
      add(s.name + QStringLiteral(", row 500 of 1000"), shape_file(s, 1000, 500), "f.csv");
    // Dates either order reads, in the files of 1,000 rows (quoted, those of slashes), and beside other values.
    for (const DateOrderForm& f : date_order_forms()) {
      if (f.quoted && f.sep != QLatin1String("/")) continue;
      QStringList cells;
      add(f.name() + QStringLiteral(", no 13th of 1000"), date_order_file(f, 1000, 0, cells), "f.csv");
    }
    TableRows orders(true);
    date_order_files_rows(orders);
    for (const auto& r : orders.rows()) add(r.tag, r.cells.value("bytes").toByteArray(), "f.csv");
    TableRows own_orders(true);
    date_orders_per_column_rows(own_orders);
    for (const auto& r : own_orders.rows())
      if (!r.tag.contains(QLatin1String("of 30000"))) add(r.tag, r.cells.value("bytes").toByteArray(), "f.csv");
    TableRows minutes(true);
    minute_stamps_rows(minutes);
    for (const auto& r : minutes.rows())
      if (!r.tag.contains(QLatin1String("30,000"))) add(r.tag, r.cells.value("bytes").toByteArray(), "f.csv");
    TableRows marks(true);
    counted_marks_rows(marks);
    for (const auto& r : marks.rows()) add(r.tag, r.cells.value("bytes").toByteArray(), "f.csv");
    TableRows texts(true);
    text_among_numbers_rows(texts);
    for (const auto& r : texts.rows())
      if (!r.tag.contains(QLatin1String("of 30000"))) add(r.tag, r.cells.value("bytes").toByteArray(), "f.csv");
    TableRows grouped(true);
    comma_thousands_rows(grouped);
    for (const auto& r : grouped.rows())
      if (r.tag.contains(QLatin1String("of 1000"))) add(r.tag, r.cells.value("bytes").toByteArray(), "f.csv");
    // Apostrophes for quotes, the files of 1,000 rows and fewer.
    TableRows apostrophes(true);
    odd_dialect_numbers_rows(apostrophes);
    for (const auto& r : apostrophes.rows())
      if (!r.tag.contains(QLatin1String("of 30000"))) add(r.tag, r.cells.value("bytes").toByteArray(), "f.csv");
    // Apostrophes over a line end a backslash escapes, the files of 1,000 rows and fewer.
    TableRows joined(true);
    apostrophes_over_escaped_line_ends_rows(joined);
    for (const auto& r : joined.rows())
      if (!r.tag.contains(QLatin1String("of 30000"))) add(r.tag, r.cells.value("bytes").toByteArray(), "f.csv");
  } else if (table == QLatin1String("file lines")) {
    TableRows lines(true);
    file_lines_rows(lines);
    for (const auto& r : lines.rows())
      if (!r.tag.startsWith(QLatin1String("25000 records")))
        add(r.tag, r.cells.value("bytes").toByteArray(), r.cells.value("name").toString());
    // A quote mark that breaks the quoting, the files of 1,000 rows.
    TableRows strays(true);
    file_lines_columns(strays);
    late_quote_rows(strays, false);
    for (const auto& r : strays.rows())
      add(r.tag, r.cells.value("bytes").toByteArray(), r.cells.value("name").toString());
    // A header one name short of the rows, the files of 1,000 rows and fewer.
    TableRows named(true);
    file_lines_columns(named);
    row_names_rows(named);
    for (const auto& r : named.rows())
      if (!r.tag.contains(QLatin1String("of 30000")))
        add(r.tag, r.cells.value("bytes").toByteArray(), r.cells.value("name").toString());
    // Rows of another width, but those of a top sample (exported code reads every row).
    TableRows uneven(true);
    uneven_rows_rows(uneven);
    for (const auto& r : uneven.rows())
      if (r.cells.value("sample").toLongLong() == 0) add(r.tag, r.cells.value("bytes").toByteArray(), "f.csv");
    // Rows of two widths, the files of 1,000 rows.
    TableRows mixed(true);
    mixed_width_rows(mixed);
    for (const auto& r : mixed.rows())
      if (r.tag.contains(QLatin1String("of 1000"))) add(r.tag, r.cells.value("bytes").toByteArray(), "f.csv");
    // A comma and a space between fields, the files of 1,000 rows.
    TableRows comma_space(true);
    comma_space_rows(comma_space);
    for (const auto& r : comma_space.rows())
      if (r.tag.contains(QLatin1String("of 1000")))
        add(QStringLiteral("comma-space ") + r.tag, r.cells.value("bytes").toByteArray(), "f.csv");
  } else {
    TableRows json(true);
    json_columns_rows(json);
    for (const auto& r : json.rows())
      if (!r.tag.endsWith(QLatin1String("at record 25000 of 30000")))
        add(QStringLiteral("JSON ") + r.tag, json_records(r.cells.value("values").toStringList()), "v.json");
    TableRows days(true);
    json_day_month_dates_rows(days);
    for (const auto& r : days.rows())
      add(QStringLiteral("JSON day and month, ") + r.tag, r.cells.value("bytes").toByteArray(),
          r.cells.value("name").toString());
    TableRows stamps(true);
    json_year_last_stamps_rows(stamps);
    for (const auto& r : stamps.rows())
      add(QStringLiteral("JSON dates and times, ") + r.tag, r.cells.value("bytes").toByteArray(),
          r.cells.value("name").toString());
    TableRows far(true);
    json_far_years_rows(far);
    for (const auto& r : far.rows())
      add(QStringLiteral("JSON far years, ") + r.tag, r.cells.value("bytes").toByteArray(), "v.json");
    TableRows mixed_stamps(true);
    json_mixed_stamps_rows(mixed_stamps);
    for (const auto& r : mixed_stamps.rows())
      add(QStringLiteral("JSON mixed dates and times, ") + r.tag, r.cells.value("bytes").toByteArray(),
          r.cells.value("name").toString());
    TableRows beside_dates(true);
    json_stamps_beside_dates_rows(beside_dates);
    for (const auto& r : beside_dates.rows())
      add(QStringLiteral("JSON dates beside dates and times, ") + r.tag, r.cells.value("bytes").toByteArray(),
          r.cells.value("name").toString());
    TableRows nested(true);
    json_nested_rows(nested);
    for (const auto& r : nested.rows())
      if (!r.tag.endsWith(QLatin1String("of 30000")))
        add(QStringLiteral("JSON ") + r.tag, r.cells.value("bytes").toByteArray(), "v.json");
    TableRows books(true);
    workbook_number_cells_rows(books);
    QTemporaryDir dir;
    for (const auto& r : books.rows()) {
      const QString path =
          numbers_workbook(dir.filePath(QStringLiteral("v.xlsx")), r.cells.value("numbers").toStringList(),
                           r.cells.value("texts").toStringList());
      add(QStringLiteral("workbook ") + r.tag, read(path), "v.xlsx");
    }
    add(QStringLiteral("JSON object of arrays"), OBJECT_OF_ARRAYS, "arrays.json");
    add(QStringLiteral("JSON numbers and strings"), NUMBERS_AND_STRINGS, "codes.json");
    add(QStringLiteral("the sheet of every kind the JSON export writes"), EVERY_KIND_SHEET, "sheet.csv");
    // Numbers inside lists and objects, and a file of one key whose missing value is an empty line.
    add(QStringLiteral("JSON lists and objects of numbers"),
        R"([{"id": 1, "l": [1, 2.50, -0.0], "o": {"k": 1e5}}, {"id": 2, "l": [], "o": null}])", "lists.json");
    add(QStringLiteral("JSON one key of text, a null and an empty string"), R"([{"s": "a"}, {"s": null}, {"s": ""}])",
        "one.json");
    add(QStringLiteral("JSON one key of floats, a null and NaN"), R"([{"f": 0.1}, {"f": null}, {"f": NaN}, {"f": 2}])",
        "f.json");
    add(QStringLiteral("JSON records one per line, 2^63 beside a negative"),
        "{\"n\": -1}\n{\"n\": 9223372036854775808}\n", "n.json");
  }
  return out;
}

// The files of an earlier reader test's tables (support/reader_fixture_files.h): "whole file", "faults", "records
// over lines", "valid files", "encodings" or "file reader". Rows the reader refuses are left out (no sheet to export),
// and so are files of tens of megabytes, which the tables of the same shape at a smaller size stand for.
inline QList<ReaderCase> fixture_cases(const QString& table) {
  using namespace reader_tables;
  QList<ReaderCase> out;
  const auto add = [&](const QString& tag, const QByteArray& bytes, const QString& name) {
    out << ReaderCase{tag, bytes, name, known_difference(tag)};
  };
  // Each row's file of a table whose rows hold it in `bytes`, but the rows with no columns (a refusal).
  const auto add_files = [&](const std::function<void(TableRows&)>& rows, const char* bytes, const QString& name,
                             const QStringList& left_out = {}) {
    TableRows t(true);
    rows(t);
    for (const auto& r : t.rows())
      if (!left_out.contains(r.tag) &&
          !(r.cells.contains("columns") && r.cells.value("columns").toStringList().isEmpty()))
        add(r.tag, r.cells.value(bytes).toByteArray(),
            r.cells.contains("name") ? r.cells.value("name").toString() : name);
  };
  if (table == QLatin1String("whole file")) {
    add_files(whole_file_files_as_met_rows, "bytes", "f.csv");
    add_files(zoned_beside_local_stamps_rows, "bytes", "f.csv",
              {QStringLiteral("an instant at row 4 of 30000"), QStringLiteral("an instant at the last row of 30000")});
    add_files(date_texts_named_rows, "bytes", "f.csv");
  } else if (table == QLatin1String("faults")) {
    add_files(reader_faults_fixtures_rows, "bytes", "f.csv");
  } else if (table == QLatin1String("records over lines")) {
    TableRows t(true);
    records_over_lines_rows(t);
    for (const auto& r : t.rows()) {
      const int records = r.cells.value("records").toInt(), at = r.cells.value("at").toInt(),
                column = r.cells.value("column").toInt();
      if (records > 100000) continue;
      QStringList types{"int64", "object", "datetime64[ns]", "int64", "float64", "bool"};
      if (column == types.size()) types << r.cells.value("type").toString();
      if (at && column >= 0 && column < types.size()) types[column] = r.cells.value("type").toString();
      QStringList columns, cells;
      add(r.tag,
          records_over_lines_file("Dear team,\nplease see file 7.\nThanks", records, at, column,
                                  r.cells.value("value").toByteArray(), r.cells.value("cell").toString(), types,
                                  columns, cells),
          "f.csv");
    }
  } else if (table == QLatin1String("valid files")) {
    add_files(quoted_line_breaks_rows, "bytes", "f.csv");
    for (const Writer& w : WRITERS)
      for (const qint64 bytes : {qint64(1024), qint64(2) << 20}) {
        QStringList rows;
        add(QStringLiteral("%1, %2 bytes").arg(QLatin1String(w.name)).arg(bytes), writer_file(w, bytes, rows), "f.csv");
      }
  } else if (table == QLatin1String("encodings")) {
    add_files(windows_1252_rows, "bytes", "f.csv");
    add_files(conversion_in_parts_rows, "bytes", "f.csv",
              {QStringLiteral("Windows-1252 in parts"), QStringLiteral("UTF-8 with stray bytes in parts")});
    TableRows t(true);
    utf16_without_a_mark_rows(t);
    for (const auto& r : t.rows())
      add(r.tag, utf16_file(r.cells.value("text").toString(), r.cells.value("little").toBool()), "f.csv");
  } else {
    add_files(boolean_spellings_rows, "file", "f.csv");
    add_files(json_values_rows, "json", "v.json");
    add_files(json_record_keys_rows, "json", "v.json");
    TableRows nested_types(true);
    json_nested_types_rows(nested_types);
    for (const auto& r : nested_types.rows())
      if (!r.tag.endsWith(QLatin1String("of 30000"))) add(r.tag, r.cells.value("json").toByteArray(), "v.json");
    add_files(ragged_rows_rows, "bytes", "f.csv");
    add_files(added_column_by_position_rows, "bytes", "f.csv");
    add_files(csv_decimals_rows, "bytes", "f.csv");
    add_files(number_columns_rows, "bytes", "f.csv");
    TableRows late(true);
    values_beyond_the_sniffed_rows_rows(late);
    for (const auto& r : late.rows())
      add(QStringLiteral("late ") + r.tag,
          late_file(r.cells.value("head").toByteArray(), r.cells.value("row").toByteArray(),
                    r.cells.value("tail").toByteArray()),
          "late.csv");
    for (const char* book : {"typed.xlsx", "date1904.xlsx"})
      add(QString::fromLatin1(book), read(engine_fixtures_dir() + QLatin1Char('/') + QLatin1String(book)),
          QString::fromLatin1(book));
  }
  return out;
}

// The rows of a table of one reader table's files, with no step and with a sort, through `engine`.
inline void reader_rows(const char* what, const char* engine, const QString& table) {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("file_name");
  QTest::addColumn<QByteArray>("right");
  QTest::addColumn<QString>("engine");
  QTest::addColumn<bool>("sorted");
  QTest::addColumn<QString>("known");
  static const QStringList earlier{"whole file",  "faults",    "records over lines",
                                   "valid files", "encodings", "file reader"};
  int k = 0;
  for (const ReaderCase& c : earlier.contains(table) ? fixture_cases(table) : reader_cases(table))
    for (const bool sorted : {false, true})
      if (tavrix_test::in_shard(k++))
        QTest::newRow(qPrintable(QStringLiteral("%1 %2 %3%4")
                                     .arg(QLatin1String(what), QLatin1String(engine), c.tag,
                                          sorted ? QStringLiteral(", sorted") : QString())))
            << c.bytes << c.file_name << QByteArray() << QString::fromLatin1(engine) << sorted << c.known;
}

// The current row of a reader_rows table, exported in `form`.
inline void check_reader_row(const QString& form) {
  QFETCH(QByteArray, bytes);
  QFETCH(QString, file_name);
  QFETCH(QString, engine);
  QFETCH(bool, sorted);
  QFETCH(QString, known);
  check_read_by_the_record(bytes, file_name, {}, form, engine, sorted, known);
}

}  // namespace tavrix_test
