#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

namespace tavrixcore::engine {

// What one pass over every byte of a delimited file finds under one separator (one byte) and one quote mark, read
// as the engine reads it: a quote at a field's start opens a quoted field, a doubled quote inside it is one quote,
// and a quote followed by a separator or a line end closes it. A line end inside a quoted field belongs to it.
struct QuoteScan {
  bool read = false;  // the file was read
  // Quotes outside that rule: one inside an unquoted field, or text after a closing quote.
  qint64 breaks = 0;
  bool open_at_end = false;  // the file ends inside a quoted field
  qint64 quoted_fields = 0;
  qint64 quoted_line_ends = 0;
  qint64 line_ends = 0;                    // every line end ('\n') of the file
  QMap<qint64, qint64> records_by_fields;  // blank lines left out
  QList<qint64> lines_like;                // the 1-based lines of the records equal to the line looked for

  // Every quote of the file opens and closes by the rule above.
  bool follows_quoting() const { return read && breaks == 0 && !open_at_end; }
  // The number of fields of at least nine in ten records (0: none such, or fewer than two).
  qint64 usual_width() const {
    qint64 all = 0;
    for (const qint64 n : records_by_fields) all += n;
    for (auto it = records_by_fields.cbegin(); it != records_by_fields.cend(); ++it)
      if (it.key() >= 2 && it.value() * 10 >= all * 9) return it.key();
    return 0;
  }
};

// `line`: a line (without its line end) whose copies among the records are looked for.
QuoteScan scan_quoting(const QString& path, char delim, char quote, const QByteArray& line = {});
// The same under each of `delims`, in one reading of the file.
QList<QuoteScan> scan_quoting(const QString& path, const QByteArray& delims, char quote, const QByteArray& line = {});

// The records of a text (at most `max`) split at the line ends outside quoted fields by the rule above, without
// their line ends (a line end inside a field kept as "\n"). A last record cut by the text's end is left out unless
// `whole`.
QList<QByteArray> records_of(const QByteArray& text, char delim, char quote, int max, bool whole);

}  // namespace tavrixcore::engine
