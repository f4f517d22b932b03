#pragma once

#include "tavrixcore/api_base/conn_conf.h"

namespace tavrixcore {

// A file in a Cloud Worker's home, by the worker's path.
class NodeFileConnConf : public ConnConf {
 public:
  NodeFileConnConf(QString file_path = {}, std::optional<QString> sampling_method = {},
                   std::optional<qint64> sample_size = {});

  QString file_path;

  QString friendly_desc() const override;
  QString friendly_long_desc() const override;
  QString type_name() const override { return QStringLiteral("NodeFileConnConf"); }
  ConnConfPtr clone() const override;
  bool same_source(const ConnConf& other) const override;
  QStringList field_names() const override { return {QStringLiteral("file_path")}; }

 protected:
  QVariant get_field_value(const QString& name) const override { return file_path; }
  void set_field_value(const QString& name, const QVariant& value) override {
    file_path = conn_conf_util::to_text(value);
  }
};

}  // namespace tavrixcore
