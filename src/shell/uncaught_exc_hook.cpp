#include "shell/uncaught_exc_hook.h"

#include <QMessageBox>
#include <QThread>
#include <cstdio>
#include <exception>

#include "foundation/msg_box.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"

using tavrixcore::Err;

namespace {

void err_line(const QString& text) {
  std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stderr);
  std::fflush(stderr);
}

std::terminate_handler previous_terminate = nullptr;

// Last resort for an error that left a thread without any guard: the process cannot go on, so the error is
// logged and written out before the runtime's own handler ends it.
[[noreturn]] void on_terminate() {
  if (std::current_exception()) {
    try {
      std::rethrow_exception(std::current_exception());
    } catch (...) {
      const QString trace = Err::get_err_traceback();
      err_line(QStringLiteral("Uncaught error, the application must stop: ") + trace);
      try {
        UncaughtExcHook::logger().error(QStringLiteral("Error:") + QLatin1Char(' ') + trace);
      } catch (...) {
      }
    }
  }
  if (previous_terminate) previous_terminate();
  std::abort();
}

QString thread_text(const QThread* thread) {
  QString name = thread ? thread->objectName() : QString();
  if (name.isEmpty()) name = QStringLiteral("unnamed");
  return QStringLiteral("<Thread %1 (%2)>")
      .arg(name, QString::number(reinterpret_cast<quintptr>(QThread::currentThreadId()), 16));
}

}  // namespace

tavrixcore::Logger& UncaughtExcHook::logger() {
  static tavrixcore::Logger& value = tavrixcore::log_manager_glbl().get_logger();
  return value;
}

UncaughtExcHook::UncaughtExcHook(QObject* parent) : QObject(parent) {
  previous_terminate = std::set_terminate(on_terminate);
  _connect_box();
  parent_window = nullptr;
}

void UncaughtExcHook::_connect_box() {
  _box_connection = connect(this, &UncaughtExcHook::_exception_caught, this, &UncaughtExcHook::on_show_exception_box,
                            Qt::AutoConnection);
}

void UncaughtExcHook::exception_hook(const QString& exc_type, const QString& exc_value, const QString& exc_traceback,
                                     const QString& thread) {
  try {
    logger().error(QStringLiteral("Error:\n") + exc_type + QStringLiteral(": ") + exc_value + QLatin1Char('\n') +
                   exc_traceback);
    // The box shows the message; the class name stays in the details (the traceback starts with it).
    const QString msg = Err::user_text(exc_type, exc_value);
    QString details = exc_traceback;
    if (!thread.isEmpty()) details += QStringLiteral("\nException occurred in thread: ") + thread;
    emit _exception_caught(msg, details);
  } catch (const std::exception& e) {
    err_line(QStringLiteral("Error occurred while handling previous error. ") + QString::fromUtf8(e.what()));
  } catch (...) {
    err_line(QStringLiteral("Error occurred while handling previous error. unknown error"));
  }
}

void UncaughtExcHook::exception_hook_thread(const ThreadExcArgs& args) {
  try {
    exception_hook(args.exc_type, args.exc_value, args.exc_traceback, args.thread);
  } catch (const std::exception& e) {
    err_line(QStringLiteral("Error occurred while handling uncaught thread. Exception: ") +
             QString::fromUtf8(e.what()) + QStringLiteral("\nThread exc args:\n") + args.exc_type +
             QStringLiteral(": ") + args.exc_value + QStringLiteral(" in ") + args.thread);
  }
}

void UncaughtExcHook::report_current_exception() {
  const auto [type, value] = Err::current_exception_text();
  const QString details = Err::get_err_traceback();
  if (QThread::currentThread() == thread()) {
    exception_hook(type, value, details);
  } else {
    exception_hook_thread({type, value, details, thread_text(QThread::currentThread())});
  }
}

void UncaughtExcHook::run_guarded(const std::function<void()>& body) {
  try {
    body();
  } catch (...) {
    const auto [type, value] = Err::current_exception_text();
    qt_exception_hook().exception_hook_thread(
        {type, value, Err::get_err_traceback(), thread_text(QThread::currentThread())});
  }
}

void UncaughtExcHook::on_show_exception_box(const QString& err_msg, const QString& details) {
  disconnect(_box_connection);
  try {
    if (parent_window && parent_window->metaObject()->indexOfMethod("turn_welcome_screen_off()") >= 0) {
      try {
        QMetaObject::invokeMethod(parent_window.data(), "turn_welcome_screen_off", Qt::DirectConnection);
      } catch (const std::exception& e) {
        err_line(QStringLiteral("Could not hide welcome screen. ") + QString::fromUtf8(e.what()));
      }
    }
    MsgBox(parent_window.data()).error(err_msg, details);
  } catch (const std::exception& e) {
    err_line(QStringLiteral("Error occurred while displaying previous error. ") + QString::fromUtf8(e.what()));
    try {
      QMessageBox box;
      box.setText(err_msg);
      box.setIcon(QMessageBox::Warning);
      box.setDetailedText(details);
      box.exec();
    } catch (...) {
      err_line(QStringLiteral("Could not show error: ") + err_msg);
    }
  }
  _connect_box();
}

UncaughtExcHook& qt_exception_hook() {
  static UncaughtExcHook* hook = new UncaughtExcHook();  // lives until the process ends
  return *hook;
}
