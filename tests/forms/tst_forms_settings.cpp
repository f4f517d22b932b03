/*
 * Builds the settings forms one at a time and compares the live widget tree, its look and its
 * behaviour with tables of expected values. Most tests are a pair of slots: the one ending in
 * _data fills rows, and Qt Test then runs its partner once per row, which builds the form by its
 * key in FORMS and checks it. Members, layout items, properties and on-screen limits are handed to
 * FORMS, while margins, pictures, texts, focus and links are checked here. Tests that depend on
 * geometry or key presses first pass the form through show, which sizes it, waits for its window
 * and settles its layout. A form lives for one row, so changes to its texts or focus do not reach
 * the next; URL handlers are application-wide and are put in and taken out inside one test.
 */
#include <QtTest>
#include <QtWidgets>
#include <memory>

#include "common/form_checker.h"
#include "forms/form_classes.h"
#include "foundation/icon_manager.h"
#include "support/url_catcher.h"
#include "tavrixcore/core_def/core_def.h"

// The settings forms: the dialog shell, its pages, the service sign-in dialog and the Cloud Worker options
// page. Each is built on a bare widget or dialog; the tables give every named member with its class and
// parent, every layout's items in order, margins and spacing, the properties and pictures the controllers
// rely on, and the limits that hold on screen. Texts are set once while building: retranslating after a
// controller changed them leaves them; tab chains are walked with the Tab key and links are clicked.

using namespace form_checks;

namespace {

using Form = form_checks::BuiltOn<QWidget>;
using form_checks::build_with;

// The dialog shell is built on a dialog whose accept and reject are overridden, as its controller's are.
const form_checks::FormTable<QWidget> FORMS{
    {"settings", &build_with<Ui_SettingsDialog, form_checks::Host, QWidget>},
    {"k8s_conf", &build_with<Ui_SettingsK8sConfWidget, QWidget, QWidget>},
    {"k8s_login", &build_with<Ui_SettingsK8sLoginDialog, QDialog, QWidget>},
    {"aws_user", &build_with<Ui_SettingsAWSUserWidget, QWidget, QWidget>},
    {"container", &build_with<Ui_SettingsContainerConfWidget, QWidget, QWidget>},
    {"network", &build_with<Ui_SettingsNetworkWidget, QWidget, QWidget>},
    {"general", &build_with<Ui_SettingsGeneralWidget, QWidget, QWidget>},
    {"node_home", &build_with<Ui_SettingsNodeHomeWidget, QWidget, QWidget>}};

// The keys of FORMS once more, as the source of rows for the retranslation test. A form added to
// FORMS gets that test only when its key is listed here too, and a key listed here must exist
// there, because it is passed straight to FORMS.build.
const QStringList FORM_NAMES{"settings",  "k8s_conf", "k8s_login", "aws_user",
                             "container", "network",  "general",   "node_home"};

// The four option groups of the Cloud Worker options page: layout number, name prefix and summary label.
struct NodeGroup {
  // The suffix of the group's two layouts. For 2 the names are container_group_box_gl_2 and
  // container_header_hl_2; the page's own header row has the same stem with no suffix,
  // container_header_hl, so a group without a number would be confused with it.
  int n;
  // The prefix gives the names of the group box, header widget, picture, title and button. The
  // summary label is spelled out in full because it cannot be derived: three are prefix plus
  // "_summary_label", but the k8s one is k8s_header_label1.
  QString prefix, summary;
};
// Four tables loop over this list: members, layout items, margins and properties. A group renamed
// or renumbered here changes its expected names in all of them at once. The prefixes must stay
// distinct, since they also make up the names of the data rows.
const QList<NodeGroup> NODE_GROUPS{{2, "aws", "aws_summary_label"},
                                   {3, "container", "container_summary_label"},
                                   {4, "saas", "saas_summary_label"},
                                   {5, "k8s", "k8s_header_label1"}};

// The rows of the AWS page's cloud user group: config, then the six shown values.
const QStringList AWS_ROWS{"config", "region", "profile", "account_id", "username", "access_key", "secret_key"};

// The anchors of a rich text, as "visible text -> address".
QStringList links_of(const QString& html) {
  // The text goes through Qt's own rich text parser instead of a search for href, so what is found
  // is what the document really treats as a link, with entities and nested tags resolved.
  QTextDocument doc;
  // Plain texts come through here as well, because the caller passes the text of every label it
  // finds. They parse into a document with no anchors and give an empty list, so the caller needs
  // no test for rich text.
  doc.setHtml(html);
  QStringList out;
  // A paragraph becomes one block, and a fragment is a run of characters with one format. A link
  // in a single format therefore gives one entry, while a link with part of its text in bold would
  // give two, both with the same address.
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isAnchor())
        out << it.fragment().text() + " -> " + it.fragment().charFormat().anchorHref();
  // The entries are in reading order, which the caller relies on: it compares lists, so two links
  // that changed places in a text would show up as a difference.
  return out;
}

// Delivers one mouse event straight to the widget, at a position in the widget's own coordinates.
// Nothing passes through the window system, so the place of the real pointer has no influence on
// the result.
void send_mouse(QWidget* w, QEvent::Type type, QPoint pos) {
  // The button is the one that caused the event, so a move has none while a press and a release
  // both name the left button.
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  // The second value is the state of the buttons after the event. A press gives Left and Left, a
  // release gives Left and NoButton, a move gives NoButton for both. A release that still reported
  // the button as held would describe a mouse that was not let go.
  const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
  QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
  // sendEvent runs the widget's handlers before it returns. The scan in click_link needs that,
  // since it reads the hovered link right after sending a move; a posted event would arrive too
  // late.
  QApplication::sendEvent(w, &e);
}

// Moves the mouse over the label until it hovers the link to href, then clicks there.
bool click_link(QLabel* label, const QString& href) {
  // Holds the address from the latest linkHovered signal. The label sends that signal when the
  // link under the mouse changes, not for every move, so the value has to be kept from one point
  // of the scan to the next.
  QString hovered;
  // The lambda writes to a local variable through a reference, so the connection must not outlast
  // this function. The handle is kept for the disconnect below; the label itself lives on in the
  // form.
  const auto c = QObject::connect(label, &QLabel::linkHovered, label, [&](const QString& l) { hovered = l; });
  bool clicked = false;
  // Scans the label from the top in rows two pixels apart, with a point every three pixels,
  // because the place of a link depends on font and style and cannot be written down. A label 100
  // pixels wide is tried at x = 1, 4, 7 and so on up to 97. Both loops also stop once the link was
  // clicked, so it is opened a single time.
  for (int y = 1; y < label->height() && !clicked; y += 2) {
    for (int x = 1; x < label->width() && !clicked; x += 3) {
      send_mouse(label, QEvent::MouseMove, QPoint(x, y));
      // The whole address must match. In a label with several links the scan passes over the
      // others, for example over "Learn more" on the way to "Comparison Table", whose address is
      // the same page plus a fragment.
      if (hovered != href) continue;
      // Press and release land on the same point. A release somewhere else would make the gesture
      // a drag, which selects text in a label that allows it, instead of a click that opens the
      // link.
      send_mouse(label, QEvent::MouseButtonPress, QPoint(x, y));
      send_mouse(label, QEvent::MouseButtonRelease, QPoint(x, y));
      clicked = true;
    }
  }
  // Reached whether or not the link was found. A false result means that no point of the scan
  // hovered the wanted address, as happens when the label is covered by none of that link's text
  // or its links do not react to the mouse.
  QObject::disconnect(c);
  return clicked;
}

// Puts a built form on screen at a given size and leaves it ready for measuring, clicking and
// typing. The form must have a layout on its top widget, since the last line uses it without a
// check.
void show(QWidget* top, QSize size) {
  // Sizing comes before showing, so the window appears at the wanted size at once. The widget's
  // own limits still apply: asking the sign-in dialog for 100x100 leaves it at least 450 wide.
  top->resize(size);
  top->show();
  // Geometry and input are reliable only once the window system has exposed the window. On a
  // timeout the failure is recorded and the function ends before the layout is activated.
  QVERIFY(QTest::qWaitForWindowExposed(top));
  // Lays the children out now instead of when the next layout request is handled, so positions
  // read right after this call belong to the new size.
  top->layout()->activate();
}

}  // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order of
// declaration, with initTestCase before the rest. A slot ending in _data is not a test of its own:
// it is called ahead of the slot with the same stem, so the two names have to be changed together.
// Slots without such a partner run once.
class TestFormsSettings : public QObject {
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
  void pictures_data();
  void pictures();
  void retranslate_keeps_changed_texts_data();
  void retranslate_keeps_changed_texts();
  void title_set_before_building_goes();
  void passwords_are_masked_data();
  void passwords_are_masked();
  void settings_dialog_shell();
  void cloud_options_are_exclusive();
  void focus_order_data();
  void focus_order();
  void container_groups_stack_engine_first();
  void tab_chain_data();
  void tab_chain();
  void links_data();
  void links();
  void link_click_reaches_its_handler_data();
  void link_click_reaches_its_handler();
  void limits_hold_on_screen_data();
  void limits_hold_on_screen();
};

// Gives one row per form with the facts about its outermost widget. The values are streamed in the
// order of the columns and must have the column types; Qt Test turns the string literals into
// QString, which is why they fit the QString columns.
void TestFormsSettings::top_widget_data() {
  QTest::addColumn<QString>("form");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("title");
  // The size the form has straight after building, before any window is shown. Later tests use it
  // as a natural size by passing f.top->size() to show.
  QTest::addColumn<QSize>("size");
  // 0x0 stands for a form that sets no minimum of its own, which is what a bare QWidget reports.
  // The two dialogs are the ones with other values.
  QTest::addColumn<QSize>("minimum");
  // Horizontal policy, a slash, then the vertical policy. "Preferred/Fixed" on the general page
  // means that it may grow in width while its height stays at the size hint.
  QTest::addColumn<QString>("policy");
  QTest::addColumn<QString>("modality");  // window modality, then " modal" when the dialog's modal flag is on
  // The one row where both parts of the modality text appear: the window modality is
  // ApplicationModal and the dialog reports itself as modal. The minimum of 650x650 is below the
  // starting size of 700x700, so the user can shrink the dialog a little but no further.
  QTest::newRow("settings") << "settings"
                            << "SettingsDialog"
                            << "Settings" << QSize(700, 700) << QSize(650, 650) << "Preferred/Preferred"
                            << "ApplicationModal modal";
  QTest::newRow("k8s conf") << "k8s_conf"
                            << "SettingsK8sConfWidget"
                            << "" << QSize(890, 984) << QSize(0, 0) << "Preferred/Preferred"
                            << "NonModal";
  // Only the width has a minimum here. The height of 0 leaves the form's own limit open in that
  // direction, which is why the resize check of the test ends at 450x1 for this row.
  QTest::newRow("k8s login") << "k8s_login"
                             << "SettingsK8sLoginDialog"
                             << "Secure Login" << QSize(492, 355) << QSize(450, 0) << "Preferred/Preferred"
                             << "NonModal";
  QTest::newRow("aws") << "aws_user"
                       << "SettingsAWSUserWidget"
                       << "" << QSize(526, 867) << QSize(0, 0) << "Preferred/Preferred"
                       << "NonModal";
  QTest::newRow("container") << "container"
                             << "SettingsContainerConfWidget"
                             << "" << QSize(636, 523) << QSize(0, 0) << "Preferred/Preferred"
                             << "NonModal";
  QTest::newRow("network") << "network"
                           << "SettingsNetworkWidget"
                           << "" << QSize(536, 463) << QSize(0, 0) << "Preferred/Preferred"
                           << "NonModal";
  QTest::newRow("general") << "general"
                           << "SettingsGeneralWidget"
                           << "" << QSize(350, 204) << QSize(0, 0) << "Preferred/Fixed"
                           << "NonModal";
  QTest::newRow("node home") << "node_home"
                             << "SettingsNodeHomeWidget"
                             << "" << QSize(609, 630) << QSize(0, 0) << "Preferred/Preferred"
                             << "NonModal";
}

void TestFormsSettings::top_widget() {
  QFETCH(QString, form);
  QFETCH(QString, name);
  QFETCH(QString, title);
  QFETCH(QSize, size);
  QFETCH(QSize, minimum);
  QFETCH(QString, policy);
  QFETCH(QString, modality);
  // Builds a fresh form for the row. The widgets reached through f.top are its children and are
  // destroyed with it, so pointers taken from it must not be kept after f goes out of scope.
  Form f = FORMS.build(form);
  QCOMPARE(f.top->objectName(), name);
  QCOMPARE(f.top->windowTitle(), title);
  QCOMPARE(f.top->size(), size);
  QCOMPARE(f.top->minimumSize(), minimum);
  QCOMPARE(policy_text(f.top->sizePolicy()), policy);
  // Null for the pages that are plain widgets. They have no modal flag to report, and so their
  // text stays at the bare window modality, "NonModal".
  auto* dialog = qobject_cast<QDialog*>(f.top.get());
  // The enumerator's name is compared rather than its number, so a failing row prints "NonModal"
  // against "ApplicationModal" and can be read without a table of values.
  QString m = QString::fromLatin1(QMetaEnum::fromType<Qt::WindowModality>().valueToKey(f.top->windowModality()));
  if (dialog && dialog->isModal()) m += " modal";
  QCOMPARE(m, modality);
  // The top widget cannot be made smaller than its minimum.
  f.top->resize(1, 1);
  // expandedTo takes the larger value in each direction. For the settings dialog that gives
  // 650x650, for the sign-in dialog (450, 0) against (1, 1) gives 450x1, and for the pages 1x1.
  // The form is not shown here, so the limit seen is the widget's own minimum and not one that an
  // active layout would add.
  QCOMPARE(f.top->size(), minimum.expandedTo(QSize(1, 1)));
}

