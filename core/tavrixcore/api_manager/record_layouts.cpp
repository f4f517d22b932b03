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
#include "tavrixcore/api_manager/get_df_response.h"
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

TVX_RECORD_LAYOUT(CopyObjectsRequest, {{"source_conn_conf", &CopyObjectsRequest::source_conn_conf},
                                       {"source_path_list", &CopyObjectsRequest::source_path_list},
                                       {"source_path_to_cut", &CopyObjectsRequest::source_path_to_cut},
                                       {"target_conn_conf", &CopyObjectsRequest::target_conn_conf},
                                       {"target_dir_path", &CopyObjectsRequest::target_dir_path},
                                       {"skip_unmodified_files", &CopyObjectsRequest::skip_unmodified_files},
                                       {"list_only", &CopyObjectsRequest::list_only}})

TVX_RECORD_LAYOUT(CopyObjectsResponse, {{"source_file_status_list", &CopyObjectsResponse::source_file_status_list},
                                        {"target_file_status_list", &CopyObjectsResponse::target_file_status_list}})

TVX_RECORD_LAYOUT(CreateFolderRequest,
                  {{"full_path", &CreateFolderRequest::full_path}, {"conn_conf", &CreateFolderRequest::conn_conf}})

TVX_RECORD_LAYOUT(CreateModelRequest, {{"model_config", &CreateModelRequest::model_config},
                                       {"status_check", &CreateModelRequest::status_check},
                                       {"last_reported_log_byte", &CreateModelRequest::last_reported_log_byte},
                                       {"abort", &CreateModelRequest::abort}})

TVX_RECORD_LAYOUT(CreateModelResponse, {{"model_config", &CreateModelResponse::model_config},
                                        {"current_log", &CreateModelResponse::current_log},
                                        {"last_reported_log_byte", &CreateModelResponse::last_reported_log_byte}})

TVX_RECORD_LAYOUT(CreateProfileRequest, {{"profile_uuid", &CreateProfileRequest::profile_uuid},
                                         {"profile_title", &CreateProfileRequest::profile_title},
                                         {"compare_to_original", &CreateProfileRequest::compare_to_original}})

TVX_RECORD_LAYOUT(CreateWorkerRequest,
                  {{"app_pid", &CreateWorkerRequest::app_pid, RecordFieldOption::OMIT_WHEN_NULL},
                   {"app_start", &CreateWorkerRequest::app_start, RecordFieldOption::OMIT_WHEN_NULL}})

TVX_RECORD_LAYOUT(CreateWorkerResponse, {{"worker_id", &CreateWorkerResponse::worker_id},
                                         {"worker_uuid", &CreateWorkerResponse::worker_uuid},
                                         {"pid", &CreateWorkerResponse::pid}})

TVX_RECORD_LAYOUT(DeleteKeysRequest, {{"keys", &DeleteKeysRequest::keys},
                                      {"delete_sub_keys", &DeleteKeysRequest::delete_sub_keys},
                                      {"conn_conf", &DeleteKeysRequest::conn_conf}})

TVX_RECORD_LAYOUT(DeployWorkflowRequest, {{"workflow_service_key", &DeployWorkflowRequest::workflow_service_key},
                                          {"destination_dir_path", &DeployWorkflowRequest::destination_dir_path},
                                          {"files_dir_path", &DeployWorkflowRequest::files_dir_path}})

TVX_RECORD_LAYOUT(DownloadFilesRequest,
                  {{"node_path_list", &DownloadFilesRequest::node_path_list},
                   {"node_path_to_cut", &DownloadFilesRequest::node_path_to_cut},
                   {"recursive", &DownloadFilesRequest::recursive},
                   {"known_mtimes", &DownloadFilesRequest::known_mtimes},
                   {"conn_conf", &DownloadFilesRequest::conn_conf, RecordFieldOption::OMIT_WHEN_NULL}})

TVX_RECORD_LAYOUT(ExportDataRequest, {{"source_conn_conf", &ExportDataRequest::source_conn_conf},
                                      {"conn_conf", &ExportDataRequest::conn_conf},
                                      {"eng_conf", &ExportDataRequest::eng_conf},
                                      {"step_dict_list", &ExportDataRequest::step_dict_list}})

TVX_RECORD_LAYOUT(GenerateCodeRequest,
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
                   {"save_cloud_credentials", &GenerateCodeRequest::save_cloud_credentials},
                   {"step_columns", &GenerateCodeRequest::step_columns, RecordFieldOption::OMIT_WHEN_NULL},
                   {"replace_existing", &GenerateCodeRequest::replace_existing, RecordFieldOption::OMIT_WHEN_NULL}})

