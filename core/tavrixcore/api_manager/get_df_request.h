#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "tavrixcore/api_manager/request.h"

namespace tavrixcore {

// A sample of the worker's current data (TVXF in the answer's payload).
class GetDFRequest : public Request {
 public:
  GetDFRequest() = default;
  GetDFRequest(std::optional<QString> sampling_method, std::optional<qint64> sample_size_app);
  QString type_name() const override { return QStringLiteral("GetDFRequest"); }
  QJsonObject to_json() const override;
  static GetDFRequest from_json(const QJsonObject& o);

  std::optional<QString> sampling_method;
  std::optional<qint64> sample_size_app;
};

}  // namespace tavrixcore
