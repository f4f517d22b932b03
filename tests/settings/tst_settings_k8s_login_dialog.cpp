/*
 * Drives the sign-in dialog by filling its fields and calling its OK, Cancel and
 * forgotten-password handlers directly, without clicking buttons. Before each run init() picks a
 * free port, and host() turns it into the address that fill() types in, so dialogs made in one
 * test talk to the same local service. Message boxes go to a recorder that keeps title and text
 * and gives a preset answer. Input checks are read from that recorder, while tests that start a
 * job wait for k8s_logging_in to drop before they read the dialog's result.
 */
#include <QAbstractButton>
#include <QFile>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTcpServer>
#include <QtTest>

#include "foundation/icon_manager.h"
#include "foundation/msg_box.h"
#include "settings/k8s_login_thread.h"
#include "settings/settings_k8s_login_dialog.h"
#include "support/box_recorder.h"
#include "support/hosted_service_region.h"
#include "support/test_support.h"
#include "tavrixcore/cloud_def/k8s_config.h"
#include "tavrixcore/sim/service_autostart.h"

using tavrixcore::K8sConfig;

class TestSettingsK8sLoginDialog : public QObject {
  Q_OBJECT

  tavrix_test::BoxRecorder boxes{QMessageBox::Yes};
  int port = 0;

  // Useful only after init() has set the port; with the initial 0 it would give localhost:0.
  QString host() const { return QStringLiteral("localhost:%1").arg(port); }

  void fill(SettingsK8sLoginDialog& d, const QString& email, const QString& password) {
    d.ui.host_url_line_edit->setText(host());
    d.ui.email_line_edit->setText(email);
    d.ui.password_line_edit->setText(password);
  }
  // Sign-in and reset-code requests both use k8s_logging_in, so one helper serves both. The
  // callers wrap it in QVERIFY, which turns a job that does not end in time into a failed test.
  bool wait_for_job(SettingsK8sLoginDialog& d) {
    return tavrix_test::wait_until([&] { return !d.k8s_logging_in; }, 30000);
  }

 private slots:
  void initTestCase() {
    tavrix_test::fast_simulation();
    icons_glbl().reset_icons();
  }
  void init() {
    port = tavrix_test::free_tcp_port();
    boxes.clear();
    // A failed QVERIFY leaves its test at once, possibly while the answer is still No, so the
    // default is set again here.
    boxes.answer = QMessageBox::Yes;
  }
  void cleanup() { tavrixcore::ServiceAutostart::stop_started(); }

  void email_check_data() {
    QTest::addColumn<QString>("email");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("four characters") << "a@b." << false;
    QTest::newRow("five characters") << "a@b.c" << true;
    QTest::newRow("no at sign") << "ann.example.com" << false;
    QTest::newRow("no dot") << "ann@example" << false;
    QTest::newRow("blanks kept") << " a@b.c " << true;
    QTest::newRow("empty") << "" << false;
  }
  void email_check() {
    QFETCH(QString, email);
    QFETCH(bool, accepted);
    SettingsK8sLoginDialog d(nullptr);
    d.ui.email_line_edit->setText(email);
    // The empty password makes each row end with the request for all of the information, whatever
    // the e-mail is, so no job starts.
    d.ui.password_line_edit->setText(QString());
    d._on_ok();
    QCOMPARE(boxes.titled("|").first() == QStringLiteral("Error|Please enter a valid email address"), !accepted);
    QCOMPARE(boxes.titled("|").last(), QStringLiteral("Login error|Please enter all of the information to login"));
    QVERIFY(!d.k8s_logging_in);
  }

