#pragma once

#include "tavrixcore/api_base/conn_conf.h"

namespace tavrixcore {

// A file (or, with an empty path, the local file system as a whole) on this machine.
class LocalFileConnConf : public ConnConf {
 public:
  LocalFileConnConf(QString file_path = {}, std::optional<QString> sampling_method = {},
                    std::optional<qint64> sample_size = {}, std::optional<QString> sheet_name = {});

  QString file_path;
  std::optional<QString> sheet_name;  // xlsx sheet; none = the first

  QString friendly_desc() const override;
  QString friendly_long_desc() const override;
  QString type_name() const override { return QStringLiteral("LocalFileConnConf"); }
  ConnConfPtr clone() const override;
  bool same_source(const ConnConf& other) const override;
  QStringList field_names() const override;

 protected:
  QVariant get_field_value(const QString& name) const override;
  void set_field_value(const QString& name, const QVariant& value) override;
};

}  // namespace tavrixcore