// Lists the objects of each form with class and parent. The parent follows Qt's object tree, not
// the picture on screen: a widget put into a nested layout still belongs to the widget that
// carries the layouts, while a nested layout belongs to the layout around it. So config_combobox
// has existing_user_group_box as parent, although it sits in cloud_conf_fl, whose own parent is
// verticalLayout.
void TestFormsSettings::members_data() {
  form_checks::FormTable<QWidget>::members_columns();  // "name Class parent", every named object of the form

  // The two pages hang below qt_tabwidget_stackedwidget, not below tab_holder. A QTabWidget moves
  // the pages it is given into a stacked widget of its own, and this is the name Qt gives it.
  QTest::newRow("settings") << "settings"
                            << QStringList{
                                   "verticalLayout QVBoxLayout SettingsDialog", "tab_holder QTabWidget SettingsDialog",
                                   "tab QWidget qt_tabwidget_stackedwidget", "tab_2 QWidget qt_tabwidget_stackedwidget",
                                   "button_box QDialogButtonBox SettingsDialog"};

  // The sign "@" is short for the form's top widget and is replaced when the row is added. It must
  // not occur in a real object name, since every occurrence in the list is replaced.
  QStringList conf{"verticalLayout QVBoxLayout @",
                   "cloud_header_widget QWidget @",
                   "_2 QHBoxLayout cloud_header_widget",
                   "cloud_header_img_label QLabel cloud_header_widget",
                   "cloud_header_label QLabel cloud_header_widget",
                   "cloud_explanation_header_label QLabel @",
                   "cloud_option_hl QHBoxLayout verticalLayout",
                   "tvx_cloud_radio QRadioButton @",
                   "enterprise_cloud_radio QRadioButton @",
                   "aws_mp_radio QRadioButton @",
                   "local_radio QRadioButton @",
                   "next_steps_widget QWidget @",
                   "horizontalLayout QHBoxLayout next_steps_widget",
                   "ent_cloud_button QPushButton next_steps_widget",
                   "aws_button QPushButton next_steps_widget",
                   "container_button QPushButton next_steps_widget",
                   "k8s_groupbox QWidget @",
                   "k8s_group_box_gl QGridLayout k8s_groupbox",
                   "k8s_group_header QLabel k8s_groupbox",
                   "k8s_add_new_widget QWidget k8s_groupbox",
                   "horizontalLayout_2 QHBoxLayout k8s_add_new_widget",
                   "k8s_add_new_button QPushButton k8s_add_new_widget",
                   "change_password_button QPushButton k8s_add_new_widget",
                   "k8s_edit_button QPushButton k8s_add_new_widget",
                   "k8s_delete_button QPushButton k8s_add_new_widget",
                   "k8s_cluster_list_widget QListWidget k8s_groupbox",
                   "k8s_group_footer QLabel k8s_groupbox"};
  // The four option panels: widget, row layout, logo and description.
  const QList<QPair<QString, QString>> panels{{"tvx_cloud", "k8s_header_hl_3"},
                                              {"enterprise_cloud", "k8s_header_hl_2"},
                                              {"aws_mp", "aws_mp_header_hl"},
                                              {"local", "local_header_hl_5"}};
  // Each pair adds four objects. The row layout's name is given next to the panel because it
  // follows no pattern: tvx_cloud uses k8s_header_hl_3, while aws_mp uses aws_mp_header_hl.
  for (const auto& [panel, row] : panels) {
    const QString widget = panel + "_header_widget";
    // With "local" this adds local_header_widget under the page, then local_header_hl_5,
    // local_header_img_label and local_header_label under local_header_widget. The logo and the
    // description are children of the panel's widget, not of the row layout that places them.
    conf << widget + " QWidget @" << row + " QHBoxLayout " + widget << panel + "_header_img_label QLabel " + widget
         << panel + "_header_label QLabel " + widget;
  }
  // replaceInStrings changes the list in place and returns it, so the row receives the names with
  // SettingsK8sConfWidget filled in.
  QTest::newRow("k8s conf") << "k8s_conf" << conf.replaceInStrings("@", "SettingsK8sConfWidget");

  QStringList login{"verticalLayout QVBoxLayout SettingsK8sLoginDialog",
                    "header_widget QWidget SettingsK8sLoginDialog",
                    "header_widget_hl QHBoxLayout header_widget",
                    "header_icon_label QLabel header_widget",
                    "header_label QLabel header_widget",
                    "login_widget QWidget SettingsK8sLoginDialog",
                    "login_widget_gl QGridLayout login_widget",
                    "button_box_widget QWidget SettingsK8sLoginDialog",
                    "button_box_hl QHBoxLayout button_box_widget",
                    "forgot_password_button QPushButton button_box_widget",
                    "button_box QDialogButtonBox button_box_widget"};
  // Labels, inputs and the check box of the sign-in grid share one parent, login_widget, so the
  // entries hold name and class and the loop adds the rest. The literal is turned into a QString
  // first, because two C strings cannot be joined with a plus sign.
  for (const char* n : {"email_label QLabel", "password_reset_label QLabel", "password_current_line_edit QLineEdit",
                        "password_reset_line_edit QLineEdit", "host_url_line_edit QLineEdit",
                        "email_line_edit QLineEdit", "host_url_label QLabel", "save_password_checkbox QCheckBox",
                        "password_label QLabel", "password_again_label QLabel", "password_line_edit QLineEdit",
                        "password_current_label QLabel", "password_again_line_edit QLineEdit"})
    login << QString(n) + " login_widget";
  QTest::newRow("k8s login") << "k8s_login" << login;

  // Two layouts are nested here: cloud_conf_fl inside verticalLayout and horizontalLayout_2 inside
  // cloud_conf_fl. The widgets they place, such as delete_push_button, are still children of
  // existing_user_group_box, because a layout cannot be the parent of a widget.
  QStringList aws{"verticalLayout_2 QVBoxLayout SettingsAWSUserWidget",
                  "create_aws_acct_group_box QGroupBox SettingsAWSUserWidget",
                  "step1_vl QVBoxLayout create_aws_acct_group_box",
                  "create_aws_acct_header_widget QWidget create_aws_acct_group_box",
                  "create_aws_acct_header_hl QHBoxLayout create_aws_acct_header_widget",
                  "create_aws_acct_img_label QLabel create_aws_acct_header_widget",
                  "header_label QLabel create_aws_acct_header_widget",
                  "create_aws_acct_desc QLabel create_aws_acct_group_box",
                  "new_user_group_box QGroupBox SettingsAWSUserWidget",
                  "verticalLayout_3 QVBoxLayout new_user_group_box",
                  "create_user_button QPushButton new_user_group_box",
                  "existing_user_group_box QGroupBox SettingsAWSUserWidget",
                  "verticalLayout QVBoxLayout existing_user_group_box",
                  "existing_user_group_box_header_widget QWidget existing_user_group_box",
                  "existing_user_header_hl QHBoxLayout existing_user_group_box_header_widget",
                  "existing_user_img_label QLabel existing_user_group_box_header_widget",
                  "header_label_2 QLabel existing_user_group_box_header_widget",
                  "cloud_conf_fl QFormLayout verticalLayout",
                  "config_combobox QComboBox existing_user_group_box",
                  "horizontalLayout_2 QHBoxLayout cloud_conf_fl",
                  "delete_push_button QPushButton existing_user_group_box"};
  // Each of the seven rows has a caption label, the config row included.
  for (const QString& row : AWS_ROWS) aws << row + "_label QLabel existing_user_group_box";
  // mid(1) leaves out "config", whose value is chosen in config_combobox and not shown in a label.
  // The two loops together add seven captions and six values, from region_value_label to
  // secret_key_value_label.
  for (const QString& row : AWS_ROWS.mid(1)) aws << row + "_value_label QLabel existing_user_group_box";
  QTest::newRow("aws") << "aws_user" << aws;

  // Names need to be unique within one form only: verticalLayout_2, verticalLayout and
  // horizontalLayout_2 also occur on the AWS page. Since each test builds one form and searches
  // below its top widget, the equal names do not meet.
  QStringList container{"verticalLayout_2 QVBoxLayout SettingsContainerConfWidget",
                        "container_groupbox QGroupBox SettingsContainerConfWidget",
                        "container_group_box_gl QGridLayout container_groupbox",
                        "container_not_ready_widget QWidget container_groupbox",
                        "verticalLayout QVBoxLayout container_not_ready_widget",
                        "container_not_ready_label QLabel container_not_ready_widget",
                        "container_engine_widget QWidget container_groupbox",
                        "horizontalLayout QHBoxLayout container_engine_widget",
                        "container_eng_label QLabel container_engine_widget",
                        "container_eng_combo QComboBox container_engine_widget",
                        "container_ready_label QLabel container_engine_widget",
                        "refresh_container_status_button QPushButton container_engine_widget",
                        "container_header_widget QWidget container_groupbox",
                        "container_header_hl QHBoxLayout container_header_widget",
                        "container_header_img_label QLabel container_header_widget",
                        "container_header_label QLabel container_header_widget",
                        "container_header_ok_img_label QLabel container_header_widget",
                        "enable_containers_check QCheckBox container_groupbox",
                        "tvx_image_groupbox QGroupBox SettingsContainerConfWidget",
                        "tvx_container_groupbox_vl QVBoxLayout tvx_image_groupbox",
                        "tvx_container_header_widget QWidget tvx_image_groupbox",
                        "tvx_container_header_hl QHBoxLayout tvx_container_header_widget",
                        "tvx_container_header_img_label QLabel tvx_container_header_widget",
                        "tvx_container_header_label QLabel tvx_container_header_widget",
                        "tvx_container_header_ok_img_label QLabel tvx_container_header_widget",
                        "horizontalLayout_2 QHBoxLayout tvx_container_groupbox_vl",
                        "pull_button QPushButton tvx_image_groupbox",
                        "refresh_tvx_container_images_button QPushButton tvx_image_groupbox",
                        "tvx_container_image_label QLabel tvx_image_groupbox",
                        "pull_command_label QLabel tvx_image_groupbox"};
  QTest::newRow("container") << "container" << container;

  // The page has two groups beside its header and check box: proxy_group_box for the proxy fields
  // and groupBox for the VPC fields. The loops below add their labels and inputs with the matching
  // parent, six pairs for the proxy and two pairs plus a note for the VPC.
  QStringList network{"verticalLayout QVBoxLayout SettingsNetworkWidget",
                      "network_header_widget QWidget SettingsNetworkWidget",
                      "network_header_hl QHBoxLayout network_header_widget",
                      "network_img_label QLabel network_header_widget",
                      "network_header_label QLabel network_header_widget",
                      "bypass_ssl_verification QCheckBox SettingsNetworkWidget",
                      "proxy_group_box QGroupBox SettingsNetworkWidget",
                      "proxy_gl QGridLayout proxy_group_box",
                      "groupBox QGroupBox SettingsNetworkWidget",
                      "vpc_gl QGridLayout groupBox"};
  for (const char* n :
       {"proxy_password_edit QLineEdit", "proxy_user_edit QLineEdit", "proxy_custom_ssh_label QLabel",
        "proxy_password_repeat_label QLabel", "proxy_host_label QLabel", "proxy_port_edit QLineEdit",
        "proxy_custom_ssh_edit QLineEdit", "proxy_user_label QLabel", "proxy_port_label QLabel",
        "proxy_host_edit QLineEdit", "proxy_password_repeat_edit QLineEdit", "proxy_password_label QLabel"})
    network << QString(n) + " proxy_group_box";
  for (const char* n : {"aws_vpc_note_label QLabel", "aws_subnet_label QLabel", "aws_vpc_label QLabel",
                        "aws_subnet_edit QLineEdit", "aws_vpc_edit QLineEdit"})
    network << QString(n) + " groupBox";
  QTest::newRow("network") << "network" << network;

  // The three widgets of the traffic line belong to general_logging_group_box. The line itself,
  // log_traffic_hl, is a layout nested in general_logging_vl, with no widget of its own around it.
  QTest::newRow("general") << "general"
                           << QStringList{
                                  "settings_general_vl QVBoxLayout SettingsGeneralWidget",
                                  "confirmation_settings_group_box QGroupBox SettingsGeneralWidget",
                                  "confirmation_settings_group_box_vl QVBoxLayout confirmation_settings_group_box",
                                  "warn_for_unsaved_checkbox QCheckBox confirmation_settings_group_box",
                                  "general_logging_group_box QGroupBox SettingsGeneralWidget",
                                  "general_logging_vl QVBoxLayout general_logging_group_box",
                                  "debug_mode_check_box QCheckBox general_logging_group_box",
                                  "verbose_logging_threading_check_box QCheckBox general_logging_group_box",
                                  "verbose_logging_networking_check_box QCheckBox general_logging_group_box",
                                  "log_traffic_hl QHBoxLayout general_logging_vl",
                                  "log_traffic_label QLabel general_logging_group_box",
                                  "verbose_logging_log_websocket_traffic_kb_edit QLineEdit general_logging_group_box",
                                  "log_traffic_label_2 QLabel general_logging_group_box"};

  // The header row of this page is called container_header_hl although it stands above all four
  // groups. The groups' rows carry the numbers 2 to 5, so the name without a number remains free
  // for the header.
  QStringList home{"verticalLayout QVBoxLayout SettingsNodeHomeWidget",
                   "node_home_header_widget QWidget SettingsNodeHomeWidget",
                   "container_header_hl QHBoxLayout node_home_header_widget",
                   "node_home_header_img_label QLabel node_home_header_widget",
                   "node_home_header_label QLabel node_home_header_widget",
                   "header_label QLabel SettingsNodeHomeWidget"};
  // Adds eight objects per group. For k8s, number 5, these include container_group_box_gl_5 under
  // k8s_groupbox, container_header_hl_5 under k8s_header_widget, and k8s_header_label1. The button
  // belongs to the header widget while the summary label belongs directly to the group box, so
  // hiding the header would hide the button and leave the summary.
  for (const NodeGroup& g : NODE_GROUPS) {
    const QString n = QString::number(g.n), header = g.prefix + "_header_widget";
    home << g.prefix + "_groupbox QGroupBox SettingsNodeHomeWidget"
         << "container_group_box_gl_" + n + " QGridLayout " + g.prefix + "_groupbox"
         << header + " QWidget " + g.prefix + "_groupbox"
         << "container_header_hl_" + n + " QHBoxLayout " + header << g.prefix + "_header_img_label QLabel " + header
         << g.prefix + "_header_label QLabel " + header << g.prefix + "_button QPushButton " + header
         << g.summary + " QLabel " + g.prefix + "_groupbox";
  }
  QTest::newRow("node home") << "node_home" << home;
}