  void password_rules_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("broken");
    QTest::newRow("good") << "Secret12"
                          << "";
    QTest::newRow("seven characters") << "Secre1x"
                                      << "Password must be at least 8 characters long";
    QTest::newRow("no capital") << "secret123"
                                << "Password must have at least one uppercase character";
    QTest::newRow("no small letter") << "SECRET123"
                                     << "Password must have at least one lowercase character";
    QTest::newRow("no digit") << "SecretPass"
                              << "Password must have at least one number character";
    // Eight characters, with é, à, ü and ç among them, yet the lowercase rule is reported:
    // accented small letters do not count as lowercase.
    QTest::newRow("accented letters only")
        << QString::fromUtf8("ÉÀÜéàüç1") << "Password must have at least one lowercase character";
    QTest::newRow("symbols count to the length") << "Ab1!!!!!"
                                                 << "";
  }
  void password_rules() {
    QFETCH(QString, password);
    QFETCH(QString, broken);
    // No value means that no rule is broken. value_or() turns it into a null QString, which
    // compares equal to the empty text in the good rows.
    QCOMPARE(SettingsK8sLoginDialog::_complex_password(password).value_or(QString()), broken);
  }

  void layouts() {
    // After the parent come the stored account, the address, the change-password switch and the
    // hosted-service switch.
    SettingsK8sLoginDialog sign_in(nullptr, nullptr, QStringLiteral("http://localhost:47810"), false, true);
    QCOMPARE(sign_in.ui.host_url_line_edit->text(), QStringLiteral("http://localhost:47810"));
    QCOMPARE(sign_in.ui.header_label->text(), QStringLiteral("Login to Tavrix AI Cloud Service"));
    QCOMPARE(sign_in.ui.password_line_edit->placeholderText(),
             QStringLiteral("You will receive your password in email"));
    // These dialogs are not shown, so isVisible() would be false for every field; isHidden() tells
    // which ones the layout has hidden itself.
    QVERIFY(sign_in.ui.password_current_line_edit->isHidden());
    QVERIFY(sign_in.ui.password_again_line_edit->isHidden());
    QVERIFY(sign_in.ui.password_reset_line_edit->isHidden());
    QVERIFY(!sign_in.ui.forgot_password_button->isHidden());

    auto conf = std::make_shared<K8sConfig>(QStringLiteral("https://corp.example"), QStringLiteral("ann@corp.example"));
    // With an empty address argument the dialog takes the address from the account.
    SettingsK8sLoginDialog change(nullptr, conf, {}, true);
    QCOMPARE(change.windowTitle(), QStringLiteral("Change Password"));
    QCOMPARE(change.ui.header_label->text(), QStringLiteral("Change Tavrix AI Service password"));
    QCOMPARE(change.ui.host_url_line_edit->text(), QStringLiteral("https://corp.example"));
    QVERIFY(!change.ui.password_current_line_edit->isHidden());
    QVERIFY(!change.ui.password_again_line_edit->isHidden());
    QVERIFY(change.ui.forgot_password_button->isHidden());

    // When both are given, the address argument wins over the account's own, and the e-mail still
    // comes from the account.
    SettingsK8sLoginDialog both(nullptr, conf, QStringLiteral("http://localhost:1"));
    QCOMPARE(both.ui.host_url_line_edit->text(), QStringLiteral("http://localhost:1"));
    QCOMPARE(both.ui.email_line_edit->text(), QStringLiteral("ann@corp.example"));
    SettingsK8sLoginDialog enterprise(nullptr);
    QCOMPARE(enterprise.ui.header_label->text(), QStringLiteral("Login to Enterprise Cloud Service"));
  }

  void change_checks_in_order() {
    auto conf = std::make_shared<K8sConfig>(host(), QStringLiteral("ann@example.com"));
    SettingsK8sLoginDialog d(nullptr, conf, {}, true);
    // Two things are wrong at once: there is no capital, and the repeated password differs. The
    // single box expected below shows that checking stops at the first failure and that the
    // password rules come before the comparison.
    d.ui.password_line_edit->setText(QStringLiteral("secret123"));
    d.ui.password_again_line_edit->setText(QStringLiteral("other"));
    d._on_ok();
    QCOMPARE(boxes.titled("|"), QStringList{"Password Error|Password must have at least one uppercase character"});
    d.ui.password_line_edit->setText(QStringLiteral("Secret123"));
    d._on_ok();
    QCOMPARE(boxes.titled("|").last(), QStringLiteral("Password Error|Your new passwords are not the same"));
    d.ui.password_again_line_edit->setText(QStringLiteral("Secret123"));
    // The new passwords now agree, so the empty current-password field is what stops the change,
    // still before a job starts.
    d._on_ok();
    QCOMPARE(boxes.titled("|").last(), QStringLiteral("Login Error|Please enter your current password"));
    QVERIFY(!d.k8s_logging_in);
  }

  void sign_in_data() {
    QTest::addColumn<bool>("save_password");
    QTest::newRow("password saved") << true;
    QTest::newRow("password not saved") << false;
  }
  void sign_in() {
    QFETCH(bool, save_password);
    SettingsK8sLoginDialog d(nullptr);
    fill(d, QStringLiteral("ann@example.com"), QStringLiteral("Secret123"));
    d.ui.save_password_checkbox->setChecked(save_password);
    // open() shows the dialog and returns, so the test can call the handlers itself; exec() would
    // block here.
    d.open();
    d._on_ok();
    d._on_ok();  // a second OK while the job runs starts nothing
    QVERIFY(d.k8s_logging_in);
    QVERIFY(wait_for_job(d));
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QVERIFY(d.k8s_config);
    QCOMPARE(d.k8s_config->cluster_name(), QStringLiteral("sim-cluster"));
    // The checkbox decides whether the account carries its password. If this comparison fails the
    // method returns, so the next line does not dereference an empty optional.
    QCOMPARE(d.k8s_config->password().has_value(), save_password);
    if (save_password) QCOMPARE(*d.k8s_config->password(), QStringLiteral("Secret123"));
    // Checked for both rows: the map form of the account must not have the password as one of its
    // plain values, even when it was saved.
    QVERIFY(!d.k8s_config->to_map().values().contains(QStringLiteral("Secret123")));
  }

  void a_result_after_cancel_is_dropped() {
    SettingsK8sLoginDialog d(nullptr);
    fill(d, QStringLiteral("ann@example.com"), QStringLiteral("Secret123"));
    d.open();
    d._on_ok();
    d._on_cancel();
    QVERIFY(wait_for_job(d));
    QCOMPARE(d.result(), int(QDialog::Rejected));
    // Rejected is also the value a dialog starts with, so the null account is what shows that the
    // finished job was not taken over.
    QVERIFY(!d.k8s_config);
  }

  void forgot_password_and_reset() {
    const QString email = QStringLiteral("bob@example.com");
    {
      // Signs in with the old password first, so the service on this port has already seen the
      // e-mail when the reset is requested.
      SettingsK8sLoginDialog first(nullptr);
      fill(first, email, QStringLiteral("Secret123"));
      first.open();
      first._on_ok();
      QVERIFY(wait_for_job(first));
      QCOMPARE(first.result(), int(QDialog::Accepted));
    }
    SettingsK8sLoginDialog no(nullptr);
    fill(no, email, {});
    // Answering No to the question must leave the dialog as it was: no code requested and the
    // button still there.
    boxes.answer = QMessageBox::No;
    no._on_forgot_password();
    QVERIFY(!no.password_reset_code_sent);
    QVERIFY(!no.ui.forgot_password_button->isHidden());

    boxes.answer = QMessageBox::Yes;
    boxes.clear();
    SettingsK8sLoginDialog d(nullptr);
    // The wrong password typed before asking for the reset is not offered as the new one.
    fill(d, email, QStringLiteral("Wrong1234"));
    d.open();
    d._on_forgot_password();
    // Read before waiting for the job: the dialog is already in its reset layout when the handler
    // returns.
    QVERIFY(d.password_reset_code_sent);
    QCOMPARE(d.ui.password_line_edit->text(), QString());
    QCOMPARE(d.windowTitle(), QStringLiteral("Reset Password"));
    QVERIFY(!d.ui.password_reset_line_edit->isHidden());
    QVERIFY(wait_for_job(d));
    QCOMPARE(boxes.titled("|").last(), QStringLiteral("Password reset|Your password reset code has been sent"));
    // The end of this job must not close the dialog, because the code and the new password still
    // have to be typed into it.
    QVERIFY(d.isVisible());
    QFile mailbox(tavrixcore::ServiceAutostart::state_dir(port) + QStringLiteral("/mailbox/") + email +
                  QStringLiteral(".txt"));
    QVERIFY(mailbox.open(QIODevice::ReadOnly));
    // Takes the digits from the last line of the mailbox file. trimmed() has to come before
    // split(): text ending in "code: 123" and a line break would otherwise give an empty last line
    // and no code.
    const QString code = QRegularExpression(QStringLiteral("code: (\\d+)"))
                             .match(QString::fromUtf8(mailbox.readAll()).trimmed().split(u'\n').last())
                             .captured(1);
    QVERIFY(!code.isEmpty());
    d.ui.password_line_edit->setText(QStringLiteral("Newpass12"));
    d.ui.password_again_line_edit->setText(QStringLiteral("Newpass12"));
    // The new passwords match but the code field is still empty, so this OK is refused. The two
    // blanks in the expected title are part of the text compared.
    d._on_ok();
    QCOMPARE(boxes.titled("|").last(), QStringLiteral("Login  Error|Please enter reset email code"));
    d.ui.password_reset_line_edit->setText(code);
    d._on_ok();
    QVERIFY(wait_for_job(d));
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(d.k8s_config->cluster_name(), QStringLiteral("sim-cluster"));
  }
};

QTEST_MAIN(TestSettingsK8sLoginDialog)
#include "tst_settings_k8s_login_dialog.moc"
