#pragma once

#include <QtGlobal>
#include <optional>

namespace tavrixcore {

class NumberUtil {
 public:
  // Rounded to 2 significant digits, halves away from zero (1,234,567 -> 1,200,000; 1,250 -> 1,300);
  // none -> 0.
  static qint64 round_int_to_readable_number(std::optional<qint64> count);
};

}  // namespace tavrixcore
