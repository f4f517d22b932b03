#pragma once

#include "foundation/tvx_thread.h"
#include "tavrixcore/wsm/worksheet_manager.h"

// Stops the worksheet's own worker process when its tab closes; without one there is nothing to stop.
class CleanUpThread : public TVXThread {
  Q_OBJECT

 public:
  CleanUpThread(QObject* parent, tavrixcore::WorksheetManagerPtr wsm, const QString& success_msg = {},
                const QString& error_msg = {});

  tavrixcore::WorksheetManagerPtr wsm;

 protected:
  void _run() override;
};
