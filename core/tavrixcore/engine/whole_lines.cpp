/*
 * Reads a file in fixed-size chunks and hands on whole lines, with the per-line walk built as a
 * callback on the chunk walk, so a false from either callback ends the reading.
 */
#include "tavrixcore/engine/whole_lines.h"

#include <QFile>
#include <cstring>

namespace tavrixcore::engine {

namespace {
constexpr qint64 CHUNK = 4 << 20;
}

bool walk_whole_lines(const QString& path, const std::function<bool(const QByteArray& buf, qsizetype limit)>& each) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  QByteArray buf;
  for (bool end = false; !end;) {
    const QByteArray chunk = f.read(CHUNK);
    // An empty read marks the end; this last pass still delivers a final line that has no line
    // end.
    end = chunk.isEmpty();
    buf += chunk;
    // Whole lines only, but at the file's end.
    const qsizetype limit = end ? buf.size() : buf.lastIndexOf('\n') + 1;
    // No line end so far: buf keeps growing until a long line is complete.
    if (limit <= 0) continue;
    if (!each(buf, limit)) break;
    // The unfinished tail moves to the front for the next chunk to complete.
    buf.remove(0, limit);
  }
  return true;
}

bool walk_lines(const QString& path, const std::function<bool(qint64 line, const char* text, qsizetype size)>& each) {
  qint64 line = 0;
  return walk_whole_lines(path, [&](const QByteArray& buf, qsizetype limit) {
    const char* p = buf.constData();
    for (qsizetype pos = 0; pos < limit;) {
      const auto* nl = static_cast<const char*>(memchr(p + pos, '\n', static_cast<size_t>(limit - pos)));
      const qsizetype stop = nl ? nl - p : limit;
      if (!each(++line, p + pos, stop - pos)) return false;
      pos = stop + 1;
    }
    return true;
  });
}

}  // namespace tavrixcore::engine
