// A list of steps run in one go (a batch, a replay on open or undo) gives exactly what running the same steps
// one at a time gives: rows, order, labels, which steps fail and why, and the failed steps kept on replay.
#include <QtTest>

#include "core/wsm/common/wsm_test_helpers.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/table_handle.h"
#include "tavrixcore/steps/ordered_map.h"
#include "tavrixcore/wsm/worksheet_manager.h"

using namespace tavrixcore;
using tavrix_test::contents;
using tavrix_test::filter;
using tavrix_test::formula;
using tavrix_test::group;
using tavrix_test::rename_col;

namespace {

Step sort(const QStringList& cols, const QVariantList& asc) {
  return Step(StepType::SORT, StepParams{{StepParam::COLUMN_LIST, cols}, {StepParam::ASCENDING_LIST, asc}});
}
Step drop(const QStringList& cols) {
  return Step(StepType::DELETE_COLUMNS, StepParams{{StepParam::COLUMN_LIST, cols}});
}
QString first_line(const QString& s) { return s.section('\n', 0, 0); }

}  // namespace

class TestStepChain : public QObject {
  Q_OBJECT
  QString dir_;
  QString csv_;

  WorksheetManagerPtr loaded(const QString& path) { return tavrix_test::loaded_csv(path); }

 private slots:
  void initTestCase() {
    dir_ = tavrix_test::temp_dir("step_chain");
    // Few keys (ties), empty values, a text with a quote.
    QByteArray text = "id,k,a,x,t\n";
    for (int i = 0; i < 40; ++i) {
      const QByteArray x = i % 7 == 3 ? QByteArray() : QByteArray::number((i * 37 % 11) / 4.0);
      const QByteArray t = i % 5 == 0 ? "it's" : "t" + QByteArray::number(i % 3);
      text += QByteArray::number(i) + ",k" + QByteArray::number(i * 7 % 4) + "," + QByteArray::number(i % 6) + "," + x +
              "," + t + "\n";
    }
    csv_ = tavrix_test::write_file(dir_, "chain.csv", text);
  }

  void chain_matches_steps_one_by_one_data() {
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<QString>("failure");  // what the first failing step's reason holds
    // col[a] * 2^62 overflows for a >= 2: an error in the data, found only when the rows are computed.
    const QString overflow = QStringLiteral("col[a] * 4611686018427387904");
    QTest::newRow("filter formula sort rename drop")
        << QList<Step>{filter("col[a] < 4"), formula("total", "col[a] * col[x]"), sort({"k", "total"}, {true, false}),
                       rename_col("t", "text"), drop({"id"})}
        << QString("");
    QTest::newRow("bad column in the middle")
        << QList<Step>{sort({"k"}, {false}), drop({"gone"}), filter("col[x] > 0.5"), drop({"t"})}
        << QString("Column 'gone' does not exist");
    QTest::newRow("error in the data in the middle")
        << QList<Step>{filter("col[t] != \"it's\""), formula("big", overflow), sort({"a", "x"}, {true, true}),
                       formula("y", "col[a] + 1")}
        << QString("Overflow");
    QTest::newRow("later step needs the failed one") << QList<Step>{sort({"x"}, {true}), formula("big", overflow),
                                                                    formula("z", "col[big] + 1"), filter("col[a] > 1")}
                                                     << QString("Overflow");
    QTest::newRow("error in the data last")
        << QList<Step>{sort({"t"}, {true}), filter("col[a] > 0"), formula("big", overflow)} << QString("Overflow");
    QTest::newRow("new rows in the middle")
        << QList<Step>{filter("col[x] >= 0"), group("k", "a"), sort({"a_sum"}, {false}), filter("col[a_count] > 1")}
        << QString("");
    QTest::newRow("windows over reordered rows")
        << QList<Step>{sort({"k", "x"}, {true, false}), filter("col[a] != 2"), formula("prev", "LAG(col[id], 1)"),
                       sort({"prev"}, {false})}
        << QString("");
    QTest::newRow("renames and drops only")
        << QList<Step>{rename_col("a", "b"), drop({"x"}), rename_col("k", "key")} << QString("");
  }

