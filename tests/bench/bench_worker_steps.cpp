// A worksheet on a simulated Cloud Worker next to the same worksheet in this process, on a generated CSV of N
// rows (default 1,000,000) and 8 columns: the load (on the worker: its worker process started, the file read
// there and the grid's sample brought back), a SORT + RUN_FILTER + GROUP_BY list (on the worker: sent,
// then the state polled every 10 ms until the worker is no longer busy; the application polls once a second),
// and a 100,000-row sample (worker: fetched over the wire; here: the first rows of the frame, every cell read).
// Each phase runs `runs` times (default 3) alternately; the table gives the medians and the ratio worker/local.
//
// Run: build/bench/bench_worker_steps [rows] [runs]
//
// With "model" first: a classification model built on the worker from 100,000 rows x 20 columns (15 numbers, 4
// text categories, a text class; fixed seed) with the build dialog's defaults (five algorithms, 95 % feature
// selection, no explain, no spreadsheet model), timed from the start request to the check that reports
// "completed", beside one python3 process that reads the same rows from CSV and does the same work with a plain
// scikit-learn pipeline (imputing, one-hot): the 80/20 split, the five estimators fit on 80 % of the training part
// and chosen on the rest, the chosen one scored on the test part and refit on all rows. The report gives both
// times, their ratio and the build's time for data transfer, fitting and writing outputs; then the same build
// again at once, with its start-up and its fixed part (everything but fitting).
//
// Run: build/bench/bench_worker_steps model [rows]
//
// With "predict" first: the same model built outside the clock, then a NODE_PREDICT step over the same rows on
// the worker (sent until the worker is idle again) beside one python3 process that loads model.pkl, reads the
// rows from CSV and predicts. The check compares the count of every predicted value on both sides.
//
// Run: build/bench/bench_worker_steps predict [rows] [runs]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

#include "support/test_support.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/api_def/model_config.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/api_manager/create_model_request.h"
#include "tavrixcore/api_manager/create_model_response.h"
#include "tavrixcore/api_manager/get_df_request.h"
#include "tavrixcore/api_manager/get_ws_state_request.h"
#include "tavrixcore/api_manager/get_ws_state_response.h"
#include "tavrixcore/cloud_def/cloud_instances.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/cloud_node/cloud_manager.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/sql_quote.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/sim/sim_env.h"
#include "tavrixcore/sim/sim_node_launcher.h"
#include "tavrixcore/steps/ordered_map.h"
#include "tavrixcore/ws/worksheet.h"
#include "tavrixcore/wsm/worksheet_manager.h"

using namespace tavrixcore;

