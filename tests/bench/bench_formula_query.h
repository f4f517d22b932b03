#pragma once

// The formula_exact38_query family: `col[amount] * 2` on a DECIMAL(38,10) column of 16 whole digits, in one
// process on one loaded table, against the SQL a user of plain DuckDB would write (`SELECT *, amount * 2 FROM t`
// made a table). Four clocks alternate, their order turned each repeat: the plain SQL, the step's own query stored
// as the runner stores it, the step as the runner runs it on the loaded version (its compile, its probes, the table
// it writes and the view over it), and the same step run by the worksheet (then undone outside the clock). Every
// repeat's result is checked: its rows and a digest of each value with its place, the same on every side (the
// types are printed: the step's is as wide as its values need). BENCH_EXPLAIN=1 prints the engine's profile of the
// plain query and the step's first.
#include <time.h>

#include <QDir>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/engine/sql_quote.h"
#include "tavrixcore/engine/step_compiler.h"
#include "tavrixcore/engine/table_handle.h"
#include "tavrixcore/wsm/worksheet_manager.h"

namespace bench_formula {

using namespace tavrixcore;
using namespace tavrixcore::engine;

inline double cpu_now() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

struct Clock {
  std::vector<double> wall, cpu;
  template <typename F>
  void time(F&& f) {
    QElapsedTimer t;
    const double c = cpu_now();
    t.start();
    f();
    wall.push_back(static_cast<double>(t.nsecsElapsed()) / 1e9);
    cpu.push_back(cpu_now() - c);
  }
};

inline double median_of(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The paired ratios' median and spread, as "median (min-max)".
inline QString ratio_text(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> r;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) r.push_back(a[i] / b[i]);
  if (r.empty()) return QStringLiteral("-");
  return QStringLiteral("%1 (%2-%3)")
      .arg(median_of(r), 0, 'f', 3)
      .arg(*std::min_element(r.begin(), r.end()), 0, 'f', 3)
      .arg(*std::max_element(r.begin(), r.end()), 0, 'f', 3);
}

// Rows, the type of `total` and an order-sensitive digest of its values, of a relation with its place in `place`.
inline QString total_digest(DbConnection& con, const QString& relation, const QString& place,
                            const QString& total = QStringLiteral("total")) {
  return con
      .query_value(QStringLiteral("SELECT count(*) || ' ' || any_value(typeof(%3)) || ' ' || "
                                  "CAST(sum(hash(%3, %1)) AS VARCHAR) || ' ' || CAST(sum(hash(amount, %1)) AS "
                                  "VARCHAR) FROM %2")
                       .arg(place, relation, quote_identifier(total)))
      .toString();
}

inline void explain(DbConnection& con, const QString& title, const QString& sql, const QVariantList& params = {}) {
  std::printf("---- %s\n%s\n", qPrintable(title), qPrintable(sql));
  QueryResult r = con.query(QStringLiteral("EXPLAIN ANALYZE ") + sql, params);
  while (Chunk chunk = r.fetch_chunk()) {
    if (chunk.size() == 0) break;
    auto* data = static_cast<duckdb_string_t*>(duckdb_vector_get_data(chunk.vector(r.column_count() - 1)));
    for (qint64 i = 0; i < chunk.size(); ++i)
      std::printf("%.*s\n", int(duckdb_string_t_length(data[i])), duckdb_string_t_data(&data[i]));
  }
}

// `formula(name)`: the step giving the new column `name`.
inline int formula_query_family(const QString& dir, qint64 rows, int repeats,
                                const std::function<Step(const QString&)>& formula) {
  const Step step = formula(QStringLiteral("total"));
  auto& eng = Engine::instance();
  auto& con = eng.thread_connection();
  const QString file = QDir(dir).filePath(QStringLiteral("formula38.parquet"));
  try {
    // The generated data's amounts (a price of two decimals times 10^11, 1% missing) without its other columns.
    con.execute(QStringLiteral("COPY (SELECT 'k' || (i % 97) AS cat, CASE WHEN i % 100 = 7 THEN NULL ELSE "
                               "CAST(round((hash(i) % 10000000) / 100.0, 2) * 100000000000 AS DECIMAL(38,10)) END "
                               "AS amount FROM range(%1) t(i)) TO %2 (FORMAT parquet)")
                    .arg(rows)
                    .arg(quote_literal(file)));
    con.execute(QStringLiteral("CREATE TABLE raw_src AS SELECT * FROM read_parquet(%1)").arg(quote_literal(file)));
    auto wsm = WorksheetManager::create({}, SamplingSettings());
    const OPResult loaded = wsm->load(std::make_shared<LocalFileConnConf>(file));
    if (!loaded.success) throw Error(loaded.msg);
    const TableHandlePtr prev = eng.table_of(con, *wsm->ws()->df());
    const QString plain = QStringLiteral("SELECT *, amount * 2 AS total FROM raw_src");
    // The step's own query as the runner stores it, without its compile and the version made of it.
    StepInput input{con, *prev, prev};
    const CompiledStep compiled = StepCompiler::find(step.step_type)(input, step);
    const QString staged = QStringLiteral("CREATE TABLE step_out AS SELECT * EXCLUDE (%1, %2) FROM (%3)")
                               .arg(LABEL_COL, POS_COL, compiled.sql);
    if (!qEnvironmentVariableIsEmpty("BENCH_EXPLAIN")) {
      explain(con, QStringLiteral("plain"), QStringLiteral("CREATE TABLE raw_x AS ") + plain);
      con.execute(QStringLiteral("DROP TABLE raw_x"));
      explain(con, QStringLiteral("step"),
              QStringLiteral("CREATE TABLE step_x AS SELECT * EXCLUDE (%1, %2) FROM (%3)")
                  .arg(LABEL_COL, POS_COL, compiled.sql),
              compiled.params);
      con.execute(QStringLiteral("DROP TABLE step_x"));
    }
    Clock raw, query, runner, sheet;
    QString query_digest;
    auto run_query = [&] {
      query.time([&] { con.execute(staged, compiled.params); });
      query_digest = total_digest(con, QStringLiteral("step_out"), QStringLiteral("rowid"));
      con.execute(QStringLiteral("DROP TABLE step_out"));
    };
    QString raw_digest, runner_digest, sheet_digest;
    auto run_raw = [&] {
      raw.time([&] { con.execute(QStringLiteral("CREATE TABLE raw_out AS ") + plain); });
      raw_digest = total_digest(con, QStringLiteral("raw_out"), QStringLiteral("rowid"));
      con.execute(QStringLiteral("DROP TABLE raw_out"));
    };
    auto run_runner = [&] {
      TableHandlePtr out;
      runner.time([&] { out = StepRunner::run(con, prev, step, eng.new_table_name(QStringLiteral("f"))); });
      runner_digest = total_digest(con, out->quoted_name(), POS_COL);
    };
    int round = 0;
    auto run_sheet = [&] {
      // A column name of its own each round: the worksheet keeps the versions it made, and would give them back.
      const QString name = QStringLiteral("total_%1").arg(round);
      sheet.time([&] {
        for (const auto& r : wsm->run_step_list({formula(name)}, false))
          if (!r.success) throw Error(r.msg);
      });
      sheet_digest = total_digest(con, eng.table_of(con, *wsm->ws()->df())->quoted_name(), POS_COL, name);
      for (const auto& r : wsm->run_step_list({}, true))
        if (!r.success) throw Error(r.msg);
    };
    const std::vector<std::function<void()>> sides = {run_raw, run_query, run_runner, run_sheet};
    for (int k = 0; k < repeats + 1; ++k, ++round) {
      for (size_t s = 0; s < sides.size(); ++s) sides[(s + size_t(k)) % sides.size()]();
      // The values and their places alike; the types may differ (the step's is as wide as its values need).
      const auto values = [](const QString& d) {
        return d.section(QLatin1Char(' '), 0, 0) + d.section(QLatin1Char(' '), 2);
      };
      if (values(raw_digest) != values(runner_digest) || runner_digest != sheet_digest ||
          runner_digest != query_digest) {
        std::printf("fail: the results differ: plain %s, query %s, step %s, sheet %s\n", qPrintable(raw_digest),
                    qPrintable(query_digest), qPrintable(runner_digest), qPrintable(sheet_digest));
        return 1;
      }
      if (k == 0)  // the first round warms the engine's caches and is not counted
        for (Clock* c : {&raw, &query, &runner, &sheet}) c->wall.clear(), c->cpu.clear();
    }
    std::printf("formula_exact38_query: %lld rows, %d repeats in one process; medians in s\n",
                static_cast<long long>(rows), repeats);
    std::printf("  plain SQL  wall %.4f  cpu %.4f\n", median_of(raw.wall), median_of(raw.cpu));
    std::printf("  its query  wall %.4f  cpu %.4f  ratio wall %s  cpu %s\n", median_of(query.wall),
                median_of(query.cpu), qPrintable(ratio_text(query.wall, raw.wall)),
                qPrintable(ratio_text(query.cpu, raw.cpu)));
    std::printf("  step       wall %.4f  cpu %.4f  ratio wall %s  cpu %s\n", median_of(runner.wall),
                median_of(runner.cpu), qPrintable(ratio_text(runner.wall, raw.wall)),
                qPrintable(ratio_text(runner.cpu, raw.cpu)));
    std::printf("  worksheet  wall %.4f  cpu %.4f  ratio wall %s  cpu %s\n", median_of(sheet.wall),
                median_of(sheet.cpu), qPrintable(ratio_text(sheet.wall, raw.wall)),
                qPrintable(ratio_text(sheet.cpu, raw.cpu)));
    std::printf("  check: same values (rows, type, digests: plain %s, step %s)\n", qPrintable(raw_digest),
                qPrintable(runner_digest));
  } catch (const Error& e) {
    std::printf("fail %s\n", qPrintable(e.message()));
    return 1;
  }
  return 0;
}

}  // namespace bench_formula
