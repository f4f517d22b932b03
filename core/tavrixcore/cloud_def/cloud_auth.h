#pragma once

#include <QString>
#include <QVariantMap>

namespace tavrixcore {

// Credentials for a cloud account. to_dict() is for passing them to a client, never for storing
// or showing them; to_string() never contains a secret.
class CloudAuth {
 public:
  virtual ~CloudAuth();
  virtual QVariantMap to_dict() const = 0;
  virtual QString to_string() const = 0;
};

}  // namespace tavrixcore
