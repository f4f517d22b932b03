#include "settings/settings_dialog.h"

#include <QPushButton>

#include "cloud/add_cloud_user_dialog.h"
#include "foundation/icon_manager.h"
#include "settings/ini_text.h"
#include "settings/settings_aws_page.h"
#include "settings/settings_k8s_tab.h"
#include "settings/settings_panel_tabs.h"
#include "shell/uncaught_exc_hook.h"
#include "tavrixcore/cloud_def/cloud_region.h"
#include "tavrixcore/cloud_def/cloud_regions.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"

namespace {

std::optional<QList<SettingsDialog::PageRow>>& page_rows_override() {
  static std::optional<QList<SettingsDialog::PageRow>> rows;
  return rows;
}

QString failure_text() {
  try {
    throw;
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("Unknown error");
  }
}

SettingsDialog::AccountRegistration& account_registration_override() {
  static SettingsDialog::AccountRegistration registration;
  return registration;
}

}  // namespace

QList<SettingsDialog::PageRow> SettingsDialog::page_rows() {
  if (page_rows_override()) return *page_rows_override();
  return {
      {QStringLiteral("Cloud"), QStringLiteral(":/rc/img/toolbar/cloud.png"),
       QStringLiteral("Could not initialize cloud settings. If you manually changed .conf files, please revert your "
                      "changes."),
       [](SettingsDialog* dialog, SettingsUiChanged changed) { return new SettingsK8sTab(dialog, changed); },
       &SettingsDialog::k8s_tab},
      {QStringLiteral("AWS"), QStringLiteral(":/rc/img/other/aws.png"),
       QStringLiteral("Could not initialize cloud user settings. If you manually changed .conf files, please revert "
                      "your changes."),
       [](SettingsDialog* dialog, SettingsUiChanged changed) { return new SettingsAWSTab(dialog, changed); },
       &SettingsDialog::cloud_nodes_tab},
      {QStringLiteral("Container"), QStringLiteral(":/rc/img/other/docker.png"),
       QStringLiteral("Could not initialize container settings. If you manually changed .conf files, please revert "
                      "your changes."),
       [](SettingsDialog* dialog, SettingsUiChanged changed) { return new SettingsContainerTab(dialog, changed); },
       &SettingsDialog::container_tab},
      {QStringLiteral("Network"), QStringLiteral(":/rc/img/other/network.png"),
       QStringLiteral("Could not initialize network settings. If you manually changed .conf files, please revert "
                      "your changes."),
       [](SettingsDialog* dialog, SettingsUiChanged changed) { return new SettingsNetworkTab(dialog, changed); },
       &SettingsDialog::network_tab},
      {QStringLiteral("Other"), QStringLiteral(":/rc/img/toolbar/install_driver.png"),
       QStringLiteral("Could not initialize general settings. If you manually changed .conf files, please revert "
                      "your changes."),
       [](SettingsDialog* dialog, SettingsUiChanged changed) { return new SettingsGeneralTab(dialog, changed); },
       &SettingsDialog::general_tab},
  };
}

void SettingsDialog::set_page_rows(std::optional<QList<PageRow>> rows) { page_rows_override() = std::move(rows); }

SettingsDialog::SettingsDialog(QWidget* parent, const QString& auto_config, const QString& view_tab_name)
    : TVXDialog(parent), auto_config(auto_config) {
  ui.setupUi(this);
  setObjectName(QStringLiteral("settings_dialog"));
  setWindowIcon(icons().settings_icon);
  _initialize_tabs();
  adjustSize();
  resize(width() + 40, 800);
  if (!view_tab_name.isEmpty()) view_tab(nullptr, view_tab_name);
}

void SettingsDialog::_initialize_tabs() {
  while (ui.tab_holder->count() > 0) {
    QWidget* placeholder = ui.tab_holder->widget(0);
    ui.tab_holder->removeTab(0);
    delete placeholder;
  }
  for (const PageRow& row : page_rows()) {
    try {
      SettingsTab* page = row.create(this, [this] { _on_ui_changed(); });
      if (row.field) this->*row.field = page;
      if (auto* cloud = qobject_cast<SettingsK8sTab*>(page)) {
        connect(cloud->k8s_conf_widget->ui.aws_button, &QPushButton::clicked, this,
                [this] { _on_node_home_aws_button_clicked(); });
        connect(cloud->k8s_conf_widget->ui.container_button, &QPushButton::clicked, this,
                [this] { _on_node_home_container_button_clicked(); });
      }
      _add_tab(page, row.title, row.icon_path);
    } catch (...) {
      alert_box.error(row.failure_msg, failure_text(), {}, std::nullopt, true);
    }
  }
  ui.tab_holder->setCurrentIndex(0);
}

void SettingsDialog::_on_node_home_aws_button_clicked() {
  if (!cloud_nodes_tab) {
    // The page could not be built; the dialog said why when it was opened.
    alert_box.error(
        QStringLiteral("The AWS page could not be initialized; see the message shown when Settings "
                       "opened."));
    return;
  }
  view_tab(cloud_nodes_tab);
}

