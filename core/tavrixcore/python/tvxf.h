#pragma once

#include <QSet>
#include <QString>
#include <memory>

#include "tavrixcore/frame/data_frame.h"

namespace tavrixcore {

// The TVXF frame exchange format: a little-endian preamble ("TVXF", version, flags, header length), a JSON
// header and 8-aligned column buffers in the frame's own layout, lossless by type. Engine-backed frames are
// written block by block, never held whole.
class Tvxf {
 public:
  static constexpr quint16 VERSION = 1;
  // How exact decimals are laid out: as every other text; or each text followed by a NUL (counted in its offsets,
  // the column marked "ended") for a reader that splits them all at once; or, for a reader that makes numbers of
  // them, a column of a table whose every value has at most 18 digits as 64-bit integers, the digits without the
  // point (the column marked "scaled" with its number of digits after the point), other columns ended. Every
  // reader here takes all three.
  enum class Decimals { PLAIN, ENDED, SCALED };
  // Throws Error naming the file when it cannot be written.
  static void write(const DataFrame& frame, const QString& path, Decimals decimals = Decimals::PLAIN);
  // Throws InvalidInputError for a malformed file, and "Duplicate column name 'x' in the result" for a frame
  // whose column names repeat. A datetime column without a time zone named in date_columns whose every value is
  // a midnight reads as calendar dates (the file's writer knows no date type).
  static std::shared_ptr<const DataFrame> read(const QString& path, const QSet<QString>& date_columns = {});
};

}  // namespace tavrixcore
