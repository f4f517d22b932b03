/*
 * Checks the settings page that lists cloud accounts, with the login dialog replaced by a function
 * that records its arguments and returns a prepared account. A test writes accounts to the global
 * configuration with store() and only then creates the widget, which takes its rows from there. It
 * calls the widget's handlers and compares the row texts; changes reach the configuration through
 * save(). Configuration, recorded calls and prepared answer are shared by the test methods, so
 * init() resets them before each run.
 */
#include <QtTest>
#include "foundation/thread_coordinator.h"
#include "support/test_support.h"

#include "cloud/cloud_app_manager.h"
#include "cloud/cloud_app_manager_factory.h"
#include "foundation/icon_manager.h"
#include "foundation/msg_box.h"
#include "settings/settings_k8s_widget.h"
#include "support/box_recorder.h"
#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_def/core_def.h"

using tavrixcore::K8sConfig;
using K8sConfigPtr = SettingsK8sWidget::K8sConfigPtr;

namespace {

// The address is the same for each account made here, so two of them differ only in cluster,
// region, e-mail and token.
K8sConfigPtr account(const QString& cluster, const QString& region, const QString& email,
                     const QString& token = QStringLiteral("t1")) {
  auto c = std::make_shared<K8sConfig>(QStringLiteral("https://svc.example"), email, token, QStringLiteral("u"));
  c->set_cluster_name(cluster);
  c->set_region_name(region);
  return c;
}

// Replaces the whole stored list, so store({}) empties it. A widget that already exists is not
// told about the change here.
void store(const QList<K8sConfigPtr>& list) {
  QList<QVariantMap> maps;
  for (const auto& c : list) maps << c->to_map();
  tavrixcore::core_conf_glbl().k8s_config_list.set(maps);
}

QStringList rows(const SettingsK8sWidget& w) {
  QStringList out;
  for (int i = 0; i < w.ui.k8s_cluster_list_widget->count(); ++i) out << w.ui.k8s_cluster_list_widget->item(i)->text();
  return out;
}

}  // namespace

class TestSettingsK8sWidget : public QObject {
  Q_OBJECT

  std::unique_ptr<CloudAppManager> manager;
  struct Call {
    K8sConfigPtr initial;
    QString host;
    bool change_password;
    bool is_saas;
  };
  QList<Call> calls;
  // What the replaced login dialog returns; null stands for a cancelled dialog.
  K8sConfigPtr answer;
  tavrix_test::BoxRecorder boxes;

