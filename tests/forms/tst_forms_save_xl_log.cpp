/*
 * Checks three dialogs as they stand straight after being built, plus what a few clicks and
 * resizes do to them. A test looks up a builder in the shared table by form key, gets a new dialog
 * for itself, then finds the inner widgets by object name and compares texts, limits, layout
 * positions and results. The first three tests are data-driven: a slot ending in _data fills rows,
 * and the slot of the same name runs once for each row. The last three each go through one form in
 * detail. No dialog is carried from one test to the next, so clicks and changed texts cannot leak
 * between them.
 */
#include <QtTest>
#include <QtWidgets>
#include <functional>
#include <memory>

#include "common/form_checker.h"
#include "forms/form_classes.h"

// The save, spreadsheet-preparation and activity-log forms: the object names their controllers reach, the
// fixed texts and limits those controllers rely on, and the button box wiring.

namespace {

using form_checks::build_with;
using form_checks::Built;

// Maps the short form key to the function that builds that form. The "form" column of the data
// rows holds these same keys, so renaming one here means renaming it in every row and in the
// direct build calls below.
const form_checks::FormTable<> FORMS{{"save", &build_with<Ui_SaveForm>},
                                     {"xl_prep", &build_with<Ui_ExcelPrepForm>},
                                     {"activity_log", &build_with<Ui_ActivityLogForm>}};

// Collects the entries in index order, so a comparison with a list checks their order and number
// as well as their texts. An empty combo gives an empty list.
QStringList items(const QComboBox* c) {
  QStringList out;
  for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
  return out;
}

// Finds a descendant at any depth that has both this object name and type W, so an object of the
// right name but another class counts as missing. It returns null after the warning, which puts
// the missing name in the test log. Layouts can be looked up this way too, since they are QObjects
// in the same tree.
template <class W>
W* child(const QDialog* d, const QString& name) {
  W* w = d->findChild<W*>(name);
  if (!w) qWarning("missing %s", qPrintable(name));
  return w;
}

}  // namespace

// Qt Test finds the tests through the private slots, so a new test must be declared in that
// section to be run.
class TestFormsSaveXlLog : public QObject {
  Q_OBJECT

