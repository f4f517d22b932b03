#include <QFile>
#include <QJsonObject>
#include <QtTest>

#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/secret_store.h"
#include "tavrixcore/core_def/errors.h"

using namespace tavrixcore;

class TestK8sConfig : public QObject {
  Q_OBJECT
 private slots:
  void identity_survives_new_tokens();
  void secrets_protected_in_maps();
  void regions_follow_the_sign_ins();
  void codec_reads_each_stored_form_data();
  void codec_reads_each_stored_form();
  void core_conf_holds_secrets_protected_only();
  void region_long_name_follows_the_cluster();
};

void TestK8sConfig::identity_survives_new_tokens() {
  K8sConfig a(QStringLiteral("http://LocalHost:47810/"), QStringLiteral(" Ann@Example.com "), QStringLiteral("tok-1"));
  QCOMPARE(a.email(), QStringLiteral("ann@example.com"));
  QCOMPARE(a.hash_key(), QStringLiteral("http://localhost:47810|ann@example.com"));
  const auto b = a.clone();
  QVERIFY(a.same_settings(*b));
  b->set_refresh_token(QStringLiteral("tok-2"));
  QCOMPARE(b->hash_key(), a.hash_key());
  QVERIFY(!a.same_settings(*b));
  const auto c = a.clone();
  c->set_password(QStringLiteral("pw"));
  QVERIFY(!a.same_settings(*c));
  QCOMPARE(c->password(), std::optional<QString>(QStringLiteral("pw")));
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, K8sConfig::from_map({{"host_url", "http://h"}}));
}

void TestK8sConfig::secrets_protected_in_maps() {
  K8sConfig a(QStringLiteral("http://h"), QStringLiteral("e@x"), QStringLiteral("refresh-secret-1"),
              QStringLiteral("ann"));
  a.set_password(QStringLiteral("password-secret-2"));
  const QVariantMap m = a.to_map();
  QVERIFY(SecretStore::is_protected(m.value("refresh_token").toString()));
  QVERIFY(SecretStore::is_protected(m.value("password").toString()));
  const auto back = K8sConfig::from_map(m);
  QVERIFY(back->same_settings(a));
  QCOMPARE(back->refresh_token(), std::optional<QString>(QStringLiteral("refresh-secret-1")));
  // A clear value written by hand is still read.
  const auto clear = K8sConfig::from_map({{"host_url", "http://h"}, {"email", "e@x"}, {"refresh_token", "plain"}});
  QCOMPARE(clear->refresh_token(), std::optional<QString>(QStringLiteral("plain")));
}

void TestK8sConfig::regions_follow_the_sign_ins() {
  K8sConfig one(QStringLiteral("http://localhost:47810"), QStringLiteral("a@x"), QStringLiteral("t1"));
  K8sConfig two(QStringLiteral("http://localhost:47811"), QStringLiteral("b@x"), QStringLiteral("t2"));
  two.set_region_name(QStringLiteral("eu-central"));
  core_conf_glbl().k8s_config_list = QList<QVariantMap>{one.to_map(), two.to_map()};
  const auto regions = CloudRegions::get_k8s_regions();
  QCOMPARE(regions.size(), 2);
  QCOMPARE(regions.at(0)->hash_key(), QStringLiteral("k8s:http://localhost:47810|a@x"));
  QCOMPARE(regions.at(0)->long_name, QStringLiteral("http://localhost:47810"));
  QCOMPARE(regions.at(1)->long_name, QStringLiteral("eu-central"));
  QVERIFY(regions.at(0)->is_k8s() && !regions.at(0)->is_aws());
  QCOMPARE(CloudRegions::find_with_hash_key(regions.at(1)->hash_key()).get(), regions.at(1).get());

  // A new token for the first sign-in keeps its region object, which gets the new settings.
  const auto renewed = one.clone();
  renewed->set_refresh_token(QStringLiteral("t1-new"));
  core_conf_glbl().k8s_config_list = QList<QVariantMap>{renewed->to_map()};
  CloudRegions::reset_region_list();
  const auto after = CloudRegions::get_k8s_regions();
  QCOMPARE(after.size(), 1);
  QCOMPARE(after.first().get(), regions.first().get());
  QCOMPARE(after.first()->k8s_config()->refresh_token(), std::optional<QString>(QStringLiteral("t1-new")));

  const QList<std::shared_ptr<CloudRegion>> a{std::make_shared<K8sRegion>(one.clone())};
  const QList<std::shared_ptr<CloudRegion>> b{std::make_shared<K8sRegion>(renewed)};
  QVERIFY(!CloudRegions::are_region_lists_same(a, b));
  QVERIFY(CloudRegions::are_region_lists_same(a, {std::make_shared<K8sRegion>(one.clone())}));
  core_conf_glbl().k8s_config_list = QList<QVariantMap>{};
  QVERIFY(CloudRegions::get_k8s_regions().isEmpty());
}

