#pragma once

#include <duckdb.h>

#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>
#include <vector>

#include "tavrixcore/engine/relational_cells.h"

namespace tavrixcore::engine {

class DbConnection;

// How a driver column travels into the engine (the engine's canonical types).
// DECIMAL: an exact decimal of the server, staged as its text and typed once every value is seen (see
// DecimalDigitsCheck).
// UINT: an unsigned 64-bit integer of the server (UBIGINT), every value exact.
// VALUES: a SQLite column, staged as the text of each value and typed by the kinds of value it holds once all are
// seen (SQLite keeps each value's own type, whatever the column declares).
enum class ColKind { BOOL, INT, UINT, DOUBLE, DECIMAL, TIMESTAMP, DATE, TIME, BLOB, TEXT, VALUES };

// Streams rows into a new engine table through the appender: the source position as label, then the columns.
// With `each_value_typed` (SQLite) a column staged as integers or booleans that meets a value of another kind is
// staged as text from then on, never converted.
class RowAppender {
 public:
  RowAppender(DbConnection& con, QString table, const QStringList& names, std::vector<ColKind> kinds,
              bool each_value_typed);
  ~RowAppender();
  RowAppender(const RowAppender&) = delete;
  RowAppender& operator=(const RowAppender&) = delete;

  void append(qint64 position, const QVariantList& row);
  // Every row read, kept by the sample or not: the type of a decimal or SQLite column is decided from all of them.
  void see(const QVariantList& row);
  void close();

  // What typing the columns said.
  struct Typed {
    QStringList long_decimals;  // decimals of more than 38 digits or texts, kept as text
    QStringList mixed;          // "Column 'v' holds integer and text values" sentences, kept as text
    QStringList bytes;          // columns of bytes only, staged as their base64 text
  };
  // Types the decimal and SQLite columns (see decimal_column_type; `declared`: the server's precision and scale
  // of each column).
  Typed type_columns(const std::vector<std::pair<int, int>>& declared);
  // The table stays (the caller drops it).
  void keep() { closed_ = true; }

 private:
  void open_appender();
  void append_text(const QString& s);
  // Restages column c as text (its values so far as their digits) before a value of another kind goes in.
  void stage_as_text(size_t c);
  [[noreturn]] void fail();

  DbConnection& con_;
  QString table_;
  QStringList names_;
  std::vector<ColKind> kinds_;
  bool each_value_typed_;
  std::vector<DecimalDigitsCheck> checks_;
  std::vector<unsigned> classes_;  // SQLite: the kinds of value each column held (see relational_rows.cpp)
  duckdb_appender app_ = nullptr;
  bool closed_ = false;
};

}  // namespace tavrixcore::engine
