#include "tavrixcore/engine/csv_field_readings.h"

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

}  // namespace tavrixcore::engine
