/*
 * Looks up image versions in a thread's _run and leaves the results in public fields. These have
 * no lock, so read them after the run has ended.
 */
#include "widgets/get_available_container_image_versions_thread.h"

#include "foundation/app_def.h"
#include "tavrixcore/core_conf/log_manager.h"

GetAvailableContainerImageVersionsThread::GetAvailableContainerImageVersionsThread(QObject* parent,
                                                                                   const QString& success_msg,
                                                                                   const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg.isEmpty() ? DEFAULT_ERROR_MSG : error_msg) {}

void GetAvailableContainerImageVersionsThread::_run() {
  // An exception here leaves _run: the version fields keep their initial values, "latest" and
  // none, and the installed images are not listed.
  auto [suitable, possible] = container_helper.get_image_tags(AppDef::APP_VERSION);
  latest_suitable_image_v = suitable;
  latest_possible_image_v = possible;
  try {
    installed_image_versions = container_helper.list_tvx_container_image_versions();
  } catch (...) {
    // The versions found stand; without the list nothing counts as installed.
    logger().warning(QStringLiteral("Could not list the installed Cloud Worker images"), true);
  }
}
