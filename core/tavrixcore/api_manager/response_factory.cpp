#include "tavrixcore/api_manager/response_factory.h"

#include "tavrixcore/api_manager/copy_objects_response.h"
#include "tavrixcore/api_manager/create_model_response.h"
#include "tavrixcore/api_manager/create_worker_response.h"
#include "tavrixcore/api_manager/generate_code_response.h"
#include "tavrixcore/api_manager/get_file_status_response.h"
#include "tavrixcore/api_manager/get_model_meta_response.h"
#include "tavrixcore/api_manager/get_object_storage_meta_response.h"
#include "tavrixcore/api_manager/get_ws_state_response.h"
#include "tavrixcore/api_manager/load_ws_response.h"
#include "tavrixcore/api_manager/node_stat_response.h"
#include "tavrixcore/api_manager/preview_response.h"
#include "tavrixcore/api_manager/run_script_response.h"
#include "tavrixcore/api_manager/search_models_response.h"
#include "tavrixcore/api_manager/start_service_response.h"
#include "tavrixcore/api_manager/test_code_response.h"
#include "tavrixcore/api_manager/upload_model_files_response.h"
#include "tavrixcore/api_manager/view_logs_response.h"

namespace tavrixcore {

std::shared_ptr<Response> ResponseFactory::create(const QString& type_name) {
  if (type_name == QLatin1String("GetWSStateResponse")) return std::make_shared<GetWSStateResponse>();
  if (type_name == QLatin1String("GenerateCodeResponse")) return std::make_shared<GenerateCodeResponse>();
  if (type_name == QLatin1String("CreateModelResponse")) return std::make_shared<CreateModelResponse>();
  if (type_name == QLatin1String("GetFileStatusResponse")) return std::make_shared<GetFileStatusResponse>();
  if (type_name == QLatin1String("RunScriptResponse")) return std::make_shared<RunScriptResponse>();
  if (type_name == QLatin1String("GetObjectStorageMetaResponse"))
    return std::make_shared<GetObjectStorageMetaResponse>();
  if (type_name == QLatin1String("PreviewResponse")) return std::make_shared<PreviewResponse>();
  if (type_name == QLatin1String("TestCodeResponse")) return std::make_shared<TestCodeResponse>();
  if (type_name == QLatin1String("GetModelMetaResponse")) return std::make_shared<GetModelMetaResponse>();
  if (type_name == QLatin1String("SearchModelsResponse")) return std::make_shared<SearchModelsResponse>();
  if (type_name == QLatin1String("UploadModelFilesResponse")) return std::make_shared<UploadModelFilesResponse>();
  if (type_name == QLatin1String("LoadWSResponse")) return std::make_shared<LoadWSResponse>();
  if (type_name == QLatin1String("NodeStatResponse")) return std::make_shared<NodeStatResponse>();
  if (type_name == QLatin1String("ViewLogsResponse")) return std::make_shared<ViewLogsResponse>();
  if (type_name == QLatin1String("CreateWorkerResponse")) return std::make_shared<CreateWorkerResponse>();
  if (type_name == QLatin1String("StartServiceResponse")) return std::make_shared<StartServiceResponse>();
  if (type_name == QLatin1String("CopyObjectsResponse")) return std::make_shared<CopyObjectsResponse>();
  return std::make_shared<Response>();
}

std::shared_ptr<Response> ResponseFactory::from_json(const QString& type_name, const QJsonObject& body) {
  auto r = create(type_name);
  r->read_json(body);
  return r;
}

}  // namespace tavrixcore
