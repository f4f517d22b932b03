/*
 * Shows the saved AWS accounts in a combobox and keeps the details, the current account and the
 * change flag in step with the selected row. Filling the combobox drives the same handler as a
 * user's choice, so refresh_ui also loads the details. Registration and deletion go to the cloud
 * manager and then rebuild the view through refresh_ui. The default index is written only by
 * save(), and only after cloud_user_list_changed was set.
 */
#include "settings/settings_aws_panel.h"

#include <QSignalBlocker>

#include "cloud/add_cloud_user_dialog.h"
#include "cloud/cloud_app_manager.h"
#include "tavrixcore/cloud_def/cloud_region.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/log_manager.h"

using tavrixcore::CloudConf;

namespace {

// One runner is shared by all panels. As a function-local static it is built on first use, and
// while it is empty the dialog runs through exec().
SettingsAWSUserWidget::DialogRunner& dialog_runner() {
  static SettingsAWSUserWidget::DialogRunner runner;
  return runner;
}

}  // namespace

SettingsAWSUserWidget::SettingsAWSUserWidget(QWidget* parent, std::function<void()> cloud_user_list_changed_callback)
    : SettingsWidget(parent), _cloud_user_list_changed_callback(std::move(cloud_user_list_changed_callback)) {
  ui.setupUi(this);
  // Connected before refresh_ui(), because filling the combobox must reach the handler that binds
  // the details and sets the current account.
  connect(ui.config_combobox, &QComboBox::currentIndexChanged, this, [this] { _on_selected_cloud_config_changed(); });
  connect(ui.create_user_button, &QPushButton::clicked, this, [this] { on_show_add_cloud_user_dialog(); });
  connect(ui.delete_push_button, &QPushButton::clicked, this, [this] { on_delete_user(); });
  refresh_ui();
}

void SettingsAWSUserWidget::set_dialog_runner(DialogRunner runner) { dialog_runner() = std::move(runner); }

QString SettingsAWSUserWidget::masked_key(const QString& key) {
  // At 6 characters the two ends together would spell out the whole key, so such a short key shows
  // nothing.
  if (key.size() <= 6) return {};
  return key.left(3) + QStringLiteral("...") + key.right(3);
}

std::optional<CloudConf> SettingsAWSUserWidget::_get_default_cloud_conf() const {
  return cloud_node_mgr->get_default_cloud_conf();
}

void SettingsAWSUserWidget::refresh_ui() {
  if (!core_conf.cloud_config_list.get().isEmpty()) {
    _prepare_ui_for_existing_user();
  } else {
    _prepare_ui_for_new_user();
  }
}

void SettingsAWSUserWidget::_prepare_ui_for_new_user() {
  _set_new_user_controls_visible(true);
  _set_existing_user_controls_visible(false);
}

void SettingsAWSUserWidget::_prepare_ui_for_existing_user() {
  _populate_cloud_config_combobox();
  _set_new_user_controls_visible(false);
  _set_existing_user_controls_visible(true);
}

void SettingsAWSUserWidget::_set_new_user_controls_visible(bool visible) {
  ui.create_aws_acct_group_box->setVisible(visible);
  ui.new_user_group_box->setVisible(visible);
}

void SettingsAWSUserWidget::_set_existing_user_controls_visible(bool visible) {
  ui.existing_user_group_box->setVisible(visible);
}

// The first row added becomes current by itself and the default is selected at the end. With three
// accounts and a stored default of 2, the accounts take rows 0 to 2, the create entry takes row 3,
// and the handler runs for row 0 and then for row 2. A stored default outside the list leaves row
// 0 selected.
void SettingsAWSUserWidget::_populate_cloud_config_combobox() {
  ui.config_combobox->clear();
  std::optional<int> default_index;
  const int stored_default = core_conf.cloud__default_config_index.get();
  const QList<CloudConf> list = cloud_node_mgr->get_cloud_config_list();
  for (int i = 0; i < list.size(); ++i) {
    const CloudConf& c = list.at(i);
    QString text = c.user_name + QStringLiteral(" - ") + c.account_id + QStringLiteral(" - [") + c.cloud_region_name +
                   QStringLiteral("]");
    if (stored_default == i) {
      text += QStringLiteral(" - (Default)");
      default_index = i;
    }
    // The row carries its position in the account list. The selection handler uses it as an index
    // into core_conf.cloud_config_list, so both lists must keep the same order.
    ui.config_combobox->addItem(text, i);
  }
  ui.config_combobox->addItem(CREATE_NEW_TEXT, -1);
  if (default_index) ui.config_combobox->setCurrentIndex(*default_index);
}

