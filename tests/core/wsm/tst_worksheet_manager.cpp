#include <QtTest>

#include <QDir>
#include <QSemaphore>
#include <QThread>
#include <atomic>

#include "core/wsm/common/wsm_test_helpers.h"
#include "support/polluted_files.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/in_memory_conn_conf.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/file_reader.h"
#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/engine/step_compiler.h"
#include "tavrixcore/wsm/worksheet_manager.h"

using namespace tavrixcore;
using tavrix_test::delete_columns;
using tavrix_test::join_cities;
using tavrix_test::labels;

namespace {

QString write_csv(const QString& dir, const QString& name, const QByteArray& text) {
  return tavrix_test::write_file(dir, name, text);
}

// Without directions the parameter is left out altogether instead of being passed empty, so the
// sort falls back on its own default.
Step sort(const QStringList& cols, const QVariantList& asc = {}) {
  StepParams p{{StepParam::COLUMN_LIST, cols}};
  if (!asc.isEmpty()) p.insert(StepParam::ASCENDING_LIST, asc);
  return Step(StepType::SORT, p);
}

// Reads one column as text in row order, so a test can compare values and order at once. A null
// cell reads as empty text: the row without a city in the join test gives "" for its country.
QStringList column(const DataFramePtr& f, const QString& name) {
  QStringList out;
  const int c = f->column_index(name);
  for (qint64 r = 0; r < f->row_count(); ++r) out << f->value_text(r, c);
  return out;
}

// A step type whose compiler blocks until released, so a run can be held open deterministically.
struct Gate {
  // The handshake has a fixed order: the test arms the gate, starts the job and acquires
  // `entered`, which proves the job is inside the compiler. To end it, the test disarms first and
  // then releases once. Disarming first lets any later step of this type pass, where otherwise it
  // would wait for a permit nobody gives.
  QSemaphore entered, release;
  // Atomic because the test thread sets it while a worker thread reads it.
  std::atomic<bool> armed{false};
};
// A function-local static is built on first use, so the gate exists whenever a compiler asks for
// it, and worker threads and the test thread share the same one.
Gate& gate() {
  static Gate g;
  return g;
}
// The initialiser runs before the test main does, so the compiler is in place before any worksheet
// manager exists.
const bool gate_registered =
    engine::StepCompiler::register_compiler(StepType::RENAME_COLUMN, [](engine::StepInput& in, const Step&) {
      if (gate().armed) {
        gate().entered.release();
        gate().release.acquire();
      }
      // Selects everything from the previous table, so the step succeeds without changing columns
      // or rows and a test using it judges timing alone.
      return engine::CompiledStep{QStringLiteral("SELECT * FROM %1").arg(in.prev.quoted_name()), {}};
    });

// A step whose SQL names a column that does not exist, so the engine's error names the internal table.
const bool broken_registered =
    engine::StepCompiler::register_compiler(StepType::CATEGORICAL_MAP, [](engine::StepInput& in, const Step&) {
      // The table name is put in twice, once as the qualifier of the column, so that an error
      // about the column has reason to quote it.
      return engine::CompiledStep{QStringLiteral("SELECT %1.nope FROM %1").arg(in.prev.quoted_name()), {}};
    });

// A step whose compiler changes its parameters (as a renewed token does): the column suffix becomes "amended".
const bool amending_registered =
    engine::StepCompiler::register_compiler(StepType::ONE_HOT, [](engine::StepInput& in, const Step& step) {
      engine::CompiledStep out{QStringLiteral("SELECT * FROM %1").arg(in.prev.quoted_name()), {}};
      out.in_order = true;
      // Starts from a full copy of the step's parameters, because this set is what gets recorded:
      // the parameters not amended must survive, and the test checks that the column name is still
      // there.
      out.step_params = step.step_params;
      out.step_params->insert(StepParam::COLUMN_PREFIX, QStringLiteral("amended"));
      return out;
    });

}  // namespace

// The tests share the folder and the source file but build their own managers, so steps, column
// views and logs do not carry over from one test to the next. The engine and the registered
// compilers are shared by the whole process.
class TestWorksheetManager : public QObject {
  Q_OBJECT
  QString dir_;
  // Must stay on disk for the whole run: a step list that begins with LOAD reads this file again.
  QString csv_;

  // Gives a manager with the five-row file already loaded, the starting point of most tests.
  // Without an argument it passes default-built sampling settings explicitly instead of leaving
  // the option empty.
  WorksheetManagerPtr loaded(std::optional<SamplingSettings> s = {}) {
    auto wsm = WorksheetManager::create({}, s ? s : std::optional<SamplingSettings>(SamplingSettings()));
    const OPResult r = wsm->load(std::make_shared<LocalFileConnConf>(csv_));
    // QVERIFY fails by a bare return, which does not compile in a function that returns a value,
    // so a broken load ends the program here with the reason.
    if (!r.success) qFatal("load failed: %s", qPrintable(r.msgs_text() + r.details));
    return wsm;
  }

 private slots:
  void initTestCase() {
    dir_ = tavrix_test::temp_dir("wsm");
    // Later expectations are worked out from these rows. The row labels are 0 to 4. The nulls are
    // bob's age, cid's score, and dan's city and flag; ann and dan share the age 31, which gives
    // the sort test a tie to break.
    csv_ = write_csv(dir_, "people.csv",
                     "name,age,city,score,flag\nann,31,Oslo,1.5,true\nbob,,Rome,2.5,false\ncid,25,Oslo,,true\n"
                     "dan,31,,0.5,\neve,19,Rome,2.5,false\n");
    // Checked up front, because without the gate the threaded tests would wait ten seconds for a
    // compiler that never signals.
    QVERIFY(gate_registered);
  }

