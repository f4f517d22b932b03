#include <QRegularExpression>
#include <QtTest>

#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/table_handle.h"
#include "tavrixcore/frame/data_frame.h"
#include "worker_profile.h"

using namespace tavrixcore;

namespace {

// The profile's cell of one column: the text between its heading and the end of its table.
QString section(const QString& html, const QString& column) {
  const qsizetype at = html.indexOf(QStringLiteral("<h2>%1</h2>").arg(column));
  return at < 0 ? QString() : html.mid(at, html.indexOf(QStringLiteral("</table>"), at) - at);
}

}  // namespace

class TestWorkerProfile : public QObject {
  Q_OBJECT

 private slots:
  // Each column's figures in the profile: an exact decimal is a number (its type with its digits, its minimum,
  // maximum, mean and histogram, against Python's decimal), a float holding an infinity gets the figures of its
  // finite values and says so.
  void columns_data() {
    QTest::addColumn<QString>("column");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    // Decimal("1234.50"), Decimal("-0.25"), Decimal("99.00"), None: min -0.25, max 1234.5, mean 444.41666... (shown to
    // 6 digits).
    QTest::newRow("DECIMAL(20,2)") << "amount"
                                   << QStringList{"Type: decimal(20,2)",    "Missing: 1", "Min: -0.25", "Max: 1234.5",
                                                  "Mean: 444.416666666667", "<svg"}
                                   << QStringList{"object"};
    // Decimal('123456789012345678901234567.1234567890') and the others: 38 digits, shown as doubles.
    QTest::newRow("DECIMAL(38,10)") << "price"
                                    << QStringList{"Type: decimal(38,10)", "Min: 1", "Max: 1.23456789012346e+26",
                                                   "<svg"}
                                    << QStringList{"object"};
    QTest::newRow("float with an infinity")
        << "f" << QStringList{"Type: float64", "Min: 1", "Max: 3",
                              "Mean: 2",       "<svg",   "Figures of the finite values; 1 infinite left out"}
        << QStringList{"inf<br>"};
    QTest::newRow("text") << "name" << QStringList{"Type: object", "Distinct: 3"} << QStringList{"Min:", "<svg"};
  }
  void columns() {
    QFETCH(QString, column);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    auto& eng = engine::Engine::instance();
    auto& con = eng.thread_connection();
    const auto table = eng.create_table_as(
        con, eng.new_table_name(QStringLiteral("profile")),
        QStringLiteral(
            "SELECT i::BIGINT AS __tvx_label, i::BIGINT AS __tvx_pos, "
            "(['1234.50', '-0.25', '99.00', NULL])[i + 1]::DECIMAL(20,2) AS amount, "
            "(['123456789012345678901234567.1234567890', '1', '2.5', '3'])[i + 1]::DECIMAL(38,10) AS price, "
            "([1.0, 'inf'::DOUBLE, 3.0, NULL])[i + 1] AS f, (['a', 'b', 'c', 'a'])[i + 1] AS name FROM range(4) t(i)"));
    const QString cell =
        section(tavrixworker::WorkerProfile::html(QStringLiteral("p"), DataFrame::from_table(table)), column);
    QVERIFY(!cell.isEmpty());
    for (const QString& p : present) QVERIFY2(cell.contains(p), qPrintable(p + QStringLiteral(" in ") + cell));
    for (const QString& a : absent) QVERIFY2(!cell.contains(a), qPrintable(a + QStringLiteral(" in ") + cell));
  }
};

QTEST_GUILESS_MAIN(TestWorkerProfile)
#include "tst_worker_profile.moc"
