#include "tavrixcore/api_base/local_file_conn_conf.h"

#include <QFileInfo>

namespace tavrixcore {

using namespace conn_conf_util;

LocalFileConnConf::LocalFileConnConf(QString file_path, std::optional<QString> sampling_method,
                                     std::optional<qint64> sample_size, std::optional<QString> sheet_name)
    : ConnConf(TVXConn::LOCAL_FILE), file_path(std::move(file_path)), sheet_name(std::move(sheet_name)) {
  this->sampling_method = std::move(sampling_method);
  this->sample_size = sample_size;
}

QString LocalFileConnConf::friendly_desc() const {
  if (file_path.isEmpty()) return QStringLiteral("Local Files");
  const QString name = QFileInfo(file_path).fileName();
  return name.isEmpty() ? file_path : name;
}

QString LocalFileConnConf::friendly_long_desc() const {
  if (file_path.isEmpty()) return QStringLiteral("Local Files");
  return sheet_name ? QStringLiteral("%1 (sheet %2)").arg(file_path, *sheet_name) : file_path;
}

ConnConfPtr LocalFileConnConf::clone() const { return std::make_shared<LocalFileConnConf>(*this); }

bool LocalFileConnConf::same_source(const ConnConf& other) const {
  const auto* o = dynamic_cast<const LocalFileConnConf*>(&other);
  return o && o->file_path == file_path && o->sheet_name == sheet_name;
}

QStringList LocalFileConnConf::field_names() const {
  return {QStringLiteral("file_path"), QStringLiteral("sheet_name")};
}

QVariant LocalFileConnConf::get_field_value(const QString& name) const {
  if (name == QLatin1String("file_path")) return file_path;
  return from_opt(sheet_name);
}

void LocalFileConnConf::set_field_value(const QString& name, const QVariant& value) {
  if (name == QLatin1String("file_path")) {
    file_path = to_text(value);
  } else {
    sheet_name = to_opt_text(value);
  }
}

}  // namespace tavrixcore
