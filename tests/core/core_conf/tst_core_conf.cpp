/*
 * Tests the application-wide settings: defaults, saving, protected secrets, proxy set-up, the node
 * counter and the user's node settings. Many tests change the shared core_conf_glbl() and read the
 * result through a fresh CoreConf, which shows that the value reached core.conf. Before every test
 * and data row, init() removes that file and reloads the shared object. Environment variables, the
 * network proxy and the log level live in the process and are not put back by init(), so a test
 * that changes them has to undo it itself where it matters.
 */
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QtTest>

#include "support/test_support.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/user_node_conf/user_node_conf.h"

using namespace tavrixcore;

namespace {

QString conf_path() { return CorePaths::config_home() + "/core.conf"; }

// A missing file reads as empty text, with no failure reported.
QString read_text(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void write_text(const QString& path, const QString& text) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(text.toUtf8());
}

// Turns a setting of any listed type into text, so that one table of strings can hold the expected
// values of differently typed settings. T is the plain type that get() returns; a type without a
// branch gives "?", which no row expects.
template <class V>
QString text_of(const V& v) {
  using T = std::decay_t<decltype(v.get())>;
  const T x = v.get();
  if constexpr (std::is_same_v<T, bool>) return x ? "True" : "False";
  if constexpr (std::is_same_v<T, int>) return QString::number(x);
  if constexpr (std::is_same_v<T, QString>) return x;
  if constexpr (std::is_same_v<T, std::optional<QString>>) return x ? *x : "<none>";
  // Lists are compared by their length only.
  if constexpr (std::is_same_v<T, QList<QVariantMap>>) return QString::number(x.size()) + " records";
  return "?";
}

// Asks the application's proxy factory, the same source Qt's network classes use, so the tests see
// the route a real request to that address would take.
QList<QNetworkProxy> proxies_for(const QString& url) {
  return QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(QUrl(url)));
}

}  // namespace

class TestCoreConf : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void defaults_data();
  void defaults();
  void assigned_values_survive_a_new_instance();
  void proxy_password_is_stored_protected();
  void proxy_password_legacy_and_tampered();
  void custom_ssh_percent_rule();
  void account_secrets_stored_protected();
  void add_cloud_config_as_default();
  void apply_proxy_settings();
  void apply_proxy_rejects_bad_port_data();
  void apply_proxy_rejects_bad_port();
  void increment_node_number_from_threads();
  void debug_mode_sets_log_level();
  void key_pairs_dir_is_private();
  void user_node_conf();
};

void TestCoreConf::init() {
  // The file has to go first: reload() reads the disk again, and in the other order the shared
  // object would keep the previous test's values.
  QFile::remove(conf_path());
  core_conf_glbl().reload();
}

