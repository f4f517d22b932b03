#include "cloud/cloud_launch_jobs.h"

#include "tavrixcore/api_manager/api_manager.h"
#include "tavrixcore/cloud_def/additional_params.h"
#include "tavrixcore/cloud_node/cloud_manager.h"
#include "tavrixcore/containers/container_helper.h"
#include "tavrixcore/core_conf/log_manager.h"

using namespace tavrixcore;

LaunchTvxContainerThread::LaunchTvxContainerThread(QObject* parent, std::shared_ptr<CloudRegion> region_in,
                                                   std::shared_ptr<CloudInstanceConfig> instance_config_in,
                                                   CloudInstanceTypeDef instance_type_def_in,
                                                   const std::optional<QString>& startup_script_in,
                                                   const QString& success_msg, const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg),
      region(std::move(region_in)),
      instance_config(std::move(instance_config_in)),
      instance_type_def(std::move(instance_type_def_in)),
      startup_script(startup_script_in) {}

void LaunchTvxContainerThread::_run() {
  AdditionalParams params = AdditionalParams::create_default();
  if (startup_script && !startup_script->isEmpty()) params.set_startup_script(*startup_script);
  additional_params = params.to_dict();
  LaunchNodeArgs a;
  a.region = region;
  a.instance_type_def = instance_type_def;
  a.instance_config = instance_config;
  a.additional_params = additional_params;
  auto [launched, result] = api_manager_glbl().launch_node(a);
  node = launched;
  if (result.success && !node) result = OPResult::fail(error_msg, NO_WORKER_DETAILS);
  op_result = result;
}

GetLocalContainerLaunchOptionsThread::GetLocalContainerLaunchOptionsThread(QObject* parent,
                                                                           std::shared_ptr<CloudRegion> region_in,
                                                                           const QString& success_msg,
                                                                           const QString& error_msg)
    : TVXThread(parent, success_msg, error_msg), region(std::move(region_in)) {}

void GetLocalContainerLaunchOptionsThread::_run() {
  auto [nodes, listed] = api_manager_glbl().cloud_manager().list_instances(region);
  if (listed.success) {
    for (const auto& n : nodes) {
      const NodeState s = n->state();
      if (s == NodeState::STOPPED || s == NodeState::STOPPING)
        ++stopped_worker_count;
      else if (s != NodeState::TERMINATED && s != NodeState::CAPACITY_NOT_AVAILABLE)
        ++worker_count;
    }
  } else {
    logger().warning(QStringLiteral("Could not list the local container workers: ") + listed.msg);
  }
  if (worker_count > 0 || stopped_worker_count > 0) {
    op_result = OPResult::ok(success_msg);
    return;
  }
  auto [templates, result] = api_manager_glbl().cloud_manager().list_current_instance_templates(region, {}, true);
  op_result = result;
  if (!result.success) return;
  instance_templates = templates;
  try {
    workers_note = tavrixcore::ContainerHelper().simulated_workers_note();
  } catch (const std::exception&) {
    workers_note = QStringLiteral("Workers here are simulated.");
  }
}
