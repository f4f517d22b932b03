/*
 * Runs compiled steps on real DuckDB connections and checks the tables they leave behind, so it
 * covers the handover between SQL text, bound parameters and table handles. One test does every
 * stage by hand: a table handle becomes a StepTable, a compiler turns that into SQL plus
 * parameters, and the executed result is adopted as the next version. Another gives the same kind
 * of work to StepRunner::run, with tables made by the shared Engine. The last one feeds SQL texts
 * to the single-SELECT check, on a new in-memory database for each data row.
 */
#include <QtTest>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/db_connection.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/lang/step_queries.h"
#include "tavrixcore/engine/lang/step_sql.h"
#include "tavrixcore/engine/lang/user_sql_check.h"
#include "tavrixcore/engine/step_compiler.h"
#include "tavrixcore/engine/table_handle.h"
#include "tavrixcore/steps/step.h"

using namespace tavrixcore::engine;
using namespace tavrixcore::engine::lang;

// The compilers driven through the engine's own connection and table handles, as the worksheet manager does.
class TestEngineGlue : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test calls these slots in the order they are declared. A slot ending in _data fills the
  // rows for the slot of the same name without that ending, which then runs once per row.
  void step_chain_on_engine_connection();
  void steps_run_through_the_engine_registry();
  void user_sql_must_be_one_select_data();
  void user_sql_must_be_one_select();
};

void TestEngineGlue::step_chain_on_engine_connection() {
  duckdb_database raw = nullptr;
  QVERIFY(duckdb_open(nullptr, &raw) == DuckDBSuccess);
  auto db = std::make_shared<Database>(raw, QString());
  DbConnection con(db);
  con.execute("SET TimeZone = 'UTC'");
  con.execute(R"(CREATE TABLE w_v1 AS SELECT i::BIGINT AS __tvx_label, i::BIGINT AS __tvx_pos, city, price FROM (VALUES
      (0, 'Paris', 1.5::DECIMAL(9,2)), (1, NULL, 2.0), (2, 'Rome', NULL), (3, 'Paris', 4.25)) v(i, city, price))");
  auto v1 = TableHandle::adopt(con, "w_v1");
  const StepTable t1 = StepQueries::table_of(*v1);
  QCOMPARE(t1.columns.size(), 2);
  QCOMPARE(t1.columns[0].lang_type(), LangType::Text);
  QCOMPARE(t1.columns[1].lang_type(), LangType::Decimal);

  // Of the four rows, 1 passes by both conditions and 3 by its price of 4.25. Row 0 costs 1.5, and
  // row 2 has a city but no price, so its comparison does not hold.
  const CompiledSql filter = StepQueries::run_filter(t1, "col[price] > 1.75 or col[city] == BLANK");
  QVERIFY(filter.renumber);  // rows in order, positions still the old ones
  con.execute("CREATE TABLE stage AS " + filter.sql, filter.params);
  // A DuckDB table's rowid counts its rows from 0 in stored order, so the filtered rows have to be
  // in a table first. Labels 1 and 3 get the positions 0 and 1. The old position is excluded, or
  // the new table would have two columns of that name.
  con.execute(
      "CREATE TABLE w_v2 AS SELECT __tvx_label, rowid::BIGINT AS __tvx_pos, * EXCLUDE (__tvx_label, __tvx_pos) "
      "FROM stage");
  auto v2 = TableHandle::adopt(con, "w_v2");
  QCOMPARE(v2->row_count(), 2);
  QCOMPARE(con.query_int("SELECT __tvx_label AS l FROM w_v2 WHERE __tvx_pos = 1"), 3);

  // The new columns are named after values found in the data, which is why this step takes a probe
  // to query with. The missing city gets no column of its own; Paris stands in rows 0 and 3, hence
  // the sum of 2 below.
  const CompiledSql hot = StepQueries::one_hot(StepQueries::table_of(*v1), "city", "c", StepQueries::probe_on(con));
  con.execute("CREATE TABLE w_v3 AS " + hot.sql, hot.params);
  auto v3 = TableHandle::adopt(con, "w_v3");
  QCOMPARE(v3->column_names(), QStringList({"city", "price", "c_Paris", "c_Rome"}));
  QCOMPARE(con.query_int("SELECT sum(c_Paris) FROM w_v3"), 2);

  // probes bring nulls back as null texts
  const auto rows = StepQueries::probe_on(con)({"SELECT city FROM w_v1 ORDER BY __tvx_pos", {}});
  QCOMPARE(rows.size(), 4);
  QVERIFY(rows[1][0].isNull());
  QCOMPARE(rows[2][0], QString("Rome"));
}

