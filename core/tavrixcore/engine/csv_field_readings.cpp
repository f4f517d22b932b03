#include "tavrixcore/engine/csv_field_readings.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <optional>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/csv_dialect.h"

// The readings of a line whose quotes break the quoting, as the repairs rewrite it.

namespace tavrixcore::engine {

namespace {

// One field of a line as written: its bytes [begin, end) and whether it is a quoted field closed before a
// separator or the line's end.
struct RawField {
  qsizetype begin = 0, end = 0;
  bool quoted = false;
};

// The line's fields from `from` on: a quote at a field's start opens it and a quote before a separator or the
// line's end closes it (doubled quotes inside); anything else runs to the next separator.
QList<RawField> raw_fields(const QByteArray& line, const QByteArray& delim, char q, qsizetype from = 0) {
  QList<RawField> out;
  const qsizetype n = line.size();
  if (delim.isEmpty()) return {RawField{from, n, false}};
  auto delim_at = [&](qsizetype i) {
    return i + delim.size() <= n &&
           memcmp(line.constData() + i, delim.constData(), static_cast<size_t>(delim.size())) == 0;
  };
  auto next_delim = [&](qsizetype i) {
    const qsizetype at = line.indexOf(delim, i);
    return at < 0 ? n : at;
  };
  qsizetype i = from;
  for (;;) {
    RawField f{i, i, false};
    if (i < n && line[i] == q) {
      for (qsizetype j = i + 1; j < n; ++j) {
        if (line[j] != q) continue;
        if (j + 1 < n && line[j + 1] == q) {
          ++j;
        } else if (j + 1 == n || delim_at(j + 1)) {
          f = {i, j + 1, true};
          break;
        }
      }
    }
    if (!f.quoted) f.end = next_delim(i);
    out << f;
    if (f.end >= n) break;
    i = f.end + delim.size();
  }
  return out;
}

// A field's value: a closed quoted field without its quotes (a doubled quote is one), any other as written.
QByteArray raw_value(const QByteArray& line, const RawField& f, char q) {
  if (!f.quoted) return line.mid(f.begin, f.end - f.begin);
  return line.mid(f.begin + 1, f.end - f.begin - 2).replace(QByteArray(2, q), QByteArray(1, q));
}

QList<QByteArray> raw_values(const QByteArray& line, const QList<RawField>& fields, char q) {
  QList<QByteArray> out;
  for (const RawField& f : fields) out << raw_value(line, f, q);
  return out;
}

// A separator missing before a quoted value (`Blue mug"Holds 300 ml, safe",next`): the quote inside the field
// opens a value that a quote before a separator (or the line's end) closes.
QList<QByteArray> missing_separator_split(const QByteArray& line, const QByteArray& delim, char q) {
  const QList<RawField> fields = raw_fields(line, delim, q);
  for (qsizetype k = 0; k < fields.size(); ++k) {
    if (fields[k].quoted) continue;
    const qsizetype open = line.indexOf(q, fields[k].begin + 1);
    if (open < 0 || open >= fields[k].end) continue;
    const QList<RawField> rest = raw_fields(line, delim, q, open);
    if (rest.isEmpty() || !rest.first().quoted) continue;
    QList<QByteArray> out = raw_values(line, fields.mid(0, k), q);
    out << line.mid(fields[k].begin, open - fields[k].begin) << raw_values(line, rest, q);
    return out;
  }
  return {};
}

// A quote inside an unquoted field that runs over separators to a quote of its own (`Blue mug"Holds 300 ml, safe"`),
// in a file that quotes no field: the field goes on to the separator after that quote, both quotes kept as text.
QList<QByteArray> inner_quote_split(const QByteArray& line, const QByteArray& delim, char q) {
  QList<QByteArray> out{QByteArray()};
  for (qsizetype i = 0; i < line.size();) {
    if (line.mid(i, delim.size()) == delim) {
      out << QByteArray();
      i += delim.size();
    } else if (line[i] == q && !out.last().isEmpty()) {
      const qsizetype close = line.indexOf(q, i + 1);
      if (close < 0) return {};
      out.last() += line.mid(i, close + 1 - i);
      i = close + 1;
    } else {
      out.last() += line[i++];
    }
  }
  return out;
}

// A quote opening a field that is text up to the next separator (`"Rue 2 bis;"2,5"`): the first such field
// that leaves the others as written gives the record's fields.
QList<QByteArray> stray_open_split(const QByteArray& line, const QByteArray& delim, char q, int record_fields) {
  const QList<RawField> fields = raw_fields(line, delim, q);
  for (qsizetype k = 0; k < fields.size(); ++k) {
    if (fields[k].begin >= line.size() || line[fields[k].begin] != q) continue;
    const qsizetype end = line.indexOf(delim, fields[k].begin + 1);
    if (end < 0) break;
    const QList<RawField> rest = raw_fields(line, delim, q, end + delim.size());
    if (k + 1 + rest.size() != record_fields) continue;
    QList<QByteArray> out = raw_values(line, fields.mid(0, k), q);
    out << line.mid(fields[k].begin, end - fields[k].begin) << raw_values(line, rest, q);
    return out;
  }
  return {};
}

}  // namespace

// More fields than the record holds: a quote opening a field that no quote closes takes in the separators
// after it, as many as the surplus, its text kept without that quote (and without a quote ending it).
QList<QByteArray> absorbed_split(const QByteArray& line, const QByteArray& delim, char q, int record_fields) {
  const QList<RawField> fields = raw_fields(line, delim, q);
  const qsizetype surplus = fields.size() - record_fields;
  if (surplus <= 0) return {};
  for (qsizetype k = 0; k + surplus < fields.size(); ++k) {
    if (fields[k].quoted || fields[k].begin >= fields[k].end || line[fields[k].begin] != q) continue;
    QList<QByteArray> out = raw_values(line, fields.mid(0, k), q);
    QByteArray merged = line.mid(fields[k].begin + 1, fields[k + surplus].end - fields[k].begin - 1);
    if (merged.endsWith(q)) merged.chop(1);
    out << merged << raw_values(line, fields.mid(k + surplus + 1), q);
    return out;
  }
  return {};
}

// A line's fields as the lenient split reads them; when that split does not give the record's fields, the
// first other reading of the broken quote that does (-1: any count).
QList<QByteArray> repaired_fields(const QByteArray& line, const QByteArray& delim, char q, int record_fields) {
  // An apostrophe opening a field that none closes is the word's (`'90s hits`, `'tis`): the field as written.
  if (q == '\'') {
    const QList<RawField> raw = raw_fields(line, delim, q);
    if (record_fields < 1 || raw.size() == record_fields) return raw_values(line, raw, q);
  }
  bool clean = false;
  const QList<QByteArray> lenient = split_fields(line, delim, q, &clean, true);
  if (record_fields < 1) return lenient;
  if (lenient.size() == record_fields) {
    // Of two readings with the record's fields, the one that takes every quote for quoting.
    const auto holds_quote = [q](const QByteArray& f) { return f.contains(q); };
    if (clean || std::none_of(lenient.begin(), lenient.end(), holds_quote)) return lenient;
    const QList<QByteArray> other = missing_separator_split(line, delim, q);
    if (other.size() == record_fields && std::none_of(other.begin(), other.end(), holds_quote)) return other;
    return lenient;
  }
  for (const QList<QByteArray>& other :
       {absorbed_split(line, delim, q, record_fields), missing_separator_split(line, delim, q),
        inner_quote_split(line, delim, q), stray_open_split(line, delim, q, record_fields),
        split_fields(line, delim, q, nullptr, false)})
    if (other.size() == record_fields) return other;
  return lenient;
}

// A line (without its line end) rewritten with its fields as the lenient split reads them, each quoted.
QByteArray requoted(const QByteArray& line, const QByteArray& delim, char q, int record_fields) {
  const QByteArray qq(2, q);
  QList<QByteArray> fields = repaired_fields(line, delim, q, record_fields);
  for (QByteArray& field : fields) field = q + field.replace(QByteArray(1, q), qq) + q;
  return fields.join(delim);
}

QByteArray without_line_end(QByteArray line, QByteArray* ending) {
  while (!line.isEmpty() && (line.endsWith('\n') || line.endsWith('\r'))) {
    ending->prepend(line.back());
    line.chop(1);
  }
  return line;
}

QByteArray quotes_as_text(const QByteArray& line, const QByteArray& delim, char q) {
  if (delim.isEmpty() || !memchr(line.constData(), q, static_cast<size_t>(line.size()))) return line;
  qsizetype body = line.size();
  while (body > 0 && (line[body - 1] == '\n' || line[body - 1] == '\r')) --body;
  const QByteArray qq(2, q);
  QByteArray out;
  for (qsizetype at = 0;;) {
    const qsizetype next = line.indexOf(delim, at);
    const qsizetype end = next < 0 || next > body ? body : next;
    QByteArray field = line.mid(at, end - at);
    out += field.contains(q) ? q + field.replace(QByteArray(1, q), qq) + q : field;
    if (end >= body) break;
    out += delim;
    at = end + delim.size();
  }
  return out + line.mid(body);
}

std::optional<QList<std::pair<qint64, QByteArray>>> quoting_breaks_of_lines(const QString& read_path, char delim,
                                                                            char q, qint64 above, qsizetype fields,
                                                                            qint64& good) {
  QFile in(read_path);
  if (!in.open(QIODevice::ReadOnly)) throw Error(QStringLiteral("Cannot read %1: %2").arg(read_path, in.errorString()));
  const qint64 size = in.size();
  const uchar* map = size > 0 ? in.map(0, size) : nullptr;
  if (size > 0 && !map) throw Error(QStringLiteral("Cannot read %1: %2").arg(read_path, in.errorString()));
  const char* const begin = reinterpret_cast<const char*>(map);
  const char* const end = begin + size;
  QList<std::pair<qint64, QByteArray>> bad;
  good = 0;
  qint64 line_no = 0, record_line = 0;
  qsizetype width = 1;
  // Inside a quoted field at the last line's end: the record runs on over this line.
  bool quoted = false;
  for (const char* p = begin; p < end;) {
    const char* lf = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
    const char* stop = lf ? lf : end;
    while (stop > p && stop[-1] == '\r') --stop;
    const char* const line = p;
    p = lf ? lf + 1 : end;
    ++line_no;
    const bool continued = quoted;
    if (!continued && std::find(line, stop, q) == stop) {
      good += line_no > above && stop > line && std::count(line, stop, delim) < fields;
      continue;
    }
    // As the engine reads a record: a quote at a field's start opens it, a doubled quote inside is one, and the quote
    // that closes it stands before a separator or the line's end; a quote inside an unquoted field is text. A line
    // end inside a quoted field is part of it.
    if (!continued) {
      record_line = line_no;
      width = 1;
    }
    bool breaks = false, field_start = !continued;
    for (const char* c = line; c < stop && !breaks; ++c) {
      if (!quoted && (!field_start || *c != q)) {
        field_start = *c == delim;
        width += field_start;
        continue;
      }
      if (!quoted) ++c;
      while (c < stop && (*c != q || (c + 1 < stop && c[1] == q))) c += *c == q ? 2 : 1;
      quoted = c >= stop;
      if (quoted) break;
      // The closing quote, before the separator that the loop reads next or the line's end.
      breaks = c + 1 < stop && c[1] != delim;
      field_start = false;
    }
    if (quoted) continue;
    // A record of earlier lines broken here: where the engine takes up the rows again is not known line by line. A
    // broken record of one line is rejected to its line's end.
    if (breaks && continued) return std::nullopt;
    if (record_line <= above) continue;
    if (breaks)
      bad.append({line - begin, QByteArray(line, stop - line)});
    else
      good += width <= fields;
  }
  // The file ends inside a quoted field.
  if (quoted) return std::nullopt;
  return bad;
}

}  // namespace tavrixcore::engine
