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
  static void add_self(const QString& path);
  // Marks this process as one of the simulation's own daemons (a node, a worker, the service): it is stopped with
  // the application it serves, so it never keeps a daemon running as a user.
  static void not_an_application();
  // Adds the process `pid` (a test's stand-in for another application).
  static void add(const QString& path, qint64 pid);
  // Removes this process and the ended ones; true when another living process still uses the daemon.
  static bool leave(const QString& path);
  // Whether a living process, this one included, uses the daemon.
  static bool in_use(const QString& path);
  // Whether this process added itself to `path`.
  static bool is_user(const QString& path);
};

}  // namespace tavrixcore
