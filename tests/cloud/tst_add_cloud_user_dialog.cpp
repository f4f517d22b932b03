#include <QDesktopServices>
#include <QDir>
#include <QPushButton>
#include <QSemaphore>
#include <QtTest>
#include <atomic>

#include "cloud/account_registration_jobs.h"
#include "cloud/add_cloud_user_dialog.h"
#include "cloud/cloud_app_manager.h"
#include "cloud/cloud_app_manager_factory.h"
#include "common/cloud_fixture.h"
#include "foundation/icon_manager.h"
#include "support/box_recorder.h"
#include "support/url_catcher.h"
#include "tavrixcore/cloud_conf/cloud_conf_manager.h"
#include "tavrixcore/cloud_conf/user_manager.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/tvx_docs_page_url.h"

using namespace tavrixcore;
using cloud_fixture::KEY;
using cloud_fixture::SECRET;

namespace {

const QString DENIED_KEY = QStringLiteral("AKIADENIED0123456789");

// The real simulated AWS, with single steps made to fail or to wait for the test.
class StandInUsers : public UserManager {
 public:
  inline static std::atomic<bool> fail_keys{false};
  inline static QSemaphore* hold = nullptr;  // the first AWS call waits for a release
  inline static std::atomic<bool> held{false};
  inline static QSemaphore entered{0};  // released when the held call starts waiting
  inline static std::atomic<int> instance_profile_calls{0};
  inline static QString instance_profile_key;

  std::pair<AwsUser, OPResult> who_am_i(const std::shared_ptr<CloudRegion>& r,
                                        const std::shared_ptr<CloudAuth>& a) override {
    wait();
    return UserManager::who_am_i(r, a);
  }
  std::pair<AwsUser, OPResult> create_tvx_user(const std::shared_ptr<CloudRegion>& r,
                                               const std::shared_ptr<CloudAuth>& a, const QString& u, const QString& e,
                                               bool admin) override {
    wait();
    return UserManager::create_tvx_user(r, a, u, e, admin);
  }
  std::pair<std::shared_ptr<AWSCloudAuth>, OPResult> create_user_auth(const std::shared_ptr<CloudRegion>& r,
                                                                      const std::shared_ptr<CloudAuth>& a,
                                                                      const QString& u) override {
    if (fail_keys) return {nullptr, OPResult::fail(QStringLiteral("LimitExceeded: too many access keys"))};
    return UserManager::create_user_auth(r, a, u);
  }
  std::optional<QString> get_my_instance_profile(const std::shared_ptr<CloudRegion>& r,
                                                 const std::shared_ptr<CloudAuth>& a) override {
    ++instance_profile_calls;
    if (auto aws = std::dynamic_pointer_cast<AWSCloudAuth>(a)) instance_profile_key = aws->aws_access_key_id;
    return UserManager::get_my_instance_profile(r, a);
  }

 private:
  static void wait() {
    if (!hold || held.exchange(true)) return;
    entered.release();
    QVERIFY(hold->tryAcquire(1, 10000));
  }
};

// Holds the first AWS call of the next job until release(), which waits for the job to end; also on leaving.
struct HeldAws {
  QSemaphore hold;
  HeldAws() { StandInUsers::hold = &hold; }
  ~HeldAws() { release(); }
  void release() {
    if (!StandInUsers::hold) return;
    hold.release();
    cloud_fixture::jobs_ended();
    StandInUsers::hold = nullptr;
  }
};

QString read_all(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void write_aws_files() {
  const QString dir = CorePaths::home() + QStringLiteral("/.aws");
  QDir().mkpath(dir);
  QFile creds(dir + QStringLiteral("/credentials"));
  QVERIFY(creds.open(QIODevice::WriteOnly));
  creds.write(QStringLiteral("[work]\naws_access_key_id = %1\naws_secret_access_key = %2\n").arg(KEY, SECRET).toUtf8());
}

bool marked(QWidget* w) { return w->styleSheet().contains(QLatin1String("red")); }

}  // namespace

class TestAddCloudUserDialog : public QObject {
  Q_OBJECT

