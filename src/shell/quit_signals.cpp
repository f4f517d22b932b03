#include "shell/quit_signals.h"

#include <sys/socket.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>

#include "tavrixcore/core_conf/log_manager.h"

namespace {

int signal_fds[2] = {-1, -1};

extern "C" void on_termination_signal(int sig) {
  const char c = static_cast<char>(sig);
  // Only async-signal-safe work here: the event loop reads the byte.
  (void)!::write(signal_fds[0], &c, 1);
}

}  // namespace

void quit_on_termination_signals() {
  if (signal_fds[0] >= 0 || !QCoreApplication::instance()) return;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signal_fds) != 0) {
    signal_fds[0] = signal_fds[1] = -1;
    return;
  }
  auto* notifier = new QSocketNotifier(signal_fds[1], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
    char c = 0;
    if (::read(signal_fds[1], &c, 1) != 1) return;
    try {
      tavrixcore::log_manager_glbl().get_logger().info(QStringLiteral("Quitting on signal %1").arg(int(c)));
    } catch (...) {
    }
    // exit() ends nested loops (an open dialog) too; no question is asked on the way out.
    QCoreApplication::exit(0);
  });
  struct sigaction sa {};
  sa.sa_handler = on_termination_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGHUP, &sa, nullptr);
}
