#pragma once

// A signed-in Kubernetes region over a simulated hosted service on a fresh port (started on first use).
#include <QJsonObject>
#include <QTcpServer>

#include "tavrixcore/api_k8s/k8s_token_manager.h"
#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/sim/service_autostart.h"
#include "tavrixcore/sim/sim_env.h"

namespace tavrix_test {

inline int free_tcp_port() {
  QTcpServer s;
  s.listen(QHostAddress::LocalHost, 0);
  return s.serverPort();
}

// The address of a service on a fresh port that registers new users at their first sign-in.
inline QString fresh_hosted_service() {
  const int port = free_tcp_port();
  tavrixcore::SimEnv::write_json_private(
      tavrixcore::ServiceAutostart::state_dir(port) + QStringLiteral("/service.json"),
      QJsonObject{{"auto_register_users", true}});
  return QStringLiteral("http://localhost:%1").arg(port);
}

inline std::shared_ptr<tavrixcore::K8sRegion> sign_in_hosted(
    const QString& host_url, const QString& email, const QString& password = QStringLiteral("Pa55word-for-tests")) {
  tavrixcore::K8sTokenManager tm(host_url, email, password);
  const tavrixcore::K8sToken t = tm.login_with_credentials();
  return std::make_shared<tavrixcore::K8sRegion>(
      std::make_shared<tavrixcore::K8sConfig>(host_url, email, t.refresh_token, t.username));
}

}  // namespace tavrix_test
