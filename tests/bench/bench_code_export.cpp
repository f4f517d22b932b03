// The exported Pandas library of a worksheet beside the same steps written by hand in pandas, on a generated CSV
// of N rows (default 1,000,000) and 8 columns (numbers, text, a date, a time, a boolean, missing values). Families:
// `basic`, a SORT + RUN_FILTER + RUN_FORMULA + GROUP_BY list, and `chain`, 18 steps of 15 kinds (sort, filters,
// formulas, renames, missing values, a value update, a type change, one-hot, category map, split, a join, a
// column deletion, Python code and a group-by at the end), the worksheet's steps run by a worksheet. Both sides
// run as whole /usr/bin/python3 processes under /usr/bin/time -v, in pairs (library, then hand-written), `runs`
// times (default 3); the table gives each pair's wall time and peak memory, the medians and the ratios
// library/hand. The two result files are compared cell for cell and in row order (numbers by value, to 1e-12
// relative): a difference fails the run.
//
// The `dask` family exports one worksheet's chain of per-row steps (filter, formulas, a rename, a type change,
// missing values filled with a value and with the average, one-hot, a category map, a split and a column deletion)
// twice, as the pandas and as the Dask library, and runs the two in pairs the same way: the table gives both and
// the ratios dask/pandas (the Dask file reads the CSV in blocks and writes its result partition by partition).
//
// Run: build/bench/bench_code_export [rows] [runs] [keep] [basic|chain|dask]   (keep: the files stay in the
// temporary folder; the family defaults to basic)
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
#include "tavrixcore/wsm/worksheet_manager.h"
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

// The filter, formula, rename and filled values both chains start with, after the load (and the chain's sort).
QList<Step> opening_steps() {
  using P = StepParam;
  auto s = [](StepType t, StepParams p) { return Step(t, std::move(p)); };
  return {
      s(StepType::RUN_FILTER, {{P::FILTER_EXPRESSION, QString("col[qty] < 900")}}),
      s(StepType::RUN_FORMULA,
        {{P::NEW_COLUMN_NAME, QString("total")}, {P::FORMULA_EXPRESSION, QString("col[price] * col[qty]")}}),
      s(StepType::RENAME_COLUMN, {{P::FROM_COLUMN_NAME, QString("name")}, {P::TO_COLUMN_NAME, QString("label")}}),
      s(StepType::HANDLE_MISSING, {{P::HANDLE_MISSING_TECHNIQUE, QString("custom")},
                                   {P::COLUMN_LIST, QStringList{"cat"}},
                                   {P::HANDLE_MISSING_CUSTOM_VALUE, QString("none")}}),
  };
}

// The type change, one-hot, category map and split both chains take.
QList<Step> reshaping_steps() {
  using P = StepParam;
  auto s = [](StepType t, StepParams p) { return Step(t, std::move(p)); };
  return {
      s(StepType::CHANGE_COLUMN_TYPE, {{P::COLUMN_NAME, QString("qty")}, {P::COLUMN_TYPE, QString("Decimal")}}),
      s(StepType::ONE_HOT, {{P::COLUMN_NAME, QString("flag")}, {P::COLUMN_PREFIX, QString("f")}}),
      s(StepType::CATEGORICAL_MAP, {{P::COLUMN_NAME, QString("cat")}}),
      s(StepType::SPLIT_COLUMN,
        {{P::COLUMN_NAME, QString("label")}, {P::SPLIT_USING, QString("1")}, {P::NUMBER_OF_SPLITS, 1}}),
  };
}