// The comparison is the shared one of FORMS and works on the current data row, so this slot takes
// no arguments and the row's columns have to be the ones set up by members_columns.
void TestFormsSettings::members() { FORMS.members(); }

// Lists what each layout holds, in the order the items were added. A box layout item is a bare
// name, with "@Top" after it for an alignment. "~40x20 Expanding/Minimum" is a spacer with its
// size and its two policies. Grid items start with "row,column" and may add a span, and form rows
// start with the row number and L for the label side or F for the field side.
void TestFormsSettings::layout_items_data() {
  form_checks::FormTable<QWidget>::layout_items_columns();

  // The tabs come first and the buttons below them, so extra height goes to the tab area while
  // Save and Cancel stay at the bottom edge.
  QTest::newRow("settings top") << "settings"
                                << "verticalLayout" << QStringList{"tab_holder", "button_box"};

  // The closing spacer may expand in height. It takes up the room left in a tall window and keeps
  // the panels together at the top; without it the extra height would be spread among the widgets
  // above. The limits for the large window depend on it, with the footer required to start above
  // 1100 in a window 1600 high.
  QTest::newRow("conf top") << "k8s_conf"
                            << "verticalLayout"
                            << QStringList{"cloud_header_widget",
                                           "cloud_explanation_header_label",
                                           "cloud_option_hl",
                                           "tvx_cloud_header_widget",
                                           "enterprise_cloud_header_widget",
                                           "aws_mp_header_widget",
                                           "local_header_widget",
                                           "next_steps_widget",
                                           "k8s_groupbox",
                                           "~20x26 Minimum/Expanding"};
  QTest::newRow("conf header") << "k8s_conf"
                               << "_2"
                               << QStringList{"cloud_header_img_label", "cloud_header_label", "~5x20 Fixed/Minimum"};
  // The spacer at the end takes the spare width, so the four radio buttons stay side by side at
  // the left. In a window 1400 wide the last of them must still end before 700.
  QTest::newRow("conf options") << "k8s_conf"
                                << "cloud_option_hl"
                                << QStringList{"tvx_cloud_radio", "enterprise_cloud_radio", "aws_mp_radio",
                                               "local_radio", "~40x20 Expanding/Minimum"};
  const QList<QPair<QString, QString>> panels{{"tvx_cloud", "k8s_header_hl_3"},
                                              {"enterprise_cloud", "k8s_header_hl_2"},
                                              {"aws_mp", "aws_mp_header_hl"},
                                              {"local", "local_header_hl_5"}};
  // The four panels share one pattern, so their logos and texts line up below each other: 30
  // pixels of indent, the logo, a gap of 10, the description and 5 pixels at the end. A different
  // spacer in one panel would shift that panel against the others.
  for (const auto& [panel, row] : panels)
    QTest::newRow(qPrintable("conf panel " + panel))
        << "k8s_conf" << row
        << QStringList{"~30x10 Fixed/Minimum", panel + "_header_img_label", "~10x10 Fixed/Minimum",
                       panel + "_header_label", "~5x20 Fixed/Minimum"};
  // One expanding spacer on either side of the buttons shares out the spare width evenly, which
  // centres the group. If one of the two were dropped, the buttons would move to that edge.
  QTest::newRow("conf next steps") << "k8s_conf"
                                   << "horizontalLayout"
                                   << QStringList{"~40x20 Expanding/Minimum", "ent_cloud_button", "aws_button",
                                                  "container_button", "~40x20 Expanding/Minimum"};
  // The button row is built before the list, which stands above it; rows 0 and 2 stay empty.
  QTest::newRow("conf services") << "k8s_conf"
                                 << "k8s_group_box_gl"
                                 << QStringList{"1,0 k8s_group_header", "4,0 k8s_add_new_widget",
                                                "3,0 k8s_cluster_list_widget", "5,0 k8s_group_footer"};
  // All four buttons are present from the start in this order, with the spare width behind them.
  // The limits expect Delete to end before 700 in a window 1400 wide.
  QTest::newRow("conf service buttons") << "k8s_conf"
                                        << "horizontalLayout_2"
                                        << QStringList{"k8s_add_new_button", "change_password_button",
                                                       "k8s_edit_button", "k8s_delete_button",
                                                       "~40x20 Expanding/Minimum"};

  QTest::newRow("login top") << "k8s_login"
                             << "verticalLayout" << QStringList{"header_widget", "login_widget", "button_box_widget"};
  QTest::newRow("login header") << "k8s_login"
                                << "header_widget_hl"
                                << QStringList{"header_icon_label", "~5x20 Fixed/Minimum", "header_label"};
  // Built out of row order; labels in column 2, inputs in column 3, columns 0 and 1 empty.
  QTest::newRow("login grid") << "k8s_login"
                              << "login_widget_gl"
                              << QStringList{"1,2 email_label",
                                             "2,2 password_reset_label",
                                             "3,3 password_current_line_edit",
                                             "2,3 password_reset_line_edit",
                                             "0,3 host_url_line_edit",
                                             "1,3 email_line_edit",
                                             "0,2 host_url_label",
                                             "6,3 save_password_checkbox",
                                             "4,2 password_label",
                                             "5,2 password_again_label",
                                             "4,3 password_line_edit",
                                             "3,2 password_current_label",
                                             "5,3 password_again_line_edit"};
  // The spacer between the two items pushes forgot_password_button to the left edge and the Ok and
  // Cancel buttons to the right, whatever the width of the dialog.
  QTest::newRow("login buttons") << "k8s_login"
                                 << "button_box_hl"
                                 << QStringList{"forgot_password_button", "~40x20 Expanding/Minimum", "button_box"};

  // Each group is aligned to the top of its share of the height, so in a tall window a group keeps
  // its own height instead of being stretched down to the next.
  QTest::newRow("aws top") << "aws_user"
                           << "verticalLayout_2"
                           << QStringList{"create_aws_acct_group_box@Top", "new_user_group_box@Top",
                                          "existing_user_group_box@Top"};
  QTest::newRow("aws setup") << "aws_user"
                             << "step1_vl" << QStringList{"create_aws_acct_header_widget", "create_aws_acct_desc"};
  // Top alignment keeps the small picture level with the first line when the text beside it is
  // taller. The spacer of 5 is the gap between the two.
  QTest::newRow("aws setup header") << "aws_user"
                                    << "create_aws_acct_header_hl"
                                    << QStringList{"create_aws_acct_img_label@Top", "~5x5 Fixed/Minimum",
                                                   "header_label"};
  QTest::newRow("aws activation") << "aws_user"
                                  << "verticalLayout_3" << QStringList{"create_user_button"};
  QTest::newRow("aws user") << "aws_user"
                            << "verticalLayout"
                            << QStringList{"existing_user_group_box_header_widget", "cloud_conf_fl"};
  QTest::newRow("aws user header") << "aws_user"
                                   << "existing_user_header_hl"
                                   << QStringList{"existing_user_img_label@Top", "~5x5 Fixed/Minimum",
                                                  "header_label_2"};
  // The first row is written out because its field is a combo box and does not follow the name
  // pattern of the others.
  QStringList user_rows{"0L config_label", "0F config_combobox"};
  // Starts at 1 because row 0 is already in the list, and the index doubles as the row in the form
  // layout. For i = 2 the entries are "2L profile_label" and "2F profile_value_label", so the
  // order of AWS_ROWS is also the order on screen.
  for (int i = 1; i < AWS_ROWS.size(); ++i)
    user_rows << QString("%1L %2_label").arg(i).arg(AWS_ROWS[i])
              << QString("%1F %2_value_label").arg(i).arg(AWS_ROWS[i]);
  // Row 7 has a field and no label: the layout with the Delete button, which therefore lines up
  // with the values and not with the captions. The stream operator appends to user_rows and
  // returns it, so the finished list goes into the row.
  QTest::newRow("aws user rows") << "aws_user"
                                 << "cloud_conf_fl" << (user_rows << "7F horizontalLayout_2");
  // The expanding spacer in front moves the button to the right end of the field column. The
  // limits check this by comparing the button's right edge with that of config_combobox.
  QTest::newRow("aws delete row") << "aws_user"
                                  << "horizontalLayout_2"
                                  << QStringList{"~40x20 Expanding/Minimum", "delete_push_button"};

  QTest::newRow("container top") << "container"
                                 << "verticalLayout_2"
                                 << QStringList{"container_groupbox", "~5x5 Minimum/Fixed", "tvx_image_groupbox"};
  // Built as notice, engine row, header, check box; the cells show them header first.
  QTest::newRow("container engine group")
      << "container"
      << "container_group_box_gl"
      << QStringList{"3,0 container_not_ready_widget", "2,0 container_engine_widget", "0,0 container_header_widget",
                     "1,0 enable_containers_check"};
  QTest::newRow("container notice") << "container"
                                    << "verticalLayout"
                                    << QStringList{"container_not_ready_label", "~5x5 Minimum/Fixed"};
  QTest::newRow("container engine row") << "container"
                                        << "horizontalLayout"
                                        << QStringList{"container_eng_label", "container_eng_combo",
                                                       "container_ready_label", "refresh_container_status_button",
                                                       "~40x20 Expanding/Minimum"};
  QTest::newRow("container header") << "container"
                                    << "container_header_hl"
                                    << QStringList{"container_header_img_label", "~5x20 Fixed/Minimum",
                                                   "container_header_label", "container_header_ok_img_label"};
  // The buttons are a nested layout and appear in the list under the layout's name,
  // horizontalLayout_2. The spacers have a fixed height, so the gaps of 7, 5 and 5 pixels do not
  // grow with the window.
  QTest::newRow("container image group") << "container"
                                         << "tvx_container_groupbox_vl"
                                         << QStringList{"tvx_container_header_widget", "horizontalLayout_2",
                                                        "~7x7 Minimum/Fixed",          "tvx_container_image_label",
                                                        "~5x5 Minimum/Fixed",          "pull_command_label",
                                                        "~5x5 Minimum/Fixed"};
  QTest::newRow("container image header")
      << "container"
      << "tvx_container_header_hl"
      << QStringList{"tvx_container_header_img_label", "~5x5 Fixed/Minimum", "tvx_container_header_label",
                     "tvx_container_header_ok_img_label"};
  QTest::newRow("container image buttons")
      << "container"
      << "horizontalLayout_2"
      << QStringList{"pull_button", "refresh_tvx_container_images_button", "~40x20 Expanding/Minimum"};

  QTest::newRow("network top") << "network"
                               << "verticalLayout"
                               << QStringList{"network_header_widget", "bypass_ssl_verification",
                                              "~10x10 Minimum/Fixed", "proxy_group_box", "groupBox"};
  QTest::newRow("network header") << "network"
                                  << "network_header_hl"
                                  << QStringList{"network_img_label@Top", "~5x20 Fixed/Minimum",
                                                 "network_header_label"};
  // Built out of row order; the cells give labels column 0 and fields column 1.
  QTest::newRow("network proxy") << "network"
                                 << "proxy_gl"
                                 << QStringList{"3,1 proxy_password_edit",        "2,1 proxy_user_edit",
                                                "5,0 proxy_custom_ssh_label",     "4,0 proxy_password_repeat_label",
                                                "0,0 proxy_host_label",           "1,1 proxy_port_edit",
                                                "5,1 proxy_custom_ssh_edit",      "2,0 proxy_user_label",
                                                "1,0 proxy_port_label",           "0,1 proxy_host_edit",
                                                "4,1 proxy_password_repeat_edit", "3,0 proxy_password_label"};
  // The note starts in column 0 and covers both columns, written as one row by two columns.
  // Without the span its long text would widen the label column and push the two inputs to the
  // right.
  QTest::newRow("network vpc") << "network"
                               << "vpc_gl"
                               << QStringList{"2,0 span 1x2 aws_vpc_note_label", "1,0 aws_subnet_label",
                                              "0,0 aws_vpc_label", "1,1 aws_subnet_edit", "0,1 aws_vpc_edit"};

  QTest::newRow("general top") << "general"
                               << "settings_general_vl"
                               << QStringList{"confirmation_settings_group_box", "general_logging_group_box"};
  QTest::newRow("general confirmation") << "general"
                                        << "confirmation_settings_group_box_vl"
                                        << QStringList{"warn_for_unsaved_checkbox"};
  QTest::newRow("general logging") << "general"
                                   << "general_logging_vl"
                                   << QStringList{"debug_mode_check_box", "verbose_logging_threading_check_box",
                                                  "verbose_logging_networking_check_box", "log_traffic_hl"};
  // A caption, the input and the unit read as one sentence across the row. The last label may
  // grow, so it takes the spare width and keeps the small input next to its caption.
  QTest::newRow("general traffic") << "general"
                                   << "log_traffic_hl"
                                   << QStringList{"log_traffic_label", "verbose_logging_log_websocket_traffic_kb_edit",
                                                  "log_traffic_label_2"};

  // Nothing follows the last group: no closing spacer.
  QTest::newRow("node home top")
      << "node_home"
      << "verticalLayout"
      << QStringList{"node_home_header_widget", "header_label",  "~20x20 Minimum/Fixed", "aws_groupbox",
                     "container_groupbox",      "saas_groupbox", "k8s_groupbox"};
  QTest::newRow("node home header") << "node_home"
                                    << "container_header_hl"
                                    << QStringList{"node_home_header_img_label", "~5x20 Fixed/Minimum",
                                                   "node_home_header_label"};
  for (const NodeGroup& g : NODE_GROUPS) {
    const QString n = QString::number(g.n);
    // The tag is built from a temporary string that lives until the end of the statement, long
    // enough for newRow. For aws the row says that container_group_box_gl_2 holds
    // aws_header_widget in row 0 and aws_summary_label in row 1.
    QTest::newRow(qPrintable("node home grid " + g.prefix))
        << "node_home"
        << "container_group_box_gl_" + n << QStringList{"0,0 " + g.prefix + "_header_widget", "1,0 " + g.summary};
    // Picture, gap, title and button, with no expanding spacer. The title's own policy takes the
    // spare width, which puts the button at the right edge; the limits expect aws_button to end
    // beyond 1300 in a window 1400 wide.
    QTest::newRow(qPrintable("node home row " + g.prefix))
        << "node_home"
        << "container_header_hl_" + n
        << QStringList{g.prefix + "_header_img_label", "~5x20 Fixed/Minimum", g.prefix + "_header_label",
                       g.prefix + "_button"};
  }
}

