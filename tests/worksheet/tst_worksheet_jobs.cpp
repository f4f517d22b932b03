/*
 * Runs the worksheet's background jobs on real worksheet managers and checks what they leave
 * behind: the success flag, the messages and the worksheet data. Most tests follow one path: build
 * a manager, usually with a small CSV already in it, construct a job on it, let its thread run to
 * the end, then read the job's public fields from the test thread. Some queue tests call the job's
 * methods without starting it. The worksheets come from local files and have no worker, so jobs
 * that talk to one are checked for how they fail.
 */
#include <QtTest>

#include <QFile>
#include <QJsonDocument>
#include <QThread>
#include <memory>

#include "common/ws_fixture.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/core_def/timed_mutex.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "worksheet/busy_notification_thread.h"
#include "worksheet/clean_up_thread.h"
#include "worksheet/export_data_thread.h"
#include "worksheet/future_action.h"
#include "worksheet/get_df_thread.h"
#include "worksheet/get_ws_state_thread.h"
#include "worksheet/loader_thread.h"
#include "worksheet/step_on_node_thread.h"
#include "worksheet/step_thread.h"

using namespace tavrixcore;

namespace {

using ws_fixture::column;
using ws_fixture::sort_step;

// Runs a job to its end on its own thread, as the coordinator would.
template <typename Job>
void run_job(Job& job) {
  // The thread has ended once wait returns true, so callers can then read the job's fields without
  // a lock. The limit of 30000 ms turns a hang into a failed check.
  job.start();
  QVERIFY(job.wait(30000));
}

}  // namespace

// A slot whose name ends in _data supplies the rows for the test of the same name. The other tests
// run once each, after initTestCase.
class TestWorksheetJobs : public QObject {
  Q_OBJECT
  QObject owner_;
  // Both paths are set once in initTestCase and only read after that, so the tests do not depend
  // on each other's order.
  QString dir_;
  QString csv_;

  // Gives each caller a manager of its own, loaded on the calling thread, so a sort or a delete_
  // in one test does not reach another.
  WorksheetManagerPtr loaded() {
    auto wsm = WorksheetManager::create({}, SamplingSettings());
    const OPResult r = wsm->load(std::make_shared<LocalFileConnConf>(csv_));
    // QVERIFY expands to a bare return, which does not fit a function that returns a value, so a
    // failed load ends the whole program here.
    if (!r.success) qFatal("load failed: %s", qPrintable(r.msgs_text() + r.details));
    return wsm;
  }

 private slots:
  void initTestCase() {
    dir_ = tavrix_test::temp_dir("jobs");
    csv_ = ws_fixture::write_people_csv(dir_);
  }

  void loader_loads_into_the_manager() {
    auto wsm = WorksheetManager::create({}, SamplingSettings());
    LoaderThread job(&owner_, wsm, std::make_shared<LocalFileConnConf>(csv_), {}, {}, "Load complete", "Load failed");
    run_job(job);
    QVERIFY2(job.success(), qPrintable(job.op_result.msgs_text()));
    // The file order bob, ann, cid is not sorted. Other tests rely on this to tell untouched rows
    // from sorted ones.
    QCOMPARE(column(wsm->ws()->df(), "name"), (QStringList{"bob", "ann", "cid"}));
  }

  void loader_reports_the_core_failure_unchanged() {
    auto wsm = WorksheetManager::create({}, SamplingSettings());
    LoaderThread job(&owner_, wsm, std::make_shared<LocalFileConnConf>(dir_ + "/missing.csv"), {}, {}, "Load complete",
                     "Load failed");
    run_job(job);
    QVERIFY(!job.success());
    // The core's wording is not pinned; it only has to differ from the job's own failure text,
    // which would hide the cause.
    QVERIFY(job.op_result.msgs_text() != "Load failed");
  }

  // The constructor itself throws, so the mistake shows on the calling thread before any thread is
  // started.
  void loader_needs_a_source() {
    QVERIFY_THROWS_EXCEPTION(InvalidInputError, LoaderThread(&owner_, WorksheetManager::create()));
  }

