/*
 * Drives the container settings panel from three background checks: whether the engine runs, which
 * worker images it holds, and which image version suits the application. The first two store their
 * answers in shared fields, and _show_image_section combines these, so they may finish in either
 * order. The third only updates the pull command and may offer the download page. The checks use
 * the engine shown in the combobox, which need not be saved yet. save() writes the engine and the
 * switch before the regions are rebuilt.
 */
#include "settings/settings_container_widget.h"

#include <QDesktopServices>
#include <QRegularExpression>
#include <QUrl>

#include "cloud/cloud_app_manager.h"
#include "foundation/app_def.h"
#include "settings/container_check_threads.h"
#include "tavrixcore/containers/container_helper.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/util/os_helper.h"
#include "widgets/get_available_container_image_versions_thread.h"

const QString SettingsContainerWidget::PULL_CONTAINER_IMG_TEMPLATE =
    QStringLiteral("ENGINE pull ") + tavrixcore::CoreDef::WORKER_IMAGE_REPOSITORY + QStringLiteral(":VERSION");
const QString SettingsContainerWidget::CONTAINER_HELP_URL =
    QStringLiteral("tavrix-docs:setup/index.html#local-container");
const QString SettingsContainerWidget::DOWNLOAD_PAGE_URL = QStringLiteral("tavrix-docs:download/index.html");

SettingsContainerWidget::SettingsContainerWidget(QWidget* parent) : SettingsWidget(parent) {
  ui.setupUi(this);
  // The signals are not connected yet: showing the configured engine saves nothing.
  refresh_ui();
  // A usable command stands here until the version check answers; if that check fails, this one
  // stays.
  ui.pull_command_label->setText(_pull_command(QStringLiteral("docker"), QStringLiteral("latest")));
  // _show_image_section overwrites both texts, so the form's own wording is kept to be put back
  // when no image can be shown.
  tvx_container_image_label_original_text = ui.tvx_container_image_label->text();
  pull_button_original_text = ui.pull_button->text();
  ui.enable_containers_check->setChecked(core_conf.cloud__local_container_enabled);
  // Called by hand because the checkbox is connected to clicked, which setChecked() does not emit.
  _on_enable_containers_check();
  _create_event_handlers();
}

void SettingsContainerWidget::_create_event_handlers() {
  connect(ui.refresh_container_status_button, &QPushButton::clicked, this, [this] { _on_refresh_container_status(); });
  connect(ui.refresh_tvx_container_images_button, &QPushButton::clicked, this,
          [this] { _on_refresh_tvx_container_image_status(); });
  // This signal also fires when code changes the text, so a later refresh_ui() that switches the
  // engine starts the checks through it too.
  connect(ui.container_eng_combo, &QComboBox::currentTextChanged, this, [this] { _on_container_eng_combo_changed(); });
  connect(ui.pull_button, &QPushButton::clicked, this, [this] { _on_run_pull_command(); });
  connect(ui.enable_containers_check, &QCheckBox::clicked, this, [this] { _on_enable_containers_check(); });
}

QString SettingsContainerWidget::_pull_command(const QString& engine, const QString& version) const {
  // replace() works in place, hence the copy of the template. With "podman" and "1.4.0" the result
  // is "podman pull <worker image>:1.4.0".
  return QString(PULL_CONTAINER_IMG_TEMPLATE)
      .replace(QStringLiteral("ENGINE"), engine)
      .replace(QStringLiteral("VERSION"), version);
}

void SettingsContainerWidget::refresh_ui() {
  const std::optional<QString> engine = core_conf.container__engine.get();
  if (engine == QStringLiteral("docker")) {
    ui.container_eng_combo->setCurrentText(QStringLiteral("Docker"));
  } else if (engine == QStringLiteral("podman")) {
    ui.container_eng_combo->setCurrentText(QStringLiteral("Podman"));
  } else {
    // An unset engine equals neither name and is logged as "None". The combobox keeps its row, and
    // the checks below ask that engine.
    logger.error(QStringLiteral("Unknown engine ") + engine.value_or(QStringLiteral("None")) +
                 QStringLiteral(" in core.conf"));
  }
  // The checks ask the engine the combo shows.
  _on_refresh_container_status();
  _on_refresh_tvx_container_image_status();
}

void SettingsContainerWidget::save() {
  // Stored in lower case, since refresh_ui() compares with "docker" and "podman" exactly.
  core_conf.container__engine.set(ui.container_eng_combo->currentText().toLower());
  core_conf.cloud__local_container_enabled.set(ui.enable_containers_check->isChecked());
  // Comes last, so that the rebuild finds both new values in the configuration.
  cloud_node_mgr->refresh_regions();
}

void SettingsContainerWidget::_on_container_eng_combo_changed() {
  // Checked at once, written only when the dialog's OK saves every page.
  _on_refresh_container_status();
  _on_refresh_tvx_container_image_status();
}

