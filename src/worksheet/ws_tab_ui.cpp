/*
 * Builds the widgets of a worksheet tab inside its page and manages the histogram group it lends
 * to the shared toolbar. The constructor makes the page's splitter first, then the histogram, the
 * spacers and the actions that carry them. insert_actions() must run before the group can be
 * shown; display_mini_hist() and hide_mini_hist() then toggle it, and remove_actions() takes it
 * off the bar. A press on a histogram bar is turned into two filters, whose operators and edges
 * are kept in members while their labels go to the popup menu.
 */
#include "worksheet/ws_tab_ui.h"

#include <QBarSeries>
#include <QCursor>
#include <QHeaderView>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>

#include "foundation/app_def.h"
#include "foundation/app_state.h"
#include "foundation/icon_manager.h"
#include "models/grid_view.h"
#include "models/tvxtm.h"
#include "widgets/mini_hist.h"
#include "worksheet/step_builders.h"
#include "worksheet/ws_colab_widget.h"

// The session state and the comment callback are set before the body runs, because the creation
// methods read both. The widgets go into the parent page, so this view stays hidden and only owns
// the toolbar actions.
WSTabUI::WSTabUI(QWidget* parent, int tab_id_in, std::function<void()> on_comment_entry)
    : QWidget(parent),
      parent_widget(parent),
      session_state(&session_state_glbl()),
      icons(&icons_glbl()),
      tab_id(tab_id_in),
      _on_comment_entry(std::move(on_comment_entry)) {
  hide();
  _create_widgets_core();
  _create_widgets_additional();
}

// Only the two filter entries need deleting by hand, as their parent is the toolbar. The popup
// menu is a child of the histogram and goes with it. If insert_actions() never ran, the pointers
// are null and the deletes do nothing.
WSTabUI::~WSTabUI() {
  // The toolbar outlives the tab: take the entries of the last insert with us. The widget actions are children
  // of the view and release their widgets (the histogram, the spacers) when they go.
  delete action_filter_hist_show_low;
  delete action_filter_hist_show_high;
}

// These three may return null when the session has no such widget, so callers check the result
// before using it.
QToolBar* WSTabUI::toolbar() const { return session_state->toolbar.data(); }
QStatusBar* WSTabUI::statusbar() const { return session_state->statusbar.data(); }
QTabWidget* WSTabUI::tab_holder() const { return session_state->tab_holder.data(); }

void WSTabUI::_create_widgets_core() {
  main_v_layout = new QVBoxLayout(parent_widget);
  main_v_layout->setContentsMargins(0, 0, 0, 0);
  main_v_layout->setObjectName(QStringLiteral("main_v_layout"));

  splitter = new QSplitter(parent_widget);
  splitter->setOrientation(Qt::Horizontal);
  splitter->setObjectName(QStringLiteral("splitter"));
  // The grid section must come first: it becomes the splitter's left side, and the activity
  // section reads the left widget's size policy.
  _create_grid_section();
  _create_activity_section();
  main_v_layout->addWidget(splitter);

  // The left part gets a fixed share of the screen's width, not of the window's. If the share were
  // 0.75, a screen 1920 wide would give 1440 and 480. Without a screen both sizes are 0.
  QScreen* screen = parent_widget->window()->screen();
  const int w = screen ? screen->geometry().width() : 0;
  const int left = static_cast<int>(w * AppDef::DATASHEET_TAB_LEFT_SECTION_SCREEN_PERCENT);
  splitter->setSizes({left, w - left});

  right_section_widget->hide();
}

