#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace tavrixcore {
class DataFrame;
}

// One column of a data frame read in bulk for charting: numbers (dates as milliseconds since the epoch, NaN for
// a missing value) or texts (with a null flag per row).
struct PlotColumn {
  enum class Kind { NUMBER, DATETIME, TEXT };

  QString name;
  Kind kind = Kind::NUMBER;
  std::vector<double> num;
  QStringList text;
  std::vector<char> text_null;

  qint64 size() const { return kind == Kind::TEXT ? text.size() : static_cast<qint64>(num.size()); }
  bool is_text() const { return kind == Kind::TEXT; }
  bool is_null(qint64 i) const;

  // Throws InvalidInputError naming the column when the frame has no such column.
  static PlotColumn read(const tavrixcore::DataFrame& df, const QString& name);
};
