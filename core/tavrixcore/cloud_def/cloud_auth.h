#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace tavrixcore {

// Credentials for a cloud account. to_dict() is for passing them to a client, never for storing
// or showing them; to_string() never contains a secret.
class CloudAuth {
 public:
  virtual ~CloudAuth();
  virtual QVariantMap to_dict() const = 0;
  virtual QString to_string() const = 0;
  // Keys of to_dict() whose values are secrets (the one secret-field list decides), so every store
  // that keeps the record protects them.
  QStringList secret_field_names() const;
};

}  // namespace tavrixcore
