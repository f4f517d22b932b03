// The code tab's core: construction, layout, commands, pane visibility and the busy switch.
#include "tabs/code_tab.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTableView>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/app_conf.h"
#include "foundation/app_def.h"
#include "foundation/app_state.h"
#include "foundation/icon_manager.h"
#include "foundation/msg_box.h"
#include "foundation/notifier.h"
#include "foundation/thread_manager.h"
#include "foundation/tvx_thread.h"
#include "models/tvxtm.h"
#include "tavrixcore/api_base/eng_conf.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/frame/value_type.h"
#include "tavrixcore/ws/worksheet.h"
#include "tavrixcore/wsm/worksheet_manager.h"
#include "widgets/tvx_code_text_edit.h"
#include "widgets/tvx_sql_text_edit.h"
#include "worksheet/ws_tab.h"
#include "worksheet/ws_tab_core.h"
#include "worksheet/ws_tab_dialogs.h"

using namespace tavrixcore;

namespace {

// setSizePolicy replaces the whole policy, so the widget's height-for-width flag is carried over
// by hand. The vertical stretch weighs the panes of the splitter against each other: an editor
// with 3 is favoured over the result table with 2 and the console with 1.
void set_policy(QWidget* widget, QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical, int vertical_stretch) {
  QSizePolicy policy(horizontal, vertical);
  policy.setHorizontalStretch(0);
  policy.setVerticalStretch(vertical_stretch);
  policy.setHeightForWidth(widget->sizePolicy().hasHeightForWidth());
  widget->setSizePolicy(policy);
}

const QString GPT_PLACEHOLDER = QStringLiteral(
    "Simply type your GPT request here. Some examples are:\n\nAverage of sales grouped by country\nIncome less "
    "than average of Switzerland\nUsers older than Jane Doe, who is 42\n...\n\nAnd then click the 'Test GPT' "
    "button, or hit Shift + F10 to see the results.");

// %1 is the engine that cannot run SQL and %2 the one the data is converted to; open() fills in
// both.
const QString ENGINE_TIP = QStringLiteral(
    "- Since %1 cannot run SQL,  your Cloud Worker engine will be converted to %2.\n   You can load your data with "
    "a SQL compatible engine at first place to save on the conversion time.");

}  // namespace

// Only state is set up here, no widgets are made. The mode comes first because the layout, the
// commands and open() all branch on its flags. A worksheet without a core, or a core without an
// engine configuration, leaves node_engine_type empty, and open() then adds no engine tip.
CodeTab::CodeTab(int tab_id, const QString& tab_name, WSTab* parent_datasheet_tab_in, const QString& mode_in,
                 const std::optional<QString>& initial_code_block, TabState state, const QString& tool_tip)
    : Tab(tab_id, tab_name, tool_tip, state), parent_datasheet_tab(parent_datasheet_tab_in) {
  if (!parent_datasheet_tab) throw InvalidInputError(QStringLiteral("A code tab needs the worksheet it belongs to"));
  _switch_mode(mode_in);
  // No value means that open() has to supply a starting text; an empty string counts as a given
  // text. has_changes() later compares the editor with whatever ends up here.
  sample_code = initial_code_block;
  const EngConfPtr eng_conf = parent_datasheet_tab->core ? parent_datasheet_tab->core->node_eng_conf() : nullptr;
  if (eng_conf) node_engine_type = eng_conf->eng_type;
  cloud_only = parent_datasheet_tab->sampling_settings().run_steps_only_on_cloud;
  sql_table_name = sql_table_name_for(parent_datasheet_tab->tab_name());
}

CodeTab::~CodeTab() = default;

// GPT mode sets is_python as well, so code that must tell the two apart has to test is_gpt first.
// An unknown mode leaves all three flags false, and _create_actions() then throws.
void CodeTab::_switch_mode(const QString& new_mode) {
  mode = new_mode;
  is_python = is_sql = is_gpt = false;
  if (mode == QLatin1String("python")) {
    is_python = true;
  } else if (mode == QLatin1String("sql")) {
    is_sql = true;
  } else if (mode == QLatin1String("gpt")) {
    is_gpt = true;
    is_python = true;
  }
}

