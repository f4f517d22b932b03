#pragma once

#include <QApplication>
#include <QStringList>
#include <memory>

// The application object: collects the files the operating system asks to open and hands errors that
// escape an event handler to the uncaught-error hook.
class TVXApplication : public QApplication {
  Q_OBJECT

 public:
  TVXApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;

  // Paths from the system's open requests; shared with the main window, which reads it after start.
  std::shared_ptr<QStringList> open_file_event_list = std::make_shared<QStringList>();

 protected:
  bool event(QEvent* event) override;
};
