/*
 * Turns header mouse events into column selection and works on the selected columns: showing,
 * hiding, moving, and remembering them by name. Events only record positions in the gesture
 * fields; handle() later reads those together with the modifier flags, changes the column states
 * and clears the click it used. Each selected column carries a number from a shared running
 * counter, and sorting by that number gives the order of selection. Only the relative size of the
 * numbers matters, so gaps are harmless, and several methods restart the counter at 0.
 */
#include "worksheet/ws_tab_selection.h"

#include <algorithm>

#include "foundation/app_def.h"

using tavrixcore::ColViewStat;

void WSColumnSelection::section_pressed(int section) {
  // A press starts a new gesture, so positions left from the last one are dropped; otherwise an
  // old entered column could pair with this press and look like a drag.
  column_entered = -1;
  column_clicked = -1;
  column_pressed = section < 0 ? -1 : section;
}

void WSColumnSelection::section_entered(int section) { column_entered = section < 0 ? -1 : section; }

void WSColumnSelection::section_clicked(int section) {
  if (section < 0) {
    // A click outside the columns leaves nothing for handle() to apply; the last unapplied click
    // becomes the previous one.
    previous_column_clicked = column_clicked;
    column_clicked = -1;
    return;
  }
  column_clicked = section;
  // Press and entry are cleared so that handle() sees a click and not a range. drag_selecting
  // stays as it is, which lets handle() recognise the click that ends a drag.
  column_entered = -1;
  column_pressed = -1;
}

void WSColumnSelection::section_right_clicked(int column) {
  column_right_clicked = column;
  column_pressed = -1;
  column_entered = -1;
  column_clicked = -1;
}

void WSColumnSelection::gesture_ended() {
  column_pressed = -1;
  column_entered = -1;
  drag_selecting = false;
}

void WSColumnSelection::_select(ColViewStat& c) {
  c.is_selected = true;
  // The counter is taken and then advanced, so selecting an already selected column again moves it
  // to the end of the order.
  c.select_order = select_order_last_used++;
}

void WSColumnSelection::_unselect(ColViewStat& c) {
  c.is_selected = false;
  c.select_order = -1;
}

// At most one branch runs per call, in this precedence: right click, ctl click, shift click, drag,
// plain click. With both modifiers held a click therefore toggles one column. A drag does not look
// at the modifiers and replaces the selection.
void WSColumnSelection::handle(ColViewStatList& list, bool no_modifier_held, bool& ctl, bool& shift) {
  if (no_modifier_held) {
    ctl = false;
    shift = false;
  }
  if (column_right_clicked > -1) {
    bool selected = false;
    for (const auto& c : std::as_const(list))
      if (c.view_index == column_right_clicked) {
        selected = c.is_selected;
        break;
      }
    // A right click inside the selection keeps it, so that the menu acts on every selected column.
    if (!selected)
      for (auto& c : list) c.view_index == column_right_clicked ? _select(c) : _unselect(c);
    column_right_clicked = -1;
  } else if (ctl && column_clicked > -1) {
    // Toggles the clicked column alone; the others keep their state and their numbers.
    for (auto& c : list)
      if (c.view_index == column_clicked) c.is_selected ? _unselect(c) : _select(c);
    previous_column_clicked = column_clicked;
    column_clicked = -1;
  } else if (shift && column_clicked > -1) {
    // A shift click extends only from a previous click that is still selected. Without such an
    // anchor no column changes, but the click is still remembered as the previous one.
    bool anchor = false;
    for (const auto& c : std::as_const(list))
      if (c.is_selected && c.view_index == previous_column_clicked) anchor = true;
    if (anchor)
      for (auto& c : list) {
        // The anchor is left out of the range so that it keeps its earlier place in the order.
        // With the anchor at 2 and a click on 5, columns 3, 4 and 5 are selected; with the anchor
        // at 5 and a click on 2, columns 2, 3 and 4 are.
        const bool in_range = previous_column_clicked < column_clicked
                                  ? previous_column_clicked < c.view_index && c.view_index <= column_clicked
                                  : column_clicked <= c.view_index && c.view_index < previous_column_clicked;
        if (in_range) _select(c);
      }
    previous_column_clicked = column_clicked;
    column_clicked = -1;
  } else if (column_pressed > -1 && column_entered > -1) {
    // The drag may run either way: pressed at 5 and entered at 2 gives the range 2 to 5. The press
    // and entry positions are kept, so the range is worked out afresh as the pointer moves on, and
    // columns it has left are unselected.
    const int low = std::min(column_pressed, column_entered);
    const int high = std::max(column_pressed, column_entered);
    for (auto& c : list) {
      if (c.view_index >= low && c.view_index <= high) {
        _select(c);
        drag_selecting = true;
      } else {
        _unselect(c);
      }
    }
  } else if (column_clicked > -1) {
    if (drag_selecting) {
      // The click that ends a drag keeps the dragged range.
      drag_selecting = false;
    } else {
      for (auto& c : list) c.view_index == column_clicked ? _select(c) : _unselect(c);
    }
    previous_column_clicked = column_clicked;
    column_clicked = -1;
  }
}

void WSColumnSelection::clear_selection(ColViewStatList& list) {
  select_order_last_used = 0;
  for (auto& c : list) _unselect(c);
}

