// Undo, redo and the replay of an edited step list start from a kept version of the data; whatever was kept or
// evicted, they give exactly what a full replay from the load gives.
#include <QtTest>

#include "core/wsm/common/wsm_test_helpers.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/table_handle.h"
#include "tavrixcore/wsm/version_cache.h"
#include "tavrixcore/wsm/worksheet_manager.h"

using namespace tavrixcore;
using tavrix_test::contents;
using tavrix_test::filter;
using tavrix_test::formula;
using tavrix_test::group;
using tavrix_test::rename_col;

namespace {

Step sort(const QString& col, bool asc) {
  return Step(StepType::SORT,
              StepParams{{StepParam::COLUMN_LIST, QStringList{col}}, {StepParam::ASCENDING_LIST, QVariantList{asc}}});
}
Step time_sample(const QString& freq) {
  return Step(StepType::TIME_SAMPLE, StepParams{{StepParam::TIME_SAMPLE_DATE_COL, QStringLiteral("ts")},
                                                {StepParam::TIME_SAMPLE_SUMMARY_COL, QStringLiteral("qty")},
                                                {StepParam::TIME_SAMPLE_AGG_METHOD, QStringLiteral("sum")},
                                                {StepParam::TIME_SAMPLE_FREQUENCY, freq}});
}
QStringList names(const WorksheetManagerPtr& wsm) {
  QStringList out;
  for (const Step& s : wsm->ws()->steps_without_load_step()) out << s.get_friendly_name();
  return out;
}

bool all_ok(const QList<OPResult>& results) {
  for (const auto& r : results)
    if (!r.success) return false;
  return true;
}

}  // namespace

class TestUndoVersions : public QObject {
  Q_OBJECT
  QString csv_;

  WorksheetManagerPtr loaded(int max_versions = 3, double size_factor = 1.5) {
    auto wsm = WorksheetManager::create({}, SamplingSettings());
    wsm->set_version_budget(max_versions, size_factor);
    const OPResult r = wsm->load(std::make_shared<LocalFileConnConf>(csv_));
    if (!r.success) qFatal("load failed: %s", qPrintable(r.msgs_text() + r.details));
    return wsm;
  }

  // What a fresh worksheet shows after running `steps` from the load.
  QString full_replay(const QList<Step>& steps) {
    auto wsm = loaded(0, 0);
    if (!steps.isEmpty() && !all_ok(wsm->run_step_list(steps, false))) return QStringLiteral("failed");
    const QString out = contents(wsm);
    wsm->delete_();
    return out;
  }

 private slots:
  void initTestCase() {
    const QString dir = tavrix_test::temp_dir("undo_versions");
    QByteArray text = "id,cat,qty,price,ts,note\n";
    for (int i = 0; i < 300; ++i) {
      const QByteArray price = i % 9 == 4 ? QByteArray() : QByteArray::number((i * 37 % 101) / 4.0);
      text += QByteArray::number(i) + ",c" + QByteArray::number(i * 7 % 5) + "," + QByteArray::number(i * 31 % 17) +
              "," + price + ",2024-0" + QByteArray::number(1 + i % 6) + "-" + QByteArray::number(10 + i % 18) + " 0" +
              QByteArray::number(i % 10) + ":15:00,n" + QByteArray::number(i % 4) + "\n";
    }
    csv_ = tavrix_test::write_file(dir, "orders.csv", text);
  }

  void undo_and_redo_match_a_full_replay_data() {
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<int>("max_versions");
    const QList<Step> grouped{filter("col[qty] < 12"), formula("total", "col[qty] * col[price]"), sort("total", false),
                              group("cat", "total")};
    const QList<Step> sampled{formula("w", "col[qty] + 1"), rename_col("note", "remark"), time_sample("MS")};
    const QList<Step> mixed{sort("price", true),         filter("col[price] > 3"), rename_col("cat", "kind"),
                            formula("f", "col[id] * 2"), sort("f", false),         filter("col[f] < 400")};
    for (int budget : {3, 1, 0}) {
      QTest::newRow(qPrintable(QStringLiteral("group by, %1 kept").arg(budget))) << grouped << budget;
      QTest::newRow(qPrintable(QStringLiteral("time sample, %1 kept").arg(budget))) << sampled << budget;
      QTest::newRow(qPrintable(QStringLiteral("six steps, %1 kept").arg(budget))) << mixed << budget;
    }
  }