// Gives a lower-case identifier of ASCII letters, digits and underscores. "2024 Sales-Q1" becomes
// "2024_sales_q1" and then, because of the leading digit, "_2024_sales_q1". A run of other
// characters shrinks to one underscore, so different worksheet names can give the same table name:
// "a b" and "a-b" both become "a_b". An empty name stays empty.
QString CodeTab::sql_table_name_for(const QString& worksheet_name) {
  static const QRegularExpression others(QStringLiteral("[^0-9a-z]+"));
  QString name = worksheet_name.toLower();
  name.replace(others, QStringLiteral("_"));
  if (!name.isEmpty() && name.at(0).isDigit() && name.at(0).unicode() < 0x80) name.prepend(u'_');
  return name;
}

// Layout.

void CodeTab::_create_widgets() {
  tab_widget->setContentsMargins(0, 0, 0, 0);
  vertical_layout = new QVBoxLayout();
  vertical_layout->setObjectName(QStringLiteral("vertical_layout"));
  tab_widget->setLayout(vertical_layout);

  splitter = new QSplitter(tab_widget);
  splitter->setOrientation(Qt::Vertical);
  splitter->setObjectName(QStringLiteral("splitter"));

  // The order of creation is the order on screen, since addWidget appends to the splitter: result
  // table, GPT request, Advanced button, SQL editor, Python editor, test row and, last, the
  // console.
  _create_editors();
  _create_test_row();
  console_text_edit = new QPlainTextEdit(splitter);
  console_text_edit->setObjectName(QStringLiteral("console_text_edit"));
  console_text_edit->setAutoFillBackground(false);
  console_text_edit->setFrameShape(QFrame::NoFrame);
  console_text_edit->setFrameShadow(QFrame::Plain);
  console_text_edit->setReadOnly(true);
  console_text_edit->setBackgroundVisible(false);
  set_policy(console_text_edit, QSizePolicy::Preferred, QSizePolicy::Preferred, 1);
  splitter->addWidget(console_text_edit);
  vertical_layout->addWidget(splitter);

  // Has to wait until all panes exist: a remembered advanced state makes it call
  // _on_advanced_button(), which goes on to _update_widget_visibility() and touches both editors,
  // the test row and the console.
  _connect_widgets();
  // Needed even though _connect_widgets() may have done it already, because there it runs only
  // with the advanced state remembered as on, and before the engine list is filled.
  _update_widget_visibility();
}

// The result table and the editors of each mode, in the splitter.
void CodeTab::_create_editors() {
  code_result_table_view = new QTableView(splitter);
  code_result_table_view->setObjectName(QStringLiteral("code_result_table_view"));
  code_result_table_view->setContentsMargins(0, 0, 0, 0);
  set_policy(code_result_table_view, QSizePolicy::Preferred, QSizePolicy::Preferred, 2);
  code_result_table_view_font = QFont();
  // Starts from the application's default font, so the table follows the system's size plus a
  // fixed increment; the row height below is derived from the same point size and grows with it.
  code_result_table_view_font.setPointSize(code_result_table_view_font.pointSize() +
                                           AppDef::TBL_VIEW_FONT_SIZE_INCREMENT);
  code_result_table_view->setFont(code_result_table_view_font);
  code_result_table_view->verticalHeader()->setDefaultSectionSize(code_result_table_view_font.pointSize() +
                                                                  AppDef::TBL_VIEW_VERTICAL_HEADER_INCREMENT);
  splitter->addWidget(code_result_table_view);

  gpt_text_edit = new QPlainTextEdit(tab_widget);
  gpt_text_edit->setObjectName(QStringLiteral("gpt_text_edit"));
  set_policy(gpt_text_edit, QSizePolicy::Preferred, QSizePolicy::Preferred, 2);
  change_font_size(gpt_text_edit, {.increment_size = 4});
  splitter->addWidget(gpt_text_edit);
  gpt_text_edit->setVisible(is_gpt);

  advanced_button = new QToolButton(tab_widget);
  advanced_button->setStyleSheet(QStringLiteral("border: none;"));
  advanced_button->setText(QStringLiteral("Advanced"));
  advanced_button->setCheckable(true);
  advanced_button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // The arrow is more than decoration: advanced_options_on() reads it as the state, right for
  // folded and down for open. The button's checked state is not consulted there.
  advanced_button->setArrowType(Qt::RightArrow);
  set_policy(advanced_button, QSizePolicy::Preferred, QSizePolicy::Fixed, 0);
  advanced_button->setObjectName(QStringLiteral("advanced_button"));
  change_font_size(advanced_button, {.increment_size = 1});
  splitter->addWidget(advanced_button);
  advanced_button->setVisible(is_gpt);

  code_sql_text_edit = new TVXSQLTextEdit(tab_widget);
  code_sql_text_edit->setObjectName(QStringLiteral("code_sql_text_edit"));
  set_policy(code_sql_text_edit, QSizePolicy::Preferred, QSizePolicy::Preferred, 3);
  splitter->addWidget(code_sql_text_edit);
  // This and the other setVisible calls here are a first setting by mode alone;
  // _update_widget_visibility() later also takes the advanced state into account.
  code_sql_text_edit->setVisible(is_sql);

  code_python_text_edit = new TVXCodeTextEdit(tab_widget);
  code_python_text_edit->setObjectName(QStringLiteral("code_python_text_edit"));
  set_policy(code_python_text_edit, QSizePolicy::Preferred, QSizePolicy::Preferred, 3);
  splitter->addWidget(code_python_text_edit);
  code_python_text_edit->setVisible(is_python);
}