namespace {

// Both sides ask for this many rows. The report's row label spells out 100,000 as text, so a
// change here needs the label changed too.
constexpr qint64 SAMPLE = 100000;

// The one list both sides run, so they do equal work. Directions pair with columns by position:
// cat ascending, then price descending. With the default 1,000,000 rows the filter keeps about
// half of them and each of the 2003 cat values keeps some, so GROUP_BY leaves 2003 rows.
QList<Step> step_list() {
  return {
      Step(StepType::SORT, StepParams{{StepParam::COLUMN_LIST, QStringList{"cat", "price"}},
                                      {StepParam::ASCENDING_LIST, QVariantList{true, false}}}),
      Step(StepType::RUN_FILTER, StepParams{{StepParam::FILTER_EXPRESSION, QStringLiteral("col[qty] < 500")}}),
      Step(StepType::GROUP_BY, StepParams{{StepParam::COLUMN_LIST, QStringList{"cat"}},
                                          {StepParam::GROUP_BY_AGG_DICT,
                                           QVariant::fromValue(OrderedMap{{"price", QStringList{"mean", "count"}}})}})};
}

// Each value comes from the row number i alone, so the same row count gives the same file. Row 7,
// for example, gets cat_1352 (55433 % 2003), qty 359, a NULL price as 7 % 100 = 7, and passes the
// filter. The space after each SQL % matters: QString::arg takes a % followed directly by a digit
// as a placeholder. The path goes in last, so nothing in it is replaced.
void generate(const QString& csv, qint64 rows) {
  engine::Engine::instance().thread_connection().execute(
      QStringLiteral(
          "COPY (SELECT i AS id, 'cat_' || lpad(CAST((i * 7919) % 2003 AS VARCHAR), 4, '0') AS cat, "
          "'K' || lpad(CAST((i * 104729) % 120000 AS VARCHAR), 6, '0') AS code, (i * 31337) % 1000 AS qty, "
          "CASE WHEN i % 100 = 7 THEN NULL ELSE round(((i * 2654435761) % 1000003) / 100.0, 2) END AS price, "
          "TIMESTAMP '2020-01-01' + to_seconds((i * 48271) % 126230400) AS ts, "
          "'order ' || i || ' for ' || (ARRAY['Oslo', 'Rome', 'Lima', 'Pune', 'Kyiv', 'Quito'])[1 + i % 6] AS note, "
          "(i * 7) % 3 = 0 AS flag FROM range(%1) t(i)) TO %2 (FORMAT csv, HEADER)")
          .arg(rows)
          .arg(engine::quote_literal(csv)));
}

// Reads every cell of a frame, as the grid would for each shown row.
qint64 touch(const DataFrame& df) {
  // The callers drop this sum; they call for the time the reads take.
  qint64 chars = 0;
  for (qint64 r = 0; r < df.row_count(); ++r)
    for (int c = 0; c < df.columns().size(); ++c) chars += df.value_text(r, c).size();
  return chars;
}

// One run of one side: the phase times in seconds, and two row counts that are not timings but
// show that both sides ended with the same amount of data.
struct Times {
  double load = 0, steps = 0, sample = 0;
  qint64 rows_after = 0, sample_rows = 0;
};

// Reads the clock without resetting it, so the callers restart it before each phase; otherwise a
// phase would include the one before.
double since(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e9; }

// Turns a failed result into an Error that names the phase. main catches it, prints it and returns
// 1, so a failed phase gives no table.
void check(const OPResult& r, const char* what) {
  if (!r.success)
    throw Error(QString::fromLatin1(what) + QStringLiteral(": ") + r.msg + QStringLiteral(" ") + r.details);
}

// An empty node makes the worksheet work in this process. The sample is taken before the steps
// because GROUP_BY shrinks the frame to one row per cat, which would leave far fewer rows to read.
Times run_local(const QString& csv) {
  Times t;
  auto wsm = WorksheetManager::create({}, SamplingSettings());
  QElapsedTimer clock;
  clock.start();
  check(wsm->load(std::make_shared<LocalFileConnConf>(csv)), "local load");
  t.load = since(clock);
  clock.restart();
  const auto sample = wsm->ws()->df()->head(SAMPLE);
  touch(*sample);
  t.sample = since(clock);
  t.sample_rows = sample->row_count();
  clock.restart();
  // One result comes back per step, and the first failed one ends the benchmark.
  for (const OPResult& r : wsm->run_step_list(step_list(), false)) check(r, "local steps");
  t.steps = since(clock);
  t.rows_after = wsm->ws()->df()->row_count();
  wsm->delete_();
  return t;
}

// The same phases in the same order as run_local, on a new worksheet for each call. Its worker
// process is killed at the end, so the load of the next call has to get a new one.
Times run_worker(const std::shared_ptr<CloudNode>& node) {
  Times t;
  auto wsm = WorksheetManager::create(node, SamplingSettings());
  QElapsedTimer clock;
  clock.start();
  // The path as the worker sees it; main put the file there through the node's home directory on
  // this side.
  check(wsm->load(std::make_shared<NodeFileConnConf>(QStringLiteral("/home/ubuntu/data.csv"))), "worker load");
  t.load = since(clock);
  clock.restart();
  // The frame comes with a result, which is checked before the frame is used. The sample time
  // covers the request, the transfer and reading each cell, to match head plus touch in run_local.
  auto [sample, sr] = api_manager_glbl().get_df(wsm->webs_client(), GetDFRequest(QStringLiteral("TOP"), SAMPLE));
  check(sr, "worker sample");
  touch(*sample);
  t.sample = since(clock);
  t.sample_rows = sample->row_count();
  clock.restart();
  // Success here means that the list was accepted; the loop below finds out when the steps are
  // done.
  check(wsm->run_step_list_on_node(step_list(), false), "worker steps");
  // Asks first and sleeps afterwards, so a list that is already finished costs no pause. Otherwise
  // the measured end can be late by one 10 ms sleep plus one request.
  for (;;) {
    auto response = api_manager_glbl().get_response(GetWSStateRequest(), wsm->webs_client());
    check(response->op_result, "worker state");
    auto state = std::dynamic_pointer_cast<GetWSStateResponse>(response);
    if (!state || !state->busy) break;
    QThread::msleep(10);
  }
  t.steps = since(clock);
  // Fetched after the steps time is stored, so bringing the whole result over does not count as
  // step time.
  auto [after, ar] = api_manager_glbl().get_df(wsm->webs_client(), GetDFRequest(QStringLiteral("ALL"), std::nullopt));
  check(ar, "worker result");
  t.rows_after = after->row_count();
  // The worker process ends as when the worksheet closes.
  api_manager_glbl().kill_worker(node, wsm->webs_client()->worker_id(), wsm->worker_uuid());
  // Comes last, since the kill above still reads the client and the uuid from this worksheet.
  wsm->delete_();
  return t;
}

// A simulated local-container worker, ready.
std::shared_ptr<CloudNode> launch_worker() {
  const auto region = CloudRegions::get_local_container_region();
  LaunchNodeArgs a;
  a.region = region;
  a.instance_type_def = CloudInstances::find(QStringLiteral("local"), QStringLiteral("local.container"));
  // A successful launch is not yet a usable worker, hence the wait below. The callers launch once
  // and outside their clocks; main stops the node's processes at the end.
  auto [node, lr] = api_manager_glbl().launch_node(a);
  check(lr, "launch");
  if (!api_manager_glbl().wait_until_node_to_be_ready(region, nullptr, node->instance_id(), {}, {}, false))
    throw Error(QStringLiteral("The simulated worker did not become ready"));
  return node;
}

// ---- model build

void generate_model_rows(const QString& csv, qint64 rows) {
  // The id counts as one of the 15 number columns, with n1 to n14 from the first loop; four
  // categories and the label make 20.
  QStringList cols{QStringLiteral("i AS id")};
  // For k = 1 the factor is 2654435761 % 10020 = 7501, so row 1 gets (7501 + 17) / 1000 = 7.518.
  // Values run from 0 to 100.002. About one row in 97 is NULL, at different rows for different k:
  // row 3 in n1, row 50 in n2. The doubled %% becomes the SQL modulo sign after the arg calls.
  for (int k = 1; k < 15; ++k)
    cols << QStringLiteral(
                "CASE WHEN (i * %1) %% 97 = 3 THEN NULL ELSE round(((i * %2 + %3) %% 100003) / 1000.0, 3) END AS n%1")
                .arg(k)
                .arg(2654435761LL % (10007 * k + 13))
                .arg(k * 17)
                .replace(QStringLiteral("%%"), QStringLiteral("%"));
  // For k = 2 the value is (i * 15839) % 13, so row 1 gets 'c2_5'.
  for (int k = 1; k <= 4; ++k)
    cols << QStringLiteral("'c%1_' || CAST((i * %2) %% %3 AS VARCHAR) AS cat%1")
                .arg(k)
                .arg(7919 * k + 1)
                .arg(5 * k + 3)
                .replace(QStringLiteral("%%"), QStringLiteral("%"));
  // The first matching WHEN wins, so 'high' must be tested before 'mid'. Row 1 has 31.337 + 7 * 10
  // = 101.337 and is 'high'; row 8 has 50.69 + 0, which is not above 80 but above 40, so 'mid';
  // row 0 has 0 and is 'low'.
  cols << QStringLiteral(
      "CASE WHEN ((i * 31337) % 100003) / 1000.0 + ((i * 7919) % 8) * 10 > 80 THEN 'high' "
      "WHEN ((i * 31337) % 100003) / 1000.0 > 40 THEN 'mid' ELSE 'low' END AS label");
  // The column list goes in first and is scanned again by the later arg calls. Its modulo signs
  // survive because a space follows each of them.
  engine::Engine::instance().thread_connection().execute(
      QStringLiteral("COPY (SELECT %1 FROM range(%2) t(i)) TO %3 (FORMAT csv, HEADER)")
          .arg(cols.join(QStringLiteral(", ")))
          .arg(rows)
          .arg(engine::quote_literal(csv)));
}

// Run with python3 -c, so argv[1] is the CSV. Two 80/20 splits leave, of 100,000 rows, 64,000 to
// fit, 16,000 to choose and 20,000 to test. On equal scores the earlier estimator stays. The
// script's own seconds start after the interpreter is up, so they are less than the time measured
// around the process. Keep the text ASCII, as it is read as Latin-1, and free of a closing
// parenthesis directly followed by a double quote, which would end the literal.
const char* BASELINE = R"(
import sys, time
t0 = time.time()
import pandas as pd
from sklearn.compose import ColumnTransformer
from sklearn.impute import SimpleImputer
from sklearn.pipeline import Pipeline
from sklearn.preprocessing import OneHotEncoder
from sklearn.model_selection import train_test_split
from sklearn.metrics import accuracy_score
from sklearn.base import clone
from sklearn import ensemble, linear_model, naive_bayes, neighbors, tree
df = pd.read_csv(sys.argv[1])
y = df.pop("label")
nums = [c for c in df.columns if df[c].dtype != object]
texts = [c for c in df.columns if df[c].dtype == object]
prep = ColumnTransformer([("num", SimpleImputer(strategy="median"), nums),
                          ("text", Pipeline([("impute", SimpleImputer(strategy="most_frequent")),
                                             ("onehot", OneHotEncoder(handle_unknown="ignore", sparse_output=False))]),
                           texts)], sparse_threshold=0)
x_train, x_test, y_train, y_test = train_test_split(df, y, test_size=0.2, random_state=42, stratify=y)
x_fit, x_val, y_fit, y_val = train_test_split(x_train, y_train, test_size=0.2, random_state=7, stratify=y_train)
best = None
for est in [linear_model.LogisticRegression(max_iter=1000),
            ensemble.RandomForestClassifier(n_estimators=100, random_state=42, n_jobs=-1),
            tree.DecisionTreeClassifier(random_state=42), neighbors.KNeighborsClassifier(), naive_bayes.GaussianNB()]:
    p = Pipeline([("prepare", prep), ("model", est)]).fit(x_fit, y_fit)
    s = accuracy_score(y_val, p.predict(x_val))
    print(type(est).__name__, s)
    if best is None or s > best[0]:
        best = (s, p, est)
print("test", accuracy_score(y_test, best[1].predict(x_test)))
Pipeline([("prepare", prep), ("model", clone(best[2]))]).fit(df, y)
print("seconds", time.time() - t0)
)";

