/*
 * Drives the worksheet tab's core without a window, using real files and real background jobs.
 * Commands that are accepted return at once, and the result comes back through the event loop; so
 * a test starts a command, waits until the core is ready again and then looks at the rows, the
 * step list, the files and the recorded signals. Messages to the user are signals here, which
 * spies count. The tests share one process, one folder and global settings, so they use different
 * file names and put the busy wait and application tag back. A changed application tag plays a
 * second application.
 */
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>
#include <optional>

#include "common/ws_fixture.h"
#include "foundation/thread_coordinator.h"
#include "support/full_disk.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/in_memory_conn_conf.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/api_base/s3_conn_conf.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/steps/ordered_map.h"
#include "tavrixcore/util/app_instance.h"
#include "worksheet/busy_notification_thread.h"
#include "worksheet/step_on_node_thread.h"
#include "worksheet/step_thread.h"
#include "worksheet/ws_tab_core.h"

using namespace tavrixcore;

namespace {

using ws_fixture::column;
using ws_fixture::sort_step;

// Takes the expression as the user would type it, for instance col[age] > 26.
Step filter_step(const QString& expr) {
  return Step(StepType::RUN_FILTER, StepParams{{StepParam::FILTER_EXPRESSION, expr}});
}

// A missing file and an empty one both give an empty array, so a test that must tell them apart
// checks for the file or for content first.
QByteArray read_all(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Reduces steps to their types in list order, so one comparison covers the number, the kinds and
// the order of the steps.
QList<StepType> types(const QList<Step>& steps) {
  QList<StepType> out;
  for (const auto& s : steps) out << s.step_type;
  return out;
}

}  // namespace

// The helpers build on one another: make() constructs a core, loaded() also loads it, and saved()
// runs a save to its end. The owner object handed to the cores is a member, so it outlives those
// the tests create.
class TestWSTabCore : public QObject {
  Q_OBJECT
  QObject owner_;
  // Shared by the tests and by the data rows of one test, so a file left behind by one can be seen
  // by the next.
  QString dir_;
  // Loads as bob, ann, cid, an order that a sort on name or age changes.
  QString csv_;

  // Without a source the people file is used, so a null source cannot reach the constructor this
  // way; the test of that refusal calls the constructor itself. Nothing is loaded yet.
  std::unique_ptr<WSTabCore> make(const QString& name, ConnConfPtr cc = {}) {
    return std::make_unique<WSTabCore>(&owner_, name, cc ? cc : std::make_shared<LocalFileConnConf>(csv_), nullptr,
                                       nullptr, SamplingSettings());
  }

  // Keeps the event loop turning, which the jobs need to be handed back. True means that no job is
  // left, not that the last one succeeded.
  static bool wait_ready(WSTabCore& core) {
    return tavrix_test::wait_until([&] { return core.ready(); }, 30000);
  }

  // A failed load ends ready as well, so this promises an ended load and not a worksheet with
  // data.
  std::unique_ptr<WSTabCore> loaded(const QString& name, ConnConfPtr cc = {}) {
    auto core = make(name, cc);
    core->load();
    // QVERIFY cannot be used in a function that returns a value, so a load that hangs ends the
    // whole run.
    if (!wait_ready(*core)) qFatal("load did not end");
    return core;
  }

  // Save or Save As through the tab and the result of its job (or of the refusal).
  static OPResult saved(WSTabCore& core, const QString& path, bool include_data = true) {
    // Empty until the job reports, which keeps a save that has not ended apart from one that ended
    // in failure.
    std::optional<OPResult> done;
    // Connected before the save starts, so the result cannot be missed.
    const auto c = QObject::connect(&core, &WSTabCore::save_finished, [&](const OPResult& r) { done = r; });
    // Success here means that the job was started. A refusal comes back in the same call and is
    // returned without waiting, since no signal may follow it.
    OPResult r = core.save_to(std::make_shared<LocalFileConnConf>(path), include_data);
    if (r.success && !tavrix_test::wait_until([&] { return done.has_value(); }, 30000))
      r = OPResult::fail(QStringLiteral("the save did not end"));
    else if (r.success)
      r = *done;
    // The connected function writes to a local variable. After a timeout the job may still report,
    // so the connection must be cut before the function returns.
    QObject::disconnect(c);
    return r;
  }

 private slots:
  // Jobs still running (a tab's busy notice sleeps on) end and are handed back before the process exits.
  void cleanupTestCase() {
    // A notice may still be in its sleep, so the time allowed is that sleep as currently set plus
    // 30 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(thread_coordinator_glbl().active_job_count() == 0,
                             BusyNotificationThread::wait_msec() + 30000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  void initTestCase() {
    dir_ = tavrix_test::temp_dir("wstab");
    csv_ = ws_fixture::write_people_csv(dir_);
  }

  void construction_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("is_ws_file");
    QTest::newRow("local csv") << "local"
                               << "/d/a.csv" << false;
    QTest::newRow("local worksheet file") << "local" << ("/d/a" + CoreDef::APP_FILE_TYPE) << true;
    QTest::newRow("upper-case extension is not one") << "local" << ("/d/a" + CoreDef::APP_FILE_TYPE.toUpper()) << false;
    QTest::newRow("in memory") << "memory"
                               << "" << false;
  }
  // The file's extension decides whether a save destination is known from the start; the case of
  // the letters counts, and a source in memory has no destination. The name is kept as given,
  // slash and spaces included, and a core that has not loaded anything is ready.
  void construction() {
    QFETCH(QString, kind);
    QFETCH(QString, path);
    QFETCH(bool, is_ws_file);
    ConnConfPtr cc = kind == "local" ? ConnConfPtr(std::make_shared<LocalFileConnConf>(path))
                                     : ConnConfPtr(std::make_shared<InMemoryConnConf>());
    WSTabCore core(&owner_, "Sales / 2024", cc);
    QCOMPARE(core.save_conn_conf() != nullptr, is_ws_file);
    QCOMPARE(core.wsm()->tab_name(), QString("Sales / 2024"));
    QVERIFY(core.ready());
  }

  void construction_refusals() {
    // Two sources the constructor turns down with an exception: none at all, and a file on a
    // worker when no worker is given.
    QVERIFY_THROWS_EXCEPTION(InvalidInputError, WSTabCore(&owner_, "x", nullptr));
    QVERIFY_THROWS_EXCEPTION(InvalidInputError,
                             WSTabCore(&owner_, "x", std::make_shared<NodeFileConnConf>("/w/a.csv")));
  }

  // Nothing runs the event loop between the start of the load and the checks, so the core is sure
  // to be busy there.
  void load_reports_busy_until_done() {
    auto core = make("Load");
    QSignalSpy loaded_spy(core.get(), &WSTabCore::load_finished);
    QSignalSpy refused(core.get(), &WSTabCore::busy_refused);
    core->load();
    QVERIFY(!core->ready());
    // ready() just answers, while ws_ready_check() also tells the user. Both were called by the
    // time of the count, and it is 1.
    QVERIFY(!core->ws_ready_check());
    QCOMPARE(refused.count(), 1);
    QCOMPARE(refused.first().first().toString(), QString("Worksheet is busy.."));
    QCOMPARE(core->busy_msg(), "Loading " + core->conn_conf()->friendly_desc());
    QVERIFY(wait_ready(*core));
    QCOMPARE(loaded_spy.count(), 1);
    QCOMPARE(column(core->wsm(), "name"), (QStringList{"bob", "ann", "cid"}));
  }

  // A load that fails must still report once and free the tab, or later commands would be refused
  // as busy for good.
  void failed_load_ends_ready() {
    auto core = make("Missing", std::make_shared<LocalFileConnConf>(dir_ + "/none.csv"));
    QSignalSpy loaded_spy(core.get(), &WSTabCore::load_finished);
    core->load();
    QVERIFY(wait_ready(*core));
    QCOMPARE(loaded_spy.count(), 1);
  }

