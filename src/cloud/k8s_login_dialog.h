#pragma once

#include <memory>

#include "foundation/service_slot.h"

class QWidget;

namespace tavrixcore {
class K8sConfig;
}

// The sign-in dialog of a hosted region, which lives with the settings. Not installed, asking is an internal
// error and nothing changes.
class K8sLoginDialog : public ServiceSlot<K8sLoginDialog> {
 public:
  using K8sConfigPtr = std::shared_ptr<tavrixcore::K8sConfig>;
  virtual ~K8sLoginDialog() = default;
  // The new sign-in, starting from the current one; null when the user did not sign in.
  virtual K8sConfigPtr ask(QWidget* parent, const K8sConfigPtr& current);
};