// Runs the shared layout comparison on the current row. Because it looks at order as well as
// content, moving two items in a form fails here even when the grid cells stay the same.
void TestFormsSettings::layout_items() { FORMS.layout_items(); }

// States the margins and the spacing of each layout. The value -1 is not a size: it marks a side,
// or a spacing, that the form leaves to the style, so that such rows hold under different styles
// and platforms.
void TestFormsSettings::layout_margins_and_spacing_data() {
  QTest::addColumn<QString>("form");
  QTest::addColumn<QString>("layout");
  QTest::addColumn<QList<int>>("margins");  // left, top, right, bottom; -1: what an untouched layout gets
  QTest::addColumn<int>("spacing");         // -1: not set by the form
  // Two patterns used again and again. The header pattern has no margin left and right, which
  // keeps a header flush with the content below, and 5 pixels above and below it.
  const QList<int> untouched{-1, -1, -1, -1}, header{0, 5, 0, 5};
  QTest::newRow("settings top") << "settings"
                                << "verticalLayout" << untouched << -1;

  QTest::newRow("conf top") << "k8s_conf"
                            << "verticalLayout" << untouched << -1;
  // Only the left margin is set, to 0. The other three sides are compared with what the style
  // gives.
  QTest::newRow("conf header") << "k8s_conf"
                               << "_2" << QList<int>{0, -1, -1, -1} << -1;
  QTest::newRow("conf options") << "k8s_conf"
                                << "cloud_option_hl" << QList<int>{-1, 10, -1, 15} << -1;
  for (const char* row : {"k8s_header_hl_3", "k8s_header_hl_2", "aws_mp_header_hl", "local_header_hl_5"})
    QTest::newRow(qPrintable(QString("conf ") + row)) << "k8s_conf" << row << header << -1;
  // The one layout here that sets all four sides to 42, and it also spaces its buttons 20 apart.
  // The fixed value applies whatever the style's default is.
  QTest::newRow("conf next steps") << "k8s_conf"
                                   << "horizontalLayout" << QList<int>{42, 42, 42, 42} << 20;
  // Adds 18 pixels above the services list and leaves the other sides alone. The empty rows 0 and
  // 2 of this grid hold nothing, so they are no substitute for that gap.
  QTest::newRow("conf services") << "k8s_conf"
                                 << "k8s_group_box_gl" << QList<int>{-1, 18, -1, -1} << -1;
  QTest::newRow("conf service buttons") << "k8s_conf"
                                        << "horizontalLayout_2" << untouched << -1;

  QTest::newRow("login top") << "k8s_login"
                             << "verticalLayout" << untouched << -1;
  QTest::newRow("login header") << "k8s_login"
                                << "header_widget_hl" << QList<int>{-1, 0, 5, 0} << 5;
  // The 18 pixels at the bottom separate the sign-in fields from the button row, whose own layout
  // has no margin above or below.
  QTest::newRow("login grid") << "k8s_login"
                              << "login_widget_gl" << QList<int>{-1, -1, -1, 18} << -1;
  QTest::newRow("login buttons") << "k8s_login"
                                 << "button_box_hl" << QList<int>{12, 0, -1, 0} << -1;

  // With no margin at the top the first group starts right at the page's edge. The limits rely on
  // this when they ask for create_aws_acct_group_box.y==0. The groups stand 12 apart, the same
  // distance as on the network and Cloud Worker pages.
  QTest::newRow("aws top") << "aws_user"
                           << "verticalLayout_2" << QList<int>{-1, 0, -1, 0} << 12;
  QTest::newRow("aws setup") << "aws_user"
                             << "step1_vl" << QList<int>{12, 10, -1, 10} << -1;
  QTest::newRow("aws setup header") << "aws_user"
                                    << "create_aws_acct_header_hl" << QList<int>{0, 0, 0, 0} << -1;
  QTest::newRow("aws activation") << "aws_user"
                                  << "verticalLayout_3" << QList<int>{-1, 8, -1, 8} << -1;
  QTest::newRow("aws user") << "aws_user"
                            << "verticalLayout" << QList<int>{-1, 8, -1, 8} << -1;
  QTest::newRow("aws user header") << "aws_user"
                                   << "existing_user_header_hl" << QList<int>{0, 0, 0, 0} << -1;
  // The rows sit flush with the header above them and with the left side of the group. Right and
  // bottom stay as the style has them.
  QTest::newRow("aws user rows") << "aws_user"
                                 << "cloud_conf_fl" << QList<int>{0, 0, -1, -1} << -1;
  QTest::newRow("aws delete row") << "aws_user"
                                  << "horizontalLayout_2" << untouched << -1;

  QTest::newRow("container top") << "container"
                                 << "verticalLayout_2" << untouched << -1;
  QTest::newRow("container engine group") << "container"
                                          << "container_group_box_gl" << untouched << -1;
  QTest::newRow("container notice") << "container"
                                    << "verticalLayout" << header << -1;
  QTest::newRow("container engine row") << "container"
                                        << "horizontalLayout" << QList<int>{0, 0, 0, 0} << -1;
  QTest::newRow("container header") << "container"
                                    << "container_header_hl" << header << -1;
  QTest::newRow("container image group") << "container"
                                         << "tvx_container_groupbox_vl" << untouched << -1;
  QTest::newRow("container image header") << "container"
                                          << "tvx_container_header_hl" << header << -1;
  QTest::newRow("container image buttons") << "container"
                                           << "horizontalLayout_2" << untouched << -1;

  QTest::newRow("network top") << "network"
                               << "verticalLayout" << untouched << 12;
  QTest::newRow("network header") << "network"
                                  << "network_header_hl" << header << -1;
  QTest::newRow("network proxy") << "network"
                                 << "proxy_gl" << untouched << -1;
  QTest::newRow("network vpc") << "network"
                               << "vpc_gl" << untouched << -1;

  // None of the four layouts on the general page sets margins or spacing, so the names alone are
  // enough to make the rows.
  for (const char* l :
       {"settings_general_vl", "confirmation_settings_group_box_vl", "general_logging_vl", "log_traffic_hl"})
    QTest::newRow(qPrintable(QString("general ") + l)) << "general" << l << untouched << -1;

  QTest::newRow("node home top") << "node_home"
                                 << "verticalLayout" << untouched << 12;
  QTest::newRow("node home header") << "node_home"
                                    << "container_header_hl" << header << -1;
  for (const NodeGroup& g : NODE_GROUPS) {
    const QString n = QString::number(g.n);
    QTest::newRow(qPrintable("node home grid " + g.prefix)) << "node_home"
                                                            << "container_group_box_gl_" + n << untouched << -1;
    QTest::newRow(qPrintable("node home row " + g.prefix)) << "node_home"
                                                           << "container_header_hl_" + n << header << -1;
  }
}

// Builds the form, finds the layout by name and compares margins and spacing. For grids it also
// looks at the stretch factors, which the table has no column for because the same answer is
// expected everywhere.
void TestFormsSettings::layout_margins_and_spacing() {
  QFETCH(QString, form);
  QFETCH(QString, layout);
  QFETCH(QList<int>, margins);
  QFETCH(int, spacing);
  Form f = FORMS.build(form);
  // Layouts are objects too, and the search covers nested ones such as cloud_option_hl. The check
  // below stops the test on a wrong name before the pointer is used.
  auto* l = f.top->findChild<QLayout*>(layout);
  QVERIFY(l);
  // The shared check deals with the -1 entries side by side, so a row can fix one margin and leave
  // the rest to the style.
  check_margins(l, margins);
  // A spacing the form leaves alone follows the style, as an untouched layout's does.
  QWidget plain;
  auto* untouched = new QVBoxLayout(&plain);
  // A row with 20, like the button row of the cloud page, is compared as a number. A row with -1
  // goes to the branch below, where the untouched box layout supplies the expected value. Grids
  // and form layouts skip that comparison, since they keep a horizontal and a vertical spacing and
  // a box layout has one.
  if (spacing >= 0)
    QCOMPARE(l->spacing(), spacing);
  else if (!qobject_cast<QGridLayout*>(l) && !qobject_cast<QFormLayout*>(l))
    QCOMPARE(l->spacing(), untouched->spacing());
  // Grids and form rows get no stretch of the form's own.
  if (auto* grid = qobject_cast<QGridLayout*>(l)) {
    // Empty rows count as well, such as rows 0 and 2 in the services grid. A stretch on one of
    // them would open a gap in a tall window although the row holds nothing.
    for (int r = 0; r < grid->rowCount(); ++r) QCOMPARE(grid->rowStretch(r), 0);
    // With all stretch factors at 0 the widths follow from the widgets' size policies. That is how
    // the input columns of the sign-in and network grids take the spare width while the labels
    // stay narrow.
    for (int c = 0; c < grid->columnCount(); ++c) QCOMPARE(grid->columnStretch(c), 0);
  }
}