  void step_runs_and_marks_the_worksheet_changed() {
    auto core = loaded("Sort run");
    QSignalSpy finished(core.get(), &WSTabCore::step_run_finished);
    QSignalSpy title(core.get(), &WSTabCore::tab_title_changed);
    QVERIFY(!core->has_changes());
    // True means the step was accepted and its job started; its outcome is seen after the wait.
    QVERIFY(core->run_step(sort_step("name")));
    QVERIFY(wait_ready(*core));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(column(core->wsm(), "name"), (QStringList{"ann", "bob", "cid"}));
    QVERIFY(core->has_changes());
    // The signal's first argument is the mark for unsaved changes.
    QCOMPARE(title.last().first().toBool(), true);
    // A step that succeeds also writes the autosave, so the work is on disk before the user saves.
    QVERIFY(QFile::exists(core->get_autosave_path()));
  }

  void second_command_while_a_job_runs_is_refused_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("step") << "step";
    QTest::newRow("undo") << "undo";
    QTest::newRow("redo") << "redo";
    QTest::newRow("save") << "save";
    QTest::newRow("export") << "export";
  }
  // While a sort runs, one further command is tried per data row. Each must be turned down with a
  // message, leave no trace and not disturb the sort.
  void second_command_while_a_job_runs_is_refused() {
    QFETCH(QString, command);
    auto core = loaded("Busy " + command);
    QSignalSpy refused(core.get(), &WSTabCore::busy_refused);
    QSignalSpy popup(core.get(), &WSTabCore::popup_error);
    QVERIFY(core->run_step(sort_step("name")));
    // The hand-back of the running job needs the event loop, so the job is still counted here.
    QVERIFY(!core->ready());
    if (command == "step") {
      QVERIFY(!core->run_step(sort_step("age")));
    } else if (command == "undo") {
      core->on_undo();
    } else if (command == "redo") {
      core->on_redo();
    } else if (command == "save") {
      QVERIFY(
          !core->save_to(std::make_shared<LocalFileConnConf>(dir_ + "/busy" + CoreDef::APP_FILE_TYPE), true).success);
      // The refusal has to come before the target is touched, so no file may appear.
      QVERIFY(!QFile::exists(dir_ + "/busy" + CoreDef::APP_FILE_TYPE));
    } else {
      // Export is turned down by its own popup and not by the general busy signal, which is why
      // the count below leaves it out.
      QVERIFY(!core->export_data(std::make_shared<LocalFileConnConf>(dir_ + "/busy.csv")));
      QCOMPARE(popup.last().first().toString(), WSTabCore::EXPORT_BUSY_MSG);
    }
    if (command != "export") {
      QCOMPARE(refused.count(), 1);
      QCOMPARE(refused.first().first().toString(), QString("Worksheet is busy.."));
    }
    QVERIFY(wait_ready(*core));
    QCOMPARE(column(core->wsm(), "name"), (QStringList{"ann", "bob", "cid"}));
    // One step is recorded: the sort that was running. The refused command has added nothing.
    QCOMPARE(core->wsm()->ws()->steps_without_load_step().size(), 1);
  }

