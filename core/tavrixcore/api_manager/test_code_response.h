#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "tavrixcore/api_manager/response.h"

namespace tavrixcore {

// The answer to TestCodeRequest.
class TestCodeResponse : public Response {
 public:
  QString type_name() const override { return QStringLiteral("TestCodeResponse"); }
  QJsonObject to_json() const override;
  void read_json(const QJsonObject& o) override;

  QString test_result_csv_b;
};

}  // namespace tavrixcore
