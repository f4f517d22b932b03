/*
 * Gives connection configurations access to their fields by name, and writes them as JSON from the
 * same names. Four common fields are stored here; other names are passed to the derived kind
 * through its virtual getter and setter, after a check against field_names(). Values travel as
 * QVariant, where an invalid one stands for an absent optional. A new common field needs an entry
 * in kCommonFields, a branch in both field() and set_field(), and a line in copy_common_to().
 */
#include "tavrixcore/api_base/conn_conf.h"

#include <QJsonArray>

#include "tavrixcore/core_conf/secret_fields.h"
#include "tavrixcore/core_conf/secret_store.h"
#include "tavrixcore/core_def/errors.h"

namespace tavrixcore {

namespace conn_conf_util {

QString to_text(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return QString();
  return v.toString();
}

std::optional<QString> to_opt_text(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return std::nullopt;
  return v.toString();
}

// Blank text counts as absent, so clearing an input box clears the number: "500" gives 500, "  "
// gives no value, and "abc" throws with the field's name in the message.
std::optional<qint64> to_opt_int(const QVariant& v, const QString& field_name) {
  if (!v.isValid() || v.isNull()) return std::nullopt;
  if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty()) return std::nullopt;
  bool ok = false;
  const qint64 n = v.toLongLong(&ok);
  if (!ok) throw InvalidInputError(QStringLiteral("%1 must be a whole number").arg(field_name));
  return n;
}

QVariant from_opt(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }
QVariant from_opt(const std::optional<qint64>& v) { return v ? QVariant(*v) : QVariant(); }

}  // namespace conn_conf_util

using namespace conn_conf_util;

namespace {
// Both JSON writers pass these names to field(), so a name listed here without a branch there
// would make them throw.
const QStringList kCommonFields = {QStringLiteral("sampling_method"), QStringLiteral("sample_size"),
                                   QStringLiteral("sample_size_app"), QStringLiteral("ws_uuid")};

// An absent value becomes JSON null, so its key still appears in the object.
QJsonValue to_json_value(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return QJsonValue(QJsonValue::Null);
  if (v.typeId() == QMetaType::QStringList) return QJsonArray::fromStringList(v.toStringList());
  return QJsonValue::fromVariant(v);
}
}  // namespace

ConnConf::ConnConf(TVXConn conn_type) : conn_type(conn_type) {}

ConnConf::~ConnConf() = default;

// The filter uses field_names(), not has_field(), so a credential key such as ws_uuid cannot
// overwrite a common field. Only the clone changes.
ConnConfPtr ConnConf::copy_with_credentials(const QVariantMap& credentials) const {
  ConnConfPtr copy = clone();
  // Account credentials are applied to every kind; a kind keeps only the fields it has.
  for (auto it = credentials.cbegin(); it != credentials.cend(); ++it)
    if (copy->field_names().contains(it.key())) copy->set_field(it.key(), it.value());
  return copy;
}

bool ConnConf::has_field(const QString& name) const {
  return kCommonFields.contains(name) || field_names().contains(name);
}

// Common names are tested first. The kind's getter is reached only with a name from its own
// field_names(), so it need not handle unknown ones on this path.
QVariant ConnConf::field(const QString& name) const {
  if (name == QLatin1String("sampling_method")) return from_opt(sampling_method);
  if (name == QLatin1String("sample_size")) return from_opt(sample_size);
  if (name == QLatin1String("sample_size_app")) return from_opt(sample_size_app);
  if (name == QLatin1String("ws_uuid")) return ws_uuid;
  if (!field_names().contains(name))
    throw InvalidInputError(QStringLiteral("%1 has no field %2").arg(type_name(), name));
  return get_field_value(name);
}

// Conversion finishes before the assignment, so a bad sample size throws and leaves the previous
// value in place.
void ConnConf::set_field(const QString& name, const QVariant& value) {
  if (name == QLatin1String("sampling_method")) {
    sampling_method = to_opt_text(value);
  } else if (name == QLatin1String("sample_size")) {
    sample_size = to_opt_int(value, name);
  } else if (name == QLatin1String("sample_size_app")) {
    sample_size_app = to_opt_int(value, name);
  } else if (name == QLatin1String("ws_uuid")) {
    ws_uuid = to_text(value);
  } else if (field_names().contains(name)) {
    set_field_value(name, value);
  } else {
    throw InvalidInputError(QStringLiteral("%1 has no field %2").arg(type_name(), name));
  }
}

QStringList ConnConf::secret_field_names() const {
  QStringList out;
  for (const QString& name : field_names())
    if (secret_fields::is_secret_field(name)) out << name;
  return out;
}

QStringList ConnConf::options_field_names() const {
  QStringList out;
  for (const QString& name : field_names())
    if (SecretOptionsText::is_options_field(name)) out << name;
  return out;
}

QJsonObject ConnConf::to_json_clear() const {
  QJsonObject o{{QStringLiteral("conn_type"), to_string(conn_type)}, {QStringLiteral("type_name"), type_name()}};
  for (const QString& name : kCommonFields) o.insert(name, to_json_value(field(name)));
  for (const QString& name : field_names()) o.insert(name, to_json_value(get_field_value(name)));
  return o;
}

QJsonObject ConnConf::to_json() const {
  QJsonObject o{{QStringLiteral("conn_type"), to_string(conn_type)}, {QStringLiteral("type_name"), type_name()}};
  for (const QString& name : kCommonFields) o.insert(name, to_json_value(field(name)));
  const QStringList secrets = secret_field_names();
  for (const QString& name : field_names()) {
    const QVariant v = get_field_value(name);
    // The secret test comes before the options test, so a non-empty field that is both is
    // protected as a whole. An empty secret is not passed to the store here: a plain secret field
    // holding "" is written as "", and an absent one as null.
    if (secrets.contains(name) && v.isValid() && !v.toString().isEmpty()) {
      o.insert(name, secret_store_glbl().protect(v.toString()));
    } else if (v.typeId() == QMetaType::QString && SecretOptionsText::is_options_field(name)) {
      o.insert(name, SecretOptionsText::protect(v.toString()));
    } else {
      o.insert(name, to_json_value(v));
    }
  }
  return o;
}

// conn_type is left alone, since the target received its own from its constructor.
void ConnConf::copy_common_to(ConnConf& other) const {
  other.sampling_method = sampling_method;
  other.sample_size = sample_size;
  other.sample_size_app = sample_size_app;
  other.ws_uuid = ws_uuid;
}

}  // namespace tavrixcore