// Builds the model on the worksheet's rows; the completed config.
std::shared_ptr<ModelConfig> build_model(const std::shared_ptr<WorksheetManager>& wsm) {
  ModelConfigInit init;
  init.model_name = QStringLiteral("Bench");
  init.target = QStringLiteral("label");
  init.problem_type = QStringLiteral("classification");
  init.feature_selection_percent = 95;
  init.user_name = QStringLiteral("bench");
  auto config = std::make_shared<ModelConfig>(init);
  // The same request type both starts and checks a build: false as the second argument starts it,
  // true in the loop below asks how far it is.
  auto start = std::dynamic_pointer_cast<CreateModelResponse>(
      api_manager_glbl().get_response(CreateModelRequest(config, false, 0), wsm->webs_client()));
  if (!start) throw Error(QStringLiteral("no answer to the build start"));
  check(start->op_result, "build start");
  // From here on the config from the latest answer is used and sent back with the next check,
  // since the answers carry the state, the errors and the model directory.
  config = start->model_config;
  for (;;) {
    // Sleeps before each check, so a build time includes at least one pause of 100 ms and can be
    // late by about that much.
    QThread::msleep(100);
    auto r = std::dynamic_pointer_cast<CreateModelResponse>(
        api_manager_glbl().get_response(CreateModelRequest(config, true, 0), wsm->webs_client()));
    if (!r) throw Error(QStringLiteral("no answer to a build check"));
    check(r->op_result, "build check");
    config = r->model_config;
    // A failed build ends as an Error with the config's own message. States other than failed and
    // completed lead to another round.
    if (config->state == QLatin1String("failed")) throw Error(QStringLiteral("build failed: ") + config->errors);
    if (config->state == CoreDef::MODEL_STATE_COMPLETED) break;
  }
  return config;
}

