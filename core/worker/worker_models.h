#pragma once

#include <QJsonObject>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>

#include "tavrixcore/core_def/step_value_types.h"
#include "tavrixcore/util/cancel_token.h"

namespace tavrixcore {
class DataFrame;
}

namespace tavrixworker {

// One model build of a worker process: the configuration as the worker last saw it, its folder, and whether
// the trainer still runs.
struct ModelBuild {
  std::mutex mutex;
  tavrixcore::ModelConfigPtr config;  // guarded by mutex
  QString real_dir;                   // the model folder on this machine
  std::atomic<bool> running{false};
  tavrixcore::CancelTokenPtr cancel = std::make_shared<tavrixcore::CancelToken>();  // ends the trainer
};

// Marks aborted the model folders below home whose build the worker process of that pid was running when it
// ended (killed or crashed); the count marked.
int mark_builds_of_ended_process(const QString& home, qint64 pid);

// The worker's model registry (home/.tavrix/mlruns/registry.json) and the model folder conventions.
class ModelRegistry {
 public:
  explicit ModelRegistry(QString home) : home_(std::move(home)) {}
  // Registers a finished model folder (its model.json) as the next version of its model; the version number.
  int register_model(const QString& real_dir, const QJsonObject& model_json);
  // model.json's real path for "models:/<name>/<version | Staging | Production | latest>" or
  // "runs:/<run_id>/model"; "" when unknown.
  QString resolve_uri(const QString& uri) const;
  // Registered models whose name contains the text (any case); empty text: the latest models first.
  QJsonObject registry() const;
  // A run record in the worker's experiment store; its experiment id and run id.
  std::pair<QString, QString> log_run(const QString& experiment, const QJsonObject& run);

  static QString short_model_name(const QString& model_name);

 private:
  QString path() const;
  void save(const QJsonObject& reg) const;
  QString home_;
  mutable std::mutex mutex_;
};

}  // namespace tavrixworker
