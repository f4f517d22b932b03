#include <QPushButton>
#include <QtTest>

#include "cloud/add_cloud_user_dialog.h"
#include "cloud/cloud_app_manager.h"
#include "cloud/cloud_app_manager_factory.h"
#include "foundation/icon_manager.h"
#include "foundation/thread_coordinator.h"
#include "settings/settings_aws_page.h"
#include "settings/settings_aws_panel.h"
#include "settings/settings_dialog.h"
#include "support/box_recorder.h"
#include "support/test_support.h"
#include "tavrixcore/cloud_conf/cloud_conf.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/core_conf/core_conf.h"

using tavrixcore::CloudConf;
using tavrixcore::core_conf_glbl;

namespace {

// Keys of the simulated AWS account.
const QString KEY = QStringLiteral("AKIAABCDEFGHIJKLMNOP");
const QString SECRET = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789ABCD");

QVariantMap account(int i, const QString& access_key = KEY, const QString& profile = {}) {
  const QStringList regions = {"us-east-1", "eu-west-1", "us-west-2"};
  return CloudConf({.cloud = "AWS",
                    .cloud_region_name = regions.at(i % regions.size()),
                    .account_id = QStringLiteral("a%1").arg(i + 1),
                    .user_name = QStringLiteral("u%1").arg(i + 1),
                    .access_key = access_key,
                    .secret_key = SECRET,
                    .profile = profile})
      .to_conf_dict();
}

void store_accounts(int n, int default_index) {
  QList<QVariantMap> list;
  for (int i = 0; i < n; ++i) list << account(i);
  core_conf_glbl().cloud_config_list.set(list);
  core_conf_glbl().cloud__default_config_index.set(default_index);
}

QStringList entries(const SettingsAWSUserWidget& w) {
  QStringList out;
  for (int i = 0; i < w.ui.config_combobox->count(); ++i) out << w.ui.config_combobox->itemText(i);
  return out;
}

}  // namespace

class TestSettingsAWSPanel : public QObject {
  Q_OBJECT

  std::unique_ptr<CloudAppManager> manager;
  tavrix_test::BoxRecorder recorder{QMessageBox::Yes};
  // What each run of the account dialog saw; the runner answers with `accept_dialog`.
  struct Opened {
    QString region_text, access_key, secret_key, note;
  };
  QList<Opened> opened;
  bool register_account = false;

