#pragma once

#include "duck_test_db.h"
#include "tavrixcore/engine/lang/step_queries.h"

// Writes a compiled step's SELECT as table "out" (as the engine writes a version) and reads it back.
struct StepResult {
  QStringList columns;                                                  // visible columns
  QStringList types;                                                    // their DuckDB types
  QStringList labels;                                                   // __tvx_label in row order
  QList<QStringList> rows;                                              // visible cells in row order
  QString column(const QString& name, const QString& sep = ",") const;  // one column's cells joined
};

class StepRunner {
 public:
  explicit StepRunner(DuckTestDb& db) : db_(db) {}
  tavrixcore::engine::lang::StepTable table(const QString& name);
  tavrixcore::engine::lang::ProbeFn probe();
  // Throws std::runtime_error when DuckDB refuses the SQL or the positions are not 0..n-1 in order.
  StepResult run(const tavrixcore::engine::lang::CompiledSql& q);

 private:
  DuckTestDb& db_;
};
