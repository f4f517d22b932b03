#pragma once

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QTableView>
#include <QVBoxLayout>
#include <QVariant>
#include <QWidget>
#include <functional>

class MiniHist;

// The worksheet page: the busy label above the grid and the row count below it. The toolbar items of the
// mini histogram and the activity pane are least forms for now: the histogram action stays hidden, the
// toolbar insertion adds nothing and the pane is never shown.
class WSTabUI {
 public:
  WSTabUI(QWidget* parent, int tab_id, std::function<void()> on_comment_entry = {});

  QPointer<QWidget> parent_widget;
  QPointer<QLabel> tab_is_busy_label;
  QPointer<QTableView> table_view;
  // Rows shown, and whether they are a sample of the source (with a link to load every row).
  QPointer<QLabel> row_count_label;

  // The activity pane; called back after the user added a comment there.
  QPointer<QWidget> colab_widget;
  std::function<void()> on_comment_entry;

  // The mini histogram of the single selected column (not placed in the toolbar yet).
  QPointer<MiniHist> mini_hist;
  // The toolbar action that carries the mini histogram, and the histogram's two filter actions, made anew
  // by every insert_actions().
  QPointer<QAction> mini_hist_action;
  QPointer<QAction> action_filter_hist_show_low;
  QPointer<QAction> action_filter_hist_show_high;
  // The two bar filters of the last bar click: operator, and value as the bar's exact edge (a number,
  // or a text in the filter language's number form).
  QString mini_hist_filter_action_low_op;
  QVariant mini_hist_filter_action_low_val;
  QString mini_hist_filter_action_high_op;
  QVariant mini_hist_filter_action_high_val;
  void insert_actions();
  void remove_actions();
  void display_mini_hist();
  void hide_mini_hist();
};
