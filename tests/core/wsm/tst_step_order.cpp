// Row order and table lifetime of engine steps on data large enough to be sorted and scanned in parallel:
// sorts keep their documented order (keys, missing values last, NaN as missing, ties in the previous order)
// on every column type, the same order comes back on replay and after saving and reopening, filters and
// formulas keep the row order, and steps leave behind no versions that nothing can reach.
#include <QtTest>

#include "core/wsm/common/wsm_test_helpers.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/file_reader.h"
#include "tavrixcore/engine/table_handle.h"
#include "tavrixcore/steps/ordered_map.h"
#include "tavrixcore/wsm/worksheet_manager.h"

using namespace tavrixcore;

namespace {

constexpr qint64 ROWS = 240000;

Step sort(const QStringList& cols, const QVariantList& asc) {
  return Step(StepType::SORT, StepParams{{StepParam::COLUMN_LIST, cols}, {StepParam::ASCENDING_LIST, asc}});
}

Step filter(const QString& expr) {
  return Step(StepType::RUN_FILTER, StepParams{{StepParam::FILTER_EXPRESSION, expr}});
}

Step formula(const QString& name, const QString& expr) {
  return Step(StepType::RUN_FORMULA,
              StepParams{{StepParam::NEW_COLUMN_NAME, name}, {StepParam::FORMULA_EXPRESSION, expr}});
}

engine::DbConnection& con() { return engine::Engine::instance().thread_connection(); }

// md5 of the ids in the worksheet's row order, with the row count.
QString id_order(const WorksheetManagerPtr& wsm) {
  const QString t = wsm->current_table()->quoted_name();
  return con()
      .query_value(QStringLiteral("SELECT md5(string_agg(CAST(id AS VARCHAR), ',' ORDER BY __tvx_pos)) || ':' || "
                                  "count(*) FROM %1")
                       .arg(t))
      .toString();
}

// The ids in their loaded order sorted by the SQL of the sort as it was first written: every key read as the
// languages read it (NaN as null), missing values last, ties by the previous position.
QString reference_order(const engine::TableHandlePtr& loaded, const QString& order_by) {
  return con()
      .query_value(QStringLiteral("SELECT md5(string_agg(CAST(id AS VARCHAR), ',' ORDER BY %1, __tvx_pos)) || "
                                  "':' || count(*) FROM %2")
                       .arg(order_by, loaded->quoted_name()))
      .toString();
}

int engine_relations() {
  return static_cast<int>(con().query_int(QStringLiteral(
      "SELECT (SELECT count(*) FROM duckdb_tables() WHERE NOT temporary) + (SELECT count(*) FROM duckdb_views() "
      "WHERE NOT internal AND NOT temporary)")));
}

}  // namespace

class TestStepOrder : public QObject {
  Q_OBJECT
  QString dir_;
  QString csv_;

  WorksheetManagerPtr loaded(const QString& path) { return tavrix_test::loaded_csv(path); }

 private slots:
  void initTestCase() {
    dir_ = tavrix_test::temp_dir("step_order");
    // Few distinct keys (many ties), empty values, NaN in one float column, none in the other.
    QByteArray text = "id,n,t,d,x,y\n";
    for (qint64 i = 0; i < ROWS; ++i) {
      const qint64 h = (i * 7919) % 1009;
      text += QByteArray::number(i) + ',' + (i % 97 == 5 ? QByteArray() : QByteArray::number(h % 13)) + ',' +
              (i % 89 == 3 ? QByteArray() : "k" + QByteArray::number(h % 11)) + ',' +
              (i % 83 == 2 ? QByteArray() : "2024-03-" + QByteArray::number(10 + h % 9)) + ',' +
              (i % 79 == 1   ? QByteArray("nan")
               : i % 73 == 4 ? QByteArray()
                             : QByteArray::number(h % 7) + ".5") +
              ',' + (i % 71 == 6 ? QByteArray() : QByteArray::number(h % 5) + ".25") + '\n';
    }
    csv_ = tavrix_test::write_file(dir_, "ties.csv", text);
  }

