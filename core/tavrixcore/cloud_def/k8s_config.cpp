/*
 * Holds one service sign-in and turns it into a stored record and back. Accessors copy a field
 * under a mutex, so a token refresh in a job can write while others read. The password stays
 * protected in memory and is revealed on request, whereas the refresh token is clear in memory and
 * protected when the record is made. Calls to the secret store run outside the mutex.
 */
#include "tavrixcore/cloud_def/k8s_config.h"

#include "tavrixcore/core_conf/secret_store.h"
#include "tavrixcore/core_def/errors.h"

namespace tavrixcore {

namespace {

// An absent, null or empty value counts as not given, so an empty username loads as no username.
std::optional<QString> opt_text(const QVariantMap& m, const char* key) {
  const QVariant v = m.value(QLatin1String(key));
  if (!v.isValid() || v.isNull() || v.toString().isEmpty()) return std::nullopt;
  return v.toString();
}

}  // namespace

K8sConfig::K8sConfig(QString host_url, QString email, std::optional<QString> refresh_token,
                     std::optional<QString> username)
    : host_url_(std::move(host_url).trimmed()),
      email_(std::move(email).trimmed().toLower()),
      refresh_token_(std::move(refresh_token)),
      username_(std::move(username)) {}

// Each getter returns a copy, because a reference would outlive the lock.
#define TVX_K8S_GET(type, name, member) \
  type K8sConfig::name() const {        \
    TimedLock lock(mutex_);             \
    return member;                      \
  }

TVX_K8S_GET(QString, host_url, host_url_)
TVX_K8S_GET(QString, email, email_)
TVX_K8S_GET(std::optional<QString>, refresh_token, refresh_token_)
TVX_K8S_GET(std::optional<QString>, username, username_)
TVX_K8S_GET(QString, cluster_name, cluster_name_)
TVX_K8S_GET(QString, region_name, region_name_)

#undef TVX_K8S_GET

void K8sConfig::set_refresh_token(std::optional<QString> token) {
  TimedLock lock(mutex_);
  refresh_token_ = std::move(token);
}

void K8sConfig::set_username(std::optional<QString> name) {
  TimedLock lock(mutex_);
  username_ = std::move(name);
}

void K8sConfig::set_cluster_name(const QString& name) {
  TimedLock lock(mutex_);
  cluster_name_ = name;
}

void K8sConfig::set_region_name(const QString& name) {
  TimedLock lock(mutex_);
  region_name_ = name;
}

void K8sConfig::set_password(const QString& password) {
  // Protected before the lock is taken; an empty password clears the saved one.
  const QString stored = password.isEmpty() ? QString() : secret_store_glbl().protect(password);
  TimedLock lock(mutex_);
  protected_password_ = stored.isEmpty() ? std::nullopt : std::optional<QString>(stored);
}

std::optional<QString> K8sConfig::password() const {
  std::optional<QString> stored;
  {
    TimedLock lock(mutex_);
    stored = protected_password_;
  }
  if (!stored) return std::nullopt;
  // A password that cannot be revealed comes back empty and is reported as none. email() takes the
  // mutex itself, so it is called after the block above has released it.
  const QString plain = secret_store_glbl().reveal_or_empty(
      *stored, QStringLiteral("the saved password of service sign-in %1").arg(email()));
  if (plain.isEmpty()) return std::nullopt;
  return plain;
}

QString K8sConfig::hash_key() const {
  TimedLock lock(mutex_);
  // Host "Svc//" with e-mail "me" gives "svc|me": the loop removes every trailing slash. The
  // members are read directly because the lock is already held.
  QString host = host_url_.toLower();
  while (host.endsWith(QLatin1Char('/'))) host.chop(1);
  return host + QLatin1Char('|') + email_;
}

// Each accessor locks and releases in turn, so the two mutexes are never held together and
// opposite comparisons cannot deadlock. Unlike in hash_key(), the host's case and trailing slash
// count.
bool K8sConfig::same_settings(const K8sConfig& o) const {
  if (this == &o) return true;
  // Protected texts differ at every protection; compare what they hold.
  return host_url() == o.host_url() && email() == o.email() && username() == o.username() &&
         cluster_name() == o.cluster_name() && region_name() == o.region_name() &&
         refresh_token() == o.refresh_token() && password() == o.password();
}

// The copy constructor is deleted, so the record carries the values into an object with its own
// mutex.
std::shared_ptr<K8sConfig> K8sConfig::clone() const { return from_map(to_map()); }

QVariantMap K8sConfig::to_map() const {
  QVariantMap m;
  std::optional<QString> token;
  {
    TimedLock lock(mutex_);
    m = QVariantMap{{QStringLiteral("host_url"), host_url_},
                    {QStringLiteral("email"), email_},
                    {QStringLiteral("cluster_name"), cluster_name_},
                    {QStringLiteral("region_name"), region_name_}};
    if (username_) m.insert(QStringLiteral("username"), *username_);
    // Already protected in memory, so it is written as it stands.
    if (protected_password_) m.insert(QStringLiteral("password"), *protected_password_);
    token = refresh_token_;
  }
  // Protection may create the key file: never under the lock.
  if (token) m.insert(QStringLiteral("refresh_token"), secret_store_glbl().protect(*token));
  return m;
}

std::shared_ptr<K8sConfig> K8sConfig::from_map(const QVariantMap& m) {
  const QString host = m.value(QStringLiteral("host_url")).toString();
  const QString email = m.value(QStringLiteral("email")).toString();
  if (host.trimmed().isEmpty() || email.trimmed().isEmpty())
    throw InvalidInputError(QStringLiteral("A service sign-in needs a host address and an e-mail"));
  std::optional<QString> token = opt_text(m, "refresh_token");
  if (token) {
    token = secret_store_glbl().reveal_or_empty(*token,
                                                QStringLiteral("the refresh token of service sign-in %1").arg(email));
    // A token that cannot be revealed is dropped, and the sign-in still loads without one.
    if (token->isEmpty()) token.reset();
  }
  auto c = std::make_shared<K8sConfig>(host, email, token, opt_text(m, "username"));
  // The new object is not shared yet, so its members are set without the lock.
  c->cluster_name_ = m.value(QStringLiteral("cluster_name")).toString();
  c->region_name_ = m.value(QStringLiteral("region_name")).toString();
  if (const auto pw = opt_text(m, "password")) {
    // A clear password is protected on load, so the member holds protected text in either case.
    c->protected_password_ = SecretStore::is_protected(*pw) ? *pw : secret_store_glbl().protect(*pw);
  }
  return c;
}

QJsonObject K8sConfig::to_json() const { return QJsonObject::fromVariantMap(to_map()); }

std::shared_ptr<K8sConfig> K8sConfig::from_json(const QJsonObject& o) { return from_map(o.toVariantMap()); }

}  // namespace tavrixcore
