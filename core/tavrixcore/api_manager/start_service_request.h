#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "tavrixcore/api_manager/request.h"

namespace tavrixcore {

// Starts a page service of the node.
class StartServiceRequest : public Request {
 public:
  StartServiceRequest() = default;
  explicit StartServiceRequest(QString svc_name);
  QString type_name() const override { return QStringLiteral("StartServiceRequest"); }
  QJsonObject to_json() const override;
  static StartServiceRequest from_json(const QJsonObject& o);

  QString svc_name;
};

}  // namespace tavrixcore
