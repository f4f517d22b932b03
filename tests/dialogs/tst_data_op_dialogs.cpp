// The sort, quick pivot and time sampling dialogs: what they pre-select and what they hand back.
#include <QtTest>
#include <QtWidgets>

#include "dialogs/quick_pivot_dialog.h"
#include "dialogs/sort_dialog.h"
#include "dialogs/time_sample_dialog.h"
#include "support/box_recorder.h"

namespace {

// Entries come back in index order, so comparing the result with an expected list checks the
// wording, order and number of entries at once.
QStringList texts(const QComboBox* c) {
  QStringList out;
  for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
  return out;
}

}  // namespace

// QTest stores the asc column and fetches it again through the meta-type system, which has to know
// QList<bool>. The macro specialises a Qt template, so it must stand at global scope, outside the
// anonymous namespace above.
Q_DECLARE_METATYPE(QList<bool>)

class TestDataOpDialogs : public QObject {
  Q_OBJECT

  const QStringList all{"A", "B", "C", "D", "E", "F", "G", "H", "I"};

  // Pairs each column combo with its order combo, top row first, so index i here is the same
  // dialog row as rows[i] in the test data. The pointers are borrowed from the dialog and must not
  // outlive it.
  QList<std::pair<QComboBox*, QComboBox*>> sort_rows(SortDialog& d) {
    return {{d.ui.columnComboBox_1, d.ui.sortOrderComboBox_1},
            {d.ui.columnComboBox_2, d.ui.sortOrderComboBox_2},
            {d.ui.columnComboBox_3, d.ui.sortOrderComboBox_3},
            {d.ui.columnComboBox_4, d.ui.sortOrderComboBox_4},
            {d.ui.columnComboBox_5, d.ui.sortOrderComboBox_5}};
  }

 private slots:
  // rows: "column/order" per row set by the user after the pre-selection; "" leaves a row as it is.
  void sort_output_data() {
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("shown");  // the column combos before OK
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QList<bool>>("asc");
    const QStringList unset(5, "Select column");
    QTest::newRow("nothing selected") << QStringList{} << QStringList{} << unset << QStringList{} << QList<bool>{};
    QTest::newRow("selection order") << QStringList{"C", "A", "B"} << QStringList{}
                                     << QStringList{"C", "A", "B", "Select column", "Select column"}
                                     << QStringList{"C", "A", "B"} << QList<bool>{true, true, true};
    // The dialog has five rows, so the first five names fill them and F and G are dropped.
    QTest::newRow("seven pre-selected") << QStringList{"A", "B", "C", "D", "E", "F", "G"} << QStringList{}
                                        << QStringList{"A", "B", "C", "D", "E"} << QStringList{"A", "B", "C", "D", "E"}
                                        << QList<bool>(5, true);
    // Row 2 gives X descending. Row 3 has an order but no column, so it adds nothing to either
    // list. Row 4 is "Y/", whose empty order picks the blank entry and counts as ascending. The
    // result is X, Y with false, true.
    QTest::newRow("rows left on Select column")
        << QStringList{} << QStringList{"", "X/Sort Z to A", "Select column/Sort Z to A", "Y/"}
        << QStringList{"Select column", "X", "Select column", "Y", "Select column"} << QStringList{"X", "Y"}
        << QList<bool>{false, true};
    // Duplicates are kept: A is pre-selected in row 1 with the default ascending order and picked
    // again in row 3 descending, so both lists get two entries.
    QTest::newRow("a column in two rows") << QStringList{"A"} << QStringList{"", "", "A/Sort Z to A"}
                                          << QStringList{"A", "Select column", "A", "Select column", "Select column"}
                                          << QStringList{"A", "A"} << QList<bool>{true, false};
    // The unknown name still uses up its row: B stays in row 2 and does not move up to row 1.
    QTest::newRow("unknown name leaves the row unset")
        << QStringList{"nope", "B"} << QStringList{}
        << QStringList{"Select column", "B", "Select column", "Select column", "Select column"} << QStringList{"B"}
        << QList<bool>{true};
  }

