#include "tavrixcore/engine/load_record.h"

#include <QFile>
#include <QJsonArray>

#include "tavrixcore/core_def/errors.h"

#include "tavrixcore/engine/csv_dialect.h"
#include "tavrixcore/engine/csv_numbers.h"

namespace tavrixcore::engine {

namespace {

QByteArray without_line_end(QByteArray line) {
  while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
  return line;
}

// The lines of `after` that differ from those of `before` (the same lines, some rewritten).
QMap<qint64, QString> rewritten_lines(const QString& before, const QString& after) {
  QMap<qint64, QString> out;
  if (before == after) return out;
  QFile a(before), b(after);
  if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly)) return out;
  for (qint64 line = 1; !b.atEnd(); ++line) {
    const QByteArray was = a.atEnd() ? QByteArray() : a.readLine();
    const QByteArray now = b.readLine();
    if (was != now) out.insert(line, QString::fromUtf8(without_line_end(now)));
  }
  return out;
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
  for (const LoadRecord::Column& c : columns)
    out << QJsonObject{{"name", c.name},           {"kind", c.kind},
                       {"format", c.format},       {"decimal_mark", c.decimal_mark},
                       {"thousands", c.thousands}, {"missing", texts_json(c.missing)}};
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
    c.missing = texts_from(o.value(QStringLiteral("missing")));
    out << c;
  }
  return out;
}

}  // namespace

QJsonObject load_record_to_json(const LoadRecord& r) {
  QJsonObject repaired;
  for (auto it = r.repaired.cbegin(); it != r.repaired.cend(); ++it) repaired.insert(QString::number(it.key()), *it);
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
                     {"date_format", r.date_format},
                     {"timestamp_format", r.timestamp_format},
                     {"repaired", repaired},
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
  r.date_format = o.value(QStringLiteral("date_format")).toString();
  r.timestamp_format = o.value(QStringLiteral("timestamp_format")).toString();
  const QJsonObject repaired = o.value(QStringLiteral("repaired")).toObject();
  for (auto it = repaired.constBegin(); it != repaired.constEnd(); ++it) {
    bool ok = false;
    const qint64 line = it.key().toLongLong(&ok);
    if (!ok || line < 1 || !it.value().isString())
      throw InvalidInputError(QStringLiteral("A read record's repaired line %1 is not a line of text").arg(it.key()));
    r.repaired.insert(line, it.value().toString());
  }
  r.columns = columns_from(o.value(QStringLiteral("columns")));
  return r;
}

LoadRecord delimited_load_record(const CsvSniff& s, const delimited::NumberPlan& plan, const QStringList& names,
                                 const QString& text_path, const QString& read_path) {
  LoadRecord r;
  r.delim = s.delim;
  r.quote = s.quote;
  r.escape = s.escape;
  r.comment = s.comment;
  r.skip = s.skip;
  r.header = s.header;
  r.date_format = s.date_format;
  r.timestamp_format = s.timestamp_format;
  for (qsizetype c = 0; c < names.size(); ++c) {
    if (plan.decimal_comma.value(c)) r.decimal_comma << names[c];
    if (plan.thousands.value(c)) r.thousands << names[c];
  }
  r.repaired = rewritten_lines(text_path, read_path);
  return r;
}

}  // namespace tavrixcore::engine