// The row under the editors: the GPT choice, the test sample and engine, and the commands.
void CodeTab::_create_test_row() {
  test_code_group_widget = new QWidget(splitter);
  set_policy(test_code_group_widget, QSizePolicy::Preferred, QSizePolicy::Fixed, 1);
  test_code_group_h_layout = new QHBoxLayout();
  test_code_group_h_layout->setObjectName(QStringLiteral("test_code_group_h_layout"));
  test_code_group_h_layout->setContentsMargins(0, 5, 0, 5);
  // The layout is installed before any widget is added, so that addWidget can make this group the
  // parent of what it receives. The test button relies on that, as it is created with tab_widget
  // as its parent.
  test_code_group_widget->setLayout(test_code_group_h_layout);

  // Gives each widget its policy and name and appends it to the row, so the calls below stand in
  // the order from left to right. The auto parameter keeps the concrete type, which lets the
  // result go straight into a typed member.
  const auto row_widget = [this](auto* widget, const char* name, QSizePolicy::Policy horizontal) {
    set_policy(widget, horizontal, QSizePolicy::Fixed, 0);
    widget->setObjectName(QLatin1String(name));
    test_code_group_h_layout->addWidget(widget);
    return widget;
  };
  gpt_engine_label = row_widget(new QLabel(QStringLiteral("GPT Code:"), test_code_group_widget), "gpt_engine_label",
                                QSizePolicy::Fixed);
  gpt_engine_combo = row_widget(new QComboBox(test_code_group_widget), "gpt_engine_combo", QSizePolicy::Fixed);
  test_label =
      row_widget(new QLabel(QStringLiteral("Test using"), test_code_group_widget), "test_label", QSizePolicy::Fixed);
  sampling_combo = row_widget(new QComboBox(test_code_group_widget), "sampling_combo", QSizePolicy::Fixed);
  sample_size_edit = row_widget(new QLineEdit(test_code_group_widget), "sample_size_edit", QSizePolicy::Fixed);
  sample_size_edit->setMaximumSize(55, QWIDGETSIZE_MAX);
  // Created without text; _update_widget_visibility() writes the label.
  rows_label = row_widget(new QLabel(test_code_group_widget), "rows_label", QSizePolicy::Fixed);
  engine_combo = row_widget(new QComboBox(test_code_group_widget), "engine_combo", QSizePolicy::Fixed);
  test_code_button =
      row_widget(new QPushButton(icons().test_icon(), is_sql ? QStringLiteral("Test SQL") : QStringLiteral("Test Code"),
                                 tab_widget),
                 "test_code_button", QSizePolicy::Preferred);
  apply_code_button = row_widget(
      new QPushButton(icons().checked_icon(), is_sql ? QStringLiteral("Apply SQL") : QStringLiteral("Apply Code"),
                      test_code_group_widget),
      "apply_code_button", QSizePolicy::Preferred);
  cancel_button = row_widget(new QPushButton(icons().cancel_icon(), QStringLiteral("Cancel"), test_code_group_widget),
                             "cancel_button", QSizePolicy::Preferred);
  stop_button = row_widget(new QPushButton(icons().cancel_icon(), QStringLiteral("Stop"), test_code_group_widget),
                           "stop_button", QSizePolicy::Preferred);
  stop_button->setToolTip(QStringLiteral("Stop the running test"));
  // Hidden from the start, since no test is running when the row is built.
  stop_button->hide();
  // Takes up the spare width, which keeps the controls together at the left edge.
  test_code_group_h_layout->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Fixed));
  splitter->addWidget(test_code_group_widget);
}