TVX_RECORD_LAYOUT(GenerateCodeResponse, {{"generated_file_paths", &GenerateCodeResponse::generated_file_paths},
                                         {"existing_file_paths", &GenerateCodeResponse::existing_file_paths,
                                          RecordFieldOption::OMIT_WHEN_NULL}})

TVX_RECORD_LAYOUT(GetDFRequest, {{"sampling_method", &GetDFRequest::sampling_method},
                                 {"sample_size_app", &GetDFRequest::sample_size_app}})

TVX_RECORD_LAYOUT(GetDFResponse, {})

TVX_RECORD_LAYOUT(GetFileStatusRequest, {{"node_path_list", &GetFileStatusRequest::node_path_list},
                                         {"recursive", &GetFileStatusRequest::recursive}})

TVX_RECORD_LAYOUT(GetFileStatusResponse, {{"file_status_list", &GetFileStatusResponse::file_status_list}})

TVX_RECORD_LAYOUT(GetModelMetaRequest, {{"model_uri", &GetModelMetaRequest::model_uri},
                                        {"model_json_path", &GetModelMetaRequest::model_json_path}})

TVX_RECORD_LAYOUT(GetModelMetaResponse, {{"model_config_json", &GetModelMetaResponse::model_config_json},
                                         {"prepare_ws_b64", &GetModelMetaResponse::prepare_ws_b64}})

TVX_RECORD_LAYOUT(GetObjectStorageMetaRequest, {{"conn_conf", &GetObjectStorageMetaRequest::conn_conf},
                                                {"prefix", &GetObjectStorageMetaRequest::prefix},
                                                {"max_size", &GetObjectStorageMetaRequest::max_size},
                                                {"starting_token", &GetObjectStorageMetaRequest::starting_token},
                                                {"element_uuid", &GetObjectStorageMetaRequest::element_uuid}})

TVX_RECORD_LAYOUT(GetObjectStorageMetaResponse, {{"meta_list", &GetObjectStorageMetaResponse::meta_list},
                                                 {"element_uuid", &GetObjectStorageMetaResponse::element_uuid},
                                                 {"next_token", &GetObjectStorageMetaResponse::next_token}})

TVX_RECORD_LAYOUT(GetWSStateRequest, {})

TVX_RECORD_LAYOUT(GetWSStateResponse,
                  {{"busy", &GetWSStateResponse::busy},
                   {"step_dict_list", &GetWSStateResponse::step_dict_list},
                   {"async_op_issues_json_list", &GetWSStateResponse::async_op_issues_json_list},
                   {"row_count", &GetWSStateResponse::row_count},
                   {"step_columns", &GetWSStateResponse::step_columns, RecordFieldOption::OMIT_WHEN_NULL}})

TVX_RECORD_LAYOUT(HeartBeatRequest, {})

TVX_RECORD_LAYOUT(KillWorkerRequest,
                  {{"worker_id", &KillWorkerRequest::worker_id}, {"worker_uuid", &KillWorkerRequest::worker_uuid}})

TVX_RECORD_LAYOUT(LoadWSRequest, {{"conn_conf", &LoadWSRequest::conn_conf},
                                  {"eng_conf", &LoadWSRequest::eng_conf},
                                  {"sampling_settings", &LoadWSRequest::sampling_settings},
                                  {"ws_uuid", &LoadWSRequest::ws_uuid},
                                  {"ws_file", &LoadWSRequest::ws_file}})

TVX_RECORD_LAYOUT(LoadWSResponse, {{"ws_uuid", &LoadWSResponse::ws_uuid},
                                   {"step_dict_list", &LoadWSResponse::step_dict_list},
                                   {"row_count", &LoadWSResponse::row_count},
                                   {"step_columns", &LoadWSResponse::step_columns, RecordFieldOption::OMIT_WHEN_NULL}})

TVX_RECORD_LAYOUT(NodeStatRequest, {})

TVX_RECORD_LAYOUT(NodeStatResponse, {{"stat", &NodeStatResponse::stat},
                                     {"disk_total", &NodeStatResponse::disk_total},
                                     {"disk_free", &NodeStatResponse::disk_free},
                                     {"max_workers", &NodeStatResponse::max_workers}})

TVX_RECORD_LAYOUT(PreviewRequest, {{"conn_conf", &PreviewRequest::conn_conf}})