void TestEngineGlue::steps_run_through_the_engine_registry() {
  using tavrixcore::Step;
  using tavrixcore::StepParam;
  using tavrixcore::StepType;
  auto& eng = Engine::instance();
  DbConnection& con = eng.thread_connection();
  TableHandlePtr t = eng.create_table_as(con, eng.new_table_name("glue"),
                                         "SELECT i::BIGINT AS __tvx_label, i::BIGINT AS __tvx_pos, v::BIGINT AS v, s "
                                         "FROM (VALUES (0, 3, 'a'), (1, 1, 'b'), "
                                         "(2, 2, 'a'), (3, NULL, 'c')) x(i, v, s)",
                                         {});
  // The registry holds a built-in compiler for each type the step language compiles, and for RUN_SQL.
  for (const auto& [type, compile] : tavrixcore::engine::lang::StepSql::compilers()) {
    QVERIFY2(tavrixcore::engine::StepCompiler::builtin(type), qPrintable(to_string(type)));
    QVERIFY2(tavrixcore::engine::StepCompiler::find(type), qPrintable(to_string(type)));
  }
  QVERIFY(tavrixcore::engine::StepCompiler::builtin(StepType::RUN_SQL));
  QVERIFY(!tavrixcore::engine::StepCompiler::builtin(StepType::LOAD));
  QVERIFY(!tavrixcore::engine::StepCompiler::find(StepType::LOAD));
  // Rows 0 and 2 pass by v (3 and 2). Row 3 has no v and passes by s alone, which leaves a missing
  // value for the sort that follows.
  const Step filter(StepType::RUN_FILTER, {{StepParam::FILTER_EXPRESSION, "col[v] >= 2 or col[s] == 'c'"}});
  TableHandlePtr f = StepRunner::run(con, t, filter, eng.new_table_name("glue"));
  QCOMPARE(f->row_count(), 3);
  const Step sort(StepType::SORT,
                  {{StepParam::COLUMN_LIST, QStringList{"v"}}, {StepParam::ASCENDING_LIST, QVariantList{true}}});
  TableHandlePtr g = StepRunner::run(con, f, sort, eng.new_table_name("glue"));
  QStringList labels;
  // Label and position are joined into one text per row, so a single comparison covers both: "2@0"
  // is the row labelled 2, now first because its v of 2 is the smallest.
  const auto rows = StepQueries::probe_on(con)({QStringLiteral("SELECT CAST(__tvx_label AS VARCHAR) || '@' || "
                                                               "CAST(__tvx_pos AS VARCHAR) FROM %1 ORDER BY __tvx_pos")
                                                    .arg(g->quoted_name()),
                                                {}});
  for (const auto& row : rows) labels << row[0];
  QCOMPARE(labels, QStringList({"2@0", "0@1", "3@2"}));  // labels kept, positions dense, nulls last
}

void TestEngineGlue::user_sql_must_be_one_select_data() {
  QTest::addColumn<QString>("sql");
  QTest::addColumn<QString>("error");  // "" = accepted
  QTest::newRow("select") << "SELECT * FROM data WHERE x > 1"
                          << "";
  QTest::newRow("trailing semicolon") << "SELECT x FROM data;"
                                      << "";
  QTest::newRow("with") << "WITH a AS (SELECT x FROM data) SELECT * FROM a"
                        << "";
  QTest::newRow("two selects") << "SELECT 1; SELECT 2"
                               << "Only a single SELECT query is allowed";
  QTest::newRow("select then drop") << "SELECT 1; DROP TABLE data"
                                    << "Only a single SELECT query is allowed";
  QTest::newRow("drop") << "DROP TABLE data"
                        << "Only a single SELECT query is allowed";
  QTest::newRow("insert") << "INSERT INTO data VALUES (1)"
                          << "Only a single SELECT query is allowed";
  QTest::newRow("copy") << "COPY data TO '/tmp/x.csv'"
                        << "Only a single SELECT query is allowed";
  QTest::newRow("attach") << "ATTACH '/tmp/x.db'"
                          << "Only a single SELECT query is allowed";
  QTest::newRow("set") << "SET threads = 1"
                       << "Only a single SELECT query is allowed";
  QTest::newRow("create as") << "CREATE TABLE y AS SELECT * FROM data"
                             << "Only a single SELECT query is allowed";
  QTest::newRow("comment only") << "-- nothing"
                                << "Empty SQL query";
  // The error column holds a fragment, not the full message: here and in the next row it is a
  // piece of what DuckDB itself reports.
  QTest::newRow("syntax") << "SELEC 1"
                          << "syntax error";
  QTest::newRow("unknown table") << "SELECT * FROM other"
                                 << "other";
}

void TestEngineGlue::user_sql_must_be_one_select() {
  QFETCH(QString, sql);
  QFETCH(QString, error);
  duckdb_database raw = nullptr;
  QVERIFY(duckdb_open(nullptr, &raw) == DuckDBSuccess);
  auto db = std::make_shared<Database>(raw, QString());
  DbConnection con(db);
  con.execute("CREATE TABLE data AS SELECT 1 AS x");
  // An accepted text has to reach the line after the check, a refused one has to throw with the
  // expected fragment. An unexpected refusal fails in the catch branch, because its error column
  // is empty.
  try {
    UserSqlCheck::check_single_select(con, sql);
    QVERIFY2(error.isEmpty(), "expected a refusal");
  } catch (const tavrixcore::Error& e) {
    QVERIFY2(!error.isEmpty() && e.message().contains(error), qPrintable(e.message()));
  }
  // An executed INSERT would make this 2, and an executed DROP would leave no table to count.
  QCOMPARE(con.query_int("SELECT count(*) FROM data"), 1);  // nothing ran
}

QTEST_GUILESS_MAIN(TestEngineGlue)
#include "tst_engine_glue.moc"
