/*
 * Watches for input dialogs being shown and widens those narrower than their title needs; wider
 * ones keep their size, and the event is passed on in either case.
 */
#include "widgets/dialog_title_fitter.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QInputDialog>
#include <QScreen>

namespace {
// Room for the frame's icon and its three buttons.
constexpr int FRAME_ROOM = 140;
}  // namespace

int DialogTitleFitter::title_width(const QWidget& w) {
  QString title = w.windowTitle();
  const QString app_name = QGuiApplication::applicationDisplayName();
  // Follows the caption Qt builds on some platforms, where the display name is added after a dash.
  if (!app_name.isEmpty() && title != app_name) title += QStringLiteral(" \u2014 ") + app_name;
  QFont font = QApplication::font("QMdiSubWindowTitleBar");
  font.setBold(true);
  int width = QFontMetrics(font).horizontalAdvance(title) + FRAME_ROOM;
  // Caps the width, for example at 1536 on a screen with 1920 available pixels.
  if (const QScreen* screen = w.screen() ? w.screen() : QGuiApplication::primaryScreen())
    width = qMin(width, screen->availableGeometry().width() * 8 / 10);
  return width;
}

bool DialogTitleFitter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show) {
    if (auto* dialog = qobject_cast<QInputDialog*>(watched)) {
      const int width = title_width(*dialog);
      if (dialog->width() < width) dialog->resize(width, dialog->height());
    }
  }
  return QObject::eventFilter(watched, event);
}
