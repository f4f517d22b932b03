// The cost of moving a worksheet's data to Python and back: a RUN_CODE step whose function returns its frame
// unchanged, over N rows (default 1,000,000) x 8 typed columns, next to pandas reading the same data from
// Parquet (what a user's own script would start with). The step runs in the Python process started ahead for
// it (pandas imported already). It is also timed in its parts, each in the layout the step uses (exact decimals as
// their integers): writing the frame file from the engine table, the Python run (hand-over to the waiting process,
// reading the frame, calling the function, writing the result, and reading the result file back), reading a result
// file alone (the frame returned unchanged: the input's layout), and storing the result as the step's new rows.
//
// The number column c_num comes in kinds: `double` (DOUBLE), `decimal` (i * 0.5, which the engine types
// DECIMAL(21,1): an exact decimal, Decimal values in pandas) and `decimal38` (DECIMAL(38,10) values of 25 digits,
// more than the 18 that go to Python as 64-bit integers: they go as 128-bit ones). Each run times every kind asked
// for in turn. The step is timed on a worksheet of the Parquet file too (the load outside the clock; from the step to
// the worksheet's new rows).
// The report gives each decimal kind's step, and its worksheet step, over the double kind's, paired per run
// (median, least and most). The result's rows and its c_num type are checked against the source's. One untimed step
// first starts the waiting process, and each timed run starts once the next waiting process has its packages
// imported, as a user's step does.
//
// pandas reads Parquet only with pyarrow or fastparquet installed; without either, the comparison says so
// and pandas reading the same rows from CSV is timed instead.
//
// Run: build/bench/bench_python_exchange [rows] [runs] [kind ...]   (kinds: double decimal decimal38; all)
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/step_compiler.h"
#include "tavrixcore/engine/table_handle.h"
#include "tavrixcore/python/python_bridge.h"
#include "tavrixcore/python/tvxf.h"
#include "tavrixcore/wsm/worksheet_manager.h"

using namespace tavrixcore;
using namespace tavrixcore::engine;

