/*
 * Checks how a model selection turns its region, model and optional version into a URL, and how it
 * holds a token or a bare prefix. The tests build shared records, many through the two helpers
 * below, pass them to ModelSelectionState and read back model_url(), token() or the public fields.
 * The URL must follow the fields as they stand at the time of the call, and asking for it without
 * a model is an error.
 */
#include <QtTest>
#include <memory>

#include "tavrixcore/api_k8s/model_meta.h"
#include "tavrixcore/api_k8s/model_prefix.h"
#include "tavrixcore/api_k8s/model_version_info.h"
#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/cloud_def/k8s_region.h"
#include "tavrixcore/core_def/errors.h"
#include "widgets/model_selection_state.h"

using namespace tavrixcore;

namespace {

std::shared_ptr<K8sRegion> region(const QString& host) {
  return std::make_shared<K8sRegion>(std::make_shared<K8sConfig>(host, QStringLiteral("ann@example.com")));
}

// The id is a filler that no test here reads; the name and prefix are what the expected URLs are
// built from.
std::shared_ptr<ModelMeta> model(const QString& prefix, const QString& name) {
  auto m = std::make_shared<ModelMeta>();
  m->model_id = 42;
  m->name = name;
  m->model_prefix.prefix = prefix;
  return m;
}

}  // namespace

class TestModelSelectionState : public QObject {
  Q_OBJECT
 private slots:
  void model_url_data();
  void model_url();
  void url_follows_every_change();
  void token_kept_as_set();
  void prefix_only_selection();
};

void TestModelSelectionState::model_url_data() {
  QTest::addColumn<QString>("host");
  QTest::addColumn<QString>("prefix");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("version");  // empty: none
  QTest::addColumn<QString>("url");
  QTest::newRow("latest") << "https://models.example.com"
                          << "team"
                          << "churn"
                          << "@latest"
                          << "https://models.example.com/models/team/churn/@latest";
  // The host's own trailing slash must not double up with the one before "models", and a missing
  // version adds neither a segment nor a final slash.
  QTest::newRow("no version, trailing slash on host") << "https://models.example.com/"
                                                      << "team/forecasts"
                                                      << "sales"
                                                      << ""
                                                      << "https://models.example.com/models/team/forecasts/sales";
  // The slash inside the prefix stays a separator while the space, ? and # are escaped. Left raw,
  // ? would start a query and # a fragment, cutting the path short.
  QTest::newRow("segments are encoded") << "http://h"
                                        << "a b/c?d"
                                        << "m#1"
                                        << "v3"
                                        << "http://h/models/a%20b/c%3Fd/m%231/v3";
}

void TestModelSelectionState::model_url() {
  QFETCH(QString, host);
  QFETCH(QString, prefix);
  QFETCH(QString, name);
  QFETCH(QString, version);
  QFETCH(QString, url);
  // An empty version cell becomes a null pointer, which is how a selection without a version is
  // expressed.
  auto v = version.isEmpty() ? nullptr : std::make_shared<ModelVersionInfo>(ModelVersionInfo{version});
  auto meta = model(prefix, name);
  // The record's own prefix field does not take part: the model's prefix does.
  auto other_prefix = std::make_shared<ModelPrefix>(ModelPrefix{QStringLiteral("elsewhere"), {}, false});
  ModelSelectionState state(region(host), other_prefix, meta, v);
  QCOMPARE(state.model_url(), url);
}

void TestModelSelectionState::url_follows_every_change() {
  ModelSelectionState state(region("http://one"), nullptr, model("p", "m"),
                            std::make_shared<ModelVersionInfo>(ModelVersionInfo::create_latest()));
  QCOMPARE(state.model_url(), QStringLiteral("http://one/models/p/m/@latest"));
  state.version_info = std::make_shared<ModelVersionInfo>(ModelVersionInfo::create_production());
  QCOMPARE(state.model_url(), QStringLiteral("http://one/models/p/m/@production"));
  // The version set earlier survives a change of model, so the URL keeps @production.
  state.model_meta = model("q", "n");
  QCOMPARE(state.model_url(), QStringLiteral("http://one/models/q/n/@production"));
  state.region = region("http://two");
  QCOMPARE(state.model_url(), QStringLiteral("http://two/models/q/n/@production"));
}

void TestModelSelectionState::token_kept_as_set() {
  ModelSelectionState state(region("http://h"), nullptr, model("p", "m"));
  // Before the first set_token() the result is an empty optional, not an empty string.
  QVERIFY(!state.token());
  state.set_token(QStringLiteral("tok-1"));
  QCOMPARE(state.token(), std::optional<QString>("tok-1"));
  state.set_token(QStringLiteral("tok-2"));
  QCOMPARE(state.token(), std::optional<QString>("tok-2"));
}

void TestModelSelectionState::prefix_only_selection() {
  auto prefix = std::make_shared<ModelPrefix>(ModelPrefix{QStringLiteral("team"), QStringLiteral("k1"), true});
  ModelSelectionState state(region("http://h"), prefix);
  QCOMPARE(state.model_prefix, prefix);
  QVERIFY(!state.model_meta);
  QVERIFY(!state.version_info);
  QVERIFY(!state.token());
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, state.model_url());
  // A null region is refused by the constructor itself, before any URL is asked for.
  QVERIFY_THROWS_EXCEPTION(InvalidInputError, ModelSelectionState(nullptr));
}

// No widget is created here, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(TestModelSelectionState)
#include "tst_model_selection_state.moc"
