#pragma once

#include "settings/settings_aws_panel.h"
#include "settings/settings_tab.h"

// The AWS page: the AWS accounts panel, no check of its own. A newly registered account makes the dialog fit its
// size again.
class SettingsAWSTab : public SettingsTab {
  Q_OBJECT

 public:
  SettingsAWSTab(QWidget* parent, SettingsUiChanged on_ui_changed);

  bool verify() override { return true; }
  void on_save() override { cloud_user_widget->save(); }

  SettingsAWSUserWidget* cloud_user_widget = nullptr;

 private:
  void _create_widgets();
  void _cloud_user_list_changed();
  SettingsUiChanged _on_ui_changed;
};
