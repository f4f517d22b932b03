/*
 * Builds four dialog forms by string key and compares the widgets that result with literal tables,
 * in Qt Test's data-driven style. A function ending in _data fills rows that start with a form
 * key. The test of the same stem then runs once per row, and either fetches the columns and builds
 * the form itself or leaves both to a shared checker on FORMS. The tests share nothing but
 * constant tables, so a change to a form is answered by editing the rows that describe it. A
 * failing initTestCase stops Qt Test from running the others.
 */
#include <QtTest>
#include <QtWidgets>
#include <functional>
#include <memory>

#include "common/form_checker.h"
#include "forms/form_classes.h"
#include "foundation/icon_manager.h"

// The four Cloud Worker forms: the named tree with each member's class and parent, every layout's items in
// order (spacers, grid cells, form rows, stretch and alignment), the properties the controllers rely on, the
// one translated text, the button box wiring, the toggles that stay unwired and the size limits on screen.

using form_checks::focus_order;

namespace {

using form_checks::build_with;
using form_checks::Built;
using form_checks::check_limits;
using form_checks::check_margins;
using form_checks::ContextTranslator;
using form_checks::overwrite_texts;
using form_checks::policy_text;
using form_checks::texts;

// The key is the link between a test row and a form: the first column of the data rows repeats one
// of these four strings letter by letter. The entries are addresses of build functions, not built
// forms, because this table is constructed before main creates the application object and no
// widget may exist before that.
const form_checks::FormTable<> FORMS{{"worker_config", &build_with<Ui_CloudWorkerConfigDialogBase>},
                                     {"k8s_launch", &build_with<Ui_K8sLaunchDialog>},
                                     {"cloud_launch", &build_with<Ui_CloudLaunchDialog>},
                                     {"add_cloud_user", &build_with<Ui_AddCloudUserDialog>}};

// What a toggle could change elsewhere: visibility, enabled and checked states, arrows and texts.
QMap<QString, QString> widget_states(const QDialog* d) {
  // Starts from the texts, which are keyed by object name, and adds one "#state" entry per widget.
  // The suffix keeps both kinds of entry apart in the same map, so "name_edit" and
  // "name_edit#state" can stand side by side.
  QMap<QString, QString> out = texts(d);
  // The search is recursive, so widgets inside nested containers such as advanced_options_widget
  // are captured as well as the direct children of the dialog.
  for (const QWidget* w : d->findChildren<QWidget*>()) {
    // A widget without a name has no key to compare under, and names starting with "qt_" belong to
    // helper widgets that Qt creates inside its own controls. Since insert replaces an existing
    // entry, two widgets with the same name would hide one another here.
    if (w->objectName().isEmpty() || w->objectName().startsWith("qt_")) continue;
    // isVisible and isEnabled give the effective state, which includes the parents. Before the
    // dialog is shown every widget reads visible=0, so a caller that wants to notice a panel being
    // hidden or revealed has to show the dialog first.
    QString s = QString("visible=%1 enabled=%2").arg(w->isVisible()).arg(w->isEnabled());
    // Covers check boxes, push buttons and tool buttons alike. A bool goes into the text as a
    // digit, so a pressed toggle reads "checked=1".
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) s += QString(" checked=%1").arg(b->isChecked());
    // A tool button is an abstract button too, so it gets both parts, with the arrow last. The
    // toggle test matches the end of this string as "checked=1 arrow=...", so another part
    // appended after this one would break that match.
    if (auto* t = qobject_cast<const QToolButton*>(w)) s += QString(" arrow=%1").arg(t->arrowType());
    out.insert(w->objectName() + "#state", s);
  }
  return out;
}

// The order carries meaning. members_data derives the parent from the index: the first six belong
// to the capacity box, the next six to the instance box and the last three to the process box. A
// label inserted in the middle shifts those after it into another group unless the bounds there
// are moved too. properties_data uses the same list to require that each label starts empty.
const QStringList WORKER_VALUE_LABELS{"cpu_value_label",
                                      "gpu_value_label",
                                      "total_memory_value_label",
                                      "free_memory_value_label",
                                      "free_memory_percentage_value_label",
                                      "workers_value_label",
                                      "region_name_value_label",
                                      "cloud_node_name_value_label",
                                      "instance_id_value_label",
                                      "instance_type_value_label",
                                      "cloud_node_state_value_label",
                                      "node_version_value_label",
                                      "worker_id_value_label",
                                      "process_id_value_label",
                                      "worker_memory_value_label"};

}  // namespace

// Qt Test finds the tests through the meta-object: private slots run in the order declared here,
// and a slot ending in _data supplies the rows for the slot of the same stem. Renaming one of a
// pair without the other leaves the test without its rows. The slots that have no _data partner
// run once and choose their form in the body.
class TestFormsCloud : public QObject {
  Q_OBJECT

 private slots:
  // The application library holds the image bundle the forms' pictures come from.
  void initTestCase() { QVERIFY(!icons_glbl().graph_icon().isNull()); }
  void top_widget_data();
  void top_widget();
  void members_data();
  void members();
  void layout_items_data();
  void layout_items();
  void layout_margins_and_spacing_data();
  void layout_margins_and_spacing();
  void properties_data();
  void properties();
  void retranslate_sets_only_the_script_label_data();
  void retranslate_sets_only_the_script_label();
  void script_label_translates_in_its_dialog_context();
  void button_box_wiring_data();
  void button_box_wiring();
  void toggle_changes_no_other_widget_data();
  void toggle_changes_no_other_widget();
  void account_focus_chain();
  void secret_key_is_masked();
  void limits_hold_on_screen_data();
  void limits_hold_on_screen();
};

// Describes the dialog itself, with one row per form. Column names and types must agree with the
// QFETCH lines in top_widget, because Qt Test looks a column up by name and stops on a type that
// differs. In the policy text the horizontal policy comes before the vertical one.
void TestFormsCloud::top_widget_data() {
  QTest::addColumn<QString>("form");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("title");
  QTest::addColumn<QSize>("size");
  QTest::addColumn<QString>("policy");
  QTest::addColumn<QStringList>("focus");  // named widgets in focus order; empty: checked elsewhere
  // Without a tab order focus follows creation: the capacity box comes before the instance box, and the
  // type combo before the family combo's neighbour rows.
  QTest::newRow("worker config") << "worker_config"
                                 << "CloudWorkerConfigDialogBase"
                                 << "Cloud Worker Configuration" << QSize(483, 614) << "Preferred/Preferred"
                                 << QStringList{"data_source_tool_button", "cloud_nodes_combo", "node_details_button",
                                                "reload_button", "replicate_button"};
  // The startup script editor is the last named stop in this dialog. The button box does not
  // appear in the list because its buttons are not among the named widgets.
  QTest::newRow("k8s launch") << "k8s_launch"
                              << "K8sLaunchDialog"
                              << "Start new Cloud Worker" << QSize(422, 573) << "Preferred/Preferred"
                              << QStringList{"instance_type_combo", "advanced_button",     "instance_template_combobox",
                                             "name_edit",           "auto_shutdown_check", "auto_shutdown_line_edit",
                                             "startup_script_edit"};
  // The AWS form has a family combo in front of the type combo and a disk size field between the
  // name and the shutdown controls. It has no startup script, so the list ends with the shutdown
  // time.
  QTest::newRow("aws launch") << "cloud_launch"
                              << "CloudLaunchDialog"
                              << "Start new AWS Cloud Worker" << QSize(426, 549) << "Preferred/Preferred"
                              << QStringList{"instance_family_combo",
                                             "instance_type_combo",
                                             "advanced_button",
                                             "instance_template_combobox",
                                             "name_edit",
                                             "disk_size_edit",
                                             "auto_shutdown_check",
                                             "auto_shutdown_line_edit"};
  // The empty list turns the focus comparison off for this row; it does not say that the dialog
  // has no focus order. account_focus_chain checks the part of that order that matters.
  QTest::newRow("cloud account") << "add_cloud_user"
                                 << "AddCloudUserDialog"
                                 << "Activate AWS Cloud User" << QSize(589, 470) << "Preferred/Preferred"
                                 << QStringList{};
}

