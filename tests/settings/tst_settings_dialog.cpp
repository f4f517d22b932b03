/*
 * Tests the settings dialog and the pages it holds: saving in two passes, switching pages,
 * pre-filling an account from a configuration text, and the cloud and general panels. Tests of the
 * dialog's own logic call use_pages() to swap in scripted pages that write each call into `calls`;
 * the others keep the built-in pages and operate their widgets. Page rows, account registration
 * and dialog runner are static, so they outlive a dialog and must be reset by the test or by
 * cleanup(). Settings and log are shared by the whole run as well, which is why tests set the
 * values they depend on or compare log counts before and after.
 */
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include "foundation/thread_coordinator.h"

#include "cloud/add_cloud_user_dialog.h"
#include "cloud/cloud_app_manager.h"
#include "cloud/cloud_app_manager_factory.h"
#include "foundation/app_conf.h"
#include "foundation/icon_manager.h"
#include "foundation/msg_box.h"
#include "settings/settings_aws_page.h"
#include "settings/settings_aws_panel.h"
#include "settings/settings_dialog.h"
#include "settings/settings_general_widget.h"
#include "settings/settings_k8s_tab.h"
#include "settings/settings_panel_tabs.h"
#include "shell/uncaught_exc_hook.h"
#include "support/box_recorder.h"
#include "support/test_support.h"
#include "tavrixcore/cloud_def/cloud_region.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"

namespace {

// A page whose check passes, fails or raises as told; it records what the dialog asked of it.
class ScriptedTab : public SettingsTab {
 public:
  // `calls` is borrowed: the list belongs to the test object and must outlive the page. The page
  // itself belongs to its parent.
  ScriptedTab(QWidget* parent, QChar verdict, QStringList* calls, QString name)
      : SettingsTab(parent), verdict(verdict), calls(calls), name(std::move(name)) {}
  // The call is recorded before the verdict is applied, so a page that fails or raises still
  // appears in the list. "y" passes, "x" throws, and any other letter fails.
  bool verify() override {
    *calls << QStringLiteral("verify ") + name;
    if (verdict == u'x') throw tavrixcore::InvalidInputError(QStringLiteral("Refused by ") + name);
    return verdict == u'y';
  }
  void on_save() override { *calls << QStringLiteral("save ") + name; }
  // Public and changeable, so that a test can turn a failing page into a passing one while the
  // dialog is open.
  QChar verdict;
  QStringList* calls;
  QString name;
};

// Takes the place of the desktop for one URL scheme. Qt finds open() by name, so it has to remain
// a slot with a QUrl parameter.
class ContactCatcher : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> opened;
 public slots:
  void open(const QUrl& url) { opened << url; }
};

// Counts each occurrence in the whole log, earlier tests included, so a test interested in its own
// messages takes the difference of two counts. An unreadable log gives 0.
int log_count(const QString& needle) {
  QFile f(tavrixcore::log_manager_glbl().log_path());
  if (!f.open(QIODevice::ReadOnly)) return 0;
  return int(QString::fromUtf8(f.readAll()).count(needle));
}

// A page that keeps the base's verdict.
class BaseOnlyTab : public SettingsTab {
 public:
  using SettingsTab::SettingsTab;
};

}  // namespace

class TestSettingsDialog : public QObject {
  Q_OBJECT

  tavrix_test::BoxRecorder boxes;
  // The scripted pages of a dialog share this one list, which makes the order of calls across
  // pages visible.
  QStringList calls;
  std::unique_ptr<CloudAppManager> manager;

  // One page per letter: y passes, n fails, x raises, b keeps the base's verdict, ! cannot be built.
  void use_pages(const QString& letters) {
    QList<SettingsDialog::PageRow> rows;
    for (int i = 0; i < letters.size(); ++i) {
      const QChar letter = letters.at(i);
      // Pages are numbered from 1 by their letter's position, and a page that cannot be built
      // keeps its number: "y!y" yields pages 1 and 3.
      const QString name = QString::number(i + 1);
      rows.append({QStringLiteral("Page ") + name,
                   {},
                   QStringLiteral("Could not build page ") + name,
                   [this, letter, name](SettingsDialog* dialog, SettingsUiChanged) -> SettingsTab* {
                     // Thrown when the dialog asks for the page, not while the rows are put
                     // together, so the dialog has to handle it during its own construction.
                     // `letter` and `name` are captured by copy because the loop variables are
                     // gone by then.
                     if (letter == u'!') throw tavrixcore::ConfigError(QStringLiteral("bad conf"));
                     if (letter == u'b') return new BaseOnlyTab(dialog);
                     return new ScriptedTab(dialog, letter, &calls, name);
                   }});
    }
    // The rows are static and read when a dialog is built, so use_pages() has to run before the
    // constructor.
    SettingsDialog::set_page_rows(rows);
  }