  void sorts_keep_the_documented_order_data() {
    QTest::addColumn<QStringList>("cols");
    QTest::addColumn<QVariantList>("asc");
    QTest::addColumn<QString>("order_by");
    QTest::newRow("integer") << QStringList{"n"} << QVariantList{true} << "n ASC NULLS LAST";
    QTest::newRow("integer desc") << QStringList{"n"} << QVariantList{false} << "n DESC NULLS LAST";
    QTest::newRow("text") << QStringList{"t"} << QVariantList{true} << "t ASC NULLS LAST";
    QTest::newRow("date desc, text") << QStringList{"d", "t"} << QVariantList{false, true}
                                     << "d DESC NULLS LAST, t ASC NULLS LAST";
    QTest::newRow("float with NaN") << QStringList{"x"} << QVariantList{true}
                                    << "NULLIF(x, CAST('NaN' AS DOUBLE)) ASC NULLS LAST";
    QTest::newRow("float with NaN desc") << QStringList{"x"} << QVariantList{false}
                                         << "NULLIF(x, CAST('NaN' AS DOUBLE)) DESC NULLS LAST";
    QTest::newRow("text desc, float without NaN desc")
        << QStringList{"t", "y"} << QVariantList{false, false} << "t DESC NULLS LAST, y DESC NULLS LAST";
  }

  void sorts_keep_the_documented_order() {
    QFETCH(QStringList, cols);
    QFETCH(QVariantList, asc);
    QFETCH(QString, order_by);
    auto wsm = loaded(csv_);
    QCOMPARE(con()
                 .query_value(QStringLiteral("SELECT typeof(x) || typeof(d) FROM %1 LIMIT 1")
                                  .arg(wsm->current_table()->quoted_name()))
                 .toString(),
             QStringLiteral("DOUBLEDATE"));
    const auto load = wsm->current_table();
    const QString want = reference_order(load, order_by);
    const auto r = wsm->run_step_list({sort(cols, asc)}, false);
    QVERIFY2(r.first().success, qPrintable(r.first().details));
    QCOMPARE(id_order(wsm), want);
    // Sorting the sorted rows again by a second key keeps the first order among its ties.
    const auto r2 = wsm->run_step_list({sort({"n"}, {true})}, false);
    QVERIFY(r2.first().success);
    QCOMPARE(id_order(wsm), reference_order(load, QStringLiteral("n ASC NULLS LAST, %1").arg(order_by)));
  }

  void tie_order_survives_replay_and_reopening_data() {
    QTest::addColumn<bool>("include_data");
    QTest::newRow("steps only") << false;
    QTest::newRow("with data") << true;
  }

  void tie_order_survives_replay_and_reopening() {
    QFETCH(bool, include_data);
    auto wsm = loaded(csv_);
    const QList<Step> steps = {sort({"t"}, {false}), filter(QStringLiteral("col[n] < 9")),
                               formula(QStringLiteral("z"), QStringLiteral("col[n] * 2")), sort({"z"}, {true})};
    for (const auto& r : wsm->run_step_list(steps, false)) QVERIFY2(r.success, qPrintable(r.details));
    const QString first = id_order(wsm);
    QVERIFY(first.endsWith(
        ':' +
        QString::number(con().query_int(
            QStringLiteral("SELECT count(*) FROM read_csv(%1) WHERE n < 9").arg(QStringLiteral("'%1'").arg(csv_))))));

    // Replay from the load, as undo does.
    const auto replayed = wsm->run_step_list(wsm->ws()->steps_without_load_step(), true);
    for (const auto& r : replayed) QVERIFY(r.success);
    QCOMPARE(id_order(wsm), first);

    // Save, reopen and replay, as opening a worksheet file does.
    const QString path = QDir(dir_).filePath(QStringLiteral("ties_%1%2").arg(include_data).arg(CoreDef::APP_FILE_TYPE));
    wsm->save_ws_to_local_path(path, include_data);
    auto reopened = WorksheetManager::create({}, SamplingSettings());
    const OPResult opened = reopened->load(std::make_shared<LocalFileConnConf>(path));
    QVERIFY2(opened.success, qPrintable(opened.msgs_text() + opened.details));
    for (const auto& r : reopened->run_step_list(reopened->ws()->steps_without_load_step(), true))
      QVERIFY2(r.success, qPrintable(r.details));
    QCOMPARE(id_order(reopened), first);
  }