// The dialog is not shown in this test, so the size compared is the one left by building it,
// before a window system could change it.
void TestFormsCloud::top_widget() {
  QFETCH(QString, form);
  QFETCH(QString, name);
  QFETCH(QString, title);
  QFETCH(QSize, size);
  QFETCH(QString, policy);
  QFETCH(QStringList, focus);
  Built b = FORMS.build(form);
  QCOMPARE(b.top->objectName(), name);
  QCOMPARE(b.top->windowTitle(), title);
  QCOMPARE(b.top->size(), size);
  QCOMPARE(policy_text(b.top->sizePolicy()), policy);
  // A form that set the modal flag would make the dialog block other windows even when it is
  // opened with show(). Leaving it unset lets the caller choose between show() and exec().
  QVERIFY(!b.top->isModal());
  // Without this guard the empty list of the cloud account row would be compared with the real
  // focus order and fail.
  if (!focus.isEmpty()) QCOMPARE(focus_order(b.top.get()), focus);
}

// The tables show how Qt assigns parents. A widget's parent is the widget that owns the outermost
// layout, while a nested layout's parent is the layout that holds it. For example, title_label is
// placed in title_h_layout but is a child of the dialog, whereas title_h_layout itself is a child
// of verticalLayout_2.
void TestFormsCloud::members_data() {
  form_checks::FormTable<>::members_columns();  // "name Class parent", every named object of the form
  // The first list holds the containers and the controls. The many captions and value labels of
  // the details panel are added by the loops that follow, since they differ only in name and group
  // box.
  QStringList wc{"verticalLayout_2 QVBoxLayout CloudWorkerConfigDialogBase",
                 "title_h_layout QHBoxLayout verticalLayout_2",
                 "header_img_label QLabel CloudWorkerConfigDialogBase",
                 "title_label QLabel CloudWorkerConfigDialogBase",
                 "main_group_v_layout QVBoxLayout verticalLayout_2",
                 "data_source_group_box QGroupBox CloudWorkerConfigDialogBase",
                 "verticalLayout_5 QVBoxLayout data_source_group_box",
                 "horizontalLayout QHBoxLayout verticalLayout_5",
                 "conn_img_label QLabel data_source_group_box",
                 "data_source_label QLabel data_source_group_box",
                 "data_source_tool_button QToolButton data_source_group_box",
                 "sampling_settings_groupbox QGroupBox CloudWorkerConfigDialogBase",
                 "sampling_settings_vertical_layout QVBoxLayout sampling_settings_groupbox",
                 "cloud_node_settings_group_box QGroupBox CloudWorkerConfigDialogBase",
                 "verticalLayout QVBoxLayout cloud_node_settings_group_box",
                 "cloud_nodes_combo QComboBox cloud_node_settings_group_box",
                 "selected_node_status_label QLabel cloud_node_settings_group_box",
                 "node_details_button QToolButton CloudWorkerConfigDialogBase",
                 "cloud_node_details_frame QFrame CloudWorkerConfigDialogBase",
                 "gridLayout_2 QGridLayout cloud_node_details_frame",
                 "capacity_details_group_box QGroupBox cloud_node_details_frame",
                 "formLayout_4 QFormLayout capacity_details_group_box",
                 "instance_details_group_box QGroupBox cloud_node_details_frame",
                 "gridLayout QGridLayout instance_details_group_box",
                 "formLayout QFormLayout gridLayout",
                 "worker_details_group_box QGroupBox cloud_node_details_frame",
                 "formLayout_3 QFormLayout worker_details_group_box",
                 "buttons_h_layout QHBoxLayout verticalLayout_2",
                 "reload_button QPushButton CloudWorkerConfigDialogBase",
                 "replicate_button QPushButton CloudWorkerConfigDialogBase",
                 "buttonBox QDialogButtonBox CloudWorkerConfigDialogBase"};
  // Captions of the capacity box. Their names say nothing about their text; the captions table in
  // properties_data ties each name to its wording, for instance label_3 to "CPU".
  for (const char* n : {"label_3", "label_17", "label_15", "label_6", "label_10", "label_12"})
    wc << QString(n) + QString(" QLabel capacity_details_group_box");
  // These labels sit in formLayout, which is itself nested in gridLayout, yet their parent is the
  // group box, because layouts never become the parent of a widget.
  for (const char* n : {"region_name_label", "label", "label_5", "label_7", "label_9", "label_8"})
    wc << QString(n) + QString(" QLabel instance_details_group_box");
  for (const char* n : {"label_2", "label_4", "label_11"})
    wc << QString(n) + QString(" QLabel worker_details_group_box");
  // Splits the shared list by position. Index 5, workers_value_label, is the last one in the
  // capacity box; index 6, region_name_value_label, opens the instance box; index 11,
  // node_version_value_label, closes it; and index 12, worker_id_value_label, starts the process
  // box.
  for (int i = 0; i < WORKER_VALUE_LABELS.size(); ++i)
    wc << WORKER_VALUE_LABELS[i] + (i < 6    ? " QLabel capacity_details_group_box"
                                    : i < 12 ? " QLabel instance_details_group_box"
                                             : " QLabel worker_details_group_box");
  QTest::newRow("worker config") << "worker_config" << wc;

  // The advanced options block is the same in both launch forms, so it is listed once. The "@"
  // stands for the dialog's object name, which is the one thing that differs, and is filled in
  // when the row is added.
  const QStringList advanced{"advanced_options_widget QWidget @",
                             "advanced_options_gl QGridLayout advanced_options_widget",
                             "instance_template_combobox QComboBox advanced_options_widget",
                             "auto_shutdown_label QLabel advanced_options_widget",
                             "name_label QLabel advanced_options_widget",
                             "instance_template_warning_label QLabel advanced_options_widget",
                             "name_edit QLineEdit advanced_options_widget",
                             "instance_template_label QLabel advanced_options_widget",
                             "horizontalLayout_2 QHBoxLayout advanced_options_gl",
                             "auto_shutdown_check QCheckBox advanced_options_widget",
                             "auto_shutdown_1_label QLabel advanced_options_widget",
                             "auto_shutdown_line_edit QLineEdit advanced_options_widget",
                             "auto_shutdown_2_label QLabel advanced_options_widget"};
  // Here gridLayout hangs directly under verticalLayout, while in the AWS form it is nested in
  // launch_core_hl. The two startup script widgets are listed with this form because the shared
  // block holds only what both forms have.
  QStringList k8s{"verticalLayout QVBoxLayout @",
                  "subtitle_label QLabel @",
                  "launch_core_hl QHBoxLayout verticalLayout",
                  "header_img_label QLabel @",
                  "title_label QLabel @",
                  "gridLayout QGridLayout verticalLayout",
                  "node_features_label QLabel @",
                  "instance_details_label QLabel @",
                  "instance_type_label QLabel @",
                  "instance_type_combo QComboBox @",
                  "instance_type_warning_label QLabel @",
                  "feature_summary_label QLabel @",
                  "feature_title_label QLabel @",
                  "advanced_button QToolButton @",
                  "button_box QDialogButtonBox @",
                  "startup_script_label QLabel advanced_options_widget",
                  "startup_script_edit QPlainTextEdit advanced_options_widget"};
  // The sum makes a temporary list, and replaceInStrings edits that temporary in place. The shared
  // list therefore keeps its "@" and can be filled in again for the AWS row. Calling the
  // replacement on a shared list directly would leave this dialog's name in it for the next user.
  QTest::newRow("k8s launch") << "k8s_launch" << (k8s + advanced).replaceInStrings("@", "K8sLaunchDialog");

  // Compared with the other launch form, this one has a family combo and a disk size field, and no
  // subtitle, title or feature summary.
  QStringList aws{"verticalLayout QVBoxLayout @",
                  "launch_core_hl QHBoxLayout verticalLayout",
                  "header_img_label QLabel @",
                  "gridLayout QGridLayout launch_core_hl",
                  "instance_family_label QLabel @",
                  "instance_family_combo QComboBox @",
                  "instance_type_combo QComboBox @",
                  "instance_type_label QLabel @",
                  "instance_type_warning_label QLabel @",
                  "node_features_label QLabel @",
                  "instance_details_label QLabel @",
                  "advanced_button QToolButton @",
                  "button_box QDialogButtonBox @",
                  "disk_size_label QLabel advanced_options_widget",
                  "disk_size_edit QLineEdit advanced_options_widget"};
  // Second use of the shared block, which still has its placeholder, so "advanced_options_widget
  // QWidget @" becomes a child of CloudLaunchDialog here.
  QTest::newRow("aws launch") << "cloud_launch" << (aws + advanced).replaceInStrings("@", "CloudLaunchDialog");

  // Only the outer structure is listed here. The input fields all live in the frame and are added
  // by the loop that follows.
  QStringList account{"verticalLayout QVBoxLayout AddCloudUserDialog",
                      "header_widget QWidget AddCloudUserDialog",
                      "license_header_hl_3 QHBoxLayout header_widget",
                      "header_img_label QLabel header_widget",
                      "header_label_3 QLabel header_widget",
                      "frame QFrame AddCloudUserDialog",
                      "gridLayout QGridLayout frame",
                      "gridLayout_2 QGridLayout gridLayout",
                      "process_status_label QLabel AddCloudUserDialog",
                      "horizontalLayout QHBoxLayout verticalLayout",
                      "no_cloud_account_button QPushButton AddCloudUserDialog",
                      "button_box QDialogButtonBox AddCloudUserDialog"};
  // Each entry already holds the name and the class, so the loop only appends the parent.
  // "email_edit QLineEdit" becomes "email_edit QLineEdit frame". The fields are placed in
  // gridLayout_2, which is nested in gridLayout, but the frame owns the outer layout and so is
  // their parent.
  for (const char* n : {"username_label QLabel", "email_label QLabel", "aws_secret_key_label QLabel",
                        "create_new_user_checkbox QCheckBox", "mfe_edit QLineEdit", "username_edit QLineEdit",
                        "aws_access_key_edit QLineEdit", "enable_mfa_check QCheckBox", "aws_secret_key_edit QLineEdit",
                        "email_edit QLineEdit", "aws_access_key_label QLabel", "aws_local_profile_label QLabel",
                        "is_tvx_admin_check QCheckBox", "i_will_enter_my_credentials_checkbox QCheckBox",
                        "aws_local_profile_combobox QComboBox", "mfa_label QLabel", "cloud_region_combo QComboBox",
                        "region_label QLabel"})
    account << QString(n) + QString(" frame");
  QTest::newRow("cloud account") << "add_cloud_user" << account;
}

