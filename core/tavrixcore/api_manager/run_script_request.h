#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "tavrixcore/api_manager/request.h"

namespace tavrixcore {

// Runs a script inside the worker's home.
class RunScriptRequest : public Request {
 public:
  RunScriptRequest() = default;
  RunScriptRequest(QString script_path, bool run_as_sudo, bool wait_for_end);
  QString type_name() const override { return QStringLiteral("RunScriptRequest"); }
  QJsonObject to_json() const override;
  static RunScriptRequest from_json(const QJsonObject& o);

  QString script_path;
  bool run_as_sudo = false;
  bool wait_for_end = true;
};

}  // namespace tavrixcore
