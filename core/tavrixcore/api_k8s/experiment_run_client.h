#pragma once

#include <QJsonObject>
#include <QString>
#include <utility>

#include "tavrixcore/core_def/op_result.h"

namespace tavrixcore {

// Logs a model build's run to an experiment service of the hosted service that runs this Cloud Worker. The
// worker's credential is in <home>/.tavrix/service_node.json (written by the service at launch); a worker of
// any other kind has none and gets NOT_CONFIGURED. Background jobs only.
class ExperimentRunClient {
 public:
  explicit ExperimentRunClient(QString worker_home);

  bool is_available() const;
  // run: {"experiment_name", "run_name", "model_name", "params": {...}, "metrics": {...}}; (run id, result).
  std::pair<QString, OPResult> log_run(const QString& experiment_service_key, const QJsonObject& run);

 private:
  QString home_;
};

}  // namespace tavrixcore
