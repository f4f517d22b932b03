// Times the worksheet engine against raw DuckDB on the same generated CSV (5,000,000 rows x 8 columns by
// default; pass another row count as the first argument): (a) read_csv into a table then the operation
// through the C API, (b) WorksheetManager load "All" plus the step (SORT, RUN_FILTER, GROUP_BY). Each
// measurement runs in a child process of its own, so its peak memory (max RSS) is its own. Prints times,
// peak memory and the ratios b/a; each side runs `repeats` times (alternating) and the fastest run counts.
// Run: build/bench/bench_engine_steps [rows] [repeats]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/sql_quote.h"
#include "tavrixcore/engine/step_compiler.h"
#include "tavrixcore/steps/ordered_map.h"
#include "tavrixcore/wsm/worksheet_manager.h"

using namespace tavrixcore;
using namespace tavrixcore::engine;

namespace {

struct Case {
  const char* name;
  const char* raw_sql;
  Step step;
};

QList<Case> cases() {
  return {
      {"sort", "SELECT * FROM raw_src ORDER BY k1, k2",
       Step(StepType::SORT, StepParams{{StepParam::COLUMN_LIST, QStringList{"k1", "k2"}}})},
      {"filter", "SELECT * FROM raw_src WHERE k2 < 500",
       Step(StepType::RUN_FILTER, StepParams{{StepParam::FILTER_EXPRESSION, QStringLiteral("col[k2] < 500")}})},
      {"group_by", "SELECT city, avg(x) AS x_mean FROM raw_src GROUP BY city ORDER BY city",
       Step(StepType::GROUP_BY,
            StepParams{{StepParam::COLUMN_LIST, QStringList{"city"}},
                       {StepParam::GROUP_BY_AGG_DICT, QVariant::fromValue(OrderedMap{{"x", QStringList{"mean"}}})}})},
  };
}

// Child side: runs one phase and prints its seconds (negative when the step failed).
int run_phase(const QString& phase, const QString& csv, int case_index) {
  QElapsedTimer t;
  if (phase == QLatin1String("gen")) {
    const qint64 rows = case_index;
    Engine::instance().thread_connection().execute(
        QStringLiteral("COPY (SELECT i AS id, (i * 7919) %% 100003 AS k1, (i * 31) %% 997 AS k2, i * 0.25 AS x, "
                       "(i %% 13) * 1.5 AS y, 'name ' || (i %% 50000) AS name, 'city ' || (i %% 300) AS city, "
                       "i %% 2 = 0 AS flag FROM range(%1) t(i)) TO %2 (FORMAT csv, HEADER)")
            .replace(QLatin1String("%%"), QLatin1String("%"))
            .arg(rows)
            .arg(quote_literal(csv)));
    return 0;
  }
  const Case c = cases().at(case_index);
  if (phase == QLatin1String("raw")) {
    auto& con = Engine::instance().thread_connection();
    t.start();
    con.execute(QStringLiteral("CREATE TABLE raw_src AS SELECT * FROM read_csv(%1)").arg(quote_literal(csv)));
    con.execute(QStringLiteral("CREATE TABLE raw_out AS %1").arg(QString::fromLatin1(c.raw_sql)));
    std::printf("%.6f\n", static_cast<double>(t.nsecsElapsed()) / 1e9);
    return 0;
  }
  if (!StepCompiler::find(c.step.step_type)) {
    std::printf("skip\n");
    return 0;
  }
  // The engine starts before the clock, as on the raw side.
  Engine::instance().thread_connection();
  t.start();
  auto wsm = WorksheetManager::create({}, SamplingSettings());
  bool ok = wsm->load(std::make_shared<LocalFileConnConf>(csv)).success;
  if (ok) ok = wsm->run_step_list({c.step}, false).first().success;
  const double s = static_cast<double>(t.nsecsElapsed()) / 1e9;
  std::printf("%.6f\n", ok ? s : -s);
  return 0;
}

// Parent side: runs a phase in a fresh process; returns its output and peak memory in MB.
std::string child(const char* self, const char* phase, const QString& csv, int arg, double* peak_mb) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const std::string csv_s = csv.toStdString(), arg_s = std::to_string(arg);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    execl(self, self, "--phase", phase, csv_s.c_str(), arg_s.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string out;
  char buf[256];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  struct rusage ru {};
  wait4(pid, &status, 0, &ru);
  if (peak_mb) *peak_mb = static_cast<double>(ru.ru_maxrss) / 1024.0;
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc == 5 && std::strcmp(argv[1], "--phase") == 0)
    return run_phase(QString::fromLatin1(argv[2]), QString::fromLocal8Bit(argv[3]), std::atoi(argv[4]));
  QTemporaryDir home;
  qputenv("TAVRIX_HOME", home.path().toUtf8());
  const int rows = argc > 1 ? std::atoi(argv[1]) : 5000000;
  const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const QString csv = home.filePath(QStringLiteral("bench.csv"));
  child(argv[0], "gen", csv, rows, nullptr);
  std::printf("rows: %d, best of %d runs each\n", rows, repeats);
  const auto all = cases();
  for (int i = 0; i < all.size(); ++i) {
    // Alternating runs; the fastest of each side counts (the machine's noise only ever adds time).
    double a = 0, b = 0, raw_mb = 0, ws_mb = 0;
    bool skipped = false, failed = false;
    for (int r = 0; r < repeats && !skipped; ++r) {
      double mb = 0;
      const double ra = std::atof(child(argv[0], "raw", csv, i, &mb).c_str());
      raw_mb = std::max(raw_mb, mb);
      a = r == 0 ? ra : std::min(a, ra);
      const std::string ws = child(argv[0], "ws", csv, i, &mb);
      skipped = ws.rfind("skip", 0) == 0;
      ws_mb = std::max(ws_mb, mb);
      const double rb = std::atof(ws.c_str());  // negative: the step failed
      failed = failed || rb < 0;
      b = r == 0 ? std::abs(rb) : std::min(b, std::abs(rb));
    }
    if (skipped) {
      std::printf("%-9s skipped: no step compiler in this build\n", all[i].name);
      continue;
    }
    std::printf("%-9s raw %.3f s %7.0f MB | worksheet %.3f s %7.0f MB | time ratio %.2f, memory ratio %.2f%s\n",
                all[i].name, a, raw_mb, b, ws_mb, b / a, ws_mb / raw_mb, failed ? "  (step failed)" : "");
  }
  return 0;
}
