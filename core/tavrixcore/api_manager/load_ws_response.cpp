/*
 * Adds the loaded worksheet's id, steps and row count to the base Response JSON and reads them
 * back.
 */
#include "tavrixcore/api_manager/load_ws_response.h"

#include <QJsonArray>

#include "tavrixcore/api_manager/record_json.h"

namespace tavrixcore {

QJsonObject LoadWSResponse::to_json() const {
  QJsonObject o = Response::to_json();
  o.insert(QStringLiteral("ws_uuid"), QJsonValue(ws_uuid));
  o.insert(QStringLiteral("step_dict_list"), RecordJson::objects(step_dict_list));
  o.insert(QStringLiteral("row_count"), QJsonValue(row_count));
  return o;
}

void LoadWSResponse::read_json(const QJsonObject& o) {
  Response::read_json(o);
  ws_uuid = o.value(QStringLiteral("ws_uuid")).toString();
  step_dict_list = RecordJson::objects(o.value(QStringLiteral("step_dict_list")));
  // An absent key leaves row_count as it was; a present one passes through double, exact for whole
  // numbers up to 2^53.
  if (o.contains(QStringLiteral("row_count")))
    row_count = static_cast<qint64>(o.value(QStringLiteral("row_count")).toDouble());
}

}  // namespace tavrixcore
