#pragma once

#include <QJsonObject>
#include <QString>

#include "tavrixcore/core_def/op_result.h"

namespace tavrixcore {

// A response record; the generic one carries just the result (also every failure an answer of another type
// is replaced by).
class Response {
 public:
  virtual ~Response() = default;
  virtual QString type_name() const { return QStringLiteral("Response"); }
  virtual QJsonObject to_json() const;
  virtual void read_json(const QJsonObject& o);

  OPResult op_result;
};

}  // namespace tavrixcore
