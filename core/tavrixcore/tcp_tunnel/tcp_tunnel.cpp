#include "tavrixcore/tcp_tunnel/tcp_tunnel.h"

namespace tavrixcore {

QString TCPTunnel::generate_ext_svc_url(const QString& svc_name, std::shared_ptr<CloudNode> node,
                                        const QString& url_suffix, bool token_auth_required) {
  QString suffix = url_suffix;
  while (suffix.startsWith(QLatin1Char('/'))) suffix.remove(0, 1);
  QString url = QStringLiteral("http://127.0.0.1:{port}/") + suffix;
  if (token_auth_required)
    url += (suffix.contains(QLatin1Char('?')) ? QStringLiteral("&") : QStringLiteral("?")) +
           QStringLiteral("token={token}");
  return url;
}

}  // namespace tavrixcore
