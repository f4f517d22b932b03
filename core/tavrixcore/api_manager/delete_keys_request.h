#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "tavrixcore/api_manager/request.h"
#include "tavrixcore/core_def/step_value_types.h"

namespace tavrixcore {

// Deletes worker files or object-storage keys.
class DeleteKeysRequest : public Request {
 public:
  DeleteKeysRequest() = default;
  DeleteKeysRequest(QStringList keys, bool delete_sub_keys, ConnConfPtr conn_conf);
  QString type_name() const override { return QStringLiteral("DeleteKeysRequest"); }
  QJsonObject to_json() const override;
  static DeleteKeysRequest from_json(const QJsonObject& o);

  QStringList keys;
  bool delete_sub_keys = false;
  ConnConfPtr conn_conf;
};

}  // namespace tavrixcore
