/*
 * Drives a worker through the requests a client sends and checks both its answers and the files
 * that appear under its home directory on the local disk. The test functions share one worker, one
 * connection and one worksheet, and Qt Test runs them in declaration order. The people.csv
 * worksheet loaded by the upload test is therefore the data that later functions sort, save,
 * export, profile and generate code from. Requests name files as /home/ubuntu/..., while the
 * checks open the same files below home_. Steps run after their request has been answered, so the
 * tests poll the worker until it is idle before comparing results.
 */
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <future>

#include "../../../core/worker/driver_registry.h"
#include "core/common/sim_worker.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/api_manager/create_profile_request.h"
#include "tavrixcore/api_manager/deploy_workflow_request.h"
#include "tavrixcore/api_manager/download_files_request.h"
#include "tavrixcore/api_manager/export_data_request.h"
#include "tavrixcore/api_manager/generate_code_request.h"
#include "tavrixcore/api_manager/generate_code_response.h"
#include "tavrixcore/api_manager/get_file_status_request.h"
#include "tavrixcore/api_manager/get_file_status_response.h"
#include "tavrixcore/api_manager/get_ws_state_request.h"
#include "tavrixcore/api_manager/get_ws_state_response.h"
#include "tavrixcore/api_manager/load_ws_request.h"
#include "tavrixcore/api_manager/load_ws_response.h"
#include "tavrixcore/api_manager/run_script_request.h"
#include "tavrixcore/api_manager/run_script_response.h"
#include "tavrixcore/api_manager/run_steps_request.h"
#include "tavrixcore/api_manager/save_ws_request.h"
#include "tavrixcore/api_manager/stop_test_code_request.h"
#include "tavrixcore/api_manager/test_code_request.h"
#include "tavrixcore/api_manager/test_code_response.h"
#include "tavrixcore/api_manager/upload_file_request.h"
#include "tavrixcore/cloud_def/cloud_instances.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/cloud_node/cloud_manager.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_def/tvx_conn.h"
#include "tavrixcore/sim/node_paths.h"
#include "tavrixcore/sim/sim_env.h"
#include "tavrixcore/sim/sim_node_launcher.h"
#include "tavrixcore/steps/step.h"

using namespace tavrixcore;

namespace {

using tavrix_test::gone;

// Gives one ascending sort in the JSON form that RunStepsRequest takes. The column name is not
// checked here, so a name that does not exist still yields a well-formed step that fails only when
// the worker runs it; the upload test relies on this.
QJsonObject sort_dict(const QString& col) {
  return Step(StepType::SORT,
              StepParams{{StepParam::COLUMN_LIST, QStringList{col}}, {StepParam::ASCENDING_LIST, QVariantList{true}}})
      .to_dict(SecretForm::CLEAR);
}

}  // namespace

// The slots depend on each other through the worksheet: the undo test expects it at its load step,
// and the code tests sample whatever steps are then in force. A slot picked alone on the command
// line finds no worksheet loaded, and a new slot that runs steps should leave the worksheet as its
// successors expect it.
class TestWorkerSession : public QObject {
  Q_OBJECT

  std::shared_ptr<CloudNode> node_;
  // The shared connection. A slot that sends from another thread takes its own copy of the
  // pointer, which keeps the client alive for as long as that thread needs it.
  std::shared_ptr<WebsClient> client_;
  // Local directory that the worker presents as /home/ubuntu: a file requested as
  // /home/ubuntu/in/people.csv is checked here as home_ + "/in/people.csv".
  QString home_;

  // Polls the worksheet state until the worker is no longer busy and returns the last state
  // polled. Running out of time is not reported as such: the caller then gets a state still marked
  // busy, or null if no state came. An issue is reported by one poll only, so a caller that wants
  // the issues must read them from this result and not call again first.
  std::shared_ptr<GetWSStateResponse> wait_idle() {
    std::shared_ptr<GetWSStateResponse> st;
    (void)QTest::qWaitFor(
        [&] {
          st = std::dynamic_pointer_cast<GetWSStateResponse>(
              api_manager_glbl().get_response(GetWSStateRequest(), client_));
          // A missing answer counts as not idle yet, so polling goes on instead of dereferencing
          // null.
          return st && !st->busy;
        },
        20000);
    return st;
  }

  // Runs a script file that already lies in the worker's home, named by its /home/ubuntu path.
  // With wait false the answer comes back while the script may still be running, so its output and
  // exit code are not in it.
  std::shared_ptr<RunScriptResponse> script(const QString& path, bool sudo = false, bool wait = true) {
    return std::dynamic_pointer_cast<RunScriptResponse>(
        api_manager_glbl().get_response(RunScriptRequest(path, sudo, wait), client_));
  }

 private slots:
  // Qt Test calls this once before the first test function, and a failed check here keeps all test
  // functions from running. The memory limit has to be set before the worker is launched, as the
  // worker takes it over at its start.
  void initTestCase() {
    // The application's Python memory limit, which the worker it starts keeps to (see python_keeps_the_limit).
    core_conf_glbl().python__memory_limit.set(QStringLiteral("3GB"));
    const tavrix_test::SimWorker w = tavrix_test::launch_local_worker();
    QVERIFY2(w.ok(), qPrintable(w.error));
    node_ = w.node;
    client_ = w.client;
    home_ = w.home;
  }
  // Runs even when initTestCase failed, so client_ may be null; resetting a null pointer does
  // nothing. The connection is dropped before the workers are stopped, and anything
  // stop_sim_workers returns fails the run.
  void cleanupTestCase() {
    client_.reset();
    QVERIFY(tavrix_test::stop_sim_workers().isEmpty());
  }

