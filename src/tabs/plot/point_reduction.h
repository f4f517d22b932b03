#pragma once

#include <QtGlobal>
#include <vector>

// Which points of a scatter to draw when it has more than its plot can show apart. The points' bounding box is
// cut into columns by rows cells (a few pixels each): every cell keeps its first point, every column of cells
// its points of lowest and highest Y, every row of cells its points of lowest and highest X. So each covered
// spot of the plot keeps a point, and the outline and all extreme points stay exact.
namespace PointReduction {

// rows: the candidates (indexes into x and y, finite values), in drawing order; the answer keeps that order.
std::vector<qint64> scatter_rows(const std::vector<double>& x, const std::vector<double>& y,
                                 const std::vector<qint64>& rows, int columns, int cell_rows);

// A marker diameter in pixels for a scatter of this many drawn points: the given size for a few thousand, then
// smaller so that dense clouds stay readable.
double marker_size(qint64 points, double plain_size);

}  // namespace PointReduction
