#include "settings/settings_k8s_tab.h"

#include <QDesktopServices>
#include <QSpacerItem>
#include <QUrl>

#include "tavrixcore/core_def/core_def.h"

SettingsK8sTab::SettingsK8sTab(QWidget* parent, SettingsUiChanged on_ui_changed)
    : SettingsTab(parent), on_ui_changed(std::move(on_ui_changed)) {
  _create_widgets();
  _set_option_fonts();
  _create_event_handlers();
  _on_cloud_type_changed(TVX_CLOUD);
}

void SettingsK8sTab::_create_widgets() {
  setObjectName(QStringLiteral("settings_k8s_tab"));
  k8s_conf_widget = new SettingsK8sWidget(scroll_area);
  scrollable_vl->addWidget(k8s_conf_widget);
  scrollable_vl->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Expanding));
}

void SettingsK8sTab::_set_option_fonts() {
  _regular_option_font = k8s_conf_widget->ui.enterprise_cloud_radio->font();
  _large_option_font = _regular_option_font;
  _large_option_font.setPointSize(_regular_option_font.pointSize() + 1);
  _large_option_font.setBold(true);
}

void SettingsK8sTab::_create_event_handlers() {
  const auto& ui = k8s_conf_widget->ui;
  connect(ui.tvx_cloud_radio, &QRadioButton::clicked, this, [this] { _on_cloud_type_changed(TVX_CLOUD); });
  connect(ui.enterprise_cloud_radio, &QRadioButton::clicked, this, [this] { _on_cloud_type_changed(ENT_CLOUD); });
  connect(ui.aws_mp_radio, &QRadioButton::clicked, this, [this] { _on_cloud_type_changed(AWS_CLOUD); });
  connect(ui.local_radio, &QRadioButton::clicked, this, [this] { _on_cloud_type_changed(LOCAL_CLOUD); });
  connect(ui.ent_cloud_button, &QPushButton::clicked, this, [] { on_ent_cloud(); });
}

void SettingsK8sTab::on_ent_cloud() { QDesktopServices::openUrl(QUrl(tavrixcore::CoreDef::CONTACT_US_PAGE_URL())); }

void SettingsK8sTab::_on_cloud_type_changed(const QString& new_selection) {
  auto& ui = k8s_conf_widget->ui;
  const bool tvx = new_selection == TVX_CLOUD;
  const bool ent = new_selection == ENT_CLOUD;
  const bool aws = new_selection == AWS_CLOUD;
  const bool local = new_selection == LOCAL_CLOUD;
  ui.tvx_cloud_radio->setFont(tvx ? _large_option_font : _regular_option_font);
  ui.enterprise_cloud_radio->setFont(ent ? _large_option_font : _regular_option_font);
  ui.aws_mp_radio->setFont(aws ? _large_option_font : _regular_option_font);
  ui.local_radio->setFont(local ? _large_option_font : _regular_option_font);
  ui.tvx_cloud_header_widget->setVisible(tvx);
  ui.enterprise_cloud_header_widget->setVisible(ent);
  ui.aws_mp_header_widget->setVisible(aws);
  ui.local_header_widget->setVisible(local);
  ui.next_steps_widget->setVisible(!tvx);
  ui.ent_cloud_button->setVisible(ent);
  ui.aws_button->setVisible(aws);
  ui.container_button->setVisible(local);
  k8s_conf_widget->default_to_tvx_cloud = !ent;
  k8s_conf_widget->refresh_cluster_list_widget();
  ui.k8s_groupbox->setVisible(tvx || ent);
}
