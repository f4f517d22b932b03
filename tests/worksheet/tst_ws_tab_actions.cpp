/*
 * Pins down what a worksheet tab puts in its menus, tool bars and pop-ups by comparing live
 * TabAction objects with a table of expected rows. One tab is built before the tests and shared by
 * them; each action is flattened by describe into a single line of text and its icon into a short
 * digest, so both can be compared as strings. The order of the actions is checked apart from their
 * properties, which are tested row by row under the action's name. A second, short-lived tab
 * covers the preview features, for which the preferences file is changed and then put back. The
 * dump slot goes the other way and prints rows in the table's form from the shared tab.
 */
#include <QDirIterator>
#include <QtTest>

#include <QCryptographicHash>
#include <QMenu>
#include <QToolBar>

#include "common/ws_fixture.h"
#include "foundation/app_conf.h"
#include "shell/tab_action.h"
#include "support/tab_host_window.h"
#include "support/test_support.h"
#include "tavrixcore/api_base/local_file_conn_conf.h"
#include "worksheet/ws_tab.h"

using namespace tavrixcore;

// The worksheet tab's commands as the bars show them: for every action, in creation order, its texts, icon,
// shortcut, placement (location, menu, toolbar and pop-up parents, drop-down) and the menus holding it.

namespace {

// An absent value and a stored "-" read the same in a row, while an empty string stays visible as
// nothing between two bars.
QString opt(const std::optional<QString>& v) { return v ? *v : QStringLiteral("-"); }

// A short digest of an icon's look; "-" without an icon.
QString icon_key(const std::optional<QIcon>& icon) {
  // An optional without a value and a QIcon that holds nothing count as the same case, so an
  // action may leave its icon out in either way and still match "-".
  if (!icon || icon->isNull()) return QStringLiteral("-");
  // The fixed size and pixel format make digests comparable between icons. ARGB32 uses four bytes
  // a pixel, so scan lines carry no padding whose content could vary: a full 24 by 24 image gives
  // 24 * 24 * 4 = 2304 bytes.
  const QImage img = icon->pixmap(QSize(24, 24)).toImage().convertToFormat(QImage::Format_ARGB32);
  // Copies the pixels out of the image, all scan lines in one block. The width and height are not
  // part of the hashed bytes.
  const QByteArray bytes(reinterpret_cast<const char*>(img.constBits()), img.sizeInBytes());
  // Eight of the 32 hex digits are kept, which is enough to tell a small set of icons apart and
  // keeps failure messages short.
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().left(8));
}

// The key of the bundle image at path ("-" for none): the rows name images, not pixels, which follow the
// installed rasterizer.
QString bundle_icon_key(const QString& path) {
  // The dash passes through unchanged because icon_key returns the same dash for an action without
  // an icon, so the two sides match.
  if (path == QLatin1String("-")) return path;
  QIcon icon;
  icon.addFile(path);
  // For a path that gives no icon the result contains the path itself. No eight-digit digest can
  // equal that text, so the comparison fails and the message names the image that was not found.
  // Otherwise the image takes the same route through icon_key as the action's icon, so both are
  // rendered alike.
  return icon.isNull() ? QStringLiteral("no image at ") + path : icon_key(icon);
}

// The menus and bars an action of the tab sits in, by object name (pop-up menus named after the tab id drop it).
QString holders(const QAction* a, int tab_id) {
  // Callers pass the actions unchecked, so null is a normal input here: an action without a tool
  // bar entry yields "tb:-".
  if (!a) return QStringLiteral("-");
  QStringList out;
  // An action added to a tool bar is associated with the bar and also with the button the bar
  // makes for it. That is why rows with a tool bar entry show both QToolBar and QToolButton.
  for (QObject* o : a->associatedObjects()) {
    QString n = o->objectName();
    // Objects without a name are listed by their runtime class, as in "QMenuBar". Giving such a
    // bar an object name later would change the rows that mention it.
    if (n.isEmpty()) n = QString::fromLatin1(o->metaObject()->className());
    // Makes the text independent of the tab's number. For id 7, "main_menu_tab_7__analyze" becomes
    // "main_menu_tab_N__analyze". The underscore after the number keeps the search exact, so
    // "tab_71_" is left alone. The id passed in must be that of the tab owning the action, or the
    // number stays in the text and the row no longer matches.
    out << n.replace(QStringLiteral("tab_%1_").arg(tab_id), QStringLiteral("tab_N_"));
  }
  // Sorting takes the order in which the action was added to its holders out of the comparison, so
  // "QToolBar,QToolButton" reads the same whichever came first.
  out.sort();
  return out.join(QLatin1Char(','));
}

