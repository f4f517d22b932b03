#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// Starting a command in a new terminal window. On Linux the desktop's default terminal comes first ($TERMINAL,
// then x-terminal-emulator), then the common ones; the first that starts runs the command.
namespace TerminalLaunch {

struct Command {
  QString program;
  QStringList arguments;
};

// The Linux terminals in the order they are tried, each running `command` (program and its arguments, each
// one argument whatever it holds). $TERMINAL is used only when it names a program.
QList<Command> linux_terminals(const QStringList& command);

struct Outcome {
  bool started = false;
  QString program;    // the one that started
  QStringList tried;  // "name (not found)" or "name (did not start)", in order
  // "Tried: a (not found), b (did not start)".
  QString tried_text() const;
};

// Tries the candidates in order until one starts; a program not on the PATH is skipped as not found.
Outcome start_first(const QList<Command>& candidates);

// Finds a program on the PATH and starts a detached process; tests replace them.
inline std::function<QString(const QString& program)> find_program;
inline std::function<bool(const QString& program, const QStringList& arguments)> start_detached;

}  // namespace TerminalLaunch
