#pragma once

#include <QString>

namespace tavrixcore {

// View state of one worksheet column in the grid.
struct ColViewStat {
  QString col_name;
  int view_index = 0;
  bool is_hidden = false;
  bool is_selected = false;
  int select_order = -1;
  int width = 0;  // values <= 50 are shown at the default width

  bool operator==(const ColViewStat&) const = default;
};

}  // namespace tavrixcore
