// What a failed step says first: the plain cause (a parser position spelt out with the expression and a caret
// line under it, an unknown column by name, join keys with their types), then the step's name; the details keep
// the error text as before.
#include <QtTest>

#include "core/wsm/common/wsm_test_helpers.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/in_memory_conn_conf.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/dataprep/filter_expr.h"
#include "tavrixcore/dataprep/lang_text.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/wsm/worksheet_manager.h"

using namespace tavrixcore;

namespace {

Step filter(const QString& expr) {
  return Step(StepType::RUN_FILTER, StepParams{{StepParam::FILTER_EXPRESSION, expr}});
}

Step formula(const QString& expr) {
  return Step(StepType::RUN_FORMULA,
              StepParams{{StepParam::NEW_COLUMN_NAME, QString("out")}, {StepParam::FORMULA_EXPRESSION, expr}});
}

// A worksheet of an engine table with an exact decimal wider than a double (read as its digits).
WorksheetManagerPtr loaded_decimals() {
  auto& eng = engine::Engine::instance();
  auto& con = eng.thread_connection();
  const auto table = eng.create_table_as(
      con, eng.new_table_name("ledger"),
      "SELECT i::BIGINT AS __tvx_label, i::BIGINT AS __tvx_pos, i::BIGINT AS id, "
      "(['12345678901234567.1234', '-0.5', NULL])[i + 1]::DECIMAL(38,10) AS amount, 'n' || i AS name "
      "FROM range(3) t(i)");
  auto wsm = WorksheetManager::create({}, SamplingSettings());
  const OPResult r = wsm->load(std::make_shared<InMemoryConnConf>(QString(), DataFrame::from_table(table)));
  if (!r.success) qFatal("load failed: %s", qPrintable(r.msgs_text() + r.details));
  return wsm;
}

}  // namespace

class TestStepErrors : public QObject {
  Q_OBJECT

  WorksheetManagerPtr wsm;

 private slots:
  void initTestCase() {
    const QString dir = tavrix_test::temp_dir("step_errors");
    wsm = tavrix_test::loaded_csv(
        tavrix_test::write_file(dir, "sales.csv", "id,amount,name,big\n1,10,ann,99999999999\n2,3,bob,1\n"));
  }

  // The lines a user reads first, one "|"-separated cell each: the cause, then for an expression its line and
  // the caret line.
  void cause_leads_the_message_data() {
    QTest::addColumn<QString>("kind");  // "filter", "formula" or "join"
    QTest::addColumn<QString>("expr");
    QTest::addColumn<QStringList>("first_lines");
    QTest::addColumn<QString>("step_name");
    QTest::newRow("syntax at the start") << "filter"
                                         << "> col[amount]"
                                         << QStringList{"Unexpected '>' at position 0", "> col[amount]", "^"}
                                         << "Filter > col[amount]";
    QTest::newRow("syntax in the middle")
        << "filter"
        << "col[amount] >> 5 and ("
        << QStringList{"Unexpected '>' at position 13", "col[amount] >> 5 and (", "             ^"}
        << "Filter col[amount] >> 5 and (";
    QTest::newRow("syntax at the end") << "filter"
                                       << "col[amount] > 5 and"
                                       << QStringList{"Unexpected end of expression at position 19",
                                                      "col[amount] > 5 and", "                   ^"}
                                       << "Filter col[amount] > 5 and";
    QTest::newRow("unknown column in a filter")
        << "filter"
        << "col[amonut] > 5" << QStringList{"Unknown column 'amonut' at position 0", "col[amonut] > 5", "^"}
        << "Filter col[amonut] > 5";
    QTest::newRow("unknown column in a formula")
        << "formula"
        << "col[amount] + col[amonut]"
        << QStringList{"Unknown column 'amonut' at position 14", "col[amount] + col[amonut]", "              ^"}
        << "out";
    QTest::newRow("unknown function") << "formula"
                                      << "SQRTT(col[amount])"
                                      << QStringList{"Unknown function 'SQRTT' at position 0", "SQRTT(col[amount])",
                                                     "^"}
                                      << "out";
    QTest::newRow("join key types")
        << "join"
        << "" << QStringList{"Cannot join 'id' (Integer) with 'code' (Text): the keys have different types"} << "Join";
  }

