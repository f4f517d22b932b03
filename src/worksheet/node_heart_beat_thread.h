#pragma once

#include "foundation/tvx_thread.h"
#include "tavrixcore/wsm/worksheet_manager.h"

// Sends the worksheet's Cloud Worker one keep-alive request and keeps its result.
class NodeHeartBeatThread : public TVXThread {
  Q_OBJECT

 public:
  NodeHeartBeatThread(QObject* parent, tavrixcore::WorksheetManagerPtr wsm, const QString& success_msg = {},
                      const QString& error_msg = {});

  tavrixcore::WorksheetManagerPtr wsm;

 protected:
  void _run() override;
};
