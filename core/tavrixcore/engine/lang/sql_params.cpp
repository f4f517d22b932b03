/*
 * Holds the values bound while SQL text is built and fits them to the final statement. Each add
 * appends a value and hands out its number; finish then reads the text twice, first to learn which
 * numbers it uses, then to write them anew without gaps.
 */
#include "tavrixcore/engine/lang/sql_params.h"

#include <QHash>
#include <algorithm>
#include <functional>

namespace tavrixcore::engine::lang {

QString SqlParams::add(const QVariant& value, const QString& sql_type) {
  values_.append(value);
  return QStringLiteral("CAST($%1 AS %2)").arg(values_.size()).arg(sql_type);
}

CompiledSql SqlParams::finish(const QString& sql) const {
  // First pass: which placeholders occur outside quoted identifiers and literals.
  QList<int> used;
  auto scan = [&sql](const std::function<void(int start, int end, int index)>& on_placeholder) {
    QChar quote;
    for (int i = 0; i < sql.size(); ++i) {
      const QChar c = sql[i];
      if (!quote.isNull()) {
        // A doubled quote closes the quoted part and reopens it at once, so the text after it
        // still counts as quoted.
        if (c == quote) quote = QChar();
        continue;
      }
      if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
        quote = c;
        continue;
      }
      if (c == QLatin1Char('$') && i + 1 < sql.size() && sql[i + 1].isDigit()) {
        int j = i + 1;
        while (j < sql.size() && sql[j].isDigit()) ++j;
        on_placeholder(i, j, sql.mid(i + 1, j - i - 1).toInt());
        i = j - 1;
      }
    }
  };
  scan([&used](int, int, int index) {
    if (!used.contains(index)) used.append(index);
  });
  std::sort(used.begin(), used.end());
  CompiledSql out;
  QHash<int, int> renumber;
  // Ascending numbers keep the order of adding: with $1 and $3 used, $3 becomes $2.
  for (int index : used) {
    out.params.append(values_.value(index - 1));
    renumber.insert(index, int(out.params.size()));
  }
  int last = 0;
  scan([&](int start, int end, int index) {
    out.sql += sql.mid(last, start - last) + QLatin1Char('$') + QString::number(renumber.value(index));
    last = end;
  });
  out.sql += sql.mid(last);
  return out;
}

}  // namespace tavrixcore::engine::lang
