#pragma once

class QTableView;

// Grid view settings that keep every row one line high, as the grid's table model (TVXTM) shows each cell: no
// wrapping, long texts elided, fixed row heights.
void set_up_grid_view(QTableView* view);
