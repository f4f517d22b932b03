/*
 * Thins a scatter to the points that matter at a given grid size and picks a marker size for the
 * result. scatter_rows() first finds the bounding box, then in a second pass notes the winners per
 * cell, column and row, and finally merges them. The work grows with the number of points plus the
 * number of cells.
 */
#include "tabs/plot/point_reduction.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace PointReduction {

namespace {

// Starts inverted, so the first value sets both ends, and a range that saw no value still counts
// as empty.
struct Range {
  double lo = std::numeric_limits<double>::infinity();
  double hi = -std::numeric_limits<double>::infinity();
};

// The cell of v among n cells over [lo, hi]; all in cell 0 when the range is empty.
int cell_of(double v, const Range& r, int n) {
  // Negated so that a NaN bound also ends here; a single repeated value would otherwise divide by
  // zero.
  if (!(r.hi > r.lo)) return 0;
  const auto c = static_cast<int>((v - r.lo) / (r.hi - r.lo) * n);
  // The highest value lands one past the end: with 10 cells over 0 to 5, the value 5 gives 10 and
  // is moved to cell 9.
  return std::clamp(c, 0, n - 1);
}

}  // namespace

std::vector<qint64> scatter_rows(const std::vector<double>& x, const std::vector<double>& y,
                                 const std::vector<qint64>& rows, int columns, int cell_rows) {
  columns = std::max(columns, 1);
  cell_rows = std::max(cell_rows, 1);
  Range rx;
  Range ry;
  for (qint64 r : rows) {
    const double vx = x[static_cast<size_t>(r)];
    const double vy = y[static_cast<size_t>(r)];
    rx.lo = std::min(rx.lo, vx);
    rx.hi = std::max(rx.hi, vx);
    ry.lo = std::min(ry.lo, vy);
    ry.hi = std::max(ry.hi, vy);
  }
  constexpr qint64 none = -1;
  // Positions in `rows` rather than row numbers: the answer is sorted back into drawing order.
  std::vector<qint64> first(static_cast<size_t>(columns) * static_cast<size_t>(cell_rows), none);
  std::vector<qint64> col_lo(static_cast<size_t>(columns), none);
  std::vector<qint64> col_hi(static_cast<size_t>(columns), none);
  std::vector<qint64> row_lo(static_cast<size_t>(cell_rows), none);
  std::vector<qint64> row_hi(static_cast<size_t>(cell_rows), none);
  const auto n = static_cast<qint64>(rows.size());
  for (qint64 k = 0; k < n; ++k) {
    const auto r = static_cast<size_t>(rows[static_cast<size_t>(k)]);
    const double vx = x[r];
    const double vy = y[r];
    const auto cx = static_cast<size_t>(cell_of(vx, rx, columns));
    const auto cy = static_cast<size_t>(cell_of(vy, ry, cell_rows));
    qint64& cell = first[cy * static_cast<size_t>(columns) + cx];
    if (cell == none) cell = k;
    const auto at_x = [&](qint64 p) { return x[static_cast<size_t>(rows[static_cast<size_t>(p)])]; };
    const auto at_y = [&](qint64 p) { return y[static_cast<size_t>(rows[static_cast<size_t>(p)])]; };
    // The strict comparison keeps the earliest point among equals.
    if (col_lo[cx] == none || vy < at_y(col_lo[cx])) col_lo[cx] = k;
    if (col_hi[cx] == none || vy > at_y(col_hi[cx])) col_hi[cx] = k;
    if (row_lo[cy] == none || vx < at_x(row_lo[cy])) row_lo[cy] = k;
    if (row_hi[cy] == none || vx > at_x(row_hi[cy])) row_hi[cy] = k;
  }
  // One point can win in several lists; a flag per position makes it appear once, and walking the
  // flags in order restores the drawing order without a sort.
  std::vector<char> kept(static_cast<size_t>(n), 0);
  for (const std::vector<qint64>* list : {&first, &col_lo, &col_hi, &row_lo, &row_hi})
    for (qint64 k : *list)
      if (k != none) kept[static_cast<size_t>(k)] = 1;
  std::vector<qint64> out;
  for (qint64 k = 0; k < n; ++k)
    if (kept[static_cast<size_t>(k)]) out.push_back(rows[static_cast<size_t>(k)]);
  return out;
}

double marker_size(qint64 points, double plain_size) {
  // The limits are inclusive: 10000 points get at most 5 pixels, 10001 at most 4. A smaller plain
  // size is never enlarged.
  if (points <= 2000) return plain_size;
  if (points <= 10000) return std::min(plain_size, 5.0);
  if (points <= 50000) return std::min(plain_size, 4.0);
  return std::min(plain_size, 3.0);
}

}  // namespace PointReduction
