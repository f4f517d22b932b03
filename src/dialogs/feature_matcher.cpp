/*
 * Scores each feature against each column, sorts the pairs best first and hands them out greedily,
 * so an early pair can cost a later feature its column. With scores A-x 0.9, B-x 0.85, A-y 0.8 and
 * B-y 0.5, A takes x and B ends with -1.
 */
#include "dialogs/feature_matcher.h"

#include <algorithm>

#include "foundation/text_util.h"

namespace {

struct Cell {
  double score;
  int feature;
  int column;
};

}  // namespace

QList<int> FeatureMatcher::match(const QStringList& features, const QStringList& columns, int iteration_limit,
                                 const Score& score) {
  // The conditional yields a temporary Score, which the reference keeps alive until the function
  // returns.
  const Score& scorer = score ? score : Score(&TextUtil::fuzzy_search);
  QList<Cell> cells;
  for (int i = 0; i < features.size(); ++i) {
    const QString feature = features[i].toLower();
    for (int j = 0; j < columns.size(); ++j) {
      const double s = scorer(feature, columns[j].toLower());
      if (s > 0) cells.append({s, i, j});
    }
  }
  // Cells were appended in feature, then column order: a stable sort by score keeps that order among ties.
  std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) { return a.score > b.score; });

  QList<int> result(features.size(), -1);
  QList<bool> column_taken(columns.size(), false);
  int features_left = static_cast<int>(features.size());
  int columns_left = static_cast<int>(columns.size());
  int iterations = 0;
  for (const Cell& cell : cells) {
    // The cells are sorted, so no later one can reach the threshold either.
    if (cell.score < THRESHOLD) break;
    if (result[cell.feature] < 0 && !column_taken[cell.column]) {
      result[cell.feature] = cell.column;
      column_taken[cell.column] = true;
      --features_left;
      --columns_left;
    }
    if (features_left == 0 || columns_left == 0) break;
    if (++iterations > iteration_limit) break;
  }
  return result;
}
