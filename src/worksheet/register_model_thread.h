#pragma once

#include "foundation/tvx_thread.h"
#include "tavrixcore/api_def/model_config.h"
#include "tavrixcore/wsm/worksheet_manager.h"

// Registers a finished model build's folder in the Cloud Worker's model registry.
class RegisterModelThread : public TVXThread {
  Q_OBJECT

 public:
  RegisterModelThread(QObject* parent, tavrixcore::WorksheetManagerPtr wsm,
                      std::shared_ptr<tavrixcore::ModelConfig> model_config, const QString& success_msg = {},
                      const QString& error_msg = {});

  tavrixcore::WorksheetManagerPtr wsm;
  std::shared_ptr<tavrixcore::ModelConfig> model_config;

 protected:
  void _run() override;
};