  void filters_and_formulas_keep_the_row_order() {
    auto wsm = loaded(csv_);
    const auto load = wsm->current_table();
    for (const auto& r : wsm->run_step_list(
             {filter(QStringLiteral("col[n] > 3")), formula(QStringLiteral("w"), QStringLiteral("col[id] + 1"))},
             false))
      QVERIFY2(r.success, qPrintable(r.details));
    const QString t = wsm->current_table()->quoted_name();
    // Positions 0..n-1 in stored order, ids (and labels, the source positions) ascending.
    QCOMPARE(con().query_int(QStringLiteral("SELECT count(*) FROM (SELECT __tvx_pos, row_number() OVER () - 1 AS r, "
                                            "lag(id) OVER () AS p, id, w, __tvx_label FROM %1) "
                                            "WHERE __tvx_pos <> r OR p >= id OR w <> id + 1 OR __tvx_label <> id")
                                 .arg(t)),
             0);
    QCOMPARE(wsm->ws()->df()->row_count(),
             con().query_int(QStringLiteral("SELECT count(*) FROM %1 WHERE n > 3").arg(load->quoted_name())));
  }

  // A formula's rows keep their labels (here each row's id) wherever it stands, run step by step as the user runs
  // them: right after the load, after another formula, after a sort or a filter, and before a sort.
  void formulas_keep_the_labels_data() {
    QTest::addColumn<QList<Step>>("steps");
    const Step f = formula(QStringLiteral("w"), QStringLiteral("col[id] * 2"));
    const Step g = formula(QStringLiteral("v"), QStringLiteral("col[w] + 1"));
    QTest::newRow("after the load") << QList<Step>{f};
    QTest::newRow("after a formula") << QList<Step>{f, g};
    QTest::newRow("after a sort") << QList<Step>{sort({QStringLiteral("y")}, {false}), f};
    QTest::newRow("after a filter") << QList<Step>{filter(QStringLiteral("col[n] > 3")), f};
    QTest::newRow("before a sort") << QList<Step>{f, sort({QStringLiteral("y")}, {true}), g};
    QTest::newRow("replacing a column") << QList<Step>{f, formula(QStringLiteral("id"), QStringLiteral("col[id] + 0"))};
  }

  void formulas_keep_the_labels() {
    QFETCH(QList<Step>, steps);
    auto wsm = loaded(csv_);
    for (const Step& s : steps) {
      const auto r = wsm->run_step_list({s}, false);
      QVERIFY2(r.first().success, qPrintable(r.first().details));
    }
    const QString t = wsm->current_table()->quoted_name();
    QCOMPARE(con().query_int(QStringLiteral("SELECT count(*) FROM (SELECT __tvx_pos, row_number() OVER () - 1 AS r, "
                                            "__tvx_label, id, w FROM %1) WHERE __tvx_pos <> r OR __tvx_label <> id "
                                            "OR w <> id * 2")
                                 .arg(t)),
             0);
    const auto df = wsm->ws()->df();
    QCOMPARE(df->row_label(df->row_count() - 1).toLongLong(),
             con().query_int(QStringLiteral("SELECT id FROM %1 WHERE __tvx_pos = %2").arg(t).arg(df->row_count() - 1)));
    // The same steps in one run give the same rows.
    auto again = loaded(csv_);
    for (const auto& r : again->run_step_list(steps, false)) QVERIFY2(r.success, qPrintable(r.details));
    QCOMPARE(id_order(again), id_order(wsm));
  }