// The shared checker takes no arguments. It works on the row that Qt Test has made current, so it
// relies on members_data having declared the columns through members_columns.
void TestFormsCloud::members() { FORMS.members(); }

// Items are written in the order they were added to the layout, in a short notation. "~10x10
// Fixed/Minimum" is a spacer with its size and its horizontal and vertical policies, "@HCenter"
// after a name is an alignment, "2,1 name" is row and column in a grid, and "3L" and "3F" are the
// label and the field of row 3 in a form layout.
void TestFormsCloud::layout_items_data() {
  form_checks::FormTable<>::layout_items_columns();

  // The spacer that expands vertically stands between the details frame and the buttons. It can
  // absorb spare height there, which keeps the button row at the bottom of the dialog.
  QTest::newRow("config top") << "worker_config"
                              << "verticalLayout_2" << QStringList{"title_h_layout",         "main_group_v_layout",
                                                                   "node_details_button",    "cloud_node_details_frame",
                                                                   "~1x1 Minimum/Expanding", "buttons_h_layout"};
  // The spacer is fixed at 10 pixels horizontally, so the gap between picture and title does not
  // grow with the dialog.
  QTest::newRow("config title") << "worker_config"
                                << "title_h_layout"
                                << QStringList{"header_img_label", "~10x10 Fixed/Minimum", "title_label"};
  QTest::newRow("config groups") << "worker_config"
                                 << "main_group_v_layout"
                                 << QStringList{"data_source_group_box", "sampling_settings_groupbox",
                                                "cloud_node_settings_group_box"};
  // Checks the inside of the nested row; the next entry checks that the row is the only item of
  // the group box's own layout. Both are needed to pin the row to its place.
  QTest::newRow("config source") << "worker_config"
                                 << "horizontalLayout"
                                 << QStringList{"conn_img_label", "data_source_label", "data_source_tool_button"};
  QTest::newRow("config source box") << "worker_config"
                                     << "verticalLayout_5" << QStringList{"horizontalLayout"};
  // The form gives the sampling box a layout but puts nothing into it.
  QTest::newRow("config sampling") << "worker_config"
                                   << "sampling_settings_vertical_layout" << QStringList{};
  // An aligned item keeps its preferred width and is centred, while the combo box above it has no
  // alignment and fills the width of the box.
  QTest::newRow("config worker") << "worker_config"
                                 << "verticalLayout"
                                 << QStringList{"cloud_nodes_combo", "selected_node_status_label@HCenter"};
  QTest::newRow("config buttons") << "worker_config"
                                  << "buttons_h_layout"
                                  << QStringList{"reload_button", "replicate_button", "buttonBox"};
  // Capacity is built first but stands in the middle; one row only.
  QTest::newRow("config panel") << "worker_config"
                                << "gridLayout_2"
                                << QStringList{"0,1 capacity_details_group_box", "0,0 instance_details_group_box",
                                               "0,2 worker_details_group_box"};
  // A caption and its value share a row number, and the captions table in properties_data gives
  // the wording. Read together they show that the right caption stands beside the right value:
  // label_6 is "Free Memory" and is paired with free_memory_value_label, while label_10 is "Free
  // Memory %" and is paired with the percentage.
  QTest::newRow("config capacity") << "worker_config"
                                   << "formLayout_4"
                                   << QStringList{"0L label_3",  "0F cpu_value_label",
                                                  "1L label_17", "1F gpu_value_label",
                                                  "2L label_15", "2F total_memory_value_label",
                                                  "3L label_6",  "3F free_memory_value_label",
                                                  "4L label_10", "4F free_memory_percentage_value_label",
                                                  "5L label_12", "5F workers_value_label"};
  // The outer grid has a single cell that holds the form layout, so the rows of the instance box
  // are checked under formLayout in the next entry.
  QTest::newRow("config instance box") << "worker_config"
                                       << "gridLayout" << QStringList{"0,0 formLayout"};
  QTest::newRow("config instance")
      << "worker_config"
      << "formLayout"
      << QStringList{
             "0L region_name_label", "0F region_name_value_label",      "1L label",   "1F cloud_node_name_value_label",
             "2L label_5",           "2F instance_id_value_label",      "3L label_7", "3F instance_type_value_label",
             "4L label_9",           "4F cloud_node_state_value_label", "5L label_8", "5F node_version_value_label"};
  // "Process Id" reads the worker id, "OS pid" the process id.
  QTest::newRow("config process") << "worker_config"
                                  << "formLayout_3" << QStringList{"0L label_2",  "0F worker_id_value_label",
                                                                   "1L label_4",  "1F process_id_value_label",
                                                                   "2L label_11", "2F worker_memory_value_label"};

  // The subtitle is aligned to the top centre and so keeps its preferred size. The other items
  // have no alignment and take the full width of the dialog.
  QTest::newRow("k8s top") << "k8s_launch"
                           << "verticalLayout"
                           << QStringList{
                                  "subtitle_label@HCenter|Top", "launch_core_hl", "gridLayout", "advanced_button",
                                  "advanced_options_widget",    "button_box"};
  // The last spacer expands horizontally and takes up the spare width, so the picture and the
  // title stay together on the left, five pixels apart.
  QTest::newRow("k8s header") << "k8s_launch"
                              << "launch_core_hl"
                              << QStringList{"header_img_label@Left|Top", "~5x5 Fixed/Minimum",
                                             "title_label@Left|VCenter", "~1x1 Expanding/Minimum"};
  // The list follows the order of creation, which is why row 2 comes before row 0. Cell 1,0 is not
  // listed because the warning stands under the combo box and has no caption of its own.
  QTest::newRow("k8s grid") << "k8s_launch"
                            << "gridLayout" << QStringList{"2,0 node_features_label@Left|Top",
                                                           "2,1 instance_details_label@Left|Top",
                                                           "0,0 instance_type_label",
                                                           "0,1 instance_type_combo",
                                                           "1,1 instance_type_warning_label@Left|Top",
                                                           "3,1 feature_summary_label@Left|Top",
                                                           "3,0 feature_title_label@Left|Top"};
  // Row 3 holds the shutdown controls and row 4 the script. In the AWS form the disk size takes
  // row 3 and the shutdown controls move down to row 4, so the two grids cannot share one list.
  QTest::newRow("k8s advanced") << "k8s_launch"
                                << "advanced_options_gl"
                                << QStringList{"0,1 instance_template_combobox",
                                               "3,0 auto_shutdown_label",
                                               "2,0 name_label",
                                               "1,1 instance_template_warning_label",
                                               "2,1 name_edit",
                                               "0,0 instance_template_label",
                                               "3,1 horizontalLayout_2",
                                               "4,0 startup_script_label",
                                               "4,1 startup_script_edit"};
  // With the texts from properties_data the row reads as a sentence: a check box, "after", a field
  // holding 90, "minutes of inactivity". The expanding spacer at the end keeps these parts
  // together on the left. Both launch forms name this layout horizontalLayout_2, so one list
  // serves both.
  const QStringList shutdown_row{"auto_shutdown_check", "auto_shutdown_1_label", "auto_shutdown_line_edit",
                                 "auto_shutdown_2_label", "~1x1 Expanding/Minimum"};
  QTest::newRow("k8s shutdown") << "k8s_launch"
                                << "horizontalLayout_2" << shutdown_row;

  // The two feature labels stand directly in the dialog's main layout here, set off by a spacer of
  // fixed height above and below. The spacers have no names and look alike, so only their position
  // in the list tells them apart.
  QTest::newRow("aws top") << "cloud_launch"
                           << "verticalLayout" << QStringList{"launch_core_hl",          "~12x12 Minimum/Fixed",
                                                              "node_features_label",     "instance_details_label",
                                                              "~12x12 Minimum/Fixed",    "advanced_button",
                                                              "advanced_options_widget", "button_box"};
  // The grid with the combo boxes is part of the header, beside the picture; the Kubernetes form
  // puts its grid below the header.
  QTest::newRow("aws header") << "cloud_launch"
                              << "launch_core_hl"
                              << QStringList{"header_img_label", "~13x13 Fixed/Minimum", "gridLayout"};
  QTest::newRow("aws grid") << "cloud_launch"
                            << "gridLayout"
                            << QStringList{"0,0 instance_family_label", "0,1 instance_family_combo",
                                           "1,1 instance_type_combo", "1,0 instance_type_label",
                                           "2,1 instance_type_warning_label"};
  QTest::newRow("aws advanced") << "cloud_launch"
                                << "advanced_options_gl"
                                << QStringList{"0,0 instance_template_label",
                                               "0,1 instance_template_combobox",
                                               "1,1 instance_template_warning_label",
                                               "2,0 name_label",
                                               "2,1 name_edit",
                                               "3,0 disk_size_label",
                                               "3,1 disk_size_edit",
                                               "4,0 auto_shutdown_label",
                                               "4,1 horizontalLayout_2"};
  QTest::newRow("aws shutdown") << "cloud_launch"
                                << "horizontalLayout_2" << shutdown_row;

  QTest::newRow("account top") << "add_cloud_user"
                               << "verticalLayout"
                               << QStringList{"header_widget", "frame", "process_status_label", "horizontalLayout"};
  QTest::newRow("account header") << "add_cloud_user"
                                  << "license_header_hl_3"
                                  << QStringList{"header_img_label", "~5x20 Fixed/Minimum", "header_label_3"};
  // The expanding spacer pushes the account button to the left edge and the button box to the
  // right edge.
  QTest::newRow("account buttons") << "add_cloud_user"
                                   << "horizontalLayout"
                                   << QStringList{"no_cloud_account_button", "~40x20 Expanding/Minimum", "button_box"};
  // The outer grid holds its one item in row 1, not row 0.
  QTest::newRow("account frame") << "add_cloud_user"
                                 << "gridLayout" << QStringList{"1,0 gridLayout_2"};
  // Created out of row order; rows 2, 6, 9 and 10 hold a check box in column 1 only, row 5 nothing.
  QTest::newRow("account grid") << "add_cloud_user"
                                << "gridLayout_2"
                                << QStringList{"7,0 username_label",
                                               "8,0 email_label",
                                               "4,0 aws_secret_key_label",
                                               "6,1 create_new_user_checkbox",
                                               "11,1 mfe_edit",
                                               "7,1 username_edit",
                                               "3,1 aws_access_key_edit",
                                               "10,1 enable_mfa_check",
                                               "4,1 aws_secret_key_edit",
                                               "8,1 email_edit",
                                               "3,0 aws_access_key_label",
                                               "1,0 aws_local_profile_label",
                                               "9,1 is_tvx_admin_check",
                                               "2,1 i_will_enter_my_credentials_checkbox",
                                               "1,1 aws_local_profile_combobox",
                                               "11,0 mfa_label",
                                               "0,1 cloud_region_combo",
                                               "0,0 region_label"};
}

