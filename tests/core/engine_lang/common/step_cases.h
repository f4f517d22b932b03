#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// Step-language cases read from text files (see cases/README.md for the format).

// A table written in a case file; a null cell is a null QString.
struct CaseTable {
  QString name;
  QStringList columns;
  QStringList types;
  QList<QStringList> rows;
  QString where;  // "file:line"
};

struct CaseStep {
  enum class Kind { Filter, Formula, Json };
  Kind kind = Kind::Filter;
  QString text;        // the expression, or the step's JSON
  QString new_column;  // formula steps
};

struct StepCase {
  QString file;
  int line = 0;
  QString name;
  QString parse_error;  // set when the case could not be read; the case then fails with it
  QString input;
  QString right;  // the right table of a join
  QList<CaseStep> steps;
  QMap<QString, CaseTable> tables;  // every table the file knows

  bool check_columns = false;
  QStringList columns;
  bool check_types = false;
  QStringList types;                            // "*" matches any type
  QList<QPair<QString, QString>> column_types;  // single columns and their types
  int count = -1;
  bool renumbered = false;
  QStringList notes;  // parts of the last step's notes, each expected in them
  bool no_note = false;
  // Why the exported code cannot give these rows (its pandas columns hold exact decimals as doubles, NaN as
  // missing): the Python cases leave the case out; empty for every other case.
  QString engine_only;

  bool check_rows = false;
  bool rowsort = false;
  QStringList projection;   // empty: every visible column
  QList<QStringList> rows;  // a row holding only the gap marker stands for any rows
  bool expect_error = false;
  QString error_type;  // empty: any
  int error_pos = -1;  // -1: any
  QString error_fragment;

  QString where() const { return file + ":" + QString::number(line); }
};

namespace step_cases {

inline const QString gap = QStringLiteral("...");

// Every case of the *.test files in a folder, by file name then line.
QList<StepCase> read_folder(const QString& folder);
QList<StepCase> read_file(const QString& path);

// One row as written in a file: cells between " | ", quoted when they would read back otherwise.
QString row_text(const QStringList& cells);
// A line-by-line diff of expected and got, "-" for expected only, "+" for got only.
QString diff(const QStringList& expected, const QStringList& got);

}  // namespace step_cases
