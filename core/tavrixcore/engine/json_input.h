#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

class QTemporaryFile;

namespace tavrixcore::engine {

class DbConnection;

// A UTF-8 JSON file made ready for the engine's reader, which takes every number into a 64-bit integer or a double
// and reads a file with a byte-order mark as one text. One pass finds, for each key of the records (an array of
// objects, or objects one after another), what its numbers need; the keys whose numbers a double or a 64-bit
// integer would change are read from a copy that holds those numbers as their text, and are typed by the rule of
// delimited files: exact integers to 64 bits (unsigned too), exact decimals to 38 digits, text beyond. The keys
// holding strings are typed by the kinds of every one of their values, as the delimited reader tells them (not by
// the engine's sample): numbers beside words for a missing value, ISO dates and timestamps (with 'T' or a UTC offset
// too), times of day, UUIDs, true and false, each with those words read as missing and named; any other mix is text,
// each value as written (numbers and true/false quoted in the copy). A string "\N", a dump's mark, is missing in every
// key, as in a delimited file. A key holding arrays or objects beside strings, holding a number inside them that
// the engine would write otherwise (any but a plain 64-bit whole number), or objects whose keys differ at one place
// in its values (which the engine's one type would fill with the keys of all), is text: each array or object as the
// file's JSON text with no blanks (every digit as written), and a string written like one beside them in its quote
// marks, named. A file whose top is one object of arrays is read by its columns, one array each. The copy (also made to
// drop a byte-order mark) lives as long as this object.
class JsonInput {
 public:
  explicit JsonInput(const QString& path);
  ~JsonInput();
  JsonInput(const JsonInput&) = delete;
  JsonInput& operator=(const JsonInput&) = delete;

  const QString& read_path() const { return read_path_; }
  // The query reading the file at read_path(), quoted as the SQL literal `path_literal`; `con` is asked the types
  // of the keys the engine is not to type itself.
  QString from_sql(DbConnection& con, const QString& path_literal) const;
  // Sentences on how the file was read ("" entries never).
  const QStringList& notes() const { return notes_; }
  // By column, the strptime format of the dates read from strings not in the engine's own form ("%d/%m/%Y").
  const QMap<QString, QString>& date_formats() const { return formats_; }

 private:
  QString read_path_;
  QStringList notes_;
  bool by_columns_ = false;
  QStringList columns_;             // the records' keys (or the arrays) in file order, as columns
  QStringList read_types_;          // by column, the engine type it is read in; "" for the engine's own
  QStringList cast_items_;          // "CAST(... AS type) AS name" for the keys retyped
  QStringList text_keys_;           // keys of strings (or numbers written as strings in the copy), read as text
  QMap<QString, QString> formats_;  // see date_formats()
  std::unique_ptr<QTemporaryFile> copy_;
};

}  // namespace tavrixcore::engine
