/*
 * Copies the network settings from the core configuration into the form and back. Construction
 * fills the form; save() runs check() first, then stores each field and applies the proxy
 * settings.
 */
#include "settings/settings_network_widget.h"

#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_def/errors.h"

SettingsNetworkWidget::SettingsNetworkWidget(QWidget* parent) : SettingsWidget(parent) {
  ui.setupUi(this);
  refresh_ui();
}

void SettingsNetworkWidget::refresh_ui() {
  ui.bypass_ssl_verification->setChecked(core_conf.network__bypass_ssl_verification);
  // A setting without a value leaves its field untouched, so a later refresh does not clear text
  // already typed there.
  const auto fill = [](QLineEdit* edit, const std::optional<QString>& value) {
    if (value) edit->setText(*value);
  };
  fill(ui.aws_vpc_edit, core_conf.network__aws_custom_vpc);
  fill(ui.aws_subnet_edit, core_conf.network__aws_custom_subnet);
  fill(ui.proxy_host_edit, core_conf.network__proxy_host);
  fill(ui.proxy_port_edit, core_conf.network__proxy_port);
  fill(ui.proxy_user_edit, core_conf.network__proxy_user);
  // The stored password goes into both fields, so a page left unedited passes the comparison in
  // check().
  const std::optional<QString> password = core_conf.network__proxy_pwd;
  fill(ui.proxy_password_edit, password);
  fill(ui.proxy_password_repeat_edit, password);
  fill(ui.proxy_custom_ssh_edit, core_conf.network__proxy_custom_ssh);
}

void SettingsNetworkWidget::check() const {
  if (ui.proxy_password_edit->text() != ui.proxy_password_repeat_edit->text())
    throw tavrixcore::InvalidInputError(PASSWORDS_DIFFER);
  tavrixcore::CoreConf::check_proxy(ui.proxy_host_edit->text(), ui.proxy_port_edit->text());
}

void SettingsNetworkWidget::save() {
  // Must stay ahead of the first set(): when it throws, no setting has been changed.
  check();
  core_conf.network__bypass_ssl_verification.set(ui.bypass_ssl_verification->isChecked());
  core_conf.network__aws_custom_vpc.set(ui.aws_vpc_edit->text());
  core_conf.network__aws_custom_subnet.set(ui.aws_subnet_edit->text());
  core_conf.network__proxy_host.set(ui.proxy_host_edit->text());
  core_conf.network__proxy_port.set(ui.proxy_port_edit->text());
  core_conf.network__proxy_user.set(ui.proxy_user_edit->text());
  core_conf.network__proxy_pwd.set(ui.proxy_password_edit->text());
  // The store reads "%%" as "%".
  core_conf.network__proxy_custom_ssh.set(ui.proxy_custom_ssh_edit->text().replace(u'%', QStringLiteral("%%")));
  // Runs after the writes so that the process takes up the values just stored.
  core_conf.apply_proxy_settings(true);
}
