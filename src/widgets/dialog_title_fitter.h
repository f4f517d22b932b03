#pragma once

#include <QObject>

class QWidget;

// Widens input dialogs so that the window manager shows their whole title. Installed on the application.
class DialogTitleFitter : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  // The width at which the frame of w shows its title: the title with the application's display name, the
  // frame's icon and buttons; never more than 80% of the screen.
  static int title_width(const QWidget& w);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
