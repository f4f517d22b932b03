/*
 * Signs and checks compact HS256 tokens that are bound to one node. Both sides meet in the node
 * key, an HMAC of the instance id under the service key, so a token signed for one node fails the
 * signature test under another node's key. check() computes its MAC over the encoded header and
 * payload as received, rather than encoding the claims again.
 */
#include "tavrixcore/sim/worker_token.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>

#include "tavrixcore/sim/sim_clock.h"
#include "tavrixcore/sim/sim_env.h"

namespace tavrixcore {

namespace {
constexpr auto B64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QByteArray mac(const QByteArray& key, const QByteArray& data) {
  return QMessageAuthenticationCode::hash(data, key, QCryptographicHash::Sha256);
}
}  // namespace

QByteArray WorkerToken::node_key(const QByteArray& service_key, const QString& instance_id) {
  return mac(service_key, "worker-token:" + instance_id.toUtf8());
}

QString WorkerToken::sign(const QByteArray& node_key, const QString& user, const QString& instance_id,
                          const QDateTime& expires_at) {
  const QByteArray header = QByteArray(R"({"alg":"HS256","typ":"JWT"})").toBase64(B64);
  const QJsonObject claims{
      {"sub", user}, {"node", instance_id}, {"iat", SimClock::now_s()}, {"exp", expires_at.toSecsSinceEpoch()}};
  const QByteArray payload = QJsonDocument(claims).toJson(QJsonDocument::Compact).toBase64(B64);
  const QByteArray signing_input = header + '.' + payload;
  return QString::fromLatin1(signing_input + '.' + mac(node_key, signing_input).toBase64(B64));
}

QString WorkerToken::check(const QByteArray& node_key, const QByteArray& token, const QString& instance_id) {
  const QList<QByteArray> parts = token.split('.');
  if (parts.size() != 3 || node_key.isEmpty()) return QStringLiteral("format");
  const QByteArray expected = mac(node_key, parts[0] + '.' + parts[1]).toBase64(B64);
  // The claims are read only once the signature matches, so "node" and "expired" are answers about
  // tokens signed with this key.
  if (!SimEnv::same_token(expected, parts[2])) return QStringLiteral("signature");
  const QJsonObject claims =
      QJsonDocument::fromJson(QByteArray::fromBase64(parts[1], QByteArray::Base64UrlEncoding)).object();
  if (claims.value("node").toString() != instance_id) return QStringLiteral("node");
  // The exp second itself is already too late: at time 1000 a token with exp 1000 is expired and
  // one with 1001 passes.
  if (claims.value("exp").toInteger() <= SimClock::now_s()) return QStringLiteral("expired");
  return {};
}

}  // namespace tavrixcore