  void load_fills_the_worksheet() {
    auto wsm = WorksheetManager::create();
    // A manager has no worksheet until a load succeeds, so callers must expect a null here.
    QVERIFY(!wsm->ws());
    auto cc = std::make_shared<LocalFileConnConf>(csv_);
    const OPResult r = wsm->load(cc);
    QVERIFY2(r.success, qPrintable(r.details));
    auto ws = wsm->ws();
    QVERIFY(ws);
    QCOMPARE(ws->df()->columns(), (QStringList{"name", "age", "city", "score", "flag"}));
    QVERIFY(ws->df()->is_engine_backed());
    QCOMPARE(ws->row_count(), 5);
    QCOMPARE(ws->original_row_count(), 5);
    // The load is itself the first recorded step. That is what lets a recorded list be run again
    // from its source.
    QCOMPARE(ws->step_list().size(), 1);
    QCOMPARE(ws->step_list().first().step_type, StepType::LOAD);
    // After the load the caller's configuration and the worksheet carry the same id.
    QCOMPARE(cc->ws_uuid, ws->ws_uuid());
    QCOMPARE(ws->col_view_stat_list().size(), 5);
    QVERIFY(ws->activity_log_list().last().activity_text.startsWith("Loaded "));
  }

  void load_sampling_data() {
    QTest::addColumn<QString>("technique");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QStringList>("labels");
    // Labels are positions in the source file, not in the sample: the bottom 2 of 5 rows are
    // labelled 3 and 4, not 0 and 1. "All" ignores the size of 2.
    QTest::newRow("default top") << "Top" << qint64(2) << QStringList{"0", "1"};
    QTest::newRow("bottom") << "Bottom" << qint64(2) << QStringList{"3", "4"};
    QTest::newRow("all") << "All" << qint64(2) << QStringList{"0", "1", "2", "3", "4"};
  }
  void load_sampling() {
    QFETCH(QString, technique);
    QFETCH(qint64, size);
    QFETCH(QStringList, labels);
    SamplingSettings s;
    s.sampling_technique = technique;
    s.sample_size_app = size;
    auto wsm = loaded(s);
    // The leading :: is needed because the fetched variable `labels` hides the helper function of
    // the same name.
    QCOMPARE(::labels(wsm->ws()->df()), labels);
    // A configuration that carries its own sampling overrides the manager's.
    auto wsm2 = WorksheetManager::create({}, s);
    // The technique is spelled in capitals here and as "Bottom" in the settings above; both must
    // be understood. With a size of 1 the last of the five rows remains, label 4.
    QVERIFY(wsm2->load(std::make_shared<LocalFileConnConf>(csv_, QStringLiteral("BOTTOM"), 1)).success);
    QCOMPARE(::labels(wsm2->ws()->df()), (QStringList{"4"}));
  }

  void load_failure_names_the_file() {
    auto wsm = WorksheetManager::create();
    const OPResult r = wsm->load(std::make_shared<LocalFileConnConf>(dir_ + "/missing.csv"));
    QVERIFY(!r.success);
    QVERIFY((r.msgs_text() + r.details).contains("missing.csv"));
    // A failed first load must not leave a half-made worksheet behind.
    QVERIFY(!wsm->ws());
  }

