#include "dialogs/about_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include "foundation/app_def.h"

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("about_dialog"));
  setWindowTitle(QStringLiteral("About Tavrix AI"));
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(
      QStringLiteral("Tavrix AI\nVersion %1\nBuilt %2").arg(AppDef::APP_VERSION, AppDef::BUILD_DATE()), this);
  label->setObjectName(QStringLiteral("about_version_label"));
  layout->addWidget(label);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
}
