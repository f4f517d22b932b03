#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavrixcore::engine {

struct CsvSniff;
namespace delimited {
struct NumberPlan;
}

// What the reader decided when it read a delimited file: everything a reader elsewhere (the exported code) needs to
// read the same text into the same values. Made once, where the read succeeded; nothing here is guessed again.
struct LoadRecord {
  // The text: its encoding (a Python codec name; "utf-8" also takes a byte-order mark), for UTF-8 text with a few
  // stray bytes the encoding they were read in, and whether mixed line ends were read as LF outside quotes.
  QString encoding = QStringLiteral("utf-8");
  QString stray_encoding;
  bool line_ends_to_lf = false;
  // The dialect: separator, quote and escape marks ("" for none), the comment mark, the lines above the first one
  // read and whether that line holds the names.
  QString delim, quote, escape, comment;
  qint64 skip = 0;
  bool header = true;
  // The columns read with a decimal comma (dots between thousands), and whole numbers with dots between thousands.
  QStringList decimal_comma, thousands;
  // The texts read as missing in every column, as the field holds them.
  QStringList nulls{QString()};
  // Date and time columns whose words for a missing value are read as missing: column -> the words, matched in any
  // letter case with blanks around.
  QMap<QString, QStringList> time_nulls;
  // The formats dates and times were read with (strptime codes; "" where none was found).
  QString date_format, timestamp_format;
  // Lines the reader rewrote before reading that no rule below covers (a broken quoting repaired, a footer left
  // out): 1-based line number of the text (lines end at LF) -> the line as read, without its line end; and the line
  // as the file held it, so that another file's line of that number is read as it stands.
  QMap<qint64, QString> repaired, repaired_from;
  // The rules of the lines the reader left out, which hold for any file of this shape: the header line as the file
  // writes it ("" without one), lines above it that all begin with the comment mark (any number of them a title),
  // the mark of comment lines below it ("" for none) and the header repeated below it.
  QString header_line;
  bool title_comments = false;
  QString comment_lines;
  bool repeated_header = false;
  // A footer left out below the table (lines below its last blank line, or a last total line), told again in any
  // file by the reader's footer rule: the fields of a row (0: no footer). And the fields a line that opens a quoted
  // field no quote closes (a stray quote) is rewritten to (0: no such line).
  int footer = 0;
  int quote_fields = 0;
  // Lines of separators alone at the text's end (a worksheet's empty rows) left out, in any file.
  bool empty_rows_at_end = false;
  // Each line whose end a backslash escapes (an odd number of them) joined to the next into one record, the
  // backslash dropped, and then every field holding a line break or a quote mark quoted: the reader's rule for a
  // dump's line breaks in values, wherever they stand.
  bool escaped_line_ends = false;
  // Each field's blanks around it left out (psql's aligned table pads its columns with them).
  bool padded = false;
  // Words read as missing where a field holds them without quote marks (R's NA beside quoted texts); quoted, text.
  QStringList bare_nulls;

  // Each column as the whole file's counts decided it, in the columns' order.
  struct Column {
    QString name;
    QString kind;    // "integer", "float", "decimal", "date", "timestamp", "time", "boolean" or "text"
    QString format;  // a date's or timestamp's strptime codes ("" for the engine's own ISO form)
    QString decimal_mark = QStringLiteral(".");
    bool thousands = false;                        // marks between thousands
    QStringList missing;                           // the words read as missing besides the empty field, as written
    QString thousands_mark = QStringLiteral(".");  // the mark between thousands: "." or ","
    bool operator==(const Column&) const = default;
  };
  QList<Column> columns;
};

QJsonObject load_record_to_json(const LoadRecord& r);
// Throws InvalidInputError naming what is not a record.
LoadRecord load_record_from_json(const QJsonObject& o);
// The record with the rules of its rewritten lines (comments, the repeated header) in place of their numbers, by the
// lines of the text at `text_path` the record was made from; the lines no rule covers keep their number and text.
LoadRecord with_line_rules(LoadRecord r, const QString& text_path);

// The record of a delimited read: the sniffed dialect `s`, the number plan and the column names it read with, and
// the lines that differ between the text given to the dialect (`text_path`) and the text read (`read_path`);
// `escaped_line_ends`: the dialect joined lines by that rule; `padded`: it read a padded table without its blanks.
LoadRecord delimited_load_record(const CsvSniff& s, const delimited::NumberPlan& plan, const QStringList& names,
                                 const QString& text_path, const QString& read_path, bool escaped_line_ends,
                                 bool padded);

}  // namespace tavrixcore::engine
