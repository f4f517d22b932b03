#pragma once

#include <QList>
#include <optional>

#include "foundation/tvx_thread.h"
#include "tavrixcore/api_base/conn_conf.h"
#include "tavrixcore/api_base/eng_conf.h"
#include "tavrixcore/steps/step.h"
#include "tavrixcore/wsm/worksheet_manager.h"

// Writes the worksheet's data to a local .csv/.xlsx/.json file, or hands the export (or applying the steps
// to another source) to the worksheet's Cloud Worker.
class ExportDataThread : public TVXThread {
  Q_OBJECT

 public:
  ExportDataThread(QObject* parent, tavrixcore::WorksheetManagerPtr wsm, tavrixcore::ConnConfPtr output_conn_conf,
                   tavrixcore::ConnConfPtr input_conn_conf = {}, tavrixcore::EngConfPtr node_eng_conf = {},
                   std::optional<QList<tavrixcore::Step>> step_list = std::nullopt, const QString& success_msg = {},
                   const QString& error_msg = {});

  tavrixcore::WorksheetManagerPtr wsm;
  tavrixcore::ConnConfPtr output_conn_conf;
  tavrixcore::ConnConfPtr input_conn_conf;
  tavrixcore::EngConfPtr node_eng_conf;
  std::optional<QList<tavrixcore::Step>> step_list;

 protected:
  void _run() override;
};
