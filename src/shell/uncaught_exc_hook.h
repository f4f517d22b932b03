#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

namespace tavrixcore {
class Logger;
}

// What a thread that failed reports to the hook.
struct ThreadExcArgs {
  QString exc_type;
  QString exc_value;
  QString exc_traceback;
  QString thread;
};

// Receives every error nobody caught, on any thread: logs it and shows it in an error box over the main
// window. The box is always opened on the user-interface thread through _exception_caught.
class UncaughtExcHook : public QObject {
  Q_OBJECT

 public:
  explicit UncaughtExcHook(QObject* parent = nullptr);

  // May run on any thread. thread is empty for errors of the process-wide handler.
  void exception_hook(const QString& exc_type, const QString& exc_value, const QString& exc_traceback,
                      const QString& thread = {});
  void exception_hook_thread(const ThreadExcArgs& args);

  // Inside a catch block: hands the error in flight to exception_hook.
  void report_current_exception();
  // Runs body on the calling (background) thread; an error escaping it goes to exception_hook_thread.
  static void run_guarded(const std::function<void()>& body);

  // Where the box is shown; the main window once it exists.
  QPointer<QWidget> parent_window;
  static tavrixcore::Logger& logger();

 signals:
  void _exception_caught(QString err_msg, QString details);

 public slots:
  void on_show_exception_box(const QString& err_msg, const QString& details);

 private:
  void _connect_box();
  QMetaObject::Connection _box_connection;
};

// The one hook of the process; created on first use on the user-interface thread, which also installs it.
UncaughtExcHook& qt_exception_hook();