// What the constructor does once the widgets exist: signals, combo items, the remembered advanced face.
void CodeTab::_connect_widgets() {
  connect(test_code_button, &QPushButton::clicked, this, [this] { _on_test_code(false); });
  connect(apply_code_button, &QPushButton::clicked, this, [this] { _on_apply_code(); });
  connect(cancel_button, &QPushButton::clicked, this, [this] { _on_cancel(); });
  connect(stop_button, &QPushButton::clicked, this, [this] { _on_stop_test(); });
  connect(code_result_table_view->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
          [this](int section) { _on_table_double_clicked(section); });
  // Both entries and the initial choice are set before the signal is connected, so filling the
  // list does not count as a change of the GPT engine by the user.
  gpt_engine_combo->addItem(icons().code_icon(), GPT_PYTHON);
  gpt_engine_combo->addItem(icons().sql_icon(), GPT_SQL);
  gpt_engine_combo->setCurrentText(GPT_PYTHON);
  connect(gpt_engine_combo, &QComboBox::currentTextChanged, this, [this] { _on_gpt_engine_changed(); });
  connect(advanced_button, &QToolButton::pressed, this, [this] { _on_advanced_button(); });
  // In GPT mode the button starts with the right arrow, so one call turns it down and opens the
  // advanced panes. The state then equals the stored preference and nothing is written back. In
  // the other modes the call only refreshes the visibility.
  if (app_prefs.gpt__advanced_on()) _on_advanced_button();
  // The call above may already have tried to select an engine while this list was empty, which has
  // no effect on a combo box that is not editable. The selection that counts is made at the end of
  // _create_widgets().
  engine_combo->addItem(RUN_LOCAL);
  engine_combo->addItem(RUN_ON_NODE);
}

// Commands and visibility.

void CodeTab::_create_actions() {
  QString menu_text, test_text, apply_text;
  // Tested before is_python because GPT mode sets both flags; the other way round a GPT tab would
  // get the Python commands.
  if (is_gpt) {
    menu_text = QStringLiteral("GPT");
    test_text = QStringLiteral("Test GPT");
    apply_text = QStringLiteral("Appy GPT");
  } else if (is_sql) {
    menu_text = QStringLiteral("SQL");
    test_text = QStringLiteral("Test SQL");
    apply_text = QStringLiteral("Appy SQL");
  } else if (is_python) {
    menu_text = QStringLiteral("Python Code");
    test_text = QStringLiteral("Test Code");
    apply_text = QStringLiteral("Appy Code");
  } else {
    throw NotSupportedError(QStringLiteral("Unknown coding mode ") + mode);
  }
  const QString menu = QStringLiteral("code_menu");
  // The menu is created first, as the commands below name it as their parent.
  create_action(menu, {.text = menu_text, .icon = icons().code_icon(), .location = QStringLiteral("main_menu")});
  create_action(QStringLiteral("test"), {.text = test_text,
                                         .icon = icons().test_icon(),
                                         .on_action = [this] { _on_test_toolbar(); },
                                         .tooltip = QStringLiteral("Test (Shift + F10)"),
                                         .shortcut = QStringLiteral("Shift+F10"),
                                         .menu_parent_name = menu});
  create_action(QStringLiteral("apply"), {.text = apply_text,
                                          .icon = icons().checked_icon(),
                                          .on_action = [this] { _on_apply_toolbar(); },
                                          .tooltip = QStringLiteral("Clos the tab and apply changes to the worksheet"),
                                          .menu_parent_name = menu});
  create_action(ACTION_CANCEL, {.text = QStringLiteral("Cancel"),
                                .icon = icons().cancel_icon(),
                                .on_action = [this] { _on_cancel(); },
                                .tooltip = QStringLiteral("Cancel and close this tab"),
                                .menu_parent_name = menu});
  // is_python alone would let GPT tabs through, hence the second test. The command also depends on
  // the preview features being switched on.
  if (is_python && !is_gpt && app_prefs.preview__view_preview_features())
    create_action(QStringLiteral("save_as_snippet"),
                  {.text = QStringLiteral("Save Snippet"),
                   .icon = icons().snippets_icon(),
                   .on_action = [this] { _on_save_as_snippet(); },
                   .tooltip = QStringLiteral("Save current code as a snippet (Ctrl + S)"),
                   .shortcut = QStringLiteral("Ctrl+S"),
                   .menu_parent_name = menu});
}

