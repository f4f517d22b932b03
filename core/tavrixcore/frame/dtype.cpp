/*
 * Gives column types their text names, finds the type for a name, and answers questions about a
 * type's kind and byte width. The names are spelled in one switch, and the reverse lookup runs
 * that switch over a list of the types, so the two directions agree. A datetime with a zone is the
 * exception: its zone is cut out of the text.
 */
#include "tavrixcore/frame/dtype.h"

#include "tavrixcore/core_def/errors.h"

namespace tavrixcore {

QString dtype_name(DType t, const QString& tz) {
  switch (t) {
    case DType::INT8:
      return QStringLiteral("int8");
    case DType::INT16:
      return QStringLiteral("int16");
    case DType::INT32:
      return QStringLiteral("int32");
    case DType::INT64:
      return QStringLiteral("int64");
    case DType::UINT8:
      return QStringLiteral("uint8");
    case DType::UINT16:
      return QStringLiteral("uint16");
    case DType::UINT32:
      return QStringLiteral("uint32");
    case DType::UINT64:
      return QStringLiteral("uint64");
    case DType::FLOAT32:
      return QStringLiteral("float32");
    case DType::FLOAT64:
      return QStringLiteral("float64");
    case DType::BOOL:
      return QStringLiteral("bool");
    case DType::OBJECT:
      return QStringLiteral("object");
    case DType::DATETIME:
      return tz.isEmpty() ? QStringLiteral("datetime64[ns]") : QStringLiteral("datetime64[ns, %1]").arg(tz);
    case DType::TIMEDELTA:
      return QStringLiteral("timedelta64[ns]");
    case DType::CATEGORY:
      return QStringLiteral("category");
  }
  // Reached only for a value that is no enumerator, which a cast from int can produce.
  return QStringLiteral("object");
}

DType dtype_from_name(const QString& name, QString* tz) {
  static const DType all[] = {DType::INT8,   DType::INT16,  DType::INT32,    DType::INT64,     DType::UINT8,
                              DType::UINT16, DType::UINT32, DType::UINT64,   DType::FLOAT32,   DType::FLOAT64,
                              DType::BOOL,   DType::OBJECT, DType::DATETIME, DType::TIMEDELTA, DType::CATEGORY};
  // Cleared before the lookup, so a string the caller reuses keeps no old zone, even when the name
  // is unknown and this throws.
  if (tz) tz->clear();
  for (DType t : all)
    if (dtype_name(t) == name) return t;
  // The prefix has 15 characters and the closing bracket is one more: "datetime64[ns, UTC]" has
  // 19, so mid(15, 3) gives "UTC".
  if (name.startsWith(QLatin1String("datetime64[ns, ")) && name.endsWith(QLatin1Char(']'))) {
    if (tz) *tz = name.mid(15, name.size() - 16);
    return DType::DATETIME;
  }
  throw InvalidInputError(QStringLiteral("Unknown column type '%1'").arg(name));
}

// Rests on the enum's order, INT8 to INT64 and then UINT8 to UINT64; a type inserted between them
// would count as an integer.
bool dtype_is_integer(DType t) { return t >= DType::INT8 && t <= DType::UINT64; }
bool dtype_is_unsigned(DType t) { return t >= DType::UINT8 && t <= DType::UINT64; }
bool dtype_is_float(DType t) { return t == DType::FLOAT32 || t == DType::FLOAT64; }
bool dtype_is_numeric(DType t) { return dtype_is_integer(t) || dtype_is_float(t); }
bool dtype_is_text(DType t) { return t == DType::OBJECT || t == DType::CATEGORY; }

int dtype_width(DType t) {
  switch (t) {
    case DType::INT8:
    case DType::UINT8:
    case DType::BOOL:
      return 1;
    case DType::INT16:
    case DType::UINT16:
      return 2;
    case DType::INT32:
    case DType::UINT32:
    case DType::FLOAT32:
      return 4;
    case DType::INT64:
    case DType::UINT64:
    case DType::FLOAT64:
    case DType::DATETIME:
    case DType::TIMEDELTA:
      return 8;
    case DType::OBJECT:
    case DType::CATEGORY:
      return 0;
  }
  return 0;
}

}  // namespace tavrixcore
