#pragma once

#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

namespace tavrixcore {

// Keyword form of the model-build configuration, in the order the build command passes them.
struct ModelConfigInit {
  QString model_name;
  std::optional<QString> model_desc;
  std::optional<QString> target;
  std::optional<qint64> re_sample_size;
  QString problem_type;
  std::optional<QString> limit_to_models;
  bool use_gpu = false;
  bool explain = false;
  QString sensitive_features;
  std::optional<double> feature_selection_percent;
  std::optional<QString> time_feature;
  std::optional<QString> time_frequency;
  std::optional<int> num_clusters;
  QString user_name;
  std::optional<QString> node_name;
  std::optional<QString> node_instance_id;
  bool build_full_fledged = true;
  bool build_for_excel = false;
  std::optional<qint64> excel_rows_to_export;
  QString log_exp_name;
  std::optional<QVariantMap> setup_params;
  std::optional<QVariantMap> tune_params;
  std::optional<QString> log_experiment_service_key;
};

// One model build: what the user asked for and what the worker reports back.
class ModelConfig : public ModelConfigInit {
 public:
  ModelConfig() = default;
  explicit ModelConfig(const ModelConfigInit& init) : ModelConfigInit(init) {}

  // Set by the worker.
  QString state = QStringLiteral("created");
  double percent_complete = 0;
  QString summary;
  QString errors;
  QString excel_errors;
  std::optional<double> score;
  std::optional<double> excel_score;
  // How the score was measured (metric, held-out rows, model search, refit) and the rows used when a sample.
  QString score_note;
  QString model_dir;
  QString short_model_name;
  QString version_name;
  QString final_model;
  QStringList input_columns;
  QString model_signature_json;
  QString log_exp_id;
  QString log_exp_full_parent_run_id;

  QString to_json() const;
  // Throws InvalidInputError for text that is not a JSON object.
  static std::shared_ptr<ModelConfig> from_json(const QString& json_text);
};

}  // namespace tavrixcore
