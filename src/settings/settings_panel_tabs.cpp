/*
 * Builds three settings pages the same way: each constructor names the page and creates one panel
 * inside the scrolling frame made by SettingsTab. Verifying and saving go through the panel
 * pointer, so it must be set before either is called.
 */
#include "settings/settings_panel_tabs.h"

#include <QSpacerItem>

namespace {

// The spacer takes the height left over and keeps the panel at the top, so it has to be added
// last.
void add_closing_spacer(QVBoxLayout* layout) {
  layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

}  // namespace

SettingsGeneralTab::SettingsGeneralTab(QWidget* parent, SettingsUiChanged on_ui_changed)
    : SettingsTab(parent), _on_ui_changed(std::move(on_ui_changed)) {
  setObjectName(QStringLiteral("settings_general_tab"));
  _create_widgets();
}

void SettingsGeneralTab::_create_widgets() {
  settings_general_widget = new SettingsGeneralWidget(scroll_area);
  // The layout makes the panel a child of the scrolled contents widget, which then owns it.
  scrollable_vl->addWidget(settings_general_widget);
  add_closing_spacer(scrollable_vl);
}

SettingsNetworkTab::SettingsNetworkTab(QWidget* parent, SettingsUiChanged on_ui_changed)
    : SettingsTab(parent), _on_ui_changed(std::move(on_ui_changed)) {
  setObjectName(QStringLiteral("settings_network_tab"));
  _create_widgets();
}

void SettingsNetworkTab::_create_widgets() {
  network_widget = new SettingsNetworkWidget(scroll_area);
  scrollable_vl->addWidget(network_widget);
  add_closing_spacer(scrollable_vl);
}

SettingsContainerTab::SettingsContainerTab(QWidget* parent, SettingsUiChanged on_ui_changed)
    : SettingsTab(parent), _on_ui_changed(std::move(on_ui_changed)) {
  setObjectName(QStringLiteral("settings_container_tab"));
  _create_widgets();
}

void SettingsContainerTab::_create_widgets() {
  container_conf_widget = new SettingsContainerWidget(scroll_area);
  scrollable_vl->addWidget(container_conf_widget);
  add_closing_spacer(scrollable_vl);
}
