/*
 * Answers from the core settings on each call and keeps no copy, so a later change shows.
 */
#include "tavrixcore/core_conf/core_context.h"

#include "tavrixcore/core_conf/core_conf.h"

namespace tavrixcore {

bool CoreContext::is_k8s() const { return !core_conf_glbl().k8s_config_list.get().isEmpty(); }

CoreContext& core_context_glbl() {
  static CoreContext context;
  return context;
}

}  // namespace tavrixcore
