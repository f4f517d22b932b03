#pragma once

#include <QPixmap>
#include <QString>

#include "ui_form_about.h"
#include "widgets/tvx_dialog.h"

// The about box: the application image and a header with the version and build date over the form's links.
class AboutDialog : public TVXDialog {
  Q_OBJECT

 public:
  explicit AboutDialog(QWidget* parent);

  // "Tavrix AI version <version> built on <date> UTC"; without the date part for "_unknown_build_date_".
  static QString header_text(const QString& app_version, const QString& build_date);
  // The image fitted into 50 by 50, proportions kept.
  static QPixmap header_pixmap(const QPixmap& image);

  Ui_about_dialog ui;
};
