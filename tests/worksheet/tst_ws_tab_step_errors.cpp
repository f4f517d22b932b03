// A failed step as the worksheet shows it: the box's first lines name the cause (with the expression and a caret
// line set in a fixed-width block), Show Details keeps the rest; a filter or formula from its dialog that fails
// when it runs opens the same dialog again over the user's text with the reason.
#include <QMessageBox>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>

#include "common/ws_fixture.h"
#include "common/ws_grid.h"
#include "common/ws_tab_driver.h"
#include "feature_services.h"
#include "foundation/msg_box.h"
#include "shell/app_starter.h"
#include "shell/main_win.h"
#include "shell/tab_kind_registry.h"
#include "support/box_recorder.h"
#include "support/fake_feature_services.h"
#include "support/test_support.h"
#include "support/ws_tab_test_access.h"
#include "tab_kinds.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/ws/worksheet.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "worksheet/busy_notification_thread.h"
#include "worksheet/ws_tab.h"
#include "worksheet/ws_tab_dialogs.h"

using namespace tavrixcore;

namespace {

Step filter_step(const QString& expr) { return Step(StepType::RUN_FILTER, {{StepParam::FILTER_EXPRESSION, expr}}); }

Step formula_step(const QString& expr) {
  return Step(StepType::RUN_FORMULA,
              {{StepParam::NEW_COLUMN_NAME, QString("out")}, {StepParam::FORMULA_EXPRESSION, expr}});
}

// A shown box: its text as the user reads it, whether it is rich text, and its details.
struct Shown {
  QString text;
  bool rich = false;
  QString details;
};

}  // namespace

class TestWSTabStepErrors : public QObject {
  Q_OBJECT

  tavrix_test::FakeWSServices fakes;
  std::unique_ptr<AppStarter> starter;
  std::unique_ptr<MainWin> win;
  tavrix_test::BoxRecorder boxes;
  QString dir;

  // The boxes seen, each as the user reads it.
  QList<Shown> shown() const {
    QList<Shown> out;
    for (const tavrix_test::ShownBox& box : boxes.boxes) {
      QTextDocument doc;
      if (box.text_format == Qt::RichText)
        doc.setHtml(box.text);
      else
        doc.setPlainText(box.text);
      out << Shown{doc.toPlainText(), box.text_format == Qt::RichText, box.details};
    }
    return out;
  }

  WSTab* open_sales() {
    return ws_fixture::open_file(
        *win, tavrix_test::write_file(dir, "sales.csv", "id,amount,name,big\n1,10,ann,99999999999\n2,3,bob,1\n"));
  }
  bool settle(WSTab* tab) { return ws_fixture::settle(*win, tab); }
  static QList<Step> steps(WSTab* tab) { return tab->wsm()->ws()->step_list(); }

 private slots:
  void initTestCase() {
    AppStarter::print_line = [](const QString&) {};
    register_tab_kinds(tab_kinds_glbl());
    install_feature_services();
    fakes.install();
    BusyNotificationThread::set_wait_msec_for_tests(50);
    dir = tavrix_test::temp_dir(QStringLiteral("ws_tab_step_errors"));
  }

  void init() {
    boxes.clear();
    QVERIFY(ws_fixture::start_window(starter, win));
    fakes.on.clear_dialogs();
  }

  void cleanup() { ws_fixture::close_window(starter, win); }

  void shown_error_names_the_cause_first_data() {
    QTest::addColumn<QString>("kind");  // "filter", "formula" or "join"
    QTest::addColumn<QString>("expr");
    QTest::addColumn<QStringList>("first_lines");
    QTest::newRow("syntax at the start") << "filter"
                                         << "> col[amount]"
                                         << QStringList{"Unexpected '>' at position 0", "> col[amount]", "^"};
    QTest::newRow("syntax in the middle")
        << "filter"
        << "col[amount] >> 5 and ("
        << QStringList{"Unexpected '>' at position 13", "col[amount] >> 5 and (", "             ^"};
    QTest::newRow("syntax at the end") << "filter"
                                       << "col[amount] > 5 and"
                                       << QStringList{"Unexpected end of expression at position 19",
                                                      "col[amount] > 5 and", "                   ^"};
    QTest::newRow("unknown column") << "filter"
                                    << "col[amonut] > 5"
                                    << QStringList{"Unknown column 'amonut' at position 0", "col[amonut] > 5", "^"};
    QTest::newRow("unknown function") << "formula"
                                      << "SQRTT(col[amount])"
                                      << QStringList{"Unknown function 'SQRTT' at position 0", "SQRTT(col[amount])",
                                                     "^"};
    QTest::newRow("join key types") << "join"
                                    << ""
                                    << QStringList{
                                           "Cannot join 'id' (Integer) with 'code' (Text): the keys have different "
                                           "types"};
  }

