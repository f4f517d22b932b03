/*
 * Places the AWS accounts panel in the tab's scroll area and passes its change notice on to the
 * dialog's callback, which may be empty.
 */
#include "settings/settings_aws_page.h"

#include <QSpacerItem>

#include "tavrixcore/core_conf/log_manager.h"

SettingsAWSTab::SettingsAWSTab(QWidget* parent, SettingsUiChanged on_ui_changed)
    : SettingsTab(parent), _on_ui_changed(std::move(on_ui_changed)) {
  _create_widgets();
  adjustSize();
}

void SettingsAWSTab::_create_widgets() {
  setObjectName(QStringLiteral("settings_adatasheet_tab"));
  cloud_user_widget = new SettingsAWSUserWidget(scroll_area, [this] { _cloud_user_list_changed(); });
  scrollable_vl->addWidget(cloud_user_widget, 0, Qt::AlignTop);
  // The vertically expanding spacer takes the spare height, which keeps the panel at the top.
  scrollable_vl->addItem(new QSpacerItem(5, 5, QSizePolicy::Fixed, QSizePolicy::Expanding));
}

void SettingsAWSTab::_cloud_user_list_changed() {
  logger.debug(QStringLiteral("Cloud user changed. refreshing..."));
  if (_on_ui_changed) _on_ui_changed();
}
