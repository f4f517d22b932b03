#include "cloud/add_cloud_user_dialog.h"

#include <QDesktopServices>
#include <QPushButton>
#include <QUrl>

#include "cloud/account_registration_jobs.h"
#include "cloud/cloud_app_manager.h"
#include "cloud/cloud_app_manager_factory.h"
#include "foundation/icon_manager.h"
#include "tavrixcore/cloud_conf/cloud_conf.h"
#include "tavrixcore/cloud_conf/cloud_conf_manager.h"
#include "tavrixcore/cloud_def/aws_cloud_auth.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/op_result.h"
#include "tavrixcore/core_def/tvx_docs_page_url.h"

using tavrixcore::OPResultErrorCode;

namespace {

AddCloudUserDialog::ProfileLister& profile_lister() {
  static AddCloudUserDialog::ProfileLister lister;
  return lister;
}

const QString COULD_NOT_READ_AUTH = QStringLiteral("Could not read cloud auth info");
const QString COULD_NOT_SAVE = QStringLiteral("Could not save AWS user info");

}  // namespace

AddCloudUserDialog::AddCloudUserDialog(QWidget* parent, std::shared_ptr<tavrixcore::CloudRegion> region,
                                       const std::optional<QString>& access_key,
                                       const std::optional<QString>& secret_key, const QString& source_note)
    : TVXDialog(parent), cloud_node_mgr(CloudAppManagerFactory::get_singleton()), region(std::move(region)) {
  ui.setupUi(this);
  ui.aws_secret_key_edit->setEchoMode(QLineEdit::EchoMode::Password);
  setWindowIcon(icons().cloud_icon);
  if (!source_note.isEmpty()) {
    source_note_label = new QLabel(source_note, this);
    source_note_label->setObjectName(QStringLiteral("source_note_label"));
    source_note_label->setWordWrap(true);
    if (auto* box = qobject_cast<QVBoxLayout*>(layout())) box->insertWidget(1, source_note_label);
  }
  _setup_ui();
  _create_event_handlers();
  if (access_key && !access_key->isEmpty()) ui.aws_access_key_edit->setText(*access_key);
  if (secret_key && !secret_key->isEmpty()) ui.aws_secret_key_edit->setText(*secret_key);
}

AddCloudUserDialog::~AddCloudUserDialog() {
  // Nobody takes the result any more.
  if (_running_job) _running_job->requestInterruption();
}

void AddCloudUserDialog::set_profile_lister(ProfileLister lister) { profile_lister() = std::move(lister); }

void AddCloudUserDialog::_setup_ui() {
  _initialize_ui_visibility();
  _load_regions();
  _initialize_local_profile();
  adjustSize();
}

void AddCloudUserDialog::_initialize_ui_visibility() {
  _change_visibility_access_key_controls(false);
  _change_visibility_create_new_user_controls(false);
  _disable_mfa();
  _hide_process_message();
}

void AddCloudUserDialog::_load_regions() {
  ui.cloud_region_combo->addItem(QStringLiteral("Please select"));
  for (const auto& r : tavrixcore::CloudRegions::get_aws_regions()) {
    _regions.append(r);
    ui.cloud_region_combo->addItem(r->long_name + QStringLiteral("  [") + r->name + QStringLiteral("] "),
                                   r->hash_key());
  }
  if (!region) return;
  // The same region may come as another object: it is found by its identity, not by its address.
  const int index = ui.cloud_region_combo->findData(region->hash_key());
  if (index != -1) ui.cloud_region_combo->setCurrentIndex(index);
}

QStringList AddCloudUserDialog::_get_aws_local_profiles() {
  if (profile_lister()) return profile_lister()();
  return tavrixcore::CloudConfManager().list_local_aws_profiles();
}

void AddCloudUserDialog::_initialize_local_profile() {
  const QStringList profiles = _get_aws_local_profiles();
  if (!profiles.isEmpty()) {
    _set_aws_local_profile_combobox_items(profiles);
    return;
  }
  ui.aws_local_profile_label->hide();
  ui.aws_local_profile_combobox->hide();
  ui.i_will_enter_my_credentials_checkbox->hide();
  _change_visibility_access_key_controls(true);
}

void AddCloudUserDialog::_set_aws_local_profile_combobox_items(const QStringList& profiles) {
  ui.aws_local_profile_combobox->clear();
  for (const QString& p : profiles) ui.aws_local_profile_combobox->addItem(p, p);
}

void AddCloudUserDialog::_create_event_handlers() {
  connect(ui.button_box, &QDialogButtonBox::accepted, this, [this] { _on_ok(); });
  connect(ui.button_box, &QDialogButtonBox::rejected, this, [this] { _on_cancel(); });
  connect(ui.create_new_user_checkbox, &QCheckBox::stateChanged, this,
          [this] { _on_create_new_user_checkbox_changed(); });
  connect(ui.i_will_enter_my_credentials_checkbox, &QCheckBox::stateChanged, this,
          [this] { _on_i_will_enter_my_credentials_checkbox_changed(); });
  connect(ui.no_cloud_account_button, &QPushButton::clicked, this, [this] { _on_no_cloud_account_button(); });
}

