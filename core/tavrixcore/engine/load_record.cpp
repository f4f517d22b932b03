#include "tavrixcore/engine/load_record.h"

#include <QFile>
#include <QJsonArray>
#include <QSet>
#include <algorithm>
#include <cstring>

#include "tavrixcore/core_def/errors.h"

#include "tavrixcore/engine/csv_dialect.h"
#include "tavrixcore/engine/csv_numbers.h"

namespace tavrixcore::engine {

namespace {

QByteArray without_line_end(QByteArray line) {
  while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
  return line;
}

// The bytes of `f` from `at` to its next line end, that included (all the rest where none follows).
QByteArrayView next_line(QByteArrayView f, qsizetype& at) {
  const qsizetype from = at;
  const void* end = std::memchr(f.data() + from, '\n', static_cast<size_t>(f.size() - from));
  at = end ? static_cast<const char*>(end) - f.data() + 1 : f.size();
  return f.sliced(from, at - from);
}

// The lines of `after` that differ from those of `before` (the same lines, some rewritten), and what they were. Both
// are mapped and walked line by line, so a long file costs no copy of each line. `padded`: a line of a padded table
// read without its blanks is the table's own rule, no rewritten line.
QMap<qint64, QString> rewritten_lines(const QString& before, const QString& after, QMap<qint64, QString>& from,
                                      bool padded) {
  QMap<qint64, QString> out;
  if (before == after) return out;
  QFile a(before), b(after);
  if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly)) return out;
  const auto whole = [](QFile& f, QByteArray& held) {
    if (f.size() == 0) return QByteArrayView();
    if (uchar* m = f.map(0, f.size())) return QByteArrayView(reinterpret_cast<const char*>(m), f.size());
    held = f.readAll();
    return QByteArrayView(held);
  };
  QByteArray held_a, held_b;
  const QByteArrayView fa = whole(a, held_a), fb = whole(b, held_b);
  qsizetype at_a = 0, at_b = 0;
  for (qint64 line = 1; at_b < fb.size(); ++line) {
    const QByteArrayView was = at_a < fa.size() ? next_line(fa, at_a) : QByteArrayView();
    const QByteArrayView now = next_line(fb, at_b);
    if (was != now &&
        !(padded && unpadded_line(without_line_end(was.toByteArray())) == without_line_end(now.toByteArray()))) {
      out.insert(line, QString::fromUtf8(without_line_end(now.toByteArray())));
      from.insert(line, QString::fromUtf8(without_line_end(was.toByteArray())));
    }
  }
  return out;
}

// The lines `numbers` (1-based) of the text at `path`, without their line ends; those past its end are left out.
QMap<qint64, QString> lines_of(const QString& path, QList<qint64> numbers) {
  QMap<qint64, QString> out;
  std::sort(numbers.begin(), numbers.end());
  QFile f(path);
  if (numbers.isEmpty() || !f.open(QIODevice::ReadOnly)) return out;
  qsizetype k = 0;
  for (qint64 line = 1; !f.atEnd() && k < numbers.size(); ++line) {
    const QByteArray text = f.readLine();
    if (numbers[k] != line) continue;
    out.insert(line, QString::fromUtf8(without_line_end(text)));
    ++k;
  }
  return out;
}

QJsonObject lines_json(const QMap<qint64, QString>& lines) {
  QJsonObject o;
  for (auto it = lines.cbegin(); it != lines.cend(); ++it) o.insert(QString::number(it.key()), *it);
  return o;
}

QMap<qint64, QString> lines_from(const QJsonValue& v) {
  QMap<qint64, QString> out;
  const QJsonObject o = v.toObject();
  for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
    bool ok = false;
    const qint64 line = it.key().toLongLong(&ok);
    if (!ok || line < 1 || !it.value().isString())
      throw InvalidInputError(QStringLiteral("A read record's repaired line %1 is not a line of text").arg(it.key()));
    out.insert(line, it.value().toString());
  }
  return out;
}

// The most lines a footer below the table holds.
constexpr qint64 FOOTER_LINES = 5;

// Whether the line opens a quoted field that no quote on it closes (a quote at a field's start opens it, a doubled
// quote inside is one, any other quote inside closes it).
bool opens_unclosed_quote(const QByteArray& line, const QByteArray& delim, char q) {
  bool quoted = false, field_start = true;
  for (qsizetype i = 0; i < line.size(); ++i) {
    if (quoted) {
      if (line[i] == q) {
        if (i + 1 < line.size() && line[i + 1] == q)
          ++i;
        else
          quoted = false;
      }
    } else if (field_start && line[i] == q) {
      quoted = true;
      field_start = false;
    } else if (!delim.isEmpty() && line.mid(i, delim.size()) == delim) {
      field_start = true;
      i += delim.size() - 1;
    } else {
      field_start = false;
    }
  }
  return quoted;
}

