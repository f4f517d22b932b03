#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "tavrixcore/api_manager/request.h"

namespace tavrixcore {

// Size and modification time of worker paths; missing paths are left out.
class GetFileStatusRequest : public Request {
 public:
  GetFileStatusRequest() = default;
  GetFileStatusRequest(QStringList node_path_list, bool recursive);
  QString type_name() const override { return QStringLiteral("GetFileStatusRequest"); }
  QJsonObject to_json() const override;
  static GetFileStatusRequest from_json(const QJsonObject& o);

  QStringList node_path_list;
  bool recursive = false;
};

}  // namespace tavrixcore
