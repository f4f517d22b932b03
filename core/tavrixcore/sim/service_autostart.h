#pragma once

#include <QString>
#include <QUrl>

#include "tavrixcore/core_def/op_result.h"

namespace tavrixcore {

// Starts the simulated hosted service on its first refused connection (sim__service_autostart, loopback
// URLs only). At exit a service this process started or used stops, unless another living application on this
// home uses it (each application that reaches this home's service is listed as its user).
class ServiceAutostart {
 public:
  // One start however many threads ask (a lock file under sim/): waits for /api/health at most 10 s and
  // tries once more; a stale service.json is replaced; a port held by another program fails NOT_CONFIGURED
  // "Port <n> is used by another program"; a simulated service of another home (its health answer's instance
  // id is not the one in this home's service.json) fails NOT_CONFIGURED "Port <n> is used by another Tavrix
  // service; choose another port in Settings".
  static OPResult ensure_started(const QUrl& host_url);
  // Before a request: fails with the other-home message when the service answering on the port is another
  // home's; NOT_SUPPORTED when auto-start does not apply; otherwise success (a proven owner is remembered).
  static OPResult check_owner(const QUrl& host_url);
  // sim/service for the port of SAAS_SERVICE_URL, else sim/service-<port>.
  static QString state_dir(int port);
  // Stops the services this process started or used that no other living application uses (application exit).
  static void stop_started();
};

}  // namespace tavrixcore
