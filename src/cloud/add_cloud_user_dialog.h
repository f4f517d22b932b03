#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "foundation/thread_manager.h"
#include "ui_form_add_cloud_user.h"
#include "widgets/tvx_dialog.h"

class CloudAppManager;
namespace tavrixcore {
class CloudAuth;
class CloudRegion;
}  // namespace tavrixcore

// Registers an AWS account as the default cloud configuration: a region and the credentials to use (a local AWS
// profile or typed keys), optionally a new minimum-privileged AWS user made with them. OK starts a background job;
// exec() is accepted only after the job saved the account. Cancel asks a running job to stop. The secret key field
// is masked; keys never reach a log line or a message.
class AddCloudUserDialog : public TVXDialog {
  Q_OBJECT

 public:
  // region is preselected when an entry has the same hash_key; non-empty keys fill the key fields. A non-empty
  // source_note is shown above the form (where the values come from and what OK does).
  AddCloudUserDialog(QWidget* parent, std::shared_ptr<tavrixcore::CloudRegion> region = nullptr,
                     const std::optional<QString>& access_key = std::nullopt,
                     const std::optional<QString>& secret_key = std::nullopt, const QString& source_note = {});
  ~AddCloudUserDialog() override;

  // The note for values taken from an opened application file.
  inline static const QString FROM_FILE_NOTE = QStringLiteral(
      "The region and keys below come from the opened file. OK makes this account the default AWS account.");

  // The profile names of ~/.aws, in the order listed; tests put other lists in place (empty restores it).
  using ProfileLister = std::function<QStringList()>;
  static void set_profile_lister(ProfileLister lister);

  void reject() override;

  CloudAppManager* const cloud_node_mgr;
  // The caller's preset region; the dialog never changes it.
  const std::shared_ptr<tavrixcore::CloudRegion> region;
  ThreadManager thread_manager;
  bool save_user_info_thread_is_running = false;
  Ui_AddCloudUserDialog ui;
  QLabel* source_note_label = nullptr;

  // Form rules.
  static QStringList _get_aws_local_profiles();
  std::shared_ptr<tavrixcore::CloudAuth> _get_selected_cloud_auth();
  std::shared_ptr<tavrixcore::CloudRegion> _selected_cloud_region_def() const;
  bool _validate();
  void _on_no_cloud_account_button();
  void _on_cancel();

  // Registration.
  void _on_ok();
  bool _start_save_user_info_thread();
  bool _start_create_user_thread();
  bool job_running() const { return !_running_job.isNull(); }

 private:
  void _setup_ui();
  // True when the current local profile is the source of the credentials (not the typed keys).
  bool _uses_profile() const;
  void _initialize_ui_visibility();
  void _load_regions();
  void _initialize_local_profile();
  void _set_aws_local_profile_combobox_items(const QStringList& profiles);
  void _create_event_handlers();
  void _on_create_new_user_checkbox_changed();
  void _on_i_will_enter_my_credentials_checkbox_changed();
  void _disable_mfa();
  void _set_control_in_valid(QWidget* widget);
  void _change_visibility_access_key_controls(bool visible);
  void _change_visibility_create_new_user_controls(bool visible);
  void _change_enabled_state_local_profile(bool enabled);
  void _change_enabled_state_button_box(bool enabled);
  void _show_process_message(const QString& message);
  void _hide_process_message();
  void _open_setup_guide();
  void _user_info_save_finished(TVXThread* save_user_info_thread);
  void _create_user_thread_finished(TVXThread* create_user_thread);

  QList<std::shared_ptr<tavrixcore::CloudRegion>> _regions;
  QPointer<TVXThread> _running_job;
};