  // Steps one by one, every undo back to the load, then every redo: each state equals a full replay, and a
  // step whose previous version is kept does not run again.
  void undo_and_redo_match_a_full_replay() {
    QFETCH(QList<Step>, steps);
    QFETCH(int, max_versions);
    QStringList want;
    for (qsizetype n = 0; n <= steps.size(); ++n) want << full_replay(steps.mid(0, n));
    QVERIFY(!want.contains(QStringLiteral("failed")));

    auto wsm = loaded(max_versions, 100.0);  // the count decides here; the size budget has its own test
    for (const Step& s : steps) QVERIFY(all_ok(wsm->run_step_list({s}, false)));
    QCOMPARE(contents(wsm), want.last());

    QList<Step> undone;
    for (qsizetype n = steps.size() - 1; n >= 0; --n) {
      QList<Step> list = wsm->ws()->steps_without_load_step();
      undone << list.takeLast();
      const auto res = wsm->run_step_list(list, true);
      if (!list.isEmpty()) QCOMPARE(res.size(), list.size());
      QVERIFY(all_ok(res));
      QCOMPARE(wsm->ws()->step_list().size(), n + 1);
      QCOMPARE(contents(wsm), want[n]);
      // The last undo and the ones within the budget take the version before.
      if (n > 0 && steps.size() - n <= max_versions) QCOMPARE(wsm->last_reused_steps(), n);
      if (max_versions == 0) QCOMPARE(wsm->last_reused_steps(), qsizetype(0));
    }
    for (qsizetype n = 1; n <= steps.size(); ++n) {
      QVERIFY(all_ok(wsm->run_step_list({undone.takeLast()}, false)));
      QCOMPARE(contents(wsm), want[n]);
      QCOMPARE(names(wsm).size(), n);
    }
    QCOMPARE(names(wsm), [&] {
      QStringList n;
      for (const Step& s : steps) n << s.get_friendly_name();
      return n;
    }());
    wsm->delete_();
  }

  // A user's long history, step by step: formulas, filters, renames, deleted columns and sorts. Undo at step 100
  // gives what the first 99 steps give from the load, from the version kept before the last step, and a second
  // Undo in a row what the first 98 give.
  void undo_at_step_100_gives_back_step_99() {
    QList<Step> steps;
    for (int i = 0; steps.size() < 100; ++i) {
      const QString n = QString::number(i);
      switch (i % 6) {
        case 0:
          steps << formula("t" + n, "col[qty] * 2 + " + n);
          break;
        case 1:
          steps << filter("col[qty] != " + QString::number(i % 3));
          break;
        case 2:
          steps << rename_col("t" + QString::number(i - 2), "u" + n);
          break;
        case 3:
          steps << sort(i % 12 == 3 ? QStringLiteral("price") : QStringLiteral("qty"), i % 12 == 3);
          break;
        case 4:
          steps << formula("v" + n, "col[price] + " + n);
          break;
        default:
          steps << tavrix_test::delete_columns({"u" + QString::number(i - 3), "v" + QString::number(i - 1)});
      }
    }
    auto wsm = loaded(3, 100.0);
    for (const Step& s : steps) QVERIFY(all_ok(wsm->run_step_list({s}, false)));
    QCOMPARE(contents(wsm), full_replay(steps));
    for (const qsizetype n : {99, 98}) {
      const QList<Step> list = wsm->ws()->steps_without_load_step().mid(0, n);
      QVERIFY(all_ok(wsm->run_step_list(list, true)));
      if (n == 99) QCOMPARE(wsm->last_reused_steps(), n);
      QCOMPARE(wsm->ws()->step_list().size(), n + 1);
      QCOMPARE(contents(wsm), full_replay(steps.mid(0, n)));
    }
    wsm->delete_();
  }

