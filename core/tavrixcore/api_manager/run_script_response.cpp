#include "tavrixcore/api_manager/run_script_response.h"

#include <QJsonArray>

#include "tavrixcore/api_manager/record_json.h"

namespace tavrixcore {

QJsonObject RunScriptResponse::to_json() const {
  QJsonObject o = Response::to_json();
  o.insert(QStringLiteral("std_out"), QJsonValue(std_out));
  o.insert(QStringLiteral("std_err"), QJsonValue(std_err));
  return o;
}

void RunScriptResponse::read_json(const QJsonObject& o) {
  Response::read_json(o);
  std_out = o.value(QStringLiteral("std_out")).toString();
  std_err = o.value(QStringLiteral("std_err")).toString();
}

}  // namespace tavrixcore
