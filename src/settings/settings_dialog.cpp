#include "settings/settings_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

SettingsDialog::SettingsDialog(QWidget* parent, const QString& auto_config, const QString& view_tab_name)
    : QDialog(parent), auto_config(auto_config), view_tab_name(view_tab_name) {
  setObjectName(QStringLiteral("settings_dialog"));
  setWindowTitle(QStringLiteral("Settings"));
  auto* layout = new QVBoxLayout(this);
  auto* note = new QLabel(auto_config.isEmpty() ? NOT_AVAILABLE_TEXT : AUTO_CONFIG_REFUSED_TEXT, this);
  note->setObjectName(QStringLiteral("settings_note_label"));
  note->setWordWrap(true);
  layout->addWidget(note);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}
