#pragma once

#include <QJsonObject>
#include <QString>

namespace tavrixcore {

// A request record of the Cloud Worker protocol; its JSON form is the envelope's body.
class Request {
 public:
  virtual ~Request() = default;
  virtual QString type_name() const = 0;
  virtual QJsonObject to_json() const = 0;
};

}  // namespace tavrixcore
