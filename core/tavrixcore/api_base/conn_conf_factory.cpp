#include "tavrixcore/api_base/conn_conf_factory.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "tavrixcore/api_base/conn_conf_class_factory.h"
#include "tavrixcore/core_conf/secret_store.h"
#include "tavrixcore/core_def/errors.h"

namespace tavrixcore {

ConnConfPtr ConnConfFactory::create_or_get(const QVariant& stored) {
  if (stored.typeId() == qMetaTypeId<ConnConfPtr>()) {
    ConnConfPtr c = stored.value<ConnConfPtr>();
    if (!c) throw InvalidInputError(QStringLiteral("No connection configuration"));
    return c;
  }
  if (stored.typeId() == QMetaType::QVariantMap) return from_json(QJsonObject::fromVariantMap(stored.toMap()));
  if (stored.typeId() == QMetaType::QJsonObject) return from_json(stored.toJsonObject());
  if (stored.typeId() == QMetaType::QString) {
    const QJsonDocument doc = QJsonDocument::fromJson(stored.toString().toUtf8());
    if (doc.isObject()) return from_json(doc.object());
  }
  throw InvalidInputError(QStringLiteral("Not a connection configuration: %1")
                              .arg(QString::fromLatin1(stored.isValid() ? stored.typeName() : "none")));
}

ConnConfPtr ConnConfFactory::from_json(const QJsonObject& o, const QString& context) {
  const QJsonValue type = o.value(QStringLiteral("conn_type"));
  if (type.isUndefined() || type.isNull())
    throw InvalidInputError(QStringLiteral("A connection configuration needs a conn_type"));
  const TVXConn kind = TVXConn_from_value(type.toVariant());
  const ConnConfClass& cls = ConnConfClassFactory::get_conn_conf_class(kind);
  ConnConfPtr c = cls.create();
  const QStringList secrets = c->secret_field_names();
  const QStringList options = c->options_field_names();
  const auto is_plain = [&](const QString& name) { return !secrets.contains(name) && !options.contains(name); };
  for (auto it = o.begin(); it != o.end(); ++it) {
    const QString& name = it.key();
    if (name == QLatin1String("conn_type") || name == QLatin1String("type_name") || !c->has_field(name)) continue;
    if (is_plain(name)) c->set_field(name, it.value().toVariant());
  }
  // Secrets last, so that a note about an unreadable one can name the configuration.
  const QString where = context.isEmpty() ? c->friendly_desc() : context;
  for (auto it = o.begin(); it != o.end(); ++it) {
    const QString& name = it.key();
    if (!c->has_field(name) || is_plain(name)) continue;
    QVariant v = it.value().toVariant();
    if (v.typeId() == QMetaType::QString) {
      const QString what = QStringLiteral("%1 of %2").arg(name, where);
      v = secrets.contains(name) ? secret_store_glbl().reveal_or_empty(v.toString(), what)
                                 : SecretOptionsText::reveal(v.toString(), what);
    }
    c->set_field(name, v);
  }
  return c;
}

}  // namespace tavrixcore
