#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "tavrixcore/api_manager/request.h"
#include "tavrixcore/core_def/step_value_types.h"

namespace tavrixcore {

// Streams worker files in chunks.
class DownloadFilesRequest : public Request {
 public:
  DownloadFilesRequest() = default;
  DownloadFilesRequest(QStringList node_path_list, QString node_path_to_cut, bool recursive,
                       QMap<QString, qint64> known_mtimes);
  QString type_name() const override { return QStringLiteral("DownloadFilesRequest"); }
  QJsonObject to_json() const override;
  static DownloadFilesRequest from_json(const QJsonObject& o);

  QStringList node_path_list;
  QString node_path_to_cut;
  bool recursive = false;
  QMap<QString, qint64> known_mtimes;
  ConnConfPtr conn_conf;  // object storage: the paths are keys of its bucket; none = the worker's home
};

}  // namespace tavrixcore
