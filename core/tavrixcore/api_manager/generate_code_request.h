#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "tavrixcore/api_manager/request.h"
#include "tavrixcore/core_def/tvx_eng.h"
#include "tavrixcore/steps/ordered_map.h"

namespace tavrixcore {

// Writes generated code into the worker's exports folder.
class GenerateCodeRequest : public Request {
 public:
  GenerateCodeRequest() = default;
  GenerateCodeRequest(TVXEng engine, QStringList template_list, QString worksheet_name, QString app_user_name,
                      OrderedMap params, QString export_name, std::optional<QJsonObject> export_data_step_dict,
                      std::optional<QJsonObject> build_model_step_dict, std::optional<QString> dag_flow,
                      std::optional<double> schedule_start_date_ts, std::optional<QString> schedule_interval,
                      bool save_cloud_credentials);
  QString type_name() const override { return QStringLiteral("GenerateCodeRequest"); }
  QJsonObject to_json() const override;
  static GenerateCodeRequest from_json(const QJsonObject& o);

  TVXEng engine = TVXEng::AUTO;
  QStringList template_list;
  QString worksheet_name;
  QString app_user_name;
  OrderedMap params;
  QString export_name;
  std::optional<QJsonObject> export_data_step_dict;
  std::optional<QJsonObject> build_model_step_dict;
  std::optional<QString> dag_flow;
  std::optional<double> schedule_start_date_ts;
  std::optional<QString> schedule_interval;
  bool save_cloud_credentials = false;
};

}  // namespace tavrixcore