void AddCloudUserDialog::_on_create_new_user_checkbox_changed() {
  _change_visibility_create_new_user_controls(ui.create_new_user_checkbox->isChecked());
}

void AddCloudUserDialog::_on_i_will_enter_my_credentials_checkbox_changed() {
  const bool manual = ui.i_will_enter_my_credentials_checkbox->isChecked();
  _change_visibility_access_key_controls(manual);
  _change_enabled_state_local_profile(!manual);
}

void AddCloudUserDialog::_disable_mfa() {
  ui.enable_mfa_check->hide();
  ui.mfa_label->hide();
  ui.mfe_edit->hide();
  ui.mfe_edit->setText(QString());
}

void AddCloudUserDialog::_open_setup_guide() {
  QDesktopServices::openUrl(QUrl(tavrixcore::TVXDocsPageUrl::CLOUD_ACTIVATION()));
}

void AddCloudUserDialog::_on_no_cloud_account_button() {
  const auto answer = alert_box.question(
      QStringLiteral("If you do not have an Amazon Web Services (AWS) account you can create one for free.\n\nWould "
                     "you like to view the setup guide?"),
      {}, QStringLiteral("Cloud account needed"), std::nullopt, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes,
      QStringLiteral(":/rc/img/toolbar/cloud.png"));
  if (answer == alert_box.Yes) _open_setup_guide();
}

bool AddCloudUserDialog::_uses_profile() const {
  return ui.aws_local_profile_combobox->count() > 0 && !ui.i_will_enter_my_credentials_checkbox->isChecked();
}

std::shared_ptr<tavrixcore::CloudAuth> AddCloudUserDialog::_get_selected_cloud_auth() {
  if (_uses_profile()) {
    const auto conf = cloud_node_mgr->get_aws_conf_from_profile(ui.aws_local_profile_combobox->currentText());
    if (conf && conf->is_ready()) return conf->cloud_auth();
    return nullptr;
  }
  return std::make_shared<tavrixcore::AWSCloudAuth>(ui.aws_access_key_edit->text(), ui.aws_secret_key_edit->text());
}

void AddCloudUserDialog::_on_cancel() { close(); }

void AddCloudUserDialog::reject() {
  // A job still running is asked to stop: after that it creates no user and saves nothing.
  if (_running_job) {
    logger().debug(QStringLiteral("Cancel asks the running account job to stop"));
    _running_job->requestInterruption();
  }
  TVXDialog::reject();
}

bool AddCloudUserDialog::_validate() {
  bool is_valid = true;
  auto require = [&](QLineEdit* edit) {
    if (!edit->text().isEmpty()) return;
    _set_control_in_valid(edit);
    is_valid = false;
  };
  if (!_uses_profile()) {
    require(ui.aws_access_key_edit);
    require(ui.aws_secret_key_edit);
  }
  if (ui.create_new_user_checkbox->isChecked()) {
    require(ui.username_edit);
    require(ui.email_edit);
  }
  if (!_selected_cloud_region_def()) {
    _set_control_in_valid(ui.cloud_region_combo);
    return false;
  }
  return is_valid;
}

void AddCloudUserDialog::_set_control_in_valid(QWidget* widget) {
  widget_animator.set_animation_to_widget(widget, QStringLiteral("border: 1px solid red"));
}

void AddCloudUserDialog::_change_visibility_access_key_controls(bool visible) {
  for (QWidget* w : {static_cast<QWidget*>(ui.aws_access_key_edit), static_cast<QWidget*>(ui.aws_access_key_label),
                     static_cast<QWidget*>(ui.aws_secret_key_edit), static_cast<QWidget*>(ui.aws_secret_key_label)})
    w->setVisible(visible);
}

void AddCloudUserDialog::_change_visibility_create_new_user_controls(bool visible) {
  for (QWidget* w : {static_cast<QWidget*>(ui.username_edit), static_cast<QWidget*>(ui.username_label),
                     static_cast<QWidget*>(ui.email_edit), static_cast<QWidget*>(ui.email_label),
                     static_cast<QWidget*>(ui.is_tvx_admin_check)})
    w->setVisible(visible);
}

void AddCloudUserDialog::_change_enabled_state_local_profile(bool enabled) {
  ui.aws_local_profile_combobox->setEnabled(enabled);
  ui.aws_local_profile_label->setEnabled(enabled);
}

void AddCloudUserDialog::_change_enabled_state_button_box(bool enabled) {
  if (QPushButton* ok = ui.button_box->button(QDialogButtonBox::Ok)) ok->setEnabled(enabled);
}

