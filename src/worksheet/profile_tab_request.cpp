/*
 * Packs a worker and a profile's identifier into a payload, wraps it in a TabOpening and passes
 * that to the signal registry. The profile's name serves only as the tab's name and is not part of
 * the payload.
 */
#include "worksheet/profile_tab_request.h"

TabOpening profile_tab_opening(const SignalRegistry::CloudNodePtr& cloud_node, const QString& profile_name,
                               const QString& profile_uuid) {
  auto payload = std::make_shared<ProfileTabPayload>();
  payload->node = cloud_node;
  payload->profile_uuid = profile_uuid;
  return {.kind = TabKind::PROFILE,
          .tab_name = profile_name,
          .payload = payload,
          .error_context = QStringLiteral("Could not open the profile")};
}

void on_create_profiling_tab(SignalRegistry& hub, const SignalRegistry::CloudNodePtr& cloud_node,
                             const QString& profile_name, const QString& profile_uuid) {
  hub.on_open_tab(profile_tab_opening(cloud_node, profile_name, profile_uuid));
}