  // Messy files load through the worksheet manager with every row, and the reader's warning reaches the result.
  void load_messy_files_warns_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<qint64>("rows");
    QTest::addColumn<QString>("warning");
    QTest::newRow("ragged") << "ragged.csv" << QByteArray("a,b,c\n1,2,3\n4,5\n6,7,8,9\n")
                            << QStringList{"a", "b", "c", "Unnamed: 3"} << qint64(3)
                            << "ragged.csv: 1 row had fewer fields than the header and was padded with empty values: "
                               "line 3; 1 row had more fields, kept in the added column \"Unnamed: 3\": line 4.";
    // The values hold commas, so the semicolon has to be recognised as the separator although the
    // first data line has one field more than the header. Only then can "1,5" in column v be read
    // as the number 1.5.
    QTest::newRow("semicolon ragged first line")
        << "semi.csv" << QByteArray("k;v;w\nx;1,5;a;extra\ny;2,25;b\nz;-0,5;c\n")
        << QStringList{"k", "v", "w", "Unnamed: 3"} << qint64(3)
        << "semi.csv: 1 row had more fields, kept in the added column \"Unnamed: 3\": line 2; the column \"v\" was "
           "read as numbers written with a decimal comma.";
    // The engine's own tables carry a column called __tvx_pos, which the large sort test queries,
    // so a source column of that name would collide with it.
    QTest::newRow("reserved") << "res.csv" << QByteArray("__tvx_pos,b\n1,2\n") << QStringList{"tvx_pos", "b"}
                              << qint64(1)
                              << "res.csv: the column \"__tvx_pos\" was renamed to \"tvx_pos\" because names beginning "
                                 "with \"__tvx_\" are reserved.";
    // An empty expected warning means the result's warning flag must be off; the message is then
    // not compared.
    QTest::newRow("clean") << "clean.csv" << QByteArray("a\n1\n") << QStringList{"a"} << qint64(1) << QString();
  }
  void load_messy_files_warns() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, columns);
    QFETCH(qint64, rows);
    QFETCH(QString, warning);
    auto wsm = WorksheetManager::create({}, SamplingSettings());
    const OPResult r = wsm->load(std::make_shared<LocalFileConnConf>(write_csv(dir_, name, bytes)));
    QVERIFY2(r.success, qPrintable(r.msgs_text()));
    QCOMPARE(r.warning, !warning.isEmpty());
    if (!warning.isEmpty()) {
      QCOMPARE(r.msg, warning);
      // Several findings about one file arrive as a single message joined by semicolons, not as
      // one message each.
      QCOMPARE(r.msgs, QStringList{warning});
    }
    QCOMPARE(wsm->ws()->df()->columns(), columns);
    QCOMPARE(wsm->ws()->df()->row_count(), rows);
  }

  // Polluted files load with the reader's repairs and warning, and a worksheet file saved with or without
  // its rows opens with the same cells.
  void polluted_files_save_and_reopen_data() {
    QTest::addColumn<int>("index");
    const auto files = tavrix_test::polluted_files();
    // The row carries just an index and the test fetches the list again, so polluted_files() must
    // give the same files in the same order on each call.
    for (int i = 0; i < files.size(); ++i) QTest::newRow(files[i].tag) << i;
  }
  void polluted_files_save_and_reopen() {
    QFETCH(int, index);
    const auto p = tavrix_test::polluted_files().at(index);
    // Each case gets its own folder, because the source and the saved worksheets have the same
    // file names in every case.
    const QString dir = dir_ + QStringLiteral("/polluted_%1").arg(index);
    QDir().mkpath(dir);
    // Turns each row into one text with its cells joined by "|", so a difference in a cell or in
    // the row order shows up in a single list comparison.
    auto rows_of = [](const DataFramePtr& f) {
      QStringList out;
      for (qint64 r = 0; r < f->row_count(); ++r) {
        QStringList cells;
        for (int c = 0; c < f->column_count(); ++c) cells << f->value_text(r, c);
        out << cells.join(QLatin1Char('|'));
      }
      return out;
    };
    auto wsm = WorksheetManager::create({}, SamplingSettings());
    const OPResult r = wsm->load(std::make_shared<LocalFileConnConf>(write_csv(dir, "polluted.csv", p.bytes)));
    QVERIFY2(r.success, qPrintable(r.msgs_text()));
    // The message counts as a warning only when the flag is set; otherwise empty text is compared,
    // which is what a file without a warning must expect.
    QCOMPARE(r.warning ? r.msg : QString(), p.warning);
    QCOMPARE(wsm->ws()->df()->columns(), p.columns);
    QCOMPARE(rows_of(wsm->ws()->df()), p.rows);
    // With false the saved file holds no rows, so opening it has to read polluted.csv again. The
    // repairs must come out the same the second time, and the source must still be in its folder.
    for (const bool with_data : {true, false}) {
      const QString ws = dir + (with_data ? "/rows" : "/steps") + CoreDef::APP_FILE_TYPE;
      const OPResult saved = wsm->save_ws(std::make_shared<LocalFileConnConf>(ws), with_data);
      QVERIFY2(saved.success, qPrintable(saved.msgs_text() + saved.details));
      // A new manager, so the cells must come from the saved file or its source and not from what
      // the first manager holds in memory.
      auto back = WorksheetManager::create({}, SamplingSettings());
      const OPResult opened = back->load(std::make_shared<LocalFileConnConf>(ws));
      QVERIFY2(opened.success, qPrintable(opened.msgs_text() + opened.details));
      QCOMPARE(back->ws()->df()->columns(), p.columns);
      QCOMPARE(rows_of(back->ws()->df()), p.rows);
    }
  }

  void load_error_is_plain() {
    auto wsm = WorksheetManager::create();
    // The text is cut after the second key's colon and a space. It is 17 bytes long, which is the
    // position the message below must name.
    const QString p = write_csv(dir_, "cut.json", "[{\"a\": 1}, {\"a\": ");
    const OPResult r = wsm->load(std::make_shared<LocalFileConnConf>(p));
    QVERIFY(!r.success);
    // The shown message names the file and the plain reason; the engine's text stays in the details.
    QVERIFY2(r.msg.contains(QStringLiteral("Cannot read %1: the JSON ends early at byte 17").arg(p)),
             qPrintable(r.msg));
    QVERIFY2(
        !r.msgs_text().contains("LINE 1") && !r.msgs_text().contains("stage_") && !r.msgs_text().contains("Malformed"),
        qPrintable(r.msgs_text()));
    QVERIFY2(r.details.contains("Malformed JSON"), qPrintable(r.details));
  }

  void load_in_memory_keeps_labels() {
    // Taking rows 2 and 0 gives the values z and x with the labels 2 and 0. Both the order and the
    // labels must come through the load; renumbering would give 0 and 1.
    auto f = DataFrame::read_csv_text("a\nx\ny\nz\n")->take_rows({2, 0});
    auto wsm = WorksheetManager::create({}, SamplingSettings());
    QVERIFY(wsm->load(std::make_shared<InMemoryConnConf>(QString(), f)).success);
    QCOMPARE(labels(wsm->ws()->df()), (QStringList{"2", "0"}));
    QCOMPARE(column(wsm->ws()->df(), "a"), (QStringList{"z", "x"}));
  }

  // Sampling an in-memory frame keeps the frame's own labels (text or number) and the rows' values, also
  // for a data column named like an internal helper.
  void load_in_memory_sampling_data() {
    QTest::addColumn<bool>("text_labels");
    QTest::addColumn<QString>("technique");
    for (bool text : {true, false})
      for (const char* t : {"Random", "Top", "Bottom", "All"})
        QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(text ? "text" : "number", t))) << text << QString(t);
  }
  void load_in_memory_sampling() {
    QFETCH(bool, text_labels);
    QFETCH(QString, technique);
    const QStringList values{"a", "b", "c", "d", "e", "f"};
    // The labels run down while the values run up, in both the text and the number form, so a load
    // that sorted by label or numbered the rows afresh would be caught.
    const QStringList text{"r-f", "r-e", "r-d", "r-c", "r-b", "r-a"};
    const QList<qint64> numbers{50, 40, 30, 20, 10, 0};
    Column v(QStringLiteral("v"), DType::OBJECT);
    // Holds each value doubled, such as "aa" beside "a", so that mixing up the two columns cannot
    // go unnoticed.
    Column helper(QStringLiteral("__src_pos"), DType::OBJECT);
    Column index(QStringLiteral("idx"), text_labels ? DType::OBJECT : DType::INT64);
    QStringList source_labels;
    for (int r = 0; r < values.size(); ++r) {
      v.append_text(values[r]);
      helper.append_text(values[r] + values[r]);
      if (text_labels)
        index.append_text(text[r]);
      else
        index.append_int(numbers[r]);
      source_labels << (text_labels ? text[r] : QString::number(numbers[r]));
    }
    auto f = DataFrame::from_columns({v, helper}, RowIndex::stored(index));
    SamplingSettings s;
    s.sampling_technique = technique;
    s.sample_size_app = 3;
    auto wsm = WorksheetManager::create({}, s);
    const OPResult r = wsm->load(std::make_shared<InMemoryConnConf>(QString(), f));
    QVERIFY2(r.success, qPrintable(r.msgs_text() + r.details));
    std::vector<qint64> positions{0, 1, 2};
    // The expected rows come from the reader's own draw for 3 of 6 rows. This works only because
    // the draw is repeatable: equal arguments must give equal positions, in the same order.
    if (technique == "Random") positions = engine::FileReader::random_positions(values.size(), 3);
    // For example, the bottom 3 of 6 are positions 3, 4 and 5: values d, e, f, helper dd, ee, ff,
    // and number labels 20, 10, 0.
    if (technique == "Bottom") positions = {3, 4, 5};
    if (technique == "All") positions = {0, 1, 2, 3, 4, 5};
    QStringList want_labels, want_values, want_helper;
    for (qint64 p : positions) {
      want_labels << source_labels[static_cast<int>(p)];
      want_values << values[static_cast<int>(p)];
      want_helper << values[static_cast<int>(p)] + values[static_cast<int>(p)];
    }
    auto df = wsm->ws()->df();
    QCOMPARE(df->columns(), (QStringList{"v", "__src_pos"}));
    // The kind of index must survive too: number labels that came back as text would still look
    // right in the text comparison below.
    QCOMPARE(df->index().is_text(), text_labels);
    QCOMPARE(labels(df), want_labels);
    QCOMPARE(column(df, "v"), want_values);
    QCOMPARE(column(df, "__src_pos"), want_helper);
  }

  void steps_run_in_order_and_failures_change_nothing() {
    auto wsm = loaded();
    // One result comes back for each step, in the order given. The failed deletion in the middle
    // does not stop the list: the flag column is still removed after it.
    const auto results = wsm->run_step_list(
        {sort({"age", "name"}, {false, true}), delete_columns({"nope"}), delete_columns({"flag"})}, false);
    QCOMPARE(results.size(), 3);
    QVERIFY(results[0].success);
    QVERIFY(!results[1].success);
    // The cause leads, the step's name follows.
    QVERIFY2(results[1].msg.startsWith("Column 'nope' does not exist\n\nCould not run step: "),
             qPrintable(results[1].msg));
    QVERIFY(results[1].details.contains("Column 'nope' does not exist"));
    QVERIFY(results[2].success);
    auto df = wsm->ws()->df();
    QCOMPARE(df->columns(), (QStringList{"name", "age", "city", "score"}));
    // Descending age, nulls last, ties by name; labels travel with their rows.
    QCOMPARE(column(df, "name"), (QStringList{"ann", "dan", "cid", "eve", "bob"}));
    QCOMPARE(labels(df), (QStringList{"0", "3", "2", "4", "1"}));
    const auto steps = wsm->ws()->step_list();
    QCOMPARE(steps.size(), 3);  // the failed step is not recorded
    QCOMPARE(steps[1].step_type, StepType::SORT);
    QCOMPARE(steps[2].step_type, StepType::DELETE_COLUMNS);
    // The log keeps the attempt that the step list leaves out: one entry for the load and three
    // for the steps, with the failed deletion at index 2.
    QCOMPARE(wsm->ws()->activity_log_list().size(), 4);
    QCOMPARE(wsm->ws()->activity_log_list()[2].activity_state, ActivityState::ERROR);
  }

  // Big enough to check that a stable order survives at scale. The keys cycle through 1009 values
  // (0, 856, 703 and so on), so each occurs about 297 times and ties are everywhere. The id equals
  // the row's number in the file, which makes it comparable with the label.
  void large_sort_keeps_order_and_labels() {
    QByteArray text = "id,k\n";
    for (qint64 i = 0; i < 300000; ++i)
      text += QByteArray::number(i) + ',' + QByteArray::number((i * 7919) % 1009) + '\n';
    auto wsm = WorksheetManager::create({}, SamplingSettings());
    QVERIFY(wsm->load(std::make_shared<LocalFileConnConf>(write_csv(dir_, "big.csv", text))).success);
    QVERIFY(wsm->run_step_list({sort({"k"}, {false})}, false).first().success);
    auto& con = engine::Engine::instance().thread_connection();
    // The query counts rows that break a rule, so the answer must be 0. On the first row lag()
    // gives null, and comparisons with null do not count as true, so that row is judged by its
    // position and label alone.
    const QString t = wsm->current_table()->quoted_name();
    // Positions are 0..n-1, keys descend, ties keep source order, and every label is its row's source id.
    QCOMPARE(
        con.query_int(
            QStringLiteral(
                "SELECT count(*) FROM (SELECT __tvx_pos, row_number() OVER (ORDER BY __tvx_pos) - 1 AS r, "
                "lag(k) OVER (ORDER BY __tvx_pos) AS pk, lag(id) OVER (ORDER BY __tvx_pos) AS pid, k, id, "
                "__tvx_label FROM %1) WHERE __tvx_pos <> r OR pk < k OR (pk = k AND pid > id) OR __tvx_label <> id")
                .arg(t)),
        0);
    QCOMPARE(wsm->ws()->df()->row_count(), 300000);
  }

  void errors_never_show_internal_table_names() {
    QVERIFY(broken_registered);
    auto wsm = loaded();
    const auto res = wsm->run_step_list({Step(StepType::CATEGORICAL_MAP)}, false);
    QVERIFY(!res[0].success);
    // The pattern is the form of a worksheet's internal table name: w_, eight hexadecimal digits,
    // then _v. The details are shown to users, so the name must not appear even there.
    QVERIFY2(!res[0].details.contains(QRegularExpression("w_[0-9a-f]{8}_v")), qPrintable(res[0].details));
    QVERIFY2(res[0].details.contains("data"), qPrintable(res[0].details));
  }

  void language_steps_run_through_the_dispatcher() {
    auto wsm = loaded();
    Step filter(StepType::RUN_FILTER, StepParams{{StepParam::FILTER_EXPRESSION, QStringLiteral("col[age] > 20")}});
    const Step join = join_cities();
    const auto res = wsm->run_step_list({filter, join}, false);
    QVERIFY2(res[0].success, qPrintable(res[0].details));
    QVERIFY2(res[1].success, qPrintable(res[1].details));
    auto df = wsm->ws()->df();
    // Eve's 19 fails the filter, and bob's missing age does not satisfy it either. Dan has no
    // city, so the join finds no match for him, yet keeps his row with an empty country.
    QCOMPARE(column(df, "name"), (QStringList{"ann", "cid", "dan"}));
    QCOMPARE(column(df, "country"), (QStringList{"NO", "NO", ""}));
    // A filter that does not parse fails as a step and changes nothing.
    Step bad(StepType::RUN_FILTER, StepParams{{StepParam::FILTER_EXPRESSION, QStringLiteral("col[age] >")}});
    const auto r2 = wsm->run_step_list({bad}, false);
    QVERIFY(!r2[0].success);
    QCOMPARE(wsm->ws()->df()->row_count(), 3);
  }

  // Parameters a compiler changed are recorded with the step, whether it ran alone or in a chain of views.
  void amended_parameters_are_recorded_data() {
    QTest::addColumn<bool>("chained");
    QTest::newRow("alone") << false;
    QTest::newRow("in a chain") << true;
  }
  void amended_parameters_are_recorded() {
    QFETCH(bool, chained);
    QVERIFY(amending_registered);
    auto wsm = loaded();
    const Step amending(StepType::ONE_HOT, StepParams{{StepParam::COLUMN_NAME, QStringLiteral("city")},
                                                      {StepParam::COLUMN_PREFIX, QStringLiteral("given")}});
    QList<Step> steps{amending};
    // Puts another step in front within the same call, so the amending step has a predecessor in
    // its run and is no longer compiled straight from the loaded table.
    if (chained) steps.prepend(delete_columns({"flag"}));
    const auto res = wsm->run_step_list(steps, false);
    QVERIFY2(res.last().success, qPrintable(res.last().details));
    const Step recorded = wsm->ws()->step_list().last();
    QCOMPARE(recorded.step_type, StepType::ONE_HOT);
    // The step was sent with "given", so finding "amended" proves that the compiler's version was
    // recorded and not the caller's.
    QCOMPARE(recorded.step_params.value(StepParam::COLUMN_PREFIX).toString(), QStringLiteral("amended"));
    QCOMPARE(recorded.step_params.value(StepParam::COLUMN_NAME).toString(), QStringLiteral("city"));
  }

  void reset_steps_replays_from_the_load() {
    auto wsm = loaded();
    QVERIFY(wsm->run_step_list({delete_columns({"city"})}, false).first().success);
    // The last argument, true, drops the steps run so far and starts again from the loaded data.
    // City is therefore back and age is gone, and the list is the load plus this one deletion.
    QVERIFY(wsm->run_step_list({delete_columns({"age"})}, true).first().success);
    QCOMPARE(wsm->ws()->df()->columns(), (QStringList{"name", "city", "score", "flag"}));
    QCOMPARE(wsm->ws()->step_list().size(), 2);
    // A list starting with LOAD reloads.
    const auto again = wsm->ws()->step_list();
    const auto res = wsm->run_step_list(again, true);
    // The LOAD at the head counts as a step of its own, so there are two results where the reset
    // above gave one.
    QCOMPARE(res.size(), 2);
    QVERIFY(res[0].success && res[1].success);
    QCOMPARE(wsm->ws()->df()->columns(), (QStringList{"name", "city", "score", "flag"}));
  }

  void refused_steps() {
    auto wsm = loaded();
    Step sql(StepType::RUN_SQL,
             StepParams{{StepParam::CODE_BLOCK, QString("U0VMRUNUIDE=")}, {StepParam::TABLE_NAME, QString("t")}});
    // The mark decides, not the code: an untrusted code step is refused with its own error code,
    // and the message names the setting that governs this.
    sql.trusted = false;
    Step remote = delete_columns({"age"});
    remote.run_on_node = true;
    const auto res = wsm->run_step_list({sql, remote}, false);
    QCOMPARE(res[0].error_code, OPResultErrorCode::UNTRUSTED_CODE);
    QVERIFY(res[0].msgs_text().contains("code_from_files = always"));
    // The first refusal does not end the list; the second step is judged by itself and refused for
    // a different reason.
    QCOMPARE(res[1].error_code, OPResultErrorCode::NOT_SUPPORTED);
    QCOMPARE(res[1].msg, QStringLiteral("This step can only run on a Cloud Worker"));
    QCOMPARE(wsm->untrusted_code_steps().size(), 0);  // refused steps are not recorded
    // This question looks at the steps alone, without a worksheet, so it can be asked before
    // anything is run.
    QVERIFY(WorksheetManager::has_node_only_step({remote}));
    QVERIFY(!WorksheetManager::has_node_only_step({sql}));
  }

  void unique_values_and_counts() {
    auto wsm = loaded();
    // Values come in order of first appearance, and a null appears as an invalid QVariant in its
    // place. It uses up the limit like any value: for age with a limit of 2 the answer is 31 and
    // null.
    QCOMPARE(wsm->get_unique_values("city", 100), (QVariantList{"Oslo", "Rome", QVariant()}));
    QCOMPARE(wsm->get_unique_values("city", 2), (QVariantList{"Oslo", "Rome"}));
    QCOMPARE(wsm->get_unique_values("age", 2), (QVariantList{qint64(31), QVariant()}));
    // The count leaves nulls out, unlike the list above: city gives 2 although three entries were
    // listed.
    QCOMPARE(wsm->get_unique_values_count("city"), 2);
    QCOMPARE(wsm->get_unique_values_count("score"), 3);
    QVERIFY_THROWS_EXCEPTION(InvalidInputError, wsm->get_unique_values("nope", 5));
    // A step makes a new version and so fresh answers.
    QVERIFY(wsm->run_step_list({sort({"city"}, {false})}, false).first().success);
    // The descending sort puts Rome first, so an answer remembered from before the step would
    // still begin with Oslo and fail here.
    QCOMPARE(wsm->get_unique_values("city", 100), (QVariantList{"Rome", "Oslo", QVariant()}));
  }

  void col_stats_rules_data() {
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<double>("v");
    QTest::newRow("0.1") << QByteArray("x\n0.1\n0.1\n\n0.1\n") << 0.1;
    QTest::newRow("1e17") << QByteArray("x\n1e17\n1e17\n") << 1e17;
    QTest::newRow("-3") << QByteArray("x\n-3\n-3\n-3\n") << -3.0;
  }
  // A column with one repeated value has no spread of its own, yet must still get ten bins with
  // the value exactly on the middle edge. It then falls into bin 5, which begins at that edge.
  void col_stats_rules() {
    QFETCH(QByteArray, csv);
    QFETCH(double, v);
    auto wsm = WorksheetManager::create({}, SamplingSettings());
    QVERIFY(wsm->load(std::make_shared<LocalFileConnConf>(write_csv(dir_, "const.csv", csv))).success);
    auto s = wsm->get_col_stats("x");
    QVERIFY(s);
    QCOMPARE(s->bin_edges.size(), 11);
    // Compared with == because QCOMPARE accepts doubles that are merely close. For a value like
    // 0.1, an edge reached by adding up steps could be off in the last digit.
    QVERIFY(s->bin_edges[5] == v);  // exactly
    // Taken from the statistics instead of written out, so the check is that the histogram and the
    // count agree, also for the case with a blank line.
    const qint64 n = static_cast<qint64>(s->stats["count"]);
    QCOMPARE(s->hist_values[5], n);
    for (int i = 0; i < 10; ++i) {
      if (i != 5) QCOMPARE(s->hist_values[i], 0);
      // Equal neighbours are allowed: near 1e17 adjacent doubles are 16 apart, so narrow bins
      // round to the same edge.
      QVERIFY(s->bin_edges[i] <= s->bin_edges[i + 1]);
    }
  }

  // A column whose values are all NaN, and a single row: figures and bins as before.
  void col_stats_edges() {
    auto wsm = WorksheetManager::create({}, SamplingSettings());
    QVERIFY(wsm->load(std::make_shared<LocalFileConnConf>(write_csv(dir_, "edges.csv", "x,y\nnan,7\nnan,\n"))).success);
    auto none = wsm->get_col_stats("x");
    QVERIFY(none);
    // NaN values do not count as values, so the count is 0 and the other figures have nothing to
    // be computed from. Ten empty bins are still returned, so a caller can draw the histogram
    // without a special case.
    QCOMPARE(none->stats["count"], 0.0);
    for (const char* k : {"mean", "std", "min", "25%", "50%", "75%", "max"}) QVERIFY(std::isnan(none->stats[k]));
    QCOMPARE(none->bin_edges.first(), -0.5);
    QCOMPARE(none->hist_values, QList<qint64>(10, 0));
    auto one = wsm->get_col_stats("y");
    QCOMPARE(one->stats["count"], 1.0);
    // The spread of a single value is undefined, so it is NaN and not 0. The missing second value
    // is not counted.
    QVERIFY(std::isnan(one->stats["std"]));
    for (const char* k : {"mean", "min", "25%", "50%", "75%", "max"}) QCOMPARE(one->stats[k], 7.0);
    QCOMPARE(one->hist_values[5], 1);
  }

  void col_stats_values() {
    auto wsm = loaded();
    auto score = wsm->get_col_stats("score");
    QCOMPARE(score->stats["count"], 4.0);
    // The scores 1.5, 2.5, 0.5 and 2.5 add up to 7 over four values; cid's missing score enters
    // neither the sum nor the count.
    QCOMPARE(score->stats["mean"], 7.0 / 4);
    QCOMPARE(score->stats["min"], 0.5);
    QCOMPARE(score->stats["max"], 2.5);
    QCOMPARE(score->bin_edges.first(), 0.5);
    QCOMPARE(score->bin_edges.last(), 2.5);
    // The bins are 0.2 wide from 0.5 to 2.5. The value 2.5 is the upper edge of the last one, so
    // that bin has to include its end or the two highest scores would be lost.
    QCOMPARE(score->hist_values[9], 2);  // the maximum falls into the last bin
    qint64 total = 0;
    for (auto h : score->hist_values) total += h;
    QCOMPARE(total, 4);
    auto flag = wsm->get_col_stats("flag");
    QVERIFY(flag->is_boolean_field);
    // False goes to the first bin and true to the last. Dan's missing flag is in neither, so the
    // two bins add up to 4, not 5.
    QCOMPARE(flag->hist_values[0], 2);
    QCOMPARE(flag->hist_values[9], 2);
    // A text column gives a null result, while an unknown name throws. Callers must test the
    // pointer before using it.
    QVERIFY(!wsm->get_col_stats("city"));
    QVERIFY_THROWS_EXCEPTION(InvalidInputError, wsm->get_col_stats("nope"));
  }

  void second_run_is_busy() {
    auto wsm = loaded();
    gate().armed = true;
    QList<OPResult> first;
    QThread* t = QThread::create([&] { first = wsm->run_step_list({Step(StepType::RENAME_COLUMN)}, false); });
    t->start();
    // Waiting for the signal makes sure the first run is really under way before the second is
    // tried. The time limit turns a lost signal into a failure instead of a hang.
    QVERIFY(gate().entered.tryAcquire(1, 10000));
    const auto second = wsm->run_step_list({delete_columns({"age"})}, false);
    // The refusal comes at once, without queueing behind the running job, and a load is refused in
    // the same way.
    QCOMPARE(second.size(), 1);
    QCOMPARE(second[0].error_code, OPResultErrorCode::BUSY);
    QCOMPARE(second[0].msg, WorksheetManager::BUSY_MSG);
    QCOMPARE(wsm->load(std::make_shared<LocalFileConnConf>(csv_)).error_code, OPResultErrorCode::BUSY);
    gate().armed = false;
    gate().release.release();
    QVERIFY(t->wait(10000));
    delete t;
    // The worker thread writes `first`, so it is read after the wait, when that thread has ended.
    QVERIFY(first[0].success);
    // The same request that was refused now succeeds, which shows that a finished run gives the
    // manager free again.
    QVERIFY(wsm->run_step_list({delete_columns({"age"})}, false).first().success);
  }

  void close_during_job() {
    auto wsm = loaded();
    auto before = wsm->ws()->df();  // a reader's snapshot
    gate().armed = true;
    QList<OPResult> res;
    QThread* t = QThread::create([&] {
      res = wsm->run_step_list({Step(StepType::RENAME_COLUMN), sort({"name"})}, false);
    });
    t->start();
    QVERIFY(gate().entered.tryAcquire(1, 10000));
    // Closing does not wait for the job: it returns while the rename step is still held in its
    // compiler.
    wsm->delete_();
    wsm->delete_();  // idempotent
    QVERIFY(wsm->is_closed());
    QVERIFY(wsm->ws()->df()->empty());
    gate().armed = false;
    gate().release.release();
    QVERIFY(t->wait(10000));
    delete t;
    QCOMPARE(res.size(), 2);
    QVERIFY(res[0].success);  // the running step finished on its own snapshot
    // The close is noticed between steps. The sort never starts, but still gets its result, so the
    // list of results stays as long as the list of steps.
    QCOMPARE(res[1].error_code, OPResultErrorCode::CLOSED);
    QVERIFY(wsm->ws()->df()->empty());  // nothing was installed after the close
    QCOMPARE(before->row_count(), 5);   // the old snapshot still reads
    QCOMPARE(before->value_text(4, 0), QStringLiteral("eve"));
    QCOMPARE(wsm->load(std::make_shared<LocalFileConnConf>(csv_)).error_code, OPResultErrorCode::CLOSED);
    QCOMPARE(wsm->run_step_list({sort({"name"})}, false).first().error_code, OPResultErrorCode::CLOSED);
    QVERIFY_THROWS_EXCEPTION(Error, wsm->get_unique_values("name", 3));
  }

  void col_view_refresh_keeps_user_order() {
    auto wsm = loaded();
    auto& list = wsm->ws()->col_view_stat_list();
    // The list stays in frame order, and view_index says where the grid shows each column.
    // Swapping the first and last gives flag, age, city, score, name on screen.
    list[0].view_index = 4;  // name moved to the end by the user
    list[4].view_index = 0;
    list[1].width = 120;
    QVERIFY(wsm->run_step_list({delete_columns({"city"})}, false).first().success);
    wsm->refresh_col_view_stat();
    const auto& after = wsm->ws()->col_view_stat_list();
    QCOMPARE(after.size(), 4);
    QCOMPARE(after[0].col_name, QStringLiteral("name"));
    // Without city the places close up: flag 0, age 1, score 2, name 3. The user's order holds,
    // the list itself is still in frame order, and the width set on age is kept.
    QCOMPARE(after[0].view_index, 3);
    QCOMPARE(after[3].col_name, QStringLiteral("flag"));
    QCOMPARE(after[3].view_index, 0);
    QCOMPARE(after[1].width, 120);
  }

  // Undoing a step that dropped a column shows that column where it was, not at the end.
  void col_views_after_an_undo_data() {
    QTest::addColumn<bool>("moved");
    QTest::addColumn<QStringList>("grid");
    QTest::newRow("frame order") << false << QStringList{"name", "age", "score", "flag"};
    QTest::newRow("user order") << true << QStringList{"flag", "age", "score", "name"};
  }
  void col_views_after_an_undo() {
    QFETCH(bool, moved);
    QFETCH(QStringList, grid);
    auto wsm = loaded();
    if (moved) {
      auto& list = wsm->ws()->col_view_stat_list();
      list[0].view_index = 4;
      list[4].view_index = 0;
    }
    for (const QString& col : {QStringLiteral("city"), QStringLiteral("age")}) {
      QVERIFY(wsm->run_step_list({delete_columns({col})}, false).first().success);
      // Refreshed after each step, so that the view of the dropped column is really gone before
      // the undo has to bring it back.
      wsm->refresh_col_view_stat();
    }
    // Undo: the list without its last step replays from the loaded data.
    QVERIFY(wsm->run_step_list({delete_columns({"city"})}, true).first().success);
    wsm->refresh_col_view_stat();
    const auto& after = wsm->ws()->col_view_stat_list();
    QStringList shown(after.size());
    // Uses each view_index as a position. If two columns claimed the same place, another would
    // stay empty and the comparison would fail.
    for (const auto& c : after) shown[c.view_index] = c.col_name;
    QCOMPARE(shown, grid);
  }

  // Jobs hand new column views over; the list the grid holds changes only when the grid reads it again.
  void col_views_from_a_replay_reach_the_grid_whole() {
    auto wsm = loaded();
    // Holds the worksheet itself, so the reads below go through the same object while the manager
    // replays into it.
    const auto ws = wsm->ws();
    const QStringList cols = ws->df()->columns();
    auto& live = ws->col_view_stat_list();
    live[1].is_hidden = true;
    live[2].width = 77;
    // A copy, because `live` is a reference to the grid's own list and would change along with it.
    const QList<ColViewStat> before = live;

    gate().armed = true;
    QList<OPResult> res;
    // The recorded list begins with LOAD, so this run reloads the source and makes new column
    // views on the worker thread before it reaches the gate.
    QThread* t = QThread::create(
        [&] { res = wsm->run_step_list(QList<Step>(ws->step_list()) << Step(StepType::RENAME_COLUMN), true); });
    t->start();
    QVERIFY(gate().entered.tryAcquire(1, 10000));  // reloaded; the next step is held
    QCOMPARE(live, before);                        // the job did not write the grid's list
    const auto& now = ws->col_view_stat_list();    // the grid reads again: the new list, whole
    // The object stays the same and its contents are exchanged during the read, so a reference the
    // grid kept earlier now shows the new list.
    QCOMPARE(&now, &live);
    QCOMPARE(now.size(), cols.size());
    for (int i = 0; i < now.size(); ++i) {
      QCOMPARE(now[i].col_name, cols[i]);
      QCOMPARE(now[i].view_index, i);
      // A reload starts the views afresh: the hidden mark and the width of 77 set above are gone.
      QVERIFY(!now[i].is_hidden);
      QCOMPARE(now[i].width, ColViewStat().width);
    }
    gate().armed = false;
    gate().release.release();
    QVERIFY(t->wait(10000));
    delete t;
    QVERIFY(res.size() == 2 && res[0].success && res[1].success);

    // A grid reading all through a series of replays sees its own (marked) list or a fresh one, never a mix.
    std::atomic<bool> done{false};
    QThread* replays = QThread::create([&] {
      for (int i = 0; i < 15; ++i) wsm->run_step_list(ws->step_list(), true);
      done = true;
    });
    replays->start();
    int fresh = 0;
    QString mixed;
    // Reads at least once even if the replays end first. Each round leaves a width of 55 on the
    // first view, so the next read can tell the list it marked from a newly installed one.
    do {
      auto& read = ws->col_view_stat_list();
      const bool mine = !read.isEmpty() && read[0].width == 55;
      if (!mine) ++fresh;
      bool whole = read.size() == cols.size();
      for (int i = 0; whole && i < read.size(); ++i)
        whole = read[i].col_name == cols[i] && read[i].view_index == i &&
                read[i].width == (mine && i == 0 ? 55 : ColViewStat().width);
      if (!whole) {
        // Notes the finding and leaves the loop instead of failing on the spot: the replay thread
        // still uses this function's variables, so it must be waited for before the test returns.
        mixed = QStringLiteral("read %1 views after %2 fresh lists").arg(read.size()).arg(fresh);
        break;
      }
      read[0].width = 55;
    } while (!done);
    QVERIFY(replays->wait(20000));
    delete replays;
    QVERIFY2(mixed.isEmpty(), qPrintable(mixed));
    QVERIFY(fresh >= 1);
  }

  void comments() {
    auto wsm = loaded();
    // Text that is nothing but spaces counts as empty and is refused with an exception.
    QVERIFY_THROWS_EXCEPTION(InvalidInputError, wsm->add_comment("  "));
    wsm->add_comment("looks fine");
    QVERIFY(!wsm->has_others_comment_in_activities());
    auto log = wsm->ws()->activity_log_list();
    // A copy of the user's own comment with only the name changed, so the name alone must make the
    // difference between the two answers.
    ActivityLog other = log.last();
    other.activity_username = QStringLiteral("someone-else");
    wsm->ws()->add_activity_log(other);
    QVERIFY(wsm->has_others_comment_in_activities());
  }
};

// Runs without a GUI application, so no display is needed. The generated meta-object code is
// included below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestWorksheetManager)
#include "tst_worksheet_manager.moc"
