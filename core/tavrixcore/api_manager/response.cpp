#include "tavrixcore/api_manager/response.h"

namespace tavrixcore {

QJsonObject Response::to_json() const { return QJsonObject{{QStringLiteral("op_result"), op_result.to_json()}}; }

void Response::read_json(const QJsonObject& o) {
  const QJsonValue r = o.value(QStringLiteral("op_result"));
  op_result = r.isObject() ? OPResult::from_json(r.toObject())
                           : OPResult::fail(QStringLiteral("The Cloud Worker sent an answer without a result"), {},
                                            OPResultErrorCode::INTERNAL);
}

}  // namespace tavrixcore
