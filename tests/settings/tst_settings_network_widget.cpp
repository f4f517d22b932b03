/*
 * Checks that the network settings page keeps edits in its fields until save(), and that what
 * save() writes can be loaded by a new page. Each test builds its own SettingsNetworkWidget over
 * the process-wide core configuration, drives the ui fields directly and then reads the
 * configuration back. That configuration outlives a test, so init() and cleanup() both clear the
 * network values. A CloudAppManager is registered with its factory before a test and taken out
 * again before it is destroyed.
 */
#include <QtTest>
#include "foundation/thread_coordinator.h"
#include "support/test_support.h"

#include "cloud/cloud_app_manager.h"
#include "cloud/cloud_app_manager_factory.h"
#include "foundation/icon_manager.h"
#include "settings/settings_network_widget.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_def/errors.h"

using tavrixcore::core_conf_glbl;

class TestSettingsNetworkWidget : public QObject {
  Q_OBJECT

  std::unique_ptr<CloudAppManager> manager;

  // The braced list deduces one pointer type, so a key added to the loop must have the same type
  // as the others; a key of another type needs its own line.
  static void clear_network() {
    auto& c = core_conf_glbl();
    c.network__bypass_ssl_verification.set(false);
    for (auto* v : {&c.network__aws_custom_vpc, &c.network__aws_custom_subnet, &c.network__proxy_host,
                    &c.network__proxy_port, &c.network__proxy_user, &c.network__proxy_custom_ssh})
      v->set(std::nullopt);
    c.network__proxy_pwd.set(std::nullopt);
  }

