#pragma once

#include <QString>
#include <QVariantList>
#include <atomic>
#include <functional>
#include <memory>
#include <utility>

#include "tavrixcore/core_def/op_result.h"
#include "tavrixcore/core_def/timed_mutex.h"
#include "tavrixcore/file_transfer/file_transfer_def.h"
#include "tavrixcore/file_transfer/file_transfer_handler.h"
#include "tavrixcore/file_transfer/file_transfer_status.h"

namespace tavrixcore {

class CloudNode;
class WebsClient;

// Copies the files of a FileTransferDef. Each source path minus source_path_to_cut is recreated
// under target_dir_path (folders with their sub-trees). get_ready() and transfer() are slow:
// background jobs only. The progress callback runs on the calling thread once per package of at most
// 1 MiB, with the file's path as listed and the package's length; a skipped unchanged file is reported
// once with its whole size.
class FileTransferManager {
 public:
  using ProgressCallback =
      std::function<void(const QString& file_path, qint64 package_length, const QVariantList& extra)>;

  explicit FileTransferManager(std::shared_ptr<FileTransferDef> def, ProgressCallback progress_callback = {});

  OPResult get_ready();
  OPResult transfer();
  FileTransferStatus status() const { return status_.load(); }
  const FileTransferHandler& handler() const { return handler_; }
  std::shared_ptr<FileTransferDef> def() const { return def_; }

  static constexpr qint64 PACKAGE_SIZE = 1024 * 1024;

 private:
  bool begin(FileTransferStatus running_status, OPResult& refusal);
  OPResult check_paths() const;
  OPResult list_local_sources();
  OPResult copy_local_to_local();
  // Worker sides: a worker process of the node for the transfer, ended when it is done.
  std::pair<std::shared_ptr<WebsClient>, OPResult> worker_client(const std::shared_ptr<CloudNode>& node);
  void end_worker_client();
  OPResult list_node_sources();
  // Object storage is reached through a worker process of the node the page chose for it.
  std::shared_ptr<CloudNode> object_storage_node() const;
  OPResult list_cloud_sources();
  // object_store: the target or source is that object storage, else the worker's home.
  OPResult upload_local_to_node(const ConnConfPtr& object_store = nullptr);
  OPResult download_node_to_local(const ConnConfPtr& object_store = nullptr);
  bool is_between_two_nodes() const;
  // Two different workers: the bytes pass through this machine.
  OPResult relay_node_to_node();
  OPResult relay_file(const FileStatus& fs, const QString& dest);
  // Both sides on the worker: its home and object storage, or one of them twice.
  OPResult copy_on_worker(const std::shared_ptr<CloudNode>& node);

  std::shared_ptr<FileTransferDef> def_;
  ProgressCallback progress_callback_;
  std::atomic<FileTransferStatus> status_{FileTransferStatus::NOT_STARTED};
  TimedMutex run_mutex_{QStringLiteral("file transfer")};
  bool running_ = false;
  std::atomic<bool> ready_{false};
  FileTransferHandler handler_;
  std::shared_ptr<WebsClient> client_;
  std::shared_ptr<WebsClient> target_client_;  // the second worker of a transfer between two workers
};

}  // namespace tavrixcore
