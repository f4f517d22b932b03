/*
 * Drives the group-by dialog through its combo boxes and checks the rows it adds and the output it
 * returns. Choosing a column in the bottom row appends another row, so the tests must fill rows
 * from the top down. Row 1 belongs to the ui form, and later rows are found in the arr_ lists,
 * where row n sits at index n - 2. get_dialog_output() then gives the group-by columns and, for
 * each summarized column, its list of methods. The remaining tests cover how OK and Cancel end the
 * dialog and when OK is refused.
 */
#include <QtTest>
#include <QtWidgets>

#include "dialogs/group_by_dialog.h"
#include "foundation/msg_box.h"
#include "support/box_recorder.h"

// The group-by dialog as the user works it: rows that grow, and the output the group-by step is built from.

namespace {

using Summary = QList<std::pair<QString, QStringList>>;

// Lists every entry in order, with the placeholder at index 0, so expected lists begin with
// "Select" or "Select (optional)".
QStringList items(const QComboBox* c) {
  QStringList out;
  for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
  return out;
}

}  // namespace

// Lets Summary travel through QVariant, which addColumn and QFETCH rely on. The macro has to stand
// outside any namespace, and the alias spares it the comma in the template arguments.
Q_DECLARE_METATYPE(Summary)

class TestGroupByDialog : public QObject {
  Q_OBJECT

  const QStringList all{"region", "Selection", "year", "amount", "SELECT_DATE", "qty"};
  // The summary combos offer only these columns, while the group-by combos offer all six.
  const QStringList numeric{"year", "amount", "qty"};
  tavrix_test::BoxRecorder boxes;

 private slots:
  void init() { boxes.clear(); }

  void opens_with_one_row_each() {
    GroupByDialog d(nullptr, all, numeric);
    // Row 1 says just "Select" because one column is required. The rows added later say "Select
    // (optional)".
    QCOMPARE(items(d.ui.groupBy1ComboBox), QStringList{"Select"} + all);
    QCOMPARE(items(d.ui.summary1ComboBox), QStringList{"Select"} + numeric);
    QCOMPARE(d.ui.summaryMethod1ComboBox->currentText(), QString("Mean (Average)"));
    QCOMPARE(d.ui.summaryMethod1ComboBox->count(), 11);
    QVERIFY(d.arr_group_by_combo.isEmpty() && d.arr_summary_combo.isEmpty());
    const auto [g, m] = d.get_dialog_output();
    QVERIFY(g.isEmpty() && m.isEmpty());
  }

  void rows_grow_from_the_bottom_row() {
    GroupByDialog d(nullptr, all, numeric);
    d.ui.groupBy1ComboBox->setCurrentText("region");
    // The list holds only added rows, so one entry here means two rows on screen, and first() is
    // row 2.
    QCOMPARE(d.arr_group_by_combo.size(), 1);
    QComboBox* row2 = d.arr_group_by_combo.first();
    QCOMPARE(row2->objectName(), QString("group_by_combo_2"));
    QCOMPARE(row2->currentText(), QString("Select (optional)"));
    QCOMPARE(row2->toolTip(), QString("Group by this column, after grouping by with the previous 1 columns"));
    QCOMPARE(row2->parentWidget(), d.ui.groupByFrame);
    d.ui.groupBy1ComboBox->setCurrentText("year");
    // Row 1 is no longer the bottom row, so changing it again adds nothing.
    QCOMPARE(d.arr_group_by_combo.size(), 1);
    row2->setCurrentText("Selection");  // a real column, not the placeholder
    QCOMPARE(d.arr_group_by_combo.size(), 2);
    // The tooltip counts the rows above: row 3 speaks of 2 columns, as row 2 spoke of 1.
    QVERIFY(d.arr_group_by_combo.last()->toolTip().contains("previous 2 columns"));
    // summary rows: the method combo never adds a row
    d.ui.summaryMethod1ComboBox->setCurrentText("Sum");
    QVERIFY(d.arr_summary_combo.isEmpty());
    d.ui.summary1ComboBox->setCurrentText("amount");
    QCOMPARE(d.arr_summary_combo.size(), 1);
    QCOMPARE(d.arr_summary_combo.first()->objectName(), QString("summary_combo_2"));
    QCOMPARE(items(d.arr_summary_combo.first()), QStringList{"Select (optional)"} + numeric);
    // A new row starts with the default method and does not copy "Sum" from the row above.
    QCOMPARE(d.arr_summary_method_combo.first()->currentText(), QString("Mean (Average)"));
    int r = 0, c = 0, rs = 0, cs = 0;
    d.ui.summaryGridLayout->getItemPosition(d.ui.summaryGridLayout->indexOf(d.arr_summary_method_combo.first()), &r, &c,
                                            &rs, &cs);
    // Grid positions count from 0, and the point is given as column, then row: the method combo of
    // row 2 sits in column 1 of grid row 1.
    QCOMPARE(QPoint(c, r), QPoint(1, 1));
  }

