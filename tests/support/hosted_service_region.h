#pragma once

// A signed-in Kubernetes region over a simulated hosted service on a fresh port (started on first use).
#include <QDir>
#include <QJsonObject>
#include <QLockFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <memory>
#include <mutex>
#include <vector>

#include "tavrixcore/api_k8s/k8s_token_manager.h"
#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/sim/service_autostart.h"
#include "tavrixcore/sim/sim_env.h"

namespace tavrix_test {

// A port free now, below the kernel's ephemeral range so that no outgoing connection takes it before a service
// binds it, and claimed for this process's life so that no other test process picks it too.
inline int free_tcp_port() {
  static std::mutex m;
  static std::vector<std::unique_ptr<QLockFile>> claims;
  std::lock_guard<std::mutex> g(m);
  constexpr int FIRST = 20000, SPAN = 12000;
  const int start = int(QRandomGenerator::global()->bounded(SPAN));
  for (int i = 0; i < SPAN; ++i) {
    const int port = FIRST + (start + i) % SPAN;
    auto claim = std::make_unique<QLockFile>(QDir::tempPath() + QStringLiteral("/tavrix-test-port-%1.lock").arg(port));
    claim->setStaleLockTime(0);  // stale only when its process is gone
    if (!claim->tryLock(0)) continue;
    QTcpServer s;
    if (!s.listen(QHostAddress::LocalHost, quint16(port))) continue;
    claims.push_back(std::move(claim));
    return port;
  }
  return 0;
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