void TestFormsCloud::layout_items() { FORMS.layout_items(); }

// A grid row must list one stretch value for each row of the grid, because the test compares the
// counts as well. For box layouts the spacing and stretch lists stay empty, as the test reads them
// only when the layout is a grid.
void TestFormsCloud::layout_margins_and_spacing_data() {
  QTest::addColumn<QString>("form");
  QTest::addColumn<QString>("layout");
  QTest::addColumn<QList<int>>("margins");  // left, top, right, bottom; -1: what an untouched layout gets
  QTest::addColumn<QList<int>>("spacing");  // grid: horizontal, vertical; empty: not set by the form
  QTest::addColumn<QList<int>>("row_stretch");
  // Only the bottom margin is set by the form, so the other three are expected to match an
  // untouched layout, whatever the current style gives it.
  QTest::newRow("config groups") << "worker_config"
                                 << "main_group_v_layout" << QList<int>{-1, -1, -1, 10} << QList<int>{} << QList<int>{};
  // The left margin of 25 indents the panel under its toggle button. The single stretch value says
  // that the grid has exactly one row.
  QTest::newRow("config panel") << "worker_config"
                                << "gridLayout_2" << QList<int>{25, 5, 0, 0} << QList<int>{} << QList<int>{0};
  QTest::newRow("config buttons") << "worker_config"
                                  << "buttons_h_layout" << QList<int>{-1, 10, -1, -1} << QList<int>{} << QList<int>{};
  // With all four values at -1 the row states that the form sets no margin on this layout, so a
  // margin added later will show up here.
  QTest::newRow("config top") << "worker_config"
                              << "verticalLayout_2" << QList<int>{-1, -1, -1, -1} << QList<int>{} << QList<int>{};
  QTest::newRow("k8s top") << "k8s_launch"
                           << "verticalLayout" << QList<int>{14, 14, 14, 14} << QList<int>{} << QList<int>{};
  QTest::newRow("k8s header") << "k8s_launch"
                              << "launch_core_hl" << QList<int>{-1, 10, -1, 10} << QList<int>{} << QList<int>{};
  // The only grid here that is given its own spacing, 10 between columns and 16 between rows. Its
  // four rows have the same stretch factor of 5, so spare height is shared by equal weight instead
  // of going by size policy alone.
  QTest::newRow("k8s grid") << "k8s_launch"
                            << "gridLayout" << QList<int>{-1, 10, -1, 16} << QList<int>{10, 16}
                            << QList<int>{5, 5, 5, 5};
  // The left margin of 22 indents the advanced options under their toggle, and the AWS form uses
  // the same value. Five zeros stand for five rows without stretch.
  QTest::newRow("k8s advanced") << "k8s_launch"
                                << "advanced_options_gl" << QList<int>{22, -1, -1, -1} << QList<int>{}
                                << QList<int>{0, 0, 0, 0, 0};
  QTest::newRow("aws top") << "cloud_launch"
                           << "verticalLayout" << QList<int>{-1, -1, -1, -1} << QList<int>{} << QList<int>{};
  QTest::newRow("aws grid") << "cloud_launch"
                            << "gridLayout" << QList<int>{-1, -1, -1, -1} << QList<int>{} << QList<int>{0, 0, 0};
  QTest::newRow("aws advanced") << "cloud_launch"
                                << "advanced_options_gl" << QList<int>{22, -1, -1, -1} << QList<int>{}
                                << QList<int>{0, 0, 0, 0, 0};
  QTest::newRow("account header") << "add_cloud_user"
                                  << "license_header_hl_3" << QList<int>{12, 0, 0, 0} << QList<int>{} << QList<int>{};
  QTest::newRow("account top") << "add_cloud_user"
                               << "verticalLayout" << QList<int>{-1, -1, -1, -1} << QList<int>{} << QList<int>{};
}

