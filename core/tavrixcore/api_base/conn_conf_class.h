#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>

#include "tavrixcore/api_base/conn_conf.h"
#include "tavrixcore/api_base/field_desc.h"

namespace tavrixcore {

// The configuration class of one connection kind: construction with defaults or by keyword,
// and the field descriptions that generated dialogs are built from.
class ConnConfClass {
 public:
  ConnConfClass(TVXConn kind, QString class_name, std::function<ConnConfPtr()> make, QList<FieldDesc> fields);

  TVXConn kind() const { return kind_; }
  const QString& class_name() const { return class_name_; }
  ConnConfPtr create() const;
  // Keyword form: every key names a field; throws InvalidInputError for an unknown one.
  ConnConfPtr create(const QVariantMap& fields) const;
  // In declaration order; every class has a hidden "sql_query".
  const QList<FieldDesc>& fields() const { return fields_; }
  std::optional<FieldDesc> field_desc(const QString& name) const;

 private:
  TVXConn kind_;
  QString class_name_;
  std::function<ConnConfPtr()> make_;
  QList<FieldDesc> fields_;
};

}  // namespace tavrixcore
