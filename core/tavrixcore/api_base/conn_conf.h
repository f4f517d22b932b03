#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <optional>

#include "tavrixcore/core_def/step_value_types.h"
#include "tavrixcore/core_def/tvx_conn.h"

namespace tavrixcore {

// Where data comes from or goes to. Held by ConnConfPtr; copies are explicit (clone()).
// Every kind's fields are also reachable by name (dialogs, factories, JSON); secret fields are
// protected through the secret store whenever the configuration is written as JSON.
class ConnConf {
 public:
  explicit ConnConf(TVXConn conn_type);
  virtual ~ConnConf();

  TVXConn conn_type;
  std::optional<QString> sampling_method;  // "ALL" | "TOP" | "RANDOM" | "BOTTOM" (any case)
  std::optional<qint64> sample_size;       // rows read on a worker (or by a local read)
  std::optional<qint64> sample_size_app;   // rows the application shows
  QString ws_uuid;                         // the worksheet whose data this names

  virtual QString friendly_desc() const = 0;
  virtual QString friendly_long_desc() const = 0;
  virtual QString type_name() const = 0;
  virtual ConnConfPtr clone() const = 0;
  virtual bool same_source(const ConnConf& other) const = 0;
  bool operator==(const ConnConf& o) const { return conn_type == o.conn_type && same_source(o); }
  bool operator!=(const ConnConf& o) const { return !(*this == o); }

  // A clone carrying the given credentials (an account's cloud_auth().to_dict()); keys that are not
  // fields of this kind are left out.
  ConnConfPtr copy_with_credentials(const QVariantMap& credentials) const;

  // {"conn_type": "...", "type_name": "...", common fields, kind fields}; secrets protected.
  virtual QJsonObject to_json() const;
  // The same with secrets and extra options in clear: only for the authenticated worker channel.
  QJsonObject to_json_clear() const;

  // Kind-specific fields, in declaration order (common sampling fields excluded).
  virtual QStringList field_names() const = 0;
  // Fields whose values are secrets (never written or shown in clear): the kind's fields that the one
  // secret-field list (secret_fields) names.
  QStringList secret_field_names() const;
  // Fields holding "key=value;..." texts whose secret-looking values are protected (extra options).
  QStringList options_field_names() const;
  bool has_field(const QString& name) const;
  // Invalid QVariant for an absent optional value; throws InvalidInputError for an unknown name.
  QVariant field(const QString& name) const;
  // Converts the value to the field's type; throws InvalidInputError for an unknown name or a bad value.
  void set_field(const QString& name, const QVariant& value);

 protected:
  virtual QVariant get_field_value(const QString& name) const = 0;
  virtual void set_field_value(const QString& name, const QVariant& value) = 0;
  void copy_common_to(ConnConf& other) const;
};

// Conversion helpers shared by the configuration classes.
namespace conn_conf_util {
QString to_text(const QVariant& v);
std::optional<QString> to_opt_text(const QVariant& v);
std::optional<qint64> to_opt_int(const QVariant& v, const QString& field_name);
QVariant from_opt(const std::optional<QString>& v);
QVariant from_opt(const std::optional<qint64>& v);
}  // namespace conn_conf_util

}  // namespace tavrixcore