// Times two builds on one worksheet and the plain script on the same CSV, then splits the build
// time with the figures from model.json. Launching, generating and loading stay outside the clock.
// The result is an exit status.
int run_model_bench(qint64 rows) {
  const auto node = launch_worker();
  // The directory on this side that the worker sees as /home/ubuntu; files written here can be
  // loaded there.
  const QString home = api_manager_glbl().cloud_manager().node_dir(node) + QStringLiteral("/home");
  const QString csv = home + QStringLiteral("/model_rows.csv");
  generate_model_rows(csv, rows);
  auto wsm = WorksheetManager::create(node, SamplingSettings());
  check(wsm->load(std::make_shared<NodeFileConnConf>(QStringLiteral("/home/ubuntu/model_rows.csv"))), "worker load");
  QElapsedTimer clock;
  clock.start();
  const auto config = build_model(wsm);
  const double build_s = since(clock);
  // model_dir is a path as the worker sees it. Cutting off the worker's home prefix and putting
  // this side's home in front gives the same directory here.
  QFile mj(home + config->model_dir.mid(CoreDef::NODE_HOME_PATH.size()) + QStringLiteral("/model.json"));
  // If the file cannot be opened the object is empty and its values read as 0. The breakdown then
  // shows zeros, while the total times and the exit status do not depend on it.
  const QJsonObject timing = mj.open(QIODevice::ReadOnly)
                                 ? QJsonDocument::fromJson(mj.readAll()).object().value("timing").toObject()
                                 : QJsonObject();

  // The same build again at once: what each build after the first waits for before it fits.
  clock.restart();
  const auto again = build_model(wsm);
  const double again_s = since(clock);
  QFile mj2(home + again->model_dir.mid(CoreDef::NODE_HOME_PATH.size()) + QStringLiteral("/model.json"));
  const QJsonObject timing2 = mj2.open(QIODevice::ReadOnly)
                                  ? QJsonDocument::fromJson(mj2.readAll()).object().value("timing").toObject()
                                  : QJsonObject();

  QProcess py;
  clock.restart();
  py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(BASELINE), csv});
  // The -1 lifts waitForFinished's default limit of 30 seconds, which a large row count could
  // exceed.
  py.waitForFinished(-1);
  const double plain_s = since(clock);
  if (py.exitCode() != 0)
    throw Error(QStringLiteral("baseline failed: ") + QString::fromUtf8(py.readAllStandardError()));
  const double total = timing.value("total").toDouble();
  const double fit = timing.value("fit").toDouble();
  const double outputs = timing.value("outputs").toDouble();
  std::printf("%lld rows x 20 columns, classification with five algorithms, 95 %% feature selection\n",
              static_cast<long long>(rows));
  std::printf("%-44s %9.2f s\n", "build on the worker (start to completed)", build_s);
  std::printf("%-44s %9.2f s\n", "plain scikit-learn in one python3 process", plain_s);
  std::printf("%-44s %9.2f\n", "ratio build / plain", build_s / plain_s);
  const double startup = timing.value("startup").toDouble(), prepare = timing.value("prepare").toDouble();
  // Differences of separately measured times can fall slightly below zero, so they are cut off at
  // 0. With total 20, fit 12 and outputs 3 this line shows 5; with startup 2 and prepare 1 the
  // bookkeeping line shows the remaining 2.
  std::printf("%-44s %9.2f s\n", "  data transfer, start-up and preparing", std::max(0.0, total - fit - outputs));
  std::printf("%-44s %9.2f s\n", "    rows handed over and read, imports", startup);
  std::printf("%-44s %9.2f s\n", "    preparing", prepare);
  // Starts from the time measured here, not from the worker's total, so it also holds the requests
  // and the pauses between checks.
  std::printf("%-44s %9.2f s\n", "  fixed part (all but fitting)", build_s - fit);
  std::printf("%-44s %9.2f s\n", "    worker's own bookkeeping",
              std::max(0.0, total - fit - outputs - startup - prepare));
  std::printf("%-44s %9.2f s\n", "  fitting and scoring", fit);
  std::printf("%-44s %9.2f s\n", "  writing outputs", outputs);
  // A score of -1 means that the config had none. The script's output already ends with a newline,
  // so the format adds none.
  std::printf("best %s, accuracy %.4f; plain:\n%s", qPrintable(config->final_model), config->score.value_or(-1),
              py.readAllStandardOutput().constData());
  std::printf("%-44s %9.2f s\n", "second build at once (start to completed)", again_s);
  std::printf("%-44s %9.2f s\n", "    its rows handed over and read, imports", timing2.value("startup").toDouble());
  std::printf("%-44s %9.2f s\n", "    its fixed part (all but fitting)", again_s - timing2.value("fit").toDouble());
  api_manager_glbl().kill_worker(node, wsm->webs_client()->worker_id(), wsm->worker_uuid());
  wsm->delete_();
  // Only the first build decides: with 9.0 s for the plain script, up to 10.8 s gives 0 and
  // anything slower gives 1.
  return build_s <= 1.2 * plain_s ? 0 : 1;
}

