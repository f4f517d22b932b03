#pragma once

#include "tavrixcore/api_base/conn_conf.h"

namespace tavrixcore {

// Objects in an S3 bucket (or an S3-compatible store reached through endpoint_url).
class S3ConnConf : public ConnConf {
 public:
  struct Init {
    std::optional<QString> sampling_method;
    std::optional<qint64> sample_size;
    QString aws_access_key_id;
    QString aws_secret_access_key;
    std::optional<QString> aws_session_token;
    QString s3_bucket;
    std::optional<QString> default_prefix;
    std::optional<QString> endpoint_url;
    std::optional<QString> aws_region;
    QStringList s3_keys;
  };

  S3ConnConf();
  explicit S3ConnConf(const Init& init);

  QString aws_access_key_id;
  QString aws_secret_access_key;             // secret
  std::optional<QString> aws_session_token;  // secret
  QString s3_bucket;
  std::optional<QString> default_prefix;  // ends with "/"
  std::optional<QString> endpoint_url;
  std::optional<QString> aws_region;
  QStringList s3_keys;

  QString friendly_desc() const override;
  QString friendly_long_desc() const override;
  QString type_name() const override { return QStringLiteral("S3ConnConf"); }
  ConnConfPtr clone() const override;
  bool same_source(const ConnConf& other) const override;
  QStringList field_names() const override;

 protected:
  QVariant get_field_value(const QString& name) const override;
  void set_field_value(const QString& name, const QVariant& value) override;
};

}  // namespace tavrixcore
