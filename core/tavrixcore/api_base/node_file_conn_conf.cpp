#include "tavrixcore/api_base/node_file_conn_conf.h"

namespace tavrixcore {

NodeFileConnConf::NodeFileConnConf(QString file_path, std::optional<QString> sampling_method,
                                   std::optional<qint64> sample_size)
    : ConnConf(TVXConn::NODE_FILE), file_path(std::move(file_path)) {
  this->sampling_method = std::move(sampling_method);
  this->sample_size = sample_size;
}

QString NodeFileConnConf::friendly_desc() const {
  // Worker paths are POSIX paths whatever this machine's separator is.
  const QString name = file_path.section(QLatin1Char('/'), -1);
  return QStringLiteral("Cloud Worker: ") + (name.isEmpty() ? file_path : name);
}

QString NodeFileConnConf::friendly_long_desc() const { return QStringLiteral("Cloud Worker: ") + file_path; }

ConnConfPtr NodeFileConnConf::clone() const { return std::make_shared<NodeFileConnConf>(*this); }

bool NodeFileConnConf::same_source(const ConnConf& other) const {
  const auto* o = dynamic_cast<const NodeFileConnConf*>(&other);
  return o && o->file_path == file_path;
}

}  // namespace tavrixcore
