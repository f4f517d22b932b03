#pragma once

#include <QList>
#include <QMap>
#include <QString>

namespace tavrixcore {

// Histogram and summary figures of one numeric column.
struct ColStats {
  QString col_name;
  QList<qint64> hist_values;
  QList<double> bin_edges;      // one more than hist_values
  QMap<QString, double> stats;  // "count", "mean", "std", "min", "25%", "50%", "75%", "max"
  bool is_boolean_field = false;
  // The sum of every value, exact, of a column of whole numbers or exact decimals ("" elsewhere, or where the
  // exact sum does not fit the engine's widest decimal).
  QString exact_sum;

  bool operator==(const ColStats&) const = default;
};

}  // namespace tavrixcore
