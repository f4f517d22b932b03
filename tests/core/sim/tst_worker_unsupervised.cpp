// Anomaly detection and clustering on a worker: identifier columns stay out of the inputs, the flagged share
// is stated and can be changed, and the flag comes with a score.
#include <QRandomGenerator>
#include <QtTest>
#include <cmath>

#include "core/common/sim_worker.h"
#include "core/common/sim_worker_models.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/node_file_conn_conf.h"
#include "tavrixcore/api_def/model_config.h"
#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/api_manager/create_model_request.h"
#include "tavrixcore/api_manager/create_model_response.h"
#include "tavrixcore/api_manager/get_df_request.h"
#include "tavrixcore/api_manager/get_ws_state_request.h"
#include "tavrixcore/api_manager/get_ws_state_response.h"
#include "tavrixcore/api_manager/load_ws_request.h"
#include "tavrixcore/api_manager/load_ws_response.h"
#include "tavrixcore/api_manager/run_steps_request.h"
#include "tavrixcore/api_manager/upload_file_request.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/steps/step.h"

using namespace tavrixcore;

namespace {

constexpr int ROWS = 500;
constexpr int PLANTED = 250;  // the row (0-based) planted far from the others

double normal(QRandomGenerator& g) {
  // Box-Muller: one standard normal value.
  const double a = 1.0 - g.generateDouble(), b = g.generateDouble();
  return std::sqrt(-2.0 * std::log(a)) * std::cos(2 * M_PI * b);
}

// 500 rows of two normal columns (for clustering: two groups alternating by row, around (0, 0) and (6, 6)),
// the row PLANTED at (15, -15); with_id puts a column rid 1..500 first.
QByteArray planted_csv(bool with_id, bool groups) {
  QRandomGenerator g(17);
  QByteArray out = with_id ? "rid,u,v\n" : "u,v\n";
  for (int i = 0; i < ROWS; ++i) {
    const double shift = groups && i % 2 ? 6.0 : 0.0;
    double u = shift + normal(g), v = shift + normal(g);
    if (i == PLANTED) u = 15, v = -15;
    if (with_id) out += QByteArray::number(i + 1) + ',';
    out += QStringLiteral("%1,%2\n").arg(u, 0, 'f', 4).arg(v, 0, 'f', 4).toUtf8();
  }
  return out;
}

}  // namespace

class TestWorkerUnsupervised : public QObject {
  Q_OBJECT

  tavrix_test::SimWorker w_;

  bool upload(const QString& node_path, const QByteArray& bytes) {
    return tavrix_test::upload_to_worker(w_, node_path, bytes);
  }
  bool load(const QString& node_path) { return tavrix_test::load_on_worker(w_, node_path, "ws-u").success; }
  ModelConfigPtr build(const ModelConfigPtr& c) { return tavrix_test::build_on_worker(w_, c); }
  // The worksheet's rows after a prediction step with the built model into the column col.
  std::shared_ptr<const DataFrame> predict(const ModelConfigPtr& done, const QString& col, const QString& type) {
    const Step p(StepType::NODE_PREDICT, StepParams{{StepParam::MODEL_CONF_FILE, done->model_dir + "/model.json"},
                                                    {StepParam::NEW_COLUMN_NAME, col},
                                                    {StepParam::COLUMN_LIST, done->input_columns},
                                                    {StepParam::MODEL_PROBLEM_TYPE, type}});
    if (!api_manager_glbl()
             .get_op_result(RunStepsRequest({p.to_dict(SecretForm::CLEAR)}, false, {}), w_.client)
             .success)
      return nullptr;
    std::shared_ptr<GetWSStateResponse> st;
    (void)QTest::qWaitFor(
        [&] {
          st = std::dynamic_pointer_cast<GetWSStateResponse>(
              api_manager_glbl().get_response(GetWSStateRequest(), w_.client));
          return st && !st->busy;
        },
        60000);
    if (st && st->async_op_issues_json_list && !st->async_op_issues_json_list->isEmpty())
      qWarning() << st->async_op_issues_json_list->join("\n");
    return api_manager_glbl().get_df(w_.client, GetDFRequest(QStringLiteral("ALL"), 100000)).first;
  }
  ModelConfigPtr built(const QString& type, bool with_id, const QString& algo = {}, const QVariantMap& setup = {}) {
    const QString file = QStringLiteral("/home/ubuntu/in/%1_%2.csv").arg(type, with_id ? "id" : "plain");
    if (!upload(file, planted_csv(with_id, type == QLatin1String("clustering"))) || !load(file)) return nullptr;
    ModelConfigInit init;
    init.model_name = QStringLiteral("Planted");
    init.problem_type = type;
    init.user_name = QStringLiteral("tester");
    if (type == QLatin1String("clustering")) init.num_clusters = 2;
    if (!algo.isEmpty()) init.limit_to_models = algo;
    auto c = std::make_shared<ModelConfig>(init);
    if (!setup.isEmpty()) c->setup_params = setup;
    return build(c);
  }

