#include "widgets/get_available_container_image_versions_thread.h"

#include "foundation/app_def.h"

GetAvailableContainerImageVersionsThread::GetAvailableContainerImageVersionsThread(QObject* parent,
                                                                                   const QString& success_msg,
                                                                                   const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg.isEmpty() ? DEFAULT_ERROR_MSG : error_msg) {}

void GetAvailableContainerImageVersionsThread::_run() {
  auto [suitable, possible] = container_helper.get_image_tags(AppDef::APP_VERSION);
  latest_suitable_image_v = suitable;
  latest_possible_image_v = possible;
}
