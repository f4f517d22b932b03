#pragma once

#include <QList>
#include <optional>

#include "foundation/tvx_thread.h"
#include "tavrixcore/steps/step.h"
#include "tavrixcore/wsm/worksheet_manager.h"

// Runs one step list locally through the worksheet manager; the steps' outcomes are in op_result_list.
class StepThread : public TVXThread {
  Q_OBJECT

 public:
  StepThread(QObject* parent, tavrixcore::WorksheetManagerPtr wsm, const QList<tavrixcore::Step>& step_list,
             bool reset_steps = false, bool trigger_auto_save = true, const QString& success_msg = {},
             const QString& error_msg = {});

  tavrixcore::WorksheetManagerPtr wsm;
  QList<tavrixcore::Step> step_list;
  bool reset_steps = false;
  bool trigger_auto_save = true;
  std::optional<QList<tavrixcore::OPResult>> op_result_list;

 protected:
  void _run() override;
};
