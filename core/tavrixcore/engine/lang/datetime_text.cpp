/*
 * Reads date and time text in two parallel ways: parse() does it in C++ for a single value, and
 * the sql_ methods give DuckDB expressions that do it inside a query. Both try ISO first and then
 * the same day and month orders in the same sequence, so an ambiguous text is read alike on either
 * path. The shapes list in parse() and strptime_groups() therefore have to change together.
 * build() checks and formats the fields parse() found, while sql_any() chains the ISO form and the
 * groups with coalesce.
 */
#include "tavrixcore/engine/lang/datetime_text.h"

#include <QDateTime>
#include <QRegularExpression>

namespace tavrixcore::engine::lang {

namespace {

std::optional<QString> build(int y, int mo, int d, int h, int mi, int s, const QString& frac, int offset_sec,
                             bool has_offset) {
  const QDate date(y, mo, d);
  // The patterns check digits and not ranges, so 31 February or 25:00 gets this far and is turned
  // down here.
  if (!date.isValid() || h > 23 || mi > 59 || s > 59) return std::nullopt;
  QDateTime dt(date, QTime(h, mi, s), Qt::UTC);
  // 12:00 at +02:00 is 10:00 UTC, so the offset is subtracted; the date may move by a day.
  if (has_offset) dt = dt.addSecs(-offset_sec);
  QString out = dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  if (!frac.isEmpty()) out += QLatin1Char('.') + frac.left(6);
  return out;
}

}  // namespace

std::optional<QString> DateTimeText::parse(const QString& text) {
  const QString t = text.trimmed();
  static const QRegularExpression iso(
      R"(^(\d{4})-(\d{1,2})-(\d{1,2})(?:[T ](\d{1,2}):(\d{2})(?::(\d{2})(?:\.(\d{1,9}))?)?)?\s*(Z|[+-]\d{2}(?::?\d{2})?)?$)");
  auto m = iso.match(t);
  if (m.hasMatch()) {
    int offset = 0;
    const QString z = m.captured(8);
    if (!z.isEmpty() && z != "Z") {
      const QString digits = QString(z.mid(1)).remove(QLatin1Char(':'));
      // +05:30 has lost its colon by now and gives 5 * 3600 + 30 * 60 = 19800 seconds.
      offset = digits.left(2).toInt() * 3600 + (digits.size() > 2 ? digits.mid(2, 2).toInt() * 60 : 0);
      if (z[0] == QLatin1Char('-')) offset = -offset;
    }
    // A date alone leaves the time captures empty, which toInt() reads as 0, that is midnight.
    return build(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt(),
                 m.captured(5).toInt(), m.captured(6).toInt(), m.captured(7), offset, !z.isEmpty());
  }
  // day/month orders, as the strptime groups below
  struct Shape {
    QString re;
    int y, mo, d;  // capture numbers
  };
  // Day first is tried before month first: 03/04/2024 is 3 April, while 03/25/2024 fails in
  // build() as month 25 and is then read as 25 March.
  static const QList<Shape> shapes = {{R"(^(\d{1,2})/(\d{1,2})/(\d{4}))", 3, 2, 1},
                                      {R"(^(\d{1,2})/(\d{1,2})/(\d{4}))", 3, 1, 2},
                                      {R"(^(\d{4})/(\d{1,2})/(\d{1,2}))", 1, 2, 3},
                                      {R"(^(\d{1,2})-(\d{1,2})-(\d{4}))", 3, 2, 1},
                                      {R"(^(\d{1,2})\.(\d{1,2})\.(\d{4}))", 3, 2, 1}};
  for (const Shape& sh : shapes) {
    const QRegularExpression re(sh.re + R"((?: (\d{1,2}):(\d{2})(?::(\d{2}))?)?$)");
    m = re.match(t);
    if (!m.hasMatch()) continue;
    auto r = build(m.captured(sh.y).toInt(), m.captured(sh.mo).toInt(), m.captured(sh.d).toInt(), m.captured(4).toInt(),
                   m.captured(5).toInt(), m.captured(6).toInt(), {}, 0, false);
    if (r) return r;
  }
  return std::nullopt;
}

QList<QStringList> DateTimeText::strptime_groups() {
  QList<QStringList> out;
  for (const char* base : {"%d/%m/%Y", "%m/%d/%Y", "%Y/%m/%d", "%d-%m-%Y", "%d.%m.%Y"}) {
    const QString b = QString::fromLatin1(base);
    out.append({b + " %H:%M:%S", b + " %H:%M", b});
  }
  return out;
}

QString DateTimeText::sql_iso(const QString& text_sql) {
  // Through TIMESTAMPTZ so that a zone offset is applied (the session zone is UTC); the pattern keeps
  // DuckDB's lenient forms ("24-1-2") out.
  return QStringLiteral(
             "CASE WHEN regexp_full_match(trim(%1), '\\d{4}-\\d{1,2}-\\d{1,2}([T "
             "]\\d{1,2}:\\d{2}(:\\d{2}(\\.\\d{1,9})?)?)?"
             "\\s*(Z|[+-]\\d{2}(:?\\d{2})?)?') THEN TRY_CAST(TRY_CAST(trim(%1) AS TIMESTAMPTZ) AS TIMESTAMP) END")
      .arg(text_sql);
}

QString DateTimeText::sql_group(const QString& text_sql, int group) {
  const QStringList fmts = strptime_groups().value(group);
  QStringList quoted;
  for (const QString& f : fmts) quoted << QLatin1Char('\'') + f + QLatin1Char('\'');
  return QStringLiteral("try_strptime(trim(%1), [%2])").arg(text_sql, quoted.join(QStringLiteral(", ")));
}

QString DateTimeText::sql_any(const QString& text_sql) {
  QStringList parts = {sql_iso(text_sql)};
  for (int g = 0; g < group_count(); ++g) parts << sql_group(text_sql, g);
  return QStringLiteral("coalesce(%1)").arg(parts.join(QStringLiteral(", ")));
}

}  // namespace tavrixcore::engine::lang