QJsonArray texts_json(const QStringList& list) { return QJsonArray::fromStringList(list); }

QStringList texts_from(const QJsonValue& v) {
  QStringList out;
  for (const QJsonValue& x : v.toArray()) {
    if (!x.isString()) throw InvalidInputError(QStringLiteral("A read record's list holds a value that is no text"));
    out << x.toString();
  }
  return out;
}

QJsonArray columns_json(const QList<LoadRecord::Column>& columns) {
  QJsonArray out;
  for (const LoadRecord::Column& c : columns) {
    QJsonObject o{{"name", c.name},           {"kind", c.kind},
                  {"format", c.format},       {"decimal_mark", c.decimal_mark},
                  {"thousands", c.thousands}, {"missing", texts_json(c.missing)}};
    if (c.thousands) o.insert(QStringLiteral("thousands_mark"), c.thousands_mark);
    out << o;
  }
  return out;
}

QList<LoadRecord::Column> columns_from(const QJsonValue& v) {
  static const QStringList kinds{"integer", "float", "decimal", "date", "timestamp", "time", "boolean", "text"};
  QList<LoadRecord::Column> out;
  for (const QJsonValue& x : v.toArray()) {
    const QJsonObject o = x.toObject();
    LoadRecord::Column c;
    c.name = o.value(QStringLiteral("name")).toString();
    c.kind = o.value(QStringLiteral("kind")).toString();
    if (!x.isObject() || !kinds.contains(c.kind))
      throw InvalidInputError(QStringLiteral("A read record's column \"%1\" has no known kind").arg(c.name));
    c.format = o.value(QStringLiteral("format")).toString();
    c.decimal_mark = o.value(QStringLiteral("decimal_mark")).toString(QStringLiteral("."));
    c.thousands = o.value(QStringLiteral("thousands")).toBool();
    // An older record's marks between thousands are dots.
    c.thousands_mark = o.value(QStringLiteral("thousands_mark")).toString(QStringLiteral("."));
    if (c.thousands_mark != QLatin1String(".") && c.thousands_mark != QLatin1String(","))
      throw InvalidInputError(QStringLiteral("A read record's column \"%1\" has no known thousands mark (\"%2\")")
                                  .arg(c.name, c.thousands_mark));
    c.missing = texts_from(o.value(QStringLiteral("missing")));
    out << c;
  }
  return out;
}

}  // namespace

QJsonObject load_record_to_json(const LoadRecord& r) {
  QJsonObject time_nulls;
  for (auto it = r.time_nulls.cbegin(); it != r.time_nulls.cend(); ++it) time_nulls.insert(it.key(), texts_json(*it));
  return QJsonObject{{"encoding", r.encoding},
                     {"stray_encoding", r.stray_encoding},
                     {"line_ends_to_lf", r.line_ends_to_lf},
                     {"delim", r.delim},
                     {"quote", r.quote},
                     {"escape", r.escape},
                     {"comment", r.comment},
                     {"skip", r.skip},
                     {"header", r.header},
                     {"decimal_comma", texts_json(r.decimal_comma)},
                     {"thousands", texts_json(r.thousands)},
                     {"nulls", texts_json(r.nulls)},
                     {"time_nulls", time_nulls},
                     {"date_format", r.date_format},
                     {"timestamp_format", r.timestamp_format},
                     {"repaired", lines_json(r.repaired)},
                     {"repaired_from", lines_json(r.repaired_from)},
                     {"header_line", r.header_line},
                     {"title_comments", r.title_comments},
                     {"comment_lines", r.comment_lines},
                     {"repeated_header", r.repeated_header},
                     {"footer", r.footer},
                     {"quote_fields", r.quote_fields},
                     {"empty_rows_at_end", r.empty_rows_at_end},
                     {"escaped_line_ends", r.escaped_line_ends},
                     {"padded", r.padded},
                     {"bare_nulls", texts_json(r.bare_nulls)},
                     {"columns", columns_json(r.columns)}};
}

