#pragma once

#include <QFont>

#include "settings/settings_k8s_widget.h"
#include "settings/settings_tab.h"

// The Cloud page: the four ways of running Cloud Workers, each with its description and next step, above the
// Kubernetes services panel. The chosen option is shown only, never stored; the page saves the panel's list.
class SettingsK8sTab : public SettingsTab {
  Q_OBJECT

 public:
  inline static const QString TVX_CLOUD = QStringLiteral("TVX_CLOUD");
  inline static const QString ENT_CLOUD = QStringLiteral("ENT_CLOUD");
  inline static const QString AWS_CLOUD = QStringLiteral("AWS_CLOUD");
  inline static const QString LOCAL_CLOUD = QStringLiteral("LOCAL_CLOUD");

  SettingsK8sTab(QWidget* parent, SettingsUiChanged on_ui_changed);

  bool verify() override { return true; }
  void on_save() override { k8s_conf_widget->save(); }
  // Opens the contact page in the default browser; a failure to open it changes nothing.
  static void on_ent_cloud();
  void _on_cloud_type_changed(const QString& new_selection);

  SettingsK8sWidget* k8s_conf_widget = nullptr;
  SettingsUiChanged on_ui_changed;
  QFont _regular_option_font;
  QFont _large_option_font;

 private:
  void _create_widgets();
  void _set_option_fonts();
  void _create_event_handlers();
};