QString SettingsContainerWidget::_chosen_engine() const { return ui.container_eng_combo->currentText().toLower(); }

void SettingsContainerWidget::_on_enable_containers_check() {
  const bool enabled = ui.enable_containers_check->isChecked();
  ui.container_header_ok_img_label->setVisible(enabled);
  ui.tvx_image_groupbox->setVisible(enabled);
  ui.container_engine_widget->setVisible(enabled);
  // container_is_running starts as false, so an enabled page shows the not-ready part until a
  // check reports a running engine.
  ui.container_not_ready_widget->setVisible(enabled && !container_is_running);
}

void SettingsContainerWidget::_on_refresh_container_status() { _start_check_container_status_thread(); }

void SettingsContainerWidget::_on_refresh_tvx_container_image_status() {
  _start_check_tvx_container_image_thread();
  _start_check_tvx_available_container_image_thread();
}

void SettingsContainerWidget::_start_check_container_status_thread() {
  auto* job = new CheckContainerStatusThread(this);
  // The engine is read from the combobox here, before the job starts, so the worker thread never
  // has to touch the widget.
  job->container_helper = tavrixcore::ContainerHelper(_chosen_engine());
  thread_manager.start_thread(job, [this](TVXThread* done) { _check_container_status_thread_finished(done); });
}

void SettingsContainerWidget::_start_check_tvx_container_image_thread() {
  auto* job = new CheckTvxContainerImagesThread(this);
  job->container_helper = tavrixcore::ContainerHelper(_chosen_engine());
  thread_manager.start_thread(job, [this](TVXThread* done) { _check_tvx_container_image_thread_finished(done); });
}

void SettingsContainerWidget::_start_check_tvx_available_container_image_thread() {
  thread_manager.start_thread(new GetAvailableContainerImageVersionsThread(this),
                              [this](TVXThread* job) { _check_tvx_available_container_image_thread_finished(job); });
}

void SettingsContainerWidget::_check_container_status_thread_finished(TVXThread* check_container_status_thread) {
  auto* job = qobject_cast<CheckContainerStatusThread*>(check_container_status_thread);
  if (!job) return;
  // A failed check (no engine installed) shows the engine as not running: every label is set either way.
  if (!job->success()) logger.error(QStringLiteral("CheckContainerStatusThread failed. ") + job->op_result.msgs_text());
  // A failed check and a stopped engine both leave container_is_running false; engine_missing
  // tells them apart, because the image section words the two cases differently.
  engine_missing = !job->success();
  status_known = true;
  container_is_running = job->success() && job->container_is_running;
  ui.container_header_ok_img_label->setVisible(container_is_running);
  ui.container_ready_label->setVisible(container_is_running);
  ui.container_not_ready_widget->setVisible(!container_is_running);
  // Versions found earlier are dropped when the engine cannot be asked. For an engine that is
  // merely stopped they are kept but not shown, and they appear again once a status check finds it
  // running.
  if (!job->success()) last_image_versions.reset();
  _show_image_section();
}

void SettingsContainerWidget::_check_tvx_container_image_thread_finished(TVXThread* check_tvx_container_image_thread) {
  auto* job = qobject_cast<CheckTvxContainerImagesThread*>(check_tvx_container_image_thread);
  if (!job) return;
  if (!job->success()) {
    logger.error(QStringLiteral("CheckTvxContainerImagesThread failed. ") + job->op_result.msgs_text());
    // No value stands for a failed check and an empty list for an engine without images; the image
    // section treats both as no image found.
    _update_ui_for_existing_images(std::nullopt);
    return;
  }
  _update_ui_for_existing_images(job->image_versions);
}

void SettingsContainerWidget::_update_ui_for_existing_images(const std::optional<QStringList>& image_versions) {
  last_image_versions = image_versions;
  _show_image_section();
}