LoadRecord load_record_from_json(const QJsonObject& o) {
  if (!o.value(QStringLiteral("encoding")).isString() || !o.value(QStringLiteral("delim")).isString())
    throw InvalidInputError(QStringLiteral("A read record has no encoding or separator"));
  LoadRecord r;
  r.encoding = o.value(QStringLiteral("encoding")).toString();
  r.stray_encoding = o.value(QStringLiteral("stray_encoding")).toString();
  r.line_ends_to_lf = o.value(QStringLiteral("line_ends_to_lf")).toBool();
  r.delim = o.value(QStringLiteral("delim")).toString();
  r.quote = o.value(QStringLiteral("quote")).toString();
  r.escape = o.value(QStringLiteral("escape")).toString();
  r.comment = o.value(QStringLiteral("comment")).toString();
  r.skip = o.value(QStringLiteral("skip")).toInteger();
  r.header = o.value(QStringLiteral("header")).toBool(true);
  r.decimal_comma = texts_from(o.value(QStringLiteral("decimal_comma")));
  r.thousands = texts_from(o.value(QStringLiteral("thousands")));
  if (o.contains(QStringLiteral("nulls"))) r.nulls = texts_from(o.value(QStringLiteral("nulls")));
  const QJsonObject time_nulls = o.value(QStringLiteral("time_nulls")).toObject();
  for (auto it = time_nulls.constBegin(); it != time_nulls.constEnd(); ++it)
    r.time_nulls.insert(it.key(), texts_from(it.value()));
  r.date_format = o.value(QStringLiteral("date_format")).toString();
  r.timestamp_format = o.value(QStringLiteral("timestamp_format")).toString();
  r.repaired = lines_from(o.value(QStringLiteral("repaired")));
  r.repaired_from = lines_from(o.value(QStringLiteral("repaired_from")));
  r.header_line = o.value(QStringLiteral("header_line")).toString();
  r.title_comments = o.value(QStringLiteral("title_comments")).toBool();
  r.comment_lines = o.value(QStringLiteral("comment_lines")).toString();
  r.repeated_header = o.value(QStringLiteral("repeated_header")).toBool();
  r.footer = o.value(QStringLiteral("footer")).toInt();
  r.quote_fields = o.value(QStringLiteral("quote_fields")).toInt();
  r.empty_rows_at_end = o.value(QStringLiteral("empty_rows_at_end")).toBool();
  r.escaped_line_ends = o.value(QStringLiteral("escaped_line_ends")).toBool();
  r.padded = o.value(QStringLiteral("padded")).toBool();
  r.bare_nulls = texts_from(o.value(QStringLiteral("bare_nulls")));
  r.columns = columns_from(o.value(QStringLiteral("columns")));
  // A repaired line is rewritten to the fields of the file's records, which are the columns read (the header's). A
  // record made before a repaired record over lines was counted whole holds the fields of its first line alone.
  if (r.quote_fields > 0) {
    const char q = r.quote.isEmpty() ? '\0' : r.quote.at(0).toLatin1();
    const int width = !r.columns.isEmpty() ? static_cast<int>(r.columns.size())
                      : r.header && !r.header_line.isEmpty()
                          ? static_cast<int>(split_fields(r.header_line.toUtf8(), r.delim.toUtf8(), q).size())
                          : 0;
    r.quote_fields = std::max(r.quote_fields, width);
  }
  return r;
}

