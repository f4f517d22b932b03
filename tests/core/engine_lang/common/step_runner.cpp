/*
 * Executes compiled step queries by storing their result in a table named out and reading it back
 * as text. run replaces that table each time, checks the hidden label and position columns, and
 * returns labels and visible cells separately; table and probe supply what a compiler needs to
 * know about the data.
 */
#include "step_runner.h"

#include <stdexcept>

#include "lang_fixture.h"
#include "tavrixcore/engine/sql_quote.h"

QString StepResult::column(const QString& name, const QString& sep) const {
  const int i = columns.indexOf(name);
  // A missing column gives a marker text, so a comparison fails with the name in view.
  if (i < 0) return QStringLiteral("<no column %1>").arg(name);
  QStringList out;
  for (const auto& r : rows) out << r[i];
  return out.join(sep);
}

tavrixcore::engine::lang::StepTable StepRunner::table(const QString& name) {
  const auto count = db_.rows("SELECT count(*) FROM " + tavrixcore::engine::quote_identifier(name));
  return {name, lang_fixture_columns(db_, name), count.value(0).value(0).toLongLong()};
}

tavrixcore::engine::lang::ProbeFn StepRunner::probe() {
  // The function captures this, so it must not outlive the runner.
  return [this](const tavrixcore::engine::lang::CompiledSql& q) { return db_.probe_text(q); };
}

StepResult StepRunner::run(const tavrixcore::engine::lang::CompiledSql& q) {
  QString err;
  if (q.renumber) {  // as the engine does: stage in order, then number from the stored order
    err = db_.exec("CREATE OR REPLACE TABLE out_stage AS " + q.sql, q.params);
    // If rows labelled 4 and 1 are staged in that order, their positions become 0 and 1; the
    // labels become 0 and 1 too with new_labels, otherwise they stay 4 and 1.
    const QString label = q.new_labels ? "rowid::BIGINT AS __tvx_label" : "__tvx_label";
    if (err.isEmpty())
      err = db_.exec("CREATE OR REPLACE TABLE out AS SELECT " + label +
                     ", rowid::BIGINT AS __tvx_pos, * EXCLUDE (__tvx_label, __tvx_pos) FROM out_stage ORDER BY rowid");
  } else {
    err = db_.exec("CREATE OR REPLACE TABLE out AS " + q.sql, q.params);
  }
  if (!err.isEmpty()) throw std::runtime_error(err.toStdString());
  StepResult r;
  const auto cols = db_.table_columns("out");
  // The reads below go by position, so the label must be column 0 and the position column 1.
  if (cols.size() < 2 || cols[0].first != "__tvx_label" || cols[1].first != "__tvx_pos")
    throw std::runtime_error("hidden columns missing");
  QStringList select;
  for (int i = 2; i < cols.size(); ++i) {
    r.columns << cols[i].first;
    r.types << cols[i].second;
    select << tavrixcore::engine::quote_identifier(cols[i].first);
  }
  // rows as stored (insertion order), which must already be __tvx_pos order
  const auto stored = db_.rows("SELECT __tvx_label, __tvx_pos" +
                               (select.isEmpty() ? QString() : ", " + select.join(", ")) + " FROM out");
  for (int i = 0; i < stored.size(); ++i) {
    if (stored[i][1] != QString::number(i)) throw std::runtime_error("__tvx_pos is not 0..n-1 in stored order");
    r.labels << stored[i][0];
    // Skipping the two hidden cells lines each row up with r.columns.
    r.rows << stored[i].mid(2);
  }
  return r;
}
