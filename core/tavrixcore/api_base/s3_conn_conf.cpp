#include "tavrixcore/api_base/s3_conn_conf.h"

namespace tavrixcore {

using namespace conn_conf_util;

S3ConnConf::S3ConnConf() : ConnConf(TVXConn::S3) {}

S3ConnConf::S3ConnConf(const Init& init)
    : ConnConf(TVXConn::S3),
      aws_access_key_id(init.aws_access_key_id),
      aws_secret_access_key(init.aws_secret_access_key),
      aws_session_token(init.aws_session_token),
      s3_bucket(init.s3_bucket),
      default_prefix(init.default_prefix),
      endpoint_url(init.endpoint_url),
      aws_region(init.aws_region),
      s3_keys(init.s3_keys) {
  sampling_method = init.sampling_method;
  sample_size = init.sample_size;
}

QString S3ConnConf::friendly_desc() const {
  const QString base = QStringLiteral("s3://") + s3_bucket + QLatin1Char('/');
  if (!s3_keys.isEmpty()) return base + s3_keys.first() + (s3_keys.size() > 1 ? QStringLiteral(" ...") : QString());
  return base + default_prefix.value_or(QString());
}

QString S3ConnConf::friendly_long_desc() const {
  const QString base = QStringLiteral("s3://") + s3_bucket + QLatin1Char('/');
  if (s3_keys.isEmpty()) return base + default_prefix.value_or(QString());
  QStringList parts;
  for (const QString& k : s3_keys) parts << base + k;
  return parts.join(QStringLiteral(", "));
}

ConnConfPtr S3ConnConf::clone() const { return std::make_shared<S3ConnConf>(*this); }

bool S3ConnConf::same_source(const ConnConf& other) const {
  const auto* o = dynamic_cast<const S3ConnConf*>(&other);
  return o && o->s3_bucket == s3_bucket && o->s3_keys == s3_keys && o->default_prefix == default_prefix &&
         o->endpoint_url == endpoint_url && o->aws_region == aws_region;
}

QStringList S3ConnConf::field_names() const {
  return {QStringLiteral("aws_access_key_id"), QStringLiteral("aws_secret_access_key"),
          QStringLiteral("aws_session_token"), QStringLiteral("s3_bucket"),
          QStringLiteral("default_prefix"),    QStringLiteral("endpoint_url"),
          QStringLiteral("aws_region"),        QStringLiteral("s3_keys")};
}

QVariant S3ConnConf::get_field_value(const QString& name) const {
  if (name == QLatin1String("aws_access_key_id")) return aws_access_key_id;
  if (name == QLatin1String("aws_secret_access_key")) return aws_secret_access_key;
  if (name == QLatin1String("aws_session_token")) return from_opt(aws_session_token);
  if (name == QLatin1String("s3_bucket")) return s3_bucket;
  if (name == QLatin1String("default_prefix")) return from_opt(default_prefix);
  if (name == QLatin1String("endpoint_url")) return from_opt(endpoint_url);
  if (name == QLatin1String("aws_region")) return from_opt(aws_region);
  return s3_keys;
}

void S3ConnConf::set_field_value(const QString& name, const QVariant& value) {
  if (name == QLatin1String("aws_access_key_id")) {
    aws_access_key_id = to_text(value);
  } else if (name == QLatin1String("aws_secret_access_key")) {
    aws_secret_access_key = to_text(value);
  } else if (name == QLatin1String("aws_session_token")) {
    aws_session_token = to_opt_text(value);
  } else if (name == QLatin1String("s3_bucket")) {
    s3_bucket = to_text(value);
  } else if (name == QLatin1String("default_prefix")) {
    default_prefix = to_opt_text(value);
  } else if (name == QLatin1String("endpoint_url")) {
    endpoint_url = to_opt_text(value);
  } else if (name == QLatin1String("aws_region")) {
    aws_region = to_opt_text(value);
  } else {
    s3_keys.clear();
    if (value.typeId() == QMetaType::QString) {
      if (!value.toString().isEmpty()) s3_keys << value.toString();
    } else {
      for (const QVariant& k : value.toList()) s3_keys << k.toString();
    }
  }
}

}  // namespace tavrixcore
