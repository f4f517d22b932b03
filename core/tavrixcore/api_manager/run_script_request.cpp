#include "tavrixcore/api_manager/run_script_request.h"

#include <QJsonArray>

#include "tavrixcore/api_manager/record_json.h"

namespace tavrixcore {

RunScriptRequest::RunScriptRequest(QString script_path_, bool run_as_sudo_, bool wait_for_end_)
    : script_path(std::move(script_path_)),
      run_as_sudo(std::move(run_as_sudo_)),
      wait_for_end(std::move(wait_for_end_)) {}

QJsonObject RunScriptRequest::to_json() const {
  QJsonObject o;
  o.insert(QStringLiteral("script_path"), QJsonValue(script_path));
  o.insert(QStringLiteral("run_as_sudo"), QJsonValue(run_as_sudo));
  o.insert(QStringLiteral("wait_for_end"), QJsonValue(wait_for_end));
  return o;
}

RunScriptRequest RunScriptRequest::from_json(const QJsonObject& o) {
  RunScriptRequest r;
  r.script_path = o.value(QStringLiteral("script_path")).toString();
  if (o.contains(QStringLiteral("run_as_sudo"))) r.run_as_sudo = o.value(QStringLiteral("run_as_sudo")).toBool();
  if (o.contains(QStringLiteral("wait_for_end"))) r.wait_for_end = o.value(QStringLiteral("wait_for_end")).toBool();
  return r;
}

}  // namespace tavrixcore
