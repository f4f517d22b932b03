#pragma once

#include <QObject>

// The process's manager of Cloud Workers. This build manages no workers yet: it knows no regions and
// no workers, so there is nothing to clean up at shut-down.
class CloudAppManager : public QObject {
  Q_OBJECT

 public:
  explicit CloudAppManager(QObject* parent = nullptr);

  // Ends the application's processes on every known worker; a failure for one worker does not stop the others.
  void clean_up_workers_for_all_regions();
  // Number of workers the manager knows.
  int known_worker_count() const { return 0; }
};
