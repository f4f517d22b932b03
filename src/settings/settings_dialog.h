#pragma once

#include <QDialog>
#include <QString>

// The settings dialog. Editing settings is not part of this build yet: the dialog says so and saves
// nothing. Configuration handed in from a file is never applied here; it is refused with a clear message.
class SettingsDialog : public QDialog {
  Q_OBJECT

 public:
  SettingsDialog(QWidget* parent, const QString& auto_config = {}, const QString& view_tab_name = {});

  // True when this dialog can take configuration text and apply it after the user's explicit save.
  static constexpr bool can_apply_auto_config = false;

  inline static const QString NOT_AVAILABLE_TEXT =
      QStringLiteral("Editing settings is not available in this build yet. Nothing was changed.");
  inline static const QString AUTO_CONFIG_REFUSED_TEXT = QStringLiteral(
      "The configuration in this file was not applied: the settings dialog that would let you review and "
      "save it is not available in this build yet. Nothing was changed.");

  const QString auto_config;
  const QString view_tab_name;
};