namespace {

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Seconds pandas takes to read the file (inside Python's own clock, after the import), or a negative value with
// the reason in *why.
double pandas_read(const QString& python, const QString& code, QString* why) {
  QProcess p;
  p.start(python, {"-I", "-c", code});
  if (!p.waitForFinished(600000) || p.exitCode() != 0) {
    *why = QString::fromUtf8(p.readAllStandardError()).trimmed().section('\n', -1);
    return -1;
  }
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed().toDouble();
}

// Waits (at most 20 s) until every process started ahead for a later run has its packages imported: each sleeps
// on its input with no more CPU time over 100 ms. A timed step then starts as a user's does, seconds after the last.
void wait_for_spares() {
  QElapsedTimer t;
  t.start();
  for (const qint64 pid : PythonBridge::spare_pids()) {
    QString last;
    int still = 0;
    while (still < 5 && t.elapsed() < 20000) {
      QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
      if (!stat.open(QIODevice::ReadOnly)) break;
      // After the name in parentheses: state, then utime and stime as fields 12 and 13 from there.
      const QStringList f = QString::fromLatin1(stat.readAll()).section(QLatin1Char(')'), -1).split(QLatin1Char(' '));
      const QString now = f.value(1) + f.value(12) + QLatin1Char('/') + f.value(13);
      still = now == last && f.value(1) == QLatin1String("S") ? still + 1 : 0;
      last = now;
      QThread::msleep(20);
    }
  }
}

// One kind of the number column: its SQL over i and the figures of its runs.
struct Kind {
  const char* name;
  const char* sql;
  TableHandlePtr table;
  QString parquet, csv;
  std::vector<double> step_s, write_s, python_s, read_s, store_s, sheet_s, parquet_s, csv_s;
};

}  // namespace

int main(int argc, char** argv) {
  const qint64 rows = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;
  const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
  std::vector<Kind> kinds;
  const std::vector<Kind> all{{"double", "(i * 0.5)::DOUBLE"},
                              {"decimal", "i * 0.5"},
                              {"decimal38", "(123456789012345 + i * 0.5 + 0.0000000001)::DECIMAL(38,10)"}};
  for (int a = 3; a < argc; ++a) {
    const auto it = std::find_if(all.begin(), all.end(), [&](const Kind& k) { return qstrcmp(k.name, argv[a]) == 0; });
    if (it == all.end()) {
      std::fprintf(stderr, "unknown kind %s (double, decimal, decimal38)\n", argv[a]);
      return 2;
    }
    kinds.push_back(*it);
  }
  if (kinds.empty()) kinds = all;
  QTemporaryDir home;
  qputenv("TAVRIX_HOME", home.path().toUtf8());
  const QString python = core_conf_glbl().python__interpreter.get();

  auto& eng = Engine::instance();
  auto& con = eng.thread_connection();
  for (Kind& k : kinds) {
    try {
      k.table = eng.create_table_as(
          con, eng.new_table_name("bench"),
          QStringLiteral(
              "SELECT i::BIGINT AS __tvx_label, i::BIGINT AS __tvx_pos, i::BIGINT AS a_int64, (i %% 1000)::INTEGER "
              "AS b_int32, %2 AS c_num, (i %% 7)::FLOAT AS d_float, i %% 2 = 0 AS e_bool, 'text ' || (i "
              "%% 5000) AS f_text, TIMESTAMP '2020-01-01' + to_seconds(i) AS g_ts, CASE WHEN i %% 10 = 0 THEN "
              "NULL ELSE i END AS h_nullable FROM range(%1) t(i) ORDER BY i")
              .replace("%%", "%")
              .arg(rows)
              .arg(QString::fromLatin1(k.sql)));
    } catch (const Error& e) {
      std::fprintf(stderr, "could not generate the data: %s\n", qPrintable(e.message()));
      return 1;
    }
    k.parquet = home.filePath(QStringLiteral("%1.parquet").arg(k.name));
    k.csv = home.filePath(QStringLiteral("%1.csv").arg(k.name));
    con.execute(QStringLiteral("COPY (SELECT * EXCLUDE (__tvx_label, __tvx_pos) FROM %1) TO '%2' (FORMAT parquet)")
                    .arg(k.table->quoted_name(), k.parquet));
    con.execute(QStringLiteral("COPY (SELECT * EXCLUDE (__tvx_label, __tvx_pos) FROM %1) TO '%2' (HEADER)")
                    .arg(k.table->quoted_name(), k.csv));
  }

  const QString code = "def same(df):\n    return df\n";
  Step step(StepType::RUN_CODE, {{StepParam::CODE_BLOCK, QString::fromLatin1(code.toUtf8().toBase64())},
                                 {StepParam::CODE_BLOCK_IS_ENCODED, true}});
  QString parquet_why;
  // One step outside the clock: the first start of the waiting process is not the step's.
  StepRunner::run(con, kinds.front().table, step, eng.new_table_name("warm"));
  for (int run = 0; run < runs; ++run) {
    for (Kind& k : kinds) {
      const TableHandlePtr& table = k.table;
      wait_for_spares();
      QElapsedTimer t;
      t.start();
      TableHandlePtr next;
      try {
        next = StepRunner::run(con, table, step, eng.new_table_name("next"));
      } catch (const Error& e) {
        std::fprintf(stderr, "the step failed: %s: %s\n", qPrintable(e.type_name()), qPrintable(e.message()));
        return 1;
      }
      k.step_s.push_back(t.nsecsElapsed() / 1e9);
      if (next->row_count() != rows) {
        std::fprintf(stderr, "wrong row count %lld\n", static_cast<long long>(next->row_count()));
        return 1;
      }
      // The same rows as the source, every value the same; a decimal keeps its type.
      const QString type = QStringLiteral("SELECT typeof(c_num) FROM %1 LIMIT 1");
      const QString before = con.query_value(type.arg(table->quoted_name())).toString(),
                    after = con.query_value(type.arg(next->quoted_name())).toString();
      const qint64 differ =
          con.query_int(QStringLiteral("SELECT count(*) FROM (SELECT * EXCLUDE (__tvx_pos) FROM %1 EXCEPT ALL "
                                       "SELECT * EXCLUDE (__tvx_pos) FROM %2)")
                            .arg(table->quoted_name(), next->quoted_name()));
      if (before != after || differ != 0) {
        std::fprintf(stderr, "%s: the result differs: c_num %s against %s, %lld rows differ\n", k.name,
                     qPrintable(after), qPrintable(before), static_cast<long long>(differ));
        return 1;
      }
      next.reset();

      // The step on a worksheet of the Parquet file (loaded outside the clock), as the Code step runs it.
      {
        auto wsm = WorksheetManager::create({}, SamplingSettings());
        const OPResult loaded = wsm->load(std::make_shared<LocalFileConnConf>(k.parquet));
        if (!loaded.success) {
          std::fprintf(stderr, "%s: the worksheet did not load: %s\n", k.name, qPrintable(loaded.msgs_text()));
          return 1;
        }
        wait_for_spares();
        t.restart();
        const QList<OPResult> ran = wsm->run_step_list({step}, false);
        k.sheet_s.push_back(t.nsecsElapsed() / 1e9);
        if (ran.size() != 1 || !ran.first().success || wsm->ws()->df()->row_count() != rows) {
          std::fprintf(stderr, "%s: the step failed on the worksheet\n", k.name);
          return 1;
        }
      }

      // The same work in its parts.
      const QString file = home.filePath("in.tvxf");
      t.restart();
      Tvxf::write(*DataFrame::from_table(table), file, Tvxf::Decimals::SCALED);  // as the step writes it
      k.write_s.push_back(t.nsecsElapsed() / 1e9);
      wait_for_spares();
      t.restart();
      BridgeResult r =
          PythonBridge::run("run_code", QJsonObject{{"code", code}, {"entry", "same"}}, {DataFrame::from_table(table)});
      k.python_s.push_back(t.nsecsElapsed() / 1e9 - k.write_s.back());  // run() writes its input frame too
      if (r.frames.size() != 1 || r.frames.front()->row_count() != rows) {
        std::fprintf(stderr, "%s: the Python run gave no frame of %lld rows\n", k.name, static_cast<long long>(rows));
        return 1;
      }
      // The frame returned unchanged comes back in the input's own layout (Python writes its buffers again).
      t.restart();
      auto back = Tvxf::read(file);
      k.read_s.push_back(t.nsecsElapsed() / 1e9);
      t.restart();
      auto stored = eng.stage_frame(con, *back);
      k.store_s.push_back(t.nsecsElapsed() / 1e9);
      stored.reset();
      // The spare process for the next run imports pandas meanwhile; the pandas runs below give it the time.

      const double pq =
          pandas_read(python,
                      QString("import time, pandas as pd\nt = time.perf_counter()\ndf = pd.read_parquet('%1')\n"
                              "assert len(df) == %2\nprint(time.perf_counter() - t)\n")
                          .arg(k.parquet)
                          .arg(rows),
                      &parquet_why);
      if (pq >= 0) k.parquet_s.push_back(pq);
      k.csv_s.push_back(pandas_read(python,
                                    QString("import time, pandas as pd\nt = time.perf_counter()\n"
                                            "df = pd.read_csv('%1', parse_dates=['g_ts'])\nassert len(df) == %2\n"
                                            "print(time.perf_counter() - t)\n")
                                        .arg(k.csv)
                                        .arg(rows),
                                    &parquet_why));
    }
  }

  for (const Kind& k : kinds) {
    std::printf(
        "RUN_CODE exchange, %lld rows x 8 columns, c_num %s (%s), median of %d runs (seconds)\n",
        static_cast<long long>(rows), k.name,
        qPrintable(k.table->columns()[2].decimal.isEmpty() ? QStringLiteral("DOUBLE") : k.table->columns()[2].decimal),
        runs);
    std::printf("  %-56s %8.3f\n", "RUN_CODE step returning its frame (whole step)", median(k.step_s));
    std::printf("  %-56s %8.3f\n", "  frame file written from the engine table", median(k.write_s));
    std::printf("  %-56s %8.3f\n", "  Python run in the waiting process, result file read", median(k.python_s));
    std::printf("  %-56s %8.3f\n", "    of which the result file read alone", median(k.read_s));
    std::printf("  %-56s %8.3f\n", "  result stored as the step's new rows", median(k.store_s));
    std::printf("  %-56s %8.3f\n", "the step on a worksheet of the data", median(k.sheet_s));
    if (!k.parquet_s.empty())
      std::printf("  %-56s %8.3f\n", "pandas.read_parquet of the same data", median(k.parquet_s));
    else
      std::printf("  %-56s %8s  (%s)\n", "pandas.read_parquet of the same data", "n/a", qPrintable(parquet_why));
    std::printf("  %-56s %8.3f\n", "pandas.read_csv of the same data", median(k.csv_s));
    const bool pq = !k.parquet_s.empty();
    std::vector<double> against;
    for (size_t i = 0; i < k.step_s.size(); ++i) against.push_back(k.step_s[i] / (pq ? k.parquet_s[i] : k.csv_s[i]));
    std::printf("  %-56s %8.2f  (%.2f-%.2f)\n", pq ? "whole step / read_parquet" : "whole step / read_csv",
                median(against), *std::min_element(against.begin(), against.end()),
                *std::max_element(against.begin(), against.end()));
  }
  const auto dbl =
      std::find_if(kinds.begin(), kinds.end(), [](const Kind& k) { return qstrcmp(k.name, "double") == 0; });
  if (dbl != kinds.end())
    for (const Kind& k : kinds) {
      if (&k == &*dbl) continue;
      for (const auto& [what, mine, theirs] :
           {std::tuple{"step", &k.step_s, &dbl->step_s}, std::tuple{"worksheet step", &k.sheet_s, &dbl->sheet_s}}) {
        std::vector<double> ratio;
        for (size_t i = 0; i < mine->size(); ++i) ratio.push_back((*mine)[i] / (*theirs)[i]);
        std::printf("%s on %s / on double, paired: %.2f  (%.2f-%.2f)\n", what, k.name, median(ratio),
                    *std::min_element(ratio.begin(), ratio.end()), *std::max_element(ratio.begin(), ratio.end()));
      }
    }
  return 0;
}
