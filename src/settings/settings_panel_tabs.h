#pragma once

#include "settings/settings_general_widget.h"
#include "settings/settings_tab.h"

// The Other page: the general panel, no check of its own.
class SettingsGeneralTab : public SettingsTab {
  Q_OBJECT

 public:
  SettingsGeneralTab(QWidget* parent, SettingsUiChanged on_ui_changed);

  bool verify() override { return true; }
  void on_save() override { settings_general_widget->save(); }

  SettingsGeneralWidget* settings_general_widget = nullptr;

 private:
  void _create_widgets();
  SettingsUiChanged _on_ui_changed;
};
