/*
 * Runs model work from end to end on a locally launched worker: builds, scores, predictions,
 * registration, publishing to a hosted service, spreadsheet export, aborts and refusals. Tables
 * are generated from fixed seeds, uploaded under the node's home and loaded as the worker's
 * current worksheet, on which a build or a list of steps then works. Requests go through one
 * shared client, and the helpers poll until a build or step run ends, since the worker answers the
 * start before the work is done. A worksheet keeps the columns that steps added, so tests reload
 * the file when they need it fresh. One finished build is also cached for the tests that publish a
 * model, and tests that sign in to a service clear that sign-in and stop the service themselves.
 */
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

#include "core/common/sim_worker.h"
#include "support/hosted_service_region.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/api_def/model_config.h"
#include "tavrixcore/api_def/model_objective.h"
#include "tavrixcore/api_k8s/k8s_console_client.h"
#include "tavrixcore/api_k8s/k8s_node_record.h"
#include "tavrixcore/api_k8s/k8s_token_manager.h"
#include "tavrixcore/api_k8s/model_host_client.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/api_manager/create_model_request.h"
#include "tavrixcore/api_manager/create_model_response.h"
#include "tavrixcore/api_manager/get_df_request.h"
#include "tavrixcore/api_manager/get_model_meta_request.h"
#include "tavrixcore/api_manager/get_model_meta_response.h"
#include "tavrixcore/api_manager/get_ws_state_request.h"
#include "tavrixcore/api_manager/get_ws_state_response.h"
#include "tavrixcore/api_manager/load_ws_request.h"
#include "tavrixcore/api_manager/load_ws_response.h"
#include "tavrixcore/api_manager/register_model_request.h"
#include "tavrixcore/api_manager/run_steps_request.h"
#include "tavrixcore/api_manager/search_models_request.h"
#include "tavrixcore/api_manager/search_models_response.h"
#include "tavrixcore/api_manager/upload_file_request.h"
#include "tavrixcore/api_manager/upload_model_files_request.h"
#include "tavrixcore/api_manager/upload_model_files_response.h"
#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/dataprep/data_prep_c.h"
#include "tavrixcore/dataprep/predict_api_step.h"
#include "tavrixcore/engine/xl_prep/xlsx_cells.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/python/model_files.h"
#include "tavrixcore/sim/app_users.h"
#include "tavrixcore/sim/service_autostart.h"
#include "tavrixcore/sim/service_http.h"
#include "tavrixcore/sim/sim_clock.h"
#include "tavrixcore/sim/sim_env.h"
#include "tavrixcore/steps/step.h"
#include "tavrixcore/tcp_tunnel/tcp_tunnel.h"
#include "tavrixcore/ws/worksheet.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "xl_formula_eval.h"

using namespace tavrixcore;

namespace {

// 2,000 rows: a text class, numbers with nulls, a text category, a boolean, a date; a numeric target.
QByteArray people_csv(int rows = 2000) {
  // The seed is fixed, so two calls with the same row count give the same bytes.
  // upload_to_hosting_and_predict_there relies on this when it compares a local copy of the table
  // with the worker's, row by row.
  QRandomGenerator g(7);
  QByteArray out = "age,income,city,member,joined,grade,level,churn,spend\n";
  const char* cities[] = {"Oslo", "Lima", "Pune", ""};
  for (int i = 0; i < rows; ++i) {
    const int age = 18 + int(g.bounded(60));
    const double income = 1000 + g.bounded(9000.0);
    const char* city = cities[g.bounded(4)];
    const bool member = g.bounded(2) == 1;
    const QString joined = QDate(2020, 1, 1).addDays(int(g.bounded(1000))).toString(Qt::ISODate);
    // The two conditions are combined as exclusive or: age 50 in Oslo gives "stay", age 50 in Lima
    // gives "leave" and age 30 in Lima gives "stay". For the empty city, city[0] is the
    // terminating zero, so it counts as not starting with L.
    const QString cls = (age > 45) != (city[0] == 'L') ? QStringLiteral("stay") : QStringLiteral("leave");
    // Integer division of the ages 18 to 77 gives the classes 0 (18 and 19) to 3 (60 and above).
    const int level = age / 20;
    const QString churn = age > 50 ? QStringLiteral("True") : QStringLiteral("False");
    // A number that a linear model can learn almost exactly: an income of 5,000, age 40 and
    // membership give 500 + 120 + 50 = 670, plus noise below 5.
    const double spend = income * 0.1 + age * 3 + (member ? 50 : 0) + g.bounded(5.0);
    // Gaps fall at multiples of three different primes: age in 55 rows, income in 38 and grade in
    // 20 of the 2,000. Row 0 lacks all three values. The blanks are made while writing, so the
    // targets still follow from the drawn numbers.
    out += QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9\n")
               .arg(i % 37 == 0 ? QString() : QString::number(age))
               .arg(i % 53 == 0 ? QString() : QString::number(income, 'f', 2), QString::fromLatin1(city),
                    member ? QStringLiteral("true") : QStringLiteral("false"), joined, i % 101 == 0 ? QString() : cls)
               .arg(level)
               .arg(churn)
               .arg(spend, 0, 'f', 2)
               .toUtf8();
  }
  return out;
}

QByteArray series_csv(const QString& freq, int rows) {
  QByteArray out = "day,sales\n";
  // Counting in UTC keeps the hourly steps even; a local time zone could skip or repeat an hour
  // when the clocks change.
  QDateTime t(QDate(2021, 1, 1), QTime(0, 0), Qt::UTC);
  for (int i = 0; i < rows; ++i) {
    out += QStringLiteral("%1,%2\n")
               .arg(t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
               .arg(100 + i * 2 + (i % 7))
               .toUtf8();
    // Months are added to the first of January, so the monthly dates stay on the first of the
    // month. A frequency not named here advances by a day.
    if (freq == QLatin1String("H"))
      t = t.addSecs(3600);
    else if (freq == QLatin1String("M") || freq == QLatin1String("MS"))
      t = t.addMonths(1);
    else if (freq == QLatin1String("W"))
      t = t.addDays(7);
    else
      t = t.addDays(1);
  }
  return out;
}

// Numbers and a noisy two-class label; a copy of the label named as an earlier prediction of it.
QByteArray scored_csv(int rows) {
  QRandomGenerator g(11);
  QByteArray out = "x1,x2,x3,label,predicted label\n";
  for (int i = 0; i < rows; ++i) {
    const double x1 = g.bounded(10.0), x2 = g.bounded(10.0), x3 = g.bounded(10.0);
    // The noise of up to 6 blurs the border between the classes: x1 = 5 and x2 = 4 give 7 before
    // noise, which may end up on either side of 10. A model can therefore be good on this table
    // but not perfect.
    const bool yes = x1 + 0.5 * x2 + g.bounded(6.0) > 10;
    const char* label = yes ? "yes" : "no";
    // %4 occurs twice and one arg call replaces both, so the last column is an exact copy of the
    // label.
    out +=
        QStringLiteral("%1,%2,%3,%4,%4\n").arg(x1, 0, 'f', 3).arg(x2, 0, 'f', 3).arg(x3, 0, 'f', 3).arg(label).toUtf8();
  }
  return out;
}

// 400 days of a trend plus a weekly pattern and noise.
QByteArray weekly_series_csv() {
  QRandomGenerator g(5);
  // Monday to Sunday, since QDate counts Monday as 1 and the index is one less. The series begins
  // on 1 January 2021, a Friday, so its first value is 50 - 2 = 48, give or take 2.
  const int week[] = {0, 4, 8, 3, -2, -10, -6};
  QByteArray out = "day,sales\n";
  const QDate first(2021, 1, 1);
  for (int i = 0; i < 400; ++i) {
    const QDate d = first.addDays(i);
    const double v = 50 + 0.3 * i + week[d.dayOfWeek() - 1] + (g.bounded(4.0) - 2.0);
    out += QStringLiteral("%1,%2\n").arg(d.toString(Qt::ISODate)).arg(v, 0, 'f', 3).toUtf8();
  }
  return out;
}

// A series at its own step, none resampled: "daily" 400 days with a weekly pattern, "monthly" 120 month starts
// with a yearly pattern, "weekly" 60 Sundays; a trend and noise in each.
QByteArray forecast_series_csv(const QString& kind) {
  if (kind == QLatin1String("daily")) return weekly_series_csv();
  QRandomGenerator g(9);
  QByteArray out = "day,sales\n";
  const bool monthly = kind == QLatin1String("monthly");
  const int rows = monthly ? 120 : 60;
  for (int i = 0; i < rows; ++i) {
    // 2 January 2022 is a Sunday, so steps of 7 days stay on Sundays. The monthly dates start on
    // the first of January and stay on month starts.
    const QDate d = monthly ? QDate(2014, 1, 1).addMonths(i) : QDate(2022, 1, 2).addDays(7 * i);
    // One full wave in 12 months: nothing at i = 0, +10 at i = 3 and -10 at i = 9. The weekly
    // series has a trend and noise but no season.
    const double season = monthly ? 10 * std::sin(2 * M_PI * i / 12.0) : 0;
    const double v = 200 + 1.5 * i + season + (g.bounded(6.0) - 3.0);
    out += QStringLiteral("%1,%2\n").arg(d.toString(Qt::ISODate)).arg(v, 0, 'f', 3).toUtf8();
  }
  return out;
}

// The held-out mean absolute error of least squares on trend and calendar terms (weekday, month or none) fit on
// the first 80 % of the rows, as the plain regression a forecaster is measured against.
double least_squares_baseline(const QByteArray& csv, const QString& season) {
  // The script reads the CSV from its input and the season from its argument; an unknown or empty
  // season leaves a constant and the trend. The first weekday or month gets no column of its own,
  // because the constant already stands for it. For 400 rows the fit uses the first 320 and the
  // error is the mean over the last 80.
  const QString script = QStringLiteral(
      "import sys, io\n"
      "import numpy as np, pandas as pd\n"
      "df = pd.read_csv(io.StringIO(sys.stdin.read()), parse_dates=['day'])\n"
      "n = len(df); cut = int(round(n * 0.8)); t = df['day']\n"
      "cols = [np.ones(n), np.arange(n, dtype=float)]\n"
      "lv = {'weekday': t.dt.dayofweek, 'month': t.dt.month}.get(sys.argv[1])\n"
      "if lv is not None:\n"
      "    cols += [(lv.values == k).astype(float) for k in sorted(set(lv))[1:]]\n"
      "x = np.column_stack(cols); y = df['sales'].values\n"
      "coef = np.linalg.lstsq(x[:cut], y[:cut], rcond=None)[0]\n"
      "print(float(np.mean(np.abs(x[cut:] @ coef - y[cut:]))))\n");
  QProcess py;
  py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, season});
  py.write(csv);
  // The script reads its input to the end, so without closing the channel it would wait for more
  // until the timeout.
  py.closeWriteChannel();
  // -1 stands for a failed or late script; a mean absolute error cannot be negative, and the
  // caller checks for a positive value.
  if (!py.waitForFinished(60000) || py.exitCode() != 0) return -1;
  return py.readAllStandardOutput().trimmed().toDouble();
}

// Rows of an objective with a chosen count of distinct values: "a" repeats where the values run out.
QByteArray distinct_csv(int distinct, int rows) {
  // The first distinct - 1 rows get codes of their own and the rest share "a". For 90 of 100 these
  // are C0 to C88, 89 codes, plus "a". The count holds as long as rows is at least distinct.
  QByteArray out = "x,code\n";
  for (int i = 0; i < rows; ++i)
    out += QStringLiteral("%1,%2\n").arg(i % 7).arg(i < distinct - 1 ? QStringLiteral("C%1").arg(i) : "a").toUtf8();
  return out;
}

// A small table: x and noise, and an objective of two or three classes or a number.
QByteArray small_csv(int rows, const QString& kind) {
  // The seed is the row count, so tables of different sizes hold different noise while a given
  // size repeats exactly.
  QRandomGenerator g(rows);
  QByteArray out = "x,z,y\n";
  for (int i = 0; i < rows; ++i) {
    QString y;
    // Classes take turns by row number, which keeps them as even as possible: 10 rows of three
    // classes hold 4, 3 and 3. Row 0 of the text regression is "low", the value that the expected
    // refusal quotes for row 1.
    if (kind == QLatin1String("two classes"))
      y = i % 2 ? QStringLiteral("yes") : QStringLiteral("no");
    else if (kind == QLatin1String("three classes"))
      y = QStringList{"a", "b", "c"}.at(i % 3);
    else if (kind == QLatin1String("text regression"))
      y = i % 2 ? QStringLiteral("high") : QStringLiteral("low");
    else
      y = QString::number(3.0 * i + g.bounded(1.0), 'f', 3);
    out += QStringLiteral("%1,%2,%3\n").arg(i).arg(g.bounded(1.0), 0, 'f', 3).arg(y).toUtf8();
  }
  return out;
}

