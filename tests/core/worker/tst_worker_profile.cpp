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
  // Each column's figures in the profile: an exact decimal is a number (its type with its digits, its minimum and
  // maximum with every digit, its mean and histogram, against Python's decimal), a 64-bit integer's least and
  // greatest values keep their digits, a float holding an infinity gets the figures of its finite values and says
  // so.
  void columns_data() {
    QTest::addColumn<QString>("column");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    // Decimal("1234.50"), Decimal("-0.25"), Decimal("99.00"), None: min -0.25, max 1234.50, mean 444.41666... (shown
    // to 15 digits).
    QTest::newRow("DECIMAL(20,2)") << "amount" << QStringList{"Type: decimal(20,2)",    "Missing: 1",
                                                              "Min: -0.25<br>",         "Max: 1234.50<br>",
                                                              "Mean: 444.416666666667", "<svg"}
                                   << QStringList{"object"};
    // max(Decimal("999999999999999999.99"), ...): the double nearest it is 1e+18.
    QTest::newRow("DECIMAL(20,2) of 18 whole digits")
        << "big"
        << QStringList{"Type: decimal(20,2)", "Min: -999999999999999999.99<br>", "Max: 999999999999999999.99<br>"}
        << QStringList{"e+18", "e+17"};
    // Decimal('123456789012345678901234567.1234567890') and the others: 38 digits.
    QTest::newRow("DECIMAL(38,10)") << "price"
                                    << QStringList{"Type: decimal(38,10)", "Min: 1.0000000000<br>",
                                                   "Max: 123456789012345678901234567.1234567890<br>", "<svg"}
                                    << QStringList{"object", "e+26"};
    // 2^53 + 1 and its negative: the doubles nearest them are 2^53 and -2^53.
    QTest::newRow("int64 past 2^53") << "wide"
                                     << QStringList{"Type: int64", "Min: -9007199254740993<br>",
                                                    "Max: 9007199254740993<br>"}
                                     << QStringList{"9007199254740992", "e+15"};
    QTest::newRow("float with an infinity")
        << "f" << QStringList{"Type: float64", "Min: 1.0<br>", "Max: 3.0<br>",
                              "Mean: 2<br>",   "<svg",         "Figures of the finite values; 1 infinite left out"}
        << QStringList{"inf<br>"};
    QTest::newRow("float with NaN") << "n" << QStringList{"Min: 0.5<br>", "Max: 2.5<br>", "Mean: 1.5<br>"}
                                    << QStringList{"infinite"};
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
            "(['999999999999999999.99', '-999999999999999999.99', '0.01', NULL])[i + 1]::DECIMAL(20,2) AS big, "
            "([9007199254740993, -9007199254740993, 1, 2])[i + 1]::BIGINT AS wide, "
            "([1.0, 'inf'::DOUBLE, 3.0, NULL])[i + 1] AS f, ([0.5, 'nan'::DOUBLE, 2.5, NULL])[i + 1] AS n, "
            "(['a', 'b', 'c', 'a'])[i + 1] AS name FROM range(4) t(i)"));
    const QString cell =
        section(tavrixworker::WorkerProfile::html(QStringLiteral("p"), DataFrame::from_table(table)), column);
    QVERIFY(!cell.isEmpty());
    for (const QString& p : present) QVERIFY2(cell.contains(p), qPrintable(p + QStringLiteral(" in ") + cell));
    for (const QString& a : absent) QVERIFY2(!cell.contains(a), qPrintable(a + QStringLiteral(" in ") + cell));
  }
};

QTEST_GUILESS_MAIN(TestWorkerProfile)
#include "tst_worker_profile.moc"