  void shown_error_names_the_cause_first() {
    QFETCH(QString, kind);
    QFETCH(QString, expr);
    QFETCH(QStringList, first_lines);
    WSTab* codes = kind == "join" ? ws_fixture::open_file(
                                        *win, tavrix_test::write_file(dir, "codes.csv", "code,label\nA1,x\nB2,y\n"))
                                  : nullptr;
    WSTab* tab = open_sales();
    QVERIFY(tab);
    boxes.clear();
    if (kind == "join") {
      QVERIFY(codes);
      fakes.on.join = [right = codes->tab_name()](QWidget*, const QString&, const QList<WorksheetManagerPtr>&,
                                                  const std::optional<QString>&) {
        return std::optional<JoinChoice>(JoinChoice{.style_text = "Left",
                                                    .left_key = QString("id"),
                                                    .right_ws = right,
                                                    .right_key = QString("code"),
                                                    .suffix = "_right"});
      };
      QVERIFY(ws_grid::choose(*tab, "join"));
    } else {
      // Not from the dialog: a filter or formula from its dialog that fails opens the dialog again, not a box.
      QVERIFY(WSTabTestAccess::run_step(*tab, kind == "filter" ? filter_step(expr) : formula_step(expr)));
    }
    QVERIFY(settle(tab));
    QCOMPARE(shown().size(), 1);
    const QStringList lines = shown().first().text.split('\n');
    QCOMPARE(lines.mid(0, first_lines.size()), first_lines);
    QVERIFY2(shown().first().text.contains("Could not run step: "), qPrintable(shown().first().text));
    // An expression's caret pair comes as rich text (a fixed-width block); the details keep the error text.
    QCOMPARE(shown().first().rich, first_lines.size() == 3);
    QVERIFY2(shown().first().details.contains(first_lines.first().section(" at position", 0, 0)),
             qPrintable(shown().first().details));
  }

  // Several steps: the first failure's cause leads the box.
  void several_steps_lead_with_the_first_cause() {
    WSTab* tab = open_sales();
    QVERIFY(tab);
    boxes.clear();
    QVERIFY(WSTabTestAccess::run_step_list(*tab, {filter_step("col[amount] > 1"), filter_step("col[nope] > 1")}));
    QVERIFY(settle(tab));
    QCOMPARE(shown().size(), 1);
    QVERIFY2(shown().first().text.startsWith("Unknown column 'nope' at position 0\ncol[nope] > 1\n^"),
             qPrintable(shown().first().text));
    QVERIFY(shown().first().text.contains("Some of the steps failed."));
  }

  // A filter that compiles but fails on the data opens the filter dialog again over the same text.
  void failed_filter_reopens_its_dialog() {
    WSTab* tab = open_sales();
    QVERIFY(tab);
    boxes.clear();
    const QString bad = "col[big] * col[big] * col[big] > 0";
    fakes.on.filter = [&](QWidget*, const UniqueValueProvider&, const QString&, const QVariant&, const QStringList&,
                          const QStringList&) { return std::optional<QString>(bad); };
    QList<DialogRetry> retries;
    QStringList retry_columns;
    fakes.on.filter_again = [&](QWidget*, const UniqueValueProvider&, const QStringList& columns, const QStringList&,
                                const DialogRetry& retry) {
      retries << retry;
      retry_columns = columns;
      // Mended in the reopened dialog: the step runs again.
      return retries.size() == 1 ? std::optional<QString>("col[amount] > 5") : std::nullopt;
    };
    tab->on_filter();
    QVERIFY(QTest::qWaitFor([&] { return !retries.isEmpty(); }, 10000));
    QVERIFY(settle(tab));
    QCOMPARE(retries.size(), 1);
    QCOMPARE(retries.first().text, bad);
    const QString first = retries.first().message.section('\n', 0, 0);
    QVERIFY2(!first.isEmpty() && !first.startsWith("Could not run step"), qPrintable(retries.first().message));
    QVERIFY(retries.first().message.contains("Could not run step: Filter " + bad));
    QCOMPARE(retry_columns, (QStringList{"id", "amount", "name", "big"}));
    // The failure was shown in the dialog, not in a box; the mended filter ran.
    QVERIFY2(shown().isEmpty(), qPrintable(shown().isEmpty() ? QString() : shown().first().text));
    QCOMPARE(steps(tab).last().step_params.value(StepParam::FILTER_EXPRESSION).toString(), QString("col[amount] > 5"));
  }

  // The same for a formula: the builder comes back with the column's name and the formula.
  void failed_formula_reopens_the_builder() {
    WSTab* tab = open_sales();
    QVERIFY(tab);
    boxes.clear();
    fakes.on.formula = [](QWidget*, const WorksheetManagerPtr&) {
      return std::optional<FormulaChoice>(FormulaChoice{"rounded", "ROUND(col[amount], col[big])", {}});
    };
    QList<std::pair<QString, DialogRetry>> retries;
    fakes.on.formula_again = [&](QWidget*, const WorksheetManagerPtr&, const QString& name, const DialogRetry& retry) {
      retries << std::pair{name, retry};
      return std::optional<FormulaChoice>();  // cancelled
    };
    const qsizetype before = steps(tab).size();
    tab->on_formula();
    QVERIFY(QTest::qWaitFor([&] { return !retries.isEmpty(); }, 10000));
    QVERIFY(settle(tab));
    QCOMPARE(retries.size(), 1);
    QCOMPARE(retries.first().first, QString("rounded"));
    QCOMPARE(retries.first().second.text, QString("ROUND(col[amount], col[big])"));
    QVERIFY(!retries.first().second.message.startsWith("Could not run step"));
    QVERIFY(shown().isEmpty());
    QCOMPARE(steps(tab).size(), before);
  }

  // A step run from elsewhere (not from its dialog) still reports in a box and opens no dialog.
  void other_failed_steps_open_no_dialog() {
    WSTab* tab = open_sales();
    QVERIFY(tab);
    boxes.clear();
    bool reopened = false;
    fakes.on.filter_again = [&](QWidget*, const UniqueValueProvider&, const QStringList&, const QStringList&,
                                const DialogRetry&) {
      reopened = true;
      return std::optional<QString>();
    };
    QVERIFY(WSTabTestAccess::run_step(*tab, filter_step("col[big] * col[big] * col[big] > 0")));
    QVERIFY(settle(tab));
    QTest::qWait(50);
    QVERIFY(!reopened);
    QCOMPARE(shown().size(), 1);
  }
};

QTEST_MAIN(TestWSTabStepErrors)
#include "tst_ws_tab_step_errors.moc"