// Outside GPT mode there is nothing to fold, so the answer is true whatever the arrow shows. In
// GPT mode a button that does not exist yet counts as folded.
bool CodeTab::advanced_options_on() const {
  if (!is_gpt) return true;
  return advanced_button && advanced_button->arrowType() == Qt::DownArrow;
}

void CodeTab::_update_widget_visibility() {
  // Read once for all panes. A folded GPT tab hides both editors, the test row and the console,
  // which leaves the request field, the result table and the Advanced button.
  const bool advanced = advanced_options_on();
  code_python_text_edit->setVisible(is_python && advanced);
  code_sql_text_edit->setVisible(is_sql && advanced);
  test_code_group_widget->setVisible(advanced);
  console_text_edit->setVisible(advanced);
  gpt_engine_label->setVisible(is_gpt && advanced);
  gpt_engine_combo->setVisible(is_gpt && advanced);
  rows_label->setText(QStringLiteral("rows.   Data engine:"));
  // With steps restricted to the cloud, the engine choice is fixed to the node and locked.
  // Otherwise each call puts the choice back to local, so folding or unfolding the advanced panes
  // also resets an engine picked by hand.
  if (cloud_only) {
    engine_combo->setCurrentText(RUN_ON_NODE);
    engine_combo->setEnabled(false);
  } else {
    engine_combo->setCurrentText(RUN_LOCAL);
  }
  // The icon and the comment sign follow the language of the code, not the GPT flag: a GPT tab
  // that produces Python gets the Python icon and "#".
  if (is_sql) {
    code_err_icon_resource = QStringLiteral(":/rc/img/toolbar/sql.png");
    comment_text = QStringLiteral("--");
  } else {
    code_err_icon_resource = QStringLiteral(":/rc/img/logos/python_logo.svg");
    comment_text = QStringLiteral("#");
  }
}

void CodeTab::_on_advanced_button() {
  // Flips the arrow, which is the state itself, so the next line has to ask again instead of
  // reusing the earlier answer. From right the first call gives false, the arrow turns down and
  // the second call gives true.
  advanced_button->setArrowType(advanced_options_on() ? Qt::RightArrow : Qt::DownArrow);
  const bool now_on = advanced_options_on();
  // The preference is written only when it differs, so restoring the remembered state at start-up
  // causes no write.
  if (app_prefs.gpt__advanced_on() != now_on) app_prefs.set_gpt__advanced_on(now_on);
  _update_widget_visibility();
}

// Opening and the tab framework.