// Looks the layout up by object name in the built dialog. The search is recursive and layouts are
// objects in the same tree as the widgets, so layouts nested in other layouts are found too.
void TestFormsCloud::layout_margins_and_spacing() {
  QFETCH(QString, form);
  QFETCH(QString, layout);
  QFETCH(QList<int>, margins);
  QFETCH(QList<int>, spacing);
  QFETCH(QList<int>, row_stretch);
  Built b = FORMS.build(form);
  auto* l = b.top->findChild<QLayout*>(layout);
  // A name that is missing from the form gives null, and this check ends the test before the
  // pointer is used.
  QVERIFY(l);
  check_margins(l, margins);
  // Spacing and stretch are compared for grids only. Values given for a box layout in the data
  // rows would be ignored without a message.
  if (auto* grid = qobject_cast<QGridLayout*>(l)) {
    // An empty list means that the form leaves the spacing alone. A filled one must have two
    // values, since both indexes are read.
    if (!spacing.isEmpty()) {
      QCOMPARE(grid->horizontalSpacing(), spacing[0]);
      QCOMPARE(grid->verticalSpacing(), spacing[1]);
    }
    // This comparison comes first because the loop uses the grid's row number as an index into
    // row_stretch. If the counts differ the test returns here and never reads past the end of the
    // list. The grid with items in rows 0 to 3 therefore needs four values.
    QCOMPARE(grid->rowCount(), row_stretch.size());
    for (int r = 0; r < grid->rowCount(); ++r) QCOMPARE(grid->rowStretch(r), row_stretch[r]);
    // No grid in the table may favour a column through stretch; the widths are left to the size
    // policies and limits of the widgets.
    for (int c = 0; c < grid->columnCount(); ++c) QCOMPARE(grid->columnStretch(c), 0);
  }
}