// Joins fourteen fields with " | " in the order given at ActionRow::description. The result is
// compared as a whole string, so adding, dropping or moving a field here means changing every row
// of kActions and the two literal rows in the preview test. The last three fields carry the
// prefixes popup:, tb: and menu:, because their values would otherwise be hard to tell apart.
QString describe(const TabAction& a, int tab_id) {
  // May be null, as for sort_asc, which lives in the main menu alone. The row then reads
  // "no_toolbar" and "tb:-". When the entry exists, a menu attached to it is what makes the
  // difference between "toolbar_drop_down" and "toolbar".
  const QAction* tb = a.toolbar_action.data();
  return QStringList{a.text.value_or(QStringLiteral("-")),
                     opt(a.tooltip),
                     a.location,
                     opt(a.shortcut),
                     opt(a.menu_parent_name),
                     opt(a.toolbar_parent_name),
                     opt(a.popup_parent_name),
                     a.add_seperator_before ? QStringLiteral("sep_before") : QStringLiteral("-"),
                     a.add_seperator_after ? QStringLiteral("sep_after") : QStringLiteral("-"),
                     tb ? (tb->menu() ? QStringLiteral("toolbar_drop_down") : QStringLiteral("toolbar"))
                        : QStringLiteral("no_toolbar"),
                     a.on_action ? QStringLiteral("handler") : QStringLiteral("no_handler"),
                     QStringLiteral("popup:") + holders(a.popup_action.data(), tab_id),
                     QStringLiteral("tb:") + holders(tb, tab_id),
                     QStringLiteral("menu:") + (a.main_menu ? holders(a.main_menu->menuAction(), tab_id) : "-")}
      .join(QStringLiteral(" | "));
}

// One expected action. The table is read three times: for the order of names, as test data, and as
// the base list to which the preview test adds its entries. The position of a row is therefore
// part of the expectation.
struct ActionRow {
  // Serves as the lookup key in find and as the tag of the test row, so it has to be unique within
  // the table. Actions that appear in two menus have two names, such as code and code2.
  const char* name;
  // text | tip | location | shortcut | menu, toolbar and pop-up parents | separators | toolbar form | handler |
  // the menus and bars holding the pop-up entry, the toolbar entry and the main menu
  const char* description;
  // Compared by rendered look rather than by path, so two files that draw the same 24 by 24
  // picture are interchangeable here.
  const char* icon;  // the bundle image, "-" for none
};