void WSColumnSelection::select_view_columns(ColViewStatList& list, const QList<int>& view_columns) {
  // Pointers into the list stay valid because it is neither resized nor reordered below. With
  // column 4 already selected and 1, 4 and 2 asked for, kept holds 4 and added holds 1 and 2, so
  // they are numbered 4, 1, 2 from 0.
  QList<ColViewStat*> kept, added;
  for (auto& c : list) {
    if (!view_columns.contains(c.view_index))
      _unselect(c);
    else
      (c.is_selected ? kept : added) << &c;
  }
  std::stable_sort(kept.begin(), kept.end(),
                   [](const ColViewStat* a, const ColViewStat* b) { return a->select_order < b->select_order; });
  std::stable_sort(added.begin(), added.end(),
                   [](const ColViewStat* a, const ColViewStat* b) { return a->view_index < b->view_index; });
  select_order_last_used = 0;
  for (ColViewStat* c : kept + added) _select(*c);
  // The last column in the new order becomes the anchor for a following shift click. An empty
  // selection leaves the old anchor in place.
  if (!kept.isEmpty() || !added.isEmpty()) previous_column_clicked = (kept + added).last()->view_index;
  column_pressed = column_entered = column_clicked = -1;
  drag_selecting = false;
}

QStringList WSColumnSelection::selected_columns(const ColViewStatList& list, bool visible_only) {
  // A copy is sorted, since the caller's list must keep its own order. Unselected columns carry -1
  // and sort to the front, where the loop skips them.
  ColViewStatList sorted = list;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const ColViewStat& a, const ColViewStat& b) { return a.select_order < b.select_order; });
  QStringList names;
  for (const auto& c : std::as_const(sorted))
    if (c.is_selected && !(visible_only && c.is_hidden)) names << c.col_name;
  return names;
}

bool WSColumnSelection::any_selected(const ColViewStatList& list) {
  return std::any_of(list.begin(), list.end(), [](const ColViewStat& c) { return c.is_selected; });
}

void WSColumnSelection::save_selected_columns(const ColViewStatList& list) {
  arr_prev_selected_columns_ordered = selected_columns(list, false);
}

int WSColumnSelection::select_previously_selected_columns(ColViewStatList& list) {
  // Numbering restarts at 0 but nothing is unselected here, so a column already selected keeps its
  // old number. The kept names are used up: a second call without a new save selects nothing and
  // returns 0.
  select_order_last_used = 0;
  int count = 0;
  for (const QString& name : std::as_const(arr_prev_selected_columns_ordered))
    for (auto& c : list)
      if (c.col_name == name) {
        _select(c);
        ++count;
      }
  arr_prev_selected_columns_ordered.clear();
  return count;
}

void WSColumnSelection::rename_kept_columns(const QList<std::pair<QString, QString>>& pairs) {
  QStringList& kept = arr_prev_selected_columns_ordered;
  // Old names are compared in the untouched list and new ones written to a copy, so renamings do
  // not chain. The pairs (a, b) and (b, a) swap the two names; done in place, the second pair
  // would turn the first result back.
  QStringList renamed = kept;
  for (qsizetype i = 0; i < kept.size(); ++i)
    for (const auto& [from, to] : pairs)
      if (kept[i] == from) renamed[i] = to;
  kept = renamed;
}

std::pair<int, int> WSColumnSelection::highlight_rows(int last_displayed_row, int row_count) {
  const int band = AppDef::ROWS_TO_DISPLAY_UP_AND_DOWN_ON_COLUMN_CLICK;
  const int first = std::max(0, last_displayed_row - band);
  const int last = std::min(last_displayed_row + band, row_count - 1);
  if (row_count <= 0) return {0, -1};
  return {first, last};
}

bool WSColumnSelection::toggle_visible_selected(ColViewStatList& list) {
  // One hidden column among the selected ones is enough to make the command show; it hides only
  // when every selected column is visible.
  bool show = false;
  for (const auto& c : std::as_const(list))
    if (c.is_selected && c.is_hidden) show = true;
  if (!show) {
    for (auto& c : list)
      if (c.is_selected) {
        c.is_hidden = true;
        _unselect(c);
      }
    return true;
  }
  // Indexes, not iterators: the list is written while it is walked.
  for (qsizetype i = 0; i < list.size(); ++i) {
    if (!list.at(i).is_selected) continue;
    const int at = list.at(i).view_index;
    // Finds the nearest visible column on each side. With 2 and 3 hidden and 3 selected, left
    // becomes 1 and right 4, so the whole run between them appears. Without a visible neighbour
    // the starting values reach past the grid's edge. A selected column that is visible is its own
    // left and right, and is merely unselected.
    int left = -1;
    int right = 100000000;
    for (const auto& c : std::as_const(list)) {
      if (c.is_hidden) continue;
      if (c.view_index >= left && c.view_index <= at) left = c.view_index;
      if (c.view_index >= at && c.view_index <= right) right = c.view_index;
    }
    for (auto& c : list)
      if (c.view_index >= left && c.view_index <= right) {
        c.is_hidden = false;
        _unselect(c);
      }
  }
  return false;
}

void WSColumnSelection::move_selected(ColViewStatList& list, bool left) {
  // Moving swaps view_index values and leaves the list's own order alone. A hidden neighbour
  // counts like a visible one.
  const int n = static_cast<int>(list.size());
  const auto visit = [&](int p) {
    const int target = left ? p - 1 : p + 1;
    for (auto& j : list) {
      if (j.view_index != p || !j.is_selected) continue;
      for (auto& t : list)
        if (t.view_index == target && !t.is_selected) {
          t.view_index = j.view_index;
          j.view_index = target;
          break;
        }
    }
  };
  // The walk starts at the side the columns move towards, so a block moves together. Moving 1 and
  // 2 left, column 1 swaps with 0, which puts the unselected column at 1, where column 2 can swap
  // with it. Walking the other way, 2 would find 1 still selected and stay behind. A block already
  // at the edge stays put.
  if (left)
    for (int p = 0; p < n; ++p) visit(p);
  else
    for (int p = n - 1; p >= 0; --p) visit(p);
}