  void loader_purge_releases_the_worksheet_once_or_twice() {
    auto wsm = loaded();
    LoaderThread job(&owner_, wsm, std::make_shared<LocalFileConnConf>(csv_));
    // The job was never started: a purge has to release the worksheet even when the job has not
    // run.
    job.purge_payload();
    QVERIFY(wsm->is_closed());
    job.purge_payload();  // a second release is harmless
    wsm->delete_();
    QVERIFY(wsm->is_closed());
  }

  void busy_job_succeeds_with_its_message() {
    // The wait is a static setting, so it is shortened before the job is built; otherwise the test
    // would sit through the default of 2000 ms.
    BusyNotificationThread::set_wait_msec_for_tests(10);
    BusyNotificationThread job(&owner_, "Loading people.csv");
    run_job(job);
    QVERIFY(job.success());
    QCOMPARE(job.op_result.msg, QString("Loading people.csv"));
    // A negative value brings the default back. Without this the 10 ms would stay in force for
    // later jobs in the same process.
    BusyNotificationThread::set_wait_msec_for_tests(-1);
    QCOMPARE(BusyNotificationThread::wait_msec(), 2000);
  }

  void step_job_runs_its_own_copy_of_the_list() {
    auto wsm = loaded();
    QList<Step> steps{sort_step("name")};
    StepThread job(&owner_, wsm, steps, false, true, "Done");
    steps.append(sort_step("age", false));  // the caller's later change is not run
    run_job(job);
    QVERIFY(job.success());
    QVERIFY(job.op_result_list);
    // One entry stands for the one step held at construction. If the job shared the caller's list,
    // the sort by age would add a second entry and change the row order.
    QCOMPARE(job.op_result_list->size(), 1);
    QVERIFY(job.op_result_list->first().success);
    QCOMPARE(column(wsm->ws()->df(), "name"), (QStringList{"ann", "bob", "cid"}));
  }

  // The worksheet is closed before the job starts, so the step fails inside the thread. An
  // exception that left the thread's run function would end the program, so it has to come back as
  // a list entry.
  void step_job_turns_a_raised_error_into_one_failed_entry() {
    auto wsm = loaded();
    wsm->delete_();
    StepThread job(&owner_, wsm, {sort_step("name")});
    run_job(job);
    QVERIFY(job.success());  // the outcome of the steps is in the list, not in the job
    QVERIFY(job.op_result_list);
    QVERIFY(!job.op_result_list->isEmpty());
    QVERIFY(!job.op_result_list->last().success);
  }

  void step_job_with_reset_reruns_from_the_loaded_data() {
    auto wsm = loaded();
    StepThread first(&owner_, wsm, {sort_step("name")});
    run_job(first);
    // The step list is empty and the reset flag is true, so the first job's sort is dropped: the
    // rows go from ann, bob, cid back to bob, ann, cid, and no step but the load step remains.
    StepThread reset(&owner_, wsm, {}, true);
    run_job(reset);
    QCOMPARE(column(wsm->ws()->df(), "name"), (QStringList{"bob", "ann", "cid"}));
    QCOMPARE(wsm->ws()->steps_without_load_step().size(), 0);
  }

  void queue_with_nothing_queued_ends_at_once() {
    StepOnNodeThread job(&owner_, loaded(), "Sent");
    run_job(job);
    QVERIFY(job.success());
    QCOMPARE(job.batch_count, 0);
    // The false return is how a caller learns that these steps will not be run by this job.
    QVERIFY(!job.append_steps({sort_step("name")}, false, false));  // a finished queue takes nothing
  }

  void queue_sends_everything_appended_in_one_batch_and_reports_failure() {
    StepOnNodeThread job(&owner_, loaded(), "Sent", "Could not run steps on Cloud Worker.");
    // The flags after the steps are reset and node-only. All three requests are queued before the
    // thread starts, so they are taken together: 3 steps, 1 batch.
    QVERIFY(job.append_steps({sort_step("name")}, false, false));
    QVERIFY(job.append_steps({sort_step("age")}, false, true));
    QVERIFY(job.append_steps({sort_step("name", false)}, false, false));
    QCOMPARE(job.step_list.size(), 3);
    QVERIFY(job.has_node_only_step);  // a later plain request does not clear it
    run_job(job);
    // The count covers batches attempted, not batches that succeeded: it is 1 although this one
    // fails.
    QCOMPARE(job.batch_count, 1);
    QVERIFY(!job.success());  // a local worksheet has no worker: the batch fails and says so
    QCOMPARE(job.op_result.error_code, OPResultErrorCode::INVALID_INPUT);
  }

