#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace tavrixcore {

class JsonUtil {
 public:
  // The number, or JSON null for none.
  static QJsonValue opt_json(const std::optional<qint64>& v);
  // The number at `key`; none when it is null or missing. Throws InvalidInputError when it is not a number.
  static std::optional<qint64> opt_int(const QJsonObject& o, const QString& key);
};

}  // namespace tavrixcore