 private slots:
  void initTestCase() {
    icons_glbl().reset_icons();
    // The runner is a static member, so setting it once serves the widgets of all tests. It
    // captures this and reads answer when called, which lets a test change the answer between two
    // calls.
    SettingsK8sWidget::login_dialog_runner = [this](QWidget*, K8sConfigPtr initial, const QString& host, bool change,
                                                    bool saas) {
      calls.append({initial, host, change, saas});
      return answer;
    };
  }
  void init() {
    tavrixcore::core_conf_glbl().cloud__local_container_enabled.set(false);
    manager = std::make_unique<CloudAppManager>();
    // The factory gets a plain pointer while the unique_ptr keeps ownership, so cleanup() has to
    // clear the singleton before it destroys the manager.
    CloudAppManagerFactory::set_singleton(manager.get());
    calls.clear();
    answer = nullptr;
    store({});
    tavrixcore::core_conf_glbl().cloud__preview_saas.set(false);
  }
  void cleanup() {
    // Jobs still running could use the manager, so they have to end before it is taken away.
    QVERIFY(tavrix_test::wait_until([] { return thread_coordinator_glbl().active_job_count() == 0; }, 15000));
    // Objects given to deleteLater() normally wait for the event loop; this deletes them now,
    // while the manager still exists. The second call below does the same for objects released
    // while the manager is destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    CloudAppManagerFactory::set_singleton(nullptr);
    manager.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  void empty_and_listing_states() {
    SettingsK8sWidget empty(nullptr);
    QCOMPARE(empty.ui.k8s_group_header->text(), QStringLiteral("Already have an account?"));
    QVERIFY(empty.ui.k8s_cluster_list_widget->isHidden());
    QVERIFY(empty.ui.k8s_delete_button->isHidden());
    QVERIFY(!empty.ui.k8s_delete_button->isEnabled());
    QVERIFY(empty.ui.k8s_group_footer->isHidden());
    QVERIFY(!empty.ui.k8s_add_new_button->isHidden());

    store({account("prod", "west", "e@x.io")});
    SettingsK8sWidget one(nullptr);
    QCOMPARE(rows(one), QStringList{"prod (west) - e@x.io"});
    QCOMPARE(one.ui.k8s_group_header->text(), QStringLiteral("Tavrix AI Cloud Services"));
    // The only row is selected without a click, which is why the edit button is enabled and
    // deleting works straight away.
    QCOMPARE(one._selected_cluster_index(), 0);
    QVERIFY(one.ui.k8s_edit_button->isEnabled());
    QVERIFY(!one.ui.k8s_edit_button->isHidden());

    one._on_delete_k8s_cluster_config();  // no question
    QCOMPARE(one.ui.k8s_group_header->text(), QStringLiteral("Already have an account?"));
    QCOMPARE(tavrixcore::core_conf_glbl().k8s_config_list.get().size(), 1);  // until save
    one.save();
    QCOMPARE(tavrixcore::core_conf_glbl().k8s_config_list.get().size(), 0);
  }

  void add_passes_the_service_address_data() {
    QTest::addColumn<bool>("to_tvx");
    QTest::addColumn<bool>("preview");
    QTest::addColumn<QString>("host");
    QTest::newRow("hosted") << true << false << tavrixcore::CoreDef::SAAS_SERVICE_URL;
    QTest::newRow("hosted preview") << true << true << tavrixcore::CoreDef::SAAS_SERVICE_PREVIEW_URL;
    // Preview is on in this row but the expected address is empty: the preview setting matters
    // only for the hosted service.
    QTest::newRow("enterprise") << false << true << QString();
  }
  void add_passes_the_service_address() {
    QFETCH(bool, to_tvx);
    QFETCH(bool, preview);
    QFETCH(QString, host);
    tavrixcore::core_conf_glbl().cloud__preview_saas.set(preview);
    store({account("a", "r", "a@x.io")});
    SettingsK8sWidget w(nullptr);
    w.default_to_tvx_cloud = to_tvx;
    // The answer is still null, so the list must keep its one row. The call is recorded all the
    // same, which makes the next one calls[1].
    w.on_add_new_k8s_cluster();  // cancelled
    QCOMPARE(rows(w).size(), 1);
    answer = account("b", "r", "b@x.io");
    w.on_add_new_k8s_cluster();
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls[1].host, host);
    QCOMPARE(calls[1].is_saas, to_tvx);
    QVERIFY(!calls[1].initial);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    QCOMPARE(rows(w), (QStringList{"a (r) - a@x.io", "b (r) - b@x.io"}));
    // The new account is added as row 1, but the selection stays on row 0.
    QCOMPARE(w._selected_cluster_index(), 0);
  }

  void edit_and_change_password_keep_the_order() {
    const auto a = account("a", "r", "a@x.io");
    const auto b = account("b", "r", "b@x.io");
    const auto c = account("c", "r", "c@x.io");
    store({a, b, c});
    SettingsK8sWidget w(nullptr);
    // The middle row is edited, so an entry that was removed and appended again would show up as a
    // changed order.
    w.ui.k8s_cluster_list_widget->setCurrentRow(1);
    answer = account("b2", "r", "b@x.io");
    w._on_edit_k8s_cluster_config();
    QCOMPARE(rows(w), (QStringList{"a (r) - a@x.io", "b2 (r) - b@x.io", "c (r) - c@x.io"}));
    // The dialog must be given the account as it was before the edit, b and not b2.
    QCOMPARE(calls.last().initial->cluster_name(), QStringLiteral("b"));
    QVERIFY(!calls.last().change_password);
    w.ui.k8s_cluster_list_widget->setCurrentRow(2);
    answer = nullptr;
    w._on_change_password();
    QVERIFY(calls.last().change_password);
    // A cancelled password change leaves the row in place.
    QCOMPARE(rows(w)[2], QStringLiteral("c (r) - c@x.io"));
  }

