/*
 * Builds the test table t in two passes, first from a VALUES list and then as a copy with its
 * integer columns cast to BIGINT, and lists the visible columns of a table by leaving out names
 * that start with __tvx_.
 */
#include "lang_fixture.h"

#include <stdexcept>

void create_lang_fixture(DuckTestDb& db) {
  // Row 2 has a null name and a NaN price, row 3 an empty name and a null price, so tests can tell
  // these look-alikes apart.
  const QString err = db.exec(R"(
    CREATE TABLE t AS SELECT * FROM (VALUES
      (0, 0, 0, 'Paris', 12.0::DOUBLE, 12, true, TIMESTAMP '2024-01-01 00:00:00', 1, 10, 'x'),
      (1, 1, 1, 'Rome', 12.5, 13, false, TIMESTAMP '2024-01-02 10:00:00', 2, 20, 'y'),
      (2, 2, 2, NULL, 'NaN'::DOUBLE, NULL, NULL, NULL, NULL, NULL, NULL),
      (3, 3, 3, '', NULL, 0, true, TIMESTAMP '2024-02-01 00:00:00', 3, 30, ''),
      (4, 4, 4, 'x''); DROP TABLE t; --', -3.5, -7, false, TIMESTAMP '2023-12-31 23:59:59', 4, 40, 'z'),
      (5, 5, 5, 'O''Brien', 100.0, 5, true, TIMESTAMP '2024-01-01 00:00:00', 5, 50, 'x'),
      (6, 6, 6, 'Pa', 0.0, 1, false, TIMESTAMP '2024-03-01 00:00:00', 6, 60, 'y')
    ) v(__tvx_label, __tvx_pos, id, name, price, qty, flag, day, a, "a]b", "My col")
  )");
  if (!err.isEmpty()) throw std::runtime_error(err.toStdString());
  // fix the integer types the VALUES list inferred
  db.exec(
      "CREATE OR REPLACE TABLE t AS SELECT __tvx_label::BIGINT AS __tvx_label, __tvx_pos::BIGINT AS __tvx_pos, "
      "id::BIGINT AS id, name, price, qty::BIGINT AS qty, flag, day, a::BIGINT AS a, \"a]b\"::BIGINT AS \"a]b\", "
      "\"My col\" FROM t ORDER BY __tvx_pos");
}

tavrixcore::engine::lang::ColumnMetaList lang_fixture_columns(DuckTestDb& db, const QString& table) {
  tavrixcore::engine::lang::ColumnMetaList out;
  // Of the 11 columns of t this drops two and keeps 9, in table order.
  for (const auto& c : db.table_columns(table))
    if (!c.first.startsWith("__tvx_")) out.append({c.first, c.second});
  return out;
}
