#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "tavrixcore/api_manager/request.h"

namespace tavrixcore {

// Writes the worksheet to a worker file; accepted at once, written asynchronously.
class SaveWSRequest : public Request {
 public:
  SaveWSRequest() = default;
  SaveWSRequest(QString file_path, bool include_data, std::optional<QString> sampling_method,
                std::optional<qint64> sample_size);
  QString type_name() const override { return QStringLiteral("SaveWSRequest"); }
  QJsonObject to_json() const override;
  static SaveWSRequest from_json(const QJsonObject& o);

  QString file_path;
  bool include_data = false;
  std::optional<QString> sampling_method;
  std::optional<qint64> sample_size;
};

}  // namespace tavrixcore
