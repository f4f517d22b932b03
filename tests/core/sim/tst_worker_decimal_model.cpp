// A model of exact decimal columns built on a worker: its inputs are numbers, its error that of plain
// scikit-learn on the same rows.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

#include "core/common/sim_worker.h"
#include "core/common/sim_worker_models.h"
#include "support/test_support.h"
#include "tavrixcore/api_def/model_config.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/python/model_files.h"

using namespace tavrixcore;

namespace {

// 2,000 rows of y = 3x + noise (uniform in +-1,500) with x an 18-digit decimal (15 digits before the point),
// both written with three digits after it.
QByteArray linear_csv() {
  QRandomGenerator g(11);
  QByteArray out = "x,y\n";
  const auto text = [](qint64 thousandths) {
    return QStringLiteral("%1.%2").arg(thousandths / 1000).arg(thousandths % 1000, 3, 10, QLatin1Char('0'));
  };
  for (qint64 i = 0; i < 2000; ++i) {
    const qint64 x = 123456789012345678LL + static_cast<qint64>(g.bounded(2000000000));
    const qint64 noise = static_cast<qint64>(g.bounded(3000000)) - 1500000;
    out += (text(x) + QLatin1Char(',') + text(3 * x + noise) + QLatin1Char('\n')).toUtf8();
  }
  return out;
}

// The mean absolute error of plain scikit-learn's linear regression on the file, split as a build splits it.
double plain_sklearn_mae(const QString& path) {
  QProcess p;
  p.start(QStringLiteral("/usr/bin/python3"),
          {QStringLiteral("-c"),
           QStringLiteral("import sys, pandas as pd\n"
                          "from sklearn.linear_model import LinearRegression\n"
                          "from sklearn.metrics import mean_absolute_error\n"
                          "from sklearn.model_selection import train_test_split\n"
                          "df = pd.read_csv(sys.argv[1])\n"
                          "a, b, c, d = train_test_split(df[['x']], df['y'], test_size=0.2, random_state=42)\n"
                          "print(mean_absolute_error(d, LinearRegression().fit(a, c).predict(b)))\n"),
           path});
  if (!p.waitForFinished(120000) || p.exitCode() != 0) {
    qWarning() << p.readAllStandardError();
    return -1;
  }
  return p.readAllStandardOutput().trimmed().toDouble();
}

}  // namespace

class TestWorkerDecimalModel : public QObject {
  Q_OBJECT

  tavrix_test::SimWorker w_;

 private slots:
  void initTestCase() {
    w_ = tavrix_test::launch_local_worker();
    QVERIFY2(w_.ok(), qPrintable(w_.error));
    QVERIFY(tavrix_test::upload_to_worker(w_, "/home/ubuntu/in/linear.csv", linear_csv()));
  }
  void cleanupTestCase() {
    w_.client.reset();
    QVERIFY(tavrix_test::stop_sim_workers().isEmpty());
  }

  // The decimal x is a numeric input (not one-hot text), the decimal objective a number, and the build's error
  // within 1.2 times plain scikit-learn's.
  void decimal_input_and_objective_are_numbers() {
    QVERIFY(tavrix_test::load_on_worker(w_, "/home/ubuntu/in/linear.csv", "ws-d").success);
    ModelConfigInit init;
    init.model_name = QStringLiteral("Linear model");
    init.problem_type = QStringLiteral("regression");
    init.target = QStringLiteral("y");
    init.limit_to_models = QStringLiteral("lr");
    init.feature_selection_percent = 95;  // the build form's default
    init.user_name = QStringLiteral("tester");
    auto done = tavrix_test::build_on_worker(w_, std::make_shared<ModelConfig>(init));
    QVERIFY(done);
    QVERIFY2(done->state == QLatin1String("completed"), qPrintable(done->errors + "\n" + done->summary));
    const QString dir = w_.home + done->model_dir.mid(CoreDef::NODE_HOME_PATH.size());
    QFile log_file(dir + "/experiment/build.log");
    QVERIFY(log_file.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(log_file.readAll());
    const auto m =
        QRegularExpression(QStringLiteral("Best model: .*\\(lr\\): mean absolute error ([0-9.]+) on")).match(log);
    QVERIFY2(m.hasMatch(), qPrintable(log));
    const double mae = m.captured(1).toDouble();

    const QString local = tavrix_test::write_file(tavrix_test::temp_dir(QStringLiteral("decimal_model")),
                                                  QStringLiteral("linear.csv"), linear_csv());
    const double plain = plain_sklearn_mae(local);
    QVERIFY2(plain > 0 && plain < 2000, qPrintable(QString::number(plain)));
    qInfo("mean absolute error %.4f, plain scikit-learn %.4f", mae, plain);
    QVERIFY2(mae <= 1.2 * plain, qPrintable(QStringLiteral("%1 against %2").arg(mae).arg(plain)));

    const QJsonObject mj = ModelFiles::read_model_json(dir + "/model.json");
    const QJsonObject sig = QJsonDocument::fromJson(mj.value("model_signature_json").toString().toUtf8()).object();
    const QJsonArray inputs = QJsonDocument::fromJson(sig.value("inputs").toString().toUtf8()).array();
    QCOMPARE(inputs.size(), 1);
    QCOMPARE(inputs[0].toObject().value("name").toString(), QStringLiteral("x"));
    QCOMPARE(inputs[0].toObject().value("type").toString(), QStringLiteral("double"));
  }
};

QTEST_GUILESS_MAIN(TestWorkerDecimalModel)
#include "tst_worker_decimal_model.moc"