// Each entry gives one property as text, such as "title_label.wordWrap=true". Sizes are written as
// width x height and size policies as horizontal/vertical. For pictures the table asks for an
// image without saying which one.
void TestFormsCloud::properties_data() {
  form_checks::FormTable<>::properties_columns();  // "object.property=value"

  // The details button starts unchecked with its arrow to the right, the state that the toggle
  // test begins from. autoDefault is false for Reload, so pressing Enter while that button has the
  // focus does not make it the dialog's default button, whereas Replicate keeps the usual
  // behaviour of a dialog's push button.
  QStringList wc{
      "header_img_label.sizePolicy=Fixed/Fixed",
      "header_img_label.maximumSize=50x50",
      "header_img_label.text=header_img",
      "title_label.text=View and edit the Cloud Worker configuration that powers your worksheet. Change sampling "
      "settings or load a different data source. Move to an entirely new Cloud Worker if you need more capacity.",
      "title_label.wordWrap=true",
      "data_source_group_box.sizePolicy=Expanding/Fixed",
      "data_source_group_box.title=Data Source",
      "conn_img_label.sizePolicy=Fixed/Fixed",
      "conn_img_label.maximumSize=32x32",
      "conn_img_label.text=conn_img",
      "data_source_label.text=Select data source...",
      "data_source_tool_button.text=...",
      "sampling_settings_groupbox.sizePolicy=Expanding/Expanding",
      "sampling_settings_groupbox.title=Sampling Settings",
      "cloud_node_settings_group_box.sizePolicy=Expanding/Fixed",
      "cloud_node_settings_group_box.title=Cloud Worker",
      "cloud_nodes_combo.count=0",
      "selected_node_status_label.sizePolicy=Preferred/Fixed",
      "selected_node_status_label.text=Cloud Worker status",
      "node_details_button.styleSheet=border: none;",
      "node_details_button.text=Cloud Worker Details",
      "node_details_button.checkable=true",
      "node_details_button.checked=false",
      "node_details_button.toolButtonStyle=ToolButtonTextBesideIcon",
      "node_details_button.arrowType=RightArrow",
      "cloud_node_details_frame.sizePolicy=Preferred/Fixed",
      "capacity_details_group_box.title=Capacity Details",
      "instance_details_group_box.title=Instance Details",
      "worker_details_group_box.title=Process Details",
      "reload_button.toolTip=Get fresh data from Cloud Worker using sampling settings",
      "reload_button.text=Reload",
      "reload_button.icon=image",
      "reload_button.autoDefault=false",
      "replicate_button.text=Replicate",
      "replicate_button.icon=image",
      "replicate_button.autoDefault=true",
      "buttonBox.standardButtons=Ok|Cancel",
  };
  // Written as "object=text" to keep the table short. These entries become property entries in the
  // first loop that follows.
  const QStringList captions{"label_3=CPU",
                             "label_17=GPU",
                             "label_15=Total Memory",
                             "label_6=Free Memory",
                             "label_10=Free Memory %",
                             "label_12=Workers",
                             "region_name_label=Region",
                             "label=Name",
                             "label_5=Instance Id",
                             "label_7=Instance Type",
                             "label_9=State",
                             "label_8=Version",
                             "label_2=Process Id",
                             "label_4=OS pid",
                             "label_11=Memory Used"};
  // Splits at the first equals sign only: the first call returns what is before it, the second
  // everything after it. "label_10=Free Memory %" becomes "label_10.text=Free Memory %", and a
  // caption that itself contained an equals sign would come through whole.
  for (const QString& c : captions) wc << c.section('=', 0, 0) + ".text=" + c.section('=', 1);
  // The value labels have to be empty after building, so that the details panel shows no figures
  // until code outside the form supplies them.
  for (const QString& v : WORKER_VALUE_LABELS) wc << v + ".text=";
  QTest::newRow("worker config") << "worker_config" << wc;

  // Holds the properties that have the same value in both launch forms. Where the forms differ,
  // each row adds its own entry, such as the text of advanced_button, which is "Advanced" in one
  // and "Advanced Options" in the other. Before changing a value here, check that it still holds
  // for both dialogs.
  const QStringList shutdown{"auto_shutdown_label.text=Auto shutdown:",
                             "auto_shutdown_check.text=",
                             "auto_shutdown_check.checked=true",
                             "auto_shutdown_1_label.text=after",
                             "auto_shutdown_line_edit.sizePolicy=Minimum/Fixed",
                             "auto_shutdown_line_edit.minimumSize=0x0",
                             "auto_shutdown_line_edit.maximumSize=40x16777215",
                             "auto_shutdown_line_edit.text=90",
                             "auto_shutdown_2_label.sizePolicy=Preferred/Fixed",
                             "auto_shutdown_2_label.text=minutes of inactivity",
                             "instance_template_combobox.editable=false",
                             "instance_template_combobox.currentText=",
                             "instance_template_combobox.count=0",
                             "instance_template_warning_label.text=_warning",
                             "name_label.sizePolicy=Fixed/Fixed",
                             "name_label.minimumSize=0x30",
                             "name_edit.sizePolicy=Preferred/Fixed",
                             "name_edit.text=",
                             "advanced_button.styleSheet=border: none;",
                             "advanced_button.checkable=true",
                             "advanced_button.checked=false",
                             "advanced_button.toolButtonStyle=ToolButtonTextBesideIcon",
                             "advanced_button.arrowType=RightArrow",
                             "header_img_label.sizePolicy=Fixed/Preferred",
                             "header_img_label.maximumSize=50x50",
                             "header_img_label.text=",
                             "header_img_label.pixmap=image",
                             "instance_type_combo.minimumSize=200x0",
                             "instance_type_combo.maximumSize=16777215x16777215",
                             "instance_type_combo.count=0",
                             "instance_type_warning_label.sizePolicy=Preferred/Fixed",
                             "instance_type_warning_label.text=_warning",
                             "instance_details_label.sizePolicy=Preferred/Fixed",
                             "instance_details_label.text=_instance_details",
                             "node_features_label.sizePolicy=Fixed/Fixed",
                             "button_box.orientation=Horizontal",
                             "button_box.standardButtons=Ok|Cancel"};
  // Adding the lists makes a new one, so the shared entries stay as they are for the next row. The
  // title has wordWrap off and breaks only at the newline inside its text, which makes that
  // newline part of the layout.
  QTest::newRow("k8s launch") << "k8s_launch"
                              << shutdown + QStringList{
                                                "subtitle_label.text=You need to be online to use the "
                                                "selected feature",
                                                "title_label.sizePolicy=Preferred/Maximum",
                                                "title_label.font=normal",
                                                "title_label.text=Start a new Cloud Worker to go "
                                                "online\nand use advanced functioanlity.",
                                                "title_label.wordWrap=false",
                                                "title_label.openExternalLinks=true",
                                                "node_features_label.text=Capacity:",
                                                "instance_details_label.textFormat=RichText",
                                                "instance_details_label.wordWrap=false",
                                                "instance_details_label.openExternalLinks=true",
                                                "instance_type_label.text=Cloud Worker Size:",
                                                "instance_type_combo.sizePolicy=Expanding/Fixed",
                                                "feature_summary_label.sizePolicy=Preferred/Fixed",
                                                "feature_summary_label.text=_feature_summary",
                                                "feature_summary_label.textFormat=RichText",
                                                "feature_summary_label.openExternalLinks=false",
                                                "feature_title_label.text=Extra Features:",
                                                "advanced_button.text=Advanced",
                                                "instance_template_label.text=Features:",
                                                "name_label.text=Name:",
                                                "startup_script_label.text=Startup Script:",
                                                "startup_script_edit.sizePolicy=Expanding/Preferred",
                                                "startup_script_edit.minimumSize=0x50",
                                                "startup_script_edit.maximumSize=16777215x100",
                                                "startup_script_edit.lineWrapMode=NoWrap",
                                                "startup_script_edit.plainText="};
  // Only the horizontal policy of instance_type_combo and the text format of
  // instance_details_label differ between forms for those widgets, so they are given here and not
  // in the shared list. The disk size field starts at 20 and may not grow wider than 50 pixels.
  QTest::newRow("aws launch") << "cloud_launch"
                              << shutdown + QStringList{"instance_family_label.sizePolicy=Fixed/Fixed",
                                                        "instance_family_label.text=Family:",
                                                        "instance_family_combo.count=0",
                                                        "instance_type_combo.sizePolicy=Preferred/Fixed",
                                                        "instance_type_label.text=Cloud Worker Type:",
                                                        "node_features_label.text=Cloud Worker Features:",
                                                        "instance_details_label.textFormat=AutoText",
                                                        "advanced_button.text=Advanced Options",
                                                        "instance_template_label.text=Cloud Worker Version:",
                                                        "name_label.text=Name (Optional):",
                                                        "disk_size_label.sizePolicy=Fixed/Fixed",
                                                        "disk_size_label.minimumSize=0x30",
                                                        "disk_size_label.text=EBS disk size (GB):",
                                                        "disk_size_edit.sizePolicy=Fixed/Fixed",
                                                        "disk_size_edit.maximumSize=50x16777215",
                                                        "disk_size_edit.text=20"};
  // The secret key field has the echo mode Password, while the access key beside it is shown as
  // typed. Of the four check boxes, only is_tvx_admin_check starts checked. The minimum widths of
  // 400 and 380 are tested again on screen in the narrow case of limits_hold_on_screen.
  QTest::newRow("cloud account") << "add_cloud_user"
                                 << QStringList{
                                        "header_widget.sizePolicy=Preferred/Fixed",
                                        "header_img_label.sizePolicy=Fixed/Fixed",
                                        "header_img_label.minimumSize=32x32",
                                        "header_img_label.maximumSize=32x32",
                                        "header_img_label.text=",
                                        "header_img_label.pixmap=image",
                                        "header_img_label.scaledContents=false",
                                        "header_label_3.sizePolicy=Preferred/Fixed",
                                        "header_label_3.font=bold",
                                        "header_label_3.text=AWS user activation",
                                        "header_label_3.wordWrap=false",
                                        "process_status_label.sizePolicy=Preferred/Fixed",
                                        "process_status_label.text=status",
                                        "process_status_label.alignment=Right|VCenter",
                                        "no_cloud_account_button.sizePolicy=Preferred/Fixed",
                                        "no_cloud_account_button.text=No cloud account?",
                                        "button_box.sizePolicy=Expanding/Fixed",
                                        "button_box.standardButtons=Ok|Cancel",
                                        "frame.sizePolicy=Preferred/Fixed",
                                        "frame.frameShape=NoFrame",
                                        "region_label.text=Region:",
                                        "cloud_region_combo.count=0",
                                        "aws_local_profile_label.minimumSize=0x0",
                                        "aws_local_profile_label.text=AWS Local Profile:",
                                        "aws_local_profile_combobox.minimumSize=400x0",
                                        "aws_local_profile_combobox.count=0",
                                        "i_will_enter_my_credentials_checkbox.text=Manually enter AWS credentials",
                                        "i_will_enter_my_credentials_checkbox.checked=false",
                                        "aws_access_key_label.text=Access key ID:",
                                        "aws_access_key_edit.echoMode=Normal",
                                        "aws_secret_key_label.text=Secret access key:",
                                        "aws_secret_key_edit.echoMode=Password",
                                        "aws_secret_key_edit.text=",
                                        "create_new_user_checkbox.minimumSize=0x0",
                                        "create_new_user_checkbox.text=Create a new and minimum privileged AWS user",
                                        "create_new_user_checkbox.checked=false",
                                        "username_label.text=New AWS username:",
                                        "username_edit.minimumSize=380x0",
                                        "email_label.text=Email:",
                                        "email_edit.text=",
                                        "is_tvx_admin_check.text=Make this user an admin for Tavrix AI tasks",
                                        "is_tvx_admin_check.checked=true",
                                        "enable_mfa_check.text=Use Multi-Factor Authentication (MFA)",
                                        "enable_mfa_check.checked=false",
                                        "mfa_label.text=MFA device:",
                                        "mfe_edit.text=",
                                        "mfe_edit.placeholderText=arn:aws:iam::[your AWS account #]:mfa/[your user "
                                        "name]"};
}

void TestFormsCloud::properties() { FORMS.properties(); }