  // Traced: name and age are queued, the reset request drops both and leaves age descending, then
  // name descending is added. Two steps remain, and the reset flag is still true although the last
  // request passed false.
  void queue_reset_replaces_and_survives_later_appends() {
    StepOnNodeThread job(&owner_, loaded());
    QVERIFY(job.append_steps({sort_step("name"), sort_step("age")}, false, false));
    QVERIFY(job.append_steps({sort_step("age", false)}, true, false));
    QVERIFY(job.append_steps({sort_step("name", false)}, false, false));
    QVERIFY(job.reset_steps);
    const auto [steps, reset] = job.take_queued_steps();
    QVERIFY(reset);
    QCOMPARE(steps.size(), 2);
    // The false value marks the descending sort on age, which tells it from the dropped ascending
    // one.
    QCOMPARE(steps[0].step_params.value(StepParam::ASCENDING_LIST).toList().first().toBool(), false);
    QCOMPARE(steps[1].step_params.value(StepParam::COLUMN_LIST).toStringList(), QStringList{"name"});
  }

  void queue_interrupted_before_a_batch_keeps_its_steps() {
    StepOnNodeThread job(&owner_, loaded());
    QVERIFY(job.append_steps({sort_step("name")}, false, false));
    // The request comes before the start, so no batch may be taken: the count stays 0 and the one
    // queued step can still be fetched afterwards.
    job.requestInterruption();
    run_job(job);
    QCOMPARE(job.batch_count, 0);
    QCOMPARE(job.take_queued_steps().first.size(), 1);
  }

  void queue_lock_time_out_fails_without_losing_steps() {
    StepOnNodeThread job(&owner_, loaded(), {}, "Could not run steps on Cloud Worker.");
    QVERIFY(job.append_steps({sort_step("name")}, false, false));
    // The two semaphores fix the order. The job starts only after held shows that the other thread
    // has the lock, and release is given only after the job has ended, so the job cannot get the
    // lock in between.
    QSemaphore held, release;
    std::unique_ptr<QThread> holder(QThread::create([&] {
      TimedLock lock(job.step_lock);
      held.release();
      release.acquire();
    }));
    holder->start();
    held.acquire();
    run_job(job);
    release.release();
    // The holder uses both semaphores by reference, so it must end before they go out of scope.
    // Waiting ahead of the checks matters because a failed check returns from the test at once.
    holder->wait();
    QVERIFY(!job.success());
    QCOMPARE(job.op_result.msg, QString("Could not run steps on Cloud Worker."));
    QCOMPARE(job.take_queued_steps().first.size(), 1);
  }

  void worker_jobs_fail_clearly_without_a_worker() {
    auto wsm = loaded();
    GetWSStateThread state(&owner_, wsm, true, true, true, {}, "Could not get worksheet state from Cloud Worker");
    run_job(state);
    QVERIFY(!state.success());
    // An unset optional keeps "not known" apart from "not busy", so a failed query cannot be read
    // as an answer.
    QVERIFY(!state.node_ws_is_busy.has_value());
    QVERIFY(state.async_op_issue_list.isEmpty());
    GetDFThread df(&owner_, wsm);
    run_job(df);
    QVERIFY(!df.success());
    QVERIFY(!df.sample_size_app && !df.sampling_method);
    QCOMPARE(column(wsm->ws()->df(), "name"), (QStringList{"bob", "ann", "cid"}));  // data unchanged
    CleanUpThread clean(&owner_, wsm);
    run_job(clean);
    QVERIFY(clean.success());  // no worker process: nothing to stop
  }

