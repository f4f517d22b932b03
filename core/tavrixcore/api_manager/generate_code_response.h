#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "tavrixcore/api_manager/response.h"

namespace tavrixcore {

// The answer to GenerateCodeRequest.
class GenerateCodeResponse : public Response {
 public:
  QString type_name() const override { return QStringLiteral("GenerateCodeResponse"); }
  QJsonObject to_json() const override;
  void read_json(const QJsonObject& o) override;

  QStringList generated_file_paths;
};

}  // namespace tavrixcore
