#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace tavrixcore {
class CloudNode;
class CloudRegion;
class ConnConf;
class FileTransferDef;
}  // namespace tavrixcore

// What the Explore tab copied last: the page's connection, region and worker, and the one copied path with
// the part of it that is not recreated under a paste target.
class CopySource {
 public:
  CopySource(std::shared_ptr<tavrixcore::ConnConf> conn_conf, QStringList path_list, QString source_path_to_cut,
             std::shared_ptr<tavrixcore::CloudRegion> region, std::shared_ptr<tavrixcore::CloudNode> node = nullptr);

  std::shared_ptr<tavrixcore::ConnConf> conn_conf;
  QStringList path_list;
  QString source_path_to_cut;
  std::shared_ptr<tavrixcore::CloudRegion> region;
  std::shared_ptr<tavrixcore::CloudNode> node;
};

namespace copy_paths {

#ifdef Q_OS_WIN
inline constexpr bool WINDOWS_PATHS = true;
#else
inline constexpr bool WINDOWS_PATHS = false;
#endif

// The key without its last component and the separator before it: "data/jan" gives "data", "sales.csv"
// gives "", "/a.csv" gives "/". With windows_paths "\" separates too and a drive root keeps its separator
// ("C:/a.csv" gives "C:/").
QString parent_path(const QString& key, bool windows_paths = WINDOWS_PATHS);

// Why a transfer may not go ahead: a target folder that is one of the sources or lies inside one, on the same
// storage (the same local disk, the same worker, the same bucket). None when the transfer may go ahead.
std::optional<QString> refuse_target_inside_source(const tavrixcore::FileTransferDef& file_transfer_def);

}  // namespace copy_paths
