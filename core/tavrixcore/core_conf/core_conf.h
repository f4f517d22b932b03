#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>
#include <atomic>
#include <optional>

#include "tavrixcore/core_conf/conf_base.h"
#include "tavrixcore/core_conf/secret_store.h"

namespace tavrixcore {

// The core's own settings, file "core.conf" in the configuration folder. Members are named
// <section>__<key>; reads are cheap and thread-safe, assignments save at once.
class CoreConf : public ConfBase {
 public:
  CoreConf();
  QString get_conf_file_name() const override { return QStringLiteral("core.conf"); }
  QString get_default_config_dir() const override { return {}; }

  using OptText = std::optional<QString>;

  ConfValue<bool> debug_mode{this, "logging", "debug_mode", false};
  ConfValue<bool> verbose_logging__threading{this, "verbose_logging", "threading", false};
  ConfValue<bool> verbose_logging__networking{this, "verbose_logging", "networking", false};
  ConfValue<int> verbose_logging__log_websocket_traffic_kb{this, "verbose_logging", "log_websocket_traffic_kb", 0};

  ConfValue<bool> network__bypass_ssl_verification{this, "network", "bypass_ssl_verification", false};
  ConfValue<OptText> network__aws_custom_vpc{this, "network", "aws_custom_vpc", std::nullopt};
  ConfValue<OptText> network__aws_custom_subnet{this, "network", "aws_custom_subnet", std::nullopt};
  ConfValue<OptText> network__proxy_host{this, "network", "proxy_host", std::nullopt};
  ConfValue<OptText> network__proxy_port{this, "network", "proxy_port", std::nullopt};
  ConfValue<OptText> network__proxy_user{this, "network", "proxy_user", std::nullopt};
  // Stored protected; read back in clear (a clear value written earlier is still read).
  ConfValue<OptText, SecretTextCodec> network__proxy_pwd{this, "network", "proxy_pwd", std::nullopt};
  ConfValue<OptText> network__proxy_custom_ssh{this, "network", "proxy_custom_ssh", std::nullopt};

  ConfValue<OptText> container__engine{this, "container", "engine", QStringLiteral("docker")};

  ConfValue<bool> cloud__local_container_enabled{this, "cloud", "local_container_enabled", true};
  ConfValue<int> cloud__latest_node_number{this, "cloud", "latest_node_number", 0};
  ConfValue<int> cloud__default_cpu_node_disk_size{this, "cloud", "default_cpu_node_disk_size", 20};
  ConfValue<int> cloud__default_gpu_node_disk_size{this, "cloud", "default_gpu_node_disk_size", 100};
  ConfValue<bool> cloud__always_wait_until_cloud_vendor_ready{this, "cloud", "always_wait_until_cloud_vendor_ready",
                                                              false};
  ConfValue<bool> cloud__never_wait_until_cloud_vendor_ready{this, "cloud", "never_wait_until_cloud_vendor_ready",
                                                             false};
  ConfValue<bool> cloud__preview_saas{this, "cloud", "preview_saas", false};
  ConfValue<int> cloud__default_config_index{this, "cloud", "default_config_index", -1};
  // One record per AWS account; secret fields stored protected and returned in protected form.
  ConfValue<QList<QVariantMap>, SecretJsonListCodec> cloud_config_list{this, "cloud", "config_list", {}};
  // Kubernetes-service sign-ins as raw records until the record type exists; refresh tokens and saved
  // passwords stored protected and returned in protected form. Each read is a new list.
  ConfValue<QList<QVariantMap>, SecretJsonListCodec> k8s_config_list{this, "k8s", "config_list", {}};

  ConfValue<bool> development_settings__use_development_ami{this, "development_settings", "use_development_ami", false};
  ConfValue<QString> current_username;  // the OS user name when unset

  ConfValue<QString> engine__memory_limit{this, "engine", "memory_limit", QStringLiteral("60%")};
  ConfValue<int> engine__threads{this, "engine", "threads", 0};
  ConfValue<QString> python__interpreter{this, "python", "interpreter", QStringLiteral("/usr/bin/python3")};
  ConfValue<int> python__step_timeout_sec{this, "python", "step_timeout_sec", 3600};
  ConfValue<int> python__udf_timeout_sec{this, "python", "udf_timeout_sec", 20};
  // The most memory one Python process of code steps, tests and functions may take: a share of the machine's
  // memory ("75%") or a size ("8GB", "512MB"); "none" sets no limit.
  ConfValue<QString> python__memory_limit{this, "python", "memory_limit", QStringLiteral("75%")};
  ConfValue<QString> security__code_from_files{this, "security", "code_from_files", QStringLiteral("ask")};
  ConfValue<bool> sim__enabled{this, "sim", "enabled", true};
  ConfValue<bool> sim__aws_enabled{this, "sim", "aws_enabled", true};
  ConfValue<bool> sim__service_autostart{this, "sim", "service_autostart", true};
  ConfValue<bool> sim__keep_nodes_running{this, "sim", "keep_nodes_running", false};
  ConfValue<int> sim__node_ready_delay_ms{this, "sim", "node_ready_delay_ms", 1500};
  ConfValue<bool> sim__auto_register_users{this, "sim", "auto_register_users", true};

  const QString log_path;  // HOME/.tavrix/logs/tavrix.log

  // Applies the stored proxy to this process (loopback traffic never goes through it) and, when
  // apply_to_environment, sets HTTP_PROXY/HTTPS_PROXY/NO_PROXY for child processes, without credentials.
  // No proxy when the host is empty. Throws InvalidInputError for a host or port that check_proxy refuses, the
  // message naming the setting in core.conf.
  void apply_proxy_settings(bool apply_to_environment = true);
  // The port of a proxy at this host and port, 0 for no proxy (an empty host); throws InvalidInputError naming
  // the value for a host with blanks, "/" or "@", or a port that is not a number 1-65535.
  static int check_proxy(const QString& host, const QString& port);
  QString get_key_pairs_dir();  // CONFIG_HOME/keys/aws_key_pairs (0700)
  void increment_cloud_latest_node_number();
  // Appends the account record, or replaces the one of the same account and region, and makes it the default.
  void add_cloud_config_as_default(const QVariantMap& conf_dict);
  // Logs one warning per process while SSL verification is bypassed; returns the setting.
  bool ssl_bypass_active();

  static QString os_user_name();

 protected:
  void _on_value_saved(const QString& section, const QString& key) override;

 private:
  std::atomic<bool> ssl_warned_{false};
};

CoreConf& core_conf_glbl();

}  // namespace tavrixcore