  void an_edited_step_replays_from_itself_data() {
    QTest::addColumn<int>("edited");
    QTest::addColumn<int>("reused");
    for (int k = 0; k < 4; ++k) QTest::newRow(qPrintable(QStringLiteral("step %1").arg(k + 1))) << k << k;
  }

  // The steps dialog changes step k: the steps before it are not run again, and the result is a full replay's.
  void an_edited_step_replays_from_itself() {
    QFETCH(int, edited);
    QFETCH(int, reused);
    const QList<Step> steps{filter("col[qty] < 14"), formula("total", "col[qty] * col[price]"), sort("total", true),
                            rename_col("note", "remark")};
    auto wsm = loaded(3, 100.0);
    for (const Step& s : steps) QVERIFY(all_ok(wsm->run_step_list({s}, false)));
    QList<Step> changed = steps;
    changed[edited] = edited == 3   ? rename_col("note", "memo")
                      : edited == 2 ? sort("total", false)
                      : edited == 1 ? formula("total", "col[qty] + 1")
                                    : filter("col[qty] < 9");
    QVERIFY(all_ok(wsm->run_step_list(changed, true)));
    QCOMPARE(wsm->last_reused_steps(), qsizetype(reused));
    QCOMPARE(contents(wsm), full_replay(changed));
    // Unchanged again: every step comes from a kept version.
    QVERIFY(all_ok(wsm->run_step_list(changed, true)));
    QCOMPARE(wsm->last_reused_steps(), qsizetype(changed.size()));
    QCOMPARE(contents(wsm), full_replay(changed));
  }

  void new_steps_reuse_only_what_repeats_data() {
    QTest::addColumn<QList<Step>>("step");
    QTest::addColumn<bool>("reused");
    QTest::newRow("sort") << QList<Step>{sort("qty", false)} << true;
    QTest::newRow("group by") << QList<Step>{group("cat", "qty")} << true;
    QTest::newRow("formula") << QList<Step>{formula("d", "col[qty] * 3")} << true;
    QTest::newRow("formula with NOW()") << QList<Step>{formula("d", "NOW()")} << false;
    QTest::newRow("formula with TODAY()") << QList<Step>{formula("d", "TODAY()")} << false;
  }

  // Redo gives back the version the step made, unless the step could give other rows when it runs again.
  void new_steps_reuse_only_what_repeats() {
    QFETCH(QList<Step>, step);
    QFETCH(bool, reused);
    auto wsm = loaded();
    QVERIFY(all_ok(wsm->run_step_list({filter("col[qty] < 10")}, false)));
    const auto first = wsm->run_step_list(step, false);
    QVERIFY2(all_ok(first), qPrintable(first.first().details));
    const auto made = wsm->current_table();
    QVERIFY(all_ok(wsm->run_step_list(wsm->ws()->steps_without_load_step().mid(0, 1), true)));
    QVERIFY(all_ok(wsm->run_step_list(step, false)));
    QCOMPARE(wsm->last_reused_steps(), qsizetype(reused ? 1 : 0));
    QCOMPARE(wsm->current_table() == made, reused);
    QCOMPARE(wsm->ws()->step_list().size(), 3);
  }

