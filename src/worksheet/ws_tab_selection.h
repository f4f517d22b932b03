#pragma once

#include <QList>
#include <QStringList>
#include <utility>

#include "tavrixcore/ws/col_view_stat.h"

// The worksheet grid's column selection without widgets: the header gesture in progress and the select
// order, applied to the worksheet's column view states. Positions are grid columns (a state's view_index);
// -1 stands for none. User-interface thread.
class WSColumnSelection {
 public:
  using ColViewStatList = QList<tavrixcore::ColViewStat>;

  int select_order_last_used = 0;
  QStringList arr_prev_selected_columns_ordered;
  int column_clicked = -1;
  int previous_column_clicked = -1;
  int column_pressed = -1;
  int column_entered = -1;
  int column_right_clicked = -1;
  bool drag_selecting = false;

  // Header events: each sets the gesture fields; the caller then applies them with handle() (for a
  // section index of 0 or more).
  void section_pressed(int section);
  void section_entered(int section);
  void section_clicked(int section);
  void section_right_clicked(int column);
  // The mouse button went up on the header, or the grid was rebuilt: a drag that ended without a click
  // on a header is over and is never applied again.
  void gesture_ended();

  // Applies the pending gesture. ctl and shift are the modifier flags of the application state; they are
  // cleared first when no modifier key is held (stale flags).
  void handle(ColViewStatList& list, bool no_modifier_held, bool& ctl, bool& shift);

  void clear_selection(ColViewStatList& list);
  // The whole grid columns the view's own selection holds (keyboard, select-all, a program) become the
  // selection: those selected before keep their order, the others follow by position.
  void select_view_columns(ColViewStatList& list, const QList<int>& view_columns);
  // Selected names in select order; hidden columns are left out when visible_only.
  static QStringList selected_columns(const ColViewStatList& list, bool visible_only);
  static bool any_selected(const ColViewStatList& list);
  void save_selected_columns(const ColViewStatList& list);
  // Selects the names kept by save_selected_columns() again, numbered from 0; answers how many.
  int select_previously_selected_columns(ColViewStatList& list);
  // The names kept by save_selected_columns() follow a renaming (old, new), in their order.
  void rename_kept_columns(const QList<std::pair<QString, QString>>& pairs);

  // First and last row of the highlight band around a scroll position; (0, -1) without rows.
  static std::pair<int, int> highlight_rows(int last_displayed_row, int row_count);

  // Show / Hide of the selected columns (the column view command): true when it hid columns, false when it
  // showed the hidden runs the selection touches.
  static bool toggle_visible_selected(ColViewStatList& list);
  // Move Left / Move Right: each selected column takes the place of its unselected neighbour.
  static void move_selected(ColViewStatList& list, bool left);

 private:
  void _select(tavrixcore::ColViewStat& c);
  static void _unselect(tavrixcore::ColViewStat& c);
};
