#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tavrixcore {

// One entry of the formula function catalogue.
struct TVXFunction {
  QString name;      // UPPER CASE
  QString category;  // "MATH", "TEXT", "STATISTICS", "DATETIME", "LOGIC", "UDF", "DELETED"
  QString description;
  QString return_type;
  QString help_url;
  // Each parameter: [name (optional leading "*", then "!"), type text, description, ...].
  QList<QStringList> arr_param;

  bool operator==(const TVXFunction&) const = default;
};

}  // namespace tavrixcore
