/*
 * Builds the worksheet and workflow deployment forms on test hosts and compares what setupUi made
 * with literal expectations. The first test reads the finished widgets: named tree, focus order,
 * help texts, sizes and date bounds. The second builds both forms untranslated, then installs one
 * translator per dialog context and calls retranslateUi, so a marked text shows that it went
 * through a translation lookup. The literals mirror the forms, so an intended change to a caption,
 * size or creation order has to be made here as well. Each test makes its own hosts and forms, so
 * neither relies on the other having run.
 */
#include <QtTest>
#include <QtWidgets>

#include "common/form_checks.h"
#include "forms/form_classes.h"
#include "foundation/icon_manager.h"

// The two deployment forms: the named tree, the focus order, the help texts, the start date's bounds and format,
// and the texts that pass through translation, in their dialogs' contexts.

using namespace form_checks;

namespace {

// Answers every lookup of one context with a marked text, so that the context a form uses shows.
class ContextTranslator : public QTranslator {
 public:
  // QByteArray copies the characters, so the argument need not outlive the constructor.
  explicit ContextTranslator(const char* context) : _context(context) {}
  // QCoreApplication::installTranslator returns false for a translator that calls itself empty, as
  // a QTranslator without a loaded file does. Without this override the QVERIFY around the install
  // calls would fail.
  bool isEmpty() const override { return false; }
  // A null string tells Qt that this translator has no entry, and the lookup goes on to other
  // translators and at last to the source text. With the context "ws_deploy_dialog", looking up
  // "Deploy" there gives "T:Deploy", while the same word looked up under "deploy_flow_dialog"
  // gives null.
  QString translate(const char* context, const char* source, const char*, int) const override {
    return QByteArray(context) == _context ? QStringLiteral("T:") + QString::fromUtf8(source) : QString();
  }

 private:
  QByteArray _context;
};

// Compared as a whole with the tool tip of the credentials help button, so a changed word, blank
// or line break fails the test.
const QString TOKEN_TIP = QStringLiteral(
    "If enabled, the exported code reads your Tavrix AI email address and security token (JWT refresh token) from "
    "the environment variables TAVRIX_EMAIL and TAVRIX_REFRESH_TOKEN when it runs; neither is written into the "
    "exported files.\n\nYour password is never used, but protect your security token, since a bad actor can use a "
    "token to access data sources.\n\nNever set the token in an environment you do not trust.");

}  // namespace

// Qt Test runs the private slots in the order of declaration, with initTestCase first; if that one
// fails, the other tests are not run.
class TestFormsDeploy : public QObject {
  Q_OBJECT

 private slots:
  // The application library holds the image bundle the forms' logos come from.
  void initTestCase() { QVERIFY(!icons_glbl().graph_icon().isNull()); }
  void deploy_forms_build_with_tips_bounds_and_format();
  void deploy_forms_translate_in_their_dialog_contexts();
};

