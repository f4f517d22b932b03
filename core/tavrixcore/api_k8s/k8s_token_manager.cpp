#include "tavrixcore/api_k8s/k8s_token_manager.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/sim/service_http.h"

namespace tavrixcore {

K8sTokenManager::K8sTokenManager(QString host_url, QString email, QString password)
    : host_url_(std::move(host_url)), email_(std::move(email)), password_(std::move(password)) {}

std::optional<QString> K8sTokenManager::refresh_token() const {
  TimedLock lock(mutex_);
  return refresh_token_;
}

void K8sTokenManager::set_refresh_token(std::optional<QString> token) {
  TimedLock lock(mutex_);
  refresh_token_ = std::move(token);
}

QString K8sTokenManager::access_token() const {
  TimedLock lock(mutex_);
  return access_token_;
}

void K8sTokenManager::set_access_token(const QString& token) {
  TimedLock lock(mutex_);
  access_token_ = token;
}

std::optional<QString> K8sTokenManager::username() const {
  TimedLock lock(mutex_);
  return username_;
}

QString K8sTokenManager::expired_message(const QString& host_url) {
  return QStringLiteral("Your sign-in to %1 has expired. Please sign in again.").arg(host_url);
}

K8sToken K8sTokenManager::take(const K8sToken& token) {
  log_manager_glbl().add_redaction(token.refresh_token);
  log_manager_glbl().add_redaction(token.access_token);
  TimedLock lock(mutex_);
  refresh_token_ = token.refresh_token;
  access_token_ = token.access_token;
  if (!token.username.isEmpty()) username_ = token.username;
  return token;
}

namespace {

K8sToken token_of(const ServiceAnswer& a) {
  return K8sToken{a.json.value("refresh_token").toString(), a.json.value("username").toString(),
                  a.json.value("access_token").toString()};
}

ServiceAnswer post(const QString& host_url, const QString& path, const QJsonObject& body) {
  ServiceRequest req;
  req.method = "POST";
  req.url = ServiceHttp::api_url(host_url, path);
  req.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
  req.timeout_ms = 30000;
  return ServiceHttp::send(req);
}

}  // namespace

K8sToken K8sTokenManager::login_with_credentials() {
  if (!password_.isEmpty()) log_manager_glbl().add_redaction(password_);
  const ServiceAnswer a =
      post(host_url_, QStringLiteral("/api/auth/login"), QJsonObject{{"email", email_}, {"password", password_}});
  if (!a.ok() || a.json.value("access_token").toString().isEmpty()) {
    OPResult r = a.to_op_result(QStringLiteral("Signing in to %1").arg(host_url_));
    throw OperationError(r);
  }
  return take(token_of(a));
}

K8sToken K8sTokenManager::refresh() {
  const std::optional<QString> current = refresh_token();
  if (!current || current->isEmpty()) {
    OPResult r = OPResult::fail(expired_message(host_url_), {}, OPResultErrorCode::UNAUTHORIZED);
    throw OperationError(r);
  }
  const ServiceAnswer a =
      post(host_url_, QStringLiteral("/api/auth/refresh"), QJsonObject{{"refresh_token", *current}});
  if (a.status == 401 || a.status == 403) {
    OPResult r = OPResult::fail(expired_message(host_url_), QStringLiteral("HTTP %1").arg(a.status),
                                OPResultErrorCode::UNAUTHORIZED);
    throw OperationError(r);
  }
  if (!a.ok() || a.json.value("access_token").toString().isEmpty())
    throw OperationError(a.to_op_result(QStringLiteral("Renewing the sign-in to %1").arg(host_url_)));
  return take(token_of(a));
}

}  // namespace tavrixcore
