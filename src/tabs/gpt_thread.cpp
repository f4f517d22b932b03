#include "tabs/gpt_thread.h"

#include "cloud/cloud_app_manager.h"
#include "cloud/cloud_app_manager_factory.h"
#include "tavrixcore/api_k8s/k8s_console_client.h"
#include "tavrixcore/cloud_def/cloud_node.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/wsm/worksheet_manager.h"

using namespace tavrixcore;

namespace {

// One request through a console client made for it.
std::pair<QString, OPResult> service_gpt_get_code(const std::shared_ptr<K8sRegion>& region, const QString& user_query,
                                                  const QString& code_language,
                                                  const std::optional<QString>& sample_data) {
  K8sConsoleClient console_client(region);
  return console_client.gpt_get_code(user_query, code_language, sample_data.value_or(QString()));
}

}  // namespace

GptThread::GptThread(QObject* parent, std::shared_ptr<WorksheetManager> wsm_in, const QString& user_query_in,
                     const QString& code_language_in, std::optional<QString> sample_data_in, const QString& success_msg,
                     bool apply_after_finish_in, const QString& error_msg, std::shared_ptr<K8sRegion> region_in)
    : TVXThread(parent, success_msg, error_msg),
      wsm(std::move(wsm_in)),
      user_query(user_query_in),
      code_language(code_language_in),
      sample_data(std::move(sample_data_in)),
      apply_after_finish(apply_after_finish_in),
      region(std::move(region_in)) {}

std::shared_ptr<K8sRegion> GptThread::choose_region(const std::shared_ptr<WorksheetManager>& wsm) {
  if (region_for_tests) return region_for_tests();
  if (wsm && wsm->node()) {
    const std::shared_ptr<CloudRegion> node_region = wsm->node()->region();
    if (node_region && node_region->is_k8s())
      if (auto k8s = std::dynamic_pointer_cast<K8sRegion>(node_region)) return k8s;
  }
  CloudAppManager* manager = CloudAppManagerFactory::find_singleton();
  return manager ? manager->get_preferred_k8s_region() : nullptr;
}

void GptThread::_run() {
  if (CoreDef::DEBUG)
    logger().debug(QStringLiteral("Submitting GPT Query to generate ") + code_language + QStringLiteral(":\n") +
                   user_query);
  if (!region) {
    no_region = true;
    throw InvalidInputError(NO_REGION_MSG);
  }
  const GptCall call = gpt_call_for_tests ? gpt_call_for_tests : GptCall(service_gpt_get_code);
  auto [code, result] = call(region, user_query, code_language, sample_data);
  generated_code = code;
  op_result = result;
  if (CoreDef::DEBUG) logger().debug(QStringLiteral("GPT Response:\n") + code);
}