// Lists properties as text, with the value in the wording the shared check produces, for example
// "bold" for a font or "Preferred/Fixed" for a size policy. An entry with nothing after the equals
// sign expects an empty value. Properties that are not listed are not compared, so a new one that
// a controller depends on has to be added here.
void TestFormsSettings::properties_data() {
  form_checks::FormTable<QWidget>::properties_columns();  // "object.property=value"

  // The standard buttons are compared as a set of names, which fixes Save and Cancel without
  // looking at the captions that Qt gives them.
  QTest::newRow("settings") << "settings"
                            << QStringList{"tab_holder.tabPosition=North",
                                           "tab_holder.tabShape=Rounded",
                                           "tab_holder.documentMode=false",
                                           "tab_holder.count=2",
                                           "tab_holder.currentIndex=0",
                                           "button_box.orientation=Horizontal",
                                           "button_box.standardButtons=Save|Cancel"};

  // The size 16777215x16777215 is Qt's way to say that no maximum is set. With 16777215x75 the
  // services list is free in width and held to 75 in height. Of the four radio buttons the first
  // starts checked and in bold, and the others start unchecked in a normal font.
  QStringList conf{
      "cloud_header_img_label.sizePolicy=Fixed/Fixed",
      "cloud_header_img_label.text=",
      "cloud_header_img_label.scaledContents=false",
      "cloud_header_img_label.maximumSize=16777215x16777215",
      "cloud_header_label.sizePolicy=Preferred/Fixed",
      "cloud_header_label.font=bold",
      "cloud_header_label.text=Cloud settings",
      "cloud_explanation_header_label.sizePolicy=Preferred/Fixed",
      "cloud_explanation_header_label.text=<html><head/><body><p>Please choose <b>one or more</b> of the below "
      "options to go online. &nbsp; <a href=\"tavrix-docs:cloud/index.html\">Learn more</a>&nbsp; | &nbsp;<a "
      "href=\"tavrix-docs:cloud/index.html#compare\">Comparison Table</a></p></body></html>",
      "cloud_explanation_header_label.openExternalLinks=true",
      "tvx_cloud_radio.font=bold",
      "tvx_cloud_radio.text=Tavrix AI SaaS",
      "tvx_cloud_radio.checked=true",
      "enterprise_cloud_radio.sizePolicy=Preferred/Fixed",
      "enterprise_cloud_radio.font=normal",
      "enterprise_cloud_radio.text=Enterprise Cloud",
      "enterprise_cloud_radio.checked=false",
      "aws_mp_radio.sizePolicy=Preferred/Fixed",
      "aws_mp_radio.font=normal",
      "aws_mp_radio.text=AWS Marketplace",
      "aws_mp_radio.checked=false",
      "local_radio.sizePolicy=Preferred/Fixed",
      "local_radio.font=normal",
      "local_radio.text=Simulate Online",
      "local_radio.checked=false",
      "tvx_cloud_header_label.text=<html><head/><body><p>* No deployment or configuration required\n<br/>* Ideal "
      "for data up to 100s of millions of rows\n</p></body></html>",
      "enterprise_cloud_header_label.text=<html><head/><body><p>* Private to your organization\n<br/>* Easily "
      "handle data volumes of billions of rows\n<br/>* Portable, self-healing and auto-scaling\n<br/>* Ready in "
      "~24 hours & Tavrix AI managed option available\n</p></body></html>",
      "aws_mp_header_label.text=<html><head/><body>\n  <p>* Runs on your AWS cloud account private\n<br/>* GPU "
      "option available for improved AutoML\n<br/>* Free machine image available, ready in 2-5 minutes\n<br/>* "
      "Requires Tavrix AI or Enterprise Cloud options for GPT\n</p></body></html> ",
      "local_header_label.text=<html><head/><body>\n  <p>* Run additional software on your computer\n<br/>* "
      "Simulates the online experience by using containers\n<br/>* Supports Docker Desktop or Podman, ready in "
      "5-10 minutes\n<br/>* Requires Tavrix AI or Enterprise Cloud options for GPT\n</p></body></html>",
      "ent_cloud_button.sizePolicy=Fixed/Fixed",
      "ent_cloud_button.text=  Contact us to setup new",
      "ent_cloud_button.iconSize=32x32",
      "aws_button.sizePolicy=Fixed/Fixed",
      "aws_button.text=  Get Started",
      "aws_button.iconSize=32x32",
      "container_button.sizePolicy=Fixed/Fixed",
      "container_button.text=  Get Started",
      "container_button.iconSize=32x32",
      "k8s_group_header.text=Already have an account?",
      "k8s_group_header.sizePolicy=Preferred/Preferred",
      "k8s_add_new_button.text= Login",
      "k8s_add_new_button.sizePolicy=Minimum/Fixed",
      "k8s_add_new_button.iconSize=24x24",
      "change_password_button.text= Change Password",
      "change_password_button.iconSize=24x24",
      "k8s_edit_button.text= Edit",
      "k8s_edit_button.iconSize=24x24",
      "k8s_delete_button.text= Delete",
      "k8s_delete_button.iconSize=24x24",
      "k8s_cluster_list_widget.maximumSize=16777215x75",
      "k8s_cluster_list_widget.count=0",
      "k8s_cluster_list_widget.sizePolicy=Expanding/Expanding",
      "k8s_group_footer.text=<html><head/><body><p>* You can use multiple Tavrix AI Cloud services at different "
      "geographic locations.  &nbsp;<a href=\"tavrix-docs:cloud/index.html\">Learn more</a></p></body></html>",
      "k8s_group_footer.wordWrap=false",
      "k8s_group_footer.openExternalLinks=true"};
  // The logos differ from the small header picture: scaledContents is true, so the picture is
  // fitted into the label, and the label may not exceed 75x75. The descriptions do not wrap by
  // themselves; their lines end where the text has a break.
  for (const char* panel : {"tvx_cloud", "enterprise_cloud", "aws_mp", "local"}) {
    const QString logo = QString(panel) + "_header_img_label", text = QString(panel) + "_header_label";
    conf << logo + ".sizePolicy=Fixed/Fixed" << logo + ".maximumSize=75x75"
         << logo + ".text=" << logo + ".scaledContents=true" << text + ".sizePolicy=Preferred/Fixed"
         << text + ".wordWrap=false" << text + ".openExternalLinks=true";
  }
  QTest::newRow("k8s conf") << "k8s_conf" << conf;

  // The three password inputs hide what is typed, while the reset code is shown as normal text.
  // The save box starts checked, so a controller that does not touch it begins with saving turned
  // on.
  QStringList login{"header_widget.sizePolicy=Preferred/Fixed",
                    "header_icon_label.sizePolicy=Fixed/Fixed",
                    "header_icon_label.text=",
                    "header_icon_label.scaledContents=false",
                    "header_label.font=bold",
                    "header_label.text=Login to Tavrix AI Cloud Service",
                    "login_widget.sizePolicy=Preferred/Preferred",
                    "host_url_label.text=Service:",
                    "email_label.text=Email:",
                    "password_reset_label.text=Reset code:",
                    "password_current_label.text=Current password:",
                    "password_label.text=New password:",
                    "password_again_label.text=New password again:",
                    "host_url_line_edit.placeholderText=e.g. https://tavrix.yourcompany.example",
                    "host_url_line_edit.inputMask=",
                    "host_url_line_edit.echoMode=Normal",
                    "email_line_edit.placeholderText=",
                    "email_line_edit.echoMode=Normal",
                    "password_reset_line_edit.placeholderText=We emailed you a password reset code",
                    "password_reset_line_edit.echoMode=Normal",
                    "password_current_line_edit.echoMode=Password",
                    "password_line_edit.echoMode=Password",
                    "password_again_line_edit.echoMode=Password",
                    "save_password_checkbox.sizePolicy=Fixed/Fixed",
                    "save_password_checkbox.text=Save password",
                    "save_password_checkbox.checked=true",
                    "forgot_password_button.text=Forgot Password",
                    "forgot_password_button.sizePolicy=Minimum/Fixed",
                    "button_box.sizePolicy=Expanding/Fixed",
                    "button_box.standardButtons=Ok|Cancel",
                    "button_box.orientation=Horizontal"};
  // The six inputs start empty and share one size policy. Growing in width and fixed in height
  // keeps them one line high when the dialog is enlarged.
  for (const char* edit : {"host_url_line_edit", "email_line_edit", "password_reset_line_edit",
                           "password_current_line_edit", "password_line_edit", "password_again_line_edit"})
    login << QString(edit) + ".sizePolicy=Expanding/Fixed" << QString(edit) + ".text=";
  QTest::newRow("k8s login") << "k8s_login" << login;

  // The value "none" for an icon asserts that delete_push_button has no picture, which an omitted
  // entry would not check. Entries ending in "toolTip=" or "text=" likewise require the value to
  // be empty.
  QStringList aws{
      "create_aws_acct_group_box.sizePolicy=Preferred/Fixed",
      "create_aws_acct_group_box.title=2) Ready your AWS cloud account",
      "create_aws_acct_header_widget.sizePolicy=Preferred/Fixed",
      "header_label.sizePolicy=Preferred/Fixed",
      "header_label.font=bold",
      "header_label.text=Takes ~3 minutes. This is a one-time task for all users.",
      "header_label.wordWrap=false",
      "create_aws_acct_desc.sizePolicy=Preferred/Fixed",
      "create_aws_acct_desc.text=<html><head/><body><p><a href=\"https://portal.aws.amazon.com/billing/signup\">Create "
      "an Amazon Web Services (AWS) cloud account</a> for free.<br/><a "
      "href=\"tavrix-docs:setup/index.html#aws-account\">View our step-by-step AWS account creation guide</a> if you "
      "need help.</p></body></html>",
      "create_aws_acct_desc.openExternalLinks=true",
      "create_aws_acct_desc.wordWrap=false",
      "new_user_group_box.sizePolicy=Preferred/Fixed",
      "new_user_group_box.title=4) Activate AWS user",
      "create_user_button.sizePolicy=Fixed/Fixed",
      "create_user_button.text=Activate your AWS user",
      "create_user_button.toolTip=",
      "existing_user_group_box.sizePolicy=Preferred/Fixed",
      "existing_user_group_box.title=AWS Cloud User",
      "existing_user_group_box_header_widget.sizePolicy=Preferred/Fixed",
      "header_label_2.sizePolicy=Preferred/Fixed",
      "header_label_2.font=bold",
      "header_label_2.text=AWS account and user information",
      "header_label_2.wordWrap=false",
      "cloud_conf_fl.fieldGrowthPolicy=AllNonFixedFieldsGrow",
      "cloud_conf_fl.labelAlignment=Left|VCenter",
      "cloud_conf_fl.formAlignment=Left|Top",
      "config_label.text=Config:",
      "config_combobox.count=0",
      "region_label.text=Region:",
      "profile_label.text=Profile:",
      "account_id_label.text=Account id:",
      "username_label.text=Username:",
      "access_key_label.text=Access key ID:",
      "secret_key_label.text=Secret access key:",
      "delete_push_button.sizePolicy=Fixed/Fixed",
      "delete_push_button.layoutDirection=LeftToRight",
      "delete_push_button.text=Delete",
      "delete_push_button.icon=none"};
  // Minimum and maximum are the same, so both labels are exactly 32x32 at any window size. Since
  // the contents are not scaled, the picture is drawn at its own size within them.
  for (const char* picture : {"create_aws_acct_img_label", "existing_user_img_label"})
    aws << QString(picture) + ".sizePolicy=Fixed/Fixed" << QString(picture) + ".minimumSize=32x32"
        << QString(picture) + ".maximumSize=32x32"
        << QString(picture) + ".text=" << QString(picture) + ".scaledContents=false";
  // The six value labels start empty and get their text from outside the form. Without wrapping, a
  // long value stays on one line.
  for (const QString& row : AWS_ROWS.mid(1))
    aws << row + "_value_label.text=" << row + "_value_label.font=normal" << row + "_value_label.wordWrap=false";
  QTest::newRow("aws") << "aws_user" << aws;

  // This Qt flag set lets links be used by mouse and by keyboard. A label with it takes part in
  // keyboard focus, which is why two labels of the container page turn up in the focus order next
  // to its buttons.
  const QString browser = "TextBrowserInteraction";
  // The command label shows how interaction and focus are tied together: its text can be selected
  // by mouse and keyboard but its links answer the mouse only, so QLabel gives it ClickFocus and
  // the Tab key passes it by. The combo box starts with two entries and the first one current;
  // their order matters to the picture table, which refers to them by index.
  QStringList container{
      "container_groupbox.sizePolicy=Preferred/Fixed", "container_groupbox.title=2) Configure container engine",
      "container_groupbox.flat=false", "container_groupbox.checkable=false",
      "container_not_ready_widget.sizePolicy=Preferred/Preferred",
      "container_not_ready_label.sizePolicy=Preferred/Fixed",
      "container_not_ready_label.text=<html><head/><body><p><span style=\" font-weight:700; text-decoration: "
      "underline;\">Container engine is not running</span>.  Please start engine and click refresh below.</p>\n<p>If "
      "you haven't already, please <a href=\"https://docs.docker.com/get-started/get-docker/\">install docker "
      "desktop</a> or <a href=\"https://podman-desktop.io/\">install podman desktop</a> for free.</p> </body></html>",
      "container_not_ready_label.openExternalLinks=true", "container_not_ready_label.textInteractionFlags=" + browser,
      "container_not_ready_label.wordWrap=false", "container_eng_label.sizePolicy=Fixed/Fixed",
      "container_eng_label.text=Container engine:", "container_eng_combo.count=2", "container_eng_combo.currentIndex=0",
      "container_eng_combo.currentText=Docker", "container_eng_combo.editable=false",
      "container_ready_label.text=is installed and running..", "container_ready_label.sizePolicy=Preferred/Preferred",
      "refresh_container_status_button.sizePolicy=Fixed/Fixed", "refresh_container_status_button.text=Refresh",
      "refresh_container_status_button.toolTip=", "container_header_img_label.sizePolicy=Fixed/Fixed",
      "container_header_img_label.text=", "container_header_img_label.scaledContents=false",
      "container_header_label.sizePolicy=Preferred/Fixed", "container_header_label.font=bold",
      "container_header_label.text=Container Setup", "container_header_ok_img_label.sizePolicy=Fixed/Preferred",
      "container_header_ok_img_label.text=", "container_header_ok_img_label.scaledContents=false",
      "enable_containers_check.text=Enable Container Support", "enable_containers_check.checked=false",
      "tvx_image_groupbox.sizePolicy=Preferred/Fixed", "tvx_image_groupbox.title=3) Pull Tavrix AI container image",
      "tvx_container_header_widget.sizePolicy=Preferred/Fixed", "tvx_container_header_img_label.sizePolicy=Fixed/Fixed",
      "tvx_container_header_img_label.text=", "tvx_container_header_img_label.scaledContents=false",
      "tvx_container_header_label.sizePolicy=Preferred/Fixed", "tvx_container_header_label.font=bold",
      "tvx_container_header_label.text=Tavrix AI Container image",
      "tvx_container_header_ok_img_label.sizePolicy=Fixed/Fixed",
      "tvx_container_header_ok_img_label.text=", "tvx_container_header_ok_img_label.scaledContents=false",
      "pull_button.sizePolicy=Fixed/Fixed",
      "pull_button.toolTip=Pull the latest Tavrix AI container image which is compatible with your app version",
      "pull_button.text= Pull (download) Tavrix AI container image",
      "refresh_tvx_container_images_button.sizePolicy=Fixed/Fixed", "refresh_tvx_container_images_button.text=Refresh",
      "refresh_tvx_container_images_button.toolTip=", "tvx_container_image_label.sizePolicy=Preferred/Fixed",
      "tvx_container_image_label.text=<html><head/><body><p><span style=\" font-weight:700; text-decoration: "
      "underline;\">No Tavrix AI container image found.</span> Please click the pull button above to "
      "download.</p><p>You can also manually pull using the below command or by visiting <a "
      "href=\"tavrix-docs:setup/index.html#local-container\">container setup guide.</a></p></body></html>",
      "tvx_container_image_label.wordWrap=false", "tvx_container_image_label.openExternalLinks=true",
      "tvx_container_image_label.textInteractionFlags=" + browser, "pull_command_label.sizePolicy=Fixed/Fixed",
      "pull_command_label.font=normal", "pull_command_label.frameShape=Panel", "pull_command_label.frameShadow=Sunken",
      "pull_command_label.midLineWidth=0", "pull_command_label.textFormat=AutoText",
      "pull_command_label.textInteractionFlags=TextSelectableByMouse|TextSelectableByKeyboard|LinksAccessibleByMouse",
      "pull_command_label.focusPolicy=ClickFocus",
      // The reference the container panel's template and the local-container region use.
      "pull_command_label.text=docker pull " + tavrixcore::CoreDef::WORKER_IMAGE_REPOSITORY + ":latest"};
  QTest::newRow("container") << "container" << container;

  // The port input has an empty input mask and a maxLength of 32767, which is the QLineEdit
  // default, so the form itself does not restrict what is typed there. The narrow fields are
  // limited by maximumSize: 120 for the port, 200 for user name and passwords, while host and
  // custom SSH may take the full width.
  QStringList network{"network_header_widget.sizePolicy=Preferred/Fixed",
                      "network_img_label.sizePolicy=Fixed/Fixed",
                      "network_img_label.minimumSize=32x32",
                      "network_img_label.maximumSize=32x32",
                      "network_img_label.text=",
                      "network_header_label.sizePolicy=Preferred/Fixed",
                      "network_header_label.font=bold",
                      "network_header_label.text=Advanced network security settings",
                      "network_header_label.wordWrap=false",
                      "bypass_ssl_verification.text=Bypass SSL verfification (Enables using self-signed SSL "
                      "certificates)",
                      "bypass_ssl_verification.checked=false",
                      "proxy_group_box.title=Network Proxy (Optional)",
                      "proxy_host_label.text=Proxy Host:",
                      "proxy_port_label.text=Proxy Port:",
                      "proxy_user_label.text=User Name:",
                      "proxy_password_label.text=Password:",
                      "proxy_password_repeat_label.text=Password again:",
                      "proxy_custom_ssh_label.text=Custom SSH:",
                      "proxy_host_edit.placeholderText=e.g. proxy.yourcompany.example or 127.0.1.2",
                      "proxy_host_edit.maximumSize=16777215x16777215",
                      "proxy_port_edit.placeholderText=e.g. 8080",
                      "proxy_port_edit.maximumSize=120x16777215",
                      "proxy_port_edit.inputMask=",
                      "proxy_port_edit.maxLength=32767",
                      "proxy_user_edit.placeholderText=(Optional)",
                      "proxy_user_edit.maximumSize=200x16777215",
                      "proxy_password_edit.placeholderText=(Optional)",
                      "proxy_password_edit.maximumSize=200x16777215",
                      "proxy_password_edit.echoMode=Password",
                      "proxy_password_repeat_edit.placeholderText=(Optional)",
                      "proxy_password_repeat_edit.maximumSize=200x16777215",
                      "proxy_password_repeat_edit.echoMode=Password",
                      "proxy_custom_ssh_edit.placeholderText=(Optional) Customized ssh proxy. e.g. -o "
                      "\"ProxyCommand=nc  ...",
                      "proxy_custom_ssh_edit.maximumSize=16777215x16777215",
                      "groupBox.title=AWS VPC - Virtual Private Cloud (Optional)",
                      "aws_vpc_note_label.text=Note: If you leave these VPC settings empty, the default VPC is used "
                      "for AWS MP",
                      "aws_vpc_label.text=Custom VPC:",
                      "aws_subnet_label.text=Custom Subnet:",
                      "aws_vpc_edit.placeholderText=e.g. vpc-01abc123abc123zbc123",
                      "aws_subnet_edit.placeholderText=e.g. subnet-01abc123abc123abc"};
  // These six show their text as typed. The two password inputs are left out of this loop because
  // the list above already expects them to be in password mode.
  for (const char* edit : {"proxy_host_edit", "proxy_port_edit", "proxy_user_edit", "proxy_custom_ssh_edit",
                           "aws_vpc_edit", "aws_subnet_edit"})
    network << QString(edit) + ".echoMode=Normal";
  // All eight inputs start empty, the password fields included, so the hints given as placeholder
  // text are visible when the page opens.
  for (const char* edit : {"proxy_host_edit", "proxy_port_edit", "proxy_user_edit", "proxy_password_edit",
                           "proxy_password_repeat_edit", "proxy_custom_ssh_edit", "aws_vpc_edit", "aws_subnet_edit"})
    network << QString(edit) + ".text=";
  QTest::newRow("network") << "network" << network;

  // The traffic input starts with "0" and not empty, so code that reads it before anything is
  // entered gets a number. Its width is limited to 50, and like the port input it has no mask and
  // the default length limit.
  QTest::newRow("general") << "general"
                           << QStringList{"confirmation_settings_group_box.sizePolicy=Preferred/Fixed",
                                          "confirmation_settings_group_box.title=Confirmation Settings",
                                          "warn_for_unsaved_checkbox.text=Warn for unsaved files while closing the app",
                                          "warn_for_unsaved_checkbox.checked=false",
                                          "general_logging_group_box.sizePolicy=Preferred/Fixed",
                                          "general_logging_group_box.title=Advanced logging",
                                          "debug_mode_check_box.text=Log debug (detailed) level",
                                          "debug_mode_check_box.checked=false",
                                          "verbose_logging_threading_check_box.text=Threading verbose (very detailed) "
                                          "logging",
                                          "verbose_logging_threading_check_box.checked=false",
                                          "verbose_logging_networking_check_box.text=Networking verbose logging",
                                          "verbose_logging_networking_check_box.checked=false",
                                          "log_traffic_label.sizePolicy=Fixed/Fixed",
                                          "log_traffic_label.text=Log top",
                                          "verbose_logging_log_websocket_traffic_kb_edit.sizePolicy=Fixed/Fixed",
                                          "verbose_logging_log_websocket_traffic_kb_edit.maximumSize=50x16777215",
                                          "verbose_logging_log_websocket_traffic_kb_edit.inputMask=",
                                          "verbose_logging_log_websocket_traffic_kb_edit.maxLength=32767",
                                          "verbose_logging_log_websocket_traffic_kb_edit.text=0",
                                          "log_traffic_label_2.sizePolicy=Preferred/Fixed",
                                          "log_traffic_label_2.text=Kbyte of web socket trafic"};

  // The titles and summaries are fixed word for word, including the leading space in the button
  // texts, which separates the caption from the icon. A text without that space would be a
  // different value and fail.
  QStringList home{"node_home_header_widget.sizePolicy=Preferred/Fixed",
                   "node_home_header_img_label.sizePolicy=Fixed/Fixed",
                   "node_home_header_img_label.text=",
                   "node_home_header_img_label.scaledContents=false",
                   "node_home_header_label.sizePolicy=Preferred/Fixed",
                   "node_home_header_label.font=bold",
                   "node_home_header_label.text=Cloud Worker settings",
                   "header_label.sizePolicy=Preferred/Fixed",
                   "header_label.text=<html><head/><body><p>Some of the Tavrix AI functionality require additional "
                   "software that run in Cloud Workers.</p><p>Please <b>choose one or more</b> of the below.  You can "
                   "<a href=\"tavrix-docs:index.html\">check our help page</a> to learn more.</p></body></html>",
                   "header_label.wordWrap=false",
                   "header_label.openExternalLinks=true",
                   "aws_header_label.text=AWS Cloud  >  Ready in 2-5 minutes",
                   "container_header_label.text=Local Container >  Ready in 5-10 minutes",
                   "saas_header_label.text=Software as a Service  >  Ready in ~24 hours",
                   "k8s_header_label.text=Kubernetes on any cloud or on-prem  >  Ready in 1-2 days",
                   "aws_button.text= Get Started",
                   "container_button.text= Get Started",
                   "saas_button.text= Contact Us",
                   "k8s_button.text= Contact Us",
                   "aws_summary_label.text=<html><head/><body><p>No installation required and runs 100% private on "
                   "your AWS account. </p></body></html>",
                   "container_summary_label.text=<html><head/><body><p>Runs offline on your computer using Docker or "
                   "Podman container technology.</p></body></html>",
                   "saas_summary_label.text=<html><head/><body><p>Service fully operated by Tavrix AI. Perfect for "
                   "small to medium-sized workloads.</p></body></html>",
                   "k8s_header_label1.text=<html><head/><body><p>Runs on AWS, Azure, Google Cloud or your private data "
                   "center. Most flexible and powerful.</p></body></html>"};
  // A button's icon size comes from the style, so it is read from a fresh button and not written
  // as a number. The expected text then fits the platform the test runs on. The buttons of the
  // cloud page differ, since their form sets 32x32 or 24x24 itself.
  const QString default_icon_size = prop_text(std::make_unique<QPushButton>().get(), "iconSize");
  // Repeats the same expectations for the four groups. The summary is named through g.summary, so
  // for k8s the wrap setting is checked on k8s_header_label1. Because the summaries wrap, the page
  // can be made narrower than their longest line, unlike the page's introduction, which does not
  // wrap.
  for (const NodeGroup& g : NODE_GROUPS) {
    home << g.prefix + "_groupbox.sizePolicy=Preferred/Fixed"
         << g.prefix + "_groupbox.title=" << g.prefix + "_header_widget.sizePolicy=Preferred/Fixed"
         << g.prefix + "_header_img_label.sizePolicy=Fixed/Fixed"
         << g.prefix + "_header_img_label.text=" << g.prefix + "_header_img_label.scaledContents=false"
         << g.prefix + "_header_img_label.maximumSize=16777215x16777215"
         << g.prefix + "_header_label.sizePolicy=Preferred/Fixed" << g.prefix + "_header_label.font=bold"
         << g.prefix + "_button.sizePolicy=Fixed/Fixed" << g.prefix + "_button.iconSize=" + default_icon_size
         << g.summary + ".sizePolicy=Preferred/Preferred" << g.summary + ".wordWrap=true"
         << g.summary + ".openExternalLinks=true";
  }
  QTest::newRow("node home") << "node_home" << home;
}

