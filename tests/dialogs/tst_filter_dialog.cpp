// The filter dialog and its value picker as the user works them, with the expression each Add writes run on a
// real worksheet: the rows it keeps are the rows the user picked or typed. Runs under a time zone east of UTC.
#include <QtTest>
#include <QtWidgets>
#include <cmath>
#include <ctime>

#include "dialogs/filter_dialog.h"
#include "dialogs/pick_unique_value_dialog.h"
#include "foundation/msg_box.h"
#include "support/box_recorder.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/in_memory_conn_conf.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "tavrixcore/engine/engine.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/frame/timestamp.h"
#include "tavrixcore/ws/worksheet.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "widgets/expression_message_label.h"

using namespace tavrixcore;

namespace {

// Stands for these rows only in the tests' pick lists. The picker itself shows them as "Blank",
// the same text as dan's City, so the two cases need different names here.
const QString MISSING = QStringLiteral("<missing>");  // the picker's row of missing values

QStringList texts_of(const QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
  return out;
}

// Reads the digits as a UTC time. fromString yields a local date-time, so its date and time are
// put into a new UTC one; converting directly would move the instant by the zone's offset. The
// text must carry three digits of milliseconds or it does not parse.
QVariant ts(const QString& text) {
  const QDateTime dt = QDateTime::fromString(text, "yyyy-MM-dd hh:mm:ss.zzz");
  Timestamp t;
  // Milliseconds times 1,000,000 gives nanoseconds: "2021-03-04 17:05:00.250" becomes
  // 1614877500250 ms and then 1614877500250000000 ns.
  t.ns_since_epoch = QDateTime(dt.date(), dt.time(), QTimeZone::utc()).toMSecsSinceEpoch() * 1000000;
  return QVariant::fromValue(t);
}

}  // namespace

// One worksheet, loaded in initTestCase, serves the tests that filter people.csv. A typical test
// builds a dialog, works its widgets, compares the expression text, then runs that text through
// kept(), which returns the worksheet to its loaded rows after a successful filter.
class TestFilterDialog : public QObject {
  Q_OBJECT

  WorksheetManagerPtr wsm;
  // Parallel lists: types[i] is the type name of columns[i]. Both are taken from the loaded frame
  // and handed to the dialogs.
  QStringList columns, types;
  // Collects the texts of message boxes, so a test can check both that a message came and that
  // none did.
  tavrix_test::BoxRecorder boxes;

  // The returned function captures this and looks wsm up when called, so it must not outlive the
  // test object. It calls the receiver before it returns.
  FilterDialog::Provider provider() {
    return [this](const QString& col, int n, const PickUniqueValueDialog::Receiver& receiver) {
      receiver(wsm->get_unique_values(col, n));
    };
  }

  // Ticks the rows named (MISSING for the missing values' rows) in the next picker and presses OK, or Cancel.
  void answer_picker(const QStringList& picks, bool ok = true) {
    // Call this before the action that opens the picker. That action does not return until the
    // picker closes, so the answer has to come from a timer running in the picker's own event
    // loop. The lambda holds copies of picks and ok because it runs after this method has
    // returned.
    auto* timer = new QTimer(this);
    timer->setInterval(10);
    connect(timer, &QTimer::timeout, this, [timer, picks, ok] {
      // Until a picker is the active modal widget the cast gives null, and the timer simply tries
      // again 10 ms later.
      auto* picker = qobject_cast<PickUniqueValueDialog*>(QApplication::activeModalWidget());
      if (!picker) return;
      // Stopped before the picker is answered, so one call answers one picker and cannot touch a
      // later one.
      timer->stop();
      timer->deleteLater();
      // Row 0 is "Select All", which is passed over; values start at row 1.
      for (int row = 1; row < picker->ui.listWidget->count(); ++row) {
        QListWidgetItem* item = picker->ui.listWidget->item(row);
        // Missing rows are told apart by their role, not their text: picking "Blank" ticks the row
        // of that real text and leaves the missing values' row alone, while MISSING does the
        // reverse.
        const bool missing = item->data(PickUniqueValueDialog::MISSING_ROLE).toBool();
        if (picks.contains(missing ? MISSING : item->text())) item->setCheckState(Qt::Checked);
      }
      // Either call closes the picker and lets the blocked action in the test go on.
      ok ? picker->accept() : picker->reject();
    });
    timer->start();
  }

  // The names of the rows that the expression keeps.
  QStringList kept(const QString& expression) {
    // Takes the same route as a filter step in a worksheet, so a test proves what the expression
    // does and not just how it is spelled.
    const Step step(StepType::RUN_FILTER, StepParams{{StepParam::FILTER_EXPRESSION, expression}});
    const auto results = wsm->run_step_list({step}, true);
    // A failure comes back as a one-entry list holding the reason. The caller's QCOMPARE then
    // prints that reason, and a broken expression cannot pass for a filter that keeps no rows.
    if (results.isEmpty() || !results.first().success)
      return {QStringLiteral("failed: ") + (results.isEmpty() ? QString() : results.first().details)};
    const auto df = wsm->ws()->df();
    QStringList names;
    // Names come in frame order, so expected lists follow the order of the CSV: ann, bob, cid,
    // dan, eve.
    for (qint64 r = 0; r < df->row_count(); ++r) names << df->value_text(r, df->column_index("name"));
    wsm->run_step_list({}, true);  // back to the loaded rows for the next pick
    return names;
  }