// Nothing means that no row is current, as after clear(); -1 is a real answer and stands for the
// create entry.
std::optional<int> SettingsAWSUserWidget::_get_selected_cloud_user_list_index() const {
  if (ui.config_combobox->currentIndex() < 0) return std::nullopt;
  return ui.config_combobox->currentData().toInt();
}

void SettingsAWSUserWidget::_on_selected_cloud_config_changed() {
  const std::optional<int> p = _get_selected_cloud_user_list_index();
  if (!p) return;
  if (*p == -1) {
    _set_cloud_combo_default_index();
    on_show_add_cloud_user_dialog();
    return;
  }
  const QList<QVariantMap> stored = core_conf.cloud_config_list.get();
  // The list is read afresh here, so the row's number is checked against its present size before
  // it is used.
  if (*p < 0 || *p >= stored.size()) return;
  // Set for each valid selection, those made while the combobox is being filled included.
  cloud_user_list_changed = true;
  _current_selected_cloud_config = CloudConf::from_conf_dict(stored.at(*p));
  _bind_selected_cloud_conf_data(*_current_selected_cloud_config);
}

void SettingsAWSUserWidget::_set_cloud_combo_default_index() {
  const int stored_default = core_conf.cloud__default_config_index.get();
  if (stored_default < 0) return;
  const QSignalBlocker block(ui.config_combobox);
  ui.config_combobox->setCurrentIndex(stored_default);
}

void SettingsAWSUserWidget::_bind_selected_cloud_conf_data(const CloudConf& cloud_conf) {
  const auto r = cloud_conf.cloud_region();
  // An account whose region is not found still shows the region name stored with it.
  ui.region_value_label->setText(r ? r->long_name + QStringLiteral(" [") + r->name + QStringLiteral("]")
                                   : cloud_conf.cloud_region_name);
  ui.profile_value_label->setText(cloud_conf.profile);
  const bool has_profile = !cloud_conf.profile.isEmpty();
  ui.profile_value_label->setVisible(has_profile);
  ui.profile_label->setVisible(has_profile);
  ui.account_id_value_label->setText(cloud_conf.account_id);
  ui.username_value_label->setText(cloud_conf.user_name);
  ui.access_key_value_label->setText(masked_key(cloud_conf.access_key));
  ui.secret_key_value_label->setText(masked_key(cloud_conf.secret_key));
}

void SettingsAWSUserWidget::on_show_add_cloud_user_dialog(std::shared_ptr<tavrixcore::CloudRegion> preset_region,
                                                          const std::optional<QString>& access_key,
                                                          const std::optional<QString>& secret_key,
                                                          const QString& source_note) {
  AddCloudUserDialog dialog(this, preset_region, access_key, secret_key, source_note);
  // A cancelled dialog leaves the list, the region and the change flag untouched.
  const bool accepted = dialog_runner() ? dialog_runner()(dialog) : dialog.exec() == QDialog::Accepted;
  if (!accepted) return;
  const auto saved = _get_default_cloud_conf();
  logger.debug(QStringLiteral("User Saved : ") + (saved ? saved->user_name : QString()));
  // Keeping the region marks a registration: save() rebuilds the regions only when it is set.
  region = dialog.region;
  refresh_ui();
  cloud_user_list_changed = true;
  // Called after refresh_ui(), so the owner reacts to the panel as it now looks.
  if (_cloud_user_list_changed_callback) _cloud_user_list_changed_callback();
}

void SettingsAWSUserWidget::on_delete_user() {
  if (!_current_selected_cloud_config) return;
  const auto answer = alert_box.question(QStringLiteral("Delete the AWS account ") + ui.config_combobox->currentText() +
                                             QStringLiteral("? Its saved keys will be removed."),
                                         {}, QStringLiteral("Delete AWS account"), std::nullopt,
                                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
  if (answer != QMessageBox::Yes) return;
  if (!cloud_node_mgr->delete_cloud_config(*_current_selected_cloud_config)) return;
  // Must come before refresh_ui(): when the last account is gone the combobox is not refilled, and
  // nothing else would clear the deleted account as the current one.
  _current_selected_cloud_config.reset();
  refresh_ui();
}

void SettingsAWSUserWidget::save() {
  if (!cloud_user_list_changed) return;
  // With no account left the hidden list names none: the position the deletion left stays as it is.
  if (core_conf.cloud_config_list.get().isEmpty()) return;
  const std::optional<int> index = _get_selected_cloud_user_list_index();
  if (!index) return;
  core_conf.cloud__default_config_index = *index;
  // Choosing another default without a registration writes the index but does not rebuild the
  // regions.
  if (region) cloud_node_mgr->refresh_regions();
}