  // Uploads a small table, loads it as the shared worksheet and runs steps on it, then resets it
  // to the load step for the next test.
  void upload_load_steps_sample() {
    // The rows are in neither name nor age order, and the two sorts differ: by name amy, bob, zoe;
    // by age amy (25), zoe (30), bob (41). A sort that did not run, or ran on the wrong column,
    // therefore shows.
    const QByteArray csv = "name,age,born\nzoe,30,1994-05-01\namy,25,1999-02-28\nbob,41,1983-11-30\n";
    // The bytes travel as the payload: a last chunk that does not complete the file is refused.
    auto up = api_manager_glbl().get_op_result(
        UploadFileRequest("/home/ubuntu/in/people.csv", 0, csv.size(), 1.7e9, true), client_);
    QCOMPARE(up.error_code, OPResultErrorCode::INVALID_INPUT);
    // A refused upload must not leave a partial file under the final name.
    QVERIFY(!QFileInfo::exists(home_ + "/in/people.csv"));
    WebsClient& c = *client_;
    // The request is the same as the refused one; only the csv bytes sent along with it make it
    // acceptable.
    auto resp =
        c.send(UploadFileRequest("/home/ubuntu/in/people.csv", 0, csv.size(), 1.7e9, true), 10000, csv, "bytes");
    QVERIFY(resp->op_result.success);
    QFile f(home_ + "/in/people.csv");
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), csv);
    // The 1.7e9 in the request is the file's modification time in seconds since the epoch, and the
    // worker stamps the written file with it.
    QCOMPARE(QFileInfo(home_ + "/in/people.csv").lastModified().toSecsSinceEpoch(), 1700000000);

    auto load = std::dynamic_pointer_cast<LoadWSResponse>(
        api_manager_glbl().get_response(LoadWSRequest(std::make_shared<NodeFileConnConf>("/home/ubuntu/in/people.csv"),
                                                      nullptr, SamplingSettings(), "ws-1", std::nullopt),
                                        client_));
    QVERIFY(load);
    QVERIFY2(load->op_result.success, qPrintable(load->op_result.msg + load->op_result.details));
    QCOMPARE(load->row_count, 3);
    QCOMPARE(load->ws_uuid, QStringLiteral("ws-1"));
    // The load counts as the first step, so the list has 1 entry here, 2 after one sort, and 1
    // again after a reset with an empty list.
    QCOMPARE(load->step_dict_list.size(), 1);

    // Success here means only that the steps were accepted. Whether they worked shows in the issue
    // list of the state polled afterwards, as the sort on a missing column further down proves:
    // its request succeeds too.
    QVERIFY(api_manager_glbl().get_op_result(RunStepsRequest({sort_dict("name")}, false), client_).success);
    auto st = wait_idle();
    QVERIFY(st);
    QCOMPARE(st->step_dict_list.size(), 2);
    QVERIFY(st->async_op_issues_json_list->isEmpty());
    // The sort covers the whole table before the first 2 rows are taken: amy and bob come back,
    // although zoe is the first row of the file.
    auto [df, dr] = api_manager_glbl().get_df(client_, GetDFRequest(QStringLiteral("TOP"), 2));
    QVERIFY2(dr.success, qPrintable(dr.msg + dr.details));
    QCOMPARE(df->row_count(), 2);
    QCOMPARE(df->value_text(0, 0), QStringLiteral("amy"));
    QCOMPARE(df->value_text(1, 0), QStringLiteral("bob"));
    QVERIFY(df->column_date_only(2));  // a date column stays a date on the worker and on the way back
    QCOMPARE(df->value_text(0, 2), QStringLiteral("1999-02-28"));

    // A failing step becomes an issue of the next state poll, once.
    QVERIFY(api_manager_glbl().get_op_result(RunStepsRequest({sort_dict("no_such_column")}, false), client_).success);
    st = wait_idle();
    QCOMPARE(st->async_op_issues_json_list->size(), 1);
    // The failed step is not kept: the list still holds the load and the sort by name.
    QCOMPARE(st->step_dict_list.size(), 2);
    st = wait_idle();
    QVERIFY(st->async_op_issues_json_list->isEmpty());
    // reset with an empty list goes back to the load step
    QVERIFY(api_manager_glbl().get_op_result(RunStepsRequest({}, true), client_).success);
    QCOMPARE(wait_idle()->step_dict_list.size(), 1);
  }

  // Undo and redo on the worker start from its kept versions and give the rows of the steps.
  void undo_and_redo_on_the_worker() {
    // Joins the first column of up to three rows, e.g. "amy,bob,zoe". A failure is returned as
    // text in the same string, so the comparison that fails prints the worker's message.
    auto names = [&] {
      auto [df, r] = api_manager_glbl().get_df(client_, GetDFRequest(QStringLiteral("TOP"), 3));
      QStringList out;
      if (!r.success || !df) return QStringLiteral("failed: ") + r.msg;
      for (qint64 i = 0; i < df->row_count(); ++i) out << df->value_text(i, 0);
      return out.join(QLatin1Char(','));
    };
    // With reset true the given steps replace everything after the load; with false they are
    // appended. The result does not cover a step that fails on the worker, which would show only
    // in the row order compared afterwards.
    auto run = [&](const QList<QJsonObject>& steps, bool reset) {
      return api_manager_glbl().get_op_result(RunStepsRequest(steps, reset), client_).success && wait_idle();
    };
    // The worksheet of the test before, back at its load.
    QVERIFY(run({sort_dict("name")}, false));
    QVERIFY(run({sort_dict("age")}, false));
    QCOMPARE(names(), QStringLiteral("amy,zoe,bob"));
    // This is the undo: the steps were load, name, age, and sending the shorter list with reset
    // leaves load and name, 2 entries.
    QVERIFY(run({sort_dict("name")}, true));
    QCOMPARE(wait_idle()->step_dict_list.size(), 2);
    QCOMPARE(names(), QStringLiteral("amy,bob,zoe"));
    // The redo appends the age sort again, giving 3 entries and the order by age: 25, 30, 41.
    QVERIFY(run({sort_dict("age")}, false));
    QCOMPARE(wait_idle()->step_dict_list.size(), 3);
    QCOMPARE(names(), QStringLiteral("amy,zoe,bob"));
    // An empty list with reset undoes all sorts, so the rows are back in file order. The save and
    // export tests rely on the worksheet being left like this.
    QVERIFY(run({}, true));
    QCOMPARE(names(), QStringLiteral("zoe,amy,bob"));
  }

  // Checks the files the worker writes from the worksheet, and that paths or ids leading out of
  // their directory are refused.
  void saves_exports_profiles() {
    // A save answers once the file is written and read back, with the worker's own text.
    const OPResult saved = api_manager_glbl().get_op_result(
        SaveWSRequest("/home/ubuntu/out/people.tvxw", true, "ALL", std::nullopt), client_);
    QVERIFY2(saved.success, qPrintable(saved.msgs_text()));
    QCOMPARE(saved.msg, QStringLiteral("Saved worksheet to /home/ubuntu/out/people.tvxw on the Cloud Worker"));
    QVERIFY(QFileInfo(home_ + "/out/people.tvxw").size() > 0);
    // /etc lies outside the worker's home, so the fixed refusal text comes back and nothing is
    // written.
    const OPResult outside = api_manager_glbl().get_op_result(SaveWSRequest("/etc/people.tvxw", true, {}, {}), client_);
    QCOMPARE(outside.msg, NodePaths::outside_message());
    // A failed write is the answer itself, its first line naming the file as the worker shows it; no issue
    // is left for the next poll.
    QDir().mkpath(home_ + "/out/a_folder.tvxw");
    // A directory already has this name, so writing a file there has to fail.
    const OPResult folder =
        api_manager_glbl().get_op_result(SaveWSRequest("/home/ubuntu/out/a_folder.tvxw", false, {}, {}), client_);
    QVERIFY(!folder.success);
    QVERIFY2(folder.msg.section('\n', 0, 0).contains(QLatin1String("/home/ubuntu/out/a_folder.tvxw")),
             qPrintable(folder.msg));
    // Messages must use the /home/ubuntu path; the real local directory behind it must not show.
    QVERIFY(!folder.msg.contains(home_));
    QVERIFY(wait_idle()->async_op_issues_json_list->isEmpty());

    const OPResult exported_result = api_manager_glbl().get_op_result(
        ExportDataRequest(nullptr, std::make_shared<NodeFileConnConf>("/home/ubuntu/out/x.csv"), nullptr, {}), client_);
    QVERIFY2(exported_result.success, qPrintable(exported_result.msgs_text()));
    QCOMPARE(exported_result.msg, QStringLiteral("Exported data to /home/ubuntu/out/x.csv"));
    QVERIFY(wait_idle()->async_op_issues_json_list->isEmpty());
    QFile out(home_ + "/out/x.csv");
    QVERIFY(out.open(QIODevice::ReadOnly));
    const QByteArray exported = out.readAll();
    // zoe comes first because the worksheet is at its load step; steps left over from an earlier
    // test would change this line.
    QVERIFY(exported.startsWith("name,age,born\nzoe,30,1994-05-01\n"));

    // The markup in the title checks that it is escaped when it goes into the HTML. The report is
    // read only after the worker is idle again.
    QVERIFY(api_manager_glbl().get_op_result(CreateProfileRequest("p-1", "People <b>", true), client_).success);
    QVERIFY(wait_idle());
    QFile prof(home_ + "/.tavrix/profiles/p-1.html");
    QVERIFY(prof.open(QIODevice::ReadOnly));
    const QByteArray html = prof.readAll();
    QVERIFY(html.contains("People &lt;b&gt;"));
    // Lowercased first, so a script tag in any mix of cases is found.
    QVERIFY(!html.toLower().contains("<script"));
    QVERIFY(html.contains("<svg"));
    // The id becomes the file name of the report, as p-1.html above shows, so an id with ../ would
    // lead out of the profiles directory.
    QCOMPARE(api_manager_glbl().get_op_result(CreateProfileRequest("../x", "t", false), client_).error_code,
             OPResultErrorCode::INVALID_INPUT);
  }

  void test_code_on_a_sample() {
    // The code travels as base64 of its UTF-8 bytes, so quotes and line breaks need no escaping.
    // Passing no is_sql value leaves it to the worker to tell Python from SQL.
    auto send = [&](const QString& code, std::optional<bool> is_sql) {
      return std::dynamic_pointer_cast<TestCodeResponse>(api_manager_glbl().get_response(
          TestCodeRequest("TOP", 2, QString::fromLatin1(code.toUtf8().toBase64()), is_sql, std::nullopt), client_));
    };
    auto ok = send("def f(df):\n    print('hello from the worker')\n    return df.head(1)\n", std::nullopt);
    QVERIFY(ok);
    QVERIFY2(ok->op_result.success, qPrintable(ok->op_result.msgs_text() + ok->op_result.details));
    // What the code prints comes back in the message, the resulting table separately as base64
    // CSV.
    QVERIFY(ok->op_result.msg.contains(QLatin1String("hello from the worker")));
    const QString csv = QString::fromUtf8(QByteArray::fromBase64(ok->test_result_csv_b.toLatin1()));
    // The sample has 2 rows and head(1) keeps one, so the CSV has 2 lines: the header and one row.
    QCOMPARE(csv.split('\n', Qt::SkipEmptyParts).size(), 2);
    QVERIFY(csv.startsWith(QLatin1String("name,age")));
    // A runtime error names its exception type and the user's line, as a test in the application does.
    auto key = send("def f(df):\n    x = 1\n    df['y'] = df['no_such_column']\n    return df\n", false);
    QVERIFY(!key->op_result.success);
    QCOMPARE(key->op_result.msg, QStringLiteral("KeyError: 'no_such_column' (line 3)"));
    auto bad = send("def f(df):\n  return (\n", false);
    QVERIFY(!bad->op_result.success);
    QVERIFY2(bad->op_result.details.contains(QLatin1String("SyntaxError")), qPrintable(bad->op_result.details));
    QVERIFY(bad->op_result.msg.contains(QLatin1String("line 2")));
    // Code without a function is SQL; it needs the table name it queries.
    QCOMPARE(send("SELECT * FROM t", std::nullopt)->op_result.error_code, OPResultErrorCode::INVALID_INPUT);
  }

  // The worker's Python keeps to the application's [python] memory_limit, not to the worker's own core.conf.
  void python_keeps_the_limit() {
    // The code reports the limit that applies to the very process it runs in: getrlimit returns a
    // soft and a hard limit, and [0] is the soft one.
    const QString code =
        "def f(df):\n    import resource\n    print('limit', resource.getrlimit(resource.RLIMIT_AS)[0])\n"
        "    return df\n";
    auto ok = std::dynamic_pointer_cast<TestCodeResponse>(api_manager_glbl().get_response(
        TestCodeRequest("TOP", 2, QString::fromLatin1(code.toUtf8().toBase64()), false, std::nullopt), client_));
    QVERIFY(ok);
    QVERIFY2(ok->op_result.success, qPrintable(ok->op_result.msgs_text() + ok->op_result.details));
    // "3GB" is counted in powers of 1024: 3 × 1024 × 1024 × 1024 = 3221225472 bytes.
    QVERIFY2(ok->op_result.msg.contains(QStringLiteral("limit %1").arg(3LL * 1024 * 1024 * 1024)),
             qPrintable(ok->op_result.msg));
  }

  // A stop ends the Python of a running code test at once; the test answers that it was stopped, and the worker
  // process goes on testing.
  void a_stopped_code_test_ends_its_python() {
    // The test's Python names itself: the worker may hold other Python processes, started ahead for later use.
    const QString marker = home_ + QStringLiteral("/endless_test.pid");
    // A marker left from before would be read as the pid of a test that has not started yet.
    QFile::remove(marker);
    const QString code = tavrix_test::endless_code_naming_its_pid(marker);
    // send blocks until the test is answered, so it runs on its own thread while this one sends
    // the stop. The future of std::async waits for its task when destroyed, so a check that fails
    // below still holds this function until send returns.
    auto running = std::async(std::launch::async, [client = client_, code] {
      return client
          ->send(TestCodeRequest("TOP", 2, QString::fromLatin1(code.toUtf8().toBase64()), false, std::nullopt), 60000)
          ->op_result;
    });
    // Only once the pid has been written is the code surely running; a stop sent earlier might
    // meet a test that has not begun.
    QVERIFY(QTest::qWaitFor([&] { return tavrix_test::read_pid(marker) > 0; }, 30000));
    const qint64 python = tavrix_test::read_pid(marker);
    const OPResult stopped = api_manager_glbl().get_op_result(StopTestCodeRequest(), client_);
    QVERIFY2(stopped.success, qPrintable(stopped.msg));
    // The stop and the stopped test are answered separately: the stop succeeds, while the test's
    // own answer says it was cancelled.
    QVERIFY(running.wait_for(std::chrono::seconds(30)) == std::future_status::ready);
    const OPResult answer = running.get();
    QCOMPARE(answer.error_code, OPResultErrorCode::CANCELLED);
    QCOMPARE(answer.msg, QStringLiteral("Test stopped"));
    // Polled, as the process may take a moment longer to disappear than the answer takes to
    // arrive.
    QVERIFY(QTest::qWaitFor([&] { return gone(python); }, 10000));
    auto again = std::dynamic_pointer_cast<TestCodeResponse>(api_manager_glbl().get_response(
        TestCodeRequest("TOP", 2, QString::fromLatin1(QByteArray("def f(df):\n    return df\n").toBase64()), false,
                        std::nullopt),
        client_));
    QVERIFY(again);
    QVERIFY2(again->op_result.success, qPrintable(again->op_result.msg + again->op_result.details));
  }

  // SQL test code runs on the sample under the table name given, in the same locked database as locally.
  void sql_test_code_on_a_sample_data() {
    // Each row gives the SQL, the name under which the sample is visible to it, and the CSV header
    // expected. The last three must fail: a table that does not exist, a statement that changes
    // data, and a read from the file system.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("first_line");  // "" for a failure
    QTest::newRow("query") << "SELECT name FROM people ORDER BY name"
                           << "people"
                           << "name";
    QTest::newRow("other table name") << "SELECT count(*) AS n FROM t"
                                      << "t"
                                      << "n";
    QTest::newRow("unknown table") << "SELECT * FROM nowhere"
                                   << "people"
                                   << "";
    QTest::newRow("writing statement") << "DROP TABLE people"
                                       << "people"
                                       << "";
    QTest::newRow("reading a file") << "SELECT * FROM read_csv('/etc/passwd')"
                                    << "people"
                                    << "";
  }
  void sql_test_code_on_a_sample() {
    QFETCH(QString, sql);
    QFETCH(QString, table);
    QFETCH(QString, first_line);
    auto r = std::dynamic_pointer_cast<TestCodeResponse>(api_manager_glbl().get_response(
        TestCodeRequest("TOP", 2, QString::fromLatin1(sql.toUtf8().toBase64()), true, table), client_));
    QVERIFY(r);
    // Checks both directions at once: a row with a header must succeed, and a row without one must
    // fail.
    QCOMPARE(r->op_result.success, !first_line.isEmpty());
    if (first_line.isEmpty()) return;
    const QStringList lines =
        QString::fromUtf8(QByteArray::fromBase64(r->test_result_csv_b.toLatin1())).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.first(), first_line);
    // The sample has 2 rows, so the name query gives the header and 2 names, 3 lines. The count
    // gives a header and a single number, 2 lines.
    QCOMPARE(lines.size(), first_line == "n" ? 2 : 3);
  }

  // Runs the same steps on the worker and in the generated script and compares the two tables.
  void generated_code_replays_the_steps() {
    // The new column name contains double quotes, so the generator has to quote names correctly
    // for Python. After the steps the ages are amy 25, zoe 31 (was 30) and bob 41.
    const QList<QJsonObject> steps{
        sort_dict("age"),
        Step(StepType::RENAME_COLUMN,
             StepParams{{StepParam::FROM_COLUMN_NAME, "name"}, {StepParam::TO_COLUMN_NAME, "who \"q\""}})
            .to_dict(SecretForm::CLEAR),
        Step(StepType::UPDATE_VALUES,
             StepParams{{StepParam::COLUMN_NAME, "age"}, {StepParam::OLD_VALUE, 30}, {StepParam::NEW_VALUE, 31}})
            .to_dict(SecretForm::CLEAR)};
    QVERIFY(api_manager_glbl().get_op_result(RunStepsRequest(steps, true), client_).success);
    auto st = wait_idle();
    QVERIFY2(st->async_op_issues_json_list->isEmpty(), qPrintable(st->async_op_issues_json_list->join("\n")));
    // The save step is only handed to the code generator and not run on the worksheet, so the
    // worker itself does not create gen.csv.
    const QJsonObject save =
        Step(StepType::SAVE,
             StepParams{{StepParam::CONN_CONF, QVariant::fromValue<ConnConfPtr>(
                                                   std::make_shared<NodeFileConnConf>("/home/ubuntu/out/gen.csv"))}})
            .to_dict(SecretForm::CLEAR);
    auto gen = std::dynamic_pointer_cast<GenerateCodeResponse>(api_manager_glbl().get_response(
        GenerateCodeRequest(TVXEng::PANDAS, {"PYTHON_LIB", "JUPYTER", "AIRFLOW"}, "People", "ann@example.com",
                            OrderedMap(), "people_export", save, std::nullopt, std::nullopt, 1.7e9,
                            QStringLiteral("@daily"), true),
        client_));
    QVERIFY(gen);
    QVERIFY2(gen->op_result.success, qPrintable(gen->op_result.msgs_text() + gen->op_result.details));
    // Each target adds one file, listed in the order the targets were asked for: script, notebook,
    // workflow.
    QCOMPARE(gen->generated_file_paths, QStringList({"/home/ubuntu/exports/people_export/people_export.py",
                                                     "/home/ubuntu/exports/people_export/people_export.ipynb",
                                                     "/home/ubuntu/exports/people_export/people_export_dag.py"}));
    const QString dir = home_ + "/exports/people_export";
    QProcess py;
    py.setWorkingDirectory(dir);
    py.start(core_conf_glbl().python__interpreter.get(), {dir + "/people_export.py"});
    // This is false as well when the interpreter could not be started at all.
    QVERIFY(py.waitForFinished(60000));
    QVERIFY2(py.exitCode() == 0, py.readAllStandardError().constData());
    // Without an output argument the script writes beside the save step's file, never over it.
    QVERIFY(!QFile::exists(home_ + "/out/gen.csv"));
    // The name is made from the save step's file and the export name: gen.csv and people_export
    // give gen_people_export.csv.
    QFile out(home_ + "/out/gen_people_export.csv");
    QVERIFY(out.open(QIODevice::ReadOnly));
    // Fetches the whole worksheet without a row limit. Both texts are trimmed, so a differing
    // final line break does not count.
    auto [df, dr] = api_manager_glbl().get_df(client_, GetDFRequest(QStringLiteral("ALL"), std::nullopt));
    QVERIFY(dr.success);
    QCOMPARE(QString::fromUtf8(out.readAll()).trimmed(), df->to_csv().trimmed());
    QFile nb(dir + "/people_export.ipynb");
    QVERIFY(nb.open(QIODevice::ReadOnly));
    // Text that is not valid JSON gives an empty object, so nbformat would read as 0 and the next
    // check would fail.
    const QJsonObject notebook = QJsonDocument::fromJson(nb.readAll()).object();
    QCOMPARE(notebook.value("nbformat").toInt(), 4);
    QVERIFY(notebook.value("cells").toArray().size() >= 3);
    // No exported file may contain the user name given in the request, and the plain script must
    // take its token from the environment. The workflow file is left out of the second check.
    for (const QString& f : QDir(dir).entryList(QDir::Files)) {
      QFile file(dir + "/" + f);
      QVERIFY(file.open(QIODevice::ReadOnly));
      const QByteArray text = file.readAll();
      QVERIFY2(!text.contains("ann@example.com"), qPrintable(f));
      if (f.endsWith(".py") && !f.endsWith("_dag.py"))
        QVERIFY(text.contains("os.environ.get(\"TAVRIX_REFRESH_TOKEN\")"));
    }
    auto bad = api_manager_glbl().get_op_result(
        GenerateCodeRequest(TVXEng::PANDAS, {"PYTHON_LIB"}, "People", "", OrderedMap(), "../x", std::nullopt,
                            std::nullopt, std::nullopt, std::nullopt, std::nullopt, false),
        client_);
    QCOMPARE(bad.error_code, OPResultErrorCode::NONE);
    QVERIFY(!bad.success);
    // Files are written as exports/<name>/<name>.py, so "../x" would resolve to x.py directly in
    // the home.
    QVERIFY(!QFileInfo::exists(home_ + "/x.py"));
  }

  // Builds a tree with a large file, an empty one, two links and a pipe, then checks what a
  // download sends and what it leaves out.
  void file_status_and_download() {
    QDir().mkpath(home_ + "/tree/sub");
    QFile big(home_ + "/tree/sub/big.bin");
    QVERIFY(big.open(QIODevice::WriteOnly));
    big.write(QByteArray(2 * 1024 * 1024 + 3, 'b'));
    // QFile buffers its writes; closing puts all the bytes on disk before the worker looks at the
    // file.
    big.close();
    QFile empty(home_ + "/tree/empty.txt");
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    // Links and special files are not sent; the answer names each.
    QVERIFY(QFile::link(home_ + "/tree/sub/big.bin", home_ + "/tree/link.bin"));
    QVERIFY(QFile::link(home_ + "/tree/sub", home_ + "/tree/linked"));
    // Opening a pipe for reading blocks until something writes to it, so the worker has to
    // recognise it by its type and not try to read it.
    QCOMPARE(::mkfifo(QFile::encodeName(home_ + "/tree/pipe").constData(), 0600), 0);
    auto fs = std::dynamic_pointer_cast<GetFileStatusResponse>(api_manager_glbl().get_response(
        GetFileStatusRequest({"/home/ubuntu/tree", "/home/ubuntu/missing"}, true), client_));
    QVERIFY(fs && fs->op_result.success);
    // A path that does not exist still gets its own entry and does not fail the request.
    QCOMPARE(fs->file_status_list.size(), 2);
    QList<QPair<QString, qint64>> parts;
    // The chunks arrive through the callback while send waits for the final answer. Their paths
    // are relative to the base directory in the request, so /home/ubuntu/tree/empty.txt arrives as
    // tree/empty.txt.
    auto resp = client_->send(DownloadFilesRequest({"/home/ubuntu/tree"}, "/home/ubuntu", true, {}), 30000, {}, {},
                              nullptr, [&](const WireEnvelope& e) {
                                parts.append({e.body.value("path").toString(), qint64(e.payload.size())});
                              });
    QVERIFY(resp->op_result.success);
    qint64 total = 0;
    for (const auto& p : parts) total += p.second;
    QCOMPARE(total, 2 * 1024 * 1024 + 3);
    // Without a chunk of its own, the empty file would never become known to the receiver.
    QCOMPARE(parts.size(), 4);  // three chunks of big.bin and one empty chunk
    QVERIFY(parts.contains(QPair<QString, qint64>("tree/empty.txt", 0)));
    // The first message is left out of the comparison; each skipped entry follows with its own
    // line. The linked directory is not followed either, so big.bin is sent once.
    QCOMPARE(resp->op_result.msgs.mid(1),
             QStringList({"Skipped the symbolic link tree/link.bin", "Skipped the symbolic link tree/linked",
                          "Skipped tree/pipe: not a regular file"}));
    QVERIFY(resp->op_result.warning);
    for (const char* name : {"/tree/link.bin", "/tree/linked", "/tree/pipe"}) QVERIFY(QFile::remove(home_ + name));
    // The path resolves to the root directory, two levels above the home.
    auto outside = client_->send(DownloadFilesRequest({"/home/ubuntu/../.."}, "", true, {}));
    QCOMPARE(outside->op_result.msg, NodePaths::outside_message());
  }

  // Only a worker run by a Kubernetes-hosted service deploys workflows; its destination is checked before
  // anything is sent.
  void workflow_deploy_needs_a_service_worker() {
    QDir().mkpath(home_ + "/flows/daily");
    QFile dag(home_ + "/flows/daily/daily_dag.py");
    QVERIFY(dag.open(QIODevice::WriteOnly));
    dag.write("\"\"\"Daily\"\"\"\n");
    dag.close();
    const DeployWorkflowRequest req("wf-default", "ann/daily", "/home/ubuntu/flows/daily");
    // The service file has not been written yet, so the worker answers as a plain one.
    const OPResult plain = api_manager_glbl().get_op_result(req, client_);
    QCOMPARE(plain.error_code, OPResultErrorCode::NOT_SUPPORTED);
    QCOMPARE(plain.msg, QStringLiteral("Workflow deployment needs a Cloud Worker of a Kubernetes service region"));

    QDir().mkpath(home_ + "/.tavrix");
    // With this file in place the running worker counts as a service worker without a restart: the
    // next requests get past NOT_SUPPORTED and fail on their own arguments.
    QFile access(home_ + "/.tavrix/service_node.json");
    QVERIFY(access.open(QIODevice::WriteOnly));
    access.write(QJsonDocument(QJsonObject{{"host_url", "http://127.0.0.1:9"},
                                           {"instance_id", "k-1"},
                                           {"node_service_token", "nst"},
                                           {"owner", "ann"}})
                     .toJson());
    access.close();
    // The first part of the destination must be the owner named in the service file, which is ann,
    // so bob/daily is refused.
    const OPResult other_user =
        api_manager_glbl().get_op_result(DeployWorkflowRequest("wf-default", "bob/daily", req.files_dir_path), client_);
    QCOMPARE(other_user.error_code, OPResultErrorCode::INVALID_INPUT);
    // The destination is right this time, but the files directory resolves to /home/x, outside the
    // home.
    const OPResult outside = api_manager_glbl().get_op_result(
        DeployWorkflowRequest("wf-default", "ann/daily", "/home/ubuntu/../x"), client_);
    QCOMPARE(outside.error_code, OPResultErrorCode::INVALID_INPUT);
    // Later tests expect a plain worker again.
    QVERIFY(QFile::remove(home_ + "/.tavrix/service_node.json"));
  }

  // Each row gives a script's file name, its text, the sudo flag, and text that must occur in its
  // standard output and standard error.
  void scripts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("sudo");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("shell") << "s.sh" << QByteArray("echo hello; pwd\n") << false << "hello"
                           << "";
    QTest::newRow("python") << "p.py" << QByteArray("import sys\nprint('py', sys.argv[0].endswith('p.py'))\n") << false
                            << "py True"
                            << "";
    // If the file name reached a shell unquoted, the part after the semicolon would run and create
    // x.sh in the home; the test checks that no such file appears.
    QTest::newRow("blanks and semicolon are one argument")
        << "a b;touch x.sh" << QByteArray("echo one\n") << false << "one"
        << "";
    // The script still runs and succeeds, only without sudo. The user id it prints is not
    // compared: the expected output is empty, and every text contains the empty string.
    QTest::newRow("sudo is not honoured") << "s2.sh" << QByteArray("id -u\n") << true << ""
                                          << "run_as_sudo is not honoured";
  }
  // The files are written without execute permission and without an interpreter line, so the
  // worker has to choose the interpreter itself.
  void scripts() {
    QFETCH(QString, name);
    QFETCH(QByteArray, text);
    QFETCH(bool, sudo);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QDir().mkpath(home_ + "/scripts");
    QFile f(home_ + "/scripts/" + name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    auto r = script("/home/ubuntu/scripts/" + name, sudo);
    QVERIFY(r);
    QVERIFY2(r->op_result.success, qPrintable(r->op_result.msg + r->op_result.details));
    QVERIFY2(r->std_out.contains(out), qPrintable(r->std_out));
    if (!err.isEmpty()) QVERIFY(r->std_err.contains(err));
    if (name == QLatin1String("shell")) QVERIFY(r->std_out.contains(QFileInfo(home_).canonicalFilePath()));
    QVERIFY(!QFileInfo::exists(home_ + "/x.sh"));
  }

  void install_scripts_mark_drivers() {
    // Goes both ways: each connection kind that is an extension has an install script, and the
    // others have none.
    for (TVXConn kind : all_tvx_conns()) {
      const QString path = home_ + "/tavrix/connectors/install_" + lower_name(kind) + "_driver.sh";
      QCOMPARE(QFileInfo::exists(path), is_extension(kind));
    }
    QVERIFY(!QFileInfo::exists(home_ + "/.tavrix/drivers/oracle"));
    // The mark must not exist before this run, so its presence afterwards is the work of the
    // script. Sudo is asked for but only noted on standard error.
    auto r = script("/home/ubuntu/tavrix/connectors/install_oracle_driver.sh", true);
    QVERIFY(r);
    QVERIFY2(r->op_result.success, qPrintable(r->op_result.msg + r->std_err));
    QVERIFY(r->std_err.contains("run_as_sudo is not honoured"));
    QVERIFY(QFileInfo(home_ + "/.tavrix/drivers/oracle").isFile());
    QVERIFY(driver_registry::driver_installed(home_, TVXConn::ORACLE));
    // Installing one driver must not mark another.
    QVERIFY(!driver_registry::driver_installed(home_, TVXConn::SNOWFLAKE));
  }

  // Calls the driver registry directly on a temporary directory, without the worker, so the shared
  // home keeps its own marks.
  void driver_registry_in_a_home() {
    QTemporaryDir home;
    QVERIFY(!driver_registry::driver_installed(home.path(), TVXConn::HIVE));
    QVERIFY(driver_registry::driver_installed(home.path(), TVXConn::SQLITE));  // built in
    driver_registry::ensure_install_scripts(home.path());
    const QString script = home.filePath(driver_registry::install_script_rel_path(TVXConn::HIVE));
    QVERIFY(script.endsWith("/tavrix/connectors/install_hive_driver.sh"));
    // The mask keeps just these three bits, and none may be set: others can neither read nor write
    // the script, and the group cannot write it.
    QCOMPARE(QFile::permissions(script) & (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::WriteGroup),
             QFileDevice::Permissions());
    QVERIFY(!QFileInfo::exists(home.filePath(driver_registry::install_script_rel_path(TVXConn::POSTGRESQL))));
    // A changed script is written again.
    QFile f(script);
    // The replaced text exits with 1, so the exit code 0 checked below proves that the original
    // script was restored.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("exit 1\n");
    f.close();
    driver_registry::ensure_install_scripts(home.path());
    // The script marks the home it lies in, whatever HOME says.
    QProcess sh;
    // Starts out empty, so the script sees only the two variables inserted here and nothing from
    // the test's own environment.
    QProcessEnvironment env;
    env.insert("HOME", "/nonexistent");
    env.insert("PATH", "/usr/bin:/bin");
    sh.setProcessEnvironment(env);
    sh.start("/bin/sh", {script});
    QVERIFY(sh.waitForFinished(10000));
    QCOMPARE(sh.exitCode(), 0);
    QVERIFY(driver_registry::driver_installed(home.path(), TVXConn::HIVE));
    QVERIFY(!driver_registry::driver_installed(home.path(), TVXConn::TRINO));
    // An image carrying an extension counts as installed.
    driver_registry::mark_template_extension(home.path(), QStringLiteral(" Trino "));
    driver_registry::mark_template_extension(home.path(), QStringLiteral("geo-db"));
    QVERIFY(driver_registry::driver_installed(home.path(), TVXConn::TRINO));
    // The marks are those of hive and trino; the unknown name geo-db leaves no file.
    QCOMPARE(QDir(home.filePath(".tavrix/drivers")).entryList(QDir::Files).size(), 2);
  }

  void scripts_get_a_minimal_environment() {
    QFile f(home_ + "/env.sh");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("env\n");
    f.close();
    // The script prints every variable it inherits, so its output is the environment the worker
    // gives to scripts.
    auto r = script("/home/ubuntu/env.sh");
    QVERIFY(r && r->op_result.success);
    // The home may be reported with links resolved or as the launcher gave it; both are accepted.
    QVERIFY2(
        r->std_out.contains("HOME=" + QFileInfo(home_).canonicalFilePath()) || r->std_out.contains("HOME=" + home_),
        qPrintable(r->std_out));
    QVERIFY2(!r->std_out.contains("TAVRIX_"), qPrintable(r->std_out));
  }

  void scripts_refused_and_not_waited() {
    QCOMPARE(script("/etc/passwd")->op_result.msg, NodePaths::outside_message());
    // A link inside the home to a script outside it is refused too.
    QTemporaryDir outside;
    QFile os(outside.filePath("x.sh"));
    QVERIFY(os.open(QIODevice::WriteOnly));
    os.write("echo escaped\n");
    os.close();
    QVERIFY(QFile::link(outside.filePath("x.sh"), home_ + "/link.sh"));
    QCOMPARE(script("/home/ubuntu/link.sh")->op_result.msg, NodePaths::outside_message());
    // A missing file inside the home gets a different answer from a path outside it.
    QCOMPARE(script("/home/ubuntu/nope.sh")->op_result.error_code, OPResultErrorCode::NOT_FOUND);
    QFile f(home_ + "/slow.sh");
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The relative name slow.out must end up in home_, which also shows that scripts run with the
    // home as working directory.
    f.write("sleep 5; echo done > slow.out\n");
    f.close();
    QElapsedTimer t;
    t.start();
    auto r = script("/home/ubuntu/slow.sh", false, false);
    QVERIFY(r->op_result.success);
    // The script sleeps for 5 seconds, so an answer in under 4 cannot have waited for it. The file
    // that appears later shows that it still ran to its end.
    QVERIFY2(t.elapsed() < 4000, qPrintable(QString::number(t.elapsed())));  // not waited for
    QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(home_ + "/slow.out"); }, 20000));
    // What a worker process started ends with it.
    QFile bg(home_ + "/bg.sh");
    QVERIFY(bg.open(QIODevice::WriteOnly));
    // $$ is the pid of the shell running the script, and the sleep keeps that shell alive long
    // enough to be ended from outside.
    bg.write("echo $$ > bg.pid\nsleep 30\n");
    bg.close();
    // A second worker process on the same node, so that ending it leaves the shared client_
    // connected.
    auto [other, other_id, or_] = api_manager_glbl().create_worker(node_);
    QVERIFY(or_.success);
    QVERIFY(std::dynamic_pointer_cast<RunScriptResponse>(
                api_manager_glbl().get_response(RunScriptRequest("/home/ubuntu/bg.sh", false, false), other))
                ->op_result.success);
    // The shell creates the file before echo fills it, so the size is checked and not just its
    // existence.
    QVERIFY(QTest::qWaitFor([&] { return QFileInfo(home_ + "/bg.pid").size() > 0; }, 5000));
    QFile pid_file(home_ + "/bg.pid");
    QVERIFY(pid_file.open(QIODevice::ReadOnly));
    const qint64 script_pid = pid_file.readAll().trimmed().toLongLong();
    // Seen alive here, so its disappearance after the kill means something.
    QVERIFY(script_pid > 0 && !gone(script_pid));
    // Ending a process by an id the node now uses for another process (a service restarted since) leaves
    // that process and its connection alone.
    QVERIFY(other->is_open());
    QVERIFY(!api_manager_glbl().kill_worker(node_, other_id, QStringLiteral("an-earlier-process")).success);
    QVERIFY(other->is_open());
    QVERIFY(node_->worker_id_list().contains(other_id));
    QVERIFY(!gone(script_pid));
    // With the uuid of the process that really holds the id, the same call goes through.
    QVERIFY(api_manager_glbl().kill_worker(node_, other_id, other->worker_uuid()).success);
    QVERIFY(QTest::qWaitFor([&] { return gone(script_pid); }, 5000));
    QVERIFY(!other->is_open());

    QFile fail(home_ + "/fail.sh");
    QVERIFY(fail.open(QIODevice::WriteOnly));
    fail.write("echo broken >&2; exit 3\n");
    fail.close();
    // The exit code 3 makes the result a failure, and what the script wrote to standard error
    // still comes back.
    auto fr = script("/home/ubuntu/fail.sh");
    QVERIFY(!fr->op_result.success);
    QVERIFY(fr->std_err.contains("broken"));
  }
};

// Runs the tests on a QCoreApplication, so no display is needed. The moc file has to be included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestWorkerSession)
#include "tst_worker_session.moc"