  // A failed step is never taken from a kept version; a new load drops every kept version.
  void failures_and_loads_keep_nothing_stale() {
    auto wsm = loaded();
    QVERIFY(all_ok(wsm->run_step_list({sort("qty", true)}, false)));
    QVERIFY(all_ok(wsm->run_step_list({formula("g", "col[qty] * 2")}, false)));
    // A replay where the formula fails (its column has gone): marked, and the next replay runs it again.
    QList<Step> bad{rename_col("qty", "q"), formula("g", "col[qty] * 2")};
    const auto res = wsm->run_step_list(bad, true);
    QVERIFY(res[0].success && !res[1].success);
    QVERIFY(wsm->ws()->step_list().last().failed());
    QCOMPARE(wsm->run_step_list(wsm->ws()->steps_without_load_step(), true).size(), 2);
    QCOMPARE(wsm->last_reused_steps(), qsizetype(0));
    QVERIFY(wsm->ws()->step_list().last().failed());

    QVERIFY(wsm->load(std::make_shared<LocalFileConnConf>(csv_)).success);
    QVERIFY(all_ok(wsm->run_step_list({sort("qty", true)}, true)));
    QCOMPARE(wsm->last_reused_steps(), qsizetype(0));
  }

  void a_new_sort_reorders_the_current_rows_data() {
    QTest::addColumn<QList<Step>>("steps");  // as the user gave them, one by one
    QTest::addColumn<Step>("new_sort");
    QTest::addColumn<bool>("reordered");  // the steps before the new sort did not run again
    const Step update(StepType::UPDATE_VALUES, StepParams{{StepParam::COLUMN_NAME, QStringLiteral("qty")},
                                                          {StepParam::OLD_VALUE, qint64(3)},
                                                          {StepParam::NEW_VALUE, qint64(30)}});
    const Step to_text(StepType::CHANGE_COLUMN_TYPE, StepParams{{StepParam::COLUMN_NAME, QStringLiteral("qty")},
                                                                {StepParam::COLUMN_TYPE, QStringLiteral("Text")}});
    const Step max_fill(StepType::HANDLE_MISSING,
                        StepParams{{StepParam::HANDLE_MISSING_TECHNIQUE, QStringLiteral("maximum")},
                                   {StepParam::COLUMN_LIST, QStringList{"price"}},
                                   {StepParam::HANDLE_MISSING_CUSTOM_VALUE, QVariant()}});
    QTest::newRow("filter, sort, formula; ties of a text key")
        << QList<Step>{filter("col[qty] < 12"), sort("price", false), formula("total", "col[qty] * col[price]")}
        << sort("cat", true) << true;
    QTest::newRow("sort, rename, changed values, filter; a float key with missing values")
        << QList<Step>{sort("qty", true), rename_col("note", "remark"), update, filter("col[id] % 3 != 0")}
        << sort("price", false) << true;
    QTest::newRow("two sorts, a type change, a maximum fill, deleted columns")
        << QList<Step>{sort("id", false), to_text, sort("ts", true), max_fill, tavrix_test::delete_columns({"note"})}
        << sort("cat", false) << true;
    QTest::newRow("a whole-column formula runs again")
        << QList<Step>{sort("qty", true), formula("z", "ZSCORE(col[price])")} << sort("cat", true) << false;
    QTest::newRow("an order formula keeps its sort")
        << QList<Step>{sort("qty", true), formula("c", "CUMSUM(col[id])")} << sort("cat", true) << false;
    QTest::newRow("a group-by runs again")
        << QList<Step>{sort("qty", true), group("cat", "qty")} << sort("qty_sum", true) << false;
  }