  void chain_matches_steps_one_by_one() {
    QFETCH(QList<Step>, steps);
    QFETCH(QString, failure);
    // One at a time: each step is its own run.
    auto single = loaded(csv_);
    QList<bool> ok;
    QStringList why;
    for (const Step& s : steps) {
      const OPResult r = single->run_step_list({s}, false).first();
      ok << r.success;
      why << first_line(r.details);
    }
    QVERIFY(ok.contains(true));
    const qsizetype failed_at = ok.indexOf(false);
    QCOMPARE(failed_at < 0, failure.isEmpty());
    if (failed_at >= 0) QVERIFY2(why[failed_at].contains(failure), qPrintable(why[failed_at]));
    const QString want = contents(single);

    // The same steps in one batch.
    auto batch = loaded(csv_);
    const auto results = batch->run_step_list(steps, false);
    QCOMPARE(results.size(), steps.size());
    for (int i = 0; i < steps.size(); ++i) {
      QVERIFY2(results[i].success == ok[i], qPrintable(QString::number(i) + ": " + results[i].details));
      QCOMPARE(first_line(results[i].details), why[i]);
    }
    QCOMPARE(contents(batch), want);
    QCOMPARE(batch->ws()->step_list().size(), 1 + int(ok.count(true)));  // failed new steps are not recorded

    // Saved with the steps and opened again: the replay marks the same steps failed and keeps them.
    auto saved = loaded(csv_);
    QList<Step> all = saved->ws()->step_list();
    all << steps;
    saved->update_steps(all);
    const QString path = dir_ + "/" + QTest::currentDataTag() + CoreDef::APP_FILE_TYPE;
    QVERIFY(saved->save_ws(std::make_shared<LocalFileConnConf>(path), false).success);
    auto back = WorksheetManager::create({}, SamplingSettings());
    const OPResult r = back->load(std::make_shared<LocalFileConnConf>(path));
    QVERIFY2(r.success, qPrintable(r.msg));
    QCOMPARE(r.warning, ok.contains(false));
    const auto list = back->ws()->step_list();
    QCOMPARE(list.size(), steps.size() + 1);
    for (int i = 0; i < steps.size(); ++i) {
      QCOMPARE(list[i + 1].failed(), !ok[i]);
      QCOMPARE(first_line(list[i + 1].failure), why[i]);
    }
    QCOMPARE(contents(back), want);

    // Undo replays from the load: the same again.
    const auto again = back->run_step_list(back->ws()->steps_without_load_step(), true);
    for (int i = 0; i < steps.size(); ++i) QCOMPARE(again[i].success, ok[i]);
    QCOMPARE(back->ws()->step_list().size(), steps.size() + 1);
    QCOMPARE(contents(back), want);
  }

  // A chain leaves the loaded version (for undo) and the current one; nothing of the steps between.
  void chain_keeps_only_what_undo_needs() {
    auto& con = engine::Engine::instance().thread_connection();
    auto relations = [&] {
      return con.query_int(
          QStringLiteral("SELECT (SELECT count(*) FROM duckdb_tables() WHERE NOT temporary) + "
                         "(SELECT count(*) FROM duckdb_views() WHERE NOT internal AND NOT temporary)"));
    };
    auto wsm = loaded(csv_);
    const qint64 after_load = relations();
    const auto load_table = wsm->current_table();
    const auto res = wsm->run_step_list(
        {filter("col[a] < 4"), formula("f", "col[a] * 2"), sort({"f"}, {false}), filter("col[f] > 0"), drop({"t"})},
        false);
    for (const auto& r : res) QVERIFY2(r.success, qPrintable(r.details));
    QCOMPARE(relations(), after_load + 2);  // the stored rows and the view that numbers them
    QVERIFY(wsm->current_table() != load_table);
    QCOMPARE(wsm->current_table()->row_count(), wsm->ws()->df()->row_count());
  }
};

QTEST_GUILESS_MAIN(TestStepChain)
#include "tst_step_chain.moc"