// Sorts its own copy, so the caller's values keep their run order. An even count gives the mean of
// the middle two: 3, 1, 2, 10 gives 2.5. An empty list gives 0.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// ---- predicting with a built model

const char* PLAIN_PREDICT = R"(
import sys, pickle, collections
import pandas as pd
with open(sys.argv[1], "rb") as f:
    model = pickle.load(f)
df = pd.read_csv(sys.argv[2])
feats = {}
for name, kind in model["spec"]:
    s = df[name]
    if kind == "num":
        feats[name] = pd.to_numeric(s, errors="coerce").astype("float64")
    else:
        feats[name] = s.astype(object).where(s.notna(), None).map(lambda v: None if v is None else str(v))
pred = model["pipeline"].predict(pd.DataFrame(feats, index=df.index))
print(len(pred), sorted(collections.Counter(str(v) for v in pred).items()))
)";

// Every prediction of the worksheet's column, counted by value, as the plain process prints them.
QString prediction_counts(const DataFrame& df, const QString& column) {
  // A missing column gives a negative index. All rows are then counted under an empty text, so the
  // check reports a difference instead of reading a wrong column.
  const int c = df.column_index(column);
  // The map keeps its keys sorted, which matches sorted() in the script; the two texts are
  // compared as a whole, so the order matters.
  std::map<QString, qint64> counts;
  for (qint64 r = 0; r < df.row_count(); ++r) ++counts[c < 0 ? QString() : df.value_text(r, c)];
  QStringList parts;
  // Copies Python's way of printing a list of tuples. Rows high, low, high give: 3 [('high', 2),
  // ('low', 1)].
  for (const auto& [k, n] : counts) parts << QStringLiteral("('%1', %2)").arg(k).arg(n);
  return QStringLiteral("%1 [%2]").arg(df.row_count()).arg(parts.join(QStringLiteral(", ")));
}