// The 18 steps of the chain, after the load.
QList<Step> chain_steps(const QString& right) {
  const QString code = QStringLiteral("def twice(df):\n    df['x2'] = df['total'] * 2\n    return df\n");
  using P = StepParam;
  auto s = [](StepType t, StepParams p) { return Step(t, std::move(p)); };
  const QVariant join_file = QVariant::fromValue<ConnConfPtr>(std::make_shared<LocalFileConnConf>(right));
  const OrderedMap aggs{{"total", QStringList{"sum", "mean"}},
                        {"price", QStringList{"mean"}},
                        {"qty", QStringList{"max"}},
                        {"f_True", QStringList{"sum"}},
                        {"cat_category", QStringList{"max"}},
                        {"w", QStringList{"sum"}},
                        {"x2", QStringList{"sum"}}};
  return QList<Step>{s(StepType::SORT, {{P::COLUMN_LIST, QStringList{"cat", "price"}},
                                        {P::ASCENDING_LIST, QVariantList{true, false}}})} +
         opening_steps() +
         QList<Step>{s(StepType::UPDATE_VALUES, {{P::COLUMN_NAME, QString("cat")},
                                                 {P::OLD_VALUE, QString("cat_01")},
                                                 {P::NEW_VALUE, QString("cat_one")}})} +
         reshaping_steps() +
         QList<Step>{
             s(StepType::RUN_FORMULA,
               {{P::NEW_COLUMN_NAME, QString("up")}, {P::FORMULA_EXPRESSION, QString("UPPER(col[label])")}}),
             s(StepType::JOIN, {{P::CONN_CONF, join_file},
                                {P::RIGHT_WS_UUID, QString("right-ws")},
                                {P::LEFT_KEY_COLUMN_NAME, QString("cat")},
                                {P::RIGHT_KEY_COLUMN_NAME, QString("cat")},
                                {P::JOIN_TECHNIQUE, QString("left")},
                                {P::JOIN_SUFFIX_FOR_OVERLAP, QString("_right")},
                                {P::JOIN_SUMMARY_COLUMN, false}}),
             s(StepType::RENAME_COLUMNS,
               {{P::COLUMNS_DICT, QVariant::fromValue(OrderedMap{{"up", "label_upper"}, {"weight", "w"}})}}),
             s(StepType::DELETE_COLUMNS, {{P::COLUMN_LIST, QStringList{"label_0", "label_1", "ts"}}}),
             s(StepType::RUN_CODE,
               {{P::CODE_BLOCK, QString::fromLatin1(code.toUtf8().toBase64())}, {P::CODE_BLOCK_IS_ENCODED, true}}),
             s(StepType::HANDLE_MISSING,
               {{P::HANDLE_MISSING_TECHNIQUE, QString("average")}, {P::COLUMN_LIST, QStringList{"price"}}}),
             s(StepType::RUN_FILTER, {{P::FILTER_EXPRESSION, QString("col[total] > 10")}}),
             s(StepType::GROUP_BY,
               {{P::COLUMN_LIST, QStringList{"cat"}}, {P::GROUP_BY_AGG_DICT, QVariant::fromValue(aggs)}}),
         };
}

// Steps that work row by row, after the load: the Dask export keeps its partitions through all of them.
QList<Step> per_row_steps() {
  using P = StepParam;
  auto s = [](StepType t, StepParams p) { return Step(t, std::move(p)); };
  return opening_steps() + reshaping_steps() +
         QList<Step>{
             s(StepType::HANDLE_MISSING,
               {{P::HANDLE_MISSING_TECHNIQUE, QString("average")}, {P::COLUMN_LIST, QStringList{"price"}}}),
             s(StepType::RUN_FORMULA,
               {{P::NEW_COLUMN_NAME, QString("up")}, {P::FORMULA_EXPRESSION, QString("UPPER(col[label_0])")}}),
             s(StepType::DELETE_COLUMNS, {{P::COLUMN_LIST, QStringList{"label", "ts"}}}),
         };
}

// The chain as a pandas user writes it.
const char* HAND_CHAIN = R"PY(import sys
import pandas as pd

