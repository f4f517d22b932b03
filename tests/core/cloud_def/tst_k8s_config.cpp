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

QTEST_GUILESS_MAIN(TestK8sConfig)
#include "tst_k8s_config.moc"
