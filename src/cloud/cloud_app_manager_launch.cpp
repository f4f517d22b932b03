#include <QDialog>
#include <stdexcept>
#include <utility>

#include "cloud/cloud_app_manager.h"
#include "dialogs/cloud_launch_dialog.h"
#include "dialogs/k8s_launch_dialog.h"
#include "foundation/app_state.h"
#include "foundation/icon_manager.h"
#include "foundation/msg_box.h"
#include "foundation/notifier.h"
#include "foundation/signal_registry.h"
#include "tavrixcore/cloud_def/local_container_region.h"
#include "tavrixcore/core_def/errors.h"

using namespace tavrixcore;

void CloudAppManager::launch_with_dialog(const RegionPtr& region, const QString& subtitle,
                                         const QString& extension_requested) {
  if (!region) throw std::logic_error("launch_with_dialog needs a region");
  if (!verify_wn_is_active()) return;
  if (region->is_local_container()) {
    _on_local_launch(region);
  } else if (auto k8s_region = std::dynamic_pointer_cast<K8sRegion>(region)) {
    _on_k8s_launch(k8s_region, subtitle, extension_requested);
  } else if (region->is_aws()) {
    _on_aws_launch(region);
  } else {
    throw NotSupportedError(QStringLiteral("Cloud region type not implemented: ") + region->to_string());
  }
}

void CloudAppManager::launch_with_dialog_then(const RegionPtr& region, LaunchReady on_ready) {
  _next_launch_on_ready = std::move(on_ready);
  try {
    launch_with_dialog(region);
  } catch (...) {
    _next_launch_on_ready = {};
    throw;
  }
  // A flow that started no job (cancelled, refused, a retry later) drops it.
  _next_launch_on_ready = {};
}

void CloudAppManager::_carry_launch_continuation(const TVXThread* job) {
  if (_next_launch_on_ready) _launch_continuations.insert(job, std::exchange(_next_launch_on_ready, {}));
}

int CloudAppManager::_exec_launch_dialog(QDialog& dialog) {
  dialog.setWindowIcon(icons_glbl().cloud_icon);
  return exec_launch_dialog ? exec_launch_dialog(dialog) : dialog.exec();
}

// Without cached templates and sizes their load starts and the user asks again once it is done; the load
// reports its own failure.
void CloudAppManager::_on_k8s_launch(const std::shared_ptr<K8sRegion>& k8s_region, const QString& subtitle,
                                     const QString& extension_requested) {
  const auto templates = caches.get_instance_templates(k8s_region);
  const auto types = caches.get_instance_types(k8s_region);
  if (!templates || templates->isEmpty() || !types || types->isEmpty()) {
    refresh_instance_templates(k8s_region);
    _alert_box->information(QStringLiteral("Loading available Cloud Worker types for ") + k8s_region->long_name +
                            QStringLiteral("\n\nPlease retry in a moment."));
    return;
  }
  K8sLaunchDialog dialog(_parent, k8s_region, templates, types, subtitle, true, extension_requested);
  if (_exec_launch_dialog(dialog) != QDialog::Accepted) return;
  const auto instance_template = dialog.selected_instance_template();
  if (!instance_template) throw std::logic_error("No Instance Template found to launch a new Cloud Worker");
  const QString name = dialog.entered_name();
  const auto instance_type = dialog.selected_instance_type();
  if (!instance_type) return;
  launch_k8s(k8s_region, *instance_template, *instance_type, name, dialog.startup_script());
}

void CloudAppManager::_on_local_launch(const RegionPtr& local_container_region) {
  launch_local_container(local_container_region);
}

void CloudAppManager::_on_aws_launch(const RegionPtr& aws_region) {
  const auto templates = caches.get_instance_templates(aws_region);
  if (!get_default_cloud_conf()) {
    const auto answer = _alert_box->question(
        QStringLiteral("You need a cloud account activated for this feature (free tier available)\n\nWould you like to "
                       "open cloud settings to activate?"),
        {}, QStringLiteral("Cloud setup"), {}, _alert_box->Yes | _alert_box->No, _alert_box->Yes,
        QStringLiteral(":/rc/img/toolbar/cloud.png"));
    if (answer == _alert_box->Yes) session_state_glbl().signal_hub->on_settings();
    return;
  }
  if (!templates || templates->isEmpty()) {
    refresh_instance_templates(aws_region);
    _alert_box->information(QStringLiteral("Loading available AWS instance types , please retry in a moment."));
    return;
  }
  CloudLaunchDialog dialog(_parent, aws_region, templates);
  if (_exec_launch_dialog(dialog) == QDialog::Accepted) _aws_launch_accepted(dialog, aws_region);
}

void CloudAppManager::_aws_launch_accepted(const CloudLaunchDialog& dialog, const RegionPtr& aws_region) {
  if (!_verify_default_cloud_conf()) return;
  const auto instance_type = dialog.selected_cloud_instance_type_def();
  const auto instance_template = dialog.selected_instance_template();
  const std::optional<int> disk_size = dialog.entered_disk_size();
  const QString name = dialog.entered_name();
  const auto conf = get_default_cloud_conf();
  if (!conf || !instance_type) throw std::logic_error("AWS launch without a cloud account or a Cloud Worker type");
  launch_aws(aws_region, conf->user_name, conf->cloud_auth(), *instance_type,
             instance_template ? std::make_shared<InstanceTemplate>(*instance_template) : nullptr, disk_size, name);
}