  // With the defaults, no column is chosen and the invalid QVariant means that no cell was
  // clicked. The dialog has no parent, so the unique_ptr is its only owner.
  std::unique_ptr<FilterDialog> dialog(const QString& column = {}, const QVariant& cell = {}) {
    return std::make_unique<FilterDialog>(nullptr, provider(), column, cell, columns, types);
  }

 private slots:
  // Runs once before the tests. A failed check here keeps the others from running against a
  // worksheet that did not load.
  void initTestCase() {
    const QString dir = tavrix_test::temp_dir("filter_dialog");
    // The rows are picked for their edge cases: bob lacks City and Age, cid lacks both dates and
    // has an apostrophe, dan's City is the real text "Blank" and his time differs from ann's by
    // 250 ms, and ann and eve share the age 31. One column name holds a blank and a closing
    // bracket.
    const QString csv = tavrix_test::write_file(dir, "people.csv",
                                                "name,City,My col]x,Age,Day,At\n"
                                                "ann,Paris,1,31,2021-03-04 17:05:00,2021-03-04 17:05:00+00:00\n"
                                                "bob,,2,,2021-03-05 08:00:00,2021-03-05 08:00:00+00:00\n"
                                                "cid,O'Brien,3,25,,\n"
                                                "dan,Blank,4,40,2021-03-04 17:05:00.250,2021-03-04 17:05:00.250+00:00\n"
                                                "eve,Rome,5,31,2021-03-06 00:00:00,2021-03-06 00:00:00+00:00\n");
    wsm = WorksheetManager::create({}, SamplingSettings());
    const OPResult r = wsm->load(std::make_shared<LocalFileConnConf>(csv));
    QVERIFY2(r.success, qPrintable(r.details));
    columns = wsm->ws()->df()->columns();
    types = wsm->ws()->df()->dtype_names();
    // The tests rest on these inferred types. Age must stay an integer column in spite of bob's
    // empty cell, since expected terms such as [25, 40] have no decimal point.
    QCOMPARE(types.value(1), QString("object"));
    QVERIFY(types.value(3).startsWith("int"));
    QVERIFY(types.value(4).startsWith("datetime64"));
  }

  // QtTest calls this before each test function and each data row, so a message from one row
  // cannot fail the next.
  void init() { boxes.clear(); }