  std::unique_ptr<CloudAppManager> manager;
  tavrix_test::BoxRecorder recorder{QMessageBox::No};
  tavrix_test::UrlCatcher browser;

  // Presses OK and waits for the job's hand-back.
  static void ok_and_wait(AddCloudUserDialog& d) {
    d.ui.button_box->button(QDialogButtonBox::Ok)->click();
    QVERIFY(cloud_fixture::jobs_ended());
    QCoreApplication::processEvents();
  }
  static void type_keys(AddCloudUserDialog& d, const QString& key, const QString& secret) {
    d.ui.cloud_region_combo->setCurrentIndex(1);
    d.ui.i_will_enter_my_credentials_checkbox->setChecked(true);
    d.ui.aws_access_key_edit->setText(key);
    d.ui.aws_secret_key_edit->setText(secret);
  }

 private slots:
  void initTestCase() {
    icons_glbl().reset_icons();
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &browser, "open");
    AccountRegistrationThread::set_user_manager_factory([] { return std::make_unique<StandInUsers>(); });
  }
  void cleanupTestCase() {
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    AccountRegistrationThread::set_user_manager_factory({});
  }
  void init() {
    core_conf_glbl().cloud__local_container_enabled.set(false);
    core_conf_glbl().sim__aws_enabled.set(true);
    core_conf_glbl().cloud_config_list.set({});
    core_conf_glbl().cloud__default_config_index.set(-1);
    manager = std::make_unique<CloudAppManager>();
    CloudAppManagerFactory::set_singleton(manager.get());
    recorder.clear();
    browser.urls.clear();
    recorder.answer = QMessageBox::No;
    StandInUsers::fail_keys = false;
    StandInUsers::instance_profile_calls = 0;
    StandInUsers::hold = nullptr;
    StandInUsers::held = false;
    StandInUsers::entered.tryAcquire(StandInUsers::entered.available());
    AddCloudUserDialog::set_profile_lister({});
  }
  void cleanup() {
    QVERIFY(cloud_fixture::jobs_ended());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    CloudAppManagerFactory::set_singleton(nullptr);
    manager.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QDir(CorePaths::home() + QStringLiteral("/.aws")).removeRecursively();
  }

  void visibility_data() {
    QTest::addColumn<QStringList>("profiles");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("keys_shown");
    QTest::newRow("profiles, no keys") << QStringList{"work", "home"} << QString() << false;
    QTest::newRow("profiles, keys given") << QStringList{"work"} << KEY << false;
    QTest::newRow("no profile, keys given") << QStringList() << KEY << true;
    QTest::newRow("no profile, no keys") << QStringList() << QString() << true;
  }
  void visibility() {
    QFETCH(QStringList, profiles);
    QFETCH(QString, key);
    QFETCH(bool, keys_shown);
    AddCloudUserDialog::set_profile_lister([profiles] { return profiles; });
    AddCloudUserDialog d(nullptr, nullptr, key, key.isEmpty() ? QString() : SECRET);
    d.show();
    QCOMPARE(d.ui.aws_access_key_edit->isVisible(), keys_shown);
    QCOMPARE(d.ui.aws_secret_key_edit->isVisible(), keys_shown);
    QCOMPARE(d.ui.i_will_enter_my_credentials_checkbox->isVisible(), !profiles.isEmpty());
    QCOMPARE(d.ui.aws_local_profile_combobox->isVisible(), !profiles.isEmpty());
    QCOMPARE(d.ui.aws_local_profile_combobox->count(), profiles.size());
    QCOMPARE(d.ui.aws_access_key_edit->text(), key);
    QCOMPARE(d.ui.aws_secret_key_edit->echoMode(), QLineEdit::Password);
    QVERIFY(!d.ui.enable_mfa_check->isVisible() && !d.ui.mfe_edit->isVisible() && d.ui.mfe_edit->text().isEmpty());
    QVERIFY(!d.ui.username_edit->isVisible() && !d.ui.is_tvx_admin_check->isVisible());
    QVERIFY(d.ui.is_tvx_admin_check->isChecked());
    QVERIFY(!d.ui.process_status_label->isVisible());
    QVERIFY(!d.source_note_label);
    if (profiles.isEmpty()) return;
    // The manual box switches to the typed keys and back, keeping their texts.
    d.ui.i_will_enter_my_credentials_checkbox->setChecked(true);
    QVERIFY(d.ui.aws_access_key_edit->isVisible());
    QVERIFY(!d.ui.aws_local_profile_combobox->isEnabled());
    d.ui.i_will_enter_my_credentials_checkbox->setChecked(false);
    QVERIFY(!d.ui.aws_access_key_edit->isVisible());
    QCOMPARE(d.ui.aws_access_key_edit->text(), key);
    d.ui.create_new_user_checkbox->setChecked(true);
    QVERIFY(d.ui.username_edit->isVisible() && d.ui.email_edit->isVisible() && d.ui.is_tvx_admin_check->isVisible());
  }

