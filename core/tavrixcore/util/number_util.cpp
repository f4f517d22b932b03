#include "tavrixcore/util/number_util.h"

namespace tavrixcore {

qint64 NumberUtil::round_int_to_readable_number(std::optional<qint64> count) {
  if (!count) return 0;
  const bool negative = *count < 0;
  // Work on the magnitude as unsigned, so the most negative value does not overflow.
  quint64 mag = negative ? quint64(0) - static_cast<quint64>(*count) : static_cast<quint64>(*count);
  quint64 scale = 1;
  while (mag / scale >= 100) scale *= 10;
  if (scale > 1) {
    const quint64 rem = mag % scale;
    mag -= rem;
    if (rem * 2 >= scale) mag += scale;
  }
  // The largest magnitudes round below the limit, so the cast back is safe.
  const qint64 out = static_cast<qint64>(mag);
  return negative ? -out : out;
}

}  // namespace tavrixcore