// Every action of a worksheet tab, in creation order, with the preview features off (their Snippets entries
// then stay out).
const ActionRow kActions[] = {
    {"analyze",
     "Analyze | Statistical Analysis | both | - | - | - | - | - | - | toolbar_drop_down | handler | popup:- | "
     "tb:QToolBar,QToolButton | menu:QMenuBar",
     ":/rc/img/toolbar/analyze.png"},
    {"profile",
     "Profile | Advanced Data Profiling | both | - | analyze | analyze | - | - | - | toolbar | handler | "
     "popup:both_action_tab_N_both__analyze_popup,main_menu_tab_N__analyze | tb:QToolBar,QToolButton | menu:-",
     ":/rc/img/toolbar/profile.png"},
    {"graph",
     "Graph | - | both | - | analyze | analyze | - | - | - | toolbar | handler | "
     "popup:both_action_tab_N_both__analyze_popup,main_menu_tab_N__analyze | tb:QToolBar,QToolButton | menu:-",
     ":/rc/img/toolbar/line-chart.png"},
    {"groupby_columns_analyze",
     "Group By | Group By (Summarize) | both | - | analyze | analyze | - | - | - | toolbar | handler | "
     "popup:both_action_tab_N_both__analyze_popup,main_menu_tab_N__analyze | tb:QToolBar,QToolButton | menu:-",
     ":/rc/img/toolbar/tree.png"},
    {"time_sample_analyze",
     "Time Sample | Time Sample to summarize for time and a numeric column | both | - | analyze | analyze | - | - | - "
     "| toolbar | handler | popup:both_action_tab_N_both__analyze_popup,main_menu_tab_N__analyze | "
     "tb:QToolBar,QToolButton | menu:-",
     ":/rc/img/toolbar/time_sample.png"},
    {"stats",
     "Quick Stats | Quick Statistics | both | - | analyze | analyze | - | - | - | toolbar | handler | "
     "popup:both_action_tab_N_both__analyze_popup,main_menu_tab_N__analyze | tb:QToolBar,QToolButton | menu:-",
     ":/rc/img/toolbar/bellcurve.png"},
    {"pivot",
     "Quick Pivot | Quick Pivot Table to groupby and summarize | both | - | analyze | analyze | - | - | - | toolbar | "
     "handler | popup:both_action_tab_N_both__analyze_popup,main_menu_tab_N__analyze | tb:QToolBar,QToolButton | "
     "menu:-",
     ":/rc/img/toolbar/pivot-table.png"},
    {"data_prep",
     "Prepare | Data preparation and cleaning menu | both | - | - | - | - | - | - | toolbar_drop_down | handler | "
     "popup:- | tb:QToolBar,QToolButton | menu:QMenuBar",
     ":/rc/img/toolbar/prepare.png"},
    {"sort_column",
     "Sort | - | both | - | data_prep | data_prep | - | - | - | toolbar | handler | "
     "popup:both_action_tab_N_both__data_prep_popup,main_menu_tab_N__data_prep | tb:QToolBar,QToolButton | menu:-",
     ":/rc/img/toolbar/sort.png"},
    {"sort_asc",
     "Sort Ascending | - | main_menu | Ctrl+Down | data_prep | - | - | - | - | no_toolbar | handler | "
     "popup:main_menu_tab_N__data_prep | tb:- | menu:-",
     ":/rc/img/mini/sort_asc.png"},
    {"sort_desc",
     "Sort Descending | - | main_menu | Ctrl+Up | data_prep | - | - | - | - | no_toolbar | handler | "
     "popup:main_menu_tab_N__data_prep | tb:- | menu:-",
     ":/rc/img/mini/sort_desc.png"},
    {"filter_column",
     "Filter | - | both | Ctrl+F | data_prep | data_prep | - | - | - | toolbar | handler | "
     "popup:both_action_tab_N_both__data_prep_popup,main_menu_tab_N__data_prep | tb:QToolBar,QToolButton | menu:-",
     ":/rc/img/toolbar/filter.png"},
    {"toggle_visible_column",
     "Show / Hide | Show / Hide Columns | both | - | data_prep | data_prep | - | - | - | toolbar | handler | "
     "popup:both_action_tab_N_both__data_prep_popup,main_menu_tab_N__data_prep | tb:QToolBar,QToolButton | menu:-",
     ":/rc/img/toolbar/hide_column.png"},
    {"move_left_column",
     "Move Left | Move selected column(s) to left | both | Ctrl+Left | data_prep | data_prep | - | - | - | toolbar | "
     "handler | popup:both_action_tab_N_both__data_prep_popup,main_menu_tab_N__data_prep | tb:QToolBar,QToolButton | "
     "menu:-",
     ":/rc/img/toolbar/back.png"},
    {"move_right_column",
     "Move Right | Move selected column(s) to right | both | Ctrl+Right | data_prep | data_prep | - | - | - | toolbar "
     "| handler | popup:both_action_tab_N_both__data_prep_popup,main_menu_tab_N__data_prep | tb:QToolBar,QToolButton | "
     "menu:-",
     ":/rc/img/toolbar/move_right.png"},
    {"delete_column",
     "Delete | Delete selected column | both | - | data_prep | data_prep | - | - | - | toolbar | handler | "
     "popup:both_action_tab_N_both__data_prep_popup,main_menu_tab_N__data_prep | tb:QToolBar,QToolButton | menu:-",
     ":/rc/img/toolbar/delete_column.png"},
    {"rename_column",
     "Rename | Rename selected column | both | Ctrl+R | data_prep | data_prep | - | - | - | toolbar | handler | "
     "popup:both_action_tab_N_both__data_prep_popup,main_menu_tab_N__data_prep | tb:QToolBar,QToolButton | menu:-",
     ":/rc/img/toolbar/rename_column.png"},
    {"split_column",
     "Split | Split Column using a certain character or text | both | - | data_prep | data_prep | - | - | - | toolbar "
     "| handler | popup:both_action_tab_N_both__data_prep_popup,main_menu_tab_N__data_prep | tb:QToolBar,QToolButton | "
     "menu:-",
     ":/rc/img/toolbar/split_column.png"},
    {"convert_column_type",
     "Convert | Convert Data Type | both | - | data_prep | data_prep | - | - | - | toolbar | handler | "
     "popup:both_action_tab_N_both__data_prep_popup,main_menu_tab_N__data_prep | tb:QToolBar,QToolButton | menu:-",
     ":/rc/img/toolbar/convert-type.png"},
    {"missing",
     "Missing | Handle missing values | both | - | data_prep | data_prep | - | - | - | toolbar | handler | "
     "popup:both_action_tab_N_both__data_prep_popup,main_menu_tab_N__data_prep | tb:QToolBar,QToolButton | menu:-",
     ":/rc/img/toolbar/missing.png"},
    {"groupby_columns_data_prep",
     "Group By | Group By (Summarize) | both | - | data_prep | data_prep | - | - | - | toolbar | handler | "
     "popup:both_action_tab_N_both__data_prep_popup,main_menu_tab_N__data_prep | tb:QToolBar,QToolButton | menu:-",
     ":/rc/img/toolbar/tree.png"},
    {"time_sample_data_prep",
     "Time Sample | Time Sample to summarize for time and a numeric column | both | - | data_prep | data_prep | - | - "
     "| - | toolbar | handler | popup:both_action_tab_N_both__data_prep_popup,main_menu_tab_N__data_prep | "
     "tb:QToolBar,QToolButton | menu:-",
     ":/rc/img/toolbar/time_sample.png"},
    {"categorical_map",
     "Categorical | Map categorical values to index | both | - | data_prep | data_prep | - | - | - | toolbar | handler "
     "| popup:both_action_tab_N_both__data_prep_popup,main_menu_tab_N__data_prep | tb:QToolBar,QToolButton | menu:-",
     ":/rc/img/toolbar/categorical.png"},
    {"one_hot",
     "One Hot | One Hot Encoding for Categorical Columns | both | - | data_prep | data_prep | - | - | - | toolbar | "
     "handler | popup:both_action_tab_N_both__data_prep_popup,main_menu_tab_N__data_prep | tb:QToolBar,QToolButton | "
     "menu:-",
     ":/rc/img/toolbar/one_hot.png"},
    {"join",
     "Join | Join two Worksheets | both | - | data_prep | data_prep | - | - | - | toolbar | handler | "
     "popup:both_action_tab_N_both__data_prep_popup,main_menu_tab_N__data_prep | tb:QToolBar,QToolButton | menu:-",
     ":/rc/img/toolbar/join.png"},
    {"xl_prep",
     "Excel Prep | Data preparation using Excel | both | - | data_prep | data_prep | - | - | - | toolbar | handler | "
     "popup:both_action_tab_N_both__data_prep_popup,main_menu_tab_N__data_prep | tb:QToolBar,QToolButton | menu:-",
     ":/rc/img/toolbar/excel.png"},
    {"formula",
     "Formula | Add a Formula | both | - | data_prep | data_prep | - | - | - | toolbar | handler | "
     "popup:both_action_tab_N_both__data_prep_popup,main_menu_tab_N__data_prep | tb:QToolBar,QToolButton | menu:-",
     ":/rc/img/toolbar/function.png"},
    {"code",
     "Code | Run custom Python code | both | - | data_prep | data_prep | - | - | - | toolbar | handler | "
     "popup:both_action_tab_N_both__data_prep_popup,main_menu_tab_N__data_prep | tb:QToolBar,QToolButton | menu:-",
     ":/rc/img/logos/python_logo.svg"},
    {"sql",
     "Query | Run SQL query | both | - | data_prep | data_prep | - | - | - | toolbar | handler | "
     "popup:both_action_tab_N_both__data_prep_popup,main_menu_tab_N__data_prep | tb:QToolBar,QToolButton | menu:-",
     ":/rc/img/toolbar/sql.png"},
    {"open_ai_gpt",
     "GPT | Transform data using OpenAI GPT | both | - | data_prep | data_prep | - | - | - | toolbar | handler | "
     "popup:both_action_tab_N_both__data_prep_popup,main_menu_tab_N__data_prep | tb:QToolBar,QToolButton | menu:-",
     ":/rc/img/logos/open_ai_logo.png"},
    {"advanced_main",
     "Advanced | - | main_menu | - | - | - | - | - | - | no_toolbar | no_handler | popup:- | tb:- | menu:QMenuBar",
     "-"},
    {"code2",
     "Code | Run custom Python code | both | - | advanced_main | - | - | - | - | toolbar | handler | "
     "popup:main_menu_tab_N__advanced_main | tb:QToolBar,QToolButton | menu:-",
     ":/rc/img/logos/python_logo.svg"},
    {"sql2",
     "Query | Run SQL query | both | - | advanced_main | - | - | - | - | toolbar | handler | "
     "popup:main_menu_tab_N__advanced_main | tb:QToolBar,QToolButton | menu:-",
     ":/rc/img/toolbar/sql.png"},
    {"open_ai_gpt2",
     "GPT | Transform data using OpenAI GPT | both | - | advanced_main | - | - | - | - | toolbar | handler | "
     "popup:main_menu_tab_N__advanced_main | tb:QToolBar,QToolButton | menu:-",
     ":/rc/img/logos/open_ai_logo.png"},
    {"model",
     "Model | Create AI/ML models to predict the unknown | both | Ctrl+M | advanced_main | - | - | - | - | toolbar | "
     "handler | popup:main_menu_tab_N__advanced_main | tb:QToolBar,QToolButton | menu:-",
     ":/rc/img/toolbar/model.png"},
    {"predict",
     "Predict | Predict the unknown using AI/ML models | both | Ctrl+P | advanced_main | - | - | - | - | toolbar | "
     "handler | popup:main_menu_tab_N__advanced_main | tb:QToolBar,QToolButton | menu:-",
     ":/rc/img/toolbar/predict.png"},
    {"steps_main",
     "Steps | - | main_menu | - | - | - | - | - | - | no_toolbar | no_handler | popup:- | tb:- | menu:QMenuBar", "-"},
    {"steps",
     "Steps | View and update all the steps executed so far | both | - | steps_main | - | - | - | - | "
     "toolbar_drop_down | handler | popup:main_menu_tab_N__steps_main | tb:QToolBar,QToolButton | menu:-",
     ":/rc/img/toolbar/steps.png"},
    {"undo",
     "Undo | Undo last step | both | Ctrl+Z | steps_main | steps | - | - | - | toolbar | handler | "
     "popup:both_popup_action_tab_N_both__steps_popup,main_menu_tab_N__steps_main | tb:QToolBar,QToolButton | menu:-",
     ":/rc/img/mini/undo.png"},
    {"redo",
     "Redo | Redo last step that was undone | both | Ctrl+Y | steps_main | steps | - | - | - | toolbar | handler | "
     "popup:both_popup_action_tab_N_both__steps_popup,main_menu_tab_N__steps_main | tb:QToolBar,QToolButton | menu:-",
     ":/rc/img/mini/redo.png"},
    {"activity_log",
     "Logs | - | both | - | steps_main | steps | - | - | - | toolbar | handler | "
     "popup:both_popup_action_tab_N_both__steps_popup,main_menu_tab_N__steps_main | tb:QToolBar,QToolButton | menu:-",
     ":/rc/img/toolbar/activity_log.png"},
    {"activity_main",
     "Activity | - | main_menu | - | - | - | - | - | - | no_toolbar | no_handler | popup:- | tb:- | menu:QMenuBar",
     "-"},
    {"activity",
     "Activity | Open / close activity pane to view system logs and messages from all users | both | Ctrl+A | "
     "activity_main | - | - | - | - | toolbar_drop_down | handler | popup:main_menu_tab_N__activity_main | "
     "tb:QToolBar,QToolButton | menu:-",
     ":/rc/img/toolbar/activity.png"},
    {"view_user_comments_only",
     "View user comments only | View user comments only, eliminating system activities | both | - | activity_main | "
     "activity | - | - | - | toolbar | handler | "
     "popup:both_popup_action_tab_N_both__activity_popup,main_menu_tab_N__activity_main | tb:QToolBar,QToolButton | "
     "menu:-",
     ":/rc/img/mini/filter_green.png"},
    {"view_system_activities_only",
     "View system activities only | View system activities only, eliminating user comments | both | - | activity_main "
     "| activity | - | - | - | toolbar | handler | "
     "popup:both_popup_action_tab_N_both__activity_popup,main_menu_tab_N__activity_main | tb:QToolBar,QToolButton | "
     "menu:-",
     ":/rc/img/mini/filter_green.png"},
    {"view_system_activity_errors_only",
     "View system activity errors only | View system activities which are about errors only, eliminating all other "
     "activities | both | - | activity_main | activity | - | - | - | toolbar | handler | "
     "popup:both_popup_action_tab_N_both__activity_popup,main_menu_tab_N__activity_main | tb:QToolBar,QToolButton | "
     "menu:-",
     ":/rc/img/mini/filter_red.png"},
    {"view_all_activity_popup",
     "View all activities | View all activities without any filtering | both | - | activity_main | activity | - | - | "
     "- | toolbar | handler | popup:both_popup_action_tab_N_both__activity_popup,main_menu_tab_N__activity_main | "
     "tb:QToolBar,QToolButton | menu:-",
     ":/rc/img/toolbar/activity.png"},
    {"cloud_worker_config_main",
     "Worker | - | main_menu | - | - | - | - | - | - | no_toolbar | no_handler | popup:- | tb:- | menu:QMenuBar", "-"},
    {"cloud_worker_config",
     "Worker | View and configure Cloud Worker and sampling settings | both | - | cloud_worker_config_main | - | - | - "
     "| - | toolbar_drop_down | handler | popup:main_menu_tab_N__cloud_worker_config_main | tb:QToolBar,QToolButton | "
     "menu:-",
     ":/rc/img/toolbar/cloud-worker-config.png"},
    {"upload_to_cloud",
     "Upload To Cloud | Upload your local data to a Cloud Worker and start using advanced features | both | - | "
     "cloud_worker_config_main | cloud_worker_config | - | - | - | toolbar | handler | "
     "popup:both_popup_action_tab_N_both__cloud_worker_config_popup,main_menu_tab_N__cloud_worker_config_main | "
     "tb:QToolBar,QToolButton | menu:-",
     ":/rc/img/toolbar/upload.png"},
    {"load_from_original",
     "Load fresh data | Load fresh data from its original source and re-apply steps | both | - | "
     "cloud_worker_config_main | cloud_worker_config | - | - | - | toolbar | handler | "
     "popup:both_popup_action_tab_N_both__cloud_worker_config_popup,main_menu_tab_N__cloud_worker_config_main | "
     "tb:QToolBar,QToolButton | menu:-",
     ":/rc/img/explorer_types/database.png"},
    {"refresh_from_cloud",
     "Reload | Get fresh data from Cloud Worker using sampling settings | both | F5 | cloud_worker_config_main | "
     "cloud_worker_config | - | - | - | toolbar | handler | "
     "popup:both_popup_action_tab_N_both__cloud_worker_config_popup,main_menu_tab_N__cloud_worker_config_main | "
     "tb:QToolBar,QToolButton | menu:-",
     ":/rc/img/toolbar/refresh.png"},
    {"replicate",
     "Replicate | Replicate this tab using the same or different Cloud Worker and sampling settings | both | - | "
     "cloud_worker_config_main | cloud_worker_config | - | - | - | toolbar | handler | "
     "popup:both_popup_action_tab_N_both__cloud_worker_config_popup,main_menu_tab_N__cloud_worker_config_main | "
     "tb:QToolBar,QToolButton | menu:-",
     ":/rc/img/toolbar/replicate.png"},
    {"change_data_source",
     "Change Data Source | Change data source to read new data | both | - | cloud_worker_config_main | "
     "cloud_worker_config | - | - | - | toolbar | handler | "
     "popup:both_popup_action_tab_N_both__cloud_worker_config_popup,main_menu_tab_N__cloud_worker_config_main | "
     "tb:QToolBar,QToolButton | menu:-",
     ":/rc/img/explorer_types/database.png"},
    {"change_sampling_settings",
     "Change Sampling | Change sampling settings to reload fresh data and re-execute steps | both | - | "
     "cloud_worker_config_main | cloud_worker_config | - | - | - | toolbar | handler | "
     "popup:both_popup_action_tab_N_both__cloud_worker_config_popup,main_menu_tab_N__cloud_worker_config_main | "
     "tb:QToolBar,QToolButton | menu:-",
     ":/rc/img/toolbar/sample.png"},
    {"change_engine",
     "Change Data Engine | Change data processing engine to reload fresh data and re-execute steps | both | - | "
     "cloud_worker_config_main | cloud_worker_config | - | - | - | toolbar | handler | "
     "popup:both_popup_action_tab_N_both__cloud_worker_config_popup,main_menu_tab_N__cloud_worker_config_main | "
     "tb:QToolBar,QToolButton | menu:-",
     ":/rc/img/toolbar/settings.png"},
    {"change_node",
     "Change Cloud Worker | Change Cloud Worker to reload fresh data and re-execute steps | both | - | "
     "cloud_worker_config_main | cloud_worker_config | - | - | - | toolbar | handler | "
     "popup:both_popup_action_tab_N_both__cloud_worker_config_popup,main_menu_tab_N__cloud_worker_config_main | "
     "tb:QToolBar,QToolButton | menu:-",
     "-"},
    {"view_node_details",
     "View Cloud Worker Details | View Cloud Worker instance, capacity and worker information | both | - | "
     "cloud_worker_config_main | cloud_worker_config | - | - | - | toolbar | handler | "
     "popup:both_popup_action_tab_N_both__cloud_worker_config_popup,main_menu_tab_N__cloud_worker_config_main | "
     "tb:QToolBar,QToolButton | menu:-",
     "-"},
    {"deploy",
     "Deploy | Deploy your work to production and execute data pipelines, build AI models, make predictions etc. | "
     "both | - | steps_main | - | - | - | - | toolbar | handler | popup:main_menu_tab_N__steps_main | "
     "tb:QToolBar,QToolButton | menu:-",
     ":/rc/img/toolbar/deploy.png"},
    {"cell_popup", "- | - | popup | - | - | - | - | - | - | no_toolbar | no_handler | popup:- | tb:- | menu:-", "-"},
    {"change_value",
     "Change Values | Change this value to a new one for ALL cells in this column | popup | - | - | - | cell_popup | - "
     "| - | no_toolbar | handler | popup:popup_action_tab_N_popup__cell_popup_popup | tb:- | menu:-",
     ":/rc/img/mini/pencil.png"},
    {"filter_to_remove",
     "Filter to remove cell value | Filter and remove all rows with this value | popup | - | - | - | cell_popup | - | "
     "- | no_toolbar | handler | popup:popup_action_tab_N_popup__cell_popup_popup | tb:- | menu:-",
     ":/rc/img/mini/filter_red.png"},
    {"filter_to_show",
     "Filter to keep cell value | Filter to remove other values, and only show only this value | popup | - | - | - | "
     "cell_popup | - | - | no_toolbar | handler | popup:popup_action_tab_N_popup__cell_popup_popup | tb:- | menu:-",
     ":/rc/img/mini/filter_green.png"},
    {"filter_to_show_l",
     "Filter to keep < | Filter and only show rows less than this value | popup | - | - | - | cell_popup | - | - | "
     "no_toolbar | handler | popup:popup_action_tab_N_popup__cell_popup_popup | tb:- | menu:-",
     ":/rc/img/mini/filter_green.png"},
    {"filter_to_show_le",
     "Filter to keep <= | Filter and only show rows less than or equal to this value | popup | - | - | - | cell_popup "
     "| - | - | no_toolbar | handler | popup:popup_action_tab_N_popup__cell_popup_popup | tb:- | menu:-",
     ":/rc/img/mini/filter_green.png"},
    {"filter_to_show_g",
     "Filter to keep > | Filter and only show rows greater than this value | popup | - | - | - | cell_popup | - | - | "
     "no_toolbar | handler | popup:popup_action_tab_N_popup__cell_popup_popup | tb:- | menu:-",
     ":/rc/img/mini/filter_green.png"},
    {"filter_to_show_ge",
     "Filter to keep >= | Filter and only show rows greater than or equal to this value | popup | - | - | - | "
     "cell_popup | - | - | no_toolbar | handler | popup:popup_action_tab_N_popup__cell_popup_popup | tb:- | menu:-",
     ":/rc/img/mini/filter_green.png"},
    {"filter_in_popup",
     "Filter menu | Open filter menu | popup | - | - | - | cell_popup | - | - | no_toolbar | handler | "
     "popup:popup_action_tab_N_popup__cell_popup_popup | tb:- | menu:-",
     ":/rc/img/toolbar/filter.png"},
};

}  // namespace

