#include <QtTest>

#include "tavrixcore/engine/db_connection.h"
#include "tavrixcore/engine/lang/step_compiler.h"
#include "tavrixcore/engine/table_handle.h"

using namespace tavrixcore::engine;
using namespace tavrixcore::engine::lang;

// The compilers driven through the engine's own connection and table handles, as the worksheet manager does.
class TestEngineGlue : public QObject {
  Q_OBJECT
 private slots:
  void step_chain_on_engine_connection();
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
  const StepTable t1 = StepCompiler::table_of(*v1);
  QCOMPARE(t1.columns.size(), 2);
  QCOMPARE(t1.columns[0].lang_type(), LangType::Text);
  QCOMPARE(t1.columns[1].lang_type(), LangType::Decimal);

  const CompiledSql filter = StepCompiler::run_filter(t1, "col[price] > 1.75 or col[city] == BLANK");
  con.execute("CREATE TABLE w_v2 AS " + filter.sql, filter.params);
  auto v2 = TableHandle::adopt(con, "w_v2");
  QCOMPARE(v2->row_count(), 2);

  const CompiledSql hot = StepCompiler::one_hot(StepCompiler::table_of(*v1), "city", "c", StepCompiler::probe_on(con));
  con.execute("CREATE TABLE w_v3 AS " + hot.sql, hot.params);
  auto v3 = TableHandle::adopt(con, "w_v3");
  QCOMPARE(v3->column_names(), QStringList({"city", "price", "c_Paris", "c_Rome"}));
  QCOMPARE(con.query_int("SELECT sum(c_Paris) FROM w_v3"), 2);

  // probes bring nulls back as null texts
  const auto rows = StepCompiler::probe_on(con)({"SELECT city FROM w_v1 ORDER BY __tvx_pos", {}});
  QCOMPARE(rows.size(), 4);
  QVERIFY(rows[1][0].isNull());
  QCOMPARE(rows[2][0], QString("Rome"));
}

QTEST_GUILESS_MAIN(TestEngineGlue)
#include "tst_engine_glue.moc"