 private slots:
  void initTestCase() { icons_glbl().reset_icons(); }
  void init() {
    core_conf_glbl().cloud__local_container_enabled.set(false);
    manager = std::make_unique<CloudAppManager>();
    CloudAppManagerFactory::set_singleton(manager.get());
    clear_network();
  }
  void cleanup() {
    clear_network();
    // Runs after clear_network(), so it works from the cleared values and not from the last test's
    // proxy.
    core_conf_glbl().apply_proxy_settings(true);
    // The manager is destroyed only after the job count has reached zero, so no counted job
    // outlives it.
    QVERIFY(tavrix_test::wait_until([] { return thread_coordinator_glbl().active_job_count() == 0; }, 15000));
    // deleteLater() objects go only when their event is delivered. This pass deletes them while
    // the manager still exists; the second one takes those queued by the manager's own
    // destruction.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The factory was given a raw pointer, so it is cleared before reset() frees the object.
    CloudAppManagerFactory::set_singleton(nullptr);
    manager.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  void typing_a_host_leaves_the_box_alone_data() {
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QString>("host");
    QTest::newRow("name, box off") << false << "proxy.example";
    QTest::newRow("address, box on") << true << "10.0.0.1";
    QTest::newRow("cleared, box on") << true << "";
    QTest::newRow("dots, box off") << false << "...";
  }
  void typing_a_host_leaves_the_box_alone() {
    QFETCH(bool, checked);
    QFETCH(QString, host);
    core_conf_glbl().network__bypass_ssl_verification.set(checked);
    SettingsNetworkWidget w(nullptr);
    // Another text goes in first, so that the row with an empty host is a real change; setting the
    // text a line edit already holds reports nothing.
    w.ui.proxy_host_edit->setText(QStringLiteral("x"));
    w.ui.proxy_host_edit->setText(host);
    QCOMPARE(w.ui.bypass_ssl_verification->isChecked(), checked);
    QVERIFY(!core_conf_glbl().network__proxy_host.get().has_value());
  }

  // The SSL box waits for save() like every other field.
  void the_box_waits_for_save() {
    SettingsNetworkWidget w(nullptr);
    w.ui.proxy_host_edit->setText(QStringLiteral("half.typ"));
    w.ui.bypass_ssl_verification->click();
    QCOMPARE(core_conf_glbl().network__bypass_ssl_verification.get(), false);
    QVERIFY(!core_conf_glbl().network__proxy_host.get().has_value());
    w.ui.proxy_port_edit->setText(QStringLiteral("3128"));
    w.save();
    QCOMPARE(core_conf_glbl().network__bypass_ssl_verification.get(), true);
    QCOMPARE(core_conf_glbl().network__proxy_host.get().value_or(QString()), QStringLiteral("half.typ"));
  }

  void mismatching_passwords_write_nothing() {
    core_conf_glbl().network__proxy_user.set(QStringLiteral("old"));
    SettingsNetworkWidget w(nullptr);
    w.ui.proxy_user_edit->setText(QStringLiteral("new"));
    w.ui.proxy_password_edit->setText(QStringLiteral("Secret1"));
    // Differs from the first password only in the case of one letter, so the comparison has to be
    // case-sensitive.
    w.ui.proxy_password_repeat_edit->setText(QStringLiteral("secret1"));
    try {
      w.save();
      QFAIL("saved with different passwords");
    } catch (const tavrixcore::Error& e) {
      QCOMPARE(e.message(), SettingsNetworkWidget::PASSWORDS_DIFFER);
    }
    // The new user name was typed next to the bad passwords, so "old" here shows that the check
    // comes before the writes.
    QCOMPARE(core_conf_glbl().network__proxy_user.get().value_or(QString()), QStringLiteral("old"));
  }

  void saved_values_come_back() {
    {
      // The inner scope destroys this page, so the second one can get its values only from the
      // configuration.
      SettingsNetworkWidget w(nullptr);
      w.ui.proxy_port_edit->setText(QStringLiteral("80a"));
      w.ui.proxy_user_edit->setText(QStringLiteral("ann"));
      w.ui.proxy_password_edit->setText(QStringLiteral("Pr0xy-pass"));
      w.ui.proxy_password_repeat_edit->setText(QStringLiteral("Pr0xy-pass"));
      w.ui.proxy_custom_ssh_edit->setText(QStringLiteral("ProxyCommand nc -X 5 %h %p"));
      w.ui.aws_vpc_edit->setText(QStringLiteral("vpc-1"));
      w.save();
    }
    // The raw text doubles each percent sign, "%h" being stored as "%%h", while the page and the
    // typed getter give the single form.
    QCOMPARE(
        core_conf_glbl().raw_value(QStringLiteral("network"), QStringLiteral("proxy_custom_ssh")).value_or(QString()),
        QStringLiteral("ProxyCommand nc -X 5 %%h %%p"));
    QVERIFY(!core_conf_glbl()
                 .raw_value(QStringLiteral("network"), QStringLiteral("proxy_pwd"))
                 .value_or(QString())
                 .contains(QStringLiteral("Pr0xy-pass")));
    SettingsNetworkWidget again(nullptr);
    QCOMPARE(again.ui.proxy_custom_ssh_edit->text(), QStringLiteral("ProxyCommand nc -X 5 %h %p"));
    QCOMPARE(again.ui.proxy_port_edit->text(), QStringLiteral("80a"));
    QCOMPARE(again.ui.proxy_password_edit->text(), QStringLiteral("Pr0xy-pass"));
    QCOMPARE(again.ui.proxy_password_repeat_edit->text(), QStringLiteral("Pr0xy-pass"));
    QCOMPARE(again.ui.aws_vpc_edit->text(), QStringLiteral("vpc-1"));
    // Saves text that has been through one load; escaping it twice would bring back "%%h" here.
    again.save();  // unchanged: the same text again
    QCOMPARE(core_conf_glbl().network__proxy_custom_ssh.get().value_or(QString()),
             QStringLiteral("ProxyCommand nc -X 5 %h %p"));
  }
};

QTEST_MAIN(TestSettingsNetworkWidget)
#include "tst_settings_network_widget.moc"
