#include "shell/tvx_application.h"

#include <QFileOpenEvent>

#include "shell/uncaught_exc_hook.h"

TVXApplication::TVXApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TVXApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    qt_exception_hook().report_current_exception();
    return false;
  }
}

bool TVXApplication::event(QEvent* event) {
  if (event->type() == QEvent::FileOpen) {
    const QString path = static_cast<QFileOpenEvent*>(event)->file();
    if (!path.isEmpty()) open_file_event_list->append(path);
    return true;
  }
  return QApplication::event(event);
}
