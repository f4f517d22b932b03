/*
 * Declares what opening a profile tab takes: a payload pairing the worker node with the profile's
 * uuid, a function that builds the tab opening from them, and one that takes the signal hub as
 * well.
 */
#pragma once

#include <QString>

#include "foundation/signal_registry.h"

// A data profile kept on a Cloud Worker.
namespace TabKind {
inline const QString PROFILE = QStringLiteral("profile");
}  // namespace TabKind

struct ProfileTabPayload : TabPayload {
  SignalRegistry::CloudNodePtr node;
  QString profile_uuid;
};

TabOpening profile_tab_opening(const SignalRegistry::CloudNodePtr& cloud_node, const QString& profile_name,
                               const QString& profile_uuid);

void on_create_profiling_tab(SignalRegistry& hub, const SignalRegistry::CloudNodePtr& cloud_node,
                             const QString& profile_name, const QString& profile_uuid);