// The second column names the widgets whose text a retranslate call sets. An empty list is a
// strict expectation here: the call must leave every text in that form alone.
void TestFormsCloud::retranslate_sets_only_the_script_label_data() {
  QTest::addColumn<QString>("form");
  QTest::addColumn<QStringList>("changed");
  QTest::newRow("worker config") << "worker_config" << QStringList{};
  QTest::newRow("k8s launch") << "k8s_launch" << QStringList{"startup_script_label"};
  QTest::newRow("aws launch") << "cloud_launch" << QStringList{};
  QTest::newRow("cloud account") << "add_cloud_user" << QStringList{};
}

// Shows which texts retranslate touches by first replacing the texts with a marker. Whatever no
// longer reads as the marker afterwards was set by the call. This guards text that a controller
// has put into a dialog against being reset when the form is retranslated.
void TestFormsCloud::retranslate_sets_only_the_script_label() {
  QFETCH(QString, form);
  QFETCH(QStringList, changed);
  Built b = FORMS.build(form);
  // Taken before the marker is written, because this is the only record of what the form showed
  // after building.
  const auto original = texts(b.top.get());
  // Without this step a label that retranslate sets to the text it already had would look
  // unchanged and go unnoticed.
  overwrite_texts(b.top.get(), QStringLiteral("set by the controller"));
  const auto before = texts(b.top.get());
  b.retranslate();
  const auto after = texts(b.top.get());
  // The map is walked in key order, so the names collected here are sorted. A form with more than
  // one changed widget needs its expected list in alphabetical order as well.
  QStringList diff;
  for (auto it = after.cbegin(); it != after.cend(); ++it)
    if (before.value(it.key()) != it.value()) diff << it.key();
  QCOMPARE(diff, changed);
  // Being different from the marker is not enough: with no translator installed by this test, the
  // label has to show its original text again.
  for (const QString& key : changed) QCOMPARE(after.value(key), original.value(key));
}

// Tests both ways a translation can reach the label: through retranslate on a dialog that already
// exists, and through building a dialog while the translator is installed. The expected text joins
// the context, a colon and the source text, so it also proves that the lookup uses the dialog's
// class name as its context.
void TestFormsCloud::script_label_translates_in_its_dialog_context() {
  // Built before the translator is installed, so the label starts with the source text, and the
  // later change can only come from retranslate.
  Built b = FORMS.build("k8s_launch");
  auto* label = b.top->findChild<QLabel*>("startup_script_label");
  QCOMPARE(label->text(), QString("Startup Script:"));
  ContextTranslator tr;
  // The result is checked because a translator that Qt refuses to install would make the later
  // comparisons fail for a misleading reason.
  QVERIFY(QCoreApplication::installTranslator(&tr));
  // Has to happen between installing and removing the translator, as does the retranslate call
  // after it, because a text is looked up at the moment it is set.
  Built translated = FORMS.build("k8s_launch");
  b.retranslate();
  // Neither label changes on removal. Each keeps the string it was given while the translator was
  // installed, so the comparisons can follow afterwards.
  QCoreApplication::removeTranslator(&tr);
  QCOMPARE(label->text(), QString("K8sLaunchDialog:Startup Script:"));
  // Built while the translation is installed: only that label shows it.
  const auto t = texts(translated.top.get());
  // Any other widget showing the context prefix would mean that a second text in the form has
  // become translatable. The script label is exempt from this loop and has its own comparison
  // afterwards.
  for (auto it = t.cbegin(); it != t.cend(); ++it)
    QVERIFY2(it.key() == "startup_script_label" || !it.value().contains("K8sLaunchDialog:"), qPrintable(it.key()));
  QCOMPARE(t.value("startup_script_label"), QString("K8sLaunchDialog:Startup Script:"));
}

// Clicks on Ok and Cancel are expected to close the two launch dialogs with the matching result.
// The configuration and account dialogs stay open on either button.
void TestFormsCloud::button_box_wiring_data() {
  form_checks::FormTable<>::finish_columns();  // result -1: the dialog stays open
  // Kept as int so that the button and the result go into the row with the same type as the plain
  // -1 further down. A column accepts only values of its declared type.
  const int ok = QDialogButtonBox::Ok, cancel = QDialogButtonBox::Cancel;
  QTest::newRow("k8s ok") << "k8s_launch"
                          << "button_box" << ok << int(QDialog::Accepted);
  QTest::newRow("k8s cancel") << "k8s_launch"
                              << "button_box" << cancel << int(QDialog::Rejected);
  QTest::newRow("aws ok") << "cloud_launch"
                          << "button_box" << ok << int(QDialog::Accepted);
  QTest::newRow("aws cancel") << "cloud_launch"
                              << "button_box" << cancel << int(QDialog::Rejected);
  // The form does not connect its button box to accept or reject. Adding that connection to the
  // form would close the dialog on the click itself and make this row and the next fail.
  QTest::newRow("config ok") << "worker_config"
                             << "buttonBox" << ok << -1;
  QTest::newRow("config cancel") << "worker_config"
                                 << "buttonBox" << cancel << -1;
  // The account dialog is left open as well, so a click on Ok does not by itself end the
  // activation dialog.
  QTest::newRow("account ok") << "add_cloud_user"
                              << "button_box" << ok << -1;
  QTest::newRow("account cancel") << "add_cloud_user"
                                  << "button_box" << cancel << -1;
}

void TestFormsCloud::button_box_wiring() { FORMS.finish(); }

// Lists the three checkable tool buttons that stand above a collapsible part of a form. The
// account form has no such button.
void TestFormsCloud::toggle_changes_no_other_widget_data() {
  QTest::addColumn<QString>("form");
  QTest::addColumn<QString>("toggle");
  QTest::newRow("config details") << "worker_config"
                                  << "node_details_button";
  QTest::newRow("k8s advanced") << "k8s_launch"
                                << "advanced_button";
  QTest::newRow("aws advanced") << "cloud_launch"
                                << "advanced_button";
}

// Clicks the toggle in a visible dialog and compares the state of the named widgets before and
// after. The button itself becomes checked, and nothing else may follow: the panel keeps its
// visibility and the arrow keeps its direction. Connecting the toggle inside the form would make
// this test fail.
void TestFormsCloud::toggle_changes_no_other_widget() {
  QFETCH(QString, form);
  QFETCH(QString, toggle);
  Built b = FORMS.build(form);
  // Needed before the first snapshot. In a hidden dialog every widget reports itself invisible, so
  // a panel that appeared or vanished on the click could not be seen in the comparison.
  b.top->show();
  QVERIFY(QTest::qWaitForWindowExposed(b.top.get()));
  auto* button = b.top->findChild<QToolButton*>(toggle);
  // Stops the test if the form has no tool button of that name, before the click would use a null
  // pointer.
  QVERIFY(button);
  auto before = widget_states(b.top.get());
  QTest::mouseClick(button, Qt::LeftButton);
  // Proves that the click arrived. If it had missed the button, the unchanged state of the other
  // widgets would prove nothing.
  QVERIFY(button->isChecked());
  // The arrow does not turn on its own when the button is checked; that is left to code outside
  // the form.
  QCOMPARE(button->arrowType(), Qt::RightArrow);
  auto after = widget_states(b.top.get());
  const QString key = toggle + "#state";
  // Only the end of the entry is compared, because the visible and enabled parts stand in front of
  // it. For a button that is shown and enabled the whole entry starts "visible=1 enabled=1
  // checked=1".
  QVERIFY(after.value(key).endsWith("checked=1 arrow=" + QString::number(Qt::RightArrow)));
  // The button's own state entry went from checked=0 to checked=1, so it is taken out of both maps
  // before they are compared. Its text is stored under the plain name and stays in the comparison.
  before.remove(key);
  after.remove(key);
  QCOMPARE(after, before);
}