void TestK8sConfig::codec_reads_each_stored_form_data() {
  QTest::addColumn<QJsonObject>("stored");
  QTest::addColumn<QString>("token");  // "" = none
  QTest::addColumn<QString>("password");
  const QString p_tok = secret_store_glbl().protect(QStringLiteral("tok-a"));
  const QString p_pw = secret_store_glbl().protect(QStringLiteral("pw-a"));
  const QJsonObject base{{"host_url", "http://localhost:47810"}, {"email", "A@X.org"}};
  auto with = [&](QJsonObject o, const QString& k, const QString& v) {
    o.insert(k, v);
    return o;
  };
  QTest::newRow("no secrets") << base << QString() << QString();
  QTest::newRow("protected token and password") << with(with(base, "refresh_token", p_tok), "password", p_pw)
                                                << QStringLiteral("tok-a") << QStringLiteral("pw-a");
  QTest::newRow("clear values of an older file") << with(with(base, "refresh_token", "tok-b"), "password", "pw-b")
                                                 << QStringLiteral("tok-b") << QStringLiteral("pw-b");
  QTest::newRow("empty token is none") << with(base, "refresh_token", "") << QString() << QString();
  QTest::newRow("unreadable protected token is none")
      << with(base, "refresh_token", "enc:v1:AAAAbroken") << QString() << QString();
}

void TestK8sConfig::codec_reads_each_stored_form() {
  QFETCH(QJsonObject, stored);
  QFETCH(QString, token);
  QFETCH(QString, password);
  const auto c = K8sConfig::from_json(stored);
  QCOMPARE(c->email(), QStringLiteral("a@x.org"));
  QCOMPARE(c->refresh_token().value_or(QString()), token);
  QCOMPARE(c->password().value_or(QString()), password);
  // Written back, nothing is in clear and everything reads the same.
  const QJsonObject again = c->to_json();
  for (const QString& key : {QStringLiteral("refresh_token"), QStringLiteral("password")}) {
    if (again.contains(key)) QVERIFY(SecretStore::is_protected(again.value(key).toString()));
  }
  QVERIFY(K8sConfig::from_json(again)->same_settings(*c));
}

void TestK8sConfig::core_conf_holds_secrets_protected_only() {
  K8sConfig c(QStringLiteral("http://localhost:47810"), QStringLiteral("bo@x.org"),
              QStringLiteral("refresh-7f3a9c-secret"), QStringLiteral("bo"));
  c.set_password(QStringLiteral("pw-9d2e-secret"));
  core_conf_glbl().k8s_config_list = QList<QVariantMap>{c.to_map()};
  QFile f(core_conf_glbl().conf_file_path());
  QVERIFY(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  QVERIFY(!bytes.contains("refresh-7f3a9c-secret"));
  QVERIFY(!bytes.contains("pw-9d2e-secret"));
  QVERIFY(bytes.contains("enc:v1:"));
  const auto back = K8sConfig::from_map(core_conf_glbl().k8s_config_list.get().value(0));
  QCOMPARE(back->refresh_token(), std::optional<QString>(QStringLiteral("refresh-7f3a9c-secret")));
  QVERIFY(back->same_settings(c));
  core_conf_glbl().k8s_config_list = QList<QVariantMap>{};
}

void TestK8sConfig::region_long_name_follows_the_cluster() {
  K8sConfig c(QStringLiteral("http://localhost:47812"), QStringLiteral("cy@x"), QStringLiteral("t"));
  core_conf_glbl().k8s_config_list = QList<QVariantMap>{c.to_map()};
  const auto before = CloudRegions::get_k8s_regions().value(0);
  QCOMPARE(before->long_name, QStringLiteral("http://localhost:47812"));
  c.set_cluster_name(QStringLiteral("sim-cluster"));
  c.set_region_name(QStringLiteral("local"));
  core_conf_glbl().k8s_config_list = QList<QVariantMap>{c.to_map()};
  CloudRegions::reset_region_list();
  const auto after = CloudRegions::get_k8s_regions().value(0);
  QCOMPARE(after->long_name, QStringLiteral("local"));
  QCOMPARE(after->hash_key(), before->hash_key());
  // Unchanged afterwards: the same object.
  CloudRegions::reset_region_list();
  QCOMPARE(CloudRegions::get_k8s_regions().value(0).get(), after.get());
  core_conf_glbl().k8s_config_list = QList<QVariantMap>{};
}

QTEST_GUILESS_MAIN(TestK8sConfig)
#include "tst_k8s_config.moc"