bool CodeTab::open(const std::optional<QVariantMap>&) {
  // Fills in a starting text only if the constructor was given none. For GPT it is empty and the
  // editors get hints instead; SQL selects everything from the worksheet's table; Python gets a
  // sample function built around a real column name where there is one.
  if (!sample_code) {
    if (is_gpt) {
      sample_code = QString();
      code_sql_text_edit->setPlainText(QStringLiteral(
          "-- Type your GPT question and click 'Test GPT' button\n-- You will see the generated SQL code here.."));
      code_python_text_edit->setPlainText(QStringLiteral(
          "# Type your GPT question and click Test GPT button\n# You will see the generated Python code here.."));
    } else if (is_sql) {
      // The table name stands in double quotes, the SQL form of a quoted identifier.
      sample_code = QStringLiteral("SELECT * \nFROM \"") + sql_table_name + u'"';
    } else {
      const QString c = get_first_numeric_column();
      sample_code = QStringLiteral("def some_operation(df):\n    print('hello')\n    \n    # Multiply ") + c +
                    QStringLiteral(" column by 2 and add as a new column \n    df['") + c +
                    QStringLiteral(" x 2'] = df['") + c + QStringLiteral("'] * 2\n\n    return df\n");
    }
  }
  QString tips = QStringLiteral(
      "Test results will appear here..\nTips: \n- You can double click on a column to append its name to the text "
      "editor, or select some some text first to replace. \n");
  // Without a known node engine there is no tip, and an engine other than the three named below
  // adds none either.
  if (is_sql && node_engine_type) {
    if (*node_engine_type == TVXEng::PANDAS)
      tips += ENGINE_TIP.arg(QStringLiteral("Pandas"), QStringLiteral("DASK"));
    else if (*node_engine_type == TVXEng::AUTO)
      tips += ENGINE_TIP.arg(QStringLiteral("Auto (Pandas)"), QStringLiteral("DASK"));
    else if (*node_engine_type == TVXEng::RAPIDS)
      tips += ENGINE_TIP.arg(QStringLiteral("RAPIDS"), QStringLiteral("RAPIDS+DASK"));
  }
  if (!is_sql && !is_gpt) {
    // Python code gets an exact decimal column's values as decimal.Decimal, which do not mix with floats.
    const DataFramePtr df = _worksheet_df();
    // Stays empty when the worksheet has no frame, because the loop condition tests df before each
    // use; the tip is then left out.
    QStringList decimals;
    for (int i = 0; df && i < df->column_count(); ++i)
      if (tavrixcore::value_type_of(*df, i).decimal) decimals << df->column_name(i);
    // The two-argument arg() replaces both markers in one pass, so a column name that itself
    // contains "%2" is not expanded again. With the exact columns price and tax, the tip lists
    // "price, tax" and uses price in its examples.
    if (!decimals.isEmpty())
      tips += QStringLiteral(
                  "- Exact decimal columns (%1) come as decimal.Decimal values, which keep every digit but do not "
                  "mix with floats: df['%2'] * 1.1 stops with a TypeError. Use df['%2'].astype(float) * 1.1 for "
                  "floats, or df['%2'] * decimal.Decimal('1.1') to stay exact.\n")
                  .arg(decimals.join(QStringLiteral(", ")), decimals.first());
  }
  if (is_sql && has_col_with_space())
    tips += QStringLiteral(
        "\n- Worksheet has column(s) with space in it e.g. \"my column\"\n   Some of our SQL engines have problems "
        "with this and we are working on it. \n   If you get SQL errors, please consider renaming first e.g. to "
        "\"my_column\"");
  // A GPT tab keeps the hints set above. In the other modes both editors receive the same text,
  // though only the one that belongs to the mode is shown and read by current_code().
  if (!is_gpt) {
    code_sql_text_edit->setPlainText(*sample_code);
    code_python_text_edit->setPlainText(*sample_code);
  }
  code_sql_text_edit->moveCursor(QTextCursor::End);
  code_python_text_edit->moveCursor(QTextCursor::End);
  console_text_edit->setPlainText(tips);
  // The first item added to an empty combo box becomes the current one, so a new tab starts with
  // "Top" and, with the size set below, 10000 rows.
  sampling_combo->addItems(
      {QStringLiteral("Top"), QStringLiteral("Bottom"), QStringLiteral("Random"), QStringLiteral("All")});
  sample_size_edit->setText(QStringLiteral("10000"));
  refresh_grid_model();
  gpt_text_edit->setPlaceholderText(GPT_PLACEHOLDER);
  return true;
}

// A GPT tab counts as changed once code has been generated; a request that was merely typed does
// not count. Otherwise the editor is compared with the starting text, so an edit that is undone by
// hand leaves no change. Before open() a missing starting text is treated as empty.
bool CodeTab::has_changes() {
  if (is_gpt) return !gpt_generated_python_code.isEmpty() || !gpt_generated_sql_code.isEmpty();
  return sample_code.value_or(QString()) != current_code();
}

std::optional<QIcon> CodeTab::icon() const {
  // GPT comes first for the same reason as in _create_actions(): its tabs are Python tabs as well.
  if (is_gpt) return icons().open_ai_icon();
  if (is_sql) return icons().sql_icon();
  if (is_python) return icons().code_icon();
  return std::nullopt;
}

QStringList CodeTab::get_mainwnd_actions_to_hide() {
  return {QStringLiteral("copy"),        QStringLiteral("paste"),        QStringLiteral("save"),
          QStringLiteral("save_as"),     QStringLiteral("save_toolbar"), QStringLiteral("rename"),
          QStringLiteral("export_data"), QStringLiteral("apply_steps")};
}

void CodeTab::delete_() {
  // A job still running keeps its worksheet from its commands; the worksheet is released with the tab.
  if (_holds_parent && parent_datasheet_tab) parent_datasheet_tab->set_ws_ready(true);
  // Cleared so that a late _set_yourself_and_parent_enabled(true) from a finishing job does not
  // touch the worksheet again.
  _holds_parent = false;
  // This is only a request and does not wait: the job goes on until it next checks for
  // interruption.
  if (_test_job && _test_job->isRunning()) _test_job->requestInterruption();
  _job_is_running = false;
  grid_model.reset();
  // The base class comes last, after the worksheet has been released and the result model dropped.
  Tab::delete_();
}