df = pd.read_csv(sys.argv[1], parse_dates=["day", "ts"])
df = df.sort_values(["cat", "price"], ascending=[True, False], kind="mergesort", na_position="last")
df = df[df["qty"] < 900]
df["total"] = df["price"] * df["qty"]
df = df.rename(columns={"name": "label"})
df["cat"] = df["cat"].fillna("none")
df["cat"] = df["cat"].replace("cat_01", "cat_one")
df["qty"] = df["qty"].astype("float64")
df = pd.concat([df, pd.get_dummies(df["flag"], prefix="f", dtype="uint8")], axis=1)
cats = sorted(df["cat"].dropna().unique())
df["cat_category"] = df["cat"].map({c: i for i, c in enumerate(cats)}).fillna(-1).astype("int64")
parts = df["label"].str.split("1", n=1, expand=True)
df["label_0"], df["label_1"] = parts[0], parts[1]
df["up"] = df["label"].str.upper()
df = df.merge(pd.read_csv(sys.argv[3]), on="cat", how="left")
df = df.rename(columns={"up": "label_upper", "weight": "w"})
df = df.drop(columns=["label_0", "label_1", "ts"])
df["x2"] = df["total"] * 2
df["price"] = df["price"].fillna(df["price"].mean())
df = df[df["total"] > 10]
g = df.groupby("cat", sort=True)
out = pd.DataFrame({"total_sum": g["total"].sum(min_count=1), "total_mean": g["total"].mean(),
                    "price_mean": g["price"].mean(), "qty_max": g["qty"].max(), "f_True_sum": g["f_True"].sum(),
                    "cat_category_max": g["cat_category"].max(), "w_sum": g["w"].sum(min_count=1),
                    "x2_sum": g["x2"].sum(min_count=1)}).reset_index()
out.to_csv(sys.argv[2], index=False)
)PY";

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

// Compares two CSV files record by record, reading both as it goes.
const char* COMPARE = R"PY(import csv, itertools, math, sys
a = csv.reader(open(sys.argv[1], newline=""))
b = csv.reader(open(sys.argv[2], newline=""))
diffs, rows, cols = [], 0, 0
for r, (x, y) in enumerate(itertools.zip_longest(a, b)):
    if x is None or y is None:
        diffs.append("row %d: only in the %s file" % (r, "second" if x is None else "first"))
        break
    rows, cols = r, len(x)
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
    if len(diffs) > 10:
        break
