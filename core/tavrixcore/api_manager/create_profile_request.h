#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "tavrixcore/api_manager/request.h"

namespace tavrixcore {

// Writes a data profile as static HTML on the worker.
class CreateProfileRequest : public Request {
 public:
  CreateProfileRequest() = default;
  CreateProfileRequest(QString profile_uuid, QString profile_title, bool compare_to_original);
  QString type_name() const override { return QStringLiteral("CreateProfileRequest"); }
  QJsonObject to_json() const override;
  static CreateProfileRequest from_json(const QJsonObject& o);

  QString profile_uuid;
  QString profile_title;
  bool compare_to_original = false;
};

}  // namespace tavrixcore