// The name column is the key into the by_name table of defaults(); a new row needs an entry there
// as well.
void TestCoreConf::defaults_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("expected");
  QTest::newRow("debug_mode") << "debug_mode"
                              << "False";
  QTest::newRow("threading") << "verbose_logging__threading"
                             << "False";
  QTest::newRow("networking") << "verbose_logging__networking"
                              << "False";
  QTest::newRow("ws kb") << "verbose_logging__log_websocket_traffic_kb"
                         << "0";
  QTest::newRow("bypass ssl") << "network__bypass_ssl_verification"
                              << "False";
  QTest::newRow("vpc") << "network__aws_custom_vpc"
                       << "<none>";
  QTest::newRow("subnet") << "network__aws_custom_subnet"
                          << "<none>";
  QTest::newRow("proxy host") << "network__proxy_host"
                              << "<none>";
  QTest::newRow("proxy port") << "network__proxy_port"
                              << "<none>";
  QTest::newRow("proxy user") << "network__proxy_user"
                              << "<none>";
  QTest::newRow("proxy pwd") << "network__proxy_pwd"
                             << "<none>";
  QTest::newRow("custom ssh") << "network__proxy_custom_ssh"
                              << "<none>";
  QTest::newRow("container engine") << "container__engine"
                                    << "docker";
  QTest::newRow("local container") << "cloud__local_container_enabled"
                                   << "True";
  QTest::newRow("latest node") << "cloud__latest_node_number"
                               << "0";
  QTest::newRow("cpu disk") << "cloud__default_cpu_node_disk_size"
                            << "20";
  QTest::newRow("gpu disk") << "cloud__default_gpu_node_disk_size"
                            << "100";
  QTest::newRow("always wait") << "cloud__always_wait_until_cloud_vendor_ready"
                               << "False";
  QTest::newRow("never wait") << "cloud__never_wait_until_cloud_vendor_ready"
                              << "False";
  QTest::newRow("preview saas") << "cloud__preview_saas"
                                << "False";
  // Index 0 is already the first account, so -1 stands for no default account.
  QTest::newRow("default index") << "cloud__default_config_index"
                                 << "-1";
  QTest::newRow("cloud list") << "cloud_config_list"
                              << "0 records";
  QTest::newRow("k8s list") << "k8s_config_list"
                            << "0 records";
  QTest::newRow("dev ami") << "development_settings__use_development_ami"
                           << "False";
  // Depends on the machine, so the expected text is asked from CoreConf and not written out.
  QTest::newRow("username") << "current_username" << CoreConf::os_user_name();
  QTest::newRow("memory limit") << "engine__memory_limit"
                                << "60%";
  QTest::newRow("threads") << "engine__threads"
                           << "0";
  QTest::newRow("python") << "python__interpreter"
                          << "/usr/bin/python3";
  QTest::newRow("step timeout") << "python__step_timeout_sec"
                                << "3600";
  QTest::newRow("udf timeout") << "python__udf_timeout_sec"
                               << "20";
  QTest::newRow("code from files") << "security__code_from_files"
                                   << "ask";
  QTest::newRow("sim") << "sim__enabled"
                       << "True";
  QTest::newRow("sim aws") << "sim__aws_enabled"
                           << "True";
  QTest::newRow("sim autostart") << "sim__service_autostart"
                                 << "True";
  QTest::newRow("sim keep nodes") << "sim__keep_nodes_running"
                                  << "False";
  QTest::newRow("sim delay") << "sim__node_ready_delay_ms"
                             << "1500";
  QTest::newRow("sim users") << "sim__auto_register_users"
                             << "True";
}

void TestCoreConf::defaults() {
  QFETCH(QString, name);
  QFETCH(QString, expected);
  CoreConf& c = core_conf_glbl();
  // The lambdas hold c by reference and read a setting only when called, so each row reads just
  // the one it names.
  const QMap<QString, std::function<QString()>> by_name = {
      {"debug_mode", [&] { return text_of(c.debug_mode); }},
      {"verbose_logging__threading", [&] { return text_of(c.verbose_logging__threading); }},
      {"verbose_logging__networking", [&] { return text_of(c.verbose_logging__networking); }},
      {"verbose_logging__log_websocket_traffic_kb",
       [&] { return text_of(c.verbose_logging__log_websocket_traffic_kb); }},
      {"network__bypass_ssl_verification", [&] { return text_of(c.network__bypass_ssl_verification); }},
      {"network__aws_custom_vpc", [&] { return text_of(c.network__aws_custom_vpc); }},
      {"network__aws_custom_subnet", [&] { return text_of(c.network__aws_custom_subnet); }},
      {"network__proxy_host", [&] { return text_of(c.network__proxy_host); }},
      {"network__proxy_port", [&] { return text_of(c.network__proxy_port); }},
      {"network__proxy_user", [&] { return text_of(c.network__proxy_user); }},
      {"network__proxy_pwd", [&] { return text_of(c.network__proxy_pwd); }},
      {"network__proxy_custom_ssh", [&] { return text_of(c.network__proxy_custom_ssh); }},
      {"container__engine", [&] { return text_of(c.container__engine); }},
      {"cloud__local_container_enabled", [&] { return text_of(c.cloud__local_container_enabled); }},
      {"cloud__latest_node_number", [&] { return text_of(c.cloud__latest_node_number); }},
      {"cloud__default_cpu_node_disk_size", [&] { return text_of(c.cloud__default_cpu_node_disk_size); }},
      {"cloud__default_gpu_node_disk_size", [&] { return text_of(c.cloud__default_gpu_node_disk_size); }},
      {"cloud__always_wait_until_cloud_vendor_ready",
       [&] { return text_of(c.cloud__always_wait_until_cloud_vendor_ready); }},
      {"cloud__never_wait_until_cloud_vendor_ready",
       [&] { return text_of(c.cloud__never_wait_until_cloud_vendor_ready); }},
      {"cloud__preview_saas", [&] { return text_of(c.cloud__preview_saas); }},
      {"cloud__default_config_index", [&] { return text_of(c.cloud__default_config_index); }},
      {"cloud_config_list", [&] { return text_of(c.cloud_config_list); }},
      {"k8s_config_list", [&] { return text_of(c.k8s_config_list); }},
      {"development_settings__use_development_ami",
       [&] { return text_of(c.development_settings__use_development_ami); }},
      {"current_username", [&] { return text_of(c.current_username); }},
      {"engine__memory_limit", [&] { return text_of(c.engine__memory_limit); }},
      {"engine__threads", [&] { return text_of(c.engine__threads); }},
      {"python__interpreter", [&] { return text_of(c.python__interpreter); }},
      {"python__step_timeout_sec", [&] { return text_of(c.python__step_timeout_sec); }},
      {"python__udf_timeout_sec", [&] { return text_of(c.python__udf_timeout_sec); }},
      {"security__code_from_files", [&] { return text_of(c.security__code_from_files); }},
      {"sim__enabled", [&] { return text_of(c.sim__enabled); }},
      {"sim__aws_enabled", [&] { return text_of(c.sim__aws_enabled); }},
      {"sim__service_autostart", [&] { return text_of(c.sim__service_autostart); }},
      {"sim__keep_nodes_running", [&] { return text_of(c.sim__keep_nodes_running); }},
      {"sim__node_ready_delay_ms", [&] { return text_of(c.sim__node_ready_delay_ms); }},
      {"sim__auto_register_users", [&] { return text_of(c.sim__auto_register_users); }},
  };
  // Stops a row without an entry here, naming it; otherwise value() would return an empty function
  // and calling that throws.
  QVERIFY2(by_name.contains(name), qPrintable(name));
  QCOMPARE(by_name.value(name)(), expected);
  QVERIFY(!QFileInfo::exists(conf_path()));  // reading defaults writes nothing
}

