#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "tavrixcore/api_manager/request.h"
#include "tavrixcore/core_def/step_value_types.h"
#include "tavrixcore/ws/sampling_settings.h"

namespace tavrixcore {

// Loads a worksheet into a worker process.
class LoadWSRequest : public Request {
 public:
  LoadWSRequest() = default;
  LoadWSRequest(ConnConfPtr conn_conf, EngConfPtr eng_conf, SamplingSettings sampling_settings, QString ws_uuid,
                std::optional<QByteArray> ws_file);
  QString type_name() const override { return QStringLiteral("LoadWSRequest"); }
  QJsonObject to_json() const override;
  static LoadWSRequest from_json(const QJsonObject& o);

  ConnConfPtr conn_conf;
  EngConfPtr eng_conf;
  SamplingSettings sampling_settings;
  QString ws_uuid;
  std::optional<QByteArray> ws_file;
};

}  // namespace tavrixcore
