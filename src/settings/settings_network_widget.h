#pragma once

#include "settings/settings_widget.h"
#include "ui_form_pref_network.h"

// The Network page's panel: SSL verification, the proxy and the custom AWS VPC and subnet. Nothing is written
// before save().
class SettingsNetworkWidget : public SettingsWidget {
  Q_OBJECT

 public:
  inline static const QString PASSWORDS_DIFFER =
      QStringLiteral("Your network proxy passwords do not match. Please enter again");

  explicit SettingsNetworkWidget(QWidget* parent);

  void refresh_ui();
  // Throws InvalidInputError when the two passwords differ (PASSWORDS_DIFFER), or for a proxy host or port that
  // cannot be used; writes nothing.
  void check() const;
  // check(), then writes the page and applies the proxy settings to the process.
  void save();

  Ui_SettingsNetworkWidget ui;
};
