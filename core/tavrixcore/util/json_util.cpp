/*
 * Maps an optional integer to JSON and back, with null standing for no value; presence is tested,
 * not the number, so 0 stays 0.
 */
#include "tavrixcore/util/json_util.h"

#include "tavrixcore/core_def/errors.h"

namespace tavrixcore {

QJsonValue JsonUtil::opt_json(const std::optional<qint64>& v) {
  return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

std::optional<qint64> JsonUtil::opt_int(const QJsonObject& o, const QString& key) {
  const QJsonValue v = o.value(key);
  if (v.isNull() || v.isUndefined()) return std::nullopt;
  if (!v.isDouble()) throw InvalidInputError(QStringLiteral("%1 must be a number").arg(key));
  return v.toInteger();
}

}  // namespace tavrixcore