  // A new sort in place of the earlier ones (as the worksheet tab asks for it: the list without them, then the
  // new sort) gives exactly the rows of a full replay of that list, labels and ties included; when no step
  // between reads the rows' order it reorders the current rows instead of running the steps again.
  void a_new_sort_reorders_the_current_rows() {
    QFETCH(QList<Step>, steps);
    QFETCH(Step, new_sort);
    QFETCH(bool, reordered);
    auto wsm = loaded();
    for (const Step& s : steps) QVERIFY(all_ok(wsm->run_step_list({s}, false)));
    // Sorts before a step over the rows' order stay, as the tab keeps them.
    const bool order_formula = std::any_of(steps.begin(), steps.end(), [](const Step& s) {
      return s.step_params.value_or(StepParam::FORMULA_EXPRESSION, QString()).toString().startsWith("CUMSUM");
    });
    QList<Step> list;
    for (const Step& s : steps)
      if (s.step_type != StepType::SORT || order_formula) list << s;
    list << new_sort;
    const QString before = contents(wsm);
    const auto res = wsm->run_step_list(list, true);
    QVERIFY2(all_ok(res), qPrintable(res.last().msg));
    QCOMPARE(contents(wsm), full_replay(list));
    QCOMPARE(wsm->last_reused_steps() == list.size() - 1, reordered || order_formula);
    if (reordered) QVERIFY(contents(wsm) != before);
    // Undo gives back the version before, as it was.
    QVERIFY(all_ok(wsm->run_step_list(steps, true)));
    QCOMPARE(wsm->last_reused_steps(), steps.size());
    QCOMPARE(contents(wsm), before);
    wsm->delete_();
  }

  void undo_after_undo_runs_from_a_checkpoint_data() {
    QTest::addColumn<bool>("new_sort");     // a sort replaced the earlier one before the last two steps
    QTest::addColumn<int>("every");         // checkpoint spacing, 0: none
    QTest::addColumn<qsizetype>("reused");  // by the second undo in a row
    // Twelve steps one by one: checkpoints after 4, 8 and 12, the last two kept; the second undo (to 10) runs
    // two steps from the one after 8.
    QTest::newRow("in a row, checkpoints") << false << 4 << qsizetype(8);
    QTest::newRow("in a row, none") << false << 0 << qsizetype(0);
    // The new sort's list shares no start with the checkpoints before it: its own version is a checkpoint.
    QTest::newRow("past a new sort, checkpoints") << true << 4 << qsizetype(10);
    QTest::newRow("past a new sort, none") << true << 0 << qsizetype(0);
  }

  // Undo after undo gives exactly a full replay's rows at every step back to the load, runs from the nearest
  // checkpoint instead of the load, and keeps no more checkpoints than allowed.
  void undo_after_undo_runs_from_a_checkpoint() {
    QFETCH(bool, new_sort);
    QFETCH(int, every);
    QFETCH(qsizetype, reused);
    auto& con = engine::Engine::instance().thread_connection();
    const auto relations = [&] {
      return con.query_int(
          QStringLiteral("SELECT (SELECT count(*) FROM duckdb_tables() WHERE NOT temporary) + "
                         "(SELECT count(*) FROM duckdb_views() WHERE NOT internal AND NOT temporary)"));
    };
    const qint64 before = relations();
    auto wsm = loaded(1, 1.5);
    wsm->set_checkpoints(every, 2);
    QList<Step> steps;
    const auto act = [&](const Step& s) {
      QVERIFY(all_ok(wsm->run_step_list({s}, false)));
      steps << s;
    };
    act(filter("col[qty] < 15"));
    act(sort("qty", true));
    for (int i = 0; i < 8; ++i)
      act(i % 3 == 2 ? filter(QStringLiteral("col[f%1] != %2").arg(i - 1).arg(i))
                     : formula(QStringLiteral("f%1").arg(i), QStringLiteral("col[id] + %1").arg(i)));
    if (new_sort) {
      // As the tab asks for it: the list without the earlier sort, then the new one.
      steps.removeAt(1);
      steps << sort("price", false);
      QVERIFY(all_ok(wsm->run_step_list(steps, true)));
    }
    while (steps.size() < 12) act(formula(QStringLiteral("g%1").arg(steps.size()), QStringLiteral("col[qty] * 2")));
    QVERIFY(wsm->kept_versions().second <= 2 + 1);  // the newest may be one
    for (qsizetype n = steps.size() - 1; n >= 0; --n) {
      const QList<Step> list = steps.mid(0, n);
      QVERIFY(all_ok(wsm->run_step_list(list, true)));
      QCOMPARE(contents(wsm), full_replay(list));
      if (n == steps.size() - 2) QCOMPARE(wsm->last_reused_steps(), reused);
      QVERIFY(wsm->kept_versions().second <= 2 + 1);
      if (every == 0) QCOMPARE(wsm->kept_versions().second, qsizetype(0));
    }
    wsm->delete_();
    QCOMPARE(relations(), before);
  }