// The window, the tab and the CSV path are set up once in initTestCase and then shared by the
// slots, which read them without changing them. Qt Test runs the slots in the order they are
// declared, so a new slot that altered tab_ would affect those after it.
class TestWSTabActions : public QObject {
  Q_OBJECT
  std::unique_ptr<tavrix_test::TabHostWindow> win_;
  // Declared after win_, so that it is also destroyed first if the members are torn down without
  // cleanupTestCase. Its widget has been added to the window's tab holder.
  std::unique_ptr<WSTab> tab_;
  QString csv_;

  // Searches the shared tab in list order and returns the first match, or null if there is none.
  // The pointer is borrowed from tab_ and is valid until that is reset.
  const TabAction* find(const QString& name) const {
    for (const auto& a : tab_->tab_action_list)
      if (a->name == name) return a.get();
    return nullptr;
  }

 private slots:
  // Runs once before the first test. The members are filled here and not in a constructor, and the
  // steps depend on each other: the tab needs the path of the CSV file, and addTab needs both the
  // window and the tab.
  void initTestCase() {
    win_ = std::make_unique<tavrix_test::TabHostWindow>(false);
    // The path is kept in a member because the preview test opens a second tab on the same file.
    csv_ = ws_fixture::write_people_csv(tavrix_test::temp_dir("ws_tab_actions"));
    // The preferences are left as they are at this point. The preview test changes them later, but
    // this tab and its action list already exist by then.
    tab_ = Tab::create<WSTab>(7, "actions", std::make_shared<LocalFileConnConf>(csv_));
    win_->tab_holder->addTab(tab_->tab_widget, "actions");
  }
  // Takes things down in the reverse of their creation: first the tab, whose widget was handed to
  // the window's tab holder, then the window.
  void cleanupTestCase() {
    tab_.reset();
    win_.reset();
  }

