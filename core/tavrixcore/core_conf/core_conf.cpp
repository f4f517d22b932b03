#include "tavrixcore/core_conf/core_conf.h"

#include <pwd.h>
#include <unistd.h>
#include <QDir>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>
#include <QRegularExpression>

#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/core_paths.h"

namespace tavrixcore {

namespace {

bool is_loopback_host(const QString& host) {
  const QString h = host.toLower();
  if (h == QLatin1String("localhost") || h.endsWith(QLatin1String(".localhost"))) return true;
  const QHostAddress addr(h.startsWith(QLatin1Char('[')) ? h.mid(1, h.size() - 2) : h);
  return !addr.isNull() && addr.isLoopback();
}

// The configured proxy for everything except loopback (every simulated service is on loopback).
class CoreProxyFactory : public QNetworkProxyFactory {
 public:
  explicit CoreProxyFactory(QNetworkProxy proxy) : proxy_(std::move(proxy)) {}
  QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
    if (is_loopback_host(query.peerHostName())) return {QNetworkProxy(QNetworkProxy::NoProxy)};
    return {proxy_};
  }

 private:
  QNetworkProxy proxy_;
};

}  // namespace

QString CoreConf::os_user_name() {
  if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name && *pw->pw_name)
    return QString::fromLocal8Bit(pw->pw_name);
  for (const char* var : {"USER", "USERNAME", "LOGNAME"}) {
    const QString v = qEnvironmentVariable(var);
    if (!v.isEmpty()) return v;
  }
  return QStringLiteral("user");
}

CoreConf::CoreConf()
    : current_username(this, "user", "current_username", os_user_name()), log_path(CorePaths::log_path()) {}

void CoreConf::_on_value_saved(const QString& section, const QString& key) {
  if (section == QLatin1String("logging") && key == QLatin1String("debug_mode"))
    log_manager_glbl().set_debug_mode(CoreDef::DEBUG || debug_mode.get());
}

int CoreConf::check_proxy(const QString& host_text, const QString& port_text) {
  const QString host = host_text.trimmed();
  if (host.isEmpty()) return 0;
  if (host.contains(QRegularExpression(QStringLiteral("[\\s/@]"))))
    throw InvalidInputError(QStringLiteral("The proxy host '%1' is not a host name").arg(host));
  const QString port_trimmed = port_text.trimmed();
  bool ok = false;
  const int port = port_trimmed.toInt(&ok);
  if (!ok || port < 1 || port > 65535)
    throw InvalidInputError(
        QStringLiteral("The proxy port must be a number from 1 to 65535, not '%1'").arg(port_trimmed));
  return port;
}

