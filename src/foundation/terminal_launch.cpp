#include "foundation/terminal_launch.h"

#include <QProcess>
#include <QStandardPaths>

namespace TerminalLaunch {

QList<Command> linux_terminals(const QStringList& command) {
  QList<Command> out;
  const QString preferred = qEnvironmentVariable("TERMINAL").trimmed();
  if (!preferred.isEmpty() && !preferred.contains(QLatin1Char(' ')))
    out.append({preferred, QStringList{QStringLiteral("-e")} + command});
  const QStringList dash_e{QStringLiteral("-e")};
  const QStringList dash_x{QStringLiteral("-x")};
  out.append({QStringLiteral("x-terminal-emulator"), dash_e + command});
  out.append({QStringLiteral("gnome-terminal"), QStringList{QStringLiteral("--")} + command});
  out.append({QStringLiteral("konsole"), dash_e + command});
  out.append({QStringLiteral("xfce4-terminal"), dash_x + command});
  out.append({QStringLiteral("mate-terminal"), dash_x + command});
  out.append({QStringLiteral("kitty"), command});
  out.append({QStringLiteral("alacritty"), dash_e + command});
  out.append({QStringLiteral("xterm"), dash_e + command});
  return out;
}

QString Outcome::tried_text() const { return QStringLiteral("Tried: ") + tried.join(QStringLiteral(", ")); }

Outcome start_first(const QList<Command>& candidates) {
  Outcome outcome;
  for (const Command& c : candidates) {
    const QString exe = find_program ? find_program(c.program) : QStandardPaths::findExecutable(c.program);
    if (exe.isEmpty()) {
      outcome.tried << c.program + QStringLiteral(" (not found)");
      continue;
    }
    if (start_detached ? start_detached(exe, c.arguments) : QProcess::startDetached(exe, c.arguments)) {
      outcome.started = true;
      outcome.program = c.program;
      return outcome;
    }
    outcome.tried << c.program + QStringLiteral(" (did not start)");
  }
  return outcome;
}

}  // namespace TerminalLaunch
