#include "tavrixcore/api_manager/response.h"

#include "tavrixcore/api_manager/typed_reply.h"

namespace tavrixcore {

QJsonObject Response::to_json() const { return QJsonObject{{QStringLiteral("op_result"), op_result.to_json()}}; }

void Response::read_json(const QJsonObject& o) {
  const QJsonValue r = o.value(QStringLiteral("op_result"));
  op_result = r.isObject() ? OPResult::from_json(r.toObject())
                           : OPResult::fail(QStringLiteral("The Cloud Worker sent an answer without a result"), {},
                                            OPResultErrorCode::INTERNAL);
}

OPResult reply_mismatch(const Response* got, const QString& request_type, const QString& reply_type) {
  if (!got)
    return OPResult::fail(QStringLiteral("The Cloud Worker sent no answer to %1").arg(request_type), {},
                          OPResultErrorCode::INTERNAL);
  if (!got->op_result.success) return got->op_result;
  return OPResult::fail(
      QStringLiteral("The Cloud Worker sent an unexpected answer"),
      QStringLiteral("%1 answered with %2 instead of %3").arg(request_type, got->type_name(), reply_type),
      OPResultErrorCode::INTERNAL);
}

}  // namespace tavrixcore