 private slots:
  void top_widget_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QSize>("size");
    QTest::newRow("save") << "save"
                          << "SaveDialog2"
                          << "Save" << QSize(500, 399);
    QTest::newRow("xl_prep") << "xl_prep"
                             << "XLPrepDialog"
                             << "Prepare data with Excel or Google Sheets" << QSize(611, 649);
    QTest::newRow("activity_log") << "activity_log"
                                  << "ActivityLogDialog"
                                  << "Activity Log" << QSize(1370, 668);
  }
  // Name, title and size as built; no modality of their own; retranslating keeps texts the controller changed.
  void top_widget() {
    QFETCH(QString, form);
    QFETCH(QString, name);
    QFETCH(QString, title);
    QFETCH(QSize, size);
    Built b = FORMS.build(form);
    QCOMPARE(b.top->objectName(), name);
    QCOMPARE(b.top->windowTitle(), title);
    QCOMPARE(b.top->size(), size);
    QVERIFY(!b.top->isModal());
    QCOMPARE(b.top->windowModality(), Qt::NonModal);
    // The texts must be changed before retranslate() is called: a retranslation that set the
    // built-in texts again would then show up as something other than "changed".
    b.top->setWindowTitle("changed");
    for (QLabel* l : b.top->findChildren<QLabel*>()) l->setText("changed");
    b.retranslate();
    QCOMPARE(b.top->windowTitle(), QString("changed"));
    for (QLabel* l : b.top->findChildren<QLabel*>()) QCOMPARE(l->text(), QString("changed"));
  }

  // Each entry joins an object name and its class. The columns are declared by the same helper
  // that reads them, so a row must keep the shape of form key first, then list.
  void named_objects_data() {
    form_checks::FormTable<>::named_objects_columns();  // "name:Class"
    QTest::newRow("save") << "save"
                          << QStringList{"verticalLayout:QVBoxLayout",
                                         "horizontalLayout:QHBoxLayout",
                                         "operation_combo:QComboBox",
                                         "advanced_button:QToolButton",
                                         "include_data_frame:QFrame",
                                         "include_data_frame_horizontal_layout:QHBoxLayout",
                                         "include_data_sampling_combo:QComboBox",
                                         "include_data_rows_edit:QLineEdit",
                                         "include_data_rows_label:QLabel",
                                         "input_data_label:QLabel",
                                         "input_conn_frame:QFrame",
                                         "input_conn_frame_horizontal_layout:QHBoxLayout",
                                         "input_conn_img_label:QLabel",
                                         "input_conn_summary_label:QLabel",
                                         "input_conn_browse_button:QToolButton",
                                         "output_data_label:QLabel",
                                         "output_conn_frame:QFrame",
                                         "output_conn_frame_horizontal_layout:QHBoxLayout",
                                         "output_conn_img_label:QLabel",
                                         "output_conn_summary_label:QLabel",
                                         "output_conn_edit:QLineEdit",
                                         "output_conn_browse_button:QToolButton",
                                         "cloud_node_label:QLabel",
                                         "warning_label:QLabel",
                                         "buttonBox:QDialogButtonBox"};
    QTest::newRow("xl_prep") << "xl_prep"
                             << QStringList{"verticalLayout_7:QVBoxLayout",
                                            "verticalLayout_6:QVBoxLayout",
                                            "horizontalLayout_4:QHBoxLayout",
                                            "verticalLayout_4:QVBoxLayout",
                                            "verticalLayout_5:QVBoxLayout",
                                            "horizontalLayout_3:QHBoxLayout",
                                            "frame:QFrame",
                                            "frame_7:QFrame",
                                            "frame_2:QFrame",
                                            "frame_3:QFrame",
                                            "frame_6:QFrame",
                                            "label_10:QLabel",
                                            "label_11:QLabel",
                                            "label_12:QLabel",
                                            "label_5:QLabel",
                                            "label_9:QLabel",
                                            "step2_definition_label:QLabel",
                                            "step3_definition_label:QLabel",
                                            "samplingTechniqueComboBox:QComboBox",
                                            "numberofRowsLineEdit:QLineEdit",
                                            "exportPushButton:QPushButton",
                                            "importPushButton:QPushButton",
                                            "buttonBox:QDialogButtonBox"};
    QTest::newRow("activity_log") << "activity_log"
                                  << QStringList{"verticalLayout:QVBoxLayout", "activityLogsTextEdit:QPlainTextEdit",
                                                 "horizontalLayout:QHBoxLayout", "live_logs_button:QPushButton",
                                                 "buttonBox:QDialogButtonBox"};
  }
  // The helper works on whichever row Qt Test has current, so nothing needs to be passed in.
  void named_objects() { FORMS.named_objects(); }

  // Buttons are stored as int because the test casts standardButtons() to int to compare it. The
  // "buttons" value is the exact set, so an extra button fails as surely as a missing one.
  void button_box_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("accepting");  // the button whose click ends the run accepted; none: 0
    QTest::addColumn<int>("rejecting");
    QTest::newRow("save") << "save" << int(QDialogButtonBox::Ok | QDialogButtonBox::Cancel) << int(QDialogButtonBox::Ok)
                          << int(QDialogButtonBox::Cancel);
    QTest::newRow("xl_prep") << "xl_prep" << int(QDialogButtonBox::Cancel) << 0 << int(QDialogButtonBox::Cancel);
    // Both buttons of this form accept, and a row has room for one accepting button, so the form
    // gets two rows. That is why the row name differs from the form key here.
    QTest::newRow("activity_log save") << "activity_log" << int(QDialogButtonBox::Ok | QDialogButtonBox::Save)
                                       << int(QDialogButtonBox::Save) << 0;
    QTest::newRow("activity_log ok") << "activity_log" << int(QDialogButtonBox::Ok | QDialogButtonBox::Save)
                                     << int(QDialogButtonBox::Ok) << 0;
  }
  void button_box() {
    QFETCH(QString, form);
    QFETCH(int, buttons);
    QFETCH(int, accepting);
    QFETCH(int, rejecting);
    // Each button gets a freshly built dialog, because a click closes it and sets its result. The
    // "save" row runs twice, first Ok and then Cancel; the "xl_prep" row skips 0 and runs for
    // Cancel alone.
    for (int which : {accepting, rejecting}) {
      // Zero means no such button. Without the skip, button() would return null and the click
      // would go through a null pointer.
      if (!which) continue;
      Built b = FORMS.build(form);
      auto* box = child<QDialogButtonBox>(b.top.get(), "buttonBox");
      QVERIFY(box);
      QCOMPARE(int(box->standardButtons()), buttons);
      QCOMPARE(box->orientation(), Qt::Horizontal);
      // The dialog has to be visible first, or the check that the click hid it would pass without
      // the click doing anything.
      b.top->show();
      box->button(QDialogButtonBox::StandardButton(which))->click();
      QVERIFY(!b.top->isVisible());
      // A new dialog's result is already 0, the value of Rejected, so for a rejecting button it is
      // the visibility check above that shows the click was connected. For an accepting button the
      // result must change to 1.
      QCOMPARE(b.top->result(), which == accepting ? int(QDialog::Accepted) : int(QDialog::Rejected));
    }
  }

  void xl_prep_widgets() {
    Built b = FORMS.build("xl_prep");
    const QDialog* d = b.top.get();
    auto* combo = child<QComboBox>(d, "samplingTechniqueComboBox");
    QCOMPARE(items(combo), QStringList{"Save All"});
    QCOMPARE(combo->currentText(), QString("Save All"));
    QVERIFY(!combo->isEditable());
    auto* rows = child<QLineEdit>(d, "numberofRowsLineEdit");
    QCOMPARE(rows->text(), QString());
    // Seven characters allow row counts up to 9999999. With no validator set, the field itself
    // also takes text that is not a number.
    QCOMPARE(rows->maxLength(), 7);
    QVERIFY(!rows->validator());
    auto* exp = child<QPushButton>(d, "exportPushButton");
    auto* imp = child<QPushButton>(d, "importPushButton");
    QCOMPARE(exp->text(), QString("Export to Excel"));
    QCOMPARE(exp->toolTip(),
             QString("Export to Excel with the necessary metadata \nto be able to detect changes later"));
    QCOMPARE(imp->text(), QString("Import from Excel"));
    QCOMPARE(imp->toolTip(),
             QString("Import an Excel file to detect changes, \nor import a previously detected changes file (*.dp)"));
    for (auto* button : {exp, imp}) {
      QCOMPARE(button->iconSize(), QSize(32, 32));
      QVERIFY(!button->icon().isNull());
    }
    QCOMPARE(child<QLabel>(d, "label_10")->text(), QString("Step 1) Export to Excel"));
    QCOMPARE(child<QLabel>(d, "label_11")->text(), QString("Sampling: "));
    QCOMPARE(child<QLabel>(d, "label_5")->text(), QString("Step 2) Edit in Excel"));
    QCOMPARE(child<QLabel>(d, "label_9")->text(), QString("Step 3) Import changes"));
    // Only the end of this text is fixed; its beginning can change without failing the test.
    QVERIFY(
        child<QLabel>(d, "step2_definition_label")->text().endsWith("use Google Sheets or other Excel compatible app"));
    QCOMPARE(child<QLabel>(d, "step3_definition_label")->text(),
             QString("Once done with Excel, you can import here and \nTavrix AI will detect the changes you made.\n\n"
                     "You can then review and apply the detected \nchanges to your worksheet.."));
    auto* outer = child<QVBoxLayout>(d, "verticalLayout_7");
    QCOMPARE(outer->spacing(), 24);
    QCOMPARE(outer->contentsMargins(), QMargins(24, 24, 24, 24));
    // Taller: the frames keep their height, the spacer above the button box takes the rest.
    b.top->show();
    // Measured after show(), once the layout has given the frame its real height.
    const int frame_height = child<QFrame>(d, "frame")->height();
    // The width stays at its built value while the height grows from 649 to 900, so 251 extra
    // pixels have to go somewhere other than this frame.
    b.top->resize(611, 900);
    QApplication::processEvents();
    QCOMPARE(child<QFrame>(d, "frame")->height(), frame_height);
    // Wider: the buttons stay at the right end of their rows.
    b.top->resize(900, 649);
    // Lets pending layout work finish before positions are read.
    QApplication::processEvents();
    // The button's geometry is in its parent's coordinates and contentsRect() in the frame's own,
    // so the two compare directly only while the button is a direct child of that frame. Equal
    // right edges also mean the row's layout has no right margin.
    QCOMPARE(exp->geometry().right(), child<QFrame>(d, "frame_7")->contentsRect().right());
    QCOMPARE(imp->geometry().right(), child<QFrame>(d, "frame_6")->contentsRect().right());
  }

  void activity_log_widgets() {
    Built b = FORMS.build("activity_log");
    auto* text = child<QPlainTextEdit>(b.top.get(), "activityLogsTextEdit");
    QCOMPARE(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QVERIFY(!text->isReadOnly());
    QCOMPARE(child<QPushButton>(b.top.get(), "live_logs_button")->text(), QString("Live logs"));
    auto* row = child<QHBoxLayout>(b.top.get(), "horizontalLayout");
    // indexOf() gives -1 for a widget the layout does not hold directly, so 0 and 1 prove both
    // membership and left-to-right order.
    QCOMPARE(row->indexOf(child<QPushButton>(b.top.get(), "live_logs_button")), 0);
    QCOMPARE(row->indexOf(child<QDialogButtonBox>(b.top.get(), "buttonBox")), 1);
  }

  void save_widgets() {
    Built b = FORMS.build("save");
    const QDialog* d = b.top.get();
    // A minimum height of 0 sets no lower limit of its own; with the fixed vertical policy, the
    // height follows the size hint.
    QCOMPARE(d->minimumSize(), QSize(500, 0));
    QCOMPARE(d->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    // The form supplies no operations, so the combo is empty until other code fills it.
    QCOMPARE(child<QComboBox>(d, "operation_combo")->count(), 0);
    auto* sampling = child<QComboBox>(d, "include_data_sampling_combo");
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments. The one-item list in the Excel test has no comma and needs none.
    QCOMPARE(items(sampling), (QStringList{"Include All", "Include Top", "Include Bottom", "Do not include data"}));
    QCOMPARE(sampling->currentIndex(), 0);
    // Only the width is capped, at 70; QWIDGETSIZE_MAX is Qt's value for no limit.
    QCOMPARE(child<QLineEdit>(d, "include_data_rows_edit")->maximumSize(), QSize(70, QWIDGETSIZE_MAX));
    auto* advanced = child<QToolButton>(d, "advanced_button");
    QCOMPARE(advanced->text(), QString("Advanced Options"));
    QVERIFY(advanced->isCheckable());
    QVERIFY(!advanced->isChecked());
    // The arrow takes the place of an icon, and the text-beside-icon style is what shows the
    // caption next to it. The right arrow goes with the unchecked state verified above.
    QCOMPARE(advanced->arrowType(), Qt::RightArrow);
    QCOMPARE(advanced->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    QCOMPARE(advanced->styleSheet(), QString("border: none;"));
    QCOMPARE(child<QHBoxLayout>(d, "include_data_frame_horizontal_layout")->contentsMargins(), QMargins(20, 0, 0, 0));
    QCOMPARE(child<QLabel>(d, "include_data_rows_label")->text(),
             QString("original and final rows in the saved worksheet"));
    QCOMPARE(child<QLabel>(d, "input_data_label")->text(), QString("Input Data Source:"));
    QCOMPARE(child<QLabel>(d, "output_data_label")->text(), QString("Output Data Destination:"));
    QCOMPARE(child<QLineEdit>(d, "output_conn_edit")->placeholderText(),
             QString("Please type file path to save or click ... to select"));
    for (const char* name : {"input_conn_browse_button", "output_conn_browse_button"}) {
      QCOMPARE(child<QToolButton>(d, name)->toolTip(), QString("Select Data"));
      QCOMPARE(child<QToolButton>(d, name)->text(), QString("..."));
    }
    // The dialog's column of rows, top to bottom.
    auto* column = child<QVBoxLayout>(d, "verticalLayout");
    // The count includes nested layouts and spacers as well as widgets, so adding any row shifts
    // the indexes below. Checking it first also ensures itemAt(13), the last item, exists.
    // Positions 1, 4 to 8, 10 and 12 are not compared.
    QCOMPARE(column->count(), 14);
    // An item answers layout() only if it holds a layout and widget() only if it holds a widget;
    // the other call gives null. QVERIFY with == is used because the two pointers have different
    // static types, which QCOMPARE does not readily take.
    QVERIFY(column->itemAt(0)->layout() == child<QHBoxLayout>(d, "horizontalLayout"));
    QVERIFY(column->itemAt(2)->widget() == advanced);
    QVERIFY(column->itemAt(3)->widget() == child<QFrame>(d, "include_data_frame"));
    QVERIFY(column->itemAt(9)->widget() == child<QLabel>(d, "cloud_node_label"));
    QVERIFY(column->itemAt(11)->widget() == child<QLabel>(d, "warning_label"));
    QVERIFY(column->itemAt(13)->widget() == child<QDialogButtonBox>(d, "buttonBox"));
  }
};

// Creates the application object that widgets need, then runs the class. The moc include after it
// is required because a Q_OBJECT class is defined in a source file instead of a header.
QTEST_MAIN(TestFormsSaveXlLog)
#include "tst_forms_save_xl_log.moc"
