#pragma once

#include <memory>

#include "foundation/tvx_thread.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/wsm/worksheet_manager.h"

// Descriptive statistics of the worksheet's current data, for a new in-memory worksheet; records no step.
class QuickStatThread : public TVXThread {
  Q_OBJECT

 public:
  QuickStatThread(QObject* parent, tavrixcore::WorksheetManagerPtr wsm, const QString& success_msg = {},
                  const QString& error_msg = {});

  tavrixcore::WorksheetManagerPtr wsm;
  std::shared_ptr<const tavrixcore::DataFrame> quick_stat_df;
  // Which columns' figures leave infinite values out ("" when none does).
  QString note;

 protected:
  void _run() override;
};