void TestCoreConf::assigned_values_survive_a_new_instance() {
  CoreConf& c = core_conf_glbl();
  c.cloud__latest_node_number = 41;
  c.container__engine = QStringLiteral("podman");
  c.network__aws_custom_vpc = QStringLiteral("vpc-1");
  c.sim__enabled = false;
  // A second object with nothing in memory yet, so the values below come from the file.
  CoreConf fresh;
  QCOMPARE(fresh.cloud__latest_node_number.get(), 41);
  QCOMPARE(fresh.container__engine.get(), std::optional<QString>("podman"));
  QCOMPARE(fresh.network__aws_custom_vpc.get(), std::optional<QString>("vpc-1"));
  QCOMPARE(fresh.sim__enabled.get(), false);
  // A plain member built from the home folder, not a setting read through get().
  QCOMPARE(fresh.log_path, CorePaths::home() + "/.tavrix/logs/tavrix.log");
}

void TestCoreConf::proxy_password_is_stored_protected() {
  // Clear text is assigned; protecting it is the setting's own work when it saves.
  core_conf_glbl().network__proxy_pwd = QStringLiteral("Pr0xy-Secret!");
  const QString file = read_text(conf_path());
  QVERIFY(!file.contains("Pr0xy-Secret!"));
  // The prefix marks a protected value. Finding it also proves that the password was written at
  // all, which the check above could not show alone.
  QVERIFY(file.contains("proxy_pwd = enc:v1:"));
  CoreConf fresh;
  // Reading gives the clear text back, so callers of this setting never handle the protected form.
  QCOMPARE(fresh.network__proxy_pwd.get(), std::optional<QString>("Pr0xy-Secret!"));
  core_conf_glbl().network__proxy_pwd = std::nullopt;
  QCOMPARE(CoreConf().network__proxy_pwd.get(), std::optional<QString>());
}

