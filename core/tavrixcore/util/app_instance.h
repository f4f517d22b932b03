#pragma once

#include <QString>

namespace tavrixcore {

// This process as one of the applications that share a home and its files. An application is named by its pid and
// the start time of its process ("<pid>-<start ticks>"), so that a later process under the same pid is not taken
// for it.
class AppInstance {
 public:
  // Start time of a process in clock ticks since boot; 0 when it is gone or a zombie.
  static qint64 start_ticks(qint64 pid);
  // This application's id.
  static QString id();
  // Whether the application of `id` (this process's id, with any suffix of a part of it) still runs.
  static bool alive(const QString& id);
  // Makes this process speak from now on as another application of its own: the id gets `tag` (letters and digits)
  // as a suffix and stays alive with the process. Tests stand in for two applications so; "" restores the own id.
  static void set_tag(const QString& tag);
};

}  // namespace tavrixcore
