#pragma once

#include "foundation/tvx_thread.h"
#include "tavrixcore/api_base/conn_conf.h"
#include "tavrixcore/api_base/eng_conf.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/wsm/worksheet_manager.h"

// Loads a worksheet's data into its worksheet manager. The data stays in the manager; the tab reads it there.
class LoaderThread : public TVXThread {
  Q_OBJECT

 public:
  // At least one of conn_conf and instant_df must be given.
  LoaderThread(QObject* parent, tavrixcore::WorksheetManagerPtr wsm, tavrixcore::ConnConfPtr conn_conf = {},
               tavrixcore::EngConfPtr node_eng_conf = {}, std::shared_ptr<const tavrixcore::DataFrame> instant_df = {},
               const QString& success_msg = {}, const QString& error_msg = {});

  // Nobody takes the result (tab closed while loading, shut-down): release the worksheet.
  void purge_payload() override;

  tavrixcore::WorksheetManagerPtr wsm;
  tavrixcore::ConnConfPtr conn_conf;
  tavrixcore::EngConfPtr node_eng_conf;
  std::shared_ptr<const tavrixcore::DataFrame> instant_df;

 protected:
  void _run() override;
};