  void sort_output() {
    QFETCH(QStringList, selected);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, columns);
    QFETCH(QList<bool>, asc);
    // X and Y are added for this test only, so the data can pick columns that differ from the
    // pre-selected ones.
    const QStringList names = all + QStringList{"X", "Y"};
    SortDialog d(nullptr, names, selected);
    const auto combos = sort_rows(d);
    for (const auto& [column, order] : combos) {
      QCOMPARE(texts(column), QStringList{"Select column"} + names);
      // The extra parentheses keep the commas inside the braces from being read as separate macro
      // arguments.
      QCOMPARE(texts(order), (QStringList{"", "Sort A to Z", "Sort Z to A"}));
    }
    for (int i = 0; i < rows.size(); ++i) {
      if (rows[i].isEmpty()) continue;
      // The text before the slash is the column and the rest is the order: "X/Sort Z to A" splits
      // into "X" and "Sort Z to A".
      combos[i].first->setCurrentText(rows[i].section('/', 0, 0));
      combos[i].second->setCurrentText(rows[i].section('/', 1));
    }
    QStringList now;
    for (const auto& row : combos) now << row.first->currentText();
    QCOMPARE(now, shown);
    d.ui.buttonBox->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(d.arr_selected_col_name, columns);
    QCOMPARE(d.arr_asc, asc);
    // A second OK rebuilds the lists, not appends.
    emit d.ui.buttonBox->accepted();
    // Appending would give C, A, B, C, A, B here for the "selection order" row.
    QCOMPARE(d.arr_selected_col_name, columns);
  }

  // Expected current texts: levels 1 to 5, column label, summary column.
  void quick_pivot_preselection_data() {
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QStringList>("numeric");
    QTest::addColumn<QStringList>("current");
    const QString opt = "Select (optional)";
    QTest::newRow("none") << QStringList{} << QStringList{"I"}
                          << QStringList{"Select", opt, opt, opt, opt, opt, "Select"};
    // A single selection goes to level 1 even when it is numeric, and the summary stays unset.
    QTest::newRow("one numeric") << QStringList{"I"} << QStringList{"I"}
                                 << QStringList{"I", opt, opt, opt, opt, opt, "Select"};
    QTest::newRow("two, last numeric") << QStringList{"A", "I"} << QStringList{"I"}
                                       << QStringList{"A", opt, opt, opt, opt, opt, "I"};
    // The last selected name is tried only as the summary column. B is not numeric, so it is
    // placed nowhere and does not become level 2.
    QTest::newRow("two, last not numeric")
        << QStringList{"I", "B"} << QStringList{"I"} << QStringList{"I", opt, opt, opt, opt, opt, "Select"};
    QTest::newRow("three") << QStringList{"A", "B", "I"} << QStringList{"I"}
                           << QStringList{"A", "B", opt, opt, opt, opt, "I"};
    // The last name, I, becomes the summary. The six before it fill the five levels and then the
    // column label, which gets F.
    QTest::newRow("seven") << QStringList{"A", "B", "C", "D", "E", "F", "I"} << QStringList{"I"}
                           << QStringList{"A", "B", "C", "D", "E", "F", "I"};
    QTest::newRow("nine") << all << QStringList{"I"} << QStringList{"A", "B", "C", "D", "E", "F", "I"};
    QTest::newRow("numeric not last") << QStringList{"I", "A"} << QStringList{"I"}
                                      << QStringList{"I", opt, opt, opt, opt, opt, "Select"};
    QTest::newRow("no numeric columns") << QStringList{"A", "B"} << QStringList{}
                                        << QStringList{"A", opt, opt, opt, opt, opt, "Select"};
  }

  // OK with a choice missing says which and keeps the dialog open with the choices made; once complete it closes.
  void quick_pivot_keeps_open_on_a_refused_ok_data() {
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("level1");
    QTest::addColumn<QString>("said");  // empty: accepted
    QTest::newRow("no summary column") << "Select"
                                       << "A" << QuickPivotDialog::NO_SUMMARY_COLUMN;
    QTest::newRow("no group by") << "I"
                                 << "Select" << QuickPivotDialog::NO_GROUP_BY;
    // With both choices missing only one message is expected, the one about the summary column.
    QTest::newRow("neither") << "Select"
                             << "Select" << QuickPivotDialog::NO_SUMMARY_COLUMN;
    QTest::newRow("complete") << "I"
                              << "A"
                              << "";
  }
  void quick_pivot_keeps_open_on_a_refused_ok() {
    QFETCH(QString, summary);
    QFETCH(QString, level1);
    QFETCH(QString, said);
    tavrix_test::BoxRecorder boxes(QMessageBox::Ok);
    QuickPivotDialog d(nullptr, all, {"I"}, {});
    // A dialog that was never shown is not visible, so without this the refused rows would fail
    // and the accepted row could not show that OK closes the dialog.
    d.show();
    d.ui.summaryColumnComboBox->setCurrentText(summary);
    d.ui.groupByL1ComboBox->setCurrentText(level1);
    // Level 2 is set in every row, so "no group by" also shows that a level 2 choice does not
    // stand in for level 1.
    d.ui.groupByL2ComboBox->setCurrentText("B");
    d.ui.buttonBox->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(boxes.texts(), said.isEmpty() ? QStringList{} : QStringList{said});
    QCOMPARE(d.isVisible(), !said.isEmpty());
    // A new QDialog already has the result Rejected, so for a refused OK this means it was not
    // accepted; the visibility check above shows it is still open.
    QCOMPARE(d.result(), said.isEmpty() ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QCOMPARE(d.ui.groupByL2ComboBox->currentText(), QString("B"));  // the choices stay
  }

  void quick_pivot_preselection() {
    QFETCH(QStringList, selected);
    QFETCH(QStringList, numeric);
    QFETCH(QStringList, current);
    QuickPivotDialog d(nullptr, all, numeric, selected);
    // The order must match the "current" lists in the data: levels 1 to 5, column label, summary
    // column.
    const QList<QComboBox*> combos{d.ui.groupByL1ComboBox,    d.ui.groupByL2ComboBox, d.ui.groupByL3ComboBox,
                                   d.ui.groupByL4ComboBox,    d.ui.groupByL5ComboBox, d.ui.columnLabelComboBox,
                                   d.ui.summaryColumnComboBox};
    QStringList now;
    for (const QComboBox* c : combos) now << c->currentText();
    QCOMPARE(now, current);
    QCOMPARE(texts(d.ui.groupByL1ComboBox), QStringList{"Select"} + all);
    QCOMPARE(texts(d.ui.columnLabelComboBox), QStringList{"Select (optional)"} + all);
    // Group levels and the column label offer all columns, but the summary offers the numeric ones
    // alone.
    QCOMPARE(texts(d.ui.summaryColumnComboBox), QStringList{"Select"} + numeric);
    QCOMPARE(d.ui.summaryMethodComboBox->currentText(), QString("Average"));
    QCOMPARE(d.ui.summaryMethodComboBox->count(), 8);
  }

  void time_sample_preselection_data() {
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("summary");
    QTest::newRow("none: first of each") << QStringList{} << "A"
                                         << "P";
    // B is the only selected date column. P and Q are both summary columns, and the later one
    // wins.
    QTest::newRow("last selected of each kind") << QStringList{"P", "B", "Q"} << "B"
                                                << "Q";
    // Names are matched by exact case, so "b" does not find B and both combos fall back to their
    // first entry.
    QTest::newRow("neither kind, other case") << QStringList{"x", "b"} << "A"
                                              << "P";
  }

  void time_sample_preselection() {
    QFETCH(QStringList, selected);
    QFETCH(QString, date);
    QFETCH(QString, summary);
    TimeSampleDialog d(nullptr, {"A", "B"}, {"P", "Q"}, selected);
    QCOMPARE(d.date_column_name(), date);
    QCOMPARE(d.summary_column_name(), summary);
    QCOMPARE(d.agg_method(), QString("mean"));
    QCOMPARE(d.frequency(), QVariant("D"));
    QCOMPARE(d.ui.agg_method_combo->count(), 9);
  }

  void time_sample_choices_and_visualize() {
    // With no columns to offer, both names come back empty even though "A" is selected. The final
    // false hides the visualize option and leaves it unchecked.
    TimeSampleDialog d(nullptr, {}, {}, {"A"}, false);
    QCOMPARE(d.date_column_name(), QString());
    QCOMPARE(d.summary_column_name(), QString());
    // The dialog is never shown, so isVisible() would be false for every child; isHidden() tells
    // whether the widget itself was hidden.
    QVERIFY(d.ui.visualize_now_label->isHidden() && d.ui.visualize_now_check->isHidden());
    QVERIFY(!d.ui.visualize_now_check->isChecked());
    QCOMPARE(texts(d.ui.frequency_combo), (QStringList{"Milliseconds", "Seconds", "Minutes", "Hours", "Days", "Weeks",
                                                       "Months", "Quarters", "Years"}));
    d.ui.agg_method_combo->setCurrentText("Variance");
    d.ui.frequency_combo->setCurrentText("Quarters");
    // The getters return short codes, not the labels: "Variance" gives "var" and "Quarters" gives
    // "Q". They follow the combos directly, without an OK first.
    QCOMPARE(d.agg_method(), QString("var"));
    QCOMPARE(d.frequency(), QVariant("Q"));
    d.ui.agg_method_combo->setCurrentText("Count");
    QCOMPARE(d.agg_method(), QString("count"));

    // Leaving out the last argument shows the visualize option and checks it.
    TimeSampleDialog shown(nullptr, {"A"}, {"P"}, {});
    QVERIFY(!shown.ui.visualize_now_label->isHidden() && shown.ui.visualize_now_check->isChecked());
    shown.ui.buttonBox->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(shown.result(), int(QDialog::Accepted));
    TimeSampleDialog cancelled(nullptr, {"A"}, {"P"}, {});
    cancelled.ui.buttonBox->button(QDialogButtonBox::Cancel)->click();
    QCOMPARE(cancelled.result(), int(QDialog::Rejected));
  }
};

// Creates the QApplication that widgets need before any dialog is built, then runs the private
// slots, using each _data slot to supply rows to the test of the same name.
QTEST_MAIN(TestDataOpDialogs)
#include "tst_data_op_dialogs.moc"
