#pragma once

#include <QString>

#include "tavrixcore/core_conf/conf_base.h"

namespace tavrixcore {

// Settings sent to new Cloud Workers, file "user_node.conf" in the configuration folder.
class UserNodeConf : public ConfBase {
 public:
  QString get_conf_file_name() const override { return QStringLiteral("user_node.conf"); }
  QString get_default_config_dir() const override { return {}; }

  // > 0: shut a worker down after that many idle minutes; -1 is stored for off; <= 0 reads as off.
  ConfValue<int> user_settings__auto_shut_down_minutes{this, "user_settings", "auto_shut_down_minutes", 90};

  // True when workers shut down after auto_shut_down_minutes() idle minutes.
  bool auto_shut_down_enabled() const { return user_settings__auto_shut_down_minutes.get() > 0; }
  // The whole file text, "" when the file does not exist.
  QString get_conf_text() const;
};

UserNodeConf& user_node_conf_glbl();

}  // namespace tavrixcore