// The splitter's left side: the grid, the busy note with its Stop button, the progress bar and the row count.
void WSTabUI::_create_grid_section() {
  left_section_widget = new QWidget(splitter);
  left_section_widget->setObjectName(QStringLiteral("left_section_widget"));
  QSizePolicy left_policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // Stretch 5 here against 1 on the activity side weights the splitter towards the grid.
  left_policy.setHorizontalStretch(5);
  left_policy.setVerticalStretch(0);
  left_policy.setHeightForWidth(left_section_widget->sizePolicy().hasHeightForWidth());
  left_section_widget->setSizePolicy(left_policy);
  left_section_v_layout = new QVBoxLayout(left_section_widget);
  left_section_v_layout->setContentsMargins(0, 0, 0, 0);
  left_section_v_layout->setObjectName(QStringLiteral("left_section_v_layout"));

  // Called before the labels are made because it adds the grid to the same layout: the order of
  // adding puts the grid on top, then the busy label, Stop button, progress bar and row count.
  _create_table_view();

  tab_is_busy_label = new QLabel(left_section_widget);
  tab_is_busy_label->setObjectName(QStringLiteral("tab_busy_label%1").arg(tab_id));
  tab_is_busy_label->setText(QString());
  tab_is_busy_label->hide();
  tab_is_busy_label->setAlignment(Qt::AlignCenter);
  left_section_v_layout->addWidget(tab_is_busy_label, 0, Qt::AlignHCenter);
  stop_steps_button = new QPushButton(QStringLiteral("Stop"), left_section_widget);
  stop_steps_button->setObjectName(QStringLiteral("stop_steps_button"));
  stop_steps_button->setToolTip(QStringLiteral("Stop the running step; the data stays as it was before it"));
  stop_steps_button->hide();
  left_section_v_layout->addWidget(stop_steps_button, 0, Qt::AlignHCenter);

  // Created under the page, but adding it to the left layout makes the left section its parent.
  progress_bar = new QProgressBar(parent_widget);
  progress_bar_size_policy = QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  progress_bar_size_policy.setHorizontalStretch(1);
  progress_bar_size_policy.setVerticalStretch(0);
  progress_bar->setSizePolicy(progress_bar_size_policy);
  progress_bar->hide();
  left_section_v_layout->addWidget(progress_bar);

  row_count_label = new QLabel(left_section_widget);
  row_count_label->setObjectName(QStringLiteral("row_count_label_%1").arg(tab_id));
  // Rich text and the link flags work together: the label can hold a link that is followed by
  // mouse or keyboard, while its text can't be selected with the mouse.
  row_count_label->setTextFormat(Qt::RichText);
  row_count_label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  row_count_label->setContentsMargins(4, 2, 4, 2);
  row_count_label->hide();
  left_section_v_layout->addWidget(row_count_label);
}

// The splitter's right side: the activity pane, hidden until asked for.
void WSTabUI::_create_activity_section() {
  right_section_widget = new QWidget(splitter);
  right_section_widget->setObjectName(QStringLiteral("right_section_widget"));
  QSizePolicy right_policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  right_policy.setHorizontalStretch(1);
  right_policy.setVerticalStretch(0);
  right_policy.setHeightForWidth(left_section_widget->sizePolicy().hasHeightForWidth());
  right_section_widget->setSizePolicy(right_policy);
  right_section_v_layout = new QVBoxLayout(right_section_widget);
  right_section_v_layout->setContentsMargins(0, 0, 0, 0);
  right_section_v_layout->setObjectName(QStringLiteral("right_section_v_layout"));
  colab_widget = new WSColabWidget(right_section_widget, _on_comment_entry);
  right_section_v_layout->addWidget(colab_widget);
}

// The grid: cells or whole columns selected, a header with its own context menu, the fonts the grid rows use.
void WSTabUI::_create_table_view() {
  table_view = new QTableView(left_section_widget);
  table_view->hide();
  // This is the layout that _create_grid_section has just installed, so the left section and its
  // layout must exist before this method is called.
  vbox_layout = qobject_cast<QVBoxLayout*>(left_section_widget->layout());
  vbox_layout->setContentsMargins(0, 0, 0, 0);
  vbox_layout->setSpacing(0);

  table_view->setObjectName(QStringLiteral("tableView_%1").arg(tab_id));
  table_view->setContentsMargins(0, 0, 0, 0);
  // Extended: whole columns can be selected in the view (Ctrl+Space, a program); the tab takes them over.
  table_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table_view->setSelectionBehavior(QAbstractItemView::SelectItems);
  // Starts from the application's default font, so the grid follows its size. The row height is
  // derived from the enlarged font: a default of 9 with an increment of 1 gives 10, and the height
  // increment is added to that 10.
  table_view_font = QFont();
  table_view_font.setPointSize(table_view_font.pointSize() + AppDef::TBL_VIEW_FONT_SIZE_INCREMENT);
  table_view->setFont(table_view_font);
  table_view->verticalHeader()->setDefaultSectionSize(table_view_font.pointSize() +
                                                      AppDef::TBL_VIEW_VERTICAL_HEADER_INCREMENT);
  // Rows scroll in whole items, so the top row is always shown from its start, while columns
  // scroll by pixels, so a column wider than the view can still be read to its end.
  table_view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  table_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  set_up_grid_view(table_view);
  QHeaderView* header = table_view->horizontalHeader();
  header->setContextMenuPolicy(Qt::CustomContextMenu);
  header->setDefaultAlignment(Qt::AlignHCenter | Qt::AlignVCenter | Qt::AlignAbsolute);
  table_view->setContextMenuPolicy(Qt::CustomContextMenu);
  // Users can't drag columns into another order, which would make the header's visual order differ
  // from the model's.
  header->setSectionsMovable(false);
  // A hidden column keeps a 1-pixel section at the right end of its run.
  header->setMinimumSectionSize(0);
  left_section_v_layout->addWidget(table_view);
}