void AddCloudUserDialog::_show_process_message(const QString& message) {
  ui.process_status_label->setText(message);
  ui.process_status_label->show();
}

void AddCloudUserDialog::_hide_process_message() { ui.process_status_label->hide(); }

std::shared_ptr<tavrixcore::CloudRegion> AddCloudUserDialog::_selected_cloud_region_def() const {
  const int i = ui.cloud_region_combo->currentIndex() - 1;
  if (i < 0 || i >= _regions.size()) return nullptr;
  return _regions.at(i);
}

// ---- Registration ----

void AddCloudUserDialog::_on_ok() {
  if (!_validate()) return;
  if (ui.create_new_user_checkbox->isChecked()) {
    if (!_start_create_user_thread()) return;
    _show_process_message(QStringLiteral("Creating new user and saving your settings.."));
    _change_enabled_state_button_box(false);
    return;
  }
  if (!_start_save_user_info_thread()) return;
  _show_process_message(QStringLiteral("Saving your settings.."));
  _change_enabled_state_button_box(false);
}

bool AddCloudUserDialog::_start_save_user_info_thread() {
  try {
    const auto auth = _get_selected_cloud_auth();
    if (!auth || save_user_info_thread_is_running || _running_job) {
      alert_box.error(COULD_NOT_READ_AUTH);
      return false;
    }
    auto* job = new SaveUserInfoThread(this, _selected_cloud_region_def(), auth);
    save_user_info_thread_is_running = true;
    _running_job = job;
    thread_manager.start_thread(job, [this](TVXThread* t) { _user_info_save_finished(t); });
    return true;
  } catch (...) {
    save_user_info_thread_is_running = false;
    _running_job = nullptr;
    alert_box.error(COULD_NOT_SAVE, {}, {}, std::nullopt, true);
    logger().error(COULD_NOT_SAVE, true);
    return false;
  }
}

bool AddCloudUserDialog::_start_create_user_thread() {
  // Reported as a save start is: a refusal leaves OK enabled and no process message.
  try {
    const auto auth = _get_selected_cloud_auth();
    if (!auth || _running_job) {
      alert_box.error(COULD_NOT_READ_AUTH);
      return false;
    }
    auto* job = new CreateUserThread(this, _selected_cloud_region_def(), auth, ui.username_edit->text(),
                                     ui.email_edit->text(), ui.is_tvx_admin_check->isChecked());
    _running_job = job;
    thread_manager.start_thread(job, [this](TVXThread* t) { _create_user_thread_finished(t); });
    return true;
  } catch (...) {
    _running_job = nullptr;
    alert_box.error(QStringLiteral("Could not create the AWS user"), {}, {}, std::nullopt, true);
    logger().error(QStringLiteral("Could not create the AWS user"), true);
    return false;
  }
}

void AddCloudUserDialog::_user_info_save_finished(TVXThread* save_user_info_thread) {
  save_user_info_thread_is_running = false;
  _running_job = nullptr;
  logger().debug(QStringLiteral("User info thread finished."));
  const tavrixcore::OPResult op_result = save_user_info_thread->op_result;
  _hide_process_message();
  _change_enabled_state_button_box(true);
  if (op_result.success) {
    logger().debug(QStringLiteral("User info saved successfully."));
    accept();
    close();
    return;
  }
  const bool denied = op_result.error_code == OPResultErrorCode::ACCESS_DENIED;
  const QString msg = denied ? QStringLiteral(
                                   "Your AWS user does not have permission to access IAM user information. \n\nWould "
                                   "you like to open a browser tab to view our setup guide page?")
                             : QStringLiteral(
                                   "AWS user info could not be saved.\n\nWould you like to open a browser tab to view "
                                   "our setup guide page?");
  const QString title = denied ? QStringLiteral("AWS Unauthorised Operation") : QStringLiteral("AWS Error");
  const auto answer =
      alert_box.question(msg, op_result.msg, title, std::nullopt, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
  if (answer == alert_box.Yes) _open_setup_guide();
}

void AddCloudUserDialog::_create_user_thread_finished(TVXThread* create_user_thread) {
  _running_job = nullptr;
  logger().debug(QStringLiteral("User create finished"));
  _change_enabled_state_button_box(true);
  _hide_process_message();
  auto* job = qobject_cast<CreateUserThread*>(create_user_thread);
  if (create_user_thread->success()) {
    accept();
    close();
    return;
  }
  QString msg = QStringLiteral("We couldn't create a user for you. \n Please check details");
  if (job && job->user_created)
    msg += QStringLiteral("\n\n") + CreateUserThread::KEYS_WITHOUT_USER_TEXT.arg(job->username);
  const tavrixcore::OPResult& r = create_user_thread->op_result;
  alert_box.error(msg, r.msgs.isEmpty() ? r.msg : r.msgs_text());
}
