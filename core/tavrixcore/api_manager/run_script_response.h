#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "tavrixcore/api_manager/response.h"

namespace tavrixcore {

// The answer to RunScriptRequest.
class RunScriptResponse : public Response {
 public:
  QString type_name() const override { return QStringLiteral("RunScriptResponse"); }
  QJsonObject to_json() const override;
  void read_json(const QJsonObject& o) override;

  QString std_out;
  QString std_err;
};

}  // namespace tavrixcore