TVX_RECORD_LAYOUT(PreviewResponse, {{"csv_str", &PreviewResponse::csv_str},
                                    {"preview_text", &PreviewResponse::preview_text},
                                    {"selection_stats", &PreviewResponse::selection_stats}})

TVX_RECORD_LAYOUT(RegisterModelRequest, {{"model_dir", &RegisterModelRequest::model_dir}})

TVX_RECORD_LAYOUT(ReplicateToRequest, {{"target_url", &ReplicateToRequest::target_url},
                                       {"target_token", &ReplicateToRequest::target_token}})

TVX_RECORD_LAYOUT(RestartServiceRequest, {{"reason", &RestartServiceRequest::reason}})

TVX_RECORD_LAYOUT(RunScriptRequest, {{"script_path", &RunScriptRequest::script_path},
                                     {"run_as_sudo", &RunScriptRequest::run_as_sudo},
                                     {"wait_for_end", &RunScriptRequest::wait_for_end}})

TVX_RECORD_LAYOUT(RunScriptResponse,
                  {{"std_out", &RunScriptResponse::std_out}, {"std_err", &RunScriptResponse::std_err}})

TVX_RECORD_LAYOUT(RunStepsRequest, {{"step_dict_list", &RunStepsRequest::step_dict_list},
                                    {"reset_steps", &RunStepsRequest::reset_steps},
                                    {"model_service_hosts", &RunStepsRequest::model_service_hosts}})

TVX_RECORD_LAYOUT(SaveWSRequest, {{"file_path", &SaveWSRequest::file_path},
                                  {"include_data", &SaveWSRequest::include_data},
                                  {"sampling_method", &SaveWSRequest::sampling_method},
                                  {"sample_size", &SaveWSRequest::sample_size}})

TVX_RECORD_LAYOUT(SearchModelsRequest, {{"filter_string_b64", &SearchModelsRequest::filter_string_b64},
                                        {"max_results", &SearchModelsRequest::max_results}})

TVX_RECORD_LAYOUT(SearchModelsResponse, {{"model_search_results", &SearchModelsResponse::model_search_results}})

TVX_RECORD_LAYOUT(StartServiceRequest, {{"svc_name", &StartServiceRequest::svc_name}})

TVX_RECORD_LAYOUT(StartServiceResponse,
                  {{"port", &StartServiceResponse::port}, {"token", &StartServiceResponse::token}})

TVX_RECORD_LAYOUT(StopTestCodeRequest, {})

TVX_RECORD_LAYOUT(TestCodeRequest, {{"sampling_method", &TestCodeRequest::sampling_method},
                                    {"sample_size", &TestCodeRequest::sample_size},
                                    {"code_block_encoded", &TestCodeRequest::code_block_encoded},
                                    {"is_sql", &TestCodeRequest::is_sql},
                                    {"sql_table_name", &TestCodeRequest::sql_table_name}})

TVX_RECORD_LAYOUT(TestCodeResponse, {{"test_result_csv_b", &TestCodeResponse::test_result_csv_b}})

TVX_RECORD_LAYOUT(UploadFileRequest, {{"node_path", &UploadFileRequest::node_path},
                                      {"offset", &UploadFileRequest::offset},
                                      {"size", &UploadFileRequest::size},
                                      {"mtime", &UploadFileRequest::mtime},
                                      {"last", &UploadFileRequest::last},
                                      {"conn_conf", &UploadFileRequest::conn_conf, RecordFieldOption::OMIT_WHEN_NULL}})

TVX_RECORD_LAYOUT(UploadModelFilesRequest, {{"model_dir", &UploadModelFilesRequest::model_dir},
                                            {"region_url", &UploadModelFilesRequest::region_url},
                                            {"deployment_key", &UploadModelFilesRequest::deployment_key},
                                            {"token", &UploadModelFilesRequest::token},
                                            {"prefix", &UploadModelFilesRequest::prefix},
                                            {"model_id", &UploadModelFilesRequest::model_id},
                                            {"model_name", &UploadModelFilesRequest::model_name},
                                            {"version", &UploadModelFilesRequest::version}})

TVX_RECORD_LAYOUT(UploadModelFilesResponse, {{"model_url", &UploadModelFilesResponse::model_url}})

TVX_RECORD_LAYOUT(ViewLogsRequest, {{"worker_id", &ViewLogsRequest::worker_id}})

TVX_RECORD_LAYOUT(ViewLogsResponse, {{"log_text", &ViewLogsResponse::log_text}})

}  // namespace tavrixcore
