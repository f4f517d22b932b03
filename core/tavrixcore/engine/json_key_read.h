#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "tavrixcore/engine/json_key_stats.h"

// How the JSON reader reads a key whose values hold strings, by the counts of every record's values.
namespace tavrixcore::engine::json_keys {

// "record 4", "records 4, 9 and 3 more": `records` the first of `total`.
QString records_text(const QList<qint64>& records, qint64 total);

// How a key whose values hold strings is read, by the kinds of every one of its values: a number column whose
// strings are words for a missing value, a date or date-and-time column of ISO strings (and such words), a date
// column of day and month (or month and day) then the year, or text, each value as written. Every such key is read
// as text (its numbers and true/false quoted in the copy); returns the value of a typed one, empty for text. Its
// notes go to `notes`; the format of dates (or dates and times) not in the engine's own form to `format`. A key of
// dates or times beyond what a frame holds is text, each value as written, its name added to `far_keys`.
QString strings_read(const QString& name, const KeyStats& st, QStringList& notes, QString& format,
                     QStringList& far_keys);

}  // namespace tavrixcore::engine::json_keys
