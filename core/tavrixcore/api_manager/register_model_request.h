#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "tavrixcore/api_manager/request.h"

namespace tavrixcore {

// Registers a model folder in the worker's experiment store.
class RegisterModelRequest : public Request {
 public:
  RegisterModelRequest() = default;
  explicit RegisterModelRequest(QString model_dir);
  QString type_name() const override { return QStringLiteral("RegisterModelRequest"); }
  QJsonObject to_json() const override;
  static RegisterModelRequest from_json(const QJsonObject& o);

  QString model_dir;
};

}  // namespace tavrixcore