  // "box" is the text already in the expression box before Add. "typed" and "picks" are two ways
  // to give the value, and a row uses at most one. "condition" must match the combo's entry to the
  // letter, double spaces included.
  void add_writes_terms_that_keep_the_named_rows_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("picks");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QStringList>("rows");
    const QStringList none;
    // Bob's missing age is not greater than 30, so he drops out along with cid at 25.
    QTest::newRow("number") << ""
                            << "Age"
                            << ">  Greater Than"
                            << "30" << none << "col[Age] > 30" << QStringList{"ann", "dan", "eve"};
    QTest::newRow("text") << ""
                          << "City"
                          << "== Equals"
                          << "Paris" << none << "col[City] == 'Paris'" << QStringList{"ann"};
    // The C++ literal doubles the backslash; the expression itself reads 'O\'Brien'.
    QTest::newRow("quote in a typed value") << ""
                                            << "City"
                                            << "== Equals"
                                            << "O'Brien" << none << "col[City] == 'O\\'Brien'" << QStringList{"cid"};
    QTest::newRow("quote in starts with") << ""
                                          << "City"
                                          << "Starts With"
                                          << "O'B" << none << "col[City].startswith('O\\'B')" << QStringList{"cid"};
    // A closing bracket inside a column name is doubled so that it does not end the name: My col]x
    // is written col[My col]]x].
    QTest::newRow("name with blank and bracket") << ""
                                                 << "My col]x"
                                                 << "== Equals"
                                                 << "3" << none << "col[My col]]x] == 3" << QStringList{"cid"};
    // Text typed in list form goes into the term unquoted; quoting it as one value would look for
    // a city with that whole text.
    QTest::newRow("typed list stays as typed")
        << ""
        << "City"
        << "== Equals"
        << "['Rome', 'Paris']" << none << "col[City] == ['Rome', 'Paris']" << QStringList{"ann", "eve"};
    // BLANK stands unquoted in the list and matches bob's missing City, while 'Paris' matches ann.
    // Text columns spell the condition "is in List"; number and date columns spell it "Is in
    // List".
    QTest::newRow("picked blank with a text")
        << ""
        << "City"
        << "is in List"
        << "" << QStringList{MISSING, "Paris"} << "col[City] == [BLANK, 'Paris']" << QStringList{"ann", "bob"};
    // A single pick is written as a plain value, without list brackets.
    QTest::newRow("picked blank alone") << ""
                                        << "City"
                                        << "== Equals"
                                        << "" << QStringList{MISSING} << "col[City] == BLANK" << QStringList{"bob"};
    // The counterpart of the row above: the real text is quoted and keeps dan, where BLANK keeps
    // bob.
    QTest::newRow("picked text reading Blank")
        << ""
        << "City"
        << "== Equals"
        << "" << QStringList{"Blank"} << "col[City] == 'Blank'" << QStringList{"dan"};
    QTest::newRow("picked quote") << ""
                                  << "City"
                                  << "is in List"
                                  << "" << QStringList{"O'Brien", "Rome"} << "col[City] == ['O\\'Brien', 'Rome']"
                                  << QStringList{"cid", "eve"};
    QTest::newRow("picked numbers") << ""
                                    << "Age"
                                    << "Is in List"
                                    << "" << QStringList{"25", "40"} << "col[Age] == [25, 40]"
                                    << QStringList{"cid", "dan"};
    // The list is negated as a whole: BLANK removes bob and 31 removes ann and eve, which leaves
    // cid at 25 and dan at 40.
    QTest::newRow("not in list with blank")
        << ""
        << "Age"
        << "Is not in List"
        << "" << QStringList{MISSING, "31"} << "col[Age] != [BLANK, 31]" << QStringList{"cid", "dan"};
    // Two times in the same second stay separate picks. The fraction is written with six digits,
    // so .250 in the file reads .250000 here.
    QTest::newRow("picked dates") << ""
                                  << "Day"
                                  << "Is in List"
                                  << "" << QStringList{"2021-03-04 17:05:00", "2021-03-04 17:05:00.250000"}
                                  << "col[Day] == ['2021-03-04 17:05:00', '2021-03-04 17:05:00.250000']"
                                  << QStringList{"ann", "dan"};
    // This condition needs no value, so Add must work with nothing typed or picked.
    QTest::newRow("is blank") << ""
                              << "Age"
                              << "Is Blank"
                              << "" << none << "col[Age] == BLANK" << QStringList{"bob"};
    // White space alone counts as an empty box: it is dropped, and no "and" is put before the
    // term.
    QTest::newRow("white-space box is empty") << "  \n "
                                              << "Age"
                                              << "<  Less Than"
                                              << "30" << none << "col[Age] < 30" << QStringList{"cid"};
    // The box already ends in an operator, so no "and" is added. The joining blank follows the one
    // already there, hence two blanks after "or". Cid passes by age 25, ann by Paris.
    QTest::newRow("after or") << "col[Age] < 30 or "
                              << "City"
                              << "== Equals"
                              << "Paris" << none << "col[Age] < 30 or  col[City] == 'Paris'"
                              << QStringList{"ann", "cid"};
    // A complete term in the box is joined with "and" and a line break. Ages above 30 give ann,
    // dan and eve, and the second term takes dan out.
    QTest::newRow("after and") << "col[Age] > 30"
                               << "City"
                               << "!= Does Not Equal"
                               << "Blank" << none << "col[Age] > 30 and\ncol[City] != 'Blank'"
                               << QStringList{"ann", "eve"};
  }

  void add_writes_terms_that_keep_the_named_rows() {
    QFETCH(QString, box);
    QFETCH(QString, column);
    QFETCH(QString, condition);
    QFETCH(QString, typed);
    QFETCH(QStringList, picks);
    QFETCH(QString, expression);
    QFETCH(QStringList, rows);
    auto d = dialog();
    d->ui.filterTextEdit->setPlainText(box);
    // The column goes first because choosing it fills the condition combo, which has no entries
    // while no column is selected.
    d->ui.columnNameComboBox->setCurrentText(column);
    const bool list_condition = condition.contains("in List");
    // Choosing a list condition opens the picker at once, so the answer has to be waiting before
    // the condition is set. With other conditions the picker opens only from its button, further
    // down.
    if (list_condition) answer_picker(picks);
    d->ui.filterConditionComboBox->setCurrentText(condition);
    // setCurrentText on a combo that is not editable ignores a text it lacks. This check stops a
    // misspelt condition from quietly testing the default one.
    QCOMPARE(d->ui.filterConditionComboBox->currentText(), condition);
    if (!typed.isEmpty()) d->ui.filterValueLineEdit->setText(typed);
    if (!picks.isEmpty() && !list_condition) {
      answer_picker(picks);
      d->ui.pickValueToolButton->click();
    }
    d->ui.addPushButton->click();
    QCOMPARE(boxes.texts(), QStringList());
    QCOMPARE(d->ui.filterTextEdit->toPlainText(), expression);
    // The spelling was checked just above; this runs it and checks the rows it really keeps.
    QCOMPARE(kept(expression), rows);
  }

  // The date-time edit shows a clicked cell's date and time as the grid does, whatever the local zone.
  void dates_from_a_clicked_cell_filter_that_cell() {
    // In a UTC zone, local time and UTC would agree and a mix-up of the two could not show. main()
    // sets the zone that makes this hold.
    QVERIFY(QDateTime::currentDateTime().offsetFromUtc() != 0);
    // Row 0, column 4 is ann's Day, a column without a zone.
    const QVariant cell = wsm->ws()->df()->iat(0, 4);
    QCOMPARE(wsm->ws()->df()->value_text(0, 4), QString("2021-03-04 17:05:00"));
    auto d = dialog("Day", cell);
    QVERIFY(!d->ui.filterValueDateTimeEdit->isHidden());
    QVERIFY(d->ui.filterValueLineEdit->isHidden());
    QCOMPARE(d->ui.filterValueDateTimeEdit->text(), QString("2021-03-04 17:05:00"));
    d->ui.filterConditionComboBox->setCurrentText(">= Greater Than and Equal");
    d->ui.addPushButton->click();
    d->ui.addPushButton->click();  // the edit keeps its date: the same term again
    const QString expected = "col[Day] >= '2021-03-04 17:05:00' and\ncol[Day] >= '2021-03-04 17:05:00'";
    QCOMPARE(d->ui.filterTextEdit->toPlainText(), expected);
    // Cid has no Day, and a missing date does not satisfy >=, so the other four remain.
    QCOMPARE(kept(expected), (QStringList{"ann", "bob", "dan", "eve"}));

    // Set in the edit: the shown time is the time filtered on.
    auto typed = dialog("Day");
    // Midnight is the telling case: a shift by the local offset would change the date as well as
    // the hour.
    typed->ui.filterValueDateTimeEdit->setDateTime(QDateTime(QDate(2021, 3, 6), QTime(0, 0), QTimeZone::utc()));
    typed->ui.addPushButton->click();
    QCOMPARE(typed->ui.filterTextEdit->toPlainText(), QString("col[Day] == '2021-03-06 00:00:00'"));
    QCOMPARE(kept(typed->ui.filterTextEdit->toPlainText()), QStringList{"eve"});

    // A zoned column: the edit shows the grid's date and time, and the term keeps that cell.
    QVERIFY(types.value(5).startsWith("datetime64[ns, UTC]"));
    // Row 1, column 5 is bob's At. The condition stays at its default, "== Equals".
    auto zoned = dialog("At", wsm->ws()->df()->iat(1, 5));
    QCOMPARE(zoned->ui.filterValueDateTimeEdit->text(), QString("2021-03-05 08:00:00"));
    zoned->ui.addPushButton->click();
    QCOMPARE(kept(zoned->ui.filterTextEdit->toPlainText()), QStringList{"bob"});
    // Values of a zoned column are listed with their offset, so the pick has to name "+00:00" too.
    answer_picker({"2021-03-06 00:00:00+00:00"});
    zoned->ui.filterConditionComboBox->setCurrentText("Is in List");
    // The pick lands in the line edit, although this column otherwise takes its value from the
    // date-time edit. The next Add must use the pick and not the date still shown there.
    QCOMPARE(zoned->ui.filterValueLineEdit->text(), QString("2021-03-06 00:00:00+00:00"));
    zoned->ui.addPushButton->click();
    QCOMPARE(zoned->ui.filterTextEdit->toPlainText(),
             QString("col[At] == '2021-03-05 08:00:00' and\ncol[At] == '2021-03-06 00:00:00+00:00'"));
    // Run alone, because the two terms in the box ask for different times and no row could meet
    // both.
    QCOMPARE(kept("col[At] == '2021-03-06 00:00:00+00:00'"), QStringList{"eve"});

    // Without a cell the edit starts on the local date and time.
    const QDateTime before = QDateTime::currentDateTime();
    auto fresh = dialog("Day");
    // The shown text has no zone, so it is read the same way as "before" and the two can be
    // compared. The two seconds allow for building the dialog; a UTC clock would be off by five
    // and a half hours.
    const QDateTime shown = QDateTime::fromString(fresh->ui.filterValueDateTimeEdit->text(), "yyyy-MM-dd hh:mm:ss");
    QVERIFY2(qAbs(shown.secsTo(QDateTime(before.date(), before.time()))) <= 2,
             qPrintable(fresh->ui.filterValueDateTimeEdit->text()));
  }

  // "conditions" is the number of entries in the condition combo and "last" its final entry.
  // "line_edit_shown" also settles the date-time edit, which is shown exactly when the line edit
  // is not.
  void set_up_follows_the_column_type_data() {
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("cell");
    QTest::addColumn<int>("conditions");
    QTest::addColumn<QString>("last");
    QTest::addColumn<bool>("line_edit_shown");
    QTest::addColumn<QString>("line_text");
    QTest::newRow("none") << "" << QVariant() << 0 << "" << true << "";
    QTest::newRow("unknown column") << "nope" << QVariant() << 0 << "" << true << "";
    // A clicked 0 is a value and must reach the line edit; code that tested the cell for truth
    // would lose it.
    QTest::newRow("integer zero") << "Age" << QVariant(qint64(0)) << 10 << "Is not in List" << true << "0";
    QTest::newRow("text") << "City" << QVariant("Rome") << 9 << "is not in List" << true << "Rome";
    // The line edit is hidden for dates but still carries the cell's text.
    QTest::newRow("date") << "Day" << ts("2021-03-05 08:00:00.000") << 10 << "Is not in List" << false
                          << "2021-03-05 08:00:00";
  }

  void set_up_follows_the_column_type() {
    QFETCH(QString, column);
    QFETCH(QVariant, cell);
    QFETCH(int, conditions);
    QFETCH(QString, last);
    QFETCH(bool, line_edit_shown);
    QFETCH(QString, line_text);
    auto d = dialog(column, cell);
    QCOMPARE(d->ui.columnNameComboBox->itemText(0), QString("Select column"));
    QCOMPARE(d->ui.filterConditionComboBox->count(), conditions);
    // With no column, or one not in the list, the combo is empty and there is no entry to look at.
    if (conditions) {
      QCOMPARE(d->ui.filterConditionComboBox->currentText(), QString("== Equals"));
      QCOMPARE(d->ui.filterConditionComboBox->itemText(conditions - 1), last);
    }
    QCOMPARE(!d->ui.filterValueLineEdit->isHidden(), line_edit_shown);
    QCOMPARE(d->ui.filterValueLineEdit->text(), line_text);
    QCOMPARE(d->ui.filterValueDateTimeEdit->isHidden(), line_edit_shown);
    QVERIFY(!d->ui.pickValueToolButton->isHidden());
  }

  void conditions_drive_the_value_widgets() {
    auto d = dialog("Age");
    d->ui.filterValueLineEdit->setText("12");
    d->ui.filterConditionComboBox->setCurrentText("Is Blank");
    // Going to "Is Blank" wipes the 12 typed before, so a value that no longer applies cannot end
    // up in the term.
    QVERIFY(!d->ui.filterValueLineEdit->isEnabled() && d->ui.filterValueLineEdit->text().isEmpty());
    QVERIFY(!d->ui.pickValueToolButton->isEnabled() && !d->ui.filterValueDateTimeEdit->isEnabled());
    d->ui.filterConditionComboBox->setCurrentText("== Equals");
    QVERIFY(d->ui.filterValueLineEdit->isEnabled() && d->ui.pickValueToolButton->isEnabled());
    // A cancelled pick changes nothing.
    d->ui.filterValueLineEdit->setText("7");
    // Armed first, as the list condition on the next line opens the picker. The condition changes
    // even so; it is the 7 that must survive the Cancel.
    answer_picker({"25"}, false);
    d->ui.filterConditionComboBox->setCurrentText("Is in List");
    QCOMPARE(d->ui.filterValueLineEdit->text(), QString("7"));
    // Only "Select All" ticked: nothing picked.
    answer_picker({"Select All"});
    d->ui.pickValueToolButton->click();
    QCOMPARE(d->ui.filterValueLineEdit->text(), QString("7"));
    // The placeholder clears the value widgets but keeps the column for the pick.
    d->ui.columnNameComboBox->setCurrentText("Select column");
    QCOMPARE(d->ui.filterConditionComboBox->count(), 0);
    QCOMPARE(d->selected_column, QString("Age"));
    // Booleans: no value widgets.
    auto b = std::make_unique<FilterDialog>(nullptr, provider(), "flag", QVariant(true), QStringList{"flag"},
                                            QStringList{"bool"});
    QCOMPARE(b->ui.filterConditionComboBox->currentText(), QString("Is True"));
    QVERIFY(b->ui.filterValueLineEdit->isHidden() && b->ui.pickValueToolButton->isHidden());
    // The hidden line edit supplies the value, which Add writes as a bare True without quotes.
    QCOMPARE(b->ui.filterValueLineEdit->text(), QString("True"));
    b->ui.addPushButton->click();
    QCOMPARE(b->ui.filterTextEdit->toPlainText(), QString("col[flag] == True"));
  }

  void messages_stop_add_pick_and_ok() {
    auto d = dialog();
    d->ui.addPushButton->click();
    d->ui.pickValueToolButton->click();
    QCOMPARE(boxes.texts(),
             (QStringList{"Please select a column to filter.", "Please select a column to pick values."}));
    // texts() keeps growing within a test, so it is emptied for the next comparison to see only
    // the later messages.
    boxes.clear();
    d->ui.columnNameComboBox->setCurrentText("City");
    d->ui.filterValueLineEdit->setText("Rome");
    d->ui.addPushButton->click();
    d->ui.addPushButton->click();  // the first Add cleared the value
    QCOMPARE(boxes.texts(), QStringList{"Please enter values to filter on,\nor select them using the ... button."});
    QCOMPARE(d->ui.filterTextEdit->toPlainText(), QString("col[City] == 'Rome'"));
    // OK adds the pending term only into an empty box, and accepts a filter that compiles.
    d->ui.filterValueLineEdit->setText("Paris");
    // The box already holds the Rome term, so the pending Paris is left out and the text stays as
    // it was.
    d->ui.buttonBox->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(d->result(), int(QDialog::Accepted));
    QCOMPARE(d->ui.filterTextEdit->toPlainText(), QString("col[City] == 'Rome'"));
    auto e = dialog("City");
    e->ui.filterValueLineEdit->setText("Paris");
    e->ui.buttonBox->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(e->ui.filterTextEdit->toPlainText(), QString("col[City] == 'Paris'"));
    // Tip
    boxes.clear();
    e->ui.tipPushButton->click();
    QCOMPARE(boxes.texts(), QStringList{FilterDialog::TIP_TEXT});
  }

  // OK on an expression that does not compile keeps the dialog open, the text as typed and the reason under it.
  void ok_with_a_bad_expression_stays_open_data() {
    // Positions count from 0, and the caret line has that many blanks before "^". In "col[Age] >>
    // 5" the name takes 0 to 7, the blank 8, the first ">" 9, so the second one, the unexpected
    // one, is at 10.
    QTest::addColumn<QString>("expr");
    QTest::addColumn<QStringList>("message");  // its lines
    QTest::newRow("syntax at the start") << "== col[Age]"
                                         << QStringList{"Unexpected '==' at position 0", "== col[Age]", "^"};
    QTest::newRow("syntax in the middle")
        << "col[Age] >> 5" << QStringList{"Unexpected '>' at position 10", "col[Age] >> 5", "          ^"};
    // The text is 16 characters long, so position 16 lies just past its end and the caret stands
    // after the last letter.
    QTest::newRow("syntax at the end") << "col[Age] > 5 and"
                                       << QStringList{"Unexpected end of expression at position 16", "col[Age] > 5 and",
                                                      "                ^"};
    QTest::newRow("unknown column") << "col[Aeg] > 5"
                                    << QStringList{"Unknown column 'Aeg' at position 0", "col[Aeg] > 5", "^"};
    // The caret points at the operator, at 10, and not at the column or the number.
    QTest::newRow("text column against a number")
        << "col[City] > 5"
        << QStringList{"Compare text column 'City' with a quoted value (at position 10)", "col[City] > 5",
                       "          ^"};
  }

  void ok_with_a_bad_expression_stays_open() {
    QFETCH(QString, expr);
    QFETCH(QStringList, message);
    auto d = dialog();
    // The dialog must be on screen: isVisible() is false for a label whose window is not shown,
    // whatever its own state.
    d->show();
    d->ui.filterTextEdit->setPlainText(expr);
    d->ui.buttonBox->button(QDialogButtonBox::Ok)->click();
    QVERIFY(d->isVisible());
    // Rejected is 0, also a dialog's starting result, so this says only that it was not accepted;
    // the visibility check above shows that it stayed open.
    QCOMPARE(d->result(), int(QDialog::Rejected));
    QCOMPARE(d->ui.filterTextEdit->toPlainText(), expr);
    auto* label = d->findChild<ExpressionMessageLabel*>();
    QVERIFY(label);
    QVERIFY(label->isVisible());
    QCOMPARE(label->message().split('\n'), message);
    // The expression and caret pair is set in a fixed-width block.
    QVERIFY2(label->text().contains("<pre>"), qPrintable(label->text()));
    // The reason appears in the dialog's label alone, with no message box on top.
    QVERIFY(boxes.texts().isEmpty());
    // Mended, OK accepts.
    d->ui.filterTextEdit->setPlainText("col[Age] > 5");
    d->ui.buttonBox->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(d->result(), int(QDialog::Accepted));
  }

  // A column of exact decimals (the engine's DECIMAL(38,10), its digits as text in the frame) filters as numbers:
  // comparisons offered, picked values unquoted, and OK takes the expression.
  void exact_decimals_filter_as_numbers() {
    auto& eng = engine::Engine::instance();
    auto& con = eng.thread_connection();
    // range(3) gives i from 0 to 2 while list positions start at 1, hence i + 1. The first amount
    // has 21 significant digits, more than a double can hold, so a detour through floating point
    // would change it.
    const auto table = eng.create_table_as(
        con, eng.new_table_name("ledger"),
        "SELECT i::BIGINT AS __tvx_label, i::BIGINT AS __tvx_pos, 'n' || i AS name, "
        "(['12345678901234567.1234', '-0.5', '7'])[i + 1]::DECIMAL(38,10) AS amount FROM range(3) t(i)");
    auto ledger = WorksheetManager::create({}, SamplingSettings());
    QVERIFY(ledger->load(std::make_shared<InMemoryConnConf>(QString(), DataFrame::from_table(table))).success);
    const auto df = ledger->ws()->df();
    // The column types come from value_type_names() here, where the other tests pass
    // dtype_names(). The provider refers to ledger, which is declared earlier and so outlives the
    // dialog.
    FilterDialog d(
        nullptr,
        [&](const QString& col, int n, const PickUniqueValueDialog::Receiver& receiver) {
          receiver(ledger->get_unique_values(col, n));
        },
        {}, {}, df->columns(), df->value_type_names());
    d.show();
    d.ui.columnNameComboBox->setCurrentText("amount");
    // "Starts With" belongs to text columns; its absence shows that amount got the number
    // conditions although its values arrive as text.
    QCOMPARE(d.ui.filterConditionComboBox->findText("Starts With"), -1);
    // Picks are named with ten decimals, the scale of the column: -0.5 is listed as -0.5000000000.
    answer_picker({"-0.5000000000", "7.0000000000"});
    d.ui.filterConditionComboBox->setCurrentText("Is in List");
    d.ui.addPushButton->click();
    QCOMPARE(boxes.texts(), QStringList());
    const QString expr = "col[amount] == [-0.5000000000, 7.0000000000]";
    QCOMPARE(d.ui.filterTextEdit->toPlainText(), expr);
    d.ui.buttonBox->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    const auto results =
        ledger->run_step_list({Step(StepType::RUN_FILTER, StepParams{{StepParam::FILTER_EXPRESSION, expr}})}, true);
    QVERIFY2(results.first().success, qPrintable(results.first().details));
    // Two of the three rows remain, so the unquoted decimals match the stored values exactly.
    QCOMPARE(ledger->ws()->df()->row_count(), 2);
  }

  // Opened again after its step failed: the text back in the box and the reason shown.
  void retry_shows_the_text_and_the_message() {
    auto d = dialog();
    d->set_retry("col[Age] > 5", "Could not convert\n\nCould not run step: Filter col[Age] > 5");
    d->show();
    QCOMPARE(d->ui.filterTextEdit->toPlainText(), QString("col[Age] > 5"));
    auto* label = d->findChild<ExpressionMessageLabel*>();
    QVERIFY(label->isVisible());
    QVERIFY(label->message().startsWith("Could not convert\n"));
    // The text put back is a valid filter, so OK accepts it unchanged; the earlier message does
    // not block a second try.
    d->ui.buttonBox->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(d->result(), int(QDialog::Accepted));
  }

  // A clicked cell's value, or a typed one, on a text or category column: only a missing value gives BLANK.
  void cell_and_typed_values_keep_their_rows_data() {
    QTest::addColumn<QString>("type");  // City's type as the worksheet reports it
    QTest::addColumn<QVariant>("cell");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QStringList>("rows");
    // NaN plays the missing value that a click on an empty cell delivers.
    QTest::newRow("empty cell") << "object" << QVariant(std::nan("")) << ""
                                << "col[City] == BLANK" << QStringList{"bob"};
    // The term is quoted, so it looks for a city spelled BLANK. There is none, and the empty
    // result shows that bob's missing City was not matched.
    QTest::newRow("text reading BLANK") << "object" << QVariant("BLANK") << ""
                                        << "col[City] == 'BLANK'" << QStringList{};
    QTest::newRow("text reading Blank") << "object" << QVariant("Blank") << ""
                                        << "col[City] == 'Blank'" << QStringList{"dan"};
    QTest::newRow("category cell") << "category" << QVariant("Paris") << ""
                                   << "col[City] == 'Paris'" << QStringList{"ann"};
    // No cell is given here, so the value comes from typing. The apostrophe is escaped as it is
    // for a plain text column.
    QTest::newRow("category typed with a quote") << "category" << QVariant() << "O'Brien"
                                                 << "col[City] == 'O\\'Brien'" << QStringList{"cid"};
    QTest::newRow("category empty cell") << "category" << QVariant(std::nan("")) << ""
                                         << "col[City] == BLANK" << QStringList{"bob"};
  }
  void cell_and_typed_values_keep_their_rows() {
    QFETCH(QString, type);
    QFETCH(QVariant, cell);
    QFETCH(QString, typed);
    QFETCH(QString, expression);
    QFETCH(QStringList, rows);
    QStringList col_types = types;
    // Only the dialog is told the other type. The worksheet keeps City as it was loaded, so the
    // same rows can be expected for both types.
    col_types[columns.indexOf("City")] = type;
    FilterDialog d(nullptr, provider(), "City", cell, columns, col_types);
    if (!typed.isEmpty()) d.ui.filterValueLineEdit->setText(typed);
    d.ui.addPushButton->click();
    QCOMPARE(boxes.texts(), QStringList());
    QCOMPARE(d.ui.filterTextEdit->toPlainText(), expression);
    QCOMPARE(kept(expression), rows);
  }

  // The picker's rows: "Select All", the missing values, then the values in order, written as the grid does.
  void picker_texts_and_order_data() {
    // "rows" leaves out "Select All", which the test puts in front itself.
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("integers") << QVariantList{qint64(12), qint64(-5), qint64(7)} << QStringList{"-5", "7", "12"};
    // Plain texts sort by character code: "12" comes before "7", and "B" before "b". Compare the
    // integers above, where 7 comes before 12.
    QTest::newRow("texts by code") << QVariantList{"7", "12", "b", "B"} << QStringList{"12", "7", "B", "b"};
    // Sorted by number, and the notation changes at both ends: 0.0001 is written out but 1e-05 is
    // not, and 1e+15 is written out with ".0" but 1e+16 is not.
    QTest::newRow("floats") << QVariantList{1e+16, 1e-05, 0.0001, 1e+15, 2.5}
                            << QStringList{"1e-05", "0.0001", "2.5", "1000000000000000.0", "1e+16"};
    // The null and the NaN get a row each, ahead of the real text "Blank" that reads the same.
    // Only their role tells them apart.
    QTest::newRow("nulls first") << QVariantList{"Rome", QVariant(), "Blank", std::nan("")}
                                 << QStringList{"Blank", "Blank", "Blank", "Rome"};
    QTest::newRow("timestamps") << QVariantList{ts("2021-03-04 17:05:00.250"), ts("2021-03-04 17:05:00.000")}
                                << QStringList{"2021-03-04 17:05:00", "2021-03-04 17:05:00.250000"};
    QTest::newRow("booleans") << QVariantList{true, false} << QStringList{"False", "True"};
    QTest::newRow("empty") << QVariantList{} << QStringList{};
  }

  void picker_texts_and_order() {
    QFETCH(QVariantList, values);
    QFETCH(QStringList, rows);
    int calls = 0;
    // The values are requested while the picker is being built, which is why the checks below need
    // neither an event loop nor a click.
    PickUniqueValueDialog p(
        nullptr,
        [&](const QString& col, int n, const PickUniqueValueDialog::Receiver& receiver) {
          ++calls;
          QCOMPARE(col, QString("c"));
          // 50000 is the most values the picker asks for. A failed check in here leaves only the
          // lambda, but QtTest still records the failure.
          QCOMPARE(n, 50000);
          receiver(values);
        },
        "c");
    QCOMPARE(calls, 1);
    // The count is of the values received, missing ones included and "Select All" not.
    QCOMPARE(p.windowTitle(), QString("c (%1 unique values)").arg(values.size()));
    QCOMPARE(texts_of(p.ui.listWidget), QStringList{"Select All"} + rows);
    for (int i = 0; i < p.ui.listWidget->count(); ++i) {
      QCOMPARE(p.ui.listWidget->item(i)->checkState(), Qt::Unchecked);
      QCOMPARE(p.ui.listWidget->item(i)->flags(), Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    }
    QCOMPARE(boxes.texts(), QStringList());
  }

  // An exact decimal column's values (their digits as text) are listed by value, not in text order.
  void picker_orders_exact_decimals_by_value() {
    // Text order would put "10.00" before "2.5" and "-0.5" before "-2". The longest value has 27
    // digits before the point, so the order cannot rest on exact doubles either. The texts are
    // shown as given: "2.5" and "-2" are not padded to two decimals.
    const QVariantList values{"-100030.43", "-1000107907004.10",
                              "2.5",        "10.00",
                              "-0.5",       "0.00",
                              "1.50",       "9.99",
                              QVariant(),   "123456789012345678901234567.5",
                              "-2"};
    // The value type is what asks for numeric order; without it, texts such as these are sorted by
    // character code.
    PickUniqueValueDialog p(
        nullptr, [&](const QString&, int, const auto& r) { r(values); }, "amt",
        tavrixcore::ValueType::exact_decimal(30, 2));
    QCOMPARE(texts_of(p.ui.listWidget),
             (QStringList{"Select All", "Blank", "-1000107907004.10", "-100030.43", "-2", "-0.5", "0.00", "1.50", "2.5",
                          "9.99", "10.00", "123456789012345678901234567.5"}));
  }

  void picker_nanoseconds_and_the_cap() {
    Timestamp t;
    // 2021-03-04 17:05:00 plus one nanosecond, set directly because ts() goes no finer than
    // milliseconds. The row then needs nine digits of fraction.
    t.ns_since_epoch = 1614877500000000001;
    PickUniqueValueDialog p(
        nullptr, [&](const QString&, int, const auto& r) { r({QVariant::fromValue(t)}); }, "d");
    QCOMPARE(p.ui.listWidget->item(1)->text(), QString("2021-03-04 17:05:00.000000001"));
    QVariantList many;
    // Exactly as many values as the picker asks for; reaching that number is enough to bring the
    // message.
    for (int i = 0; i < 50000; ++i) many << qint64(i);
    PickUniqueValueDialog big(
        nullptr, [&](const QString&, int, const auto& r) { r(many); }, "id");
    // 50000 values and the "Select All" row.
    QCOMPARE(big.ui.listWidget->count(), 50001);
    // One message in all also shows that the first picker, with its single value, raised none.
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY(boxes.texts().first().endsWith("id column has many unique values.\nOnly displaying first 50000."));
  }

  void picker_select_all_follows_clicks() {
    PickUniqueValueDialog p(
        nullptr,
        [](const QString&, int, const auto& r) {
          r({"a", "b", "c"});
        },
        "c");
    // The list has to be laid out before visualItemRect gives places that a click can hit.
    p.show();
    QListWidget* list = p.ui.listWidget;
    const auto click_box = [list](int row) {
      const QRect rect = list->visualItemRect(list->item(row));
      // Ten pixels in from the left edge falls on the check box. The click goes to the viewport,
      // the child widget that draws the items and takes the mouse.
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 10, rect.center().y()));
    };
    const auto states = [list] {
      QList<Qt::CheckState> out;
      for (int i = 0; i < list->count(); ++i) out << list->item(i)->checkState();
      return out;
    };
    click_box(0);
    QCOMPARE(states(), QList<Qt::CheckState>(4, Qt::Checked));
    click_box(2);
    // Unticking "b" leaves "Select All" ticked, so the next click on row 0 unticks it and the
    // other rows follow.
    QCOMPARE(states(), (QList<Qt::CheckState>{Qt::Checked, Qt::Checked, Qt::Unchecked, Qt::Checked}));
    click_box(0);
    QCOMPARE(states(), QList<Qt::CheckState>(4, Qt::Unchecked));
  }
};

int main(int argc, char** argv) {
  // Set before the application object exists and before any local time is read. Kolkata is five
  // and a half hours ahead of UTC all year, so the outcome does not hang on the season or on the
  // machine's own zone.
  qputenv("TZ", "Asia/Kolkata");
  // Makes the C library take up the new TZ value.
  tzset();
  QApplication app(argc, argv);
  TestFilterDialog test;
  // qExec returns the number of failed tests, so the process exits with 0 only when none failed.
  return QTest::qExec(&test, argc, argv);
}

#include "tst_filter_dialog.moc"