LoadRecord with_line_rules(LoadRecord r, const QString& text_path) {
  // An older record holds the rewritten lines alone: what they were, and the header, are read from the text now.
  QList<qint64> wanted;
  for (auto it = r.repaired.cbegin(); it != r.repaired.cend(); ++it) {
    if (!r.repaired_from.contains(it.key())) wanted << it.key();
    // A footer's neighbours: the blank line above it, and nothing but blank lines and the footer below it.
    if (it->isEmpty())
      for (qint64 line = std::max<qint64>(1, it.key() - 1); line <= it.key() + FOOTER_LINES + 1; ++line) wanted << line;
  }
  for (qint64 line = 1; line <= r.skip + 1; ++line) wanted << line;
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  const QMap<qint64, QString> text = lines_of(text_path, wanted);
  for (auto it = r.repaired.cbegin(); it != r.repaired.cend(); ++it)
    if (!r.repaired_from.contains(it.key()) && text.contains(it.key()))
      r.repaired_from.insert(it.key(), text.value(it.key()));
  // A header of bytes that are no UTF-8 is not checked (its text here is not the one the export reads).
  if (r.header && r.header_line.isEmpty() && !text.value(r.skip + 1).contains(QChar::ReplacementCharacter)) {
    r.header_line = text.value(r.skip + 1);
    if (r.header_line.startsWith(QChar(0xFEFF))) r.header_line.remove(0, 1);
  }
  const QString mark = QStringLiteral("#");
  if (r.skip > 0 && !r.title_comments && !r.header_line.startsWith(mark)) {
    r.title_comments = true;
    for (qint64 line = 1; line <= r.skip; ++line)
      if (!text.value(line).startsWith(mark)) r.title_comments = false;
  }
  const QByteArray delim = r.delim.toUtf8();
  const char q = r.quote.isEmpty() ? '\0' : r.quote.at(0).toLatin1();
  // Whether `line` stands among the last lines of the text: below it only lines the reader left out or blank ones.
  const QMap<qint64, QString> rewritten = r.repaired;
  const auto left_out = [&](qint64 line) { return rewritten.contains(line) && rewritten.value(line).isEmpty(); };
  const auto blank = [&](qint64 line) { return text.value(line).trimmed().isEmpty(); };
  const auto at_the_end = [&](qint64 line) {
    bool last = true;
    for (qint64 k = line + 1; k <= line + FOOTER_LINES + 1; ++k) {
      if (blank(k)) continue;
      if (!left_out(k)) return false;
      last = false;
    }
    return blank(line - 1) || left_out(line - 1) || last;
  };
  // A line of separators alone left out with nothing below it but blank lines and others such: an empty row at the
  // end.
  const auto separators = [&](qint64 line) {
    const QByteArray t = text.value(line).toUtf8();
    return t.contains(delim) && empty_row(t, delim);
  };
  const auto empty_row_at_end = [&](qint64 line) {
    for (qint64 k = line + 1; k <= line + FOOTER_LINES + 1; ++k)
      if (!blank(k) && !(left_out(k) && separators(k))) return false;
    return separators(line);
  };
  // The lines after a record's first that the reader rewrote with it.
  QSet<qint64> rewritten_record;
  // Under the escaped line ends' rule: a line it joins to the next, the line joined to it, and one whose quote mark it
  // quoted (the file was read without quoting).
  const QMap<qint64, QString> was_texts = r.repaired_from;
  const auto escaped_end = [](const QString& line) {
    qsizetype n = 0;
    while (n < line.size() && line[line.size() - 1 - n] == QLatin1Char('\\')) ++n;
    return n % 2 == 1;
  };
  const auto joined_by_rule = [&](qint64 line, const QString& was) {
    return r.escaped_line_ends &&
           (escaped_end(was) || escaped_end(was_texts.value(line - 1)) || was.contains(QLatin1Char('"')));
  };
  for (auto it = r.repaired.begin(); it != r.repaired.end();) {
    if (rewritten_record.contains(it.key())) {
      ++it;
      continue;
    }
    const QString was = r.repaired_from.value(it.key());
    const bool below = it.key() > r.skip + (r.header ? 1 : 0);
    if (below && it->isEmpty() && was.startsWith(mark)) {
      r.comment_lines = mark;
    } else if (below && it->isEmpty() && r.header && !was.isEmpty() && was == r.header_line) {
      r.repeated_header = true;
    } else if (below && it->isEmpty() && empty_row_at_end(it.key())) {
      r.empty_rows_at_end = true;
    } else if (below && it->isEmpty() && !was.trimmed().isEmpty() && at_the_end(it.key())) {
      r.footer = static_cast<int>(split_fields(text.value(r.skip + 1).toUtf8(), delim, q).size());
    } else if (!it->isEmpty() && joined_by_rule(it.key(), was)) {
      // Told again by the rule in any file.
    } else if (below && !it->isEmpty() && q != '\0' && opens_unclosed_quote(was.toUtf8(), delim, q)) {
      // A record rewritten over lines: its fields are those of its lines together, which the rule rewrites with it.
      QByteArray record = it->toUtf8();
      for (qint64 next = it.key() + 1; opens_unclosed_quote(record, delim, q) && !rewritten.value(next).isEmpty() &&
                                       !rewritten_record.contains(next);
           ++next) {
        record += '\n' + rewritten.value(next).toUtf8();
        rewritten_record << next;
      }
      r.quote_fields = static_cast<int>(split_fields(record, delim, q).size());
    } else {
      ++it;
      continue;
    }
    r.repaired_from.remove(it.key());
    it = r.repaired.erase(it);
  }
  for (const qint64 line : rewritten_record) {
    r.repaired.remove(line);
    r.repaired_from.remove(line);
  }
  // A line no longer rewritten needs no text of its own.
  for (auto it = r.repaired_from.begin(); it != r.repaired_from.end();)
    it = r.repaired.contains(it.key()) ? std::next(it) : r.repaired_from.erase(it);
  return r;
}

LoadRecord delimited_load_record(const CsvSniff& s, const delimited::NumberPlan& plan, const QStringList& names,
                                 const QString& text_path, const QString& read_path, bool escaped_line_ends,
                                 bool padded) {
  LoadRecord r;
  r.escaped_line_ends = escaped_line_ends;
  r.padded = padded;
  r.delim = s.delim;
  r.quote = s.quote;
  r.escape = s.escape;
  r.comment = s.comment;
  r.skip = s.skip;
  r.header = s.header;
  r.date_format = s.date_format;
  r.timestamp_format = s.timestamp_format;
  if (!s.null_word.isEmpty()) r.nulls << s.null_word;
  for (qsizetype c = 0; c < names.size(); ++c) {
    if (plan.decimal_comma.value(c)) r.decimal_comma << names[c];
    if (plan.thousands.value(c) && !plan.comma_groups.contains(c)) r.thousands << names[c];
  }
  r.repaired = rewritten_lines(text_path, read_path, r.repaired_from, padded);
  return with_line_rules(std::move(r), text_path);
}

}  // namespace tavrixcore::engine