 private slots:
  void initTestCase() {
    icons_glbl().reset_icons();
    SettingsAWSUserWidget::set_dialog_runner([this](AddCloudUserDialog& d) {
      opened.append({d.ui.cloud_region_combo->currentText(), d.ui.aws_access_key_edit->text(),
                     d.ui.aws_secret_key_edit->text(), d.source_note_label ? d.source_note_label->text() : QString()});
      if (!register_account) return false;
      if (d.ui.cloud_region_combo->currentIndex() == 0) d.ui.cloud_region_combo->setCurrentIndex(1);
      if (d.ui.aws_access_key_edit->text().isEmpty()) {
        d.ui.aws_access_key_edit->setText(QStringLiteral("AKIAZZZZZZZZZZZZZZZZ"));
        d.ui.aws_secret_key_edit->setText(SECRET);
      }
      d.ui.button_box->button(QDialogButtonBox::Ok)->click();
      tavrix_test::wait_until([] { return thread_coordinator_glbl().active_job_count() == 0; }, 30000);
      QCoreApplication::processEvents();
      return d.result() == QDialog::Accepted;
    });
  }
  void cleanupTestCase() { SettingsAWSUserWidget::set_dialog_runner({}); }
  void init() {
    core_conf_glbl().cloud__local_container_enabled.set(false);
    core_conf_glbl().sim__aws_enabled.set(true);
    AddCloudUserDialog::set_profile_lister([] { return QStringList(); });
    manager = std::make_unique<CloudAppManager>();
    CloudAppManagerFactory::set_singleton(manager.get());
    recorder.clear();
    opened.clear();
    recorder.answer = QMessageBox::Yes;
    register_account = false;
    store_accounts(0, -1);
  }
  void cleanup() {
    AddCloudUserDialog::set_profile_lister({});
    QVERIFY(tavrix_test::wait_until([] { return thread_coordinator_glbl().active_job_count() == 0; }, 15000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    CloudAppManagerFactory::set_singleton(nullptr);
    manager.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  void listing_data() {
    QTest::addColumn<int>("accounts");
    QTest::addColumn<int>("default_index");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("written");  // by an immediate save; -2 for nothing
    const QString create = SettingsAWSUserWidget::CREATE_NEW_TEXT;
    QTest::newRow("none") << 0 << -1 << QStringList() << -1 << -1;
    QTest::newRow("three, default second")
        << 3 << 1
        << QStringList{"u1 - a1 - [us-east-1]", "u2 - a2 - [eu-west-1] - (Default)", "u3 - a3 - [us-west-2]", create}
        << 1 << 1;
    QTest::newRow("default beyond the list")
        << 3 << 5 << QStringList{"u1 - a1 - [us-east-1]", "u2 - a2 - [eu-west-1]", "u3 - a3 - [us-west-2]", create} << 0
        << 0;
    QTest::newRow("one, default first") << 1 << 0 << QStringList{"u1 - a1 - [us-east-1] - (Default)", create} << 0 << 0;
  }
  void listing() {
    QFETCH(int, accounts);
    QFETCH(int, default_index);
    QFETCH(QStringList, expected);
    QFETCH(int, current);
    QFETCH(int, written);
    store_accounts(accounts, default_index);
    SettingsAWSUserWidget w(nullptr, [] {});
    w.show();
    QCOMPARE(w.ui.existing_user_group_box->isVisible(), accounts > 0);
    QCOMPARE(w.ui.new_user_group_box->isVisible(), accounts == 0);
    QCOMPARE(w.ui.create_aws_acct_group_box->isVisible(), accounts == 0);
    QCOMPARE(entries(w), expected);
    QCOMPARE(w.ui.config_combobox->currentIndex(), current);
    if (current >= 0) {
      QCOMPARE(w.ui.username_value_label->text(), QStringLiteral("u%1").arg(current + 1));
      QCOMPARE(w.ui.access_key_value_label->text(), QStringLiteral("AKI...NOP"));
      QCOMPARE(w.ui.secret_key_value_label->text(), QStringLiteral("abc...BCD"));
      QVERIFY(!w.ui.profile_label->isVisible());
    }
    core_conf_glbl().cloud__default_config_index.set(-7);
    w.save();
    QCOMPARE(core_conf_glbl().cloud__default_config_index.get(), accounts ? written : -7);
    QVERIFY(opened.isEmpty() && recorder.boxes.isEmpty());
  }

  void details_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("masked");
    QTest::addColumn<QString>("profile");
    QTest::newRow("seven characters") << "ABCDEFG"
                                      << "ABC...EFG" << QString();
    QTest::newRow("six characters") << "ABCDEF" << QString() << QString();
    QTest::newRow("empty, with a profile") << QString() << QString() << "work";
  }
  void details() {
    QFETCH(QString, key);
    QFETCH(QString, masked);
    QFETCH(QString, profile);
    core_conf_glbl().cloud_config_list.set({account(1, key, profile)});
    core_conf_glbl().cloud__default_config_index.set(0);
    SettingsAWSUserWidget w(nullptr, [] {});
    w.show();
    QCOMPARE(w.ui.access_key_value_label->text(), masked);
    QCOMPARE(w.ui.region_value_label->text(), QStringLiteral("Europe (Ireland) [eu-west-1]"));
    QCOMPARE(w.ui.account_id_value_label->text(), QStringLiteral("a2"));
    QCOMPARE(w.ui.profile_label->isVisible(), !profile.isEmpty());
    QCOMPARE(w.ui.profile_value_label->text(), profile);
    for (QLabel* l : w.findChildren<QLabel*>())
      QVERIFY(!l->text().contains(SECRET) && (key.size() < 7 || l->text() != key));
  }

  // The creation entry opens the dialog; with a default it returns to it, without one it stays current.
  void creation_entry_data() {
    QTest::addColumn<int>("default_index");
    QTest::addColumn<int>("after");
    QTest::addColumn<int>("written");
    QTest::newRow("default first") << 0 << 0 << 0;
    QTest::newRow("no default") << -1 << 2 << -1;
  }
  void creation_entry() {
    QFETCH(int, default_index);
    QFETCH(int, after);
    QFETCH(int, written);
    store_accounts(2, default_index);
    SettingsAWSUserWidget w(nullptr, [] {});
    w.ui.config_combobox->setCurrentIndex(1);
    QCOMPARE(w.ui.username_value_label->text(), QStringLiteral("u2"));
    w.ui.config_combobox->setCurrentIndex(2);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened[0].region_text, QStringLiteral("Please select"));
    QVERIFY(opened[0].access_key.isEmpty() && opened[0].note.isEmpty());
    QCOMPARE(w.ui.config_combobox->currentIndex(), after);
    QCOMPARE(w.ui.username_value_label->text(), QStringLiteral("u2"));  // the details stay
    w.save();
    QCOMPARE(core_conf_glbl().cloud__default_config_index.get(), written);
  }

  void accepted_registration_lists_the_new_default() {
    store_accounts(1, 0);
    register_account = true;
    int changed = 0;
    SettingsAWSUserWidget w(nullptr, [&changed] { ++changed; });
    w.ui.create_user_button->click();
    QCOMPARE(opened.size(), 1);
    QCOMPARE(changed, 1);
    QCOMPARE(entries(w).size(), 3);
    QVERIFY(entries(w).at(1).endsWith(QLatin1String(" - (Default)")));
    QCOMPARE(w.ui.config_combobox->currentIndex(), 1);
    QVERIFY(!w.region);
    QCOMPARE(core_conf_glbl().cloud__default_config_index.get(), 1);
    w.ui.config_combobox->setCurrentIndex(0);
    w.save();
    QCOMPARE(core_conf_glbl().cloud__default_config_index.get(), 0);
  }

  void cancelled_registration_changes_nothing() {
    int changed = 0;
    SettingsAWSUserWidget w(nullptr, [&changed] { ++changed; });
    w.ui.create_user_button->click();
    QCOMPARE(opened.size(), 1);
    QCOMPARE(changed, 0);
    QVERIFY(core_conf_glbl().cloud_config_list.get().isEmpty());
  }

  // The entry point of a file's configuration: region and keys pre-filled, with the note; saved only on OK.
  void prefilled_registration() {
    register_account = true;
    SettingsAWSUserWidget w(nullptr, [] {});
    const auto region = tavrixcore::CloudRegions::find(QStringLiteral("AWS"), QStringLiteral("us-west-2"));
    w.on_show_add_cloud_user_dialog(region, KEY, SECRET, AddCloudUserDialog::FROM_FILE_NOTE);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened[0].region_text, QStringLiteral("US West (Oregon)  [us-west-2] "));
    QCOMPARE(opened[0].access_key, KEY);
    QCOMPARE(opened[0].secret_key, SECRET);
    QCOMPARE(opened[0].note, AddCloudUserDialog::FROM_FILE_NOTE);
    QVERIFY(w.region && w.region->hash_key() == region->hash_key());
    QCOMPARE(entries(w).size(), 2);
    QCOMPARE(CloudConf::from_conf_dict(core_conf_glbl().cloud_config_list.get().at(0)).cloud_region_name,
             QStringLiteral("us-west-2"));
  }