  void joins_keep_left_then_right_order_data() {
    QTest::addColumn<QByteArray>("right");
    QTest::addColumn<QString>("technique");
    QTest::newRow("left, unique right keys") << QByteArray("t,rn\nk3,0\nk0,1\nk7,2\nk1,3\n") << "left";
    QTest::newRow("left, repeated right keys") << QByteArray("t,rn\nk3,0\nk0,1\nk3,2\nk1,3\nk3,4\n") << "left";
    QTest::newRow("inner, repeated right keys") << QByteArray("t,rn\nk5,0\nk5,1\nk2,2\n") << "inner";
  }

  void joins_keep_left_then_right_order() {
    QFETCH(QByteArray, right);
    QFETCH(QString, technique);
    auto wsm = loaded(csv_);
    const QString right_csv = tavrix_test::write_file(
        dir_, QStringLiteral("right_%1.csv").arg(QTest::currentDataTag()).replace(' ', '_').replace(',', '_'), right);
    Step join(StepType::JOIN,
              StepParams{{StepParam::CONN_CONF,
                          QVariant::fromValue(ConnConfPtr(std::make_shared<LocalFileConnConf>(right_csv)))},
                         {StepParam::RIGHT_WS_UUID, QStringLiteral("r")},
                         {StepParam::RIGHT_WS_NAME, QStringLiteral("right")},
                         {StepParam::LEFT_KEY_COLUMN_NAME, QStringLiteral("t")},
                         {StepParam::RIGHT_KEY_COLUMN_NAME, QStringLiteral("t")},
                         {StepParam::JOIN_TECHNIQUE, technique},
                         {StepParam::JOIN_SUFFIX_FOR_OVERLAP, QStringLiteral("_right")},
                         {StepParam::JOIN_SUMMARY_COLUMN, false}});
    const auto load = wsm->current_table();
    const auto r = wsm->run_step_list({join}, false);
    QVERIFY2(r.first().success, qPrintable(r.first().details));
    const QString t = wsm->current_table()->quoted_name();
    // Left rows in their order; a left row's matches in the right rows' order; labels and positions 0..n-1.
    QCOMPARE(
        con().query_int(QStringLiteral("SELECT count(*) FROM (SELECT __tvx_pos, __tvx_label, row_number() OVER () - 1 "
                                       "AS i, lag(id) OVER () AS pid, id, lag(rn) OVER () AS prn, rn FROM %1) WHERE "
                                       "__tvx_pos <> i OR __tvx_label <> i OR pid > id OR (pid = id AND prn >= rn)")
                            .arg(t)),
        0);
    QCOMPARE(wsm->ws()->df()->row_count(),
             con().query_int(QStringLiteral("SELECT count(*) FROM %1 l %2 JOIN read_csv('%3') r ON l.t = r.t")
                                 .arg(load->quoted_name(), technique.toUpper(), right_csv)));
  }

