#include "cloud/cloud_app_manager.h"

#include <QApplication>

#include "foundation/app_state.h"
#include "foundation/msg_box.h"
#include "foundation/signal_registry.h"
#include "tavrixcore/core_conf/log_manager.h"

CloudAppManager::CloudAppManager(QObject* parent) : QObject(parent) {}

void CloudAppManager::clean_up_workers_for_all_regions() {
  tavrixcore::log_manager_glbl().get_logger().debug(
      QStringLiteral("Cloud Worker clean-up: no workers are managed in this build"));
}

bool CloudAppManager::verify_wn_is_active() {
  if (known_region_count() > 0) return true;
  _ask_to_go_online(ONLINE_QUESTION);
  return false;
}

bool CloudAppManager::verify_k8s_is_active() {
  if (known_k8s_config_count() > 0) return true;
  _ask_to_go_online(known_region_count() > 0 ? AI_SERVICE_QUESTION : ONLINE_QUESTION);
  return false;
}

void CloudAppManager::_ask_to_go_online(const QString& msg) {
  QWidget* parent = session_state_glbl().mainwnd ? session_state_glbl().mainwnd.data() : QApplication::activeWindow();
  MsgBox box(parent);
  if (box.question(msg, {}, QStringLiteral("Online"), {}, box.Yes | box.No, box.Yes) == box.Yes)
    session_state_glbl().signal_hub->on_settings();
}
