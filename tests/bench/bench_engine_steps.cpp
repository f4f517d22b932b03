// Times the worksheet engine against raw DuckDB on the same generated CSV (5,000,000 rows x 8 columns by
// default; pass another row count as the first argument): (a) read_csv into a table then a two-column
// ORDER BY through the C API, (b) WorksheetManager load "All" plus a SORT step, and the same for a filter
// and a group-by when their step compilers are present. Prints each time and the ratio b/a.
// Run: build/bench/bench_engine_steps [rows]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/sql_quote.h"
#include "tavrixcore/engine/step_compiler.h"
#include "tavrixcore/steps/ordered_map.h"
#include "tavrixcore/wsm/worksheet_manager.h"

using namespace tavrixcore;
using namespace tavrixcore::engine;

namespace {

double seconds(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e9; }

double raw(const QString& csv, const QString& op_sql) {
  auto con = Engine::instance().connect();
  QElapsedTimer t;
  t.start();
  con->execute(QStringLiteral("CREATE TABLE raw_src AS SELECT * FROM read_csv(%1)").arg(quote_literal(csv)));
  con->execute(QStringLiteral("CREATE TABLE raw_out AS %1").arg(op_sql));
  const double s = seconds(t);
  con->execute(QStringLiteral("DROP TABLE raw_src"));
  con->execute(QStringLiteral("DROP TABLE raw_out"));
  return s;
}

double worksheet(const QString& csv, const Step& step, bool* ok) {
  QElapsedTimer t;
  t.start();
  auto wsm = WorksheetManager::create({}, SamplingSettings());
  *ok = wsm->load(std::make_shared<LocalFileConnConf>(csv)).success;
  if (*ok) *ok = wsm->run_step_list({step}, false).first().success;
  const double s = seconds(t);
  wsm->delete_();
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir home;
  qputenv("TAVRIX_HOME", home.path().toUtf8());
  const qint64 rows = argc > 1 ? QString::fromLatin1(argv[1]).toLongLong() : 5000000;
  const QString csv = home.filePath(QStringLiteral("bench.csv"));
  {
    auto con = Engine::instance().connect();
    con->execute(QStringLiteral("COPY (SELECT i AS id, (i * 7919) % 100003 AS k1, (i * 31) % 997 AS k2, i * 0.25 AS x, "
                                "(i % 13) * 1.5 AS y, "
                                "'name ' || (i % 50000) AS name, 'city ' || (i % 300) AS city, i % 2 = 0 AS flag FROM "
                                "range(%1) t(i)) TO %2 "
                                "(FORMAT csv, HEADER)")
                     .arg(rows)
                     .arg(quote_literal(csv)));
  }
  std::printf("rows: %lld\n", static_cast<long long>(rows));
  struct Case {
    const char* name;
    QString raw_sql;
    Step step;
  };
  const QList<Case> cases{
      {"sort", QStringLiteral("SELECT * FROM raw_src ORDER BY k1, k2"),
       Step(StepType::SORT, StepParams{{StepParam::COLUMN_LIST, QStringList{"k1", "k2"}}})},
      {"filter", QStringLiteral("SELECT * FROM raw_src WHERE k2 < 500"),
       Step(StepType::RUN_FILTER, StepParams{{StepParam::FILTER_EXPRESSION, QStringLiteral("col[k2] < 500")}})},
      {"group_by", QStringLiteral("SELECT city, avg(x) AS x_mean FROM raw_src GROUP BY city ORDER BY city"),
       Step(StepType::GROUP_BY,
            StepParams{{StepParam::COLUMN_LIST, QStringList{"city"}},
                       {StepParam::GROUP_BY_AGG_DICT, QVariant::fromValue(OrderedMap{{"x", QStringList{"mean"}}})}})},
  };
  for (const auto& c : cases) {
    if (!StepCompiler::find(c.step.step_type)) {
      std::printf("%-9s skipped: no step compiler in this build\n", c.name);
      continue;
    }
    const double a = raw(csv, c.raw_sql);
    bool ok = false;
    const double b = worksheet(csv, c.step, &ok);
    std::printf("%-9s raw %.3f s  worksheet %.3f s  ratio %.2f%s\n", c.name, a, b, b / a, ok ? "" : "  (step failed)");
  }
  return 0;
}