print("%d rows x %d columns compared, %d differences" % (rows, cols, len(diffs)))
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
Run timed(const QString& dir, const QString& script, const QString& in, const QString& out,
          const QStringList& more = {}) {
  const QString report = dir + QStringLiteral("/time.txt");
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(QStringLiteral("/usr/bin/time"), QStringList{QStringLiteral("-v"), QStringLiteral("-o"), report,
                                                       QStringLiteral("/usr/bin/python3"), script, in, out} +
                                               more);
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

int run(qint64 rows, int runs, bool keep, const QString& family) {
  QTemporaryDir home;
  home.setAutoRemove(!keep);
  if (keep) std::printf("files kept in %s\n", qPrintable(home.path()));
  const QString dir = home.path();
  const QString csv = dir + QStringLiteral("/data.csv"), right = dir + QStringLiteral("/cats.csv");
  generate(csv, rows);
  QByteArray cats = "cat,weight\n";
  for (int i = 0; i < 23; ++i)
    cats += QStringLiteral("cat_%1,%2\n").arg(i, 2, 10, QLatin1Char('0')).arg(i * 1.5).toUtf8();
  write(right, cats);
  GenerateCodeRequest r;
  r.engine = TVXEng::PANDAS;
  r.template_list = {QStringLiteral("PYTHON_LIB")};
  r.worksheet_name = QStringLiteral("Bench");
  r.export_name = QStringLiteral("bench_lib");
  const QString lib = dir + QStringLiteral("/bench_lib.py"), hand = dir + QStringLiteral("/hand.py");
  const bool chain = family == QLatin1String("chain"), dask = family == QLatin1String("dask");
  QString source;
  if (dask) {
    // One worksheet, its steps exported twice: the pandas library stands where the hand-written file does.
    auto wsm = WorksheetManager::create();
    const OPResult loaded = wsm->load(std::make_shared<LocalFileConnConf>(csv));
    if (!loaded.success) throw Error(loaded.msg, loaded.details);
    for (const OPResult& res : wsm->run_step_list(per_row_steps(), false))
      if (!res.success) throw Error(res.msg, res.details);
    const QList<Step> list = wsm->ws()->step_list();
    auto exported = [&](TVXEng eng) {
      r.engine = eng;
      return tavrixworker::WorkerCodeExport::python_lib(
          dir, r, list,
          tavrixworker::WorkerCodeExport::shapes(dir, r, list, wsm->ws()->step_columns(), wsm->ws()->step_reads()));
    };
    source = exported(TVXEng::DASK);
    write(hand, exported(TVXEng::PANDAS).toUtf8());
  } else if (chain) {
    // The worksheet runs the steps; the export takes their columns from it.
    auto wsm = WorksheetManager::create();
    const OPResult loaded = wsm->load(std::make_shared<LocalFileConnConf>(csv));
    if (!loaded.success) throw Error(loaded.msg, loaded.details);
    for (const OPResult& res : wsm->run_step_list(chain_steps(right), false))
      if (!res.success) throw Error(res.msg, res.details);
    const QList<Step> list = wsm->ws()->step_list();
    source = tavrixworker::WorkerCodeExport::python_lib(
        dir, r, list,
        tavrixworker::WorkerCodeExport::shapes(dir, r, list, wsm->ws()->step_columns(), wsm->ws()->step_reads()));
  } else {
    const QList<Step> list = steps(csv);
    source =
        tavrixworker::WorkerCodeExport::python_lib(dir, r, list, tavrixworker::WorkerCodeExport::replay(dir, list));
  }
  write(lib, source.toUtf8());
  if (!dask) write(hand, chain ? HAND_CHAIN : HAND);
  write(dir + QStringLiteral("/compare.py"), COMPARE);
  std::printf("%lld rows, %s; whole processes, /usr/bin/time -v\n", static_cast<long long>(rows),
              dask    ? "11 per-row steps, the Dask library against the pandas library"
              : chain ? "the chain of 18 steps"
                      : "SORT + RUN_FILTER + RUN_FORMULA + GROUP_BY");
  const char* mine = dask ? "dask" : "library";
  const char* theirs = dask ? "pandas" : "hand";
  std::printf("%-5s %10s s %10s s %8s MiB %8s MiB\n", "pair", mine, theirs, mine, theirs);
  std::vector<double> lw, hw, lm, hm;
  for (int i = 0; i < runs; ++i) {
    const Run a = timed(dir, lib, csv, dir + QStringLiteral("/out_lib.csv"));
    const Run b =
        timed(dir, hand, csv, dir + QStringLiteral("/out_hand.csv"), dask ? QStringList() : QStringList{right});
    lw.push_back(a.wall);
    hw.push_back(b.wall);
    lm.push_back(a.mib);
    hm.push_back(b.mib);
    std::printf("%-5d %12.2f %12.2f %12.0f %12.0f\n", i + 1, a.wall, b.wall, a.mib, b.mib);
    std::fflush(stdout);
  }
  const double w = median(lw) / std::max(1e-9, median(hw)), m = median(lm) / std::max(1e-9, median(hm));
  std::printf("%-5s %12.2f %12.2f %12.0f %12.0f\n", "med", median(lw), median(hw), median(lm), median(hm));
  std::printf("%s/%s: wall %.2fx, memory %.2fx\n", mine, theirs, w, m);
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
    bool keep = false;
    QString family = QStringLiteral("basic");
    for (int i = 3; i < argc; ++i) {
      if (QByteArray(argv[i]) == "keep")
        keep = true;
      else
        family = QString::fromUtf8(argv[i]);
    }
    if (family != QLatin1String("basic") && family != QLatin1String("chain") && family != QLatin1String("dask")) {
      std::fprintf(stderr, "unknown family %s (basic, chain, dask)\n", qPrintable(family));
      return 2;
    }
    return run(argc > 1 ? std::atoll(argv[1]) : 1000000, argc > 2 ? std::max(1, std::atoi(argv[2])) : 3, keep, family);
  } catch (const Error& e) {
    std::fprintf(stderr, "failed: %s\n%s\n", qPrintable(e.message()), qPrintable(e.details()));
  }
  return 1;
}