 private slots:
  void initTestCase() {
    icons_glbl().reset_icons();
    qt_exception_hook();
  }
  void init() {
    manager = std::make_unique<CloudAppManager>();
    CloudAppManagerFactory::set_singleton(manager.get());
    boxes.clear();
    calls.clear();
  }
  void cleanup() {
    // Brings back the built-in pages. QtTest runs cleanup() after a failed test too, so scripted
    // rows cannot leak into the next one.
    SettingsDialog::set_page_rows(std::nullopt);
    QVERIFY(tavrix_test::wait_until([] { return thread_coordinator_glbl().active_job_count() == 0; }, 15000));
    // Deletes what is waiting from deleteLater() while the manager is still alive. The call is
    // repeated after the manager is gone, for objects released by its destruction.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    CloudAppManagerFactory::set_singleton(nullptr);
    manager.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  void save_pass_data() {
    QTest::addColumn<QString>("pages");
    QTest::addColumn<QStringList>("expected_calls");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QStringList>("expected_boxes");
    // With no page there is nothing to refuse, so the dialog simply closes as accepted.
    QTest::newRow("no page") << "" << QStringList{} << true << QStringList{};
    QTest::newRow("all pass") << "yy" << QStringList{"verify 1", "verify 2", "save 1", "save 2"} << true
                              << QStringList{};
    // every page is checked before any is written: all or nothing
    QTest::newRow("fourth fails, nothing saved")
        << "yyyny" << QStringList{"verify 1", "verify 2", "verify 3", "verify 4"} << false << QStringList{};
    // The exception of page 2 ends the pass as a failed check does: page 3 is not asked and
    // nothing is saved. The difference is the box that shows the exception's text.
    QTest::newRow("a raising page stops the pass")
        << "yxy" << QStringList{"verify 1", "verify 2"} << false << QStringList{"Refused by 2"};
    // The base page records nothing, so the empty list tells that page 2 was not reached: the base
    // class's own verify() refuses, and a page must override it to let the dialog save.
    QTest::newRow("base verdict never passes") << "by" << QStringList{} << false << QStringList{};
    // The failure is reported in a box while the remaining pages still work and are saved; one
    // broken page does not block the dialog.
    QTest::newRow("a page that cannot be built is left out")
        << "y!y" << QStringList{"verify 1", "verify 3", "save 1", "save 3"} << true
        << QStringList{"Could not build page 2"};
  }
  void save_pass() {
    QFETCH(QString, pages);
    QFETCH(QStringList, expected_calls);
    QFETCH(bool, closes);
    QFETCH(QStringList, expected_boxes);
    use_pages(pages);
    SettingsDialog dialog(nullptr);
    dialog.show();
    dialog.accept();
    QTest::qWait(20);
    QCOMPARE(calls, expected_calls);
    // isVisible() is meaningful here because the dialog was shown; on a dialog that was not shown
    // it would be false before accept() as well.
    QCOMPARE(dialog.isVisible(), !closes);
    if (closes) QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // The sizes are compared first, so the index below is valid in both lists.
    QCOMPARE(boxes.texts().size(), expected_boxes.size());
    for (int i = 0; i < boxes.texts().size(); ++i)
      QVERIFY2(boxes.texts()[i].contains(expected_boxes[i]), qPrintable(boxes.texts()[i]));
    // One page per letter except for those that could not be built: "y!y" leaves 3 - 1 = 2.
    QCOMPARE(dialog.tab_list.size(), int(pages.size() - pages.count(u'!')));
  }

  void failed_pass_then_save_again_closes() {
    use_pages(QStringLiteral("yn"));
    SettingsDialog dialog(nullptr);
    dialog.show();
    dialog.accept();
    QVERIFY(dialog.isVisible());
    // The cast holds because the letter "n" builds a ScriptedTab; a page made from "b" has another
    // type.
    static_cast<ScriptedTab*>(dialog.tab_list[1])->verdict = u'y';
    // Emptied so that the list below shows the second attempt alone. That attempt starts over with
    // page 1 and does not trust its earlier pass.
    calls.clear();
    dialog.accept();
    QCOMPARE(calls, (QStringList{"verify 1", "verify 2", "save 1", "save 2"}));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
  }

  void view_tab_checks_its_arguments() {
    use_pages(QStringLiteral("yy"));
    // The scripted pages include no network page, so the requested name finds nothing and the
    // first page stays in front.
    SettingsDialog dialog(nullptr, {}, QStringLiteral("network_tab"));
    QCOMPARE(dialog.ui.tab_holder->currentIndex(), 0);
    dialog.view_tab(dialog.tab_list[1]);
    QCOMPARE(dialog.ui.tab_holder->currentIndex(), 1);
    // try and catch instead of the throwing macro, because the text of the message is compared and
    // not just the type.
    try {
      dialog.view_tab();
      QFAIL("no argument accepted");
    } catch (const tavrixcore::Error& e) {
      QCOMPARE(e.message(), QStringLiteral("One of tab_widget or tab_name must be provided"));
    }
    try {
      // Both arguments would be acceptable alone; giving two is refused even so, and the dialog
      // does not pick one.
      dialog.view_tab(dialog.tab_list[0], QStringLiteral("k8s_tab"));
      QFAIL("two arguments accepted");
    } catch (const tavrixcore::Error& e) {
      QCOMPARE(e.message(), QStringLiteral("Only one of tab_widget or tab_name must be provided"));
    }
    // A known name whose page this dialog does not hold changes nothing.
    dialog.view_tab(nullptr, QStringLiteral("container_tab"));
    QCOMPARE(dialog.ui.tab_holder->currentIndex(), 1);
  }

  void dialog_frame() {
    use_pages(QStringLiteral("y"));
    SettingsDialog dialog(nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Settings"));
    QCOMPARE(dialog.height(), 800);
    auto* page = dialog.tab_list[0];
    // The limit of 700 stays below the dialog's height of 800, so a longer page scrolls instead of
    // outgrowing the dialog.
    QCOMPARE(page->scroll_area->maximumHeight(), 700);
    QCOMPARE(page->scroll_area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(page->scroll_area->widget(), page->scroll_area_widget_contents);
  }

  void the_built_page_set() {
    // use_pages() is not called, so the dialog builds its own set of pages.
    SettingsDialog dialog(nullptr);
    QStringList titles;
    for (int i = 0; i < dialog.ui.tab_holder->count(); ++i) {
      titles << dialog.ui.tab_holder->tabText(i);
      QVERIFY(!dialog.ui.tab_holder->tabIcon(i).isNull());
    }
    QCOMPARE(titles, (QStringList{"Cloud", "AWS", "Container", "Network", "Other"}));
    QVERIFY(dialog.general_tab);
    QVERIFY(dialog.k8s_tab);
    // Opened without a page name, the dialog starts on the Cloud page.
    QCOMPARE(dialog.ui.tab_holder->currentWidget(), dialog.k8s_tab.data());
    QVERIFY(boxes.texts().isEmpty());
    // The AWS option's next step leads to the AWS page.
    auto* cloud = qobject_cast<SettingsK8sTab*>(dialog.k8s_tab.data());
    // click() also works on a hidden button as long as it is enabled, so the test need not choose
    // the AWS option first.
    cloud->k8s_conf_widget->ui.aws_button->click();
    QVERIFY(boxes.texts().isEmpty());
    QVERIFY(dialog.cloud_nodes_tab);
    QCOMPARE(dialog.ui.tab_holder->currentWidget(), dialog.cloud_nodes_tab.data());
    cloud->k8s_conf_widget->ui.container_button->click();
    QCOMPARE(dialog.ui.tab_holder->currentWidget(), dialog.container_tab.data());
    QCOMPARE(dialog.container_tab->objectName(), QStringLiteral("settings_container_tab"));
  }

  void opened_on_the_container_page() {
    SettingsDialog dialog(nullptr, {}, QStringLiteral("container_tab"));
    QVERIFY(dialog.container_tab);
    QCOMPARE(dialog.ui.tab_holder->currentWidget(), dialog.container_tab.data());
  }

  void cloud_page_options_data() {
    QTest::addColumn<QString>("option");
    // This column and the next two hold object names, which the loops in the test compare with
    // each widget's own name.
    QTest::addColumn<QString>("large_radio");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("next_button");
    QTest::addColumn<bool>("groupbox");
    // False for the enterprise option alone; the other three keep the hosted cloud as default.
    QTest::addColumn<bool>("to_tvx");
    // The hosted option has no follow-up button, so the empty name also means that the whole "next
    // steps" area is hidden.
    QTest::newRow("hosted") << SettingsK8sTab::TVX_CLOUD << "tvx_cloud_radio"
                            << "tvx_cloud_header_widget"
                            << "" << true << true;
    QTest::newRow("enterprise") << SettingsK8sTab::ENT_CLOUD << "enterprise_cloud_radio"
                                << "enterprise_cloud_header_widget"
                                << "ent_cloud_button" << true << false;
    // AWS and the local option hide the group box and instead lead on to another page through
    // their button.
    QTest::newRow("aws") << SettingsK8sTab::AWS_CLOUD << "aws_mp_radio"
                         << "aws_mp_header_widget"
                         << "aws_button" << false << true;
    QTest::newRow("local") << SettingsK8sTab::LOCAL_CLOUD << "local_radio"
                           << "local_header_widget"
                           << "container_button" << false << true;
  }
  void cloud_page_options() {
    QFETCH(QString, option);
    QFETCH(QString, large_radio);
    QFETCH(QString, description);
    QFETCH(QString, next_button);
    QFETCH(bool, groupbox);
    QFETCH(bool, to_tvx);
    SettingsK8sTab page(nullptr, [] {});
    auto& ui = page.k8s_conf_widget->ui;
    QVERIFY(ui.tvx_cloud_radio->font().bold());
    // State before any change: the hosted option is already the emphasised one, bold and one point
    // larger than the regular font.
    QCOMPARE(ui.tvx_cloud_radio->font().pointSize(), page._regular_option_font.pointSize() + 1);
    page._on_cloud_type_changed(option);
    // Both sides are booleans, so each radio is checked in both directions. For "aws",
    // aws_mp_radio must have the large font and the other three must not. The two loops below test
    // visibility in the same way.
    for (QRadioButton* radio : {ui.tvx_cloud_radio, ui.enterprise_cloud_radio, ui.aws_mp_radio, ui.local_radio})
      QCOMPARE(radio->font() == page._large_option_font, radio->objectName() == large_radio);
    for (QWidget* w : {ui.tvx_cloud_header_widget, ui.enterprise_cloud_header_widget, ui.aws_mp_header_widget,
                       ui.local_header_widget})
      QCOMPARE(!w->isHidden(), w->objectName() == description);
    for (QWidget* w : {ui.ent_cloud_button, ui.aws_button, ui.container_button})
      QCOMPARE(!w->isHidden(), w->objectName() == next_button);
    QCOMPARE(!ui.next_steps_widget->isHidden(), !next_button.isEmpty());
    QCOMPARE(!ui.k8s_groupbox->isHidden(), groupbox);
    QCOMPARE(page.k8s_conf_widget->default_to_tvx_cloud, to_tvx);
    QCOMPARE(ui.k8s_add_new_button->text(), QStringLiteral(" Login"));
  }

  void cloud_contact_opens_the_contact_page() {
    ContactCatcher catcher;
    // The catcher receives nothing but URLs of the scheme "file", so the comparison at the end
    // holds only if the contact page's address uses that scheme.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    SettingsK8sTab page(nullptr, [] {});
    page._on_cloud_type_changed(SettingsK8sTab::ENT_CLOUD);
    page.k8s_conf_widget->ui.ent_cloud_button->click();
    // Taken out before the comparison, since a failing check leaves the function and `catcher`
    // with it.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(catcher.opened, (QList<QUrl>{QUrl(tavrixcore::CoreDef::CONTACT_US_PAGE_URL())}));
  }

  void general_panel_save_data() {
    QTest::addColumn<bool>("threading");
    QTest::addColumn<bool>("networking");
    QTest::addColumn<QString>("kb_text");
    QTest::addColumn<bool>("debug_box");
    QTest::addColumn<int>("kb");
    QTest::addColumn<bool>("debug");
    QTest::newRow("threading forces debug") << true << false << "0" << false << 0 << true;
    QTest::newRow("networking forces debug") << false << true << "0" << false << 0 << true;
    QTest::newRow("kilobytes force debug") << false << false << "5" << false << 5 << true;
    QTest::newRow("nothing: the box decides, off") << false << false << "0" << false << 0 << false;
    QTest::newRow("nothing: the box decides, on") << false << false << "0" << true << 0 << true;
    // Blanks are trimmed before the number is read: " 12 " becomes 12, and because 12 is above 0
    // it turns debug mode on.
    QTest::newRow("blanks around the number") << false << false << " 12 " << false << 12 << true;
    QTest::newRow("negative kept, no force") << false << false << "-3" << false << -3 << false;
    QTest::newRow("empty text is 0") << false << false << "" << false << 0 << false;
    // refused, nothing written
    QTest::newRow("letters") << false << false << "abc" << true << -1 << true;
    QTest::newRow("a fraction") << false << false << "1.5" << false << -1 << false;
  }
  void general_panel_save() {
    QFETCH(bool, threading);
    QFETCH(bool, networking);
    QFETCH(QString, kb_text);
    QFETCH(bool, debug_box);
    QFETCH(int, kb);
    QFETCH(bool, debug);
    auto& conf = tavrixcore::core_conf_glbl();
    // Starts from the opposite of the expected value. A save that leaves debug_mode alone then
    // fails the comparison, which it could pass by luck from a fixed start.
    conf.debug_mode.set(!debug);
    SettingsGeneralWidget panel(nullptr);
    panel.ui.verbose_logging_threading_check_box->setChecked(threading);
    panel.ui.verbose_logging_networking_check_box->setChecked(networking);
    panel.ui.verbose_logging_log_websocket_traffic_kb_edit->setText(kb_text);
    panel.ui.debug_mode_check_box->setChecked(debug_box);
    QCOMPARE(conf.debug_mode.get(), !debug);  // nothing before save
    // A negative expected number leads to the refusal checks. Both check() and save() must throw,
    // so calling save() without check() cannot get past the validation.
    if (kb < 0) {
      // Stored opposite to the box, so a save that writes this setting before it reaches the bad
      // number would be noticed.
      conf.verbose_logging__threading.set(!threading);
      QVERIFY_THROWS_EXCEPTION(tavrixcore::InvalidInputError, panel.check());
      QVERIFY_THROWS_EXCEPTION(tavrixcore::InvalidInputError, panel.save());
      QCOMPARE(conf.verbose_logging__threading.get(), !threading);
      QCOMPARE(conf.debug_mode.get(), !debug);
      return;
    }
    panel.save();
    QCOMPARE(conf.verbose_logging__threading.get(), threading);
    QCOMPARE(conf.verbose_logging__networking.get(), networking);
    QCOMPARE(conf.verbose_logging__log_websocket_traffic_kb.get(), kb);
    QCOMPARE(conf.debug_mode.get(), debug);
    // Forcing debug mode changes the stored value and not the box. With threading on and the box
    // off, the box stays off here while core.conf holds true; a newly built panel reads core.conf
    // and shows it ticked.
    QCOMPARE(panel.ui.debug_mode_check_box->isChecked(), debug_box);
    SettingsGeneralWidget reopened(nullptr);
    QCOMPARE(reopened.ui.debug_mode_check_box->isChecked(), debug);
    // The new panel shows the number as stored, not as typed: " 12 " returns as "12" and an empty
    // text as "0".
    QCOMPARE(reopened.ui.verbose_logging_log_websocket_traffic_kb_edit->text(), QString::number(kb));
  }

  // A value one page refuses writes nothing on any page: core.conf and the application's settings stay byte for
  // byte, and the dialog stays open with what was typed. Nothing is written while the user changes the boxes.
  void a_refused_save_writes_nothing_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("said");
    // 0 and 65536 lie directly outside the range of TCP ports, 1 to 65535.
    QTest::newRow("port 0") << "proxy.example.org"
                            << "0"
                            << "not '0'";
    QTest::newRow("port 65536") << "proxy.example.org"
                                << "65536"
                                << "not '65536'";
    QTest::newRow("port 99999") << "proxy.example.org"
                                << "99999"
                                << "not '99999'";
    // The whole text must be a number; reading the leading digits and taking 80 is not acceptable.
    QTest::newRow("port 80ab") << "proxy.example.org"
                               << "80ab"
                               << "not '80ab'";
    // The port is valid here, so the refusal can come only from the host.
    QTest::newRow("a host with a space") << "proxy example.org"
                                         << "3128"
                                         << "'proxy example.org' is not a host name";
  }
  void a_refused_save_writes_nothing() {
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(QString, said);
    auto& conf = tavrixcore::core_conf_glbl();
    conf.network__proxy_host.set(QStringLiteral("old.example.org"));
    conf.network__proxy_port.set(QStringLiteral("8080"));
    conf.network__bypass_ssl_verification.set(false);
    conf.container__engine.set(QStringLiteral("docker"));
    // A file that cannot be opened reads as "(none)", so a refused save that creates a file shows
    // up as a change too.
    const auto read = [](const QString& path) {
      QFile f(path);
      return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    };
    const QString conf_path = conf.conf_file_path(), prefs_path = app_prefs_glbl().conf_file_path();
    const QByteArray conf_before = read(conf_path), prefs_before = read(prefs_path);
    // Makes sure that set() has reached the file. Otherwise the byte comparisons below would hold
    // even with the old settings still only in memory.
    QVERIFY(conf_before.contains("old.example.org"));
    SettingsDialog dialog(nullptr);
    dialog.show();
    auto* network = qobject_cast<SettingsNetworkTab*>(dialog.network_tab.data());
    auto* general = qobject_cast<SettingsGeneralTab*>(dialog.general_tab.data());
    QVERIFY(network && general);
    network->network_widget->ui.proxy_host_edit->setText(host);
    network->network_widget->ui.proxy_port_edit->setText(port);
    // Pending changes on further pages, which have no reason to refuse. They show whether the
    // refusal of the network page holds back the others as well.
    network->network_widget->ui.bypass_ssl_verification->click();
    general->settings_general_widget->ui.verbose_logging_threading_check_box->click();
    general->settings_general_widget->ui.warn_for_unsaved_checkbox->click();
    // The container page is optional here: without it the test goes on with the remaining pages.
    if (auto* container = qobject_cast<SettingsContainerTab*>(dialog.container_tab.data()))
      container->container_conf_widget->ui.container_eng_combo->setCurrentText(QStringLiteral("Podman"));
    // Changing widgets alone must not write; this is checked before accept() so that the two
    // causes stay apart.
    QCOMPARE(read(conf_path), conf_before);
    dialog.accept();
    QVERIFY(dialog.isVisible());
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY2(boxes.texts().first().contains(said), qPrintable(boxes.texts().first()));
    QCOMPARE(read(conf_path), conf_before);
    QCOMPARE(read(prefs_path), prefs_before);
    QCOMPARE(network->network_widget->ui.proxy_port_edit->text(), port);
    // Cancelling afterwards writes nothing either, and the last check looks at the value in memory
    // and not just at the file.
    dialog.reject();
    QCOMPARE(read(conf_path), conf_before);
    QCOMPARE(conf.network__proxy_port.get(), QStringLiteral("8080"));
  }

  void other_page_saves_the_unsaved_work_warning() {
    SettingsDialog dialog(nullptr);
    auto* page = qobject_cast<SettingsGeneralTab*>(dialog.general_tab.data());
    QVERIFY(page);
    // The test works from the current value and its opposite, so it does not matter what an
    // earlier test left behind.
    const bool before = app_prefs_glbl().confirmation_settings__warn_for_unsaved_while_closing();
    page->settings_general_widget->ui.warn_for_unsaved_checkbox->setChecked(!before);
    dialog.reject();
    QCOMPARE(app_prefs_glbl().confirmation_settings__warn_for_unsaved_while_closing(), before);
    // A new dialog is used for the accepted case, so the tick thrown away by reject() cannot carry
    // over into it.
    SettingsDialog second(nullptr);
    auto* second_page = qobject_cast<SettingsGeneralTab*>(second.general_tab.data());
    second_page->settings_general_widget->ui.warn_for_unsaved_checkbox->setChecked(!before);
    second.accept();
    QCOMPARE(app_prefs_glbl().confirmation_settings__warn_for_unsaved_while_closing(), !before);
    SettingsGeneralWidget reopened(nullptr);
    QCOMPARE(reopened.ui.warn_for_unsaved_checkbox->isChecked(), !before);
  }

  // What a file's configuration pre-fills. "!" as region: the text cannot be read.
  void auto_config_reading_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("region");
    QTest::addColumn<QString>("access_key");  // "<none>" when not given
    QTest::addColumn<QString>("secret_key");
    QTest::addColumn<bool>("region_logged");
    QTest::newRow("region and keys") << "[add_cloud_config]\ncloud_region = us-east-1\naccess_key = AKIAFILE1\n"
                                        "secret_key = fileSecret1\n"
                                     << true << "us-east-1"
                                     << "AKIAFILE1"
                                     << "fileSecret1" << false;
    // Key names are read without regard to case. The section name is not: a later row with
    // "[Add_Cloud_Config]" opens nothing.
    QTest::newRow("keys in capitals") << "[add_cloud_config]\nCLOUD_REGION = eu-west-1\nAccess_Key = A\n"
                                      << true << "eu-west-1"
                                      << "A"
                                      << "<none>" << false;
    // The section alone is enough to open the registration, with each field left unset.
    QTest::newRow("no keys") << "[add_cloud_config]\n"
                             << true << ""
                             << "<none>"
                             << "<none>" << false;
    // An unknown region costs the region and nothing else. The keys are still handed over and the
    // log gets one message.
    QTest::newRow("unknown region: keys without region")
        << "[add_cloud_config]\ncloud_region = nowhere-9\naccess_key = A\nsecret_key = S\n"
        << true << ""
        << "A"
        << "S" << true;
    QTest::newRow("other sections ignored") << "[proxy]\nhost = h\n[add_cloud_config]\naccess_key = A\n"
                                            << true << ""
                                            << "A"
                                            << "<none>" << false;
    // Text without the section is a normal case and gives no account; it does not throw.
    QTest::newRow("no such section") << "[proxy]\nhost = h\n"
                                     << false << ""
                                     << ""
                                     << "" << false;
    QTest::newRow("section in another case") << "[Add_Cloud_Config]\naccess_key = A\n"
                                             << false << ""
                                             << ""
                                             << "" << false;
    QTest::newRow("empty text") << "" << false << ""
                                << ""
                                << "" << false;
    // A key given twice makes the whole text unreadable, so neither value is picked.
    QTest::newRow("repeated key") << "[add_cloud_config]\naccess_key = A\naccess_key = B\n"
                                  << false << "!"
                                  << ""
                                  << "" << false;
    QTest::newRow("entry before the header") << "access_key = A\n[add_cloud_config]\n"
                                             << false << "!"
                                             << ""
                                             << "" << false;
  }
  void auto_config_reading() {
    QFETCH(QString, text);
    QFETCH(bool, opens);
    QFETCH(QString, region);
    QFETCH(QString, access_key);
    QFETCH(QString, secret_key);
    QFETCH(bool, region_logged);
    const QString region_failure = QStringLiteral("Could not read cloud region from auto config file. Will skip.");
    // Earlier rows may have logged the same message, so the growth of the count is what is
    // checked.
    const int logged_before = log_count(region_failure);
    if (region == u'!') {
      QVERIFY_THROWS_EXCEPTION(tavrixcore::InvalidInputError, SettingsDialog::_read_auto_config(text));
      return;
    }
    const auto account = SettingsDialog::_read_auto_config(text);
    QCOMPARE(account.has_value(), opens);
    QCOMPARE(log_count(region_failure) - logged_before, region_logged ? 1 : 0);
    // The log has the fixed message but not the rejected value from the file.
    QCOMPARE(log_count(QStringLiteral("nowhere-9")), 0);
    if (!opens) return;
    QCOMPARE(account->region ? account->region->name : QString(), region);
    if (account->region) QCOMPARE(account->region->cloud, QStringLiteral("AWS"));
    // The marker keeps a key that is absent from the file apart from one that is present with an
    // empty value.
    QCOMPARE(account->access_key.value_or(QStringLiteral("<none>")), access_key);
    QCOMPARE(account->secret_key.value_or(QStringLiteral("<none>")), secret_key);
  }

  // show() applies the text once the dialog is on screen; exec() never does. An unreadable text is logged without
  // its values and opens nothing.
  void auto_config_is_applied_by_show_only() {
    use_pages(QStringLiteral("y"));
    QStringList registered;
    // The lambda refers to the local list, and the hook is static, so it has to be cleared before
    // this function ends.
    SettingsDialog::set_account_registration([&](SettingsDialog& dialog, const SettingsDialog::AutoConfigAccount& a) {
      QVERIFY(dialog.isVisible());
      registered << a.secret_key.value_or(QStringLiteral("<none>"));
    });
    const QString text = QStringLiteral("[add_cloud_config]\nsecret_key = fileSecret2\n");
    {
      SettingsDialog dialog(nullptr, text);
      // exec() blocks in its own event loop. The timer with 0 ms fires once that loop runs and
      // closes the dialog, so the call returns.
      QTimer::singleShot(0, &dialog, [&dialog] { dialog.reject(); });
      QCOMPARE(dialog.exec(), int(QDialog::Rejected));
      QVERIFY(registered.isEmpty());
    }
    {
      SettingsDialog dialog(nullptr, text);
      dialog.show();
      // Read straight after show() with no event loop in between, so the registration must have
      // happened inside show().
      QCOMPARE(registered, QStringList{"fileSecret2"});
    }
    const int failures_before = log_count(QStringLiteral("Could not handle auto config file"));
    {
      // `text` ends in a newline, so the addition becomes a second secret_key in the same section,
      // and a repeated key is unreadable.
      SettingsDialog dialog(nullptr, text + QStringLiteral("secret_key = fileSecret3\n"));
      dialog.show();
      QVERIFY(dialog.isVisible());
    }
    SettingsDialog::set_account_registration({});
    // Still a single entry: the third dialog registered nothing.
    QCOMPARE(registered, QStringList{"fileSecret2"});
    QVERIFY(boxes.texts().isEmpty());
    QCOMPARE(log_count(QStringLiteral("Could not handle auto config file")) - failures_before, 1);
    // The common beginning matches each secret used in these tests, so none of them may appear in
    // the log, neither after success nor after failure.
    QCOMPARE(log_count(QStringLiteral("fileSecret")), 0);
  }

  // Until the AWS page is part of the build, the pre-filled registration says so and changes nothing.
  void account_registration_from_a_file_opens_the_aws_page_pre_filled() {
    // Copies of what the dialog contained, taken while the runner has it in hand and compared
    // after show() has returned.
    struct Seen {
      QString access_key, secret_key, note;
      bool masked = false;
    };
    std::optional<Seen> seen;
    // The runner receives the filled dialog, so the test can read its fields without a user having
    // to close it.
    SettingsAWSUserWidget::set_dialog_runner([&seen](AddCloudUserDialog& d) {
      seen = Seen{d.ui.aws_access_key_edit->text(), d.ui.aws_secret_key_edit->text(),
                  d.source_note_label ? d.source_note_label->text() : QString(),
                  d.ui.aws_secret_key_edit->echoMode() == QLineEdit::Password};
      return false;
    });
    SettingsDialog dialog(nullptr,
                          QStringLiteral("[add_cloud_config]\naccess_key = AKIAFROMFILE\nsecret_key = s3cr3t\n"));
    dialog.show();
    // Reset before the checks, because a failing one would leave a static runner that refers to
    // the local `seen`.
    SettingsAWSUserWidget::set_dialog_runner({});
    // Proves that the runner was called, and has to come before the first access through the
    // optional.
    QVERIFY(seen);
    QCOMPARE(seen->access_key, QStringLiteral("AKIAFROMFILE"));
    QCOMPARE(seen->secret_key, QStringLiteral("s3cr3t"));
    // The secret is filled in but displayed as a password, so it cannot be read off the screen.
    QVERIFY(seen->masked);
    QCOMPARE(seen->note, AddCloudUserDialog::FROM_FILE_NOTE);
    QCOMPARE(dialog.ui.tab_holder->currentWidget(), dialog.cloud_nodes_tab.data());
    QVERIFY(boxes.texts().isEmpty());
  }

  void account_registration_from_a_file_without_the_aws_page() {
    // One scripted page and no AWS page: the registration has nowhere to lead, and show() reports
    // that in one box instead.
    use_pages(QStringLiteral("y"));
    SettingsDialog dialog(nullptr, QStringLiteral("[add_cloud_config]\naccess_key = A\n"));
    dialog.show();
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY(boxes.texts().first().endsWith(SettingsDialog::AUTO_CONFIG_NO_AWS_PAGE));
  }

  void a_panel_needs_the_cloud_worker_manager() {
    // The manager object still exists; just the singleton is cleared. The panel has to ask the
    // factory and must refuse to be built without an answer.
    CloudAppManagerFactory::set_singleton(nullptr);
    try {
      SettingsGeneralWidget panel(nullptr);
      QFAIL("built without the manager");
    } catch (const tavrixcore::Error& e) {
      QCOMPARE(e.message(), CloudAppManagerFactory::NO_MANAGER);
    }
  }
};

// QtTest finds the test functions through the meta-object code, which for classes declared in a
// source file has to be included here.
QTEST_MAIN(TestSettingsDialog)
#include "tst_settings_dialog.moc"
