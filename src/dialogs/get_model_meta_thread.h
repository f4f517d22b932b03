#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

#include "foundation/tvx_thread.h"
#include "tavrixcore/api_def/model_config.h"
#include "tavrixcore/wsm/worksheet_manager.h"

// Asks the worksheet's Cloud Worker for a model's configuration, by experiment-service address (model_uri) or by
// the path of its .json file (model_json_path), together with the model's data-preparation worksheet.
class GetModelMetaThread : public TVXThread {
  Q_OBJECT

 public:
  GetModelMetaThread(QObject* parent, tavrixcore::WorksheetManagerPtr wsm, std::optional<QString> model_uri = {},
                     std::optional<QString> model_json_path = {}, const QString& success_msg = {},
                     const QString& error_msg = {});

  tavrixcore::WorksheetManagerPtr wsm;
  std::optional<QString> model_uri;
  std::optional<QString> model_json_path;
  // None until a successful answer sets them; the worksheet stays Base64 text until it is opened.
  std::shared_ptr<tavrixcore::ModelConfig> model_conf;
  std::optional<QByteArray> prepare_ws_binary;

 protected:
  void _run() override;
};