  // Compares two complete lists of names, so a missing, extra or moved action fails here. The
  // property test looks actions up by name and would notice neither a changed order nor an action
  // that has no row.
  void actions_in_creation_order() {
    QStringList got, expected;
    for (const auto& a : tab_->tab_action_list) got << a->name;
    for (const ActionRow& r : kActions) expected << QString::fromLatin1(r.name);
    QCOMPARE(got, expected);
  }
  // Qt Test pairs this slot with action_properties_and_placement by the _data suffix and runs that
  // test once for each row added here. With the action's name as the tag, a failure names the
  // action and a single row can be run by itself.
  void action_properties_and_placement_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("icon");
    // The values are streamed in the order of the addColumn calls above. The description is
    // decoded as UTF-8, so it may hold characters outside Latin-1, unlike the name and the icon
    // path.
    for (const ActionRow& r : kActions)
      QTest::newRow(r.name) << QString::fromLatin1(r.name) << QString::fromUtf8(r.description)
                            << QString::fromLatin1(r.icon);
  }
  // Each fetched variable must have the name and type of a column declared in the data slot. Text
  // and placement are compared before the icon, and a failed comparison ends the row, so a row
  // with both wrong reports the description first.
  void action_properties_and_placement() {
    QFETCH(QString, name);
    QFETCH(QString, description);
    QFETCH(QString, icon);
    const TabAction* a = find(name);
    // A failed QVERIFY returns from the slot, which keeps the dereference in the next line away
    // from a null pointer when the tab has no action of that name.
    QVERIFY(a);
    QCOMPARE(describe(*a, tab_->tab_id), description);
    // For a row with "-", such as change_node, both sides come out as "-", so an icon added to
    // that action would fail the test.
    QCOMPARE(icon_key(a->icon), bundle_icon_key(icon));
  }
  // With the preview features on, the Snippets entries join the Prepare and Advanced menus before Code.
  void preview_features_add_the_snippets_entries() {
    // A reference to the shared preferences object, not a copy. What is changed through it stays
    // changed for the rest of the run unless it is undone.
    AppConf& prefs = app_prefs_glbl();
    QFile f(prefs.conf_file_path());
    // ReadWrite neither truncates nor appends: the old content stays and reading starts at the
    // top. If the file does not exist it is created, and the saved content is then empty.
    QVERIFY(f.open(QIODevice::ReadWrite));
    // The whole old content is held in memory, since it is what the guard below writes back byte
    // for byte.
    const QByteArray before = f.readAll();
    f.seek(f.size());
    // The leading newline closes a last line that has no line end of its own, so the section
    // header starts on a fresh line.
    f.write("\n[preview]\nview_preview_features = yes\n");
    // Writes are buffered by QFile. Closing flushes them to disk before the preferences are
    // reloaded, and it also lets the guard open the same object again.
    f.close();
    prefs.reload();
    // Runs on each way out of the slot, including the early return of a failed check, so later
    // tests do not see the preview setting. It captures f, before and prefs by reference, and all
    // three are declared above it and so outlive it. The tab created further down is destroyed
    // before the guard runs.
    const auto restore = qScopeGuard([&] {
      // Truncate is needed because the old content is shorter than what is in the file now;
      // without it the added section would stay at the end.
      if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(before);
      f.close();
      prefs.reload();
    });
    // Confirms that the setting has taken effect before a tab is built on it. Otherwise a failure
    // to load it would show up as a puzzling difference between the lists of actions.
    QVERIFY(prefs.preview__view_preview_features());
    // A fresh tab is needed, since the list of the shared one was made with the features off. It
    // uses number 8 instead of 7, and describe is given this tab's own id, so the rows still read
    // "tab_N_".
    auto tab = Tab::create<WSTab>(8, "preview", std::make_shared<LocalFileConnConf>(csv_));
    QStringList got, expected;
    for (const auto& a : tab->tab_action_list) got << a->name;
    // Builds the expected order from the same table, so the ordinary names are not repeated.
    // Around the two insertions it reads "formula", "snippets", "code" and "advanced_main",
    // "snippet2", "code2".
    for (const ActionRow& r : kActions) {
      // The QLatin1String wrappers compare characters; a bare == on the two char pointers would
      // compare addresses.
      if (QLatin1String(r.name) == QLatin1String("code")) expected << "snippets";
      if (QLatin1String(r.name) == QLatin1String("code2")) expected << "snippet2";
      expected << QString::fromLatin1(r.name);
    }
    QCOMPARE(got, expected);
    // got was filled from this list, one name per action, so an index in one is valid in the
    // other. indexOf returns -1 for a missing name, but the comparison above has already ended the
    // test in that case.
    const auto* prep = tab->tab_action_list[got.indexOf("snippets")].get();
    const auto* advanced = tab->tab_action_list[got.indexOf("snippet2")].get();
    // The entry in the Prepare menu has data_prep as both menu and tool bar parent, so it is held
    // by two pop-up menus: the one of the main menu and the one of the tool bar's drop-down.
    QCOMPARE(
        describe(*prep, tab->tab_id),
        "Snippets | View and use code snippets | both | - | data_prep | data_prep | - | - | - | toolbar | handler | "
        "popup:both_action_tab_N_both__data_prep_popup,main_menu_tab_N__data_prep | tb:QToolBar,QToolButton | "
        "menu:-");
    // The second entry has a menu parent but no tool bar parent. It still gets a tool bar entry,
    // but a single menu holds it, the one under Advanced.
    QCOMPARE(describe(*advanced, tab->tab_id),
             "Snippets | View and use code snippets | both | - | advanced_main | - | - | - | - | toolbar | handler | "
             "popup:main_menu_tab_N__advanced_main | tb:QToolBar,QToolButton | menu:-");
    QCOMPARE(icon_key(prep->icon), bundle_icon_key(":/rc/img/toolbar/snippets.png"));
    QCOMPARE(icon_key(advanced->icon), bundle_icon_key(":/rc/img/toolbar/snippets.png"));
  }
  // Prints the table rows of the current actions (WS_ACTIONS_DUMP=1).
  void dump() {
    // Any non-empty value asks for the dump, even 0. Otherwise the slot is reported as skipped and
    // prints nothing.
    if (qEnvironmentVariableIsEmpty("WS_ACTIONS_DUMP")) QSKIP("dump only on request");
    // Maps digests back to image paths, the reverse of what the tests do. The first pair lets an
    // action without an icon print "-" again.
    QHash<QString, QString> image_of_key{{QStringLiteral("-"), QStringLiteral("-")}};
    for (QDirIterator it(QStringLiteral(":/rc/img"), QDirIterator::Subdirectories); it.hasNext();) {
      const QString path = it.next();
      // Images that look alike share a digest, and insert replaces the earlier entry, so the path
      // visited last is the one printed. When pasting rows, check the path if the bundle holds the
      // same picture twice.
      image_of_key.insert(bundle_icon_key(path), path);
    }
    // Prints each action as a braced initializer with quotes in the description escaped, ready for
    // kActions. The three values go into one arg call, which fills the markers in a single pass,
    // so a percent sign followed by a digit inside a text is not taken for a marker. An icon that
    // matches no bundle image prints "?". The description comes out as one unbroken literal.
    for (const auto& a : tab_->tab_action_list)
      qInfo().noquote() << QStringLiteral("    {\"%1\", \"%2\", \"%3\"},")
                               .arg(a->name, describe(*a, tab_->tab_id).replace("\"", "\\\""),
                                    image_of_key.value(icon_key(a->icon), QStringLiteral("?")));
  }
};

// Supplies main and creates the application object before the slots run, which the widgets built
// in initTestCase depend on. The include after it brings in the generated meta-object code, needed
// here because the Q_OBJECT class is defined in a .cpp file and not in a header.
QTEST_MAIN(TestWSTabActions)
#include "tst_ws_tab_actions.moc"