  // A new sign-in of a listed account (same identity, new token and saved password) is stored.
  void a_new_sign_in_of_a_listed_account_is_stored() {
    store({account("a", "r", "a@x.io", "old-token")});
    SettingsK8sWidget w(nullptr);
    // Cluster, region and e-mail are the same as before, so the row text does not change; only the
    // token and the password show whether the new account was taken.
    auto again = account("a", "r", "a@x.io", "new-token");
    again->set_password(QStringLiteral("Secret123"));
    answer = again;
    w._on_change_password();
    w.save();
    const auto stored = K8sConfig::from_map(tavrixcore::core_conf_glbl().k8s_config_list.get().at(0));
    QCOMPARE(stored->refresh_token().value_or(QString()), QStringLiteral("new-token"));
    QCOMPARE(stored->password().value_or(QString()), QStringLiteral("Secret123"));
    const QVariantMap raw = tavrixcore::core_conf_glbl().k8s_config_list.get().at(0);
    // The password came back through from_map() above, yet no stored value may contain it as
    // readable text, not even as part of a longer one.
    for (const QVariant& v : raw) QVERIFY(!v.toString().contains(QStringLiteral("Secret123")));
  }

  // Signing in again (after a password reset) with the same address and e-mail replaces the stored entry in its
  // place; another e-mail or address is a new entry.
  void signing_in_again_replaces_the_same_account_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("same address and e-mail") << "https://svc.example"
                                             << "b@x.io" << QStringList{"a (r) - a@x.io", "b (r) - b@x.io"};
    QTest::newRow("address differs in case and slash") << "https://SVC.example/"
                                                       << "B@x.io" << QStringList{"a (r) - a@x.io", "b (r) - b@x.io"};
    QTest::newRow("another e-mail") << "https://svc.example"
                                    << "c@x.io" << QStringList{"a (r) - a@x.io", "b (r) - b@x.io", "b (r) - c@x.io"};
    // The row text does not include the address, so two separate accounts may look the same in the
    // list.
    QTest::newRow("another address") << "https://other.example"
                                     << "b@x.io" << QStringList{"a (r) - a@x.io", "b (r) - b@x.io", "b (r) - b@x.io"};
  }
  void signing_in_again_replaces_the_same_account() {
    QFETCH(QString, host);
    QFETCH(QString, email);
    QFETCH(QStringList, expected);
    store({account("a", "r", "a@x.io"), account("b", "r", "b@x.io", "old-token")});
    SettingsK8sWidget w(nullptr);
    auto again = std::make_shared<K8sConfig>(host, email, QStringLiteral("new-token"), QStringLiteral("u"));
    again->set_cluster_name(QStringLiteral("b"));
    again->set_region_name(QStringLiteral("r"));
    answer = again;
    w.on_add_new_k8s_cluster();
    QCOMPARE(rows(w), expected);
    w.save();
    const QList<QVariantMap> stored = tavrixcore::core_conf_glbl().k8s_config_list.get();
    QCOMPARE(stored.size(), expected.size());
    // Two rows mean that the entry at index 1 was replaced, so it must carry the new token. With
    // three rows the new account was appended and index 1 is still the old one.
    if (expected.size() == 2)
      QCOMPARE(K8sConfig::from_map(stored.at(1))->refresh_token().value_or(QString()), QStringLiteral("new-token"));
  }
};

QTEST_MAIN(TestSettingsK8sWidget)
#include "tst_settings_k8s_widget.moc"