// Makes the histogram and the two spacers with their carrier actions, but puts nothing on the
// toolbar; that is left to insert_actions().
void WSTabUI::_create_widgets_additional() {
  // Has no parent yet. It gets an owner when its carrier action takes it as default widget at the
  // end of this method.
  toolbar_spacer = new QWidget();
  toolbar_spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

  mini_hist = new MiniHist(toolbar(), [this] { _on_mini_hist_tvx_click_handler(); });

  // Start values that hold until the first bar press overwrites them.
  mini_hist_filter_action_low_op = QStringLiteral(">");
  mini_hist_filter_action_low_edge = 0.0;
  mini_hist_filter_action_low_val = _edge_text(0.0);
  mini_hist_filter_action_high_op = QStringLiteral("<");
  mini_hist_filter_action_high_edge = 0.0;
  mini_hist_filter_action_high_val = _edge_text(0.0);

  mini_hist_size_policy = QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  mini_hist_size_policy.setHorizontalStretch(0);
  mini_hist_size_policy.setVerticalStretch(0);
  mini_hist->setSizePolicy(mini_hist_size_policy);
  mini_hist->setMaximumSize(AppDef::M_HIST_WITH_LABELS_MAX_WIDTH, AppDef::M_HIST_MIN_MAX_HEIGHT);

  tvx_number_format_util = NumberFormatUtil();

  // The tab bar is shared, so each new view sets this property back to -1 for all tabs.
  if (QTabWidget* holder = tab_holder()) holder->tabBar()->setProperty("previous_index", -1);

  toolbar_spacer_right_most = new QWidget();
  toolbar_spacer_right_most->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  toolbar_spacer_right_most->setFixedSize(3, 1);

  // One widget action per toolbar widget, owned by the view: it carries the widget in and out of the toolbar
  // and takes it along when the view goes.
  const auto carrier = [this](QWidget* widget) {
    auto* a = new QWidgetAction(this);
    a->setDefaultWidget(widget);
    a->setVisible(false);
    return a;
  };
  toolbar_spacer_action = carrier(toolbar_spacer);
  mini_hist_action = carrier(mini_hist);
  toolbar_spacer_right_most_action = carrier(toolbar_spacer_right_most);
}

// Gives the label text of an edge. A boolean column's edge goes through the step builder's
// wording, and an edge that has no such wording gives an empty text.
QString WSTabUI::_edge_text(double edge) const {
  if (mini_hist_is_boolean) return ws_steps::hist_filter_value_text(edge, true).value_or(QString());
  return tvx_number_format_util.format_number(edge).toString();
}

// ---- histogram filters and the toolbar group

std::optional<WSTabUI::HistFilterChoice> WSTabUI::hist_filter_choice(bool vertical, int i, const QList<double>& e) {
  // There is one bar fewer than there are edges, so four edges make bars 0 to 2. An empty list
  // gives -1 bars, and every index is refused.
  const qsizetype bars = e.size() - 1;
  if (i < 0 || i >= bars) return std::nullopt;
  double low = e[i];
  double high = e[i + 1];
  // Without vertical bars a bar stands for one value, not a range: the first edge for bar 0, the
  // upper edge for the others. With edges 0, 0.5, 1 the two bars mean 0 and 1.
  if (!vertical) low = high = i == 0 ? e[0] : e[i + 1];
  const QString lt = QStringLiteral("<"), ge = QStringLiteral(">="), eq = QStringLiteral("=="),
                ne = QStringLiteral("!=");
  // The first bar has no lower limit. With edges 0, 10, 20, 30 its filters are "< 10" and ">= 10",
  // so the second keeps everything outside the bar.
  if (i == 0) return vertical ? HistFilterChoice{lt, high, ge, high} : HistFilterChoice{eq, high, ne, high};
  // The last bar mirrors this: with the same edges, bar 2 offers "< 20" and ">= 20". The bar
  // itself is the second filter here, not the first. A lone bar never gets this far, as the
  // first-bar case takes it.
  if (i + 2 == e.size()) return vertical ? HistFilterChoice{lt, low, ge, low} : HistFilterChoice{ne, low, eq, low};
  // For a vertical middle bar such as 10 to 20 the filters are ">= 10" and "< 20". Each is offered
  // by itself, and neither alone limits the data to the bar.
  return HistFilterChoice{ge, low, lt, high};
}