// The mean absolute error the build log gives for an algorithm code.
double logged_mae(const QString& log, const QString& code) {
  // The algorithm's code stands in brackets before the error in the log, and the first such line
  // counts. -1 means that the log has none, which callers tell apart by asking for a positive
  // value.
  const QRegularExpression re(QStringLiteral("\\(%1\\): mean absolute error ([0-9.]+)").arg(code));
  const auto m = re.match(log);
  return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

// Empty texts leave the objective or the list of algorithms unset instead of setting them to an
// empty value. The result is shared and can still be changed, so tests add the time column, the
// spreadsheet options or setup parameters before they send it.
ModelConfigPtr config(const QString& type, const QString& target, const QString& limit = {}) {
  ModelConfigInit init;
  init.model_name = QStringLiteral("Churn model");
  init.problem_type = type;
  if (!target.isEmpty()) init.target = target;
  if (!limit.isEmpty()) init.limit_to_models = limit;
  init.feature_selection_percent = 95;
  init.user_name = QStringLiteral("tester");
  return std::make_shared<ModelConfig>(init);
}

// A driver process started ahead (a spare, or the model process whose forks run the builds) reads its pipe; a
// run reads nothing.
bool waits_for_a_run(const QString& pid, const QByteArray& cmd) {
  // Arguments in /proc cmdline are separated by zero bytes, so matching the word with a zero on
  // both sides finds a whole argument and not part of a path. The lengths 7 and 8 are given
  // explicitly, since the constructor would otherwise stop at the first zero.
  if (!cmd.contains(QByteArray("\0spare\0", 7)) && !cmd.contains(QByteArray("\0zygote\0", 8))) return false;
  // readlink does not terminate its result. The zero-filled buffer and the length of one less than
  // its size leave a zero at the end.
  char target[64] = {};
  const QByteArray link = QStringLiteral("/proc/%1/fd/0").arg(pid).toUtf8();
  // Descriptor 0 is the standard input, and a link to a pipe shows as "pipe:" followed by a
  // number. If the link cannot be read the process counts as running something, not as waiting.
  return ::readlink(link.constData(), target, sizeof target - 1) > 0 && QByteArray(target).startsWith("pipe:");
}

// A driver process of the home that runs something (not one waiting for a run).
bool pid_is_bridge_of(const QString& pid, const QString& home) {
  QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
  // A process may end between the listing of /proc and this open; it is then no match rather than
  // an error.
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray cmd = f.readAll();
  return cmd.contains("tavrix_bridge.py") && cmd.contains(home.toUtf8()) && !waits_for_a_run(pid, cmd);
}

// The driver processes of the home that wait for a run of a model operation.
QStringList waiting_model_pids(const QString& home) {
  QStringList out;
  for (const QString& p : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    QFile f(QStringLiteral("/proc/%1/cmdline").arg(p));
    // /proc also holds entries that are not processes, so names that do not begin with a digit are
    // passed over.
    if (p.isEmpty() || !p[0].isDigit() || !f.open(QIODevice::ReadOnly)) continue;
    const QByteArray cmd = f.readAll();
    // The home's path in the command line keeps out driver processes of other workers on the same
    // machine. The last argument must be exactly "model", which leaves out processes that wait for
    // other kinds of work.
    if (cmd.contains("tavrix_bridge.py") && cmd.contains(home.toUtf8()) && cmd.endsWith(QByteArray("\0model\0", 7)) &&
        waits_for_a_run(p, cmd) && !tavrix_test::gone(p.toLongLong()))
      out << p;
  }
  return out;
}

// An empty list means that no run is in progress for the home; processes that wait for a run may
// still exist. The tests that kill a worker or abort a build rely on that distinction.
QStringList bridge_pids(const QString& home) {
  QStringList out;
  for (const QString& p : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs))
    if (!p.isEmpty() && p[0].isDigit() && pid_is_bridge_of(p, home) && !tavrix_test::gone(p.toLongLong())) out << p;
  return out;
}

}  // namespace

// Holds one worker for all slots, with its uploads, its registry and its current worksheet.
// Private slots run in the order they are declared, and what one leaves on the worker is there for
// the next, so most of them begin by loading the table they need.
class TestWorkerModels : public QObject {
  Q_OBJECT

  tavrix_test::SimWorker w_;