  // The last suffix decides the format and its case counts: out.txt.csv is written as csv, while
  // out.CSV, out.xls and a bare name are refused.
  void export_by_extension_data() {
    QTest::addColumn<QString>("file_name");
    QTest::addColumn<bool>("written");
    QTest::newRow("csv") << "out.csv" << true;
    QTest::newRow("json") << "out.json" << true;
    QTest::newRow("xlsx") << "out.xlsx" << true;
    QTest::newRow("csv after another suffix") << "out.txt.csv" << true;
    QTest::newRow("upper case") << "out.CSV" << false;
    QTest::newRow("xls") << "out.xls" << false;
    QTest::newRow("no suffix") << "out" << false;
  }
  void export_by_extension() {
    QFETCH(QString, file_name);
    QFETCH(bool, written);
    const QString path = tavrix_test::temp_dir("export") + "/" + file_name;
    ExportDataThread job(&owner_, loaded(), std::make_shared<LocalFileConnConf>(path), {}, {}, std::nullopt,
                         "Data export completed successfully.\n", "Error occurred during Data Export");
    QVERIFY(job.writes_data());
    run_job(job);
    QCOMPARE(job.success(), written);
    QCOMPARE(QFile::exists(path), written);
    // Contains is used, not equality, so the message may carry more detail than the job's own
    // text.
    if (!written) QVERIFY(job.op_result.msgs_text().contains("Error occurred during Data Export"));
  }

  // A .jsonl or .ndjson path gets JSON lines: a record a line, no array around them.
  void export_json_lines_by_extension_data() {
    QTest::addColumn<QString>("file_name");
    QTest::newRow("jsonl") << "out.jsonl";
    QTest::newRow("ndjson") << "out.ndjson";
  }
  void export_json_lines_by_extension() {
    QFETCH(QString, file_name);
    const QString path = tavrix_test::temp_dir("export_lines") + "/" + file_name;
    auto wsm = loaded();
    ExportDataThread job(&owner_, wsm, std::make_shared<LocalFileConnConf>(path), {}, {}, std::nullopt, "ok", "err");
    run_job(job);
    QVERIFY2(job.success(), qPrintable(job.op_result.msgs_text()));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    // A newline ends every record, the last one too, so the split yields one empty piece at the
    // end: 3 rows give 4 pieces.
    QCOMPARE(lines.size(), wsm->ws()->df()->row_count() + 1);
    QCOMPARE(lines.last(), QByteArray());
    // The bound i + 1 stops before that empty piece, which would not parse as an object.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
      QVERIFY2(QJsonDocument::fromJson(lines[i]).isObject(), lines[i].constData());
  }

  void export_reports_a_core_failure() {
    const QString path = tavrix_test::temp_dir("export_closed") + "/out";
    // The core fails a closed worksheet's export; the job must not claim success.
    auto closed = loaded();
    closed->delete_();
    // The .csv suffix is one that exports elsewhere in these tests, so the failure comes from the
    // closed worksheet and not from the format.
    ExportDataThread job2(&owner_, closed, std::make_shared<LocalFileConnConf>(path + ".csv"), {}, {}, std::nullopt,
                          "ok", "err");
    run_job(job2);
    QVERIFY(!job2.success());
  }

  void export_apply_steps_to_a_local_file_is_refused() {
    const QString path = tavrix_test::temp_dir("export_apply") + "/out.csv";
    // An empty step list is still a value, unlike the std::nullopt of the other export tests, and
    // a second source is given to apply it to. The refusal must leave no file at the path.
    ExportDataThread job(&owner_, loaded(), std::make_shared<LocalFileConnConf>(path),
                         std::make_shared<LocalFileConnConf>(csv_), {}, QList<Step>{}, "ok", "err");
    run_job(job);
    QVERIFY(!job.success());
    QVERIFY(!QFile::exists(path));
  }

  void future_action_types_compare_without_case() {
    QCOMPARE(FutureActionType_from_value("visualize_plot"), FutureActionType::VISUALIZE_PLOT);
    QVERIFY(FutureActionType::MODEL_TIME_SERIES == QString("Model_Time_Series"));
    QCOMPARE(to_string(FutureActionType::VISUALIZE_PLOT), QString("VISUALIZE_PLOT"));
    // An unknown name throws and does not fall back to some default type.
    QVERIFY_THROWS_EXCEPTION(InvalidInputError, FutureActionType_from_value("chart"));
    FutureAction a(FutureActionType::VISUALIZE_PLOT, QVariantMap{{"graph_title", "t"}});
    QCOMPARE(a.extra_params->value("graph_title").toString(), QString("t"));
  }
};

// This main creates a QCoreApplication, which is enough for threads but not for widgets. The moc
// include after it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestWorksheetJobs)
#include "tst_worksheet_jobs.moc"
