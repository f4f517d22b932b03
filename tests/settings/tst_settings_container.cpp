/*
 * Tests the container settings panel and its background checks against small shell scripts that
 * pose as docker, podman or xterm. Before each test, init() points PATH at one folder, writes a
 * catalogue file and installs a new manager; the test then puts scripts into that folder, builds a
 * job or a panel, and calls settle() before it reads the labels. PATH, core_conf, the catalogue
 * file and the manager singleton belong to the whole process, so init() sets them anew, and
 * cleanup() lets the jobs end before the manager is destroyed. A box recorder supplies the answers
 * to message boxes and keeps their titles and texts for the checks.
 */
#include <QAbstractButton>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QtTest>

#include "cloud/cloud_app_manager.h"
#include "cloud/cloud_app_manager_factory.h"
#include "foundation/icon_manager.h"
#include "foundation/msg_box.h"
#include "foundation/thread_coordinator.h"
#include "settings/container_check_threads.h"
#include "settings/settings_container_widget.h"
#include "settings/settings_panel_tabs.h"
#include "support/box_recorder.h"
#include "support/test_support.h"
#include "tavrixcore/cloud_def/local_container_region.h"
#include "tavrixcore/containers/container_helper.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/log_manager.h"

using tavrixcore::core_conf_glbl;

namespace {

// Catalogue versions: "v>=app" rows are (version, min_app_version).
void write_catalogue(const QStringList& pulled, const QList<QPair<QString, QString>>& catalogue) {
  // Version and minimum application version are separate, so a test can list a version that the
  // running application is too old for, such as 30.0.0 needing 30.0.0.
  QJsonArray rows;
  for (const auto& [version, min_app] : catalogue)
    rows.append(QJsonObject{{QStringLiteral("version"), version}, {QStringLiteral("min_app_version"), min_app}});
  const QString path = tavrixcore::ContainerHelper::catalogue_path();
  // QFile::open() creates a file but no folders, so the folder has to exist first.
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  // On failure QVERIFY records the error and returns from this helper, not from the calling test.
  // Truncate matters when a test replaces the catalogue of init() with a shorter one: no old bytes
  // may remain behind the new JSON.
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(QJsonDocument(QJsonObject{{QStringLiteral("pulled_versions"), QJsonArray::fromStringList(pulled)},
                                    {QStringLiteral("catalogue"), rows}})
              .toJson());
}

// Receives URLs in place of the desktop once it is registered with
// QDesktopServices::setUrlHandler(). Qt calls the handler by its name through the meta-object
// system, so open() has to stay a slot that takes one QUrl.
class UrlCatcher : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> opened;
 public slots:
  void open(const QUrl& url) { opened << url; }
};

// Counts occurrences, not lines, over everything the log holds at that moment, including what
// earlier tests wrote. A log that cannot be opened counts as 0.
int log_count(const QString& needle) {
  QFile f(tavrixcore::log_manager_glbl().log_path());
  if (!f.open(QIODevice::ReadOnly)) return 0;
  return int(QString::fromUtf8(f.readAll()).count(needle));
}

}  // namespace

class TestSettingsContainer : public QObject {
  Q_OBJECT

  std::unique_ptr<CloudAppManager> manager;
  // PATH as it was before the first test. init() overwrites the variable for the whole process,
  // and cleanup() puts this value back.
  QByteArray saved_path;
  QString bin;  // the only folder on PATH
  tavrix_test::BoxRecorder boxes{QMessageBox::No};

