#pragma once

#include <QString>

namespace tavrixcore {

// The applications on one home that use a simulated daemon (a Cloud Worker or the hosted service), listed in a
// JSON file next to the daemon's record: {"users": [{"pid": ..., "start": ...}]}, a process named by its pid and
// its start time, so a later process under the same pid is not taken for it. The file is read and written under a
// lock file, so applications quitting together each see the others' changes.
class AppUsers {
 public:
  // Start time of a process in clock ticks since boot; 0 when it is gone or a zombie.
  static qint64 start_ticks(qint64 pid);
  // Adds this process to the users in `path` (once per file and process) and drops users that have ended; nothing
  // in a process marked by not_an_application().
  // keeps: the process wants the daemon to outlive it (the daemon then never stops on its own when it ends).
  static void add_self(const QString& path, bool keeps = false);
  // Marks this process as one of the simulation's own daemons (a node, a worker, the service): it is stopped with
  // the application it serves, so it never keeps a daemon running as a user.
  static void not_an_application();
  // Adds the process `pid` (a test's stand-in for another application).
  static void add(const QString& path, qint64 pid, bool keeps = false);
  // Removes this process and the ended ones; true when another living process still uses the daemon.
  static bool leave(const QString& path);
  // Whether a living process, this one included, uses the daemon.
  static bool in_use(const QString& path);
  // Removes this process, leaving the daemon running on purpose (a quit that keeps it): no ended user stops it
  // until another application adds itself.
  static void leave_running(const QString& path);
  // Whether `path` lists the users of a daemon and none of them lives any more: the last application that used
  // it has ended (killed, say). False while the file is missing (no application counted yet) and for a daemon
  // left running on purpose (by a user that keeps it, or left so).
  static bool all_ended(const QString& path);
  // Whether this process added itself to `path`.
  static bool is_user(const QString& path);
};

}  // namespace tavrixcore
