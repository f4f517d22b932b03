/*
 * Converts a GenerateCodeRequest to JSON and back. Plain members are written directly, while the
 * engine goes as its name and the parameter map and optional members go through RecordJson
 * helpers. A new member has to be added to the constructor and to both conversions under one key.
 */
#include "tavrixcore/api_manager/generate_code_request.h"

#include <QJsonArray>

#include "tavrixcore/api_manager/record_json.h"

namespace tavrixcore {

// Neighbouring parameters often share a type: the worksheet and user names are both strings, and
// the export and model steps are both optional objects. The compiler does not notice when such a
// pair is swapped.
GenerateCodeRequest::GenerateCodeRequest(TVXEng engine_, QStringList template_list_, QString worksheet_name_,
                                         QString app_user_name_, OrderedMap params_, QString export_name_,
                                         std::optional<QJsonObject> export_data_step_dict_,
                                         std::optional<QJsonObject> build_model_step_dict_,
                                         std::optional<QString> dag_flow_,
                                         std::optional<double> schedule_start_date_ts_,
                                         std::optional<QString> schedule_interval_, bool save_cloud_credentials_)
    : engine(std::move(engine_)),
      template_list(std::move(template_list_)),
      worksheet_name(std::move(worksheet_name_)),
      app_user_name(std::move(app_user_name_)),
      params(std::move(params_)),
      export_name(std::move(export_name_)),
      export_data_step_dict(std::move(export_data_step_dict_)),
      build_model_step_dict(std::move(build_model_step_dict_)),
      dag_flow(std::move(dag_flow_)),
      schedule_start_date_ts(std::move(schedule_start_date_ts_)),
      schedule_interval(std::move(schedule_interval_)),
      save_cloud_credentials(std::move(save_cloud_credentials_)) {}

QJsonObject GenerateCodeRequest::to_json() const {
  QJsonObject o;
  // The engine travels as text, so name() and TVXEng_from_string() must stay inverse to each other
  // for each engine in use.
  o.insert(QStringLiteral("engine"), QJsonValue(name(engine)));
  o.insert(QStringLiteral("template_list"), QJsonArray::fromStringList(template_list));
  o.insert(QStringLiteral("worksheet_name"), QJsonValue(worksheet_name));
  o.insert(QStringLiteral("app_user_name"), QJsonValue(app_user_name));
  // QJsonObject does not keep insertion order by itself, so whether the order of params survives
  // rests on this helper.
  o.insert(QStringLiteral("params"), RecordJson::ordered_map(params));
  o.insert(QStringLiteral("export_name"), QJsonValue(export_name));
  // One helper name serves optional objects, strings and numbers, chosen by the argument's type.
  o.insert(QStringLiteral("export_data_step_dict"), RecordJson::opt(export_data_step_dict));
  o.insert(QStringLiteral("build_model_step_dict"), RecordJson::opt(build_model_step_dict));
  o.insert(QStringLiteral("dag_flow"), RecordJson::opt(dag_flow));
  o.insert(QStringLiteral("schedule_start_date_ts"), RecordJson::opt(schedule_start_date_ts));
  o.insert(QStringLiteral("schedule_interval"), RecordJson::opt(schedule_interval));
  o.insert(QStringLiteral("save_cloud_credentials"), QJsonValue(save_cloud_credentials));
  return o;
}

GenerateCodeRequest GenerateCodeRequest::from_json(const QJsonObject& o) {
  GenerateCodeRequest r;
  r.engine = TVXEng_from_string(o.value(QStringLiteral("engine")).toString());
  r.template_list = o.value(QStringLiteral("template_list")).toVariant().toStringList();
  r.worksheet_name = o.value(QStringLiteral("worksheet_name")).toString();
  r.app_user_name = o.value(QStringLiteral("app_user_name")).toString();
  r.params = RecordJson::ordered_map(o.value(QStringLiteral("params")));
  r.export_name = o.value(QStringLiteral("export_name")).toString();
  // Reading needs a helper named for each type, because C++ cannot pick an overload by the type of
  // the result: opt_object, opt_str and opt_f64 must match the member they fill.
  r.export_data_step_dict = RecordJson::opt_object(o.value(QStringLiteral("export_data_step_dict")));
  r.build_model_step_dict = RecordJson::opt_object(o.value(QStringLiteral("build_model_step_dict")));
  r.dag_flow = RecordJson::opt_str(o.value(QStringLiteral("dag_flow")));
  r.schedule_start_date_ts = RecordJson::opt_f64(o.value(QStringLiteral("schedule_start_date_ts")));
  r.schedule_interval = RecordJson::opt_str(o.value(QStringLiteral("schedule_interval")));
  // An absent key keeps the member's own default, whereas a key with a non-boolean value sets it
  // to false.
  if (o.contains(QStringLiteral("save_cloud_credentials")))
    r.save_cloud_credentials = o.value(QStringLiteral("save_cloud_credentials")).toBool();
  return r;
}

}  // namespace tavrixcore
