/*
 * Constructs four generated forms and compares the resulting widget trees and behaviour with
 * literal expected values. build_form runs setupUi on a new host and returns host, form object and
 * named fields in a BuiltForm, which the tests then query through child or through the typed form
 * pointer. Two tests are driven by tables whose rows pick the form by a string key; the others
 * name one form directly. Because a test run builds its own form, changes made in one leave the
 * next untouched. Tests that measure stretching call show_at first, since child geometry is not
 * settled before that.
 */
#include <QtTest>
#include <QtWidgets>
#include <memory>

#include "forms/form_classes.h"

// Builds each generated form on a fresh host and checks what its controller relies on: object names,
// widget kinds, starting values, sizes, focus order and the button wiring.

namespace {

// The widgets belong to host through Qt parent-child ownership, while ui holds plain pointers to
// them. Members are destroyed in reverse order, fields, then ui, then host, so no form object is
// left pointing at deleted widgets.
struct BuiltForm {
  std::unique_ptr<QWidget> host;
  std::shared_ptr<void> ui;                // keeps the form object alive with the host
  QList<QPair<QString, QObject*>> fields;  // form field name -> object it holds
};

// Pairs the spelling of a form member with its pointer, so label_7 gives the name "label_7" and
// the object in ui->label_7. It needs a local variable called ui, and the member type must derive
// from QObject, as layouts and widgets both do.
#define FIELD(x) qMakePair(QStringLiteral(#x), static_cast<QObject*>(ui->x))

// Each branch keeps the concrete form type long enough to read its members, then stores it
// type-erased. An unknown key matches no branch and returns a BuiltForm with a null host, null ui
// and empty fields.
BuiltForm build_form(const QString& form) {
  BuiltForm b;
  if (form == "advanced_sampling") {
    auto dlg = std::make_unique<QDialog>();
    auto ui = std::make_shared<Ui_AdvancedSamplingSettingsDialogBase>();
    ui->setupUi(dlg.get());
    // The order here has to match the class list of the same form in builds_named_tree_data,
    // because the two are compared index by index.
    b.fields = {FIELD(verticalLayout),
                FIELD(main_vertical_layout),
                FIELD(file_info_group_box),
                FIELD(gridLayout_5),
                FIELD(gridLayout_6),
                FIELD(label_7),
                FIELD(estimated_total_rows_label),
                FIELD(label_8),
                FIELD(file_size_label),
                FIELD(app_settings_groupbox),
                FIELD(gridLayout_4),
                FIELD(gridLayout_2),
                FIELD(label),
                FIELD(sampling_technique_combobox),
                FIELD(label_2),
                FIELD(read_percentage_app_spin_box),
                FIELD(label_4),
                FIELD(read_rows_app_line_edit),
                FIELD(node_settings_group_box),
                FIELD(gridLayout_3),
                FIELD(gridLayout),
                FIELD(label_5),
                FIELD(engine_combo_box),
                FIELD(read_rows_node_label),
                FIELD(read_rows_node_combo),
                FIELD(run_steps_only_on_cloud_checkbox),
                FIELD(run_steps_only_on_cloud_help_button),
                FIELD(button_box)};
    b.host = std::move(dlg);
    // The conversion to shared_ptr<void> drops the static type but keeps the original deleter. A
    // test that needs the form again must cast to exactly the type made in this branch, as nothing
    // checks the cast.
    b.ui = ui;
  } else if (form == "sampling_preview") {
    auto dlg = std::make_unique<QDialog>();
    auto ui = std::make_shared<Ui_SamplingForm>();
    ui->setupUi(dlg.get());
    b.fields = {FIELD(verticalLayout),
                FIELD(previewTableView),
                FIELD(fileSummaryLabel),
                FIELD(frame_2),
                FIELD(horizontalLayout_2),
                FIELD(label_3),
                FIELD(samplingTechniqueComboBox),
                FIELD(samplingFrame),
                FIELD(horizontalLayout_3),
                FIELD(samplingLabel),
                FIELD(readRowsLineEdit),
                FIELD(label_4),
                FIELD(readPercentageSpinBox),
                FIELD(label_5),
                FIELD(summaryLabel),
                FIELD(buttonBox)};
    b.host = std::move(dlg);
    b.ui = ui;
  } else if (form == "sampling_panel") {
    // This host is a plain QWidget, unlike the three dialogs, so it must not be cast to QDialog.
    auto w = std::make_unique<QWidget>();
    auto ui = std::make_shared<Ui_SamplingSettingsWidgetBase>();
    ui->setupUi(w.get());
    b.fields = {FIELD(gridLayout),
                FIELD(sampling_grid_layout),
                FIELD(read_label),
                FIELD(sampling_technique_combobox),
                FIELD(read_rows_app_line_edit),
                FIELD(label),
                FIELD(read_percentage_app_spin_box),
                FIELD(label_2),
                FIELD(advanced_settings_push_button),
                FIELD(selected_advanced_settings_description_label)};
    b.host = std::move(w);
    b.ui = ui;
  } else if (form == "pick_values") {
    auto dlg = std::make_unique<QDialog>();
    auto ui = std::make_shared<Ui_PickValuesForm>();
    ui->setupUi(dlg.get());
    b.fields = {FIELD(verticalLayout), FIELD(listWidget), FIELD(buttonBox)};
    b.host = std::move(dlg);
    b.ui = ui;
  }
  return b;
}

#undef FIELD

template <class T>
T* child(const BuiltForm& b, const QString& name) {
  // The search covers all descendants of the host, not just direct children, and matches both name
  // and type: the right name with the wrong class gives null, the same as a missing name.
  return b.host->findChild<T*>(name);
}

// Widgets that take keyboard focus, in focus-chain order starting at the host.
QStringList focus_order(QWidget* host) {
  QStringList names;
  // The focus chain is a ring, so the walk ends when it comes back to host, which is itself left
  // out of the list.
  for (QWidget* w = host->nextInFocusChain(); w && w != host; w = w->nextInFocusChain()) {
    // Testing the TabFocus bit keeps widgets with StrongFocus, which includes it, and drops those
    // with ClickFocus or NoFocus.
    if (!(w->focusPolicy() & Qt::TabFocus) || w->objectName().isEmpty()) continue;
    if (w->objectName().startsWith("qt_")) continue;  // inner editors of spin and combo boxes
    if (!names.contains(w->objectName())) names << w->objectName();
  }
  return names;
}

// Needs a widget that has a layout. A failed QVERIFY returns from this helper alone: the test is
// marked as failed, but its body carries on after the call.
void show_at(QWidget* w, QSize size) {
  w->resize(size);
  w->show();
  QVERIFY(QTest::qWaitForWindowExposed(w));
  // Applies any pending layout pass now, so a caller can read child geometry straight after the
  // call.
  w->layout()->activate();
}

}  // namespace