// Checks the tab order of the account form as one unbroken run of ten fields. The focus chain is a
// ring and other widgets come before or after the run, so the test finds the first field and
// compares from there instead of expecting the run at a fixed place.
void TestFormsCloud::account_focus_chain() {
  Built b = FORMS.build("add_cloud_user");
  const QStringList chain{"aws_local_profile_combobox",
                          "i_will_enter_my_credentials_checkbox",
                          "aws_access_key_edit",
                          "aws_secret_key_edit",
                          "create_new_user_checkbox",
                          "username_edit",
                          "email_edit",
                          "is_tvx_admin_check",
                          "enable_mfa_check",
                          "mfe_edit"};
  const QStringList order = focus_order(b.top.get());
  // indexOf gives -1 when the combo box is missing from the order. The check that follows catches
  // this, since a slice taken from -1 would not start at the run.
  const int start = order.indexOf(chain.first());
  QVERIFY(start >= 0);
  // Both the order and the absence of gaps are tested: a widget that slipped in between two fields
  // would shift the rest of the slice and fail. If the list ended before ten names the slice would
  // be shorter and fail too.
  QCOMPARE(order.mid(start, chain.size()), chain);
  // The three widgets left out of the chain keep their places outside it.
  for (const QString outside : {"cloud_region_combo", "no_cloud_account_button"}) {
    // The widget has to be present in the focus order first. Otherwise the next check would also
    // pass for a widget that had lost its place altogether.
    QVERIFY2(order.contains(outside), qPrintable(outside));
    QVERIFY2(!order.mid(start, chain.size()).contains(outside), qPrintable(outside));
  }
  // The buttons in the box cannot be looked for by name in the order, so the real focus chain is
  // walked and each widget is tested for being inside the box.
  QWidget* box = b.top->findChild<QWidget*>("button_box");
  // Follows Qt's own chain, which also contains widgets without a name. The chain is circular and
  // the last field is known from the comparison above to be in it, so the loop ends. The last
  // field itself is not tested, as the loop stops on reaching it.
  for (QWidget* w = b.top->findChild<QWidget*>(chain.first()); w->objectName() != chain.last();
       w = w->nextInFocusChain())
    QVERIFY(!box->isAncestorOf(w));
}

// Types into the field as a user would and checks both sides of the masking: the stored text is
// complete and the displayed text gives nothing away.
void TestFormsCloud::secret_key_is_masked() {
  Built b = FORMS.build("add_cloud_user");
  auto* secret = b.top->findChild<QLineEdit*>("aws_secret_key_edit");
  b.top->show();
  QVERIFY(QTest::qWaitForWindowExposed(b.top.get()));
  // Focus is requested after the window is exposed, so that the field is in the state a user would
  // type in.
  secret->setFocus();
  QTest::keyClicks(secret, "wJalr/K7MDENG");
  QCOMPARE(secret->text(), QString("wJalr/K7MDENG"));
  // One mask character per typed character, thirteen in all. The count also rules out the echo
  // mode that shows nothing, where the displayed text would be empty and the loop below would pass
  // without testing anything.
  QCOMPARE(secret->displayText().size(), 13);
  // Each typed character is looked for separately, so a field that hid only part of the entry
  // would fail too.
  for (QChar c : QString("wJalr/K7MDENG")) QVERIFY(!secret->displayText().contains(c));
}

// Each row gives a window size and the relations that must hold at that size. "name.w<=50"
// compares a width with a number, and "a.x<b.x" compares the positions of two widgets.
void TestFormsCloud::limits_hold_on_screen_data() {
  form_checks::FormTable<>::limits_columns();  // see check_limits
  // A window far wider than the form's own size, to show that the pictures stay within their
  // limits. The order from left to right is instance, capacity, process, which agrees with cells
  // 0,0, 0,1 and 0,2 in layout_items_data although the capacity box is created first.
  QTest::newRow("config wide") << "worker_config" << QSize(1400, 900)
                               << QStringList{"header_img_label.w<=50",
                                              "header_img_label.h<=50",
                                              "conn_img_label.w<=32",
                                              "conn_img_label.h<=32",
                                              "instance_details_group_box.x<capacity_details_group_box.x",
                                              "capacity_details_group_box.x<worker_details_group_box.x",
                                              "node_details_button.y<cloud_node_details_frame.y",
                                              "cloud_node_details_frame.y<reload_button.y",
                                              "region_name_label.x<region_name_value_label.x",
                                              "label_2.y<label_4.y"};
  // The size of 100 by 100 is less than the contents need, so the minimum sizes have to win over
  // the requested size.
  QTest::newRow("k8s narrow") << "k8s_launch" << QSize(100, 100)
                              << QStringList{"instance_type_combo.w>=200", "startup_script_edit.h>=50",
                                             "name_label.h>=30"};
  // Maximum sizes are tested with room to spare. The script editor must use the width, at least
  // 900 of 1400, and yet stay at 100 or less in height, because its limit applies to the height
  // only.
  QTest::newRow("k8s large") << "k8s_launch" << QSize(1400, 1200)
                             << QStringList{"header_img_label.w<=50",     "header_img_label.h<=50",
                                            "startup_script_edit.h<=100", "auto_shutdown_line_edit.w<=40",
                                            "startup_script_edit.w>=900", "subtitle_label.y<header_img_label.y"};
  QTest::newRow("aws narrow") << "cloud_launch" << QSize(100, 100)
                              << QStringList{"instance_type_combo.w>=200", "name_label.h>=30", "disk_size_label.h>=30"};
  // The two short number fields keep their narrow limits in a wide window, and the warning remains
  // below the combo box it refers to.
  QTest::newRow("aws large") << "cloud_launch" << QSize(1400, 1200)
                             << QStringList{"header_img_label.w<=50",
                                            "header_img_label.h<=50",
                                            "disk_size_edit.w<=50",
                                            "auto_shutdown_line_edit.w<=40",
                                            "instance_type_label.x<instance_type_combo.x",
                                            "instance_type_combo.y<instance_type_warning_label.y"};
  // The two fields with a minimum width, 380 and 400, must keep it even though the window asks for
  // only 100.
  QTest::newRow("account narrow") << "add_cloud_user" << QSize(100, 100)
                                  << QStringList{"username_edit.w>=380", "aws_local_profile_combobox.w>=400"};
  // The picture is tested from both sides and so must be exactly 32 by 32. The frame must take at
  // least 1300 of the 1400 pixels, which shows that it stretches across the dialog, and the y
  // comparisons fix the order from top to bottom.
  QTest::newRow("account large") << "add_cloud_user" << QSize(1400, 1200)
                                 << QStringList{"header_img_label.w<=32",
                                                "header_img_label.h<=32",
                                                "header_img_label.w>=32",
                                                "header_img_label.h>=32",
                                                "frame.w>=1300",
                                                "header_widget.y<frame.y",
                                                "frame.y<process_status_label.y",
                                                "process_status_label.y<no_cloud_account_button.y",
                                                "cloud_region_combo.y<aws_local_profile_combobox.y",
                                                "enable_mfa_check.y<mfe_edit.y"};
}

// The shared checker handles the relations in the row. The function passed to it adds a check that
// the row notation cannot express, as it compares the same widget at two window heights.
void TestFormsCloud::limits_hold_on_screen() {
  FORMS.limits([](QDialog* top, const QString& form, QSize size) {
    // A frame that is Fixed vertically keeps its height when the dialog grows taller.
    if (form != "add_cloud_user") return;
    // Looked up as QFrame under the name "frame", which the member table lists as a direct child
    // of the dialog.
    auto* frame = top->findChild<QFrame*>("frame");
    // Taken at the row's own size, as the reference for the height after the dialog has grown.
    const int h = frame->height();
    // Width stays as requested and only the height changes. In the large case the request goes
    // from 1200 to 1500, and the extra 300 pixels must go to something other than the frame.
    top->resize(size.width(), size.height() + 300);
    // Applies pending layout work now instead of on a later event. Without it the frame could
    // still have its old geometry when it is read, and the comparison would pass without having
    // tested the new size.
    top->layout()->activate();
    QCOMPARE(frame->height(), h);
  });
}

// Supplies main, creates the application object that widgets need and runs the test class. The moc
// file is included after it because a class with Q_OBJECT that is declared in a source file needs
// its generated code compiled in that same file.
QTEST_MAIN(TestFormsCloud)
#include "tst_forms_cloud.moc"
