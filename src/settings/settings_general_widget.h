#pragma once

#include "settings/settings_widget.h"
#include "ui_form_pref_general.h"

// The Other page's panel: logging options of the core store and the unsaved-work confirmation of the
// application settings. Writes nothing before save().
class SettingsGeneralWidget : public SettingsWidget {
  Q_OBJECT

 public:
  explicit SettingsGeneralWidget(QWidget* parent);

  void refresh_ui();
  // Any verbose option forces debug logging on.
  void save();

  Ui_SettingsGeneralWidget ui;
};
