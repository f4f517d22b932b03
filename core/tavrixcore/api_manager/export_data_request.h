#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "tavrixcore/api_manager/request.h"
#include "tavrixcore/core_def/step_value_types.h"

namespace tavrixcore {

// Writes data on the worker; accepted at once, problems become asynchronous issues.
class ExportDataRequest : public Request {
 public:
  ExportDataRequest() = default;
  ExportDataRequest(ConnConfPtr source_conn_conf, ConnConfPtr conn_conf, EngConfPtr eng_conf,
                    std::optional<QList<QJsonObject>> step_dict_list);
  QString type_name() const override { return QStringLiteral("ExportDataRequest"); }
  QJsonObject to_json() const override;
  static ExportDataRequest from_json(const QJsonObject& o);

  ConnConfPtr source_conn_conf;
  ConnConfPtr conn_conf;
  EngConfPtr eng_conf;
  std::optional<QList<QJsonObject>> step_dict_list;
};

}  // namespace tavrixcore