// Each entry of the row is looked up and compared by the shared check, on a form built for this
// row.
void TestFormsSettings::properties() { FORMS.properties(); }

// Names the picture each label, button or combo box item must show. The settings shell and the
// general page have no rows, as no picture is expected from them.
void TestFormsSettings::pictures_data() {
  QTest::addColumn<QString>("form");
  QTest::addColumn<QStringList>("pictures");  // "object=resource"; "object#i" for a combo box item
  QTest::newRow("k8s conf") << "k8s_conf"
                            << QStringList{"cloud_header_img_label=:/rc/img/toolbar/cloud.png",
                                           "tvx_cloud_header_img_label=:/rc/img/logos/tavrix_cloud.png",
                                           "enterprise_cloud_header_img_label=:/rc/img/logos/enterprise_cloud.png",
                                           "aws_mp_header_img_label=:/rc/img/logos/aws_cloud.png",
                                           "local_header_img_label=:/rc/img/logos/local_cloud.png",
                                           "ent_cloud_button=:/rc/img/other/contact_us.png",
                                           "aws_button=:/rc/img/other/aws.png",
                                           "container_button=:/rc/img/other/docker.png",
                                           "k8s_add_new_button=:/rc/img/other/login.png",
                                           "change_password_button=:/rc/img/other/change_password.png",
                                           "k8s_edit_button=:/rc/img/mini/pencil.png",
                                           "k8s_delete_button=:/rc/img/toolbar/cancel.png"};
  QTest::newRow("k8s login") << "k8s_login"
                             << QStringList{"header_icon_label=:/rc/img/other/login.png",
                                            "forgot_password_button=:/rc/img/other/forgot_password.png"};
  QTest::newRow("aws") << "aws_user"
                       << QStringList{"create_aws_acct_img_label=:/rc/img/other/aws.png",
                                      "create_user_button=:/rc/img/other/aws.png",
                                      "existing_user_img_label=:/rc/img/other/aws.png"};
  // The numbers after "#" are positions in the engine list: 0 is Docker and 1 is Podman. Changing
  // the order of the items in the form means changing it here too.
  QTest::newRow("container") << "container"
                             << QStringList{"container_eng_combo#0=:/rc/img/other/docker.png",
                                            "container_eng_combo#1=:/rc/img/other/podman.png",
                                            "refresh_container_status_button=:/rc/img/toolbar/refresh.png",
                                            "container_header_img_label=:/rc/img/other/container.png",
                                            "container_header_ok_img_label=:/rc/img/toolbar/checked.png",
                                            "tvx_container_header_img_label=:/rc/img/tavrix_32_32.png",
                                            "tvx_container_header_ok_img_label=:/rc/img/toolbar/checked.png",
                                            "pull_button=:/rc/img/other/download_simple.png",
                                            "refresh_tvx_container_images_button=:/rc/img/toolbar/refresh.png"};
  QTest::newRow("network") << "network" << QStringList{"network_img_label=:/rc/img/other/network.png"};
  // Several widgets share a picture: aws_button and container_button have the same one, and so do
  // saas_button and k8s_button. The check compares pixels, so it cannot tell two resources with
  // equal content apart.
  QTest::newRow("node home") << "node_home"
                             << QStringList{"node_home_header_img_label=:/rc/img/toolbar/cloud.png",
                                            "aws_header_img_label=:/rc/img/other/aws.png",
                                            "container_header_img_label=:/rc/img/other/container.png",
                                            "saas_header_img_label=:/rc/img/other/saas.png",
                                            "k8s_header_img_label=:/rc/img/other/k8s.png",
                                            "aws_button=:/rc/img/other/power_on.png",
                                            "container_button=:/rc/img/other/power_on.png",
                                            "saas_button=:/rc/img/other/contact_us.png",
                                            "k8s_button=:/rc/img/other/contact_us.png"};
}

// Compares what a widget shows with the picture loaded from the resource, pixel by pixel. The file
// a pixmap came from cannot be read back from the widget, so the content has to stand in for the
// path.
void TestFormsSettings::pictures() {
  QFETCH(QString, form);
  QFETCH(QStringList, pictures);
  Form f = FORMS.build(form);
  for (const QString& entry : pictures) {
    // Splits at the first equals sign. "container_eng_combo#1=" followed by a path gives the
    // target "container_eng_combo#1" and the path; section with no end index takes the rest of the
    // string, so an equals sign in the path would be kept.
    const QString target = entry.section('=', 0, 0), path = entry.section('=', 1);
    // Cuts off the item number. A target without "#" has a single section and comes through
    // unchanged.
    const QString name = target.section('#', 0, 0);
    auto* w = f.top->findChild<QWidget*>(name);
    QVERIFY2(w, qPrintable(name));
    const QImage want = QPixmap(path).toImage();
    // A missing resource loads as a null image. Checking the expected side first reports the path;
    // otherwise a widget with no picture would match a picture that does not exist.
    QVERIFY2(!want.isNull(), qPrintable(path));
    QImage got;
    // Labels hold a pixmap, and combo box items and buttons hold an icon. Whatever is neither a
    // label nor a combo box is treated as a button by a static_cast, so a table entry may name no
    // other kind of widget.
    if (auto* label = qobject_cast<QLabel*>(w)) {
      got = label->pixmap().toImage();
    } else {
      // An icon holds the one picture for the normal, off state.
      const QIcon icon = qobject_cast<QComboBox*>(w)
                             ? static_cast<QComboBox*>(w)->itemIcon(target.section('#', 1).toInt())
                             : static_cast<QAbstractButton*>(w)->icon();
      // The icon must have exactly one size, that of the picture itself. This also makes the next
      // line exact: asking for that size returns the stored pixels with no scaling.
      QCOMPARE(icon.availableSizes(QIcon::Normal, QIcon::Off), QList<QSize>{want.size()});
      got = icon.pixmap(want.size()).toImage();
    }
    // Both images are brought to one pixel format first. The same picture may be held in different
    // formats on the two paths, and QImage compares images of different formats as unequal.
    QVERIFY2(got.convertToFormat(QImage::Format_ARGB32) == want.convertToFormat(QImage::Format_ARGB32),
             qPrintable(entry));
  }
}

void TestFormsSettings::retranslate_keeps_changed_texts_data() {
  QTest::addColumn<QString>("form");
  for (const QString& form : FORM_NAMES) QTest::newRow(qPrintable(form)) << form;
}