void TestCoreConf::proxy_password_legacy_and_tampered() {
  // A password without the prefix is accepted as clear text, and the percent rule applies to it:
  // "old%%clear" reads as "old%clear".
  write_text(conf_path(), "[network]\nproxy_pwd = old%%clear\n");
  core_conf_glbl().reload();
  QCOMPARE(core_conf_glbl().network__proxy_pwd.get(), std::optional<QString>("old%clear"));
  const QString stored = secret_store_glbl().protect("abcdefgh");
  // Swaps the last four characters, so the prefix and length still look right while the content is
  // damaged. Such a value reads as none: no exception, and no garbage passed on as a password.
  write_text(conf_path(), "[network]\nproxy_pwd = " + stored.left(stored.size() - 4) + "AAA=\n");
  core_conf_glbl().reload();
  QCOMPARE(core_conf_glbl().network__proxy_pwd.get(), std::optional<QString>());
}

void TestCoreConf::custom_ssh_percent_rule() {
  // ssh's own %h and %p have to be entered doubled; reading brings them back to single signs.
  core_conf_glbl().network__proxy_custom_ssh = QStringLiteral("ProxyCommand nc -X 5 -x h:1080 %%h %%p");
  QCOMPARE(CoreConf().network__proxy_custom_ssh.get(), std::optional<QString>("ProxyCommand nc -X 5 -x h:1080 %h %p"));
}

void TestCoreConf::account_secrets_stored_protected() {
  CoreConf& c = core_conf_glbl();
  // Of the two keys only secret_key is protected. The access key stays readable in the file, as a
  // check below expects.
  c.cloud_config_list = {QVariantMap{
      {"cloud", "AWS"}, {"account_id", "123"}, {"access_key", "AKIAEXAMPLE"}, {"secret_key", "wJalrXUtnFEMIsecret"}}};
  // Secrets are recognised inside nested maps too, here the token one level down.
  c.k8s_config_list = {QVariantMap{{"host_url", "http://localhost:47810"},
                                   {"email", "a@b.c"},
                                   {"refresh_token", "rt-0123456789"},
                                   {"password", "k8s-pass-word"},
                                   {"nested", QVariantMap{{"token", "nested-token-1"}}}}};
  const QString file = read_text(conf_path());
  for (const char* secret : {"wJalrXUtnFEMIsecret", "rt-0123456789", "k8s-pass-word", "nested-token-1"})
    QVERIFY2(!file.contains(secret), secret);
  QVERIFY(file.contains("AKIAEXAMPLE"));
  CoreConf fresh;
  const QVariantMap acc = fresh.cloud_config_list.get().value(0);
  // Unlike the proxy password, the lists hand out secrets still protected; whoever uses one has to
  // call reveal() on it.
  QVERIFY(SecretStore::is_protected(acc.value("secret_key").toString()));
  QCOMPARE(secret_store_glbl().reveal(acc.value("secret_key").toString()), QStringLiteral("wJalrXUtnFEMIsecret"));
  const QVariantMap k8s = fresh.k8s_config_list.get().value(0);
  QCOMPARE(k8s.value("email").toString(), QStringLiteral("a@b.c"));
  QCOMPARE(secret_store_glbl().reveal(k8s.value("refresh_token").toString()), QStringLiteral("rt-0123456789"));
  QCOMPARE(secret_store_glbl().reveal(k8s.value("nested").toMap().value("token").toString()),
           QStringLiteral("nested-token-1"));
  // Saving what was read does not protect twice.
  fresh.k8s_config_list = fresh.k8s_config_list.get();
  // A single reveal() must give the clear text; a secret protected twice would still come out
  // protected.
  QCOMPARE(secret_store_glbl().reveal(CoreConf().k8s_config_list.get().value(0).value("password").toString()),
           QStringLiteral("k8s-pass-word"));
  // A malformed list reads as empty.
  write_text(conf_path(), "[k8s]\nconfig_list = [{not json\n");
  // Broken JSON in the file costs the list, but does not throw.
  QVERIFY(CoreConf().k8s_config_list.get().isEmpty());
}