  bool upload(const QString& node_path, const QByteArray& bytes) {
    // The whole content goes in one request with its size stated, and a missing answer counts as a
    // failed upload.
    auto resp = w_.client->send(UploadFileRequest(node_path, 0, bytes.size(), 1.7e9, true), 10000, bytes, "bytes");
    return resp && resp->op_result.success;
  }
  // Makes the file the worker's current worksheet, which also gets rid of columns and rows that
  // earlier steps added. A missing or unexpected answer becomes a failed result, so callers can
  // read success and msg without a null check.
  OPResult load(const QString& node_path) {
    auto load = std::dynamic_pointer_cast<LoadWSResponse>(api_manager_glbl().get_response(
        LoadWSRequest(std::make_shared<NodeFileConnConf>(node_path), nullptr, SamplingSettings(), "ws-m", std::nullopt),
        w_.client));
    return load ? load->op_result : OPResult::fail("no LoadWSResponse");
  }
  // With check false the request starts a build; with check true it asks about the build that the
  // configuration describes, and from is the log byte to continue at. The result is null when the
  // answer is missing or of another type.
  std::shared_ptr<CreateModelResponse> ask(const ModelConfigPtr& c, bool check, qint64 from = 0) {
    return std::dynamic_pointer_cast<CreateModelResponse>(
        api_manager_glbl().get_response(CreateModelRequest(c, check, from), w_.client));
  }
  // Polls until the build ends; the log chunks concatenated.
  ModelConfigPtr build(const ModelConfigPtr& c, QString* log = nullptr, int poll_ms = 300) {
    // Null comes back for a refused start or a failed poll. After 120 seconds the last known
    // configuration is returned with whatever state it has, so callers check both the pointer and
    // the state.
    auto start = ask(c, false);
    if (!start || !start->op_result.success) {
      qWarning() << (start ? start->op_result.msg : QStringLiteral("no answer"));
      return nullptr;
    }
    // Polls send the configuration from the worker's last answer and not the caller's, because
    // that one carries what the worker filled in, such as the model's folder.
    ModelConfigPtr cur = start->model_config;
    qint64 pos = 0;
    QString all;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 120000) {
      QThread::msleep(poll_ms);
      auto r = ask(cur, true, pos);
      if (!r || !r->op_result.success) return nullptr;
      all += r->current_log;
      // The position moves when the worker reports one above zero. A chunkless answer keeps the
      // old position, so the next poll neither skips nor repeats log text.
      if (r->last_reported_log_byte > 0) pos = r->last_reported_log_byte;
      cur = r->model_config;
      // A completed or failed build ends the loop, after the log chunk of that last answer has
      // been added above.
      if (cur->state == QLatin1String("completed") || cur->state == QLatin1String("failed")) break;
    }
    if (log) *log = all;
    return cur;
  }
  // Turns a path on the node into the real one below the local worker's home. The prefix is cut by
  // length without being compared, so node_path must start with the node's home.
  QString real(const QString& node_path) { return w_.home + node_path.mid(CoreDef::NODE_HOME_PATH.size()); }

  // A classification model of people.csv published on a fresh hosted service (its service.json given extra
  // settings) where ann is signed in; the build is shared by the callers.
  struct HostedModel {
    QString host;
    std::shared_ptr<K8sRegion> region;
    // Stays 0 unless the model was uploaded and published, which is how callers notice that the
    // setup failed.
    qint64 model_id = 0;
    QString url;
  };
  // The first successful build is kept for later calls. It stays usable after other worksheets are
  // loaded, because the upload reads the model's folder and not the current sheet.
  ModelConfigPtr hosted_build_;
  // Works through a fixed order: build, fresh service, sign-in, model, version, upload,
  // publication. A failure returns early with model_id at 0 and, for the later stages, a warning
  // that tells why.
  HostedModel hosted_model(const QJsonObject& settings = {}) {
    HostedModel h;
    if (!hosted_build_) {
      if (!load("/home/ubuntu/in/people.csv").success) return h;
      auto done = build(config("classification", "grade", "lr"));
      if (!done || done->state != QLatin1String("completed")) return h;
      hosted_build_ = done;
    }
    h.host = tavrix_test::fresh_hosted_service();
    const QString service_json = ServiceAutostart::state_dir(QUrl(h.host).port()) + QStringLiteral("/service.json");
    QJsonObject s = SimEnv::read_json(service_json);
    // Settings are added to what service.json already holds, replacing entries of the same name,
    // so the service's own entries survive. This is done before the sign-in, the first call made
    // to the service here.
    for (auto it = settings.begin(); it != settings.end(); ++it) s.insert(it.key(), it.value());
    SimEnv::write_json_private(service_json, s);
    h.region = tavrix_test::sign_in_hosted(h.host, QStringLiteral("ann@example.com"));
    const QString user = h.region->k8s_config()->username().value_or(QString());
    K8sConsoleClient console(h.region);
    const qint64 id = console.create_model(QStringLiteral("churn"), user).first;
    auto [v, vr] = console.create_model_meta_version(id, QStringLiteral("sim-prod"));
    // The worker itself sends the files: the request names the folder on the node together with
    // the service's address and a token for the model.
    auto resp = std::dynamic_pointer_cast<UploadModelFilesResponse>(api_manager_glbl().get_response(
        UploadModelFilesRequest(hosted_build_->model_dir, h.host, QStringLiteral("sim-prod"),
                                console.get_model_token(id, true).first, user, id, QStringLiteral("churn"),
                                QStringLiteral("1")),
        w_.client));
    if (!resp || !resp->op_result.success) {
      qWarning() << "upload to" << h.host << "failed:" << (resp ? resp->op_result.msg : QString());
      return h;
    }
    if (const OPResult p = console.publish_model_meta_version(v.id); !p.success) {
      qWarning() << "publishing on" << h.host << "failed:" << p.msg;
      return h;
    }
    // The id and the address are filled in after the publication has succeeded, so a caller that
    // sees a positive id has a model it can ask for predictions.
    h.model_id = id;
    h.url = resp->model_url;
    return h;
  }
  // The eight columns are those of people.csv without grade, the objective of the hosted model.
  // With batches of 1,000 the 2,000 rows do not fit into one call.
  static Step predict_api_step(const QString& url, qint64 model_id, const QString& token) {
    return Step(StepType::PREDICT_API,
                StepParams{{StepParam::PREDICT_API_URL, url},
                           {StepParam::PREDICT_API_MODEL_ID, model_id},
                           {StepParam::PREDICT_API_TOKEN, token},
                           {StepParam::COLUMN_LIST,
                            QStringList{"age", "income", "city", "member", "joined", "level", "churn", "spend"}},
                           {StepParam::PREDICT_API_BATCH_SIZE, 1000},
                           {StepParam::NEW_COLUMN_NAME, "predicted"}});
  }
  // True when no file below dir holds text.
  static bool nowhere_below(const QString& dir, const QByteArray& text) {
    // Hidden files are searched too, since the worker keeps its own data in a folder whose name
    // begins with a dot. Files of 50 MB and more and files that cannot be opened are left out of
    // the search.
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QFile f(it.next());
      if (f.size() < 50'000'000 && f.open(QIODevice::ReadOnly) && f.readAll().contains(text)) {
        qWarning() << "found in" << f.fileName();
        return false;
      }
    }
    return true;
  }

  // hosts: the model services the steps are vouched to send rows to.
  std::shared_ptr<const DataFrame> run_steps(const QList<Step>& steps, QStringList* issues,
                                             const QStringList& hosts = {}) {
    // The steps travel with their secrets in clear form, because the worker has to present the
    // model's token itself. A refused request returns null and leaves issues as it was.
    const OPResult r = api_manager_glbl().get_op_result(RunStepsRequest(
                                                            [&] {
                                                              QList<QJsonObject> d;
                                                              for (const Step& s : steps)
                                                                d << s.to_dict(SecretForm::CLEAR);
                                                              return d;
                                                            }(),
                                                            false, hosts),
                                                        w_.client);
    if (!r.success) return nullptr;
    // Declared outside the lambda so that the last answer is still at hand after the wait: the
    // issues of the run are read from it.
    std::shared_ptr<GetWSStateResponse> st;
    (void)QTest::qWaitFor(
        [&] {
          st = std::dynamic_pointer_cast<GetWSStateResponse>(
              api_manager_glbl().get_response(GetWSStateRequest(), w_.client));
          return st && !st->busy;
        },
        60000);
    // The list is replaced only when the worker reports one. Tests that call this more than once
    // therefore check for emptiness after each run.
    if (st && st->async_op_issues_json_list) *issues = *st->async_op_issues_json_list;
    auto [df, dr] = api_manager_glbl().get_df(w_.client, GetDFRequest(QStringLiteral("ALL"), 100000));
    return df;
  }

 private slots:
  void initTestCase() {
    w_ = tavrix_test::launch_local_worker();
    QVERIFY2(w_.ok(), qPrintable(w_.error));
    QVERIFY(upload("/home/ubuntu/in/people.csv", people_csv()));
    // Daily and hourly series have 200 rows and the monthly one 48, four years. builds() expects
    // exactly these counts.
    for (const QString f : {"D", "H", "M"})
      QVERIFY(upload(QStringLiteral("/home/ubuntu/in/series_%1.csv").arg(f),
                     series_csv(f, f == QLatin1String("M") ? 48 : 200)));
  }
  void cleanupTestCase() {
    w_.client.reset();
    QVERIFY(tavrix_test::stop_sim_workers().isEmpty());
  }

  void a_check_without_a_build_is_not_found() {
    QVERIFY(load("/home/ubuntu/in/people.csv").success);
    // The check comes before the slots that build, so in a full run the worker has no build that
    // it could report on.
    auto r = ask(config("classification", "grade"), true);
    QVERIFY(r);
    QCOMPARE(r->op_result.error_code, OPResultErrorCode::NOT_FOUND);
  }

  // Loading a worksheet starts a Python process with scikit-learn imported; each build runs in a fork of it, so
  // that it stays, its imports done, for the next build.
  void builds_run_in_forks_of_the_process_started_at_load() {
    QVERIFY(load("/home/ubuntu/in/people.csv").success);
    QStringList waiting;
    // The assignment inside the condition keeps the process ids of the last look, so the
    // comparison below uses the very process that ended the wait.
    QVERIFY(QTest::qWaitFor([&] { return (waiting = waiting_model_pids(w_.home)).size() == 1; }, 20000));
    for (int i = 0; i < 2; ++i) {
      auto done = build(config("classification", "grade", "lr"));
      QVERIFY(done && done->state == QLatin1String("completed"));
      // The same single id after each build shows that the waiting process was neither used up nor
      // joined by a second one.
      QCOMPARE(waiting_model_pids(w_.home), waiting);
    }
  }

  void builds_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QString>("freq");
    // Whether the kind yields a score; the anomaly row expects none.
    QTest::addColumn<bool>("scored");
    QTest::newRow("text class") << "people.csv"
                                << "classification"
                                << "grade"
                                << ""
                                << "" << true;
    QTest::newRow("integer class") << "people.csv"
                                   << "classification"
                                   << "level"
                                   << "lr,dt"
                                   << "" << true;
    QTest::newRow("bool class") << "people.csv"
                                << "classification"
                                << "churn"
                                << "dt,nb"
                                << "" << true;
    QTest::newRow("regression") << "people.csv"
                                << "regression"
                                << "spend"
                                << "lr,ridge,dt"
                                << "" << true;
    QTest::newRow("daily series") << "series_D.csv"
                                  << "time_series"
                                  << "sales"
                                  << ""
                                  << "D" << true;
    QTest::newRow("hourly series") << "series_H.csv"
                                   << "time_series"
                                   << "sales"
                                   << ""
                                   << "H" << true;
    QTest::newRow("monthly series") << "series_M.csv"
                                    << "time_series"
                                    << "sales"
                                    << ""
                                    << "M" << true;
    QTest::newRow("anomaly") << "people.csv"
                             << "anomaly"
                             << ""
                             << ""
                             << "" << false;
    QTest::newRow("clustering") << "people.csv"
                                << "clustering"
                                << ""
                                << "kmeans,agglo"
                                << "" << true;
  }
  // Every kind completes, scores as its kind does, writes its outputs and predicts new rows on the worker.
  void builds() {
    QFETCH(QString, file);
    QFETCH(QString, type);
    QFETCH(QString, target);
    QFETCH(QString, limit);
    QFETCH(QString, freq);
    QFETCH(bool, scored);
    QVERIFY(load("/home/ubuntu/in/" + file).success);
    auto c = config(type, target, limit);
    // A frequency marks a series row, and its time column is named day in the generated files.
    if (!freq.isEmpty()) {
      c->time_feature = QStringLiteral("day");
      c->time_frequency = freq;
    }
    QString log;
    auto done = build(c, &log);
    QVERIFY(done);
    QVERIFY2(done->state == QLatin1String("completed"), qPrintable(done->errors + "\n" + done->summary));
    QCOMPARE(done->score.has_value(), scored);
    QCOMPARE(done->percent_complete, 100.0);
    QVERIFY(!done->final_model.isEmpty());
    const QString dir = real(done->model_dir);
    QFile bl(dir + "/experiment/build.log");
    QVERIFY(bl.open(QIODevice::ReadOnly));
    // The chunks gathered over many polls must equal the file exactly, which fails if a poll
    // repeats or drops part of the log.
    QCOMPARE(log, QString::fromUtf8(bl.readAll()));
    const QJsonObject mj = ModelFiles::read_model_json(dir + "/model.json");
    // The recorded hash has to fit the pickle, because prediction refuses a model whose file does
    // not match it.
    QCOMPARE(mj.value("model_pkl_sha256").toString(), ModelFiles::sha256_of_file(dir + "/model.pkl"));
    QCOMPARE(mj.value("state").toString(), QStringLiteral("completed"));
    // model_signature_json: an object whose "inputs" is JSON text of the columns
    const QJsonObject sig = QJsonDocument::fromJson(mj.value("model_signature_json").toString().toUtf8()).object();
    const QJsonArray inputs = QJsonDocument::fromJson(sig.value("inputs").toString().toUtf8()).array();
    QVERIFY(!inputs.isEmpty());
    QVERIFY(inputs.first().toObject().contains("type"));
    // A missing notebook yields empty bytes, then an empty object and the value 0, so this one
    // comparison covers both existence and format.
    QCOMPARE(QJsonDocument::fromJson([&] {
               QFile nb(dir + "/model.ipynb");
               return nb.open(QIODevice::ReadOnly) ? nb.readAll() : QByteArray();
             }())
                 .object()
                 .value("nbformat")
                 .toInt(),
             4);
    QVERIFY(QFileInfo::exists(dir + "/prepare.tvxw"));

    // NODE_PREDICT adds the column for every row (and 12 forecast rows for a series).
    const QString col = "predicted " + (target.isEmpty() ? QStringLiteral("segment") : target);
    Step p(StepType::NODE_PREDICT, StepParams{{StepParam::MODEL_CONF_FILE, done->model_dir + "/model.json"},
                                              {StepParam::NEW_COLUMN_NAME, col},
                                              {StepParam::COLUMN_LIST, QStringList()},
                                              {StepParam::MODEL_PROBLEM_TYPE, type}});
    if (type == QLatin1String("time_series")) p.step_params.insert(StepParam::MODEL_FORECAST_HORIZON, 12);
    QStringList issues;
    auto df = run_steps({p}, &issues);
    QVERIFY2(issues.isEmpty(), qPrintable(issues.join("\n")));
    QVERIFY(df);
    const int rows = file == QLatin1String("people.csv") ? 2000 : freq == QLatin1String("M") ? 48 : 200;
    // The other kinds add a column but no rows; a daily series grows from 200 to 212 rows and the
    // monthly one from 48 to 60.
    QCOMPARE(df->row_count(), rows + (type == QLatin1String("time_series") ? 12 : 0));
    const int ci = df->column_index(col);
    QVERIFY(ci >= 0);
    // A sample of every 97th row keeps the test quick. For people.csv it starts with row 0, which
    // lacks age and income, so gaps in the inputs must not leave the prediction empty.
    for (qint64 i = 0; i < rows; i += 97) QVERIFY2(!df->is_null(i, ci), qPrintable(QString::number(i)));
    if (type != QLatin1String("time_series")) return;
    // Forecast rows: labels continue after the largest one, dated one period apart, without a target.
    QCOMPARE(df->row_label(rows).toLongLong(), qint64(rows));
    // Labels count on from the sheet's last one: a sheet of 200 rows is labelled 0 to 199, and its
    // last forecast row is 211.
    QCOMPARE(df->row_label(rows + 11).toLongLong(), qint64(rows + 11));
    const int day = df->column_index("day");
    // The first forecast row must have no actual value, and the last one must have a predicted
    // value.
    QVERIFY(df->is_null(rows, df->column_index("sales")));
    QVERIFY(!df->is_null(rows + 11, ci));
    const QDateTime last = QDateTime::fromString(df->value_text(rows - 1, day), "yyyy-MM-dd HH:mm:ss");
    const QDateTime first = QDateTime::fromString(df->value_text(rows, day), "yyyy-MM-dd HH:mm:ss");
    QVERIFY2(first > last, qPrintable(df->value_text(rows, day)));
    // The same model on renamed columns: MODEL_COLUMN_LIST maps the chosen columns to the model's names.
    QVERIFY(upload("/home/ubuntu/in/renamed.csv", series_csv(freq, 30).replace("day,sales", "when,amount")));
    QVERIFY(load("/home/ubuntu/in/renamed.csv").success);
    // The copy keeps the model and the horizon; only the two column lists are set anew.
    Step renamed = p;
    renamed.step_params.insert(StepParam::COLUMN_LIST, QStringList{"when", "amount"});
    // The lists are paired by position: when is given to the model as day, and amount as sales.
    renamed.step_params.insert(StepParam::MODEL_COLUMN_LIST, QStringList{"day", "sales"});
    auto again = run_steps({renamed}, &issues);
    QVERIFY2(issues.isEmpty(), qPrintable(issues.join("\n")));
    // 30 rows of the renamed file plus 12 forecast rows. The last of them, row 41, must carry its
    // date under the sheet's own name, when.
    QCOMPARE(again->row_count(), 42);
    QVERIFY(!again->is_null(41, again->column_index("when")));
  }

  void start_refusals_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QVariantMap>("setup");
    // -1 leaves the spreadsheet options alone. 0 is a real value here, the one that has to be
    // refused.
    QTest::addColumn<int>("excel_rows");
    QTest::newRow("unknown target") << "target"
                                    << "classification"
                                    << "nope"
                                    << "" << QVariantMap() << -1;
    QTest::newRow("another type's code") << "limit_to_models"
                                         << "classification"
                                         << "grade"
                                         << "ridge" << QVariantMap() << -1;
    QTest::newRow("unknown setup key") << "setup_params"
                                       << "classification"
                                       << "grade"
                                       << "lr" << QVariantMap{{"__class__", 1}} << -1;
    QTest::newRow("0 spreadsheet rows") << "excel_rows_to_export"
                                        << "regression"
                                        << "spend"
                                        << "" << QVariantMap() << 0;
  }
  void start_refusals() {
    QFETCH(QString, field);
    QFETCH(QString, type);
    QFETCH(QString, target);
    QFETCH(QString, limit);
    QFETCH(QVariantMap, setup);
    QFETCH(int, excel_rows);
    QVERIFY(load("/home/ubuntu/in/people.csv").success);
    auto c = config(type, target, limit);
    if (!setup.isEmpty()) c->setup_params = setup;
    // The row count is looked at for a spreadsheet build, so both settings are made together.
    if (excel_rows >= 0) {
      c->build_for_excel = true;
      c->excel_rows_to_export = excel_rows;
    }
    auto r = ask(c, false);
    QVERIFY(r);
    QCOMPARE(r->op_result.error_code, OPResultErrorCode::INVALID_INPUT);
    // The message has to name the setting at fault, so that a refusal for some other reason does
    // not pass.
    QVERIFY2(r->op_result.msg.contains(field), qPrintable(r->op_result.msg));
  }

  // Parameters are data checked against the estimator; a second start while one runs is refused.
  void setup_params_and_a_second_start() {
    QVERIFY(load("/home/ubuntu/in/people.csv").success);
    auto c = config("classification", "grade", "dt");
    c->setup_params = QVariantMap{{"max_depth", 3}};
    auto first = ask(c, false);
    QVERIFY(first && first->op_result.success);
    // Sent right after the first start was answered, without a poll in between, so that the first
    // build is still running.
    auto second = ask(c, false);
    QVERIFY(second);
    QCOMPARE(second->op_result.error_code, OPResultErrorCode::BUSY);
    ModelConfigPtr cur = first->model_config;
    QVERIFY(QTest::qWaitFor(
        [&] {
          auto r = ask(cur, true);
          // A missed answer keeps the last known configuration, so cur is never null when its
          // state is read.
          if (r && r->model_config) cur = r->model_config;
          return cur->state == QLatin1String("completed") || cur->state == QLatin1String("failed");
        },
        60000));
    // Completion shows that max_depth was accepted as a parameter. Waiting for it also frees the
    // worker, which would otherwise answer the next slot's build with BUSY.
    QCOMPARE(cur->state, QStringLiteral("completed"));
  }

  // Register, search (also an undecodable filter), metadata by path and by URI, a swapped pickle.
  void register_search_meta_and_a_swapped_pickle() {
    QVERIFY(load("/home/ubuntu/in/people.csv").success);
    auto done = build(config("classification", "grade", "lr"));
    QVERIFY(done && done->state == QLatin1String("completed"));
    QVERIFY(api_manager_glbl().get_op_result(RegisterModelRequest(done->model_dir), w_.client).success);
    auto found = std::dynamic_pointer_cast<SearchModelsResponse>(api_manager_glbl().get_response(
        SearchModelsRequest(QString::fromLatin1(QByteArray("churn").toBase64()), 100), w_.client));
    QVERIFY(found && found->op_result.success);
    // One result is expected because this is the first registration on the worker; its first
    // version is number 1.
    QCOMPARE(found->model_search_results.results.size(), 1);
    QCOMPARE(found->model_search_results.results[0].model_name, QStringLiteral("Churn model"));
    QCOMPARE(found->model_search_results.results[0].latest_v.toInt(), 1);
    // Percent signs are not in the Base64 alphabet, so the filter cannot be decoded and must be
    // refused as invalid input.
    auto bad = api_manager_glbl().get_response(SearchModelsRequest(QStringLiteral("%%%"), 10), w_.client);
    QCOMPARE(bad->op_result.error_code, OPResultErrorCode::INVALID_INPUT);
    // A model can be asked for by its file or by its registry address. Both requests must lead to
    // the same folder and bring the preparation worksheet along.
    for (const auto& req : {GetModelMetaRequest(std::nullopt, done->model_dir + "/model.json"),
                            GetModelMetaRequest(QStringLiteral("models:/Churn model/latest"), std::nullopt)}) {
      auto meta = std::dynamic_pointer_cast<GetModelMetaResponse>(api_manager_glbl().get_response(req, w_.client));
      QVERIFY(meta && meta->op_result.success);
      QCOMPARE(ModelConfig::from_json(*meta->model_config_json)->model_dir, done->model_dir);
      QVERIFY(meta->prepare_ws_b64 && !meta->prepare_ws_b64->isEmpty());
    }
    auto unknown = api_manager_glbl().get_response(
        GetModelMetaRequest(QStringLiteral("models:/nothing/1"), std::nullopt), w_.client);
    QCOMPARE(unknown->op_result.error_code, OPResultErrorCode::NOT_FOUND);

    // NODE_PREDICT by URI with renamed columns; a missing column fails by name; a name replaced in place.
    auto predict = [&](const StepParams& extra) {
      // The defaults put the prediction into city, which is also one of the model's inputs. The
      // values in extra are inserted last so that a case can replace a default.
      StepParams sp{{StepParam::NODE_MODEL_MLFLOW_MODEL_URI, "models:/Churn model/1"},
                    {StepParam::NEW_COLUMN_NAME, "city"},
                    {StepParam::COLUMN_LIST, QStringList()},
                    {StepParam::MODEL_PROBLEM_TYPE, "classification"}};
      for (auto it = extra.begin(); it != extra.end(); ++it) sp.insert(it->first, it->second);
      QStringList issues;
      auto df = run_steps({Step(StepType::NODE_PREDICT, sp)}, &issues);
      return std::make_pair(df, issues.join("\n"));
    };
    {
      auto [df, issues] = predict({});
      QVERIFY2(issues.isEmpty(), qPrintable(issues));
      QCOMPARE(df->column_index("city"), 2);  // replaced in place
      // The table keeps its nine columns, so the result took the place of city instead of being
      // added beside it.
      QCOMPARE(df->column_count(), 9);
    }
    // city now holds predicted grades, so the file is loaded again before the next prediction uses
    // it as an input.
    QVERIFY(load("/home/ubuntu/in/people.csv").success);
    {
      const QStringList cols{"age", "income", "city", "member", "joined", "level", "churn", "spend"};
      // The first seven names leave out spend, which the model was trained with; the issue has to
      // name that column.
      auto [df, issues] = predict({{StepParam::COLUMN_LIST, QStringList(cols.mid(0, 7))}});
      QVERIFY2(issues.contains("'spend'"), qPrintable(issues));
    }
    // Swapped model.pkl: refused before anything is unpickled.
    const QString pkl = real(done->model_dir) + "/model.pkl";
    QFile f(pkl);
    // One byte added at the end changes the file's SHA-256, while the hash in model.json stays as
    // the build recorded it.
    QVERIFY(f.open(QIODevice::Append));
    f.write("x");
    f.close();
    QVERIFY(load("/home/ubuntu/in/people.csv").success);
    auto [df, issues] = predict({});
    QVERIFY2(issues.contains(ModelFiles::MISMATCH), qPrintable(issues));
  }

  void worker_pages_data() {
    QTest::addColumn<QString>("page");
    QTest::newRow("models page") << "models";
    QTest::newRow("experiment page") << "experiment";
  }
  // The worker's experiment service, reached as the application builds its address (the page token in the
  // query, the page's own route after "#"), lists a registered model with its version and its run.
  void worker_pages() {
    QFETCH(QString, page);
    QVERIFY(load("/home/ubuntu/in/people.csv").success);
    auto c = config("classification", "grade", "lr");
    // The name carries markup, so the page shows whether it escapes names: the expected cell holds
    // &lt;b&gt; and not a tag.
    c->model_name = QStringLiteral("Page <b>model</b>");
    auto done = build(c);
    QVERIFY(done && done->state == QLatin1String("completed"));
    QVERIFY(api_manager_glbl().get_op_result(RegisterModelRequest(done->model_dir), w_.client).success);
    auto [port, token, started] = api_manager_glbl().start_node_service(w_.node, QStringLiteral("mlflow"));
    QVERIFY2(started.success && token, qPrintable(started.msg));
    // The part after "#" selects the view in the page. A browser does not send it to the server,
    // so both addresses are answered from the same path.
    const QString suffix = page == QLatin1String("models")
                               ? QStringLiteral("#/models")
                               : QStringLiteral("#/experiments/") + done->log_exp_id +
                                     QStringLiteral(
                                         "?searchFilter=&orderByKey=attributes.start_time&orderByAsc=false&startTime="
                                         "LAST_7_DAYS&runsExpanded[") +
                                     done->log_exp_full_parent_run_id + QStringLiteral("]=true");
    QString url = TCPTunnel::generate_ext_svc_url(QStringLiteral("mlflow"), w_.node, suffix, true);
    // The token is percent-encoded since it goes into the query, where characters such as "+" or
    // "&" have a meaning of their own.
    url.replace(QStringLiteral("{port}"), QString::number(port))
        .replace(QStringLiteral("{token}"), QString::fromLatin1(QUrl::toPercentEncoding(*token)));
    ServiceRequest req;
    req.url = QUrl(url);
    const ServiceAnswer answer = ServiceHttp::send_once(req);
    QCOMPARE(answer.status, 200);
    const QString html = QString::fromUtf8(answer.body);
    QVERIFY2(html.contains(QStringLiteral("<td>Page &lt;b&gt;model&lt;/b&gt;</td>")), qPrintable(html));
    QVERIFY2(html.contains(QStringLiteral("<td>") + done->log_exp_full_parent_run_id + QStringLiteral("</td>")),
             qPrintable(html));
    QVERIFY2(html.contains(QStringLiteral("(experiment ") + done->log_exp_id + QStringLiteral(")")), qPrintable(html));
    QVERIFY2(!html.contains(QStringLiteral("<li>runs</li>")), qPrintable(html));
    // Without the token the page stays closed.
    req.url = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port) + suffix);
    QCOMPARE(ServiceHttp::send_once(req).status, 401);
  }

  // UploadModelFilesRequest sends the known files of a built model to the hosting and answers its URL; once
  // published, a PREDICT_API step of a local worksheet gives the worker's own predictions, and a daily series
  // answers its forecast rows.
  void upload_to_hosting_and_predict_there() {
    QTcpServer probe;
    // Port 0 lets the system pick a free port. The probe is closed before the service is
    // contacted, because the service needs that port for itself.
    probe.listen(QHostAddress::LocalHost, 0);
    const QString host = QStringLiteral("http://localhost:%1").arg(probe.serverPort());
    probe.close();
    K8sTokenManager tm(host, QStringLiteral("ann@example.com"), QStringLiteral("Pa55word-for-tests"));
    const K8sToken tok = tm.login_with_credentials();
    auto region = std::make_shared<K8sRegion>(
        std::make_shared<K8sConfig>(host, QStringLiteral("ann@example.com"), tok.refresh_token, tok.username));
    K8sConsoleClient console(region);
    // Creates the model and its version, has the worker upload the files and then publishes the
    // version. Any failure gives the id 0 and an empty address, which the checks on the address or
    // the id then catch.
    auto upload_built = [&](const QString& name, const ModelConfigPtr& done) -> std::pair<qint64, QString> {
      const qint64 id = console.create_model(name, tok.username).first;
      auto [v, vr] = console.create_model_meta_version(id, QStringLiteral("sim-prod"));
      const QString token = console.get_model_token(id, true).first;
      auto resp = std::dynamic_pointer_cast<UploadModelFilesResponse>(
          api_manager_glbl().get_response(UploadModelFilesRequest(done->model_dir, host, QStringLiteral("sim-prod"),
                                                                  token, tok.username, id, name, QStringLiteral("1")),
                                          w_.client));
      if (!resp || !resp->op_result.success || !console.publish_model_meta_version(v.id).success) return {0, {}};
      return {id, resp->model_url};
    };

    QVERIFY(load("/home/ubuntu/in/people.csv").success);
    auto done = build(config("classification", "grade", "lr"));
    QVERIFY(done && done->state == QLatin1String("completed"));
    // Refusals: a folder outside the home, a folder without a model.
    for (const QString& dir : {QStringLiteral("/etc"), QStringLiteral("/home/ubuntu/in")}) {
      auto r = api_manager_glbl().get_response(UploadModelFilesRequest(dir, host, QStringLiteral("sim-prod"), "t",
                                                                       tok.username, 1, "x", QStringLiteral("1")),
                                               w_.client);
      QVERIFY2(r && !r->op_result.success, qPrintable(dir));
    }
    // This file is not among the known model files. The check on the arrived names fails if the
    // upload simply takes the whole folder.
    tavrix_test::write_file(real(done->model_dir), QStringLiteral("notes.txt"), "stays on the worker");
    auto [model_id, url] = upload_built(QStringLiteral("churn"), done);
    QCOMPARE(url, host + QStringLiteral("/models/%1/churn/v1").arg(tok.username));
    const QStringList arrived =
        QDir(ServiceAutostart::state_dir(QUrl(host).port()) + QStringLiteral("/models/files/%1/v1").arg(model_id))
            .entryList(QDir::Files, QDir::Name);
    // Nothing outside the known list may have arrived, and the pickle and its description must be
    // there, so an empty folder does not pass either.
    for (const QString& f : arrived) QVERIFY2(ModelHostClient::known_model_files().contains(f), qPrintable(f));
    QVERIFY(arrived.contains(QStringLiteral("model.pkl")) && arrived.contains(QStringLiteral("model.json")));

    QStringList issues;
    // The worker's predictions, then the hosting's for the same rows in a local worksheet.
    auto on_worker = run_steps(
        {Step(StepType::NODE_PREDICT, StepParams{{StepParam::MODEL_CONF_FILE, done->model_dir + "/model.json"},
                                                 {StepParam::NEW_COLUMN_NAME, "predicted"},
                                                 {StepParam::COLUMN_LIST, QStringList()}})},
        &issues);
    QVERIFY2(on_worker, qPrintable(issues.join("\n")));
    // The fixed seed gives the same rows as the file uploaded at the start, so row i is the same
    // person on both sides.
    const QString csv = tavrix_test::write_file(tavrix_test::temp_dir("local"), "people.csv", people_csv());
    auto wsm = WorksheetManager::create({}, SamplingSettings());
    QVERIFY(wsm->load(std::make_shared<LocalFileConnConf>(csv)).success);
    // The step sends rows to signed-in services, so the sign-in has to be in the configuration
    // before it runs. It is cleared at the end of the test, since the configuration is shared by
    // the whole process.
    core_conf_glbl().k8s_config_list = {region->k8s_config()->to_map()};
    const Step step(StepType::PREDICT_API,
                    StepParams{{StepParam::PREDICT_API_URL, url},
                               {StepParam::PREDICT_API_MODEL_ID, model_id},
                               {StepParam::PREDICT_API_TOKEN, console.get_model_token(model_id, false).first},
                               {StepParam::COLUMN_LIST,
                                QStringList{"age", "income", "city", "member", "joined", "level", "churn", "spend"}},
                               {StepParam::PREDICT_API_BATCH_SIZE, 1000},
                               {StepParam::NEW_COLUMN_NAME, "predicted"}});
    const OPResult pr = wsm->run_step_list({step}, false).value(0);
    QVERIFY2(pr.success, qPrintable(pr.msg + pr.details));
    auto local = wsm->ws()->df();
    QCOMPARE(local->row_count(), on_worker->row_count());
    const int lc = local->column_index("predicted"), wc = on_worker->column_index("predicted");
    // Compared as text and row by row, so that a change of order or type shows as well as a
    // different class.
    for (qint64 i = 0; i < local->row_count(); ++i) QCOMPARE(local->value_text(i, lc), on_worker->value_text(i, wc));

    // A daily series: the hosting answers its 12 forecast rows.
    QVERIFY(load("/home/ubuntu/in/series_D.csv").success);
    auto sc = config("time_series", "sales");
    sc->time_feature = QStringLiteral("day");
    sc->time_frequency = QStringLiteral("D");
    auto series = build(sc);
    QVERIFY(series && series->state == QLatin1String("completed"));
    auto [series_id, series_url] = upload_built(QStringLiteral("sales"), series);
    QVERIFY(series_id > 0);
    ServiceRequest req;
    req.method = "POST";
    req.url = QUrl(series_url + QStringLiteral("/predict"));
    req.bearer = console.get_model_token(series_id, false).first.toUtf8();
    // Two records are posted. They bring two predictions, while the forecast has 12 rows whatever
    // the number of records.
    req.body = R"({"model_id": 0, "records": [{"day": "2021-01-01 00:00:00", "sales": 100},
                                             {"day": "2021-01-02 00:00:00", "sales": 103}]})";
    const ServiceAnswer a = ServiceHttp::send(req);
    QVERIFY2(a.ok(), a.body.constData());
    QCOMPARE(a.json.value("predictions").toArray().size(), 2);
    const QJsonArray fc = a.json.value("forecast").toArray();
    QCOMPARE(fc.size(), 12);
    QVERIFY(!fc.first().toObject().value("time").toString().isEmpty());
    // The configuration and the service live outside this object, so they are put back here before
    // the next slot.
    core_conf_glbl().k8s_config_list = {};
    ServiceAutostart::stop_started();
  }

  void predict_api_on_the_worker_data() {
    QTest::addColumn<QString>("target");  // "hosting" or a URL
    QTest::addColumn<bool>("from_app");   // through the worksheet, which vouches for its signed-in hosts
    QTest::addColumn<bool>("expired");    // the read token expired before the run
    QTest::addColumn<QString>("issue");   // empty: the predicted column for every row
    QTest::newRow("signed-in hosting") << "hosting" << true << false << "";
    QTest::newRow("foreign host") << "http://elsewhere.example:8080/models/ann/churn/v1" << true << false
                                  << "http://elsewhere.example:8080 is not a signed-in model service";
    QTest::newRow("hosting nobody vouched for") << "hosting" << false << false << "is not a signed-in model service";
    // The application renews an expired token once before the steps go; the worker alone cannot, and says how
    // to get one.
    QTest::newRow("expired token, renewed by the application") << "hosting" << true << true << "";
    QTest::newRow("expired token on the worker alone")
        << "hosting" << false << true << "refused the model's token; choose the model again with Predict";
  }
  // A worksheet on the worker predicts through the hosting of the application's signed-in service; the worker,
  // which has no sign-in, sends rows only to hosts the application vouched for with the steps.
  void predict_api_on_the_worker() {
    QFETCH(QString, target);
    QFETCH(bool, from_app);
    QFETCH(bool, expired);
    QFETCH(QString, issue);
    // Each data row gets a fresh service of its own, and the model behind them is built once.
    const HostedModel h = hosted_model();
    QVERIFY(h.model_id > 0);
    core_conf_glbl().k8s_config_list = {h.region->k8s_config()->to_map()};
    const QString token = K8sConsoleClient(h.region).get_model_token(h.model_id, false).first;
    QVERIFY(!token.isEmpty());
    if (expired) {
      // Every read token given so far has expired.
      const QString tokens = ServiceAutostart::state_dir(QUrl(h.host).port()) + QStringLiteral("/models/tokens.json");
      QJsonArray past;
      for (const QJsonValue& t : SimEnv::read_json(tokens).value("tokens").toArray()) {
        QJsonObject o = t.toObject();
        o.insert("expires", QDateTime::currentSecsSinceEpoch() - 10);
        past.append(o);
      }
      QVERIFY(SimEnv::write_json_private(tokens, QJsonObject{{"tokens", past}}));
    }
    const Step step = predict_api_step(target == QLatin1String("hosting") ? h.url : target, h.model_id, token);
    std::shared_ptr<const DataFrame> df;
    QStringList issues;
    // The worksheet manager goes the way of the application: it vouches for the signed-in hosts
    // and can renew a token. run_steps does neither, so the hosts are then exactly those handed to
    // it.
    if (from_app) {
      auto wsm = WorksheetManager::create(w_.node);
      QVERIFY(wsm->load(std::make_shared<NodeFileConnConf>(QStringLiteral("/home/ubuntu/in/people.csv"))).success);
      QVERIFY(wsm->run_step_list_on_node({step}, false).success);
      std::shared_ptr<GetWSStateResponse> st;
      QVERIFY(QTest::qWaitFor(
          [&] {
            st = std::dynamic_pointer_cast<GetWSStateResponse>(
                api_manager_glbl().get_response(GetWSStateRequest(), wsm->webs_client()));
            return st && !st->busy;
          },
          60000));
      // Issues and frame are fetched through the manager's own client, which is a different
      // worksheet from the one behind w_.client; delete_ comes after both have been read.
      if (st->async_op_issues_json_list) issues = *st->async_op_issues_json_list;
      df = api_manager_glbl().get_df(wsm->webs_client(), GetDFRequest(QStringLiteral("ALL"), 100000)).first;
      wsm->delete_();
    } else {
      QVERIFY(load("/home/ubuntu/in/people.csv").success);
      // The expired case as if the application had sent the step unchanged.
      df = run_steps({step}, &issues, expired ? QStringList{PredictApiStep::host_of(h.host)} : QStringList());
    }
    core_conf_glbl().k8s_config_list = {};
    // The process id is read while the service still runs, because the check below needs it after
    // the stop.
    const qint64 service_pid = static_cast<qint64>(
        SimEnv::read_json(ServiceAutostart::state_dir(QUrl(h.host).port()) + QStringLiteral("/service.json"))
            .value("pid")
            .toDouble());
    ServiceAutostart::stop_started();
    // The worker that sent rows to the service is no application of its own: the service stops with this one.
    QVERIFY(service_pid > 0);
    // A start time of 0 is taken as the sign that the process has ended. The stop is not instant,
    // so the check is repeated for up to 10 seconds.
    QVERIFY2(QTest::qWaitFor([&] { return AppUsers::start_ticks(service_pid) == 0; }, 10000),
             "the service outlived the application that started it");
    QVERIFY(df);
    // Neither the model's token nor the refresh token may be left in a file of the worker's home,
    // and the application's log must not show the model's token. This holds for the refused cases
    // as well.
    QVERIFY(nowhere_below(w_.home, token.toUtf8()));
    QVERIFY(nowhere_below(w_.home, h.region->k8s_config()->refresh_token().value_or(QString()).toUtf8()));
    QFile log(log_manager_glbl().log_path());
    if (log.open(QIODevice::ReadOnly)) QVERIFY(!log.readAll().contains(token.toUtf8()));
    if (!issue.isEmpty()) {
      QVERIFY2(issues.join("\n").contains(issue), qPrintable(issues.join("\n")));
      // A refused step must not leave an empty prediction column behind, and -1 is the index of a
      // column that does not exist.
      QCOMPARE(df->column_index("predicted"), -1);
      return;
    }
    QVERIFY2(issues.isEmpty(), qPrintable(issues.join("\n")));
    QCOMPARE(df->row_count(), 2000);
    const int c = df->column_index("predicted");
    QVERIFY(c >= 0);
    for (qint64 i = 0; i < df->row_count(); ++i) {
      const QString v = df->value_text(i, c);
      QVERIFY2(v == QLatin1String("stay") || v == QLatin1String("leave"), qPrintable(v));
    }
  }

  // DataPrepC's own step runner keeps the fresh read token it got when the first one expired between two runs;
  // the step writes it protected.
  void data_prep_keeps_a_renewed_token() {
    // Tokens live for 60 seconds on this service, so moving the clock by 61 is enough to expire
    // the first one.
    const HostedModel h = hosted_model(QJsonObject{{"model_read_token_ttl_s", 60}});
    QVERIFY(h.model_id > 0);
    core_conf_glbl().k8s_config_list = {h.region->k8s_config()->to_map()};
    auto people = DataFrame::read_csv_text(QString::fromUtf8(people_csv(20)));
    DataPrepC dp;
    const QString first = K8sConsoleClient(h.region).get_model_token(h.model_id, false).first;
    Step step = predict_api_step(h.url, h.model_id, first);
    const StepRunOutput one = dp.run_step(people, step);
    QVERIFY(one.df && one.df->column_index("predicted") >= 0);
    // No changed parameters are reported while the token still works, and the step keeps the token
    // it was given.
    QVERIFY(!one.step_params);
    QCOMPARE(step.step_params.value(StepParam::PREDICT_API_TOKEN).toString(), first);
    QVERIFY(SimClock::advance(61));
    const StepRunOutput two = dp.run_step(people, step);
    // The clock, the sign-in and the service are put back before the checks. A failing QVERIFY
    // returns at once and would leave them changed for the later slots.
    SimClock::reset();
    core_conf_glbl().k8s_config_list = {};
    ServiceAutostart::stop_started();
    QVERIFY(two.df && two.df->column_index("predicted") >= 0);
    QVERIFY(two.step_params);
    // The runner writes the fresh token into the caller's step and reports the same value in its
    // output, so that both can be kept.
    const QString renewed = step.step_params.value(StepParam::PREDICT_API_TOKEN).toString();
    QVERIFY(!renewed.isEmpty() && renewed != first);
    QCOMPARE(two.step_params->value(StepParam::PREDICT_API_TOKEN).toString(), renewed);
    // Written in the default form the parameter is present but its clear text is not; reading that
    // form back has to give the token again.
    const QByteArray saved = QJsonDocument(step.to_dict()).toJson();
    QVERIFY(saved.contains("PREDICT_API_TOKEN") && !saved.contains(renewed.toUtf8()));
    QCOMPARE(Step::from_dict(step.to_dict()).step_params.value(StepParam::PREDICT_API_TOKEN).toString(), renewed);
    QFile log(log_manager_glbl().log_path());
    if (log.open(QIODevice::ReadOnly)) QVERIFY(!log.readAll().contains(renewed.toUtf8()));
  }

  void experiment_service_runs_data() {
    QTest::addColumn<bool>("kubernetes");
    QTest::newRow("Kubernetes worker") << true;
    QTest::newRow("another worker") << false;
  }
  // With log_experiment_service_key a Kubernetes worker's build logs its run to that service; any other worker
  // keeps it in its own store and says so in the build log.
  void experiment_service_runs() {
    QFETCH(bool, kubernetes);
    // This credential decides which kind of worker the build sees. It is written for the
    // Kubernetes row alone and removed straight after the build.
    const QString cred = w_.home + QStringLiteral("/.tavrix/service_node.json");
    QString service_dir;
    if (kubernetes) {
      // This worker holds a node credential of the hosted service, as the service writes it at a launch.
      QTcpServer probe;
      probe.listen(QHostAddress::LocalHost, 0);
      const QString host = QStringLiteral("http://localhost:%1").arg(probe.serverPort());
      service_dir = ServiceAutostart::state_dir(probe.serverPort());
      probe.close();
      K8sTokenManager(host, QStringLiteral("ann@example.com"), QStringLiteral("Pa55word-for-tests"))
          .login_with_credentials();
      const QString node_token = QStringLiteral("node-run-token-5d1e");
      // The service's record of the node holds the hash of the token, while the worker's file
      // holds the token itself; the two have to belong together for the run to be accepted.
      const QString hash =
          QString::fromLatin1(QCryptographicHash::hash(node_token.toUtf8(), QCryptographicHash::Sha256).toHex());
      SimEnv::write_json_private(service_dir + QStringLiteral("/nodes/k8s-test-node/node.json"),
                                 QJsonObject{{"extras", QJsonObject{{"run_token_hash", hash}, {"owner", "ann"}}}});
      SimEnv::write_json_private(
          cred, QJsonObject{{"host_url", host}, {"instance_id", "k8s-test-node"}, {"node_service_token", node_token}});
    }
    const OPResult loaded = load("/home/ubuntu/in/people.csv");
    QVERIFY2(loaded.success, qPrintable(loaded.msg));
    auto c = config("classification", "grade", "lr");
    c->log_experiment_service_key = QStringLiteral("exp-default");
    c->log_exp_name = QStringLiteral("churn-exp");
    QString log;
    auto done = build(c, &log);
    // Removed before the first check, so that a failure cannot turn the worker into a Kubernetes
    // worker for the tests that follow.
    QFile::remove(cred);
    if (kubernetes) ServiceAutostart::stop_started();
    QVERIFY(done && done->state == QLatin1String("completed"));
    QVERIFY(!done->log_exp_full_parent_run_id.isEmpty());
    const QJsonObject mj = ModelFiles::read_model_json(real(done->model_dir) + "/model.json");
    QCOMPARE(mj.value("log_exp_full_parent_run_id").toString(), done->log_exp_full_parent_run_id);
    QFile registry(w_.home + QStringLiteral("/.tavrix/mlruns/registry.json"));
    // A registry that cannot be opened reads as one without runs. That suits the Kubernetes row
    // and fails the other, which expects its run there.
    const QJsonObject local_runs = registry.open(QIODevice::ReadOnly)
                                       ? QJsonDocument::fromJson(registry.readAll()).object().value("runs").toObject()
                                       : QJsonObject();
    // The run is in one place: absent from the worker's own store when the service took it,
    // present otherwise.
    QCOMPARE(local_runs.contains(done->log_exp_full_parent_run_id), !kubernetes);
    if (kubernetes) {
      QVERIFY2(log.contains("Run logged to experiment service exp-default"), qPrintable(log));
      QCOMPARE(done->log_exp_id, QStringLiteral("churn-exp"));
      QFile runs(service_dir + QStringLiteral("/experiments/exp-default/runs.json"));
      QVERIFY(runs.open(QIODevice::ReadOnly));
      const QByteArray text = runs.readAll();
      QVERIFY(text.contains(done->log_exp_full_parent_run_id.toUtf8()));
      QVERIFY(text.contains("churn-exp"));
    } else {
      QVERIFY2(log.contains("reachable only from a Kubernetes Cloud Worker"), qPrintable(log));
    }
  }

  void spreadsheet_models_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("target");
    // Whether the ordinary model is built along with the workbook; without it the build has a
    // spreadsheet score but no score of its own.
    QTest::addColumn<bool>("full");
    QTest::newRow("regression") << "regression"
                                << "spend" << true;
    QTest::newRow("two classes, spreadsheet only") << "classification"
                                                   << "grade" << false;
    QTest::newRow("three classes") << "classification"
                                   << "level" << true;
  }
  // The workbook's formulas, evaluated here, give the pipeline's predictions its cells carry.
  void spreadsheet_models() {
    QFETCH(QString, type);
    QFETCH(QString, target);
    QFETCH(bool, full);
    QVERIFY(load("/home/ubuntu/in/people.csv").success);
    auto c = config(type, target, "lr");
    c->build_for_excel = true;
    c->build_full_fledged = full;
    c->excel_rows_to_export = 60;
    auto done = build(c);
    QVERIFY(done);
    QVERIFY2(done->state == QLatin1String("completed"), qPrintable(done->errors));
    QVERIFY(done->excel_score.has_value());
    QCOMPARE(done->score.has_value(), full);
    QVERIFY(done->excel_errors.isEmpty());
    QTemporaryDir local;
    // Only the workbook is fetched from the model's folder, into a temporary directory that is
    // removed with the object.
    const OPResult dl = api_manager_glbl().download_files({done->model_dir + "/" + CoreDef::XL_MODEL_FILE_NAME},
                                                          local.path(), done->model_dir, false, false, w_.client);
    QVERIFY2(dl.success, qPrintable(dl.msg));
    const QString path = local.filePath(CoreDef::XL_MODEL_FILE_NAME);
    QVERIFY(QFileInfo::exists(path));
    engine::XlsxCells book(path);
    const auto& rows = book.sheet(book.sheet_names().value(0));
    // A header row plus the 60 rows asked for. The prediction is the last column, so its index
    // follows from the header's length.
    QCOMPARE(rows.size(), 61);
    const int pred_col = rows[0].size() - 1;
    QCOMPARE(rows[0][pred_col].value.toString(), "predicted " + target);
    // A reference outside the sheet gives an empty value, as an empty cell would, instead of an
    // index error.
    auto cell = [&](int r, int col) {
      if (r < 0 || r >= rows.size() || col < 0 || col >= rows[r].size()) return QVariant();
      return rows[r][col].value;
    };
    for (int r = 1; r < rows.size(); ++r) {
      const engine::XlsxCell& p = rows[r][pred_col];
      QVERIFY(!p.formula.isEmpty());
      QVariant got;
      try {
        // The formula is worked out from the cells of its row and compared with the value stored
        // in the same cell, which the pipeline predicted.
        got = tavrix_test::XlFormulaEval(p.formula, cell).eval();
      } catch (const std::exception& e) {
        QFAIL(qPrintable(QStringLiteral("%1: %2").arg(e.what(), p.formula.left(300))));
      }
      // Numbers may differ by a millionth of their size, for a spend of 900 by 0.0009, and by 1e-6
      // for values below 1. Classes must be the same text.
      if (type == QLatin1String("regression"))
        QVERIFY2(std::abs(got.toDouble() - p.value.toDouble()) < 1e-6 * std::max(1.0, std::abs(p.value.toDouble())),
                 qPrintable(QStringLiteral("row %1: %2 vs %3").arg(r).arg(got.toDouble()).arg(p.value.toDouble())));
      else
        QCOMPARE(got.toString(), p.value.toString());
    }
  }

  // Other kinds get the spreadsheet note instead of a workbook.
  void spreadsheet_model_of_another_kind() {
    QVERIFY(load("/home/ubuntu/in/people.csv").success);
    auto c = config("clustering", {}, "kmeans");
    c->build_for_excel = true;
    c->excel_rows_to_export = 10;
    auto done = build(c);
    QVERIFY(done && done->state == QLatin1String("completed"));
    // The build still completes: a workbook that cannot be made is told in excel_errors and not as
    // a failed build.
    QCOMPARE(done->excel_errors,
             QStringLiteral("Spreadsheet models are available for linear and logistic models only"));
    QVERIFY(!QFileInfo::exists(real(done->model_dir) + "/" + CoreDef::XL_MODEL_FILE_NAME));
  }

  // Builds of one name within the same second get folders of their own: the later never writes into the earlier's.
  void builds_in_one_second_keep_their_own_folders() {
    QVERIFY(load("/home/ubuntu/in/people.csv").success);
    auto first = build(config("classification", "grade", "lr"));
    QVERIFY(first && first->state == QLatin1String("completed"));
    const QString first_dir = real(first->model_dir);
    const QDir models = QFileInfo(first_dir).dir();
    QFile first_json(first_dir + "/model.json");
    QVERIFY(first_json.open(QIODevice::ReadOnly));
    // The bytes are kept to show later that the second build did not touch the first one's
    // description.
    const QByteArray first_model = first_json.readAll();
    first_json.close();
    // The folders the next build would be named for in the coming seconds are taken already (some may be
    // earlier builds' of this second: their files are noted).
    QStringList taken;
    QHash<QString, QStringList> held;
    const QDateTime now = QDateTime::currentDateTime();
    // Folders are named by the second, so taking the coming 30 seconds makes the next build meet a
    // taken name, provided it starts within that time.
    for (int s = 0; s < 30; ++s) {
      taken << now.addSecs(s).toString(QStringLiteral("yyyy_MM_dd_HH_mm_ss"));
      // The content is listed before mkpath. A folder that does not exist yet gives an empty list,
      // which is also what a new folder holds.
      held.insert(taken.last(), QDir(models.filePath(taken.last())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot));
      QVERIFY(QDir().mkpath(models.filePath(taken.last())));
    }
    auto second = build(config("classification", "grade", "lr"));
    QVERIFY(second && second->state == QLatin1String("completed"));
    const QString name = QFileInfo(real(second->model_dir)).fileName();
    QVERIFY2(!taken.contains(name), qPrintable(name));
    // The time stamp has six parts joined by underscores. Cutting the new name after the sixth
    // must give a taken stamp, so the folder was named for that second and then told apart by
    // something added.
    QVERIFY2(taken.contains(name.section(QLatin1Char('_'), 0, 5)), qPrintable(name));
    QVERIFY(QFileInfo::exists(real(second->model_dir) + "/model.json"));
    // The earlier build's folder (it may be one of those taken) and the taken one are as they were.
    QVERIFY(first_json.open(QIODevice::ReadOnly));
    QCOMPARE(first_json.readAll(), first_model);
    const QString base_name = name.section(QLatin1Char('_'), 0, 5), base = models.filePath(base_name);
    // When the stamp is the first build's own folder, the comparison of its model.json above
    // already covers it. In other cases the taken folder must list what it listed before.
    if (QFileInfo(base) != QFileInfo(first_dir))
      QCOMPARE(QDir(base).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), held.value(base_name));
  }

  // The preparation worksheet is signed with the worker's keys: its code steps arrive untrusted here.
  void prepare_worksheet_code_arrives_untrusted() {
    QVERIFY(load("/home/ubuntu/in/people.csv").success);
    // A code step that returns the table unchanged, sent as Base64 text with the flag that says
    // so. It leaves the data alone and serves to put code into the preparation worksheet.
    const Step code(StepType::RUN_CODE,
                    StepParams{{StepParam::CODE_BLOCK,
                                QString::fromLatin1(QByteArray("def keep(df):\n    return df\n").toBase64())},
                               {StepParam::CODE_BLOCK_IS_ENCODED, true}});
    QStringList issues;
    QVERIFY(run_steps({code}, &issues));
    QVERIFY2(issues.isEmpty(), qPrintable(issues.join("\n")));
    auto done = build(config("classification", "grade", "nb"));
    QVERIFY(done && done->state == QLatin1String("completed"));
    auto meta = std::dynamic_pointer_cast<GetModelMetaResponse>(
        api_manager_glbl().get_response(GetModelMetaRequest(std::nullopt, done->model_dir + "/model.json"), w_.client));
    QVERIFY(meta && meta->prepare_ws_b64);
    QTemporaryDir local;
    const QString path = local.filePath("prepare.tvxw");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The worksheet arrives as Base64 inside the answer and is written out as a file, because the
    // manager loads from a file. It is closed first so that its content is complete on disk.
    f.write(QByteArray::fromBase64(meta->prepare_ws_b64->toLatin1()));
    f.close();
    auto wsm = WorksheetManager::create({}, SamplingSettings());
    QVERIFY(wsm->load(std::make_shared<LocalFileConnConf>(path)).success);
    QCOMPARE(wsm->untrusted_code_steps().size(), 1);
    // The model's preparation worksheet holds 100 rows, not the 2,000 that the build was given.
    QCOMPARE(wsm->ws()->row_count(), 100);
  }

  // Killing the worker process mid-build leaves no Python process behind.
  void killed_worker_leaves_no_python() {
    // A worker of its own, with its own client, is killed here, so that w_.client still works in
    // the slots after this one.
    auto [client, id, cr] = api_manager_glbl().create_worker(w_.node);
    QVERIFY(cr.success);
    auto r = std::dynamic_pointer_cast<LoadWSResponse>(
        api_manager_glbl().get_response(LoadWSRequest(std::make_shared<NodeFileConnConf>("/home/ubuntu/in/people.csv"),
                                                      nullptr, SamplingSettings(), "k", std::nullopt),
                                        client));
    QVERIFY(r && r->op_result.success);
    auto c = config("classification", "grade", "rf");
    c->explain = true;
    auto start = std::dynamic_pointer_cast<CreateModelResponse>(
        api_manager_glbl().get_response(CreateModelRequest(c, false, 0), client));
    QVERIFY(start && start->op_result.success);
    // The kill must come while a run is in progress; without this wait the list could be empty
    // because nothing had started yet.
    QVERIFY(QTest::qWaitFor([&] { return !bridge_pids(w_.home).isEmpty(); }, 20000));
    QVERIFY(api_manager_glbl().kill_worker(w_.node, id, client->worker_uuid()).success);
    QVERIFY2(QTest::qWaitFor([&] { return bridge_pids(w_.home).isEmpty(); }, 10000),
             qPrintable(bridge_pids(w_.home).join(",")));
  }

  // The model search and the reported score use different rows; the saved model is refit on all rows, so its
  // predictions on the training rows differ from those of the model fit on the training part alone. The earlier
  // prediction column of the objective is no input.
  void score_protocol() {
    QVERIFY(upload("/home/ubuntu/in/scored.csv", scored_csv(1000)));
    QVERIFY(load("/home/ubuntu/in/scored.csv").success);
    QString log;
    auto done = build(config("classification", "label", "lr,dt"), &log);
    QVERIFY(done);
    QVERIFY2(done->state == QLatin1String("completed"), qPrintable(done->errors));
    // 200 of the 1,000 rows are held out, a fifth. The note has to give both that number and the
    // refit on the whole table.
    QVERIFY2(done->score_note.startsWith("Accuracy on 200 held-out rows"), qPrintable(done->score_note));
    QVERIFY2(done->score_note.contains("refit on all 1,000 rows"), qPrintable(done->score_note));
    QVERIFY(!done->input_columns.contains("predicted label"));
    // The exact list shows that nothing else was lost along with the copied label.
    QCOMPARE(done->input_columns, (QStringList{"x1", "x2", "x3"}));
    QVERIFY2(log.contains("Left out of the inputs (predictions or copies of label): predicted label"), qPrintable(log));
    const QString dir = real(done->model_dir);
    const QJsonObject protocol = SimEnv::read_json(dir + "/experiment/score_protocol.json");
    QSet<QString> test, training;
    for (const QJsonValue& v : protocol.value("test_labels").toArray()) test << v.toString();
    for (const QJsonValue& v : protocol.value("training_labels").toArray()) training << v.toString();
    QCOMPARE(test.size(), 200);
    QCOMPARE(training.size(), 800);
    // No row may be in both parts, and 200 + 800 accounts for the 1,000 rows of the table.
    QVERIFY(!test.intersects(training));
    QCOMPARE(protocol.value("refit_rows").toInt(), 1000);
    // The saved pipeline against the same pipeline fit on the training part only.
    QFile csv(dir + "/scored.csv");
    QVERIFY(csv.open(QIODevice::WriteOnly));
    csv.write(scored_csv(1000));
    csv.close();
    // clone gives an unfitted pipeline with the same settings, which is then fit on the training
    // part alone. The row labels of the protocol are used as row numbers of the CSV. The script
    // prints the largest difference between the class probabilities of the two pipelines on the
    // training rows.
    const QString script = QStringLiteral(
        "import sys, json, pickle\n"
        "import pandas as pd\n"
        "from sklearn.base import clone\n"
        "d = sys.argv[1]\n"
        "m = pickle.load(open(d + '/model.pkl', 'rb'))\n"
        "p = json.load(open(d + '/experiment/score_protocol.json'))\n"
        "df = pd.read_csv(d + '/scored.csv')\n"
        "x = df[['x1', 'x2', 'x3']].astype('float64')\n"
        "train = [int(v) for v in p['training_labels']]\n"
        "held = clone(m['pipeline']).fit(x.loc[train], df.loc[train, 'label'])\n"
        "a = m['pipeline'].predict_proba(x.loc[train])\n"
        "b = held.predict_proba(x.loc[train])\n"
        "print(float(abs(a - b).max()))\n");
    QProcess py;
    py.start("/usr/bin/python3", {"-c", script, dir});
    QVERIFY(py.waitForFinished(60000));
    QVERIFY2(py.exitCode() == 0, py.readAllStandardError().constData());
    QCOMPARE(done->final_model, QStringLiteral("lr"));
    // If the saved model had been fit on the training part, the two pipelines would agree to
    // within rounding. A larger difference shows that the held-out rows went into the final fit.
    QVERIFY2(py.readAllStandardOutput().trimmed().toDouble() > 1e-6, "the saved model is the training-part model");
  }

  // On a trend with a weekly pattern the regression forecaster wins on the validation days, well below the
  // straight trend, and the score says how it was measured.
  void time_series_forecaster_beats_the_trend() {
    QVERIFY(upload("/home/ubuntu/in/weekly.csv", weekly_series_csv()));
    QVERIFY(load("/home/ubuntu/in/weekly.csv").success);
    auto c = config("time_series", "sales");
    c->time_feature = QStringLiteral("day");
    c->time_frequency = QStringLiteral("D");
    QString log;
    auto done = build(c, &log);
    QVERIFY(done);
    QVERIFY2(done->state == QLatin1String("completed"), qPrintable(done->errors));
    QCOMPARE(done->final_model, QStringLiteral("reg"));
    // A missing log line gives -1, which the next check catches before the ratio is compared.
    const double reg = logged_mae(log, "reg"), trend = logged_mae(log, "trend");
    QVERIFY2(reg > 0 && trend > 0, qPrintable(log));
    // The trend alone cannot follow weekday effects between -10 and +8, so the regression must get
    // below 60 % of its error.
    QVERIFY2(reg < trend * 0.6, qPrintable(log));
    QVERIFY(done->score);
    // The noise lies between -2 and 2, about 1 on average in absolute value, so an error below 2
    // means that trend and week were both learnt.
    QVERIFY2(*done->score < 2.0, qPrintable(log));
    QVERIFY2(done->score_note.contains("last 80 periods held out"), qPrintable(done->score_note));
    QVERIFY2(done->score_note.contains("Daily frequency (of the Time Sample step)"), qPrintable(done->score_note));
  }

  void forecasters_data() {
    QTest::addColumn<QString>("kind");
    // Passed on to least_squares_baseline, where an empty season means trend only. The 60 weekly
    // rows cover less than two years, too short for a yearly pattern to be seen twice.
    QTest::addColumn<QString>("season");
    QTest::addColumn<QString>("frequency");
    QTest::newRow("400 daily, weekly pattern") << "daily"
                                               << "weekday"
                                               << "Daily frequency (inferred from the dates)";
    QTest::newRow("120 monthly, yearly pattern") << "monthly"
                                                 << "month"
                                                 << "Monthly frequency (inferred from the dates)";
    QTest::newRow("60 weekly") << "weekly"
                               << ""
                               << "Weekly frequency (inferred from the dates)";
  }
  // Without a Time Sample step the series is forecast at the step of its own dates, with the calendar terms its
  // history covers twice, as well as least squares on trend and season on the same held-out tail.
  void forecasters() {
    QFETCH(QString, kind);
    QFETCH(QString, season);
    QFETCH(QString, frequency);
    const QByteArray csv = forecast_series_csv(kind);
    QVERIFY(upload("/home/ubuntu/in/fc_" + kind + ".csv", csv));
    QVERIFY(load("/home/ubuntu/in/fc_" + kind + ".csv").success);
    auto c = config("time_series", "sales");
    // time_frequency stays unset, which is what makes the build infer the step from the dates.
    c->time_feature = QStringLiteral("day");
    QString log;
    auto done = build(c, &log);
    QVERIFY(done);
    QVERIFY2(done->state == QLatin1String("completed"), qPrintable(done->errors + "\n" + log));
    const double baseline = least_squares_baseline(csv, season);
    QVERIFY(baseline > 0);
    QVERIFY(done->score);
    // The baseline is fit and measured on the same split, 320 and 80 rows for the daily series. A
    // baseline of 1.0 would allow a score of up to 1.2.
    QVERIFY2(*done->score <= 1.2 * baseline,
             qPrintable(QStringLiteral("%1 against %2\n%3").arg(*done->score).arg(baseline).arg(log)));
    QVERIFY2(done->score_note.contains(frequency), qPrintable(done->score_note));
    // The choice is made on a validation tail before the held-out one.
    QVERIFY2(log.contains("validation periods (model search)"), qPrintable(log));

    Step p(StepType::NODE_PREDICT, StepParams{{StepParam::MODEL_CONF_FILE, done->model_dir + "/model.json"},
                                              {StepParam::NEW_COLUMN_NAME, QStringLiteral("predicted sales")},
                                              {StepParam::COLUMN_LIST, QStringList()},
                                              {StepParam::MODEL_PROBLEM_TYPE, QStringLiteral("time_series")},
                                              {StepParam::MODEL_FORECAST_HORIZON, 12}});
    QStringList issues;
    auto df = run_steps({p}, &issues);
    QVERIFY2(df && issues.isEmpty(), qPrintable(issues.join("\n")));
    // Lines end with a line break, so the breaks minus the header give the rows: 401 - 1 = 400 for
    // the daily series.
    const qint64 rows = csv.count('\n') - 1;
    QCOMPARE(df->row_count(), rows + 12);
    const int day = df->column_index("day");
    QDate expected = QDate::fromString(df->value_text(rows - 1, day).left(10), Qt::ISODate);
    for (qint64 i = rows; i < rows + 12; ++i) {
      // The expected date moves on from the sheet's last one by the series' own step. The monthly
      // series ends on 1 December 2023, so its first forecast row is 1 January 2024.
      expected = kind == QLatin1String("monthly") ? expected.addMonths(1)
                                                  : expected.addDays(kind == QLatin1String("weekly") ? 7 : 1);
      QCOMPARE(QDate::fromString(df->value_text(i, day).left(10), Qt::ISODate), expected);
    }
  }

  void forecasts_in_a_row_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("forecasts");
    QTest::newRow("daily, one forecast") << "daily" << 1;
    QTest::newRow("daily, two forecasts") << "daily" << 2;
    QTest::newRow("monthly, one forecast") << "monthly" << 1;
    QTest::newRow("monthly, two forecasts") << "monthly" << 2;
  }
  // A forecast on a sheet that holds one already continues the series: its 12 rows are dated after the sheet's
  // last date, one period apart, and hold what one forecast of 24 periods from the same fit holds for them (the
  // trend moves on); the earlier forecast's rows keep their column and get the new one's values of their dates.
  void forecasts_in_a_row() {
    QFETCH(QString, kind);
    QFETCH(int, forecasts);
    const QByteArray csv = forecast_series_csv(kind);
    const QString path = "/home/ubuntu/in/row_" + kind + ".csv";
    QVERIFY(upload(path, csv));
    QVERIFY(load(path).success);
    auto c = config("time_series", "sales");
    c->time_feature = QStringLiteral("day");
    auto done = build(c);
    QVERIFY(done);
    QVERIFY2(done->state == QLatin1String("completed"), qPrintable(done->errors));
    // Makes a step with a free column name and horizon, so that the reference and the forecasts in
    // a row come from the same saved model.
    const auto predict = [&](const QString& name, int horizon) {
      return Step(StepType::NODE_PREDICT, StepParams{{StepParam::MODEL_CONF_FILE, done->model_dir + "/model.json"},
                                                     {StepParam::NEW_COLUMN_NAME, name},
                                                     {StepParam::COLUMN_LIST, QStringList()},
                                                     {StepParam::MODEL_PROBLEM_TYPE, QStringLiteral("time_series")},
                                                     {StepParam::MODEL_FORECAST_HORIZON, horizon}});
    };
    QStringList issues;
    // The reference: one forecast of 24 periods.
    auto one = run_steps({predict("p", 24)}, &issues);
    QVERIFY2(one && issues.isEmpty(), qPrintable(issues.join("\n")));
    // Loading again removes the 24 reference rows; otherwise the forecasts below would continue
    // after them.
    QVERIFY(load(path).success);
    QList<Step> steps{predict("predicted sales", 12)};
    if (forecasts == 2) steps << predict("predicted sales 2", 12);
    // Both forecasts go in one request, so the second step works on the sheet that the first has
    // already lengthened.
    auto df = run_steps(steps, &issues);
    QVERIFY2(df && issues.isEmpty(), qPrintable(issues.join("\n")));
    const qint64 rows = csv.count('\n') - 1;
    QCOMPARE(df->row_count(), rows + 12 * forecasts);
    const int day = df->column_index("day"), ref_day = one->column_index("day");
    // The column of the last forecast, which has values for the rows of an earlier forecast as
    // well.
    const int col = df->column_index(forecasts == 2 ? "predicted sales 2" : "predicted sales");
    const int ref = one->column_index("p");
    QVERIFY(col >= 0 && ref >= 0);
    const auto date_of = [](const std::shared_ptr<const DataFrame>& f, qint64 r, int c) {
      return QDate::fromString(f->value_text(r, c).left(10), Qt::ISODate);
    };
    QDate expected = date_of(df, rows - 1, day);
    for (qint64 i = rows; i < rows + 12 * forecasts; ++i) {
      expected = kind == QLatin1String("monthly") ? expected.addMonths(1) : expected.addDays(1);
      QCOMPARE(date_of(df, i, day), expected);
      QCOMPARE(date_of(one, i, ref_day), expected);
      // Forecast rows hold no actual sales, also those that the second step found already in the
      // sheet.
      QVERIFY(df->is_null(i, df->column_index("sales")));
    }
    // Every forecast row of the last forecast's column (the first forecast's rows too) as the one forecast.
    for (qint64 i = rows; i < rows + 12 * forecasts; ++i)
      QVERIFY2(
          std::abs(df->iat(i, col).toDouble() - one->iat(i, ref).toDouble()) < 1e-6,
          qPrintable(
              QStringLiteral("row %1: %2 against %3").arg(i).arg(df->value_text(i, col), one->value_text(i, ref))));
    if (forecasts == 1) return;
    // The first forecast stays in its own column; the second's rows are not a copy of it.
    const int first = df->column_index("predicted sales");
    QVERIFY(first >= 0);
    for (qint64 i = rows; i < rows + 12; ++i)
      QVERIFY(std::abs(df->iat(i, first).toDouble() - one->iat(i, ref).toDouble()) < 1e-6);
    // The first forecast ends after its own 12 rows: the rows that the second one added have no
    // value in its column.
    QVERIFY(df->is_null(rows + 12, first));
    double moved = 0;
    for (qint64 i = rows; i < rows + 12; ++i)
      moved = std::max(moved, std::abs(df->iat(i + 12, col).toDouble() - df->iat(i, first).toDouble()));
    // Twelve periods further on the trend alone adds 12 * 0.3 = 3.6 to the daily series and 12 *
    // 1.5 = 18 to the monthly one. A second forecast that repeated the first would give 0 here.
    QVERIFY2(moved > 1.0, qPrintable(QString::number(moved)));
  }

  // The default selection of the top 95 % of the inputs by importance leaves scikit-learn's diabetes table
  // without sex: the result and the build log name it.
  void feature_selection_names_what_it_leaves_out() {
    QProcess py;
    // The table comes with scikit-learn, so it is printed as CSV by the same Python instead of
    // being kept beside the test.
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"), QStringLiteral("from sklearn.datasets import load_diabetes\n"
                                                   "print(load_diabetes(as_frame=True).frame.to_csv(index=False))")});
    QVERIFY(py.waitForFinished(60000) && py.exitCode() == 0);
    QVERIFY(upload("/home/ubuntu/in/diabetes.csv", py.readAllStandardOutput()));
    QVERIFY(load("/home/ubuntu/in/diabetes.csv").success);
    QString log;
    auto done = build(config("regression", "target", "lr"), &log);
    QVERIFY(done);
    QVERIFY2(done->state == QLatin1String("completed"), qPrintable(done->errors));
    const QString line =
        QStringLiteral("Left out of the inputs by the feature selection (top 95 % by importance): sex");
    QVERIFY2(done->score_note.contains(line), qPrintable(done->score_note));
    QVERIFY2(log.contains(line), qPrintable(log));
    // Every input kept: nothing said.
    auto all = config("regression", "target", "lr");
    // config() sets 95, so the percentage has to be raised by hand for the case that keeps all
    // inputs.
    all->feature_selection_percent = 100;
    auto kept = build(all, &log);
    QVERIFY(kept && kept->state == QLatin1String("completed"));
    QVERIFY2(!kept->score_note.contains("feature selection"), qPrintable(kept->score_note));
  }

  void small_tables_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QString>("outcome");  // "completed", "failed" or "refused", and what the result says
    QTest::addColumn<QString>("says");
    for (int rows : {10, 11, 12, 20}) {
      // The tables of 10, 11 and 12 rows expect the k-nearest neighbours note for three classes,
      // while 20 rows expect no skipped algorithm.
      const bool few = rows <= 12;
      QTest::addRow("%d rows, two classes", rows) << rows << "two classes"
                                                  << ""
                                                  << "completed"
                                                  << "";
      QTest::addRow("%d rows, three classes", rows)
          << rows << "three classes"
          << ""
          << "completed" << (few ? "K Neighbors Classifier skipped: too few rows" : "");
      QTest::addRow("%d rows, regression", rows) << rows << "regression"
                                                 << ""
                                                 << "completed"
                                                 << "";
    }
    QTest::newRow("10 rows, three classes, k-nearest neighbours only")
        << 10 << "three classes"
        << "knn"
        << "failed"
        << "None of the algorithms could learn from these 10 rows: K Neighbors Classifier skipped: too few rows";
    QTest::newRow("10 rows, regression on text") << 10 << "text regression"
                                                 << ""
                                                 << "refused"
                                                 << "The objective column 'y' is not numeric ('low' in row 1)";
  }
  // A small table completes with the algorithms that cannot learn from it named, fails only when none can, and
  // is refused at the start in the words the application gives for the same rows.
  void small_tables() {
    QFETCH(int, rows);
    QFETCH(QString, kind);
    QFETCH(QString, limit);
    QFETCH(QString, outcome);
    QFETCH(QString, says);
    const QString file =
        QStringLiteral("/home/ubuntu/in/small_%1_%2.csv").arg(rows).arg(QString(kind).replace(' ', '_'));
    QVERIFY(upload(file, small_csv(rows, kind)));
    QVERIFY(load(file).success);
    // "text regression" matches as well, so a regression is asked for on a text objective, which
    // is what has to be refused.
    const bool numeric = kind.contains("regression");
    auto c = config(numeric ? "regression" : "classification", "y", limit);
    if (outcome == QLatin1String("refused")) {
      auto r = ask(c, false);
      QVERIFY(r);
      QCOMPARE(r->op_result.error_code, OPResultErrorCode::INVALID_INPUT);
      QVERIFY2(r->op_result.msg.startsWith(says), qPrintable(r->op_result.msg));
      auto [df, dr] = api_manager_glbl().get_df(w_.client, GetDFRequest(QStringLiteral("ALL"), 100000));
      QVERIFY(df);
      // The rule is evaluated here on the rows fetched from the worker, and its sentence must
      // equal the worker's answer word for word.
      QCOMPARE(r->op_result.msg, ModelObjective::refusal(*df, ModelType::REGRESSION, "y"));
      return;
    }
    QString log;
    auto done = build(c, &log);
    QVERIFY(done);
    QCOMPARE(done->state, outcome);
    if (outcome == QLatin1String("failed")) {
      // Only the first line of the errors is compared, as more detail may follow it.
      QVERIFY2(done->errors.section('\n', 0, 0).startsWith(says), qPrintable(done->errors));
      return;
    }
    QVERIFY(done->score);
    if (!says.isEmpty()) {
      QVERIFY2(done->score_note.contains(says), qPrintable(done->score_note));
      QVERIFY2(log.contains(says), qPrintable(log));
    } else {
      // With nothing expected, the note must not speak of skipped algorithms at all.
      QVERIFY2(!done->score_note.contains("skipped"), qPrintable(done->score_note));
    }
  }

  void identifier_rule_data() {
    QTest::addColumn<int>("distinct");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("refused");
    QTest::newRow("13 of 15 (86.7 %)") << 13 << 15 << false;
    QTest::newRow("89 of 100") << 89 << 100 << false;
    // The limit itself: 90 of 100 is exactly 90 % and refused, while 89 is accepted.
    QTest::newRow("90 of 100") << 90 << 100 << true;
    QTest::newRow("91 of 100") << 91 << 100 << true;
  }
  // One rule: 90 % or more distinct values refuse a classification, in the application's words.
  void identifier_rule() {
    QFETCH(int, distinct);
    QFETCH(int, rows);
    QFETCH(bool, refused);
    const QString file = QStringLiteral("/home/ubuntu/in/distinct_%1_%2.csv").arg(distinct).arg(rows);
    QVERIFY(upload(file, distinct_csv(distinct, rows)));
    QVERIFY(load(file).success);
    auto [df, dr] = api_manager_glbl().get_df(w_.client, GetDFRequest(QStringLiteral("ALL"), 100000));
    QVERIFY(df);
    const QString app_words = ModelObjective::refusal(*df, ModelType::CLASSIFICATION, "code");
    // The application's rule is checked against the table first, so a mismatch further down points
    // at the worker's side.
    QCOMPARE(app_words.contains("looks like an identifier"), refused);
    auto c = config("classification", "code", "nb");
    auto r = ask(c, false);
    QVERIFY(r);
    if (refused) {
      QCOMPARE(r->op_result.error_code, OPResultErrorCode::INVALID_INPUT);
      QCOMPARE(r->op_result.msg, app_words);
      return;
    }
    QVERIFY2(r->op_result.success, qPrintable(r->op_result.msg));
    // An accepted start is followed to its end, whatever the outcome, because a build still
    // running would make the next start fail with BUSY.
    QVERIFY(QTest::qWaitFor(
        [&] {
          auto st = ask(r->model_config, true);
          return st && st->model_config && st->model_config->state != QLatin1String("running");
        },
        60000));
  }

  void leaks_data() {
    QTest::addColumn<QString>("objective");
    QTest::newRow("label") << "label";
  }
  // Every column a prediction step added is left out of the next build, whatever its name, and the build log and
  // the result say so; a near copy of the objective that no step added stays and is pointed out.
  void leaks() {
    QFETCH(QString, objective);
    QByteArray csv = "x1,x2,x3,label,near\n";
    QRandomGenerator g(3);
    for (int i = 0; i < 400; ++i) {
      const double x1 = g.bounded(10.0), x2 = g.bounded(10.0), x3 = g.bounded(10.0);
      const bool yes = x1 + 0.5 * x2 + g.bounded(6.0) > 10;
      const char* label = yes ? "yes" : "no";
      // The label is turned round in rows 0, 40, 80 and so on, 10 of 400, so near agrees in 390
      // rows, the 97.5 % that the note must state.
      const char* near = i % 40 == 0 ? (yes ? "no" : "yes") : label;
      csv += QStringLiteral("%1,%2,%3,%4,%5\n")
                 .arg(x1, 0, 'f', 3)
                 .arg(x2, 0, 'f', 3)
                 .arg(x3, 0, 'f', 3)
                 .arg(label, near)
                 .toUtf8();
    }
    QVERIFY(upload("/home/ubuntu/in/leaks.csv", csv));
    QVERIFY(load("/home/ubuntu/in/leaks.csv").success);
    auto first = build(config("classification", objective, "lr"));
    QVERIFY(first && first->state == QLatin1String("completed"));
    // One prediction column has the usual name and the other one that does not give it away. The
    // second is also renamed, so leaving it out cannot rest on the name alone.
    QList<Step> steps;
    for (const QString& name : {QStringLiteral("predicted ") + objective, QStringLiteral("pred cw")})
      steps << Step(StepType::NODE_PREDICT,
                    StepParams{{StepParam::MODEL_CONF_FILE, first->model_dir + "/model.json"},
                               {StepParam::NEW_COLUMN_NAME, name},
                               {StepParam::COLUMN_LIST, QStringList()},
                               {StepParam::MODEL_PROBLEM_TYPE, QStringLiteral("classification")}});
    // A prediction column renamed afterwards is still one.
    steps << Step(StepType::RENAME_COLUMN, StepParams{{StepParam::FROM_COLUMN_NAME, QStringLiteral("pred cw")},
                                                      {StepParam::TO_COLUMN_NAME, QStringLiteral("pred api")}});
    QStringList issues;
    auto df = run_steps(steps, &issues);
    QVERIFY2(df && issues.isEmpty(), qPrintable(issues.join("\n")));
    QVERIFY(df->column_index("pred api") >= 0);
    QString log;
    // Built on the sheet as the steps left it, without loading the file again, since the added
    // columns are what this build must recognise.
    auto done = build(config("classification", objective, "lr,dt"), &log);
    QVERIFY(done);
    QVERIFY2(done->state == QLatin1String("completed"), qPrintable(done->errors));
    QCOMPARE(done->input_columns, (QStringList{"x1", "x2", "x3", "near"}));
    const QString said =
        QStringLiteral("Left out of the inputs (columns added by prediction steps): predicted %1, pred api")
            .arg(objective);
    QVERIFY2(log.contains(said), qPrintable(log));
    QVERIFY2(done->score_note.contains(said), qPrintable(done->score_note));
    QVERIFY2(done->score_note.contains("'near' agrees with the objective in 97.5 % of the rows"),
             qPrintable(done->score_note));
  }

  // Abort ends the running build on the worker: no Python is left, the folder is marked and offers no model,
  // the build reads as aborted, and a new build starts at once.
  void abort_a_running_build() {
    QByteArray csv = "a,b,kind\n";
    // 60,000 rows of five classes for a random forest. The build has to be still running when the
    // abort arrives.
    for (int i = 0; i < 60000; ++i)
      csv += QStringLiteral("%1,%2,%3\n").arg(i % 97).arg((i * 7) % 89).arg(i % 5).toUtf8();
    QVERIFY(upload("/home/ubuntu/in/long.csv", csv));
    QVERIFY(load("/home/ubuntu/in/long.csv").success);
    auto c = config("classification", "kind", "rf");
    auto start = ask(c, false);
    QVERIFY(start && start->op_result.success);
    // The abort is sent once a driver process is seen at work, so there is a run for it to end.
    QVERIFY(QTest::qWaitFor([&] { return !bridge_pids(w_.home).isEmpty(); }, 20000));
    CreateModelRequest abort(start->model_config, true, 0);
    // An abort travels as a check request with this flag set, carrying the configuration that the
    // start answered.
    abort.abort = true;
    auto r = std::dynamic_pointer_cast<CreateModelResponse>(api_manager_glbl().get_response(abort, w_.client));
    QVERIFY(r);
    QVERIFY2(r->op_result.success, qPrintable(r->op_result.msg));
    QCOMPARE(r->op_result.msg, QStringLiteral("Model build aborted"));
    QCOMPARE(r->model_config->state, CoreDef::MODEL_STATE_ABORTED);
    // Checked without waiting: by the time the abort is answered the processes must already be
    // gone.
    QVERIFY2(bridge_pids(w_.home).isEmpty(), qPrintable(bridge_pids(w_.home).join(",")));
    const QString dir = real(start->model_config->model_dir);
    // The marker is what remains in the folder, and no pickle may be there that could be taken for
    // a finished model.
    QVERIFY(QFileInfo::exists(dir + "/" + CoreDef::MODEL_ABORTED_MARKER));
    QVERIFY(!QFileInfo::exists(dir + "/model.pkl"));
    auto check = ask(start->model_config, true);
    QVERIFY(check && check->op_result.success);
    // A later check still finds the build and reports it as aborted, unlike the NOT_FOUND of a
    // worker without a build.
    QCOMPARE(check->model_config->state, CoreDef::MODEL_STATE_ABORTED);
    auto meta = std::dynamic_pointer_cast<GetModelMetaResponse>(api_manager_glbl().get_response(
        GetModelMetaRequest(std::nullopt, start->model_config->model_dir + "/model.json"), w_.client));
    QVERIFY(meta && !meta->op_result.success);
    QVERIFY2(meta->op_result.msg.contains("aborted"), qPrintable(meta->op_result.msg));
    // Nothing left to abort; a new build starts at once.
    r = std::dynamic_pointer_cast<CreateModelResponse>(api_manager_glbl().get_response(abort, w_.client));
    QVERIFY(r && r->op_result.error_code == OPResultErrorCode::NOT_FOUND);
    auto again = ask(config("classification", "kind", "nb"), false);
    QVERIFY2(again && again->op_result.success, again ? qPrintable(again->op_result.msg) : "no answer");
    // The new build is followed to completion, so the worker is idle when cleanupTestCase stops
    // it.
    QVERIFY(QTest::qWaitFor(
        [&] {
          auto st = ask(again->model_config, true);
          return st && st->model_config && st->model_config->state == CoreDef::MODEL_STATE_COMPLETED;
        },
        60000));
  }
};

QTEST_GUILESS_MAIN(TestWorkerModels)
#include "tst_worker_models.moc"