 private slots:
  void initTestCase() {
    w_ = tavrix_test::launch_local_worker();
    QVERIFY2(w_.ok(), qPrintable(w_.error));
  }
  void cleanupTestCase() {
    w_.client.reset();
    QVERIFY(tavrix_test::stop_sim_workers().isEmpty());
  }

  void anomaly_detection_data() {
    QTest::addColumn<bool>("with_id");
    QTest::addColumn<QString>("algo");
    QTest::addColumn<double>("share");  // 0: the stated default
    QTest::addColumn<int>("flagged");
    QTest::newRow("with id") << true << "iforest" << 0.0 << 5;
    QTest::newRow("without id") << false << "iforest" << 0.0 << 5;
    QTest::newRow("with id, local outlier factor") << true << "lof" << 0.0 << 5;
    QTest::newRow("with id, a share of one row") << true << "iforest" << 0.002 << 1;
    QTest::newRow("without id, a share of one row") << false << "iforest" << 0.002 << 1;
  }
  // 500 rows of two normal columns and one planted at (15, -15): the planted row is flagged and scores highest;
  // no more rows are flagged than the stated share (1 % unless the setup parameters say otherwise); the id is
  // named as left out and the result says how many rows were flagged.
  void anomaly_detection() {
    QFETCH(bool, with_id);
    QFETCH(QString, algo);
    QFETCH(double, share);
    QFETCH(int, flagged);
    QVariantMap setup;
    if (share > 0) setup.insert(QStringLiteral("contamination"), share);
    auto done = built(QStringLiteral("anomaly"), with_id, algo, setup);
    QVERIFY(done);
    QVERIFY2(done->state == QLatin1String("completed"), qPrintable(done->errors + "\n" + done->summary));
    QCOMPARE(done->input_columns, (QStringList{"u", "v"}));
    const QString left_out = QStringLiteral("Left out of the inputs (identifiers, a distinct value in every row): rid");
    QCOMPARE(done->score_note.contains(left_out), with_id);
    QCOMPARE(done->summary.contains(left_out), with_id);
    const QString stated = share > 0 ? QStringLiteral("%1 %").arg(share * 100) : QStringLiteral("1 %");
    QVERIFY2(
        done->score_note.contains(QStringLiteral("%1 of 500 rows flagged (flagged share %2").arg(flagged).arg(stated)),
        qPrintable(done->score_note));

    auto df = predict(done, QStringLiteral("anomaly"), QStringLiteral("ANOMALY"));
    QVERIFY(df);
    QCOMPARE(df->row_count(), qint64(ROWS));
    const int fc = df->column_index(QStringLiteral("anomaly")), sc = df->column_index(QStringLiteral("anomaly score"));
    QVERIFY(fc >= 0 && sc >= 0);
    int count = 0;
    qint64 top = -1;
    double best = -1e300;
    for (qint64 i = 0; i < ROWS; ++i) {
      const bool flag = df->value_text(i, fc) == QLatin1String("1");
      const double score = df->value_text(i, sc).toDouble();
      count += flag;
      QVERIFY2(flag == (score > 0),
               qPrintable(QStringLiteral("row %1: flag %2, score %3").arg(i).arg(flag).arg(score)));
      if (score > best) best = score, top = i;
    }
    QCOMPARE(count, flagged);
    QCOMPARE(df->value_text(PLANTED, fc), QStringLiteral("1"));
    QCOMPARE(top, qint64(PLANTED));
  }

  void clustering_data() {
    QTest::addColumn<bool>("with_id");
    QTest::newRow("with id") << true;
    QTest::newRow("without id") << false;
  }
  // Two groups alternating by row and a planted row: the id is left out by name, and the two segments are the
  // two groups.
  void clustering() {
    QFETCH(bool, with_id);
    auto done = built(QStringLiteral("clustering"), with_id);
    QVERIFY(done);
    QVERIFY2(done->state == QLatin1String("completed"), qPrintable(done->errors + "\n" + done->summary));
    QCOMPARE(done->input_columns, (QStringList{"u", "v"}));
    QCOMPARE(done->score_note.contains(
                 QStringLiteral("Left out of the inputs (identifiers, a distinct value in every row): rid")),
             with_id);
    auto df = predict(done, QStringLiteral("segment"), QStringLiteral("CLUSTERING"));
    QVERIFY(df);
    const int c = df->column_index(QStringLiteral("segment"));
    QVERIFY(c >= 0);
    const QString even = df->value_text(0, c), odd = df->value_text(1, c);
    QVERIFY(even != odd);
    for (qint64 i = 0; i < ROWS; ++i)
      if (i != PLANTED) QCOMPARE(df->value_text(i, c), i % 2 ? odd : even);
  }
};

QTEST_GUILESS_MAIN(TestWorkerUnsupervised)
#include "tst_worker_unsupervised.moc"
