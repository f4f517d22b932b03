#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "settings/settings_tab.h"
#include "ui_form_preferences.h"
#include "widgets/tvx_dialog.h"

class SettingsGeneralTab;
namespace tavrixcore {
class CloudRegion;
}

// The settings dialog: one page per settings area. Save verifies every page in order and saves each page that
// passed at once; the dialog closes only when every page passed. Configuration text handed in from a file is applied
// by show() only, never by exec(): it pre-fills the registration of an AWS account, which saves nothing before the
// user's OK.
class SettingsDialog : public TVXDialog {
  Q_OBJECT

 public:
  SettingsDialog(QWidget* parent, const QString& auto_config = {}, const QString& view_tab_name = {});

  inline static const QString AUTO_CONFIG_SECTION = QStringLiteral("add_cloud_config");
  inline static const QString AUTO_CONFIG_NO_AWS_PAGE = QStringLiteral(
      "The AWS account in this file could not be registered: the AWS page of the settings could not be built. "
      "Nothing was changed.");

  // One row of the page set: how a page is built, titled and named, and what is said when it cannot be built.
  struct PageRow {
    QString title;
    QString icon_path;
    QString failure_msg;
    std::function<SettingsTab*(SettingsDialog*, SettingsUiChanged)> create;
    // The dialog field the page is kept in, when the row has one.
    QPointer<SettingsTab> SettingsDialog::*field = nullptr;
  };
  // The pages a dialog builds, in order. Tests put other rows in place; an empty optional restores the set.
  static QList<PageRow> page_rows();
  static void set_page_rows(std::optional<QList<PageRow>> rows);

  // Exactly one of the two must be given; an unknown name is logged and changes nothing.
  void view_tab(SettingsTab* tab_widget = nullptr, const QString& tab_name = {});
  void accept() override;
  // Shows the dialog without blocking, then applies the configuration text, if any: returns when the account dialog
  // it may open has been closed. Hides QWidget::show on purpose.
  void show();
  // Opens the AWS account registration pre-filled from the text's "add_cloud_config" section. Any failure is logged,
  // never with the text or its values, and changes nothing.
  void handle_auto_config();

  // What a configuration text pre-fills; the region stays empty when the text names none or an unknown one.
  struct AutoConfigAccount {
    std::shared_ptr<tavrixcore::CloudRegion> region;
    std::optional<QString> access_key;
    std::optional<QString> secret_key;
  };
  // Nothing when the text has no "add_cloud_config" section. Throws InvalidInputError when the text cannot be read;
  // an unknown region is logged and skipped.
  static std::optional<AutoConfigAccount> _read_auto_config(const QString& text);
  // Runs in place of the AWS page's pre-filled registration (tests record what reaches it); empty restores it.
  using AccountRegistration = std::function<void(SettingsDialog&, const AutoConfigAccount&)>;
  static void set_account_registration(AccountRegistration registration);

  const QString auto_config;
  Ui_SettingsDialog ui;
  QList<SettingsTab*> tab_list;
  QPointer<SettingsTab> k8s_tab;
  QPointer<SettingsTab> cloud_nodes_tab;
  QPointer<SettingsTab> container_tab;
  QPointer<SettingsTab> network_tab;
  QPointer<SettingsTab> general_tab;

 private:
  void _on_node_home_aws_button_clicked();
  void _on_node_home_container_button_clicked();
  void _initialize_tabs();
  void _add_tab(SettingsTab* tab, const QString& tab_name, const QString& icon_path = {});
  void _on_ui_changed();
  // The AWS page's registration, pre-filled; modal.
  void _show_add_cloud_user_dialog(const AutoConfigAccount& account);
};