// Checks both forms in turn, each on its own host. QCOMPARE and QVERIFY leave the function when
// they fail, so a mismatch in the worksheet part leaves the workflow part unchecked in that run.
void TestFormsDeploy::deploy_forms_build_with_tips_bounds_and_format() {
  Host ws_host;
  Ui_WorksheetDeployForm ws;
  ws.setupUi(&ws_host);
  QCOMPARE(ws_host.objectName(), QString("ws_deploy_dialog"));
  QCOMPARE(ws_host.windowTitle(), QString("Deploy"));
  QCOMPARE(ws_host.size(), QSize(590, 550));
  QCOMPARE(ws_host.minimumSize(), QSize(590, 440));
  {
    // The FIELD entries name a member without its object, so they need a variable called ui in
    // scope. The block ends the alias, which lets the workflow part bind the same name to its own
    // form.
    auto& ui = ws;
    // The two lists run in parallel: the class name at a position belongs to the field at the same
    // position, so window_vl pairs with QVBoxLayout and buttonBox with QDialogButtonBox. A new
    // field needs an entry in both lists at the same index.
    check_fields(
        &ws_host,
        {FIELD(window_vl),
         FIELD(select_deployment_type_frame),
         FIELD(select_deployment_type_hl),
         FIELD(deploy_option_workflow_button),
         FIELD(deploy_option_jupyter_button),
         FIELD(deploy_option_python_lib_button),
         FIELD(summary_frame),
         FIELD(horizontalLayout_5),
         FIELD(deploy_option_description_label),
         FIELD(common_features_frame),
         FIELD(common_features_gl),
         FIELD(region_label),
         FIELD(schedule_interval_combo),
         FIELD(region_combo),
         FIELD(schedule_interval_label),
         FIELD(workflow_service_combo),
         FIELD(deployment_name_label),
         FIELD(workflow_service_label),
         FIELD(deployment_name_edit),
         FIELD(deployment_name_help_button),
         FIELD(schedule_interval_help_button),
         FIELD(region_help_button),
         FIELD(workflow_service_help_button),
         FIELD(advanced_button),
         FIELD(advanced_frame),
         FIELD(advanced_features_gl),
         FIELD(data_engine_help_button),
         FIELD(data_engine_combo),
         FIELD(data_engine_label),
         FIELD(schedule_start_date_help_button),
         FIELD(schedule_start_date_time_edit),
         FIELD(view_exported_code_check),
         FIELD(view_exported_code_help_button),
         FIELD(save_cloud_credentials_check),
         FIELD(save_cloud_credentials_help_button),
         FIELD(schedule_start_date_label),
         FIELD(buttonBox)},
        {"QVBoxLayout", "QFrame",          "QHBoxLayout",   "QPushButton", "QPushButton", "QPushButton", "QFrame",
         "QHBoxLayout", "QLabel",          "QFrame",        "QGridLayout", "QLabel",      "QComboBox",   "QComboBox",
         "QLabel",      "QComboBox",       "QLabel",        "QLabel",      "QLineEdit",   "QToolButton", "QToolButton",
         "QToolButton", "QToolButton",     "QToolButton",   "QFrame",      "QGridLayout", "QToolButton", "QComboBox",
         "QLabel",      "QToolButton",     "QDateTimeEdit", "QCheckBox",   "QToolButton", "QCheckBox",   "QToolButton",
         "QLabel",      "QDialogButtonBox"});
  }
  // The order follows the field list above, not the rows on screen: the interval combo comes
  // before the name edit, although the name stands in row 0 of the grid. Labels, frames and the
  // button box do not appear.
  QCOMPARE(focus_order(&ws_host), (QStringList{"deploy_option_workflow_button",
                                               "deploy_option_jupyter_button",
                                               "deploy_option_python_lib_button",
                                               "schedule_interval_combo",
                                               "region_combo",
                                               "workflow_service_combo",
                                               "deployment_name_edit",
                                               "deployment_name_help_button",
                                               "schedule_interval_help_button",
                                               "region_help_button",
                                               "workflow_service_help_button",
                                               "advanced_button",
                                               "data_engine_help_button",
                                               "data_engine_combo",
                                               "schedule_start_date_help_button",
                                               "schedule_start_date_time_edit",
                                               "view_exported_code_check",
                                               "view_exported_code_help_button",
                                               "save_cloud_credentials_check",
                                               "save_cloud_credentials_help_button"}));
  // The rows read name, interval, region, service: label, input, "?".
  QCOMPARE(ws.common_features_gl->itemAtPosition(0, 1)->widget(), ws.deployment_name_edit);
  // Row 2 is the region and column 2 its help button, as label, input and "?" take columns 0, 1
  // and 2.
  QCOMPARE(ws.common_features_gl->itemAtPosition(2, 2)->widget(), ws.region_help_button);
  // itemAtPosition gives null for a free cell, and an item that spans into the cell counts as
  // occupying it. Column 0 of rows 2 and 3 must therefore stay clear of both.
  QVERIFY(!ws.advanced_features_gl->itemAtPosition(2, 0) && !ws.advanced_features_gl->itemAtPosition(3, 0));
  // The leading blanks on both lines belong to the caption, so trimming them in the form would
  // fail here.
  QCOMPARE(ws.deploy_option_workflow_button->text(), QString("   Workflow\n   Automation"));
  // Equal minimum and maximum pin the button to one size, whatever the dialog's width.
  QCOMPARE(ws.deploy_option_jupyter_button->minimumSize(), QSize(180, 75));
  QCOMPARE(ws.deploy_option_jupyter_button->maximumSize(), QSize(180, 75));
  QCOMPARE(ws.deploy_option_python_lib_button->iconSize(), QSize(50, 65));
  // The combo has no items, so the prompt checked below is text in the edit field of an editable
  // combo. A combo that is not editable would report an empty currentText here.
  QCOMPARE(ws.schedule_interval_combo->count(), 0);
  QVERIFY(ws.schedule_interval_combo->isEditable());
  QCOMPARE(ws.schedule_interval_combo->currentText(), QString("Select interval or write your cron value."));
  QVERIFY(ws.view_exported_code_check->isChecked());
  QVERIFY(!ws.save_cloud_credentials_check->isChecked());
  QCOMPARE(ws.advanced_button->arrowType(), Qt::RightArrow);

  // Help texts, the token's as mended: it promises no file holding the token.
  QVERIFY(ws.deployment_name_help_button->toolTip().endsWith("can be changed later.\n        "));
  // The line break and the blanks at the end are part of the text, as in the tip before it.
  QVERIFY(ws.schedule_start_date_help_button->toolTip().endsWith("Greenwich Mean Time (GMT).\n         "));
  QVERIFY(ws.region_help_button->toolTip().startsWith("A Tavrix AI cloud region defines"));
  // advanced_button is a QToolButton too, so the loop picks the help buttons by the ending of
  // their names.
  for (QToolButton* b : ws_host.findChildren<QToolButton*>()) {
    if (!b->objectName().endsWith("_help_button")) continue;
    QCOMPARE(b->text(), QString("?"));
    // The message carries the object name, since the failing line alone would not tell which
    // button of the loop has no tip.
    QVERIFY2(!b->toolTip().isEmpty(), qPrintable(b->objectName()));
  }
  QCOMPARE(ws.save_cloud_credentials_help_button->toolTip(), TOKEN_TIP);
  // Stated apart from the exact text, so that changing the tip and TOKEN_TIP together cannot bring
  // the word back unnoticed.
  QVERIFY(!ws.save_cloud_credentials_help_button->toolTip().contains("saved"));

  // The start date: bounds, UTC, year section, calendar and the 12-hour format with "UTC".
  QDateTimeEdit* start = ws.schedule_start_date_time_edit;
  QCOMPARE(start->minimumDate(), QDate(2024, 1, 1));
  QCOMPARE(start->maximumDate(), QDate(2100, 1, 4));
  // The values set below are given in UTC. An editor working in local time would convert them, and
  // the expected dates and text would then depend on the machine's time zone.
  QCOMPARE(start->timeSpec(), Qt::UTC);
  QCOMPARE(start->currentSection(), QDateTimeEdit::YearSection);
  QVERIFY(start->calendarPopup());
  QCOMPARE(start->displayFormat(), QString("yyyy-MM-dd hh:mm AP UTC"));
  // QDateTimeEdit moves a value outside its range to the nearest bound: 2023-06-01 becomes
  // 2024-01-01, and one day past the maximum, 2100-01-05, becomes 2100-01-04.
  start->setDateTime(QDateTime(QDate(2023, 6, 1), QTime(0, 0), Qt::UTC));
  QCOMPARE(start->date(), QDate(2024, 1, 1));
  start->setDateTime(QDateTime(QDate(2100, 1, 5), QTime(0, 0), Qt::UTC));
  QCOMPARE(start->date(), QDate(2100, 1, 4));
  // With AP in the format, hh counts twelve hours, so 15:30 shows as 03:30 PM; "UTC" is plain text
  // at the end of the format.
  start->setDateTime(QDateTime(QDate(2025, 3, 9), QTime(15, 30), Qt::UTC));
  QCOMPARE(start->text(), QString("2025-03-09 03:30 PM UTC"));
  check_button_box(ws_host, ws.buttonBox);

  Host wf_host;
  Ui_WorkflowDeployForm wf;
  wf.setupUi(&wf_host);
  QCOMPARE(wf_host.objectName(), QString("deploy_flow_dialog"));
  QCOMPARE(wf_host.windowTitle(), QString("Deploy Workflow"));
  QCOMPARE(wf_host.size(), QSize(600, 309));
  // Only the width has a lower limit here; a minimum height of 0 sets none.
  QCOMPARE(wf_host.minimumSize(), QSize(600, 0));
  {
    auto& ui = wf;
    check_fields(
        &wf_host,
        {FIELD(verticalLayout), FIELD(frame), FIELD(horizontalLayout), FIELD(header_image_label), FIELD(header_label),
         FIELD(frame_2), FIELD(gridLayout), FIELD(workflow_key_label), FIELD(workflow_key_line_edit),
         FIELD(workflow_service_combo), FIELD(region_combo), FIELD(workflow_files_location_label), FIELD(region_label),
         FIELD(workflow_service_label), FIELD(workflow_location_hl), FIELD(workflow_files_location_line_edit),
         FIELD(workflow_files_location_tool_button), FIELD(buttonBox)},
        {"QVBoxLayout", "QFrame", "QHBoxLayout", "QLabel", "QLabel", "QFrame", "QGridLayout", "QLabel", "QLineEdit",
         "QComboBox", "QComboBox", "QLabel", "QLabel", "QLabel", "QHBoxLayout", "QLineEdit", "QToolButton",
         "QDialogButtonBox"});
  }
  // Focus follows creation: key, service, region, folder, browse; on screen the rows run the other way.
  QCOMPARE(focus_order(&wf_host),
           (QStringList{"workflow_key_line_edit", "workflow_service_combo", "region_combo",
                        "workflow_files_location_line_edit", "workflow_files_location_tool_button"}));
  // This cell holds a nested layout, so the item's widget() would be null and layout() has to be
  // asked instead.
  QCOMPARE(wf.gridLayout->itemAtPosition(0, 1)->layout(), wf.workflow_location_hl);
  // The key label sits in row 3 although its field is created before the ones shown above it.
  QCOMPARE(wf.gridLayout->itemAtPosition(3, 0)->widget(), wf.workflow_key_label);
  QCOMPARE(wf.header_label->text(),
           QString("Workflow Automations streamline data and AI tasks like extraction, cleaning, \nanalysis, ML "
                   "training and prediction. You can choose the code you exported \nbefore, or completely custom "
                   "code to deploy to a Workflow (Airflow) Service."));
  // With word wrap off, the header breaks just at the two line breaks written into its text.
  QVERIFY(!wf.header_label->wordWrap());
  QCOMPARE(wf.header_image_label->maximumSize(), QSize(50, 50));
  // Scaled contents fit the picture to the label, so the limit of 50 by 50 shrinks it instead of
  // cropping it.
  QVERIFY(wf.header_image_label->hasScaledContents());
  QVERIFY(!wf.header_image_label->pixmap().isNull());
  QCOMPARE(wf.workflow_files_location_label->text(), QString("Workflow Files Directory:"));
  QCOMPARE(wf.workflow_files_location_tool_button->text(), QString("..."));
  // Counts cannot be negative, so a sum of 0 means that both combos are empty.
  QCOMPARE(wf.region_combo->count() + wf.workflow_service_combo->count(), 0);
  check_button_box(wf_host, wf.buttonBox);
}

