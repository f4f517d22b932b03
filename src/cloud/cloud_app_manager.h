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
  // Number of cloud regions the manager knows; none in this build.
  int known_region_count() const { return 0; }

  // True when cloud use is set up (a region is known). Otherwise asks whether to go online, opens the
  // settings on Yes, and answers false either way.
  bool verify_wn_is_active();
  inline static const QString ONLINE_QUESTION =
      QStringLiteral("You need to be online for this operation.\n\nWould you like to go online?");
};
