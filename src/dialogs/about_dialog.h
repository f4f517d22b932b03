#pragma once

#include <QDialog>

// A modal box with the application's name, version and build date.
class AboutDialog : public QDialog {
  Q_OBJECT

 public:
  explicit AboutDialog(QWidget* parent);
};