// Turns the pressed bar into the two filters, stores them, relabels the menu entries and opens the
// menu. A press without a filter leaves the previous values untouched.
void WSTabUI::_on_mini_hist_tvx_click_handler() {
  if (!mini_hist) return;
  const MiniHistChartView* view = mini_hist->tvx_stats_chart_view;
  // The kind of series tells how to read the edges: a bar series means ranges, any other means
  // single values.
  const bool vertical = qobject_cast<QBarSeries*>(view->series) != nullptr;
  // A press that maps to no bar offers no filter.
  const auto choice = hist_filter_choice(vertical, view->current_series_pos, view->bin_edges);
  if (!choice) return;
  mini_hist_filter_action_low_op = choice->low_op;
  mini_hist_filter_action_low_edge = choice->low_edge;
  mini_hist_filter_action_low_val = _edge_text(choice->low_edge);
  mini_hist_filter_action_high_op = choice->high_op;
  mini_hist_filter_action_high_edge = choice->high_edge;
  mini_hist_filter_action_high_val = _edge_text(choice->high_edge);
  const auto entry_text = [](const QString& op, const QString& value) {
    return QStringLiteral("Filter to keep ") + op + QLatin1Char(' ') + value;
  };
  // The entries are null until insert_actions() has run, so the stored values can change without
  // any label to update.
  if (action_filter_hist_show_low)
    action_filter_hist_show_low->setText(entry_text(mini_hist_filter_action_low_op, mini_hist_filter_action_low_val));
  if (action_filter_hist_show_high)
    action_filter_hist_show_high->setText(
        entry_text(mini_hist_filter_action_high_op, mini_hist_filter_action_high_val));
  // popup() returns at once, so this handler ends before an entry is chosen; the chosen filter has
  // to be read from the members set above.
  if (popup_menu_mini_hist) popup_menu_mini_hist->popup(QCursor::pos() + QPoint(5, 15));
}

// Hides the action on every insert, because taking it off the bar doesn't reset its visibility and
// it could come back shown. The caller must have checked that the toolbar exists.
QAction* WSTabUI::_toolbar_widget_action(QAction* action) {
  toolbar()->addAction(action);
  action->setVisible(false);
  return action;
}

// Rebuilds the group's list from nothing, so repeated calls leave no duplicates in it. The carrier
// actions are used again, while the two entries and their menu are replaced.
void WSTabUI::insert_actions() {
  QToolBar* bar = toolbar();
  if (!bar) return;
  toolbar_mini_hist_actions.clear();
  toolbar_mini_hist_actions << _toolbar_widget_action(toolbar_spacer_action);
  toolbar_mini_hist_actions << _toolbar_widget_action(mini_hist_action);
  // The entries and the menu of the previous insert are no longer reachable.
  for (QObject* old :
       {static_cast<QObject*>(action_filter_hist_show_low), static_cast<QObject*>(action_filter_hist_show_high),
        static_cast<QObject*>(popup_menu_mini_hist)})
    if (old) old->deleteLater();
  // The entry belongs to the bar but isn't added to it; it appears in the popup menu. Being in the
  // group's list, it is shown and hidden with the rest.
  action_filter_hist_show_low = new QAction(icons->filter_to_show_icon(), QStringLiteral("Filter to show x"), bar);
  action_filter_hist_show_low->setObjectName(QStringLiteral("action_filter_hist_show_low"));
  toolbar_mini_hist_actions << action_filter_hist_show_low;
  action_filter_hist_show_high = new QAction(icons->filter_to_show_icon(), QStringLiteral("Filter to show x"), bar);
  action_filter_hist_show_high->setObjectName(QStringLiteral("action_filter_hist_show_high"));
  toolbar_mini_hist_actions << action_filter_hist_show_high;
  popup_menu_mini_hist = new QMenu(mini_hist);
  popup_menu_mini_hist->addAction(action_filter_hist_show_low);
  popup_menu_mini_hist->addAction(action_filter_hist_show_high);
  toolbar_mini_hist_actions << _toolbar_widget_action(toolbar_spacer_right_most_action);
}

// Takes the actions off the bar without destroying them, so the carriers and their widgets are
// ready for the next insert_actions().
void WSTabUI::remove_actions() {
  QToolBar* bar = toolbar();
  if (!bar) return;
  for (const QPointer<QAction>& a : std::as_const(toolbar_mini_hist_actions))
    if (a) bar->removeAction(a);
}

// Has an effect only after insert_actions() has filled the list. Entries deleted since then have
// become null and are skipped.
void WSTabUI::display_mini_hist() {
  for (const QPointer<QAction>& a : std::as_const(toolbar_mini_hist_actions))
    if (a) a->setVisible(true);
}

void WSTabUI::hide_mini_hist() {
  for (const QPointer<QAction>& a : std::as_const(toolbar_mini_hist_actions))
    if (a) a->setVisible(false);
}
