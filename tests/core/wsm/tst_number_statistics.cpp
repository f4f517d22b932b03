// The figures of number columns of every kind (exact decimals among them, and floats holding infinities) in the
// column statistics (status bar, mini histogram) and the descriptive statistics (Quick Stats), against Python's
// decimal and statistics modules.
#include <QtTest>
#include <cmath>

#include "tavrixcore/api_base/in_memory_conn_conf.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/table_handle.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/ws/worksheet.h"
#include "tavrixcore/wsm/worksheet_manager.h"

using namespace tavrixcore;

namespace {

// amount DECIMAL(20,2) and price DECIMAL(38,10) (25 digits before the point), f a float with an infinity and a
// NaN, n an integer, name a text.
WorksheetManagerPtr loaded() {
  auto& eng = engine::Engine::instance();
  auto& con = eng.thread_connection();
  const auto table = eng.create_table_as(
      con, eng.new_table_name(QStringLiteral("figures")),
      QStringLiteral("SELECT i::BIGINT AS __tvx_label, i::BIGINT AS __tvx_pos, "
                     "(['1234.50', '-0.25', '99.00', NULL, '1234.50'])[i + 1]::DECIMAL(20,2) AS amount, "
                     "(['123456789012345678901234567.1234567890', '1', '2.5', '3', NULL])[i + 1]::DECIMAL(38,10) "
                     "AS price, ([1.0, 'inf'::DOUBLE, 3.0, 'nan'::DOUBLE, 5.0])[i + 1] AS f, i::BIGINT AS n, "
                     "'x' || i AS name FROM range(5) t(i)"));
  auto wsm = WorksheetManager::create({}, SamplingSettings());
  const OPResult r = wsm->load(std::make_shared<InMemoryConnConf>(QString(), DataFrame::from_table(table)));
  if (!r.success) qFatal("load failed: %s", qPrintable(r.msgs_text() + r.details));
  return wsm;
}

// Within a millionth of the expected figure (the figures are doubles).
bool near(double got, double want) { return std::abs(got - want) <= 1e-6 * std::max(1.0, std::abs(want)); }

}  // namespace

class TestNumberStatistics : public QObject {
  Q_OBJECT

 private slots:
  // count, mean, std (sample), min, max; infinite: the infinite values left out (none: 0); the exact sum the
  // status bar shows (floats: none, the figures' double).
  void figures_data() {
    QTest::addColumn<QString>("column");
    QTest::addColumn<QList<double>>("figures");
    QTest::addColumn<int>("infinite");
    QTest::addColumn<QString>("exact_sum");
    // statistics.stdev of Decimal("1234.50"), Decimal("-0.25"), Decimal("99.00"), Decimal("1234.50")
    QTest::newRow("DECIMAL(20,2)") << "amount" << QList<double>{4, 641.9375, 685.4308977752607, -0.25, 1234.5} << 0
                                   << "2567.75";
    QTest::newRow("DECIMAL(38,10)") << "price"
                                    << QList<double>{4, 3.086419725308642e+25, 6.172839450617284e+25, 1,
                                                     1.2345678901234568e+26}
                                    << 0 << "123456789012345678901234573.6234567890";
    // The finite values 1, 3 and 5: the infinity is left out and said, the NaN is no value.
    QTest::newRow("float with an infinity") << "f" << QList<double>{3, 3, 2, 1, 5} << 1 << "";
    QTest::newRow("integer") << "n" << QList<double>{5, 2, 1.5811388300841898, 0, 4} << 0 << "10";
  }
  void figures() {
    QFETCH(QString, column);
    QFETCH(QList<double>, figures);
    QFETCH(int, infinite);
    QFETCH(QString, exact_sum);
    auto wsm = loaded();
    // Status bar and mini histogram.
    const auto s = wsm->get_col_stats(column);
    QVERIFY2(s, "the column has statistics");
    const QStringList keys{"count", "mean", "std", "min", "max"};
    for (int i = 0; i < keys.size(); ++i)
      QVERIFY2(near(s->stats.value(keys[i]), figures[i]),
               qPrintable(QStringLiteral("%1: %2").arg(keys[i]).arg(s->stats.value(keys[i]), 0, 'g', 17)));
    QCOMPARE(static_cast<int>(s->stats.value(QStringLiteral("infinite"))), infinite);
    QCOMPARE(s->exact_sum, exact_sum);
    qint64 binned = 0;
    for (qint64 h : s->hist_values) binned += h;
    QCOMPARE(binned, static_cast<qint64>(figures[0]));
    QVERIFY(near(s->bin_edges.first(), figures[3]) && near(s->bin_edges.last(), figures[4]));
    // Quick Stats.
    const auto d = wsm->ws()->df()->describe();
    const int c = d->column_index(column);
    QVERIFY2(c >= 0, qPrintable(d->columns().join(u',')));
    const int rows[] = {0, 1, 2, 3, 7};  // count, mean, std, min, max
    for (int i = 0; i < keys.size(); ++i)
      QVERIFY2(near(d->column(c).double_at(rows[i]), figures[i]),
               qPrintable(QStringLiteral("%1: %2").arg(keys[i]).arg(d->column(c).double_at(rows[i]), 0, 'g', 17)));
  }

  void text_has_none() {
    auto wsm = loaded();
    QVERIFY(!wsm->get_col_stats(QStringLiteral("name")));
    QCOMPARE(wsm->ws()->df()->describe()->columns(), (QStringList{"amount", "price", "f", "n"}));
  }
};

QTEST_GUILESS_MAIN(TestNumberStatistics)
#include "tst_number_statistics.moc"