// Qt Test runs the private slots in declaration order. A slot with the _data suffix is not a test
// of its own; it fills the table for the slot it is named after, which then runs once for each
// row.
class TestForms : public QObject {
  Q_OBJECT
 private slots:
  void builds_named_tree_data();
  void builds_named_tree();
  void advanced_sampling_starting_state();
  void sampling_panel_starting_state_and_stretch();
  void pick_values_items_and_sorting_flag();
  void preview_starting_state_and_stretch();
  void dialog_buttons_data();
  void dialog_buttons();
};

// QFETCH finds a column by its name and type, so both must agree with builds_named_tree. The form
// column is the key for build_form, while host_name is the object name that setupUi gives the
// host; they can differ, as "sampling_preview" and "SamplingDialog" do.
void TestForms::builds_named_tree_data() {
  QTest::addColumn<QString>("form");
  QTest::addColumn<QString>("host_name");
  QTest::addColumn<QString>("title");
  QTest::addColumn<QSize>("size");
  QTest::addColumn<QStringList>("classes");  // class of each field, in field order
  QTest::addColumn<QStringList>("focus");    // focus order of the named widgets

  // Focus order is not field order: engine_combo_box comes before read_rows_node_combo among the
  // fields but after it in the focus chain.
  QTest::newRow("advanced sampling") << "advanced_sampling"
                                     << "AdvancedSamplingSettingsDialogBase"
                                     << "Advanced Sampling" << QSize(346, 429)
                                     << QStringList{"QVBoxLayout", "QVBoxLayout", "QGroupBox",   "QGridLayout",
                                                    "QGridLayout", "QLabel",      "QLabel",      "QLabel",
                                                    "QLabel",      "QGroupBox",   "QGridLayout", "QGridLayout",
                                                    "QLabel",      "QComboBox",   "QLabel",      "QSpinBox",
                                                    "QLabel",      "QLineEdit",   "QGroupBox",   "QGridLayout",
                                                    "QGridLayout", "QLabel",      "QComboBox",   "QLabel",
                                                    "QComboBox",   "QCheckBox",   "QToolButton", "QDialogButtonBox"}
                                     << QStringList{"sampling_technique_combobox",
                                                    "read_percentage_app_spin_box",
                                                    "read_rows_app_line_edit",
                                                    "read_rows_node_combo",
                                                    "engine_combo_box",
                                                    "run_steps_only_on_cloud_checkbox",
                                                    "run_steps_only_on_cloud_help_button"};
  QTest::newRow("file preview") << "sampling_preview"
                                << "SamplingDialog"
                                << "Preview file" << QSize(1045, 456)
                                << QStringList{"QVBoxLayout", "QTableView", "QLabel",    "QFrame",
                                               "QHBoxLayout", "QLabel",     "QComboBox", "QFrame",
                                               "QHBoxLayout", "QLabel",     "QLineEdit", "QLabel",
                                               "QSpinBox",    "QLabel",     "QLabel",    "QDialogButtonBox"}
                                << QStringList{"previewTableView", "samplingTechniqueComboBox", "readRowsLineEdit",
                                               "readPercentageSpinBox"};
  // Tab goes from the row count to the advanced button and reaches the percentage spin box last,
  // although the spin box sits to the left of the button, in column 4 against column 6 of the
  // grid.
  QTest::newRow("sampling panel") << "sampling_panel"
                                  << "SamplingSettingsWidgetBase"
                                  << "Form" << QSize(740, 62)
                                  << QStringList{"QGridLayout", "QGridLayout", "QLabel", "QComboBox",   "QLineEdit",
                                                 "QLabel",      "QSpinBox",    "QLabel", "QPushButton", "QLabel"}
                                  << QStringList{"sampling_technique_combobox", "read_rows_app_line_edit",
                                                 "advanced_settings_push_button", "read_percentage_app_spin_box"};
  QTest::newRow("pick values") << "pick_values"
                               << "PickValuesDialog"
                               << "Pick Values" << QSize(384, 467)
                               << QStringList{"QVBoxLayout", "QListWidget", "QDialogButtonBox"}
                               << QStringList{"listWidget"};
}

