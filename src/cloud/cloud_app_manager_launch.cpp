#include "cloud/cloud_app_manager.h"
#include "foundation/msg_box.h"

void CloudAppManager::launch_with_dialog(const RegionPtr& region, const QString& subtitle,
                                         const QString& extension_requested) {
  Q_UNUSED(region);
  Q_UNUSED(subtitle);
  Q_UNUSED(extension_requested);
  _alert_box->information(NOT_AVAILABLE.arg(QStringLiteral("Starting a Cloud Worker")));
}
