#pragma once

#include <QString>
#include <optional>

#include "foundation/signal_registry.h"

// A service page of a hosted region or of one Cloud Worker.
namespace TabKind {
inline const QString EXT_SVC = QStringLiteral("ext_svc");
}  // namespace TabKind

struct ExtSvcTabPayload : TabPayload {
  QString ext_svc_name;
  SignalRegistry::K8sRegionPtr k8s_region;
  SignalRegistry::CloudNodePtr node;
  QString service_url;
  QString url_suffix;
  QString tool_tip;
  int delay_open_sec = 0;
};

// A region's service at its address, else the service on the given worker; a request with neither, or with a
// region but no address nor worker, is refused with an error.
TabOpening ext_svc_tab_opening(const QString& ext_svc_name, const QString& tab_name,
                               const SignalRegistry::K8sRegionPtr& k8s_region = nullptr,
                               const SignalRegistry::CloudNodePtr& node = nullptr,
                               const std::optional<QString>& service_url = std::nullopt,
                               const std::optional<QString>& url_suffix = std::nullopt,
                               const std::optional<QString>& tool_tip = std::nullopt,
                               std::optional<int> delay_open_sec = std::nullopt);

void on_open_ext_svc_web_page(SignalRegistry& hub, const QString& ext_svc_name, const QString& tab_name,
                              const SignalRegistry::K8sRegionPtr& k8s_region = nullptr,
                              const SignalRegistry::CloudNodePtr& node = nullptr,
                              const std::optional<QString>& service_url = std::nullopt,
                              const std::optional<QString>& url_suffix = std::nullopt,
                              const std::optional<QString>& tool_tip = std::nullopt,
                              std::optional<int> delay_open_sec = std::nullopt);