  // Kept versions are engine tables: those beyond the budget and all of them after delete_() are dropped.
  void kept_versions_stay_within_the_budget() {
    auto& con = engine::Engine::instance().thread_connection();
    auto relations = [&] {
      return con.query_int(
          QStringLiteral("SELECT (SELECT count(*) FROM duckdb_tables() WHERE NOT temporary) + "
                         "(SELECT count(*) FROM duckdb_views() WHERE NOT internal AND NOT temporary)"));
    };
    const qint64 before = relations();
    auto wsm = loaded(2, 100.0);
    const qint64 after_load = relations();
    QVERIFY(all_ok(wsm->run_step_list({sort("price", true)}, false)));
    const qint64 per_version = relations() - after_load;
    QVERIFY(per_version > 0);
    for (int i = 0; i < 5; ++i) QVERIFY(all_ok(wsm->run_step_list({sort(i % 2 ? "qty" : "price", i % 3 == 0)}, false)));
    QCOMPARE(relations(), after_load + 3 * per_version);  // the current version and two before it
    // By size: one earlier version of the same size fits within 1.5 times the data, two do not.
    wsm->set_version_budget(3, 1.5);
    for (int i = 0; i < 3; ++i) QVERIFY(all_ok(wsm->run_step_list({sort(i % 2 ? "id" : "qty", true)}, false)));
    QCOMPARE(relations(), after_load + 2 * per_version);
    wsm->delete_();
    QCOMPARE(relations(), before);
  }

  void undo_in_a_row_and_redo_take_kept_versions_data() {
    QTest::addColumn<QList<Step>>("steps");
    QList<Step> formulas;
    for (int i = 0; i < 12; ++i)
      formulas << formula(QStringLiteral("f%1").arg(i), QStringLiteral("col[id] + %1").arg(i));
    QTest::newRow("twelve formulas") << formulas;
    QList<Step> mixed;
    for (int i = 0; i < 12; ++i)
      mixed << (i % 4 == 0   ? sort(i % 8 ? "qty" : "price", i % 3 == 0)
                : i % 4 == 1 ? filter(QStringLiteral("col[id] != %1").arg(i))
                : i % 4 == 2 ? formula(QStringLiteral("f%1").arg(i), QStringLiteral("col[qty] * %1").arg(i))
                             : rename_col(QStringLiteral("f%1").arg(i - 1), QStringLiteral("g%1").arg(i)));
    QTest::newRow("sorts, filters, formulas and renames") << mixed;
  }

  // With the default budget, Undo, a second Undo in a row, Redo and a second Redo each take a kept version
  // instead of running steps again, and give a full replay's rows.
  void undo_in_a_row_and_redo_take_kept_versions() {
    QFETCH(QList<Step>, steps);
    auto wsm = WorksheetManager::create({}, SamplingSettings());
    QVERIFY(wsm->load(std::make_shared<LocalFileConnConf>(csv_)).success);
    for (const Step& s : steps) QVERIFY(all_ok(wsm->run_step_list({s}, false)));
    const qsizetype n = steps.size();
    for (const qsizetype to : {n - 1, n - 2}) {
      QVERIFY(all_ok(wsm->run_step_list(steps.mid(0, to), true)));
      QCOMPARE(wsm->last_reused_steps(), to);
      QCOMPARE(contents(wsm), full_replay(steps.mid(0, to)));
    }
    for (const qsizetype to : {n - 1, n}) {
      QVERIFY(all_ok(wsm->run_step_list({steps[to - 1]}, false)));
      QCOMPARE(wsm->last_reused_steps(), qsizetype(1));
      QCOMPARE(contents(wsm), full_replay(steps.mid(0, to)));
    }
    wsm->delete_();
  }

