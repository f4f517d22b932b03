// The body of every request and response record: its type name and, per field, the key and member.

#include "tavrixcore/api_manager/copy_objects_request.h"
#include "tavrixcore/api_manager/copy_objects_response.h"
#include "tavrixcore/api_manager/create_folder_request.h"
#include "tavrixcore/api_manager/create_model_request.h"
#include "tavrixcore/api_manager/create_model_response.h"
#include "tavrixcore/api_manager/create_profile_request.h"
#include "tavrixcore/api_manager/create_worker_request.h"
#include "tavrixcore/api_manager/create_worker_response.h"
#include "tavrixcore/api_manager/delete_keys_request.h"
#include "tavrixcore/api_manager/deploy_workflow_request.h"
#include "tavrixcore/api_manager/download_files_request.h"
#include "tavrixcore/api_manager/export_data_request.h"
#include "tavrixcore/api_manager/generate_code_request.h"
#include "tavrixcore/api_manager/generate_code_response.h"
#include "tavrixcore/api_manager/get_df_request.h"
#include "tavrixcore/api_manager/get_file_status_request.h"
#include "tavrixcore/api_manager/get_file_status_response.h"
#include "tavrixcore/api_manager/get_model_meta_request.h"
#include "tavrixcore/api_manager/get_model_meta_response.h"
#include "tavrixcore/api_manager/get_object_storage_meta_request.h"
#include "tavrixcore/api_manager/get_object_storage_meta_response.h"
#include "tavrixcore/api_manager/get_ws_state_request.h"
#include "tavrixcore/api_manager/get_ws_state_response.h"
#include "tavrixcore/api_manager/heart_beat_request.h"
#include "tavrixcore/api_manager/kill_worker_request.h"
#include "tavrixcore/api_manager/load_ws_request.h"
#include "tavrixcore/api_manager/load_ws_response.h"
#include "tavrixcore/api_manager/node_stat_request.h"
#include "tavrixcore/api_manager/node_stat_response.h"
#include "tavrixcore/api_manager/preview_request.h"
#include "tavrixcore/api_manager/preview_response.h"
#include "tavrixcore/api_manager/register_model_request.h"
#include "tavrixcore/api_manager/replicate_to_request.h"
#include "tavrixcore/api_manager/restart_service_request.h"
#include "tavrixcore/api_manager/run_script_request.h"
#include "tavrixcore/api_manager/run_script_response.h"
#include "tavrixcore/api_manager/run_steps_request.h"
#include "tavrixcore/api_manager/save_ws_request.h"
#include "tavrixcore/api_manager/search_models_request.h"
#include "tavrixcore/api_manager/search_models_response.h"
#include "tavrixcore/api_manager/start_service_request.h"
#include "tavrixcore/api_manager/start_service_response.h"
#include "tavrixcore/api_manager/stop_test_code_request.h"
#include "tavrixcore/api_manager/test_code_request.h"
#include "tavrixcore/api_manager/test_code_response.h"
#include "tavrixcore/api_manager/upload_file_request.h"
#include "tavrixcore/api_manager/upload_model_files_request.h"
#include "tavrixcore/api_manager/upload_model_files_response.h"
#include "tavrixcore/api_manager/view_logs_request.h"
#include "tavrixcore/api_manager/view_logs_response.h"

