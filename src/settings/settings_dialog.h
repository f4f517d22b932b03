#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include "settings/settings_tab.h"
#include "ui_form_preferences.h"
#include "widgets/tvx_dialog.h"

class SettingsGeneralTab;

// The settings dialog: one page per settings area. Save verifies every page in order and saves each page that
// passed at once; the dialog closes only when every page passed. Configuration text handed in from a file is not
// applied yet: the opener refuses it with AUTO_CONFIG_REFUSED_TEXT.
class SettingsDialog : public TVXDialog {
  Q_OBJECT

 public:
  SettingsDialog(QWidget* parent, const QString& auto_config = {}, const QString& view_tab_name = {});

  static constexpr bool can_apply_auto_config = false;
  inline static const QString AUTO_CONFIG_REFUSED_TEXT = QStringLiteral(
      "The configuration in this file was not applied: applying configuration from a file is not available in "
      "this build yet. Nothing was changed.");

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
};