  // A version that is a view (renamed or deleted columns) keeps the table under it and costs nothing besides:
  // a history of views over the current data's table holds no cells, and the budget does not drop them.
  void views_over_one_table_count_once() {
    auto wsm = loaded(3, 1.0);
    QVERIFY(all_ok(wsm->run_step_list({sort("price", true)}, false)));
    QVERIFY(all_ok(wsm->run_step_list({rename_col("cat", "kind")}, false)));
    QVERIFY(all_ok(wsm->run_step_list({rename_col("note", "memo")}, false)));
    QVERIFY(all_ok(wsm->run_step_list({tavrix_test::delete_columns({"ts"})}, false)));
    QCOMPARE(wsm->kept_versions().first, qsizetype(4));
    QCOMPARE(wsm->history_cells(), qint64(0));
    // Undo to the sort takes its version; the views over it stay for Redo.
    QVERIFY(all_ok(wsm->run_step_list({sort("price", true)}, true)));
    QCOMPARE(wsm->last_reused_steps(), qsizetype(1));
    QCOMPARE(wsm->history_cells(), qint64(0));
    wsm->delete_();
  }

  void kept_steps_lend_their_keys_data() {
    QTest::addColumn<int>("change");  // what is done to the copy of the second step
    QTest::addColumn<bool>("same_key");
    QTest::newRow("a copy") << 0 << true;
    QTest::newRow("a copy given another expression in place") << 1 << false;
    QTest::newRow("a copy marked untrusted") << 2 << false;
    QTest::newRow("a copy to run on the worker") << 3 << false;
    QTest::newRow("a copy given one more parameter") << 4 << false;
    QTest::newRow("the same step read again from its dictionary") << 5 << true;
  }

  // A step copied from a kept version takes the key the version holds for it; any change to the copy is keyed by
  // what the copy now holds: the keys are those of each step on its own, however the list came.
  void kept_steps_lend_their_keys() {
    QFETCH(int, change);
    QFETCH(bool, same_key);
    auto wsm = loaded();
    const QList<Step> kept{filter("col[qty] < 14"), formula("total", "col[qty] * col[price]"), sort("total", true)};
    VersionCache versions;
    versions.put(VersionCache::keys_of(kept), wsm->current_table(), wsm->current_table(), kept);
    QList<Step> given = kept;
    Step& s = given[1];
    if (change == 1) s.step_params.insert(StepParam::FORMULA_EXPRESSION, QStringLiteral("col[qty] + 1"));
    if (change == 2) s.trusted = false;
    if (change == 3) s.run_on_node = true;
    if (change == 4) s.step_params.insert(StepParam::TABLE_NAME, QStringLiteral("orders"));
    if (change == 5) s = Step::from_dict(s.to_dict(SecretForm::CLEAR));
    const QList<QByteArray> keys = versions.keys_of_kept(given);
    QCOMPARE(keys, VersionCache::keys_of(given));
    QCOMPARE(keys[1] == VersionCache::step_key(kept[1]), same_key);
    // Two kept versions: the newest one that holds the step lends its key.
    versions.put(VersionCache::keys_of(given), wsm->current_table(), wsm->current_table(), given);
    QCOMPARE(versions.keys_of_kept(kept), VersionCache::keys_of(kept));
    QCOMPARE(versions.keys_of_kept(given), keys);
    wsm->delete_();
  }

