#include "tavrixcore/user_node_conf/user_node_conf.h"

#include <QFile>

namespace tavrixcore {

QString UserNodeConf::get_conf_text() const {
  // What is on disk is what workers get: every value is saved at once when assigned.
  TimedLock lock(conf_mutex());
  QFile in(conf_file_path());
  if (!in.exists()) return {};
  if (!in.open(QIODevice::ReadOnly))
    throw Error(QStringLiteral("Could not read %1: %2").arg(conf_file_path(), in.errorString()));
  return QString::fromUtf8(in.readAll());
}

UserNodeConf& user_node_conf_glbl() {
  static UserNodeConf conf;
  return conf;
}

}  // namespace tavrixcore
