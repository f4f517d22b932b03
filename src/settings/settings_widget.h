#pragma once

#include <QWidget>

#include "foundation/msg_box.h"

class AppConf;
class AppState;
class CloudAppManager;
class IconManager;
namespace tavrixcore {
class CoreConf;
class Logger;
}  // namespace tavrixcore

// Base of every settings panel and page: the shared stores and services in one place. A panel fills its widgets in
// refresh_ui(), which its constructor calls, and writes them back in save().
class SettingsWidget : public QWidget {
  Q_OBJECT

 public:
  // Throws the manager's error when the Cloud Worker manager does not exist yet.
  explicit SettingsWidget(QWidget* parent);

  AppState& session_state;
  tavrixcore::CoreConf& core_conf;
  AppConf& app_prefs;
  CloudAppManager* const cloud_node_mgr;
  tavrixcore::Logger& logger;
  IconManager& icons;
  MsgBox alert_box;
};