  // A program on PATH that exits with `code`; with `record`, it first writes its arguments to that file.
  void fake_program(const QString& name, int code, const QString& record = {}) {
    // The shell is named by its absolute path, and echo and exit are built into it, so the script
    // runs although PATH holds nothing but the test folder. For code 1 without a record the script
    // is the shell line followed by "exit 1".
    QString script = QStringLiteral("#!/bin/sh\n");
    // The quotes around the path keep blanks in it intact. The redirection replaces the file on
    // each run, so it holds the arguments of the latest call, joined by blanks.
    if (!record.isEmpty()) script += QStringLiteral("echo \"$@\" > '%1'\n").arg(record);
    script += QStringLiteral("exit %1\n").arg(code);
    const QString path = tavrix_test::write_file(bin, name, script.toUtf8());
    // A file without execute permission is not taken for a program when PATH is searched, and the
    // engine would count as not installed.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

  // Waits until the coordinator has no active job, then runs the event loop 20 ms longer: a job
  // can be over while its answer is still queued for the GUI thread. Labels read without that
  // second step could still show the state before the check.
  static void settle() {
    QVERIFY(tavrix_test::wait_until([] { return thread_coordinator_glbl().active_job_count() == 0; }, 15000));
    QTest::qWait(20);
  }

  // Runs a job on its own thread, without the coordinator.
  static void run(TVXThread* job) {
    // wait() blocks this thread without running its event loop. Once it returns true the job's
    // thread has ended, so the caller can read the result fields straight from the job, with no
    // lock and no signal.
    job->start();
    QVERIFY(job->wait(15000));
  }

  // The list holds pointers to the base type, so the cast is what identifies the local region. An
  // empty list gives false.
  bool has_local_container_region() const {
    for (const auto& r : manager->get_region_list())
      if (std::dynamic_pointer_cast<tavrixcore::LocalContainerRegion>(r)) return true;
    return false;
  }

 private slots:
  void initTestCase() {
    icons_glbl().reset_icons();
    saved_path = qgetenv("PATH");
  }
  void init() {
    bin = tavrix_test::temp_dir(QStringLiteral("bin"));
    // An engine really installed on the machine is not found through this PATH. A test that calls
    // no fake_program() therefore runs as on a machine without any engine.
    qputenv("PATH", bin.toUtf8());
    core_conf_glbl().container__engine.set(QStringLiteral("docker"));
    core_conf_glbl().cloud__local_container_enabled.set(true);
    // The default catalogue offers one version and no pulled one. Tests that write no catalogue of
    // their own rely on it when they expect the command "docker pull tavrix/tavrix:24.1.0".
    write_catalogue({}, {{QStringLiteral("24.1.0"), QStringLiteral("24.1.0")}});
    manager = std::make_unique<CloudAppManager>();
    // The factory receives a bare pointer while `manager` stays the owner. That is why cleanup()
    // clears the singleton before it resets the owner.
    CloudAppManagerFactory::set_singleton(manager.get());
    boxes.clear();
    // Scripted answers are emptied separately from the recorded boxes, so a Yes left over from one
    // test cannot answer a question in the next.
    boxes.answers.clear();
  }
  void cleanup() {
    // Jobs still running could touch the manager, so they have to end before it goes.
    settle();
    // Objects given to deleteLater() wait for the event loop, which does not run here. This call
    // deletes them while the manager still exists; the second one below takes those that the
    // manager's own destruction released.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    CloudAppManagerFactory::set_singleton(nullptr);
    manager.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    qputenv("PATH", saved_path);
  }

  // The status job answers what the engine says; an engine that is not installed fails the job by name.
  void status_job_data() {
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("installed");  // the fake program on PATH, "" for none
    QTest::addColumn<int>("exit_code");      // of "<engine> info"
    QTest::addColumn<bool>("success");
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("error");
    QTest::newRow("running") << "docker"
                             << "docker" << 0 << true << true << "";
    // Exit code 1 from "docker info" is a valid answer: the job succeeds and reports "not
    // running". Compare the next row, where no program is found and the job itself fails.
    QTest::newRow("stopped is an answer") << "docker"
                                          << "docker" << 1 << true << false << "";
    QTest::newRow("not installed") << "docker"
                                   << "" << 0 << false << false << "docker was not found";
    // The job asks for the engine that is set in core.conf and does not fall back to another one
    // that happens to be installed.
    QTest::newRow("podman chosen, only docker installed") << "podman"
                                                          << "docker" << 0 << false << false << "podman was not found";
    QTest::newRow("podman running") << "podman"
                                    << "podman" << 0 << true << true << "";
  }
  void status_job() {
    QFETCH(QString, engine);
    QFETCH(QString, installed);
    QFETCH(int, exit_code);
    QFETCH(bool, success);
    QFETCH(bool, running);
    QFETCH(QString, error);
    if (!installed.isEmpty()) fake_program(installed, exit_code);
    core_conf_glbl().container__engine.set(engine);
    QObject owner;
    std::unique_ptr<CheckContainerStatusThread> job(new CheckContainerStatusThread(&owner));
    // The field starts as false, so a true after the run can come only from the job.
    QCOMPARE(job->container_is_running, false);
    run(job.get());
    QCOMPARE(job->success(), success);
    QCOMPARE(job->container_is_running, running);
    if (!error.isEmpty()) QVERIFY2(job->op_result.msgs_text().contains(error), qPrintable(job->op_result.msgs_text()));
  }

  // The images job: pulled versions and the newest suitable one; an empty list is an answer, an unreadable
  // catalogue fails and leaves nothing.
  void images_job_data() {
    QTest::addColumn<QStringList>("pulled");
    QTest::addColumn<QString>("catalogue_version");  // "" writes an unreadable catalogue
    QTest::addColumn<bool>("success");
    QTest::addColumn<bool>("has_versions");
    QTest::addColumn<QStringList>("versions");
    // 23.9.0 comes from the pulled versions and 24.1.0 from the catalogue; the job returns both in
    // one list.
    QTest::newRow("two") << QStringList{"23.9.0"} << "24.1.0" << true << true << QStringList{"23.9.0", "24.1.0"};
    // The version needs application 30.0.0 and is left out, so the list is empty. The optional
    // still has a value, which separates "no images" from "could not find out".
    QTest::newRow("none suits, none pulled: empty") << QStringList{} << "30.0.0" << true << true << QStringList{};
    QTest::newRow("unreadable catalogue") << QStringList{} << "" << false << false << QStringList{};
  }
  void images_job() {
    QFETCH(QStringList, pulled);
    QFETCH(QString, catalogue_version);
    QFETCH(bool, success);
    QFETCH(bool, has_versions);
    QFETCH(QStringList, versions);
    // init() has already written a readable catalogue at this path, so the failing row must
    // overwrite it with text that is not JSON; leaving the file alone would test the default
    // catalogue.
    if (catalogue_version.isEmpty())
      tavrix_test::write_file(QFileInfo(tavrixcore::ContainerHelper::catalogue_path()).path(),
                              QFileInfo(tavrixcore::ContainerHelper::catalogue_path()).fileName(), "{not json");
    else
      write_catalogue(pulled, {{catalogue_version, catalogue_version}});
    QObject owner;
    std::unique_ptr<CheckTvxContainerImagesThread> job(new CheckTvxContainerImagesThread(&owner));
    QVERIFY(!job->image_versions);
    run(job.get());
    QCOMPARE(job->success(), success);
    // Comparing has_value() first also guards the next line: a mismatch returns here, and an empty
    // optional is not dereferenced.
    QCOMPARE(job->image_versions.has_value(), has_versions);
    if (has_versions) QCOMPARE(*job->image_versions, versions);
  }

  // The expression does no more than construct the job, so the refusal has to come from the
  // constructor and not from a later start().
  void a_job_needs_an_owner() { QVERIFY_THROWS_EXCEPTION(tavrixcore::Error, CheckContainerStatusThread(nullptr)); }

  // What the panel shows once its checks are in, for each engine state and switch position.
  void panel_status_data() {
    QTest::addColumn<QString>("installed");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("not_ready");
    QTest::addColumn<bool>("ready_label");
    // In these rows the engine selector follows the switch (`enabled`), while `not_ready` and
    // `ready_label` follow the engine's answer. "stopped, switched off" shows both at once: the
    // notice is there, the selector is not.
    QTest::addColumn<bool>("engine_widget");
    QTest::newRow("running") << "docker" << 0 << true << false << true << true;
    QTest::newRow("stopped") << "docker" << 1 << true << true << false << true;
    // The status answer is shown whatever the switch says.
    QTest::newRow("stopped, switched off") << "docker" << 1 << false << true << false << false;
    // A failed check sets every label: no engine, nothing running, no image.
    QTest::newRow("not installed") << "" << 0 << true << true << false << true;
    QTest::newRow("not installed, switched off") << "" << 0 << false << true << false << false;
  }
  void panel_status() {
    QFETCH(QString, installed);
    QFETCH(int, exit_code);
    QFETCH(bool, enabled);
    QFETCH(bool, not_ready);
    QFETCH(bool, ready_label);
    QFETCH(bool, engine_widget);
    if (!installed.isEmpty()) fake_program(installed, exit_code);
    core_conf_glbl().cloud__local_container_enabled.set(enabled);
    SettingsContainerWidget panel(nullptr);
    // Read before settle() on purpose: the switch takes its position from core.conf during
    // construction and does not wait for a check.
    QCOMPARE(panel.ui.enable_containers_check->isChecked(), enabled);
    settle();
    // The panel is never shown, so isVisible() would be false for each child. isHidden() tells
    // whether the widget itself was hidden, which is what the panel controls.
    QCOMPARE(!panel.ui.container_not_ready_widget->isHidden(), not_ready);
    QCOMPARE(!panel.ui.container_ready_label->isHidden(), ready_label);
    QCOMPARE(!panel.ui.container_engine_widget->isHidden(), engine_widget);
    QCOMPARE(!panel.ui.tvx_image_groupbox->isHidden(), enabled);
    QCOMPARE(!panel.ui.container_header_ok_img_label->isHidden(), ready_label);
    if (installed.isEmpty()) {
      // QTRY_VERIFY keeps the event loop running and repeats the check, so a tick that is hidden
      // slightly after settle() still passes.
      QTRY_VERIFY(panel.ui.tvx_container_header_ok_img_label->isHidden());
      QCOMPARE(panel.ui.tvx_container_image_label->text(), panel.tvx_container_image_label_original_text);
    }
    if (installed.isEmpty())
      QVERIFY(log_count(QStringLiteral("CheckContainerStatusThread failed. No container engine is installed")) > 0);
    // A missing or stopped engine is reported in the panel and the log; opening the page must not
    // bring up a message box.
    QVERIFY(boxes.texts().isEmpty());
  }

  // An engine that is installed but not running shows no image as pulled and no tick, whichever check answers
  // first; once it runs, a refresh shows its images.
  void stopped_engine_shows_no_pulled_image() {
    fake_program(QStringLiteral("docker"), 1);
    // The catalogue names 24.1.0 as pulled, so the image check has something to report, and only
    // the stopped engine can keep it off the label.
    write_catalogue({QStringLiteral("24.1.0")}, {{QStringLiteral("24.1.0"), QStringLiteral("24.1.0")}});
    SettingsContainerWidget panel(nullptr);
    settle();
    QVERIFY(!panel.ui.container_not_ready_widget->isHidden());
    const QString label = panel.ui.tvx_container_image_label->text();
    QVERIFY2(!label.contains(QStringLiteral("successfully pulled")), qPrintable(label));
    QVERIFY2(label.contains(QStringLiteral("container engine is not running")), qPrintable(label));
    QVERIFY(panel.ui.tvx_container_header_ok_img_label->isHidden());
    QCOMPARE(panel.ui.pull_button->text(), panel.pull_button_original_text);
    // The image check answering after the status check changes nothing.
    panel._update_ui_for_existing_images(QStringList{QStringLiteral("24.1.0")});
    // The late answer was passed in by a direct call, which fixes the order of the two answers
    // instead of leaving it to thread timing.
    QCOMPARE(panel.ui.tvx_container_image_label->text(), label);
    QVERIFY(panel.ui.tvx_container_header_ok_img_label->isHidden());

    // Writing the script again with exit code 0 plays the engine being started. The panel learns
    // of it through the refresh button.
    fake_program(QStringLiteral("docker"), 0);
    panel.ui.refresh_container_status_button->click();
    settle();
    QVERIFY(panel.ui.container_not_ready_widget->isHidden());
    QVERIFY(panel.ui.tvx_container_image_label->text().contains(
        QStringLiteral("You have successfully pulled image(s): 24.1.0")));
    QVERIFY(!panel.ui.tvx_container_header_ok_img_label->isHidden());
    QVERIFY(boxes.texts().isEmpty());
  }

  // The image section and the pull command after the image checks, and the new-version question.
  void panel_images_data() {
    QTest::addColumn<QStringList>("pulled");
    QTest::addColumn<QStringList>("catalogue");  // versions, each needing itself as application version
    QTest::addColumn<QString>("shown");          // "" for the no-image notice
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("asked");
    QTest::newRow("suitable one") << QStringList{} << QStringList{"24.1.0"} << "24.1.0"
                                  << "docker pull tavrix/tavrix:24.1.0" << false;
    // The label lists both versions, while the pull command takes the newest, 24.1.0.
    QTest::newRow("two") << QStringList{"23.9.0"} << QStringList{"24.1.0"} << "23.9.0, 24.1.0"
                         << "docker pull tavrix/tavrix:24.1.0" << false;
    // With no suitable version the command keeps the tag "latest" that it had from the start.
    QTest::newRow("none suits: the first command stays") << QStringList{} << QStringList{"30.0.0"} << ""
                                                         << "docker pull tavrix/tavrix:latest" << false;
    // 25.0.0 needs a newer application, so the command stays at 24.1.0 and the user is asked about
    // the update. In the row above, where 30.0.0 is the sole version and none suits, no question
    // comes.
    QTest::newRow("a newer incompatible one") << QStringList{} << QStringList{"24.1.0", "25.0.0"} << "24.1.0"
                                              << "docker pull tavrix/tavrix:24.1.0" << true;
    // A version of the registry becomes part of a command: one that is no image tag is neither offered nor used.
    QTest::newRow("not an image tag") << QStringList{"1"} << QStringList{"24.1.0;rm -rf x"} << "1"
                                      << "docker pull tavrix/tavrix:latest" << false;
  }
  void panel_images() {
    QFETCH(QStringList, pulled);
    QFETCH(QStringList, catalogue);
    QFETCH(QString, shown);
    QFETCH(QString, command);
    QFETCH(bool, asked);
    fake_program(QStringLiteral("docker"), 0);
    QList<QPair<QString, QString>> rows;
    // Cutting at the semicolon gives "24.1.0;rm -rf x" the minimum application version 24.1.0. The
    // row then passes the version comparison and can be turned down only for its own text.
    for (const QString& v : catalogue) rows.append({v, v.section(u';', 0, 0)});
    write_catalogue(pulled, rows);
    UrlCatcher catcher;
    // Handler and answer must be in place before the panel exists, because the question may come
    // up while settle() runs the event loop.
    QDesktopServices::setUrlHandler(QStringLiteral("tavrix-docs"), &catcher, "open");
    boxes.answers = {QMessageBox::Yes};
    SettingsContainerWidget panel(nullptr);
    const QString original = panel.tvx_container_image_label_original_text;
    settle();
    // Removed before the first check: a failing check returns at once, and Qt would keep a pointer
    // to the local `catcher`.
    QDesktopServices::unsetUrlHandler(QStringLiteral("tavrix-docs"));
    const QString label = panel.ui.tvx_container_image_label->text();
    if (shown.isEmpty()) {
      QCOMPARE(label, original);
      QVERIFY(label.contains(QStringLiteral("No Tavrix AI container image found.")));
      QCOMPARE(panel.ui.pull_button->text(), panel.pull_button_original_text);
      QVERIFY(panel.ui.tvx_container_header_ok_img_label->isHidden());
    } else {
      QVERIFY2(label.contains(QStringLiteral("You have successfully pulled image(s): ") + shown.toHtmlEscaped()),
               qPrintable(label));
      QVERIFY(label.contains(SettingsContainerWidget::CONTAINER_HELP_URL));
      QCOMPARE(panel.ui.pull_button->text(), QStringLiteral(" Pull a fresh container image"));
      QVERIFY(!panel.ui.tvx_container_header_ok_img_label->isHidden());
    }
    QCOMPARE(panel.ui.pull_command_label->text(), command);
    // Comparing the complete list of titles also rules out any additional box.
    QCOMPARE(boxes.titles(), asked ? QStringList{"New version available"} : QStringList{});
    if (asked) {
      QVERIFY(boxes.texts().first().startsWith(
          QStringLiteral("A newer Tavrix AI Cloud Worker version 25.0.0 is available")));
      QCOMPARE(catcher.opened, QList<QUrl>{QUrl(SettingsContainerWidget::DOWNLOAD_PAGE_URL)});
    } else {
      QVERIFY(catcher.opened.isEmpty());
    }
  }

  // A failed available-versions check asks nothing and leaves the command.
  void failed_version_check_leaves_the_command() {
    fake_program(QStringLiteral("docker"), 0);
    SettingsContainerWidget panel(nullptr);
    settle();
    // Sets the baseline. The command has moved from "latest" to 24.1.0, so finding 24.1.0 again
    // after the failed check means it was kept and not reset.
    QCOMPARE(panel.ui.pull_command_label->text(), QStringLiteral("docker pull tavrix/tavrix:24.1.0"));
    // "[]" parses as JSON but is an array, while the catalogue is an object; the check has to fail
    // on the shape and not on the syntax.
    tavrix_test::write_file(QFileInfo(tavrixcore::ContainerHelper::catalogue_path()).path(),
                            QFileInfo(tavrixcore::ContainerHelper::catalogue_path()).fileName(), "[]");
    panel.ui.refresh_tvx_container_images_button->click();
    settle();
    QCOMPARE(panel.ui.pull_command_label->text(), QStringLiteral("docker pull tavrix/tavrix:24.1.0"));
    QVERIFY(boxes.texts().isEmpty());
    QVERIFY(log_count(QStringLiteral("GetAvailableContainerImageVersionsThread failed. ")) > 0);
  }

  // Choosing Podman checks Podman at once and writes nothing; save() writes both settings and rebuilds the
  // regions. The command follows the engine.
  void engine_change_waits_for_save() {
    fake_program(QStringLiteral("docker"), 0);
    fake_program(QStringLiteral("podman"), 1);
    manager->refresh_regions();
    // Taken before the panel exists and verified further down, to show that the region was there
    // at first and disappears through save() alone.
    const bool region_before = has_local_container_region();
    SettingsContainerWidget panel(nullptr);
    settle();
    QVERIFY(panel.container_is_running);        // docker's "info" answers
    panel.ui.enable_containers_check->click();  // off: shown only, not written
    QVERIFY(panel.ui.tvx_image_groupbox->isHidden());
    QCOMPARE(core_conf_glbl().cloud__local_container_enabled.get(), true);
    panel.ui.container_eng_combo->setCurrentText(QStringLiteral("Podman"));
    QCOMPARE(core_conf_glbl().container__engine.get(), QStringLiteral("docker"));
    QCOMPARE(core_conf_glbl().cloud__local_container_enabled.get(), true);
    settle();
    QCOMPARE(panel.ui.pull_command_label->text(), QStringLiteral("podman pull tavrix/tavrix:24.1.0"));
    QVERIFY(!panel.container_is_running);  // podman's "info" fails: not running
    QVERIFY(!panel.ui.container_not_ready_widget->isHidden());
    QVERIFY(region_before);
    QVERIFY(has_local_container_region());
    panel.save();
    QCOMPARE(core_conf_glbl().container__engine.get(), QStringLiteral("podman"));
    QCOMPARE(core_conf_glbl().cloud__local_container_enabled.get(), false);
    QVERIFY(!has_local_container_region());
  }

  // A stored engine in another letter case matches neither item: logged, the combo left, the next save writes it.
  void unknown_stored_engine() {
    fake_program(QStringLiteral("docker"), 0);
    core_conf_glbl().container__engine.set(QStringLiteral("Docker"));
    SettingsContainerWidget panel(nullptr);
    // "Docker" here is the text of the combo's item, not the stored value. Stored names are lower
    // case, as the save below shows.
    QCOMPARE(panel.ui.container_eng_combo->currentText(), QStringLiteral("Docker"));
    QVERIFY(log_count(QStringLiteral("Unknown engine Docker in core.conf")) > 0);
    settle();
    panel.save();
    QCOMPARE(core_conf_glbl().container__engine.get(), QStringLiteral("docker"));
  }

  // Pull runs the command in a terminal when one exists; without one it shows the command to run by hand.
  void pull_data() {
    QTest::addColumn<bool>("terminal");
    QTest::addColumn<QString>("title");
    QTest::newRow("terminal") << true << "Starting pull";
    QTest::newRow("no terminal") << false << "";
  }
  void pull() {
    QFETCH(bool, terminal);
    QFETCH(QString, title);
    fake_program(QStringLiteral("docker"), 0);
    const QString record = QDir(bin).filePath(QStringLiteral("xterm.args"));
    // Without this script the folder on PATH has no terminal program, which is the "no terminal"
    // row.
    if (terminal) fake_program(QStringLiteral("xterm"), 0, record);
    SettingsContainerWidget panel(nullptr);
    settle();
    const QString command = panel.ui.pull_command_label->text();
    QCOMPARE(command, QStringLiteral("docker pull tavrix/tavrix:24.1.0"));
    panel.ui.pull_button->click();
    QCOMPARE(boxes.texts().size(), 1);
    if (terminal) {
      QCOMPARE(boxes.titles().first(), title);
      QVERIFY(boxes.texts().first().startsWith(QStringLiteral("Opening a terminal window to start pulling")));
      // The terminal is a process of its own and may write its file after the click has returned.
      // Until then the lambda yields an empty string and the comparison below polls for up to 10
      // s; trimmed() drops the newline that echo adds.
      const auto recorded = [&] {
        QFile f(record);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
      };
      QTRY_COMPARE_WITH_TIMEOUT(recorded(), QStringLiteral("-e docker pull tavrix/tavrix:24.1.0"), 10000);
    } else {
      QVERIFY2(
          boxes.texts().first().contains(QStringLiteral("Could not open the terminal window to pull container image.")),
          qPrintable(boxes.texts().first()));
      QVERIFY(boxes.texts().first().endsWith(QStringLiteral("run the below command:\n\n") + command));
    }
  }

  // The Container page saves through its panel and always passes.
  void container_page_saves_its_panel() {
    fake_program(QStringLiteral("docker"), 0);
    SettingsContainerTab page(nullptr, [] {});
    QCOMPARE(page.objectName(), QStringLiteral("settings_container_tab"));
    QVERIFY(page.scroll_area->isAncestorOf(page.container_conf_widget));
    settle();
    // The change stays in the widget until on_save(). verify() comes first, in the order the
    // dialog uses for its pages.
    page.container_conf_widget->ui.enable_containers_check->setChecked(false);
    QCOMPARE(core_conf_glbl().cloud__local_container_enabled.get(), true);
    QVERIFY(page.verify());
    page.on_save();
    QCOMPARE(core_conf_glbl().cloud__local_container_enabled.get(), false);
  }
};

// The test functions are private slots found through the meta-object system. Their classes are
// declared in a source file, so the generated moc code has to be included at its end.
QTEST_MAIN(TestSettingsContainer)
#include "tst_settings_container.moc"