// Checks that a retranslation leaves later changes alone. It overwrites the texts as a controller
// would, takes a snapshot, runs the form's retranslate step and compares. A form that set its
// texts in that step would bring back its own wording here.
void TestFormsSettings::retranslate_keeps_changed_texts() {
  QFETCH(QString, form);
  Form f = FORMS.build(form);
  // One marker text is used throughout, so any original text that returns stands out from it.
  overwrite_texts(f.top.get(), QStringLiteral("set by the controller"));
  // Tab titles and combo box items too.
  for (auto* tabs : f.top->findChildren<QTabWidget*>())
    for (int i = 0; i < tabs->count(); ++i) tabs->setTabText(i, "set by the controller");
  for (auto* combo : f.top->findChildren<QComboBox*>())
    for (int i = 0; i < combo->count(); ++i) combo->setItemText(i, "set by the controller");
  // Taken after the overwriting and not before, so the comparison is against the changed state.
  const auto before = texts(f.top.get());
  f.retranslate();
  // Compares the whole collection at once. The tab titles and combo box items are read again one
  // by one below, just as they were written one by one above; on forms without tabs or combo boxes
  // those loops do nothing.
  QCOMPARE(texts(f.top.get()), before);
  for (auto* tabs : f.top->findChildren<QTabWidget*>())
    for (int i = 0; i < tabs->count(); ++i) QCOMPARE(tabs->tabText(i), "set by the controller");
  for (auto* combo : f.top->findChildren<QComboBox*>())
    for (int i = 0; i < combo->count(); ++i) QCOMPARE(combo->itemText(i), "set by the controller");
}

// Building a page clears a window title that the widget already had. This runs outside FORMS
// because the title has to be there before setupUi is called, while FORMS.build returns a form
// that is already built.
void TestFormsSettings::title_set_before_building_goes() {
  QWidget general, network;
  // Any text that is not empty will do. Without it the test would prove nothing, because a new
  // widget has an empty title anyway.
  general.setWindowTitle("before");
  network.setWindowTitle("before");
  Ui_SettingsGeneralWidget general_ui;
  Ui_SettingsNetworkWidget network_ui;
  general_ui.setupUi(&general);
  network_ui.setupUi(&network);
  // An empty title is expected, not just a different one. Qt treats a null and an empty QString as
  // equal, so it does not matter which of the two the form sets.
  QCOMPARE(general.windowTitle(), QString());
  QCOMPARE(network.windowTitle(), QString());
}

// The two lists share no name and together cover all line edits of the form, six in the sign-in
// dialog and eight on the network page. An input added to one of these forms has to be put in one
// of the lists to be checked.
void TestFormsSettings::passwords_are_masked_data() {
  QTest::addColumn<QString>("form");
  QTest::addColumn<QStringList>("masked");
  QTest::addColumn<QStringList>("shown");
  QTest::newRow("login") << "k8s_login"
                         << QStringList{"password_current_line_edit", "password_line_edit", "password_again_line_edit"}
                         << QStringList{"host_url_line_edit", "email_line_edit", "password_reset_line_edit"};
  QTest::newRow("network") << "network" << QStringList{"proxy_password_edit", "proxy_password_repeat_edit"}
                           << QStringList{"proxy_host_edit",       "proxy_port_edit", "proxy_user_edit",
                                          "proxy_custom_ssh_edit", "aws_vpc_edit",    "aws_subnet_edit"};
}

// Types into each input and looks at what would be drawn. This goes one step beyond the echoMode
// entries in the property table, because it tests the effect and not the setting.
void TestFormsSettings::passwords_are_masked() {
  QFETCH(QString, form);
  QFETCH(QStringList, masked);
  QFETCH(QStringList, shown);
  Form f = FORMS.build(form);
  show(f.top.get(), f.top->size());
  for (const QString& name : masked + shown) {
    auto* edit = f.top->findChild<QLineEdit*>(name);
    QVERIFY2(edit, qPrintable(name));
    edit->setFocus();
    // The keys go to the input itself. The inputs start empty, so the text must equal the typed
    // string exactly; an input that refused the space or the letters would fail in the next
    // comparison.
    QTest::keyClicks(edit, "s3cret pw");
    QCOMPARE(edit->text(), "s3cret pw");
    // One comparison serves both lists. Where the name is in shown, the displayed text must equal
    // the real one; where it is in masked, the two must differ.
    QCOMPARE(edit->displayText() == edit->text(), shown.contains(name));
    // Differing is not enough for a password, since one changed character would do for that. So
    // none of the typed characters may appear in the display. The space is left out of this check,
    // although it is part of the text that was typed.
    if (masked.contains(name))
      for (QChar c : QString("s3cretpw")) QVERIFY2(!edit->displayText().contains(c), qPrintable(name));
  }
}

// Checks the empty shell that the pages are put into: two bare tabs, two buttons wired to the
// dialog, and the size limit.
void TestFormsSettings::settings_dialog_shell() {
  Form f = FORMS.build("settings");
  // The cast is valid because the "settings" entry of FORMS is built on form_checks::Host. Another
  // base class in that entry would make it invalid without an error from the compiler.
  auto* host = static_cast<form_checks::Host*>(f.top.get());
  auto* tabs = host->findChild<QTabWidget*>("tab_holder");
  QCOMPARE(tabs->count(), 2);
  QCOMPARE(tabs->tabText(0), "Tab 1");
  QCOMPARE(tabs->tabText(1), "Tab 2");
  QCOMPARE(tabs->widget(0)->objectName(), "tab");
  QCOMPARE(tabs->widget(1)->objectName(), "tab_2");
  QCOMPARE(tabs->currentIndex(), 0);
  // The pages have neither a layout nor child objects. Code that fills a tab can therefore install
  // its own layout; a widget that already had one would not accept a second.
  for (int i = 0; i < 2; ++i) {
    QVERIFY(!tabs->widget(i)->layout());
    QVERIFY(tabs->widget(i)->children().isEmpty());
  }
  auto* box = host->findChild<QDialogButtonBox*>("button_box");
  // Counts the buttons so that an extra one is noticed. The clicks below ask for Save and Cancel
  // by role and would not see a third.
  QCOMPARE(box->buttons().size(), 2);

  // Save and Cancel run the dialog class's own accept and reject.
  show(host, QSize(700, 700));
  // After this click the counters must read 1 and 0, and after Cancel 1 and 1. Looking at both
  // numbers each time shows that a button runs its own handler and not the other one as well.
  QTest::mouseClick(box->button(QDialogButtonBox::Save), Qt::LeftButton);
  QCOMPARE(host->accepted, 1);
  QCOMPARE(host->rejected, 0);
  QTest::mouseClick(box->button(QDialogButtonBox::Cancel), Qt::LeftButton);
  QCOMPARE(host->accepted, 1);
  QCOMPARE(host->rejected, 1);
  // Side by side on one row.
  QCOMPARE(box->button(QDialogButtonBox::Save)->y(), box->button(QDialogButtonBox::Cancel)->y());
  // Narrower or lower than 650 is refused.
  host->resize(100, 100);
  // Both directions are below the minimum, so 100x100 becomes 650x650. Unlike the earlier resize
  // test this one works on a dialog that is on screen, with its layout active.
  QCOMPARE(host->size(), QSize(650, 650));
}

// The four radio buttons have the same parent, and Qt makes such buttons exclusive on its own,
// without a button group. Moving one of them into another widget would end that, and this test
// would show it.
void TestFormsSettings::cloud_options_are_exclusive() {
  Form f = FORMS.build("k8s_conf");
  // The buttons need their real positions before they are clicked, since a mouse click is aimed at
  // a point inside the widget.
  show(f.top.get(), QSize(890, 984));
  const QStringList radios{"tvx_cloud_radio", "enterprise_cloud_radio", "aws_mp_radio", "local_radio"};
  for (const QString& clicked : radios) {
    QTest::mouseClick(f.top->findChild<QRadioButton*>(clicked), Qt::LeftButton);
    // All four are read after each click, sixteen checks in total. The first click lands on the
    // button that starts checked and must leave it checked, as a radio button in a group cannot be
    // switched off by clicking it.
    for (const QString& r : radios) QCOMPARE(f.top->findChild<QRadioButton*>(r)->isChecked(), r == clicked);
  }
}

// Gives the full focus sequence of each form. By default it follows the order in which widgets are
// created, not where they stand, so a form whose widgets are created in another order changes here
// even if it looks the same.
void TestFormsSettings::focus_order_data() {
  QTest::addColumn<QString>("form");
  QTest::addColumn<QStringList>("focus");  // named widgets in focus order
  QTest::newRow("settings") << "settings" << QStringList{"tab_holder"};
  // The service buttons are built before the list below which they stand.
  QTest::newRow("k8s conf") << "k8s_conf"
                            << QStringList{"tvx_cloud_radio",  "enterprise_cloud_radio", "aws_mp_radio",
                                           "local_radio",      "ent_cloud_button",       "aws_button",
                                           "container_button", "k8s_add_new_button",     "change_password_button",
                                           "k8s_edit_button",  "k8s_delete_button",      "k8s_cluster_list_widget"};
  // The grid of this dialog is filled out of row order, yet the focus goes down the rows from 0 to
  // 6 and then to the button below. So the order has to be set explicitly, because creation order
  // alone would not give it.
  QTest::newRow("k8s login") << "k8s_login" << QStringList{"host_url_line_edit",       "email_line_edit",
                                                           "password_reset_line_edit", "password_current_line_edit",
                                                           "password_line_edit",       "password_again_line_edit",
                                                           "save_password_checkbox",   "forgot_password_button"};
  QTest::newRow("aws") << "aws_user" << QStringList{"create_user_button", "config_combobox", "delete_push_button"};
  // The notice's links are reached from the keyboard; the engine row is built before the check box. The
  // command takes focus on a click only.
  QTest::newRow("container") << "container" << QStringList{"container_not_ready_label",
                                                           "container_eng_combo",
                                                           "refresh_container_status_button",
                                                           "enable_containers_check",
                                                           "pull_button",
                                                           "refresh_tvx_container_images_button",
                                                           "tvx_container_image_label"};
  // The tab order moves the VPC fields before the proxy fields; the check box keeps its place.
  QTest::newRow("network") << "network" << QStringList{"bypass_ssl_verification", "aws_vpc_edit",
                                                       "aws_subnet_edit",         "proxy_host_edit",
                                                       "proxy_port_edit",         "proxy_user_edit",
                                                       "proxy_password_edit",     "proxy_password_repeat_edit",
                                                       "proxy_custom_ssh_edit"};
  QTest::newRow("general") << "general"
                           << QStringList{"warn_for_unsaved_checkbox", "debug_mode_check_box",
                                          "verbose_logging_threading_check_box", "verbose_logging_networking_check_box",
                                          "verbose_logging_log_websocket_traffic_kb_edit"};
  // One button per group, from top to bottom. The group boxes and labels on this page are not
  // stops of their own.
  QTest::newRow("node home") << "node_home"
                             << QStringList{"aws_button", "container_button", "saas_button", "k8s_button"};
}

// Reads the focus chain without sending keys, so it covers forms as a whole, including widgets
// that tab_chain does not visit.
void TestFormsSettings::focus_order() {
  QFETCH(QString, form);
  QFETCH(QStringList, focus);
  Form f = FORMS.build(form);
  // The namespace has to be written out. Inside this member function the bare name focus_order
  // means the test slot itself, which takes no argument.
  QStringList order = form_checks::focus_order(f.top.get());
  // The cast gives null when the parent is not a tab bar, which keeps the name in the list. On
  // forms without tabs nothing is removed.
  order.removeIf([&](const QString& name) {  // the tab bar's own scroll buttons
    return qobject_cast<QTabBar*>(f.top->findChild<QWidget*>(name)->parentWidget());
  });
  QCOMPARE(order, focus);
}

// Covers two things particular to the container page: which group lies on top, and how the command
// label reacts to keys.
void TestFormsSettings::container_groups_stack_engine_first() {
  Form f = FORMS.build("container");
  // The children list is also the stacking order, from bottom to top, and raising a widget moves
  // it to the end. The layout is a child as well and is skipped because it is not a widget.
  QStringList stack;
  for (QObject* o : f.top->children())
    if (o->isWidgetType()) stack << o->objectName();
  // The image group is raised, then the engine group above it.
  QCOMPARE(stack, (QStringList{"tvx_image_groupbox", "container_groupbox"}));
  // The command can be selected and copied, not edited.
  auto* command = f.top->findChild<QLabel*>("pull_command_label");
  show(f.top.get(), f.top->size());
  // Focus is set by hand, since the Tab key does not reach this label. Without focus the label
  // would have no part in keyboard selection.
  command->setFocus();
  // Select all must pick up the whole command, so that one copy yields the full text.
  QTest::keyClick(command, Qt::Key_A, Qt::ControlModifier);
  QCOMPARE(command->selectedText(), command->text());
  // A label with an editable text would take the letter or replace the selection with it. The
  // comparison after it shows that the command is unchanged.
  QTest::keyClicks(command, "x");
  QCOMPARE(command->text(), "docker pull " + tavrixcore::CoreDef::WORKER_IMAGE_REPOSITORY + ":latest");
}

// Covers the two forms whose order is worth walking by hand. The network chain starts at
// aws_vpc_edit and not at the check box in front of it, because the test can begin at any widget
// and follows on from there.
void TestFormsSettings::tab_chain_data() {
  QTest::addColumn<QString>("form");
  QTest::addColumn<QStringList>("chain");
  QTest::newRow("login") << "k8s_login" << QStringList{"host_url_line_edit",       "email_line_edit",
                                                       "password_reset_line_edit", "password_current_line_edit",
                                                       "password_line_edit",       "password_again_line_edit",
                                                       "save_password_checkbox",   "forgot_password_button"};
  QTest::newRow("network") << "network"
                           << QStringList{"aws_vpc_edit",
                                          "aws_subnet_edit",
                                          "proxy_host_edit",
                                          "proxy_port_edit",
                                          "proxy_user_edit",
                                          "proxy_password_edit",
                                          "proxy_password_repeat_edit",
                                          "proxy_custom_ssh_edit"};
}

