#include "tavrixcore/tcp_tunnel/tcp_tunnel.h"

namespace tavrixcore {

QString TCPTunnel::generate_ext_svc_url(const QString& svc_name, std::shared_ptr<CloudNode> node,
                                        const QString& url_suffix, bool token_auth_required) {
  QString suffix = url_suffix;
  while (suffix.startsWith(QLatin1Char('/'))) suffix.remove(0, 1);
  // The token goes into the query, which comes before any fragment: a fragment never reaches the server.
  const qsizetype hash = suffix.indexOf(QLatin1Char('#'));
  QString path_query = hash < 0 ? suffix : suffix.left(hash);
  const QString fragment = hash < 0 ? QString() : suffix.mid(hash);
  if (token_auth_required)
    path_query += (path_query.contains(QLatin1Char('?')) ? QStringLiteral("&") : QStringLiteral("?")) +
                  QStringLiteral("token={token}");
  return QStringLiteral("http://127.0.0.1:{port}/") + path_query + fragment;
}

}  // namespace tavrixcore