  void cause_leads_the_message() {
    QFETCH(QString, kind);
    QFETCH(QString, expr);
    const Step step = kind == "filter"    ? filter(expr)
                      : kind == "formula" ? formula(expr)
                                          : tavrix_test::join_on("code,label\nA1,x\nB2,y\n", "id", "code");
    QFETCH(QStringList, first_lines);
    QFETCH(QString, step_name);
    const QList<OPResult> results = wsm->run_step_list({step}, false);
    QCOMPARE(results.size(), 1);
    const OPResult& r = results.first();
    QVERIFY(!r.success);
    const QStringList lines = r.msg.split('\n');
    QCOMPARE(lines.mid(0, first_lines.size()), first_lines);
    // The step's name follows the cause after a blank line.
    QCOMPARE(lines.value(first_lines.size()), QString());
    QVERIFY2(lines.value(first_lines.size() + 1).startsWith("Could not run step: "), qPrintable(r.msg));
    QVERIFY2(lines.value(first_lines.size() + 1).contains(step_name), qPrintable(r.msg));
    QVERIFY(r.user_error);
    // The details still carry the error's own text.
    QVERIFY2(r.details.contains(first_lines.first().section(" at position", 0, 0)), qPrintable(r.details));
  }

  // A value that fails only when the rows are read: its engine message leads.
  void run_time_failure_leads_with_its_first_line_data() {
    QTest::addColumn<bool>("is_filter");
    QTest::addColumn<QString>("expr");
    QTest::newRow("formula") << false << "ROUND(col[amount], col[big])";
    QTest::newRow("filter") << true << "col[big] * col[big] * col[big] > 0";
  }

  void run_time_failure_leads_with_its_first_line() {
    QFETCH(bool, is_filter);
    QFETCH(QString, expr);
    const auto df = wsm->ws()->df();
    // The check before OK passes it: only the data makes it fail.
    QVERIFY(!(is_filter ? LangText::filter_error(expr, df->columns(), df->dtype_names())
                        : LangText::formula_error(expr, df->columns(), df->dtype_names())));
    const QList<OPResult> results = wsm->run_step_list({is_filter ? filter(expr) : formula(expr)}, false);
    const OPResult& r = results.first();
    QVERIFY(!r.success);
    const QString first = r.msg.section('\n', 0, 0);
    QVERIFY2(!first.startsWith("Could not run step"), qPrintable(r.msg));
    QVERIFY2(r.details.startsWith(first), qPrintable(r.msg + " / " + r.details));
    QVERIFY2(r.msg.contains("\n\nCould not run step: "), qPrintable(r.msg));
  }

  // A long expression shows a window around the position, the caret still under its character.
  void long_expression_shows_a_window() {
    const QString expr = QString("col[amount] > 1 and ").repeated(10) + "col[amount] >> 2";
    const std::optional<QString> error = LangText::filter_error(expr, {"amount"}, {"int64"});
    QVERIFY(error);
    const QStringList lines = error->split('\n');
    QCOMPARE(lines.size(), 3);
    const int pos = int(expr.size()) - 3;
    QCOMPARE(lines[0], QString("Unexpected '>' at position %1").arg(pos));
    QVERIFY(lines[1].startsWith("..."));
    QVERIFY(lines[1].size() <= 86);
    const int caret = int(lines[2].indexOf('^'));
    QCOMPARE(lines[2].size(), caret + 1);
    QCOMPARE(lines[1].mid(caret - 1, 4), QString(">> 2"));
  }

  // The check before a dialog's OK: the same causes as a run, nothing for what compiles.
  void expressions_are_checked_without_running_data() {
    QTest::addColumn<bool>("is_filter");
    QTest::addColumn<QString>("expr");
    QTest::addColumn<QString>("first_line");  // empty: compiles
    QTest::newRow("good filter") << true << "col[amount] > 5 and col[name] == 'ann'"
                                 << "";
    QTest::newRow("filter syntax") << true << "col[amount] > (5"
                                   << "Expected ')' at position 16";
    QTest::newRow("filter unknown column") << true << "col[nope] == 1"
                                           << "Unknown column 'nope' at position 0";
    QTest::newRow("filter text against number") << true << "col[name] > 5"
                                                << "Compare text column 'name' with a quoted value (at position 10)";
    QTest::newRow("good formula") << false << "col[amount] * 2 + LEN(col[name])"
                                  << "";
    QTest::newRow("formula unknown function") << false << "NOPE(1)"
                                              << "Unknown function 'NOPE' at position 0";
    QTest::newRow("formula with a UDF call") << false << "UDF_double(col[amount]) + 1"
                                             << "";
  }

  void expressions_are_checked_without_running() {
    QFETCH(bool, is_filter);
    QFETCH(QString, expr);
    QFETCH(QString, first_line);
    const auto df = wsm->ws()->df();
    const std::optional<QString> error = is_filter ? LangText::filter_error(expr, df->columns(), df->dtype_names())
                                                   : LangText::formula_error(expr, df->columns(), df->dtype_names());
    if (first_line.isEmpty()) {
      QVERIFY2(!error, qPrintable(error.value_or(QString())));
      return;
    }
    QVERIFY(error);
    QVERIFY2(error->section('\n', 0, 0).startsWith(first_line), qPrintable(*error));
    QCOMPARE(error->section('\n', 1, 1), expr);
  }

