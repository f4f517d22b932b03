#pragma once

#include <QAction>
#include <QFont>
#include <QLabel>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSizePolicy>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <QVariant>
#include <QWidget>
#include <QWidgetAction>
#include <functional>
#include <optional>

#include "foundation/number_format_util.h"

class AppState;
class IconManager;
class MiniHist;
class QStatusBar;
class QTabWidget;
class QToolBar;
class WSColabWidget;

// The view of one worksheet tab. The page gets a splitter: the grid, the busy label, the progress bar and the
// row count on the left, the activity pane (hidden until the Activity command) on the right. The mini histogram
// of the selected column, two spacers and the histogram's two filter entries go into the shared main toolbar
// while the tab has focus. The view itself stays an empty, unlaid child of the page.
class WSTabUI : public QWidget {
  Q_OBJECT

 public:
  WSTabUI(QWidget* parent, int tab_id, std::function<void()> on_comment_entry);
  ~WSTabUI() override;

  // The shared main bars and the main tab widget, read from the session state at every access.
  QToolBar* toolbar() const;
  QStatusBar* statusbar() const;
  QTabWidget* tab_holder() const;

  // The operator and exact edges of the two filters that a press on bar bar_index offers; none when the
  // index names no bar.
  struct HistFilterChoice {
    QString low_op;
    double low_edge = 0.0;
    QString high_op;
    double high_edge = 0.0;
  };
  static std::optional<HistFilterChoice> hist_filter_choice(bool vertical, int bar_index,
                                                            const QList<double>& bin_edges);

  // Puts the histogram group at the end of the toolbar, hidden, with new filter entries and menu.
  void insert_actions();
  void remove_actions();
  void display_mini_hist();
  void hide_mini_hist();

  QPointer<QWidget> parent_widget;
  AppState* session_state = nullptr;
  IconManager* icons = nullptr;
  int tab_id = 0;

  QPointer<QVBoxLayout> main_v_layout;
  QPointer<QSplitter> splitter;
  QPointer<QWidget> left_section_widget;
  QPointer<QVBoxLayout> left_section_v_layout;
  QPointer<QVBoxLayout> vbox_layout;  // the left section's layout again
  QPointer<QTableView> table_view;
  QFont table_view_font;
  QPointer<QLabel> tab_is_busy_label;
  QPointer<QPushButton> stop_steps_button;  // under the busy label while steps run
  QPointer<QProgressBar> progress_bar;
  QSizePolicy progress_bar_size_policy;
  // Rows shown, and whether they are a sample of the source (with a link to load every row).
  QPointer<QLabel> row_count_label;
  QPointer<QWidget> right_section_widget;
  QPointer<QVBoxLayout> right_section_v_layout;
  QPointer<WSColabWidget> colab_widget;

  // Toolbar items. The widget actions are made once with the view and carry their widgets; owned by the view,
  // so the histogram leaves the toolbar with the tab.
  QPointer<QWidget> toolbar_spacer;
  QPointer<MiniHist> mini_hist;
  QSizePolicy mini_hist_size_policy;
  QPointer<QWidget> toolbar_spacer_right_most;
  QList<QPointer<QAction>> toolbar_mini_hist_actions;
  QPointer<QAction> toolbar_spacer_action;
  QPointer<QAction> mini_hist_action;
  QPointer<QAction> toolbar_spacer_right_most_action;
  // Made anew by every insert_actions(), so that each live entry has exactly the connections made after it.
  QPointer<QAction> action_filter_hist_show_low;
  QPointer<QAction> action_filter_hist_show_high;
  QPointer<QMenu> popup_menu_mini_hist;

  // The histogram filters of the last bar press: operator, the edge's display text (for the entry's label
  // only) and the exact edge that a filter compares with.
  QString mini_hist_filter_action_low_op = QStringLiteral(">");
  QString mini_hist_filter_action_low_val;
  double mini_hist_filter_action_low_edge = 0.0;
  QString mini_hist_filter_action_high_op = QStringLiteral("<");
  QString mini_hist_filter_action_high_val;
  double mini_hist_filter_action_high_edge = 0.0;
  // The shown histogram is a boolean column's: the entries name True and False, as the filters write them.
  bool mini_hist_is_boolean = false;
  NumberFormatUtil tvx_number_format_util;

 private:
  void _create_widgets_core();
  void _create_grid_section();
  void _create_activity_section();
  void _create_table_view();
  void _create_widgets_additional();
  void _on_mini_hist_tvx_click_handler();
  QString _edge_text(double edge) const;
  QAction* _toolbar_widget_action(QAction* action);

  std::function<void()> _on_comment_entry;
};
