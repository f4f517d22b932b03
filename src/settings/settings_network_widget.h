#pragma once

#include "settings/settings_widget.h"
#include "ui_form_pref_network.h"

// The Network page's panel: SSL verification, the proxy and the custom AWS VPC and subnet. Only the user's change of
// the SSL-verification box is written at once, and it writes that setting alone; the rest waits for save().
class SettingsNetworkWidget : public SettingsWidget {
  Q_OBJECT

 public:
  inline static const QString PASSWORDS_DIFFER =
      QStringLiteral("Your network proxy passwords do not match. Please enter again");

  explicit SettingsNetworkWidget(QWidget* parent);

  void refresh_ui();
  // Throws InvalidInputError PASSWORDS_DIFFER before writing anything when the two passwords differ; then applies the
  // proxy settings to the process.
  void save();

  Ui_SettingsNetworkWidget ui;

 private:
  void _bypass_ssl_verification_changed();
};
