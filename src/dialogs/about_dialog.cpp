/*
 * Fills the about form once, while the dialog is constructed; the two static helpers work on their
 * arguments alone, so they can be called without a dialog.
 */
#include "dialogs/about_dialog.h"

#include "foundation/app_def.h"

AboutDialog::AboutDialog(QWidget* parent) : TVXDialog(parent) {
  ui.setupUi(this);
  ui.header_img_label->setPixmap(header_pixmap(QPixmap(QStringLiteral(":/rc/img/tavrix_app.png"))));
  ui.header_label->setText(header_text(AppDef::APP_VERSION, AppDef::BUILD_DATE()));
  adjustSize();
}

QString AboutDialog::header_text(const QString& app_version, const QString& build_date) {
  const QString built_on = build_date == QLatin1String("_unknown_build_date_")
                               ? QString()
                               : QStringLiteral("built on ") + build_date + QStringLiteral(" UTC");
  return QStringLiteral("Tavrix AI version ") + app_version + QLatin1Char(' ') + built_on;
}

QPixmap AboutDialog::header_pixmap(const QPixmap& image) {
  if (image.isNull()) return image;
  // Keeping the proportions makes the longer side 50: a 200 by 100 image becomes 50 by 25.
  return image.scaled(50, 50, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}