// Alternates the step on the worker with the plain script on the same model file and rows. Equal
// prediction counts decide the exit status; the times are only reported.
int run_predict_bench(qint64 rows, int runs) {
  const auto node = launch_worker();
  const QString home = api_manager_glbl().cloud_manager().node_dir(node) + QStringLiteral("/home");
  const QString csv = home + QStringLiteral("/model_rows.csv");
  generate_model_rows(csv, rows);
  auto wsm = WorksheetManager::create(node, SamplingSettings());
  const auto load = [&] {
    check(wsm->load(std::make_shared<NodeFileConnConf>(QStringLiteral("/home/ubuntu/model_rows.csv"))), "worker load");
  };
  // The build takes its rows from the worksheet, so a load must come first.
  load();
  const auto config = build_model(wsm);
  const QString model_dir = home + config->model_dir.mid(CoreDef::NODE_HOME_PATH.size());
  const QString pkl = model_dir + QStringLiteral("/model.pkl");
  // The step gets the model's path as the worker sees it, while the plain process gets pkl, the
  // path on this side.
  const Step step(StepType::NODE_PREDICT,
                  StepParams{{StepParam::MODEL_CONF_FILE, config->model_dir + QStringLiteral("/model.json")},
                             {StepParam::NEW_COLUMN_NAME, QStringLiteral("predicted")},
                             {StepParam::COLUMN_LIST, QStringList()},
                             {StepParam::MODEL_PROBLEM_TYPE, QStringLiteral("classification")}});
  std::vector<double> worker, plain, ratio;
  QString worker_counts, plain_counts;
  for (int i = 0; i < runs; ++i) {
    // Loads again before the clock starts, so that each run predicts on the file's rows and not on
    // a worksheet that already has the predicted column.
    load();
    QElapsedTimer clock;
    clock.start();
    check(wsm->run_step_list_on_node({step}, false), "predict");
    for (;;) {
      auto response = api_manager_glbl().get_response(GetWSStateRequest(), wsm->webs_client());
      check(response->op_result, "worker state");
      auto state = std::dynamic_pointer_cast<GetWSStateResponse>(response);
      if (!state || !state->busy) break;
      QThread::msleep(10);
    }
    // Taken before the result is fetched, so the transfer of the whole frame for the check does
    // not count.
    worker.push_back(since(clock));
    auto [after, ar] = api_manager_glbl().get_df(wsm->webs_client(), GetDFRequest(QStringLiteral("ALL"), std::nullopt));
    check(ar, "worker result");
    worker_counts = prediction_counts(*after, QStringLiteral("predicted"));

    QProcess py;
    clock.restart();
    // The model file becomes argv[1] and the CSV argv[2]. The time covers the interpreter's start
    // and the imports too.
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(PLAIN_PREDICT), pkl, csv});
    py.waitForFinished(-1);
    plain.push_back(since(clock));
    if (py.exitCode() != 0)
      throw Error(QStringLiteral("plain prediction failed: ") + QString::fromUtf8(py.readAllStandardError()));
    // Trimmed because print ends with a newline, which the worker's text does not have. Both texts
    // are overwritten in each run, so the check covers the last one.
    plain_counts = QString::fromUtf8(py.readAllStandardOutput()).trimmed();
    // Pairs each worker time with the plain time right after it. Worker 2, 3, 8 against plain 1,
    // 3, 2 gives ratios 2, 1, 4 with median 2, while the medians alone would give 3 / 2 = 1.5.
    ratio.push_back(worker.back() / plain.back());
  }
  std::printf("%lld rows x 20 columns, model %s (%.0f MB), %d runs each; medians in seconds\n",
              static_cast<long long>(rows), qPrintable(config->final_model),
              static_cast<double>(QFileInfo(pkl).size()) / 1048576.0, runs);
  std::printf("%-44s %9.2f s\n", "NODE_PREDICT on the worker (sent to idle)", median(worker));
  std::printf("%-44s %9.2f s\n", "plain python3: load model, read CSV, predict", median(plain));
  // The minimum and maximum need at least one run, which main ensures.
  std::printf("%-44s %9.2f (min %.2f, max %.2f)\n", "paired ratio worker / plain", median(ratio),
              *std::min_element(ratio.begin(), ratio.end()), *std::max_element(ratio.begin(), ratio.end()));
  const bool same = worker_counts == plain_counts;
  std::printf("check %s: worker %s; plain %s\n", same ? "ok" : "DIFFERENT", qPrintable(worker_counts),
              qPrintable(plain_counts));
  api_manager_glbl().kill_worker(node, wsm->webs_client()->worker_id(), wsm->worker_uuid());
  wsm->delete_();
  return same ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Declared first, so it is destroyed last. The directory is removed when main returns, which is
  // why each path through main stops the simulated nodes before returning.
  QTemporaryDir home;
  qputenv("TAVRIX_HOME", home.path().toUtf8());
  tavrix_test::fast_simulation();
  // Must exist before applicationDirPath is called below, which needs the application object. A
  // TAVRIX_SIM_EXE that is already set is kept.
  QCoreApplication app(argc, argv);
  // The build puts tavrix-sim beside the application, not beside the benchmarks.
  if (qEnvironmentVariableIsEmpty("TAVRIX_SIM_EXE"))
    qputenv("TAVRIX_SIM_EXE", (QCoreApplication::applicationDirPath() + QStringLiteral("/../app/tavrix-sim")).toUtf8());
  // The nodes an application launches keep a worker process ahead; fast simulation alone would not.
  if (argc > 1 && (QByteArray(argv[1]) == "model" || QByteArray(argv[1]) == "predict"))
    qputenv("TAVRIX_SIM_WORKER_AHEAD", "1");
  if (argc > 1 && QByteArray(argv[1]) == "model") {
    // Starts as failure, so an Error leaves 1 without a further assignment.
    int status = 1;
    try {
      status = run_model_bench(argc > 2 ? std::atoll(argv[2]) : 100000);
    } catch (const Error& e) {
      std::fprintf(stderr, "failed: %s\n", qPrintable(e.message()));
    }
    // Placed after the catch so that the nodes are also stopped when the benchmark failed.
    SimNodeLauncher::stop_all_under(SimEnv::root());
    return status;
  }
  if (argc > 1 && QByteArray(argv[1]) == "predict") {
    int status = 1;
    try {
      status =
          run_predict_bench(argc > 2 ? std::atoll(argv[2]) : 100000, argc > 3 ? std::max(1, std::atoi(argv[3])) : 3);
    } catch (const Error& e) {
      std::fprintf(stderr, "failed: %s\n", qPrintable(e.message()));
    }
    SimNodeLauncher::stop_all_under(SimEnv::root());
    return status;
  }
  const qint64 rows = argc > 1 ? std::atoll(argv[1]) : 1000000;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  int status = 0;
  try {
    // One node serves all runs, so its launch is in none of the measured times.
    const auto node = launch_worker();
    const QString csv = home.filePath(QStringLiteral("data.csv"));
    generate(csv, rows);
    // The worker reads its own copy under its home, while run_local reads the original.
    if (!QFile::copy(csv, api_manager_glbl().cloud_manager().node_dir(node) + QStringLiteral("/home/data.csv")))
      throw Error(QStringLiteral("Could not copy the CSV to the worker's home"));

    // The first letter is the phase: l for load, s for steps, f for the sample. The second is the
    // side: l for this process, w for the worker.
    std::vector<double> ll, lw, sl, sw, fl, fw;
    Times last_local, last_worker;
    // The sides take turns within each run, so a slow spell of the machine is more likely to touch
    // both than one alone.
    for (int i = 0; i < runs; ++i) {
      last_local = run_local(csv);
      last_worker = run_worker(node);
      ll.push_back(last_local.load);
      lw.push_back(last_worker.load);
      sl.push_back(last_local.steps);
      sw.push_back(last_worker.steps);
      fl.push_back(last_local.sample);
      fw.push_back(last_worker.sample);
    }
    std::printf("%lld rows x 8 columns (CSV %.0f MB), %d runs each; medians in seconds\n", static_cast<long long>(rows),
                static_cast<double>(QFileInfo(csv).size()) / 1048576.0, runs);
    std::printf("%-34s %9s %9s %7s\n", "phase", "local s", "worker s", "ratio");
    // The ratio here is that of the two medians, unlike the paired ratio in the predict report.
    const auto line = [](const char* name, const std::vector<double>& l, const std::vector<double>& w) {
      std::printf("%-34s %9.3f %9.3f %7.2f\n", name, median(l), median(w), median(w) / median(l));
    };
    line("load", ll, lw);
    line("SORT + RUN_FILTER + GROUP_BY", sl, sw);
    line("100,000-row sample", fl, fw);
    std::printf("check: rows after the steps local %lld, worker %lld; sample rows local %lld, worker %lld\n",
                static_cast<long long>(last_local.rows_after), static_cast<long long>(last_worker.rows_after),
                static_cast<long long>(last_local.sample_rows), static_cast<long long>(last_worker.sample_rows));
    // Compares the row counts of the last run. The times do not affect the exit status here.
    if (last_local.rows_after != last_worker.rows_after || last_local.sample_rows != last_worker.sample_rows)
      status = 1;
  } catch (const Error& e) {
    std::fprintf(stderr, "failed: %s\n", qPrintable(e.message()));
    status = 1;
  }
  SimNodeLauncher::stop_all_under(SimEnv::root());
  return status;
}