  // However long the history, the tables it holds besides the load and the current data stay within the recent
  // versions' and the checkpoints' shares of the sheet's size (2.5 times each by default).
  void the_history_stays_within_its_budget() {
    auto wsm = WorksheetManager::create({}, SamplingSettings());
    wsm->set_checkpoints(3, 3);
    QVERIFY(wsm->load(std::make_shared<LocalFileConnConf>(csv_)).success);
    const auto cells = [](const engine::TableHandlePtr& t) {
      return t->stored().row_count() * static_cast<qint64>(t->stored().columns().size());
    };
    const qint64 load_cells = cells(wsm->current_table());
    qint64 most = 0;
    for (int i = 0; i < 40; ++i) {
      const Step s = i % 5 == 0   ? sort(i % 2 ? "qty" : "price", i % 3 == 0)
                     : i % 5 == 1 ? formula(QStringLiteral("f%1").arg(i), QStringLiteral("col[qty] + %1").arg(i))
                     : i % 5 == 2 ? rename_col(QStringLiteral("f%1").arg(i - 1), QStringLiteral("g%1").arg(i))
                     : i % 5 == 3 ? filter(QStringLiteral("col[id] != %1").arg(i))
                                  : tavrix_test::delete_columns({QStringLiteral("g%1").arg(i - 2)});
      QVERIFY(all_ok(wsm->run_step_list({s}, false)));
      const qint64 size = std::max(load_cells, cells(wsm->current_table()));
      QVERIFY2(
          wsm->history_cells() <= 5 * size,
          qPrintable(
              QStringLiteral("step %1: %2 cells held for a sheet of %3").arg(i).arg(wsm->history_cells()).arg(size)));
      most = std::max(most, wsm->history_cells());
    }
    QVERIFY(most > 0);
    wsm->delete_();
  }

  // The memory check after each step reads the kernel's figures (kB) from the first lines of /proc/meminfo.
  void memory_short_of_the_kernel_s_figures_data() {
    QTest::addColumn<QByteArray>("meminfo");
    QTest::addColumn<bool>("short_of_memory");
    const QByteArray rest = "Buffers:          345208 kB\nCached:         10163300 kB\n";
    QTest::newRow("plenty")
        << "MemTotal:       32768000 kB\nMemFree:         1000000 kB\nMemAvailable:   20000000 kB\n" + rest << false;
    QTest::newRow("under a tenth")
        << "MemTotal:       32768000 kB\nMemFree:          100000 kB\nMemAvailable:    3276799 kB\n" + rest << true;
    QTest::newRow("a tenth exactly")
        << "MemTotal:       32768000 kB\nMemFree:          100000 kB\nMemAvailable:    3276800 kB\n" + rest << false;
    QTest::newRow("none available") << QByteArray("MemTotal: 1000 kB\nMemAvailable: 0 kB\n") << true;
    // an old kernel without the figure: no guess from the free memory
    QTest::newRow("no available figure") << "MemTotal:       32768000 kB\nMemFree:           10000 kB\n" + rest
                                         << false;
    QTest::newRow("figure cut by the read") << QByteArray("MemTotal:       32768000 kB\nMemAvailable:    32") << false;
    QTest::newRow("a name ending in the key")
        << QByteArray("MemTotal: 1000 kB\nXMemAvailable: 1 kB\nMemAvailable: 900 kB\n") << false;
    QTest::newRow("the figure after a longer name")
        << QByteArray("MemTotal: 1000 kB\nXMemAvailable: 900 kB\nMemAvailable: 50 kB\n") << true;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("too many digits") << QByteArray("MemTotal: 1000 kB\nMemAvailable: 1234567890123456789012 kB\n")
                                     << false;
  }

  void memory_short_of_the_kernel_s_figures() {
    QFETCH(QByteArray, meminfo);
    QFETCH(bool, short_of_memory);
    QCOMPARE(VersionCache::memory_short_in(std::string_view(meminfo.constData(), meminfo.size())), short_of_memory);
  }

  void memory_short_reads_this_machine() {
    QFile f(QStringLiteral("/proc/meminfo"));
    if (!f.open(QIODevice::ReadOnly)) QSKIP("no /proc/meminfo here");
    const QByteArray text = f.readAll();
    QCOMPARE(VersionCache::memory_short(),
             VersionCache::memory_short_in(std::string_view(text.constData(), text.size())));
  }
};

QTEST_GUILESS_MAIN(TestUndoVersions)
#include "tst_undo_versions.moc"