  void region_preselection_data() {
    QTest::addColumn<QString>("region");
    QTest::addColumn<bool>("same_object");
    QTest::addColumn<QString>("current");
    QTest::newRow("none") << QString() << false << "Please select";
    QTest::newRow("catalogue object") << "eu-west-1" << true << "Europe (Ireland)  [eu-west-1] ";
    QTest::newRow("another object, same region") << "eu-west-1" << false << "Europe (Ireland)  [eu-west-1] ";
    QTest::newRow("unknown region") << "mars-north-1" << false << "Please select";
  }
  void region_preselection() {
    QFETCH(QString, region);
    QFETCH(bool, same_object);
    QFETCH(QString, current);
    std::shared_ptr<CloudRegion> preset;
    if (same_object) {
      preset = CloudRegions::find(QStringLiteral("AWS"), region);
    } else if (!region.isEmpty()) {
      preset = std::make_shared<AWSRegion>(region, QStringLiteral("copy"));
    }
    AddCloudUserDialog d(nullptr, preset);
    QCOMPARE(d.ui.cloud_region_combo->currentText(), current);
    QCOMPARE(d.ui.cloud_region_combo->count(), CloudRegions::get_aws_regions().size() + 1);
    QCOMPARE(d.region, preset);
    QCOMPARE(d._selected_cloud_region_def() != nullptr, current != QLatin1String("Please select"));
    if (d._selected_cloud_region_def()) QCOMPARE(d._selected_cloud_region_def()->hash_key(), preset->hash_key());
  }