  void output_data() {
    QTest::addColumn<QStringList>("group_rows");    // texts chosen in rows 1, 2, ... ("-" back to the placeholder)
    QTest::addColumn<QStringList>("summary_rows");  // "column:method"
    QTest::addColumn<QStringList>("group_by");
    QTest::addColumn<Summary>("summary");
    QTest::newRow("nothing chosen") << QStringList{} << QStringList{} << QStringList{} << Summary{};
    QTest::newRow("duplicates kept in order")
        << QStringList{"qty", "region", "qty"} << QStringList{} << QStringList{"qty", "region", "qty"} << Summary{};
    // Both names begin like the placeholder "Select". They must still count as chosen columns, so
    // an unset row cannot be recognized by how its text starts.
    QTest::newRow("columns named like the placeholder")
        << QStringList{"Selection", "SELECT_DATE"} << QStringList{"amount:Sum"}
        << QStringList{"Selection", "SELECT_DATE"} << Summary{{"amount", {"sum"}}};
    // Rows 1 to 3 are region, year and qty, and then "2:-" unsets the middle one. The output skips
    // the gap and keeps the order of the others.
    QTest::newRow("middle row set back") << QStringList{"region", "year", "qty", "2:-"} << QStringList{}
                                         << QStringList{"region", "qty"} << Summary{};
    // "amount" is named in rows 1 and 3, so its methods are gathered under one entry as sum, mean.
    // It stays ahead of "qty" because it was named first.
    QTest::newRow("methods in row order, first naming first")
        << QStringList{"region"} << QStringList{"amount:Sum", "qty:Max", "amount:Mean (Average)"}
        << QStringList{"region"} << Summary{{"amount", {"sum", "mean"}}, {"qty", {"max"}}};
  }
  void output() {
    QFETCH(QStringList, group_rows);
    QFETCH(QStringList, summary_rows);
    QFETCH(QStringList, group_by);
    QFETCH(Summary, summary);
    GroupByDialog d(nullptr, all, numeric);
    int row = 0;
    for (const QString& pick : group_rows) {
      if (pick.contains(":-")) {  // "n:-": row n back to its placeholder
        const int n = pick.section(':', 0, 0).toInt();
        // Row 1 is not in the list, so n has to be 2 or more: "2:-" resets index 0. Index 0 of the
        // combo is its placeholder.
        d.arr_group_by_combo[n - 2]->setCurrentIndex(0);
        continue;
      }
      // For any row after the first, the combo exists only because the previous pick filled the
      // bottom row. data() yields a plain pointer, giving both branches the same type.
      QComboBox* combo = row == 0 ? d.ui.groupBy1ComboBox : d.arr_group_by_combo[row - 1].data();
      combo->setCurrentText(pick);
      ++row;
    }
    row = 0;
    for (const QString& pick : summary_rows) {
      QComboBox* column = row == 0 ? d.ui.summary1ComboBox : d.arr_summary_combo[row - 1].data();
      QComboBox* method = row == 0 ? d.ui.summaryMethod1ComboBox : d.arr_summary_method_combo[row - 1].data();
      // "amount:Sum" splits at the colon into column and method. Choosing the column is what
      // creates the row for the next pick.
      column->setCurrentText(pick.section(':', 0, 0));
      method->setCurrentText(pick.section(':', 1));
      ++row;
    }
    const auto [g, m] = d.get_dialog_output();
    QCOMPARE(g, group_by);
    QCOMPARE(m, summary);
  }

  void ok_and_cancel_close_the_dialog() {
    for (const auto which : {QDialogButtonBox::Ok, QDialogButtonBox::Cancel}) {
      GroupByDialog d(nullptr, all, numeric);
      d.show();
      d.ui.groupBy1ComboBox->setCurrentText("region");
      // Both a group-by and a summary column are set, since OK would otherwise be refused and
      // leave the dialog open.
      d.ui.summary1ComboBox->setCurrentText("qty");
      d.ui.buttonBox->button(which)->click();
      QCOMPARE(d.result(), which == QDialogButtonBox::Ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
      QVERIFY(!d.isVisible());
    }
    QVERIFY(boxes.texts().isEmpty());
  }

  // OK without a column to group by or to summarize says why and keeps the dialog open with what was chosen.
  void ok_refuses_an_incomplete_choice_data() {
    // An empty group or summary leaves that combo at its placeholder. When both are missing, only
    // the group-by message is expected, so that check comes first.
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("message");
    QTest::newRow("nothing chosen") << ""
                                    << ""
                                    << "Please select one or more columns to group by.";
    QTest::newRow("no group-by column") << ""
                                        << "qty"
                                        << "Please select one or more columns to group by.";
    QTest::newRow("nothing to summarize") << "region"
                                          << ""
                                          << "Please select one or more columns to summarize (aggregate).";
  }
  void ok_refuses_an_incomplete_choice() {
    QFETCH(QString, group);
    QFETCH(QString, summary);
    QFETCH(QString, message);
    GroupByDialog d(nullptr, all, numeric);
    d.show();
    if (!group.isEmpty()) d.ui.groupBy1ComboBox->setCurrentText(group);
    if (!summary.isEmpty()) d.ui.summary1ComboBox->setCurrentText(summary);
    d.ui.buttonBox->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(boxes.texts(), QStringList{message});
    QVERIFY(d.isVisible());
    // Rejected is also the initial result, so it takes the isVisible() check above to show that
    // the dialog was not closed.
    QCOMPARE(d.result(), int(QDialog::Rejected));
    // A combo that was not set must still show its own first entry, the placeholder, after the
    // refusal.
    QCOMPARE(d.ui.groupBy1ComboBox->currentText(), group.isEmpty() ? d.ui.groupBy1ComboBox->itemText(0) : group);
    QCOMPARE(d.ui.summary1ComboBox->currentText(), summary.isEmpty() ? d.ui.summary1ComboBox->itemText(0) : summary);
    // Completed, the same dialog is taken.
    d.ui.groupBy1ComboBox->setCurrentText("region");
    d.ui.summary1ComboBox->setCurrentText("qty");
    d.ui.buttonBox->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    // Choosing "region" also added an optional second row. It is still at its placeholder and must
    // contribute nothing.
    QCOMPARE(d.get_dialog_output().first, QStringList{"region"});
  }
};

QTEST_MAIN(TestGroupByDialog)
#include "tst_group_by_dialog.moc"
