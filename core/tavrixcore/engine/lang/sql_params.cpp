#include "tavrixcore/engine/lang/sql_params.h"

namespace tavrixcore::engine::lang {

QString SqlParams::add(const QVariant& value, const QString& sql_type) {
  values_.append(value);
  return QStringLiteral("CAST($%1 AS %2)").arg(values_.size()).arg(sql_type);
}

}  // namespace tavrixcore::engine::lang
