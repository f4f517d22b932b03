/*
 * Builds the graph form once on a fresh host and checks it in a single pass, from the window and
 * its named fields to focus order, grid cells and starting values. The order of the steps matters:
 * starting values are read first, then a placeholder is changed and retranslateUi is called to
 * show that the change survives. The button box is checked last. A failed comparison ends the
 * whole test, so later checks do not report.
 */
#include <QtTest>
#include <QtWidgets>

#include "common/form_checks.h"
#include "forms/form_classes.h"

// The graph form: the named tree its dialog reaches, the focus order and the settings the dialog relies on.

using namespace form_checks;

class TestFormGraph : public QObject {
  Q_OBJECT

 private slots:
  void graph_form_builds_named_tree_in_focus_order();
};

// The host is declared before the form struct and so outlives it; the widgets belong to the host's
// object tree.
void TestFormGraph::graph_form_builds_named_tree_in_focus_order() {
  Host host;
  Ui_GraphForm ui;
  ui.setupUi(&host);
  QCOMPARE(host.objectName(), QString("GraphDialog"));
  QCOMPARE(host.windowTitle(), QString("Graph"));
  QCOMPARE(host.size(), QSize(446, 750));
  // Minimum lets the window grow taller than its size hint but treats the hint as the least useful
  // height.
  QCOMPARE(host.sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
  // The two lists pair up by position: the fifth field, comboBox_4, goes with the fifth class
  // name, "QComboBox". Both have 45 entries, so adding or removing a field means changing the same
  // position in the class list.
  check_fields(
      &host,
      {FIELD(verticalLayout_2),
       FIELD(addNewGraphFrame),
       FIELD(horizontalLayout_9),
       FIELD(label_3),
       FIELD(comboBox_4),
       FIELD(pushButton_2),
       FIELD(gridLayout),
       FIELD(colorLabel),
       FIELD(xAxisLabel),
       FIELD(colorComboBox),
       FIELD(yAxisLabel),
       FIELD(graphTypeComboBox),
       FIELD(label_8),
       FIELD(sizeComboBox),
       FIELD(yAxisComboBox),
       FIELD(sizeLabel),
       FIELD(xAxisComboBox),
       FIELD(advanced_button),
       FIELD(advanced_options_frame),
       FIELD(verticalLayout),
       FIELD(resampleFrame),
       FIELD(horizontalLayout_4),
       FIELD(fastUndoCheckBox),
       FIELD(samplingLabel),
       FIELD(sampleSizeLineEdit),
       FIELD(layersLabel),
       FIELD(layersListWidget),
       FIELD(advancedAddLayerButtonsFrame),
       FIELD(horizontalLayout_2),
       FIELD(addLayerPushButton),
       FIELD(deleteLayerPushButton),
       FIELD(updateLayerPushButton),
       FIELD(titleFrame),
       FIELD(horizontalLayout_3),
       FIELD(label_4),
       FIELD(titleLineEdit),
       FIELD(displayLegendCheckBox),
       FIELD(horizontalLayout_5),
       FIELD(additionalFeaturesLabel),
       FIELD(tipPushButton),
       FIELD(additionalFeaturesTextEdit),
       FIELD(frame),
       FIELD(horizontalLayout),
       FIELD(applyPushButton),
       FIELD(buttonBox)},
      {"QVBoxLayout", "QFrame",      "QHBoxLayout",     "QLabel",      "QComboBox",   "QPushButton", "QGridLayout",
       "QLabel",      "QLabel",      "QComboBox",       "QLabel",      "QComboBox",   "QLabel",      "QComboBox",
       "QComboBox",   "QLabel",      "QComboBox",       "QToolButton", "QFrame",      "QVBoxLayout", "QFrame",
       "QHBoxLayout", "QCheckBox",   "QLabel",          "QLineEdit",   "QLabel",      "QListWidget", "QFrame",
       "QHBoxLayout", "QPushButton", "QPushButton",     "QPushButton", "QFrame",      "QHBoxLayout", "QLabel",
       "QLineEdit",   "QCheckBox",   "QHBoxLayout",     "QLabel",      "QPushButton", "QTextEdit",   "QFrame",
       "QHBoxLayout", "QPushButton", "QDialogButtonBox"});
  // Creation order: the grid's combos are visited colour, style, size, Y, X, then the advanced button.
  QCOMPARE(
      focus_order(&host),
      (QStringList{"comboBox_4", "pushButton_2", "colorComboBox", "graphTypeComboBox", "sizeComboBox", "yAxisComboBox",
                   "xAxisComboBox", "advanced_button", "fastUndoCheckBox", "sampleSizeLineEdit", "layersListWidget",
                   "addLayerPushButton", "deleteLayerPushButton", "updateLayerPushButton", "titleLineEdit",
                   "displayLegendCheckBox", "tipPushButton", "additionalFeaturesTextEdit", "applyPushButton"}));

  // Row 0 of the grid holds only the style label and combo; labels end in their blanks.
  QCOMPARE(ui.gridLayout->itemAtPosition(0, 0)->widget(), ui.label_8);
  QCOMPARE(ui.gridLayout->itemAtPosition(0, 1)->widget(), ui.graphTypeComboBox);
  // itemAtPosition also reports an item that spans into a cell, so two nulls show that the combo
  // in column 1 does not stretch over columns 2 and 3.
  QVERIFY(!ui.gridLayout->itemAtPosition(0, 2) && !ui.gridLayout->itemAtPosition(0, 3));
  QCOMPARE(ui.gridLayout->itemAtPosition(2, 3)->widget(), ui.colorComboBox);
  // The trailing blank is part of the text, and label_4 below has its blank before the colon
  // instead; the comparisons are exact.
  QCOMPARE(ui.colorLabel->text(), QString("Color: "));
  QCOMPARE(ui.label_4->text(), QString("Title :"));
  QCOMPARE(ui.comboBox_4->count(), 1);
  QCOMPARE(ui.comboBox_4->currentText(), QString("Add New"));
  // These combos start with no items at all, unlike comboBox_4 with its single entry, so whoever
  // uses the form has to fill them.
  for (QComboBox* c : {ui.graphTypeComboBox, ui.xAxisComboBox, ui.yAxisComboBox, ui.sizeComboBox, ui.colorComboBox})
    QCOMPARE(c->count(), 0);
  QVERIFY(ui.displayLegendCheckBox->isChecked());
  QVERIFY(!ui.fastUndoCheckBox->isChecked());
  QVERIFY(ui.advanced_button->isCheckable() && !ui.advanced_button->isChecked());
  // An arrow type is drawn in place of an icon, and the style on the next line keeps the text
  // visible beside it. The right arrow goes with the unchecked state tested above.
  QCOMPARE(ui.advanced_button->arrowType(), Qt::RightArrow);
  QCOMPARE(ui.advanced_button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
  QCOMPARE(ui.advanced_options_frame->frameShadow(), QFrame::Plain);
  // The placeholder shows only while the edit is empty, so the starting text must be empty for
  // "feature=value" to appear.
  QCOMPARE(ui.additionalFeaturesTextEdit->toPlainText(), QString());
  QCOMPARE(ui.additionalFeaturesTextEdit->placeholderText(), QString("feature=value"));
  // Formatting is dropped on paste, leaving plain text to read back.
  QVERIFY(!ui.additionalFeaturesTextEdit->acceptRichText());
  QCOMPARE(ui.additionalFeaturesTextEdit->maximumHeight(), 60);
  QCOMPARE(ui.layersListWidget->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
  QCOMPARE(ui.tipPushButton->text(), QString("Features documentation"));
  // retranslateUi leaves texts the dialog changed.
  ui.additionalFeaturesTextEdit->setPlaceholderText("changed");
  // Runs after the original placeholder was checked, because the marker has replaced it by now.
  ui.retranslateUi(&host);
  QCOMPARE(ui.additionalFeaturesTextEdit->placeholderText(), QString("changed"));
  // Unlike the placeholder, the title was not changed beforehand, so this shows only that the call
  // leaves "Graph" in place.
  QCOMPARE(host.windowTitle(), QString("Graph"));
  check_button_box(host, ui.buttonBox);
}

QTEST_MAIN(TestFormGraph)
#include "tst_form_graph.moc"
