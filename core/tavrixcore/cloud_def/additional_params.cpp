#include "tavrixcore/cloud_def/additional_params.h"

#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/user_node_conf/user_node_conf.h"

namespace tavrixcore {

AdditionalParams AdditionalParams::create_default() { return AdditionalParams(); }

QVariantMap AdditionalParams::to_dict() const {
  return QVariantMap{
      {QStringLiteral("startup_script"), startup_script_},
      {QStringLiteral("auto_shut_down_minutes"), user_node_conf_glbl().user_settings__auto_shut_down_minutes.get()},
      {QStringLiteral("app_version"), CoreDef::APP_VERSION_FOR_WORKERS},
  };
}

}  // namespace tavrixcore