void TestCoreConf::add_cloud_config_as_default() {
  CoreConf& c = core_conf_glbl();
  const auto acc = [](const QString& id, const QString& region, const QString& key) {
    return QVariantMap{{"cloud", "AWS"}, {"cloud_region_name", region}, {"account_id", id}, {"access_key", key}};
  };
  // Records are told apart by account and region together. The calls below add index 0, then 1,
  // then 2 for account 1 in another region; the last one matches index 0 and replaces that record.
  c.add_cloud_config_as_default(acc("1", "us-east-1", "k1"));
  c.add_cloud_config_as_default(acc("2", "us-east-1", "k2"));
  QCOMPARE(c.cloud__default_config_index.get(), 1);
  c.add_cloud_config_as_default(acc("1", "eu-west-1", "k3"));
  QCOMPARE(c.cloud__default_config_index.get(), 2);
  c.add_cloud_config_as_default(acc("1", "us-east-1", "k4"));  // same account and region: replaced
  // Three records after four calls: the replacement kept its place at index 0, and the default
  // moved back to it from 2.
  const QList<QVariantMap> list = c.cloud_config_list.get();
  QCOMPARE(list.size(), 3);
  QCOMPARE(list.at(0).value("access_key").toString(), QStringLiteral("k4"));
  QCOMPARE(c.cloud__default_config_index.get(), 0);
}

void TestCoreConf::apply_proxy_settings() {
  CoreConf& c = core_conf_glbl();
  c.network__proxy_host = QStringLiteral("proxy.example.org");
  c.network__proxy_port = QStringLiteral("3128");
  c.network__proxy_user = QStringLiteral("alice");
  c.network__proxy_pwd = QStringLiteral("proxy-pw-987");
  c.apply_proxy_settings(true);
  // The variables carry host and port only. Child processes inherit the environment, so the user
  // name and password must not appear here; they are found in the Qt proxy checked below.
  QCOMPARE(qEnvironmentVariable("HTTP_PROXY"), QStringLiteral("http://proxy.example.org:3128"));
  QCOMPARE(qEnvironmentVariable("HTTPS_PROXY"), QStringLiteral("http://proxy.example.org:3128"));
  // Programs that honour this variable reach the local machine directly.
  QCOMPARE(qEnvironmentVariable("NO_PROXY"), QStringLiteral("localhost,127.0.0.1,::1"));
  const QList<QNetworkProxy> remote = proxies_for("https://example.com/x");
  QCOMPARE(remote.size(), 1);
  QCOMPARE(remote.first().type(), QNetworkProxy::HttpProxy);
  QCOMPARE(remote.first().hostName(), QStringLiteral("proxy.example.org"));
  QCOMPARE(remote.first().port(), quint16(3128));
  QCOMPARE(remote.first().user(), QStringLiteral("alice"));
  QCOMPARE(remote.first().password(), QStringLiteral("proxy-pw-987"));
  // Loopback addresses bypass the proxy by name, by IPv4 and by IPv6, since a proxy elsewhere
  // could not reach services on this machine.
  for (const char* local : {"http://localhost:47810/", "http://127.0.0.1:5/", "http://[::1]:5/"})
    QCOMPARE(proxies_for(local).value(0).type(), QNetworkProxy::NoProxy);

  // Port, user and password stay stored; the missing host alone switches the proxy off, and
  // applying again clears the variables and the Qt proxy.
  c.network__proxy_host = std::nullopt;
  c.apply_proxy_settings();
  QVERIFY(qEnvironmentVariable("HTTP_PROXY").isEmpty());
  QCOMPARE(proxies_for("https://example.com/x").value(0).type(), QNetworkProxy::NoProxy);
  // The log never carries the password.
  QVERIFY(!read_text(CorePaths::log_path()).contains("proxy-pw-987"));
}

// 0 and 65536 lie just outside the valid range of 1 to 65535. The empty row shows that a host
// without a port is refused and gets no default port.
void TestCoreConf::apply_proxy_rejects_bad_port_data() {
  QTest::addColumn<QString>("port");
  QTest::newRow("word") << "eighty";
  QTest::newRow("empty") << "";
  QTest::newRow("zero") << "0";
  QTest::newRow("too big") << "65536";
  QTest::newRow("negative") << "-1";
  QTest::newRow("decimal") << "80.5";
}

