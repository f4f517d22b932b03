#pragma once

// The one list of the protocol's records: every request of the control channel and of worker processes; the
// answer records are their replies.

#include "tavrixcore/api_manager/copy_objects_request.h"
#include "tavrixcore/api_manager/create_folder_request.h"
#include "tavrixcore/api_manager/create_model_request.h"
#include "tavrixcore/api_manager/create_profile_request.h"
#include "tavrixcore/api_manager/create_worker_request.h"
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
#include "tavrixcore/api_manager/kill_worker_request.h"
#include "tavrixcore/api_manager/load_ws_request.h"
#include "tavrixcore/api_manager/node_stat_request.h"
#include "tavrixcore/api_manager/preview_request.h"
#include "tavrixcore/api_manager/register_model_request.h"
#include "tavrixcore/api_manager/replicate_to_request.h"
#include "tavrixcore/api_manager/restart_service_request.h"
#include "tavrixcore/api_manager/run_script_request.h"
#include "tavrixcore/api_manager/run_steps_request.h"
#include "tavrixcore/api_manager/save_ws_request.h"
#include "tavrixcore/api_manager/search_models_request.h"
#include "tavrixcore/api_manager/start_service_request.h"
#include "tavrixcore/api_manager/stop_test_code_request.h"
#include "tavrixcore/api_manager/test_code_request.h"
#include "tavrixcore/api_manager/upload_file_request.h"
#include "tavrixcore/api_manager/upload_model_files_request.h"
#include "tavrixcore/api_manager/view_logs_request.h"

namespace tavrixcore {

template <class... T>
struct RecordTypes {};

using RequestTypes =
    RecordTypes<CopyObjectsRequest, CreateFolderRequest, CreateModelRequest, CreateProfileRequest, CreateWorkerRequest,
                DeleteKeysRequest, DeployWorkflowRequest, DownloadFilesRequest, ExportDataRequest, GenerateCodeRequest,
                GetDFRequest, GetFileStatusRequest, GetModelMetaRequest, GetObjectStorageMetaRequest, GetWSStateRequest,
                HeartBeatRequest, KillWorkerRequest, LoadWSRequest, NodeStatRequest, PreviewRequest,
                RegisterModelRequest, ReplicateToRequest, RestartServiceRequest, RunScriptRequest, RunStepsRequest,
                SaveWSRequest, SearchModelsRequest, StartServiceRequest, StopTestCodeRequest, TestCodeRequest,
                UploadFileRequest, UploadModelFilesRequest, ViewLogsRequest>;

}  // namespace tavrixcore
