#pragma once

// Every file of the readers' tables (support/reader_tables.h), one shape a case where the odd value's place does not
// change what the exported reader does, run through exported code against the sheet's Export Data.

#include <QTemporaryDir>

#include "code_export_record_cases.h"
#include "support/reader_tables.h"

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
  // None now: a row that differs again is named here, with what differs.
  static const QHash<QString, QString> known;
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
  } else if (table == QLatin1String("file lines")) {
    TableRows lines(true);
    file_lines_rows(lines);
    for (const auto& r : lines.rows())
      if (!r.tag.startsWith(QLatin1String("25000 records")))
        add(r.tag, r.cells.value("bytes").toByteArray(), r.cells.value("name").toString());
  } else {
    TableRows json(true);
    json_columns_rows(json);
    for (const auto& r : json.rows())
      if (!r.tag.endsWith(QLatin1String("at record 25000 of 30000")))
        add(QStringLiteral("JSON ") + r.tag, json_records(r.cells.value("values").toStringList()), "v.json");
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
  for (const ReaderCase& c : reader_cases(table))
    for (const bool sorted : {false, true})
      QTest::newRow(qPrintable(
          QStringLiteral("%1 %2 %3%4")
              .arg(QLatin1String(what), QLatin1String(engine), c.tag, sorted ? QStringLiteral(", sorted") : QString())))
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
