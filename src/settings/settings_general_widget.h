#pragma once

#include "settings/settings_widget.h"
#include "ui_form_pref_general.h"

// The Other page's panel: logging options of the core store and the unsaved-work confirmation of the
// application settings. Writes nothing before save().
class SettingsGeneralWidget : public SettingsWidget {
  Q_OBJECT

 public:
  explicit SettingsGeneralWidget(QWidget* parent);

  inline static const QString NOT_KILOBYTES =
      QStringLiteral("The websocket traffic to log must be a whole number of kilobytes, not '%1'");

  void refresh_ui();
  // The kilobytes of websocket traffic to log (0 when empty); throws InvalidInputError NOT_KILOBYTES otherwise.
  int check() const;
  // check(), then writes; any verbose option forces debug logging on.
  void save();

  Ui_SettingsGeneralWidget ui;
};
