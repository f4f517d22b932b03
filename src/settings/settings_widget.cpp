/*
 * Binds each panel and page to the shared stores and services at construction; the stores are held
 * by reference, so panels work on the same objects and not on copies.
 */
#include "settings/settings_widget.h"

#include "cloud/cloud_app_manager_factory.h"
#include "foundation/app_conf.h"
#include "foundation/app_state.h"
#include "foundation/icon_manager.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/log_manager.h"

SettingsWidget::SettingsWidget(QWidget* parent)
    : QWidget(parent),
      session_state(session_state_glbl()),
      core_conf(tavrixcore::core_conf_glbl()),
      app_prefs(app_prefs_glbl()),
      cloud_node_mgr(CloudAppManagerFactory::get_singleton()),
      logger(tavrixcore::log_manager_glbl().get_logger()),
      icons(icons_glbl()),
      alert_box(this) {}
