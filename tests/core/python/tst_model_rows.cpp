// Models built and run in the bridge on small frames: which columns an unsupervised model takes as inputs, and
// what a series forecast continues from when a row has no date.
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>
#include <cmath>

#include "support/test_support.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/python/python_bridge.h"

using namespace tavrixcore;

namespace {

constexpr qint64 NS_PER_DAY = 86400LL * 1000000000LL;
constexpr qint64 DAY0 = 19358;  // 2023-01-01 in days since 1970

// A column of `n` values of the kind asked: "int run" 1..n, "float whole run" 1.0..n, "float" and "decimal"
// distinct measures with cents, "decimal whole run" 1.00..n.00, "text" distinct codes, "date" distinct days.
Column kind_column(const QString& kind, int n) {
  const bool decimal = kind.startsWith(QLatin1String("decimal"));
  Column c(QStringLiteral("col"), kind == "int run"                         ? DType::INT64
                                  : kind.startsWith(QLatin1String("float")) ? DType::FLOAT64
                                  : kind == "date"                          ? DType::DATETIME
                                                                            : DType::OBJECT);
  c.set_exact_decimal(decimal);
  for (int i = 0; i < n; ++i) {
    const double measure = 100.0 + ((i * 37) % n) * 1.25 + 0.01 * (i % 7);
    if (kind == "int run")
      c.append_int(i + 1);
    else if (kind == "float whole run")
      c.append_double(i + 1);
    else if (kind == "float")
      c.append_double(measure);
    else if (kind == "decimal")
      c.append_text(QString::number(measure, 'f', 2));
    else if (kind == "decimal whole run")
      c.append_text(QStringLiteral("%1.00").arg(i + 1));
    else if (kind == "date")
      c.append_int((DAY0 + (i * 37) % n) * NS_PER_DAY);
    else
      c.append_text(QStringLiteral("c%1").arg(i, 3, 10, QLatin1Char('0')));
  }
  return c;
}

QJsonObject build_state(const std::shared_ptr<const DataFrame>& df, const QJsonObject& config, const QString& dir) {
  const BridgeResult br =
      PythonBridge::run(QStringLiteral("model_build"), QJsonObject{{"config", config}, {"out_dir", dir}}, {df}, 0);
  return QJsonDocument::fromJson(br.result.value("value_text").toString().toUtf8()).object();
}

// A daily series of 70 days (a trend and a weekend lift); `undated` >= 0 adds a row of value 500 without a date
// before that row (at the end when past it).
std::shared_ptr<const DataFrame> daily_series(int undated) {
  Column day(QStringLiteral("day"), DType::DATETIME), y(QStringLiteral("y"), DType::FLOAT64);
  day.set_date_only(true);
  for (int i = 0; i <= 70; ++i) {
    if (i == undated) {
      day.append_null();
      y.append_double(500);
    }
    if (i == 70) break;
    day.append_int((DAY0 + i) * NS_PER_DAY);
    const int weekday = (i + 6) % 7;  // 2023-01-01 is a Sunday
    y.append_double(90 + 0.05 * i + (weekday >= 5 ? 8 : 0) + 0.3 * std::sin(i));
  }
  std::vector<Column> cols;
  cols.push_back(std::move(day));
  cols.push_back(std::move(y));
  return DataFrame::from_columns(std::move(cols));
}

struct Forecast {
  QList<double> values;
  QStringList notes;
  QString prediction_of_undated;  // the prediction column's text at the undated row
};

Forecast forecast_of(const QString& model_dir, const QString& sha, const std::shared_ptr<const DataFrame>& df,
                     int undated) {
  const BridgeResult br = PythonBridge::run(
      QStringLiteral("model_predict"),
      QJsonObject{
          {"model_path", model_dir + "/model.pkl"}, {"sha256", sha}, {"columns", QJsonArray()}, {"horizon", 12}},
      {df}, 0);
  Forecast f;
  if (br.frames.size() < 2) return f;
  const DataFrame& fc = *br.frames[1];
  const int vc = fc.column_index(QStringLiteral("prediction"));
  for (qint64 i = 0; i < fc.row_count(); ++i) f.values << fc.value_text(i, vc).toDouble();
  for (const QJsonValue& n :
       QJsonDocument::fromJson(br.result.value("value_text").toString().toUtf8()).object().value("notes").toArray())
    f.notes << n.toString();
  if (undated >= 0) {
    const DataFrame& rows = *br.frames[0];
    const int at = std::min(undated, 70);
    f.prediction_of_undated = rows.is_null(at, 0) || std::isnan(rows.value_text(at, 0).toDouble())
                                  ? QStringLiteral("missing")
                                  : rows.value_text(at, 0);
  }
  return f;
}

}  // namespace

