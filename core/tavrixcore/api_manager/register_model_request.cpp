#include "tavrixcore/api_manager/register_model_request.h"

#include <QJsonArray>

#include "tavrixcore/api_manager/record_json.h"

namespace tavrixcore {

RegisterModelRequest::RegisterModelRequest(QString model_dir_) : model_dir(std::move(model_dir_)) {}

QJsonObject RegisterModelRequest::to_json() const {
  QJsonObject o;
  o.insert(QStringLiteral("model_dir"), QJsonValue(model_dir));
  return o;
}

RegisterModelRequest RegisterModelRequest::from_json(const QJsonObject& o) {
  RegisterModelRequest r;
  r.model_dir = o.value(QStringLiteral("model_dir")).toString();
  return r;
}

}  // namespace tavrixcore
