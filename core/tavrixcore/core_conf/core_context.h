#pragma once

namespace tavrixcore {

// Facts about the running configuration, cheap to ask from any thread.
class CoreContext {
 public:
  // True when at least one Kubernetes-service sign-in is stored.
  bool is_k8s() const;
};

CoreContext& core_context_glbl();

}  // namespace tavrixcore
