// Moves 1,000,000 rows x 8 typed columns from DuckDB into a DataFrame, next to a raw duckdb_fetch_chunk
// loop over the same table that only touches each vector. Run: build/bench/bench_frame_fetch
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/frame_io.h"

using namespace tavrixcore;
using namespace tavrixcore::engine;

namespace {

constexpr qint64 ROWS = 1000000;

// The static's initializer runs on the first call only, so CREATE TABLE happens once however often
// the benchmark functions are entered. Both call this before their timing loop, which keeps
// building the table out of the figures.
const QString& bench_table() {
  static const QString name = [] {
    auto& con = Engine::instance().thread_connection();
    // Each modulo % is followed by a space, so arg() finds %1 as its only place marker.
    con.execute(
        QStringLiteral(
            "CREATE TABLE bench_t AS SELECT i::BIGINT AS a_int64, (i % 1000)::INTEGER AS b_int32, i * 0.5 AS c_double, "
            "(i % 7)::FLOAT AS d_float, i % 2 = 0 AS e_bool, 'text ' || (i % 5000) AS f_text, "
            "TIMESTAMP '2020-01-01' + to_seconds(i) AS g_ts, CASE WHEN i % 10 = 0 THEN NULL ELSE i END AS h_nullable "
            "FROM range(%1) t(i)")
            .arg(ROWS));
    return QStringLiteral("bench_t");
  }();
  return name;
}

void BM_DataFrameFromTable(benchmark::State& state) {
  auto& con = Engine::instance().thread_connection();
  const QString sql = QStringLiteral("SELECT * FROM %1").arg(bench_table());
  for (auto _ : state) {
    QueryResult r = con.query(sql, {}, true);
    auto frame = result_to_frame(r, ROWS);
    benchmark::DoNotOptimize(frame->row_count());
    if (frame->row_count() != ROWS) state.SkipWithError("wrong row count");
  }
  // Counts rows, not passes: 3 iterations report 3,000,000 items, so both benchmarks give
  // comparable rows per second.
  state.SetItemsProcessed(state.iterations() * ROWS);
}

void BM_RawFetchChunk(benchmark::State& state) {
  auto& con = Engine::instance().thread_connection();
  const QString sql = QStringLiteral("SELECT * FROM %1").arg(bench_table());
  for (auto _ : state) {
    QueryResult r = con.query(sql, {}, true);
    qint64 rows = 0;
    uint64_t sum = 0;
    const int ncols = r.column_count();
    // The chunk lives for one pass of the loop; one that tests false ends it.
    while (Chunk c = r.fetch_chunk()) {
      rows += c.size();
      for (int col = 0; col < ncols; ++col) {
        const auto* data = static_cast<const uint8_t*>(duckdb_vector_get_data(c.vector(col)));
        // Reads one byte per vector, whatever the column's type; the sum has no meaning beyond
        // making the read count.
        sum += data[0];
      }
    }
    benchmark::DoNotOptimize(sum);
    if (rows != ROWS) state.SkipWithError("wrong row count");
  }
  state.SetItemsProcessed(state.iterations() * ROWS);
}

}  // namespace

// Wall time, because CPU time of the calling thread would miss work DuckDB does on its other
// threads.
BENCHMARK(BM_RawFetchChunk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DataFrameFromTable)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  QTemporaryDir home;
  // Set before any benchmark runs, as their bodies make the first Engine::instance() call here.
  qputenv("TAVRIX_HOME", home.path().toUtf8());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