void TestForms::builds_named_tree() {
  QFETCH(QString, form);
  QFETCH(QString, host_name);
  QFETCH(QString, title);
  QFETCH(QSize, size);
  QFETCH(QStringList, classes);
  QFETCH(QStringList, focus);

  BuiltForm b = build_form(form);
  QVERIFY(b.host);
  QCOMPARE(b.host->objectName(), host_name);
  QCOMPARE(b.host->windowTitle(), title);
  QCOMPARE(b.host->size(), size);
  // Equal lengths make classes[i] a valid index throughout the loop below.
  QCOMPARE(b.fields.size(), classes.size());
  for (int i = 0; i < b.fields.size(); ++i) {
    const auto& [name, obj] = b.fields[i];
    QVERIFY2(obj, qPrintable(name));
    QCOMPARE(obj->objectName(), name);
    // inherits accepts the named class and anything derived from it, so a field may become a
    // subclass without a change to the table.
    QVERIFY2(obj->inherits(qPrintable(classes[i])), qPrintable(name + " is not a " + classes[i]));
    // Lookup by name must land on the very object the form field holds; a second object with the
    // same name found earlier in the tree would fail here.
    QCOMPARE(b.host->findChild<QObject*>(name), obj);
  }
  QStringList order = focus_order(b.host.get());
  // Buttons of a button box have no object names; only the named widgets are compared.
  QCOMPARE(order, focus);
}