namespace tavrixcore {

const RecordLayout<CopyObjectsRequest>& CopyObjectsRequest::layout() {
  static const RecordLayout<CopyObjectsRequest> l{
      "CopyObjectsRequest",
      {{"source_conn_conf", &CopyObjectsRequest::source_conn_conf},
       {"source_path_list", &CopyObjectsRequest::source_path_list},
       {"source_path_to_cut", &CopyObjectsRequest::source_path_to_cut},
       {"target_conn_conf", &CopyObjectsRequest::target_conn_conf},
       {"target_dir_path", &CopyObjectsRequest::target_dir_path},
       {"skip_unmodified_files", &CopyObjectsRequest::skip_unmodified_files},
       {"list_only", &CopyObjectsRequest::list_only}}};
  return l;
}

const RecordLayout<CopyObjectsResponse>& CopyObjectsResponse::layout() {
  static const RecordLayout<CopyObjectsResponse> l{
      "CopyObjectsResponse",
      {{"source_file_status_list", &CopyObjectsResponse::source_file_status_list},
       {"target_file_status_list", &CopyObjectsResponse::target_file_status_list}}};
  return l;
}

const RecordLayout<CreateFolderRequest>& CreateFolderRequest::layout() {
  static const RecordLayout<CreateFolderRequest> l{
      "CreateFolderRequest",
      {{"full_path", &CreateFolderRequest::full_path}, {"conn_conf", &CreateFolderRequest::conn_conf}}};
  return l;
}

const RecordLayout<CreateModelRequest>& CreateModelRequest::layout() {
  static const RecordLayout<CreateModelRequest> l{
      "CreateModelRequest",
      {{"model_config", &CreateModelRequest::model_config},
       {"status_check", &CreateModelRequest::status_check},
       {"last_reported_log_byte", &CreateModelRequest::last_reported_log_byte},
       {"abort", &CreateModelRequest::abort}}};
  return l;
}

const RecordLayout<CreateModelResponse>& CreateModelResponse::layout() {
  static const RecordLayout<CreateModelResponse> l{
      "CreateModelResponse",
      {{"model_config", &CreateModelResponse::model_config},
       {"current_log", &CreateModelResponse::current_log},
       {"last_reported_log_byte", &CreateModelResponse::last_reported_log_byte}}};
  return l;
}

const RecordLayout<CreateProfileRequest>& CreateProfileRequest::layout() {
  static const RecordLayout<CreateProfileRequest> l{
      "CreateProfileRequest",
      {{"profile_uuid", &CreateProfileRequest::profile_uuid},
       {"profile_title", &CreateProfileRequest::profile_title},
       {"compare_to_original", &CreateProfileRequest::compare_to_original}}};
  return l;
}

const RecordLayout<CreateWorkerRequest>& CreateWorkerRequest::layout() {
  static const RecordLayout<CreateWorkerRequest> l{"CreateWorkerRequest", {}};
  return l;
}

const RecordLayout<CreateWorkerResponse>& CreateWorkerResponse::layout() {
  static const RecordLayout<CreateWorkerResponse> l{"CreateWorkerResponse",
                                                    {{"worker_id", &CreateWorkerResponse::worker_id},
                                                     {"worker_uuid", &CreateWorkerResponse::worker_uuid},
                                                     {"pid", &CreateWorkerResponse::pid}}};
  return l;
}

const RecordLayout<DeleteKeysRequest>& DeleteKeysRequest::layout() {
  static const RecordLayout<DeleteKeysRequest> l{"DeleteKeysRequest",
                                                 {{"keys", &DeleteKeysRequest::keys},
                                                  {"delete_sub_keys", &DeleteKeysRequest::delete_sub_keys},
                                                  {"conn_conf", &DeleteKeysRequest::conn_conf}}};
  return l;
}

const RecordLayout<DeployWorkflowRequest>& DeployWorkflowRequest::layout() {
  static const RecordLayout<DeployWorkflowRequest> l{
      "DeployWorkflowRequest",
      {{"workflow_service_key", &DeployWorkflowRequest::workflow_service_key},
       {"destination_dir_path", &DeployWorkflowRequest::destination_dir_path},
       {"files_dir_path", &DeployWorkflowRequest::files_dir_path}}};
  return l;
}

const RecordLayout<DownloadFilesRequest>& DownloadFilesRequest::layout() {
  static const RecordLayout<DownloadFilesRequest> l{
      "DownloadFilesRequest",
      {{"node_path_list", &DownloadFilesRequest::node_path_list},
       {"node_path_to_cut", &DownloadFilesRequest::node_path_to_cut},
       {"recursive", &DownloadFilesRequest::recursive},
       {"known_mtimes", &DownloadFilesRequest::known_mtimes},
       {"conn_conf", &DownloadFilesRequest::conn_conf, RecordFieldOption::OMIT_WHEN_NULL}}};
  return l;
}

const RecordLayout<ExportDataRequest>& ExportDataRequest::layout() {
  static const RecordLayout<ExportDataRequest> l{"ExportDataRequest",
                                                 {{"source_conn_conf", &ExportDataRequest::source_conn_conf},
                                                  {"conn_conf", &ExportDataRequest::conn_conf},
                                                  {"eng_conf", &ExportDataRequest::eng_conf},
                                                  {"step_dict_list", &ExportDataRequest::step_dict_list}}};
  return l;
}

const RecordLayout<GenerateCodeRequest>& GenerateCodeRequest::layout() {
  static const RecordLayout<GenerateCodeRequest> l{
      "GenerateCodeRequest",
      {{"engine", &GenerateCodeRequest::engine},
       {"template_list", &GenerateCodeRequest::template_list},
       {"worksheet_name", &GenerateCodeRequest::worksheet_name},
       {"app_user_name", &GenerateCodeRequest::app_user_name},
       {"params", &GenerateCodeRequest::params},
       {"export_name", &GenerateCodeRequest::export_name},
       {"export_data_step_dict", &GenerateCodeRequest::export_data_step_dict},
       {"build_model_step_dict", &GenerateCodeRequest::build_model_step_dict},
       {"dag_flow", &GenerateCodeRequest::dag_flow},
       {"schedule_start_date_ts", &GenerateCodeRequest::schedule_start_date_ts},
       {"schedule_interval", &GenerateCodeRequest::schedule_interval},
       {"save_cloud_credentials", &GenerateCodeRequest::save_cloud_credentials}}};
  return l;
}

const RecordLayout<GenerateCodeResponse>& GenerateCodeResponse::layout() {
  static const RecordLayout<GenerateCodeResponse> l{
      "GenerateCodeResponse", {{"generated_file_paths", &GenerateCodeResponse::generated_file_paths}}};
  return l;
}

const RecordLayout<GetDFRequest>& GetDFRequest::layout() {
  static const RecordLayout<GetDFRequest> l{
      "GetDFRequest",
      {{"sampling_method", &GetDFRequest::sampling_method}, {"sample_size_app", &GetDFRequest::sample_size_app}}};
  return l;
}

const RecordLayout<GetFileStatusRequest>& GetFileStatusRequest::layout() {
  static const RecordLayout<GetFileStatusRequest> l{
      "GetFileStatusRequest",
      {{"node_path_list", &GetFileStatusRequest::node_path_list}, {"recursive", &GetFileStatusRequest::recursive}}};
  return l;
}

const RecordLayout<GetFileStatusResponse>& GetFileStatusResponse::layout() {
  static const RecordLayout<GetFileStatusResponse> l{"GetFileStatusResponse",
                                                     {{"file_status_list", &GetFileStatusResponse::file_status_list}}};
  return l;
}

const RecordLayout<GetModelMetaRequest>& GetModelMetaRequest::layout() {
  static const RecordLayout<GetModelMetaRequest> l{
      "GetModelMetaRequest",
      {{"model_uri", &GetModelMetaRequest::model_uri}, {"model_json_path", &GetModelMetaRequest::model_json_path}}};
  return l;
}

const RecordLayout<GetModelMetaResponse>& GetModelMetaResponse::layout() {
  static const RecordLayout<GetModelMetaResponse> l{"GetModelMetaResponse",
                                                    {{"model_config_json", &GetModelMetaResponse::model_config_json},
                                                     {"prepare_ws_b64", &GetModelMetaResponse::prepare_ws_b64}}};
  return l;
}

const RecordLayout<GetObjectStorageMetaRequest>& GetObjectStorageMetaRequest::layout() {
  static const RecordLayout<GetObjectStorageMetaRequest> l{
      "GetObjectStorageMetaRequest",
      {{"conn_conf", &GetObjectStorageMetaRequest::conn_conf},
       {"prefix", &GetObjectStorageMetaRequest::prefix},
       {"max_size", &GetObjectStorageMetaRequest::max_size},
       {"starting_token", &GetObjectStorageMetaRequest::starting_token},
       {"element_uuid", &GetObjectStorageMetaRequest::element_uuid}}};
  return l;
}

const RecordLayout<GetObjectStorageMetaResponse>& GetObjectStorageMetaResponse::layout() {
  static const RecordLayout<GetObjectStorageMetaResponse> l{
      "GetObjectStorageMetaResponse",
      {{"meta_list", &GetObjectStorageMetaResponse::meta_list},
       {"element_uuid", &GetObjectStorageMetaResponse::element_uuid},
       {"next_token", &GetObjectStorageMetaResponse::next_token}}};
  return l;
}

const RecordLayout<GetWSStateRequest>& GetWSStateRequest::layout() {
  static const RecordLayout<GetWSStateRequest> l{"GetWSStateRequest", {}};
  return l;
}

const RecordLayout<GetWSStateResponse>& GetWSStateResponse::layout() {
  static const RecordLayout<GetWSStateResponse> l{
      "GetWSStateResponse",
      {{"busy", &GetWSStateResponse::busy},
       {"step_dict_list", &GetWSStateResponse::step_dict_list},
       {"async_op_issues_json_list", &GetWSStateResponse::async_op_issues_json_list},
       {"row_count", &GetWSStateResponse::row_count}}};
  return l;
}

const RecordLayout<HeartBeatRequest>& HeartBeatRequest::layout() {
  static const RecordLayout<HeartBeatRequest> l{"HeartBeatRequest", {}};
  return l;
}

const RecordLayout<KillWorkerRequest>& KillWorkerRequest::layout() {
  static const RecordLayout<KillWorkerRequest> l{
      "KillWorkerRequest",
      {{"worker_id", &KillWorkerRequest::worker_id}, {"worker_uuid", &KillWorkerRequest::worker_uuid}}};
  return l;
}

const RecordLayout<LoadWSRequest>& LoadWSRequest::layout() {
  static const RecordLayout<LoadWSRequest> l{"LoadWSRequest",
                                             {{"conn_conf", &LoadWSRequest::conn_conf},
                                              {"eng_conf", &LoadWSRequest::eng_conf},
                                              {"sampling_settings", &LoadWSRequest::sampling_settings},
                                              {"ws_uuid", &LoadWSRequest::ws_uuid},
                                              {"ws_file", &LoadWSRequest::ws_file}}};
  return l;
}

const RecordLayout<LoadWSResponse>& LoadWSResponse::layout() {
  static const RecordLayout<LoadWSResponse> l{"LoadWSResponse",
                                              {{"ws_uuid", &LoadWSResponse::ws_uuid},
                                               {"step_dict_list", &LoadWSResponse::step_dict_list},
                                               {"row_count", &LoadWSResponse::row_count}}};
  return l;
}

const RecordLayout<NodeStatRequest>& NodeStatRequest::layout() {
  static const RecordLayout<NodeStatRequest> l{"NodeStatRequest", {}};
  return l;
}

const RecordLayout<NodeStatResponse>& NodeStatResponse::layout() {
  static const RecordLayout<NodeStatResponse> l{"NodeStatResponse",
                                                {{"stat", &NodeStatResponse::stat},
                                                 {"disk_total", &NodeStatResponse::disk_total},
                                                 {"disk_free", &NodeStatResponse::disk_free},
                                                 {"max_workers", &NodeStatResponse::max_workers}}};
  return l;
}

const RecordLayout<PreviewRequest>& PreviewRequest::layout() {
  static const RecordLayout<PreviewRequest> l{"PreviewRequest", {{"conn_conf", &PreviewRequest::conn_conf}}};
  return l;
}

const RecordLayout<PreviewResponse>& PreviewResponse::layout() {
  static const RecordLayout<PreviewResponse> l{"PreviewResponse",
                                               {{"csv_str", &PreviewResponse::csv_str},
                                                {"preview_text", &PreviewResponse::preview_text},
                                                {"selection_stats", &PreviewResponse::selection_stats}}};
  return l;
}

const RecordLayout<RegisterModelRequest>& RegisterModelRequest::layout() {
  static const RecordLayout<RegisterModelRequest> l{"RegisterModelRequest",
                                                    {{"model_dir", &RegisterModelRequest::model_dir}}};
  return l;
}

const RecordLayout<ReplicateToRequest>& ReplicateToRequest::layout() {
  static const RecordLayout<ReplicateToRequest> l{
      "ReplicateToRequest",
      {{"target_url", &ReplicateToRequest::target_url}, {"target_token", &ReplicateToRequest::target_token}}};
  return l;
}

const RecordLayout<RestartServiceRequest>& RestartServiceRequest::layout() {
  static const RecordLayout<RestartServiceRequest> l{"RestartServiceRequest",
                                                     {{"reason", &RestartServiceRequest::reason}}};
  return l;
}

const RecordLayout<RunScriptRequest>& RunScriptRequest::layout() {
  static const RecordLayout<RunScriptRequest> l{"RunScriptRequest",
                                                {{"script_path", &RunScriptRequest::script_path},
                                                 {"run_as_sudo", &RunScriptRequest::run_as_sudo},
                                                 {"wait_for_end", &RunScriptRequest::wait_for_end}}};
  return l;
}

const RecordLayout<RunScriptResponse>& RunScriptResponse::layout() {
  static const RecordLayout<RunScriptResponse> l{
      "RunScriptResponse", {{"std_out", &RunScriptResponse::std_out}, {"std_err", &RunScriptResponse::std_err}}};
  return l;
}

const RecordLayout<RunStepsRequest>& RunStepsRequest::layout() {
  static const RecordLayout<RunStepsRequest> l{"RunStepsRequest",
                                               {{"step_dict_list", &RunStepsRequest::step_dict_list},
                                                {"reset_steps", &RunStepsRequest::reset_steps},
                                                {"model_service_hosts", &RunStepsRequest::model_service_hosts}}};
  return l;
}

const RecordLayout<SaveWSRequest>& SaveWSRequest::layout() {
  static const RecordLayout<SaveWSRequest> l{"SaveWSRequest",
                                             {{"file_path", &SaveWSRequest::file_path},
                                              {"include_data", &SaveWSRequest::include_data},
                                              {"sampling_method", &SaveWSRequest::sampling_method},
                                              {"sample_size", &SaveWSRequest::sample_size}}};
  return l;
}

const RecordLayout<SearchModelsRequest>& SearchModelsRequest::layout() {
  static const RecordLayout<SearchModelsRequest> l{"SearchModelsRequest",
                                                   {{"filter_string_b64", &SearchModelsRequest::filter_string_b64},
                                                    {"max_results", &SearchModelsRequest::max_results}}};
  return l;
}

const RecordLayout<SearchModelsResponse>& SearchModelsResponse::layout() {
  static const RecordLayout<SearchModelsResponse> l{
      "SearchModelsResponse", {{"model_search_results", &SearchModelsResponse::model_search_results}}};
  return l;
}

const RecordLayout<StartServiceRequest>& StartServiceRequest::layout() {
  static const RecordLayout<StartServiceRequest> l{"StartServiceRequest",
                                                   {{"svc_name", &StartServiceRequest::svc_name}}};
  return l;
}

const RecordLayout<StartServiceResponse>& StartServiceResponse::layout() {
  static const RecordLayout<StartServiceResponse> l{
      "StartServiceResponse", {{"port", &StartServiceResponse::port}, {"token", &StartServiceResponse::token}}};
  return l;
}

const RecordLayout<StopTestCodeRequest>& StopTestCodeRequest::layout() {
  static const RecordLayout<StopTestCodeRequest> l{"StopTestCodeRequest", {}};
  return l;
}

const RecordLayout<TestCodeRequest>& TestCodeRequest::layout() {
  static const RecordLayout<TestCodeRequest> l{"TestCodeRequest",
                                               {{"sampling_method", &TestCodeRequest::sampling_method},
                                                {"sample_size", &TestCodeRequest::sample_size},
                                                {"code_block_encoded", &TestCodeRequest::code_block_encoded},
                                                {"is_sql", &TestCodeRequest::is_sql},
                                                {"sql_table_name", &TestCodeRequest::sql_table_name}}};
  return l;
}

const RecordLayout<TestCodeResponse>& TestCodeResponse::layout() {
  static const RecordLayout<TestCodeResponse> l{"TestCodeResponse",
                                                {{"test_result_csv_b", &TestCodeResponse::test_result_csv_b}}};
  return l;
}

const RecordLayout<UploadFileRequest>& UploadFileRequest::layout() {
  static const RecordLayout<UploadFileRequest> l{
      "UploadFileRequest",
      {{"node_path", &UploadFileRequest::node_path},
       {"offset", &UploadFileRequest::offset},
       {"size", &UploadFileRequest::size},
       {"mtime", &UploadFileRequest::mtime},
       {"last", &UploadFileRequest::last},
       {"conn_conf", &UploadFileRequest::conn_conf, RecordFieldOption::OMIT_WHEN_NULL}}};
  return l;
}

const RecordLayout<UploadModelFilesRequest>& UploadModelFilesRequest::layout() {
  static const RecordLayout<UploadModelFilesRequest> l{"UploadModelFilesRequest",
                                                       {{"model_dir", &UploadModelFilesRequest::model_dir},
                                                        {"region_url", &UploadModelFilesRequest::region_url},
                                                        {"deployment_key", &UploadModelFilesRequest::deployment_key},
                                                        {"token", &UploadModelFilesRequest::token},
                                                        {"prefix", &UploadModelFilesRequest::prefix},
                                                        {"model_id", &UploadModelFilesRequest::model_id},
                                                        {"model_name", &UploadModelFilesRequest::model_name},
                                                        {"version", &UploadModelFilesRequest::version}}};
  return l;
}

const RecordLayout<UploadModelFilesResponse>& UploadModelFilesResponse::layout() {
  static const RecordLayout<UploadModelFilesResponse> l{"UploadModelFilesResponse",
                                                        {{"model_url", &UploadModelFilesResponse::model_url}}};
  return l;
}

const RecordLayout<ViewLogsRequest>& ViewLogsRequest::layout() {
  static const RecordLayout<ViewLogsRequest> l{"ViewLogsRequest", {{"worker_id", &ViewLogsRequest::worker_id}}};
  return l;
}

const RecordLayout<ViewLogsResponse>& ViewLogsResponse::layout() {
  static const RecordLayout<ViewLogsResponse> l{"ViewLogsResponse", {{"log_text", &ViewLogsResponse::log_text}}};
  return l;
}

}  // namespace tavrixcore
