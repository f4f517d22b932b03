#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "settings/settings_widget.h"
#include "tavrixcore/cloud_conf/cloud_conf.h"
#include "ui_form_pref_aws_user.h"

class AddCloudUserDialog;
namespace tavrixcore {
class CloudRegion;
}

// The AWS page's panel: the saved AWS accounts. With none it offers the registration; with some it lists them
// ("<user> - <account> - [<region>]", the default one marked " - (Default)"), shows the chosen one's details with
// masked keys and deletes it after a question. Registrations and deletions take effect at once; the chosen default
// is written by save().
class SettingsAWSUserWidget : public SettingsWidget {
  Q_OBJECT

 public:
  inline static const QString CREATE_NEW_TEXT = QStringLiteral(" (+) Create New  ");

  SettingsAWSUserWidget(QWidget* parent, std::function<void()> cloud_user_list_changed_callback);

  void refresh_ui();
  void save();

  // Opens the cloud account dialog, pre-filled with what is given (a region found by its hash_key, keys put into
  // the key fields, a note shown above the form), and refreshes the list after an accepted registration.
  void on_show_add_cloud_user_dialog(std::shared_ptr<tavrixcore::CloudRegion> region = nullptr,
                                     const std::optional<QString>& access_key = std::nullopt,
                                     const std::optional<QString>& secret_key = std::nullopt,
                                     const QString& source_note = {});
  // Asks first, then removes the shown account and its saved keys.
  void on_delete_user();

  // First three characters, "...", last three; empty for a key of at most 6 characters.
  static QString masked_key(const QString& key);

  // Runs the cloud account dialog in place of exec(); true when it was accepted. Tests drive the dialog with it;
  // empty restores exec().
  using DialogRunner = std::function<bool(AddCloudUserDialog&)>;
  static void set_dialog_runner(DialogRunner runner);

  Ui_SettingsAWSUserWidget ui;
  std::shared_ptr<tavrixcore::CloudRegion> region;
  bool cloud_user_list_changed = false;
  std::optional<tavrixcore::CloudConf> _current_selected_cloud_config;

 private:
  std::optional<tavrixcore::CloudConf> _get_default_cloud_conf() const;
  void _prepare_ui_for_new_user();
  void _prepare_ui_for_existing_user();
  void _set_new_user_controls_visible(bool visible);
  void _set_existing_user_controls_visible(bool visible);
  void _populate_cloud_config_combobox();
  void _on_selected_cloud_config_changed();
  void _bind_selected_cloud_conf_data(const tavrixcore::CloudConf& cloud_conf);
  void _set_cloud_combo_default_index();
  std::optional<int> _get_selected_cloud_user_list_index() const;

  std::function<void()> _cloud_user_list_changed_callback;
};
