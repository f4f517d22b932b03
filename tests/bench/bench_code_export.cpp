// The exported Pandas library of a worksheet beside the same steps written by hand in pandas, on a generated CSV
// of N rows (default 1,000,000) and 8 columns (numbers, text, a date, a time, a boolean, missing values): a
// SORT + RUN_FILTER + RUN_FORMULA + GROUP_BY list. Both run as whole /usr/bin/python3 processes under
// /usr/bin/time -v, in pairs (library, then hand-written), `runs` times (default 3); the table gives each pair's
// wall time and peak memory, the medians and the ratios library/hand. The two result files are compared cell for
// cell and in row order (numbers by value, to 1e-12 relative): a difference fails the run.
//
// Run: build/bench/bench_code_export [rows] [runs] [keep]   (keep: the files stay in the temporary folder)
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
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
#include "worker_code_export.h"

using namespace tavrixcore;

namespace {

void generate(const QString& csv, qint64 rows) {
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

QList<Step> steps(const QString& csv) {
  return {
      Step(StepType::LOAD, StepParams{{StepParam::CONN_CONF,
                                       QVariant::fromValue<ConnConfPtr>(std::make_shared<LocalFileConnConf>(csv))}}),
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

// The same steps as a pandas user writes them.
const char* HAND = R"PY(import sys
import pandas as pd

df = pd.read_csv(sys.argv[1], parse_dates=["day", "ts"])
df = df.sort_values(["cat", "price"], ascending=[True, False], kind="mergesort", na_position="last")
df = df[df["qty"] < 500]
df["total"] = df["price"] * df["qty"]
g = df.groupby("cat", sort=True)
out = pd.DataFrame({"price_mean": g["price"].mean(), "price_count": g["price"].count(),
                    "total_sum": g["total"].sum(min_count=1)}).reset_index()
out.to_csv(sys.argv[2], index=False)
)PY";

const char* COMPARE = R"PY(import csv, math, sys
a = list(csv.reader(open(sys.argv[1], newline="")))
b = list(csv.reader(open(sys.argv[2], newline="")))
diffs = []
if len(a) != len(b):
    diffs.append("%d rows against %d" % (len(a) - 1, len(b) - 1))
for r, (x, y) in enumerate(zip(a, b)):
    if len(x) != len(y):
        diffs.append("row %d: %d cells against %d" % (r, len(x), len(y)))
        continue
    for c, (u, v) in enumerate(zip(x, y)):
        if u == v:
            continue
        try:
            fu, fv = float(u), float(v)
            if math.isclose(fu, fv, rel_tol=1e-12, abs_tol=0.0):
                continue
        except ValueError:
            pass
        diffs.append("row %d column %d: %r against %r" % (r, c, u, v))
print("%d rows x %d columns compared, %d differences" % (len(a) - 1, len(a[0]) if a else 0, len(diffs)))
for d in diffs[:10]:
    print("  " + d)
sys.exit(1 if diffs else 0)
)PY";

void write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush())
    throw Error(QStringLiteral("Could not write %1").arg(path));
}

struct Run {
  double wall = 0;
  double mib = 0;
};

// One whole python3 process under /usr/bin/time -v.
Run timed(const QString& dir, const QString& script, const QString& in, const QString& out) {
  const QString report = dir + QStringLiteral("/time.txt");
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(QStringLiteral("/usr/bin/time"),
          {QStringLiteral("-v"), QStringLiteral("-o"), report, QStringLiteral("/usr/bin/python3"), script, in, out});
  if (!p.waitForFinished(1800000) || p.exitCode() != 0)
    throw Error(QStringLiteral("%1 failed").arg(QFileInfo(script).fileName()), QString::fromUtf8(p.readAll()));
  QFile f(report);
  if (!f.open(QIODevice::ReadOnly)) throw Error(QStringLiteral("No report of /usr/bin/time"));
  const QString text = QString::fromUtf8(f.readAll());
  Run r;
  const auto wall =
      QRegularExpression(QStringLiteral("Elapsed \\(wall clock\\).*\\): (?:(\\d+):)?(\\d+):([\\d.]+)")).match(text);
  if (wall.hasMatch())
    r.wall = wall.captured(1).toDouble() * 3600 + wall.captured(2).toDouble() * 60 + wall.captured(3).toDouble();
  const auto rss = QRegularExpression(QStringLiteral("Maximum resident set size \\(kbytes\\): (\\d+)")).match(text);
  if (rss.hasMatch()) r.mib = rss.captured(1).toDouble() / 1024.0;
  return r;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

int run(qint64 rows, int runs, bool keep) {
  QTemporaryDir home;
  home.setAutoRemove(!keep);
  if (keep) std::printf("files kept in %s\n", qPrintable(home.path()));
  const QString dir = home.path();
  const QString csv = dir + QStringLiteral("/data.csv");
  generate(csv, rows);
  const QList<Step> list = steps(csv);
  GenerateCodeRequest r;
  r.engine = TVXEng::PANDAS;
  r.template_list = {QStringLiteral("PYTHON_LIB")};
  r.worksheet_name = QStringLiteral("Bench");
  r.export_name = QStringLiteral("bench_lib");
  const QString lib = dir + QStringLiteral("/bench_lib.py"), hand = dir + QStringLiteral("/hand.py");
  write(lib, tavrixworker::WorkerCodeExport::python_lib(dir, r, list, tavrixworker::WorkerCodeExport::replay(dir, list))
                 .toUtf8());
  write(hand, HAND);
  write(dir + QStringLiteral("/compare.py"), COMPARE);
  std::printf("%lld rows, SORT + RUN_FILTER + RUN_FORMULA + GROUP_BY; whole processes, /usr/bin/time -v\n",
              static_cast<long long>(rows));
  std::printf("%-5s %12s %12s %12s %12s\n", "pair", "library s", "hand s", "library MiB", "hand MiB");
  std::vector<double> lw, hw, lm, hm;
  for (int i = 0; i < runs; ++i) {
    const Run a = timed(dir, lib, csv, dir + QStringLiteral("/out_lib.csv"));
    const Run b = timed(dir, hand, csv, dir + QStringLiteral("/out_hand.csv"));
    lw.push_back(a.wall);
    hw.push_back(b.wall);
    lm.push_back(a.mib);
    hm.push_back(b.mib);
    std::printf("%-5d %12.2f %12.2f %12.0f %12.0f\n", i + 1, a.wall, b.wall, a.mib, b.mib);
  }
  const double w = median(lw) / std::max(1e-9, median(hw)), m = median(lm) / std::max(1e-9, median(hm));
  std::printf("%-5s %12.2f %12.2f %12.0f %12.0f\n", "med", median(lw), median(hw), median(lm), median(hm));
  std::printf("library/hand: wall %.2fx, memory %.2fx\n", w, m);
  QProcess cmp;
  cmp.setProcessChannelMode(QProcess::MergedChannels);
  cmp.start(QStringLiteral("/usr/bin/python3"),
            {dir + QStringLiteral("/compare.py"), dir + QStringLiteral("/out_lib.csv"),
             dir + QStringLiteral("/out_hand.csv")});
  cmp.waitForFinished(600000);
  std::printf("outputs: %s", cmp.readAll().constData());
  return cmp.exitCode() == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  try {
    return run(argc > 1 ? std::atoll(argv[1]) : 1000000, argc > 2 ? std::max(1, std::atoi(argv[2])) : 3,
               argc > 3 && QByteArray(argv[3]) == "keep");
  } catch (const Error& e) {
    std::fprintf(stderr, "failed: %s\n%s\n", qPrintable(e.message()), qPrintable(e.details()));
  }
  return 1;
}