class TestModelRows : public QObject {
  Q_OBJECT

 private slots:
  void identifier_rule_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("left_out");
    for (const char* type : {"anomaly", "clustering"}) {
      QTest::addRow("%s: int 1..n", type) << type << "int run" << true;
      QTest::addRow("%s: float 1..n", type) << type << "float whole run" << true;
      QTest::addRow("%s: decimal 1.00..n.00", type) << type << "decimal whole run" << true;
      QTest::addRow("%s: text codes", type) << type << "text" << true;
      QTest::addRow("%s: float measure", type) << type << "float" << false;
      QTest::addRow("%s: decimal measure", type) << type << "decimal" << false;
      QTest::addRow("%s: dates", type) << type << "date" << false;
    }
  }
  // A column distinct in every row is left out as an identifier by its kind, whatever stores it: whole numbers
  // running without gaps and text codes are; number measures (exact decimals as floats) and dates are inputs.
  void identifier_rule() {
    QFETCH(QString, type);
    QFETCH(QString, kind);
    QFETCH(bool, left_out);
    constexpr int n = 60;
    std::vector<Column> cols;
    cols.push_back(kind_column(kind, n));
    Column u(QStringLiteral("u"), DType::FLOAT64);
    for (int i = 0; i < n; ++i) u.append_double(std::cos(i * 1.7));
    cols.push_back(std::move(u));
    QJsonObject config{{"problem_type", type}, {"model_name", "m"}, {"target", ""}};
    if (type == QLatin1String("clustering")) config.insert("num_clusters", 2);
    const QJsonObject st =
        build_state(DataFrame::from_columns(std::move(cols)), config, tavrix_test::temp_dir(QStringLiteral("ids")));
    QVERIFY2(st.value("state").toString() != QLatin1String("failed"), qPrintable(st.value("errors").toString()));
    const QStringList inputs = st.value("input_columns").toVariant().toStringList();
    QCOMPARE(inputs.contains(QStringLiteral("col")), !left_out);
    QCOMPARE(st.value("score_note")
                 .toString()
                 .contains(QStringLiteral("Left out of the inputs (identifiers, a distinct value in every row): col")),
             left_out);
  }

  void forecast_undated_row_data() {
    QTest::addColumn<int>("undated");
    QTest::newRow("at the start") << 0;
    QTest::newRow("in the middle") << 35;
    QTest::newRow("at the end") << 70;
  }
  // A row without a date (value 500) takes no part in the series: the forecast equals the one of the series
  // without that row, the row gets no prediction, and the build and the prediction say it was left out.
  void forecast_undated_row() {
    QFETCH(int, undated);
    const QJsonObject config{{"problem_type", "time_series"},
                             {"model_name", "s"},
                             {"target", "y"},
                             {"time_feature", "day"},
                             {"limit_to_models", "reg"}};
    const QString dir = tavrix_test::temp_dir(QStringLiteral("series"));
    const auto with_row = daily_series(undated);
    const QJsonObject st = build_state(with_row, config, dir);
    QVERIFY2(st.value("state").toString() != QLatin1String("failed"), qPrintable(st.value("errors").toString()));
    const QString sha = st.value("model_pkl_sha256").toString();
    const Forecast got = forecast_of(dir, sha, with_row, undated);
    const Forecast plain = forecast_of(dir, sha, daily_series(-1), -1);
    QCOMPARE(got.values.size(), 12);
    QCOMPARE(plain.values.size(), 12);
    for (int i = 0; i < 12; ++i)
      QVERIFY2(
          std::abs(got.values[i] - plain.values[i]) < 1e-9,
          qPrintable(
              QStringLiteral("period %1: %2, without the row %3").arg(i + 1).arg(got.values[i]).arg(plain.values[i])));
    QCOMPARE(got.prediction_of_undated, QStringLiteral("missing"));
    const QString said = QStringLiteral("1 row without a date in 'day' is left out of the series");
    QVERIFY2(st.value("score_note").toString().contains(said), qPrintable(st.value("score_note").toString()));
    QCOMPARE(got.notes, QStringList{said});
    QVERIFY(plain.notes.isEmpty());
  }
};

QTEST_GUILESS_MAIN(TestModelRows)
#include "tst_model_rows.moc"
