#include "tavrixcore/api_manager/response_factory.h"

#include <QHash>
#include <functional>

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

namespace {

using Maker = std::function<std::shared_ptr<Response>()>;

// Each record under its layout's type name.
template <class... R>
QHash<QString, Maker> makers() {
  QHash<QString, Maker> m;
  ((m.insert(R::layout().type_name, [] { return std::make_shared<R>(); })), ...);
  return m;
}

const QHash<QString, Maker>& by_type_name() {
  static const QHash<QString, Maker> m =
      makers<GetWSStateResponse, GenerateCodeResponse, CreateModelResponse, GetFileStatusResponse, RunScriptResponse,
             GetObjectStorageMetaResponse, PreviewResponse, TestCodeResponse, GetModelMetaResponse,
             SearchModelsResponse, UploadModelFilesResponse, LoadWSResponse, NodeStatResponse, ViewLogsResponse,
             CreateWorkerResponse, StartServiceResponse, CopyObjectsResponse>();
  return m;
}

}  // namespace

std::shared_ptr<Response> ResponseFactory::create(const QString& type_name) {
  const auto it = by_type_name().constFind(type_name);
  return it == by_type_name().cend() ? std::make_shared<Response>() : (*it)();
}

std::shared_ptr<Response> ResponseFactory::from_json(const QString& type_name, const QJsonObject& body) {
  auto r = create(type_name);
  r->read_json(body);
  return r;
}

QStringList ResponseFactory::type_names() {
  QStringList names = by_type_name().keys();
  names.sort();
  return names;
}

}  // namespace tavrixcore
