#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

namespace tavrixcore::engine::lang {

// SQL text with the values it binds: "$1" ... "$n" stand for params[0] ... params[n-1].
struct CompiledSql {
  QString sql;
  QVariantList params;
  // For a step's SELECT: false = __tvx_pos already holds 0..n-1 and rows come in that order; true = rows
  // come in their new order (the SQL ends with ORDER BY) but __tvx_pos still holds the previous positions,
  // so the writer numbers them 0..n-1 from their stored order (a staging table's rowid). Cheaper than a
  // window over a sort for filters and sorts.
  bool renumber = false;
  // With renumber: the rows are new (a join, a group-by) and take labels 0..n-1 from their stored order too;
  // the SQL's __tvx_label is a placeholder.
  bool new_labels = false;
  // Without renumber: the SELECT only drops or renames columns of the step's table, so a view over that
  // table can stand for the result.
  bool view = false;
  // Without renumber: every row is the step table's row at the same position, its label kept (a new column
  // computed row by row), so labels that follow from the positions follow from them in the result too.
  bool same_rows = false;
  // With renumber: the SQL's __tvx_label holds the previous position (a narrow integer, which a sort carries
  // more cheaply than the labels); each row's label is it plus this offset.
  std::optional<qint64> label_from_position;
  // What the user should know of how the step computed its result (exact decimals taken in doubles, ...): one
  // sentence each.
  QStringList notes;
  // Result columns that hold another column's values, by result name: the step table's column a rename gives a
  // new name or a Group By takes the least or greatest value of, and the right table's column a join brings in
  // (under its own name or with the join's suffix, or a right join's shared key).
  QHash<QString, QString> renamed_from;
  QHash<QString, QString> from_right;
  // An outer join's shared key, which holds values of both sides, by result name: the right table's key.
  QHash<QString, QString> from_both;
};

// Collects bound values while SQL text is built. Placeholders are numbered, so a fragment of text that
// holds one may be repeated freely.
class SqlParams {
 public:
  // Adds a value and returns "CAST($k AS <sql_type>)", typing the parameter whatever the context.
  // Values: qint64, double, QString (also for TIMESTAMP, as ISO text), or a null QVariant.
  QString add(const QVariant& value, const QString& sql_type);
  const QVariantList& values() const { return values_; }
  // The statement with the values it uses: placeholders of values that did not end up in the text
  // (constants a function read at compile time) are dropped and the rest renumbered.
  CompiledSql finish(const QString& sql) const;

 private:
  QVariantList values_;
};

}  // namespace tavrixcore::engine::lang
