#pragma once

#include <QJsonObject>
#include <QString>
#include <memory>

#include "tavrixcore/api_manager/response.h"

namespace tavrixcore {

// The response record of a type name (the generic Response for any other name).
class ResponseFactory {
 public:
  static std::shared_ptr<Response> create(const QString& type_name);
  static std::shared_ptr<Response> from_json(const QString& type_name, const QJsonObject& body);
};

}  // namespace tavrixcore
