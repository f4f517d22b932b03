#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <memory>

#include "tavrixcore/api_manager/response.h"

namespace tavrixcore {

// The response record of a type name (the generic Response for any other name).
class ResponseFactory {
 public:
  static std::shared_ptr<Response> create(const QString& type_name);
  static std::shared_ptr<Response> from_json(const QString& type_name, const QJsonObject& body);
  // Every type name with a record of its own, sorted.
  static QStringList type_names();
  // The type name of the record answering a request type ("Response" for the generic one, "" for an unknown request).
  static QString reply_type_name(const QString& request_type);
};

}  // namespace tavrixcore
