// The code export of a worksheet of N rows (default 1,000,000) and 8 columns with the SORT + RUN_FILTER +
// RUN_FORMULA + GROUP_BY list of bench_code_export: the export that runs every step again for the columns around
// each one, beside the export that takes them from the columns the worksheet stored. Each is timed `runs` times
// (default 5) in this process; the table gives each run's seconds and the medians. The files the two write are
// compared byte for byte: a difference fails the run.
//
// Run: build/bench/bench_export_shapes [rows] [runs]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_manager/generate_code_request.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/sql_quote.h"
#include "tavrixcore/steps/ordered_map.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "worker_code_export.h"

using namespace tavrixcore;

namespace {

// Writes the test CSV through DuckDB. Each value is computed from the row number i, so a given row
// count yields the same rows in every process. NULLs come at fixed intervals: flag cycles true,
// false, NULL as i % 3 goes 0, 1, 2, and cat takes one of 23 names or NULL.
void generate(const QString& csv, qint64 rows) {
  // The space after each modulo sign matters: QString::arg reads a percent sign followed directly
  // by digits as a place marker. The path goes in last, so a percent sign inside it is not taken
  // for one.
  engine::Engine::instance().thread_connection().execute(
      QStringLiteral(
          "COPY (SELECT i AS id, CASE WHEN i % 211 = 0 THEN NULL ELSE 'cat_' || lpad(CAST((i * 7919) % 23 AS "
          "VARCHAR), 2, '0') END AS cat, "
          "CASE WHEN i % 97 = 0 THEN NULL ELSE round(((i * 2654435761) % 1000003) / 1000.0, 2) END AS price, "
          "CASE WHEN i % 89 = 0 THEN NULL ELSE (i * 31337) % 1000 END AS qty, "
          "CASE WHEN i % 101 = 0 THEN NULL ELSE DATE '2020-01-01' + CAST((i * 48271) % 1461 AS INTEGER) END AS day, "
          "TIMESTAMP '2020-01-01' + to_seconds((i * 48271) % 126230400) AS ts, "
          "CASE WHEN i % 3 = 2 THEN NULL ELSE (i * 7) % 3 = 0 END AS flag, "
          "CASE WHEN i % 53 = 0 THEN NULL ELSE 'n' || (i % 5000) END AS name FROM range(%1) t(i)) "
          "TO %2 (FORMAT csv, HEADER)")
          .arg(rows)
          .arg(engine::quote_literal(csv)));
}

// The order counts: GROUP_BY sums `total`, which exists only once RUN_FORMULA has added it.
QList<Step> steps() {
  return {
      Step(StepType::SORT, StepParams{{StepParam::COLUMN_LIST, QStringList{"cat", "price"}},
                                      {StepParam::ASCENDING_LIST, QVariantList{true, false}}}),
      Step(StepType::RUN_FILTER, StepParams{{StepParam::FILTER_EXPRESSION, QStringLiteral("col[qty] < 500")}}),
      Step(StepType::RUN_FORMULA, StepParams{{StepParam::NEW_COLUMN_NAME, QStringLiteral("total")},
                                             {StepParam::FORMULA_EXPRESSION, QStringLiteral("col[price] * col[qty]")}}),
      Step(StepType::GROUP_BY,
           StepParams{{StepParam::COLUMN_LIST, QStringList{"cat"}},
                      {StepParam::GROUP_BY_AGG_DICT,
                       QVariant::fromValue(OrderedMap{{"price", QStringList{"mean", "count"}}, {"total", "sum"}})}})};
}

// Takes its own copy, so sorting leaves the caller's run order alone. Five values give index 2,
// the middle one; four also give index 2, the higher of the middle two.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

QByteArray read(const QString& path) {
  QFile f(path);
  // Throws instead of returning empty bytes, since two unreadable files would otherwise compare as
  // equal.
  if (!f.open(QIODevice::ReadOnly)) throw Error(QStringLiteral("Could not read %1").arg(path));
  return f.readAll();
}

// Returns 0 when every pair of exports matched and 1 at the first difference; a failed load, step
// or file read leaves as an Error for main to print.
int run(qint64 rows, int runs) {
  // Holds the CSV and the exports, and is deleted with its contents on return or throw.
  QTemporaryDir home;
  const QString dir = home.path();
  const QString csv = dir + QStringLiteral("/data.csv");
  generate(csv, rows);
  QElapsedTimer t;
  // Started after the CSV is written, so the load figure leaves out generating the data.
  t.start();
  // Every row, as a Cloud Worker reads them.
  SamplingSettings all;
  all.sampling_technique = SamplingSettings::ALL;
  auto wsm = WorksheetManager::create({}, all);
  const OPResult loaded = wsm->load(std::make_shared<LocalFileConnConf>(csv));
  if (!loaded.success) throw Error(loaded.msg, loaded.details);
  for (const OPResult& r : wsm->run_step_list(steps(), false))
    if (!r.success) throw Error(r.msg, r.details);
  std::printf("%lld rows, SORT + RUN_FILTER + RUN_FORMULA + GROUP_BY; worksheet load and steps %.2f s\n",
              static_cast<long long>(rows), t.nsecsElapsed() / 1e9);
  const QList<Step> list = wsm->ws()->step_list();
  GenerateCodeRequest r;
  r.engine = TVXEng::PANDAS;
  r.template_list = {QStringLiteral("PYTHON_LIB"), QStringLiteral("JUPYTER")};
  r.worksheet_name = QStringLiteral("Bench");
  r.export_name = QStringLiteral("bench_lib");
  // Copied once the shared fields are set, so the two requests differ only in the step columns.
  GenerateCodeRequest stored = r;
  stored.step_columns = wsm->step_columns_json();
  // Without stored columns the second export would have nothing to set it apart from the first.
  if (!stored.step_columns) throw Error(QStringLiteral("The worksheet does not know every step's columns"));
  // As the request reaches the worker.
  stored = GenerateCodeRequest::from_json(stored.to_json());
  const QString out = dir + QStringLiteral("/exports/bench_lib/bench_lib");
  std::printf("%-5s %14s %14s\n", "run", "replay s", "stored s");
  std::vector<double> before, after;
  for (int i = 0; i < runs; ++i) {
    t.restart();
    tavrixworker::WorkerCodeExport::generate(dir, r, list);
    before.push_back(t.nsecsElapsed() / 1e9);
    // Both exports write to the same paths, so the first one's bytes must be in memory before the
    // second starts. The reading falls between the two clocks and counts in neither.
    const QByteArray lib = read(out + QStringLiteral(".py")), nb = read(out + QStringLiteral(".ipynb"));
    t.restart();
    tavrixworker::WorkerCodeExport::generate(dir, stored, list);
    after.push_back(t.nsecsElapsed() / 1e9);
    if (read(out + QStringLiteral(".py")) != lib || read(out + QStringLiteral(".ipynb")) != nb) {
      std::printf("the files differ\n");
      return 1;
    }
    std::printf("%-5d %14.3f %14.3f\n", i + 1, before.back(), after.back());
  }
  std::printf("%-5s %14.3f %14.3f\n", "med", median(before), median(after));
  std::printf("files: the same bytes in every run\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  try {
    // A run count of 0, a negative one or text that is no number (atoi gives 0) becomes 1, so the
    // medians always have a value to work on.
    return run(argc > 1 ? std::atoll(argv[1]) : 1000000, argc > 2 ? std::max(1, std::atoi(argv[2])) : 5);
  } catch (const Error& e) {
    std::fprintf(stderr, "failed: %s\n%s\n", qPrintable(e.message()), qPrintable(e.details()));
  }
  // Reached only after an Error was caught and printed.
  return 1;
}
