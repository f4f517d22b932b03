#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "tavrixcore/api_manager/request.h"
#include "tavrixcore/core_def/step_value_types.h"

namespace tavrixcore {

// The first rows of a source as CSV text, or the text of a file.
class PreviewRequest : public Request {
 public:
  PreviewRequest() = default;
  explicit PreviewRequest(ConnConfPtr conn_conf);
  QString type_name() const override { return QStringLiteral("PreviewRequest"); }
  QJsonObject to_json() const override;
  static PreviewRequest from_json(const QJsonObject& o);

  ConnConfPtr conn_conf;
};

}  // namespace tavrixcore
