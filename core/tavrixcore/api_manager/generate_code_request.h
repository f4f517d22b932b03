#pragma once

#include "tavrixcore/api_manager/generate_code_response.h"
#include "tavrixcore/api_manager/record_codec.h"

namespace tavrixcore {

// Writes generated code into the worker's exports folder.
class GenerateCodeRequest : public RequestRecord<GenerateCodeRequest, GenerateCodeResponse> {
 public:
  GenerateCodeRequest() = default;
  GenerateCodeRequest(TVXEng engine, QStringList template_list, QString worksheet_name, QString app_user_name,
                      OrderedMap params, QString export_name, std::optional<QJsonObject> export_data_step_dict,
                      std::optional<QJsonObject> build_model_step_dict, std::optional<QString> dag_flow,
                      std::optional<double> schedule_start_date_ts, std::optional<QString> schedule_interval,
                      bool save_cloud_credentials)
      : engine(engine),
        template_list(std::move(template_list)),
        worksheet_name(std::move(worksheet_name)),
        app_user_name(std::move(app_user_name)),
        params(std::move(params)),
        export_name(std::move(export_name)),
        export_data_step_dict(std::move(export_data_step_dict)),
        build_model_step_dict(std::move(build_model_step_dict)),
        dag_flow(std::move(dag_flow)),
        schedule_start_date_ts(std::move(schedule_start_date_ts)),
        schedule_interval(std::move(schedule_interval)),
        save_cloud_credentials(save_cloud_credentials) {}
  static const RecordLayout<GenerateCodeRequest>& layout();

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
  // The columns of each step's result as the worksheet stored them (WorksheetManager::step_columns_json()):
  // the worker takes the steps' shapes from them instead of running the steps again. None from an older peer.
  std::optional<QList<QJsonObject>> step_columns;
  // False: the worker writes nothing where an earlier export of the same name lies, and names its files in the
  // answer (existing_file_paths). None (an older peer) or true: the earlier export is replaced.
  std::optional<bool> replace_existing;
};

}  // namespace tavrixcore