void TestForms::advanced_sampling_starting_state() {
  BuiltForm b = build_form("advanced_sampling");
  QCOMPARE(b.host->minimumSize(), QSize(330, 0));
  for (auto name : {"sampling_technique_combobox", "engine_combo_box", "read_rows_node_combo"}) {
    auto* combo = child<QComboBox>(b, name);
    QCOMPARE(combo->count(), 0);
    QCOMPARE(combo->currentText(), QString());
    // Of the three, read_rows_node_combo is the one that accepts typed text. Wrapping name in
    // QString makes this compare characters; two const char pointers would compare addresses.
    QCOMPARE(combo->isEditable(), QString(name) == "read_rows_node_combo");
  }
  auto* spin = child<QSpinBox>(b, "read_percentage_app_spin_box");
  QCOMPARE(spin->value(), 10);
  QCOMPARE(spin->minimum(), 0);
  QCOMPARE(spin->maximum(), 100);
  // A value beyond the range is clamped, not refused: 101 becomes 100 rather than leaving the
  // earlier 10.
  spin->setValue(101);
  QCOMPARE(spin->value(), 100);
  QCOMPARE(child<QLineEdit>(b, "read_rows_app_line_edit")->text(), "100,000");
  QVERIFY(!child<QCheckBox>(b, "run_steps_only_on_cloud_checkbox")->isChecked());
  QCOMPARE(child<QCheckBox>(b, "run_steps_only_on_cloud_checkbox")->text(), "Run steps only on cloud");

  auto* rows = child<QLabel>(b, "estimated_total_rows_label");
  QCOMPARE(rows->textFormat(), Qt::RichText);
  // Matches just the bold span with the number, so the markup and wording around it may change.
  // The label has to be rich text, or the tags would show as characters.
  QVERIFY(rows->text().contains("font-weight:600;\">1,000,000</span>"));
  QVERIFY(child<QLabel>(b, "file_size_label")->text().contains("font-weight:600;\">234 MB</span>"));
  QCOMPARE(rows->minimumWidth(), 120);
  QCOMPARE(child<QLabel>(b, "label_8")->maximumWidth(), 100);
  QCOMPARE(child<QLabel>(b, "label_4")->maximumWidth(), 100);
  QCOMPARE(child<QComboBox>(b, "read_rows_node_combo")->minimumWidth(), 150);

  auto* help = child<QToolButton>(b, "run_steps_only_on_cloud_help_button");
  QCOMPARE(help->text(), "?");
  QCOMPARE(help->toolTip(),
           "Normally, steps run both on the app and on the Cloud Worker in an async fashion to execute faster.\n"
           "If you check this option, all steps will only run on Cloud Worker, turning the app into a thin client. ");

  auto* grid = child<QGridLayout>(b, "gridLayout");
  QCOMPARE(grid->itemAtPosition(2, 2)->widget(), help);
  QCOMPARE(grid->itemAtPosition(2, 1)->widget(), child<QCheckBox>(b, "run_steps_only_on_cloud_checkbox"));
  // An empty cell yields a null item, so the item itself is tested and no widget is asked for.
  QVERIFY(grid->itemAtPosition(2, 0) == nullptr);
  QCOMPARE(grid->itemAtPosition(0, 0)->widget(), child<QLabel>(b, "label_5"));
  QCOMPARE(grid->itemAtPosition(1, 0)->widget(), child<QLabel>(b, "read_rows_node_label"));

  auto* main = child<QVBoxLayout>(b, "main_vertical_layout");
  QCOMPARE(main->count(), 4);
  QCOMPARE(main->itemAt(0)->widget()->objectName(), "file_info_group_box");
  QCOMPARE(main->itemAt(1)->widget()->objectName(), "app_settings_groupbox");
  QCOMPARE(main->itemAt(2)->widget()->objectName(), "node_settings_group_box");
  QCOMPARE(main->itemAt(3)->widget()->objectName(), "button_box");
  auto* box = child<QDialogButtonBox>(b, "button_box");
  QCOMPARE(box->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);

  // The form connects no signal: OK leaves the dialog open until a controller wires it.
  auto* dlg = static_cast<QDialog*>(b.host.get());
  // show returns at once, where exec would block before the click could be sent.
  dlg->show();
  QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
  // Rejected is 0, which is also the result of a dialog nobody has closed, so this line alone
  // would hold after a cancel too; the visibility check that follows shows that the dialog stayed
  // open.
  QCOMPARE(dlg->result(), int(QDialog::Rejected));
  QVERIFY(dlg->isVisible());

  // Texts are set once while building; retranslating changes none.
  auto* ui = static_cast<Ui_AdvancedSamplingSettingsDialogBase*>(b.ui.get());
  ui->retranslateUi(dlg);
  QCOMPARE(dlg->windowTitle(), "Advanced Sampling");
  QCOMPARE(child<QGroupBox>(b, "node_settings_group_box")->title(), "Cloud Worker Settings");

  // Narrower than 330 is refused.
  dlg->resize(100, 429);
  QCOMPARE(dlg->width(), 330);
}

