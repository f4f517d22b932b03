/*
 * Maps a snapshot of the worksheet state to JSON and back, on top of the base Response fields.
 */
#include "tavrixcore/api_manager/get_ws_state_response.h"

#include <QJsonArray>

#include "tavrixcore/api_manager/record_json.h"

namespace tavrixcore {

QJsonObject GetWSStateResponse::to_json() const {
  QJsonObject o = Response::to_json();
  o.insert(QStringLiteral("busy"), QJsonValue(busy));
  o.insert(QStringLiteral("step_dict_list"), RecordJson::objects(step_dict_list));
  o.insert(QStringLiteral("async_op_issues_json_list"), RecordJson::opt(async_op_issues_json_list));
  o.insert(QStringLiteral("row_count"), QJsonValue(row_count));
  return o;
}

void GetWSStateResponse::read_json(const QJsonObject& o) {
  Response::read_json(o);
  // busy and row_count keep their current values when their keys are absent, while the two lists
  // are assigned on each call.
  if (o.contains(QStringLiteral("busy"))) busy = o.value(QStringLiteral("busy")).toBool();
  step_dict_list = RecordJson::objects(o.value(QStringLiteral("step_dict_list")));
  async_op_issues_json_list = RecordJson::opt_str_list(o.value(QStringLiteral("async_op_issues_json_list")));
  // The count is read through double, which holds whole numbers exactly up to 2^53.
  if (o.contains(QStringLiteral("row_count")))
    row_count = static_cast<qint64>(o.value(QStringLiteral("row_count")).toDouble());
}

}  // namespace tavrixcore