// A GPT tab whose is_sql flag is not set reads the Python editor.
QString CodeTab::current_code() const {
  return is_sql ? code_sql_text_edit->toPlainText() : code_python_text_edit->toPlainText();
}

// False as long as the engine list has not been created.
bool CodeTab::run_on_node() const { return engine_combo && engine_combo->currentText() == RUN_ON_NODE; }

bool CodeTab::node_available() const {
  return parent_datasheet_tab && parent_datasheet_tab->wsm() && parent_datasheet_tab->wsm()->node() != nullptr;
}

// Two separate conditions: an active worker, then this worksheet's data being on it. If the first
// fails, this method adds no message of its own. The warning for the second asks for the tab to be
// reopened, because the constructor is where the node's engine type is read.
bool CodeTab::_node_active_check() {
  if (!CloudWorkerServices::get().verify_wn_is_active()) return false;
  if (node_available()) return true;
  alert_box->warning(
      QStringLiteral("Your data needs to be on a Cloud Worker to use this type coding capabilities. \n\nYou can "
                     "quickly upload your data and current steps to a Cloud Worker by clicking the worker button on "
                     "the ") +
          (parent_datasheet_tab ? parent_datasheet_tab->tab_name() : QString()) +
          QStringLiteral(" worksheet tab AND refresh this coding tab by reopening it."),
      {}, QStringLiteral("Cloud Worker needed"), std::nullopt, false, code_err_icon_resource);
  return false;
}

void CodeTab::_set_yourself_and_parent_enabled(bool enabled) {
  // Disabling always takes the worksheet out of use, but enabling gives it back only if this tab
  // was holding it. A call with true that had no earlier call with false therefore leaves the
  // worksheet's state alone. _holds_parent has to be read here before the next line overwrites it.
  if (parent_datasheet_tab && (!enabled || _holds_parent)) parent_datasheet_tab->set_ws_ready(enabled);
  _holds_parent = !enabled;
  code_result_table_view->setEnabled(enabled);
  set_actions_enabled(enabled, {ACTION_CANCEL});
  test_code_button->setEnabled(enabled);
  apply_code_button->setEnabled(enabled);
}

// Takes the callback by value and moves it into the handler, since it is needed after this method
// has returned.
void CodeTab::_start_job(TVXThread* job, std::function<void(TVXThread*)> on_finished) {
  // Set before the thread is started, so that a job that ends at once cannot have its reset
  // overwritten by this line.
  _job_is_running = true;
  thread_manager->start_thread(job, [this, on_finished = std::move(on_finished)](TVXThread* finished) {
    // Reset before the callback runs, so the callback may start a follow-up job: that job sets the
    // flag to true again and it stays so. In the reverse order the flag would read false while the
    // second job is running.
    _job_is_running = false;
    on_finished(finished);
  });
}

void CodeTab::_show_no_method_found_err() { notifier().popup_error(NO_METHOD_MSG); }

// Gives null when the worksheet tab, its manager or the worksheet is missing. The callers in this
// file test for that and fall back to a default.
DataFramePtr CodeTab::_worksheet_df() const {
  if (!parent_datasheet_tab || !parent_datasheet_tab->wsm()) return nullptr;
  const auto ws = parent_datasheet_tab->wsm()->ws();
  return ws ? ws->df() : nullptr;
}

// The name goes into the sample Python code. Without a frame or a numeric column the placeholder
// keeps the sample readable, but the user then has to put in a real name.
QString CodeTab::get_first_numeric_column() const {
  const DataFramePtr df = _worksheet_df();
  if (!df) return QStringLiteral("some_column");
  for (int i = 0; i < df->column_count(); ++i)
    if (tavrixcore::value_type_of(*df, i).is_number()) return df->column_name(i);
  return QStringLiteral("some_column");
}

// Only the ordinary space character counts; a tab or a non-breaking space in a name does not bring
// up the SQL tip.
bool CodeTab::has_col_with_space() const {
  const DataFramePtr df = _worksheet_df();
  if (!df) return false;
  for (const QString& name : df->columns())
    if (name.contains(u' ')) return true;
  return false;
}
