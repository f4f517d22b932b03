// Every shipped snippet that offers a column, run as its step on an exact decimal column: the number snippets
// compute exactly (against Python's decimal), the others leave the digits as they are or name the cause.
#include <QFile>
#include <QtTest>

#include "snippets/snippet_step.h"
#include "tavrixcore/api_base/in_memory_conn_conf.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/engine/table_handle.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/ws/worksheet.h"
#include "tavrixcore/wsm/worksheet_manager.h"

using namespace tavrixcore;

namespace {

// amount DECIMAL(20,2) with a missing row, beside a text column.
WorksheetManagerPtr loaded() {
  auto& eng = engine::Engine::instance();
  auto& con = eng.thread_connection();
  // List subscripts start at 1 and range() at 0, hence i + 1. The amounts are written as text
  // because the first has 19 digits, more than a double can hold; the cast to DECIMAL keeps them
  // all.
  const auto table = eng.create_table_as(
      con, eng.new_table_name(QStringLiteral("snippets")),
      QStringLiteral("SELECT i::BIGINT AS __tvx_label, i::BIGINT AS __tvx_pos, "
                     "(['12345678901234567.81', '-0.25', NULL, '99.05', '2.45'])[i + 1]::DECIMAL(20,2) AS amount, "
                     "' n' || i AS name FROM range(5) t(i)"));
  auto wsm = WorksheetManager::create({}, SamplingSettings());
  const OPResult r = wsm->load(std::make_shared<InMemoryConnConf>(QString(), DataFrame::from_table(table)));
  // QVERIFY returns void and cannot be used in a function with a result, so a failed load ends the
  // whole program with its cause.
  if (!r.success) qFatal("load failed: %s", qPrintable(r.msgs_text() + r.details));
  return wsm;
}

}  // namespace

// Each data row names one snippet file, its parameters and the column to read afterwards. The
// table is built anew for each row, so a snippet that changes amount in place or drops rows cannot
// affect the next one.
class TestShippedSnippets : public QObject {
  Q_OBJECT

 private slots:
  void on_an_exact_decimal_column_data() {
    QTest::addColumn<QString>("snippet");
    QTest::addColumn<QVariantMap>("params");
    QTest::addColumn<QString>("column");     // read back after the step
    QTest::addColumn<QStringList>("texts");  // its cells; empty: the step fails
    QTest::addColumn<QString>("message");    // the failure's text
    // The cells of amount as loaded; the missing row reads as empty text.
    const QStringList unchanged{"12345678901234567.81", "-0.25", "", "99.05", "2.45"};
    // [d * Decimal("0.001") for d in amounts]
    QTest::newRow("Scale a column") << "Numbers/scale_column.py"
                                    << QVariantMap{{"column", "amount"}, {"factor", 0.001}, {"new_column", "scaled"}}
                                    << "scaled"
                                    << QStringList{"12345678901234.56781", "-0.00025", "", "0.09905", "0.00245"} << "";
    // [d.quantize(Decimal("0.1"), rounding=ROUND_HALF_UP) for d in amounts], in place: the column keeps its
    // DECIMAL(20,2)
    QTest::newRow("Round numbers") << "Numbers/round_numbers.py"
                                   << QVariantMap{{"columns", QVariantList{"amount"}}, {"decimals", qint64(1)}}
                                   << "amount" << QStringList{"12345678901234567.80", "-0.30", "", "99.10", "2.50"}
                                   << "";
    QTest::newRow("Rows since") << "Dates/rows_since.py" << QVariantMap{{"column", "amount"}} << "amount"
                                << QStringList{} << "Column 'amount' holds exact decimals, not dates";
    // The stamp goes elsewhere, so amount is read back only to show that its digits survived.
    QTest::newRow("Stamp rows") << "Dates/stamp_rows.py"
                                << QVariantMap{{"columns", QVariantList{"amount"}}, {"stamp", QDate(2024, 1, 2)}}
                                << "amount" << unchanged << "";
    // The missing row goes, which leaves four texts instead of five.
    QTest::newRow("Drop empty rows") << "Rows/drop_empty_rows.py" << QVariantMap{{"columns", QVariantList{"amount"}}}
                                     << "amount" << QStringList{"12345678901234567.81", "-0.25", "99.05", "2.45"} << "";
    // The two largest amounts, largest first; the missing row does not count as one of them.
    QTest::newRow("Keep top rows") << "Rows/keep_top_rows.py"
                                   << QVariantMap{{"rows", qint64(2)}, {"sort_column", "amount"}} << "amount"
                                   << QStringList{"12345678901234567.81", "99.05"} << "";
    QTest::newRow("Change case") << "Text/change_case.py" << QVariantMap{{"column", "amount"}} << "amount" << unchanged
                                 << "";
    QTest::newRow("Trim text") << "Text/trim_text.py" << QVariantMap{{"columns", QVariantList{"amount"}}} << "amount"
                               << unchanged << "";
  }
  void on_an_exact_decimal_column() {
    QFETCH(QString, snippet);
    QFETCH(QVariantMap, params);
    QFETCH(QString, column);
    QFETCH(QStringList, texts);
    QFETCH(QString, message);
    const QString path = QFINDTESTDATA("../../src/resources/supporting_files/system_snippets/" + snippet);
    QFile f(path);
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(path));
    OrderedMap ordered;
    // QVariantMap iterates by sorted key, so the step gets its parameters alphabetically (column,
    // factor, new_column), whatever order the data row used.
    for (auto it = params.cbegin(); it != params.cend(); ++it) ordered.insert(it.key(), it.value());
    Step step = snippet_step(path, QString::fromUtf8(f.readAll()), ordered);
    step.trusted = true;
    auto wsm = loaded();
    const QList<OPResult> res = wsm->run_step_list({step}, false);
    // A row that must fail ends here, since there is no result column to read. The cause may stand
    // in the message or in the details, so both are searched.
    if (texts.isEmpty()) {
      QVERIFY(!res.value(0).success);
      QVERIFY2((res.value(0).msg + res.value(0).details).contains(message),
               qPrintable(res.value(0).msg + "\n" + res.value(0).details));
      return;
    }
    QVERIFY2(res.value(0).success, qPrintable(res.value(0).msg + "\n" + res.value(0).details));
    // Fetched after the run, so that it is the frame the step produced.
    const auto df = wsm->ws()->df();
    const int c = df->column_index(column);
    // Also catches a step that reports success without adding its new column, such as "scaled".
    QVERIFY(c >= 0);
    QStringList got;
    for (qint64 r = 0; r < df->row_count(); ++r) got << df->value_text(r, c);
    // Compared as text to see each digit: near 12345678901234567 doubles lie 2 apart, so a detour
    // through one would give 12345678901234568 and lose the cents.
    QCOMPARE(got, texts);
  }
};

// Needs no widgets, so a QCoreApplication without a display is enough.
QTEST_GUILESS_MAIN(TestShippedSnippets)
#include "tst_shipped_snippets.moc"
