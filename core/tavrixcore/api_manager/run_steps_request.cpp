#include "tavrixcore/api_manager/run_steps_request.h"

#include <QJsonArray>

#include "tavrixcore/api_manager/record_json.h"

namespace tavrixcore {

RunStepsRequest::RunStepsRequest(QList<QJsonObject> step_dict_list_, bool reset_steps_)
    : step_dict_list(std::move(step_dict_list_)), reset_steps(std::move(reset_steps_)) {}

QJsonObject RunStepsRequest::to_json() const {
  QJsonObject o;
  o.insert(QStringLiteral("step_dict_list"), RecordJson::objects(step_dict_list));
  o.insert(QStringLiteral("reset_steps"), QJsonValue(reset_steps));
  return o;
}

RunStepsRequest RunStepsRequest::from_json(const QJsonObject& o) {
  RunStepsRequest r;
  r.step_dict_list = RecordJson::objects(o.value(QStringLiteral("step_dict_list")));
  if (o.contains(QStringLiteral("reset_steps"))) r.reset_steps = o.value(QStringLiteral("reset_steps")).toBool();
  return r;
}

}  // namespace tavrixcore