void CoreConf::apply_proxy_settings(bool apply_to_environment) {
  const QString host = network__proxy_host.get().value_or(QString()).trimmed();
  if (host.isEmpty()) {
    QNetworkProxyFactory::setApplicationProxyFactory(nullptr);
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    if (apply_to_environment) {
      for (const char* var : {"HTTP_PROXY", "HTTPS_PROXY", "http_proxy", "https_proxy"}) qunsetenv(var);
    }
    log_manager_glbl().get_logger().info(QStringLiteral("No network proxy"));
    return;
  }
  // A stored value that cannot be used names its setting.
  const auto stored = [](const InvalidInputError& e, const char* key) {
    return InvalidInputError(QStringLiteral("%1 (%2 in section [network] of core.conf)").arg(e.message(), key));
  };
  try {
    check_proxy(host, QStringLiteral("1"));
  } catch (const InvalidInputError& e) {
    throw stored(e, "proxy_host");
  }
  int port = 0;
  try {
    port = check_proxy(host, network__proxy_port.get().value_or(QString()));
  } catch (const InvalidInputError& e) {
    throw stored(e, "proxy_port");
  }
  QString user = network__proxy_user.get().value_or(QString());
  QString pwd;
  const QString stored_pwd =
      network__proxy_pwd.is_set() ? raw_value("network", "proxy_pwd").value_or(QString()) : QString();
  if (SecretStore::is_protected(stored_pwd)) {
    pwd = secret_store_glbl().reveal_or_empty(stored_pwd, QStringLiteral("proxy_pwd (section [network] of core.conf)"));
    if (pwd.isEmpty() && !user.isEmpty()) {
      // Never a user with a wrong (empty) password: the proxy is used without credentials until it is entered again.
      log_manager_glbl().get_logger().warning(
          QStringLiteral("The stored proxy password could not be read; the proxy is used without a user until the "
                         "password is entered again"));
      user.clear();
    }
  } else {
    pwd = network__proxy_pwd.get().value_or(QString());
  }

  QNetworkProxy proxy(QNetworkProxy::HttpProxy, host, static_cast<quint16>(port), user, pwd);
  QNetworkProxyFactory::setApplicationProxyFactory(new CoreProxyFactory(proxy));

  if (apply_to_environment) {
    const QString url =
        QStringLiteral("http://%1:%2").arg(host.contains(QLatin1Char(':')) ? "[" + host + "]" : host).arg(port);
    for (const char* var : {"HTTP_PROXY", "HTTPS_PROXY", "http_proxy", "https_proxy"}) qputenv(var, url.toUtf8());
    for (const char* var : {"NO_PROXY", "no_proxy"}) qputenv(var, "localhost,127.0.0.1,::1");
  }
  log_manager_glbl().get_logger().info(
      QStringLiteral("Network proxy %1:%2 applied%3").arg(host).arg(port).arg(user.isEmpty() ? "" : " with a user"));
}

QString CoreConf::get_key_pairs_dir() {
  CorePaths::keys_dir();
  const QString path = QDir(CorePaths::keys_dir()).filePath(QStringLiteral("aws_key_pairs"));
  if (!CorePaths::make_private_dir(path)) throw Error(QStringLiteral("Could not create the folder %1").arg(path));
  return path;
}

void CoreConf::increment_cloud_latest_node_number() {
  TimedLock lock(conf_mutex());  // the read and the write are one step
  cloud__latest_node_number = cloud__latest_node_number.get() + 1;
}

void CoreConf::add_cloud_config_as_default(const QVariantMap& conf_dict) {
  TimedLock lock(conf_mutex());
  QList<QVariantMap> list = cloud_config_list.get();
  const auto same = [&](const QVariantMap& m) {
    return m.value(QStringLiteral("account_id")).toString() ==
               conf_dict.value(QStringLiteral("account_id")).toString() &&
           m.value(QStringLiteral("cloud_region_name")).toString() ==
               conf_dict.value(QStringLiteral("cloud_region_name")).toString() &&
           m.value(QStringLiteral("cloud")).toString() == conf_dict.value(QStringLiteral("cloud")).toString();
  };
  int index = -1;
  for (int i = 0; i < list.size(); ++i) {
    if (same(list.at(i))) {
      index = i;
      break;
    }
  }
  if (index >= 0) {
    list[index] = conf_dict;
  } else {
    list.append(conf_dict);
    index = list.size() - 1;
  }
  cloud_config_list = list;
  cloud__default_config_index = index;
}

bool CoreConf::ssl_bypass_active() {
  const bool on = network__bypass_ssl_verification.get();
  if (on && !ssl_warned_.exchange(true))
    log_manager_glbl().get_logger().warning(QStringLiteral("TLS certificate verification is switched off"));
  return on;
}

CoreConf& core_conf_glbl() {
  static CoreConf* conf = [] {
    static CoreConf instance;
    try {
      log_manager_glbl().set_debug_mode(CoreDef::DEBUG || instance.debug_mode.get());
    } catch (...) {
      // The log level stays as it was; reading settings is retried on every access.
    }
    return &instance;
  }();
  return *conf;
}

}  // namespace tavrixcore
