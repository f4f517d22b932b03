#include "worksheet/download_files_thread.h"

#include "tavrixcore/api_manager/api_manager.h"

DownloadFilesThread::DownloadFilesThread(QObject* parent, tavrixcore::WorksheetManagerPtr wsm_in,
                                         QStringList node_path_list_in, QString client_dir_in,
                                         QString node_path_to_cut_in, bool recursive_in, bool skip_unmodified_files_in,
                                         QVariantMap dynamic_args_in, const QString& success_msg,
                                         const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg),
      wsm(std::move(wsm_in)),
      node_path_list(std::move(node_path_list_in)),
      client_dir(std::move(client_dir_in)),
      node_path_to_cut(std::move(node_path_to_cut_in)),
      recursive(recursive_in),
      skip_unmodified_files(skip_unmodified_files_in),
      dynamic_args(std::move(dynamic_args_in)) {
  set_writes_data(true);
}

void DownloadFilesThread::_run() {
  // A failed download throws, and the job fails with its error text; a failed answer counts the same.
  const tavrixcore::OPResult result = wsm->api_manager().download_files(
      node_path_list, client_dir, node_path_to_cut, recursive, skip_unmodified_files, wsm->webs_client());
  if (!result.success) op_result = result;
}

// Compiled here, after the core metatype declarations this class relies on.
#include "moc_download_files_thread.cpp"