// Presses the Tab key for real, where focus_order reads the chain. A widget that swallowed the
// key, or one that was disabled, would break this walk while the chain still looked right.
void TestFormsSettings::tab_chain() {
  QFETCH(QString, form);
  QFETCH(QStringList, chain);
  Form f = FORMS.build(form);
  show(f.top.get(), f.top->size());
  // Keyboard focus belongs to the active window. Without activation QApplication::focusWidget may
  // be null, so the test waits until the window is active before it sets focus.
  f.top->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(f.top.get()));
  auto* first = f.top->findChild<QWidget*>(chain.first());
  first->setFocus(Qt::OtherFocusReason);
  // Confirms the starting point, so that a problem with focus is reported here and not as a wrong
  // sequence later.
  QCOMPARE(QApplication::focusWidget(), first);
  QStringList seen{first->objectName()};
  // The first widget is already in the list, so one key fewer than the length is sent: eight names
  // take seven key presses.
  for (int i = 1; i < chain.size(); ++i) {
    // The key goes to whichever widget has focus at that moment, as it would for a user, and not
    // to the one the table expects.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    seen << QApplication::focusWidget()->objectName();
  }
  QCOMPARE(seen, chain);
}

// Lists visible text and address for all links of a form, in order. Forms without links have a row
// with an empty list, which makes a link added to them later fail until it is entered here.
void TestFormsSettings::links_data() {
  QTest::addColumn<QString>("form");
  QTest::addColumn<QStringList>("links");  // "label: text -> address", every link of the form
  QTest::newRow("k8s conf") << "k8s_conf"
                            << QStringList{"cloud_explanation_header_label: Learn more -> tavrix-docs:cloud/index.html",
                                           "cloud_explanation_header_label: Comparison Table -> "
                                           "tavrix-docs:cloud/index.html#compare",
                                           "k8s_group_footer: Learn more -> tavrix-docs:cloud/index.html"};
  QTest::newRow("k8s login") << "k8s_login" << QStringList{};
  QTest::newRow("aws") << "aws_user"
                       << QStringList{
                              "create_aws_acct_desc: Create an Amazon Web Services (AWS) cloud account -> "
                              "https://portal.aws.amazon.com/billing/signup",
                              "create_aws_acct_desc: View our step-by-step AWS account creation guide -> "
                              "tavrix-docs:setup/index.html#aws-account"};
  // The image group is raised above the engine group among the page's children.
  QTest::newRow("container") << "container"
                             << QStringList{
                                    "tvx_container_image_label: container setup guide. -> "
                                    "tavrix-docs:setup/index.html#local-container",
                                    "container_not_ready_label: install docker desktop -> "
                                    "https://docs.docker.com/get-started/get-docker/",
                                    "container_not_ready_label: install podman desktop -> "
                                    "https://podman-desktop.io/"};
  QTest::newRow("network") << "network" << QStringList{};
  QTest::newRow("general") << "general" << QStringList{};
  QTest::newRow("node home") << "node_home"
                             << QStringList{"header_label: check our help page -> tavrix-docs:index.html"};
}

// Collects the links from the texts of all labels in the form, by way of links_of.
void TestFormsSettings::links() {
  QFETCH(QString, form);
  QFETCH(QStringList, links);
  Form f = FORMS.build(form);
  QStringList found;
  // Labels come in the order of the object tree, and the links of one label in reading order.
  // Since the comparison is between lists, raising a widget changes the result as well as editing
  // a text.
  for (QLabel* label : f.top->findChildren<QLabel*>())
    for (const QString& l : links_of(label->text())) found << label->objectName() + ": " + l;
  QCOMPARE(found, links);
}

// A selection of links with both kinds of address, help pages and web sites. The address must be
// written exactly as in the label, because the scan compares it with the hovered link as a string.
void TestFormsSettings::link_click_reaches_its_handler_data() {
  QTest::addColumn<QString>("form");
  QTest::addColumn<QString>("label");
  QTest::addColumn<QString>("address");
  // The second link of its label, and the harder one to hit: the first has the same page without
  // the fragment. A comparison by prefix would stop at the wrong one.
  QTest::newRow("cloud compare") << "k8s_conf"
                                 << "cloud_explanation_header_label"
                                 << "tavrix-docs:cloud/index.html#compare";
  QTest::newRow("cloud footer") << "k8s_conf"
                                << "k8s_group_footer"
                                << "tavrix-docs:cloud/index.html";
  QTest::newRow("aws sign-up") << "aws_user"
                               << "create_aws_acct_desc"
                               << "https://portal.aws.amazon.com/billing/signup";
  QTest::newRow("aws guide") << "aws_user"
                             << "create_aws_acct_desc"
                             << "tavrix-docs:setup/index.html#aws-account";
  QTest::newRow("docker install") << "container"
                                  << "container_not_ready_label"
                                  << "https://docs.docker.com/get-started/get-docker/";
  QTest::newRow("container guide") << "container"
                                   << "tvx_container_image_label"
                                   << "tavrix-docs:setup/index.html#local-container";
  QTest::newRow("node home help") << "node_home"
                                  << "header_label"
                                  << "tavrix-docs:index.html";
}

// Clicks a link in a shown form and looks at which handler receives it. The labels open links by
// themselves through QDesktopServices, so catching the address there tests the whole way without
// starting a browser.
void TestFormsSettings::link_click_reaches_its_handler() {
  QFETCH(QString, form);
  QFETCH(QString, label);
  QFETCH(QString, address);
  Form f = FORMS.build(form);
  show(f.top.get(), f.top->size());
  // Two catchers, one per scheme, so the test can tell not only that an address was opened but
  // also that it went the right way.
  tavrix_test::UrlCatcher docs, web;
  // A handler is registered for the whole application by scheme, with a receiver and the name of
  // the slot to call. From here until it is unset, every address with that scheme goes to the
  // catcher.
  QDesktopServices::setUrlHandler("tavrix-docs", &docs, "open");
  QDesktopServices::setUrlHandler("https", &web, "open");
  auto* l = f.top->findChild<QLabel*>(label);
  QVERIFY(l);
  // The result is kept and examined only after both handlers are gone. A check at this point would
  // leave the function on a miss with handlers still pointing at local objects.
  const bool clicked = click_link(l, address);
  QDesktopServices::unsetUrlHandler("tavrix-docs");
  QDesktopServices::unsetUrlHandler("https");
  QVERIFY2(clicked, qPrintable(address));
  const QUrl url(address);
  // The scheme picks the catcher: an https address must be in web, and one for the help pages in
  // docs. The list must hold that address alone, so a link opened twice by one click would fail,
  // and the fragment has to arrive unchanged.
  QCOMPARE((url.scheme() == "https" ? web : docs).urls, QList<QUrl>{url});
  // The same choice turned round: the other catcher must have received nothing.
  QVERIFY((url.scheme() == "https" ? docs : web).urls.isEmpty());
}

// Each row gives a window size and conditions on the geometry after layout. A condition names a
// widget and x, y, w, h or r, its right edge, and compares it with a number or with the same kind
// of value of another widget. The numbers are loose bounds, since exact sizes depend on font and
// style.
void TestFormsSettings::limits_hold_on_screen_data() {
  form_checks::FormTable<QWidget>::limits_columns();  // see check_limits
  // Far larger than the natural size, so the fixed limits become visible: the logos stay within
  // 75x75, the list stays low but spans at least 1300 of the 1400 pixels, and the buttons keep
  // their order from left to right. The vertical conditions put the list above its buttons,
  // although it is built after them.
  QTest::newRow("conf large") << "k8s_conf" << QSize(1400, 1600)
                              << QStringList{"tvx_cloud_header_img_label.w<=75",
                                             "tvx_cloud_header_img_label.h<=75",
                                             "local_header_img_label.w<=75",
                                             "k8s_cluster_list_widget.h<=75",
                                             "k8s_cluster_list_widget.w>=1300",
                                             "k8s_group_header.y<k8s_cluster_list_widget.y",
                                             "k8s_cluster_list_widget.y<k8s_add_new_widget.y",
                                             "k8s_add_new_widget.y<k8s_group_footer.y",
                                             "k8s_group_footer.y<1100",
                                             "tvx_cloud_radio.y==local_radio.y",
                                             "local_radio.r<700",
                                             "ent_cloud_button.x>400",
                                             "container_button.r<1000",
                                             "ent_cloud_button.r<aws_button.x",
                                             "aws_button.r<container_button.x",
                                             "k8s_delete_button.r<700"};
  // Asks for less than the minimum, so the dialog stops at its minimum width of 450 at least. The
  // check box must start where the inputs do, since both stand in column 3 of the grid, and the
  // two ends of the button row must not overlap.
  QTest::newRow("login narrow") << "k8s_login" << QSize(100, 100)
                                << QStringList{"host_url_line_edit.x>host_url_label.x",
                                               "save_password_checkbox.x==password_line_edit.x",
                                               "forgot_password_button.r<button_box.x"};
  // Of 1200 pixels the input must receive more than 800, because the labels do not expand. The
  // height bounds of 40 show that inputs and title stay one line high in a window 600 high.
  QTest::newRow("login wide") << "k8s_login" << QSize(1200, 600)
                              << QStringList{"host_url_line_edit.w>800", "host_url_line_edit.h<40",
                                             "header_label.h<40"};
  // The groups keep their heights at the top; the Delete button ends where the field column does.
  QTest::newRow("aws large") << "aws_user" << QSize(1200, 1400)
                             << QStringList{"create_aws_acct_img_label.w==32",
                                            "create_aws_acct_img_label.h==32",
                                            "existing_user_img_label.w==32",
                                            "create_aws_acct_group_box.y==0",
                                            "create_aws_acct_group_box.y<new_user_group_box.y",
                                            "new_user_group_box.y<existing_user_group_box.y",
                                            "existing_user_group_box.h<400",
                                            "new_user_group_box.h<100",
                                            "create_user_button.w<400",
                                            "config_label.x<config_combobox.x",
                                            "region_value_label.w>900",
                                            "config_combobox.w>900",
                                            "delete_push_button.r==config_combobox.r",
                                            "delete_push_button.w<200"};
  // Header, check box, engine row and notice from the top, whatever the order they were built in.
  QTest::newRow("container large") << "container" << QSize(1400, 1000)
                                   << QStringList{"container_header_widget.y<enable_containers_check.y",
                                                  "enable_containers_check.y<container_engine_widget.y",
                                                  "container_engine_widget.y<container_not_ready_widget.y",
                                                  "container_groupbox.y<tvx_image_groupbox.y",
                                                  "tvx_image_groupbox.h<400",
                                                  "container_groupbox.h<400",
                                                  "container_eng_label.r<container_eng_combo.x",
                                                  "container_eng_combo.r<container_ready_label.x",
                                                  "container_ready_label.r<refresh_container_status_button.x",
                                                  "refresh_container_status_button.r<700",
                                                  "container_header_label.w>1000",
                                                  "container_header_ok_img_label.r>1300",
                                                  "tvx_container_header_label.w>1000",
                                                  "tvx_container_header_ok_img_label.r>1300",
                                                  "pull_button.r<refresh_tvx_container_images_button.x",
                                                  "refresh_tvx_container_images_button.r<900",
                                                  "tvx_container_image_label.y<pull_command_label.y",
                                                  "pull_command_label.w<600"};
  // The inputs with a maximum width stay small while the ones without it exceed 1000. The vertical
  // conditions confirm the rows of the two grids, whose items are added in a different order, and
  // the last two show the note starting with the label column and reaching beyond it.
  QTest::newRow("network large") << "network" << QSize(1400, 1000)
                                 << QStringList{"network_img_label.w==32",
                                                "network_img_label.h==32",
                                                "proxy_port_edit.w<=120",
                                                "proxy_user_edit.w<=200",
                                                "proxy_password_edit.w<=200",
                                                "proxy_password_repeat_edit.w<=200",
                                                "proxy_host_edit.w>1000",
                                                "proxy_custom_ssh_edit.w>1000",
                                                "aws_vpc_edit.w>1000",
                                                "proxy_host_edit.y<proxy_port_edit.y",
                                                "proxy_port_edit.y<proxy_user_edit.y",
                                                "proxy_user_edit.y<proxy_password_edit.y",
                                                "proxy_password_edit.y<proxy_password_repeat_edit.y",
                                                "proxy_password_repeat_edit.y<proxy_custom_ssh_edit.y",
                                                "proxy_group_box.y<groupBox.y",
                                                "aws_vpc_edit.y<aws_subnet_edit.y",
                                                "aws_subnet_edit.y<aws_vpc_note_label.y",
                                                "aws_vpc_note_label.x==aws_vpc_label.x",
                                                "aws_vpc_note_label.w>aws_vpc_label.w"};
  // The two groups keep a fixed height, under 100 and under 200 in a window 600 high. In the
  // traffic line the input stays at 50 or less and the last label takes the rest, more than 900.
  QTest::newRow("general wide") << "general" << QSize(1200, 600)
                                << QStringList{"verbose_logging_log_websocket_traffic_kb_edit.w<=50",
                                               "log_traffic_label.r<verbose_logging_log_websocket_traffic_kb_edit.x",
                                               "verbose_logging_log_websocket_traffic_kb_edit.r<log_traffic_label_2.x",
                                               "log_traffic_label_2.w>900",
                                               "confirmation_settings_group_box.h<100",
                                               "general_logging_group_box.h<200"};
  // The groups stand in the order of NODE_GROUPS with heights below 200. The title takes the spare
  // width, which leaves the button narrow and at the right edge, and the k8s summary lies below
  // its header widget.
  QTest::newRow("node home large") << "node_home" << QSize(1400, 1200)
                                   << QStringList{"aws_groupbox.y<container_groupbox.y",
                                                  "container_groupbox.y<saas_groupbox.y",
                                                  "saas_groupbox.y<k8s_groupbox.y",
                                                  "aws_groupbox.h<200",
                                                  "aws_header_label.w>1000",
                                                  "aws_button.r>1300",
                                                  "aws_button.w<200",
                                                  "k8s_header_label1.y>k8s_header_widget.y"};
}

// Shows each form at the size in its row and has the shared check evaluate the conditions.
void TestFormsSettings::limits_hold_on_screen() { FORMS.limits(); }

// Supplies main, which creates the application object that widgets require and then runs the slots
// of the class. The include after it brings in the generated meta-object code; it is needed here
// because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestFormsSettings)
#include "tst_forms_settings.moc"
