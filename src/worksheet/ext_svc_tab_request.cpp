/*
 * Turns the arguments for a service page into a TabOpening and passes it to the signal registry.
 * The payload carries the page's data, and a check stored beside it tests whether that data is
 * enough to reach the service. Building the opening therefore does not refuse anything; the errors
 * come when the check is called.
 */
#include "worksheet/ext_svc_tab_request.h"

#include "tavrixcore/core_def/errors.h"

TabOpening ext_svc_tab_opening(const QString& ext_svc_name, const QString& tab_name,
                               const SignalRegistry::K8sRegionPtr& k8s_region, const SignalRegistry::CloudNodePtr& node,
                               const std::optional<QString>& service_url, const std::optional<QString>& url_suffix,
                               const std::optional<QString>& tool_tip, std::optional<int> delay_open_sec) {
  // Shared by the opening and its check, so the check sees the payload as it stands when it runs,
  // and the captured pointer keeps it alive.
  auto payload = std::make_shared<ExtSvcTabPayload>();
  payload->ext_svc_name = ext_svc_name;
  payload->k8s_region = k8s_region;
  payload->node = node;
  // An absent text and an empty one become the same here, so the check needs only isEmpty().
  payload->service_url = service_url.value_or(QString());
  payload->url_suffix = url_suffix.value_or(QString());
  payload->tool_tip = tool_tip.value_or(QString());
  payload->delay_open_sec = delay_open_sec.value_or(0);
  return {
      .kind = TabKind::EXT_SVC,
      .tab_name = tab_name,
      .payload = payload,
      .error_context = QStringLiteral("Could not open the service page"),
      .check = [payload]() {
        // A worker alone passes both tests, even with an empty address; a region alone passes only
        // with an address.
        if (!payload->k8s_region && !payload->node)
          throw tavrixcore::InvalidInputError(QStringLiteral("A Kubernetes region or Cloud Worker must be provided"));
        // A region's service is reached at its address; without one the page needs a worker to tunnel to.
        if (!payload->node && payload->service_url.isEmpty())
          throw tavrixcore::InvalidInputError(
              QStringLiteral("The %1 page of a Kubernetes region needs the service's address")
                  .arg(payload->ext_svc_name));
      }};
}

void on_open_ext_svc_web_page(SignalRegistry& hub, const QString& ext_svc_name, const QString& tab_name,
                              const SignalRegistry::K8sRegionPtr& k8s_region, const SignalRegistry::CloudNodePtr& node,
                              const std::optional<QString>& service_url, const std::optional<QString>& url_suffix,
                              const std::optional<QString>& tool_tip, std::optional<int> delay_open_sec) {
  hub.on_open_tab(
      ext_svc_tab_opening(ext_svc_name, tab_name, k8s_region, node, service_url, url_suffix, tool_tip, delay_open_sec));
}
