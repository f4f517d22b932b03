// Which handler of the worker answers each request type.

#include <QHash>

#include "tavrixcore/api_manager/copy_objects_request.h"
#include "tavrixcore/api_manager/create_folder_request.h"
#include "tavrixcore/api_manager/create_model_request.h"
#include "tavrixcore/api_manager/create_profile_request.h"
#include "tavrixcore/api_manager/delete_keys_request.h"
#include "tavrixcore/api_manager/deploy_workflow_request.h"
#include "tavrixcore/api_manager/download_files_request.h"
#include "tavrixcore/api_manager/export_data_request.h"
#include "tavrixcore/api_manager/generate_code_request.h"
#include "tavrixcore/api_manager/get_df_request.h"
#include "tavrixcore/api_manager/get_file_status_request.h"
#include "tavrixcore/api_manager/get_model_meta_request.h"
#include "tavrixcore/api_manager/get_object_storage_meta_request.h"
#include "tavrixcore/api_manager/get_ws_state_request.h"
#include "tavrixcore/api_manager/heart_beat_request.h"
#include "tavrixcore/api_manager/load_ws_request.h"
#include "tavrixcore/api_manager/preview_request.h"
#include "tavrixcore/api_manager/register_model_request.h"
#include "tavrixcore/api_manager/run_script_request.h"
#include "tavrixcore/api_manager/run_steps_request.h"
#include "tavrixcore/api_manager/save_ws_request.h"
#include "tavrixcore/api_manager/search_models_request.h"
#include "tavrixcore/api_manager/stop_test_code_request.h"
#include "tavrixcore/api_manager/test_code_request.h"
#include "tavrixcore/api_manager/upload_file_request.h"
#include "tavrixcore/api_manager/upload_model_files_request.h"
#include "worker_session.h"

using namespace tavrixcore;

namespace tavrixworker {

namespace {

// The handler under the request record's type name: it takes the request as Asked<R>, so that what it answers
// is R's Reply record (see WorkerSession::reply).
template <class R>
std::pair<QString, WorkerSession::Handler> on(void (WorkerSession::*h)(const Asked<R>&)) {
  // The lambda keeps only the method pointer and gets the session as an argument, so one entry
  // serves any session. The key is read from R's own layout, and a method that takes another Asked
  // type than R does not compile, so a name cannot be paired with the wrong handler.
  return {R::layout().type_name, [h](WorkerSession& s, const WireEnvelope& env) { (s.*h)(Asked<R>(env)); }};
}

}  // namespace

const QHash<QString, WorkerSession::Handler>& WorkerSession::handlers() {
  // Built on the first call and constant afterwards; C++ makes that first initialisation safe when
  // threads race for it. A new request type needs its own line here, since handle() answers a type
  // that is not in the table as unknown. Two lines for one type name would leave just the later
  // one.
  static const QHash<QString, Handler> h{
      on<HeartBeatRequest>(&WorkerSession::heart_beat),
      on<LoadWSRequest>(&WorkerSession::load_ws),
      on<RunStepsRequest>(&WorkerSession::run_steps),
      on<GetWSStateRequest>(&WorkerSession::ws_state),
      on<GetDFRequest>(&WorkerSession::get_df),
      on<SaveWSRequest>(&WorkerSession::save_ws),
      on<ExportDataRequest>(&WorkerSession::export_data),
      on<CreateProfileRequest>(&WorkerSession::create_profile),
      on<GetFileStatusRequest>(&WorkerSession::file_status),
      on<DownloadFilesRequest>(&WorkerSession::download_files),
      on<UploadFileRequest>(&WorkerSession::upload_file),
      on<RunScriptRequest>(&WorkerSession::run_script),
      on<TestCodeRequest>(&WorkerSession::test_code),
      on<StopTestCodeRequest>(&WorkerSession::stop_test_code),
      on<GenerateCodeRequest>(&WorkerSession::generate_code),
      on<DeployWorkflowRequest>(&WorkerSession::deploy_workflow),
      on<PreviewRequest>(&WorkerSession::preview),
      on<CopyObjectsRequest>(&WorkerSession::copy_objects),
      on<GetObjectStorageMetaRequest>(&WorkerSession::object_storage_meta),
      on<CreateFolderRequest>(&WorkerSession::create_folder),
      on<DeleteKeysRequest>(&WorkerSession::delete_keys),
      on<CreateModelRequest>(&WorkerSession::create_model),
      on<RegisterModelRequest>(&WorkerSession::register_model),
      on<SearchModelsRequest>(&WorkerSession::search_models),
      on<GetModelMetaRequest>(&WorkerSession::model_meta),
      on<UploadModelFilesRequest>(&WorkerSession::upload_model_files),
  };
  return h;
}

// Runs the handler of one request on the calling thread. The handler sends its own reply, and may
// do so before its work is over: create_model() answers first and builds on another thread.
void WorkerSession::handle(const WireEnvelope& req) {
  // Passwords and secret keys of the request are hidden from this process's logs before anything is logged.
  wire::register_secrets(req.body);
  const auto it = handlers().constFind(req.type);
  // A type without a handler still gets an answer under its request id, so the sender is not left
  // waiting for one.
  if (it == handlers().cend()) return send_(wire::unknown_type_response(req.id, req.type));
  try {
    (*it)(*this, req);
  } catch (...) {
    // The result takes its text from the exception in flight, so it has to be made inside this
    // catch block. The handlers can therefore throw instead of replying; one that has already
    // replied must not throw, or a second reply goes out under the same id.
    reply(req.id, OPResult({.exc_info = true}));
  }
}

// Answers without touching the worksheet or a build, so it succeeds whatever state the session is
// in.
void WorkerSession::heart_beat(const Asked<HeartBeatRequest>& req) { reply(req.id, OPResult::ok()); }

}  // namespace tavrixworker
