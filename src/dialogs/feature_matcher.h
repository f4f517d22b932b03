#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// Greedy one-to-one pairing of model inputs with worksheet columns by name similarity (case ignored). Pairs are
// visited by descending score, then feature order, then column order; a pair is taken when both sides are free.
// The visit stops at the first pair below the threshold, once every feature or every column is taken, or after
// iteration_limit + 1 visited pairs.
class FeatureMatcher {
 public:
  using Score = std::function<double(const QString& search_key, const QString& text)>;

  static constexpr double THRESHOLD = 0.6;
  static constexpr int ITERATION_LIMIT = 10000;

  // The column index for each feature, -1 where none. The score defaults to TextUtil::fuzzy_search with the
  // feature as search key; an exception of the score passes through.
  static QList<int> match(const QStringList& features, const QStringList& columns,
                          int iteration_limit = ITERATION_LIMIT, const Score& score = {});
};