// Picks one of three texts from the stored answers. A running engine with versions "1.3" and "1.4"
// lists "1.3, 1.4"; a stopped engine asks the user to start it; anything else brings back the
// form's text. That last case covers a missing engine, a running one without images, and the time
// before the first status answer, even if the image check has already found some.
void SettingsContainerWidget::_show_image_section() {
  const bool images_found = last_image_versions && !last_image_versions->isEmpty();
  const bool images_exist = status_known && container_is_running && !engine_missing && images_found;
  ui.tvx_container_header_ok_img_label->setVisible(images_exist);
  ui.pull_button->setText(images_exist ? QStringLiteral(" Pull a fresh container image") : pull_button_original_text);
  if (images_exist) {
    QStringList escaped;
    // The label text is HTML, so each version is escaped to appear literally instead of being read
    // as markup.
    for (const QString& version : *last_image_versions) escaped << version.toHtmlEscaped();
    ui.tvx_container_image_label->setText(
        QStringLiteral("<html><head/><body>\n            <p>You have successfully pulled image(s): ") +
        escaped.join(QStringLiteral(", ")) +
        QStringLiteral("</p><p>You can view and start Cloud Workers by clicking the Cloud button on the toolbar.</p>"
                       "<p>To troubleshoot issues, please run the below command or <a href=\"") +
        CONTAINER_HELP_URL + QStringLiteral("\">view container\n            help page</a>.</p></body></html>"));
    return;
  }
  // An engine that does not run shows none of its images: nothing is said about them until it runs.
  if (status_known && !container_is_running && !engine_missing) {
    ui.tvx_container_image_label->setText(
        QStringLiteral("<html><head/><body><p><span style=\" font-weight:700;\">The container images cannot be "
                       "checked while the container engine is not running.</span></p><p>Start the engine and click "
                       "refresh, or see the <a href=\"") +
        CONTAINER_HELP_URL + QStringLiteral("\">container setup guide.</a></p></body></html>"));
    return;
  }
  ui.tvx_container_image_label->setText(tvx_container_image_label_original_text);
}

void SettingsContainerWidget::_check_tvx_available_container_image_thread_finished(
    TVXThread* check_tvx_available_container_image_thread) {
  auto* job = qobject_cast<GetAvailableContainerImageVersionsThread*>(check_tvx_available_container_image_thread);
  if (!job) return;
  if (!job->success()) {
    logger.error(QStringLiteral("GetAvailableContainerImageVersionsThread failed. ") + job->op_result.msgs_text());
    return;
  }
  // Done before the question below, so the command is already up to date while the user is being
  // asked.
  _update_ui_for_available_versions(job->latest_suitable_image_v);
  // Set only when there is a newer version to report; without it the check ends silently.
  if (!job->latest_possible_image_v) return;
  const auto answer = alert_box.question(
      QStringLiteral("A newer Tavrix AI Cloud Worker version ") + *job->latest_possible_image_v +
          QStringLiteral(" is available and it is not compatible with your app version ") + AppDef::APP_VERSION +
          QStringLiteral("\n\nWould you like to open the download page to update your app?"),
      {}, QStringLiteral("New version available"), std::nullopt, alert_box.Yes | alert_box.No, alert_box.Yes,
      QStringLiteral(":/rc/img/tavrix_32_32.png"));
  if (answer == alert_box.Yes) QDesktopServices::openUrl(QUrl(DOWNLOAD_PAGE_URL));
}

void SettingsContainerWidget::_update_ui_for_available_versions(const QString& latest_suitable_image_v) {
  // The whole text must be 1 to 128 letters, digits, "_", "." or "-": "1.4.0" passes, while an
  // empty text or "1.4 beta" with its space does not.
  static const QRegularExpression image_tag(QStringLiteral("^[A-Za-z0-9_.-]{1,128}$"));
  if (!image_tag.match(latest_suitable_image_v).hasMatch()) {
    logger.error(
        QStringLiteral("The Cloud Worker image version found is not a valid image tag; the pull command "
                       "was left as it was"));
    return;
  }
  // The engine is read when the answer arrives. Changing the combobox starts this check again, and
  // its successful answer puts the newly chosen engine into the command.
  ui.pull_command_label->setText(
      _pull_command(ui.container_eng_combo->currentText().toLower(), latest_suitable_image_v));
}

void SettingsContainerWidget::_on_run_pull_command() {
  // Taken from the label, so the command that runs is the one the user sees, engine name included.
  const QString command = ui.pull_command_label->text();
  const QString window =
      tavrixcore::OSHelper::is_windows() ? QStringLiteral("command prompt") : QStringLiteral("terminal");
  try {
    tavrixcore::ContainerHelper().pull_image(command);
    // Reached only if pull_image() did not throw. It announces the start of the pull, not its end,
    // so the user is told to refresh the page afterwards.
    alert_box.information(
        QStringLiteral("Opening a ") + window +
            QStringLiteral(" window to start pulling the container image.\n\nDepending on your internet speed, the "
                           "download can take anywhere between 5 to 20 minutes.\n\nOnce the pull is completed, "
                           "please open this page and click refresh."),
        {}, QStringLiteral("Starting pull"), std::nullopt, QStringLiteral(":/rc/img/toolbar/cloud.png"));
  } catch (...) {
    // The command is repeated in the message so that the user can run it by hand. The exception's
    // text has to be fetched inside this handler, while the exception is still current.
    alert_box.error(QStringLiteral("Could not open the ") + window +
                        QStringLiteral(" window to pull container image.\n\nPlease open a new ") + window +
                        QStringLiteral(" window and run the below command:\n\n") + command,
                    tavrixcore::Err::current_exception_user_text());
  }
}