  // A step that does not end is stopped from the worksheet: it is not recorded, the data stays, Save works.
  void running_step_is_stopped_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("code");
    QTest::newRow("python endless loop") << int(StepType::RUN_CODE)
                                         << "def f(df):\n    while True:\n        pass\n    return df\n";
    // The outer query needs the maximum of the recursion, so it cannot give a first row before
    // counting to the limit, and the query keeps running until it is stopped.
    QTest::newRow("sql recursive query") << int(StepType::RUN_SQL)
                                         << "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < "
                                            "2000000000) SELECT t.* FROM t, (SELECT max(i) AS m FROM r) WHERE m > 0";
  }
  void running_step_is_stopped() {
    QFETCH(int, type);
    QFETCH(QString, code);
    // The query row needs no interpreter and runs without one.
    if (type == int(StepType::RUN_CODE) && !QFile::exists("/usr/bin/python3")) QSKIP("no /usr/bin/python3");
    core_conf_glbl().python__interpreter.set("/usr/bin/python3");
    auto core = loaded("Stop " + QString::number(type));
    // A finished step comes first, so that the test can tell the stopped step's absence from a
    // list that was emptied.
    QVERIFY(core->run_step(sort_step("name")));
    QVERIFY(wait_ready(*core));
    // Between runs there is nothing to stop: the question and the request both answer false.
    QVERIFY(!core->can_stop_steps());
    QVERIFY(!core->stop_steps());
    // The job is gone once handed back: its outcome is read as it arrives.
    QList<std::pair<bool, QList<OPResult>>> finished;
    connect(core.get(), &WSTabCore::step_run_finished, this, [&finished](StepThread* job) {
      finished.append({job->stop_requested(), job->op_result_list.value_or(QList<OPResult>())});
    });
    // The code travels as Base64 with a flag saying so.
    StepParams params{{StepParam::CODE_BLOCK, QString::fromLatin1(code.toUtf8().toBase64())},
                      {StepParam::CODE_BLOCK_IS_ENCODED, true}};
    // The query reads the worksheet under this table name, so it must match the t in its text.
    if (type == int(StepType::RUN_SQL)) params.insert(StepParam::TABLE_NAME, QString("t"));
    QVERIFY(core->run_step(Step(StepType(type), params)));
    QTest::qWait(700);  // the step is well under way
    QVERIFY(!core->ready());
    QVERIFY(core->can_stop_steps());
    QElapsedTimer timer;
    timer.start();
    QVERIFY(core->stop_steps());
    // The wait allows far more than the 1.5 seconds checked next, so a slow stop fails with its
    // measured time and not as a bare timeout.
    QVERIFY(tavrix_test::wait_until([&] { return core->ready(); }, 10000));
    QVERIFY2(timer.elapsed() < 1500, qPrintable(QString::number(timer.elapsed())));
    // A stopped run still reports that it finished, once, with a single result whose code is
    // CANCELLED.
    QCOMPARE(finished.size(), 1);
    QVERIFY(finished.first().first);
    QCOMPARE(finished.first().second.size(), 1);
    QCOMPARE(finished.first().second.first().error_code, OPResultErrorCode::CANCELLED);
    QVERIFY(core->last_run_stopped());
    // The stopped step is not in the list and the rows are still those of the sort before it.
    QCOMPARE(types(core->wsm()->ws()->steps_without_load_step()), QList<StepType>{StepType::SORT});
    QCOMPARE(column(core->wsm(), "name"), (QStringList{"ann", "bob", "cid"}));
    const QString path = dir_ + "/stopped_" + QString::number(type) + CoreDef::APP_FILE_TYPE;
    // The save is the proof that the stop released the worksheet: a job still counted would make
    // it refuse.
    const OPResult written = saved(*core, path, false);
    QVERIFY2(written.success, qPrintable(written.msgs_text()));
    QVERIFY(QFile::exists(path));
    // The worksheet runs steps again.
    QVERIFY(core->run_step(sort_step("name", false)));
    QVERIFY(wait_ready(*core));
    QCOMPARE(column(core->wsm(), "name"), (QStringList{"cid", "bob", "ann"}));
    // The mark describes the latest run, so a normal run after the stop clears it.
    QVERIFY(!core->last_run_stopped());
  }

  void undo_and_redo_restore_the_steps_in_order() {
    auto core = loaded("Undo");
    QSignalSpy box(core.get(), &WSTabCore::error_box);
    // By name, then by age from the highest, then only those above 26: ann drops out and cid and
    // bob remain.
    for (const auto& s : {sort_step("name"), sort_step("age", false), filter_step("col[age] > 26")}) {
      QVERIFY(core->run_step(s));
      QVERIFY(wait_ready(*core));
    }
    QCOMPARE(column(core->wsm(), "name"), (QStringList{"cid", "bob"}));
    // An undo is a job of its own. The second would be refused as busy if it did not wait for the
    // first.
    core->on_undo();
    QVERIFY(wait_ready(*core));
    core->on_undo();
    QVERIFY(wait_ready(*core));
    // Two undos take away the filter and the age sort, which leaves the order by name.
    QCOMPARE(column(core->wsm(), "name"), (QStringList{"ann", "bob", "cid"}));
    QCOMPARE(core->undo_step_list.size(), 2);
    // Redo takes the step undone last first, so the age sort returns before the filter and the
    // list ends in its old order.
    core->on_redo();
    QVERIFY(wait_ready(*core));
    core->on_redo();
    QVERIFY(wait_ready(*core));
    QCOMPARE(column(core->wsm(), "name"), (QStringList{"cid", "bob"}));
    QCOMPARE(types(core->wsm()->ws()->steps_without_load_step()),
             (QList<StepType>{StepType::SORT, StepType::SORT, StepType::RUN_FILTER}));
    QSignalSpy note(core.get(), &WSTabCore::status_message);
    // Running out of steps to redo is a note in the status line and must not open a box.
    const qsizetype boxes_before = box.count();
    core->on_redo();
    QCOMPARE(note.count(), 1);
    QCOMPARE(note.last().first().toString(), QString("No Steps found to redo."));
    QCOMPARE(box.count(), boxes_before);
    // Any other run forgets what was undone.
    core->on_undo();
    QVERIFY(wait_ready(*core));
    // A new run starts another history, so the undone filter can no longer be brought back.
    QVERIFY(core->run_step(sort_step("name")));
    QVERIFY(wait_ready(*core));
    QVERIFY(core->undo_step_list.isEmpty());
  }

  // Sort, a step that reads the rows' order, a new sort: the earlier sort stays before that step, so every value
  // it computed stays with its row (by id) while the rows take the new order.
  void a_later_sort_keeps_the_order_a_step_read_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("made");  // the columns the step computes
    QTest::addColumn<QString>("later");     // the later sort's key, "-" first for descending
    // A running sum and a row number both depend on the order in which the rows arrive. If the
    // earlier sort were dropped or moved behind this step, the values would come out different.
    const QString python = "def f(df):\n    df['c'] = df['x'].cumsum()\n    df['r'] = range(len(df))\n    return df\n";
    const QString snippet = "def rows(df, **kw):\n    df['r'] = range(len(df))\n    return df\n";
    // The windows name no order of their own, so the numbers follow the order of the rows the
    // query is given.
    const QString sql =
        "SELECT *, ROW_NUMBER() OVER () AS rn, SUM(b) OVER (ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW) AS sb, "
        "LAG(id) OVER () AS prev FROM t";
    // Three kinds of step with two later sorts each make six data rows, one sort on a new column
    // and one on the same column reversed.
    for (const QString& later : {QString("b"), QString("-a")}) {
      QTest::newRow(qPrintable("Python step, then a sort on " + later))
          << int(StepType::RUN_CODE) << python << QStringList{"c", "r"} << later;
      QTest::newRow(qPrintable("snippet, then a sort on " + later))
          << int(StepType::RUN_SNIPPET) << snippet << QStringList{"r"} << later;
      QTest::newRow(qPrintable("query with windows, then a sort on " + later))
          << int(StepType::RUN_SQL) << sql << QStringList{"rn", "sb", "prev"} << later;
    }
  }
  // Computes columns on rows sorted by a, notes them by id, sorts again and expects the same
  // values for each id under the new order.
  void a_later_sort_keeps_the_order_a_step_read() {
    QFETCH(int, type);
    QFETCH(QString, code);
    QFETCH(QStringList, made);
    QFETCH(QString, later);
    if (!QFile::exists("/usr/bin/python3")) QSKIP("no /usr/bin/python3");
    core_conf_glbl().python__interpreter.set("/usr/bin/python3");
    QByteArray text = "id,a,b,x\n";
    // Multiplying by 5 or 7 modulo 12 visits each of 0 to 11 once, so neither a nor b has ties and
    // each sort has one right answer. For i = 1 the row is 2,5,7,2.5.
    for (int i = 0; i < 12; ++i)
      text += QByteArray::number(i + 1) + "," + QByteArray::number(i * 5 % 12) + "," + QByteArray::number(i * 7 % 12) +
              "," + QByteArray::number(i * 1.5 + i % 3) + "\n";
    auto core = loaded("Order kept " + QString(QTest::currentDataTag()),
                       std::make_shared<LocalFileConnConf>(tavrix_test::write_file(dir_, "order_kept.csv", text)));
    const QSignalSpy boxes(core.get(), &WSTabCore::popup_error);
    // Sorts go through run_sort() here, not run_step(), since it is the handling of a later sort
    // by this call that the test is about.
    QVERIFY(core->run_sort(sort_step("a")));
    QVERIFY(wait_ready(*core));
    StepParams params{{StepParam::CODE_BLOCK, QString::fromLatin1(code.toUtf8().toBase64())},
                      {StepParam::CODE_BLOCK_IS_ENCODED, true}};
    if (type == int(StepType::RUN_SQL)) params.insert(StepParam::TABLE_NAME, QString("t"));
    if (type == int(StepType::RUN_SNIPPET)) {
      // A snippet step carries its path and its parameters besides the code; this one has an empty
      // set of parameters.
      params.insert(StepParam::SNIPPET_PATH, QString("~/snippets/rows.py"));
      params.insert(StepParam::SNIPPET_PARAMS, QVariant::fromValue(OrderedMap()));
    }
    QVERIFY(core->run_step(Step(StepType(type), params)));
    QVERIFY(wait_ready(*core));
    // If the step were missing or marked as failed there would be no computed columns to compare,
    // so this is settled before they are read.
    QCOMPARE(core->wsm()->ws()->step_list().last().step_type, StepType(type));
    QVERIFY(!core->wsm()->ws()->step_list().last().failed());
    // Maps an id to the computed values of its row, in the order of the column list. The keys do
    // not depend on where the row stands, so the maps before and after a sort can be compared
    // directly.
    const auto by_id = [&] {
      QMap<QString, QStringList> out;
      const QStringList ids = column(core->wsm(), "id");
      for (const QString& m : made) {
        const QStringList values = column(core->wsm(), m);
        for (qsizetype i = 0; i < ids.size(); ++i) out[ids[i]] << values[i];
      }
      return out;
    };
    const auto before = by_id();
    // Twelve keys show that the ids are distinct and that no row was lost.
    QCOMPARE(before.size(), 12);
    const bool descending = later.startsWith('-');
    // For -a the key is a and the sort descends; for b the key is b and it ascends.
    const QString key = descending ? later.mid(1) : later;
    QVERIFY(core->run_sort(sort_step(key, !descending)));
    QVERIFY(wait_ready(*core));
    QCOMPARE(by_id(), before);
    QStringList keys = column(core->wsm(), key), sorted = keys;
    // The cells are texts, so they are compared as numbers; as texts, 10 would come before 2.
    std::sort(sorted.begin(), sorted.end(), [&](const QString& l, const QString& r) {
      return descending ? l.toInt() > r.toInt() : l.toInt() < r.toInt();
    });
    QCOMPARE(keys, sorted);
    // Both sorts are in the list with the computing step between them. Had the new sort replaced
    // the old one, two entries would remain.
    QCOMPARE(types(core->wsm()->ws()->steps_without_load_step()),
             (QList<StepType>{StepType::SORT, StepType(type), StepType::SORT}));
    QCOMPARE(boxes.count(), 0);
  }

  // A code or query step edited into an error (as the Steps dialog hands the list back) stays in the list after the
  // replay, marked with the reason, and the steps after it still run; edited back, the mark goes.
  void an_edited_code_step_that_fails_is_marked_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("bad");
    QTest::addColumn<QString>("reason");  // a part of the mark
    QTest::newRow("Python syntax error") << int(StepType::RUN_CODE) << "def f(df):\n    return df[\n"
                                         << "SyntaxError";
    QTest::newRow("Python unknown column")
        << int(StepType::RUN_CODE) << "def f(df):\n    df['x'] = df['nope'] * 2\n    return df\n"
        << "nope";
    QTest::newRow("SQL syntax error") << int(StepType::RUN_SQL) << "SELEC * FROM t"
                                      << "syntax error";
    QTest::newRow("SQL unknown column") << int(StepType::RUN_SQL) << "SELECT nope FROM t"
                                        << "nope";
  }
  // Runs a good step, replaces it by a broken one followed by a sort, then puts the good one back.
  // The column x shows which version of the step took effect.
  void an_edited_code_step_that_fails_is_marked() {
    QFETCH(int, type);
    QFETCH(QString, bad);
    QFETCH(QString, reason);
    if (!QFile::exists("/usr/bin/python3")) QSKIP("no /usr/bin/python3");
    core_conf_glbl().python__interpreter.set("/usr/bin/python3");
    // Binds the type of the data row, so the good and the bad step differ in their code alone.
    const auto code_step = [&](const QString& code) { return ws_fixture::code_step(StepType(type), code); };
    // Both versions add x as twice the age, so the same check serves Python and SQL.
    const QString good = type == int(StepType::RUN_SQL) ? "SELECT *, age * 2 AS x FROM t"
                                                        : "def f(df):\n    df['x'] = df['age'] * 2\n    return df\n";
    auto core = loaded("Marked " + QString(QTest::currentDataTag()));
    QVERIFY(core->run_step(code_step(good)));
    QVERIFY(wait_ready(*core));
    QVERIFY(core->wsm()->ws()->df()->columns().contains("x"));
    QSignalSpy finished(core.get(), &WSTabCore::step_run_finished);
    // The list goes in without the load step. The sort behind the broken step is there to show
    // that the replay goes on after a failure.
    QVERIFY(core->run_step_list({code_step(bad), sort_step("name")}, false, true));
    QVERIFY(wait_ready(*core));
    const QList<Step> after = core->wsm()->ws()->steps_without_load_step();
    QCOMPARE(types(after), (QList<StepType>{StepType(type), StepType::SORT}));
    QVERIFY2(after.first().failed(), "the failed step carries no mark");
    // The wording and case of the reason come from the interpreter or the database, so a part of
    // it is looked for without regard to case.
    QVERIFY2(after.first().failure.contains(reason, Qt::CaseInsensitive), qPrintable(after.first().failure));
    QVERIFY(!after.last().failed());
    // The failed step contributes nothing: x is gone, and the sort worked on the rows as they were
    // loaded.
    QVERIFY(!core->wsm()->ws()->df()->columns().contains("x"));
    QCOMPARE(column(core->wsm(), "name"), (QStringList{"ann", "bob", "cid"}));
    QVERIFY(core->run_step_list({code_step(good), sort_step("name")}, false, true));
    QVERIFY(wait_ready(*core));
    // Index 0 is the load step in this list, so 1 is the step that had failed.
    QVERIFY(!core->wsm()->ws()->step_list().at(1).failed());
    QVERIFY(core->wsm()->ws()->df()->columns().contains("x"));
  }

  void undo_refusals_data() {
    QTest::addColumn<int>("extra_steps");
    QTest::addColumn<QString>("message");
    QTest::newRow("only the load step") << 0 << "Cannot undo first data loading step.";
  }
  // With nothing but the load step in place an undo is refused with a box and stores nothing, so
  // the redo after it finds nothing either and says so in the status line.
  void undo_refusals() {
    QFETCH(int, extra_steps);
    QFETCH(QString, message);
    auto core = loaded("Undo refusal");
    QSignalSpy box(core.get(), &WSTabCore::error_box);
    // Zero passes in the present data row, which leaves the load step alone in the list.
    for (int i = 0; i < extra_steps; ++i) core->run_step(sort_step("name"));
    core->on_undo();
    QCOMPARE(box.count(), 1);
    QCOMPARE(box.first().first().toString(), message);
    QVERIFY(core->undo_step_list.isEmpty());
    QSignalSpy note(core.get(), &WSTabCore::status_message);
    core->on_redo();
    // Still the one box from the undo; the redo has not added a second.
    QCOMPARE(box.count(), 1);
    QCOMPARE(note.count(), 1);
    QCOMPARE(note.first().first().toString(), QString("No Steps found to redo."));
  }

  // Having no rows is a result like any other. The mark must not be derived from whether there is
  // data.
  void worksheet_emptied_by_its_steps_still_counts_as_changed() {
    auto core = loaded("Empty");
    QVERIFY(core->run_step(filter_step("col[age] > 1000")));
    QVERIFY(wait_ready(*core));
    QCOMPARE(core->wsm()->ws()->df()->row_count(), 0);
    QVERIFY(core->has_changes());
  }

  // The autosave sits beside its file as a hidden one, with the user and the tab's own id in its
  // name. The worksheet extension is dropped once and any other is kept, so notes.txt stays whole
  // and a doubled extension loses its last part.
  void autosave_path_of_a_worksheet_file_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expected");
    const QString e = CoreDef::APP_FILE_TYPE;
    const QString u = core_conf_glbl().current_username.get();
    // O stands for the tab's own id: the application's and the tab's number.
    QTest::newRow("worksheet file") << "/data/q3/sales" + e << "/data/q3/.sales." + u + ".O" + e;
    QTest::newRow("other name") << "/data/notes.txt"
                                << "/data/.notes.txt." + u + ".O" + e;
    QTest::newRow("double extension") << "/data/a" + e + e << "/data/.a" + e + "." + u + ".O" + e;
  }
  void autosave_path_of_a_worksheet_file() {
    QFETCH(QString, file);
    QFETCH(QString, expected);
    auto core = make("A");
    // Sets the destination directly. The path is worked out from names alone, so none of these
    // files has to exist.
    core->_save_conn_conf = std::make_shared<LocalFileConnConf>(file);
    QVERIFY(core->owner_id().startsWith(AppInstance::id() + "-"));
    // The O in the expected path is replaced by the id of this very core, which is not known when
    // the data rows are built.
    QCOMPARE(core->get_autosave_path(), QString(expected).replace(".O.", "." + core->owner_id() + "."));
    // Another tab on the same file never shares it.
    auto other = make("B");
    other->_save_conn_conf = core->_save_conn_conf;
    QVERIFY(other->get_autosave_path() != core->get_autosave_path());
  }

  void autosave_files_of_unsaved_worksheets_are_never_shared() {
    // Two tabs with the same name and no file of their own, the case where a path made from the
    // name alone would clash.
    auto a = loaded("Sheet");
    auto b = loaded("Sheet");
    const QString pa = a->get_autosave_path();
    // Without a file to sit beside, the autosave goes to the common autosave folder.
    QVERIFY(pa.startsWith(QDir(CoreDef::AUTOSAVE_PATH()).path()));
    QVERIFY(pa != b->get_autosave_path());
    QVERIFY(a->run_step(sort_step("name")));
    QVERIFY(wait_ready(*a));
    QVERIFY(a->has_changes());
    QVERIFY(!b->has_changes());  // another worksheet of the same name is not marked
    // The other tab is closed first, while the file exists, so a close that removed by name would
    // be caught.
    b->delete_();
    QVERIFY(QFile::exists(pa));  // closing one never removes the other's file
    a->delete_();
    QVERIFY(!QFile::exists(pa));
  }

  // Follows a worksheet through its first save, a reopening and a second save, with the autosave
  // and the changed mark checked along the way.
  void save_and_reopen_round_trip() {
    auto core = loaded("Round");
    QSignalSpy rename(core.get(), &WSTabCore::rename_requested);
    QVERIFY(core->run_step(sort_step("name", false)));
    QVERIFY(wait_ready(*core));
    const QString autosave = core->get_autosave_path();
    QVERIFY(QFile::exists(autosave));
    const QString path = dir_ + "/round" + CoreDef::APP_FILE_TYPE;
    const OPResult r = saved(*core, path);
    QVERIFY2(r.success, qPrintable(r.msgs_text() + r.details));
    QVERIFY(QFile::exists(path));
    // A successful save makes the autosave pointless and removes it.
    QVERIFY(!QFile::exists(autosave));
    QVERIFY(!core->has_changes());
    QCOMPARE(rename.count(), 1);
    // The tab asks to be renamed after the file, so Round becomes round; the spelling shows that
    // the name came from the path.
    QCOMPARE(rename.first().first().toString(), QString("round"));

    auto back = make("round", std::make_shared<LocalFileConnConf>(path));
    // Opened from a worksheet file, the core knows its destination before it has loaded.
    QVERIFY(back->save_conn_conf());
    back->load();
    QVERIFY(wait_ready(*back));
    QCOMPARE(types(back->wsm()->ws()->steps_without_load_step()), QList<StepType>{StepType::SORT});
    QCOMPARE(column(back->wsm(), "name"), (QStringList{"cid", "bob", "ann"}));
    // Saving again to the known file needs no dialog.
    QVERIFY(back->run_step(sort_step("age")));
    QVERIFY(wait_ready(*back));
    QVERIFY(back->has_changes());
    // As with saved(), success means the job was started. The mark is cleared once the job has
    // ended, so the check has to wait.
    QVERIFY(back->save_ws(back->save_conn_conf(), true).success);
    QVERIFY(wait_ready(*back));
    QVERIFY(!back->has_changes());
  }

  // An autosave that no living application writes (one of the older form, without an owner, or one of an
  // application that ended) is offered at the next opening of its file and stays where it is until answered; one
  // of a living application stays its own and is not offered.
  void autosave_left_by_an_ended_application_is_offered_at_the_reopening_data() {
    QTest::addColumn<QString>("owner");  // the autosave's owner part: "" for the older form
    QTest::addColumn<bool>("offered");
    QTest::newRow("older form") << "" << true;
    QTest::newRow("application ended") << ".999999999-77-3" << true;
    QTest::newRow("application lives") << "." + AppInstance::id() + "-other-1" << false;
  }
  // Makes a real autosave, gives it the name of the wanted owner and opens the worksheet file
  // again to see whether it is offered. The file's bytes must be the same after the opening and
  // after the close.
  void autosave_left_by_an_ended_application_is_offered_at_the_reopening() {
    QFETCH(QString, owner);
    QFETCH(bool, offered);
    auto core = loaded("Killed");
    const QString path = dir_ + "/killed" + CoreDef::APP_FILE_TYPE;
    QVERIFY(saved(*core, path).success);
    QVERIFY(core->run_step(sort_step("age")));
    QVERIFY(wait_ready(*core));
    const QString autosave = core->get_autosave_path();
    QVERIFY(QFile::exists(autosave));
    // With an empty owner the name has one part less, the user followed directly by the extension.
    const QString left = dir_ + "/.killed." + core_conf_glbl().current_username.get() + owner + CoreDef::APP_FILE_TYPE;
    // Renaming a real autosave keeps its content genuine, so the outcome turns on the owner part
    // of the name alone.
    QVERIFY(QFile::rename(autosave, left));
    const QByteArray bytes = read_all(left);
    // Destroyed without delete_(), since a regular close removes the tab's own autosave and is not
    // what is played here.
    core.reset();  // the application ends without closing the worksheet

    auto back = make("killed", std::make_shared<LocalFileConnConf>(path));
    QSignalSpy asked(back.get(), &WSTabCore::left_autosave_offered);
    back->load();
    QVERIFY(wait_ready(*back));
    QCOMPARE(asked.count(), offered ? 1 : 0);
    // An offered autosave is not yet this tab's work, so the worksheet counts as unchanged.
    QVERIFY(!back->has_changes());
    QCOMPARE(read_all(left), bytes);
    back->delete_();
    // Closing may leave jobs to end, and one of them could still touch the file, so the last
    // comparison waits for them.
    QVERIFY(tavrix_test::wait_until([&] { return back->running_job_count() == 0; }));
    QCOMPARE(read_all(left), bytes);
    // The data rows share this folder and the name killed. A file left here would be offered again
    // to the next row and spoil its count.
    QFile::remove(left);
  }

  // Two applications on one home with the same worksheet file open: each one's unsaved work is its own. The other's
  // changes and save neither write, take nor remove its autosave, and its tab keeps its mark.
  void two_applications_keep_their_own_unsaved_state() {
    // A failed check returns from the middle of the test, and the tag must not stay set for the
    // tests after it; the guard resets it on that way out too.
    auto restore = qScopeGuard([] { AppInstance::set_tag({}); });
    const QString path = dir_ + "/shared" + CoreDef::APP_FILE_TYPE;
    QVERIFY(saved(*loaded("shared"), path).success);
    // The tag has to be set before the core is made. The ids still differ below, with the tag
    // already at B, so a core keeps the one it started with.
    AppInstance::set_tag("A");
    auto a = loaded("shared", std::make_shared<LocalFileConnConf>(path));
    AppInstance::set_tag("B");
    auto b = loaded("shared", std::make_shared<LocalFileConnConf>(path));
    QVERIFY(a->app_id() != b->app_id());
    QVERIFY(!a->has_changes() && !b->has_changes());

    QVERIFY(a->run_step(sort_step("name")));
    QVERIFY(wait_ready(*a));
    const QString a_autosave = a->get_autosave_path();
    const QByteArray a_bytes = read_all(a_autosave);
    // Two empty arrays would compare equal later, so the bytes are first shown to be there.
    QVERIFY(!a_bytes.isEmpty());
    QVERIFY(a->has_changes());
    QVERIFY(!b->has_changes());  // A's autosave beside the file is not B's unsaved work

    QVERIFY(b->run_step(sort_step("age", false)));
    QVERIFY(wait_ready(*b));
    // Same file and same user, yet another path: the owner part separates the two.
    QVERIFY(b->get_autosave_path() != a_autosave);
    QCOMPARE(read_all(a_autosave), a_bytes);
    QVERIFY(b->save_ws(b->save_conn_conf(), true).success);
    QVERIFY(wait_ready(*b));
    QVERIFY(!b->has_changes());
    // B's save clears up after B; the next line shows that it left A's autosave byte for byte.
    QVERIFY(!QFile::exists(b->get_autosave_path()));
    QCOMPARE(read_all(a_autosave), a_bytes);
    QVERIFY(a->has_changes());
    QSignalSpy title(a.get(), &WSTabCore::tab_title_changed);
    // Makes A work out its mark again after B has saved. It must still come out as changed,
    // because A's own work has not been saved.
    a->ws_changed(false);
    QCOMPARE(title.count(), 1);
    QCOMPARE(title.first().first().toBool(), true);

    // B's close leaves A's autosave; A's own close removes it.
    b->delete_();
    QVERIFY(QFile::exists(a_autosave));
    a->delete_();
    QVERIFY(tavrix_test::wait_until([&] { return !QFile::exists(a_autosave); }));
  }

  // The last Save does not win without a word: a file written by another application since this tab read it (or
  // last wrote it) is known as changed, so that the save asks first; a file only this tab wrote is not.
  void a_file_another_application_saved_since_counts_as_changed() {
    auto restore = qScopeGuard([] { AppInstance::set_tag({}); });
    const QString path = dir_ + "/raced" + CoreDef::APP_FILE_TYPE;
    QVERIFY(saved(*loaded("raced"), path).success);
    // Both cores load the same state of the file, so neither is behind at the start.
    AppInstance::set_tag("A");
    auto a = loaded("raced", std::make_shared<LocalFileConnConf>(path));
    AppInstance::set_tag("B");
    auto b = loaded("raced", std::make_shared<LocalFileConnConf>(path));
    const ConnConfPtr file = std::make_shared<LocalFileConnConf>(path);
    QVERIFY(!a->changed_on_disk(file) && !b->changed_on_disk(file));
    QVERIFY(b->run_step(sort_step("name")));
    QVERIFY(wait_ready(*b));
    QVERIFY(!a->changed_on_disk(file));  // B's autosave is another file
    QVERIFY(b->save_ws(b->save_conn_conf(), true).success);
    QVERIFY(wait_ready(*b));
    // B wrote the file itself and has to take its own write as known, or its next save would ask
    // without need.
    QVERIFY(!b->changed_on_disk(file));
    QVERIFY(a->changed_on_disk(file));
    QVERIFY(a->changed_on_disk(a->save_conn_conf()));
    // Another file, or one that is gone, is never "changed since".
    QVERIFY(!a->changed_on_disk(std::make_shared<LocalFileConnConf>(dir_ + "/other" + CoreDef::APP_FILE_TYPE)));
    // A's overwrite: now B's copy is the one behind.
    QVERIFY(a->save_ws(a->save_conn_conf(), true).success);
    QVERIFY(wait_ready(*a));
    QVERIFY(!a->changed_on_disk(file));
    QVERIFY(b->changed_on_disk(file));
    // With the file gone there is no newer content that a save could overwrite, although B was
    // behind a moment ago.
    QVERIFY(QFile::remove(path));
    QVERIFY(!b->changed_on_disk(file));
    a->delete_();
    b->delete_();
  }

  // Opening a worksheet file another living application has open says so, naming its process; once that one has
  // closed it, or for a file only this application has open, nothing is said.
  void opening_a_file_another_application_has_open_says_so() {
    auto restore = qScopeGuard([] { AppInstance::set_tag({}); });
    const QString path = dir_ + "/twice" + CoreDef::APP_FILE_TYPE;
    QVERIFY(saved(*loaded("twice"), path).success);
    AppInstance::set_tag("A");
    // Built with make(), so that the spy is in place before the load that would emit the signal.
    auto a = make("twice", std::make_shared<LocalFileConnConf>(path));
    QSignalSpy a_told(a.get(), &WSTabCore::open_elsewhere);
    a->load();
    QVERIFY(wait_ready(*a));
    QCOMPARE(a_told.count(), 0);
    // A second tab in application A has the file open too, which means that one close of A's is
    // not enough to free it.
    auto a2 = loaded("twice", std::make_shared<LocalFileConnConf>(path));  // the same application again
    AppInstance::set_tag("B");
    auto b = make("twice", std::make_shared<LocalFileConnConf>(path));
    QSignalSpy b_told(b.get(), &WSTabCore::open_elsewhere);
    b->load();
    QVERIFY(wait_ready(*b));
    QCOMPARE(b_told.count(), 1);
    const QString msg = b_told.first().first().toString();
    // Both applications are played by this process, so the number in the message is its own.
    QVERIFY2(msg.startsWith(path + " is open in another Tavrix application") &&
                 msg.contains("(process " + QString::number(QCoreApplication::applicationPid()) + ")"),
             qPrintable(msg));
    // Each of the three tabs that hold the file has to be closed before the last part; one left
    // open under the other tag would still be reported.
    a->delete_();
    a2->delete_();
    b->delete_();
    auto c = make("twice", std::make_shared<LocalFileConnConf>(path));
    QSignalSpy c_told(c.get(), &WSTabCore::open_elsewhere);
    c->load();
    QVERIFY(wait_ready(*c));
    QCOMPARE(c_told.count(), 0);
    c->delete_();
  }

  void renaming_an_unsaved_worksheet_moves_its_autosave_path() {
    auto core = loaded("Before");
    QVERIFY(core->run_step(sort_step("name")));
    QVERIFY(wait_ready(*core));
    QVERIFY(core->has_changes());
    const QString before = core->get_autosave_path();
    // The autosave is moved within this call: the checks below look at both paths without waiting
    // for a job.
    core->set_tab_name("After");
    QCOMPARE(core->wsm()->tab_name(), QString("After"));
    // The unsaved work moves with the name: its file now sits at the new name's path.
    QVERIFY(core->get_autosave_path() != before);
    QVERIFY(!QFile::exists(before));
    QVERIFY(QFile::exists(core->get_autosave_path()));
    QVERIFY(core->has_changes());
    // Works the mark out again, now under the new name. Had the file stayed at the old path, the
    // worksheet would seem unchanged.
    core->ws_changed();
    QVERIFY(core->has_changes());
  }

  // Save with data is a job: the window's thread only starts it, the busy note names the file, and the rows
  // are written under a temporary name that replaces the old file only once complete.
  void save_with_data_runs_as_a_job_through_a_temporary_file() {
    const QString folder = tavrix_test::temp_dir("wstab_save_job");
    const QString big = folder + "/big.csv";
    {
      // The block closes the file, and so writes out its last part, before the load reads it. The
      // 300000 rows make the save last long enough to be watched.
      QFile f(big);
      QVERIFY(f.open(QIODevice::WriteOnly));
      QByteArray text = "id,name,amount\n";
      for (int i = 0; i < 300000; ++i)
        text +=
            QByteArray::number(i) + ",name " + QByteArray::number(i % 977) + "," + QByteArray::number(i * 0.25) + "\n";
      f.write(text);
    }
    auto core = loaded("Big", std::make_shared<LocalFileConnConf>(big));
    const QString path = folder + "/big" + CoreDef::APP_FILE_TYPE;
    {
      // A stand-alone text of 13 bytes takes the place of an earlier save; its size is what the
      // poll below looks for.
      QFile old(path);
      QVERIFY(old.open(QIODevice::WriteOnly));
      old.write("an older save");
    }
    // With the usual wait a quick save could end before the notice was due, and no busy message
    // would be seen.
    BusyNotificationThread::set_wait_msec_for_tests(1);
    QSignalSpy busy(core.get(), &WSTabCore::busy_message);
    std::optional<OPResult> done;
    connect(core.get(), &WSTabCore::save_finished, this, [&](const OPResult& r) { done = r; });
    QVERIFY(core->save_to(std::make_shared<LocalFileConnConf>(path), true).success);
    // The event loop has not run since the save was accepted, so the job cannot have been handed
    // back yet.
    QVERIFY(!core->ready());  // still writing
    // Meanwhile the old file stays whole; the new rows go to a hidden file beside it.
    bool temp_seen = false, old_kept = true;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
      if (done) return;
      // The size first: a temporary file still there afterwards means the rename had not happened yet.
      const qint64 size = QFileInfo(path).size();
      // Names beginning with a dot are listed only when hidden files are asked for.
      const QStringList hidden = QDir(folder).entryList(QDir::Files | QDir::Hidden).filter(QRegularExpression("^\\."));
      // No hidden file means that the writing has not begun or the rename is done, and in the
      // latter case the new size is right.
      if (hidden.isEmpty()) return;
      temp_seen = true;
      // While the temporary file is written, the old one is untouched.
      old_kept = old_kept && size == 13;
    });
    poll.start(1);
    QVERIFY(tavrix_test::wait_until([&] { return done.has_value(); }, 30000));
    poll.stop();
    // Ends the 1 ms wait here, so the tests that follow do not run with it.
    BusyNotificationThread::set_wait_msec_for_tests(-1);
    QVERIFY2(done->success, qPrintable(done->msgs_text() + done->details));
    QVERIFY(temp_seen);
    QVERIFY(old_kept);
    QVERIFY(busy.count() >= 1);
    QCOMPARE(busy.first().first().toString(), "Saving worksheet to " + path);
    // Neither the temporary file nor an autosave may stay behind in the folder.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).filter(QRegularExpression("^\\.")), QStringList());
    // More than 13 bytes shows that the old text was replaced; the row count below shows that the
    // new content is whole.
    QVERIFY(QFileInfo(path).size() > 13);
    QVERIFY(wait_ready(*core));
    QVERIFY(!core->has_changes());
    auto back = make("big", std::make_shared<LocalFileConnConf>(path));
    back->load();
    QVERIFY(wait_ready(*back));
    QCOMPARE(back->wsm()->ws()->row_count(), 300000);
  }

  // A save that fails must leave things as if it had not been tried: the name, the unknown
  // destination, the mark and the readiness for another command.
  void failed_save_keeps_name_and_changes() {
    auto core = loaded("Keep");
    QSignalSpy rename(core.get(), &WSTabCore::rename_requested);
    QVERIFY(core->run_step(sort_step("name")));
    QVERIFY(wait_ready(*core));
    // The folder does not exist. The helper returns the failure whether it comes as a refusal or
    // from the job.
    const OPResult r = saved(*core, dir_ + "/no/such/dir/x" + CoreDef::APP_FILE_TYPE);
    QVERIFY(!r.success);
    QCOMPARE(rename.count(), 0);
    QVERIFY(!core->save_conn_conf());
    QVERIFY(core->has_changes());
    QVERIFY(core->ready());
  }

  // On a full disk the autosave is never left empty or cut: the previous one stays whole, the user is told once,
  // and the worksheet still counts as changed; once there is room the next change writes it again.
  void full_disk_keeps_the_previous_autosave_data() {
    QTest::addColumn<bool>("had_autosave");
    QTest::newRow("an autosave exists") << true;
    QTest::newRow("first change after a save") << false;
  }
  // Works on a small disk that is filled on purpose. Two changes are made while it is full and one
  // after room was made, with the autosave examined after both stages.
  void full_disk_keeps_the_previous_autosave() {
    QFETCH(bool, had_autosave);
    // Such a disk cannot be set up on each system, so the test is skipped with the reason where it
    // is not available.
    tavrix_test::FullDisk disk(tavrix_test::temp_dir("wstab_full_disk"));
    if (!disk.mounted()) QSKIP(qPrintable(disk.why()));
    auto core = loaded(QStringLiteral("Full %1").arg(had_autosave));
    // The autosave sits beside the saved file, so saving to this disk puts the autosave there as
    // well. The save itself has to come before the disk is filled.
    QVERIFY(saved(*core, disk.folder() + "/full" + CoreDef::APP_FILE_TYPE).success);
    const QString autosave = core->get_autosave_path();
    QVERIFY(autosave.startsWith(disk.folder()));
    QByteArray before;
    if (had_autosave) {
      QVERIFY(core->run_step(sort_step("name")));
      QVERIFY(wait_ready(*core));
      before = read_all(autosave);
      QVERIFY(!before.isEmpty());
    }
    QSignalSpy told(core.get(), &WSTabCore::autosave_failed);
    QVERIFY(disk.fill());
    // Two changes, both with an autosave that cannot be written, against one message expected
    // below.
    for (bool ascending : {true, false}) {
      QVERIFY(core->run_step(sort_step("age", ascending)));
      QVERIFY(wait_ready(*core));
    }
    QCOMPARE(told.count(), 1);
    // The text may go on with details, so the cause and the path are looked for in its first line.
    const QString first = told.first().first().toString().section('\n', 0, 0);
    QVERIFY2(first.contains("No space left on device") && first.contains(autosave), qPrintable(first));
    // Where there was no autosave there must be none now: an empty or cut file would be taken for
    // saved work.
    QCOMPARE(QFile::exists(autosave), had_autosave);
    if (had_autosave) QCOMPARE(read_all(autosave), before);
    QVERIFY(core->has_changes());
    // Room again: the next change is written with every step.
    disk.free_up();
    QVERIFY(core->run_step(sort_step("name", false)));
    QVERIFY(wait_ready(*core));
    QCOMPARE(told.count(), 1);
    // The autosave is opened as an ordinary worksheet file, which proves that it is complete and
    // readable.
    auto back = make("back", std::make_shared<LocalFileConnConf>(autosave));
    back->load();
    QVERIFY(wait_ready(*back));
    // Four steps are the name sort, the two age sorts and the last name sort; without the first
    // autosave the opening name sort is missing, which leaves three. The steps made while the disk
    // was full are included in both cases.
    QCOMPARE(back->wsm()->ws()->steps_without_load_step().size(), had_autosave ? 4 : 3);
    back->delete_();
    core->delete_();
  }

  // A step that fails leaves the step list as it was: a saved worksheet stays saved, with no autosave written.
  void failed_code_step_leaves_the_worksheet_saved() {
    if (!QFile::exists("/usr/bin/python3")) QSKIP("no /usr/bin/python3");
    core_conf_glbl().python__interpreter.set("/usr/bin/python3");
    auto core = loaded("Failing code");
    QVERIFY(core->run_step(sort_step("name")));
    QVERIFY(wait_ready(*core));
    const QString path = dir_ + "/failing_code" + CoreDef::APP_FILE_TYPE;
    QVERIFY(saved(*core, path).success);
    QVERIFY(!core->has_changes());
    QSignalSpy title(core.get(), &WSTabCore::tab_title_changed);
    // The code is well formed and fails when it runs, on a column that the data does not have.
    const QByteArray code = "def f(df):\n    return df['no_such_column']\n";
    QVERIFY(core->run_step(
        Step(StepType::RUN_CODE, StepParams{{StepParam::CODE_BLOCK, QString::fromLatin1(code.toBase64())},
                                            {StepParam::CODE_BLOCK_IS_ENCODED, true}})));
    QVERIFY(wait_ready(*core));
    // The sort from before the save is still the single step after the load.
    QCOMPARE(core->wsm()->ws()->steps_without_load_step().size(), 1);
    QVERIFY(!core->has_changes());
    QVERIFY(!QFile::exists(core->get_autosave_path()));
    // The title signal does come after a failed step, so its last value is what matters: not
    // changed.
    QVERIFY(!title.isEmpty());
    QCOMPARE(title.last().first().toBool(), false);
    core->delete_();
  }

  // An export that outlasts the busy notice's wait shows the busy label, naming the file, until it ends.
  void slow_export_shows_the_busy_label() {
    QByteArray text = "id,name,value\n";
    // Enough rows for the export to outlast the 5 ms set below.
    for (int i = 0; i < 300000; ++i) text += QByteArray::number(i) + ",name " + QByteArray::number(i % 97) + ",0.5\n";
    auto core =
        make("Busy export", std::make_shared<LocalFileConnConf>(tavrix_test::write_file(dir_, "big.csv", text)));
    core->load();
    QVERIFY(wait_ready(*core));
    // Kept so that the same value can be set again once the export has ended.
    const int wait = BusyNotificationThread::wait_msec();
    BusyNotificationThread::set_wait_msec_for_tests(5);
    QSignalSpy busy(core.get(), &WSTabCore::busy_message);
    const QString out = dir_ + "/big_out.csv";
    QVERIFY(core->export_data(std::make_shared<LocalFileConnConf>(out)));
    QVERIFY(wait_ready(*core));
    BusyNotificationThread::set_wait_msec_for_tests(wait);
    QVERIFY(QFile::exists(out));
    QStringList shown;
    // Other busy messages may be among those caught, so the export's text is looked for anywhere
    // in the list.
    for (const auto& args : busy) shown << args.first().toString();
    QVERIFY2(shown.contains("Exporting data to " + out), qPrintable(shown.join('|')));
  }

  void local_export_records_its_step_only_on_success() {
    auto core = loaded("Export");
    QSignalSpy done(core.get(), &WSTabCore::export_finished);
    // An extension with no known format is accepted and fails inside the job, so the return value
    // alone does not tell whether the export worked.
    QVERIFY(core->export_data(std::make_shared<LocalFileConnConf>(dir_ + "/out.unknown")));
    QVERIFY(wait_ready(*core));
    QVERIFY(!core->wsm()->ws()->export_data_step());
    QVERIFY(core->export_data(std::make_shared<LocalFileConnConf>(dir_ + "/out.csv")));
    QVERIFY(wait_ready(*core));
    // The signal comes at the end of an export whether or not it worked; the recorded step marks
    // the one that did.
    QCOMPARE(done.count(), 2);
    QVERIFY(QFile::exists(dir_ + "/out.csv"));
    QVERIFY(core->wsm()->ws()->export_data_step());
  }

  void worker_only_steps_are_refused_without_a_worker() {
    auto core = loaded("Worker only");
    QSignalSpy popup(core.get(), &WSTabCore::popup_error);
    // An entry is planted as if a step had been undone. A run that is accepted empties this list,
    // so its size afterwards shows that the refusal came before anything was altered.
    core->undo_step_list.append({sort_step("name"), std::nullopt});
    Step s = sort_step("name");
    s.run_on_node = true;
    QVERIFY(!core->run_step(s));
    // The second argument of the popup is its title.
    QCOMPARE(popup.last().at(1).toString(), QString("Cloud Worker only step"));
    QCOMPARE(core->undo_step_list.size(), 1);
    QVERIFY(core->ready());
  }

  // The worksheet manager of a worksheet on a worker runs no steps itself: every step goes to the worker's queue
  // alone, and nothing runs here.
  void worksheet_with_a_worker_queues_every_step_data() {
    QTest::addColumn<bool>("worker_only");
    QTest::newRow("locally runnable") << false;
    QTest::newRow("worker only") << true;
  }
  // Runs one sort on a worksheet that has a worker and watches both outcomes: the queue's signal
  // must come, the local one must not, whether or not the step asks for the worker.
  void worksheet_with_a_worker_queues_every_step() {
    QFETCH(bool, worker_only);
    auto node = std::make_shared<CloudNode>();
    WSTabCore core(&owner_, "Worker", std::make_shared<LocalFileConnConf>(csv_), node, nullptr, SamplingSettings());
    core.load();
    QVERIFY(wait_ready(core));
    QSignalSpy local(&core, &WSTabCore::step_run_finished);
    QList<bool> queue_results;
    QList<int> queue_batches;
    connect(&core, &WSTabCore::node_steps_finished, &core, [&](StepOnNodeThread* job) {
      queue_results << job->success();
      queue_batches << job->batch_count;
      // Checked at the moment the queue reports, so a local run that came first would be noticed.
      // A failure here leaves the connected function but still counts against the test.
      QCOMPARE(local.count(), 0);
    });
    int due = 0;
    connect(&core, &WSTabCore::future_action_due, &core, [&](const FutureAction&) { ++due; });
    // Planted before the run, so that the end of the run has an action to start or to drop.
    core.add_future_action(FutureAction(FutureActionType::VISUALIZE_PLOT));
    Step s = sort_step("name");
    s.run_on_node = worker_only;
    QVERIFY(core.run_step(s));
    QVERIFY(!core.ready());
    // Set while the queue job runs and null again once it has been handed back.
    QVERIFY(core.current_step_node_thread);
    QVERIFY(wait_ready(core));
    QCOMPARE(local.count(), 0);
    QCOMPARE(queue_results, QList<bool>{false});  // this build has no worker back end: reported as a failure
    QCOMPARE(queue_batches, QList<int>{1});
    QVERIFY(!core.current_step_node_thread);
    // The worker's run was the step run: its failure drops the action that waited on it.
    QCOMPARE(due, 0);
    QVERIFY(core._future_action_list.isEmpty());
  }

  void closing_waits_for_the_running_job() {
    auto core = loaded("Close");
    QSignalSpy gone(core.get(), &WSTabCore::deleted);
    QVERIFY(core->run_step(sort_step("name")));
    // Closed straight after the start, while the job is sure to be running since the event loop
    // has not turned.
    core->delete_();
    QVERIFY(!core->wsm()->is_closed());  // the step job still holds it
    QVERIFY(tavrix_test::wait_until([&] { return gone.count() == 1; }, 30000));
    QVERIFY(core->wsm()->is_closed());
    // The second close comes when the manager is already closed, and it must not report the end
    // again.
    core->delete_();  // twice is harmless
    QCOMPARE(gone.count(), 1);
  }

  void closing_while_loading_releases_once() {
    auto core = make("Close loading");
    core->load();
    // Fetched before the close, so the manager can be watched without asking the core for it
    // again.
    auto wsm = core->wsm();
    core->delete_();
    QVERIFY(tavrix_test::wait_until([&] { return wsm->is_closed(); }, 30000));
  }

  void untrusted_code_asks_once_data() {
    QTest::addColumn<bool>("allow");
    QTest::newRow("no") << false;
    QTest::newRow("yes") << true;
  }
  // The question is put during the load. With yes the steps run once; with no they stay in the
  // list without having run, and a popup says so.
  void untrusted_code_asks_once() {
    QFETCH(bool, allow);
    // A worksheet file holding a code step that was never allowed here.
    auto src = loaded("Code src");
    // This list includes the load step in front, and the two further steps are added behind it.
    QList<Step> steps = src->wsm()->ws()->step_list();
    Step sql(StepType::RUN_SQL, StepParams{{StepParam::CODE_BLOCK, QString("U0VMRUNUICogRlJPTSB0")},
                                           {StepParam::TABLE_NAME, QString("t")}});
    sql.trusted = false;
    steps << sort_step("name") << sql;
    // Puts the steps in place without running them as a job, so the code step reaches the file
    // with its trust mark still off.
    src->wsm()->update_steps(steps);
    const QString path = dir_ + QString("/code_%1").arg(allow) + CoreDef::APP_FILE_TYPE;
    src->wsm()->save_ws_to_local_path(path, true);

    auto core = make("Code", std::make_shared<LocalFileConnConf>(path));
    int asked = 0;
    // The answer is given inside the handler, while the core is still busy and waiting for it.
    connect(core.get(), &WSTabCore::untrusted_code_question, core.get(), [&](const QString&) {
      ++asked;
      QVERIFY(!core->ready());
      core->set_untrusted_code_answer(allow);
    });
    QSignalSpy popup(core.get(), &WSTabCore::popup_error);
    QSignalSpy runs(core.get(), &WSTabCore::step_run_finished);
    core->load();
    QVERIFY(wait_ready(*core));
    QCOMPARE(asked, 1);
    QCOMPARE(runs.count(), allow ? 1 : 0);
    // Once allowed, the step no longer counts as untrusted; after a no it still does.
    QCOMPARE(core->wsm()->untrusted_code_steps().isEmpty(), allow);
    if (!allow) QCOMPARE(core->wsm()->ws()->steps_without_load_step().size(), 2);  // kept, unrun
    QCOMPARE(popup.count(), allow ? 0 : 1);
    if (!allow) QCOMPARE(popup.first().first().toString(), WSTabCore::UNTRUSTED_SKIPPED_MSG);
  }

  // A finished run serves one action, the one added first. The other stays in the list for a later
  // run.
  void future_actions_run_oldest_first_after_a_step_run() {
    auto core = loaded("Future");
    QList<FutureActionType> due;
    connect(core.get(), &WSTabCore::future_action_due, core.get(),
            [&](const FutureAction& a) { due << a.future_action_type; });
    core->add_future_action(FutureAction(FutureActionType::VISUALIZE_PLOT));
    core->add_future_action(FutureAction(FutureActionType::MODEL_TIME_SERIES));
    QVERIFY(core->run_step(sort_step("name")));
    QVERIFY(wait_ready(*core));
    QCOMPARE(due.count(), 1);
    QCOMPARE(due.first(), FutureActionType::VISUALIZE_PLOT);
    QCOMPARE(core->_future_action_list.size(), 1);
  }

  // An action waits for the result of a run, so when that run fails the whole list is emptied, not
  // just its first entry.
  void a_failed_step_run_drops_the_waiting_actions() {
    auto core = loaded("FutureFailed");
    int due = 0;
    connect(core.get(), &WSTabCore::future_action_due, core.get(), [&](const FutureAction&) { ++due; });
    core->add_future_action(FutureAction(FutureActionType::VISUALIZE_PLOT));
    core->add_future_action(FutureAction(FutureActionType::MODEL_TIME_SERIES));
    // The column is not checked when the step is accepted; the sort fails in its job.
    QVERIFY(core->run_step(sort_step("no such column")));
    QVERIFY(wait_ready(*core));
    // Lets the event loop turn a little longer, so an action that started late would still be
    // counted.
    QTest::qWait(20);
    QCOMPARE(due, 0);
    QVERIFY(core->_future_action_list.isEmpty());
    // the next run that works has nothing left to serve
    QVERIFY(core->run_step(sort_step("name")));
    QVERIFY(wait_ready(*core));
    QCOMPARE(due, 0);
  }
};

// Runs with an application object that has no graphical part, so nothing in these tests may create
// a widget.
QTEST_GUILESS_MAIN(TestWSTabCore)
#include "tst_ws_tab_core.moc"