// Both forms are built before a translator is installed, so the texts start unmarked and a "T:"
// found later dates from after the install.
void TestFormsDeploy::deploy_forms_translate_in_their_dialog_contexts() {
  Host ws_host, wf_host;
  Ui_WorksheetDeployForm ws;
  Ui_WorkflowDeployForm wf;
  ws.setupUi(&ws_host);
  wf.setupUi(&wf_host);
  // A lookup under a context other than these two finds no entry and leaves the source text
  // unmarked.
  ContextTranslator ws_tr("ws_deploy_dialog"), wf_tr("deploy_flow_dialog");
  QVERIFY(QCoreApplication::installTranslator(&ws_tr));
  QVERIFY(QCoreApplication::installTranslator(&wf_tr));
  ws.retranslateUi(&ws_host);
  wf.retranslateUi(&wf_host);
  // Widgets keep the finished strings, so the marks can still be read after the translators are
  // gone.
  QCoreApplication::removeTranslator(&ws_tr);
  QCoreApplication::removeTranslator(&wf_tr);
  // Only the date format passes through translation in the worksheet form.
  QCOMPARE(ws.schedule_start_date_time_edit->displayFormat(), QString("T:yyyy-MM-dd hh:mm AP UTC"));
  // No mark here although the form was retranslated: this label is set without a lookup under
  // either context.
  QCOMPARE(ws.region_label->text(), QString("Cloud Region:"));
  QCOMPARE(ws_host.windowTitle(), QString("Deploy"));
  // Four texts in the workflow form; the title and "Workflow Service:" are set directly.
  QCOMPARE(wf.workflow_key_label->text(), QString("T:Workflow (DAG) Key:"));
  QCOMPARE(wf.workflow_files_location_label->text(), QString("T:Workflow Files Directory:"));
  QCOMPARE(wf.region_label->text(), QString("T:Cloud Region:"));
  QCOMPARE(wf.workflow_files_location_tool_button->text(), QString("T:..."));
  QCOMPARE(wf.workflow_service_label->text(), QString("Workflow Service:"));
  QCOMPARE(wf_host.windowTitle(), QString("Deploy Workflow"));
}

// Supplies main() with the application object that widgets need. The moc output included below
// defines the meta-object of the Q_OBJECT class above, so it has to come after the class.
QTEST_MAIN(TestFormsDeploy)
#include "tst_forms_deploy.moc"