void SettingsDialog::_on_node_home_container_button_clicked() {
  // A page that could not be built leaves the current page as it is.
  if (container_tab) view_tab(container_tab);
}

void SettingsDialog::_add_tab(SettingsTab* tab, const QString& tab_name, const QString& icon_path) {
  tab_list.append(tab);
  if (icon_path.isEmpty()) {
    ui.tab_holder->addTab(tab, tab_name);
    return;
  }
  QIcon icon;
  icon.addPixmap(QPixmap(icon_path), QIcon::Normal, QIcon::Off);
  ui.tab_holder->addTab(tab, icon, tab_name);
}

void SettingsDialog::view_tab(SettingsTab* tab_widget, const QString& tab_name) {
  if (!tab_widget && tab_name.isEmpty())
    throw tavrixcore::InvalidInputError(QStringLiteral("One of tab_widget or tab_name must be provided"));
  if (tab_widget && !tab_name.isEmpty())
    throw tavrixcore::InvalidInputError(QStringLiteral("Only one of tab_widget or tab_name must be provided"));
  if (tab_widget) {
    if (ui.tab_holder->indexOf(tab_widget) >= 0) ui.tab_holder->setCurrentWidget(tab_widget);
    return;
  }
  SettingsTab* named = nullptr;
  if (tab_name == QLatin1String("k8s_tab")) {
    named = k8s_tab;
  } else if (tab_name == QLatin1String("cloud_nodes_tab")) {
    named = cloud_nodes_tab;
  } else if (tab_name == QLatin1String("container_tab")) {
    named = container_tab;
  } else {
    logger().error(QStringLiteral("Auto open tab code for ") + tab_name + QStringLiteral(" not implemented yet"));
    return;
  }
  if (named && ui.tab_holder->indexOf(named) >= 0) ui.tab_holder->setCurrentWidget(named);
}

void SettingsDialog::accept() {
  // Every page is checked before any is written: a refused value leaves every store as it was.
  try {
    for (SettingsTab* tab : tab_list)
      if (!tab->verify()) return;
    for (SettingsTab* tab : tab_list) tab->on_save();
  } catch (...) {
    // The dialog stays open with what was typed.
    qt_exception_hook().report_current_exception();
    return;
  }
  TVXDialog::accept();
}

void SettingsDialog::_on_ui_changed() {
  logger().debug(QStringLiteral("Adjusting size"));
  adjustSize();
}

void SettingsDialog::show() {
  TVXDialog::show();
  if (!auto_config.isEmpty()) handle_auto_config();
}

void SettingsDialog::handle_auto_config() {
  try {
    if (const auto account = _read_auto_config(auto_config)) _show_add_cloud_user_dialog(*account);
  } catch (...) {
    logger().error(QStringLiteral("Could not handle auto config file"), true);
  }
}

std::optional<SettingsDialog::AutoConfigAccount> SettingsDialog::_read_auto_config(const QString& text) {
  const IniText ini = IniText::parse(text);
  if (!ini.has_section(AUTO_CONFIG_SECTION)) return std::nullopt;
  AutoConfigAccount account;
  if (const auto name = ini.value(AUTO_CONFIG_SECTION, QStringLiteral("cloud_region"))) {
    try {
      account.region = tavrixcore::CloudRegions::find(QStringLiteral("AWS"), *name);
    } catch (...) {
      // The failure names the region, a value of the file: only its kind is logged.
      logger().error(QStringLiteral("Could not read cloud region from auto config file. Will skip. (") +
                     tavrixcore::Err::current_exception_text().first + QLatin1Char(')'));
    }
  }
  account.access_key = ini.value(AUTO_CONFIG_SECTION, QStringLiteral("access_key"));
  account.secret_key = ini.value(AUTO_CONFIG_SECTION, QStringLiteral("secret_key"));
  return account;
}

void SettingsDialog::set_account_registration(AccountRegistration registration) {
  account_registration_override() = std::move(registration);
}

void SettingsDialog::_show_add_cloud_user_dialog(const AutoConfigAccount& account) {
  if (account_registration_override()) {
    account_registration_override()(*this, account);
    return;
  }
  // The AWS page's account panel opens the registration pre-filled, telling the user that the values come from
  // the opened file and that OK makes the account the default one.
  auto* aws = qobject_cast<SettingsAWSTab*>(cloud_nodes_tab.data());
  if (!aws) {
    alert_box.error(AUTO_CONFIG_NO_AWS_PAGE);
    return;
  }
  ui.tab_holder->setCurrentWidget(aws);
  aws->cloud_user_widget->on_show_add_cloud_user_dialog(account.region, account.access_key, account.secret_key,
                                                        AddCloudUserDialog::FROM_FILE_NOTE);
}