  // A right-hand file loaded already is joined as it was read; once the file changes it is read again.
  void join_takes_the_loaded_right_file_until_it_changes() {
    const QString right_csv = tavrix_test::write_file(dir_, QStringLiteral("right_loaded.csv"), "t,rn\nk3,0\nk0,1\n");
    auto right = loaded(right_csv);
    const engine::TableHandlePtr right_load = right->current_table();
    QVERIFY(right_load);
    auto join = [&] {
      Step step(StepType::JOIN,
                StepParams{{StepParam::CONN_CONF,
                            QVariant::fromValue(ConnConfPtr(std::make_shared<LocalFileConnConf>(right_csv)))},
                           {StepParam::RIGHT_WS_UUID, QStringLiteral("r")},
                           {StepParam::RIGHT_WS_NAME, QStringLiteral("right")},
                           {StepParam::LEFT_KEY_COLUMN_NAME, QStringLiteral("t")},
                           {StepParam::RIGHT_KEY_COLUMN_NAME, QStringLiteral("t")},
                           {StepParam::JOIN_TECHNIQUE, QStringLiteral("inner")},
                           {StepParam::JOIN_SUFFIX_FOR_OVERLAP, QStringLiteral("_right")},
                           {StepParam::JOIN_SUMMARY_COLUMN, false}});
      auto wsm = loaded(csv_);
      const auto r = wsm->run_step_list({step}, false);
      if (!r.first().success) return QStringLiteral("failed: ") + r.first().details;
      return con()
          .query_value(QStringLiteral("SELECT string_agg(DISTINCT t || '=' || rn, ',' ORDER BY t || '=' || rn) FROM %1")
                           .arg(wsm->current_table()->quoted_name()))
          .toString();
    };
    engine::SampleSpec all;
    QCOMPARE(engine::FileReader::loaded(con(), right_csv, all), right_load);
    engine::SampleSpec top;
    top.technique = SamplingTechnique::TOP;
    top.sample_size = 1;
    QVERIFY(!engine::FileReader::loaded(con(), right_csv, top));  // another sample is another read
    QCOMPARE(join(), QStringLiteral("k0=1,k3=0"));
    // the file changes (a longer text, so its size tells even within one clock tick)
    tavrix_test::write_file(dir_, QStringLiteral("right_loaded.csv"), "t,rn\nk3,10\nk0,11\nk5,12\n");
    QVERIFY(!engine::FileReader::loaded(con(), right_csv, all));
    QCOMPARE(join(), QStringLiteral("k0=11,k3=10,k5=12"));
  }

  void new_rows_are_numbered_and_labelled() {
    auto wsm = loaded(csv_);
    Step group(StepType::GROUP_BY, StepParams{{StepParam::COLUMN_LIST, QStringList{"t"}},
                                              {StepParam::GROUP_BY_AGG_DICT,
                                               QVariant::fromValue(OrderedMap{{"y", QStringList{"count"}}})}});
    const auto r = wsm->run_step_list({group}, false);
    QVERIFY2(r.first().success, qPrintable(r.first().details));
    auto df = wsm->ws()->df();
    QCOMPARE(df->row_count(), 11);
    QCOMPARE(df->value_text(0, 0), QStringLiteral("k0"));
    QCOMPARE(df->value_text(10, 0), QStringLiteral("k9"));
    for (qint64 i = 0; i < df->row_count(); ++i) QCOMPARE(df->row_label(i).toLongLong(), i);
  }

  void unreachable_versions_are_dropped() {
    const int before = engine_relations();
    {
      auto wsm = loaded(csv_);
      wsm->set_version_budget(0, 0);  // no earlier version kept for undo: only what the worksheet shows
      const int after_load = engine_relations();
      for (const auto& r : wsm->run_step_list(
               {filter(QStringLiteral("col[n] > 3")), formula(QStringLiteral("w"), "col[n] * 2"), sort({"w"}, {true}),
                Step(StepType::DELETE_COLUMNS, StepParams{{StepParam::COLUMN_LIST, QStringList{"d"}}})},
               false))
        QVERIFY2(r.success, qPrintable(r.details));
      // The load (what undo replays from) and the current version: the steps ran as one query whose rows are
      // staged once, with a view numbering them. No version of the steps between is kept.
      QCOMPARE(engine_relations(), after_load + 2);
      QVERIFY(wsm->run_step_list({sort({"n"}, {true})}, false).first().success);
      QCOMPARE(engine_relations(), after_load + 2);
    }
    QCOMPARE(engine_relations(), before);
  }
};

QTEST_GUILESS_MAIN(TestStepOrder)
#include "tst_step_order.moc"