  void delete_asks_first_data() {
    QTest::addColumn<int>("reply");
    QTest::addColumn<int>("left");
    QTest::newRow("no keeps it") << int(QMessageBox::No) << 2;
    QTest::newRow("yes removes it") << int(QMessageBox::Yes) << 1;
  }
  void delete_asks_first() {
    QFETCH(int, reply);
    QFETCH(int, left);
    recorder.answer = QMessageBox::StandardButton(reply);
    store_accounts(2, 1);
    SettingsAWSUserWidget w(nullptr, [] {});
    w.ui.delete_push_button->click();
    QCOMPARE(recorder.boxes.size(), 1);
    QCOMPARE(
        recorder.boxes[0].text,
        QStringLiteral("Delete the AWS account u2 - a2 - [eu-west-1] - (Default)? Its saved keys will be removed."));
    QCOMPARE(recorder.boxes[0].default_button, QMessageBox::No);
    QCOMPARE(core_conf_glbl().cloud_config_list.get().size(), left);
    QCOMPARE(entries(w).size(), left + 1);
  }

  void deleting_the_last_account_leaves_no_stale_default() {
    store_accounts(1, 0);
    SettingsAWSUserWidget w(nullptr, [] {});
    w.show();
    w.ui.delete_push_button->click();
    QVERIFY(w.ui.new_user_group_box->isVisible());
    QVERIFY(!w.ui.existing_user_group_box->isVisible());
    QCOMPARE(core_conf_glbl().cloud__default_config_index.get(), -1);
    w.save();
    QCOMPARE(core_conf_glbl().cloud__default_config_index.get(), -1);
  }

  void page_passes_registrations_on() {
    register_account = true;
    int changed = 0;
    SettingsAWSTab page(nullptr, [&changed] { ++changed; });
    QCOMPARE(page.objectName(), QStringLiteral("settings_adatasheet_tab"));
    QVERIFY(page.verify());
    page.cloud_user_widget->ui.create_user_button->click();
    QCOMPARE(changed, 1);
    page.cloud_user_widget->ui.delete_push_button->click();
    QCOMPARE(changed, 1);
    QVERIFY(core_conf_glbl().cloud_config_list.get().isEmpty());
  }
};

QTEST_MAIN(TestSettingsAWSPanel)
#include "tst_settings_aws_panel.moc"
