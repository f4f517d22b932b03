#pragma once

#include "settings/settings_container_widget.h"
#include "settings/settings_general_widget.h"
#include "settings/settings_network_widget.h"
#include "settings/settings_tab.h"

// The Other page: the general panel; the panel checks its number itself.
class SettingsGeneralTab : public SettingsTab {
  Q_OBJECT

 public:
  SettingsGeneralTab(QWidget* parent, SettingsUiChanged on_ui_changed);

  bool verify() override {
    settings_general_widget->check();
    return true;
  }
  void on_save() override { settings_general_widget->save(); }

  SettingsGeneralWidget* settings_general_widget = nullptr;

 private:
  void _create_widgets();
  SettingsUiChanged _on_ui_changed;
};

// The Network page: the network panel; the panel refuses mismatching proxy passwords and a proxy host or port that
// cannot be used itself (InvalidInputError).
class SettingsNetworkTab : public SettingsTab {
  Q_OBJECT

 public:
  SettingsNetworkTab(QWidget* parent, SettingsUiChanged on_ui_changed);

  bool verify() override {
    network_widget->check();
    return true;
  }
  void on_save() override { network_widget->save(); }

  SettingsNetworkWidget* network_widget = nullptr;

 private:
  void _create_widgets();
  SettingsUiChanged _on_ui_changed;
};

// The Container page: the container panel, no check of its own.
class SettingsContainerTab : public SettingsTab {
  Q_OBJECT

 public:
  SettingsContainerTab(QWidget* parent, SettingsUiChanged on_ui_changed);

  bool verify() override { return true; }
  void on_save() override { container_conf_widget->save(); }

  SettingsContainerWidget* container_conf_widget = nullptr;

 private:
  void _create_widgets();
  SettingsUiChanged _on_ui_changed;
};