// A stored value that cannot be used is named with its setting (said once at start); the dialog's check of typed
// values says the same without the store.
void TestCoreConf::apply_proxy_rejects_bad_port() {
  QFETCH(QString, port);
  CoreConf& c = core_conf_glbl();
  c.network__proxy_host = QStringLiteral("proxy.example.org");
  c.network__proxy_port = port;
  try {
    c.apply_proxy_settings(true);
    QFAIL("applied");
  } catch (const InvalidInputError& e) {
    QCOMPARE(e.message(), QStringLiteral("The proxy port must be a number from 1 to 65535, not '%1' (proxy_port in "
                                         "section [network] of core.conf)")
                              .arg(port));
  }
  // Same rule, but the values are passed in and nothing is read from the settings.
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, CoreConf::check_proxy(QStringLiteral("proxy.example.org"), port));
  c.network__proxy_host = QStringLiteral("proxy example.org");
  // The port is valid again, so only the blank inside the host name can cause the error.
  c.network__proxy_port = QStringLiteral("3128");
  try {
    c.apply_proxy_settings(true);
    QFAIL("applied");
  } catch (const InvalidInputError& e) {
    QVERIFY2(e.message().endsWith(QStringLiteral("(proxy_host in section [network] of core.conf)")),
             qPrintable(e.message()));
  }
  // The port is not looked at without a host, so even "eighty" gives 0 here.
  QCOMPARE(CoreConf::check_proxy(QString(), port), 0);  // no host, no proxy
  // Blanks around both values are trimmed, while the one inside the host name above was refused.
  // The result is the port as a number.
  QCOMPARE(CoreConf::check_proxy(QStringLiteral(" p.example.org "), QStringLiteral(" 3128 ")), 3128);
}

// Reading, adding and saving have to be one step. If two threads both read 5 and both saved 6, one
// node number would be given out twice and the total would stay below 4 times 10.
void TestCoreConf::increment_node_number_from_threads() {
  QList<QThread*> threads;
  for (int t = 0; t < 4; ++t)
    threads.append(QThread::create([] {
      for (int i = 0; i < 10; ++i) core_conf_glbl().increment_cloud_latest_node_number();
    }));
  // Started only after all four exist, so that their loops overlap as much as possible.
  for (QThread* t : threads) t->start();
  for (QThread* t : threads) {
    QVERIFY(t->wait(30000));
    delete t;
  }
  // Read from disk by a new object; init() had put the counter back to 0.
  QCOMPARE(CoreConf().cloud__latest_node_number.get(), 40);
}

// The assignment itself changes the logger's level, with no further call. The test ends with
// false, which leaves the level at INFO for the tests after it.
void TestCoreConf::debug_mode_sets_log_level() {
  core_conf_glbl().debug_mode = true;
  QCOMPARE(log_manager_glbl().level(), LogManager::Level::DEBUG);
  core_conf_glbl().debug_mode = false;
  QCOMPARE(log_manager_glbl().level(), LogManager::Level::INFO);
}

void TestCoreConf::key_pairs_dir_is_private() {
  // The folder has to exist once this returns, since its permissions are read straight away.
  const QString dir = core_conf_glbl().get_key_pairs_dir();
  QCOMPARE(dir, CorePaths::config_home() + "/keys/aws_key_pairs");
  // The mask 0x7077 leaves out the "user" bits, which Qt reports for whoever runs the program. The
  // owner needs the execute bit to enter the folder; group and others get nothing.
  QCOMPARE(int(QFile::permissions(dir)) & 0x7077, int(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

// These settings are not in core.conf, so init() does not reset them; the first check counts on
// nobody having written them before.
void TestCoreConf::user_node_conf() {
  UserNodeConf& u = user_node_conf_glbl();
  QCOMPARE(u.get_conf_text(), QString());
  // The default of 90 is in force although the text above is empty: defaults are not written out.
  QCOMPARE(u.user_settings__auto_shut_down_minutes.get(), 90);
  QVERIFY(u.auto_shut_down_enabled());
  u.user_settings__auto_shut_down_minutes = -1;
  QVERIFY(!u.auto_shut_down_enabled());
  // Only the assigned key reaches the file.
  QCOMPARE(u.get_conf_text(), QStringLiteral("[user_settings]\nauto_shut_down_minutes = -1\n"));
  // Zero switches the shutdown off just as -1 does, and does not mean at once.
  u.user_settings__auto_shut_down_minutes = 0;
  QVERIFY(!u.auto_shut_down_enabled());
}

// Runs the slots under a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestCoreConf)
#include "tst_core_conf.moc"
