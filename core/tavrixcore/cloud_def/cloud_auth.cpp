#include "tavrixcore/cloud_def/cloud_auth.h"

#include "tavrixcore/core_conf/secret_fields.h"

namespace tavrixcore {

CloudAuth::~CloudAuth() = default;

QStringList CloudAuth::secret_field_names() const {
  QStringList out;
  const QVariantMap d = to_dict();
  for (auto it = d.cbegin(); it != d.cend(); ++it)
    if (secret_fields::is_secret_field(it.key())) out << it.key();
  return out;
}

}  // namespace tavrixcore
