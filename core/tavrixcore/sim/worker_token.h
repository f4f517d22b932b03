#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace tavrixcore {

// Bearer tokens of Cloud Workers run by the hosted service: "<header>.<payload>.<signature>" (base64url,
// HS256), payload {"sub": user, "node": instance id, "iat", "exp"}. Each node has its own key, derived from
// the service's signing key; the node's daemon holds only its own key.
class WorkerToken {
 public:
  static QByteArray node_key(const QByteArray& service_key, const QString& instance_id);
  static QString sign(const QByteArray& node_key, const QString& user, const QString& instance_id,
                      const QDateTime& expires_at);
  // "" when the token is valid for that node now; else why not ("signature", "expired", "node", "format").
  static QString check(const QByteArray& node_key, const QByteArray& token, const QString& instance_id);
};

}  // namespace tavrixcore