  // An exact decimal column holds its digits as text, yet the checks take it as the number the engine computes.
  void exact_decimals_are_numbers_to_the_checks_data() {
    QTest::addColumn<bool>("is_filter");
    QTest::addColumn<QString>("expr");
    QTest::addColumn<QString>("first_line");  // empty: compiles
    QTest::newRow("times a number") << false << "col[amount] * 2"
                                    << "";
    QTest::newRow("with an integer column") << false << "ROUND(col[amount], 2) + col[id]"
                                            << "";
    QTest::newRow("compared with a number") << true << "col[amount] > 12345678901234567"
                                            << "";
    QTest::newRow("text stays text") << false << "col[name] * 2"
                                     << "Operator '*' at position 10 needs numbers, not Text";
  }

  void exact_decimals_are_numbers_to_the_checks() {
    QFETCH(bool, is_filter);
    QFETCH(QString, expr);
    QFETCH(QString, first_line);
    const auto dec = loaded_decimals();
    const auto df = dec->ws()->df();
    const QStringList types = df->value_type_names();
    const std::optional<QString> error = is_filter ? LangText::filter_error(expr, df->columns(), types)
                                                   : LangText::formula_error(expr, df->columns(), types);
    if (!first_line.isEmpty()) {
      QVERIFY(error);
      QVERIFY2(error->startsWith(first_line), qPrintable(*error));
    } else {
      QVERIFY2(!error, qPrintable(error.value_or(QString())));
    }
    QCOMPARE(types, (QStringList{"int64", "decimal", "object"}));
    QCOMPARE(df->dtype_names(), (QStringList{"int64", "object", "object"}));  // the pandas names stay
    if (error) return;
    // What the check lets through runs, exactly.
    const OPResult r = dec->run_step_list({is_filter ? filter(expr) : formula(expr)}, false).first();
    QVERIFY2(r.success, qPrintable(r.msg + "\n" + r.details));
  }

  // The exact result of a formula on one is an exact decimal again; a cell's value filters as a number.
  void exact_decimal_results_stay_exact() {
    const auto dec = loaded_decimals();
    QVERIFY(dec->run_step_list({formula("col[amount] * 2")}, false).first().success);
    const auto df = dec->ws()->df();
    QCOMPARE(df->value_type_names(), (QStringList{"int64", "decimal", "object", "decimal"}));
    QCOMPARE(df->value_text(0, 3), QStringLiteral("24691357802469134.2468000000"));
    const QString literal = FilterExpr::value_literal(df->iat(0, 1), df->value_type_name(1));
    QCOMPARE(literal, QStringLiteral("12345678901234567.1234000000"));
    const QString expr = "col[amount] == " + literal;
    QVERIFY(!LangText::filter_error(expr, df->columns(), df->value_type_names()));
    QVERIFY(dec->run_step_list({filter(expr)}, false).first().success);
    QCOMPARE(dec->ws()->df()->row_count(), 1);
  }

  // A result that cannot stay exact ran in doubles, and the step's result says so (exact ones say nothing), also in
  // a chain of steps run as one query.
  void doubles_are_said_data() {
    QTest::addColumn<QString>("expr");
    QTest::addColumn<QString>("note");  // empty: none
    QTest::newRow("exact chain") << "col[amount] * 2 + 0.01" << QString();
    QTest::newRow("division") << "col[amount] / 3"
                              << "'/' at 12";
    QTest::newRow("product past 38 digits") << "col[amount] * col[amount]"
                                            << "'*' at 12 (its exact result could need more than 38 digits)";
  }
  void doubles_are_said() {
    QFETCH(QString, expr);
    QFETCH(QString, note);
    const auto dec = loaded_decimals();
    const QList<OPResult> rs = dec->run_step_list({formula(expr), formula(expr + " + 1")}, false);
    for (const OPResult& r : rs) {
      QVERIFY2(r.success, qPrintable(r.msg + "\n" + r.details));
      QCOMPARE(r.warning, !note.isEmpty());
      if (!note.isEmpty()) QVERIFY2(r.msg.contains("computed in doubles") && r.msg.contains(note), qPrintable(r.msg));
    }
    const auto df = dec->ws()->df();
    QCOMPARE(df->value_type_name(3), note.isEmpty() ? QStringLiteral("decimal") : QStringLiteral("float64"));
  }
};

QTEST_GUILESS_MAIN(TestStepErrors)
#include "tst_step_errors.moc"
