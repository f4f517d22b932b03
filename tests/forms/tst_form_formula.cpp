// The formula builder's form: the widgets, texts and starting states that the formula builder dialog relies on.
#include <QtTest>
#include <QtWidgets>

#include "forms/form_classes.h"

// All slots share one dialog, which initTestCase fills once and no slot shows. Qt Test runs slots
// in declaration order, and the last slot leaves searchLabel reading "changed", so
// widgets_by_name, which expects "Search :", has to stay declared ahead of it.
class TestFormFormula : public QObject {
  Q_OBJECT

  QDialog dialog;
  // Its widget pointers are usable only after setupUi has run, so tests read them in slots that
  // follow initTestCase.
  Ui_FormulaForm ui;

  // Flattens the tree into one list so that a single comparison covers order, nesting and texts. A
  // top-level item gives its first column alone; a child gives two blanks and both columns, so SIN
  // under Math becomes "Math", "  SIN|Sin function". Deeper levels are not visited.
  static QStringList tree_texts(const QTreeWidget* tree) {
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* top = tree->topLevelItem(i);
      out << top->text(0);
      for (int c = 0; c < top->childCount(); ++c) out << "  " + top->child(c)->text(0) + "|" + top->child(c)->text(1);
    }
    return out;
  }

 private slots:
  // Qt Test calls this slot once before the others, not once per data row, so changes made to the
  // dialog carry over from slot to slot.
  void initTestCase() { ui.setupUi(&dialog); }

  // Each field names the widget of that object name, of the kind the dialog uses, with its starting text.
  void widgets_by_name_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    // The expected text is compared exactly, so the blank before the colon counts.
    QTest::newRow("search label") << "searchLabel"
                                  << "QLabel"
                                  << "Search :";
    QTest::newRow("search") << "searchLineEdit"
                            << "QLineEdit"
                            << "";
    QTest::newRow("udf group") << "udfGroupBox"
                               << "QGroupBox"
                               << "User Defined Function (UDF)";
    QTest::newRow("run udf") << "runUDFPushButton"
                             << "QPushButton"
                             << "Test Run";
    QTest::newRow("udf call") << "testUDFLineEdit"
                              << "QLineEdit"
                              << "udf_my_sine(123)";
    // An empty text still proves something: widgets_by_name fails on a missing widget before it
    // gets to comparing texts.
    QTest::newRow("udf result") << "udfTestResultLabel"
                                << "QLabel"
                                << "";
    // The blanks at both ends belong to the button's text; trimming them here fails the row.
    QTest::newRow("register") << "registerUDFPushButton"
                              << "QPushButton"
                              << " Register UDF ";
    QTest::newRow("ignore") << "ignoreUDFPushButton"
                            << "QPushButton"
                            << " Ignore and return back ";
    QTest::newRow("add function group") << "addFunctionGroupBox"
                                        << "QGroupBox"
                                        << "Add Function";
    QTest::newRow("description") << "functionDescriptionLabel"
                                 << "QLabel"
                                 << "Function Description";
    QTest::newRow("param label") << "param1Label"
                                 << "QLabel"
                                 << "Param 1 :";
    QTest::newRow("param test") << "paramTest1LineEdit"
                                << "QLineEdit"
                                << "";
    QTest::newRow("add") << "addFunctionPushButton"
                         << "QPushButton"
                         << "Add";
    QTest::newRow("test function") << "testFunctionCheckBox"
                                   << "QCheckBox"
                                   << "Test";
    QTest::newRow("function row") << "testFunctionUsingRowLineEdit"
                                  << "QLineEdit"
                                  << "0";
    // The four arrow tool buttons carry no text; function_tree_and_panel_start_states checks their
    // icons instead.
    QTest::newRow("function prev") << "prevRowTestFuncToolButton"
                                   << "QToolButton"
                                   << "";
    QTest::newRow("function next") << "nextRowTestFuncToolButton"
                                   << "QToolButton"
                                   << "";
    QTest::newRow("function result") << "testFunctionResultLabel"
                                     << "QLabel"
                                     << "Result";
    QTest::newRow("param error") << "paramErrorLabel"
                                 << "QLabel"
                                 << "Param error info";
    QTest::newRow("final group") << "finalFormulaGroupBox"
                                 << "QGroupBox"
                                 << "Final Formula";
    QTest::newRow("test formula") << "testFormulaCheckBox"
                                  << "QCheckBox"
                                  << "Test";
    QTest::newRow("formula row") << "testFormulaUsingRowLineEdit"
                                 << "QLineEdit"
                                 << "0";
    QTest::newRow("formula prev") << "prevRowTestFormulaToolButton"
                                  << "QToolButton"
                                  << "";
    QTest::newRow("formula next") << "nextRowTestFormulaToolButton"
                                  << "QToolButton"
                                  << "";
    QTest::newRow("new column label") << "newColumnNameLabel"
                                      << "QLabel"
                                      << "New Column Name :";
    QTest::newRow("new column") << "newColumnNameLineEdit"
                                << "QLineEdit"
                                << "";
    QTest::newRow("formula result") << "testFormulaResultLabel"
                                    << "QLabel"
                                    << "Result";
    QTest::newRow("add udf") << "addUDFPushButton"
                             << "QPushButton"
                             << "Add UDF";
    QTest::newRow("edit udf") << "editUDFPushButton"
                              << "QPushButton"
                              << "Edit UDF";
    QTest::newRow("delete udf") << "deleteUDFPushButton"
                                << "QPushButton"
                                << "Delete UDF";
    QTest::newRow("cancel") << "cancelPushButton"
                            << "QPushButton"
                            << "Cancel";
    QTest::newRow("ok") << "okPushButton"
                        << "QPushButton"
                        << "OK";
  }

  // Runs once per row of widgets_by_name_data. The lookup goes by object name through the whole
  // child tree, so a widget may move to another frame without breaking its row.
  void widgets_by_name() {
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QWidget* w = dialog.findChild<QWidget*>(name);
    QVERIFY2(w, qPrintable(name));
    // inherits() also accepts a subclass of the named kind, so a form may use a specialised widget
    // here.
    QVERIFY(w->inherits(kind.toLatin1()));
    // isHidden() is used because isVisible() is false for any child of a dialog that has not been
    // shown.
    QVERIFY(w->isEnabled() && !w->isHidden());
    // The four casts below exclude one another, so at most one sets the text. QPushButton,
    // QCheckBox and QToolButton all pass through QAbstractButton. A kind with no cast here would
    // leave the text empty and needs a branch of its own before a row can use it.
    QString shown;
    if (auto* l = qobject_cast<QLabel*>(w)) shown = l->text();
    if (auto* e = qobject_cast<QLineEdit*>(w)) shown = e->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) shown = b->text();
    if (auto* g = qobject_cast<QGroupBox*>(w)) shown = g->title();
    QCOMPARE(shown, text);
    // Reaches the check boxes and any button made checkable; plain push buttons skip it.
    if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isCheckable()) QVERIFY(!b->isChecked());
  }

  void window_and_layout() {
    QCOMPARE(dialog.objectName(), QString("FormulaDialog"));
    QCOMPARE(dialog.windowTitle(), QString("Formula Builder"));
    // Read without showing the dialog, so this is the size setupUi left. With the minimum below,
    // the width cannot go under its starting 800, while the height can shrink from 827 to 650.
    QCOMPARE(dialog.size(), QSize(800, 827));
    QCOMPARE(dialog.minimumSize(), QSize(800, 650));
    // top to bottom: search, UDF group, tree, Add Function, Final Formula, bottom buttons
    QCOMPARE(dialog.layout(), ui.verticalLayout_3);
    // A failed QCOMPARE returns from the slot, so this count also guards the itemAt calls below:
    // six items mean indexes 0 to 5 are not null.
    QCOMPARE(ui.verticalLayout_3->count(), 6);
    QCOMPARE(ui.verticalLayout_3->itemAt(0)->widget(), ui.searchFrame);
    QCOMPARE(ui.verticalLayout_3->itemAt(1)->widget(), ui.udfGroupBox);
    QCOMPARE(ui.verticalLayout_3->itemAt(2)->widget(), ui.functionsTreeWidget);
    QCOMPARE(ui.verticalLayout_3->itemAt(3)->widget(), ui.addFunctionGroupBox);
    QCOMPARE(ui.verticalLayout_3->itemAt(4)->widget(), ui.finalFormulaGroupBox);
    // The last item is a nested layout, not a widget, so it is read with layout(); widget() would
    // give null for it.
    QCOMPARE(ui.verticalLayout_3->itemAt(5)->layout(), ui.bottomButtonsHorizontalLayout);
    // A widget holds only one layout, so the frame has to start without one for a layout to be
    // installed on it later.
    QVERIFY(ui.codePlaceholderFrame->layout() == nullptr);
    QCOMPARE(ui.testUDFLineEdit->placeholderText(), QString("e.g. udf_my_sine(123)"));
    QCOMPARE(ui.addUDFPushButton->toolTip(), QString("Add a new User Defined Function by coding in Python"));
    // The grid cells the dialog moves its parameter rows around.
    const auto at = [this](int r, int c) {
      // itemAtPosition gives null for an empty cell; passing that on makes the comparison fail
      // instead of dereferencing null.
      QLayoutItem* item = ui.addFunctionGridLayout->itemAtPosition(r, c);
      return item ? item->widget() : nullptr;
    };
    QCOMPARE(at(0, 0), ui.functionDescriptionLabel);
    QCOMPARE(at(1, 1), ui.param1ComboBox);
    QCOMPARE(at(2, 1), ui.addFunctionButtonFrame);
    QCOMPARE(at(2, 2), ui.testFunctionButtonsFrame);
    QCOMPARE(at(3, 2), ui.testFunctionResultLabel);
    // This cell holds a nested layout, so the helper above, which returns widgets, cannot check
    // it.
    QCOMPARE(ui.formulaGridLayout->itemAtPosition(1, 2)->layout(), ui.testFormulaHorizontalLayout);
    // Being a child of the group box, the frame is hidden, disabled and moved along with it.
    QCOMPARE(ui.testFormulaFrame->parentWidget(), ui.finalFormulaGroupBox);
  }

  void function_tree_and_panel_start_states() {
    QCOMPARE(ui.functionsTreeWidget->columnCount(), 2);
    QCOMPARE(ui.functionsTreeWidget->headerItem()->text(0), QString("Function"));
    QCOMPARE(ui.functionsTreeWidget->headerItem()->text(1), QString("Description"));
    QVERIFY(!ui.functionsTreeWidget->isHeaderHidden());
    QVERIFY(!ui.functionsTreeWidget->isSortingEnabled());
    // Eight top-level items and three children make eleven entries. Their order is not
    // alphabetical, so sorting the tree would fail this too.
    QCOMPARE(tree_texts(ui.functionsTreeWidget),
             (QStringList{"User Defined Functions", "Text", "  APPEND|Appends text one after another",
                          "Statistics Functions", "Recently Used", "ML", "Math", "  SIN|Sin function",
                          "  ADD|Adds Numbers", "Logic Functions", "Date Functions"}));
    // Index 5 counts top-level items only, from 0, which makes it Math; in the flattened list
    // above Math is at index 6.
    QVERIFY(!ui.functionsTreeWidget->topLevelItem(5)->icon(0).isNull());
    QCOMPARE(ui.param1ComboBox->count(), 4);
    QVERIFY(ui.param1ComboBox->isEditable());
    // In an editable combo box currentText() is what the edit field holds, so the index and the
    // text are checked separately.
    QCOMPARE(ui.param1ComboBox->currentIndex(), 0);
    QCOMPARE(ui.param1ComboBox->currentText(), QString("Select column or type value"));
    // Without a mask the field puts no fixed format on what is typed as the row.
    QVERIFY(ui.testFunctionUsingRowLineEdit->inputMask().isEmpty());
    QCOMPARE(ui.testFunctionResultLabel->maximumWidth(), 300);
    // Plain text shows a result such as "<b>1</b>" literally; the label's default format would
    // guess that it is rich text.
    QCOMPARE(ui.testFunctionResultLabel->textFormat(), Qt::PlainText);
    for (QToolButton* b : {ui.prevRowTestFuncToolButton, ui.nextRowTestFuncToolButton, ui.prevRowTestFormulaToolButton,
                           ui.nextRowTestFormulaToolButton}) {
      QVERIFY(!b->icon().isNull());
      QCOMPARE(b->iconSize(), QSize(14, 14));
    }
    QVERIFY(ui.formulaTextEdit->toPlainText().isEmpty());
    // Pasted text loses its formatting, so the formula stays plain.
    QVERIFY(!ui.formulaTextEdit->acceptRichText());
    QCOMPARE(ui.formulaTextEdit->maximumHeight(), 80);
    // retranslateUi sets no text and leaves the tree unsorted.
    ui.searchLabel->setText("changed");
    // The marker set just above would be overwritten if this call assigned the label's text again.
    ui.retranslateUi(&dialog);
    QCOMPARE(ui.searchLabel->text(), QString("changed"));
    QVERIFY(!ui.functionsTreeWidget->isSortingEnabled());
  }
};

// The macro creates the application before the test object, which the QDialog member needs, since
// widgets cannot exist without it. The moc include below supplies the meta-object code for a
// Q_OBJECT class defined in a .cpp file.
QTEST_MAIN(TestFormFormula)
#include "tst_form_formula.moc"
