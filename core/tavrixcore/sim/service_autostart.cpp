#include "tavrixcore/sim/service_autostart.h"

#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/sim/sim_env.h"

namespace tavrixcore {

OPResult ServiceAutostart::ensure_started(const QUrl&) {
  return OPResult::fail(QStringLiteral("The simulated service cannot be started in this build yet"), {},
                        OPResultErrorCode::NOT_SUPPORTED);
}

QString ServiceAutostart::state_dir(int port) {
  if (port == QUrl(CoreDef::SAAS_SERVICE_URL).port()) return SimEnv::root() + QStringLiteral("/service");
  return SimEnv::root() + QStringLiteral("/service-%1").arg(port);
}

void ServiceAutostart::stop_started() {}

}  // namespace tavrixcore
