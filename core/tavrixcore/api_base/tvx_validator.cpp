#include "tavrixcore/api_base/tvx_validator.h"

#include <QRegularExpression>
#include <QUrl>

#include "tavrixcore/api_base/conn_conf_class_factory.h"

namespace tavrixcore {

namespace {

bool is_empty_value(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return true;
  if (v.typeId() == QMetaType::QStringList) return v.toStringList().isEmpty();
  return v.toString().isEmpty();
}

}  // namespace

std::pair<QString, QString> TVXValidator::validate(const ConnConf& conn_conf) {
  const ConnConfClass& cls = ConnConfClassFactory::get_conn_conf_class(conn_conf.conn_type);
  for (const FieldDesc& f : cls.fields()) {
    if (!conn_conf.has_field(f.name)) continue;
    const QVariant v = conn_conf.field(f.name);
    const auto ui = f.ui_map();
    if (ui && ui->is_required && is_empty_value(v)) return {f.name, QStringLiteral("A value is required")};
    if (is_empty_value(v)) continue;
    const QString text = v.toString();
    if (f.name == QLatin1String("port")) {
      bool ok = false;
      const int p = text.toInt(&ok);
      if (!ok || p < 1 || p > 65535) return {f.name, QStringLiteral("The port must be a number from 1 to 65535")};
    } else if (f.name == QLatin1String("s3_bucket")) {
      static const QRegularExpression bucket(QStringLiteral("^[a-z0-9.-]{3,63}$"));
      if (!bucket.match(text).hasMatch())
        return {f.name,
                QStringLiteral("A bucket name has 3 to 63 characters: lower-case letters, digits, dots and hyphens")};
    } else if (f.name == QLatin1String("endpoint_url")) {
      if (text == QLatin1String("sim://")) continue;  // the local object storage simulation
      const QUrl url(text, QUrl::StrictMode);
      const QString scheme = url.scheme().toLower();
      if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
          url.host().isEmpty())
        return {f.name, QStringLiteral("The endpoint URL must be an http:// or https:// address, or sim://")};
    }
  }
  return {};
}

}  // namespace tavrixcore
