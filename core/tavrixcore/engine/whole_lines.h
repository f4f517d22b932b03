#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// A walk over a file's lines from its start, a chunk of whole lines at a time, for the rules that look at every line
// once more.

namespace tavrixcore::engine {

// The file at `path` read a chunk of whole lines at a time: `each(buf, limit)` is given buf's first `limit` bytes,
// which end at a line end (the last chunk at the file's end), and returns false to stop. False when the file cannot
// be opened.
bool walk_whole_lines(const QString& path, const std::function<bool(const QByteArray& buf, qsizetype limit)>& each);

// Each line of the file at `path`: `each(line, text, size)` is given its 1-based number and its bytes without the line
// end (a CR before it kept), and returns false to stop. False when the file cannot be opened.
bool walk_lines(const QString& path, const std::function<bool(qint64 line, const char* text, qsizetype size)>& each);

}  // namespace tavrixcore::engine
