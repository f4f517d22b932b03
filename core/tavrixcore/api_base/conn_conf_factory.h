#pragma once

#include <QJsonObject>
#include <QVariant>

#include "tavrixcore/api_base/conn_conf.h"

namespace tavrixcore {

// Typed configurations from stored forms.
class ConnConfFactory {
 public:
  // A ConnConfPtr as it is; a stored map, JSON object or JSON text ({"conn_type": "...", ...})
  // made into its typed configuration. Throws InvalidInputError for anything else.
  static ConnConfPtr create_or_get(const QVariant& stored);
  // Secrets stored protected are revealed; throws InvalidInputError for a malformed object.
  // A protected value that cannot be read (the secret key was lost) becomes empty and is noted with the
  // secret store as "<field> of <context>" (context defaults to the configuration's short description).
  static ConnConfPtr from_json(const QJsonObject& o, const QString& context = {});
};

}  // namespace tavrixcore
