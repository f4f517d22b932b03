#pragma once

#include <QJsonObject>
#include <QString>

#include "tavrixcore/api_manager/request.h"

namespace tavrixcore {

// Ends the code tests the worker process runs (their Python or SQL); each test then answers that it was cancelled.
class StopTestCodeRequest : public Request {
 public:
  QString type_name() const override { return QStringLiteral("StopTestCodeRequest"); }
  QJsonObject to_json() const override { return {}; }
};

}  // namespace tavrixcore
