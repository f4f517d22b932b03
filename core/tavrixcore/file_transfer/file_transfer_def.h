#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "tavrixcore/core_def/step_value_types.h"
#include "tavrixcore/file_transfer/file_transfer_type.h"

namespace tavrixcore {

class CloudNode;

// What to copy where. Built with designated initialisers: FileTransferDef({.source_conn_conf = ..., ...}).
class FileTransferDef {
 public:
  struct Init {
    ConnConfPtr source_conn_conf;
    std::shared_ptr<CloudNode> source_node;
    QStringList source_path_list;
    QString source_path_to_cut;
    ConnConfPtr target_conn_conf;
    std::shared_ptr<CloudNode> target_node;
    QString target_dir_path;
    bool skip_unmodified_files = false;
  };

  explicit FileTransferDef(const Init& init);

  ConnConfPtr source_conn_conf;
  std::shared_ptr<CloudNode> source_node;
  QStringList source_path_list;
  QString source_path_to_cut;  // removed from each source path; the rest is recreated under target_dir_path
  ConnConfPtr target_conn_conf;
  std::shared_ptr<CloudNode> target_node;
  QString target_dir_path;
  bool skip_unmodified_files = false;

  // Throws InvalidInputError when a side is neither local files, worker files nor object storage.
  FileTransferType file_transfer_type() const;
  QString source_text() const;  // "Local: /home/u/data (3 items)"
  QString target_text() const;  // "Cloud Worker Worker-3: /home/ubuntu/uploads"
};

}  // namespace tavrixcore
