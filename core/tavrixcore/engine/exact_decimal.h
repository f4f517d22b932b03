#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>

#include "tavrixcore/frame/column.h"

namespace tavrixcore::engine {

// A DECIMAL(width,scale) type of the engine.
struct DecimalType {
  int width = 38;
  int scale = 0;
  QString sql() const { return QStringLiteral("DECIMAL(%1,%2)").arg(width).arg(scale); }
  // The type of a "DECIMAL(p,s)" text; nullopt for another.
  static std::optional<DecimalType> of(const QString& sql_type);
};

// The engine type of an exact decimal column's texts: `source` (the "DECIMAL(p,s)" of the column they came
// from) where every value fits it, else DECIMAL(38,s) with the largest scale among them; nullopt when a text is
// no plain decimal ("-12.30") or the digits need more than 38 places.
std::optional<DecimalType> decimal_type_for(const Column& col, const QString& source = {});
// decimal_type_for(col) as its SQL, "" when there is none.
QString decimal_type_of(const Column& col);

// A text decimal_type_for accepted as the unscaled integer of a DECIMAL of `scale` (at least the text's own).
__int128 decimal_unscaled(std::string_view text, int scale);
// Rows [start, start + n) of an exact decimal column (texts decimal_type_for accepted for `type`) as the
// integers of the type's engine storage (16 to 128 bits by its width) into `out`; rows `valid` marks 0 are skipped.
void fill_decimals(void* out, const DecimalType& type, const Column& col, qint64 start, qint64 n, const uint8_t* valid);
// The value of an engine HUGEINT from its two halves.
inline __int128 hugeint_value(int64_t upper, uint64_t lower) {
  return static_cast<__int128>((static_cast<unsigned __int128>(static_cast<uint64_t>(upper)) << 64) | lower);
}

}  // namespace tavrixcore::engine