  void validation_data() {
    QTest::addColumn<bool>("profiles");
    QTest::addColumn<bool>("manual");
    QTest::addColumn<bool>("new_user");
    QTest::addColumn<bool>("region");
    QTest::addColumn<QString>("text");  // put into every text field
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QStringList>("marked");
    QTest::newRow("everything empty") << true << true << true << false << QString() << false
                                      << QStringList{"access", "secret", "user", "email", "region"};
    QTest::newRow("profile used, keys not needed")
        << true << false << false << true << QString() << true << QStringList();
    QTest::newRow("no profile, keys needed")
        << false << false << false << true << QString() << false << QStringList{"access", "secret"};
    QTest::newRow("blanks count as filled") << false << false << true << true << "  " << true << QStringList();
    QTest::newRow("filled, region missing") << false << false << true << false << "x" << false << QStringList{"region"};
  }
  void validation() {
    QFETCH(bool, profiles);
    QFETCH(bool, manual);
    QFETCH(bool, new_user);
    QFETCH(bool, region);
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QStringList, marked);
    AddCloudUserDialog::set_profile_lister([profiles] { return profiles ? QStringList{"work"} : QStringList(); });
    AddCloudUserDialog d(nullptr);
    d.ui.i_will_enter_my_credentials_checkbox->setChecked(manual);
    d.ui.create_new_user_checkbox->setChecked(new_user);
    if (region) d.ui.cloud_region_combo->setCurrentIndex(2);
    for (QLineEdit* e : {d.ui.aws_access_key_edit, d.ui.aws_secret_key_edit, d.ui.username_edit, d.ui.email_edit})
      e->setText(text);
    QCOMPARE(d._validate(), valid);
    const QList<QPair<QString, QWidget*>> widgets = {{"access", d.ui.aws_access_key_edit},
                                                     {"secret", d.ui.aws_secret_key_edit},
                                                     {"user", d.ui.username_edit},
                                                     {"email", d.ui.email_edit},
                                                     {"region", d.ui.cloud_region_combo}};
    for (const auto& [name, w] : widgets) QCOMPARE(::marked(w), marked.contains(name));
    QVERIFY(recorder.boxes.isEmpty());
  }

  void no_cloud_account_offers_the_guide_data() {
    QTest::addColumn<int>("reply");
    QTest::addColumn<int>("opened");
    QTest::newRow("yes") << int(QMessageBox::Yes) << 1;
    QTest::newRow("no") << int(QMessageBox::No) << 0;
  }
  void no_cloud_account_offers_the_guide() {
    QFETCH(int, reply);
    QFETCH(int, opened);
    recorder.answer = QMessageBox::StandardButton(reply);
    AddCloudUserDialog d(nullptr);
    d.ui.no_cloud_account_button->click();
    QCOMPARE(recorder.boxes.size(), 1);
    QCOMPARE(recorder.boxes[0].title, QStringLiteral("Cloud account needed"));
    QCOMPARE(recorder.boxes[0].default_button, QMessageBox::Yes);
    QCOMPARE(browser.urls.size(), opened);
    if (opened) QCOMPARE(browser.urls[0], QUrl(TVXDocsPageUrl::CLOUD_ACTIVATION()));
  }

  // The jobs against the simulated AWS account.
  void registration_data() {
    QTest::addColumn<QString>("source");  // "keys", "profile", "create", "create keys fail"
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("aws_on");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("box_title");
    QTest::addColumn<QString>("box_text");
    QTest::newRow("typed keys") << "keys" << KEY << true << true << QString() << QString();
    QTest::newRow("local profile") << "profile" << KEY << true << true << QString() << QString();
    QTest::newRow("access denied") << "keys" << DENIED_KEY << true << false << "AWS Unauthorised Operation"
                                   << "Your AWS user does not have permission";
    QTest::newRow("other failure") << "keys" << KEY << false << false << "AWS Error"
                                   << "AWS user info could not be saved.";
    QTest::newRow("new user") << "create" << KEY << true << true << QString() << QString();
    QTest::newRow("new user, keys fail") << "create keys fail" << KEY << true << false << QString()
                                         << "The AWS user \"tvx-bot\" was created without keys";
    QTest::newRow("new user, denied") << "create" << DENIED_KEY << true << false << QString()
                                      << "We couldn't create a user for you.";
  }
  void registration() {
    QFETCH(QString, source);
    QFETCH(QString, key);
    QFETCH(bool, aws_on);
    QFETCH(bool, accepted);
    QFETCH(QString, box_title);
    QFETCH(QString, box_text);
    core_conf_glbl().sim__aws_enabled.set(aws_on);
    StandInUsers::fail_keys = source == QLatin1String("create keys fail");
    if (source == QLatin1String("profile")) write_aws_files();
    AddCloudUserDialog d(nullptr);
    if (source == QLatin1String("profile")) {
      QCOMPARE(d.ui.aws_local_profile_combobox->currentText(), QStringLiteral("work"));
      d.ui.cloud_region_combo->setCurrentIndex(1);
    } else {
      type_keys(d, key, SECRET);
    }
    if (source.startsWith(QLatin1String("create"))) {
      d.ui.create_new_user_checkbox->setChecked(true);
      d.ui.username_edit->setText(QStringLiteral("tvx-bot"));
      d.ui.email_edit->setText(QStringLiteral("bot@example.com"));
    }
    d.show();
    d.ui.button_box->button(QDialogButtonBox::Ok)->click();
    QVERIFY(d.ui.process_status_label->isVisible());
    QVERIFY(!d.ui.button_box->button(QDialogButtonBox::Ok)->isEnabled());
    QVERIFY(cloud_fixture::jobs_ended());
    QCoreApplication::processEvents();
    QCOMPARE(d.result() == QDialog::Accepted, accepted);
    QVERIFY(!d.ui.process_status_label->isVisible());
    QVERIFY(d.ui.button_box->button(QDialogButtonBox::Ok)->isEnabled());
    const auto saved = CloudConfManager().get_default_cloud_conf();
    QCOMPARE(saved.has_value(), accepted);
    if (accepted) {
      QVERIFY(recorder.boxes.isEmpty());
      QCOMPARE(saved->cloud_region_name, CloudRegions::get_aws_regions().first()->name);
      QVERIFY(saved->mfa_device.isEmpty());
      QCOMPARE(saved->instance_profile_name, QStringLiteral("tavrix-sim-instance-profile"));
      if (source == QLatin1String("profile")) {
        QCOMPARE(saved->profile, QStringLiteral("work"));
        QVERIFY(saved->access_key.isEmpty() && saved->secret_key.isEmpty());
      } else if (source == QLatin1String("keys")) {
        QCOMPARE(saved->access_key, KEY);
        QCOMPARE(saved->secret_key, SECRET);
        QVERIFY(saved->profile.isEmpty());
      } else {
        QCOMPARE(saved->user_name, QStringLiteral("tvx-bot"));
        QVERIFY(saved->access_key != KEY && saved->access_key.startsWith(QLatin1String("AKIA")));
        QCOMPARE(saved->secret_key.size(), 40);
        // The instance profile is looked up with the keys given to the dialog.
        QCOMPARE(StandInUsers::instance_profile_key, KEY);
      }
      // The secret lives in core.conf only protected, and never in the log.
      const QString conf_text = read_all(QDir(CorePaths::config_home()).filePath(QStringLiteral("core.conf")));
      QVERIFY(conf_text.contains(saved->user_name));
      const QString secret = source.startsWith(QLatin1String("create")) ? saved->secret_key : SECRET;
      QVERIFY(!conf_text.contains(secret));
      QVERIFY(!read_all(CorePaths::log_path()).contains(secret));
      return;
    }
    QCOMPARE(recorder.boxes.size(), 1);
    if (!box_title.isEmpty()) {
      QCOMPARE(recorder.boxes[0].title, box_title);
      QCOMPARE(recorder.boxes[0].default_button, QMessageBox::Yes);
      QVERIFY(!recorder.boxes[0].details.isEmpty());
    }
    QVERIFY2(recorder.boxes[0].text.contains(box_text), qPrintable(recorder.boxes[0].text));
    QVERIFY(!recorder.boxes[0].text.contains(SECRET) && !recorder.boxes[0].details.contains(SECRET));
    QVERIFY(browser.urls.isEmpty());  // the guide was declined
    QCOMPARE(StandInUsers::instance_profile_calls.load(), 0);
  }

  void access_denied_guide_opens_on_yes() {
    recorder.answer = QMessageBox::Yes;
    AddCloudUserDialog d(nullptr);
    type_keys(d, DENIED_KEY, SECRET);
    ok_and_wait(d);
    QCOMPARE(browser.urls, QList<QUrl>{QUrl(TVXDocsPageUrl::CLOUD_ACTIVATION())});
    QVERIFY(d.result() != QDialog::Accepted);
  }

  // A profile that yields no credentials, and a second OK while a save runs: refused, nothing started.
  void unreadable_credentials_data() {
    QTest::addColumn<bool>("create");
    QTest::newRow("save") << false;
    QTest::newRow("create") << true;
  }
  void unreadable_credentials() {
    QFETCH(bool, create);
    AddCloudUserDialog::set_profile_lister([] { return QStringList{"gone"}; });
    QVERIFY(cloud_fixture::jobs_ended());
    AddCloudUserDialog d(nullptr);
    d.show();
    d.ui.cloud_region_combo->setCurrentIndex(1);
    d.ui.create_new_user_checkbox->setChecked(create);
    d.ui.username_edit->setText(QStringLiteral("u"));
    d.ui.email_edit->setText(QStringLiteral("e"));
    d.ui.button_box->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(recorder.boxes.size(), 1);
    QVERIFY(recorder.boxes[0].text.contains(QStringLiteral("Could not read cloud auth info")));
    QVERIFY(!d.ui.process_status_label->isVisible());
    QVERIFY(d.ui.button_box->button(QDialogButtonBox::Ok)->isEnabled());
    QVERIFY(!d.job_running());
    QCOMPARE(thread_coordinator_glbl().active_job_count(), 0);
  }

  void second_save_while_one_runs_is_refused() {
    HeldAws held;
    AddCloudUserDialog d(nullptr);
    type_keys(d, KEY, SECRET);
    QVERIFY(d._start_save_user_info_thread());
    QVERIFY(!d._start_save_user_info_thread());
    QCOMPARE(recorder.boxes.size(), 1);
    QVERIFY(recorder.boxes[0].text.contains(QStringLiteral("Could not read cloud auth info")));
    held.release();
    QCoreApplication::processEvents();
    QCOMPARE(d.result(), int(QDialog::Accepted));
  }

  // Cancel while the first AWS call runs: the job stops there; nothing is saved and no answer is shown, except
  // that a user already created is named so that it can be removed.
  void cancel_mid_job_data() {
    QTest::addColumn<bool>("create");
    QTest::newRow("save") << false;
    QTest::newRow("create") << true;
  }
  void cancel_mid_job() {
    QFETCH(bool, create);
    HeldAws held;
    AddCloudUserDialog d(nullptr);
    d.show();
    type_keys(d, KEY, SECRET);
    if (create) {
      d.ui.create_new_user_checkbox->setChecked(true);
      d.ui.username_edit->setText(QStringLiteral("late-bot"));
      d.ui.email_edit->setText(QStringLiteral("late@example.com"));
    }
    d.ui.button_box->button(QDialogButtonBox::Ok)->click();
    QVERIFY(d.job_running());
    QVERIFY(StandInUsers::entered.tryAcquire(1, 10000));
    d.ui.button_box->button(QDialogButtonBox::Cancel)->click();
    QVERIFY(!d.isVisible());
    QCOMPARE(d.result(), int(QDialog::Rejected));
    held.release();
    QCoreApplication::processEvents();
    QVERIFY(core_conf_glbl().cloud_config_list.get().isEmpty());
    QCOMPARE(StandInUsers::instance_profile_calls.load(), 0);
    if (!create) {
      QVERIFY(recorder.boxes.isEmpty());
      return;
    }
    QCOMPARE(recorder.boxes.size(), 1);
    QVERIFY2(recorder.boxes[0].text.contains(QStringLiteral("\"late-bot\" was created; it was not saved")),
             qPrintable(recorder.boxes[0].text));
  }

  void source_note_is_shown() {
    AddCloudUserDialog d(nullptr, CloudRegions::find(QStringLiteral("AWS"), QStringLiteral("us-west-2")), KEY, SECRET,
                         AddCloudUserDialog::FROM_FILE_NOTE);
    d.show();
    QVERIFY(d.source_note_label && d.source_note_label->isVisible());
    QVERIFY(d.source_note_label->text().contains(QStringLiteral("opened file")));
    QCOMPARE(d.ui.aws_secret_key_edit->text(), SECRET);
  }
};

QTEST_MAIN(TestAddCloudUserDialog)
#include "tst_add_cloud_user_dialog.moc"