void TestForms::sampling_panel_starting_state_and_stretch() {
  BuiltForm b = build_form("sampling_panel");
  QCOMPARE(child<QLabel>(b, "read_label")->text(), "Read ");
  auto* combo = child<QComboBox>(b, "sampling_technique_combobox");
  QCOMPARE(combo->count(), 0);
  auto* edit = child<QLineEdit>(b, "read_rows_app_line_edit");
  QCOMPARE(edit->text(), "100000");
  QCOMPARE(edit->alignment(), Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
  QCOMPARE(edit->inputMask(), QString());
  // With neither mask nor validator, the field takes any characters, and checking the number is up
  // to the code that reads it.
  QVERIFY(edit->validator() == nullptr);
  auto* spin = child<QSpinBox>(b, "read_percentage_app_spin_box");
  QCOMPARE(spin->value(), 1);
  spin->setValue(0);
  QCOMPARE(spin->value(), 1);
  spin->setValue(500);
  QCOMPARE(spin->value(), 100);
  QCOMPARE(child<QLabel>(b, "label")->text(), "<html><head/><body><p>rows,  or ~ </p></body></html>");
  QCOMPARE(child<QLabel>(b, "label_2")->text(), "<html><head/><body><p>% of total</p></body></html>");
  auto* button = child<QPushButton>(b, "advanced_settings_push_button");
  QCOMPARE(button->text(), "Advanced");
  QVERIFY(!button->isFlat() && !button->isCheckable());
  QCOMPARE(child<QLabel>(b, "selected_advanced_settings_description_label")->text(), "engine");
  QCOMPARE(b.host->layout()->contentsMargins(), QMargins(12, 10, 12, 5));

  auto* grid = child<QGridLayout>(b, "sampling_grid_layout");
  const QStringList columns{"read_label",
                            "sampling_technique_combobox",
                            "read_rows_app_line_edit",
                            "label",
                            "read_percentage_app_spin_box",
                            "label_2",
                            "advanced_settings_push_button",
                            "selected_advanced_settings_description_label"};
  // The index in the list is the grid column, from 0 for read_label to 7 for the description
  // label. Column 8 then holds the spacer.
  for (int c = 0; c < columns.size(); ++c) QCOMPARE(grid->itemAtPosition(0, c)->widget()->objectName(), columns[c]);
  QVERIFY(grid->itemAtPosition(0, 8)->spacerItem());

  // Extra width and height go to the spacer; the row stays packed left and vertically fixed.
  show_at(b.host.get(), QSize(1600, 300));
  QVERIFY(combo->width() >= 100 && combo->width() <= 120);
  QVERIFY(edit->width() <= 100);
  // Taken at a host height of 300 and compared again at 600, to show that the added height does
  // not reach the row.
  const int height_before = edit->height();
  auto* description = child<QLabel>(b, "selected_advanced_settings_description_label");
  QVERIFY(description->geometry().right() < 1000);
  b.host->resize(1600, 600);
  b.host->layout()->activate();
  QCOMPARE(edit->height(), height_before);
}

void TestForms::pick_values_items_and_sorting_flag() {
  BuiltForm b = build_form("pick_values");
  auto* list = child<QListWidget>(b, "listWidget");
  QCOMPARE(list->count(), 2);
  // Compared for equality, so an extra flag fails as well. A QListWidgetItem starts out with
  // dragging enabled; its absence here means that the form turned it off.
  const Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
  QCOMPARE(list->item(0)->text(), "Item 1");
  QCOMPARE(list->item(0)->checkState(), Qt::Checked);
  QCOMPARE(list->item(0)->flags(), flags);
  QCOMPARE(list->item(1)->text(), "Item 2");
  QCOMPARE(list->item(1)->checkState(), Qt::Unchecked);
  QCOMPARE(list->item(1)->flags(), flags);
  QCOMPARE(list->maximumWidth(), 500);
  QCOMPARE(list->maximumHeight(), QWIDGETSIZE_MAX);

  auto* ui = static_cast<Ui_PickValuesForm*>(b.ui.get());
  auto* dlg = static_cast<QDialog*>(b.host.get());
  // retranslateUi has to leave the sorting flag as it found it. Trying both values matters,
  // because a call that forced one of them would pass a test of that value alone.
  for (bool sorting : {false, true}) {
    list->setSortingEnabled(sorting);
    ui->retranslateUi(dlg);
    QCOMPARE(list->isSortingEnabled(), sorting);
  }
  QCOMPARE(dlg->windowTitle(), "Pick Values");

  // The list stops at 500 of the 1400 pixels in width, yet grows past 467, the height of the whole
  // dialog as built.
  show_at(dlg, QSize(1400, 900));
  QVERIFY(list->width() <= 500);
  QVERIFY(list->height() > 467);
}

void TestForms::preview_starting_state_and_stretch() {
  BuiltForm b = build_form("sampling_preview");
  auto* combo = child<QComboBox>(b, "samplingTechniqueComboBox");
  QCOMPARE(combo->count(), 1);
  QCOMPARE(combo->itemText(0), "Load All");
  QCOMPARE(combo->currentIndex(), 0);
  QVERIFY(!combo->isEditable());
  auto* rows = child<QLineEdit>(b, "readRowsLineEdit");
  QCOMPARE(rows->text(), QString());
  QTest::keyClicks(rows, "abc 12");
  QCOMPARE(rows->text(), "abc 12");
  auto* spin = child<QSpinBox>(b, "readPercentageSpinBox");
  QCOMPARE(spin->value(), 1);
  QCOMPARE(spin->minimum(), 1);
  QCOMPARE(spin->maximum(), 100);
  QCOMPARE(child<QLabel>(b, "label_3")->text(), "Sampling: ");
  QCOMPARE(child<QLabel>(b, "label_4")->text(), "rows, or   ~");
  QCOMPARE(child<QLabel>(b, "label_5")->text(), "%  of total ");
  QVERIFY(
      child<QLabel>(b, "fileSummaryLabel")->text().contains("<span style=\" font-weight:600;\">~20 million</span>"));
  QVERIFY(child<QLabel>(b, "summaryLabel")->text().startsWith("<html><head/><body><p>Will save <span"));
  QCOMPARE(child<QTableView>(b, "previewTableView")->selectionMode(), QAbstractItemView::SingleSelection);
  QCOMPARE(child<QHBoxLayout>(b, "horizontalLayout_2")->contentsMargins(), QMargins(0, 5, 0, 0));
  QCOMPARE(child<QHBoxLayout>(b, "horizontalLayout_3")->contentsMargins(), QMargins(0, 0, 0, 0));

  // Sampling row order: label, technique, gap, frame, free space, summary.
  auto* row = child<QHBoxLayout>(b, "horizontalLayout_2");
  QCOMPARE(row->count(), 6);
  QCOMPARE(row->itemAt(0)->widget()->objectName(), "label_3");
  QCOMPARE(row->itemAt(1)->widget(), combo);
  // This spacer is a small gap and is checked by its size. The one at index 4 is checked for
  // presence here, and the wide resize further down shows where the spare width goes.
  QCOMPARE(row->itemAt(2)->spacerItem()->sizeHint(), QSize(20, 1));
  QCOMPARE(row->itemAt(3)->widget()->objectName(), "samplingFrame");
  QVERIFY(row->itemAt(4)->spacerItem());
  QCOMPARE(row->itemAt(5)->widget()->objectName(), "summaryLabel");

  // Taller grows only the table; wider keeps the summary at the right end.
  show_at(b.host.get(), QSize(1045, 456));
  auto* table = child<QTableView>(b, "previewTableView");
  auto* frame = child<QFrame>(b, "frame_2");
  auto* summary = child<QLabel>(b, "summaryLabel");
  // Baselines at a host height of 456. Going to 800 adds 800 - 456 = 344 pixels, and the table
  // must get all of them while the frame gets none.
  const int table_h = table->height(), frame_h = frame->height();
  b.host->resize(1400, 800);
  b.host->layout()->activate();
  QCOMPARE(frame->height(), frame_h);
  QCOMPARE(table->height(), table_h + 344);
  QVERIFY(summary->geometry().right() > 1300);
}

// The advanced sampling dialog is left out because its OK button is not connected, and the
// sampling panel because it has no button box. Enum values travel as int and are cast back in the
// test.
void TestForms::dialog_buttons_data() {
  QTest::addColumn<QString>("form");
  QTest::addColumn<QString>("box");
  QTest::addColumn<int>("button");
  QTest::addColumn<int>("result");
  QTest::newRow("preview ok") << "sampling_preview"
                              << "buttonBox" << int(QDialogButtonBox::Ok) << int(QDialog::Accepted);
  QTest::newRow("preview cancel") << "sampling_preview"
                                  << "buttonBox" << int(QDialogButtonBox::Cancel) << int(QDialog::Rejected);
  QTest::newRow("pick ok") << "pick_values"
                           << "buttonBox" << int(QDialogButtonBox::Ok) << int(QDialog::Accepted);
  QTest::newRow("pick cancel") << "pick_values"
                               << "buttonBox" << int(QDialogButtonBox::Cancel) << int(QDialog::Rejected);
}

void TestForms::dialog_buttons() {
  QFETCH(QString, form);
  QFETCH(QString, box);
  QFETCH(int, button);
  QFETCH(int, result);
  BuiltForm b = build_form(form);
  auto* dlg = static_cast<QDialog*>(b.host.get());
  // -1 is neither Rejected, 0, nor Accepted, 1, so a finished signal that never came cannot look
  // like a cancel.
  int finished_with = -1;
  // Sender and receiver live in the same thread, so this is a direct call and finished_with is set
  // by the time mouseClick returns.
  connect(dlg, &QDialog::finished, dlg, [&](int r) { finished_with = r; });
  dlg->setResult(-1);
  dlg->show();
  auto* bb = child<QDialogButtonBox>(b, box);
  QCOMPARE(bb->orientation(), Qt::Horizontal);
  QTest::mouseClick(bb->button(QDialogButtonBox::StandardButton(button)), Qt::LeftButton);
  QCOMPARE(finished_with, result);
  QVERIFY(!dlg->isVisible());
}

// Defines main and creates the QApplication that widgets need. The moc output is included below
// because the Q_OBJECT class is declared in this source file, not in a header.
QTEST_MAIN(TestForms)
#include "tst_forms.moc"
