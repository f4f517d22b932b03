#include "tavrixcore/engine/csv_field_readings.h"

#include <QFile>

#include "tavrixcore/core_def/errors.h"

// How wide the engine reads a line.

namespace tavrixcore::engine {

bool plain_width_refused(const QByteArray& line, const QByteArray& delim, int fields) {
  qsizetype at = 0, n = 1;
  bool filled_beyond = false;
  for (qsizetype i; (i = line.indexOf(delim, at)) >= 0; at = i + delim.size(), ++n)
    filled_beyond = filled_beyond || (n > fields && i > at);
  return n < fields || filled_beyond || (n > fields && line.size() > at);
}

bool text_after_closing_quote(const QByteArray& line, const QByteArray& delim, char q) {
  const qsizetype n = line.size(), d = delim.size();
  const auto delim_at = [&](qsizetype i) { return d > 0 && i + d <= n && line.mid(i, d) == delim; };
  for (qsizetype i = 0; i < n;) {
    if (line[i] == q) {
      // A quoted field, a doubled quote inside it text: its closing quote, then the separator or the line's end.
      ++i;
      while (i < n && !(line[i] == q && (i + 1 >= n || line[i + 1] != q))) i += line[i] == q ? 2 : 1;
      if (i >= n) return false;
      ++i;
      if (i < n && !delim_at(i)) return true;
    }
    // An unquoted field's quotes are text.
    while (i < n && !delim_at(i)) ++i;
    i += d;
  }
  return false;
}

namespace {

// Where a record beginning inside a quoted value (`quoted`) or at a field's start goes on `line`, read as the engine
// reads it: whether a closing quote has text after it, and `quoted` at the line's end.
bool quote_breaks(const QByteArray& line, char delim, char q, bool& quoted) {
  const qsizetype n = line.size();
  bool field_start = !quoted;
  for (qsizetype i = 0; i < n; ++i) {
    if (!quoted) {
      if (field_start && line[i] == q)
        quoted = true;
      else
        field_start = line[i] == delim;
      continue;
    }
    if (line[i] != q) continue;
    if (i + 1 < n && line[i + 1] == q) {
      ++i;
      continue;
    }
    quoted = false;
    if (i + 1 < n && line[i + 1] != delim) return true;
    field_start = false;
  }
  return false;
}

}  // namespace

std::optional<std::pair<qint64, qint64>> lone_line_quoting(const QString& path, char delim, char q, qint64 above) {
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly)) throw Error(QStringLiteral("Cannot read %1: %2").arg(path, in.errorString()));
  qint64 broken = 0, kept = 0, line_no = 0;
  bool over = false;  // the record runs on over the lines below
  while (!in.atEnd()) {
    QByteArray ending;
    const QByteArray line = without_line_end(in.readLine(), &ending);
    ++line_no;
    bool open = false;
    const bool alone = quote_breaks(line, delim, q, open) || open;
    if (line_no > above && !line.trimmed().isEmpty()) ++(alone ? broken : kept);
    // The same line as a part of the record it continues: a record over lines that ends with no break wraps a value.
    bool quoted = over;
    const bool breaks = quote_breaks(line, delim, q, quoted);
    if (over && !quoted && !breaks) return std::nullopt;
    over = quoted;
  }
  return std::pair<qint64, qint64>{broken, kept};
}

}  // namespace tavrixcore::engine
